/*
 * Gives each test a company manager with a SQLite database and a company file, plus short helpers
 * that run manager calls and hand the results back as plain strings. SetUp first makes sure that
 * Actions.ini has a section for each of four codes, then builds the manager and puts the database
 * and file path into it; most helpers go through that manager, so they need a SetUp that passed.
 * The declaration-password token is reached through GetSBMMManager instead, not through the test's
 * manager.
 */
#include <gtest/gtest.h>

#include "appsvc/tests/company_env.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kernel/db/dbloader.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"

#include "kernel/getters.h"
#include "kernel/intf/identity.h"

namespace qwt::appsvc::test {

namespace fs = std::filesystem;

ComPtr<IDBMechanism> FreshCompanyDatabase(std::string& folder) {
    // The counter outlives a single test, so a second SetUp inside one test also gets a new
    // folder: the first call gives base/t1/, the next base/t2/.
    static std::atomic<int> n{0};
    static const std::string base = qwt::test::MakeTempFolder("companytest");
    folder = base + "/t" + std::to_string(++n) + "/";
    fs::create_directories(folder);
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE>"
        "<NAME>CompanyTest</NAME><ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE>"
        "<LOCALDB>" + folder + "company.db</LOCALDB>"
        "<CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=test-key;</CONSTR>"
        "</DATABASE></DATABASES></DBCONFIG>";
    ComPtr<IDBService> service;
    if (!NewDBService(qwt::test::appDir() + "/dbhub.so", service) || !service) return {};
    if (!service->LoadConfigText(folder, config, 0, 0)) return {};
    ComPtr<IDBMechanism> db;
    if (!service->GetConnection("CompanyTest", db)) return {};
    return db;
}

void CompanyEnvTest::SetUp() {
    QWT_REQUIRE_APPENV();
    // The cloud channel's settings of the manager's codes, added once to the copy's file.
    const std::string actions = env().subAppPath() + "Actions.ini";
    std::string ini;
    {
        std::ifstream in(actions, std::ios::binary);
        ini.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool added = false;
    for (const char* code : {kCodeRegiste, kCodeAuthCheck, kCodeOutbound, kCodeDownloadRecord}) {
        // The brackets are part of the search, so a code that is only a piece of a longer section
        // name does not count as present. A section already there keeps its settings.
        if (ini.find(std::string("[") + code + "]") != std::string::npos) continue;
        ini += std::string("\n[") + code + "]\nIsCrypt=0\nJSONUrl=/cloud/" + code + "\n";
        added = true;
    }
    if (added) std::ofstream(actions, std::ios::binary | std::ios::trunc) << ini;
    mgr = makeCom<TestCompanyManager>();
    mgr->db = FreshCompanyDatabase(folder);
    ASSERT_TRUE(mgr->db) << "the database component has not been built";
    mgr->file = folder + "Common/DUVODCompany.ini";
}

void CompanyEnvTest::TearDown() {
    if (env().ok()) env().resetDefaults();
}

ComPtr<IKjywrInfo> CompanyEnvTest::registe(const std::string& nsrsbh) {
    ComPtr<IRegisteInfo> reg;
    mgr->NewRegisteInfo(reg);
    reg->SetNSRSBH(nsrsbh);
    ComPtr<IKjywrInfo> company;
    mgr->RegisteCompany(reg.get(), nullptr, company);
    // This check is not fatal, so callers must test the returned pointer before they use it.
    EXPECT_TRUE(company) << errorText();
    return company;
}

std::string CompanyEnvTest::errorText() const {
    ComPtr<IErrorInfo> e;
    mgr->GetErrorInfo(e);
    std::string s;
    if (e) e->GetErrorMsg(s);
    return s;
}

std::string CompanyEnvTest::scalar(const std::string& sql) const {
    return qwt::test::QueryText(mgr->db.get(), sql);
}

std::string CompanyEnvTest::sbmmToken() const {
    std::string t;
    if (auto m = GetSBMMManager()) m->GetSBMMToken(t);
    return t;
}

void CompanyEnvTest::setSbmmToken(const std::string& token) const {
    if (auto m = GetSBMMManager()) m->SetSBMMToken(token);
}

}  // namespace qwt::appsvc::test
