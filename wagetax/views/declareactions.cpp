// What the withholding family brings to the shared declaration page (viewfw/dialogs/declarepage):
// its manager, the findings of its checks before a send, its texts and how the view shows a
// result or a refusal, the run statistics after a send, and the writers of its two forms.

#include <filesystem>
#include <memory>
#include <utility>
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
#include "viewfw/dialogs/invitedlg.h"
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

// Reads the error the manager holds at this moment, so call it straight after the manager call
// whose outcome is wanted.
ComPtr<IErrorInfo> errorOf(IYKYJDeclareManager* manager) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    return error;
}


void info(const std::string& text) { GetUIService()->ShowInfo(text, 0); }



// Lowers a flag when the scope ends, also when it ends by an exception.
struct FlagScope {
    // Raises the flag without looking at its earlier value, and the destructor lowers it to false
    // rather than restoring it. A second scope on the same flag would therefore clear it while the
    // outer command still runs, so test the flag before opening a scope.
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
    // Without an overwrite option the copy itself also fails on an existing target, so a file that
    // appears after the check above is still not replaced.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        reason = ec.message();
        return false;
    }
    MakeFilePrivate(to);
    return true;
}

}  // namespace declareactions_detail

using namespace declareactions_detail;

// Works on the trimmed name and appends the suffix unless the name already ends with it: " report
// " gives "report.xlsx", "report.xlsx" stays, and "a.xls" becomes "a.xls.xlsx" because only the
// full five-character suffix counts.
std::string StandardReportFileName(const std::string& chosen) {
    std::string name = trim(chosen);
    const std::string ext = kWorkbookExt;
    // The length test must come first: for a name shorter than the suffix the subtraction would
    // wrap around and substr would throw.
    if (name.size() < ext.size() || !sameText(std::string_view(name).substr(name.size() - ext.size()), ext))
        name += ext;
    return name;
}

// What this family brings to the shared declaration commands. Every command that runs to its end
// rebuilds the view from the record (Refresh); one that stops at a check leaves it as the check
// showed it.
class YKYJDeclarePage final : public viewfw::DeclarePageFamily {
public:
    // Keeps only a reference, so the view must outlive this object. The overrides read the view's
    // members at each call and thus see its current record, manager and preparation.
    explicit YKYJDeclarePage(Tfrm_YKYJReportDeclare& view) : view_(view) {}

