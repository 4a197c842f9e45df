#include "kernel/bo/declare/answers.h"

#include <climits>
#include <string>

#include "kernel/bo/declareinfo.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/declare/month.h"

namespace qwt {

namespace {

constexpr const char* kFeedbackUnreadable = "反馈报文无法解析，请重试或联系主管税务机关。";
constexpr const char* kInvalidUnreadable = "作废反馈报文无法解析，请重试或联系主管税务机关。";
constexpr const char* kPaymentUnreadable = "缴款状态反馈报文无法解析，请稍后重试或联系主管税务机关。";
constexpr const char* kNoDetail = "没有返回明细状态。";
// The servers' answer that they hold no return of the serial asked ("未找到…的申报。").
constexpr const char* kUnknownReturnCode = "10044";
constexpr const char* kNotReceived = "税务机关未收到本次申报，请重新申报。";
constexpr const char* kInvalidationNotReceived = "税务机关未收到作废请求，申报仍然有效，如需作废请重新作废。";
constexpr const char* kNoPaymentItems = "缴款状态反馈缺少缴款明细，无法确认缴款状态，请稍后重试或联系主管税务机关。";
// Payment items of one return are a handful; far more is no answer of the servers.
constexpr std::size_t kMaxPaymentItems = 1000;
constexpr const char* kTooManyItems = "缴款状态反馈明细超过1000条，已拒绝处理。";
std::string feedbackTag(const DeclareFamily& family) { return std::string(family.managerName) + ".ParseFeedBackData"; }

const nlohmann::json* answerMemberAt(const nlohmann::json& answer, std::string_view path) {
    const nlohmann::json* at = &answer;
    while (!path.empty()) {
        const std::size_t dot = path.find('.');
        const std::string name(path.substr(0, dot));
        if (!at->is_object()) return nullptr;
        auto it = at->find(name);
        if (it == at->end()) return nullptr;
        at = &*it;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return at;
}

std::string answerTextOf(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string text;
    (info->*getter)(text);
    return text;
}

DeclareAnswerResult answerRefused(std::string message, std::string logLine) {
    DeclareAnswerResult r;
    r.message = std::move(message);
    r.logLine = std::move(logLine);
    return r;
}

DeclareAnswerResult answerStored(std::string summary = {}) {
    DeclareAnswerResult r;
    r.ok = true;
    r.store = true;
    r.summary = std::move(summary);
    return r;
}

DeclareAnswerResult answerUnreadable(const char* message, const std::string& response, bool tooDeep, const std::string& tag) {
    return answerRefused(JsonRefusedText(message, tooDeep),
                   Format("%s 报文不是有效的JSON对象，长度：%d。", tag, static_cast<int>(response.size())));
}

std::string answerSummaryLine(IQWT_DeclareInfo* copy) {
    return "申报反馈信息：" + answerTextOf(copy, &IQWT_DeclareInfo::GetSBFKXX) + "\r\n";
}

// The servers hold no return of the serial asked: the request never reached them, or they ended
// before keeping it. Nothing was declared, so the return is to be declared again (a new send makes
// a new serial), and the clerk is told that the servers did not receive it.
DeclareAnswerResult answerNotReceived(IQWT_DeclareInfo* copy, const nlohmann::json& answer) {
    copy->SetSBBZ(1);
    copy->SetSBFKBZ(0);
    copy->SetSBSJ(MinDateTime);
    copy->SetFKSJ(now());
    copy->SetYBLSH("");
    copy->SetSBLSH("");
    copy->SetSBXH("");
    copy->SetKKFKBZ(0);
    copy->SetZFBZ(-2);
    const std::string said = trim(DeclareAnswerText(answer, "errorMessage"));
    copy->SetSBFKXX(said.empty() ? std::string(kNotReceived) : std::string(kNotReceived) + "（" + said + "）");
    return answerStored(answerSummaryLine(copy));
}

// An invalidation carried out: the month starts over with its next declaration count, a fresh
// normal return (the return invalidated keeps its own row and count).
void answerNextCount(const DeclareFamily& family, const DeclareAnswerAgent& agent, IQWT_DeclareInfo* copy) {
    copy->SetSBLX(0);
    copy->SetSBBZ(0);
    copy->SetSBCS(copy->GetSBCS() + 1);
    std::string wysbh;
    NewWYSBH(family.reportKind, agent.kjywrbm, 0, copy->GetSBCS(), wysbh);
    copy->SetWYSBH(wysbh);
    copy->SetSBFKBZ(0);
    copy->SetKKFKBZ(0);
    copy->SetZFBZ(-2);
    copy->SetYBLSH("");
    copy->SetSBLSH("");
    copy->SetSBXH("");
    copy->SetYSBLSH("");
    copy->SetSBFKXX("");
    copy->SetKKFKXX("");
}

// The answer of the servers' record state (ND004).
DeclareAnswerResult answerRecordState(const DeclareFamily& family, IQWT_DeclareInfo* copy, const nlohmann::json& answer,
                                    const DeclareAnswerAgent& agent) {
    if (sameText(DeclareAnswerText(answer, "errorCode"), kUnknownReturnCode)) return answerNotReceived(copy, answer);
    const std::string answerDjxh = DeclareAnswerText(answer, "data.djxh");
    if (!sameText(answerDjxh, agent.djxh)) {
        const char* message = "反馈结果异常：登记序号输入与输出不一致。";
        return answerRefused(message, Format("%s 登记序号【%s】，反馈登记序号【%s】，提示：%s", feedbackTag(family), agent.djxh,
                                       answerDjxh, message));
    }
    const std::string sblsh = answerTextOf(copy, &IQWT_DeclareInfo::GetSBLSH);
    const std::string answerSblsh = DeclareAnswerText(answer, "data.sblsh");
    if (!sameText(answerSblsh, sblsh)) {
        const char* message = "反馈结果异常：申报流水号输入与输出不一致。";
        return answerRefused(message, Format("%s 申报流水号【%s】，反馈申报流水号【%s】，提示：%s", feedbackTag(family), sblsh,
                                       answerSblsh, message));
    }
    const std::string stateText = DeclareAnswerText(answer, "data.sbjlzt");
    if (family.stateRequired && DeclareAnswerInt(stateText, -1) == -1) {
        // Read as a number a missing state would be 0 and reset an accepted return: no state is
        // no answer.
        const char* message = "反馈报文异常，请重试或联系主管税务机关。";
        return answerRefused(message, Format("%s 反馈报文缺少节点data.sbjlzt或其值无效【%s】，提示：%s。", feedbackTag(family),
                                       stateText, message));
    }
    const int state = DeclareAnswerInt(stateText, -1);
    if (state == 3) {
        // Invalidated at the servers (by a request whose answer never came back, say): the month
        // starts its next count as an answered invalidation does, the return they had stays in
        // its history.
        answerNextCount(family, agent, copy);
        copy->SetFKSJ(now());
        return answerStored();
    }
    if (state != 0) {
        // Still the servers' return: an invalidation asked of them never reached them.
        if (copy->GetZFBZ() == -1) {
            copy->SetZFBZ(-2);
            copy->SetFKSJ(now());
            copy->SetSBFKXX(kInvalidationNotReceived);
            return answerStored(std::string("作废反馈信息：") + kInvalidationNotReceived + "\r\n");
        }
        DeclareAnswerResult r;
        r.ok = true;
        return r;
    }
    // The servers dropped the record: an amendment is to be declared again, a normal return is
    // undeclared.
    if (copy->GetSBLX() == 1) {
        copy->SetSBBZ(1);
        copy->SetSBFKBZ(4);
    } else {
        copy->SetSBBZ(0);
        copy->SetSBFKBZ(0);
        copy->SetYSBLSH("");
    }
    copy->SetKKFKBZ(0);
    copy->SetZFBZ(-2);
    copy->SetSBFKXX("");
    copy->SetSBXH("");
    copy->SetSBLSH("");
    copy->SetYBLSH("");
    return answerStored();
}

// The answer of the declaration's result (ND003).
DeclareAnswerResult answerResult(const DeclareFamily& family, IQWT_DeclareInfo* copy, const nlohmann::json& answer, const std::string& response) {
    const std::string errorCode = DeclareAnswerText(answer, "errorCode");
    if (sameText(errorCode, kUnknownReturnCode)) return answerNotReceived(copy, answer);
    if (sameText(errorCode, "10043")) {
        copy->SetSBBZ(1);
        copy->SetSBFKBZ(4);
        copy->SetFKSJ(now());
        copy->SetSBFKXX(DeclareAnswerText(answer, "errorMessage"));
        return answerStored(answerSummaryLine(copy));
    }
    if (sameText(errorCode, "10042")) {
        // Still being processed: only the servers' message is kept, the flags stay.
        copy->SetSBFKXX(DeclareAnswerText(answer, "errorMessage"));
        return answerStored(answerSummaryLine(copy));
    }
    const std::string sblsh = DeclareAnswerText(answer, "data.sblsh");
    const std::string sbjg = DeclareAnswerText(answer, "data.sbjg");
    if (sblsh.empty() || sbjg.empty()) {
        const char* message = "反馈报文异常，请重试或联系主管税务机关。";
        return answerRefused(message, Format("%s 反馈报文【%s】缺少节点data.sblsh/data.sbjg，提示：%s。", feedbackTag(family),
                                       response, message));
    }
    const std::string sdyf = answerTextOf(copy, &IQWT_DeclareInfo::GetSDYF);
    std::string first, last;
    MonthBounds(sdyf, first, last);
    if (first.empty() || !sameText(DeclareAnswerText(answer, "data.ywlxDm"), family.businessType) ||
        !sameText(DeclareAnswerText(answer, "data.skssqq"), first) ||
        !sameText(DeclareAnswerText(answer, "data.skssqz"), last)) {
        const char* message = "反馈报文异常，数据校验不匹配。";
        return answerRefused(message, Format("%s 反馈报文【%s】数据项bblb【%s】，skssqq【%s】，skssqz【%s】校验不匹配，提示：%s。",
                                       feedbackTag(family), response, answerTextOf(copy, &IQWT_DeclareInfo::GetBBLB), first, last,
                                       message));
    }
    copy->SetFKSJ(now());
    copy->SetSBFKXX(DeclareAnswerText(answer, "data.fkxx"));
    switch (DeclareAnswerInt(sbjg, 0)) {
        case 1:
            copy->SetSBFKBZ(3);
            copy->SetSBLSH(sblsh);
            copy->SetSBXH(DeclareAnswerText(answer, "data.sbxh"));
            if (sameText(DeclareAnswerText(answer, "data.sfxyjk"), "N")) copy->SetKKFKBZ(3);
            break;
        case 2: copy->SetSBFKBZ(5); break;
        case 0:
            copy->SetSBBZ(1);
            copy->SetSBFKBZ(4);
            break;
        default: break;
    }
    return answerStored(answerSummaryLine(copy));
}

// The texts of a payment mode: 1 after feedback (into SBFKXX), 2 update (into KKFKXX).
struct PaymentTexts {
    const char* first;
    const char* toPay;
    const char* unclear;
};
const PaymentTexts& answerPaymentTexts(int mode) {
    static const PaymentTexts afterFeedback{"申报成功。", "申报成功，请及时缴纳税款。",
                                            "申报成功，请及通过税款缴纳功能查询是否有欠税信息并及时缴纳税款。"};
    static const PaymentTexts update{
        "缴款状态更新成功。", "缴款状态更新成功，请及时缴纳税款。",
        "缴款状态未获取到，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，请更新缴款结果（建议第二天更新）。"
        "若缴款失败，请重新缴款。"};
    return mode == 1 ? afterFeedback : update;
}

// The amount still to pay (or to refund): two decimals, halves away from zero; 0 when it is no
// number. Cut to four places first, which keeps the two-place rounding exact.
Currency answerAmountOf(const std::string& text) {
    const auto parsed = Currency::parse(trim(text), RoundMode::Down);
    return parsed ? parsed->round2(RoundMode::HalfUp) : Currency();
}

// "A1" unpaid, "A2" paid, anything else unclear.
char answerStateDigit(const std::string& code) {
    if (code == "A1") return '1';
    if (code == "A2") return '2';
    return '3';
}

}  // namespace

bool ParseDeclareAnswer(const std::string& text, nlohmann::json& out, bool* tooDeep) {
    if (tooDeep) *tooDeep = false;
    out = nlohmann::json();
    if (trim(text).empty()) return false;
    out = ParseBoundedJson<nlohmann::json>(text, tooDeep);
    return !out.is_discarded() && out.is_object();
}

std::string DeclareAnswerText(const nlohmann::json& answer, std::string_view path) {
    const nlohmann::json* at = answerMemberAt(answer, path);
    if (!at || at->is_null()) return {};
    return at->is_string() ? at->get<std::string>() : at->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int DeclareAnswerInt(const std::string& text, int def) {
    long long value = 0;
    if (!tryParseInt(trim(text), value) || value < INT32_MIN || value > INT32_MAX) return def;
    return static_cast<int>(value);
}

bool IsUnknownReturnAnswer(const std::string& response) {
    nlohmann::json answer;
    return ParseDeclareAnswer(response, answer) && sameText(DeclareAnswerText(answer, "errorCode"), kUnknownReturnCode);
}

DeclareAnswerResult ReadFeedbackAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response,
                                       const DeclareAnswerAgent& agent, bool secondStage) {
    nlohmann::json answer;
    bool tooDeep = false;
    if (!ParseDeclareAnswer(response, answer, &tooDeep))
        return answerUnreadable(kFeedbackUnreadable, response, tooDeep, feedbackTag(family));
    return secondStage ? answerRecordState(family, copy, answer, agent) : answerResult(family, copy, answer, response);
}

DeclareAnswerResult ReadInvalidAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response,
                                      const DeclareAnswerAgent& agent) {
    const std::string head = "\r\n" + std::string(66, '-') + "\r\n" + "作废反馈信息如下：" + "\r\n";
    nlohmann::json answer;
    bool tooDeep = false;
    if (!ParseDeclareAnswer(response, answer, &tooDeep)) {
        DeclareAnswerResult r = answerUnreadable(kInvalidUnreadable, response, tooDeep, std::string(family.managerName) + ".ParseInvalidData");
        r.message = head + r.message;
        return r;
    }
    if (!sameText(DeclareAnswerText(answer, "data.djxh"), agent.djxh))
        return answerRefused(head + "作废反馈的企业登记序号与当前企业的登记序号不一致。", {});
    if (DeclareAnswerText(answer, "data.sblsh") != answerTextOf(copy, &IQWT_DeclareInfo::GetSBLSH))
        return answerRefused(head + "校验出错，反馈和本地申报流水号不匹配。", {});
    const bool invalidated = DeclareAnswerInt(DeclareAnswerText(answer, "data.zfjg"), 0) == 1;
    if (invalidated) {
        answerNextCount(family, agent, copy);
    } else {
        copy->SetZFBZ(0);
        copy->SetSBFKXX(trim(DeclareAnswerText(answer, "data.errorMessage")));
    }
    copy->SetFKSJ(now());
    const std::string sdyf = answerTextOf(copy, &IQWT_DeclareInfo::GetSDYF);
    std::string message = head + "所得月份：" + sdyf.substr(0, 4) + "年" + (sdyf.size() >= 6 ? sdyf.substr(4, 2) : "") +
                          "月" + "\r\n";
    message += invalidated ? std::string("作废反馈信息：作废成功") + "\r\n"
                           : "作废反馈信息：" + answerTextOf(copy, &IQWT_DeclareInfo::GetSBFKXX) + "\r\n";
    return answerStored(message);
}

DeclareAnswerResult ReadPaymentAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response,
                                      int mode) {
    const std::string tagText = std::string("[") + family.managerName + ".DoGetTaxPaymentResult]";
    const char* tag = tagText.c_str();
    nlohmann::json answer;
    bool tooDeep = false;
    if (!ParseDeclareAnswer(response, answer, &tooDeep))
        return answerRefused(JsonRefusedText(kPaymentUnreadable, tooDeep), std::string(tag) + kPaymentUnreadable);
    // "data" is the object itself, or (as some servers send it) its JSON text.
    nlohmann::json data;
    if (auto it = answer.find("data"); it != answer.end()) {
        if (it->is_string()) {
            const std::string inner = trim(it->get<std::string>());
            if (!inner.empty() && inner != "null" && !ParseDeclareAnswer(inner, data, &tooDeep))
                return answerRefused(JsonRefusedText(kPaymentUnreadable, tooDeep), std::string(tag) + kPaymentUnreadable);
        } else if (it->is_object()) {
            data = *it;
        }
    }
    if (!data.is_object() || data.empty()) return answerRefused(kNoDetail, std::string(tag) + kNoDetail);

    const Currency amount = answerAmountOf(DeclareAnswerText(data, "ybtye"));
    const auto items = data.find("spList");
    const bool hasList = items != data.end() && items->is_array();
    std::string digits;
    if (hasList) {
        if (items->size() > kMaxPaymentItems) return answerRefused(kTooManyItems, std::string(tag) + kTooManyItems);
        for (const auto& item : *items) digits += answerStateDigit(DeclareAnswerText(item, "jsztDm"));
    }
    // With tax owed the items tell whether it was paid; none at all leaves that open, unless the
    // family's servers send no list for a return still to pay.
    if (amount > Currency() && !hasList && !family.owedWithoutItemsToPay) return answerRefused(kNoPaymentItems, std::string(tag) + kNoPaymentItems);
    const bool unpaid = digits.find('1') != std::string::npos;
    const bool unclear = digits.find('3') != std::string::npos;
    std::int32_t flag = 3;  // nothing to pay: a refund, or no items at a zero amount
    if (amount > Currency()) flag = unclear && !unpaid ? 6 : 0;
    else if (amount == Currency() && !digits.empty()) flag = unpaid ? 0 : (unclear ? 6 : 1);

    const PaymentTexts& texts = answerPaymentTexts(mode);
    const char* text = flag == 0 ? texts.toPay : flag == 6 ? texts.unclear : texts.first;
    if (flag == 6 && mode == 2 && amount > Currency() && family.owedUnclearUpdate) text = family.owedUnclearUpdate;
    copy->SetKKFKXX("");
    if (mode == 1) copy->SetSBFKXX(text);
    else copy->SetKKFKXX(text);
    copy->SetKKFKBZ(flag);
    return answerStored();
}

}  // namespace qwt
