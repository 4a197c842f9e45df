// The yearly basic-deduction list: the item, the list keyed by payee id, the manager's load of the
// stored list, the candidates of the local records and the check of the previous year's declarations.
#include "wagetax/core/calc/jcfy6w.h"

#include <exception>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/datetime.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "kernel/bo/sortcompare.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {


// LoadData depends on both orders here: it reads NSRID at position 0 and SFKC at position 1, and
// binds the agent id and then the income year to the two placeholders.
const std::string kSelectList = std::string("SELECT NSRID, SFKC FROM ") + kKc6w + " WHERE KJYWRID = ? AND KCND = ?";

// An entry that is not a list item gives an empty id, so forget and Exchange look such an entry up
// under the empty key.
std::string nsridOf(IInterface* item) {
    std::string id;
    if (auto typed = queryAs<IQWT_YKYJ_Jcfy6wItem>(item)) typed->GetNSRID(id);
    return id;
}

// Names in the order of the Chinese system locale: GBK places the common characters by their
// reading, which is what users expect of a list of names.
int compareNames(const std::string& a, const std::string& b) {
    const std::string ga = toGbk(a), gb = toGbk(b);
    // The standard char comparison treats bytes as unsigned, so double-byte characters, whose lead
    // byte is above 0x7F, come after plain ASCII letters and digits.
    const int c = std::string_view(ga).compare(gb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sort negates the result for descending order. -1, 0 and 1 can be negated freely, while the
// lowest int cannot.
int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Looks for the property on the list item first and, if it has none of that name, on the payee
// behind it. Only the first operand is asked whether it has the property, so both are taken to be
// of the same kind. Values are compared as text, numbers included.
int compareItems(IQWT_YKYJ_Jcfy6wItem* a, IQWT_YKYJ_Jcfy6wItem* b, const std::string& propName) {
    std::string va, vb;
    if (a->HasProperty(propName)) {
        a->GetPropValueByName(propName, va);
        b->GetPropValueByName(propName, vb);
        return sign(compareText(va, vb));
    }
    ComPtr<INsrItem> pa, pb;
    a->GetNsrItem(pa);
    b->GetNsrItem(pb);
    // When a payee record is absent, or payees lack the property too, the pair counts as equal and
    // the comparison gives no reason to move either.
    if (!pa || !pb || !pa->HasProperty(propName)) return 0;
    pa->GetPropValueByName(propName, va);
    pb->GetPropValueByName(propName, vb);
    return sameText(propName, "XM") ? compareNames(va, vb) : sign(compareText(va, vb));
}

}  // namespace

// ---- the item ---------------------------------------------------------------------------------

void TQWT_YKTJ_Jcfy6wItem::GetNsrItem(ComPtr<INsrItem>& out) {
    // The payee is looked up on the first request and then kept. A look-up that found nothing is
    // not remembered, so the next call tries again.
    if (!payee_ && !nsrid_.empty()) payee_ = FindRegisteredPayee(nsrid_);
    out = payee_;
}

void TQWT_YKTJ_Jcfy6wItem::SetNSRID(const std::string& value) {
    nsrid_ = value;
    payee_ = nullptr;  // looked up again for the new id
}

// The new object is handed out even when CopyFrom throws; the exception is logged and does not
// reach the caller.
void TQWT_YKTJ_Jcfy6wItem::Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    auto copy = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    try {
        copy->CopyFrom(this);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKTJ_Jcfy6wItem.Clone]") + e.what());
    }
    out = copy;
}

