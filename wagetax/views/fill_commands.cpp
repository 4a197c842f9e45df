// The commands of the report fill view: its drop-downs and their enabling, the record editors,
// deleting selected records or the whole month, the batch change, batch deletion by a list,
// export, the column set and the special-deduction prefill.
#include <filesystem>

#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/intf/zxfjkc.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/batcheditdlg.h"
#include "viewfw/dialogs/batcheditrules.h"
#include "viewfw/dialogs/columnsetdlg.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/calctaxview.h"
#include "wagetax/views/fill_batchdel.h"
#include "wagetax/views/fill_view.h"
#include "wagetax/views/fillopeners.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace fillcmd {

// Gives null both for a null row and for a row object that is not a tax record. Deletion and
// editing treat that as an error, while the batch change and the prefill skip the row.
ComPtr<IQWT_YKYJ_TaxItem> RecordOf(grid::RowObject row) {
    return row ? queryAs<IQWT_YKYJ_TaxItem>(row) : ComPtr<IQWT_YKYJ_TaxItem>();
}

// Calls take with every record the manager holds, not only those the grid shows.
template <class F>
void ForEachManagerRecord(IQWT_YKYJ_TaxItemManager* manager, F&& take) {
    // The count is read again on each pass and records are fetched by index, so take must not
    // remove records from the manager's list: the one after a removed record would be missed.
    ComPtr<IQWT_YKYJ_TaxItems> items;
    manager->GetAllTaxItems(items);
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        items->GetTaxItem(i, record);
        if (record) take(record.get());
    }
}

}  // namespace fillcmd

using namespace fillcmd;



void TFrm_YKYJView_ReportFill::ShowResult(const std::string& title, IErrorInfo* info) {
    viewfw::ShowResultMessage(title, info, "关闭");
}

// Shows whatever error information the manager holds at this moment, so it belongs directly after
// the manager call it reports on, before another call can replace it.
void TFrm_YKYJView_ReportFill::ShowManagerResult(const std::string& title) {
    ComPtr<IErrorInfo> e;
    if (manager_) manager_->GetErrorInfo(e);
    ShowResult(title, e.get());
}

// ---- drop-downs ---------------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::InitPopMenus() {
    // Rebuilds the menu model from nothing, since the entries depend on the manager, the
    // configuration and the month. This method decides which entries exist and are visible;
    // UpdateMenuState decides which are enabled. The keys are what the PopSelect handlers compare.
    menus_.Clear();
    auto add = [this](kit::TPopControl* owner, const char* caption, const char* key, bool visible = true) {
        menus_.Add(owner, caption, key, visible);
    };
    const bool summary = SummaryAllowed();
    if (summary) {
        add(pc_Add, "明细申报", "M_Add");
        add(pc_Add, "汇总申报", "M_AddHZ");
    }
    add(pc_Import, "导入数据", "M_ImportFile");
    add(pc_Import, "模板下载", "M_ModuleDownload");
    add(pc_Export, "导出当页", "M_ExportCurPage");
    add(pc_Export, "导出全部", "M_ExportAll");
    add(pc_Advance, "删除", "M_Del");
    add(pc_Advance, "自定义显示列", "M_DefCol");
    add(pc_Advance, "批量修改", "M_EditCol");
    // The as calls ask whether the manager also offers the given interface. When none of the
    // conditions holds, the two deduction entries are still added, but hidden. pc_ZDKCPopSelect
    // repeats this condition, so the two should change together.
    const bool autoDeduct = IsWageManager() || (manager_ && manager_.as<IQWT_YKYJ_TaxItemManagerLWBC>()) ||
                            (manager_ && manager_.as<IQWT_YKYJ_TaxItemManagerNJLQ>());
    auto config = GetGlobalSysConfig();
    if (config && config->GetShowZBXSYJKBX()) add(pc_Advance, "商业健康保险扣除", "M_SYJKBX", autoDeduct);
    if (config && config->GetCanSyylbxUse()) add(pc_Advance, "税延养老保险扣除", "M_SYYLBX", autoDeduct);
    add(pc_Advance, "整月数据清除", "M_MonthDelete");
    if (IsWageManager() || IsAccuLaborManager()) add(pc_Advance, "批量导入删除", "M_BatchDelete");
    // Comparing months as text works because yyyyMM has a fixed width: "202012" sorts before
    // "202101".
    if (manager_ && (manager_->IsMySDXM("0101") || manager_->IsMySDXM("0402")) && sdyf_ >= "202101")
        add(pc_Advance, "减除费用扣除确认", "M_Jcfykcqr");
    // Exactly one of the two add controls is visible: the drop-down when there is a choice between
    // detail and summary entry, the plain button otherwise.
    btn_Add->setVisible(!summary);
    pc_Add->setVisible(summary);
    RebuildPopControls();
}

