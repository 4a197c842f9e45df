// How the report fill view fills a month in bulk: a workbook through the column mapping and the
// import result view, the previous month's wages, zero-income records for the staff register,
// and the prompt after the first load of an empty month.
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/dialogs/importconfig.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/grid/gridmanagers.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/calctaxview.h"
#include "wagetax/views/fill_view.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace fillimport {

// Null in gives null out, and so does a list without the tax item interface; DoSaveSuccData checks
// for that before saving.
ComPtr<IQWT_YKYJ_TaxItems> AsTaxItems(IItems* items) {
    return items ? ComPtr<IItems>(items).as<IQWT_YKYJ_TaxItems>() : ComPtr<IQWT_YKYJ_TaxItems>();
}

// The import mode dialog's options of a wage item: its name, and the copy option only when the
// previous month has wages to copy. What the manager cannot tell is reported and leaves the copy
// option off.
viewfw::TImportConfigOptions WageImportOptions(const std::string& month, IQWT_YKYJ_TaxItemManager* manager) {
    viewfw::TImportConfigOptions options;
    // The caption is fetched first, so a failure in the previous-month check still leaves the
    // dialog its caption.
    try {
        if (!manager) return options;
        manager->GetSDXMMC(options.caption);
        if (auto wage = ComPtr<IQWT_YKYJ_TaxItemManager>(manager).as<IQWT_YKYJ_TaxItemManagerGZXJ>())
            options.canCopy = wage->CanImportFromPreMonth(month);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_ImportConfig.InitImportForm", e);
    }
    return options;
}

}  // namespace fillimport

using namespace fillimport;

viewfw::TfrmShowExcelContent* TFrm_YKYJView_ReportFill::ImportResultWindow() const { return importView_.data(); }

// Returns what the chosen import returned; a cancelled dialog, a mode without a branch or a caught
// failure gives false. The wage dialog has three modes, the accumulated labour one only 2 and 3,
// and other items go straight to the workbook. Only the previous-month copy is passed the month;
// the other imports work from the view's own state.
bool TFrm_YKYJView_ReportFill::DoImport() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoImport");
    bool result = false;
    try {
        if (!manager_) return false;
        std::string month = sdyf_;
        int mode = 0;
        if (IsWageManager()) {
            if (viewfw::ShowPromtImp(month, mode, WageImportOptions(month, manager_.get()))) {
                if (mode == 1)
                    result = DoImportFromPreMonth(month);
                else if (mode == 2)
                    result = DoImportFromExcel();
                else if (mode == 3)
                    result = DoImportZeroIncome();
            }
        } else if (IsAccuLaborManager()) {
            std::int32_t laborMode = 0;
            if (ShowLaborPromtImp(month, laborMode, manager_)) {
                if (laborMode == 2)
                    result = DoImportFromExcel();
                else if (laborMode == 3)
                    result = DoImportZeroAccuLaborIncome();
            }
        } else {
            result = DoImportFromExcel();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "TFrm_YKYJView_ReportFill.DoImport", e);
    }
    return result;
}