// Compares property by property over what this item publishes, letters without case. Of the fields
// of this class, the id and SFKC are published; the error code and the cached payee are not, so
// they do not take part. An exception while reading counts as a difference.
bool TQWT_YKTJ_Jcfy6wItem::SameAs(IBusinessObject* other) {
    if (!other) return false;
    try {
        std::string mine, theirs, name;
        const int count = GetPropCount();
        for (int i = 0; i < count; ++i) {
            GetPropName(i, name);
            GetPropValue(i, mine);
            // Asked by name and not by position, so the other object may list its properties in
            // another order.
            other->GetPropValueByName(name, theirs);
            if (!sameText(mine, theirs)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKTJ_Jcfy6wItem.SameAs]") + e.what());
        return false;
    }
}

// ---- the list ---------------------------------------------------------------------------------

int TQWT_YKYJ_Jcfy6wItems::Add(IInterface* item) {
    // An item that bypasses AddItem is still found: the next look-up rebuilds the index.
    dirty_ = true;
    return TItems::Add(item);
}

// The replaced item's key may stay in the index for now; the rebuild at the next FindByNsrid
// clears the map before filling it.
void TQWT_YKYJ_Jcfy6wItems::SetItem(int index, IInterface* item) {
    dirty_ = true;
    TItems::SetItem(index, item);
}

// An empty list and an empty index agree, so a pending rebuild can be dropped as well.
void TQWT_YKYJ_Jcfy6wItems::Clear() {
    index_.clear();
    dirty_ = false;
    TItems::Clear();
}

// Must run while the item is still in its place, because its id is read from the list. With
// duplicate ids the key may belong to another position: if "A" stands at 0 and 3 and the index
// says 0, forget(3) leaves the key and forget(0) removes it.
void TQWT_YKYJ_Jcfy6wItems::forget(int index) {
    auto it = index_.find(nsridOf(item(index)));
    if (it != index_.end() && it->second == index) index_.erase(it);
}

void TQWT_YKYJ_Jcfy6wItems::Delete(int index) {
    if (index < 0 || index >= count()) return;
    forget(index);
    dirty_ = true;  // the positions after it moved
    TItems::Delete(index);
}

// Keeps the index right without a rebuild, which matters because Sort calls this for each swap.
// With A at 2 and B at 5, Exchange(2, 5) leaves A pointing to 5 and B to 2. A key that points to
// neither position belongs to a duplicate elsewhere and stays as it is.
void TQWT_YKYJ_Jcfy6wItems::Exchange(int a, int b) {
    if (a < 0 || a >= count() || b < 0 || b >= count() || a == b) return;
    // The ids are read before the swap, while a and b still hold their old items.
    const std::string ka = nsridOf(item(a)), kb = nsridOf(item(b));
    TItems::Exchange(a, b);
    // With equal ids the key still points to an item of that id after the swap, so nothing has to
    // change.
    if (ka == kb) return;
    auto ia = index_.find(ka);
    auto ib = index_.find(kb);
    if (ia != index_.end() && ia->second == a) ia->second = b;
    if (ib != index_.end() && ib->second == b) ib->second = a;
}

// Appends and indexes in one step, returning the position, or -1 for null. A duplicate id is still
// added to the list, but emplace keeps the earlier entry, so look-ups go on finding the first. The
// id must be set before this call: a later SetNSRID on the item does not reach the index.
int TQWT_YKYJ_Jcfy6wItems::AddItem(IQWT_YKYJ_Jcfy6wItem* item) {
    if (!item) return -1;
    const int position = TItems::Add(item);
    std::string id;
    item->GetNSRID(id);
    index_.emplace(id, position);
    return position;
}

void TQWT_YKYJ_Jcfy6wItems::GetJcfy6wItem(int index, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    out = queryAs<IQWT_YKYJ_Jcfy6wItem>(item(index));
}

// Walks the list upwards with emplace, so among duplicates the lowest position wins, as it does
// with AddItem. Entries that are not list items get no key.
void TQWT_YKYJ_Jcfy6wItems::rebuildIndex() {
    index_.clear();
    index_.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        if (auto typed = queryAs<IQWT_YKYJ_Jcfy6wItem>(item(i))) {
            std::string id;
            typed->GetNSRID(id);
            index_.emplace(std::move(id), i);
        }
    dirty_ = false;
}

// The id must match exactly, letter case included. The result is null when no item has it.
void TQWT_YKYJ_Jcfy6wItems::FindByNsrid(const std::string& nsrid, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    if (dirty_) rebuildIndex();
    auto it = index_.find(nsrid);
    out = it == index_.end() ? nullptr : queryAs<IQWT_YKYJ_Jcfy6wItem>(item(it->second));
}

// Unlike AddItem, this assignment overwrites an existing key: with "A" already at 0, putting
// another "A" at 4 makes look-ups return position 4. A null item leaves the position without a
// key, and an index out of range changes nothing.
void TQWT_YKYJ_Jcfy6wItems::SetJcfy6wItem(int index, IQWT_YKYJ_Jcfy6wItem* item) {
    if (index < 0 || index >= count()) return;
    forget(index);
    TItems::SetItem(index, item);
    if (item) {
        std::string id;
        item->GetNSRID(id);
        index_[id] = index;
    }
}

void TQWT_YKYJ_Jcfy6wItems::Sort(const std::string& propName, bool ascending) {
    if (count() < 2) return;
    try {
        auto at = [this](int i) { return queryAs<IQWT_YKYJ_Jcfy6wItem>(item(i)); };
        // The pivot is passed as an item and not as a position, so it stays the same while
        // exchanges move entries around it.
        auto compare = [&](int i, const ComPtr<IQWT_YKYJ_Jcfy6wItem>& pivot) {
            auto entry = at(i);
            const int c = entry && pivot ? compareItems(entry.get(), pivot.get(), propName) : 0;
            return ascending ? c : -c;
        };
        // Swapping through Exchange keeps the id index in step with the new order. An exception
        // ends the sort with the order reached so far.
        QuickSortPositions(count(), at, compare, [this](int i, int j) { Exchange(i, j); });
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_Jcfy6wItems.Sort]") + e.what());
    }
}