void TFrm_YKYJView_ReportFill::RebuildPopControls() { menus_.Rebuild({pc_Add, pc_Import, pc_Export, pc_Advance}); }

const FillMenuEntry* TFrm_YKYJView_ReportFill::MenuEntry(const std::string& key) const { return menus_.Find(key); }

// The drop-downs are rebuilt only when the model answers true, which spares a rebuild for each key
// in the loops of UpdateMenuState.
void TFrm_YKYJView_ReportFill::SetMenuItemEnabled(const std::string& key, bool enabled) {
    if (menus_.SetEnabled(key, enabled)) RebuildPopControls();
}

// Works in two passes whose order matters. The first enables entries by whether there are records;
// the second switches off everything that changes data once the month is declared. Reversed, the
// first pass would enable deletion again in a declared month.
void TFrm_YKYJView_ReportFill::UpdateMenuState() {
    const bool any = pager_ && pager_->GetTotalCount() > 0;
    for (const char* key : {"M_Modify", "M_Del", "M_EditCol", "M_MonthDelete", "M_BatchDelete", "M_ExportCurPage",
                            "M_ExportAll"})
        SetMenuItemEnabled(key, any);
    // Export is absent from the declared branch below, so a declared month can still be exported
    // as long as it has records.
    pc_Export->setEnabled(any);
    if (declared_) {
        btn_Add->setEnabled(false);
        for (const char* key : {"M_Add", "M_AddHZ", "M_Modify", "M_Del", "M_EditCol", "M_MonthDelete", "M_SYJKBX",
                                "M_SYYLBX", "M_BatchDelete", "M_ZXFJKCZDDK"})
            SetMenuItemEnabled(key, false);
    }
}

void TFrm_YKYJView_ReportFill::pc_AddPopSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("M_Add"))
        DoAddData();
    else if (entry.Name == QStringLiteral("M_AddHZ"))
        DoAddDataHZ();
}

void TFrm_YKYJView_ReportFill::pc_ImportPopSelect(const kit::TPopRec& entry) {
    // After a successful import the grid is scrolled back to its left edge. A template download
    // speaks up only when its result is not 0.
    try {
        if (entry.Name == QStringLiteral("M_ImportFile")) {
            if (DoImport() && grid_) grid_->MainTree()->horizontalScrollBar()->setValue(0);
        } else if (entry.Name == QStringLiteral("M_ModuleDownload") && manager_) {
            if (manager_->DownLoadTemplet() != 0) ShowManagerResult("模板下载");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "TFrm_YKYJView_ReportFill.pc_ImportPopSelect", e);
    }
}