    ComPtr<IQWT_DeclareManager> Manager(const char*) override { return view_.DeclareManager(); }
    ComPtr<IQWT_DeclareInfo> Record() override { return view_.DeclareInfo; }
    // Gives the caption and the trace location for a failed command. Only the payment update has
    // its own pair; the other commands share the one of DoAction.
    viewfw::TDeclareCommandFailure Failure(TDeclareAction command) override {
        if (command == TDeclareAction::daPay) return {"更新缴款状态", "[Tfrm_YKYJReportDeclare.lblUpdateClick]"};
        return {"申报操作", "[Tfrm_YKYJReportDeclare.DoAction]"};
    }
    const char* TraceName() override { return "Tfrm_YKYJReportDeclare"; }
    // Feedback is offered exactly when the view has a FeedBack button, so the view's button set
    // decides it.
    bool OffersFeedback() override { return view_.ActionButton("FeedBack") != nullptr; }
    void Starting(TDeclareAction command) override {
        // Kept because ShowResult is not told which command it reports on, yet must treat an
        // invalidation differently.
        command_ = command;
        if (command == TDeclareAction::daDeclare || command == TDeclareAction::daFeedback) view_.AddTextToMemo("", true);
    }
    const DeskPreparation& Prepared() override { return view_.Prepared; }
    bool SendChecksPass(IQWT_DeclareManager*, IQWT_DeclareInfo*, IProgressView* progress) override {
        return view_.SendChecksPass(progress);
    }
    std::int32_t FetchFeedback(IQWT_DeclareManager*, IQWT_DeclareInfo* record, IProgressView* progress,
                               bool& laterMonths) override {
        return view_.DeclareManager()->FeedBackAfterSend(record, progress, laterMonths);
    }
    void LaterMonthsTold() override { info(kLaterMonthsTip); }
    std::string AmendQuestion() override {
        // Only an answer of exactly 1 counts as a later month already declared; with any other
        // value the agent gets the plain question.
        const bool later = view_.DeclareManager()->IsDeclaredNextSDYF(view_.DeclareInfo.get()) == 1;
        return later ? "您已对后面的税款所属期进行了综合所得申报，本期更正申报成功后，需要对后面属期进行"
                       "逐月更正，否则将影响后面属期申报表的算税和报送功能。"
                     : "是否确认要进行更正申报？";
    }
    void AutoFeedbackDue() override {
        const DeskPreparation& prepared = view_.Prepared;
        // The pending list may be null or empty; in both cases no invitation is shown.
        if (prepared.pending && prepared.pending->GetCount() > 0)
            viewfw::ShowInvitationConfirmation("A061005019", prepared.pending.get(), prepared.invitationTime);
    }
    void RefreshState() override { view_.Refresh(); }
    void Refused(TDeclareAction command, IErrorInfo* reason) override {
        viewfw::ShowResultMessage(RefusalTitle(command), reason, "关闭");
        view_.Refresh();
    }
    void ShowResult(IErrorInfo* result) override {
        // An invalidation's answer is followed by the servers' feedback on the record.
        view_.AddErrorInfoToMemo(kFeedbackTitle, result, command_ == TDeclareAction::daCancel, true);
    }
    void Sent() override { view_.startHotTrackZNJYMXB(); }
    void SendEnded() override { view_.Refresh(); }
    // The manager's error object also carries the outcome of a successful start, so it is read and
    // shown here although nothing was refused.
    void AmendStarted() override {
        view_.AddTextToMemo("更正操作执行成功。", true);
        viewfw::ShowResultMessage("更正申报", errorOf(view_.DeclareManager().get()).get(), "关闭");
        view_.Refresh();
    }
    void AmendRevoked(IErrorInfo*) override {
        view_.AddTextToMemo("撤销更正操作执行成功。", true);
        view_.Refresh();
    }
    // Rebuilds only the view's contents; unlike the other endings it does not go through Refresh,
    // so the bottom panel is not adjusted.
    void PaymentStateFetched(IQWT_DeclareInfo*) override { view_.RefreshUI(); }
    bool ExportChecksPass() override { return view_.VerifyBeforeGenerateReport(); }
    viewfw::TDeclareFormExport ExportForm(bool hall, const std::string& params) override {
        return {hall, "%s_综合所得申报_%s", "%s_综合所得申报_%s", view_.SDYF, params};
    }
    // Returns null when there is no category manager. WriteHallForm tests for that before using
    // the result.
    ComPtr<IQWT_ExportMgr> Exporter() override {
        ComPtr<IQWT_ExportMgr> exporter;
        if (auto category = GetYKYJCategoryManager()) category->GetExportManager(exporter);
        return exporter;
    }
    // The standard form is the declaration manager's workbook, the hall's package a folder.
    bool ExportReturn(bool hall, const std::string&) override {
        return hall ? view_.WriteHallForm() : view_.WriteStandardForm();
    }

private:
    // The default title stands for the revocation of an amendment, but also catches every command
    // without a case. A new command that can be refused needs its own case, or it will be
    // announced as a failed revocation.
    static const char* RefusalTitle(TDeclareAction command) {
        switch (command) {
            case TDeclareAction::daDeclare: return "申报失败";
            case TDeclareAction::daFeedback: return "获取反馈失败";
            case TDeclareAction::daCancel: return "作废失败";
            case TDeclareAction::daStartAmend: return "更正失败";
            default: return "撤销更正失败";
        }
    }

    Tfrm_YKYJReportDeclare& view_;
    TDeclareAction command_ = TDeclareAction::daNull;
};

std::unique_ptr<viewfw::DeclarePageFamily> NewYKYJDeclarePage(Tfrm_YKYJReportDeclare& view) {
    return std::make_unique<YKYJDeclarePage>(view);
}

void Tfrm_YKYJReportDeclare::Refresh() {
    RefreshUI();
    AdjustBottomPanel();
}