// ---- what the operations share ---------------------------------------------------------------

namespace jcfy6w {

std::string TagOf(const char* operation) { return std::string(kClass) + "." + operation; }

std::string IncomeYear() { return SystemIncomeMonth().substr(0, 4); }

// Comparing as text works because months are written as yyyyMM: "202012" sorts before "202101".
bool BeforeFirstMonth() { return SystemIncomeMonth() < kFirstMonth; }

// An existing list is emptied in place, so anyone else holding the same list sees it emptied too.
void MakeOrClear(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items) {
    if (items) items->Clear();
    else items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
}

bool InTwoPhases(IProgressView* view, int split, const std::function<bool()>& first,
                 const std::function<bool()>& then) {
    view->BeginPhase(0, split);
    // The result is held until EndPhase has run, so a first step that returns false still closes
    // its phase; the second phase is then not begun.
    const bool done = first();
    view->EndPhase();
    if (!done) return false;
    view->BeginPhase(split, 100);
    const bool followed = then();
    view->EndPhase();
    return followed;
}

// A count of zero skips the division, but messages are still processed. The percentage is rounded
// down: 1 of 3 gives 33.
void Advance(IProgressView* view, std::int64_t done, std::int64_t count) {
    if (count > 0) view->SetPosition(static_cast<std::int32_t>(done * 100 / count));
    view->ProcessMessages();
}

// A missing service is thrown, not returned; the public operations that get here catch it and
// report it through Caught.
std::string PreviousYear(const std::string& year) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (!funcs) throw ServiceError("创建公共函数集组件接口失败！");
    std::string previous;
    funcs->GetPreYear(year, previous);
    return previous;
}

ComPtr<INsrItem> PayeeById(const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    if (auto payees = LoadedPayees()) payees->GetNsrItemByNSRID(nsrid, payee);
    return payee;
}

std::string EmploymentCode(void (IRZSGCYLXCodeDict::*reader)(std::string&)) {
    auto dict = GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict);
    std::string code;
    (dict.get()->*reader)(code);
    return code;
}

// The dictionary supplies the text and also converts it back to its value, so neither is written
// into the code here.
std::int32_t NoValue() {
    auto dict = GetCodeDict(&ICodeDictService::GetSIFUCodeDict);
    std::string no;
    dict->GetFouMC(no);
    return dict->StrToSF(no);
}

// DoArchiveLabors takes these by index and has three placeholders for them, so adding or removing
// a code means changing its statement and its bound values too.
std::vector<std::string> ContinuousLabourCodes() {
    return {ItemCode(&ISDXMCodeDict::Get0402DM), ItemCode(&ISDXMCodeDict::Get0403DM),
            ItemCode(&ISDXMCodeDict::Get0489DM)};
}

// The view is kept as a plain pointer and must outlive this object. The operations here declare
// the view first, so it is destroyed last, and the destructor's Finish runs on early returns and
// exceptions alike.
ProgressWindow::ProgressWindow(IProgressView* view, const std::string& text) : view_(view) {
    view_->Start(text, 100, kCaption);
}

ProgressWindow::~ProgressWindow() { view_->Finish(); }

}  // namespace jcfy6w

using namespace jcfy6w;

// ---- the manager ------------------------------------------------------------------------------