// Handles the keys that InitPopMenus puts into the advanced drop-down; a key not listed here has
// no effect.
void TFrm_YKYJView_ReportFill::pc_AdvancePopSelect(const kit::TPopRec& entry) {
    const std::string key = entry.Name.toStdString();
    if (key == "M_Modify")
        DoModify();
    else if (key == "M_Del")
        DoDelete();
    else if (key == "M_DefCol")
        ShowColumnSetDialog();
    else if (key == "M_EditCol")
        DoEditColumn();
    else if (key == "M_MonthDelete")
        DoMonthDelete();
    else if (key == "M_SYYLBX" || key == "M_SYJKBX")
        pc_ZDKCPopSelect();
    else if (key == "M_BatchDelete")
        DoBatchDelete();
    else if (sameText(key, "M_Jcfykcqr"))
        ShowJcfy6wkcqr(MainWindow, this, 0);
}

// Both insurance deduction entries end here and no deduction is carried out: a manager that would
// support it leads to the notice that the function is closed, any other to a log entry.
void TFrm_YKYJView_ReportFill::pc_ZDKCPopSelect() {
    const bool offered = IsWageManager() || (manager_ && manager_.as<IQWT_YKYJ_TaxItemManagerLWBC>()) ||
                         (manager_ && manager_.as<IQWT_YKYJ_TaxItemManagerNJLQ>());
    if (offered)
        GetUIService()->ShowInfo("由于系统升级改造，该功能暂时关闭，感谢您的理解和支持。", 0);
    else
        LogError("该项目不能进行自动抵扣！");
}

// ---- record editors -----------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::OnEditorChanged(std::int32_t inPlace) {
    // A non-zero value means an existing row was changed in place, so repainting and new totals
    // are enough. Zero goes through a full reload of the grid data.
    if (inPlace) {
        if (grid_) grid_->RefreshView(false);
        ShowTSLHZInfo(true);
    } else {
        ShowGridData(false, false);
        PostRefresh();
    }
}

// Lets an open editor step through the rows of the grid. The end flags are set when the move
// fails: Next on the last row gives atEnd true and atStart false. Without a grid the default value
// goes back.
EditorNavigation TFrm_YKYJView_ReportFill::OnEditorNavigate(bool forward) {
    EditorNavigation nav;
    if (!grid_) return nav;
    auto& it = grid_->Iterator();
    const bool moved = forward ? it.Next() : it.Prior();
    nav.atEnd = forward && !moved;
    nav.atStart = !forward && !moved;
    nav.record = RecordOf(it.GetCurrent());
    // Keeps the bookmark in step with the editor, so that RestoreBookmark in DoModify returns to
    // the record visited last and not to the one first opened.
    grid_->SaveBookmark();
    return nav;
}

void TFrm_YKYJView_ReportFill::DoAddData() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoAddData");
    OpenRecordEditor(false);
}

void TFrm_YKYJView_ReportFill::DoAddDataHZ() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoAddDataHZ");
    OpenRecordEditor(true);
}

