#include "shell/repairs/tests/repairs_env.h"

#include <filesystem>
#include <stdexcept>

#include "kernel/globalvars/schema.h"
#include "kernel/globalvars/userconfig.h"
#include "kernel/info/dbloader.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "payees/nsrdao.h"
#include "payees/nsrrepairs.h"

namespace qwt::shell::repairs::test {

namespace {

// The tables the repairs read that other libraries own, with the columns the repairs use.
constexpr const char* kFixtureTables[] = {
    "CREATE TABLE QWT_ZXFJKC_ZNJYZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZFDKZCZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZFZJZCZB (KJYWRID INTEGER, NSRID TEXT, GXSJ TEXT, BSND TEXT, HASPO INTEGER, POXM TEXT, "
    "POZZLX INTEGER, POZZHM TEXT)",
    "CREATE TABLE QWT_ZXFJKC_JTCYB (KJYWRID INTEGER, NSRID TEXT, BSND TEXT, CYID TEXT PRIMARY KEY, CYGX TEXT, XM TEXT, "
    "ZZLX INTEGER, ZZHM TEXT, GJDQ TEXT, CSNY TEXT, RZZT INTEGER, CYXH TEXT)",
    "CREATE TABLE QWT_ZXFJKC_ZNJYMXB (ID INTEGER, ZNZZLX TEXT, ZNZZHM TEXT, GX INTEGER)",
    "CREATE TABLE QWT_YKYJ_SBZB (KJYWRID INTEGER, SDYF TEXT, SBCS INTEGER DEFAULT 1, SBBZ INTEGER DEFAULT 0, "
    "SBLSH TEXT, SBXH TEXT, WYSBH TEXT, KKFKBZ INTEGER, KKFKXX TEXT)",
    "CREATE TABLE JKZB (KJYWRID INTEGER, WYSBH TEXT, KKFHDM TEXT)",
    "CREATE TABLE MSG_TZGGXXB (ID INTEGER, ISREAD TEXT, YXQQ TEXT, YXQZ TEXT)",
    "CREATE TABLE QWT_YKYJ_GZXJB (KJYWRID INTEGER, NSRID TEXT, SDYF TEXT, SDXM TEXT, WYID TEXT, BZ TEXT)",
};

}  // namespace

void RepairsTest::SetUp() {
    qwt::test::TestHost::start();
    dir = qwt::test::MakeTempFolder("qwt_repairs") + "/";
    std::filesystem::create_directories(dir + "Misc");
    const std::string lib = std::string(QWT_APP_DIR) + "/dbhub.so";
    ComPtr<IDBService> service;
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
    payees::EnsurePayeeSchema(owner->db.get());
    for (const char* sql : kFixtureTables) exec(sql);
    ui = makeCom<host::TScriptedUIService>();
    ctx.db = owner->db;
    ctx.config = NewUserDBConfig(*owner);
    ctx.ui = ui;
    ctx.miscPath = dir + "Misc/";
    ctx.currentAgent = 1;
    ctx.cardCode = [] { return std::string("201"); };
    ctx.furtherCodes = [] { return std::string("227,210,213,237,238,208,233,239,240,241"); };
    ctx.spouseCode = [] { return std::string("1"); };
    ctx.validCompanies = [this]() -> std::optional<std::vector<AgentKey>> {
        if (noAgentList) return std::nullopt;
        return agents;
    };
    // The staff register's owner on the test's database.
    ctx.convertBankCodes = [this] { payees::ConvertLegacyBankCodes(owner->db.get()); };
    ctx.setRegisterDates = [this](std::int32_t kjywrid, const std::string& nsrid, const std::string& csny,
                                  const std::string& rzsgrq, const std::string& lzrq) {
        payees::SetRegisterDates(owner->db.get(), kjywrid, nsrid, csny, rzsgrq, lzrq);
    };
    // The declaration manager lives in another plug-in: a stand-in that keeps its contract (the
    // named return of the agent and its payment row lose their deduction feedback).
    ctx.resetDeductionFeedback = [this](std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh) {
        const std::string wysbh = boundScalar("SELECT WYSBH FROM QWT_YKYJ_SBZB WHERE KJYWRID=? AND SBLSH=? AND SBXH=?",
                                              {std::int64_t{kjywrid}, sblsh, sbxh});
        if (wysbh.empty()) return false;
        boundExec("UPDATE QWT_YKYJ_SBZB SET KKFKBZ=0, KKFKXX='' WHERE KJYWRID=? AND SBLSH=? AND SBXH=?",
                  {std::int64_t{kjywrid}, sblsh, sbxh});
        boundExec("UPDATE JKZB SET KKFHDM='' WHERE KJYWRID=? AND WYSBH=?", {std::int64_t{kjywrid}, wysbh});
        return true;
    };
}

std::string RepairsTest::boundScalar(const std::string& sql, const BoundValues& values) {
    ComPtr<IDBQuery> q;
    owner->db->NewQuery(0, q);
    std::string error, out;
    if (!OpenQuery(q.get(), sql, values, error)) throw std::runtime_error(error);
    if (!q->Eof()) q->GetFirstText(out);
    q->Close();
    return out;
}

void RepairsTest::boundExec(const std::string& sql, const BoundValues& values) {
    ComPtr<IDBCommand> c;
    owner->db->NewCommand(0, c);
    std::string error;
    if (!ExecCommand(c.get(), sql, values, error)) throw std::runtime_error(error);
}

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
    ComPtr<IDBQuery> q;
    owner->db->NewQuery(0, q);
    std::vector<std::string> out;
    if (!q || !q->OpenSQL(sql)) {
        ADD_FAILURE() << sql;
        return out;
    }
    for (; !q->Eof(); q->Next()) {
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        std::string line;
        for (int i = 0; rec && i < rec->GetFieldCount(); ++i) {
            ComPtr<IDBValue> v;
            std::string text = "NULL";
            if (rec->GetValueByIndex(i, v) && v && !v->IsNull()) v->AsText(text);
            if (i) line += "|";
            line += text;
        }
        out.push_back(line);
    }
    q->Close();
    return out;
}

std::string RepairsTest::flag(const std::string& name) {
    const auto found = rows("SELECT PZVALUE FROM USERPZB WHERE KJYWRID = -1 AND PZMC = '" + name + "'");
    return found.empty() ? "<none>" : found.front();
}

std::string RepairsTest::snapshot(const std::vector<std::string>& tables) {
    std::string all;
    for (const auto& t : tables) {
        for (const auto& r : rows("SELECT * FROM " + t + " ORDER BY 1, 2")) all += t + ":" + r + "\n";
    }
    return all;
}

}  // namespace qwt::shell::repairs::test
