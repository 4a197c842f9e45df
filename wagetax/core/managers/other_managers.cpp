// The six separately taxed items' managers: one manager over a description of its item.
#include "wagetax/core/managers/other_managers.h"
#include "wagetax/core/managers/storedvalues.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_others.h"

namespace qwt::wagetax {

// Named, so that nothing here meets the helpers of the sources compiled in one batch with this one.
namespace other_items {
namespace {

// ---- the items ------------------------------------------------------------------------------------

template <class Record>
ComPtr<IQWT_YKYJ_BQQTKC> deductionsOf(IQWT_YKYJ_TaxItem* item) {
    // Stays empty when the item lacks the Record interface. readField takes that as a record of
    // another item and skips it, while need() raises when a statement wants the part.
    ComPtr<IQWT_YKYJ_BQQTKC> out;
    if (auto record = queryAs<Record>(item)) record->GetBQQTKC(out);
    return out;
}

// Each instance is a plain function, so its address fits the description tables below. Interface
// names the base through which the new object is converted to IQWT_YKYJ_TaxItem.
template <class Record, class Interface>
ComPtr<IQWT_YKYJ_TaxItem> newRecord() {
    auto record = makeCom<Record>();
    return ComPtr<IQWT_YKYJ_TaxItem>(static_cast<Interface*>(record.get()));
}

// The descriptions are filled by position. The table names and the three flags sit side by side
// with equal types, so swapping two of them still compiles; keep to the order of OtherItemFacts.
// This is the one item whose third table name differs from its first.
const OtherItemFacts kTerminationFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemJCLDHTYCXBC>,
    &newRecord<TQWT_YKYJ_TaxItemJCLDHTYCXBC, IQWT_YKYJ_TaxItemJCLDHTYCXBC>,
    &ISDXMCodeDict::Get0108DM,
    &ISDXMCodeDict::Get0108MC,
    "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_JCLDHTYCXBCBBG",
    "QWT_YKYJ_JCLDHTYCXBC",
    "QWT_YKYJ_JCLDHTYCXBCJSB",
    OtherItemShape::Deductions,
    OtherPayeeRule::EmployeesOnly,
    true,
    true,
    false,
    "解除劳动合同一次性补偿。",
    "传入的税收对象不支持解除劳动合同一次补偿金接口。",
};

// Has a shape of its own because it stores YearNum instead of NJ, SYJKBX and SYYLBX, and takes its
// JCFY from the record rather than from the deductions.
const OtherItemFacts kEarlyRetirementFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemTQTX>,
    &newRecord<TQWT_YKYJ_TaxItemTQTX, IQWT_YKYJ_TaxItemTQTX>,
    &ISDXMCodeDict::Get0111DM,
    &ISDXMCodeDict::Get0111MC,
    "QWT_YKYJ_TQTXMXB",
    "QWT_YKYJ_TQTXMXBBG",
    "QWT_YKYJ_TQTXMXB",
    "QWT_YKYJ_TQTXJSB",
    OtherItemShape::EarlyRetirement,
    OtherPayeeRule::EmployeesOnly,
    true,
    true,
    false,
    "提前退休一次性补偿。",
    "传入的税收对象不支持提前退休一次性补贴接口。",
};

// Shares the Deductions shape with the termination item, so a change to that shape's columns
// alters the statements of both tables.
const OtherItemFacts kEnterpriseHeadFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemYQFZRSR>,
    &newRecord<TQWT_YKYJ_TaxItemYQFZRSR, IQWT_YKYJ_TaxItemYQFZRSR>,
    &ISDXMCodeDict::Get0112DM,
    &ISDXMCodeDict::Get0112MC,
    "QWT_YKYJ_YQFZRSRMXB",
    "QWT_YKYJ_YQFZRSRMXBBG",
    "QWT_YKYJ_YQFZRSRMXB",
    "QWT_YKYJ_YQFZRSRJSB",
    OtherItemShape::Deductions,
    OtherPayeeRule::EmployeesOnly,
    true,
    true,
    true,
    "央企负责人收入。",
    "传入的税收对象不支持央企负责人收入接口。",
};

