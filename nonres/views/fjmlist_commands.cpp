// The non-resident list's own bulk commands: the choice between a workbook and last month's wages
// on import, the copy of last month's wages, the batch change and the column set.
#include <QScrollBar>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/views/fjmlist_base.h"
#include "nonres/views/nraccess.h"
#include "viewfw/dialogs/batcheditdlg.h"
#include "viewfw/dialogs/batcheditrules.h"
#include "viewfw/dialogs/columnsetdlg.h"
#include "viewfw/dialogs/excelcolumninfo.h"
#include "viewfw/dialogs/importconfig.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/gridmanagers.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace fjmcmd {

// A null row gives an empty pointer instead of a query on nothing; the loops in DoEditColumn test
// the result before they add it, so a row without a record is left out of the batch.
ComPtr<IQWT_FJM_TaxItem> RowRecord(grid::RowObject row) {
    return row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
}

// The pointer stays empty when the service hands out no progress view, which is why the caller
// tests it before each Start and Finish.
ComPtr<IProgressView> NewProgress() {
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    return progress;
}

}  // namespace fjmcmd

using namespace fjmcmd;

// True when the month before the declaration manager's holds wages to copy; a failed count tells
// the user why and answers false.
bool FJMPreviousMonthHasData(IQWT_FJM_TaxItemManagerWJRZCGZXJ* manager, const std::string& month) {
    // A return of 0 means the count itself worked, and only then does has carry the answer; any
    // other return goes on to the error text, with the general database message standing in when
    // the manager gives none.
    bool has = false;
    if (manager->HasPreMonthData(month, has) == 0) return has;
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string message;
    if (error) error->GetErrorMsg(message);
    GetUIService()->ShowInfo(message.empty() ? "执行数据库操作失败，请联系主管税务机关。" : message, 0);
    return false;
}

// The choice is set to imNone before the first return, so a caller that gets false still reads a
// defined value. The month to look back from is the declaration manager's, and the passed month
// serves only when there is no such manager.
bool ShowFJMPromtImp(std::string& month, int& choice, IQWT_FJM_TaxItemManager* manager) {
    choice = viewfw::imNone;
    if (!manager) return false;
    viewfw::TImportConfigOptions options;
    manager->GetSDXMMC(options.caption);
    options.copyCaption = "  复制上月当期数据";
    options.offerZero = false;
    std::string current = month;
    if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(current);
    auto wages = queryAs<IQWT_FJM_TaxItemManagerWJRZCGZXJ>(manager);
    // The previous month is counted only for the wages manager; for other managers wages is empty,
    // the test stops there and the copy choice is not offered.
    options.canCopy = wages && FJMPreviousMonthHasData(wages.get(), current);
    return viewfw::ShowPromtImp(month, choice, options);
}

// Only a manager that answers to the wages interface gets the choice dialog; the other income
// types go straight to the workbook import. The result is that of the import chosen, and false
// when the dialog is left without one.
bool TfrmFJMListBase::DoImport() {
    TraceScope trace("TfrmFJMListBase.DoImport");
    if (!Manager) return false;
    if (!Manager.as<IQWT_FJM_TaxItemManagerWJRZCGZXJ>()) return DoImportFromExcel();
    // The dialog takes the month by reference, so it gets a copy and the view's own SDYF stays as
    // it was.
    std::string month = SDYF;
    int choice = 0;
    if (!ShowFJMPromtImp(month, choice, Manager.get())) return false;
    if (choice == viewfw::imTemplate) return DoImportFromExcel();
    if (choice == viewfw::imCopyPreMonth) {
        // The same rule as in ShowFJMPromtImp, so the month whose predecessor was checked is also
        // the month the copy is made for.
        std::string current = SDYF;
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(current);
        return DoImportFromPreMonth(current);
    }
    return false;
}

// The manager does the copying and keeps its own report; this method drives the progress view,
// shows the result and reloads the list. False means no wages manager, a failed copy or an
// exception.
bool TfrmFJMListBase::DoImportFromPreMonth(const std::string& month) {
    TraceScope trace("TfrmFJMListBase.DoImportFromPreMonth");
    auto wages = Manager ? Manager.as<IQWT_FJM_TaxItemManagerWJRZCGZXJ>() : ComPtr<IQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    if (!wages) return false;
    // Declared outside the try block so that the handler can still close the progress view when
    // the copy raises.
    ComPtr<IProgressView> progress;
    bool result = false;
    try {
        progress = NewProgress();
        if (progress) progress->Start("正在复制数据，请稍候...", 100, "进度");
        std::string report;
        // Only -1 counts as failure. The list then stays as loaded and the caller gets no change
        // message, because PostChanged and the reload come after this return.
        if (wages->ImportFromPreMonth(month, report, progress.get(), nullptr) == -1) {
            if (progress) progress->Finish();
            ShowManagerResult("导入结果", "保存;关闭");
            return false;
        }
        // The progress view is closed before the result is shown, so the two do not stand on the
        // screen together.
        if (progress) progress->Finish();
        ShowManagerResult("复制结果", "保存;关闭");
        PostChanged();
        ComPtr<IQWT_FJM_TaxItems> fresh;
        Manager->NewTaxItems(fresh);
        LoadData(fresh);
        ShowTSLHZInfo();
        result = true;
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TfrmFJMListBase.DoImportFromPreMonth", e);
    }
    return result;
}