TQWT_YKYJ_Jcfy6wManager::TQWT_YKYJ_Jcfy6wManager() : errorInfo_(CreateErrorInfo()) {}

void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    out = makeCom<TQWT_YKTJ_Jcfy6wItem>();
}

void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) {
    out = makeCom<TQWT_YKYJ_Jcfy6wItems>();
}

std::int32_t TQWT_YKYJ_Jcfy6wManager::Caught(const char* operation, const std::exception& e) {
    return ReportCaught(errorInfo_.get(), TagOf(operation), e.what());
}

bool TQWT_YKYJ_Jcfy6wManager::OpenList(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items) {
    // Done before the month is checked, so a refused period leaves the caller with an empty list
    // and not with null or old entries.
    MakeOrClear(items);
    if (!BeforeFirstMonth()) return true;
    errorInfo_->SetError(1, kNotThisPeriod);
    return false;
}

std::int32_t TQWT_YKYJ_Jcfy6wManager::LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) {
    TraceScope trace(TagOf("LoadData"));
    try {
        auto view = ViewOr(progress);
        if (!OpenList(items)) return 0;
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenBound(query.get(), kSelectList, {std::int64_t{CurrentAgentId()}, IncomeYear()}, reason)) {
            LogError(Format("TQWT_YKYJ_Jcfy6wManager.LoadData 执行SQL：%s 异常，原因：%s。", kSelectList, reason));
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            return -1;
        }
        ComPtr<IDBRecord> record;
        // The record is fetched once and follows the query: after each Next the same object gives
        // the values of the new row.
        query->GetRecord(record);
        while (!query->Eof()) {
            auto item = makeCom<TQWT_YKTJ_Jcfy6wItem>();
            item->SetNSRID(TextAt(record.get(), 0));
            item->SetSFKC(static_cast<std::int32_t>(IntegerAt(record.get(), 1)));
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            // A stored row whose payee is not found in the register is left out of the list; its
            // row in the table is not touched. The look-up also leaves the payee cached in the
            // item.
            if (payee) items->AddItem(item.get());
            view->ProcessMessages();
            query->Next();
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadData", e);
    }
}

// ---- candidates from the local records ----------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) {
    TraceScope trace(TagOf("LocalDownLoad"));
    try {
        auto view = ViewOr(progress);
        // Checked before the progress window is created, so a refused period shows no window.
        if (!OpenList(items)) return -1;
        ProgressWindow window(view.get(), "正在处理数据，请稍候...");
        return DoArchiveLocalData(items.get(), view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught("LocalDownLoad", e);
    }
}

// Gathers the previous year's facts for all payees into one map, then tests each payee of the
// register's normal list against it. The error is already set when one of the reads fails.
bool TQWT_YKYJ_Jcfy6wManager::DoArchiveLocalData(IQWT_YKYJ_Jcfy6wItems* items, IProgressView* view) {
    TraceScope trace(TagOf("DoArchiveLocalData"));
    Jcfy6wArchive archive;
    archive.incomeYear = IncomeYear();
    archive.otherType = EmploymentCode(&IRZSGCYLXCodeDict::GetOtherEmploymentCode);
    archive.noValue = NoValue();
    const std::string previous = PreviousYear(archive.incomeYear);
    // Both bounds are inclusive: for the income year 2022 they are "202101" and "202112".
    const std::string from = previous + "01", to = previous + "12";

    // The previous year's rows of every payee are read in one pass per table: the same rows the
    // per-payee statements would read, without a statement per payee and table.
    if (!DoArchiveWages(from, to, archive.year) || !DoArchiveLabors(from, to, archive.year)) return false;

    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    if (!register_) throw ServiceError("创建纳税人管理接口失败！");
    ComPtr<INsrItems> normal;
    register_->GetNormalNsrItems(normal);
    const int count = normal ? normal->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        Advance(view, i, count);
        ComPtr<INsrItem> payee;
        normal->GetItem(i, payee);
        if (!payee) continue;
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        if (!DoArchiveNsr(payee.get(), archive, item)) return false;
        if (item) items->AddItem(item.get());
    }
    return true;
}

