// Start-up, sub-applications, the company check, the operation log and the small queries.
#include <gtest/gtest.h>

#include <regex>

#include "kernel/getters.h"
#include "kernel/globalvars/tests/gv_env.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::test {
namespace {

class GlobalVarsTest : public ::testing::Test {
protected:
    // The platform object outlives each test, so the fields that tests change are put back to
    // known values before a new service is made.
    void SetUp() override {
        root = GvEnv::get().freshRoot();
        auto& p = GvEnv::get().platform();
        p.codes = {"03", "57"};
        p.curSubApp = "03";
        p.edition = "VOD1";
        p.registerMark = "REG";
        p.loginType = "PASSWORD";
        p.namedConnection = nullptr;
        gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
    }
    // The connection belongs to this fixture's database, so the shared platform must let go of it
    // before the next test.
    void TearDown() override { GvEnv::get().platform().namedConnection = nullptr; }
    // The portal's own connection, on a database of this test.
    bool usePortalDatabase() {
        if (!GvEnv::get().hasDBHub()) return false;
        // The opened database is kept in the fixture, which makes it last as long as the service
        // that uses it. The result is false when the database module is absent or opening fails,
        // and callers assert on it.
        opened = OpenDb(root + "03/Data/", "portal");
        GvEnv::get().platform().namedConnection = opened.db;
        return static_cast<bool>(opened);
    }
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> err;
        gv->GetErrorInfo(err);
        std::string msg;
        err->GetErrorMsg(msg);
        return {err->GetErrorCode(), msg};
    }
    std::string code(const ComPtr<ISubAppInfo>& info) {
        std::string c;
        // A null sub-application gives an empty code, which the fallback test uses for "none
        // found".
        if (info) info->GetCode(c);
        return c;
    }

    std::string root;
    OpenedDb opened;
    ComPtr<TestGlobalVars> gv;
};

TEST_F(GlobalVarsTest, InitDefaultsTheStartTypeAndSetsTheRunMode) {
    ASSERT_TRUE(usePortalDatabase()) << "dbhub.so is missing from the program folder the build assembles";
    AsFactoryService asFactoryService(gv.get());
    // No parameters, an empty value and an unrelated key must all end in start type "0". The same
    // service is started three times, so a repeated Init has to succeed as well.
    for (const char* params : {"", "STARTTYPE=;", "OTHER=1;"}) {
        ASSERT_EQ(gv->Init(params), 0) << params;
        std::string startType;
        gv->GetStartType(startType);
        EXPECT_EQ(startType, "0") << params;
        EXPECT_TRUE(gv->IsInitialized());
        EXPECT_FALSE(gv->IsInitializing());
        EXPECT_EQ(gv->GetRunMode(), 3);
        // The text is filled beforehand, so the empty result proves that the call overwrote it.
        std::string text = "x";
        gv->GetRunModeText(text);
        EXPECT_EQ(text, "");
    }
    ComPtr<IDBMechanism> shared;
    gv->GetSharedDBMechanism(shared);
    EXPECT_EQ(shared, opened.db);  // the current sub-application is the withholding one
}

TEST_F(GlobalVarsTest, WithoutTheSystemConfigurationNoDatabaseIsGuessed) {
    // The withholding folder holds no "SysConfig.cfg", so the system configuration cannot start
    // and the database source stays unknown: the start fails rather than open another database.
    ASSERT_TRUE(usePortalDatabase()) << "dbhub.so is missing from the program folder the build assembles";
    // The plain service class is used here instead of the test subclass of the other tests, so the
    // database source has to come from the real system configuration.
    auto plain = makeCom<TGlobalVars>(DefaultSecuritySettings());
    EXPECT_EQ(plain->Init(""), -1);
    ComPtr<IErrorInfo> err;
    plain->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 2000001);
    ComPtr<ISysConfig> config;
    plain->GetGlobalSysConfig(config);
    EXPECT_TRUE(config);  // later calls hand out the kept object
}

TEST_F(GlobalVarsTest, StartTypeOneWithoutAConnectionFileFailsTheStart) {
    EXPECT_EQ(gv->Init("STARTTYPE=1;"), -1);
    EXPECT_EQ(error(), (std::pair<std::int32_t, std::string>{2000001, "连接代扣代缴数据库失败！"}));
    EXPECT_FALSE(gv->IsInitialized());
    // The flag for a running start must be cleared on the failure path too.
    EXPECT_FALSE(gv->IsInitializing());
    std::string startType;
    gv->GetStartType(startType);
    // The start type is recorded before the connection is tried, so it can be read after a failed
    // start.
    EXPECT_EQ(startType, "1");
}

