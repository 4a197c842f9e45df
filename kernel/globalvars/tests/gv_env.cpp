#include "kernel/globalvars/tests/gv_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/globalvars/dbconnection.h"
#include "kernel/info/dbloader.h"
#include "kernel/info/errorinfo.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/http/register.h"

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_decodeLog;
int g_failReload = 0;
bool g_throwReload = false;
int g_reloadCount = 0;

class RecordingBaseFuncs : public hostsvc::TBaseFuncs {
public:
    using hostsvc::TBaseFuncs::TBaseFuncs;
    bool DecodeSecretText(const std::string& stored, std::string& out) override {
        bool ok = hostsvc::TBaseFuncs::DecodeSecretText(stored, out);
        g_decodeLog.push_back(ok ? out : std::string("<bad>"));
        return ok;
    }
};

// Dictionary getters leave the caller's reference as passed: the dictionary interfaces belong
// to the dictionary library.
#define QWT_NO_DICT(Name, I) \
    void Name(ComPtr<I>&) override {}

class FakeCodeDict : public BusinessObject<ICodeDictService> {
public:
    FakeCodeDict() : error_(makeCom<TErrorInfo>()) {}
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t UpdateAllDict(std::int32_t force) override {
        ++g_reloadCount;
        GvEnv::get().calls().calls.push_back("UpdateAllDict(" + std::to_string(force) + ")");
        if (g_throwReload) throw std::runtime_error("字典加载异常");
        if (g_failReload) {
            error_->SetError(3100001, "加载编码字典失败");
            return -1;
        }
        return 0;
    }
    QWT_NO_DICT(GetZZLXCodeDict, IZZLXCodeDict)
    QWT_NO_DICT(GetSDXMCodeDict, ISDXMCodeDict)
    QWT_NO_DICT(GetGJDQCodeDict, IGJDQCodeDict)
    QWT_NO_DICT(GetSYGSCodeDict, ISYGSCodeDict)
    QWT_NO_DICT(GetZIWUCodeDict, IZIWUCodeDict)
    QWT_NO_DICT(GetXELICodeDict, IXELICodeDict)
    QWT_NO_DICT(GetXDSLCodeDict, IXDSLCodeDict)
    QWT_NO_DICT(GetZHCSCodeDict, IZHCSCodeDict)
    QWT_NO_DICT(GetNSRZTCodeDict, INSRZTCodeDict)
    QWT_NO_DICT(GetNSRXBCodeDict, INSRXBCodeDict)
    QWT_NO_DICT(GetSIFUCodeDict, ISIFUCodeDict)
    QWT_NO_DICT(GetJSGSCodeDict, IJSGSCodeDict)
    QWT_NO_DICT(GetXZQHDMCodeDict, IXZQHDMCodeDict)
    QWT_NO_DICT(GetFollowHelpCodeDict, IFollowHelpCodeDict)
    QWT_NO_DICT(GetJMXXCodeDict, IJMXXCodeDict)
    QWT_NO_DICT(GetInterLigentMatchDict, IInterLigentMatchDict)
    QWT_NO_DICT(GetFQBALXCodeDict, IFQBALXCodeDict)
    QWT_NO_DICT(GetYXLZJZECodeDict, IYXLZJZECodeDict)
    QWT_NO_DICT(GetDYBASBLBCodeDict, IDYBASBLBCodeDict)
    QWT_NO_DICT(GetDYBASJLBCodeDict, IDYBASJLBCodeDict)
    QWT_NO_DICT(GetDYBAJSCGCodeDict, IDYBAJSCGCodeDict)
    QWT_NO_DICT(GetTaxDeductCodeDict, ITaxDeductCodeDict)
    QWT_NO_DICT(GetJZDZCodeDict, IJZDZCodeDict)
    QWT_NO_DICT(GetBanksCodeDict, IBanksCodeDict)
    QWT_NO_DICT(GetEduPhaseCodeDict, IEduPhaseCodeDict)
    QWT_NO_DICT(GetRelationShipCodeDict, IRelationShipCodeDict)
    QWT_NO_DICT(GetXTCSCodeDict, IXTCSCodeDict)
    QWT_NO_DICT(GetJMXXYHCodeDict, IJMXXYHCodeDict)
    QWT_NO_DICT(GetFWZSLXCodeDict, IFWZSLXCodeDict)
    QWT_NO_DICT(GetDKFSCodeDict, IDKFSCodeDict)
    QWT_NO_DICT(GetJXJYLXCodeDict, IJXJYLXCodeDict)
    QWT_NO_DICT(GetCZFLXCodeDict, ICZFLXCodeDict)
    QWT_NO_DICT(GetSYLRFTFSCodeDict, ISYLRFTFSCodeDict)
    QWT_NO_DICT(GetNSRSFCodeDict, INSRSFCodeDict)
    QWT_NO_DICT(GetZFZJDKJECodeDict, IZFZJDKJECodeDict)
    QWT_NO_DICT(GetZXFJKCCodeDict, IZXFJKCCodeDict)
    QWT_NO_DICT(GetJNRYZYZGCodeDict, IJNRYZYZGCodeDict)
    QWT_NO_DICT(GetZYJSRYZYZGCodeDict, IZYJSRYZYZGCodeDict)
    QWT_NO_DICT(GetRZSGCYLXCodeDict, IRZSGCYLXCodeDict)
    QWT_NO_DICT(GetHZSBKTXXCodeDict, IHZSBKTXXCodeDict)
    QWT_NO_DICT(GetSSSYCodeDict, ISSSYCodeDict)
    QWT_NO_DICT(GetLJJZTSCodeDict, ILJJZTSCodeDict)
    QWT_NO_DICT(GetQHAPPDownLoadUrlCodeDict, IQHAPPDownLoadUrlCodeDict)
    QWT_NO_DICT(GetSBFSCodeDict, ISBFSCodeDict)
    QWT_NO_DICT(GetKCBLCodeDict, IKCBLCodeDict)
    QWT_NO_DICT(GetRZNDJYQKCodeDict, IRZNDJYQKCodeDict)
    QWT_NO_DICT(GetYQQRZTCodeDict, IYQQRZTCodeDict)
    QWT_NO_DICT(GetSKZLCodeDict, ISKZLCodeDict)
    QWT_NO_DICT(GetXSXZFXXCLXCodeDict, IXSXZFXXCLXCodeDict)
    QWT_NO_DICT(GetNJLQFSCodeDict, INJLQFSCodeDict)
    QWT_NO_DICT(GetNJLQYYCodeDict, INJLQYYCodeDict)

private:
    ComPtr<IErrorInfo> error_;
};

