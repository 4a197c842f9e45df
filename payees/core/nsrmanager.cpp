/*
 * Holds the current company's payees in memory and keeps the database, that register and its
 * statistics in step. Init resolves the context, loads items_ and opens the register to the calls
 * guarded by requireInit. From items_ come normal_, currSdyf_ and three counters, which are
 * rebuilt as a whole or adjusted payee by payee after a small save. Saving and deleting write to
 * the database first and touch the register only once that has succeeded. Failures inside are
 * thrown as exceptions, and the public calls turn them into a return value and an entry in error_.
 */
#include "payees/core/nsrmanager.h"
#include "payees/core/legacytransfer.h"
#include "payees/core/nsrrepairs.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "payees/core/nsrcondition.h"
#include "payees/core/nsrdao.h"
#include "payees/core/nsritem.h"
#include "payees/core/nsritems.h"
#include "payees/core/nsrrules.h"
#include "payees/core/pinyin.h"

namespace qwt::payees {

namespace {

constexpr const char* kProgressCaption = "进度";
// These three codes are compared with I_RZSGLX, I_RZZT and I_SBZT in this order.
constexpr std::int32_t kEmployeeType = 10;
constexpr std::int32_t kVerifyFailed = 3;
constexpr std::int32_t kSubmitted = 2;
// Up to this many payees a save takes them into the statistics one by one.
constexpr std::size_t kPayeesKeptUpOneByOne = 100;

// Raised inside the register for a failure whose text goes to the error information as it is.
class RegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

ComPtr<IProgressView> viewOrDefault(IProgressView* progress) {
    return progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
}

// Strips braces and hyphens from a new GUID, leaving its hexadecimal digits. CheckErrorData also
// uses the result to make its temporary file name unique.
std::string newNsrid() {
    std::string g = Guid::create().toString();  // "{...}"
    std::string out;
    for (char c : g)
        if (c != '{' && c != '}' && c != '-') out += c;
    return out;
}

}  // namespace

// The lists exist from the start, so the getters and counts that do not check for Init meet an
// empty list and not a null pointer.
TTaxNsrManager::TTaxNsrManager()
    : error_(makeCom<TErrorInfo>()), items_(NewNsrItemList()), normal_(NewNsrItemList()), currSdyf_(NewNsrItemList()) {}

TTaxNsrManager::~TTaxNsrManager() = default;

void TTaxNsrManager::GetErrorInfo(ComPtr<IErrorInfo>& out) { out = error_; }

// Database and company are required and throw when absent. The period is optional: without it sdyf
// stays empty and statisticsMonth falls back to today's month.
NsrContext TTaxNsrManager::resolveContext() {
    NsrContext ctx;
    ComPtr<IGlobalVars> gv = GetGlobalVars();
    gv->GetGlobalDBMechanism(ctx.db);
    if (!ctx.db) throw RegisterError("数据库连接不可用，无法加载纳税人信息。");
    ComPtr<IKjywrInfo> agent;
    gv->GetGlobalKjywrInfo(agent);
    if (!agent) throw RegisterError("未设置当前扣缴义务人，无法加载纳税人信息。");
    ctx.kjywrid = agent->GetKJYWRID();
    ComPtr<ISystemBusinessInfo> periods;
    gv->GetGlobalSystemBusinessInfo(periods);
    if (periods) periods->GetSDYF(ctx.sdyf);
    return ctx;
}

ComPtr<IExcelService> TTaxNsrManager::excelService() { return GetExcelService(); }

// Needs only the database, not a company or a finished Init, so the repairs can run before the
// register is loaded.
ComPtr<IDBMechanism> TTaxNsrManager::repairDatabase() {
    ComPtr<IDBMechanism> db;
    if (ComPtr<IGlobalVars> gv = GetGlobalVars()) gv->GetGlobalDBMechanism(db);
    if (!db) throw RegisterError("数据库连接不可用，无法修复纳税人信息。");
    return db;
}

std::int32_t TTaxNsrManager::ConvertLegacyBankCodes() {
    error_->Reset();
    try {
        // The namespace is needed: inside this class the bare name would find the member function.
        // The temporary database pointer lives until the end of the full expression, so the raw
        // pointer is valid for the whole call. The register in memory is not reloaded here;
        // Refresh does that.
        payees::ConvertLegacyBankCodes(repairDatabase().get());
        return 0;
    } catch (const std::exception& e) {
        return fail("ConvertLegacyBankCodes", e);
    }
}

std::int32_t TTaxNsrManager::TransferLegacyRegister(const std::string& cardCode, const std::string& furtherCodes,
                                                    IProgressView* progress) {
    error_->Reset();
    try {
        return payees::TransferLegacyRegister(repairDatabase().get(), cardCode, furtherCodes, progress);
    } catch (const std::exception& e) {
        return fail("TransferLegacyRegister", e);
    }
}

std::int32_t TTaxNsrManager::RepairDatesFromLegacy(IProgressView* progress) {
    error_->Reset();
    try {
        return payees::RepairDatesFromLegacy(repairDatabase().get(), progress);
    } catch (const std::exception& e) {
        return fail("RepairDatesFromLegacy", e);
    }
}

ComPtr<IZZLXCodeDict> TTaxNsrManager::zzlxDict() {
    ComPtr<IZZLXCodeDict> dict;
    try {
        ComPtr<ICodeDictService> service = GetCodeDictService();
        if (service) service->GetZZLXCodeDict(dict);
    } catch (const std::exception&) {
        dict = nullptr;  // the payee logic works without the dictionaries
    }
    return dict;
}

// The qualified name calls the free function; a bare today() would call this method again without
// end.
TDateTime TTaxNsrManager::today() { return qwt::today(); }

// Common end of the failing calls: the text goes to the error information under code 1 and to the
// log with the method's name, and the returned -1 can be passed straight on by the caller.
std::int32_t TTaxNsrManager::fail(const char* where, const std::exception& e) {
    error_->SetError(1, e.what());
    LogError(std::string("[TTaxNsrManager.") + where + "]" + e.what());
    return -1;
}

void TTaxNsrManager::requireInit() {
    if (!initialized_) throw RegisterError(kNotInitialized);
}

std::int32_t TTaxNsrManager::Init(const std::string& params, std::int32_t flag) {
    (void)params;
    (void)flag;
    try {
        // Resolved on each call, even when the register is loaded, because this is how a change of
        // company or database is noticed. If it throws, a register that is already loaded stays in
        // place.
        NsrContext ctx = resolveContext();
        // Once loaded, Init does nothing until ReSet, unless the company changed meanwhile:
        // the previous company's payees must never be shown for the new one.
        if (initialized_ && ctx.kjywrid == ctx_.kjywrid && ctx.db.get() == ctx_.db.get()) return 0;
        error_->Reset();
        if (!ctx.db) throw RegisterError("数据库连接不可用，无法加载纳税人信息。");
        EnsurePayeeSchema(ctx.db.get());
        // ReSet empties ctx_, so the new context is assigned after it, and reload needs that
        // context for its query. initialized_ is set only once the load has succeeded; after a
        // failed load the register counts as not loaded and the context is dropped again.
        ReSet();
        ctx_ = ctx;
        reload(nullptr);
        initialized_ = true;
        rebuildStatistics();
        LogInfoFmt("[TTaxNsrManager.Init]加载纳税人%d人。", items_->count());
        return 0;
    } catch (const std::exception& e) {
        if (!initialized_) ctx_ = NsrContext{};
        return fail("Init", e);
    }
}

// Replaces the lists instead of clearing them, so a caller still holding an earlier list keeps its
// contents.
void TTaxNsrManager::ReSet() {
    initialized_ = false;
    ctx_ = NsrContext{};
    items_ = NewNsrItemList();
    normal_ = NewNsrItemList();
    currSdyf_ = NewNsrItemList();
    normalEmployees_ = verifyFailed_ = unsubmitted_ = 0;
    error_->Reset();
}

void TTaxNsrManager::reload(IProgressView* progress) {
    auto fresh = NewNsrItemList();
    // A null condition with limit -1 and offset 0 loads the whole register of the company.
    loadInto(fresh.get(), true, progress, nullptr, -1, 0);
    items_ = fresh;  // a failed load keeps the old list
}

std::int32_t TTaxNsrManager::Refresh(IProgressView* progress) {
    try {
        requireInit();
        reload(progress);
        // Required after each reload: normal_ and currSdyf_ still hold the records of the replaced
        // list until they are built again.
        rebuildStatistics();
        return 0;
    } catch (const std::exception& e) {
        return fail("Refresh", e);
    }
}

std::int32_t TTaxNsrManager::GetNsrCount() { return initialized_ ? items_->count() : 0; }

void TTaxNsrManager::GetNsrItems(ComPtr<INsrItems>& out) {
    lookup("GetNsrItems", out, [&](ComPtr<INsrItems>& o) { o = items_; });
}

void TTaxNsrManager::GetNsrItemByNsrid(const std::string& nsrid, ComPtr<INsrItem>& out) {
    lookup("GetNsrItemByNsrid", out, [&](ComPtr<INsrItem>& o) { items_->GetNsrItemByNSRID(nsrid, o); });
}

void TTaxNsrManager::GetNsrItemByDocument(const std::string& zzlx, const std::string& zzhm, ComPtr<INsrItem>& out) {
    // An unknown document gives index -1, which nsr turns into null, so the caller receives a null
    // item and no error.
    lookup("GetNsrItemByDocument", out,
           [&](ComPtr<INsrItem>& o) { o = items_->nsr(items_->IndexOfDocument(zzlx, zzhm)); });
}

void TTaxNsrManager::GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) {
    lookup("GetNsrItemByDZDAH", out, [&](ComPtr<INsrItem>& o) { items_->GetNsrItemByDZDAH(zrrdzdah, o); });
}

