/*
 * Describes the stored row of each income type in one table, built on first use, and derives from
 * it the INSERT, UPDATE and DELETE texts with their bound values and the reading back of a type's
 * own columns. A caller takes a layout from LayoutOf and passes it along with a record; the
 * layout's column list sets the order of names, marks and values alike. Values are read through
 * the record class's property table, whose places are cached per layout and class. These caches go
 * by a layout's address, which the shared table keeps for the whole run. A missing record,
 * property or payee raises std::runtime_error while a statement is built.
 */
#include "nonres/core/managers/layouts.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>
#include <stdexcept>
#include <variant>

#include "kernel/bo/businessobject.h"
#include "kernel/rules/itemrules.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/records/annualbonus.h"
#include "nonres/core/records/labour.h"
#include "nonres/core/records/nonlabour.h"
#include "nonres/core/records/pension.h"
#include "nonres/core/records/taxitem_once.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/schema.h"

namespace qwt::nonres {

namespace {

using SK = StoredKind;

// The key and the head every labour-type row begins with.
std::vector<StoredColumn> layoutHeadColumns() {
    // These eight come first in a labour row, and makeLayouts counts on that number when it
    // inserts a column by position.
    return {{"KJYWRID", "KJYWRID", SK::Integer}, {"NSRID", "NSRID", SK::Text}, {"QSRQ", "QSRQ", SK::Date},
            {"ZZRQ", "ZZRQ", SK::Date},          {"SDYF", "SDYF", SK::Text},   {"SDXM", "SDXM", SK::Text},
            {"KJYF", "KJYF", SK::Text},          {"SJLY", "SJLY", SK::Integer}};
}

// Fits only a column whose property has the same name. The pointer itself is kept, so the name
// must be a literal or outlive the layout.
StoredColumn layoutAmount(const char* name) { return {name, name, SK::Amount}; }

// Appends the named amounts; "JZLX" is an integer and "BZ", "WYID", "SYGS" are texts.
void appendColumns(std::vector<StoredColumn>& to, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::string n = name;
        // A name not tested here becomes an amount without any warning, so a new integer or text
        // column has to be added to these tests, or storedBound would turn its value into
        // Currency.
        if (n == "JZLX" || n == "GDYFS" || n == "SFTGCCYZPZ")
            to.push_back({name, name, SK::Integer});
        else if (n == "BZ" || n == "WYID" || n == "SYGS")
            to.push_back({name, name, SK::Text});
        else
            to.push_back(layoutAmount(name));
    }
}

// The labour-type columns from SRE to SSKCS, and from SQKCXMHJ to BZ.
constexpr std::initializer_list<const char*> kLabourIncome = {"SRE", "MSSD", "JCFY", "QT", "SSKCS"};
constexpr std::initializer_list<const char*> kLabourTax = {
    "SQKCXMHJ", "SREHS", "SJJZE", "JZLX", "ZYKCDJZE", "MSXMHJ", "KCJJCXMHJ", "YNSSDE",
    "SL",       "YNSE",  "JMSE",  "YINGKJSE", "YKJSE", "YBTSE", "BZ"};
// The non-labour columns from SQKCXMHJ to YBTSE.
constexpr std::initializer_list<const char*> kNonLabourTax = {
    "SQKCXMHJ", "SREHS", "SJJZE", "JZLX", "ZYKCDJZE", "MSXMHJ", "KCJJCXMHJ", "YNSSDE",
    "SL",       "YNSE",  "JMSE",  "YINGKJSE", "YKJSE", "YBTSE"};

// With nothing given after SSKCS, the head takes places 0 to 7, the income columns 8 to 12, and
// SQKCXMHJ stands at 13. With three names given, as for M::GPQQXQSR, SQKCXMHJ moves to 16.
std::vector<StoredColumn> labourColumns(std::initializer_list<const char*> afterSskcs,
                                 std::initializer_list<const char*> afterBz) {
    auto columns = layoutHeadColumns();
    appendColumns(columns, kLabourIncome);
    appendColumns(columns, afterSskcs);
    appendColumns(columns, kLabourTax);
    appendColumns(columns, afterBz);
    return columns;
}

// WYID opens the row here, while a labour type names it among its trailing columns. BZ is not in
// the shared tax list either, so a non-labour type has to name it in afterYbtse.
std::vector<StoredColumn> nonLabourColumns(std::initializer_list<const char*> afterJcfy,
                                    std::initializer_list<const char*> afterYbtse) {
    std::vector<StoredColumn> columns{{"WYID", "WYID", SK::Text}};
    for (const auto& c : layoutHeadColumns()) columns.push_back(c);
    appendColumns(columns, {"SRE", "MSSD", "JCFY"});
    appendColumns(columns, afterJcfy);
    appendColumns(columns, kNonLabourTax);
    appendColumns(columns, afterYbtse);
    return columns;
}

// Gives the making of every record class one plain signature, so that a layout can hold it as a
// function pointer.
template <class Record>
ComPtr<IQWT_FJM_TaxItem> newLayoutRecord() {
    return makeCom<Record>();
}

// Asks for the interface and not the class; a null item or a record without the interface answers
// false.
template <class Interface>
bool isLayoutRecord(IQWT_FJM_TaxItem* item) {
    return item && queryAs<Interface>(item);
}

// The class that makes the type's records and the interface that tells them.
struct RecordClass {
    ComPtr<IQWT_FJM_TaxItem> (*make)();
    bool (*is)(IQWT_FJM_TaxItem*);
};

// The two arguments have to belong together: if the records made by Record did not answer to
// Interface, the typed manager would refuse the very records it had made.
template <class Record, class Interface>
constexpr RecordClass recordClass() {
    return {&newLayoutRecord<Record>, &isLayoutRecord<Interface>};
}

// Both labour tables are fixed here; the repeat check and the row identity differ among the labour
// types and are therefore passed in.
NonresItemLayout labourLayout(ManagerKind kind, RecordClass record, const char* className, const char* columnFile,
                              const char* templateName, bool checkRepeat, RowIdentity identity,
                              std::vector<StoredColumn> columns) {
    return {kind,       record.make,  record.is,   className, kLabourTable, kLabourBackupTable,
            columnFile, templateName, checkRepeat, identity,  std::move(columns)};
}

// The non-labour types share one row identity and take no repeat check, so neither is a parameter.
NonresItemLayout nonLabourLayout(ManagerKind kind, RecordClass record, const char* className, const char* columnFile,
                                 const char* templateName, std::vector<StoredColumn> columns) {
    return {kind,       record.make,  record.is, className, kNonLabourTable,       kNonLabourBackupTable,
            columnFile, templateName, false,     RowIdentity::NonLabour, std::move(columns)};
}

// The position of an entry must equal the number of its ManagerKind, because LayoutOf and the
// INSERT texts use the kind as an index. An entry out of place would give a manager another type's
// table and columns, and nothing here would notice.
std::array<NonresItemLayout, ManagerKindCount> makeLayouts() {
    using M = ManagerKind;
    const std::initializer_list<const char*> wageDays = {"WYID", "SYGS", "JNTS", "JWTS", "JNZF", "JWZF"};
    // GZNX belongs in the middle of the row: 8 head columns and 5 income columns make 13, so
    // begin() + 13 puts it right after SSKCS and before SQKCXMHJ. A column added to the head or to
    // the income list shifts this place, here and for the pension below.
    auto gznx = labourColumns({}, {"WYID"});
    // Years of service of the compensation are the record's SJGZNXS.
    gznx.insert(gznx.begin() + 13, {"GZNX", "SJGZNXS", SK::Amount});
    auto pension = labourColumns({}, {"WYID"});
    // The same column, but as ZeroAmount: the row gets 0.00 and the record is not asked, so its
    // class needs no property of that name.
    pension.insert(pension.begin() + 13, {"GZNX", "GZNX", SK::ZeroAmount});
    return {{
        labourLayout(M::WJRZCGZXJ, recordClass<TQWT_FJM_TaxItemWJRZCGZXJ, IQWT_FJM_TaxItemWJRZCGZXJ>(), "TQWT_FJM_TaxItemManagerWJRZCGZXJ", "QWT_FJM_WJRZCGZXJ",
                     "无住所个人正常工资薪金所得", true, RowIdentity::Period, labourColumns({}, wageDays)),
        labourLayout(M::WJRYSYJJ, recordClass<TQWT_FJM_TaxItemWJRYSYJJ, IQWT_FJM_TaxItemWJRYSYJJ>(), "TQWT_FJM_TaxItemManagerWJRYSYJJ", "QWT_FJM_WJRYSYJJMXB", "无住所个人数月奖金",
                     true, RowIdentity::Period, labourColumns({}, wageDays)),
        labourLayout(M::JCLDHTYCXBC, recordClass<TQWT_FJM_TaxItemJCLDHTYCXBC, IQWT_FJM_TaxItemJCLDHTYCXBC>(), "TQWT_FJM_TaxItemManagerJCLDHTYCXBC", "QWT_FJM_JCLDHTYCXBC",
                     "非居民解除劳动合同一次性补偿金", true, RowIdentity::Period, gznx),
        labourLayout(M::GPQQXQSR, recordClass<TQWT_FJM_TaxItemGPQQXQSR, IQWT_FJM_TaxItemGPQQXQSR>(), "TQWT_FJM_TaxItemManagerGPQQXQSR", "QWT_FJM_GPQQXQSR", "非居民个人股权激励收入",
                     true, RowIdentity::Period, labourColumns({"LJXQSR", "GDYFS", "BCYNSSDE"}, wageDays)),
        labourLayout(M::LWBC, recordClass<TQWT_FJM_TaxItemLWBC, IQWT_FJM_TaxItemLWBC>(), "TQWT_FJM_TaxItemManagerLWBC", "QWT_FJM_LWBCMXB", "非居民劳务报酬所得", true,
                     RowIdentity::LabourMix, labourColumns({}, {"FY", "YXKCSF", "ZYCB", "WYID", "XDJM"})),
        labourLayout(M::GCSD, recordClass<TQWT_FJM_TaxItemGCSD, IQWT_FJM_TaxItemGCSD>(), "TQWT_FJM_TaxItemManagerGCSD", "QWT_FJM_GCSD", "非居民稿酬所得", false,
                     RowIdentity::Wyid, labourColumns({}, {"FY", "WYID"})),
        labourLayout(M::TXQSYFSD, recordClass<TQWT_FJM_TaxItemTXQSYFSD, IQWT_FJM_TaxItemTXQSYFSD>(), "TQWT_FJM_TaxItemManagerTXQSYFSD", "QWT_FJM_TXQSYF", "非居民特许权使用费所得",
                     false, RowIdentity::Wyid, labourColumns({"XDSL"}, {"FY", "WYID", "XDJM"})),
        nonLabourLayout(M::LGH, recordClass<TQWT_FJM_TaxItemLGH, IQWT_FJM_TaxItemLGH>(), "TQWT_FJM_TaxItemManagerLGH", "QWT_FJM_LGH", "非居民利息股息红利所得",
                        nonLabourColumns({"XDSL"}, {"BZ", "JJBL", "XDJM"})),
        // The lease template's name follows the dictionary's name of the lease group (set by the
        // manager); this is the name it has in the dictionary.
        nonLabourLayout(M::QTCCZL, recordClass<TQWT_FJM_TaxItemCCZL, IQWT_FJM_TaxItemCCZL>(), "TQWT_FJM_TaxItemManagerQTCCZL", "QWT_FJM_CCZL", "非居民财产租赁所得",
                        nonLabourColumns({}, {"YXKCSF", "BZ"})),
        nonLabourLayout(M::CCZRSD, recordClass<TQWT_FJM_TaxItemCCZRSD, IQWT_FJM_TaxItemCCZRSD>(), "TQWT_FJM_TaxItemManagerCCZRSD", "QWT_FJM_CCZRSD", "非居民财产转让所得",
                        nonLabourColumns({"YXKCSF", "CCYZ", "TZDK"}, {"BZ", "QT", "QTHJ", "SFTGCCYZPZ"})),
        nonLabourLayout(M::ORSD, recordClass<TQWT_FJM_TaxItemORSD, IQWT_FJM_TaxItemORSD>(), "TQWT_FJM_TaxItemManagerORSD", "QWT_FJM_ORSD", "非居民偶然所得",
                        nonLabourColumns({}, {"BZ"})),
        labourLayout(M::QNJ, recordClass<TQWT_FJM_TaxItemQNJ, IQWT_FJM_TaxItemQNJ>(), "TQWT_FJM_TaxItemManagerQNJ", "QWT_FJM_QNJ", "非居民全年一次性奖金收入", true,
                     RowIdentity::Period, labourColumns({}, {"DYGZ", "DYGZJCFY", "YGZXJSDYJCFYECE", "YXKCSF", "WYID"})),
        labourLayout(M::SSDYXSYYLJ, recordClass<TQWT_FJM_TaxItemSSDYXSYYLJ, IQWT_FJM_TaxItemSSDYXSYYLJ>(), "TQWT_FJM_TaxItemManagerSSDYXSYYLJ", "QWT_FJM_SSDYXSYYLJ",
                     "非居民税收递延型商业养老金", true, RowIdentity::Period, pension),
    }};
}

const std::array<NonresItemLayout, ManagerKindCount>& allLayouts() {
    // A local static is built by the first caller, even when two threads arrive together, and does
    // not move afterwards. columnPlaces and layoutInsertSql rely on its addresses staying the
    // same.
    static const auto all = makeLayouts();
    return all;
}

// ---- values ---------------------------------------------------------------------------------

TBusinessObject& recordObject(IQWT_FJM_TaxItem* item) {
    // Turns a null item, or one without an object behind it, into an error text before a reference
    // is formed.
    if (!item || !item->GetObject()) throw std::runtime_error("记录不可用。");
    return *item->GetObject();
}

// An unknown property is an error, whereas one that cannot be read yields an empty PropValue, and
// the conversion for the column's kind decides what becomes of it.
PropValue recordProp(IQWT_FJM_TaxItem* item, const char* prop) {
    auto& object = recordObject(item);
    const PropInfo* info = object.props().find(prop);
    if (!info) throw std::runtime_error(Format("记录没有属性[%s]。", prop));
    return info->readable() ? info->get(object) : PropValue();
}

// A property's value as the column stores it.
// The text of a stored date: a month's rows share their period's two dates, so the last two texts
// made are kept (per thread) instead of formatting the same dates for every row.
const std::string& heldDateText(TDateTime date) {
    struct Held {
        bool held = false;
        double value = 0;
        std::string text;
    };
    thread_local Held last[2];
    for (const Held& h : last)
        if (h.held && h.value == date.value) return h.text;
    // For three new dates A, B and C in turn, A goes into slot 1, B moves it to slot 0, and C
    // takes the place of A while B moves to slot 0. A hit changes no slot, so age counts from when
    // a text was made.
    std::swap(last[0], last[1]);  // the older slot makes room
    last[1] = {true, date.value, dateToStr(date)};
    // The reference is to the slot, which the next new date on this thread refills, so the text
    // has to be copied before another call.
    return last[1].text;
}

// The value is the record's fresh reading: its text moves into the bound value, not copied again.
BoundValue storedBound(const StoredColumn& column, PropValue&& value) {
    switch (column.kind) {
        case SK::Integer:
            return prop_detail::fromValue<std::int64_t>(value);
        case SK::Text: {
            // Text is not converted: a number behind a text column is an error and is not written
            // out as digits.
            auto* text = std::get_if<std::string>(&value);
            if (!text) throw std::runtime_error(Format("记录的属性[%s]不是文本。", column.prop));
            return std::move(*text);
        }
        case SK::Date:
            return heldDateText(prop_detail::fromValue<TDateTime>(value));
        case SK::Amount:
        case SK::ZeroAmount:
            break;
    }
    // Only the two amount kinds leave the switch, so a new StoredKind without its own return would
    // be stored as money.
    return StoredMoney(prop_detail::fromValue<Currency>(value));
}

// The zero kind is settled before the record is touched, since its property need not exist.
BoundValue layoutBound(IQWT_FJM_TaxItem* item, const StoredColumn& column) {
    if (column.kind == SK::ZeroAmount) return StoredMoney(Currency());
    return storedBound(column, recordProp(item, column.prop));
}

// The places of a layout's columns in a record class's property table (-1: the class lacks the
// property), found once per layout and class: an INSERT of a long list looks no name up per value.
// The tables are the classes' own, alive as long as the program.
const std::vector<int>& columnPlaces(const NonresItemLayout& layout, const PropTable& table) {
    // A list's records mostly share their class: the last pair asked on this thread is kept.
    struct Last {
        const NonresItemLayout* layout = nullptr;
        const PropTable* table = nullptr;
        const std::vector<int>* places = nullptr;
    };
    thread_local Last last;
    // Spares the lock and the map search for a run of records of one class. The vector can be read
    // unlocked because it is filled under the lock before its pointer is kept, and is not changed
    // later.
    if (last.layout == &layout && last.table == &table) return *last.places;
    static std::mutex lock;
    // The keys are addresses, so a layout passed in must stay in place and unchanged for the rest
    // of the run, as the entries of allLayouts do.
    static std::map<std::pair<const NonresItemLayout*, const PropTable*>, std::vector<int>> known;
    const std::lock_guard<std::mutex> guard(lock);
    auto [at, made] = known.try_emplace({&layout, &table});
    if (made) {
        at->second.reserve(layout.columns.size());
        // A missing property is noted as -1 and not raised here, because a ZeroAmount column may
        // well lack one.
        for (const auto& c : layout.columns) at->second.push_back(table.indexOf(c.prop));
    }
    last = {&layout, &table, &at->second};
    return at->second;  // a map's entries stay where they are
}

// The names asked for come from the key lists in this unit, so a miss means that a layout does not
// store a column its identity needs, such as WYID for kWyidKey. That is a mistake in the
// description, not in the record, hence std::logic_error.
const StoredColumn& storedColumnOf(const NonresItemLayout& layout, std::string_view name) {
    for (const auto& c : layout.columns)
        if (name == c.column) return c;
    throw std::logic_error("no stored column " + std::string(name));
}

// Adds one condition and one value per name, in step, so marks and values stay paired. The search
// for WHERE lets it carry on a condition already begun: after " WHERE NSRID=?" the first name is
// joined with AND.
void addKeyColumns(SaveStatement& s, const NonresItemLayout& layout, IQWT_FJM_TaxItem* item,
                   const std::vector<const char*>& names) {
    for (const char* name : names) {
        s.sql += s.sql.find(" WHERE ") == std::string::npos ? " WHERE " : " AND ";
        s.sql += std::string(name) + "=?";
        s.values.push_back(layoutBound(item, storedColumnOf(layout, name)));
    }
}

// Tells which columns an UPDATE leaves out of SET. WYID is left out for every layout, as it
// identifies the row and is not to be rewritten.
bool isLayoutKeyColumn(const NonresItemLayout& layout, std::string_view column) {
    if (column == "WYID") return true;
    if (layout.identity == RowIdentity::NonLabour) return false;  // its UPDATE writes the key too
    for (const char* key : {"KJYWRID", "NSRID", "QSRQ", "ZZRQ", "SDYF", "SDXM"})
        if (column == key) return true;
    return false;
}

// General and other labour remuneration may have several rows per payee and month.
bool labourByWyid(IQWT_FJM_TaxItem* item) {
    std::string sdxm;
    item->GetSDXM(sdxm);
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM});
}

