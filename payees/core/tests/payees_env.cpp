/*
 * Builds what a payee test runs on: a scratch folder, a database inside it, a register bound to
 * that database and ready-made records. A test usually calls FreshDatabase first, passes the
 * result to NewTestManager, then creates records through that manager. The base folder and the
 * folder counter are shared by the whole process, and each call gets its own numbered subfolder,
 * so tests do not see each other's data.
 */
#include "payees/core/tests/payees_env.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "kernel/db/dbloader.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "payees/core/nsrrules.h"

namespace qwt::payees::test {

namespace fs = std::filesystem;

namespace {

// The static initialiser runs once, on first use, and starts the test host before the folder is
// made. Every later call returns the same path.
std::string& baseFolder() {
    static std::string base = [] {
        qwt::test::TestHost::start();
        return qwt::test::MakeTempFolder("payeestest");
    }();
    return base;
}

// The folder must end with a slash because the file name is appended directly.
std::string configText(const std::string& folder) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE>"
           "<NAME>PayeesTest</NAME><ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE>"
           "<LOCALDB>" + folder + "payees.db</LOCALDB>"
           "<CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=test-key;</CONSTR>"
           "</DATABASE></DATABASES></DBCONFIG>";
}

}  // namespace

std::string FreshFolder() {
    static std::atomic<int> n{0};
    // The counter is raised before use, so the first folder is t1, and concurrent calls cannot
    // receive the same number.
    std::string folder = baseFolder() + "/t" + std::to_string(++n) + "/";
    fs::create_directories(folder);
    return folder;
}

ComPtr<IDBMechanism> FreshDatabase() {
    const std::string folder = FreshFolder();
    ComPtr<IDBService> service;
    // Each failing step returns an empty pointer instead of throwing, so callers must check the
    // result before using it.
    if (!NewDBService(qwt::test::appDir() + "/dbhub.so", service) || !service) return {};
    if (!service->LoadConfigText(folder, configText(folder), 0, 0)) return {};
    ComPtr<IDBMechanism> db;
    // The name must equal the NAME element in configText.
    if (!service->GetConnection("PayeesTest", db)) return {};
    return db;
}

// A fixed day inside the default month 202405, so results do not depend on the clock.
TDateTime TestManager::today() { return encodeDate(2024, 5, 15); }

ComPtr<TestManager> NewTestManager(IDBMechanism* db, std::int32_t kjywrid, const std::string& sdyf) {
    auto m = makeCom<TestManager>();
    m->context.db = db;
    m->context.kjywrid = kjywrid;
    m->context.sdyf = sdyf;
    return m;
}

ComPtr<INsrItem> NewPayee(ITaxNsrManager* m, const std::string& nsrid, const std::string& xm,
                          const std::string& zzhm, const std::string& zzlx) {
    ComPtr<INsrItem> item;
    m->NewNsrItem(item);
    item->SetNSRID(nsrid);
    item->SetXM(xm);
    item->SetZZLX(zzlx);
    item->SetZZHM(zzhm);
    item->SetGJ("156");
    item->SetRZSGLX(10);
    item->SetSBZT(2);
    return item;
}

std::string IdCard(const std::string& body) { return body + IdCardCheckChar(body); }

ComPtr<IStringList> Strings(std::initializer_list<std::string> values) {
    ComPtr<IStringList> list;
    GetListFactory()->NewStringList(list);
    for (const auto& v : values) list->Add(v);
    return list;
}

}  // namespace qwt::payees::test