// Hands out the live list, not a copy. A small save may append to it in place, while a rebuild
// puts a new list in its place and leaves this one as it was.
void TTaxNsrManager::GetCurrSdyfNsrItems(ComPtr<INsrItems>& out) { out = currSdyf_; }

void TTaxNsrManager::GetNormalNsrItems(ComPtr<INsrItems>& out) { out = normal_; }

std::int32_t TTaxNsrManager::GetNormalCount() { return normal_->count(); }

std::int32_t TTaxNsrManager::RefreshCurrSdyfStatisticsInfo() {
    try {
        requireInit();
        rebuildStatistics();
        return 0;
    } catch (const std::exception& e) {
        return fail("RefreshCurrSdyfStatisticsInfo", e);
    }
}

// The month the statistics count for, as yyyymm.
int TTaxNsrManager::statisticsMonth() {
    long long month = 0;
    // A period of "202403" becomes 202403. Any text that is not six characters long or does not
    // parse leads to the month of today, for example 2024 * 100 + 3.
    if (ctx_.sdyf.size() == 6 && tryParseInt(ctx_.sdyf, month)) return static_cast<int>(month);
    const DateParts d = decodeDateTime(today());
    return d.year * 100 + d.month;
}

// Works out from one record what it contributes to the lists and counters, without changing
// anything. rebuildStatistics and applySaved both use it, so that a total kept up step by step
// equals a rebuilt one.
TTaxNsrManager::Standing TTaxNsrManager::standingOf(const TNsrItem& p, int month) {
    auto monthOfDate = [](TDateTime day) {
        const DateParts d = decodeDateTime(day);
        return d.year * 100 + d.month;
    };
    Standing s;
    const std::int32_t state = p.integer(I_NSRZT);
    s.verifyFailed = p.integer(I_RZZT) == kVerifyFailed;
    // With I_SBZT 0, a payee in state 1 counts only if T_ZRRDZDAH is filled; in any other state it
    // counts either way.
    s.unsubmitted = p.integer(I_SBZT) == 0 && (state != 1 || !p.text(T_ZRRDZDAH).empty());
    s.normal = state == 0;
    if (s.normal) {
        const TDateTime hired = p.date(D_RZSGRQ), left = p.date(D_LZRQ);
        // Whole months are compared and both ends are included; a missing date sets no bound. For
        // month 202403, a D_RZSGRQ of 31 March 2024 and a D_LZRQ of 1 March 2024 both still count,
        // while a D_LZRQ in February does not.
        s.month = (!hasDate(hired) || monthOfDate(hired) <= month) && (!hasDate(left) || monthOfDate(left) >= month);
        s.employee = s.month && p.integer(I_RZSGLX) == kEmployeeType;
    }
    return s;
}

