/*
 * Builds the process-wide surroundings that the global-variables tests run in. The first use of
 * the environment starts the test host and registers real base functions and fake services with
 * the service factory, so code under test that asks the factory reaches these objects. The doubles
 * report back through shared state: calls go to one ordered log, while decoded texts, the reload
 * counter and the failure switches live in variables of this file. That state outlives a single
 * test, and nothing here resets it, so a test clears what it relies on before acting. Helpers at
 * the end open a database, read a file raw and publish a test's own service for a scope.
 */
#include "kernel/globalvars/tests/gv_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/globalvars/dbconnection.h"
#include "kernel/db/dbloader.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/schedzbx.h"
#include "kernel/intf/schedzbxyl.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/http/register.h"

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

// File-level variables let the doubles and the accessors further down share state without holding
// pointers to each other. They carry no lock.
std::vector<std::string> g_decodeLog;
int g_failReload = 0;
bool g_throwReload = false;
int g_reloadCount = 0;

class RecordingBaseFuncs : public hostsvc::TBaseFuncs {
public:
    using hostsvc::TBaseFuncs::TBaseFuncs;
    // The inherited decoder does the real work, and its result and output pass through unchanged;
    // only the log entry is added.
    bool DecodeSecretText(const std::string& stored, std::string& out) override {
        bool ok = hostsvc::TBaseFuncs::DecodeSecretText(stored, out);
        // A failed decode still leaves an entry, so the log keeps one entry per returned call and
        // positions match the order of requests. The marker replaces whatever the decoder left in
        // out.
        g_decodeLog.push_back(ok ? out : std::string("<bad>"));
        return ok;
    }
};

// Dictionary getters leave the caller's reference as passed: the dictionary interfaces belong
// to the dictionary library.

