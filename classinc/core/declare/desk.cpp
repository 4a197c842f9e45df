/*
 * Reads what the income, relief and schedule managers hold for the month, turns it into the desk
 * the view shows, and decides whether the return may be exported. PrepareDesk has to come first,
 * since GetDesk takes the donations, invitations and failures from its result. FindFLSDDesk then
 * collects everything into FLSDDeskFound, and FLSDDeskPart passes that to the shared BuildDesk in
 * the form its rules expect. MayExport builds the same desk from the donations alone. An exception
 * ends as a failed desk, a recorded failure or a refusal, and does not reach the caller.
 */
#include "classinc/core/declare/desk.h"

#include <exception>
#include <utility>

#include "classinc/core/access.h"
#include "classinc/core/declare/declaremanager.h"
#include "classinc/core/records/declareinfo.h"
#include "kernel/bo/declare/confirmations.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"

namespace qwt::classinc {

namespace {

constexpr const char* kDonationCode = "300-19-01-00-00";
const std::string kStars(66, '*');

// Judges the leaves alone: a group's own flag is not read, so a group of two items with one
// failing fails whatever the group says. An empty list passes.
bool RowsPass(const std::vector<DeskRow>& rows) {
    for (const auto& row : rows)
        if (row.children.empty() ? !row.declarable : !RowsPass(row.children)) return false;
    return true;
}

}  // namespace

const DeskWording& FLSDDeskPart::Wording() const {
    // Built on the first call and shared by every part, so the returned reference stays valid
    // after the part is gone.
    static const DeskWording wording = [] {
        DeskWording w;
        w.order = {DeskSection::Empty, DeskSection::Pending, DeskSection::Items, DeskSection::Return,
                   DeskSection::Schedules};
        w.returnRefused = "%s不可申报，请填写完整。";
        w.scheduleHead = "%s不可申报，请填写完整。";
        w.pendingTail.clear();
        w.schedulesStopReturn = false;
        w.schedulesNeedItems = false;
        w.sumsRows = true;
        w.staleText = kDeskStaleTotalsText;
        return w;
    }();
    return wording;
}

DeskRow FLSDDeskPart::Totals() {
    DeskRow root;
    root.caption = kFLSDDeskRootCaption;
    root.code = kFLSDDeskRootCode;
    // The record's own payee count, the same figure MonthEmpty tests. Adding up the item rows
    // instead would count a payee with two kinds of income twice.
    root.persons = found_.persons;
    return root;
}

std::vector<DeskItemGroup> FLSDDeskPart::Items(bool) {
    std::vector<DeskItemGroup> groups;
    // The rows are moved out of found_, so a part serves one desk; a second call would hand out
    // rows already emptied.
    for (auto& category : found_.items) {
        DeskItemGroup& group = groups.emplace_back();
        group.caption = category.caption;
        // A category of several items is a group even when one of them has payees.
        group.keepsGroup = category.reportCount > 1;
        for (auto& report : category.reports) group.items.emplace_back().row = std::move(report);
    }
    return groups;
}

std::vector<DeskSchedule> FLSDDeskPart::Schedules(bool) {
    std::vector<DeskSchedule> out;
    for (auto& row : found_.schedules) {
        DeskSchedule& schedule = out.emplace_back();
        schedule.title = row.caption;
        // An empty schedule that is complete is nothing to declare.
        schedule.shown = row.persons >= 1 || !row.declarable;
        // Comes last because the title and the shown test still read the row. A schedule with 0
        // persons that fails its check has been marked shown by then, so the user can see what
        // blocks the return.
        schedule.row = std::move(row);
    }
    return out;
}

std::vector<std::string> FLSDDeskPart::Feedback(bool, bool) {
    std::vector<std::string> out;
    if (!record_) return out;
    std::string sdyf, sbfkxx, kkfkxx;
    record_->GetSDYF(sdyf);
    record_->GetSBFKXX(sbfkxx);
    record_->GetKKFKXX(kkfkxx);
    // "202403" gives 2024 and 03. The length test is needed because substr throws when its start
    // lies past the end; a shorter month leaves that part blank.
    const std::string monthLine =
        Format("所得月份：%s年%s月", sdyf.substr(0, 4), sdyf.size() >= 6 ? sdyf.substr(4, 2) : "") + "\r\n";
    if (!sbfkxx.empty()) out.push_back(monthLine + sbfkxx);
    if (!kkfkxx.empty()) out.push_back(monthLine + kkfkxx);
    return out;
}

// The root's own flag is not consulted. With no item rows and passing schedules the result is true
// when pending is false and false when it is true; once an item row is present, pending no longer
// matters here.
bool FLSDDeskRowsPass(const Desk& desk, bool pending) {
    bool items = false;
    for (const auto& row : desk.root.children) {
        items = items || row.main;
        if (row.children.empty() ? !row.declarable : !RowsPass(row.children)) return false;
    }
    // A return without items is checked as a row of its own: invitations still pending stop it.
    return items || !pending;
}

// ---- what the managers hold ----------------------------------------------------------------------

namespace {

// The payees of an item whose register state is abnormal, each named with its income item.
std::string AbnormalPayeeLines(IQWT_FLSD_TaxItemManager* items) {
    std::string out;
    ComPtr<IQWT_FLSD_TaxItems> records;
    items->NewTaxItems(records);
    ComPtr<IQWT_FLSD_TaxQueryCondition> condition;
    items->NewQueryCondition(0, condition);
    // A failed load gives no lines. That loses only the explanation: the caller has already marked
    // the row as not declarable.
    if (!records || items->LoadObjects(records, true, false, condition.get(), nullptr, nullptr) != 0) return out;
    for (int i = 0; i < records->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_TaxItem> record;
        records->GetTaxItem(i, record);
        ComPtr<INsrItem> payee;
        if (record) record->GetNsrItem(payee);
        if (!IsAbnormalPayee(payee.get())) continue;
        std::string name, number, sdxm;
        payee->GetXM(name);
        payee->GetZZHM(number);
        items->GetDisplayValueByProp(record.get(), "SDXM", sdxm);
        out += Format("【%s：%s】状态为【非正常】，但存在【%s】收入，请修改。", name, number, sdxm) + "\r\n";
    }
    return out;
}

void FindDonations(const FLSDDeskSources& s, DeskRow& row) {
    row.persons = s.donations ? s.donations->GetPersonCount() : 0;
    // Both the manager and the entries are needed. When either is missing the row counts as
    // failed, and Schedules then shows it even with 0 persons.
    row.declarable = s.schedules && s.donations && s.schedules->ValidateSchedules(s.donations.get());
    if (!s.detailed || row.declarable || !s.schedules) return;
    // The failed check writes its findings into a file, named by the error.
    if (auto findings = ReadDeskReport(DeskErrorText(s.schedules.get())))
        row.problems = "\r\n" + *findings + "\r\n" + kStars;
}

// The interface the manager answers to decides how the row is filled, and the first match wins. A
// manager that answers to none of the four leaves the row as it came.
void FindManagerRow(IBusinessObject* manager, bool detailed, DeskRow& row) {
    if (auto items = queryAs<IQWT_FLSD_TaxItemManager>(manager)) {
        row.persons = items->GetRS();
        row.sre = items->GetSRE();
        row.ynse = items->GetYNSE();
        row.ykjse = items->GetYKJSE();
        row.ybtse = items->GetYBTSE();
        row.declarable = items->CanDeclare();
        if (row.declarable) return;
        // An item's error text is taken whether or not details were asked for; only the payee
        // lines, which need a load of all records, wait for detailed.
        row.problems = DeskErrorText(items.get());
        if (detailed) row.problems += AbnormalPayeeLines(items.get());
    } else if (auto jm = queryAs<IQWT_FLSD_JMXXManager>(manager)) {
        ComPtr<IQWT_FLSD_JMSummarys> js;
        jm->GetJMSummarys(js);
        // For a schedule, persons is simply the count its manager offers of filled entries;
        // Schedules needs it only to tell none from at least one.
        row.persons = js ? js->GetCountWithItems() : 0;
        row.declarable = jm->GetCanDeclare();
        if (detailed && !row.declarable) row.problems = jm->GetIncompleteSummaryText() + "\r\n" + kStars;
    } else if (auto jz = queryAs<IQWT_FLSD_JZXXManager>(manager)) {
        ComPtr<IQWT_FLSD_JZXXSummerys> list;
        jz->GetJZXXSummerys(list);
        row.persons = list ? list->GetFilledCount() : 0;
        row.declarable = jz->IsValid();
        if (detailed && !row.declarable) row.problems = "捐赠情况附表待完善。\r\n" + kStars;
    } else if (auto gq = queryAs<IFLSD_GQZRFB_Manager>(manager)) {
        ComPtr<IGQZR_Items> list;
        gq->GetItems(list);
        row.persons = list ? list->GetPersonCount() : 0;
        // The equity schedule never stops the desk and is shown only when it has persons.
        // MayExport therefore asks the equity manager for its own check.
        row.declarable = true;
    }
}

DeskRow FindReport(const FLSDDeskSources& s, IQWT_FLSD_ReportItem* report) {
    DeskRow row;
    report->GetName(row.caption);
    report->GetNbFuncCode(row.code);
    // Donations are checked through the host's schedule manager with the prepared entries, so this
    // report item's own manager is not asked.
    if (row.code == kDonationCode) {
        FindDonations(s, row);
        return row;
    }
    ComPtr<IBusinessObject> manager;
    report->GetManager(manager);
    if (manager) FindManagerRow(manager.get(), s.detailed, row);
    return row;
}

std::vector<FLSDDeskCategory> FindCategories(const FLSDDeskSources& s, IQWT_FLSD_CategoryItems* categories) {
    std::vector<FLSDDeskCategory> out;
    for (int i = 0; categories && i < categories->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_CategoryItem> c;
        categories->GetItem(i, c);
        if (!c || !c->GetEnable()) continue;
        FLSDDeskCategory& category = out.emplace_back();
        c->GetName(category.caption);
        ComPtr<IQWT_FLSD_ReportItems> reports;
        c->GetReportItems(reports);
        // Taken before the disabled items are dropped: of two items with one disabled, reportCount
        // is 2 and reports holds one row, which Items still shows as a group.
        category.reportCount = reports ? reports->GetCount() : 0;
        for (int r = 0; r < category.reportCount; ++r) {
            ComPtr<IQWT_FLSD_ReportItem> report;
            reports->GetItem(r, report);
            if (report && report->GetEnable()) category.reports.push_back(FindReport(s, report.get()));
        }
    }
    return out;
}

}  // namespace

FLSDDeskFound FindFLSDDesk(const FLSDDeskSources& sources) {
    FLSDDeskFound found;
    if (sources.record) found.persons = sources.record->GetSBRS();
    found.pending = sources.pending;
    found.failures = sources.failures;
    // Pending lines and failures are copied before this exit, so they reach the desk even when
    // there is no category manager to read.
    if (!sources.categories) return found;
    ComPtr<IQWT_FLSD_CategoryItems> items, schedules;
    sources.categories->GetCategoryItems(items);
    sources.categories->GetFBCategoryItems(schedules);
    found.items = FindCategories(sources, items.get());
    // Schedules are shown as one flat list, so the captions of their categories are dropped here.
    for (auto& category : FindCategories(sources, schedules.get()))
        for (auto& row : category.reports) found.schedules.push_back(std::move(row));
    return found;
}

// ---- the declaration manager's desk --------------------------------------------------------------

namespace {

FLSDDeskSources ManagerSources(TQWT_FLSD_DeclareManager& manager, const DeskPreparation& prepared) {
    IQWT_JZKCSummarys* donations = prepared.donations.get();
    FLSDDeskSources s;
    manager.GetDeclareInfo(s.record);
    s.categories = GetFLSDManager(FLSDManager::Category).as<IQWT_FLSD_CategoryManagerEx>();
    if (donations) {
        s.schedules = GetFLSDHostScheduleManager();
        s.donations = ComPtr<IQWT_JZKCSummarys>(donations);
    }
    s.pending = DeclareConfirmationLines(prepared.pending.get());
    s.failures = prepared.carried;
    // Without a record, or when its state does not allow declaring, the costly reading of problems
    // is skipped; the checks themselves still run.
    s.detailed = s.record && (s.record->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare)) != 0;
    return s;
}

}  // namespace