// A sign of 1 adds the payee to the counters it belongs to and -1 takes it out again, so a change
// is booked as the old standing out and the new one in.
void TTaxNsrManager::count(const Standing& s, int sign) {
    normalEmployees_ += s.employee ? sign : 0;
    verifyFailed_ += s.verifyFailed ? sign : 0;
    unsubmitted_ += s.unsubmitted ? sign : 0;
}

// Builds both lists aside in the order of the register and assigns them at the end, so nobody
// holding the previous lists sees them half filled.
void TTaxNsrManager::rebuildStatistics() {
    auto normal = NewNsrItemList();
    auto month = NewNsrItemList();
    const int sdyf = statisticsMonth();
    normalEmployees_ = verifyFailed_ = unsubmitted_ = 0;
    for (int i = 0; i < items_->count(); ++i) {
        ComPtr<TNsrItem> p = implOf(items_->nsr(i));
        if (!p) continue;
        const Standing s = standingOf(*p, sdyf);
        count(s, 1);
        // The new lists share the register's records and do not copy them, so a later change of
        // values shows in all of them.
        if (s.normal) normal->Add(static_cast<INsrItem*>(p.get()));
        if (s.month) month->Add(static_cast<INsrItem*>(p.get()));
    }
    normal_ = normal;
    currSdyf_ = month;
}

