// The payment state of an accepted return: asked of the tax servers by the return's sequence
// number, turned into the record's payment flag and text, and stored together with the payment
// table's return code in one transaction.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kPaymentTag = "[TYKYJDeclareManager.DoGetTaxPaymentResult]";
constexpr const char* kNoDetail = "没有返回明细状态。";
constexpr const char* kPaymentUnreadable = "缴款状态反馈报文无法解析，请稍后重试或联系主管税务机关。";
constexpr const char* kNoPaymentItems = "缴款状态反馈缺少缴款明细，无法确认缴款状态，请稍后重试或联系主管税务机关。";
// Payment items of one return are a handful; far more is no answer of the servers.
constexpr std::size_t kMaxPaymentItems = 10000;
constexpr const char* kTooManyItems = "缴款状态反馈明细超过10000条，已拒绝处理。";

constexpr const char* kJkzbFind = "SELECT 1 FROM JKZB WHERE KJYWRID=? AND WYSBH=?";
constexpr const char* kJkzbUpdate = "UPDATE JKZB SET KKFHDM=?, KKFHMC=? WHERE KJYWRID=? AND WYSBH=?";

// The texts of a mode: 1 after feedback (into SBFKXX), 2 update (into KKFKXX).
struct PaymentTexts {
    const char* first;
    const char* toPay;
    const char* unclear;
};
const PaymentTexts& paymentTexts(int mode) {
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
Currency amountOf(const std::string& text) {
    const auto parsed = Currency::parse(trim(text), RoundMode::Down);
    return parsed ? parsed->round2(RoundMode::HalfUp) : Currency();
}

// "A1" unpaid, "A2" paid, anything else unclear.
char stateDigit(const std::string& code) {
    if (code == "A1") return '1';
    if (code == "A2") return '2';
    return '3';
}

}  // namespace

std::int32_t TYKYJDeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView*) {
    TraceScope trace(std::string(kDeclareTag) + "GetTaxPaymentResult");
    try {
        if (!queryAs<IYKYJDeclareInfo>(info)) {
            error_->SetError(1, "参数异常。");
            LogError(std::string(kDeclareTag) + "GetTaxPaymentResult ADeclareInfo未实现预扣预缴申报信息类型。");
            return -1;
        }
        std::string sdyf;
        info->GetSDYF(sdyf);
        if (sdyf < "201909") {
            error_->SetError(1, "系统当前不支持2019年8月及之前属期的申报表操作。");
            return -1;
        }
        return DoGetTaxPaymentResult(info, 2);
    } catch (const std::exception& e) {
        return caught("GetTaxPaymentResult", e.what());
    }
}