// Picks a workbook, maps its columns, reads the rows into a valid and a failed list and opens the
// result panel on them. Nothing is saved here: that happens when the panel calls OnSaveData. True
// therefore means that the panel step was reached, not that records were stored.
bool TFrm_YKYJView_ReportFill::DoImportFromExcel() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoImportFromExcel");
    auto tracker = viewfw::GetModuleTracker();
    bool result = false;
    ComPtr<IProgressView> progress;
    try {
        std::string file;
        if (viewfw::itemlist::ChooseImportWorkbook(tracker, file)) {
            importText_.clear();
            ComPtr<IQWT_YKYJ_TaxItems> valid, failed;
            manager_->NewTaxItems(valid);
            manager_->NewTaxItems(failed);
            // The mapping is a member, not a local, because the panel receives its address and
            // hands it back for a reload after this method has returned.
            mapping_.clear();
            GetUIService()->GetProgressView(progress);
            ComPtr<IColumnInfos> offered, source;
            manager_->GetColumnInfos(source);
            // The dialog gets its own column list, since a column may be deleted from it below
            // while source is needed in full for MappedColumns later.
            offered = support::NewFactoryObject<IColumnInfos>();
            if (offered && source) offered->Assign(source.get());
            auto config = GetGlobalSysConfig();
            // SYYLBX is withheld only when a configuration exists and says it cannot be used; with
            // no configuration the column stays on offer.
            if (offered && config && !config->GetCanSyylbxUse()) {
                const int at = offered->IndexOfFieldName("SYYLBX");
                if (at >= 0) offered->Delete(at);
            }
            std::string code, templ, message;
            manager_->GetSDXM(code);
            manager_->GetTempletFileName(templ);
            // False with an empty message ends the import silently; with a message, the progress
            // view is finished before the text is shown.
            if (!viewfw::GetExcelRoleText(file, code, offered.get(), mapping_, message, progress.get(), templ)) {
                if (progress) progress->Finish();
                if (!message.empty()) GetUIService()->ShowInfo(message, 0);
            } else if (manager_->ImportExcelObjects(file, valid.get(), failed.get(), mapping_.data(),
                                                    static_cast<std::int32_t>(mapping_.size()), importText_,
                                                    progress.get()) != 0) {
                // Any result but 0 stops before the panel, and the two lists, being local, are
                // dropped with whatever they hold.
                if (progress) progress->Finish();
                ShowManagerResult("导入结果");
            } else {
                if (progress) progress->Start("正在导入数据，请稍候...", 100, "进度");
                if (tracker) tracker->SetBusyState(4);
                ComPtr<IColumnInfos> mapped = viewfw::itemlist::MappedColumns(source.get(), mapping_);
                // The positions mark finished steps: mapped columns at 33, the grid manager of the
                // valid rows at 50, that of the failed rows at 66, and the panel at 100.
                if (progress) progress->SetPosition(33);
                constexpr auto kind = viewfw::TaxImportKind("TTaxVSTMgr", false);
                auto validMgr = viewfw::CreateImportVSTMgr<IQWT_YKYJ_TaxItems, IQWT_YKYJ_TaxItem>(kind, valid.get(),
                                                                                                  mapped.get());
                if (progress) progress->SetPosition(50);
                auto failedMgr = viewfw::CreateImportVSTMgr<IQWT_YKYJ_TaxItems, IQWT_YKYJ_TaxItem>(kind, failed.get(),
                                                                                                   mapped.get());
                if (progress) progress->SetPosition(66);
                // importView_ keeps a single panel, and an old one would share mapping_ with the
                // new one, so it is deleted before its successor is created.
                delete importView_.data();  // an earlier panel still open
                importView_ = nullptr;
                // The actions capture this, so the panel must not call them once the view is gone.
                viewfw::TImportResultActions actions;
                actions.OnSaveData = [this](IItems* rows, bool& saveFailed) { DoSaveSuccData(rows, saveFailed); };
                actions.OnReload = [this](const std::string& name, IItems* ok, IItems* bad,
                                          viewfw::TExcelColumnMapping* map, std::string& text, bool& reloadFailed) {
                    // The panel wants a failure flag while DoReimportExcel returns true on
                    // success, hence the negation.
                    reloadFailed = !DoReimportExcel(name, ok, bad, map, text);
                };
                actions.OnExportErrors = [this](IItems* rows, IColumnInfos*, bool& done) { DoExportErrorData(rows, done); };
                importView_ = viewfw::ShowImportExcelResult(this, file, validMgr.get(), failedMgr.get(), &mapping_,
                                                            importText_, actions);
                if (importView_) importView_->SetOwnerView(this);
                if (progress) {
                    progress->SetPosition(100);
                    progress->Finish();
                }
                result = true;
            }
        }
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TFrm_YKYJView_ReportFill.DoImportFromExcel", e);
    }
    // Reached after success, cancel and a caught failure alike, because nothing above returns
    // early; otherwise the state 4 set during the import would remain.
    if (tracker) tracker->SetBusyState(5);
    return result;
}

