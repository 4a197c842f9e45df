// The bulk commands of the item list: import of a workbook through the column match and the import
// result view, saving its good rows, re-importing corrected rows, writing the refused ones, export.
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/dialogs/excelcolumninfo.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/gridmanagers.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

namespace itemlistcmd {

// The handle may come back null, so callers test it before each direct use and pass the raw
// pointer on as it is.
ComPtr<IProgressView> NewProgress() {
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    return progress;
}

}  // namespace itemlistcmd

using namespace itemlistcmd;

namespace itemlist {

// Returns true only when the dialog was confirmed, the path is not empty and the file exists.
// Callers must go by the return value, because the path alone does not show that the user
// confirmed.
bool ChooseImportWorkbook(const ComPtr<IShareDataInf>& tracker, std::string& file) {
    bool chosen = false;
    {
        // The inner block ends the notifier's lifetime as soon as the dialog closes, before the
        // disk is checked.
        ModalLoopNotifier modal(tracker);
        chosen = GetUIService()->OpenFileDialog(file, "导入Excel文件", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx");
    }
    // With the error_code overload a failing lookup yields false instead of throwing, so an
    // unreachable path counts as no choice.
    std::error_code ec;
    return chosen && !file.empty() && std::filesystem::exists(file, ec);
}

// Both services are optional here. Without business info the entry is still written with an empty
// month, as "[]"; without global vars nothing is logged.
void LogImportedRows(const std::string& itemCode, std::size_t count) {
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    if (auto vars = GetGlobalVars())
        vars->WriteDOZALog(
            Format("用户在所得月份[%s]导入收入[所得(%s)]信息[%d]条。", month, itemCode, static_cast<int>(count)));
}

}  // namespace itemlist

bool TfrmItemListBase::DoImport() { return DoImportFromExcel(); }

TfrmShowExcelContent* TfrmItemListBase::ImportResultWindow() const { return importView_.data(); }

void TfrmItemListBase::DownloadTemplate() {}

bool TfrmItemListBase::DoImportFromExcel() {
    TraceScope trace(TraceName("DoImportFromExcel"));
    if (!family_ || !family_->HasManager() || IsDeclared) return false;
    auto tracker = GetModuleTracker();
    // Declared outside the try block so that the catch handler can still close it.
    ComPtr<IProgressView> progress;
    bool result = false;
    try {
        std::string file;
        if (!itemlist::ChooseImportWorkbook(tracker, file)) return false;
        // Cleared only once a workbook is chosen, so cancelling the dialog keeps the text of the
        // previous import.
        importText_.clear();
        ComPtr<IItems> passed = family_->NewItems();
        ComPtr<IItems> failed = family_->NewItems();
        mapping_.clear();
        progress = NewProgress();
        ComPtr<IColumnInfos> source = family_->Columns();
        std::string message;
        // Fills mapping_, which every later step relies on. On false, an empty message ends the
        // import silently and any other is shown once the progress view is closed.
        if (!GetExcelRoleText(file, family_->ItemCode(), source.get(), mapping_, message, progress.get(),
                              family_->TemplateFile())) {
            if (progress) progress->Finish();
            if (!message.empty()) GetUIService()->ShowInfo(message, 0);
            return false;
        }
        auto columns = MappingColumnItems(mapping_);
        if (family_->ImportWorkbook(file, passed.get(), failed.get(), columns.get(), importText_, progress.get()) !=
            0) {
            if (progress) progress->Finish();
            ShowManagerResult("导入结果");
            return false;
        }
        // Both row managers get the same mapped columns, so passed and failed rows are laid out
        // alike.
        ComPtr<IColumnInfos> mapped = itemlist::MappedColumns(source.get(), mapping_);
        ComPtr<IBaseVSTMgr> passedMgr = family_->ImportRowsManager(passed.get(), mapped.get());
        ComPtr<IBaseVSTMgr> failedMgr = family_->ImportRowsManager(failed.get(), mapped.get());
        delete importView_.data();  // an earlier panel still open
        importView_ = nullptr;
        TImportResultActions actions;
        // These callbacks capture this and run after the method has returned, so the list must
        // outlive the panel's use of them.
        actions.OnSaveData = [this](IItems* rows, bool& saveFailed) { DoSaveSuccData(rows, saveFailed); };
        actions.OnReload = [this](const std::string& name, IItems* ok, IItems* bad, TExcelColumnMapping* map,
                                  std::string& text, bool& reloadFailed) {
            // Reimport returns true on success while the panel expects a failure flag, hence the
            // negation.
            reloadFailed = !Reimport(name, ok, bad, map, text);
        };
        actions.OnExportErrors = [this](IItems* rows, IColumnInfos*, bool& done) { ExportFailed(rows, done); };
        if (progress) progress->Finish();
        // The mapping is handed over by address and must therefore be the member; a local would be
        // gone once this method returns.
        importView_ = ShowImportExcelResult(this, file, passedMgr.get(), failedMgr.get(), &mapping_, importText_,
                                            actions);
        if (importView_) importView_->SetOwnerView(this);
        // True means the import got as far as the result panel, not that rows were stored. Storing
        // happens later, through OnSaveData.
        result = true;
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        ReportActionFailure("导入", TraceName("DoImport"), e);
    }
    return result;
}

void TfrmItemListBase::DoSaveSuccData(IItems* rows, bool& failed) {
    TraceScope trace(TraceName("DoSaveSuccData"));
    // Failure is assumed up front, so an early return or an exception before Save finishes is
    // reported as failed. Only a zero result from Save clears the flag.
    failed = true;
    ComPtr<IProgressView> progress;
    try {
        if (!rows || !family_ || !family_->HasManager()) return;
        progress = NewProgress();
        if (progress) progress->Start("正在保存数据...", 100, "进度");
        // The list returned here, not rows, is what gets saved and counted: if 10 rows come in and
        // 8 are kept, the log says 8.
        const auto kept = family_->KeepLastOfRecord(rows);
        ComPtr<IItems> save = family_->NewItems();
        for (const auto& item : kept) save->Add(item.get());
        if (progress) progress->SetPosition(50);
        failed = family_->Save(save.get(), "INSERT", progress.get()) != 0;
        if (!failed) {
            DataChanged = true;
            // The caller's rows are emptied only after a successful save, so a failed one leaves
            // them in place for another try.
            rows->Clear();
            LoadData(family_->NewItems());
            itemlist::LogImportedRows(family_->ItemCode(), kept.size());
        }
        if (progress) progress->Finish();
        ShowManagerResult("保存结果");
    } catch (const std::exception& e) {
        if (progress) progress->Finish();
        ReportActionFailure("导入", TraceName("DoSaveSuccData"), e);
    }
}

// Runs the import again into the caller's lists, using the member mapping when none is passed. It
// catches nothing, so exceptions travel up to the panel that invoked the callback.
bool TfrmItemListBase::Reimport(const std::string& file, IItems* passed, IItems* failed,
                                TExcelColumnMapping* mapping, std::string& text) {
    auto progress = NewProgress();
    auto columns = MappingColumnItems(mapping ? *mapping : mapping_);
    const std::int32_t result = family_->ImportWorkbook(file, passed, failed, columns.get(), text, progress.get());
    if (progress) progress->Finish();
    // Only -1 brings up the manager's message. A result of 2, say, returns false without one, and
    // 0 returns true.
    if (result == -1) ShowManagerResult("导入结果");
    return result == 0;
}

void TfrmItemListBase::ExportFailed(IItems* rows, bool& done) {
    // Stays false if the user cancels, no export info is available or an exception is thrown
    // before the export finishes.
    done = false;
    try {
        std::string file;
        if (!paged::ChooseErrorExportFile(SDYF, Caption(), file)) return;
        ComPtr<IExportInfo> info = family_->NewExportInfo();
        if (!info) return;
        info->SetFileName(file);
        info->SetExportNumber(1);
        itemlist::AddRowsToExport(info.get(), rows);
        auto progress = NewProgress();
        // Uses the mapping of the current import, so the refused rows are exported against the
        // same column match they were read with.
        auto columns = MappingColumnItems(mapping_);
        done = family_->ExportFailedRows(info.get(), columns.get(), progress.get()) == 0;
        if (progress) progress->Finish();
        ShowManagerResult("导出结果");
    } catch (const std::exception& e) {
        ReportActionFailure("导出", TraceName("ExportFailed"), e);
    }
}

void TfrmItemListBase::DoExport(const kit::TPopRec& entry) {
    TraceScope trace(TraceName("DoExport"));
    try {
        if (!family_ || !family_->HasManager()) return;
        // Only the page entry's key selects the current page; any other entry name exports all
        // items.
        ComPtr<IItems> rows =
            entry.Name == QString::fromLatin1(keys_.exportPage) ? family_->PageItems() : family_->AllItems();
        // The factory is passed as a callback, leaving it to PrepareExport when to create the
        // info. A null result ends the export without a message.
        ComPtr<IExportInfo> info =
            itemlist::PrepareExport(SDYF, Caption(), [this] { return family_->NewExportInfo(); }, rows.get());
        if (!info) return;
        family_->Export(info.get(), progress_.get());
        ShowManagerResult("导出结果");
    } catch (const std::exception& e) {
        ReportActionFailure("导出", TraceName("DoExport"), e);
    }
}

}  // namespace qwt::viewfw
