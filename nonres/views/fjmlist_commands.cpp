// The bulk commands of the non-resident list view: import (a workbook through the column mapping
// and the import result view, or last month's wages), export, the batch change and the column set.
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

ComPtr<IQWT_FJM_TaxItems> AsTaxItems(IItems* items) {
    return items ? ComPtr<IItems>(items).as<IQWT_FJM_TaxItems>() : ComPtr<IQWT_FJM_TaxItems>();
}

ComPtr<IQWT_FJM_TaxItem> RowRecord(grid::RowObject row) {
    return row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
}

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
    bool has = false;
    if (manager->HasPreMonthData(month, has) == 0) return has;
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string message;
    if (error) error->GetErrorMsg(message);
    GetUIService()->ShowInfo(message.empty() ? "执行数据库操作失败，请联系主管税务机关。" : message, 0);
    return false;
}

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
    options.canCopy = wages && FJMPreviousMonthHasData(wages.get(), current);
    return viewfw::ShowPromtImp(month, choice, options);
}

bool TfrmFJMListBase::DoImport() {
    TraceScope trace("TfrmFJMListBase.DoImport");
    if (!Manager) return false;
    if (!Manager.as<IQWT_FJM_TaxItemManagerWJRZCGZXJ>()) return DoImportFromExcel();
    std::string month = SDYF;
    int choice = 0;
    if (!ShowFJMPromtImp(month, choice, Manager.get())) return false;
    if (choice == viewfw::imTemplate) return DoImportFromExcel();
    if (choice == viewfw::imCopyPreMonth) {
        std::string current = SDYF;
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(current);
        return DoImportFromPreMonth(current);
    }
    return false;
}