// The preference is fixed as 03, then 57, then M9, whatever order the platform lists them in:
// {"57", "03"} still gives 03. Codes such as 14 and 95 don't qualify, and with those alone the
// result is empty and an error text is set.
TEST_F(GlobalVarsTest, WithholdingSubApplicationFallsBackInOrder) {
    struct Case {
        std::vector<std::string> codes;
        const char* expected;
    } cases[] = {{{"57", "03"}, "03"}, {{"M9", "57"}, "57"}, {{"14", "M9"}, "M9"}, {{"14", "95"}, ""}};
    for (const auto& c : cases) {
        GvEnv::get().platform().codes = c.codes;
        // Each case needs a new service, because the sub-application found first is kept, as the
        // second request below confirms.
        auto fresh = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        ComPtr<ISubAppInfo> info;
        fresh->GetGlobalSubAppInfo(info);
        EXPECT_EQ(code(info), c.expected);
        if (!*c.expected) {
            ComPtr<IErrorInfo> err;
            fresh->GetErrorInfo(err);
            std::string msg;
            err->GetErrorMsg(msg);
            EXPECT_EQ(msg, "当前系统代缴代缴系统(或采集端)不可用。");
        } else {
            std::string shortName;
            info->GetShortName(shortName);
            // The short name is the same for all three accepted codes.
            EXPECT_EQ(shortName, "代扣代缴");
            ComPtr<ISubAppInfo> again;
            fresh->GetGlobalSubAppInfo(again);
            EXPECT_EQ(again, info);
        }
    }
}

TEST_F(GlobalVarsTest, FixedAndCurrentSubApplications) {
    ComPtr<ISubAppInfo> scjy, b2, b2again, withholding, current;
    gv->GetScjySubAppInfo(scjy);
    gv->GetSubAppInfoB2(b2);
    gv->GetSubAppInfoB2(b2again);
    EXPECT_EQ(code(scjy), "95");
    EXPECT_EQ(code(b2), "B2");
    EXPECT_NE(scjy, b2);
    // Asking twice must give the same object, so callers share one instance.
    EXPECT_EQ(b2, b2again);
    std::string name;
    scjy->GetShortName(name);
    EXPECT_EQ(name, "生产经营所得");

    gv->GetGlobalSubAppInfo(withholding);
    gv->GetCurSubAppInfo(current);
    // When the platform's current code is the withholding one, both getters hand out one object
    // and not two with equal codes.
    EXPECT_EQ(current, withholding);

    GvEnv::get().platform().curSubApp = "14";
    // The first service has already answered for 03, so a new one is made to pick up the changed
    // code.
    auto other = makeCom<TestGlobalVars>(DefaultSecuritySettings());
    other->GetCurSubAppInfo(current);
    EXPECT_EQ(code(current), "14");
    current->GetShortName(name);
    EXPECT_EQ(name, "子系统14");  // the platform's name of that sub-application
}

// The answers are 0 for a company that is present, 3 for one that is absent and -1 when the query
// itself fails. An absent company also leaves error 2000003.
TEST_F(GlobalVarsTest, CompanyCheckAnswersPresentAbsentOrError) {
    ASSERT_TRUE(usePortalDatabase()) << "dbhub.so is missing from the program folder the build assembles";
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    // The doubled quote is SQL notation for one quote, so the stored number is 9111'X.
    ASSERT_TRUE(Exec(db.get(), "INSERT INTO KJYWRXXB (KJYWRID, KJYWRBM, NSRSBH) VALUES (1, 'A1', '9111''X')"));

    EXPECT_EQ(gv->DoCheckDOZAReged("9111'X"), 0);
    EXPECT_EQ(gv->DoCheckDOZAReged("91110000"), 3);
    EXPECT_EQ(error().first, 2000003);
    // The quotes must be compared as plain text. If they became part of the statement, the
    // condition would hold for the stored row and the answer would be 0.
    EXPECT_EQ(gv->DoCheckDOZAReged("x' OR '1'='1"), 3);

    // Without a register mark the answer is 3 although the row is still there.
    GvEnv::get().platform().registerMark = "";
    EXPECT_EQ(gv->DoCheckDOZAReged("9111'X"), 3);
    EXPECT_EQ(error().first, 2000003);
    EXPECT_FALSE(error().second.empty());

    // The mark is restored first, so that the -1 below can come only from the dropped table.
    GvEnv::get().platform().registerMark = "REG";
    ASSERT_TRUE(Exec(db.get(), "DROP TABLE KJYWRXXB"));
    EXPECT_EQ(gv->DoCheckDOZAReged("9111'X"), -1);
    EXPECT_EQ(error(), (std::pair<std::int32_t, std::string>{2000002, "查询当前企业信息出错，请检查代扣代缴安装是否正确！"}));
}

TEST_F(GlobalVarsTest, LogRowKeepsQuotesAndTheAgent) {
    ASSERT_TRUE(usePortalDatabase()) << "dbhub.so is missing from the program folder the build assembles";
    ComPtr<IKjywrInfo> agent;
    gv->NewKjywrInfo(agent);
    ASSERT_TRUE(agent);
    agent->SetKJYWRID(7);
    gv->SetKjywrInfo(agent.get());
    // The text mixes quotes, a closing bracket and a second statement. It must come back from the
    // table unchanged, and the queries after it show that the table still exists.
    const std::string text = "删除'O'Neil'的记录'); DROP TABLE RZB;--";
    gv->WriteDOZALog(text);
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    EXPECT_EQ(QueryText(db.get(), "SELECT CZNR FROM RZB"), text);
    // The 7 is the number of the agent set above, which shows that the log row takes the agent
    // from the service.
    EXPECT_EQ(QueryText(db.get(), "SELECT KJYWRID || '/' || YHM FROM RZB"), "7/Test");
    std::string time = QueryText(db.get(), "SELECT CZSJ FROM RZB");
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << time;
}