bool TQWT_YKYJ_Jcfy6wManager::DoArchiveNsr(INsrItem* payee, const Jcfy6wArchive& archive,
                                           ComPtr<IQWT_YKYJ_Jcfy6wItem>& item) {
    // Failing a test is not an error: the method returns true with a null item, and the caller
    // goes on to the next payee. The payee's own fields are tested before the gathered facts.
    item = nullptr;
    if (payee->GetNSRZT() != 0) return true;
    if (!archive.otherType.empty() && intToStr(payee->GetRZSGLX()) == archive.otherType) return true;
    if (payee->GetSFKCJCFY() == archive.noValue) return true;
    // Compares months as yyyyMM text against January of the income year. For 2022, a date of 31
    // January 2022 gives "202201" and passes, while 1 February gives "202202" and is left out.
    if (formatDateTime("yyyyMM", payee->GetRZSGRQ()) > archive.incomeYear + "01") return true;

    std::string nsrid;
    payee->GetNSRID(nsrid);
    auto found = archive.year.find(nsrid);
    if (found == archive.year.end()) return true;  // neither wages nor continuous labour
    const Jcfy6wYearFacts& facts = found->second;
    // Exactly one kind of income is required. An entry exists only once a row was read, which sets
    // one of the flags, so equal flags here mean the payee had both.
    if (facts.hasWages == facts.hasLabours) return true;
    // An income equal to the limit still passes. The limit is written in Currency's raw scale, not
    // in whole units.
    if (facts.income > Currency::fromRaw(600000000)) return true;
    // All twelve month bits must be set, January being bit 0. A year without June, bit 5, gives
    // 0x0FDF and is left out.
    if (facts.months != 0x0FFF) return true;  // a month without a record

    auto candidate = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    candidate->SetNSRID(nsrid);
    candidate->SetSFKC(1);
    item = candidate;
    return true;
}

namespace {

// Adds the rows of a statement (SDYF, SRE, NSRID) to the payees' facts.
bool readYearRows(IDBQuery* query, const std::string& sql, const SqlValues& values, Jcfy6wYear& year, bool wages,
                  std::string& reason) {
    if (!OpenBound(query, sql, values, reason)) return false;
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    while (!query->Eof()) {
        const std::string sdyf = TextAt(record.get(), 0);
        // The entry is created by the first row of a payee, so being in the map means having at
        // least one row. Later rows and later tables add to the same entry.
        Jcfy6wYearFacts& facts = year[TextAt(record.get(), 2)];
        (wages ? facts.hasWages : facts.hasLabours) = true;
        long long month = 0;
        // Characters 5 and 6 are the month: "202103" gives 3 and sets bit 2, 0x0004. A value
        // without a usable month sets no bit, yet its income and its flag still count.
        if (sdyf.size() >= 6 && tryParseInt(sdyf.substr(4, 2), month) && month >= 1 && month <= 12)
            facts.months |= static_cast<std::uint16_t>(1u << (month - 1));
        // Several rows in one month all add to the income, although the month's bit is set only
        // once.
        facts.income += AmountAt(record.get(), 1);
        query->Next();
    }
    return true;
}

// The query kept for shared use by the global-variables service, closed on every way out.
class SharedQuery {
public:
    // Takes the shared query when there is one and otherwise a new one. Since the shared one may
    // be the same object for every holder, two holders should not be alive at once; the two
    // reading methods run one after the other and each releases its own.
    SharedQuery() {
        query_ = GetGlobalDBQuery();
        if (!query_) CalcDB()->NewQuery(0, query_);
        if (!query_) throw ServiceError("创建数据库查询接口失败！");
    }
    ~SharedQuery() { query_->Close(); }
    // A copy would close the same query a second time, possibly while the original is still
    // reading.
    SharedQuery(const SharedQuery&) = delete;
    SharedQuery& operator=(const SharedQuery&) = delete;
    IDBQuery* get() const { return query_.get(); }

private:
    ComPtr<IDBQuery> query_;
};

// The detail tables of the wage-type items, in the order the list has always read them.
std::vector<std::string> wageTables() {
    using K = CalcItemKind;
    // Every table named here is summed into the same facts, so adding a kind whose detail table is
    // already read would count its income twice.
    std::vector<std::string> tables;
    for (K kind : {K::Wage, K::QNJ, K::NTBC, K::NJLQ, K::JCLDHTYCXBC, K::YQFZRSR, K::DWDJXZGSF, K::TQTX, K::GQJL,
                   K::SSDYXSYYLJ})
        tables.push_back(DetailTableOf(kind));
    return tables;
}

}  // namespace