// Not the opposite of labourByWyid: a code outside all four answers false to both, and then the
// DELETE goes by WYID and the UPDATE by period.
bool labourByPeriod(IQWT_FJM_TaxItem* item) {
    std::string sdxm;
    item->GetSDXM(sdxm);
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM});
}

const std::vector<const char*> kPeriodKey = {"KJYWRID", "NSRID", "QSRQ", "ZZRQ", "SDYF", "SDXM"};
const std::vector<const char*> kWyidKey = {"KJYWRID", "NSRID", "SDYF", "SDXM", "WYID"};

// The columns that find the record's row; the non-labour UPDATE checks the payee's id before them.
std::vector<const char*> rowKeyColumns(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item, bool update) {
    switch (layout.identity) {
        case RowIdentity::Period:
            return kPeriodKey;
        case RowIdentity::Wyid:
            return kWyidKey;
        case RowIdentity::LabourMix:
            if (!update) return labourByPeriod(item) ? kPeriodKey : kWyidKey;
            // For item 0401 the UPDATE has seven conditions, the six of the period and WYID, while
            // its DELETE has the five of kWyidKey, without the two dates. For 0402 both use the
            // six period columns.
            if (labourByWyid(item)) {
                auto key = kPeriodKey;
                key.push_back("WYID");
                return key;
            }
            return kPeriodKey;
        case RowIdentity::NonLabour:
            // UpdateStatement has already written the NSRID condition, so an UPDATE ends up with
            // five conditions and a DELETE with one.
            return update ? std::vector<const char*>{"SDYF", "SDXM", "KJYWRID", "WYID"} : std::vector<const char*>{"WYID"};
    }
    // A new RowIdentity needs its own case above: an empty list adds no WHERE, and the statement
    // would then apply to the whole table.
    return {};
}