// The Plain shape writes neither JCFY nor the separate NJ, SYJKBX and SYYLBX amounts.
const OtherItemFacts kHousingFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemDWDJXZGSF>,
    &newRecord<TQWT_YKYJ_TaxItemDWDJXZGSF, IQWT_YKYJ_TaxItemDWDJXZGSF>,
    &ISDXMCodeDict::Get0113DM,
    &ISDXMCodeDict::Get0113MC,
    "QWT_YKYJ_DWDJXZGSFMXB",
    "QWT_YKYJ_DWDJXZGSFMXBBG",
    "QWT_YKYJ_DWDJXZGSFMXB",
    "QWT_YKYJ_DWDJXZGSFJSB",
    OtherItemShape::Plain,
    OtherPayeeRule::EmployeesOnly,
    false,
    false,
    false,
    "[单位低价向职工售房]接口不支持。",
    "传入的税收对象不支持[单位低价向职工售房]接口。",
};

// The one item that stores FTYFS, for which NTBC's DoSetTextByColumn has a rule of its own.
const OtherItemFacts kInternalRetirementFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemNTBC>,
    &newRecord<TQWT_YKYJ_TaxItemNTBC, IQWT_YKYJ_TaxItemNTBC>,
    &ISDXMCodeDict::Get0107DM,
    &ISDXMCodeDict::Get0107MC,
    "QWT_YKYJ_NTBCMXB",
    "QWT_YKYJ_NTBCMXBBG",
    "QWT_YKYJ_NTBCMXB",
    "QWT_YKYJ_NTBCJSB",
    OtherItemShape::InternalRetirement,
    OtherPayeeRule::EmployeesOnly,
    false,
    false,
    false,
    "[内退补偿]接口不支持。",
    "传入的税收对象不支持[内退补偿]接口。",
};

// The one item with the NoInterns rule. The refusal text in DoFilterNsr names this item outright,
// so giving the rule to another item means changing that text too.
const OtherItemFacts kPensionFacts = {
    &deductionsOf<IQWT_YKYJ_TaxItemSSDYXSYYLJ>,
    &newRecord<TQWT_YKYJ_TaxItemSSDYXSYYLJ, IQWT_YKYJ_TaxItemSSDYXSYYLJ>,
    &ISDXMCodeDict::Get0114DM,
    &ISDXMCodeDict::Get0114MC,
    "QWT_YKYJ_SSDYXSYYLJMXB",
    "QWT_YKYJ_SSDYXSYYLJMXBBG",
    "QWT_YKYJ_SSDYXSYYLJMXB",
    "QWT_YKYJ_SSDYXSYYLJJSB",
    OtherItemShape::Plain,
    OtherPayeeRule::NoInterns,
    false,
    false,
    true,
    "[税收递延型商业养老金]接口不支持。",
    "传入的税收对象不支持[税收递延型商业养老金]接口。",
};

// ---- the columns ----------------------------------------------------------------------------------

// Every column a record of the six is written to or read from.
enum Column : int {
    // The values serve as indexes into kColumnNames and as bit positions in readColumns, so the
    // order must match the names. There are 25 columns; the 32-bit mask leaves room for seven
    // more. New ones go before kColumnCount.
    KJYWRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SJLY, SRE, MSSD, NJ, SYJKBX, SYYLBX, QT, QTJE, BQQTKCHJ, KCJJCHJ,
    ZYKCDJZE, JMSE, YKJSE, GXBZ, BZ, JCFY, YearNum, FTYFS, WYID, kColumnCount
};

// The array size is fixed by the enum, so a forgotten name does not stop the build: it leaves a
// null pointer at the end, which columnsByName would then turn into a std::string.
constexpr const char* kColumnNames[kColumnCount] = {
    "KJYWRID", "QSRQ",     "ZZRQ",    "SDYF", "SDXM",     "KJYF", "SJLY", "SRE",  "MSSD",
    "NJ",      "SYJKBX",   "SYYLBX",  "QT",   "QTJE",     "BQQTKCHJ", "KCJJCHJ", "ZYKCDJZE",
    "JMSE",    "YKJSE",    "GXBZ",    "BZ",   "JCFY",     "YearNum",  "FTYFS",   "WYID",
};