template <class I>
class FakeRootManager : public ComObject<I> {
public:
    explicit FakeRootManager(std::string family) : family_(std::move(family)) {}
    std::int32_t ReSet() override {
        GvEnv::get().calls().calls.push_back("ReSet:" + family_);
        return 0;
    }

private:
    std::string family_;
};

// Comprehensive income's root manager is a business object handing out managers; the month
// switch only resets it.
#define QWT_NO_MANAGER(Name, I) \
    void Name(ComPtr<I>& out) override { out = nullptr; }

class FakeYKYJRootManager : public BusinessObject<IQWT_YKYJ_CategoryManager> {
public:
    std::int32_t ReSet() override {
        GvEnv::get().calls().calls.push_back("ReSet:YKYJ");
        return 0;
    }
    QWT_NO_MANAGER(GetGZXJManager, IQWT_YKYJ_TaxItemManagerGZXJ)
    QWT_NO_MANAGER(GetLWBCManager, IQWT_YKYJ_TaxItemManagerLWBC)
    QWT_NO_MANAGER(GetGCSDManager, IQWT_YKYJ_TaxItemManagerGCSD)
    QWT_NO_MANAGER(GetTXQSYFSDManager, IQWT_YKYJ_TaxItemManagerTXQSYFSD)
    QWT_NO_MANAGER(GetJMXXManager, IQWT_YKYJ_JMXXManager)
    QWT_NO_MANAGER(GetSYJKBXManager, IQWT_YKYJ_SYJKBXManager)
    QWT_NO_MANAGER(GetSYYLBXManager, IQWT_YKYJ_SYYLBXManager)
    QWT_NO_MANAGER(GetZBXZDDKManager, IQWT_YKYJ_ZBXZDDKManager)
    QWT_NO_MANAGER(GetZBXSYJKBXManager, IQWT_YKYJ_ZBXSYJKBXManager)
    QWT_NO_MANAGER(GetZBXSYYLBXManager, IQWT_YKYJ_ZBXSYYLBXManager)
    QWT_NO_MANAGER(GetDeclareManager, IYKYJDeclareManager)
    QWT_NO_MANAGER(GetQueryManager, IQWT_YKYJ_QueryManager)
    QWT_NO_MANAGER(GetQNJManager, IQWT_YKYJ_TaxItemManagerQNJ)
    QWT_NO_MANAGER(GetNJLQManager, IQWT_YKYJ_TaxItemManagerNJLQ)
    QWT_NO_MANAGER(GetTQTXManager, IQWT_YKYJ_TaxItemManagerTQTX)
    QWT_NO_MANAGER(GetJCLDHTYCXBCManager, IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC)
    QWT_NO_MANAGER(GetGQJLManager, IQWT_YKYJ_TaxItemManagerGQJL)
    QWT_NO_MANAGER(GetAccumulateLWBCManager, IQWT_YKYJ_TaxItemManagerLWBCAccumulate)
    QWT_NO_MANAGER(GetHZXMManager, IQWT_YKYJ_TaxItemManagerHZXM)
    QWT_NO_MANAGER(GetYQFZRSRManager, IQWT_YKYJ_TaxItemManagerYQFZRSR)
    QWT_NO_MANAGER(GetDWDJXZGSFManager, IQWT_YKYJ_TaxItemManagerDWDJXZGSF)
    QWT_NO_MANAGER(GetNTBCManager, IQWT_YKYJ_TaxItemManagerNTBC)
    QWT_NO_MANAGER(GetExportManager, IQWT_ExportMgr)
    QWT_NO_MANAGER(GetSSDYXSYYLJManager, IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ)
};
#undef QWT_NO_MANAGER

}  // namespace