// Columns A and B give "(A,B) VALUES(?,?)", so there are as many marks as the values
// FillInsertStatement binds.
std::string writeLayoutInsert(const NonresItemLayout& layout) {
    std::string names, marks;
    for (const auto& c : layout.columns) {
        names += (names.empty() ? "" : ",") + std::string(c.column);
        marks += marks.empty() ? "?" : ",?";
    }
    return "INSERT INTO " + std::string(layout.table) + " (" + names + ") VALUES(" + marks + ")";
}

// The INSERT of each shipped layout, written once: a save of many records writes it for each.
// Into out, whose room a list save keeps from record to record.
void layoutInsertSql(const NonresItemLayout& layout, std::string& out) {
    static const auto texts = [] {
        std::array<std::string, ManagerKindCount> all;
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = writeLayoutInsert(allLayouts()[i]);
        return all;
    }();
    const auto at = static_cast<std::size_t>(layout.kind);
    // The address tells a shared layout from a copy or one made by a caller. Such a layout may
    // have other columns under the same kind, so its text is written afresh.
    if (at < texts.size() && &allLayouts()[at] == &layout)
        out.assign(texts[at]);
    else
        out = writeLayoutInsert(layout);
}

}  // namespace

// A number past the last kind raises std::out_of_range from at().
const NonresItemLayout& LayoutOf(ManagerKind kind) { return allLayouts().at(static_cast<std::size_t>(kind)); }

