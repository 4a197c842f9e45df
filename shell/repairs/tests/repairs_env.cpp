/*
 * Builds a fresh SQLite database through the real component for each test and fills a
 * RepairContext whose owner operations are lambdas that end in work(). That function notes the
 * call in memory and as a row of OWNERWORK, and may then throw, so a test can compare what was
 * asked (calls) with what the database kept (keptWork). SetUp has to open the connection before it
 * creates tables or the settings service, because they share it. The query helpers read the same
 * connection.
 */
#include "shell/repairs/tests/repairs_env.h"

#include <filesystem>
#include <stdexcept>

#include "kernel/globalvars/schema.h"
#include "kernel/globalvars/userconfig.h"
#include "kernel/db/dbloader.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/query_lines.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::shell::repairs::test {

namespace {

// The tables whose presence the repairs test, and the owners' record of their work.
constexpr const char* kFixtureTables[] = {
    "CREATE TABLE QWT_ZXFJKC_ZNJYZB (KJYWRID INTEGER)",   "CREATE TABLE QWT_ZXFJKC_ZFDKZCZB (KJYWRID INTEGER)",
    "CREATE TABLE QWT_ZXFJKC_ZFZJZCZB (KJYWRID INTEGER)", "CREATE TABLE QWT_ZXFJKC_JTCYB (KJYWRID INTEGER)",
    "CREATE TABLE QWT_ZXFJKC_ZNJYMXB (KJYWRID INTEGER)",  "CREATE TABLE QWT_NSRJCXXZB (KJYWRID INTEGER)",
    "CREATE TABLE MSG_TZGGXXB (ID INTEGER)",              "CREATE TABLE NSRJCXXZB (KJYWRID INTEGER)",
    "CREATE TABLE OWNERWORK (N INTEGER PRIMARY KEY, CALL TEXT)",
};

}  // namespace

void RepairsTest::SetUp() {
    qwt::test::TestHost::start();
    dir = qwt::test::MakeTempFolder("qwt_repairs") + "/";
    std::filesystem::create_directories(dir + "Misc");
    const std::string lib = std::string(QWT_APP_DIR) + "/dbhub.so";
    ComPtr<IDBService> service;
    // A failed ASSERT leaves SetUp at once; the test body is then skipped, but TearDown still runs
    // with owner unset.
    ASSERT_TRUE(NewDBService(lib, service) && service) << "the database component has not been built";
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE><NAME>RepairsTest</NAME>"
        "<ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE><LOCALDB>" +
        dir + "data.db</LOCALDB><CONSTR>Data Source=%LOCALDB%;Password=test;</CONSTR></DATABASE></DATABASES>"
              "</DBCONFIG>";
    ASSERT_TRUE(service->LoadConfigText("", doc, 0, 0));
    owner = makeCom<RepairsOwner>();
    ASSERT_TRUE(service->GetConnection("RepairsTest", owner->db) && owner->db);
    EnsureSchema(owner->db.get());
    for (const char* sql : kFixtureTables) exec(sql);
    ui = makeCom<host::TScriptedUIService>();
    ctx.db = owner->db;
    ctx.config = NewUserDBConfig(*owner);
    ctx.ui = ui;
    ctx.miscPath = dir + "Misc/";
    ctx.currentAgent = 1;
    ctx.cardCode = [] { return std::string("201"); };
    ctx.furtherCodes = [] { return std::string("227,208"); };
    ctx.spouseCode = [] { return std::string("1"); };
    // The lambdas capture this and read the members when called, so a test may change agents,
    // returns or refusing after SetUp. No answer (nullopt) is a different case from an empty list
    // of agents.
    ctx.validCompanies = [this]() -> std::optional<std::vector<AgentKey>> {
        if (noAgentList) return std::nullopt;
        return agents;
    };
    ctx.convertBankCodes = [this] { work("convertBankCodes", ""); };
    ctx.transferRegister = [this](const std::string& card, const std::string& further, IProgressView* progress) {
        // Sampled before work(), which may throw; the test then still learns whether the view was
        // open.
        progressShownToOwner = progress && progress->IsVisible();
        work("transferRegister", card + "|" + further);
        return static_cast<std::int32_t>(transferOutcome);
    };
    ctx.repairRegisterDates = [this](IProgressView* progress) {
        progressShownToOwner = progress && progress->IsVisible();
        work("repairRegisterDates", "");
        return static_cast<std::int32_t>(datesOutcome);
    };
    ctx.copySpouses = [this](const std::string& spouseCode) { work("copySpouses", spouseCode); };
    ctx.repairChildRelations = [this](const std::string& cardCode) { work("repairChildRelations", cardCode); };
    // The call is recorded before returns is consulted, so a return the declaration does not hold
    // still appears in calls. With returns = {"1|L1|X1"}, asking for 2|L9|X=9 is recorded and
    // answers false.
    ctx.resetDeductionFeedback = [this](std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh) {
        const std::string key = std::to_string(kjywrid) + "|" + sblsh + "|" + sbxh;
        work("resetDeductionFeedback", key);
        return returns.count(key) > 0;
    };
    ctx.markNoticesRead = [this](const std::string& now) { work("markNoticesRead", now); };
    ctx.rewriteRemark = [this](const std::string& table, const std::string& oldText, const std::string& newText,
                               IProgressView* progress) {
        progressShownToOwner = progress && progress->IsVisible();
        work("rewriteRemark", table + "|" + oldText + "|" + newText);
    };
}

// Stands in for every owner operation. The arguments arrive already joined with "|", so
// transferRegister gives "transferRegister(201|227,208)" both in calls and in the table.
void RepairsTest::work(const std::string& name, const std::string& arguments) {
    const std::string call = name + "(" + arguments + ")";
    calls.push_back(call);
    std::string quoted;
    // Doubles single quotes, as an SQL text literal needs; calls keeps the plain text.
    for (char c : call) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    exec("INSERT INTO OWNERWORK (CALL) VALUES ('" + quoted + "')");
    // Thrown only after the row is written: a row that is gone afterwards proves that the repair
    // took the owner's work back, which an earlier throw could not show.
    if (refusing.count(name)) throw std::runtime_error("refused");
}

// The context goes first, since it holds its own reference to the connection and the lambdas that
// point at this fixture. The check on owner covers a SetUp that stopped early.
void RepairsTest::TearDown() {
    ctx = RepairContext{};
    if (owner) owner->db = nullptr;
}

void RepairsTest::exec(const std::string& sql) {
    EXPECT_TRUE(qwt::test::Exec(owner->db.get(), sql)) << sql;
}

std::string RepairsTest::scalar(const std::string& sql) {
    return qwt::test::QueryText(owner->db.get(), sql);
}

std::vector<std::string> RepairsTest::rows(const std::string& sql) {
    return qwt::test::QueryLines(owner->db.get(), sql);
}

std::string RepairsTest::flag(const std::string& name) {
    const auto found = rows("SELECT PZVALUE FROM USERPZB WHERE KJYWRID = -1 AND PZMC = '" + name + "'");
    return found.empty() ? "<none>" : found.front();
}

std::vector<std::string> RepairsTest::keptWork() { return rows("SELECT CALL FROM OWNERWORK ORDER BY N"); }

}  // namespace qwt::shell::repairs::test