bool TfrmFJMListBase::DoImportFromExcel() {
    TraceScope trace("TfrmFJMListBase.DoImportFromExcel");
    auto tracker = viewfw::GetModuleTracker();
    ComPtr<IProgressView> progress;
    bool result = false;
    try {
        std::string file;
        bool chosen = false;
        {
            viewfw::ModalLoopNotifier modal(tracker);
            chosen = GetUIService()->OpenFileDialog(file, "导入Excel文件", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx");
        }
        std::error_code ec;
        if (!chosen || file.empty() || !std::filesystem::exists(file, ec)) return false;
        importText_.clear();
        ComPtr<IQWT_FJM_TaxItems> passed, failed;
        Manager->NewTaxItems(passed);
        Manager->NewTaxItems(failed);
        mapping_.clear();
        progress = NewProgress();
        ComPtr<IColumnInfos> source;
        Manager->GetColumnInfos(source);
        std::string code, templ, message;
        Manager->GetSDXM(code);
        Manager->GetTempletFileName(templ);
        if (!viewfw::GetExcelRoleText(file, code, source.get(), mapping_, message, progress.get(), templ)) {
            if (progress) progress->Finish();
            if (!message.empty()) GetUIService()->ShowInfo(message, 0);
            return false;
        }
        auto columns = viewfw::MappingColumnItems(mapping_);
        if (Manager->ImportExcelObjects(file, passed.get(), progress.get(), importText_, columns.get(),
                                        failed.get()) != 0) {
            if (progress) progress->Finish();
            ShowManagerResult("导入结果");
            return false;
        }
        ComPtr<IColumnInfos> mapped = viewfw::paged::NewColumnInfos();
        for (const auto& rec : mapping_) {
            const int at = source ? source->IndexOfPropName(rec.PropName) : -1;
            if (at < 0 || !mapped) continue;
            ComPtr<IColumnInfo> column;
            source->GetColumn(at, column);
            if (column) mapped->Add(column.get());
        }
        ComPtr<viewfw::IBaseVSTMgr> passedMgr, failedMgr;
        viewfw::TBaseVSTMgrClass::CreateBaseVSTMgr(passed.get(), mapped.get(), passedMgr);
        viewfw::TBaseVSTMgrClass::CreateBaseVSTMgr(failed.get(), mapped.get(), failedMgr);
        delete importView_;
        importView_ = nullptr;
        viewfw::TImportResultActions actions;
        actions.OnSaveData = [this](IItems* rows, bool& saveFailed) { DoSaveSuccData(rows, saveFailed); };
        actions.OnReload = [this](const std::string& name, IItems* ok, IItems* bad, viewfw::TExcelColumnMapping* map,
                                  std::string& text, bool& reloadFailed) {
            reloadFailed = !Reimport(name, ok, bad, map, text);
        };
        actions.OnExportErrors = [this](IItems* rows, IColumnInfos*, bool& done) { ExportFailed(rows, done); };
        if (progress) progress->Finish();
        importView_ = viewfw::ShowImportExcelResult(this, file, passedMgr.get(), failedMgr.get(), &mapping_,
                                                    importText_, actions);
        if (importView_) importView_->SetOwnerView(this);
        result = true;
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TfrmFJMListBase.DoImport", e);
    }
    return result;
}

void TfrmFJMListBase::DoSaveSuccData(IItems* rows, bool& failed) {
    TraceScope trace("TfrmFJMListBase.DoSaveSuccData");
    failed = true;
    ComPtr<IProgressView> progress;
    try {
        auto list = AsTaxItems(rows);
        if (!list || !Manager) return;
        progress = NewProgress();
        if (progress) progress->Start("正在保存数据...", 100, "进度");
        const auto kept = FJMDedupByKey(list.get());
        ComPtr<IQWT_FJM_TaxItems> save;
        Manager->NewTaxItems(save);
        for (const auto& item : kept) save->Add(item.get());
        if (progress) progress->SetPosition(50);
        std::string options = "SAVETYPE=INSERT;";
        failed = Manager->SaveObjects(save.get(), options, progress.get()) != 0;
        if (!failed) {
            DataChanged = true;
            list->Clear();
            ComPtr<IQWT_FJM_TaxItems> fresh;
            Manager->NewTaxItems(fresh);
            LoadData(fresh);
            std::string month, code;
            if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
            Manager->GetSDXM(code);
            if (auto vars = GetGlobalVars())
                vars->WriteDOZALog(Format("用户在所得月份[%s]导入收入[所得(%s)]信息[%d]条。", month, code,
                                          static_cast<int>(kept.size())));
        }
        if (progress) progress->Finish();
        ShowManagerResult("保存结果");
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TfrmFJMListBase.DoSaveSuccData", e);
    }
}

bool TfrmFJMListBase::Reimport(const std::string& file, IItems* passed, IItems* failed,
                               viewfw::TExcelColumnMapping* mapping, std::string& text) {
    auto progress = NewProgress();
    auto columns = viewfw::MappingColumnItems(mapping ? *mapping : mapping_);
    const std::int32_t result = Manager->ImportExcelObjects(file, AsTaxItems(passed).get(), progress.get(), text,
                                                            columns.get(), AsTaxItems(failed).get());
    if (progress) progress->Finish();
    if (result == -1) ShowManagerResult("导入结果");
    return result == 0;
}

void TfrmFJMListBase::AddRowsToExport(IExportInfo* info, IItems* rows) {
    ComPtr<IItems> target;
    if (info) info->GetExportItems(target);
    for (int i = 0; rows && target && i < rows->GetCount(); ++i) {
        ComPtr<IInterface> row;
        rows->GetItem(i, row);
        if (row) target->Add(row.get());
    }
}

void TfrmFJMListBase::ExportFailed(IItems* rows, bool& done) {
    done = false;
    try {
        std::string file;
        if (!viewfw::paged::ChooseErrorExportFile(SDYF, Caption(), file)) return;
        ComPtr<IExportInfo> info;
        Manager->NewItemsExportInfo(info);
        if (!info) return;
        info->SetFileName(file);
        info->SetExportNumber(1);
        AddRowsToExport(info.get(), rows);
        auto progress = NewProgress();
        auto columns = viewfw::MappingColumnItems(mapping_);
        done = Manager->ExportErrorObjects(info.get(), columns.get(), progress.get()) == 0;
        if (progress) progress->Finish();
        ShowManagerResult("导出结果");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TfrmFJMListBase.ExportFailed", e);
    }
}

bool TfrmFJMListBase::DoImportFromPreMonth(const std::string& month) {
    TraceScope trace("TfrmFJMListBase.DoImportFromPreMonth");
    auto wages = Manager ? Manager.as<IQWT_FJM_TaxItemManagerWJRZCGZXJ>() : ComPtr<IQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    if (!wages) return false;
    ComPtr<IProgressView> progress;
    bool result = false;
    try {
        progress = NewProgress();
        if (progress) progress->Start("正在复制数据，请稍候...", 100, "进度");
        std::string report;
        if (wages->ImportFromPreMonth(month, report, progress.get(), nullptr) == -1) {
            if (progress) progress->Finish();
            ShowManagerResult("导入结果", "保存;关闭");
            return false;
        }
        if (progress) progress->Finish();
        ShowManagerResult("复制结果", "保存;关闭");
        if (CallerHandle != 0) win::PostWinMessage(CallerHandle, kFJMRefreshMessage, 1, 0);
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

void TfrmFJMListBase::DoExport(const kit::TPopRec& entry) {
    TraceScope trace("TfrmFJMListBase.DoExport");
    try {
        if (!Manager) return;
        std::string file;
        if (!viewfw::paged::ChooseExportFile(SDYF, Caption(), file)) return;
        ComPtr<IExportInfo> info;
        Manager->NewItemsExportInfo(info);
        if (!info) return;
        info->SetFileName(file);
        info->SetExportNumber(1);
        ComPtr<IQWT_FJM_TaxItems> rows;
        if (entry.Name == QStringLiteral("M_ExportCurPage"))
            Manager->GetPageTaxItems(rows);
        else
            Manager->GetAllTaxItems(rows);
        AddRowsToExport(info.get(), rows.get());
        Manager->ExportObjects(info.get(), progress_.get());
        ShowManagerResult("导出结果");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TfrmFJMListBase.DoExport", e);
    }
}

// ---- batch change and column set ----------------------------------------------------------------

void TfrmFJMListBase::EditValueChoices(const std::string& propName, std::string& captions, int& index,
                                       std::string& values) {
    captions.clear();
    values.clear();
    index = 0;
    if (propName != "XDSL" || !Manager) return;
    ComPtr<IQWT_FJM_TaxItem> record;
    if (Manager->NewTaxItem(record, ItemCode) != 0 || !record) return;
    std::string list = "XDSL";
    std::int32_t code = 0;
    if (record->GetSLList(list, code) != 0) return;
    captions = list;
    std::vector<std::string> parts;
    for (const auto& line : split(replaceAll(list, "\r", ""), "\n", false))
        parts.push_back(sameText(trim(line), "不享受") ? std::string("-1") : line);
    values = join(parts, "\r\n");
}

void TfrmFJMListBase::DoEditColumn() {
    TraceScope trace("TfrmFJMListBase.DoEditColumn");
    try {
        if (!Grid() || Grid()->DataList().empty() || !Manager) return;
        viewfw::TEditColResult result;
        auto provider = [this](const std::string& prop, std::string& captions, int& index, std::string& values) {
            EditValueChoices(prop, captions, index, values);
        };
        if (!viewfw::ShowEditColDialog(Grid(), Caption(), result, false, provider)) return;
        ComPtr<IQWT_FJM_TaxItems> list;
        Manager->NewTaxItems(list);
        if (result.Scope == viewfw::esSelected) {
            for (grid::RowObject row : Grid()->GetSelectedList())
                if (auto record = RowRecord(row)) list->Add(record.get());
        } else if (result.Scope == viewfw::esCurrentPage) {
            for (grid::RowObject row : Grid()->DataList())
                if (auto record = RowRecord(row)) list->Add(record.get());
        } else {
            ComPtr<IQWT_FJM_TaxItems> all;
            Manager->GetAllTaxItems(all);
            for (int i = 0; all && i < all->GetCount(); ++i) {
                ComPtr<IQWT_FJM_TaxItem> record;
                all->GetTaxItem(i, record);
                if (record) list->Add(record.get());
            }
        }
        ComPtr<IColumnInfos> infos;
        Manager->GetColumnInfos(infos);
        ComPtr<IColumnInfo> column;
        const int at = infos ? infos->IndexOfCaption(result.Caption) : -1;
        if (at >= 0) infos->GetColumn(at, column);
        Manager->ModifyEntireColumn(list.get(), column.get(), progress_.get(),
                                    viewfw::GetEditOperatorText(result.Operator), result.Value);
        ShowManagerResult(Caption());
        ShowVstData(false, false);
        ShowTSLHZInfo();
        Grid()->MainTree()->horizontalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("批量修改", "TfrmFJMListBase.DoEditColumn", e);
    }
}

void TfrmFJMListBase::ShowColumnSetDialog() {
    try {
        if (!Manager || !Grid()) return;
        ComPtr<IColumnInfos> source;
        Manager->GetColumnInfos(source);
        auto chosen = viewfw::paged::NewColumnInfos();
        for (int i = 0; source && chosen && i < source->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            source->GetColumn(i, info);
            if (info && info->GetEnable() && (info->GetVisible() || info->GetIsExport())) chosen->Add(info.get());
        }
        viewfw::Tfrm_ColumnSet dialog(this);
        if (!dialog.Execute(chosen.get(), "FJM" + Caption(), source.get(), true)) return;
        RebuildGridColumns(chosen.get());
        Grid()->RefreshView(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("设置显示列", "TfrmFJMListBase.ShowColumnSetDialog", e);
    }
}

}  // namespace qwt::nonres::views