// The text is set last: when a value throws, s is left with some values and no text, and the
// caller has to discard it. Clearing instead of replacing s keeps its buffers for the next record.
void FillInsertStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item, SaveStatement& s) {
    s.sql.clear();
    s.values.clear();
    auto& object = recordObject(item);
    const std::vector<int>& places = columnPlaces(layout, object.props());
    s.values.reserve(layout.columns.size());
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        const StoredColumn& c = layout.columns[i];
        // Has to come before the test of the place, which would refuse a class without this
        // property.
        if (c.kind == SK::ZeroAmount) {
            s.values.push_back(StoredMoney(Currency()));
            continue;
        }
        if (places[i] < 0) throw std::runtime_error(Format("记录没有属性[%s]。", c.prop));
        const PropInfo& info = object.props().at(places[i]);
        // An amount with a typed read is bound from it, without a value made and read back.
        if (c.kind == SK::Amount && info.amount) {
            s.values.push_back(StoredMoney(info.amount(object)));
            continue;
        }
        s.values.push_back(storedBound(c, info.readable() ? info.get(object) : PropValue()));
    }
    layoutInsertSql(layout, s.sql);
}

SaveStatement InsertStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item) {
    SaveStatement s;
    FillInsertStatement(layout, item, s);
    return s;
}

