/*
 * Runs one hall export from the work folder's reset to the archive at the chosen path. ExportExcel
 * checks the record, stores it with its month and progress view, and passes on to DoExportExcel.
 * That calls the family's Prepare, then WriteSheets, while HallCopies calls back for headers and
 * totals as copies change. Exceptions at either level become a failure result through caught.
 */
#include "kernel/bo/declare/hallexport.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"

namespace qwt {

HallPackageExport::HallPackageExport(Tags tags, int steps, const char* templateFile, const char* copyName,
                                     const char* mainSheet, PackageNameOf package)
    : tags_(tags),
      steps_(steps),
      templateFile_(templateFile),
      copyName_(copyName),
      mainSheet_(mainSheet),
      package_(package) {}

HallPackageExport::~HallPackageExport() = default;

std::int32_t HallPackageExport::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                            const std::string& note, IProgressView* progress) {
    TraceScope trace(std::string(tags_.abstract) + ".ExportExcel:[" + note + "]");
    try {
        const std::string folder = HallWorkFolder();
        // The reset comes before the record is checked, so even a call without a record empties
        // the folder.
        if (!ResetHallWorkFolder(folder)) return fail("创建临时目录失败：" + folder);
        if (!info) {
            LogError(std::string(tags_.abstract) + ".ExportExcel ADeclareInfo = nil，提示：参数异常。");
            return fail("参数异常。");
        }
        info_ = ComPtr<IQWT_DeclareInfo>(info);
        info_->GetSDYF(sdyf_);
        progress_ = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportExcel(target);
    } catch (const std::exception& e) {
        return caught(std::string(tags_.started) + ".ExportExcel", e.what());
    }
}

std::int32_t HallPackageExport::DoExportExcel(const std::string& target) {
    const std::string tag = std::string(tags_.own) + ".DoExportExcel";
    TraceScope trace(tag);
    // Declared outside the try block, so the view is finished on every way out, after a caught
    // exception too. It needs progress_, which ExportExcel has set.
    struct Finish {
        IProgressView* view;
        ~Finish() { view->Finish(); }
    } finish{progress_.get()};
    try {
        progress_->Start("", steps_, "进度");
        progress_->SetPosition(0);
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string templatePath;
        subApp->GetPath(templatePath);
        if (!templatePath.empty() && templatePath.back() != '/') templatePath += '/';
        templatePath += templateFile_;
        const std::string folder = HallWorkFolder();
        Prepare();
        const std::string copyName = copyName_;
        HallCopies::Layout layout{templatePath,
                                  [folder, copyName](int n) {
                                      return folder + copyName +
                                             (n == 0 ? std::string(".xlsx") : Format("%d.xlsx", n));
                                  },
                                  mainSheet_, "[" + std::string(tags_.own) + ".switchToFileEx]"};
        // Replacing copies_ destroys the previous export's object, which closes a workbook it
        // still had open before the new one opens any.
        copies_ = std::make_unique<HallCopies>(
            layout, excel, error_.get(), [this](IExcelCells* cells) { CloseTotals(cells); },
            [this](IExcelCells* cells) { WriteHeader(cells); });
        // The reason is already in the error information, hence the bare -1.
        if (!WriteSheets()) return -1;
        // This does not save, so WriteSheets must have saved its last copy.
        copies_->Close();

        std::string agentName;
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        const std::string archive = folder + package_(agentName, sdyf_);
        if (!copies_->Zip(archive)) return -1;
        if (!SavePrivateFile(target, LoadFileToString(archive))) return fail("复制文件失败：" + target);
        // Reached only on success; a failed export finishes the view without filling it.
        progress_->SetPosition(progress_->GetMax());
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

}  // namespace qwt
