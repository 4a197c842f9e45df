// The labour-remuneration, author's-remuneration and royalty managers: one code over their shared
// table, with the constants of each item in its traits.
#include "wagetax/core/managers/lwbc_manager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/managers/repairrows.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/db/declared.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_gcsd.h"
#include "wagetax/core/records/taxitem_lwbc.h"

namespace qwt::wagetax {

// Turns fee records into SQL and back, and sums their taxes, for three record types that share one
// table. A save goes from SaveObject or DoGetSaveSQL through StatementFor to one of three
// builders, which return SQL text and bound values in matching order. Loading runs the other way,
// one column at a time, through DoReadField. The totals go through ResultTotal, which asks the
// virtual GetSDXMCondition for the item filter. The labour manager covers a list of codes instead
// of one, so it overrides that filter and the refused employment types while keeping the shared
// statements.
inline constexpr std::int32_t kItemMgrEmploymentRefused = 2002027;

template <>
struct FeeItemTraits<IQWT_YKYJ_TaxItemLWBC> {
    static constexpr bool labour = true;  // own JCFY, the two further deductions, delete by WYID
    static constexpr const char* caption = "劳务报酬(一般劳务、其他非连续劳务)";
    static constexpr const char* templet = "劳务报酬所得（一般劳务、其他非连续劳务）";
    static constexpr const char* columns = "QWT_YKYJ_LWBCMXB";
    static constexpr const char* notSupported = "传入的税收对象不支持劳务报酬接口。";
    static constexpr const char* refused = "%s不允许填写劳务报酬所得";
    // A pointer to a dictionary getter, not the code itself: the constructor passes it to
    // ItemCode, so the code is looked up when a manager is made.
    static constexpr auto code = &ISDXMCodeDict::Get0400DM;
    static ComPtr<IQWT_YKYJ_TaxItem> make() { return makeCom<TQWT_YKYJ_TaxItemLWBC>(); }
};

template <>
struct FeeItemTraits<IQWT_YKYJ_TaxItemGCSD> {
    // With labour false the rows have no YXKCDSF and ZYCB, JCFY comes from the deductions object,
    // and a delete names the full key as well as WYID.
    static constexpr bool labour = false;
    static constexpr const char* caption = "稿酬所得";
    static constexpr const char* templet = "稿酬所得";
    static constexpr const char* columns = "QWT_YKYJ_GCSDMXB";
    static constexpr const char* notSupported = "传入的税收对象不支持稿酬所得接口。";
    static constexpr const char* refused = "%s不允许填写稿酬所得";
    static constexpr auto code = &ISDXMCodeDict::Get0500DM;
    static ComPtr<IQWT_YKYJ_TaxItem> make() { return makeCom<TQWT_YKYJ_TaxItemGCSD>(); }
};

template <>
struct FeeItemTraits<IQWT_YKYJ_TaxItemTXQSYFSD> {
    static constexpr bool labour = false;
    static constexpr const char* caption = "特许权使用费所得";
    static constexpr const char* templet = "特许权使用费所得";
    static constexpr const char* columns = "QWT_YKYJ_TXQSYFMXB";
    static constexpr const char* notSupported = "传入的税收对象不支持特许权使用费所得接口。";
    static constexpr const char* refused = "%s不允许填写特许权使用费所得";
    static constexpr auto code = &ISDXMCodeDict::Get0600DM;
    static ComPtr<IQWT_YKYJ_TaxItem> make() { return makeCom<TQWT_YKYJ_TaxItemTXQSYFSD>(); }
};

namespace {

// ResultTotal reads the three tax totals straight from this table, and joins it to the records
// table for the income total.
constexpr const char* kFeeResultTable = "QWT_YKYJ_FGZXJJSB";

BoundValue feeInteger(std::int32_t v) { return std::int64_t{v}; }

TDateTime feeDate(IDBValue* value) {
    // Starts at zero, which is what the caller gets if StoredDate leaves the date untouched.
    TDateTime date(0.0);
    StoredDate(value, date);
    return date;
}

// The key of a fee row: agent, payee, period, income month and item (the WYID comes apart).
BoundValues feeKeyValues(IQWT_YKYJ_TaxItem* item) {
    // The order must stay KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM: the INSERT columns and the WHERE
    // clauses of the UPDATE and the full-key DELETE list them that way. Both dates are bound as
    // text from dateToStr, so a comparison with a stored date depends on that one format.
    std::string nsrid, sdyf, sdxm;
    item->GetNSRID(nsrid);
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    return {feeInteger(item->GetKJYWRID()), nsrid, dateToStr(item->GetQSRQ()), dateToStr(item->GetZZRQ()), sdyf,
            sdxm};
}

// The stored values of a fee row from KJYF to FY, then the labour rows' YXKCDSF and ZYCB: the
// order of both the INSERT's and the UPDATE's columns.
template <class Record>
BoundValues feeAmountValues(IQWT_YKYJ_TaxItem* item, Record* record, IQWT_YKYJ_BQQTKC* other) {
    std::string kjyf, bz;
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    // A labour record's own JCFY replaces the one in the deductions object. Its place in the list
    // is the same in both cases, so the SQL text needs no variant for it.
    Currency jcfy = other->GetJCFY();
    if constexpr (FeeItemTraits<Record>::labour) jcfy = record->GetJCFY();
    BoundValues values = {kjyf,
                          feeInteger(item->GetSJLY()),
                          StoredMoney(item->GetSRE()),
                          StoredMoney(item->GetMSSD()),
                          StoredMoney(other->GetNJ()),
                          StoredMoney(other->GetSYJKBX()),
                          StoredMoney(other->GetSYYLBX()),
                          StoredMoney(jcfy),
                          StoredMoney(other->GetQT()),
                          StoredMoney(item->GetQTJE()),
                          StoredMoney(other->GetBQQTKCHJ()),
                          StoredMoney(item->GetKCJJCHJ()),
                          StoredMoney(item->GetJMSE()),
                          StoredMoney(item->GetYKJSE()),
                          feeInteger(item->GetGXBZ()),
                          bz,
                          StoredMoney(item->GetZYKCDJZE()),
                          StoredMoney(record->GetFY())};
    // Appended after the eighteen shared values, so their positions hold for all record types.
    // GetInsertSQL and GetUpdateSQL add the two column names under the same condition and in the
    // same order; changing one place alone would shift the values against their columns.
    if constexpr (FeeItemTraits<Record>::labour) {
        values.push_back(StoredMoney(other->GetYXKCDSF()));
        values.push_back(StoredMoney(other->GetZYCB()));
    }
    return values;
}

}  // namespace

template <class Record>
TQWT_YKYJ_FeeItemManager<Record>::TQWT_YKYJ_FeeItemManager() {
    using T = FeeItemTraits<Record>;
    // While this is false a labour row is deleted by its WYID alone; a manager that sets it to
    // true gets the full-key DELETE.
    NoWYID = false;
    ItemClass = &T::make;
    // The single code that the template's own IsMySDXM and GetSDXMCondition work with. The labour
    // manager overrides both and uses its Codes list instead.
    SDXM = ItemCode(T::code);
    TempletName = T::templet;
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetSDXMMC(std::string& out) {
    out = FeeItemTraits<Record>::caption;
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetColumnInfoName(std::string& out) {
    out = FeeItemTraits<Record>::columns;
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetSDXMCondition(std::string& sql, BoundValues& values) {
    // Replaces the text but appends to the values, so the caller must already have bound
    // everything that stands before this condition. There is no leading space here; ResultTotal
    // ends its text with one before adding the condition.
    sql = "AND SDXM=?";
    values.emplace_back(SDXM);
}

// ---- payees ---------------------------------------------------------------------------------------

template <class Record>
std::vector<std::int32_t> TQWT_YKYJ_FeeItemManager<Record>::RefusedEmploymentTypes() {
    // Author's remuneration and royalties keep this list of one; the labour manager overrides it
    // and refuses employees too.
    return {EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode)};
}

// Returns 0 to accept the payee and -1 to refuse, with the reason in ErrorInfo and the field at
// fault in field. An exception also counts as a refusal, so a failed check does not let a payee
// through.
template <class Record>
std::int32_t TQWT_YKYJ_FeeItemManager<Record>::DoFilterNsr(INsrItem* payee, std::string& field,
                                                           IQWT_YKYJ_TaxItem* item) {
    try {
        // The general checks run first, and a refusal there keeps its own field and message.
        if (TQWT_YKYJ_TaxItemManager::DoFilterNsr(payee, field, item) != 0) return -1;
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // The months are compared as text. When sdyf sorts before kjyf the payee passes here,
        // whatever the employment type.
        if (sdyf < kjyf) return 0;
        const std::int32_t type = payee->GetRZSGLX();
        // A virtual call, so the labour manager's longer list applies when the check runs on it.
        const auto refused = RefusedEmploymentTypes();
        if (std::find(refused.begin(), refused.end(), type) == refused.end()) return 0;
        std::string name, nsrid;
        GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict)->GetNameByCode(std::to_string(type), name);
        payee->GetNSRID(nsrid);
        field = "SFGY";
        // The name of the employment type fills the %s of the item's message, and the payee's id
        // goes along as an argument.
        ErrorInfo->SetErrorFmt(kItemMgrEmploymentRefused, Format(FeeItemTraits<Record>::refused, name), {nsrid});
        return -1;
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

// ---- statements -------------------------------------------------------------------------------------

template <class Record>
SaveStatement TQWT_YKYJ_FeeItemManager<Record>::StatementFor(const std::string& saveType, IQWT_YKYJ_TaxItem* item) {
    SaveStatement statement;
    // The save types are matched exactly, upper case included. Any other text leaves the statement
    // empty, as does a builder that returns early, and callers have to allow for that.
    if (saveType == "INSERT")
        GetInsertSQL(item, statement);
    else if (saveType == "DELETE")
        GetDeleteSQL(item, statement);
    else if (saveType == "UPDATE")
        GetUpdateSQL(item, statement);
    return statement;
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    try {
        std::string table, wyid;
        GetTableName(table);
        item->GetWYID(wyid);
        // WYID identifies a labour row by itself, so the key columns are left out. In the other
        // cases WYID is added to the six key values, because the key alone can match several
        // records of one payee in a month.
        if (FeeItemTraits<Record>::labour && !NoWYID) {
            out.sql = "DELETE FROM " + table + " WHERE WYID = ?";
            out.values = {wyid};
            return;
        }
        out.sql = "DELETE FROM " + table +
                  " WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=? AND WYID = ?";
        out.values = feeKeyValues(item);
        out.values.push_back(wyid);
    } catch (const std::exception& e) {
        Fail("GetDeleteSQL", e.what());
    }
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    try {
        auto record = queryAs<Record>(item);
        // A record of another type, or one without a deductions object, leaves out as it was; no
        // error is set here.
        if (!record) return;
        ComPtr<IQWT_YKYJ_BQQTKC> other;
        record->GetBQQTKC(other);
        if (!other) return;
        std::string table, wyid;
        GetTableName(table);
        item->GetWYID(wyid);
        BoundValues values = feeKeyValues(item);
        for (BoundValue& v : feeAmountValues(item, record.get(), other.get())) values.push_back(std::move(v));
        // WYID goes last because the column list ends with it, after the optional labour columns.
        values.push_back(wyid);
        // The text ends with a comma and a space because something always follows: the labour
        // pair, WYID, or both.
        std::string columns =
            "KJYWRID,NSRID,QSRQ,ZZRQ,SDYF,SDXM,KJYF,SJLY,SRE,MSSD,NJ,SYJKBX,SYYLBX,JCFY,QT,QTJE,"
            "BQQTKCHJ,KCJJCHJ,JMSE,YKJSE,GXBZ,BZ,ZYKCDJZE,FY, ";
        if constexpr (FeeItemTraits<Record>::labour) columns += "YXKCDSF, ZYCB, ";
        columns += "WYID";
        std::string marks;
        // One mark for each value, so the marks follow the list by themselves: 6 key values, 18
        // amounts and WYID make 25, or 27 for labour. The column names are written by hand and
        // must be kept to the same number.
        for (std::size_t i = 0; i < values.size(); ++i) marks += i == 0 ? "?" : ", ?";
        out.sql = "INSERT INTO " + table + " (" + columns + ") VALUES(" + marks + ")";
        out.values = std::move(values);
    } catch (const std::exception& e) {
        Fail("GetInsertSQL", e.what());
    }
}

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    try {
        auto record = queryAs<Record>(item);
        if (!record) return;
        ComPtr<IQWT_YKYJ_BQQTKC> other;
        record->GetBQQTKC(other);
        if (!other) return;
        std::string table, wyid;
        GetTableName(table);
        item->GetWYID(wyid);
        // The reverse of the INSERT: the amounts are bound first because SET stands before WHERE,
        // then the key and WYID. The key columns are not among those set, so a record whose payee,
        // period, month or item was changed after loading would no longer match its stored row.
        BoundValues values = feeAmountValues(item, record.get(), other.get());
        std::string sql = "UPDATE " + table +
                          " SET KJYF=?, SJLY=?, SRE=?, MSSD=?, NJ=?, SYJKBX=?,SYYLBX=?, JCFY=?, QT=?, QTJE=?, "
                          "BQQTKCHJ=?,KCJJCHJ=?, JMSE=?, YKJSE=?, GXBZ=?,BZ=?, ZYKCDJZE=?, FY=?";
        if constexpr (FeeItemTraits<Record>::labour) sql += ", YXKCDSF = ?, ZYCB = ?";
        sql += " WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=? AND WYID = ?";
        for (BoundValue& v : feeKeyValues(item)) values.push_back(std::move(v));
        values.push_back(wyid);
        out.sql = std::move(sql);
        out.values = std::move(values);
    } catch (const std::exception& e) {
        Fail("GetUpdateSQL", e.what());
    }
}

// Hands the statement to the caller without running it. The save type comes from the record's
// SAVETYPE tag, whereas SaveObject takes it from its options.
template <class Record>
std::int32_t TQWT_YKYJ_FeeItemManager<Record>::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) {
    TraceScope trace(ClassName(), "DoGetSQL");
    try {
        if (!queryAs<Record>(item)) {
            ErrorInfo->SetError(1, FeeItemTraits<Record>::notSupported);
            return -1;
        }
        std::string saveType;
        item->GetTagValue("SAVETYPE", saveType);
        SaveStatement statement = StatementFor(saveType, item);
        // With nothing to save, out keeps its earlier content and the result is still 0, so a 0
        // alone does not prove that a statement was produced.
        if (!statement.empty()) out = std::move(statement);
        return 0;
    } catch (const std::exception& e) {
        Fail("DoGetSQL", e.what());
        return -1;
    }
}

template <class Record>
std::int32_t TQWT_YKYJ_FeeItemManager<Record>::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        if (!queryAs<Record>(item)) {
            ErrorInfo->SetError(1, FeeItemTraits<Record>::notSupported);
            return -1;
        }
        const std::string saveType = ParamOf(options, "SAVETYPE");
        // Marking must come before StatementFor: the builders copy the record's values into the
        // statement, and a change made afterwards would not be saved.
        MarkForCalculation(item, saveType);
        return SaveStatementOfRecord(StatementFor(saveType, item), saveType);
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// ---- loading ------------------------------------------------------------------------------------------

template <class Record>
void TQWT_YKYJ_FeeItemManager<Record>::DoReadField(const std::string& field, IDBValue* value,
                                                   IQWT_YKYJ_TaxItem* item) {
    enum Field { KJYWRID, SJLY, GXBZ, QSRQ, ZZRQ, SDYF, KJYF, BZ, WYID, SRE, MSSD, JMSE, YKJSE, FY, ZYKCDJZE,
                 NJ, SYJKBX, SYYLBX, JCFY, QT, YXKCDSF };
    // Built once, on the first call, and shared by later ones. The names are matched with case,
    // and a new column needs an entry here, in the enum and in the switch.
    static const std::unordered_map<std::string, Field> fields = {
        {"KJYWRID", KJYWRID}, {"SJLY", SJLY},     {"GXBZ", GXBZ},     {"QSRQ", QSRQ},         {"ZZRQ", ZZRQ},
        {"SDYF", SDYF},       {"KJYF", KJYF},     {"BZ", BZ},         {"WYID", WYID},         {"SRE", SRE},
        {"MSSD", MSSD},       {"JMSE", JMSE},     {"YKJSE", YKJSE},   {"FY", FY},             {"ZYKCDJZE", ZYKCDJZE},
        {"NJ", NJ},           {"SYJKBX", SYJKBX}, {"SYYLBX", SYYLBX}, {"JCFY", JCFY},         {"QT", QT},
        {"YXKCDSF", YXKCDSF}};
    const auto it = fields.find(field);
    // Columns outside the map, such as NSRID and SDXM, are passed over without an error, so a
    // query may return more columns than are handled here.
    if (it == fields.end() || !value || !item) return;
    auto record = queryAs<Record>(item);
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    // Stays null when the item is not of this record type. The common fields are then still read,
    // while the expense and the deductions are skipped.
    if (record) record->GetBQQTKC(other);
    switch (it->second) {
        case KJYWRID: item->SetKJYWRID(value->AsInteger()); break;
        case SJLY: item->SetSJLY(value->AsInteger()); break;
        case GXBZ: item->SetGXBZ(value->AsInteger()); break;
        case QSRQ: item->SetQSRQ(feeDate(value)); break;
        case ZZRQ: item->SetZZRQ(feeDate(value)); break;
        case SDYF: item->SetSDYF(StoredText(value)); break;
        case KJYF: item->SetKJYF(StoredText(value)); break;
        case BZ: item->SetBZ(StoredText(value)); break;
        case WYID: item->SetWYID(StoredText(value)); break;
        case SRE: item->SetSRE(StoredAmount(value)); break;
        case MSSD: item->SetMSSD(StoredAmount(value)); break;
        case JMSE: item->SetJMSE(StoredAmount(value)); break;
        case YKJSE: item->SetYKJSE(StoredAmount(value)); break;
        case ZYKCDJZE: item->SetZYKCDJZE(StoredAmount(value)); break;
        case FY:
            if (record) record->SetFY(StoredAmount(value));
            break;
        case NJ:
            if (other) other->SetNJ(StoredAmount(value));
            break;
        case SYJKBX:
            if (other) other->SetSYJKBX(StoredAmount(value));
            break;
        case SYYLBX:
            if (other) other->SetSYYLBX(StoredAmount(value));
            break;
        case JCFY:
            if (other) other->SetJCFY(StoredAmount(value));
            break;
        case QT:
            if (other) other->SetQT(StoredAmount(value));
            break;
        case YXKCDSF:
            // The other two items do not store this column, so a value for it is ignored there
            // even if a query returns one.
            if (FeeItemTraits<Record>::labour && other) other->SetYXKCDSF(StoredAmount(value));
            break;
    }
}

// ---- totals ---------------------------------------------------------------------------------------------

template <class Record>
Currency TQWT_YKYJ_FeeItemManager<Record>::ResultTotal(const char* operation, const char* column, const char* table,
                                                       bool byRecord) {
    try {
        std::string condition;
        // Agent and month are bound first and GetSDXMCondition appends the item codes, so both
        // queries below must have their marks in that order.
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        GetSDXMCondition(condition, values);
        std::string sql;
        if (byRecord) {
            std::string records;
            GetTableName(records);
            // Matching by WYID pairs each record with its own result. Without it, a payee with
            // records of 1000 and 2000 and two result rows would have each record counted twice,
            // giving 6000 instead of 3000. Records with no result row drop out. This branch sums
            // B.SRE whatever column is passed.
            sql = std::string("SELECT SUM(B.SRE + 0.00) + 0.00 AS SRE FROM ") + table + " A, " + records +
                  " B  WHERE A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM "
                  "AND A.WYID = B.WYID AND A.KJYWRID =? AND A.SDYF =? " +
                  replaceAllText(condition, "SDXM", "A.SDXM") + " ";
        } else {
            // The column name is used twice, in the sum and as its alias. The closing space
            // separates the month's mark from the condition.
            sql = Format("SELECT sum(%s + 0.00) + 0.00 AS %s FROM %s WHERE KJYWRID=? AND SDYF =? ", column, column, table) +
                  condition;
        }
        return FirstAmount(operation, sql, values);
    } catch (const std::exception& e) {
        // The error goes to Fail and the caller gets a default amount, so a failed query cannot be
        // told from an empty month by the total alone.
        Fail(operation, e.what());
        return {};
    }
}

template <class Record>
Currency TQWT_YKYJ_FeeItemManager<Record>::GetTotalLJSRE() {
    // The income is summed from the records themselves, which is why the join is asked for; the
    // result table only decides which records count.
    return ResultTotal("GetTotalLJSRE", "SRE", kFeeResultTable, true);
}

template <class Record>
Currency TQWT_YKYJ_FeeItemManager<Record>::GetTotalYingKJSE() {
    // This total and the two below are columns of the result table itself, so no join to the
    // records is needed.
    return ResultTotal("GetTotalYingKJSE", "YINGKJSE", kFeeResultTable, false);
}

template <class Record>
Currency TQWT_YKYJ_FeeItemManager<Record>::GetTotalYBTSE() {
    return ResultTotal("GetTotalYBTSE", "YBTSE", kFeeResultTable, false);
}

template <class Record>
Currency TQWT_YKYJ_FeeItemManager<Record>::GetTotalYNSE() {
    return ResultTotal("GetTotalYNSE", "YNSE", kFeeResultTable, false);
}

// The member bodies live in this source, and the header declares these three instantiations
// extern. A further record type needs its traits above, a line here and one in the header; without
// the line here its users would not link.
template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemLWBC>;
template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemGCSD>;
template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemTXQSYFSD>;

// ---- labour remuneration --------------------------------------------------------------------------------

TQWT_YKYJ_TaxItemManagerLWBC::TQWT_YKYJ_TaxItemManagerLWBC()
    : Codes{ItemCode(&ISDXMCodeDict::Get0401DM), ItemCode(&ISDXMCodeDict::Get0499DM)} {}

// Returns the number of codes as well as the text. When quoted, apostrophes inside a code are
// doubled, so the list can stand in an SQL IN clause: codes a and b give 'a','b'. Unquoted it is a
// plain comma-separated list.
std::int32_t TQWT_YKYJ_TaxItemManagerLWBC::GetSDXMList(std::string& out, bool quoted) {
    out.clear();
    for (std::size_t i = 0; i < Codes.size(); ++i) {
        if (i > 0) out += ",";
        out += quoted ? "'" + replaceAll(Codes[i], "'", "''") + "'" : Codes[i];
    }
    return static_cast<std::int32_t>(Codes.size());
}

bool TQWT_YKYJ_TaxItemManagerLWBC::IsMySDXM(const std::string& sdxm) {
    return std::any_of(Codes.begin(), Codes.end(), [&](const std::string& code) { return sameText(code, sdxm); });
}

void TQWT_YKYJ_TaxItemManagerLWBC::GetSDXMCondition(std::string& sql, BoundValues& values) {
    std::string marks;
    // Two codes give IN (?,?) with the values in the same order. Codes must hold at least one
    // entry, or the text would end in an empty IN ().
    for (const auto& code : Codes) {
        marks += marks.empty() ? "?" : ",?";
        values.emplace_back(code);
    }
    sql = " AND SDXM IN (" + marks + ")";
}

std::vector<std::int32_t> TQWT_YKYJ_TaxItemManagerLWBC::RefusedEmploymentTypes() {
    // Replaces the shared list instead of extending it, so the intern code has to be repeated
    // here.
    return {EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode),
            EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode)};
}