// Saves the panel's valid rows as new records and reloads the grid. The flag starts as true, so an
// early return or an exception before the save counts as failure. Once the save has succeeded, an
// exception during the reload is reported but leaves the flag false, because the records are
// already stored.
void TFrm_YKYJView_ReportFill::DoSaveSuccData(IItems* rows, bool& failed) {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoSaveSuccData");
    failed = true;
    ComPtr<IProgressView> progress;
    try {
        auto list = AsTaxItems(rows);
        if (!list || !manager_) return;
        GetUIService()->GetProgressView(progress);
        if (progress) progress->Start("正在保存数据...", 100, "进度");
        const auto kept = FillDedupByKey(list.get());
        // The kept rows go into a separate list, which leaves the panel's own list as it was if
        // the save fails.
        ComPtr<IQWT_YKYJ_TaxItems> save;
        manager_->NewTaxItems(save);
        for (const auto& item : kept) save->AddTaxItem(item.get());
        if (progress) progress->SetPosition(50);
        failed = manager_->SaveObjects(save.get(), "SAVETYPE=INSERT;", progress.get()) != 0;
        if (!failed) {
            // Emptied only after a successful save, so that the same rows are not inserted a
            // second time, while a failed save leaves them there to try again.
            list->Clear();
            ComPtr<IQWT_YKYJ_TaxItems> fresh;
            manager_->NewTaxItems(fresh);
            LoadData(fresh, progress.get());
            ShowTSLHZInfo(true);
            std::string code;
            manager_->GetSDXM(code);
            // The log counts the rows that were saved, not those handed in: if 10 rows were
            // reduced to 8, it records 8.
            viewfw::itemlist::LogImportedRows(code, kept.size());
        }
        if (progress) progress->Finish();
        ShowManagerResult("保存结果");
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TFrm_YKYJView_ReportFill.DoSaveSuccData", e);
    }
}

// Reads the workbook again into the panel's own two lists with the panel's mapping; a missing
// mapping is passed as null with size 0. Only 0 counts as success, but the manager's message
// appears only for -1, so another non-zero result returns false without a message.
bool TFrm_YKYJView_ReportFill::DoReimportExcel(const std::string& file, IItems* valid, IItems* failed,
                                               viewfw::TExcelColumnMapping* mapping, std::string& text) {
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    auto ok = AsTaxItems(valid);
    auto bad = AsTaxItems(failed);
    const std::int32_t result =
        manager_->ImportExcelObjects(file, ok.get(), bad.get(), mapping ? mapping->data() : nullptr,
                                     mapping ? static_cast<std::int32_t>(mapping->size()) : 0, text, progress.get());
    if (progress) progress->Finish();
    if (result == -1) ShowManagerResult("导入结果");
    return result == 0;
}

