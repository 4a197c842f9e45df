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
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_answers.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kPaymentTag = "[TYKYJDeclareManager.DoGetTaxPaymentResult]";
constexpr const char* kJkzbFind = "SELECT 1 FROM JKZB WHERE KJYWRID=? AND WYSBH=?";
constexpr const char* kJkzbUpdate = "UPDATE JKZB SET KKFHDM=?, KKFHMC=? WHERE KJYWRID=? AND WYSBH=?";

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

    const DeclareAnswerResult read = ReadPaymentAnswer(copy.get(), response, mode);
    if (!read.ok) {
        error_->SetError(1, read.message);
        LogError(read.logLine);
        return -1;
    }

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
        error_->SetError(1000002, DbFailureMessage(kDeclareDbFailed, reason));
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