// Runs the command that belongs to a button's tag. A call that arrives while another command holds
// the flag is dropped, not queued.
void Tfrm_YKYJReportDeclare::DoAction(const std::string& action) {
    TraceScope trace("Tfrm_YKYJReportDeclare.DoAction");
    if (busy_) return;
    FlagScope busy(busy_);
    static const std::pair<const char*, TDeclareAction> commands[] = {
        {"Declare", TDeclareAction::daDeclare},         {"FeedBack", TDeclareAction::daFeedback},
        {"StartAmend", TDeclareAction::daStartAmend},   {"RevokeAmend", TDeclareAction::daRevokeAmend},
        {"InvalidDeclare", TDeclareAction::daCancel},
    };
    // A known tag returns from here without the Refresh below, since the page's callbacks in
    // YKYJDeclarePage bring the view up to date. An unknown tag runs no command and only
    // refreshes.
    for (const auto& [tag, command] : commands)
        if (action == tag) return page_->Run(command);
    Refresh();
}

// The checks are the declaration manager's, over a fresh desk; the view shows what they found.
bool Tfrm_YKYJReportDeclare::SendChecksPass(IProgressView* progress) {
    auto manager = DeclareManager();
    ComPtr<IQWT_DeclareFindings> findings;
    // A non-zero result or a missing list means that the checks could not run, which stops the
    // send just as a blocking finding does. An empty list passes.
    if (manager->CheckBeforeSend(Prepared, progress, findings) != 0 || !findings) {
        info(ErrorText(errorOf(manager.get()).get()));
        return false;
    }
    // Findings are shown in the manager's order, and the first one that does not let the send
    // continue ends the loop, so the agent does not see those after it.
    for (std::int32_t i = 0; i < findings->GetCount(); ++i) {
        ComPtr<IQWT_DeclareFinding> finding;
        findings->GetFinding(i, finding);
        if (finding && !ShowSendFinding(finding.get())) return false;
    }
    return true;
}

// Shows one finding in the form its code calls for and returns true when the send may continue.
// Codes without a branch of their own end in the plain message at the bottom, where the finding's
// blocking flag decides.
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
    // Without an error object this finding falls through to the plain message at the end, so it is
    // still shown.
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
        // The result is the pressed button's position, counted from 1, and the two button lists
        // differ. With warnings 2 continues and 3 exports; with a blocking finding 1 confirms and
        // 2 exports. The -1 for a missing viewer matches no button, so the send stops.
        const std::int32_t pressed =
            viewer ? viewer->ShowFile(message, warnings ? "取消;继续申报;导出" : "确定;导出", "结果") : -1;
        const std::int32_t exportButton = warnings ? 3 : 2;
        if (pressed == exportButton) ExportFindings(message);
        // Exporting the findings does not continue the send; only button 2 of the warning list
        // does.
        return warnings && pressed == 2;
    }
    info(message);
    if (code == "PreviousPeriod" && MainViewWindow) win::PostWinMessage(MainViewWindow, win::msg::Msg35208, 2, 0);
    // A finding that does not block is only told, without a question, and the send goes on.
    return !finding->GetBlocks();
}

void Tfrm_YKYJReportDeclare::ExportFindings(const std::string& findingsFile) {
    std::string target;
    if (!GetUIService()->SaveFileDialog(target, "导出", ".txt", "文本文件(*.txt)|*.txt")) return;
    std::string reason;
    // An existing target is refused by copyNew and reported as an error, whatever was answered in
    // the save dialog.
    if (copyNew(findingsFile, target, reason)) {
        support::OpenContainingFolder(target);
        info("文件保存成功。");
    } else {
        info(Format("保存文件出错：%s", reason));
    }
}

// The viewer takes a file, not a text, so the message goes through a temporary one. If that file
// cannot be written, the agent cannot confirm and the send stops.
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
    // The file is removed whichever button was pressed. The error code overload keeps a failed
    // removal from throwing, so the agent's answer still counts.
    std::error_code ec;
    fs::remove(temp, ec);
    return pressed == 2;
}