// What an INSERT writes after agent, payee, period, month and code, and what an UPDATE sets, in
// the order the tables have always been written.
const std::vector<Column>& writtenColumns(OtherItemShape shape) {
    // These 17 columns give an INSERT of 23 values with the six fixed ones, and an UPDATE of 21
    // with the four of its key.
    static const std::vector<Column> deductions = {KJYF, SJLY,     SRE,     MSSD,     NJ,   SYJKBX, SYYLBX, QT, QTJE,
                                                   BQQTKCHJ, KCJJCHJ, ZYKCDJZE, JMSE, YKJSE, GXBZ, BZ,     JCFY};
    static const std::vector<Column> early = {KJYF,    SJLY,     SRE,  MSSD,  YearNum, QT, QTJE, BQQTKCHJ,
                                              KCJJCHJ, ZYKCDJZE, JMSE, YKJSE, GXBZ,    BZ, JCFY};
    // The names are written out from these lists, so the order here differs between shapes without
    // harm; text and values are taken from the same list.
    static const std::vector<Column> plain = {KJYF,     SJLY, SRE,   MSSD,    QT,   BQQTKCHJ, QTJE,
                                              ZYKCDJZE, JMSE, YKJSE, KCJJCHJ, GXBZ, BZ};
    static const std::vector<Column> internal = {KJYF,     SJLY, SRE,   FTYFS,   MSSD, QT, JCFY, BQQTKCHJ,
                                                 QTJE,     ZYKCDJZE, JMSE, YKJSE, KCJJCHJ, GXBZ, BZ};
    switch (shape) {
        case OtherItemShape::Deductions: return deductions;
        case OtherItemShape::EarlyRetirement: return early;
        case OtherItemShape::Plain: return plain;
        // Leaves the switch so that the last return serves this shape and the function has a
        // result on each path.
        case OtherItemShape::InternalRetirement: break;
    }
    return internal;
}

// SDYF is 3, for example, so its bit is 1 << 3 = 8.
constexpr std::uint32_t bit(Column c) { return 1u << c; }

// The columns a load copies into a record; the others are left to the base or ignored.
std::uint32_t readColumns(OtherItemShape shape) {
    // The totals QTJE, BQQTKCHJ and KCJJCHJ are written for all shapes but are in no read mask, so
    // a load does not put the stored totals into the record. WYID is the reverse: read for two
    // shapes and written for none.
    constexpr std::uint32_t common = bit(KJYWRID) | bit(QSRQ) | bit(ZZRQ) | bit(SDYF) | bit(KJYF) | bit(SJLY) |
                                     bit(SRE) | bit(MSSD) | bit(QT) | bit(ZYKCDJZE) | bit(JMSE) | bit(YKJSE) |
                                     bit(GXBZ) | bit(BZ);
    switch (shape) {
        case OtherItemShape::Deductions:
            return common | bit(NJ) | bit(SYJKBX) | bit(SYYLBX) | bit(JCFY) | bit(WYID);
        case OtherItemShape::EarlyRetirement: return common | bit(YearNum) | bit(JCFY) | bit(WYID);
        case OtherItemShape::Plain: return common;
        case OtherItemShape::InternalRetirement: break;
    }
    // SDXM is copied from the row for this shape alone; under the other shapes readField passes it
    // over.
    return common | bit(SDXM) | bit(FTYFS) | bit(JCFY);
}

const std::unordered_map<std::string, Column>& columnsByName() {
    // Filled once from kColumnNames, on first use. Lookup is case-sensitive, so "YearNum" must be
    // spelled just so. NSRID is not a Column and therefore is not found here.
    static const std::unordered_map<std::string, Column> all = [] {
        std::unordered_map<std::string, Column> m;
        for (int i = 0; i < kColumnCount; ++i) m.emplace(kColumnNames[i], static_cast<Column>(i));
        return m;
    }();
    return all;
}

