// The declaration manager's desk: what desk.cpp's rules take, read from the services (this
// manager's record and checks, the per-item totals, the schedule managers, the host's schedule
// manager for the donations), and the checks before an export.
#include <exception>
#include <string>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/desk.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kDeskWhere = "[TYKYJDeclareManager.GetDesk]";

// A schedule manager's check: its error information kept when it fails, and the text of the
// report file a code 2 names.
template <class M>
void ReadCheck(bool passed, M* manager, YKYJDeskSchedule& s) {
    s.passed = passed;
    if (s.passed) return;
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    if (!error) return;
    error->GetErrorMsg(s.message);
    s.code = error->GetErrorCode();
    if (s.code == 2) s.fileText = ReadDeskReport(s.message);
}

// Reads one schedule: its entries (a failed query is told and leaves none) and, when the month is
// to be checked, its check.
template <class Count, class Check>
YKYJDeskSchedule ReadSchedule(const char* caption, const char* title, const char* query, const char* where,
                              YKYJDeskFound& found, Count count, Check check) {
    YKYJDeskSchedule s;
    s.caption = caption;
    s.title = title;
    try {
        s.persons = count();
    } catch (const std::exception& e) {
        s.persons = 0;
        found.failures.push_back({query, where, e.what()});
    }
    s.shown = s.persons > 0;
    if (!found.declared) check(s);
    return s;
}

// The entries of an insurance schedule's month (none when it cannot be loaded).
template <class M, class L>
std::int32_t InsuranceCount(M* manager, const std::string& month, void (M::*summaries)(ComPtr<L>&)) {
    if (!manager || manager->Init(month, false) != 0) return 0;
    ComPtr<L> list;
    (manager->*summaries)(list);
    return list ? list->GetCount() : 0;
}

void ReadSchedules(IQWT_YKYJ_CategoryManager* category, const std::string& month, IQWT_JZKCSummarys* donations,
                   YKYJDeskFound& found) {
    ComPtr<IQWT_YKYJ_JMXXManager> jm;
    ComPtr<IQWT_YKYJ_SYJKBXManager> jk;
    ComPtr<IQWT_YKYJ_SYYLBXManager> yl;
    if (category) {
        category->GetJMXXManager(jm);
        category->GetSYJKBXManager(jk);
        category->GetSYYLBXManager(yl);
    }
    found.schedules.push_back(ReadSchedule(
        "减免事项附表", "减免信息", "查询减免事项附表", "[QueryJMSXItem]", found,
        [&] {
            if (!jm || jm->Init(month) != 0) return 0;
            ComPtr<IQWT_JMSummarys> a, b;
            jm->GetJMSummarys(a);
            jm->GetMSSDSummarys(b);
            return (a ? a->GetCount() : 0) + (b ? b->GetCount() : 0);
        },
        [&](YKYJDeskSchedule& s) { if (jm) ReadCheck(jm->GetCanDeclare(), jm.get(), s); }));
    found.schedules.push_back(ReadSchedule(
        "商业健康保险附表", "商业健康保险信息", "查询商业健康保险附表", "[QuerySYJKItem]", found,
        [&] { return InsuranceCount(jk.get(), month, &IQWT_YKYJ_SYJKBXManager::GetSYJKBXSummarys); },
        [&](YKYJDeskSchedule& s) { if (jk) ReadCheck(jk->GetCanDeclare(), jk.get(), s); }));
    found.schedules.push_back(ReadSchedule(
        "税延养老保险附表", "税延养老保险信息", "查询税延养老保险附表", "[QuerySYYLItem]", found,
        [&] { return InsuranceCount(yl.get(), month, &IQWT_YKYJ_SYYLBXManager::GetSYYLBXSummarys); },
        [&](YKYJDeskSchedule& s) { if (yl) ReadCheck(yl->GetCanDeclare(), yl.get(), s); }));
    YKYJDeskSchedule donation = ReadSchedule(
        "捐赠扣除附表", "捐赠扣除附表信息", "查询捐赠扣除附表", "[QueryJZKCItem]", found,
        [&] { return donations ? donations->GetPersonCount() : 0; },
        [&](YKYJDeskSchedule& s) {
            ComPtr<IQWT_ScheduleManager> schedules;
            GetScheduleManager(schedules);
            if (schedules && donations) ReadCheck(schedules->ValidateSchedules(donations), schedules.get(), s);
        });
    // The donations' row follows their entries, as the load handed them.
    donation.shown = donations && donations->GetCount() > 0;
    found.schedules.push_back(std::move(donation));
}

}  // namespace