void Tfrm_YKYJReportDeclare::lblUpdateClick() {
    if (Busy()) return;
    FlagScope busy(busy_);
    page_->UpdatePaymentState();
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

// Through the shared page: its checks (VerifyBeforeGenerateReport), then this family's writer.
int Tfrm_YKYJReportDeclare::DoGenerateReport() {
    // This raises the flag without testing it; ExportPopSelect does the test before calling.
    // Another caller must check Busy first.
    FlagScope busy(busy_);
    page_->PendingFeedback()->stop();  // the agent's command replaces the automatic fetch
    return page_->ExportReport(viewfw::ExportFormParams("export_standard_form")) ? 1 : 0;
}

int Tfrm_YKYJReportDeclare::DoGenerateHallReport() {
    FlagScope busy(busy_);
    page_->PendingFeedback()->stop();
    return page_->ExportReport(viewfw::ExportFormParams("export_hall_form")) ? 1 : 0;
}

bool Tfrm_YKYJReportDeclare::VerifyBeforeGenerateReport() {
    TraceScope trace("VerifyBeforeGenerateReport");
    ComPtr<IBusyHint> hint;
    GetUIService()->GetBusyHint(hint);
    if (hint) hint->ShowHint("正在检测申报数据...");
    // Closes the hint on every way out, exceptions included. It is declared after the pointer that
    // owns the hint and so is destroyed before it, while the hint still exists. The explicit
    // CloseHint calls below take the hint away before a message appears.
    struct Closer {
        IBusyHint* h;
        ~Closer() {
            if (h) h->CloseHint();
        }
    } closer{hint.get()};
    // The gate is the desk's; an error the manager names is a check that could not run, told as a
    // failure rather than as a refusal.
    bool ok = false;
    // Together with ok this gives three outcomes: passed; not passed with a text, from the manager
    // or an exception, reported as a failure; and not passed with an empty text, which is a plain
    // refusal.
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

bool Tfrm_YKYJReportDeclare::WriteStandardForm() {
    TraceScope trace("DoGenerateReport");
    std::string agentName;
    if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
    std::string chosen = Format("%s_综合所得申报_%s", agentName, SDYF);
    if (!GetUIService()->SaveFileDialog(chosen, "导出申报表信息", kWorkbookExt, "导出EXCEL文件（*.xlsx）|*.xlsx"))
        return false;
    // The suffix is completed before the existence test, so the test and the question concern the
    // file that will really be written. The dialog may have returned a name without the suffix.
    const std::string file = StandardReportFileName(chosen);
    if (fs::exists(file)) {
        if (!GetUIService()->Confirm(fs::path(file).filename().string() + "文件已存在。\n要替换它吗？", 0)) return false;
        if (GetBaseFuncs()->IsFileInUse(file)) {
            info("\"" + file + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
            return false;
        }
        std::error_code ec;
        fs::remove(file, ec);
    }
    auto manager = DeclareManager();
    // Here only -1 means failure, whereas the hall export below treats any non-zero result as one.
    if (manager->GenerateReport(DeclareInfo.get(), file, HostProgress().get()) == -1) {
        info(ErrorText(errorOf(manager.get()).get()));
        return false;
    }
    info("导出申报表成功！");
    return true;
}

bool Tfrm_YKYJReportDeclare::WriteHallForm() {
    TraceScope trace("DoGenerateHallReport");
    if (!GetUIService()->Confirm(
            "导出的文件请勿修改，否则可能无法在办税服务厅导入。如需修改，请在扣缴端修改完成后再导出。", 0))
        return false;
    std::string folder;
    if (!GetUIService()->SelectDirectory(folder, "选择目录")) return false;
    if (folder.empty() || folder.back() != '/') folder += '/';
    auto exporter = family_->Exporter();
    // A missing exporter is thrown to the caller, while a failed export is shown here and returns
    // false.
    if (!exporter) throw std::runtime_error("创建申报表导出管理接口失败！");
    if (exporter->ExportHallExcel(folder, "form=hall;", HostProgress().get()) != 0) {
        ComPtr<IErrorInfo> error;
        exporter->GetErrorInfo(error);
        info(ErrorText(error.get()));
        return false;
    }
    info("导出申报表成功！\r\n注意：请确认已将扣缴端本地最新的人员信息和专项附加扣除信息报送到税务局端，如未报送，请导出一并"
         "报送。");
    return true;
}

void Tfrm_YKYJReportDeclare::pnlStreamInfoClick() { viewfw::ExportMemoLines(mmoInfo); }

}  // namespace qwt::wagetax::views
