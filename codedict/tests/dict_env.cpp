/*
 * Sets up, once per process, the services that dictionaries under test look up through the service
 * factory. The constructor registers base functions over a temporary folder and a fake of the
 * global variables, then opens a database there if its component is present. Tests afterwards
 * change rules, agent and Configs folder through DictEnv. These calls alter the same connection,
 * agent and sub-application objects that the fake hands out, so a dictionary meets the new state
 * the next time it asks. That state is shared by all tests in the process, so a test must reset
 * what it relies on.
 */
#include "codedict/tests/dict_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/globalvars/agent.h"
#include "kernel/globalvars/dbconnection.h"
#include "kernel/globalvars/schema.h"
#include "kernel/globalvars/subapp.h"
#include "kernel/db/dbloader.h"
#include "kernel/info/errorinfo.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

// Gives the dictionaries what they read through the global-variables service; everything else
// is none.
class FakeGlobalVars : public ComObject<IGlobalVars>, public GlobalVarsStub {
public:
    ComPtr<IErrorInfo> error = makeCom<TErrorInfo>();
    // Stays null when the database could not be opened.
    ComPtr<IDBMechanism> db;
    using GlobalVarsStub::baseFuncs;
    ComPtr<IKjywrInfo> agent;
    ComPtr<ISubAppInfo> subApp;
    using GlobalVarsStub::fileKey;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error; }
    void GetStartType(std::string& out) override { out = "0"; }
    // The global and the shared connection are one and the same here, so rows written through
    // either are seen through both.
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = db; }
    void GetSharedDBMechanism(ComPtr<IDBMechanism>& out) override { out = db; }
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) override { out = agent; }
    void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>& out) override { out = subApp; }
    void GetCurSubAppInfo(ComPtr<ISubAppInfo>& out) override { out = subApp; }
    bool IsInitialized() override { return true; }
    void SetKjywrInfo(IKjywrInfo* info) override { agent = info; }
    void NewKjywrInfo(ComPtr<IKjywrInfo>& out) override { out = makeCom<TKjywrInfo>(); }
    void IsTicketLogin(std::string& out) override { out = "0"; }
    // The output is cleared first, so without a database the caller gets null and not a query left
    // from before.
    void GetDBQuery(ComPtr<IDBQuery>& out) override {
        out = nullptr;
        if (db) db->NewQuery(0, out);
    }
};

// Set in the constructor before setAgent and freshConfigs run, as both reach the agent and the
// sub-application through it.
FakeGlobalVars* g_vars = nullptr;  // owned by the factory's registration and DictEnv

}  // namespace

DictEnv& DictEnv::get() {
    static DictEnv* env = new DictEnv();  // lives for the process: the factory keeps its services
    return *env;
}

DictEnv::DictEnv() {
    TestHost::start();
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("no service factory");
    tempBase_ = MakeTempFolder("dicttest");
    fs::create_directories(tempBase_ + "/program/Temp");
    fs::create_directories(tempBase_ + "/data");

    baseFuncs_ = makeCom<hostsvc::TBaseFuncs>(tempBase_ + "/program/");
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", baseFuncs_.get());

    auto vars = makeCom<FakeGlobalVars>();
    g_vars = vars.get();
    vars->baseFuncs = baseFuncs_;
    vars->fileKey = fileKey();
    auto agent = makeCom<TKjywrInfo>();
    vars->agent = agent;
    auto subApp = makeCom<TSubAppInfo>(*vars);
    vars->subApp = subApp;
    // The cast goes by way of IGlobalVars to name which base supplies the IInterface pointer, as
    // the class has more than one base.
    globalVars_ = ComPtr<IInterface>(static_cast<IInterface*>(static_cast<IGlobalVars*>(vars.get())));
    factory->RegisterService(IGlobalVars::IID, globalVars_.get());

    const std::string dbhub = appDir() + "/" + kPortalDBLibrary;
    // A step that fails leaves db_ and the fake's connection null without throwing, so lists that
    // need no database can still be tested; AgentDictTest checks for the database itself.
    if (fs::exists(dbhub) && NewDBService(dbhub, dbService_) && dbService_) {
        const std::string folder = tempBase_ + "/data/";
        if (dbService_->LoadConfigText(folder, BuildDBConfigText(folder, "dict-test-password"), 0, 0)) {
            ComPtr<IDBMechanism> db;
            if (dbService_->GetConnection(kMainConnectionName, db) && db) {
                EnsureSchema(db.get());
                // Both hold the same connection: addRule writes through db_, and the dictionaries
                // read through the fake.
                db_ = db;
                vars->db = db;
            }
        }
    }
    setAgent(7, "K0007");
    freshConfigs();
}

void DictEnv::clearRules() {
    // Does nothing without a database; a failing delete throws, since leftover rules would leak
    // into the next test.
    if (db_ && !Exec(db_.get(), "DELETE FROM PZB_NEW")) throw std::runtime_error("clearing PZB_NEW failed");
}

// Needs an open database. The binding numbers follow the column order of the statement, not the
// parameter order: for ("khyhGz", 7, rows, date) the rows are 1, "khyhGz" 2, the agent 3 and the
// date 4.
void DictEnv::addRule(const std::string& typeId, int agentId, const std::string& gzxx, const std::string& gxsj) {
    ComPtr<IDBCommand> cmd;
    db_->NewCommand(0, cmd);
    cmd->BindText(1, gzxx);
    cmd->BindText(2, typeId);
    cmd->BindInt64(3, agentId);
    cmd->BindText(4, gxsj);
    if (!cmd->ExecSQL("INSERT OR REPLACE INTO PZB_NEW (GZXX, LXID, Kjywrid, GXSJ) VALUES (?, ?, ?, ?)"))
        throw std::runtime_error("adding a rule failed");
}

// Changes the existing agent object in place, so holders of it see the new id and code too.
void DictEnv::setAgent(int agentId, const std::string& agentCode) {
    ComPtr<IKjywrInfo> agent;
    g_vars->GetGlobalKjywrInfo(agent);
    agent->SetPropValueByName("KJYWRID", std::to_string(agentId));
    agent->SetPropValueByName("KJYWRBM", agentCode);
}

// The counter gives each call an unused folder, so nothing has to be deleted. The constructor
// takes "subapp1"; the first call after it gets "subapp2". Files written to an earlier folder are
// no longer found, because the sub-application now points to the new one.
std::string DictEnv::freshConfigs() {
    static int counter = 0;
    const std::string root = tempBase_ + "/subapp" + std::to_string(++counter) + "/";
    fs::create_directories(root + "Configs");
    ComPtr<ISubAppInfo> subApp;
    g_vars->GetGlobalSubAppInfo(subApp);
    subApp->SetPath(root);
    subApp->GetConfigsPath(configs_);
    return configs_;
}

// Replaces an existing file, and binary mode writes line breaks exactly as given.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace qwt::test
