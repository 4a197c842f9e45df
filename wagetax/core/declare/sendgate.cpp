/*
 * Runs the checks that come before a return is sent and turns their outcome into findings a caller
 * can read through interfaces. The checks run in a fixed order and the first blocking one ends the
 * run; warnings are kept and the run goes on. An empty list, or one with warnings alone, means
 * that nothing here stops the send. The checks are reached through SendGateSources, so this code
 * holds mainly their order and their messages.
 */
#include "wagetax/core/declare/sendgate.h"

#include <utility>

#include "kernel/bo/declare/reporttext.h"
#include "wagetax/core/declare/desk.h"

namespace qwt::wagetax {

namespace {

class TQWT_DeclareFinding : public ComObject<IQWT_DeclareFinding> {
public:
    explicit TQWT_DeclareFinding(SendFinding f) : finding_(std::move(f)) {}
    void GetCode(std::string& out) override { out = finding_.code; }
    bool GetBlocks() override { return finding_.blocks; }
    void GetMessage(std::string& out) override { out = finding_.message; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = finding_.error; }

private:
    SendFinding finding_;
};

// Takes the findings over by move and wraps each one once, so repeated calls for an index give the
// same object.
class TQWT_DeclareFindings : public ComObject<IQWT_DeclareFindings> {
public:
    explicit TQWT_DeclareFindings(std::vector<SendFinding> findings) {
        for (auto& f : findings) items_.push_back(makeCom<TQWT_DeclareFinding>(std::move(f)));
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetFinding(std::int32_t index, ComPtr<IQWT_DeclareFinding>& out) override {
        // An index below 0 or from the count upwards gives null instead of reading outside the
        // vector.
        out = index >= 0 && index < GetCount() ? ComPtr<IQWT_DeclareFinding>(items_[static_cast<std::size_t>(index)].get())
                                               : nullptr;
    }

private:
    std::vector<ComPtr<TQWT_DeclareFinding>> items_;
};

std::string errorMessage(IErrorInfo* error) {
    std::string msg;
    if (error) error->GetErrorMsg(msg);
    return msg;
}

// The amendment check's findings as the message area shows them: its report's text, read here.
std::string AfterAmendReport(IErrorInfo* error) {
    // DeskCheckReport needs a place for this; only the text is wanted here.
    bool replaces = false;
    return DeskCheckReport("", error, replaces);
}

}  // namespace

// Puts the counts and advice first and the lists of names after them, in the same order. With no
// failed payee and no mobile text the result is empty, which RunSendGate takes as no finding.
std::string PayeeIdentityText(const IdentityReport& report) {
    std::string body;
    if (report.failed > 0) {
        body += "      " + std::to_string(report.failed) +
                "位纳税人身份信息【验证不通过】（即【人员信息采集】中报送的人员信息未通过公安身份验证），请核实是否采集正确。"
                "填写错误的，请及时修改并重新报送；填写无误的，请您尽快联系纳税人前往办税服务厅进行身份验证后，通过【人员信息"
                "采集】-【更多操作】进行【状态更新】；故意编造虚假信息的，将依法承担相应法律责任。\r\n";
    }
    if (!report.mobileText.empty()) {
        body += "      " + std::to_string(report.mobileCount) +
                "位纳税人【手机号码】相同，请您尽快联系纳税人确认手机号码并在【人员信息采集】菜单中修改报送。\r\n";
    }
    if (report.failed > 0) {
        body += "============身份验证不通过人员名单=============\r\n";
        for (const auto& [name, number] : report.listed) body += name + " [" + number + "]\r\n";
        if (report.more) body += "......\r\n";
    }
    if (!report.mobileText.empty()) body += "=============手机号码相同人员名单==============\r\n" + report.mobileText;
    return body;
}

std::vector<SendFinding> RunSendGate(const SendGateSources& s, std::int32_t totalPersons, bool dataChecked) {
    std::vector<SendFinding> out;
    // Adds a blocking finding and returns a copy of the whole list, so earlier warnings go out
    // with it: a PayeeIdentity warning followed by unchecked data gives two findings, the second
    // one blocking.
    auto stop = [&out](const char* code, std::string message, ComPtr<IErrorInfo> error = nullptr) {
        out.push_back({code, true, std::move(message), std::move(error)});
        return out;
    };
    if (!s.inDeclareTime())
        return stop("DeclarePeriod",
                    "当前所选税款所属月份未到法定申报期，您无法提交申报表，请于法定申报期内办理申报。");
    if (totalPersons <= 0) return stop("NoReturnData", "还未填写报表，请填写后再申报。");
    if (auto amend = s.canDeclareEx("Check=AfterAmend;"); amend.result != 0)
        return stop("AfterAmend", AfterAmendReport(amend.error.get()), amend.error);
    if (auto ids = s.loadPayeeIds(); ids.result != 0)
        return stop("PayeeList", errorMessage(ids.error.get()), ids.error);
    // Only this check's exceptions become a finding; those of the other checks reach the caller.
    try {
        if (auto report = s.deductionReport(); report.result != 0)
            return stop("DeductionReport", errorMessage(report.error.get()), report.error);
    } catch (const std::exception& e) {
        // Without the service nothing was checked: the send stops as well.
        return stop("DeductionReport", e.what());
    }
    if (s.hasUnreportedPayees())
        return stop("PayeeReport",
                    "您准备提交的申报表中，存在人员信息报送状态不是【报送成功】的人员，请先通过【人员信息采集】功能报送成功后，"
                    "再提交申报。");
    if (std::string text = PayeeIdentityText(s.identity()); !text.empty())
        out.push_back({"PayeeIdentity", false, std::move(text), nullptr});
    if (!dataChecked) return stop("DataCheck", "请先检查申报数据。");
    if (s.uncalculatedCount() > 0)
        return stop("Uncalculated", "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。");
    // A result of -1 blocks, 1 is added as a warning and the run goes on; other results add
    // nothing.
    if (auto whole = s.canDeclareEx("Check=WholeClerk;"); whole.result == -1 || whole.result == 1) {
        // The message names the file with the check's findings; warnings may be passed over.
        out.push_back({"WholeClerk", whole.result == -1, errorMessage(whole.error.get()), whole.error});
        if (whole.result == -1) return out;
    }
    bool changed = false;
    // The changed flag counts only after a result of 0; any other result stops the send with the
    // error's own message.
    if (auto previous = s.previousChanged(changed); previous.result != 0)
        return stop("PreviousPeriodCheck", errorMessage(previous.error.get()), previous.error);
    if (changed)
        return stop("PreviousPeriod",
                    "本月申报表税款计算后，上一属期的申报表发生变化，请进入【税款计算】自动采用【在线算税】方式自动算税后再申报。");
    return out;
}

ComPtr<IQWT_DeclareFindings> NewDeclareFindings(std::vector<SendFinding> findings) {
    return makeCom<TQWT_DeclareFindings>(std::move(findings));
}

}  // namespace qwt::wagetax