class FakeCodeDict : public BusinessObject<ICodeDictService> {
public:
    // One error object serves the double for its whole life, so callers of GetErrorInfo share it,
    // and the text of a failed reload stays there until the next failure sets it again.
    FakeCodeDict() : error_(makeCom<TErrorInfo>()) {}
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t UpdateAllDict(std::int32_t force) override {
        // Counting and logging come before the failure switches, so a reload that throws or
        // answers -1 is still recorded. With force 1 the log entry reads "UpdateAllDict(1)".
        ++g_reloadCount;
        GvEnv::get().calls().calls.push_back("UpdateAllDict(" + std::to_string(force) + ")");
        // The throw is tested first: with both switches set the caller gets the exception, and the
        // error object is left untouched.
        if (g_throwReload) throw std::runtime_error("字典加载异常");
        // Any non-zero value fails the reload, and the switch does not count down: it keeps
        // failing until a test sets it back to 0.
        if (g_failReload) {
            error_->SetError(3100001, "加载编码字典失败");
            return -1;
        }
        return 0;
    }
    void GetZZLXCodeDict(ComPtr<IZZLXCodeDict>&) override {}
    void GetSDXMCodeDict(ComPtr<ISDXMCodeDict>&) override {}
    void GetGJDQCodeDict(ComPtr<IGJDQCodeDict>&) override {}
    void GetSYGSCodeDict(ComPtr<ISYGSCodeDict>&) override {}
    void GetZIWUCodeDict(ComPtr<IZIWUCodeDict>&) override {}
    void GetXELICodeDict(ComPtr<IXELICodeDict>&) override {}
    void GetXDSLCodeDict(ComPtr<IXDSLCodeDict>&) override {}
    void GetZHCSCodeDict(ComPtr<IZHCSCodeDict>&) override {}
    void GetNSRZTCodeDict(ComPtr<INSRZTCodeDict>&) override {}
    void GetNSRXBCodeDict(ComPtr<INSRXBCodeDict>&) override {}
    void GetSIFUCodeDict(ComPtr<ISIFUCodeDict>&) override {}
    void GetJSGSCodeDict(ComPtr<IJSGSCodeDict>&) override {}
    void GetXZQHDMCodeDict(ComPtr<IXZQHDMCodeDict>&) override {}
    void GetFollowHelpCodeDict(ComPtr<IFollowHelpCodeDict>&) override {}
    void GetJMXXCodeDict(ComPtr<IJMXXCodeDict>&) override {}
    void GetInterLigentMatchDict(ComPtr<IInterLigentMatchDict>&) override {}
    void GetFQBALXCodeDict(ComPtr<IFQBALXCodeDict>&) override {}
    void GetYXLZJZECodeDict(ComPtr<IYXLZJZECodeDict>&) override {}
    void GetDYBASBLBCodeDict(ComPtr<IDYBASBLBCodeDict>&) override {}
    void GetDYBASJLBCodeDict(ComPtr<IDYBASJLBCodeDict>&) override {}
    void GetDYBAJSCGCodeDict(ComPtr<IDYBAJSCGCodeDict>&) override {}
    void GetTaxDeductCodeDict(ComPtr<ITaxDeductCodeDict>&) override {}
    void GetJZDZCodeDict(ComPtr<IJZDZCodeDict>&) override {}
    void GetBanksCodeDict(ComPtr<IBanksCodeDict>&) override {}
    void GetEduPhaseCodeDict(ComPtr<IEduPhaseCodeDict>&) override {}
    void GetRelationShipCodeDict(ComPtr<IRelationShipCodeDict>&) override {}
    void GetXTCSCodeDict(ComPtr<IXTCSCodeDict>&) override {}
    void GetJMXXYHCodeDict(ComPtr<IJMXXYHCodeDict>&) override {}
    void GetFWZSLXCodeDict(ComPtr<IFWZSLXCodeDict>&) override {}
    void GetDKFSCodeDict(ComPtr<IDKFSCodeDict>&) override {}
    void GetJXJYLXCodeDict(ComPtr<IJXJYLXCodeDict>&) override {}
    void GetCZFLXCodeDict(ComPtr<ICZFLXCodeDict>&) override {}
    void GetSYLRFTFSCodeDict(ComPtr<ISYLRFTFSCodeDict>&) override {}
    void GetNSRSFCodeDict(ComPtr<INSRSFCodeDict>&) override {}
    void GetZFZJDKJECodeDict(ComPtr<IZFZJDKJECodeDict>&) override {}
    void GetZXFJKCCodeDict(ComPtr<IZXFJKCCodeDict>&) override {}
    void GetJNRYZYZGCodeDict(ComPtr<IJNRYZYZGCodeDict>&) override {}
    void GetZYJSRYZYZGCodeDict(ComPtr<IZYJSRYZYZGCodeDict>&) override {}
    void GetRZSGCYLXCodeDict(ComPtr<IRZSGCYLXCodeDict>&) override {}
    void GetHZSBKTXXCodeDict(ComPtr<IHZSBKTXXCodeDict>&) override {}
    void GetSSSYCodeDict(ComPtr<ISSSYCodeDict>&) override {}
    void GetLJJZTSCodeDict(ComPtr<ILJJZTSCodeDict>&) override {}
    void GetQHAPPDownLoadUrlCodeDict(ComPtr<IQHAPPDownLoadUrlCodeDict>&) override {}
    void GetSBFSCodeDict(ComPtr<ISBFSCodeDict>&) override {}
    void GetKCBLCodeDict(ComPtr<IKCBLCodeDict>&) override {}
    void GetRZNDJYQKCodeDict(ComPtr<IRZNDJYQKCodeDict>&) override {}
    void GetYQQRZTCodeDict(ComPtr<IYQQRZTCodeDict>&) override {}
    void GetSKZLCodeDict(ComPtr<ISKZLCodeDict>&) override {}
    void GetXSXZFXXCLXCodeDict(ComPtr<IXSXZFXXCLXCodeDict>&) override {}
    void GetNJLQFSCodeDict(ComPtr<INJLQFSCodeDict>&) override {}
    void GetNJLQYYCodeDict(ComPtr<INJLQYYCodeDict>&) override {}

private:
    ComPtr<IErrorInfo> error_;
};

// Works for a manager interface whose only method left to implement is ReSet; one with further
// pure methods needs its own class, as the next double shows.
template <class I>
class FakeRootManager : public ComObject<I> {
public:
    explicit FakeRootManager(std::string family) : family_(std::move(family)) {}
    std::int32_t ReSet() override {
        // The environment is looked up at call time. This must not run while the GvEnv constructor
        // is still active, because re-entering the initialisation of the static in get() is
        // undefined behaviour.
        GvEnv::get().calls().calls.push_back("ReSet:" + family_);
        return 0;
    }

private:
    std::string family_;
};

// Comprehensive income's root manager is a business object handing out managers; the month
// switch only resets it.

