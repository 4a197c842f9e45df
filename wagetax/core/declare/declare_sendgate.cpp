// The declaration manager's checks before a send: the gate of sendgate.cpp over the real services
// (the period information, this manager, the special-deduction service, the staff register, the
// calculation manager and the previous-period amounts).
#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/sendgate.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

namespace {

// Limits only the listed names; the count of failures is reported in full.
constexpr std::size_t kIdentityListed = 500;  // names listed of the payees whose identity failed

// Takes a snapshot of the error text. The manager has a single error object that its next
// operation overwrites, so without a copy an earlier check's answer would later show another
// check's message.
ComPtr<IErrorInfo> copyOf(IErrorInfo* source) {
    ComPtr<IErrorInfo> copy = CreateErrorInfo();
    if (copy && source) copy->Assign(source);
    return copy;
}

}  // namespace

// The return value says whether the checks could run, not whether they passed: 0 comes with the
// findings in out, even if these speak against sending. -1 means an exception stopped the checks,
// and out is then null.
std::int32_t TYKYJDeclareManager::CheckBeforeSend(const DeskPreparation& prepared, IProgressView* progress,
                                                  ComPtr<IQWT_DeclareFindings>& out) {
    TraceScope trace(std::string(kDeclareTag) + "CheckBeforeSend");
    out = nullptr;
    try {
        // The desk that decides the send, fresh: the view shows it, never hands its verdict back.
        const Desk desk = GetDesk(prepared);
        // Shared by reference between three callbacks: loadPayeeIds fills it, while
        // hasUnreportedPayees and identity read it. The loading must therefore come before the
        // other two.
        ComPtr<IStringList> ids;
        SendGateSources s;
        // When no period information is available, the answer is that declaring is not open.
        s.inDeclareTime = [] {
            auto periods = GetGlobalSystemBusinessInfo();
            return periods && periods->IsInDeclareTime();
        };
        s.canDeclareEx = [this, progress](const std::string& params) {
            SourceAnswer a;
            a.result = CanDeclareEx(progress, params);
            a.error = copyOf(error_.get());
            return a;
        };
        s.loadPayeeIds = [this, progress, &ids] {
            std::string month;
            // The month is the system's current one, not sdyf_, which SetSDYF can move elsewhere.
            if (auto periods = GetGlobalSystemBusinessInfo()) periods->GetSDYF(month);
            SourceAnswer a;
            a.result = LoadAllNsridListBySDYF(month, ids, progress);
            a.error = copyOf(error_.get());
            return a;
        };
        s.deductionReport = [progress] {
            ComPtr<IQWT_ZXFJKC_CategoryManager> deductions;
            GetZXFJKCCategoryManager(deductions);
            if (!deductions) throw std::runtime_error("创建专项附加扣除综合管理接口失败！");
            SourceAnswer a;
            a.result = deductions->CheckReportStatus("", progress);
            // The service's error object is fetched only for a non-zero result; otherwise the
            // answer carries none.
            if (a.result != 0) deductions->GetErrorInfo(a.error);
            return a;
        };
        s.hasUnreportedPayees = [progress, &ids] { return GetTaxNsrManager()->HasDeclareFailData(ids.get(), progress); };
        s.identity = [progress, &ids] {
            auto payees = GetTaxNsrManager();
            ComPtr<IStringList> failed;
            GetListFactory()->NewStringList(failed);
            payees->HasVerifiedFailData(ids.get(), failed.get(), progress);
            IdentityReport r;
            payees->CheckMobilePhoneBeforDeclare(ids.get(), r.mobileCount, r.mobileText);
            r.failed = failed ? failed->GetCount() : 0;
            for (std::int32_t i = 0; i < r.failed; ++i) {
                // Tested before another name is added, so exactly 500 listed payees leave more
                // false. With 501 failures, all known to the register, the pass for i = 500 finds
                // the list full, sets more and stops.
                if (r.listed.size() == kIdentityListed) {
                    r.more = true;
                    break;
                }
                std::string id, name, number;
                failed->GetString(i, id);
                ComPtr<INsrItem> payee;
                payees->GetNsrItemByNsrid(id, payee);
                if (!payee) continue;  // ids the register no longer has are not listed
                payee->GetPropValueByName("XM", name);
                payee->GetPropValueByName("ZZHM", number);
                r.listed.emplace_back(name, number);
            }
            return r;
        };
        s.uncalculatedCount = [] { return UncalculatedPayeeCount(); };
        s.previousChanged = [progress](bool& changed) {
            SourceAnswer a;
            // Without a manager for the previous period the answer stays at its defaults and
            // changed is not touched.
            if (auto previous = GetPreviousTaxManager()) {
                a.result = previous->HasTaxBaseChanged("tbsOnline", changed, progress);
                if (a.result != 0) previous->GetErrorInfo(a.error);
            }
            return a;
        };
        // The callbacks refer to locals of this method, so they may be used only while this call
        // runs.
        out = NewDeclareFindings(RunSendGate(s, desk.root.persons, desk.MaySend()));
        return 0;
    } catch (const std::exception& e) {
        return caught("CheckBeforeSend", e.what());
    }
}

// The serial has to be read before FeedBack, which works on the same record and could fill it in.
// The return value is that of FeedBack alone; the look at the next month affects only laterMonths.
std::int32_t TYKYJDeclareManager::FeedBackAfterSend(IQWT_DeclareInfo* info, IProgressView* progress,
                                                   bool& laterMonths) {
    laterMonths = false;
    // An amendment the servers had no serial of before: its acceptance is news to the later months.
    std::string serial;
    if (info) info->GetSBLSH(serial);
    const bool unsentAmendment = IsAmendment(info) && serial.empty();
    const std::int32_t result = FeedBack(info, progress);
    // The qualified name is needed because the member IsDeclared, which takes no argument, hides
    // the free function inside this class. An amendment with no serial beforehand that is now
    // declared and accepted leads to the lookup. Only the answer 1 sets laterMonths, so a failed
    // lookup, -1, counts as false.
    if (result == 0 && unsentAmendment && ::qwt::IsDeclared(info) && IsAccepted(info))
        laterMonths = IsDeclaredNextSDYF(info) == 1;
    return result;
}

}  // namespace qwt::wagetax