Desk TQWT_FLSD_DeclareManager::GetDesk(const DeskPreparation& prepared) {
    try {
        // A return still to be declared takes its records' totals before it is shown: one whose
        // totals cannot be summed again is not sent with those it holds.
        ComPtr<IQWT_DeclareInfo> record;
        GetDeclareInfo(record);
        bool stale = false;
        if (record && IsUndeclared(record.get())) {
            // The reason goes into an error object of its own and is dropped, leaving the
            // manager's error info alone. The desk needs only the yes or no, as the wording
            // carries a fixed text for stale totals.
            ComPtr<IErrorInfo> error = CreateErrorInfo();
            stale = !Summarize(this, record.get(), error.get());
        }
        // Must follow Summarize: the payee count is read from the record here, and earlier it
        // would be the one from before the new totals.
        FLSDDeskPart part(FindFLSDDesk(ManagerSources(*this, prepared)), record, stale);
        return BuildDesk(part, kFLSDDeskWhere);
    } catch (const std::exception& e) {
        // A manager that fails: the desk says why and stops the send.
        return FailedDesk(kFLSDDeskRootCaption, kFLSDDeskWhere, e.what());
    }
}

DeskPreparation TQWT_FLSD_DeclareManager::PrepareDesk() {
    constexpr const char* kWhere = "[TQWT_FLSD_DeclareManager.PrepareDesk]";
    // Declared outside the try so that a late exception adds its failure to what earlier steps
    // gathered instead of losing it.
    DeskPreparation out;
    try {
        // Relief lines that match no summary any more go first.
        auto relief = GetFLSDManager(FLSDManager::JMXX).as<IQWT_FLSD_JMXXManager>();
        if (!CleanDeskReliefOrphans(relief.get(), kWhere, out)) return out;
        std::string month;
        GetSDYF(month);
        auto schedules = GetFLSDHostScheduleManager();
        ComPtr<IQWT_JZKCSummarys> invalid;
        if (!LoadDeskDonations(schedules.get(), month, 2, kWhere, true, out, &invalid)) return out;
        // The note is written only once the rows are really cleared. A failed clearing ends the
        // preparation, so the invitations are not loaded either.
        if (invalid && invalid->GetCount() > 0) {
            if (schedules->ClearInvalidRows(invalid.get()) != 0) {
                out.failures.push_back({"清除", kWhere, DeskErrorText(schedules.get()), true});
                return out;
            }
            out.notes.push_back("捐赠扣除附表本月存在无效数据，已经自动清除。");
        }
        LoadDeskInvitations(this, kWhere, out);
    } catch (const std::exception& e) {
        out.failures.push_back({"准备申报数据", kWhere, e.what(), true});
    }
    return out;
}