std::int32_t TYKYJDeclareManager::DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode) {
    TraceScope trace(std::string(kDeclareTag) + "DoGetTaxPaymentResult");
    error_->Reset();
    ComPtr<IQWT_DeclareInfo> copy = declareWorkingCopy(info);

    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    std::string djxh, sbxh;
    agent->GetDJXH(djxh);
    copy->GetSBXH(sbxh);
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["nsrlxDm"] = "1";
    request["btzdwdjxh"] = "";
    request["nsrdah"] = djxh;
    request["sbxh"] = sbxh;
    std::string text = request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    bool businessError = true;
    std::string response;
    if (!DoSendRequestJSon("NM002", businessError, response, text)) {
        std::string message;
        error_->GetErrorMsg(message);
        LogError(std::string(kPaymentTag) + "  " + message);
        return -1;
    }

    nlohmann::json answer;
    bool tooDeep = false;
    if (!ParseDeclareAnswer(response, answer, &tooDeep)) {
        error_->SetError(1, JsonRefusedText(kPaymentUnreadable, tooDeep));
        LogError(std::string(kPaymentTag) + kPaymentUnreadable);
        return -1;
    }
    // "data" is the object itself, or (as some servers send it) its JSON text.
    nlohmann::json data;
    if (auto it = answer.find("data"); it != answer.end()) {
        if (it->is_string()) {
            const std::string inner = trim(it->get<std::string>());
            if (!inner.empty() && inner != "null" && !ParseDeclareAnswer(inner, data, &tooDeep)) {
                error_->SetError(1, JsonRefusedText(kPaymentUnreadable, tooDeep));
                LogError(std::string(kPaymentTag) + kPaymentUnreadable);
                return -1;
            }
        } else if (it->is_object()) {
            data = *it;
        }
    }
    if (!data.is_object() || data.empty()) {
        error_->SetError(1, kNoDetail);
        LogError(std::string(kPaymentTag) + kNoDetail);
        return -1;
    }

    const Currency amount = amountOf(DeclareAnswerText(data, "ybtye"));
    const PaymentTexts& texts = paymentTexts(mode);
    auto setText = [&](const char* value) {
        if (mode == 1) copy->SetSBFKXX(value);
        else copy->SetKKFKXX(value);
    };
    copy->SetKKFKXX("");
    setText(texts.first);

    const auto items = data.find("spList");
    const bool hasList = items != data.end() && items->is_array();
    std::string digits;
    if (hasList) {
        if (items->size() > kMaxPaymentItems) {
            error_->SetError(1, kTooManyItems);
            LogError(std::string(kPaymentTag) + kTooManyItems);
            return -1;
        }
        for (const auto& item : *items) digits += stateDigit(DeclareAnswerText(item, "jsztDm"));
    }
    const bool unpaid = digits.find('1') != std::string::npos;
    const bool unclear = digits.find('3') != std::string::npos;
    std::int32_t flag = 3;
    if (amount > Currency()) {
        if (!hasList) {
            error_->SetError(1, kNoPaymentItems);
            LogError(std::string(kPaymentTag) + kNoPaymentItems);
            return -1;
        }
        flag = unclear && !unpaid ? 6 : 0;
    } else if (amount == Currency() && !digits.empty()) {
        flag = unpaid ? 0 : (unclear ? 6 : 1);
    }
    if (flag == 0) setText(texts.toPay);
    if (flag == 6) setText(texts.unclear);
    copy->SetKKFKBZ(flag);

    // The record and the payment table's code are kept together or not at all; the status record
    // follows only what was kept.
    ComPtr<IDBMechanism> db = declareDatabase();
    bool statusDue = false;
    {
        TransactionGuard transaction(db.get());
        if (doSaveDeclareInfo(copy.get(), false, &statusDue) != 0) return -1;
        if (mode == 2 && UpdateJKZB(copy.get()) != 0) return -1;
        transaction.commit();
    }
    if (statusDue) DoSaveDeclareInfoToFile(copy.get());
    info->CopyFrom(copy.get());
    return 0;
}

std::int32_t TYKYJDeclareManager::UpdateJKZB(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "UpdateJKZB");
    const std::int32_t flag = info->GetKKFKBZ();
    std::string code;
    if (flag == 1 || flag == 3) code = "000";
    else if (flag == 5) code = "003";
    else if (flag == 6) code = "004";
    else if (flag != 0) code = "002";
    std::string wysbh;
    info->GetWYSBH(wysbh);
    const std::int64_t agent = declareAgent();
    ComPtr<IDBMechanism> db = declareDatabase();
    auto failed = [&](const char* sql, const std::string& reason) {
        LogError(Format("[TYKYJDeclareManager.UpdateJKZB]执行SQL失败：%s，原因：%s", sql, reason));
        error_->SetError(1000002, kDeclareDbFailed);
        return -1;
    };
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kJkzbFind, {agent, wysbh}, reason)) return failed(kJkzbFind, reason);
    const bool found = !query->Eof();
    query->Close();
    if (!found) return 0;
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!ExecCommand(command.get(), kJkzbUpdate, {code, std::string(), agent, wysbh}, reason))
        return failed(kJkzbUpdate, reason);
    return 0;
}

}  // namespace qwt::wagetax