// The editor of a new record (summary or per person); a saved record refreshes the grid and totals.
void TFrm_YKYJView_ReportFill::OpenRecordEditor(bool summary) {
    // The null record and mode 0 ask for a new entry, where DoModify passes a record and another
    // mode. Changes made while the editor is open arrive through the callback; result 0 refreshes
    // once more after it closes, and any other result leaves the grid alone.
    try {
        auto changed = [this](std::int32_t f) { OnEditorChanged(f); };
        const std::int32_t result =
            summary ? ShowYKYJReportHzEdit(ComPtr<IBusinessObject>(summary_.get()), nullptr, 0, FuncCode, changed, {})
                    : ShowYKYJReportEdit(manager_, nullptr, 0, FuncCode, changed, {});
        if (result == 0) {
            ShowGridData(false, false);
            ShowTSLHZInfo(true);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(
            "添加", summary ? "TFrm_YKYJView_ReportFill.DoAddDataHZ" : "TFrm_YKYJView_ReportFill.DoAddData", e);
    }
}

void TFrm_YKYJView_ReportFill::DoModify() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoModify");
    try {
        // The helper picks the row to open and is handed the batch change as an alternative. A
        // null row means there is nothing left to do here.
        grid::RowObject row = viewfw::itemlist::RowToModify(grid_.get(), [this] { DoEditColumn(); });
        if (!row) return;
        auto record = RecordOf(row);
        if (!record) throw std::runtime_error("表格数据的关联对象为NIL！");
        editingRecord_ = record;
        grid_->SaveBookmark();
        // A declared month passes -1 instead of 1, so the editor can tell it from one still open
        // for changes.
        const std::int32_t mode = declared_ ? -1 : 1;
        auto changed = [this](std::int32_t f) { OnEditorChanged(f); };
        auto navigate = [this](bool forward) { return OnEditorNavigate(forward); };
        std::int32_t result = -1;
        // Summary records are recognised by this interface and have an editor of their own, which
        // works on the summary object and not on the manager.
        if (record.as<IQWT_YKYJ_TaxItemHZXM>()) {
            ComPtr<IBusinessObject> summary(summary_.get());
            result = ShowYKYJReportHzEdit(summary, record, mode, FuncCode, changed, navigate);
        } else {
            result = ShowYKYJReportEdit(manager_, record, mode, FuncCode, changed, navigate);
        }
        if (result == 0) {
            ShowTSLHZInfo(true);
            grid_->RestoreBookmark();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("修改", "TFrm_YKYJView_ReportFill.DoModify", e);
    }
}

// ---- deletion -----------------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::RemoveFromQueryItems(IQWT_YKYJ_TaxItems* saved) {
    // Brings the lists in memory into line with a finished deletion, without loading them again.
    // The saved list is separate from the lists it removes from, so the index stays valid.
    if (!saved) return;
    ComPtr<IQWT_YKYJ_TaxItems> items, summaryItems;
    manager_->GetAllTaxItems(items);
    if (summary_) summary_->GetItems(summaryItems);
    for (int i = 0; i < saved->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        saved->GetTaxItem(i, record);
        if (!record) continue;
        std::string result;
        record->GetTagValue("SAVERESULT", result);
        // Records not marked "1" were not deleted and must stay in the list, or they would vanish
        // from the view while still being stored.
        if (result != "1") continue;
        // Follows the same split as DoDelete: a summary record lives in the list of summary_, any
        // other in that of the manager. Without summary_ all of them are looked for in the
        // manager's list.
        if (summary_ && record.as<IQWT_YKYJ_TaxItemHZXM>()) {
            if (summaryItems) summaryItems->Remove(record.get());
        } else if (items) {
            items->Remove(record.get());
        }
    }
}

void TFrm_YKYJView_ReportFill::DoDelete() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoDelete");
    try {
        // Ordinary and summary records are stored through different objects, so the selection is
        // split into two lists and saved in two steps, ordinary ones first. The results of both
        // are merged and shown in a single message.
        if (!grid_ || !manager_) return;
        const auto selected = grid_->GetSelectedList();
        // The callback supplies the names for the confirmation; a row without a record gives an
        // empty one.
        const bool confirmed = viewfw::itemlist::ConfirmDelete(selected, [](grid::RowObject row) {
            std::string name;
            if (auto record = RecordOf(row)) record->GetXM(name);
            return name;
        });
        if (!confirmed) return;
        ComPtr<IQWT_YKYJ_TaxItems> own, summaryList;
        manager_->NewTaxItems(own);
        if (summary_) summary_->NewItems(summaryList);
        for (grid::RowObject row : selected) {
            auto record = RecordOf(row);
            // Thrown while the lists are still being filled, so one bad row stops the whole
            // operation before anything has been deleted.
            if (!record) throw std::runtime_error("表格数据的关联对象为nil！");
            if (summary_ && record.as<IQWT_YKYJ_TaxItemHZXM>())
                summaryList->AddTaxItem(record.get());
            else
                own->AddTaxItem(record.get());
        }
        std::string options = "SAVETYPE=DELETE;";
        ComPtr<IErrorInfo> combined;
        bool failed = false;
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        if (own->GetCount() > 0) {
            // Only -1 counts as failure of the whole save. For any other result
            // RemoveFromQueryItems looks at the mark of each record.
            failed = manager_->SaveObjects(own.get(), options, progress.get()) == -1;
            ComPtr<IErrorInfo> e;
            manager_->GetErrorInfo(e);
            CombineResults(combined, e.get());
            if (!failed) RemoveFromQueryItems(own.get());
        }
        // Skipped after a failure of the first step: with three ordinary records and one summary
        // record chosen, a -1 for the three means the summary record is not attempted.
        if (summary_ && !failed && summaryList && summaryList->GetCount() > 0) {
            failed = summary_->SaveObjects(summaryList.get(), options, progress.get()) == -1;
            ComPtr<IErrorInfo> e;
            summary_->GetErrorInfo(e);
            CombineResults(combined, e.get());
            if (!failed) RemoveFromQueryItems(summaryList.get());
        }
        if (progress) progress->Finish();
        ShowResult("删除结果", combined.get());
        if (!failed) {
            ShowGridData(false, false);
            ShowTSLHZInfo(true);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TFrm_YKYJView_ReportFill.DoDelete", e);
    }
}