class FakeYKYJRootManager : public BusinessObject<IQWT_YKYJ_CategoryManager> {
public:
    std::int32_t ReSet() override {
        GvEnv::get().calls().calls.push_back("ReSet:YKYJ");
        return 0;
    }
    // These getters set the reference to null, unlike the dictionary getters above, so a caller
    // cannot go on with a manager it held before the call.
    void GetGZXJManager(ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>& out) override { out = nullptr; }
    void GetLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBC>& out) override { out = nullptr; }
    void GetGCSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerGCSD>& out) override { out = nullptr; }
    void GetTXQSYFSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerTXQSYFSD>& out) override { out = nullptr; }
    void GetJMXXManager(ComPtr<IQWT_YKYJ_JMXXManager>& out) override { out = nullptr; }
    void GetSYJKBXManager(ComPtr<IQWT_YKYJ_SYJKBXManager>& out) override { out = nullptr; }
    void GetSYYLBXManager(ComPtr<IQWT_YKYJ_SYYLBXManager>& out) override { out = nullptr; }
    void GetZBXZDDKManager(ComPtr<IQWT_YKYJ_ZBXZDDKManager>& out) override { out = nullptr; }
    void GetZBXSYJKBXManager(ComPtr<IQWT_YKYJ_ZBXSYJKBXManager>& out) override { out = nullptr; }
    void GetZBXSYYLBXManager(ComPtr<IQWT_YKYJ_ZBXSYYLBXManager>& out) override { out = nullptr; }
    void GetDeclareManager(ComPtr<IYKYJDeclareManager>& out) override { out = nullptr; }
    void GetQueryManager(ComPtr<IQWT_YKYJ_QueryManager>& out) override { out = nullptr; }
    void GetQNJManager(ComPtr<IQWT_YKYJ_TaxItemManagerQNJ>& out) override { out = nullptr; }
    void GetNJLQManager(ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ>& out) override { out = nullptr; }
    void GetTQTXManager(ComPtr<IQWT_YKYJ_TaxItemManagerTQTX>& out) override { out = nullptr; }
    void GetJCLDHTYCXBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>& out) override { out = nullptr; }
    void GetGQJLManager(ComPtr<IQWT_YKYJ_TaxItemManagerGQJL>& out) override { out = nullptr; }
    void GetAccumulateLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>& out) override { out = nullptr; }
    void GetHZXMManager(ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& out) override { out = nullptr; }
    void GetYQFZRSRManager(ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR>& out) override { out = nullptr; }
    void GetDWDJXZGSFManager(ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>& out) override { out = nullptr; }
    void GetNTBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerNTBC>& out) override { out = nullptr; }
    void GetExportManager(ComPtr<IQWT_ExportMgr>& out) override { out = nullptr; }
    void GetSSDYXSYYLJManager(ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>& out) override { out = nullptr; }
};

}  // namespace

// Built on the first call. If the constructor throws, the static stays uninitialised and the next
// call runs the construction again from the start.
GvEnv& GvEnv::get() {
    static GvEnv* env = new GvEnv();  // lives for the process: the factory keeps its services
    return *env;
}

// The order matters: the host starts before the factory is asked for, the temporary base exists
// before paths are built from it, and the platform double exists before freshRoot writes to it.
GvEnv::GvEnv() {
    TestHost::start();
    // The network managers were registered when the program loaded, as globalsvc registers them.
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("no service factory");
    tempBase_ = MakeTempFolder("gvtest");
    // Named mutexes of this process (and the children it forks) meet no other test run.
    setenv("QWT_LOCK_DIR", tempBase_.c_str(), 1);
    // The base functions and the HTTP client below both receive this program folder, so it is
    // created, with its Temp folder, before either is set up.
    fs::create_directories(tempBase_ + "/program/Temp");

    auto funcs = makeCom<RecordingBaseFuncs>(tempBase_ + "/program/");
    baseFuncs_ = funcs;
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", static_cast<IBaseFuncs*>(funcs.get()));

    platform_ = makeCom<FakePlatform>();
    // The portal path is the build's real program folder, not the temporary one, because the
    // database component is looked up there.
    platform_->portalPath = appDir() + "/";
    factory->RegisterNamedService(IPlatformManager::IID, "Default", static_cast<IPlatformManager*>(platform_.get()));
    // Start-up initialises the XML network manager, which needs the shared HTTP client.
    RegisterHttpClient(factory.get(), tempBase_ + "/program/");
    // Gives the platform a valid root from the start. The counter is raised before use, so this
    // call takes "root1" and the first test asking for its own gets "root2".
    freshRoot();

    auto dict = makeCom<FakeCodeDict>();
    RegisterByIid<ICodeDictService>(factory.get(), dict, keep_);
    // Comprehensive and classified income are loaded; the non-resident library is not, so its
    // manager cannot be obtained.
    RegisterByIid<IQWT_YKYJ_CategoryManager>(factory.get(), makeCom<FakeYKYJRootManager>(), keep_);
    RegisterByIid<IQWT_FLSD_CategoryManager>(factory.get(), makeCom<FakeRootManager<IQWT_FLSD_CategoryManager>>("FLSD"),
                                             keep_);
    auto company = makeCom<FakeCompanyManager>();
    // The answers are filled in before registration, so no caller can obtain a half-prepared
    // double.
    company->method = TIdentifyMethod::imQRCode;
    RegisterByIid<IDKDJCompanyManager>(factory.get(), company, keep_);
    auto identity = makeCom<FakeIdentityManager>();
    identity->loginToken = "login-token";
    identity->zrrdah = "ZRR001";
    identity->authCompanies = {"10011234"};
    RegisterByIid<IIdentityManager>(factory.get(), identity, keep_);
    RegisterByIid<ISBMMManager>(factory.get(), makeCom<FakeSBMMManager>(), keep_);
}

