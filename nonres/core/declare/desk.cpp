/*
 * Builds the month's declaration desk of non-resident income: the return's totals, its items with
 * their payees and problems, and the attached schedules. ManagerSources gathers the record, month,
 * item managers and schedule managers into one set of sources; FJMDeskPart answers the desk
 * builder from that set alone. GetDesk brings the summary up to date before the part reads it, and
 * PrepareDesk loads the donations and invitations that GetDesk takes as its argument. MayExport
 * reuses the same sources and asks only whether the checks pass.
 */
#include "nonres/core/declare/desk.h"

#include <exception>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/ykyj.h"
#include "nonres/core/access.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/summarize.h"

namespace qwt::nonres {

namespace {

// The payees the desk asks of an item manager: not normal, or of an employment type the item
// does not take.
constexpr auto kAbnormalPayees = static_cast<std::int32_t>(TNsrLoadKind::Abnormal);

// A missing object gives an empty text, so callers need no test of their own.
std::string PropText(IBusinessObject* object, const char* name) {
    std::string out;
    if (object) object->GetPropValueByName(name, out);
    return out;
}

template <class D>
std::string NameOf(const ComPtr<D>& dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

// Turns the payee list into desk lines, with codes replaced by their dictionary names. The
// dictionaries are fetched once, before the loop. A null list gives no lines.
std::vector<DeskPayee> AbnormalPayees(INsrItems* list) {
    std::vector<DeskPayee> out;
    auto docs = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    auto jobs = GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict);
    for (int p = 0; list && p < list->GetCount(); ++p) {
        ComPtr<INsrItem> person;
        list->GetNsrItem(p, person);
        if (!person) continue;
        // The values are positional and must follow the order of DeskPayee's members. The list
        // mixes two kinds of payee, and the IsAbnormalPayee flag tells them apart on the desk.
        out.push_back({PropText(person.get(), "XM"), NameOf(docs, PropText(person.get(), "ZZLX")),
                       PropText(person.get(), "ZZHM"), IsAbnormalPayee(person.get()),
                       NameOf(jobs, PropText(person.get(), "RZSGLX"))});
    }
    return out;
}

// Sets what the attached schedules have in common. They carry a count and no amounts, so the
// amount members are not touched.
DeskRow ScheduleRow(const char* caption, const char* code, bool ok, std::int32_t persons) {
    DeskRow row;
    row.caption = caption;
    row.code = code;
    row.main = false;
    row.declarable = ok;
    row.persons = persons;
    return row;
}

}  // namespace

const DeskWording& FJMDeskWording() {
    // The builder's own order and texts are the non-residents'; their return is summed from its
    // records as they are saved.
    static const DeskWording wording = [] {
        DeskWording w;
        w.staleText = kDeskStaleTotalsText;
        return w;
    }();
    return wording;
}

// Gives at most one problem. The callback runs the check before declaring, which is skipped for a
// return already declared and when no callback was set, as in the sources MayExport uses.
std::vector<std::string> FJMDeskPart::ReturnProblems(bool declared) {
    if (declared || !s_.returnRefusal) return {};
    if (auto refusal = s_.returnRefusal()) return {std::move(*refusal)};
    return {};
}

// Takes the figures from the record and does not add up the items, which is why GetDesk has the
// summary checked first. Without a record the row stays at its defaults.
DeskRow FJMDeskPart::Totals() {
    DeskRow row;
    if (IQWT_DeclareInfo* info = s_.record.get()) {
        row.sre = info->GetSRE();
        row.persons = info->GetSBRS();
        row.ynse = info->GetYNSE();
        row.ybtse = info->GetYBTSE();
    }
    return row;
}

// Walks the enabled categories and their enabled report items. A category keeps its group even
// when none of its items is left. For a declared return only the figures are collected; the
// problem and payee checks are left out.
std::vector<DeskItemGroup> FJMDeskPart::Items(bool declared) {
    std::vector<DeskItemGroup> groups;
    ComPtr<IQWT_FJM_CategoryItems> categories;
    if (s_.categories) s_.categories->GetCategoryItems(categories);
    for (int i = 0; categories && i < categories->GetCount(); ++i) {
        ComPtr<IQWT_FJM_CategoryItem> c;
        categories->GetItem(i, c);
        if (!c || !c->GetEnable()) continue;
        // The reference is valid until the next group is added, so it must not be used beyond this
        // round of the loop.
        DeskItemGroup& group = groups.emplace_back();
        c->GetName(group.caption);
        c->GetCode(group.code);
        ComPtr<IQWT_FJM_ReportItems> rows;
        c->GetReportItems(rows);
        for (int r = 0; rows && r < rows->GetCount(); ++r) {
            ComPtr<IQWT_FJM_ReportItem> row;
            rows->GetItem(r, row);
            if (!row || !row->GetEnable()) continue;
            ComPtr<IBusinessObject> mo;
            try {
                row->GetManager(mo);
            } catch (const std::exception& e) {
                // The item's manager is missing from the installation: the item is left out, as
                // one without payees, and the log keeps why.
                if (s_.logFailure) s_.logFailure(e.what());
            }
            auto manager = mo ? queryAs<IQWT_FJM_TaxItemManager>(mo.get()) : ComPtr<IQWT_FJM_TaxItemManager>();
            // Also catches the item whose manager failed to load above: mo is then still null.
            if (!manager || manager->GetTotalRS() == 0) continue;
            DeskItem& item = group.items.emplace_back();
            row->GetNbFuncCode(item.row.code);
            manager->GetSDXMMC(item.row.caption);
            item.row.persons = manager->GetTotalRS();
            item.row.sre = manager->GetTotalSRE();
            item.row.ynse = manager->GetTotalYNSE();
            item.row.ybtse = manager->GetTotalYBTSE();
            if (declared) continue;
            // Only some item managers offer this further check, so it is asked for by interface.
            // Any result other than 0 is a problem, and its text is read from the same manager
            // right after the call.
            if (auto pension = queryAs<IQWT_FJM_TaxItemManagerLGH>(manager.get());
                pension && pension->CheckExistSSDYXSYYLJ() != 0)
                item.problems.push_back(DeskErrorText(pension.get()));
            ComPtr<INsrItems> abnormal;
            // A failed query is marked separately, so that the desk does not show it as an item
            // without abnormal payees.
            if (manager->LoadNsrByOption(abnormal, true, nullptr, nullptr, kAbnormalPayees, s_.month) != 0)
                item.payeeQueryFailed = true;
            else
                item.abnormal = AbnormalPayees(abnormal.get());
        }
    }
    return groups;
}

// Adds an entry for each schedule whose source is present; a missing source gives no entry and no
// problem. The checks run for a declared return too.
std::vector<DeskSchedule> FJMDeskPart::Schedules(bool) {
    std::vector<DeskSchedule> out;
    if (s_.relief) {
        const bool ok = s_.relief->GetCanDeclare();
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        ComPtr<IQWT_FJM_SSXDItems> xd;
        s_.relief->GetJSSummarys(js);
        s_.relief->GetMSSummarys(ms);
        s_.relief->GetSSXDItems(xd);
        DeskSchedule& s = out.emplace_back();
        // The count is the sum of three lists, a missing one counting as 0: 2, 1 and 3 entries
        // give 6.
        s.row = ScheduleRow("减免事项附表", "300-09-02-14-00", ok,
                            (js ? js->GetCount() : 0) + (ms ? ms->GetCount() : 0) + (xd ? xd->Count() : 0));
        s.title = "减免事项附表";
        // An empty schedule stays in the result but is marked as not shown; a failed check still
        // adds its problem.
        s.shown = s.row.persons > 0;
        if (!ok) s.problems.push_back(DeskErrorText(s_.relief.get()));
    }
    if (s_.equity) {
        const bool ok = s_.equity->GetCanDeclare() != 0;
        ComPtr<IGQZR_Items> items;
        s_.equity->GetItems(items);
        DeskSchedule& s = out.emplace_back();
        s.row = ScheduleRow("股权转让附表", "300-09-02-15-00", ok, items ? items->GetPersonCount() : 0);
        s.title = "股权转让附表";
        s.shown = s.row.persons > 0;
        if (!ok) s.problems.push_back(DeskErrorText(s_.equity.get()));
    }
    // Both are needed: the donations are the data and the manager is what validates them.
    if (s_.schedules && s_.donations) {
        const bool ok = s_.schedules->ValidateSchedules(s_.donations.get());
        DeskSchedule& s = out.emplace_back();
        s.row = ScheduleRow("捐赠扣除附表", "300-19-01-00-00", ok, s_.donations->GetRecordCount());
        s.title = "捐赠扣除附表";
        s.shown = s.row.persons > 0;
        if (!ok) {
            // The failed check writes its findings into a file; without it there is nothing to show.
            if (auto report = ReadDeskReport(DeskErrorText(s_.schedules.get()))) {
                s.problems.push_back(std::move(*report));
            } else {
                s.problems.push_back("捐赠扣除附表校验不通过。");
                s.nothingToShow = true;
            }
        }
    }
    return out;
}

// Stricter than Schedules: a missing relief or equity manager refuses here, where the desk would
// just lack the entry. Donations are optional, but once present they need their manager and a
// passed validation.
bool FJMDeskPart::SchedulesPass() {
    if (!s_.relief || !s_.relief->GetCanDeclare()) return false;
    if (!s_.equity || s_.equity->GetCanDeclare() == 0) return false;
    return !s_.donations || (s_.schedules && s_.schedules->ValidateSchedules(s_.donations.get()));
}

// ---- the declaration manager's desk --------------------------------------------------------------

namespace {

constexpr const char* kDeskWhere = "[TFJMDeclareManager.GetDesk]";

// Null both when the host has no object for the id and when the object does not offer the
// interface wanted; the desk treats the two alike.
template <class I>
ComPtr<I> ScheduleService(const Guid& iid) {
    ComPtr<IBusinessObject> object;
    GetFJMScheduleManagerByIID(iid, object);
    return object ? queryAs<I>(object.get()) : ComPtr<I>();
}

FJMDeskSources ManagerSources(TFJMDeclareManager& manager, const DeskPreparation& prepared) {
    IQWT_JZKCSummarys* donations = prepared.donations.get();
    FJMDeskSources s;
    // May make and store the month's first record, so gathering the sources is not a pure read.
    manager.GetDeclareInfo(s.record);
    manager.GetSDYF(s.month);
    s.categories = qwt::GetFJMCategoryManager();
    s.relief = ScheduleService<IQWT_FJM_JMXXManager>(FJMJMXXManagerIID);
    s.equity = ScheduleService<IFJM_GQZRFB_Manager>(FJMGQZRFBManagerIID);
    if (donations) {
        try {
            // Fetched before the donations are set: if it throws, both stay empty and the desk has
            // no donation entry.
            s.schedules = GetFJMDonationScheduleManager();
            s.donations = ComPtr<IQWT_JZKCSummarys>(donations);
        } catch (const std::exception& e) {
            // Without the host's schedule manager the desk has no donation schedule, as before
            // any donation was entered; the log keeps why.
            LogError(std::string("[TFJMDeclareManager.GetDesk]") + e.what());
        }
    }
    s.pending = DeclareConfirmationLines(prepared.pending.get());
    s.failures = prepared.carried;
    s.logFailure = [](const std::string& what) { LogError("[TFJMDeclareManager.GetDesk]" + what); };
    return s;
}

}  // namespace

namespace {

// A return still to be declared whose totals are not its rows' (a record saved without the summary
// following it) is summed again here; true when it still is not: the summary failed.
bool BringSummaryUp(IQWT_DeclareInfo* record) {
    // Returns already declared, and a missing record, are left alone: their totals are not summed
    // again.
    if (!record || !IsUndeclared(record)) return false;
    try {
        if (!SummaryOutdated(record)) return false;
        // A separate error object, so that a failed summary does not overwrite the manager's own
        // error information.
        ComPtr<IErrorInfo> error = CreateErrorInfo();
        if (Summarize(record, error.get())) return false;
        std::string text;
        if (error) error->GetErrorMsg(text);
        LogError("[TFJMDeclareManager.GetDesk]" + text);
    } catch (const std::exception& e) {
        LogError(std::string("[TFJMDeclareManager.GetDesk]") + e.what());
    }
    // Reached when the summary reported failure and when either step threw, including the test for
    // outdated totals itself. In both cases the totals cannot be relied on.
    return true;
}

}  // namespace

// The order matters: the sources hold the record, the record's summary is brought up to date, and
// only then does the part read the totals. An exception on the way gives a desk that carries the
// failure, so the caller always has one to show.
Desk TFJMDeclareManager::GetDesk(const DeskPreparation& prepared) {
    try {
        FJMDeskSources sources = ManagerSources(*this, prepared);
        sources.recordsChanged = BringSummaryUp(sources.record.get());
        // The payees' registration check the send asks stops it on the desk, so that the desk
        // alone decides the send.
        sources.returnRefusal = [this]() -> std::optional<std::string> {
            if (CanDeclare()) return std::nullopt;
            const std::string text = DeskErrorText(this);
            // ReturnProblems takes any returned text as a problem, so a refusal without a reason
            // gets a general one and does not appear as a blank line.
            return text.empty() ? std::string("申报校验不通过，请核对。") : text;
        };
        FJMDeskPart part(std::move(sources));
        return BuildDesk(part, kDeskWhere);
    } catch (const std::exception& e) {
        return FailedDesk("", kDeskWhere, e.what());
    }
}

// The donations and the invitations are loaded independently. A failure with the donations is
// noted among the failures and the invitations are still loaded, which is why that call stands
// after the try block.
DeskPreparation TFJMDeclareManager::PrepareDesk() {
    DeskPreparation out;
    try {
        std::string month;
        GetSDYF(month);
        LoadDeskDonations(GetFJMDonationScheduleManager().get(), month, 3, "[TFJMDeclareManager.PrepareDesk]", false, out);
    } catch (const std::exception& e) {
        out.failures.push_back({"查询捐赠扣除附表", "[TFJMDeclareManager.PrepareDesk]", e.what()});
    }
    LoadDeskInvitations(this, "[TFJMDeclareManager.PrepareDesk]", out);
    return out;
}

// Hands the shared export rule the record and a check it can call: the payee registration first,
// then the three schedules. An exception counts as no.
bool TFJMDeclareManager::MayExport(IQWT_JZKCSummarys* donations) {
    try {
        ComPtr<IQWT_DeclareInfo> record;
        GetDeclareInfo(record);
        return DeskExportAllowed(record.get(), [&] {
            if (!CanDeclare()) return false;
            // Only the donations are filled in, since SchedulesPass uses nothing else of the
            // preparation.
            DeskPreparation prepared;
            prepared.donations = ComPtr<IQWT_JZKCSummarys>(donations);
            // Gathers the sources again for this one check; the record normally comes from the
            // manager's cache, as it was fetched above.
            FJMDeskPart part(ManagerSources(*this, prepared));
            return part.SchedulesPass();
        });
    } catch (const std::exception& e) {
        LogError(std::string("[TFJMDeclareManager.MayExport]") + e.what());
        return false;
    }
}

}  // namespace qwt::nonres