void TFrm_YKYJView_ReportFill::DoMonthDelete() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoMonthDelete");
    try {
        // Clears the month without naming single records, first through the manager and then, if
        // that succeeded, through the summary object. Nothing is touched before the user confirms
        // the month and caption.
        if (!manager_) return;
        const std::string caption = Caption();
        if (!GetUIService()->Confirm(Format("确定删除整月[%s]的%s明细数据吗？", MonthText(), caption), 0)) return;
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        std::string options = "SAVETYPE=DELFFYF;";
        // The record list is null, so the extent of the deletion comes from the options alone.
        bool failed = manager_->SaveObjects(nullptr, options, progress.get()) == -1;
        if (failed) ShowManagerResult("整月清除");
        ComPtr<IQWT_YKYJ_TaxItems> items;
        manager_->GetAllTaxItems(items);
        if (items) items->Clear();
        if (summary_ && !failed) {
            std::string code;
            manager_->GetSDXM(code);
            // The summary call gets the income item code added to the same options, since its
            // record list is null too and would not tell which item is meant.
            GetBaseFuncs()->SetParamByKey(options, "SDXM", code);
            if (summary_->SaveObjects(nullptr, options, progress.get()) == -1) {
                failed = true;
                ComPtr<IErrorInfo> e;
                summary_->GetErrorInfo(e);
                ShowResult("整月清除", e.get());
            }
            ComPtr<IQWT_YKYJ_TaxItems> summaryItems;
            summary_->GetItems(summaryItems);
            if (summaryItems) summaryItems->Clear();
        }
        // Closed after both steps, because they share the one progress view.
        if (progress) progress->Finish();
        if (!failed) {
            ShowGridData(true, false);
            GetUIService()->ShowInfo(Format("%s的%s明细数据删除成功！", MonthText(), caption), 0);
        }
        // Totals are recomputed after a failure as well, unlike the grid reload and the success
        // message above.
        ShowTSLHZInfo(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TFrm_YKYJView_ReportFill.DoMonthDelete", e);
    }
}

// ---- batch change, batch deletion, column set ---------------------------------------------------

namespace {

// Whether the month is a correction of a past period: the declaration record is a correction
// and the next month is already declared. False when the declaration manager cannot tell.
bool IsPastPeriodCorrection() {
    try {
        auto category = GetYKYJCategoryManager();
        if (!category) return false;
        ComPtr<IYKYJDeclareManager> declare;
        category->GetDeclareManager(declare);
        if (!declare) return false;
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        // The second question is put only for a correction, and only the answer 1 counts as yes.
        return IsAmendment(info) && declare->IsDeclaredNextSDYF(info.get()) == 1;
    } catch (const std::exception& e) {
        // A question about the declaration, answered no when the record cannot tell.
        LogError(std::string("[TFrm_EditCol.IsPastPeriodCorrection]") + e.what());
        return false;
    }
}

}  // namespace