// A record with the parts the statements read, each through its own interface.
struct RecordParts {
    // A borrowed pointer; the caller keeps the item alive while the statement is built. The three
    // parts below may be empty, and early and internal are so for a record that lacks those
    // interfaces.
    IQWT_YKYJ_TaxItem* item;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    ComPtr<IQWT_YKYJ_TaxItemTQTX> early;
    ComPtr<IQWT_YKYJ_TaxItemNTBC> internal;
};

template <class T>
T* need(const ComPtr<T>& part) {
    // Raising here stops the whole statement, so a missing part cannot end up as a zero amount in
    // the table.
    if (!part) throw std::logic_error("记录缺少所需的接口。");
    return part.get();
}

BoundValue valueOf(Column column, OtherItemShape shape, const RecordParts& r) {
    IQWT_YKYJ_TaxItem* item = r.item;
    std::string text;
    switch (column) {
        case KJYWRID: return std::int64_t{item->GetKJYWRID()};
        // Dates are bound as text, so the DELETE that compares QSRQ and ZZRQ depends on this same
        // form having been stored.
        case QSRQ: return dateToStr(item->GetQSRQ());
        case ZZRQ: return dateToStr(item->GetZZRQ());
        case SDYF: item->GetSDYF(text); return text;
        case SDXM: item->GetSDXM(text); return text;
        case KJYF: item->GetKJYF(text); return text;
        case SJLY: return std::int64_t{item->GetSJLY()};
        case SRE: return StoredMoney(item->GetSRE());
        case MSSD: return StoredMoney(item->GetMSSD());
        case NJ: return StoredMoney(need(r.other)->GetNJ());
        case SYJKBX: return StoredMoney(need(r.other)->GetSYJKBX());
        case SYYLBX: return StoredMoney(need(r.other)->GetSYYLBX());
        case QT: return StoredMoney(need(r.other)->GetQT());
        case QTJE: return StoredMoney(item->GetQTJE());
        case BQQTKCHJ: return StoredMoney(need(r.other)->GetBQQTKCHJ());
        case KCJJCHJ: return StoredMoney(item->GetKCJJCHJ());
        case ZYKCDJZE: return StoredMoney(item->GetZYKCDJZE());
        case JMSE: return StoredMoney(item->GetJMSE());
        case YKJSE: return StoredMoney(item->GetYKJSE());
        case GXBZ: return std::int64_t{item->GetGXBZ()};
        case BZ: item->GetBZ(text); return text;
        case JCFY:
            // The early-retirement subsidy's basic deduction is the record's own (years x annual).
            return StoredMoney(shape == OtherItemShape::EarlyRetirement ? need(r.early)->GetJCFY()
                                                                        : need(r.other)->GetJCFY());
        case YearNum: return std::int64_t{need(r.early)->GetYearNum()};
        case FTYFS: return std::int64_t{need(r.internal)->GetFTYFS()};
        // WYID is read but not written. Adding it to a written list without a value here makes the
        // build of that statement throw.
        case WYID:
        case kColumnCount: break;
    }
    throw std::logic_error("该列不写入。");
}

// A condition on SDXM, with the column named by the given alias.
std::string aliasedCondition(const std::string& condition, const char* alias) {
    // Turns " AND SDXM=?" into " AND A.SDXM=?". The condition must come without an alias, or the
    // name would get two.
    return replaceAllText(condition, "SDXM", std::string(alias) + ".SDXM");
}