void TQWT_YKYJ_TaxItemManagerLWBC::DoAfterModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& column) {
    auto record = queryAs<IQWT_YKYJ_TaxItemLWBC>(item);
    // Edits of other columns leave the expense and the cost as they are, so amounts entered by
    // hand are kept until SRE is edited.
    if (!record || column != "SRE") return;
    const Currency fy = item->GetDefaultFY();
    record->SetFY(fy);
    std::string sdxm;
    item->GetSDXM(sdxm);
    // Other items keep their ZYCB; the expense above has been set for them too.
    if (!IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM})) return;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    record->GetBQQTKC(other);
    // Uses the expense just set: an income of 10000 with an expense of 2000 gives 25 percent of
    // 8000, which is 2000.
    if (other) other->SetZYCB(RoundedPercent(item->GetSRE() - fy, 25));
}

std::int32_t TQWT_YKYJ_TaxItemManagerLWBC::ClearDonationDeductions(const std::string& sdyf, std::int32_t& cleared) {
    TraceScope trace(TraceName("ClearDonationDeductions"));
    // Set before the first call that can throw, so a failure while preparing the statement reports
    // no rows cleared.
    cleared = 0;
    try {
        std::string table;
        GetTableName(table);
        // Author's remuneration, royalties, general and other one-off labour and both commissions;
        // a declared month stays as it was sent.
        const std::string where = " WHERE KJYWRID = ? AND SDYF = ? AND SDXM IN (?, ?, ?, ?, ?, ?) AND ZYKCDJZE > 0" +
                                  (WagetaxDatabase()->TableExists("QWT_YKYJ_SBZB") ? UndeclaredMonthFilter(table)
                                                                                   : std::string());
        // Agent, month and six codes fill the eight marks in that order. The codes are fixed here
        // and do not follow Codes, since the repair covers items of the other managers too. GXBZ
        // is set to 1 on the same rows in the same statement. Rows whose deduction is already zero
        // fail the ZYKCDJZE > 0 test, so a second run leaves them alone.
        return RepairRows(table, "ZYKCDJZE = 0, GXBZ = 1", where,
                          {std::int64_t{RequiredAgentId()}, sdyf, std::string("0501"), std::string("0601"),
                           std::string("0401"), std::string("0403"), std::string("0402"), std::string("0499")},
                          TraceName("ClearDonationDeductions"), ErrorInfo.get(), cleared);
    } catch (const std::exception& e) {
        Fail("ClearDonationDeductions", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