// ---- batch change and column set ----------------------------------------------------------------

void TfrmFJMListBase::EditValueChoices(const std::string& propName, std::string& captions, int& index,
                                       std::string& values) {
    // The outputs are reset first, so each early return below leaves an empty list and index 0,
    // which is the answer for a column without fixed values.
    captions.clear();
    values.clear();
    index = 0;
    if (propName != "XDSL" || !Manager) return;
    // The list of rates is asked of a record, not of the manager, so a new record of the view's
    // ItemCode is made just for this question and dropped afterwards.
    ComPtr<IQWT_FJM_TaxItem> record;
    if (Manager->NewTaxItem(record, ItemCode) != 0 || !record) return;
    // This string works both ways: it goes in as the column's name and comes back as the lines of
    // the list.
    std::string list = "XDSL";
    std::int32_t code = 0;
    if (record->GetSLList(list, code) != 0) return;
    captions = list;
    // One value is made per caption line so that both lists match by position. Captions of
    // "不享受\r\n5\r\n10" give the values "-1\r\n5\r\n10": only the line for not claiming the treaty
    // rate is replaced, the others are their own value. Removing "\r" before the split keeps it
    // out of the values.
    std::vector<std::string> parts;
    for (const auto& line : split(replaceAll(list, "\r", ""), "\n", false))
        parts.push_back(sameText(trim(line), "不享受") ? std::string("-1") : line);
    values = join(parts, "\r\n");
}

// The dialog yields a column, an operator, a value and a scope. The scope is turned into a list of
// records, the manager changes the column on that list, and the grid is then shown again from the
// result.
void TfrmFJMListBase::DoEditColumn() {
    TraceScope trace("TfrmFJMListBase.DoEditColumn");
    try {
        if (!Grid() || Grid()->DataList().empty() || !Manager) return;
        viewfw::TEditColResult result;
        // The dialog asks through this callback for the admissible values of a column; it captures
        // the view, which outlives the callback because both are used within this method.
        auto provider = [this](const std::string& prop, std::string& captions, int& index, std::string& values) {
            EditValueChoices(prop, captions, index, values);
        };
        if (!viewfw::ShowEditColDialog(Grid(), Caption(), result, false, provider)) return;
        ComPtr<IQWT_FJM_TaxItems> list;
        Manager->NewTaxItems(list);
        // Selected rows and the current page come from the grid, whose DataList holds the page on
        // show. Any other scope takes the records from the manager, since rows of other pages are
        // not in the grid.
        if (result.Scope == viewfw::esSelected) {
            for (grid::RowObject row : Grid()->GetSelectedList())
                if (auto record = RowRecord(row)) list->Add(record.get());
        } else if (result.Scope == viewfw::esCurrentPage) {
            for (grid::RowObject row : Grid()->DataList())
                if (auto record = RowRecord(row)) list->Add(record.get());
        } else {
            ComPtr<IQWT_FJM_TaxItems> all;
            Manager->GetAllTaxItems(all);
            // Testing all in the loop condition makes a missing list count as an empty one.
            for (int i = 0; all && i < all->GetCount(); ++i) {
                ComPtr<IQWT_FJM_TaxItem> record;
                all->GetTaxItem(i, record);
                if (record) list->Add(record.get());
            }
        }
        ComPtr<IColumnInfos> infos;
        Manager->GetColumnInfos(infos);
        ComPtr<IColumnInfo> column;
        // The dialog names the column by its caption, so the caption is looked up in the manager's
        // column infos to get the column object that ModifyEntireColumn takes.
        const int at = infos ? infos->IndexOfCaption(result.Caption) : -1;
        if (at >= 0) infos->GetColumn(at, column);
        Manager->ModifyEntireColumn(list.get(), column.get(), Progress().get(),
                                    viewfw::GetEditOperatorText(result.Operator), result.Value);
        ShowManagerResult(Caption());
        ShowVstData(false, false);
        ShowTSLHZInfo();
        // Brings the grid back to its first column after the rows are shown again.
        Grid()->MainTree()->horizontalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("批量修改", "TfrmFJMListBase.DoEditColumn", e);
    }
}

// Lets the user choose the columns and rebuilds the grid from the choice; leaving the dialog
// without accepting returns before the grid is touched.
void TfrmFJMListBase::ShowColumnSetDialog() {
    try {
        if (!Manager || !Grid()) return;
        ComPtr<IColumnInfos> source;
        Manager->GetColumnInfos(source);
        // The dialog starts from a separate list, so the manager's own column infos are not the
        // list being rearranged. An enabled column that is hidden but exported is included; a
        // disabled one is left out even when it is marked visible.
        auto chosen = viewfw::paged::NewColumnInfos();
        for (int i = 0; source && chosen && i < source->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            source->GetColumn(i, info);
            if (info && info->GetEnable() && (info->GetVisible() || info->GetIsExport())) chosen->Add(info.get());
        }
        viewfw::Tfrm_ColumnSet dialog(this);
        if (!dialog.Execute(chosen.get(), "FJM" + Caption(), source.get(), true)) return;
        // The list handed to the dialog is also the one the grid is rebuilt from, so the accepted
        // choice has to arrive in chosen.
        RebuildGridColumns(chosen.get());
        Grid()->RefreshView(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("设置显示列", "TfrmFJMListBase.ShowColumnSetDialog", e);
    }
}

}  // namespace qwt::nonres::views
