/*
 * Carries out two repairs of the deduction tables in SQL: it gathers the 2019 spouses into
 * family-member rows and derives the children's relationship codes. Both functions take the
 * database handed in, refuse a null one, and do their writing between a TransactionGuard and its
 * commit. The select that picks the spouses is paired with the insert through the values bound in
 * the copy loop. A refused write leaves by exception before the commit, so the run keeps nothing.
 */
#include "platform/hostsvc/zxfjkc/repairs.h"

#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt::zxfjkc {

namespace repairs_detail {

// The latest 2019 spouse of each payee across the three deduction tables that name one.
constexpr const char* kSpouseSelect =
    " SELECT KJYWRID, NSRID, POXM, POZZLX, POZZHM, GJDQ FROM ("
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZNJYZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '') UNION "
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZFDKZCZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '') UNION "
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZFZJZCZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '')) GROUP BY KJYWRID, NSRID HAVING GXSJ = max(GXSJ)";
// Twelve columns and twelve marks; the values bound in CopySpousesOf2019 have to stay in this
// order.
constexpr const char* kSpouseInsert =
    "INSERT INTO QWT_ZXFJKC_JTCYB(KJYWRID, NSRID, BSND, CYID, CYGX, XM, ZZLX, ZZHM, GJDQ, CSNY, RZZT, CYXH)  "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ";
// A child's relationship from the card number's sex digit; without a readable card number: 2.
constexpr const char* kChildBySexDigit =
    "UPDATE QWT_ZXFJKC_ZNJYMXB SET GX = CASE WHEN (substr(ZNZZHM, 17, 1) & 1) != 0 THEN 2 ELSE 3 END "
    "WHERE ZNZZLX = ? AND length(ZNZZHM) = 18 AND instr(ZNZZHM, '*') <= 0";
// AND binds before OR here: a row is reached when its type is another one, or when its number is
// masked and not 18 long. No row reached here is also reached by the update above, so their order
// doesn't matter.
constexpr const char* kChildOtherwise =
    "UPDATE QWT_ZXFJKC_ZNJYMXB SET GX = 2 WHERE ZNZZLX <> ? OR length(ZNZZHM) <> 18 AND instr(ZNZZHM, '*') > 0";

// The family member's date of birth is not known: the smallest date-time value.
constexpr const char* kNoBirthDate = "0001-01-01 00:00:00";

// A failed statement's reason as the log keeps it (an information entry).
[[noreturn]] void Refused(const std::string& reason) {
    LogInfo(Format("【%s】:%s", std::string(), reason));
    // Leaves through the caller's transaction guard with the commit not reached.
    throw std::runtime_error(reason);
}

// A null row, an absent column and a stored NULL all come back as empty text; the caller can't
// tell them apart.
std::string FieldText(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> v;
    std::string out;
    if (row && row->GetValueByName(field, v) && v && !v->IsNull()) v->AsText(out);
    return out;
}

// The same cases come back as 0.
std::int64_t FieldInteger(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> v;
    return row && row->GetValueByName(field, v) && v && !v->IsNull() ? v->AsInteger() : 0;
}

}  // namespace repairs_detail

using namespace repairs_detail;

// Inserts one member for each payee the select yields and returns how many. It doesn't look for
// members already in the table, so how often it runs is for the caller to decide.
std::int32_t CopySpousesOf2019(IDBMechanism* db, const std::string& spouseCode) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    // A failed select throws directly, before a transaction is open and without the log entry that
    // Refused makes.
    if (!OpenQuery(query.get(), kSpouseSelect, {}, reason)) throw std::runtime_error(reason);
    TransactionGuard transaction(db);
    std::int32_t copied = 0;
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        // GJDQ is read as text, so the select's 156 is bound as "156" and its '' as empty text.
        const BoundValues values{FieldInteger(row.get(), "KJYWRID"),
                                 FieldText(row.get(), "NSRID"),
                                 std::string("2019"),
                                 Guid::create().toString(),
                                 spouseCode,
                                 FieldText(row.get(), "POXM"),
                                 FieldInteger(row.get(), "POZZLX"),
                                 FieldText(row.get(), "POZZHM"),
                                 FieldText(row.get(), "GJDQ"),
                                 std::string(kNoBirthDate),
                                 std::int64_t{0},
                                 std::string()};
        if (!ExecCommand(command.get(), kSpouseInsert, values, reason)) Refused(reason);
        ++copied;
    }
    query->Close();
    transaction.commit();
    return copied;
}

// Both updates share one transaction, so a failure of the second also takes back the first.
void RepairChildRelationships(IDBMechanism* db, const std::string& cardCode) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    TransactionGuard transaction(db);
    std::string reason;
    // The second statement isn't tried after the first has failed, so the reason belongs to the
    // one that did.
    if (!ExecCommand(command.get(), kChildBySexDigit, {cardCode}, reason) ||
        !ExecCommand(command.get(), kChildOtherwise, {cardCode}, reason))
        Refused(reason);
    transaction.commit();
}

}  // namespace qwt::zxfjkc