GvEnv& GvEnv::get() {
    static GvEnv* env = new GvEnv();  // lives for the process: the factory keeps its services
    return *env;
}

GvEnv::GvEnv() {
    TestHost::start();
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("no service factory");
    tempBase_ = MakeTempFolder("gvtest");
    // Named mutexes of this process (and the children it forks) meet no other test run.
    setenv("QWT_LOCK_DIR", tempBase_.c_str(), 1);
    fs::create_directories(tempBase_ + "/program/Temp");

    auto funcs = makeCom<RecordingBaseFuncs>(tempBase_ + "/program/");
    baseFuncs_ = funcs;
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", static_cast<IBaseFuncs*>(funcs.get()));

    platform_ = makeCom<FakePlatform>();
    platform_->portalPath = appDir() + "/";
    factory->RegisterNamedService(IPlatformManager::IID, "Default", static_cast<IPlatformManager*>(platform_.get()));
    // Start-up initialises the XML network manager, which needs the shared HTTP client.
    RegisterHttpClient(factory.get(), tempBase_ + "/program/");
    freshRoot();

    auto dict = makeCom<FakeCodeDict>();
    RegisterByIid<ICodeDictService>(factory.get(), dict, keep_);
    // Comprehensive and classified income are loaded; the non-resident library is not, so its
    // manager cannot be obtained.
    RegisterByIid<IQWT_YKYJ_CategoryManager>(factory.get(), makeCom<FakeYKYJRootManager>(), keep_);
    RegisterByIid<IQWT_FLSD_CategoryManager>(factory.get(), makeCom<FakeRootManager<IQWT_FLSD_CategoryManager>>("FLSD"),
                                             keep_);
    auto company = makeCom<FakeCompanyManager>();
    company->method = TIdentifyMethod::imQRCode;
    RegisterByIid<IDKDJCompanyManager>(factory.get(), company, keep_);
    auto identity = makeCom<FakeIdentityManager>();
    identity->loginToken = "login-token";
    identity->zrrdah = "ZRR001";
    identity->authCompanies = {"10011234"};
    RegisterByIid<IIdentityManager>(factory.get(), identity, keep_);
    RegisterByIid<ISBMMManager>(factory.get(), makeCom<FakeSBMMManager>(), keep_);
}

std::vector<std::string>& GvEnv::decodeLog() { return g_decodeLog; }
int& GvEnv::failReload() { return g_failReload; }
bool& GvEnv::throwReload() { return g_throwReload; }
int GvEnv::reloadCount() const { return g_reloadCount; }

std::string GvEnv::dbhubPath() const { return appDir() + "/" + kPortalDBLibrary; }
bool GvEnv::hasDBHub() const { return fs::exists(dbhubPath()); }

std::string GvEnv::freshRoot() {
    std::string root = tempBase_ + "/root" + std::to_string(++rootCounter_) + "/";
    for (const char* code : {"03", "57", "M9", "13", "14", "83", "95", "B2"}) {
        fs::create_directories(root + code + "/Data");
        fs::create_directories(root + "user" + code + "/Data");
    }
    platform_->root = root;
    return root;
}

OpenedDb OpenDb(const std::string& dataFolder, const std::string& password) {
    OpenedDb r;
    if (!NewDBService(GvEnv::get().dbhubPath(), r.service) || !r.service) return r;
    if (!r.service->LoadConfigText(dataFolder, BuildDBConfigText(dataFolder, password), 0, 0)) return r;
    ComPtr<IDBMechanism> db;
    if (r.service->GetConnection(kMainConnectionName, db) && db) {
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (cmd && cmd->ExecSQL("SELECT count(*) FROM sqlite_master")) r.db = db;
    }
    return r;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

AsFactoryService::AsFactoryService(IGlobalVars* gv) {
    if (auto f = GetServiceFactory()) f->RegisterService(IGlobalVars::IID, static_cast<IInterface*>(gv));
}

AsFactoryService::~AsFactoryService() {
    // Withdrawing also clears every getter's cached reference to the service.
    if (auto f = GetServiceFactory()) f->RegisterService(IGlobalVars::IID, nullptr);
}

}  // namespace qwt::test