// The statement of one record of the item; raises when a part of the record is missing.
SaveStatement buildStatement(OtherStatement kind, const OtherItemFacts& facts, IQWT_YKYJ_TaxItem* item) {
    // The interfaces are asked for once, whatever the item; a missing one matters only if a column
    // of the shape needs it.
    RecordParts parts{item, facts.deductions(item), queryAs<IQWT_YKYJ_TaxItemTQTX>(item),
                      queryAs<IQWT_YKYJ_TaxItemNTBC>(item)};
    const std::string table = facts.table;
    SaveStatement built;
    // Appends one value per call, so the calls have to follow the order of the question marks in
    // the text.
    auto add = [&](Column c) { built.values.push_back(valueOf(c, facts.shape, parts)); };
    std::string nsrid;
    item->GetNSRID(nsrid);
    if (kind == OtherStatement::Delete) {
        built.sql = "DELETE FROM " + table + " WHERE KJYWRID=? AND NSRID=? ";
        add(KJYWRID);
        // NSRID has no Column entry and is added by hand, in second place, in all three
        // statements.
        built.values.emplace_back(nsrid);
        // With the period in the condition, two records of one payee and month with different
        // dates are deleted separately; without it, one delete removes both.
        if (facts.deleteByPeriod) {
            built.sql += "AND QSRQ=? AND ZZRQ=? ";
            add(QSRQ);
            add(ZZRQ);
        }
        built.sql += "AND SDYF=? AND SDXM=?";
        add(SDYF);
        add(SDXM);
        return built;
    }
    const auto& columns = writtenColumns(facts.shape);
    if (kind == OtherStatement::Insert) {
        // Six fixed columns, with their marks and values written separately here; a change to one
        // needs the same change to the other two.
        std::string names = "KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM";
        std::string marks = "?, ?, ?, ?, ?, ?";
        add(KJYWRID);
        built.values.emplace_back(nsrid);
        for (Column c : {QSRQ, ZZRQ, SDYF, SDXM}) add(c);
        // Names, marks and values grow in one pass and so cannot drift apart. The Plain shape has
        // 13 columns, which makes 6 + 13 = 19 of each.
        for (Column c : columns) {
            names += std::string(", ") + kColumnNames[c];
            marks += ", ?";
            add(c);
        }
        built.sql = "INSERT INTO " + table + "(" + names + ") VALUES(" + marks + ")";
        return built;
    }
    std::string sets;
    // The SET values are added first and the key last, as the marks stand in the text.
    for (Column c : columns) {
        if (!sets.empty()) sets += ", ";
        sets += std::string(kColumnNames[c]) + " = ?";
        add(c);
    }
    // The period dates are neither set nor compared, so an update reaches the month's row whatever
    // dates the item now carries.
    built.sql = "UPDATE " + table + " SET " + sets + " WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM = ?";
    add(KJYWRID);
    built.values.emplace_back(nsrid);
    add(SDYF);
    add(SDXM);
    return built;
}

// Copies one column of a loaded row into a record of the item; other columns and records of
// another item are passed over.
void readField(const OtherItemFacts& facts, const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    const auto found = columnsByName().find(field);
    // A known column is still dropped when the shape does not read it: FTYFS in a Plain row ends
    // here.
    if (found == columnsByName().end() || !(readColumns(facts.shape) & bit(found->second))) return;
    // Also serves as the test that the item is of the described kind. After it, other can be used
    // below without a check.
    auto other = facts.deductions(item);
    if (!other) return;
    std::string text;
    switch (found->second) {
        case KJYWRID: item->SetKJYWRID(value->AsInteger()); break;
        case QSRQ:
        case ZZRQ: {
            TDateTime date;
            // Where StoredDate finds no usable date, the record keeps the one it had.
            if (!StoredDate(value, date)) break;
            found->second == QSRQ ? item->SetQSRQ(date) : item->SetZZRQ(date);
            break;
        }
        // The comma runs AsText first, so text is filled before the setter reads it.
        case SDYF: value->AsText(text), item->SetSDYF(text); break;
        case SDXM: value->AsText(text), item->SetSDXM(text); break;
        case KJYF: value->AsText(text), item->SetKJYF(text); break;
        case BZ: value->AsText(text), item->SetBZ(text); break;
        case WYID: value->AsText(text), item->SetWYID(text); break;
        case SJLY: item->SetSJLY(value->AsInteger()); break;
        case GXBZ: item->SetGXBZ(value->AsInteger()); break;
        case SRE: item->SetSRE(StoredAmount(value)); break;
        case MSSD: item->SetMSSD(StoredAmount(value)); break;
        case ZYKCDJZE: item->SetZYKCDJZE(StoredAmount(value)); break;
        case JMSE: item->SetJMSE(StoredAmount(value)); break;
        case YKJSE: item->SetYKJSE(StoredAmount(value)); break;
        case NJ: other->SetNJ(StoredAmount(value)); break;
        case SYJKBX: other->SetSYJKBX(StoredAmount(value)); break;
        case SYYLBX: other->SetSYYLBX(StoredAmount(value)); break;
        case QT: other->SetQT(StoredAmount(value)); break;
        case JCFY:
            // The early-retirement record keeps its own basic deduction and counts it as well.
            if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(item)) early->SetJCFY(StoredAmount(value));
            // Done for early retirement too: valueOf writes that item's JCFY from the record, but
            // the deductions object needs the amount as well.
            other->SetJCFY(StoredAmount(value));
            break;
        case YearNum:
            if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(item)) early->SetYearNum(value->AsInteger());
            break;
        case FTYFS:
            if (auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(item)) internal->SetFTYFS(value->AsInteger());
            break;
        // Reached for columns that are in the enum but have no setter here; the mask above already
        // keeps them out.
        default: break;
    }
}

}  // namespace
}  // namespace other_items