// Writes the panel's failed rows to a file the user picks. The result is true only if the export
// returned 0.
void TFrm_YKYJView_ReportFill::DoExportErrorData(IItems* rows, bool& result) {
    auto tracker = viewfw::GetModuleTracker();
    result = false;
    try {
        std::string file;
        ComPtr<IExportInfo> info;
        // A cancelled choice leaves info null, so the export block is skipped and the result stays
        // false.
        if (viewfw::paged::ChooseErrorExportFile(sdyf_, Caption(), file)) manager_->NewExportInfo(info);
        if (info) {
            info->SetFileName(file);
            info->SetExportNumber(1);
            viewfw::itemlist::AddRowsToExport(info.get(), rows);
            ComPtr<IProgressView> progress;
            GetUIService()->GetProgressView(progress);
            result = manager_->ExportErrorObjects(info.get(), progress.get()) == 0;
            if (progress) progress->Finish();
            ShowManagerResult("导出结果");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TFrm_YKYJView_ReportFill.DoExportErrorData", e);
    }
    // Also runs after a cancel or a caught failure.
    if (tracker) tracker->SetBusyState(5);
}

// Copies the wages and then reloads the grid from the manager. A manager that is not a wage
// manager returns true: there was nothing to do, which is not treated as a failure. Only -1 from
// the copy is an error, and an exception also ends in false.
bool TFrm_YKYJView_ReportFill::DoImportFromPreMonth(const std::string& month) {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoImportFromPreMonth");
    auto wages = manager_ ? manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>() : ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>();
    if (!wages) return true;
    ComPtr<IProgressView> progress;
    try {
        GetUIService()->GetProgressView(progress);
        if (progress) progress->Start("正在复制数据...", 100, "进度");
        if (wages->ImportFromPreMonth(month, 0, progress.get(), nullptr) == -1) {
            if (progress) progress->Finish();
            ComPtr<IErrorInfo> e;
            manager_->GetErrorInfo(e);
            viewfw::ShowResultMessage("导入结果", e.get(), "保存;关闭");
            return false;
        }
        // The error info also carries the message of a successful copy. It is read before the
        // reload calls the manager again, so the text shown is that of the copy.
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        viewfw::ShowResultMessage("复制结果", e.get(), "保存;关闭");
        if (progress) progress->SetPosition(50);
        ComPtr<IQWT_YKYJ_TaxItems> fresh;
        manager_->NewTaxItems(fresh);
        LoadData(fresh, progress.get());
        ShowTSLHZInfo(true);
        if (progress) progress->Finish();
        return true;
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        viewfw::ReportActionFailure("导入", "TFrm_YKYJView_ReportFill.DoImportFromPreMonth", e);
    }
    return false;
}

// Supplies the wage texts and the generator call; GenerateZeroIncome does the rest. As with the
// copy, a manager of another kind returns true without doing anything.
bool TFrm_YKYJView_ReportFill::DoImportZeroIncome() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoImportZeroIncome");
    auto wages = manager_ ? manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>() : ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>();
    if (!wages) return true;
    return GenerateZeroIncome(
        "DoImportZeroIncome", "当前不存在可生成零工资的人员，请确认。",
        "系统已根据人员登记信息生成了[" + sdyf_ + "]月份的工资薪金数据，请检查！",
        "当前不存在可生成零工资的人员，请确认。",
        [wages](INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress, const std::string& options) {
            return wages->GenerateZeroSRObjects(payees, target, progress, options);
        });
}

// The same arrangement for accumulated labour income: the generator comes from the labour manager,
// and the success text names the view's caption instead of wages.
bool TFrm_YKYJView_ReportFill::DoImportZeroAccuLaborIncome() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoImportZeroAccuLaborIncome");
    auto labour = manager_ ? manager_.as<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>()
                           : ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>();
    if (!labour) return true;
    return GenerateZeroIncome(
        "DoImportZeroAccuLaborIncome",
        "当前没有【任职受雇从业类型】为保险营销员或证券经纪人的人员，请先通过【人员信息采集】菜单进行确认。",
        Format("系统已根据人员登记信息生成了[" + sdyf_ + "]月份的%s数据，请检查！", Caption()),
        "当前不存在可生成零报酬的人员，请确认。",
        [labour](INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress, const std::string& options) {
            return labour->GenerateZeroSRObjects(payees, target, progress, options);
        });
}