bool TQWT_YKYJ_Jcfy6wManager::DoArchiveWages(const std::string& from, const std::string& to, Jcfy6wYear& year) {
    CalcDB();  // the tables ensured
    SharedQuery query;
    const SqlValues values{std::int64_t{CurrentAgentId()}, from, to};
    for (const auto& table : wageTables()) {
        // A placeholder cannot stand for a table name, so the name is joined into the text while
        // the agent and the months stay bound values.
        const std::string sql =
            "SELECT SDYF, SRE, NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF >= ? AND SDYF <= ?";
        std::string reason;
        if (!readYearRows(query.get(), sql, values, year, true, reason)) {
            LogError(Format("TQWT_YKYJ_Jcfy6wManager.DoArchiveWages执行SQL【%s】失败，原因：%s。", sql, reason));
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            return false;
        }
        // Closed before the next table's statement is opened on the same query.
        query.get()->Close();
    }
    return true;
}

bool TQWT_YKYJ_Jcfy6wManager::DoArchiveLabors(const std::string& from, const std::string& to, Jcfy6wYear& year) {
    CalcDB();
    SharedQuery query;
    const auto codes = ContinuousLabourCodes();
    const std::string sql = "SELECT SDYF, SRE, NSRID FROM " + DetailTableOf(CalcItemKind::Labor) +
                            " WHERE KJYWRID = ? AND SDXM IN (?, ?, ?) AND SDYF >= ? AND SDYF <= ?";
    std::string reason;
    // The values follow the placeholders: agent, three item codes, first month, last month. The
    // false marks these rows as labour income, which DoArchiveNsr weighs against wages.
    if (!readYearRows(query.get(), sql, {std::int64_t{CurrentAgentId()}, codes[0], codes[1], codes[2], from, to},
                      year, false, reason)) {
        LogError(Format("TQWT_YKYJ_Jcfy6wManager.DoArchiveLabors执行SQL【%s】失败，原因：%s。", sql, reason));
        errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
        return false;
    }
    return true;
}

// ---- the previous year's declarations -------------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::PreYearHasMatchedData(bool& matched, IProgressView* progress) {
    TraceScope trace(TagOf("PreYearHasMatchedData"));
    // Reset first, so an early return or an exception leaves the answer at false.
    matched = false;
    try {
        auto view = ViewOr(progress);
        ProgressWindow window(view.get(), "正在处理中，请稍候...");
        ComPtr<IYKYJDeclareManager> declare;
        makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
        if (!declare) throw ServiceError("创建申报管理接口失败！");
        const std::string previous = PreviousYear(IncomeYear());
        for (int month = 1; month <= 12; ++month) {
            Advance(view.get(), month, 12);
            ComPtr<IQWT_DeclareInfo> info;
            declare->LoadData(previous + Format("%.2d", month), info);
            // One month without a declaration, or with a count of zero in it, settles the answer.
            // The return value is 0 because "not matched" is a valid result and not a failure.
            if (!info || info->GetSBRC() == 0) return 0;
        }
        // Reached only after all twelve months have passed; for the income year 2022 these are
        // "202101" to "202112".
        matched = true;
        return 0;
    } catch (const std::exception& e) {
        return Caught("PreYearHasMatchedData", e);
    }
}

// ---- the service unit -------------------------------------------------------------------------

namespace {

// Registration takes the address of this descriptor, so it is a namespace-level constant and not a
// local of the register function.
const ServiceClass Jcfy6wManagerClass{"TQWT_YKYJ_Jcfy6wManager", &createInstanceOf<TQWT_YKYJ_Jcfy6wManager>};

void RegisterJcfy6wManagerClass() { RegisterServiceClass<IQWT_YKYJ_Jcfy6wManager>(&Jcfy6wManagerClass); }
void UnregisterJcfy6wManagerClass() { UnregisterServiceClass<IQWT_YKYJ_Jcfy6wManager>(); }

}  // namespace

// Only hands over the pair of functions; the class is registered when the receiver of the pair
// calls the first one.
void AddJcfy6wUnits(AddUnit add) { add({&RegisterJcfy6wManagerClass, &UnregisterJcfy6wManagerClass}); }

}  // namespace qwt::wagetax