void TFrm_YKYJView_ReportFill::DoEditColumn() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoEditColumn");
    try {
        // Applies one change to a column over a chosen set of records: the dialog fills result
        // with the operator, column, value and scope, the records are gathered by that scope, and
        // the manager does the change.
        if (!grid_ || grid_->DataList().empty() || !manager_) return;
        viewfw::TEditColResult result;
        if (!viewfw::ShowEditColDialog(grid_.get(), Caption(), result, IsWageManager(), {}, IsPastPeriodCorrection()))
            return;
        ComPtr<IQWT_YKYJ_TaxItems> list;
        manager_->NewTaxItems(list);
        // Summary rows are left out, as the change is made through the manager, while summary
        // records are kept and saved by summary_.
        auto addRow = [&](grid::RowObject row) {
            auto record = RecordOf(row);
            if (record && !record.as<IQWT_YKYJ_TaxItemHZXM>()) list->AddTaxItem(record.get());
        };
        // Scope 0 takes the selected rows, 1 all rows in the grid, and any other value every
        // record of the manager. With 2 rows selected, 50 in the grid and 300 loaded, up to 2, 50
        // or 300 records are changed.
        if (result.Scope == 0) {
            for (grid::RowObject row : grid_->GetSelectedList()) addRow(row);
        } else if (result.Scope == 1) {
            for (grid::RowObject row : grid_->DataList()) addRow(row);
        } else {
            ForEachManagerRecord(manager_.get(), [&](IQWT_YKYJ_TaxItem* record) { list->AddTaxItem(record); });
        }
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        // The outcome is not taken from a return value here; ShowManagerResult below reads it from
        // the manager's error information.
        manager_->ModifyEntireColumn(list.get(), viewfw::GetEditOperatorText(result.Operator), result.Caption,
                                     result.Value, progress.get());
        if (progress) progress->Finish();
        ShowManagerResult(result.Caption);
        ShowGridData(false, false);
        ShowTSLHZInfo(true);
        // The reload may have changed the rows, so the view starts again at the top left corner.
        grid_->MainTree()->horizontalScrollBar()->setValue(0);
        grid_->MainTree()->verticalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("批量修改", "TFrm_YKYJView_ReportFill.DoEditColumn", e);
    }
}