// Values must be added in the order of the marks: first those of SET in column order, then the
// payee's id for a non-labour type, then the row key. A value added out of turn would be bound to
// another column.
SaveStatement UpdateStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item) {
    SaveStatement s;
    std::string sets;
    for (const auto& c : layout.columns) {
        if (isLayoutKeyColumn(layout, c.column)) continue;
        sets += (sets.empty() ? "" : ", ") + std::string(c.column) + "=?";
        s.values.push_back(layoutBound(item, c));
    }
    s.sql = "UPDATE " + std::string(layout.table) + " SET " + sets;
    if (layout.identity == RowIdentity::NonLabour) {
        // The row of the payee the record stands for: the payee record's id, not the stored copy.
        ComPtr<INsrItem> payee;
        item->GetNsr(payee);
        // Without the payee the NSRID condition cannot be formed, so the update is given up and
        // not run on the remaining conditions.
        if (!payee) throw std::runtime_error("记录没有对应的纳税人信息。");
        std::string nsrid;
        payee->GetNSRID(nsrid);
        s.sql += " WHERE NSRID=?";
        s.values.emplace_back(nsrid);
    }
    addKeyColumns(s, layout, item, rowKeyColumns(layout, item, true));
    return s;
}

// Needs no payee, unlike the UPDATE: the key columns come from the record alone.
SaveStatement DeleteStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item) {
    SaveStatement s;
    s.sql = "DELETE FROM " + std::string(layout.table);
    addKeyColumns(s, layout, item, rowKeyColumns(layout, item, false));
    return s;
}