// Answers true when in doubt: an id that is not in the register and an exception both count as a
// failure. An empty or null list gives false, even before Init.
bool TTaxNsrManager::HasDeclareFailData(IStringList* nsrids, IProgressView* progress) {
    ComPtr<IProgressView> view = viewOrDefault(progress);
    const int n = nsrids ? nsrids->GetCount() : 0;
    bool result = false;
    try {
        view->Start("正在检查纳税人状态。。", n, kProgressCaption);
        if (n > 0) {
            requireInit();
            std::string id;
            for (int i = 0; i < n; ++i) {
                // The view is told only at positions 0, 100, 200 and so on, which keeps its cost
                // low on long selections.
                if (i % 100 == 0) view->SetPosition(i);
                nsrids->GetString(i, id);
                INsrItem* item = items_->nsr(items_->IndexOfNSRID(id));
                if (!item) {
                    LogError(Format("[TTaxNsrManager.HasDeclareFailData]无效NSRID：%s", id));
                    result = true;
                    break;
                }
                // One payee in another state than kSubmitted settles the answer, so the loop stops
                // there.
                if (item->GetSBZT() != kSubmitted) {
                    result = true;
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxNsrManager.HasDeclareFailData]") + e.what());
        error_->SetError(1, e.what());
        result = true;
    }
    view->Finish();
    return result;
}

// Goes through the whole selection without stopping at the first hit, because failed collects each
// id concerned. Ids that are not in the register are passed over, and failed may be null when only
// the answer matters.
bool TTaxNsrManager::HasVerifiedFailData(IStringList* nsrids, IStringList* failed, IProgressView* progress) {
    ComPtr<IProgressView> view = viewOrDefault(progress);
    const int n = nsrids ? nsrids->GetCount() : 0;
    bool any = false;
    try {
        view->Start("正在检查纳税人身份验证状态。。", n, kProgressCaption);
        if (n > 0) requireInit();
        std::string id;
        for (int i = 0; i < n; ++i) {
            if (i % 100 == 0) view->SetPosition(i);
            nsrids->GetString(i, id);
            INsrItem* item = items_->nsr(items_->IndexOfNSRID(id));
            if (item && item->GetRZZT() == kVerifyFailed) {
                any = true;
                if (failed) failed->Add(id);
            }
        }
    } catch (const std::exception& e) {
        fail("HasVerifiedFailData", e);
    }
    view->Finish();
    return any;
}

// Looks only at the payees in currSdyf_, as of the last statistics. With findings it returns 2 and
// the error information carries the path of the written file in place of a message; without any it
// returns 0.
std::int32_t TTaxNsrManager::CheckErrorData() {
    try {
        requireInit();
        std::string findings;
        for (int i = 0; i < currSdyf_->count(); ++i) {
            INsrItem* item = currSdyf_->nsr(i);
            if (!item || item->GetRZZT() != kVerifyFailed) continue;
            std::string xm, zzlx, zzhm;
            item->GetXM(xm);
            item->GetZZLX(zzlx);
            item->GetZZHM(zzhm);
            findings += Format("姓名:【%s】证件类型:【%s】证件号码:【%s】身份验证不通过", xm, zzlx, zzhm) + "\r\n";
        }
        if (findings.empty()) {
            error_->Reset();
            return 0;
        }
        namespace fs = std::filesystem;
        fs::path file = fs::temp_directory_path() / ("NsrCheck_" + newNsrid() + ".~tmp");
        // The findings hold identity numbers: only the user may read them.
        if (!SavePrivateFile(file.string(), findings)) throw RegisterError("检查结果文件写入失败。");
        error_->SetError(2, file.string());
        return 2;
    } catch (const std::exception& e) {
        return fail("CheckErrorData", e);
    }
}

// Returns 1 when payees of the selection share a phone number and 0 when none do. count is the
// number of people listed, not of numbers: two numbers shared by two and three people give 5.
std::int32_t TTaxNsrManager::CheckMobilePhoneBeforDeclare(IStringList* nsrids, std::int32_t& count, std::string& text) {
    count = 0;
    text.clear();
    try {
        requireInit();
        const int n = nsrids ? nsrids->GetCount() : 0;
        // The groups hold plain pointers, which stay valid because the register keeps the records
        // and is not changed during this call.
        std::map<std::string, std::vector<INsrItem*>> byPhone;  // ordered: stable blocks
        std::vector<std::string> order;
        std::string id, phone;
        for (int i = 0; i < n; ++i) {
            nsrids->GetString(i, id);
            INsrItem* item = items_->nsr(items_->IndexOfNSRID(id));
            if (!item) continue;
            item->GetLXDH(phone);
            phone = trim(phone);
            if (phone.empty()) continue;
            auto& group = byPhone[phone];
            // The group is empty only at the first sight of a number, so order lists each number
            // once and the text follows the selection.
            if (group.empty()) order.push_back(phone);
            // An id selected twice must not make a payee share a number with itself.
            if (std::find(group.begin(), group.end(), item) == group.end()) group.push_back(item);
        }
        for (const auto& p : order) {
            const auto& group = byPhone[p];
            if (group.size() < 2) continue;
            text += Format("手机号码为[%s]相同人员信息如下：", p) + "\r\n";
            for (INsrItem* item : group) {
                std::string xm, zzlx, zzhm;
                item->GetXM(xm);
                item->GetZZLX(zzlx);
                item->GetZZHM(zzhm);
                text += Format("姓名:【%s】证件类型:【%s】证件号码:【%s】", xm, zzlx, zzhm) + "\r\n";
                ++count;
            }
        }
        return count > 0 ? 1 : 0;
    } catch (const std::exception& e) {
        return fail("CheckMobilePhoneBeforDeclare", e);
    }
}

bool TTaxNsrManager::HasSpecialChar(const std::string& text) { return payees::HasSpecialChar(text); }

void TTaxNsrManager::GetSpecialCharsText(std::string& out) { out = SpecialCharsText(); }

void TTaxNsrManager::GetPinyinInitials(const std::string& text, std::string& out) { out = PinyinInitials(text); }

// Checks the record and changes neither the register nor the database. All findings are joined
// into one message, one per line.
std::int32_t TTaxNsrManager::VerifyNsrItem(INsrItem* item) {
    if (!item) {
        error_->SetError(1, "人员信息为空。");
        return -1;
    }
    ComPtr<TNsrItem> own = ownRecord(item);
    auto findings = CheckNsrItem(*own);
    if (findings.empty()) {
        error_->Reset();
        return 0;
    }
    std::string msg;
    for (const auto& f : findings) msg += f.message + "\r\n";
    error_->SetError(1, msg);
    return -1;
}

void TTaxNsrManager::NewNsrItems(ComPtr<INsrItems>& out) { out = NewNsrItemList(); }

void TTaxNsrManager::NewNsrItem(ComPtr<INsrItem>& out) {
    auto item = makeCom<TNsrItem>();
    // The current company is filled in at once; before Init this value is empty. The new payee
    // enters the register only when it is saved.
    item->SetKJYWRID(ctx_.kjywrid);
    out = item;
}

void TTaxNsrManager::NewQueryCondition(ComPtr<INsrQueryCondition>& out) { out = makeCom<TNsrQueryCondition>(); }

// Reads the payees matching the condition into items. A limit of -1 with offset 0 is how the
// callers here ask for everything. Errors are thrown, so each caller needs its own catch.
void TTaxNsrManager::loadInto(INsrItems* items, bool clear, IProgressView* progress, INsrQueryCondition* condition,
                              std::int64_t limit, std::int64_t offset) {
    if (!items) throw RegisterError("人员列表为空。");
    ComPtr<IProgressView> view = viewOrDefault(progress);
    TNsrDAO dao(ctx_.db.get(), ctx_.kjywrid);
    const SqlFilter filter = BuildFilter(ctx_.kjywrid, condition, today());
    // Loaded into a list of our own first, so that a failure leaves the caller's list as it was.
    auto loaded = NewNsrItemList();
    view->Start("正在加载纳税人信息。。", 0, kProgressCaption);
    dao.load(filter, limit, offset, [&](ComPtr<TNsrItem> item) {
        loaded->Add(static_cast<INsrItem*>(item.get()));
        if (loaded->count() % 1000 == 0) view->SetPosition(loaded->count());
    });
    // Reached only after the query has delivered everything. Without clear the loaded payees are
    // appended to what the list already holds.
    if (clear) items->Clear();
    items->AddItems(loaded.get());
    view->Finish();
}

std::int32_t TTaxNsrManager::QueryCount(INsrQueryCondition* condition, std::int32_t& count) {
    count = 0;
    try {
        requireInit();
        TNsrDAO dao(ctx_.db.get(), ctx_.kjywrid);
        count = dao.count(BuildFilter(ctx_.kjywrid, condition, today()));
        return 0;
    } catch (const std::exception& e) {
        return fail("QueryCount", e);
    }
}

std::int32_t TTaxNsrManager::LoadObjectsByPage(INsrItems* items, bool clear, IProgressView* progress,
                                               INsrQueryCondition* condition, std::int32_t pageIndex,
                                               std::int32_t pageSize, std::int32_t& totalCount) {
    totalCount = 0;
    try {
        requireInit();
        if (pageIndex < 0 || pageSize <= 0) throw RegisterError("分页参数不正确。");
        TNsrDAO dao(ctx_.db.get(), ctx_.kjywrid);
        // Counts all matches, not just those on the page, with the same filter as the load so that
        // the number of pages fits.
        totalCount = dao.count(BuildFilter(ctx_.kjywrid, condition, today()));
        // Page indexes start at 0: page 2 with 50 per page starts at offset 100. The cast comes
        // before the multiplication, which could otherwise overflow 32 bits.
        loadInto(items, clear, progress, condition, pageSize, static_cast<std::int64_t>(pageIndex) * pageSize);
        return 0;
    } catch (const std::exception& e) {
        return fail("LoadObjectsByPage", e);
    }
}

std::int32_t TTaxNsrManager::LoadObjects(INsrItems* items, bool clear, IProgressView* progress,
                                         INsrQueryCondition* condition) {
    try {
        requireInit();
        loadInto(items, clear, progress, condition, -1, 0);
        return 0;
    } catch (const std::exception& e) {
        return fail("LoadObjects", e);
    }
}

// Takes one saved payee into the register. The result is true only if the statistics and both
// lists are still right afterwards; false asks the caller for a rebuild, which is also the answer
// whenever keepStatistics is off.
bool TTaxNsrManager::applySaved(TNsrItem* saved, int month, bool keepStatistics) {
    int at = items_->IndexOfNSRID(saved->text(T_NSRID));
    if (ComPtr<TNsrItem> existing = implOf(items_->nsr(at))) {
        if (!keepStatistics) {
            if (existing.get() != saved) existing->copyValuesFrom(*saved);
            return false;
        }
        // A record of the register changed in place: what it stood for before is not known.
        if (existing.get() == saved) return false;
        // The old standing must be read before the values are overwritten. If a save takes I_SBZT
        // from 0 to 2, the old standing lowers the unsubmitted count by one and the new one adds
        // nothing.
        const Standing before = standingOf(*existing, month);
        existing->copyValuesFrom(*saved);
        const Standing after = standingOf(*existing, month);
        count(before, -1);
        count(after, 1);
        // Joining or leaving a list keeps the register's order only when the lists are rebuilt.
        return before.normal == after.normal && before.month == after.month;
    }
    // The register gets its own copy, so later edits to the caller's record do not reach it
    // unsaved.
    ComPtr<INsrItem> copy;
    saved->Clone(copy);
    items_->Add(copy.get());
    if (!keepStatistics) return false;
    // Appended to the register, so appended to its lists too: their order stays the register's.
    const Standing s = standingOf(*saved, month);
    count(s, 1);
    if (s.normal) normal_->Add(copy.get());
    if (s.month) currSdyf_->Add(copy.get());
    return true;
}

// Runs in a fixed order: collect the records, check them and give out ids, write to the database,
// then update the register and the statistics. A check that fails throws before the write.
std::int32_t TTaxNsrManager::SaveObjects(INsrItems* items, IProgressView* progress) {
    ComPtr<IProgressView> view = viewOrDefault(progress);
    try {
        requireInit();
        if (!items) throw RegisterError("人员列表为空。");
        const int n = items->GetCount();
        std::vector<ComPtr<TNsrItem>> records;
        records.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ComPtr<INsrItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            ComPtr<TNsrItem> own = ownRecord(item.get());
            records.push_back(own);
        }
        // Every record is checked before anything is written.
        std::map<std::string, std::string> docs;  // document key -> NSRID within the batch
        for (auto& r : records) {
            auto findings = CheckNsrItem(*r);
            if (!findings.empty()) {
                std::string msg = "人员[" + r->text(T_XM) + "]";
                for (const auto& f : findings) msg += f.message;
                throw RegisterError(msg);
            }
            if (r->text(T_NSRID).empty()) {
                // A new payee of a document the agent already has becomes that payee.
                INsrItem* known = items_->nsr(items_->IndexOfDocument(r->text(T_ZZLX), r->text(T_ZZHM)));
                std::string id;
                if (known) known->GetNSRID(id);
                r->SetNSRID(id.empty() ? newNsrid() : id);
            }
            const std::string key = upperCase(r->text(T_ZZLX)) + '\x1F' + upperCase(r->text(T_ZZHM));
            // The same document may occur twice only under the same NSRID. Two new records of an
            // unknown document get different new ids, so the second one is refused here.
            auto [it, added] = docs.emplace(key, r->text(T_NSRID));
            if (!added && !sameText(it->second, r->text(T_NSRID)))
                throw RegisterError("人员[" + r->text(T_XM) + "]证件类型和证件号码在本次保存的人员中重复。");
            r->SetKJYWRID(ctx_.kjywrid);
            r->textRef(T_GXSJ) = dateTimeToStr(now());
        }
        view->Start("正在保存纳税人信息。。", static_cast<std::int32_t>(records.size()), kProgressCaption);
        std::vector<TNsrItem*> raw;
        for (auto& r : records) raw.push_back(r.get());
        // If this throws, the loop below is not reached and no saved values are taken into the
        // register.
        TNsrDAO(ctx_.db.get(), ctx_.kjywrid).save(raw);
        // A save of a few payees keeps the statistics up payee by payee, so that it costs the same
        // whatever the size of the register (a change the lists cannot take in order rebuilds
        // them); a long list rebuilds them once, which costs less than taking each payee in.
        const int month = statisticsMonth();
        // Decided for the whole batch: 100 payees are taken in one by one, 101 lead to a single
        // rebuild.
        const bool keep = raw.size() <= kPayeesKeptUpOneByOne;
        bool listsHold = keep;
        // applySaved stands on the left so that it runs for each record; the other way round, the
        // first false would skip the rest and leave them out of the register.
        for (auto* r : raw) listsHold = applySaved(r, month, keep) && listsHold;
        if (!listsHold) rebuildStatistics();
        view->Finish();
        error_->Reset();
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        return fail("SaveObjects", e);
    }
}

std::int32_t TTaxNsrManager::SaveNsrItem(INsrItem* item) {
    auto list = NewNsrItemList();
    // A null item is left out, which makes this a save of an empty list.
    if (item) list->Add(item);
    return SaveObjects(list.get(), nullptr);
}

std::int32_t TTaxNsrManager::DeleteObjects(INsrItems* items, IProgressView* progress) {
    ComPtr<IProgressView> view = viewOrDefault(progress);
    try {
        requireInit();
        if (!items) throw RegisterError("人员列表为空。");
        // The ids are copied before anything is removed, so the call also works when items is the
        // register's own list from GetNsrItems. Payees without an id are skipped.
        std::vector<std::string> ids;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<INsrItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            std::string id;
            item->GetNSRID(id);
            if (!id.empty()) ids.push_back(id);
        }
        view->Start("正在删除纳税人信息。。", static_cast<std::int32_t>(ids.size()), kProgressCaption);
        TNsrDAO(ctx_.db.get(), ctx_.kjywrid).remove(ids);
        // Positions first, then removed from the highest down: the look-ups all read one index,
        // and no removal moves a record still to be removed, so a large selection stays linear.
        std::vector<int> positions;
        positions.reserve(ids.size());
        for (const auto& id : ids) {
            const int at = items_->IndexOfNSRID(id);
            if (at >= 0) positions.push_back(at);
        }
        // For positions 2, 5 and 7 the order is 7, 5, 2; removing 2 first would shift the others
        // to 4 and 6.
        std::sort(positions.begin(), positions.end(), std::greater<int>());
        // An id given twice yields the same position twice, and the second removal would hit the
        // record that had moved up into it. unique drops only neighbours, so it relies on the
        // sort.
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (int at : positions) items_->Delete(at);
        // The two lists still hold the removed records until they are built anew.
        rebuildStatistics();
        view->Finish();
        error_->Reset();
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        return fail("DeleteObjects", e);
    }
}

}  // namespace qwt::payees