void TFrm_YKYJView_ReportFill::DoBatchDelete() {
    try {
        // The month held by the view is the fallback; the declaration manager's value replaces it
        // when there is one. The dialog compares it with the months in the workbook, written as
        // yyyyMM.
        std::string month = sdyf_;
        if (declareManager_) declareManager_->GetSDYF(month);
        // The dialog works on the same manager and has already removed the deleted records from
        // its list, so the grid and totals only need to be drawn again. A false result means no
        // change and no refresh.
        if (ShowImportForBatchDeleteFrm(month, manager_)) {
            ShowGridData(false, false);
            ShowTSLHZInfo(true);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("批量删除", "TFrm_YKYJView_ReportFill.DoBatchDelete", e);
    }
}

void TFrm_YKYJView_ReportFill::ShowColumnSetDialog() {
    try {
        // Offers the columns for choice and applies the choice to the grid. columnInfos_ is the
        // working subset, while source is the manager's full set; the dialog receives both.
        if (!manager_ || !columnInfos_ || !grid_) return;
        ComPtr<IColumnInfos> source;
        manager_->GetColumnInfos(source);
        columnInfos_->Clear();
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            source->GetColumn(i, info);
            // A column qualifies if it is enabled and either shown or exported. One that is
            // enabled but neither shown nor exported does not reach the working set.
            if (info && info->GetEnable() && (info->GetVisible() || info->GetIsExport())) columnInfos_->Add(info.get());
        }
        viewfw::Tfrm_ColumnSet dialog(this);
        // Leaving without confirming keeps the grid as it is.
        if (!dialog.Execute(columnInfos_.get(), Caption(), source.get(), true)) return;
        // The columns must be rebuilt before the refresh, which draws the rows with them.
        RebuildGridColumns(false);
        grid_->RefreshView(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("设置显示列", "TFrm_YKYJView_ReportFill.ShowColumnSetDialog", e);
    }
}

// ---- export -------------------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::DoExport(const kit::TPopRec& entry) {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoExport");
    auto tracker = viewfw::GetModuleTracker();
    try {
        if (!manager_) return;
        // All rows are the starting point, replaced by those of the current page only for that
        // entry. Any other entry, or a missing pager, exports everything.
        ComPtr<IItems> rows(allRows_.get());
        if (entry.Name == QStringLiteral("M_ExportCurPage") && pager_) pager_->GetPageItems(rows);
        auto newInfo = [this] {
            ComPtr<IExportInfo> made;
            manager_->NewExportInfo(made);
            return made;
        };
        // PrepareExport is given the means to create the export description rather than a finished
        // one. A null result ends the export here without a message.
        if (auto info = viewfw::itemlist::PrepareExport(sdyf_, Caption(), newInfo, rows.get())) {
            ComPtr<IProgressView> progress;
            GetUIService()->GetProgressView(progress);
            manager_->ExportObjects(info.get(), progress.get());
            if (progress) progress->Finish();
            ShowManagerResult("导出结果");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TFrm_YKYJView_ReportFill.DoExport", e);
    }
    // Placed after the catch block so that it also runs when the export has failed.
    if (tracker) tracker->SetBusyState(5);
}

// ---- special-deduction prefill ------------------------------------------------------------------

bool TFrm_YKYJView_ReportFill::CheckAndRecalcDeductions(INsrItems* payees, IProgressView* progress) {
    // Gatekeeper of the prefill: true means the check and the recalculation both went through and
    // the fill may go on. On each false the user has been told the reason or has declined, so the
    // caller stays silent.
    auto service = viewfw::GetZXFJKCCategoryManager();
    // Prefill is a further interface of the deduction service, so one test covers both a missing
    // service and one that does not offer it.
    auto prefill = service ? service.as<IZXFJKCPrefill>() : ComPtr<IZXFJKCPrefill>();
    if (!prefill) {
        GetUIService()->ShowInfo("创建专项附加扣除综合管理接口失败！", 0);
        return false;
    }
    // Errors are fetched from the deduction service, which made the calls; ShowManagerResult would
    // read those of the record manager instead.
    auto serviceError = [&service] {
        ComPtr<IErrorInfo> e;
        service->GetErrorInfo(e);
        return e;
    };
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    std::int32_t result = 0;
    // The check runs for a whole year, the first four characters of the month: "202403" gives
    // "2024". Without agent information the id is 0.
    const std::int32_t checked =
        prefill->CheckZXFJKC(agent ? agent->GetKJYWRID() : 0, sdyf_.substr(0, 4), payees, result, progress);
    if (checked == -1) {
        ShowResult("检查信息", serviceError().get());
        return false;
    }
    // Three outcomes are told apart: -1 is a failure, 1 means findings the user must accept, and
    // anything else goes straight on to the recalculation.
    if (checked == 1) {
        std::vector<std::string> findings;
        try {
            findings = ResultLines(serviceError().get());
        } catch (const std::runtime_error& e) {
            // Findings the agent cannot see are no ground to go on with the fill.
            GetUIService()->ShowWarning(e.what());
            return false;
        }
        if (!ShowYKYJCheckRes(findings)) return false;
    }
    ComPtr<INsrItems> everyone;  // an empty list: the service recomputes all payees
    if (auto staff = GetTaxNsrManager()) staff->NewNsrItems(everyone);
    if (prefill->RecalcDeductions(everyone.get(), progress) != 0) {
        ShowResult("重计人员的扣除金额结果", serviceError().get());
        return false;
    }
    return true;
}

// Fills the special deductions of wage records in four stages: the user chooses the scope, the
// payees are gathered, CheckAndRecalcDeductions gives its consent, and the manager computes the
// amounts before the data is loaded again. Any stage can end the run.
void TFrm_YKYJView_ReportFill::btnZXFJKCYTClick() {
    TraceEnter("TFrm_YKYJView_ReportFill.btnZXFJKCYTClick");
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    // Closes the progress view and writes the trace entry that pairs with TraceEnter. It is called
    // on the early return and at the end, after the catch block, so each path passes it once.
    auto finish = [&progress] {
        if (progress) progress->Finish();
        TraceExit("TFrm_YKYJView_ReportFill 自动预填 结束");
    };
    try {
        // A manager without this interface gives null, and the button then does nothing beyond the
        // trace.
        auto wages = manager_ ? manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>() : ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>();
        if (wages && grid_) {
            if (grid_->DataList().empty()) {
                GetUIService()->ShowInfo("请在所有人员的收入信息填写完成后，再使用该预填功能。", 0);
            } else {
                const auto selected = grid_->GetSelectedList();
                // Scope 0 stands for all records and 2 for the selected ones. The selection sets
                // the initial value, which the dialog may change.
                std::int32_t scope = selected.empty() ? 0 : 2;
                bool confirmed = false;
                std::string message;
                if (ShowYKYJSelect(scope, confirmed, message) != 1) {
                    if (!message.empty()) GetUIService()->ShowInfo(message, 0);
                } else if (scope == 2 && selected.empty()) {
                    GetUIService()->ShowInfo("请选择需要自动预填的人员。", 0);
                } else {
                    ComPtr<INsrItems> payees;
                    if (auto staff = GetTaxNsrManager()) staff->NewNsrItems(payees);
                    // Records without a payee are passed over, so the list can be shorter than the
                    // number of records.
                    auto addPayee = [&](IQWT_YKYJ_TaxItem* record) {
                        ComPtr<INsrItem> payee;
                        record->GetNsrItem(payee);
                        if (payee && payees) payees->AddNsr(payee.get());
                    };
                    if (scope == 2) {
                        for (grid::RowObject row : selected)
                            if (auto record = RecordOf(row); record && !record.as<IQWT_YKYJ_TaxItemHZXM>())
                                addPayee(record.get());
                    } else {
                        // Takes the manager's records and not the grid rows, so payees on other
                        // pages are included.
                        ForEachManagerRecord(manager_.get(), addPayee);
                    }
                    if (!CheckAndRecalcDeductions(payees.get(), progress.get())) return finish();
                    std::string options;
                    // The choices travel as text options: scope 2 with confirmation gives FW the
                    // value 2 and FG the value 1.
                    GetBaseFuncs()->SetParamByKey(options, "FW", std::to_string(scope));
                    GetBaseFuncs()->SetParamByKey(options, "FG", confirmed ? "1" : "0");
                    if (wages->AutoCalcZxfjkc(payees.get(), options, progress.get()) == 0) PostRefresh();
                    ComPtr<IErrorInfo> e;
                    // Read before LoadData uses the manager again. The text is shown whenever
                    // there is one, after a successful calculation too.
                    manager_->GetErrorInfo(e);
                    std::string text;
                    if (e) e->GetErrorMsg(text);
                    if (!text.empty()) GetUIService()->ShowInfo(text, 0);
                    // LoadData gets a new empty list and runs whatever the calculation returned,
                    // so the view does not rest on the rows from before the fill.
                    ComPtr<IQWT_YKYJ_TaxItems> fresh;
                    manager_->NewTaxItems(fresh);
                    LoadData(fresh, progress.get());
                }
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, std::string("TFrm_YKYJView_ReportFill.btnZXFJKCYTClick"), e);
    }
    finish();
}

}  // namespace qwt::wagetax::views