using other_items::kEarlyRetirementFacts;
using other_items::kEnterpriseHeadFacts;
using other_items::kHousingFacts;
using other_items::kInternalRetirementFacts;
using other_items::kPensionFacts;
using other_items::kTerminationFacts;

// ---- the manager -----------------------------------------------------------------------------------

TQWT_YKYJ_OtherItemManager::TQWT_YKYJ_OtherItemManager(const OtherItemFacts& facts) : facts_(facts) {
    // The facts hold function pointers: one creates the records, two pick the item's code and name
    // from the dictionary. SDXM set here is the value GetSDXMCondition binds later.
    ItemClass = facts.newRecord;
    SDXM = ItemCode(facts.code);
    TempletName = ItemCode(facts.name);
}

// Replaces the text but appends to the values. A caller must therefore have added the values of
// all earlier marks first, and must put this condition after them.
void TQWT_YKYJ_OtherItemManager::GetSDXMCondition(std::string& sql, BoundValues& values) {
    sql = " AND SDXM=?";
    values.emplace_back(SDXM);
}

// Returns 0 to keep the payee and -1 to refuse. The base check comes first, then the exception for
// late months, then the item's own rule on employment type.
std::int32_t TQWT_YKYJ_OtherItemManager::DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) {
    // An optional lets tracing depend on a flag while the scope still lasts to the end of the
    // method.
    std::optional<TraceScope> trace;
    if (facts_.traceFilter) trace.emplace(TraceName("DoFilterNsr"));
    try {
        if (TQWT_YKYJ_TaxItemManager::DoFilterNsr(payee, field, item) != 0) return -1;
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // A month declared late keeps whoever had income in it.
        if (sdyf < kjyf) return 0;
        const std::int32_t type = payee->GetRZSGLX();
        std::string nsrid;
        payee->GetNSRID(nsrid);
        // The two rules are opposites: this one admits a single type and refuses the rest, the one
        // below refuses a single type and admits the rest.
        if (facts_.payeeRule == OtherPayeeRule::EmployeesOnly) {
            if (type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode)) return 0;
            field = "SFGY";
            ErrorInfo->SetErrorFmt(kItemMgrPayeeRefused, "纳税人需为[雇员]。", {FmtArg(nsrid)});
            return -1;
        }
        if (type != EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode)) return 0;
        std::string typeName;
        // The refusal quotes the type by its dictionary name, as the code alone would mean little
        // to the user.
        GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict)->GetNameByCode(intToStr(type), typeName);
        field = "SFGY";
        ErrorInfo->SetErrorFmt(kItemMgrPayeeRefused, Format("%s不允许填写税收递延型商业养老金", typeName),
                               {FmtArg(nsrid)});
        return -1;
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        // An error during the check refuses the payee as well; it does not let him through
        // unchecked.
        return -1;
    }
}

