/*
 * Checks query spans, page sizes and SMS codes, and carries out detail download, amendment and
 * invalidation for one row of the query list. PrepareDetail must run before DownloadDetail,
 * because it sends the code which the download then takes. Amendment and invalidation both get
 * their family's manager from DeclareManagerByYwlx, load the locally held return of the row's
 * month and compare its identifiers with the row before they change anything. While they do so the
 * system's income month is shared state: IncomeMonthScope moves it to the row's period and puts it
 * back. Outcomes reach the user through info and the caller as an enum value or bool.
 */
#include "query/core/queryactions.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/bo/declare/amendtip.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyj.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"

namespace qwt::query {

namespace query_actions {

// 365.25 / 12, the average month with leap years spread evenly.
constexpr double kDaysPerMonth = 30.4375;
// The cap itself is allowed. A larger number is not cut down to it but replaced by
// kDefaultPageSize.
constexpr int kPageSizeCap = 10000;
constexpr int kDefaultPageSize = 1000;

// The restricted-share family's declaration manager, asked for by its own GUID.
constexpr Guid kXSGZRDeclareManager = Guid::parse("{41D260D2-8DB8-4EE0-A282-1BB7B621013A}");

// Fixed width with the year first, so comparing two results as strings gives the order of the
// months; the period checks below rely on that.
std::string monthOf(TDateTime d) { return formatDateTime("yyyymm", d); }

// Throws instead of returning null, which lets callers chain ShowInfo, Confirm or MessageDlg
// without a test. It also means that info throws when there is no interface service.
ComPtr<IUIService> ui() {
    auto u = GetUIService();
    if (!u) throw std::runtime_error("创建界面服务接口失败！");
    return u;
}

void info(const std::string& text) { ui()->ShowInfo(text, 0); }

// Unlike ui(), gives a null pointer when no view can be had, since progress is optional. Callers
// pass progressView().get() straight into a call: the temporary pointer lives until that full
// expression ends, so the view outlasts the call.
ComPtr<IProgressView> progressView() {
    ComPtr<IProgressView> p;
    if (auto u = GetUIService()) u->GetProgressView(p);
    return p;
}

std::string errorText(IErrorInfo* e) {
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

// A template because the managers passed in have different interface types and share just the
// GetErrorInfo call used here. A null manager or missing error info gives an empty text, so
// callers that need a reason must supply their own.
template <class M>
std::string managerError(M* m) {
    ComPtr<IErrorInfo> e;
    if (m) m->GetErrorInfo(e);
    return errorText(e.get());
}

// Account and QR code logins both count as real-name. Another method, or no company manager, gives
// false, and the callers then ask for a new login.
bool realNameLogin() {
    auto company = GetDOZACompanyManager();
    if (!company) return false;
    const auto method = company->GetIdentifyMethod();
    return method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode;
}

bool agentAuthorised() {
    std::string djxh;
    if (auto agent = GetGlobalKjywrInfo()) agent->GetDJXH(djxh);
    ComPtr<IStringList> list;
    if (auto identity = GetIdentityManager()) identity->GetAuthCompanies(list);
    // The emptiness test comes before the lookup so that an unset number cannot match a blank
    // entry in the list.
    return list && !djxh.empty() && list->IndexOf(djxh) >= 0;
}

// "201909" -> "2019年9月".
std::string periodWords(const std::string& period) {
    long long month = 0;
    // Reading the month as a number drops its leading zero. The period needs at least four
    // characters, as substr throws std::out_of_range when it starts beyond the end.
    tryParseInt(period.substr(4, 2), month);
    return Format("%s年%d月", period.substr(0, 4), static_cast<int>(month));
}

// The system's income month, set to a period for the length of an action and put back after it.
class IncomeMonthScope {
public:
    explicit IncomeMonthScope(const std::string& period) : info_(GetGlobalSystemBusinessInfo()) {
        if (!info_) return;
        // The old month is read before the new one is set, otherwise the destructor would have
        // nothing to put back.
        info_->GetSDYF(saved_);
        info_->SetSDYF(period);
    }
    // Runs on early returns and exceptions too, so no exit from an action leaves the row's month
    // behind.
    ~IncomeMonthScope() {
        if (info_) info_->SetSDYF(saved_);
    }
    // A copy would restore the month a second time, at a moment nobody expects.
    IncomeMonthScope(const IncomeMonthScope&) = delete;
    IncomeMonthScope& operator=(const IncomeMonthScope&) = delete;

private:
    ComPtr<ISystemBusinessInfo> info_;
    std::string saved_;
};

// A family's declaration manager offered under a service GUID (the family's own declaration
// manager or its payment-family service); none when that family is not installed.
ComPtr<IQWT_DeclareManager> familyService(const Guid& iid, const char* tag, IInterface*& slot) {
    auto service = FindOptionalSingleton(iid, tag, slot);
    return service ? service.as<IQWT_DeclareManager>() : ComPtr<IQWT_DeclareManager>();
}

}  // namespace query_actions

using namespace query_actions;

// ---- periods -------------------------------------------------------------------------------------

int SpanMonths(TDateTime start, TDateTime end) {
    // dateOf drops the time of day first. 2019-01-01 to 2020-01-31 is 395 days, 12.98 months, and
    // gives 12; one day more is 13.01 and gives 13.
    return static_cast<int>(std::trunc((dateOf(end).value - dateOf(start).value) / kDaysPerMonth));
}

std::string DeclarationSpanRefusal(TDateTime start, TDateTime end, bool& onStart, bool& onEnd) {
    onStart = onEnd = false;
    if (dateOf(end) < dateOf(start)) {
        onStart = true;
        return "[税款所属期起]不能大于[税款所属期止]";
    }
    // Tests for 13 because the count is truncated: a span counted as 12 still passes, which is up
    // to 395 days.
    if (SpanMonths(start, end) >= 13) {
        onStart = onEnd = true;
        return "所属期跨度不能超过12个月";
    }
    return {};
}

bool MonthPickAccepted(TDateTime picked, TDateTime today) {
    // The upper bound compares months, not days, so a later day of the current month is accepted.
    return dateOf(picked) >= encodeDate(2019, 1, 1) && monthOf(picked) <= monthOf(today);
}

void DefaultDeclarationSpan(const std::string& kjyf, TDateTime today, TDateTime& start, TDateTime& end) {
    int year = decodeDateTime(today).year;
    long long v = 0;
    // Dividing by 100 strips the month: "202003" gives 2020. Text that is not a six-character
    // number leaves the year of today in place.
    if (kjyf.size() == 6 && tryParseInt(kjyf, v)) year = static_cast<int>(v / 100);
    start = year < 2019 ? encodeDate(2019, 1, 1) : encodeDate(year, 1, 1);
    end = encodeDate(year, 12, 31);
    // With "202003" and today 2020-04-15 the end moves from 31 December to 15 April 2020.
    if (dateOf(today) < end) end = dateOf(today);
}

// The first failing check wins, so the order decides which message is seen. The texts are tested
// before the dates, because the date of an edit without a choice means nothing.
PersonSearchCheck CheckPersonSearch(const std::string& startText, TDateTime start, const std::string& endText,
                                    TDateTime end, TDateTime now, bool payeeChosen, const std::string& nameText) {
    // The edit's prompt text counts as blank, just as spaces do.
    auto blank = [](const std::string& t) { return trim(t).empty() || t == "请选择日期"; };
    if (blank(startText)) return {1, 1, "请选择[税款所属期起]。"};
    if (blank(endText)) return {2, 2, "请选择[税款所属期止]。"};
    if (decodeDateTime(start).year < 2019) return {3, 1, "只能查询2019年及之后的数据。"};
    if (decodeDateTime(end).year < 2019) return {4, 2, "只能查询2019年及之后的数据。"};
    if (dateOf(end) < dateOf(start)) return {5, 1, "[税款所属期起]不能大于[税款所属期止]。"};
    // The end is taken at midnight, so today passes at any hour and tomorrow is refused.
    if (now < dateOf(end)) return {6, 2, "[税款所属期止]不能超过系统当前时间。"};
    if (decodeDateTime(start).year != decodeDateTime(end).year) return {7, 3, "税款所属期起止必须为同一年度。"};
    // Text in the name box is not enough: a payee must have been chosen as well, and the box must
    // not have been cleared since.
    if (!payeeChosen || trim(nameText).empty()) return {8, 4, "姓名不能为空"};
    return {};
}

std::string PaymentSpanRefusal(bool startEmpty, TDateTime start, bool endEmpty, TDateTime end, TDateTime today) {
    if (startEmpty) return "缴税日期起不能为空。";
    if (endEmpty) return "缴税日期止不能为空。";
    if (dateOf(end) < dateOf(start)) return "缴税日期起不能大于缴税日起止。";
    // Compares months, so an end later in the current month passes here, while CheckPersonSearch
    // refuses days after today.
    if (monthOf(end) > monthOf(today)) return "缴税日期起止不能大于系统当前月份。";
    if (decodeDateTime(start).year != decodeDateTime(end).year) return "缴税日期起止必须为同一年度。";
    return {};
}

// ---- small rules ---------------------------------------------------------------------------------

bool IsValidSmsCode(const std::string& code) {
    if (code.size() != 6) return false;
    bool nonZero = false;
    for (char c : code) {
        // Compared with character bounds, so full-width digits, which are several bytes in UTF-8,
        // do not pass. "000001" is accepted and "000000" is not.
        if (c < '0' || c > '9') return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

int PageSizeOf(const std::string& typed) {
    long long v = 0;
    // The range is tested on the long long before the cast, so a huge number cannot wrap into a
    // valid int. "10000" is kept; "0", "abc" and "10001" all give 1000.
    if (!tryParseInt(trim(typed), v) || v < 1 || v > kPageSizeCap) return kDefaultPageSize;
    return static_cast<int>(v);
}

bool PageSizeAboveCap(const std::string& typed) {
    long long v = 0;
    // Tells an oversized number from other bad input, for which PageSizeOf gives the same 1000.
    // Text that is no number returns false.
    return tryParseInt(trim(typed), v) && v > kPageSizeCap;
}

int InitialPageSize() {
    auto sub = GetGlobalSubAppInfo();
    if (!sub) return kDefaultPageSize;
    std::string user, system;
    sub->ReadUserIniString("SysConfig", "PageSize", "0", user);
    long long v = 0;
    // Zero or unreadable text means the user has no size of their own. Another number settles the
    // matter even when out of range: a stored 20000 becomes 1000 without a look at the system's
    // setting.
    if (tryParseInt(trim(user), v) && v != 0) return PageSizeOf(user);
    sub->ReadSysConfigDat("SysConfig", "PageSize", "1000", system);
    return PageSizeOf(system);
}

// Stores the size as given, under the section and key that InitialPageSize reads. The range is
// applied on reading, by PageSizeOf.
void StorePageSize(int size) {
    if (auto sub = GetGlobalSubAppInfo()) sub->WriteUserIniString("SysConfig", "PageSize", std::to_string(size));
}

std::string WorkbookFileName(const std::string& chosen) {
    std::string name = trim(chosen);
    if (endsText(name, ".xlsx")) return name;
    // Adding one letter turns "a.xls" into "a.xlsx" and keeps the case of what was typed: "A.XLS"
    // becomes "A.XLSx".
    if (endsText(name, ".xls")) return name + "x";
    return name + ".xlsx";
}

// ---- the detail flow -----------------------------------------------------------------------------

std::string LocalDetailFile(const TDeclareReportInfo& row) {
    auto sub = GetGlobalSubAppInfo();
    auto agent = GetGlobalKjywrInfo();
    // An empty result means that no path can be built; PrepareDetail tests for it before asking
    // the file system.
    if (!sub || !agent) return {};
    std::string folder, bmbh;
    sub->GetQueryDataPath(folder);
    agent->GetBMBH(bmbh);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + row.BBLB + "_" + std::to_string(agent->GetKJYWRID()) + "_" + bmbh + "_" + row.SDYF + "_0.dat";
}

namespace {

// A return this client declared itself: its family holds it as declared under the same serial.
bool declaredHere(const TDeclareReportInfo& row) {
    try {
        auto manager = DeclareManagerByYwlx(row.YWLXDM);
        if (!manager) return false;
        ComPtr<IQWT_DeclareInfo> local;
        manager->LoadData(row.SDYF, local);
        // A return whose invalidation is done no longer counts as held, though it was once
        // declared.
        if (!IsDeclared(local.get()) || IsInvalidationDone(local.get())) return false;
        std::string sblsh;
        local->GetSBLSH(sblsh);
        // The emptiness test keeps two missing serials from passing as a match.
        return !sblsh.empty() && sblsh == row.SBLSH;
    } catch (const std::exception& e) {
        LogWarning(std::string("[TFrm_QueryReport.DetailFlow]") + e.what());
        return false;
    }
}

// These are the four codes for which DeclareManagerByYwlx has a branch; a new family needs an
// entry in both.
bool isKnownBusinessType(const std::string& code) {
    for (const char* c : {"A061005019", "A061005018", "A061005020", "A061005002"})
        if (sameText(code, c)) return true;
    return false;
}

}  // namespace

// The checks run from local to remote, and the SMS goes out last, so that a row refused for
// another reason costs the user no code. Refusals return at once, and a later attempt starts again
// from the top.
DetailStep PrepareDetail(const TDeclareReportInfo& row, TDateTime today, std::string& mobile) {
    auto manager = GetQWTQueryManager();
    std::error_code ec;
    const std::string local = LocalDetailFile(row);
    // Any one of three sources is enough: the query manager's record, the file on disk, or a
    // return declared from this client. The error_code overload makes a file system error count as
    // absent rather than throw.
    if ((manager && manager->CheckLocalDetail(row.BBLB, row.SBLSH) == 0) ||
        (!local.empty() && std::filesystem::exists(local, ec)) || declaredHere(row))
        return DetailStep::Open;
    // With today in May 2021 the limit is "201905": that month still passes and "201904" is
    // refused.
    if (row.SDYF < monthOf(incMonth(today, -24))) {
        info("申报明细信息本地不存在，只支持从税务局端获取税款所属期为近24个月的数据。");
        return DetailStep::Refused;
    }
    auto agent = GetGlobalKjywrInfo();
    if (agent && agent->GetFBMSBSFQY()) {
        info("申报明细信息本地不存在，您开通了分部门功能，无法从税务局端获取申报明细信息，您可前往办税服务厅查询。");
        return DetailStep::Refused;
    }
    if (!realNameLogin()) {
        // Result 2 is treated as the choice to log in again. The flow does not resume after the
        // switch; the user has to ask for the detail anew.
        if (ui()->MessageDlg("提示信息",
                             "本地未查询到明细信息，如果您已开通【扣缴客户端数据下载】功能，可以切换实名方式登录后，从税务局端获取明细。",
                             ";重新登录;取消") == 2)
            if (auto platform = GetPlatformManager()) platform->SwitchToOnlineLogin();
        return DetailStep::Refused;
    }
    if (!agentAuthorised()) {
        info("本地未查询到明细信息，如需从税务局端获取明细，请授予办税权限并前往办税服务厅开通【扣缴客户端数据下载】功能。");
        return DetailStep::Refused;
    }
    auto company = GetDOZACompanyManager();
    std::string state;
    // Zero means that the call worked and that state was filled; whether the download is open to
    // this company is decided from state below.
    if (!company || company->CheckDataDownloadRecord(state, progressView().get()) != 0) {
        info(company ? managerError(company.get()) : std::string("创建代扣代缴系统管理接口失败！"));
        return DetailStep::Refused;
    }
    // "01" and "03" are the two states that stop the flow here; another value goes on to the next
    // check.
    if (state == "01") {
        info("本地未查询到明细信息，如需从税务局端获取明细，请前往办税服务厅开通【扣缴客户端数据下载】功能，并在使用期限内及时获取。");
        return DetailStep::Refused;
    }
    if (state == "03") {
        info("您之前开通的【扣缴客户端数据下载】功能已过期，如需从税务局端获取明细，请前往办税服务厅重新开通，并在使用期限内及时获取。");
        return DetailStep::Refused;
    }
    // Tested before the code is sent, as a return of another type cannot be downloaded anyway.
    if (!isKnownBusinessType(row.YWLXDM)) {
        info("该业务类型报表不支持下载！");
        return DetailStep::Refused;
    }
    auto identity = GetIdentityManager();
    if (!identity || identity->sendSjyzm("1", mobile, progressView().get()) != 0) {
        info(identity ? managerError(identity.get()) : std::string("创建代扣代缴系统管理接口失败！"));
        return DetailStep::Refused;
    }
    return DetailStep::AskSmsCode;
}

// The code is passed on as typed; its form is not tested here, so IsValidSmsCode is the caller's
// to use first.
bool DownloadDetail(const TDeclareReportInfo& row, const std::string& smsCode) {
    auto manager = GetQWTQueryManager();
    if (!manager) {
        info("下载失败，【创建查询管理接口失败！】");
        return false;
    }
    // ordered_json keeps the keys in the order written, where plain json would sort them by name,
    // so the dumped text has a fixed layout.
    const nlohmann::ordered_json request{
        {"SBLX", row.SBLX}, {"SBLSH", row.SBLSH}, {"WYSBH", row.WYSBH}, {"SDYF", row.SDYF}, {"BBLB", row.BBLB}};
    if (manager->DownloadDeclareDetail(request.dump(), smsCode, row.YWLXDM, progressView().get()) == 0) return true;
    info("下载失败，【" + managerError(manager.get()) + "】");
    return false;
}

// ---- amendment and invalidation ------------------------------------------------------------------

ComPtr<IQWT_DeclareManager> DeclareManagerByYwlx(const std::string& ywlxDm) {
    if (sameText(ywlxDm, "A061005019")) {
        auto category = GetYKYJCategoryManager();
        ComPtr<IYKYJDeclareManager> manager;
        if (category) category->GetDeclareManager(manager);
        return manager;
    }
    if (sameText(ywlxDm, "A061005020")) {
        auto category = GetFJMCategoryManager();
        ComPtr<IFJMDeclareManager> manager;
        if (category) category->GetDeclareManager(manager);
        return manager;
    }
    // One slot for each GUID, kept for the life of the process and handed to familyService by
    // reference. Sharing one would mix up the two services.
    static IInterface* shares = nullptr;
    static IInterface* sharesPay = nullptr;
    if (sameText(ywlxDm, "A061005018")) {
        // The family's payment service offers its declarations to the payment core only; the
        // declaration manager itself is the classified root manager's.
        ComPtr<IQWT_DeclareManager> manager;
        if (auto root = GetFLSDCategoryManager().as<IQWT_FLSD_CategoryManagerEx>()) root->GetDeclareManager(manager);
        return manager;
    }
    if (sameText(ywlxDm, "A061005002")) {
        // The family's own manager is preferred; its payment service is asked when that one is not
        // found.
        if (auto manager = familyService(kXSGZRDeclareManager, "[QWT_XSGZR_DeclareManager]", shares)) return manager;
        return familyService(PayFamilySB0636, "[QWT_XSGZR_DeclareManager]", sharesPay);
    }
    return {};
}

std::string FillFunctionCode(const std::string& ywlxDm) {
    if (sameText(ywlxDm, "A061005019")) return "M9300-06-01-00-00";
    if (sameText(ywlxDm, "A061005018")) return "M9300-05-01-00-00";
    if (sameText(ywlxDm, "A061005020")) return "M9300-09-01-00-00";
    // Serves A061005002 and unknown codes alike. StartAmendFromQuery has refused unknown codes
    // before it gets here.
    return "M9300-05-02-00-00";
}

namespace {

void jumpToFillView(const std::string& ywlxDm) {
    auto progress = progressView();
    if (progress) {
        progress->Start("正在跳转页面，请稍候...", 100, "进度");
        // A starting position from 5 to 34, for show: it measures no work.
        progress->SetPosition(5 + std::rand() % 30);
        progress->ProcessMessages();
    }
    std::string params = WithKeyValue("CloseOldForm=1;", "funccode", FillFunctionCode(ywlxDm));
    if (auto platform = GetPlatformManager()) platform->OpenFunction(0, FillFunctionCode(ywlxDm), params);
    if (progress) progress->Finish();
}

}  // namespace

// Does all checks and the start itself with the income month set to the row's period, then leaves
// that scope before it reports the result and moves the user to the fill-in view.
ActionResult StartAmendFromQuery(TDeclareReportInfo* row) {
    if (!row || row->IsPeriodRow()) {
        info("请选择需要更正的申报表记录。");
        return ActionResult::Refused;
    }
    if (row->SDYF < kFirstQueryPeriod) {
        info("当前渠道不支持更正该属期的申报表，如需更正，请前往办税服务厅处理。");
        return ActionResult::Refused;
    }
    // Declared outside the block to carry the outcome past the scope's end. Empty means success.
    std::string failure;
    {
        // The block must close before SwitchSDYF below. Were the scope still open then, its
        // destructor would put the old month back over the switched one.
        IncomeMonthScope month(row->SDYF);
        auto manager = DeclareManagerByYwlx(row->YWLXDM);
        if (!manager) {
            info(Format("%s不是有效的业务类型代码，请联系主管税务机关。", row->YWLXDM));
            return ActionResult::Refused;
        }
        ComPtr<IQWT_DeclareInfo> d;
        manager->LoadData(row->SDYF, d);
        const std::string p = periodWords(row->SDYF);
        // An amendment that has itself been declared may be amended again; one that is started but
        // not declared is caught by the next check.
        if (!d || (!IsAmendment(d.get()) && !IsDeclared(d.get()))) {
            info(Format("本地扣缴端不存在%s属期申报成功的记录，不能更正申报。如需更正，请通过其他渠道办理。", p));
            return ActionResult::Refused;
        }
        if (IsAmendment(d.get()) && !IsDeclared(d.get())) {
            info(Format("%s属期已启动更正。", p));
            return ActionResult::Refused;
        }
        std::string sbxh, sblsh;
        d->GetSBXH(sbxh);
        d->GetSBLSH(sblsh);
        // A different SBXH means another declaration. The same SBXH with another SBLSH, tested
        // next, means that the local copy is not at the row's state.
        if (sbxh != row->SBXH) {
            info("本地扣缴端不存在该笔申报的记录，不能更正申报。如需更正，请通过其他渠道办理。");
            return ActionResult::Refused;
        }
        if (sblsh != row->SBLSH) {
            info("本地扣缴端不存在该笔申报最新的记录，不能更正申报。如需更正，请通过其他渠道办理。");
            return ActionResult::Refused;
        }
        // The wording differs by family: for A061005019 later declared months must be amended one
        // by one as well, for the others just those with mistakes or omissions.
        const std::string question =
            sameText(row->YWLXDM, "A061005019")
                ? Format("如果后续属期已申报，则本次更正后，需要进行逐月更正，否则将影响后续的算税和报送业务。是否确认更正%s属期的申报表？", p)
                : Format("是否确认更正%s属期的申报表（后续属期如未错报、漏报，则无需逐月更正）？", p);
        if (!ui()->Confirm(question, 0)) return ActionResult::Cancelled;
        std::int32_t result = 0;
        {
            // Lives for the StartAmend call alone, in a block of its own, so its effect has ended
            // before the result is handled.
            AmendTipSkipScope skipTip;
            result = manager->StartAmend(d.get(), progressView().get());
        }
        if (result != 0) {
            // A failure is a failure even when the manager left no reason.
            failure = managerError(manager.get());
            // Needed because the code after the block reads an empty text as success.
            if (failure.empty()) failure = "系统未返回失败原因。";
        }
    }
    if (!failure.empty()) {
        info("启动更正失败，" + failure);
        return ActionResult::Failed;
    }
    info("启动更正成功，系统将跳转到该属期的报表填写界面。");
    // The month is switched before the view opens, so the jump lands in the period just amended.
    if (auto business = GetGlobalSystemBusinessInfo()) business->SwitchSDYF(row->SDYF, progressView().get());
    jumpToFillView(row->YWLXDM);
    return ActionResult::Done;
}

// Works from the local return when that is the declared one of this row, and otherwise from a new
// object filled with the row's identifiers. The second way asks for a real-name login and an
// authorisation first.
ActionResult InvalidateFromQuery(TDeclareReportInfo* row) {
    if (!row || row->IsPeriodRow()) {
        info("请选择需要作废的申报表记录。");
        return ActionResult::Refused;
    }
    if (row->SDYF < kFirstQueryPeriod) {
        info("当前渠道不支持作废该属期的申报表，如需作废，请前往办税服务厅处理。");
        return ActionResult::Refused;
    }
    auto manager = DeclareManagerByYwlx(row->YWLXDM);
    if (!manager) {
        info(Format("%s不是有效的业务类型代码，请联系主管税务机关。", row->YWLXDM));
        return ActionResult::Refused;
    }
    auto agent = GetGlobalKjywrInfo();
    std::string bmbh;
    if (agent) agent->GetBMBH(bmbh);
    // Applies when filing is by branch, the branch number is known and YWWYM has an underscore at
    // all. With branch 02, "X_02_1" passes and "X_03_1" is refused. The underscores on both sides
    // keep "02" from matching inside "_102_".
    if (agent && FilesByBranch(agent->GetFBMSBBABZ()) && !bmbh.empty() && row->YWWYM.find('_') != std::string::npos &&
        row->YWWYM.find("_" + bmbh + "_") == std::string::npos) {
        info("不允许作废其他部门的申报记录。");
        return ActionResult::Refused;
    }
    // Stays open to the end of the function, so loading, the question and InvalidDeclare all run
    // under the row's month.
    IncomeMonthScope month(row->SDYF);
    ComPtr<IQWT_DeclareInfo> d;
    manager->LoadData(row->SDYF, d);
    if (IsAmendment(d.get()) && !IsDeclared(d.get())) {
        info("该属期已启动更正，如需作废，请先撤销更正。");
        return ActionResult::Refused;
    }
    std::string localSbxh;
    if (d) d->GetSBXH(localSbxh);
    // Both parts matter: a declared local return with another SBXH belongs to a different
    // declaration and must not be the one invalidated.
    if (!(IsDeclared(d.get()) && localSbxh == row->SBXH)) {
        if (!realNameLogin()) {
            info("本地扣缴端不存在申报成功的记录，请使用【实名登录】方式重新登录后再使用该功能。");
            return ActionResult::Refused;
        }
        if (!agentAuthorised()) {
            info("实名登录的办税人员和当前单位不存在办税授权关系，不能使用该功能。");
            return ActionResult::Refused;
        }
        // From here d no longer stands for the local return. Period and serials come from the row,
        // while KJYF is the system's current month.
        manager->NewDeclareInfo(d);
        if (!d) {
            info("作废失败，" + managerError(manager.get()));
            return ActionResult::Failed;
        }
        std::string dqyf;
        if (auto business = GetGlobalSystemBusinessInfo()) business->GetDQYF(dqyf);
        d->SetKJYWRID(agent ? agent->GetKJYWRID() : 0);
        d->SetSDYF(row->SDYF);
        d->SetKJYF(dqyf);
        d->SetSBBZ(2);
        d->SetSBFKBZ(3);
        d->SetSBXH(row->SBXH);
        d->SetSBLSH(row->SBLSH);
    }
    if (!ui()->Confirm("您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。", 0))
        return ActionResult::Cancelled;
    std::string sblsh;
    d->GetSBLSH(sblsh);
    // A local return can share the row's SBXH and still hold another serial. The row's is set so
    // that the return the user picked is the one invalidated; for an object filled above this
    // changes nothing.
    if (sblsh != row->SBLSH) d->SetSBLSH(row->SBLSH);
    // A zero result is not enough: the refusal can also be recorded in the declaration object, so
    // both are checked.
    if (manager->InvalidDeclare(d.get(), progressView().get()) != 0 || IsInvalidationRefused(d.get())) {
        info("作废失败，" + managerError(manager.get()));
        return ActionResult::Failed;
    }
    info("作废成功。");
    return ActionResult::Done;
}

}  // namespace qwt::query