// XDJM is listed although only some layouts write it, so ReadOwnColumn passes it over for those as
// well.
bool IsCommonStoredColumn(const std::string& column) {
    static const char* const common[] = {"KJYWRID", "NSRID",  "QSRQ",     "ZZRQ",  "SDYF",   "SDXM",     "KJYF",
                                         "SJLY",    "SRE",    "MSSD",     "JCFY",  "QT",     "SSKCS",    "SQKCXMHJ",
                                         "SREHS",   "SJJZE",  "JZLX",     "ZYKCDJZE", "MSXMHJ", "KCJJCXMHJ",
                                         "YNSSDE",  "SL",     "YNSE",     "JMSE",  "XDJM",   "YINGKJSE", "YKJSE",
                                         "YBTSE",   "BZ"};
    for (const char* c : common)
        if (column == c) return true;
    return sameText(column, "WYID");
}

// In a row of M::JCLDHTYCXBC a GZNX of 5.00 goes into the property SJGZNXS; in a pension row the
// same column is skipped, because there it is a ZeroAmount.
void ReadOwnColumn(const NonresItemLayout& layout, const std::string& column, IDBValue* value,
                   IQWT_FJM_TaxItem* item) {
    if (IsCommonStoredColumn(column)) return;
    for (const auto& c : layout.columns) {
        if (column != c.column || c.kind == SK::ZeroAmount) continue;
        auto& object = recordObject(item);
        const PropInfo* prop = object.props().find(c.prop);
        // Reading is more lenient than writing: a property that is absent or read-only is passed
        // over, whereas an INSERT raises an error for an absent one.
        if (!prop || !prop->writable()) return;
        switch (c.kind) {
            case SK::Integer:
                prop->set(object, static_cast<std::int64_t>(StoredInteger(value)));
                break;
            case SK::Text:
                prop->set(object, StoredText(value));
                break;
            case SK::Date: {
                TDateTime date;
                // When StoredDate yields no date, the property keeps the value it had. The dates
                // in the present layouts, QSRQ and ZZRQ, are both common columns and do not get
                // this far.
                if (StoredDate(value, date)) prop->set(object, date);
                break;
            }
            case SK::Amount:
            // Already skipped at the head of the loop; the label only completes the switch.
            case SK::ZeroAmount:
                prop->set(object, StoredAmount(value));
                break;
        }
        return;
    }
}

}  // namespace qwt::nonres
