/*
 * Reads and writes two tables keyed by agent: one row per declaration for its payment state, and a
 * numbered list of accounts per person. Each public function first obtains the connection through
 * database(), which carries the table definitions along, so no separate set-up call comes before a
 * read or a write. The readers turn rows into maps and raise when the query cannot be opened. The
 * writers return at once on empty input and otherwise run their statements through inTransaction,
 * so one call is one unit of work.
 */
#include "platform/hostsvc/scjypay/scjystore.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"

namespace qwt::scjypay {

namespace {

constexpr const char* kStates = "QWT_SCJY_JKZT";
constexpr const char* kAccounts = "QWT_SCJY_SFXY";

// Hands over the connection together with a schema plan, whose upgrade step creates both tables. A
// new column has to be added to the CREATE statement here and also to the column lists of the
// matching reader and writer below, because the readers fetch fields by position.
ComPtr<IDBMechanism> database() {
    return DatabaseWithSchema("hostscjypay", kStates, [] {
        SchemaPlan plan;
        plan.component = "hostscjypay";
        plan.version = 1;
        // The version argument is ignored: IF NOT EXISTS lets these statements run again on a
        // database that already has the tables, but it also means they leave an existing table's
        // columns as they are.
        plan.upgrade = [](SchemaWriter& writer, int) {
            writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kStates +
                        " (KJYWRID INTEGER NOT NULL, SBXH TEXT NOT NULL, JKZT INTEGER NOT NULL DEFAULT 0, "
                        "QDLX INTEGER NOT NULL DEFAULT 0, SFXYDJUUID TEXT, JKPZH TEXT, EWMBH TEXT, SXSJ TEXT, "
                        "SDBZ INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (KJYWRID, SBXH))");
            writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kAccounts +
                        " (KJYWRID INTEGER NOT NULL, RYBS TEXT NOT NULL, XH INTEGER NOT NULL, SFXYDJUUID TEXT NOT NULL, "
                        "YHMC TEXT, JKZH TEXT, PRIMARY KEY (KJYWRID, RYBS, XH))");
        };
        plan.companyTables = {kStates, kAccounts};
        return plan;
    });
}

// Runs the statements in one transaction; raises with the reason.
template <class Each>
void inTransaction(const char* failure, Each&& each) {
    ComPtr<IDBMechanism> db = database();
    TransactionGuard transaction(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // A failed statement throws out of each(), so commit() is not reached and the remaining
    // statements are not run.
    auto run = [&](const std::string& sql, const BoundValues& values) {
        std::string error;
        if (!ExecCommand(command.get(), sql, values, error)) throw std::runtime_error(DbFailureMessage(failure, error));
    };
    each(run);
    transaction.commit();
}

}  // namespace

// Builds the map from one query. SBXH is unique within an agent through the primary key, so no row
// overwrites another in the map. An agent without rows gets an empty map.
std::map<std::string, StoredState> ReadStates(std::int32_t agent) {
    ComPtr<IDBMechanism> db = database();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    if (!OpenQuery(query.get(),
                   std::string("SELECT SBXH, JKZT, QDLX, SFXYDJUUID, JKPZH, EWMBH, SXSJ, SDBZ FROM ") + kStates +
                       " WHERE KJYWRID = ?",
                   {std::int64_t{agent}}, error))
        throw std::runtime_error(DbFailureMessage("读取缴款状态失败。", error));
    std::map<std::string, StoredState> out;
    ComPtr<IDBRecord> record;
    // The record is fetched once, before the loop, and then read again after each Next(), so it
    // serves as a view of the current row. The indexes below follow the SELECT list, with SBXH at
    // 0.
    query->GetRecord(record);
    for (; !query->Eof(); query->Next()) {
        StoredState s;
        s.jkzt = FieldInteger(record.get(), 1);
        s.channel = FieldInteger(record.get(), 2);
        s.sfxydjuuid = FieldText(record.get(), 3);
        s.jkpzh = FieldText(record.get(), 4);
        s.ewmbh = FieldText(record.get(), 5);
        s.sxsj = FieldText(record.get(), 6);
        s.lock = FieldInteger(record.get(), 7);
        out[FieldText(record.get(), 0)] = s;
    }
    return out;
}

void WriteStates(std::int32_t agent, const std::vector<std::pair<std::string, StoredState>>& states) {
    if (states.empty()) return;
    inTransaction("保存缴款状态失败。", [&](auto& run) {
        // OR REPLACE swaps the whole row on the key (KJYWRID, SBXH), so a caller must fill in each
        // field of the state: one left at its default overwrites the stored value. If a
        // declaration occurs twice in the vector, the later entry wins.
        for (const auto& [sbxh, s] : states)
            run(std::string("INSERT OR REPLACE INTO ") + kStates +
                    " (KJYWRID, SBXH, JKZT, QDLX, SFXYDJUUID, JKPZH, EWMBH, SXSJ, SDBZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {std::int64_t{agent}, sbxh, std::int64_t{s.jkzt}, std::int64_t{s.channel}, s.sfxydjuuid, s.jkpzh,
                 s.ewmbh, s.sxsj, std::int64_t{s.lock}});
    });
}

// Sorting by XH within a person brings the accounts back in the order WriteAccounts received them,
// as push_back keeps row order.
std::map<std::string, std::vector<StoredAccount>> ReadAccounts(std::int32_t agent) {
    ComPtr<IDBMechanism> db = database();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    if (!OpenQuery(query.get(),
                   std::string("SELECT RYBS, SFXYDJUUID, YHMC, JKZH FROM ") + kAccounts +
                       " WHERE KJYWRID = ? ORDER BY RYBS, XH",
                   {std::int64_t{agent}}, error))
        throw std::runtime_error(DbFailureMessage("读取三方协议账户失败。", error));
    std::map<std::string, std::vector<StoredAccount>> out;
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    for (; !query->Eof(); query->Next())
        out[FieldText(record.get(), 0)].push_back(
            {FieldText(record.get(), 1), FieldText(record.get(), 2), FieldText(record.get(), 3)});
    return out;
}

void WriteAccounts(std::int32_t agent, const std::map<std::string, std::vector<StoredAccount>>& accounts) {
    if (accounts.empty()) return;
    inTransaction("保存三方协议账户失败。", [&](auto& run) {
        for (const auto& [person, list] : accounts) {
            // Clearing the person's rows first removes accounts that are no longer in the new list
            // and frees the numbers used below. A person given with an empty list therefore ends
            // up with no accounts, while persons absent from the map keep theirs.
            run(std::string("DELETE FROM ") + kAccounts + " WHERE KJYWRID = ? AND RYBS = ?", {std::int64_t{agent}, person});
            // Numbering restarts for each person: three accounts are stored with XH 1, 2 and 3,
            // which keeps the primary key unique.
            std::int64_t n = 0;
            for (const auto& a : list)
                run(std::string("INSERT INTO ") + kAccounts +
                        " (KJYWRID, RYBS, XH, SFXYDJUUID, YHMC, JKZH) VALUES (?, ?, ?, ?, ?, ?)",
                    {std::int64_t{agent}, person, ++n, a.sfxydjuuid, a.yhmc, a.jkzh});
        }
    });
}

}  // namespace qwt::scjypay