// Shared flow of both zero-income imports: find the payees, let the generator add records to the
// manager's items, refresh the view, then tell the outcome. The tag serves only the failure
// report. The result is true whenever the generator did not return -1, even if the noneMade text
// is shown; an empty payee list gives false.
bool TFrm_YKYJView_ReportFill::GenerateZeroIncome(const char* tag, const std::string& noPayees,
                                                  const std::string& made, const std::string& noneMade,
                                                  const ZeroIncomeGenerator& generate) {
    ComPtr<IProgressView> progress;
    bool result = false;
    try {
        GetUIService()->GetProgressView(progress);
        if (progress) progress->Start("正在生成数据...", 100, "进度");
        // The payees of the register that have no record of the month yet.
        ComPtr<INsrItems> payees;
        // Asking for payees without a record keeps those who already have one in the month from
        // getting a second, zero record.
        if (manager_->LoadNsrByOption(payees, true, nullptr, progress.get(),
                                      static_cast<std::int32_t>(TNsrLoadKind::NoRecord), "") == -1) {
            if (progress) progress->Finish();
            ShowManagerResult("生成结果");
        } else if (!payees || payees->GetCount() == 0) {
            if (progress) progress->Finish();
            GetUIService()->ShowInfo(noPayees, 0);
        } else {
            if (progress) progress->SetPosition(40);
            std::string options;
            GetBaseFuncs()->SetParamByKey(options, "SDXM", "0101");
            ComPtr<IQWT_YKYJ_TaxItems> items;
            // This list is the generator's target, so it is fetched before the call.
            manager_->GetAllTaxItems(items);
            const std::int32_t generated = generate(payees.get(), items.get(), progress.get(), options);
            if (progress) progress->Finish();
            if (generated == -1) {
                ShowManagerResult("生成结果");
            } else {
                ShowGridData(true, false);
                ShowTSLHZInfo(true);
                // Fetched again after generation: at least one record in the list selects the made
                // text, an empty or null list noneMade. The grid has been refreshed by then, so
                // the user sees the rows behind the message.
                manager_->GetAllTaxItems(items);
                GetUIService()->ShowInfo(items && items->GetCount() > 0 ? made : noneMade, 0);
                result = true;
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("生成", std::string("[TFrm_YKYJView_ReportFill.") + tag + "]", e);
    }
    // Needed for the path through the catch; the normal paths have already finished the view
    // before showing their message.
    if (progress) progress->Finish();
    return result;
}

// Returns 0 only when the user accepted the import guide, whatever the import itself gave, and -1
// in all other cases, so the value tells whether the guide was started and not whether data
// arrived.
std::int32_t TFrm_YKYJView_ReportFill::LoadDataAfterProcess() {
    TraceScope trace("TFrm_YKYJView_ReportFill.LoadDataAfterProcess");
    std::int32_t result = -1;
    try {
        ComPtr<IQWT_YKYJ_TaxItems> items;
        manager_->GetAllTaxItems(items);
        if (items && items->GetCount() > 0) {
            PromptCreateZeroIncome();
        } else {
            // The guide is offered only if the staff register has someone in it; a missing
            // register manager leaves staff null and counts as empty.
            ComPtr<INsrItems> staff;
            if (auto register_ = GetTaxNsrManager()) register_->GetNsrItems(staff);
            if (staff && staff->GetCount() > 0) {
                std::string question;
                if (IsAccuLaborManager()) {
                    question = Format("您本月[%s]还没有%s明细数据。\r\n可以点击【确定】按钮使用自动导入向导", MonthText(),
                                      Caption());
                } else {
                    // The name of code 0101 fills two of the three places in the question, after
                    // the month. Without a dictionary it stays empty.
                    std::string wageName;
                    if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetNameByCode("0101", wageName);
                    question = Format("您本月[%s]还没有生成过%s明细数据。\r\n需要使用自动导入%s数据向导吗？", MonthText(),
                                      wageName, wageName);
                }
                if (GetUIService()->Confirm(question, 0)) {
                    // The result is not used, since DoImport reports its own failures.
                    DoImport();
                    result = 0;
                }
            } else {
                PromptCreateZeroIncome();
            }
        }
        // Comes after all branches, so that the grid also shows what an accepted import has just
        // added.
        ShowGridData(true, false);
    } catch (const std::exception& e) {
        // The refresh after an import or generation that has already told its result.
        LogError(std::string("[TFrm_YKYJView_ReportFill.LoadDataAfterProcess]") + e.what());
    }
    return result;
}

void TFrm_YKYJView_ReportFill::PromptCreateZeroIncome() {
    try {
        if (!IsWageManager()) return;
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        ComPtr<INsrItems> payees;
        manager_->LoadNsrByOption(payees, true, nullptr, progress.get(),
                                  static_cast<std::int32_t>(TNsrLoadKind::NoRecord), "");
        if (progress) progress->Finish();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("生成", "TFrm_YKYJView_ReportFill.PromptCreateZeroIncome", e);
    }
}

}  // namespace qwt::wagetax::views