std::int32_t TQWT_YKYJ_OtherItemManager::buildStatement(OtherStatement kind, const char* operation,
                                                       IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    std::optional<TraceScope> trace;
    if (facts_.traceStatements) trace.emplace(TraceName(operation));
    try {
        // Checked before building so that a record of another item gets the item's own message
        // instead of the general one from need().
        if (!isOwnRecord(item)) {
            ErrorInfo->SetError(1, facts_.wrongRecordText);
            return -1;
        }
        // The qualification is needed: inside the class the plain name would find this method.
        // Since the assignment comes after a complete build, a throw leaves out as it was.
        out = other_items::buildStatement(kind, facts_, item);
        return 0;
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return -1;
    }
}

// This and the two below differ in the kind and in the operation name, which goes into the trace
// and the error report. They return 0 on success.
std::int32_t TQWT_YKYJ_OtherItemManager::GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    return buildStatement(OtherStatement::Delete, "GetDeleteSQL", item, out);
}

std::int32_t TQWT_YKYJ_OtherItemManager::GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    return buildStatement(OtherStatement::Insert, "GetInsertSQL", item, out);
}

std::int32_t TQWT_YKYJ_OtherItemManager::GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    return buildStatement(OtherStatement::Update, "GetUpdateSQL", item, out);
}

// Three results: 1 for a statement built, 0 for a save type that has none, -1 for a failed build
// whose reason is already recorded. The builders' 0 for success becomes 1 here to leave 0 free for
// the middle case.
std::int32_t TQWT_YKYJ_OtherItemManager::statementFor(const std::string& saveType, IQWT_YKYJ_TaxItem* item,
                                                     SaveStatement& out) {
    if (saveType == "INSERT") return GetInsertSQL(item, out) == 0 ? 1 : -1;
    if (saveType == "DELETE") return GetDeleteSQL(item, out) == 0 ? 1 : -1;
    if (saveType == "UPDATE") return GetUpdateSQL(item, out) == 0 ? 1 : -1;
    return 0;
}

// Unlike SaveObject, takes the save type from the item's SAVETYPE tag and does not run the
// statement; it just hands it back in out.
std::int32_t TQWT_YKYJ_OtherItemManager::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) {
    TraceScope trace(ClassName(), "DoGetSaveSQL");
    try {
        if (!isOwnRecord(item)) {
            ErrorInfo->SetError(1, facts_.wrongRecordText);
            return -1;
        }
        std::string saveType;
        item->GetTagValue("SAVETYPE", saveType);
        // A save type without a statement (the month deletions) leaves nothing to run here; a
        // statement that cannot be built fails the record with the builder's reason.
        return statementFor(saveType, item, out) < 0 ? -1 : 0;
    } catch (const std::exception& e) {
        Fail("DoGetSaveSQL", e.what());
        return -1;
    }
}

void TQWT_YKYJ_OtherItemManager::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    other_items::readField(facts_, field, value, item);
}

