// The work behind the declaration view's buttons: the checks before a send and the send, the
// feedback, correction start and revoke, invalidation, the steps after a send (waiting for the
// feedback, the payment offer, the run statistics), the payment result and the three exports.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/declarehead.h"
#include "viewfw/dialogs/declarepage.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"
#include "viewfw/familyroutines.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views {

namespace declareactions_detail {

namespace fs = std::filesystem;

constexpr const char* kFeedbackTitle = "【综合所得预扣预缴表】反馈结果：";
constexpr const char* kWorkbookExt = ".xlsx";

using declare_support::ErrorText;
using declare_support::HostProgress;
using declare_support::PropText;
using declare_support::RecordText;

ComPtr<IErrorInfo> errorOf(IYKYJDeclareManager* manager) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    return error;
}


void info(const std::string& text) { GetUIService()->ShowInfo(text, 0); }



// Lowers a flag when the scope ends, also when it ends by an exception.
struct FlagScope {
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    bool& flag;
};

// Copies a file onto a new name (never over an existing file); the system's reason on failure.
bool copyNew(const std::string& from, const std::string& to, std::string& reason) {
    std::error_code ec;
    if (fs::exists(to)) {
        reason = std::make_error_code(std::errc::file_exists).message();
        return false;
    }
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        reason = ec.message();
        return false;
    }
    MakeFilePrivate(to);
    return true;
}

}  // namespace declareactions_detail

using namespace declareactions_detail;

std::string StandardReportFileName(const std::string& chosen) {
    std::string name = trim(chosen);
    const std::string ext = kWorkbookExt;
    if (name.size() < ext.size() || !sameText(std::string_view(name).substr(name.size() - ext.size()), ext))
        name += ext;
    return name;
}

