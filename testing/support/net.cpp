#include "testing/support/net.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"

namespace qwt::testsupport {

namespace fs = std::filesystem;

namespace {

// Held at file scope because reset() writes their fields for each test after start() has
// registered them. They are null until start() gets that far, so reset() may only follow a start
// that succeeded; QWT_REQUIRE_TESTNET asserts ok() first for this reason.
ComPtr<qwt::test::FakeCompanyManager> g_company;
ComPtr<qwt::test::FakeIdentityManager> g_identity;
ComPtr<qwt::test::FakeSBMMManager> g_sbmm;

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("无法写入 " + path);
}

}  // namespace

TestNet& TestNet::get() {
    static TestNet* net = new TestNet();  // lives for the process, like TestEnv
    return *net;
}

// A failed start still leaves a finished object, so get() does not try again in this process and
// each later test stops at ok() with the same text.
TestNet::TestNet() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void TestNet::start() {
    auto& env = TestEnv::get();
    if (!env.ok()) throw std::runtime_error(env.error());
    standIn_.start(env.programFolder() + "../taxsim");
    fixDay();
    // The cloud channel's server: the stand-in over plain HTTP.
    writeCloudServer(standIn_.port());
    // The tax-insurance service platform's server: the same stand-in.
    writeFile(env.programFolder() + "AppModules/RAZERO/AppComs/Net/SxfwCommunication.ncc",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SXFW><SERVERIP>http://127.0.0.1</SERVERIP><PORT>" +
                  std::to_string(standIn_.port()) + "</PORT><TIMEOUT>20</TIMEOUT></SXFW>\n");
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    g_company = makeCom<qwt::test::FakeCompanyManager>();
    g_identity = makeCom<qwt::test::FakeIdentityManager>();
    g_sbmm = makeCom<qwt::test::FakeSBMMManager>();
    factory->RegisterService(IDKDJCompanyManager::IID, static_cast<IDKDJCompanyManager*>(g_company.get()));
    factory->RegisterService(IIdentityManager::IID, static_cast<IIdentityManager*>(g_identity.get()));
    factory->RegisterService(ISBMMManager::IID, static_cast<ISBMMManager*>(g_sbmm.get()));
}

void TestNet::writeCloudServer(int port) const {
    writeFile(TestEnv::get().programFolder() + "AppModules/RAZERO/AppComs/Net/NetCommunication.ncc",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><COMMUNICATIONS><COMM1>"
              "<NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER><SERVERIP>http://127.0.0.1</SERVERIP>"
              "<SERVERACTION>doza/json</SERVERACTION><PORT>" +
                  std::to_string(port) +
                  "</PORT></SERVER></SERVERS><TIMEOUT>20</TIMEOUT></COMM1></COMMUNICATIONS></ROOT>\n");
}

bool TestNet::routeCloud(int port) const {
    writeCloudServer(port > 0 ? port : standIn_.port());
    return static_cast<bool>(cloud());
}

void TestNet::fixDay() const {
    // Before every deadline of the tests' months, so that no late fee depends on the day the tests
    // run; a test of late fees sets its own day.
    putState("sim.today", "2000-01-01");
}

// The key becomes one member name, dots included: "sim.today" is a single entry, not an object
// "sim" holding "today".
bool TestNet::putState(const std::string& key, const nlohmann::json& value) const {
    nlohmann::json body = nlohmann::json::object();
    body[key] = value;
    return standIn_.post("/_sim/state", body.dump()).status == 200;
}

// Parsing is told not to throw, so a broken answer becomes a value that is no object and gives
// empty text, as a missing or non-text entry does. The key goes into the query unescaped and must
// hold only characters a URL allows.
std::string TestNet::stateText(const std::string& key) const {
    auto j = nlohmann::json::parse(standIn_.get("/_sim/state?key=" + key), nullptr, false);
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return j[key].get<std::string>();
}

// Null both when the global variables give no manager and when its Init answers anything but 0, so
// a caller needs one check only.
ComPtr<INetManager> TestNet::cloud() const {
    ComPtr<INetManager> manager;
    if (auto gv = qwt::GetGlobalVars()) gv->GetGlobalNetManagerCloud(manager);
    if (manager && manager->Init() != 0) return nullptr;
    return manager;
}

ComPtr<INetManager> TestNet::sxfw() const {
    ComPtr<INetManager> manager;
    if (auto gv = qwt::GetGlobalVars()) gv->GetNetManagerSxfw(manager);
    if (manager && manager->Init() != 0) return nullptr;
    return manager;
}

void TestNet::reset() const {
    writeCloudServer(standIn_.port());
    standIn_.post("/_sim/reset", "{}");
    fixDay();
    g_identity->loginToken = "good-token";
    // The same number the agent's record gets below, so that the identity double's list and the
    // agent agree.
    g_identity->authCompanies = {Djxh};
    g_sbmm->token = "sbmm-token";
    g_company->method = TIdentifyMethod::imAccount;
    ComPtr<IKjywrInfo> agent;
    if (auto gv = qwt::GetGlobalVars()) gv->GetGlobalKjywrInfo(agent);
    if (!agent) return;
    agent->SetDJXH(Djxh);
    agent->SetBMBH(Bmbh);
    agent->SetSWDJZH("91110000TEST00001X");
    agent->SetZGSWJG("11101000000");
    agent->SetSFYC(false);
}

}  // namespace qwt::testsupport
