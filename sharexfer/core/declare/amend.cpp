/*
 * Starts and revokes the amendment of one income month. Both directions run the same
 * CopyAmendMonth over the table pair set up in the constructor and differ in the flag they pass;
 * only starting asks the user first. A caught exception is logged, stored in error_ and answered
 * with false.
 */
#include "sharexfer/core/declare/amend.h"

#include <exception>

#include "kernel/bo/declare/workflow.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kAmendTag = "TQWT_XSGZR_AmendDeclare.";

// Only the value "1" skips the question; a missing factory, list or value, or an exception, means
// the user is asked.
bool skipQuestion() {
    try {
        ComPtr<INamedStringList> values;
        if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values);
        if (!values) return false;
        std::string value;
        values->GetValueByName("XSG_AMEND_SKIPTIP", 0, value);
        return sameText(value, "1");
    } catch (const std::exception& e) {
        LogError(std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        return false;
    }
}

}  // namespace

TQWT_XSGZR_AmendDeclare::TQWT_XSGZR_AmendDeclare() {
    // Both operations use error_ without a null check, so it has to exist from construction on.
    error_ = CreateErrorInfo();
    tables_.push_back({kXSGTable, kXSGBackupTable});
}



bool TQWT_XSGZR_AmendDeclare::DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kAmendTag) + "DoStartAmendDeclare");
    try {
        if (!skipQuestion()) {
            auto ui = GetGlobalUIService();
            // Without a UI service nobody can agree, so that counts as a refusal.
            if (!ui || !ui->Confirm("是否确认要进行更正（更正后，后续所得月份无需逐月更正）？", 0)) {
                // Resets the error so that a refusal does not carry the message of an earlier
                // failure.
                error_->Reset();
                return false;
            }
        }
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        std::string sdyf;
        info->GetSDYF(sdyf);
        // The temporary from GetGlobalDBMechanism lives until the call returns, so the raw pointer
        // stays valid throughout it.
        return CopyAmendMonth(XSGDeclareFamily(), GetGlobalDBMechanism().get(), tables_, true, agent->GetKJYWRID(), sdyf,
                              progress, error_.get());
    } catch (const std::exception& e) {
        error_->SetError(1000001, std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        LogError(std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        return false;
    }
}

bool TQWT_XSGZR_AmendDeclare::DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kAmendTag) + "DoRevokeAmend");
    try {
        std::string sdyf;
        info->GetSDYF(sdyf);
        // False selects the revoke direction; the agent id comes from the declaration itself,
        // where starting takes the current global agent's.
        return CopyAmendMonth(XSGDeclareFamily(), GetGlobalDBMechanism().get(), tables_, false, info->GetKJYWRID(), sdyf,
                              progress, error_.get());
    } catch (const std::exception& e) {
        // Same code as a failed start; the method name in the text tells the two apart.
        error_->SetError(1000001, std::string("[") + kAmendTag + "DoRevokeAmend]" + e.what());
        LogError(std::string("[") + kAmendTag + "DoRevokeAmend]" + e.what());
        return false;
    }
}

}  // namespace qwt::sharexfer