void Tfrm_YKYJReportDeclare::DoAction(const std::string& action, std::string& result) {
    TraceScope trace("Tfrm_YKYJReportDeclare.DoAction");
    if (busy_) return;
    FlagScope busy(busy_);
    try {
        if (action == "Declare") DoDeclare();
        else if (action == "FeedBack") DoFeedBack(result);
        else if (action == "StartAmend") DoStartAmend();
        else if (action == "RevokeAmend") DoRevokeAmend();
        else if (action == "InvalidDeclare") DoInvalidDeclare();
        else {
            RefreshUI();
            AdjustBottomPanel();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("申报操作", "[Tfrm_YKYJReportDeclare.DoAction]", e);
    }
}

// The checks are the declaration manager's; the view asks what they ask and shows what they
// found. Each finding that stops returns before the refresh at the end.
void Tfrm_YKYJReportDeclare::DoDeclare() {
    AddTextToMemo("", true);
    auto manager = DeclareManager();
    auto view = HostProgress();
    ComPtr<IQWT_DeclareFindings> findings;
    if (manager->CheckBeforeSend(Prepared, view.get(), findings) != 0 || !findings) {
        info(ErrorText(errorOf(manager.get()).get()));
        return;
    }
    for (std::int32_t i = 0; i < findings->GetCount(); ++i) {
        ComPtr<IQWT_DeclareFinding> finding;
        findings->GetFinding(i, finding);
        if (finding && !ShowSendFinding(finding.get())) return;
    }
    if (manager->Declare(DeclareInfo.get(), view.get()) != 0) {
        viewfw::ShowResultMessage("申报失败", errorOf(manager.get()).get(), "关闭");
    } else {
        startHotTrackZNJYMXB();
        AfterDeclare();
    }
    RefreshUI();
    AdjustBottomPanel();
}

bool Tfrm_YKYJReportDeclare::ShowSendFinding(IQWT_DeclareFinding* finding) {
    std::string code, message;
    finding->GetCode(code);
    finding->GetMessage(message);
    ComPtr<IErrorInfo> error;
    finding->GetErrorInfo(error);
    if (code == "AfterAmend") {
        // The check's report, as the core read it.
        AddTextToMemo(message, true);
        AddResultHeader(0, true);
        AdjustBottomPanel();
        return false;
    }
    if (code == "DeductionReport" && error) {
        viewfw::ShowResultMessage("专项附加扣除报送状态检查", error.get(), "保存;关闭");
        return false;
    }
    if (code == "PayeeIdentity") return ConfirmPayeeIdentity(message);
    if (code == "WholeClerk") {
        // The message names the file with the whole-staff check's findings.
        ComPtr<ITextFileViewer> viewer;
        GetUIService()->GetTextFileViewer(viewer);
        const bool warnings = !finding->GetBlocks();
        const std::int32_t pressed =
            viewer ? viewer->ShowFile(message, warnings ? "取消;继续申报;导出" : "确定;导出", "结果") : -1;
        const std::int32_t exportButton = warnings ? 3 : 2;
        if (pressed == exportButton) ExportFindings(message);
        return warnings && pressed == 2;
    }
    info(message);
    if (code == "PreviousPeriod" && MainViewWindow) win::PostWinMessage(MainViewWindow, win::msg::Msg35208, 2, 0);
    return !finding->GetBlocks();
}

void Tfrm_YKYJReportDeclare::ExportFindings(const std::string& findingsFile) {
    std::string target;
    if (!GetUIService()->SaveFileDialog(target, "导出", ".txt", "文本文件(*.txt)|*.txt")) return;
    std::string reason;
    if (copyNew(findingsFile, target, reason)) {
        support::OpenContainingFolder(target);
        info("文件保存成功。");
    } else {
        info(Format("保存文件出错：%s", reason));
    }
}

void Tfrm_YKYJReportDeclare::DoFeedBack(std::string& result) {
    AddTextToMemo("", true);
    auto manager = DeclareManager();
    bool laterMonths = false;
    // The automatic fetch is work the clerk did not start: its progress in the background.
    auto progress = InTimer ? viewfw::family::BackgroundProgress() : HostProgress();
    if (manager->FeedBackAfterSend(DeclareInfo.get(), progress.get(), laterMonths) != 0) {
        viewfw::ShowResultMessage("获取反馈失败", errorOf(manager.get()).get(), "关闭");
    } else {
        AddErrorInfoToMemo(kFeedbackTitle, errorOf(manager.get()).get(), false, true);
        if (laterMonths) {
            info(kLaterMonthsTip);
            result = Format("%s=%s", "tips", "1");  // the host's action result: the tip was told
        }
    }
    RefreshUI();
    AdjustBottomPanel();
}

void Tfrm_YKYJReportDeclare::DoStartAmend() {
    auto manager = DeclareManager();
    const bool later = manager->IsDeclaredNextSDYF(DeclareInfo.get()) == 1;
    if (!GetUIService()->Confirm(later ? "您已对后面的税款所属期进行了综合所得申报，本期更正申报成功后，需要对后面属期进行"
                                         "逐月更正，否则将影响后面属期申报表的算税和报送功能。"
                                       : "是否确认要进行更正申报？",
                                 0))
        return;
    if (manager->StartAmend(DeclareInfo.get(), HostProgress().get()) != 0) {
        viewfw::ShowResultMessage("更正失败", errorOf(manager.get()).get(), "关闭");
    } else {
        AddTextToMemo("更正操作执行成功。", true);
        viewfw::ShowResultMessage("更正申报", errorOf(manager.get()).get(), "关闭");
    }
    RefreshUI();
    AdjustBottomPanel();
}

void Tfrm_YKYJReportDeclare::DoRevokeAmend() {
    if (!GetUIService()->Confirm("撤销更正后，申报表当前修改的内容将无法还原，请确认是否要撤销更正？", 0)) return;
    auto manager = DeclareManager();
    if (manager->RevokeAmend(DeclareInfo.get(), HostProgress().get()) != 0)
        viewfw::ShowResultMessage("撤销更正失败", errorOf(manager.get()).get(), "关闭");
    else
        AddTextToMemo("撤销更正操作执行成功。", true);
    RefreshUI();
    AdjustBottomPanel();
}

void Tfrm_YKYJReportDeclare::DoInvalidDeclare() {
    if (!GetUIService()->Confirm(
            "您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。", 0))
        return;
    auto manager = DeclareManager();
    ComPtr<IQWT_DeclareInfo> record = DeclareInfo;
    if (manager->InvalidDeclare(record.get(), HostProgress().get()) != 0) {
        viewfw::ShowResultMessage("作废失败", errorOf(manager.get()).get(), "关闭");
        RefreshUI();
        AdjustBottomPanel();
        return;
    }
    AddErrorInfoToMemo(kFeedbackTitle, errorOf(manager.get()).get(), true, true);
    RefreshUI();
    AdjustBottomPanel();
    // The servers' answer is told either way: their refusal is an answer too, and no success.
    info(DeskInvalidationOutcome(record.get()));
}

bool Tfrm_YKYJReportDeclare::ConfirmPayeeIdentity(const std::string& text) {
    std::string temp;
    GetBaseFuncs()->GetTempFileName(".~tmp", temp);
    if (!SavePrivateFile(temp, text)) {
        info("保存文件出错：" + std::error_code(errno, std::generic_category()).message());
        return false;
    }
    ComPtr<ITextFileViewer> viewer;
    GetUIService()->GetTextFileViewer(viewer);
    const std::int32_t pressed = viewer ? viewer->ShowFile(temp, "保存;继续申报;取消", "提示") : -1;
    std::error_code ec;
    fs::remove(temp, ec);
    return pressed == 2;
}

void Tfrm_YKYJReportDeclare::AfterDeclare() {
    viewfw::RunAfterSend({[this] { return DeclareInfo; },
                          [this] {
                              std::string result;
                              DoFeedBack(result);
                              std::string tips;
                              GetBaseFuncs()->GetParamByKey(result, "tips", tips);
                              return tips == "1";  // the later months' tip takes the place of success
                          },
                          [] {}, [this] { return OfferPayment(); }});
}

bool Tfrm_YKYJReportDeclare::OfferPayment() { return viewfw::OfferPaymentAfterDeclare(DeclareInfo.get()); }

void Tfrm_YKYJReportDeclare::lblUpdateClick() {
    TraceScope trace("lblUpdateClick");
    if (Busy()) return;
    FlagScope busy(busy_);
    try {
        auto manager = DeclareManager();
        if (manager->GetTaxPaymentResult(DeclareInfo.get(), HostProgress().get()) == -1)
            info(ErrorText(errorOf(manager.get()).get()));
        else
            RefreshUI();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新缴款状态", "[Tfrm_YKYJReportDeclare.lblUpdateClick]", e);
    }
}

bool Tfrm_YKYJReportDeclare::startHotTrackZNJYMXB() {
    // The core builds, sends and logs them; nothing of the declaration depends on them.
    return DeclareManager()->SendRunStatistics(DeclareInfo.get());
}

// ---- exports -----------------------------------------------------------------------------------

void Tfrm_YKYJReportDeclare::ExportPopSelect(const std::string& name) {
    if (Busy()) return;
    if (name == "export_standard_form") DoGenerateReport();
    else if (name == "export_hall_form") DoGenerateHallReport();
}

bool Tfrm_YKYJReportDeclare::VerifyBeforeGenerateReport() {
    TraceScope trace("VerifyBeforeGenerateReport");
    ComPtr<IBusyHint> hint;
    GetUIService()->GetBusyHint(hint);
    if (hint) hint->ShowHint("正在检测申报数据...");
    struct Closer {
        IBusyHint* h;
        ~Closer() {
            if (h) h->CloseHint();
        }
    } closer{hint.get()};
    // The gate is the desk's; an error the manager names is a check that could not run, told as a
    // failure rather than as a refusal.
    bool ok = false;
    std::string failure;
    try {
        auto manager = DeclareManager();
        auto desk = manager.as<IQWT_DeclareDesk>();
        if (!desk) throw std::runtime_error("获取申报台接口失败！");
        ok = desk->MayExport(Prepared.donations.get());
        if (!ok) failure = ErrorText(errorOf(manager.get()).get());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!ok && !failure.empty()) {
        if (hint) hint->CloseHint();
        viewfw::ReportActionFailure("申报校验", "[VerifyBeforeGenerateReport]", failure);
        return false;
    }
    if (!ok) {
        if (hint) hint->CloseHint();
        info("申报校验不通过，请核对。");
    }
    return ok;
}

int Tfrm_YKYJReportDeclare::DoGenerateReport() {
    TraceScope trace("DoGenerateReport");
    FlagScope busy(busy_);
    try {
        if (!VerifyBeforeGenerateReport()) return 0;
        std::string agentName;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        std::string chosen = Format("%s_综合所得申报_%s", agentName, SDYF);
        if (!GetUIService()->SaveFileDialog(chosen, "导出申报表信息", kWorkbookExt,
                                            "导出EXCEL文件（*.xlsx）|*.xlsx"))
            return 0;
        const std::string file = StandardReportFileName(chosen);
        if (fs::exists(file)) {
            if (!GetUIService()->Confirm(fs::path(file).filename().string() + "文件已存在。\n要替换它吗？", 0)) return 0;
            if (GetBaseFuncs()->IsFileInUse(file)) {
                info("\"" + file + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
                return 0;
            }
            std::error_code ec;
            fs::remove(file, ec);
        }
        auto manager = DeclareManager();
        if (manager->GenerateReport(DeclareInfo.get(), file, HostProgress().get()) == -1) {
            info(ErrorText(errorOf(manager.get()).get()));
            return 0;
        }
        info("导出申报表成功！");
        return 1;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出申报表", "[DoGenerateReport]", e);
        return 0;
    }
}

int Tfrm_YKYJReportDeclare::DoGenerateHallReport() {
    TraceScope trace("DoGenerateHallReport");
    FlagScope busy(busy_);
    try {
        if (!VerifyBeforeGenerateReport()) return 0;
        if (!GetUIService()->Confirm(
                "导出的文件请勿修改，否则可能无法在办税服务厅导入。如需修改，请在扣缴端修改完成后再导出。", 0))
            return 0;
        std::string folder;
        if (!GetUIService()->SelectDirectory(folder, "选择目录")) return 0;
        if (folder.empty() || folder.back() != '/') folder += '/';
        ComPtr<IQWT_ExportMgr> exporter;
        if (auto category = GetYKYJCategoryManager()) category->GetExportManager(exporter);
        if (!exporter) return 0;
        if (exporter->ExportHallExcel(folder, "form=hall;", HostProgress().get()) != 0) {
            ComPtr<IErrorInfo> error;
            exporter->GetErrorInfo(error);
            info(ErrorText(error.get()));
            return 0;
        }
        info("导出申报表成功！\r\n注意：请确认已将扣缴端本地最新的人员信息和专项附加扣除信息报送到税务局端，如未报送，请导出一并"
             "报送。");
        return 1;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出申报表", "[DoGenerateHallReport]", e);
        return 0;
    }
}

void Tfrm_YKYJReportDeclare::pnlStreamInfoClick() { viewfw::ExportMemoLines(mmoInfo); }

}  // namespace qwt::wagetax::views
