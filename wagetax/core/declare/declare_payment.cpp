// The payment state of an accepted return: asked of the tax servers by the return's sequence
// number, turned into the record's payment flag and text, and stored together with the payment
// table's return code in one transaction.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kPaymentTag = "[TYKYJDeclareManager.DoGetTaxPaymentResult]";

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

    std::string text = DeclarePaymentRequest(copy.get());
    bool businessError = true;
    std::string response;
    if (!DoSendRequestJSon("NM002", businessError, response, text)) {
        std::string message;
        error_->GetErrorMsg(message);
        LogError(std::string(kPaymentTag) + "  " + message);
        return -1;
    }

    const DeclareAnswerResult read = ReadPaymentAnswer(YkyjDeclareFamily(), copy.get(), response, mode);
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
    return UpdatePaymentTableCode(YkyjDeclareFamily(), declareDatabase().get(), declareAgent(), info, error_.get());
}

}  // namespace qwt::wagetax