Desk TYKYJDeclareManager::GetDesk(const DeskPreparation& prepared) {
    TraceScope trace(std::string(kDeclareTag) + "GetDesk");
    IQWT_JZKCSummarys* donations = prepared.donations.get();
    YKYJDeskFound found;
    found.failures = prepared.carried;
    try {
        GetDeclareInfo(found.record);
        found.declared = qwt::IsDeclared(found.record);
        if (found.record) found.record->GetSBFKXX(found.declareFeedback);
        if (found.declared) found.record->GetKKFKXX(found.deductionFeedback);
        std::string month;
        GetSDYF(month);
        auto category = GetYKYJCategoryManager();
        try {
            found.totals = ReturnItemTotals(category.get());
        } catch (const std::exception& e) {
            // Without its totals the month is not known, which is not an empty month.
            found.failures.push_back({"统计申报数据", kDeskWhere, e.what(), true});
        }
        ReadSchedules(category.get(), month, donations, found);
        if (!found.declared) {
            found.canDeclare = CanDeclare();
            if (!found.canDeclare) error_->GetErrorMsg(found.refusal);
            found.pending = DeclareConfirmationLines(prepared.pending.get());
            // Records changed since the month's calculation (an amendment's as a new month's)
            // keep the return from going with the tax of its earlier records.
            found.recordsChanged = UncalculatedPayeeCount() > 0;
        }
    } catch (const std::exception& e) {
        // The checks stop where they failed; the desk shows what was read, the user is told why.
        LogError(std::string(kDeskWhere) + e.what());
        found.failures.push_back({"检查申报数据", kDeskWhere, e.what(), true});
    }
    YKYJDeskPart part(std::move(found));
    return BuildDesk(part, kDeskWhere);
}

DeskPreparation TYKYJDeclareManager::PrepareDesk() {
    TraceScope trace(std::string(kDeclareTag) + "PrepareDesk");
    DeskPreparation out;
    try {
        std::string month;
        GetSDYF(month);
        ComPtr<IQWT_ScheduleManager> schedules;
        GetScheduleManager(schedules);
        // Without its donations the desk still shows the month; the failure is told.
        LoadDeskDonations(schedules.get(), month, 1, "[QueryJZKCItem]", false, out);
    } catch (const std::exception& e) {
        out.failures.push_back({"查询捐赠扣除附表", "[QueryJZKCItem]", e.what()});
    }
    LoadDeskInvitations(this, "[TYKYJDeclareManager.PrepareDesk]", out);
    return out;
}

bool TYKYJDeclareManager::MayExport(IQWT_JZKCSummarys* donations) {
    TraceScope trace(std::string(kDeclareTag) + "MayExport");
    error_->SetError(0, "");
    ComPtr<IQWT_DeclareInfo> record;
    try {
        GetDeclareInfo(record);
    } catch (const std::exception& e) {
        caught("MayExport", e.what());
        return false;
    }
    return DeskExportAllowed(record.get(), [&] { return ExportChecksPass(record.get(), donations); });
}

bool TYKYJDeclareManager::ExportChecksPass(IQWT_DeclareInfo* record, IQWT_JZKCSummarys* donations) {
    try {
        auto category = GetYKYJCategoryManager();
        ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summaries;
        if (category) category->GetHZXMManager(summaries);
        bool ok = (record ? record->GetSBRS() : 0) + (summaries ? summaries->GetCount("") : 0) > 0;
        ok = ok && GetTaxNsrManager()->CheckErrorData() == 0;
        ok = ok && CanDeclare();
        if (ok && category) {
            ComPtr<IQWT_YKYJ_JMXXManager> jm;
            category->GetJMXXManager(jm);
            ComPtr<IQWT_YKYJ_SYJKBXManager> jk;
            category->GetSYJKBXManager(jk);
            ComPtr<IQWT_YKYJ_SYYLBXManager> yl;
            category->GetSYYLBXManager(yl);
            ok = (!jm || jm->GetCanDeclare()) && (!jk || jk->GetCanDeclare()) && (!yl || yl->GetCanDeclare());
        }
        if (ok && donations) {
            ComPtr<IQWT_ScheduleManager> schedules;
            GetScheduleManager(schedules);
            if (schedules) ok = schedules->ValidateSchedules(donations);
        }
        if (ok) {
            // A list that could not be read passes nothing.
            ok = UncalculatedPayeeCount() == 0;
        }
        if (ok) {
            if (auto previous = GetPreviousTaxManager()) {
                bool changed = false;
                ok = previous->HasTaxBaseChanged("tbsOnline", changed, nullptr) != 0 || !changed;
            }
        }
        // A refusal is no failure: the error information names only what could not be checked.
        error_->SetError(0, "");
        return ok;
    } catch (const std::exception& e) {
        caught("MayExport", e.what());
        return false;
    }
}

}  // namespace qwt::wagetax