std::int32_t TQWT_YKYJ_OtherItemManager::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    std::optional<TraceScope> trace;
    if (facts_.traceStatements) trace.emplace(TraceName("SaveObject"));
    try {
        if (!isOwnRecord(item)) {
            // Uses the save text of the facts, which is worded differently from the one the
            // statement builders give.
            ErrorInfo->SetError(1, facts_.wrongRecordSaveText);
            return -1;
        }
        const std::string saveType = ParamOf(options, "SAVETYPE");
        // Comes before statementFor because the values are copied out of the item there; a mark
        // set afterwards would not be stored.
        MarkForCalculation(item, saveType);
        SaveStatement statement;
        const std::int32_t built = statementFor(saveType, item, statement);
        // The builder has already recorded the reason, so nothing is added that would replace it.
        if (built < 0) return -1;
        // A save type without a statement writes nothing and is refused.
        if (built == 0) statement = SaveStatement{};
        return SaveStatementOfRecord(statement, saveType);
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// Sums the income of the item's rows that have a matching result row for the agent and month. Rows
// without one are left out by the join.
Currency TQWT_YKYJ_OtherItemManager::GetTotalLJSRE() {
    try {
        std::string condition;
        // Agent and month fill the first two marks; GetSDXMCondition then appends the code for the
        // third, which stands last in the text.
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        GetSDXMCondition(condition, values);
        const std::string sql = std::string("SELECT SUM(B.SRE + 0.00) + 0.00 AS SRE FROM ") + facts_.resultTable +
                                " A, " + facts_.table +
                                " B WHERE A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID"
                                " AND A.SDXM = B.SDXM AND A.KJYWRID = ? AND A.SDYF = ?" +
                                other_items::aliasedCondition(condition, "A");
        return FirstAmount("GetTotalLJSRE", sql, values);
    } catch (const std::exception& e) {
        Fail("GetTotalLJSRE", e.what());
        // A failure yields a default amount, the reason having been passed to Fail; the return
        // value alone does not tell it from an empty total.
        return {};
    }
}

// Column and table names cannot be bound as values, so they go into the text itself; column must
// be a fixed name from the code. With YKJSE for internal retirement the query sums YKJSE over
// QWT_YKYJ_NTBCJSB.
Currency TQWT_YKYJ_OtherItemManager::resultTotal(const char* operation, const char* column) {
    try {
        std::string condition;
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        GetSDXMCondition(condition, values);
        const std::string sql = Format("SELECT sum(%s + 0.00) + 0.00 AS %s FROM %s WHERE KJYWRID=? AND SDYF=?", column,
                                       column, facts_.resultTable) +
                                condition;
        return FirstAmount(operation, sql, values);
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return {};
    }
}

// ---- the items' classes ------------------------------------------------------------------------------

TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC::TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC() : ComImplements(kTerminationFacts) {}
// These classes get their table, code, columns and payee rule from the facts named here; a wrong
// pairing would compile and work on another item's table.
TQWT_YKYJ_TaxItemManagerTQTX::TQWT_YKYJ_TaxItemManagerTQTX() : ComImplements(kEarlyRetirementFacts) {}
TQWT_YKYJ_TaxItemManagerYQFZRSR::TQWT_YKYJ_TaxItemManagerYQFZRSR() : ComImplements(kEnterpriseHeadFacts) {}
TQWT_YKYJ_TaxItemManagerDWDJXZGSF::TQWT_YKYJ_TaxItemManagerDWDJXZGSF() : ComImplements(kHousingFacts) {}
TQWT_YKYJ_TaxItemManagerNTBC::TQWT_YKYJ_TaxItemManagerNTBC() : ComImplements(kInternalRetirementFacts) {}
TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ::TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ() : ComImplements(kPensionFacts) {}

bool TQWT_YKYJ_TaxItemManagerNTBC::DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column,
                                                    const std::string& text) {
    // A null item or column is left to the base, as is a column other than FTYFS.
    if (item && column) {
        std::string prop;
        column->GetPropName(prop);
        if (sameText(prop, "FTYFS")) {
            const std::string months = trim(text);
            // A cleared cell becomes 0, since the property is an integer; " 12 " is stored as 12.
            item->SetPropValueByName("FTYFS", months.empty() ? "0" : months);
            return true;
        }
    }
    return ComImplements::DoSetTextByColumn(item, column, text);
}

// Keeps MSSD in step with the edit just made. It relies on the new value being in the record
// already, since CalcMSSD works from the record.
void TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ::DoAfterModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& propName) {
    auto pension = queryAs<IQWT_YKYJ_TaxItemSSDYXSYYLJ>(item);
    if (!pension) return;
    if (propName == "SRE") {
        // A change of SRE recomputes MSSD and replaces an amount typed earlier.
        item->SetMSSD(pension->CalcMSSD());
    } else if (propName == "MSSD") {
        // The computed amount is a lower limit here, not a fixed value. If CalcMSSD gives 250, an
        // entry of 100 is raised to 250 and an entry of 300 stays.
        const Currency share = pension->CalcMSSD();
        if (item->GetMSSD() < share) item->SetMSSD(share);
    }
}

}  // namespace qwt::wagetax