bool TQWT_FLSD_DeclareManager::MayExport(IQWT_JZKCSummarys* donations) {
    try {
        ComPtr<IQWT_DeclareInfo> record;
        GetDeclareInfo(record);
        return DeskExportAllowed(record.get(), [&] {
            auto relief = GetFLSDManager(FLSDManager::JMXX).as<IQWT_FLSD_JMXXManager>();
            auto equity = GetFLSDManager(FLSDManager::GQZRFB).as<IFLSD_GQZRFB_Manager>();
            auto schedules = GetFLSDHostScheduleManager();
            // Asked directly, because the desk row for equity transfers is set to pass without a
            // check.
            if (!relief || !relief->GetCanDeclare() || !equity || equity->GetCanDeclare() == 0) return false;
            if (!schedules || !donations || !schedules->ValidateSchedules(donations)) return false;
            // Only the donations are filled in, and pending is passed as false below, so open
            // invitations do not hold back an export.
            DeskPreparation prepared;
            prepared.donations = ComPtr<IQWT_JZKCSummarys>(donations);
            FLSDDeskPart part(FindFLSDDesk(ManagerSources(*this, prepared)), record);
            return FLSDDeskRowsPass(BuildDesk(part, "[TQWT_FLSD_DeclareManager.MayExport]"), false);
        });
    } catch (const std::exception& e) {
        // A failure counts as a refusal and its reason goes to the log alone, since the caller
        // gets just a bool.
        LogError(std::string("[TQWT_FLSD_DeclareManager.MayExport]") + e.what());
        return false;
    }
}

}  // namespace qwt::classinc