// Returns the live log by reference, so a test can clear it before the step it wants to observe.
std::vector<std::string>& GvEnv::decodeLog() { return g_decodeLog; }
int& GvEnv::failReload() { return g_failReload; }
bool& GvEnv::throwReload() { return g_throwReload; }
// Counts reload calls since the process began, failed ones included. There is no reset, so compare
// the values before and after a step.
int GvEnv::reloadCount() const { return g_reloadCount; }

std::string GvEnv::dbhubPath() const { return appDir() + "/" + kPortalDBLibrary; }
// Checks only that the file exists, not that it can be loaded; OpenDb finds that out.
bool GvEnv::hasDBHub() const { return fs::exists(dbhubPath()); }

// Each call makes a new folder tree and leaves the earlier ones on disk. For code 03 the second
// call creates "root2/03/Data" and "root2/user03/Data", matching the program and user-data paths
// the platform double answers. A folder that cannot be created raises an exception.
std::string GvEnv::freshRoot() {
    std::string root = tempBase_ + "/root" + std::to_string(++rootCounter_) + "/";
    for (const char* code : {"03", "57", "M9", "13", "14", "83", "95", "B2"}) {
        fs::create_directories(root + code + "/Data");
        fs::create_directories(root + "user" + code + "/Data");
    }
    // The platform double is shared, so from here on its paths point to the new root, while paths
    // a test fetched earlier still name the old one. The installation secret is also looked up
    // below this root.
    platform_->root = root;
    return root;
}

// Each failing step returns early with db empty, though service may already be set. Test the
// result itself, not the service, to learn whether the connection is usable.
OpenedDb OpenDb(const std::string& dataFolder, const std::string& password) {
    OpenedDb r;
    if (!NewDBService(GvEnv::get().dbhubPath(), r.service) || !r.service) return r;
    if (!r.service->LoadConfigText(dataFolder, BuildDBConfigText(dataFolder, password), 0, 0)) return r;
    ComPtr<IDBMechanism> db;
    if (r.service->GetConnection(kMainConnectionName, db) && db) {
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        // SQLite reads the file only when a statement needs it, so a wrong password may not show
        // on connecting. Reading the schema table forces that first read, and db is handed out
        // only once it succeeds.
        if (cmd && cmd->ExecSQL("SELECT count(*) FROM sqlite_master")) r.db = db;
    }
    return r;
}

// Binary mode keeps the bytes exactly as stored, zero bytes included. A file that cannot be opened
// gives an empty string, just as an empty file does.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without a factory this does nothing. The service registered before is not remembered, so these
// scopes are not meant to be nested: when an inner one ends, no service is registered, even if the
// outer scope is still open.
AsFactoryService::AsFactoryService(IGlobalVars* gv) {
    if (auto f = GetServiceFactory()) f->RegisterService(IGlobalVars::IID, static_cast<IInterface*>(gv));
}

AsFactoryService::~AsFactoryService() {
    // Withdrawing also clears every getter's cached reference to the service.
    if (auto f = GetServiceFactory()) f->RegisterService(IGlobalVars::IID, nullptr);
}

}  // namespace qwt::test