TEST_F(GlobalVarsTest, SharedQueryAndAgentAreKept) {
    ASSERT_TRUE(usePortalDatabase()) << "dbhub.so is missing from the program folder the build assembles";
    ComPtr<IDBQuery> q1, q2;
    gv->GetDBQuery(q1);
    gv->GetDBQuery(q2);
    ASSERT_TRUE(q1);
    EXPECT_EQ(q1, q2);
    ComPtr<IKjywrInfo> a1, a2;
    gv->GetGlobalKjywrInfo(a1);
    gv->GetGlobalKjywrInfo(a2);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1, a2);
    std::string bz;
    a1->GetPropValueByName("BZ", bz);
    // An agent created by the service itself, without one being set, carries this mark in BZ.
    EXPECT_EQ(bz, "UnLocalInit");
    ComPtr<IDBMechanism> shared;
    gv->GetSharedDBMechanism(shared);
    EXPECT_FALSE(shared);  // not before Init decided the current sub-application
}

TEST_F(GlobalVarsTest, TicketLoginIsCaseSensitive) {
    struct Case {
        const char* loginType;
        // The answer is a text, "1" or "0". It is "1" when the login type contains TICKET
        // anywhere, as in SSO_TICKET_V2, but lower case does not count.
        const char* expected;
    } cases[] = {{"TICKET", "1"}, {"SSO_TICKET_V2", "1"}, {"ticket", "0"}, {"", "0"}};
    for (const auto& c : cases) {
        GvEnv::get().platform().loginType = c.loginType;
        std::string out;
        gv->IsTicketLogin(out);
        EXPECT_EQ(out, c.expected) << c.loginType;
    }
}

TEST_F(GlobalVarsTest, SharedKeyTextsAreTheSettingsDefaultsAndQueryFilesTakeTheInstallationKey) {
    std::string a, b, c;
    gv->GetDBConfigKey(a);
    gv->GetFileKey(b);
    gv->GetQueryFileKey(c);
    EXPECT_EQ(a, "TroxKV47BRAZEN");
    EXPECT_EQ(b, "mork7319");
    // Query files stay on this machine: no shipped key, the installation's own.
    EXPECT_EQ(c, GvEnv::get().platform().ownKey(keypurpose::kQueryFiles));
    EXPECT_NE(c, "qelmtrapin948361bovkua");
    EXPECT_EQ(c.size(), 64u);
}

TEST(ApplicationServices, GettersHandOutTheRegisteredServices) {
    // Called for its effect: the environment has to exist before the getters can find the
    // services.
    GvEnv::get();
    auto company = GetDOZACompanyManager();
    ASSERT_TRUE(company);
    EXPECT_EQ(company->GetIdentifyMethod(), TIdentifyMethod::imQRCode);
    auto identity = GetIdentityManager();
    ASSERT_TRUE(identity);
    ComPtr<IStringList> companies;
    identity->GetAuthCompanies(companies);
    ASSERT_TRUE(companies);
    EXPECT_EQ(companies->IndexOf("10011234"), 0);
    // "1" is the beginning of the listed company number, so this shows that whole entries are
    // compared and not parts of them.
    EXPECT_EQ(companies->IndexOf("1"), -1);
    auto sbmm = GetSBMMManager();
    ASSERT_TRUE(sbmm);
    std::string token;
    // Clearing first makes the empty token independent of what earlier tests left behind.
    sbmm->ClearSBMMToken();
    sbmm->GetSBMMToken(token);
    EXPECT_EQ(token, "");
}

}  // namespace
}  // namespace qwt::test

namespace qwt::test {
namespace {

TEST(GlobalSvcPlugin, FactoryMakesTheServiceFromItsGuidText) {
    GvEnv::get();
    auto factory = GetServiceFactory();
    ASSERT_TRUE(factory);
    // The module must be loaded before the service is requested, since loading it is what makes
    // the class known to the factory.
    ASSERT_TRUE(TestHost::start().loadModule("globalsvc.so"));
    ComPtr<IInterface> instance;
    ASSERT_TRUE(factory->CreateService("{5C139B2E-E55D-406F-918F-31B4A9740291}", IGlobalVars::IID, instance));
    // The factory returns the general interface, so the specific one has to be queried from it.
    auto gv = instance.as<IGlobalVars>();
    ASSERT_TRUE(gv);
    std::string key;
    gv->GetFileKey(key);
    EXPECT_EQ(key, "mork7319");
    // Creating the service does not start it. Init remains the caller's task, yet the key text can
    // already be read.
    EXPECT_FALSE(gv->IsInitialized());
}

}  // namespace
}  // namespace qwt::test
