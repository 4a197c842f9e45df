// The plug-in protocol end to end: the service library, a real plug-in loaded by path, its five
// exports, its registry, and the factory creating services from it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kernel/intf/businessobject.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/test_host.h"

using namespace qwt;

namespace {

struct ParamCase {
    const char* params;
    const char* key;
    const char* value;
};

TEST(PluginParams, ValueOfKey) {
    const ParamCase cases[] = {
        {"A=1;SERVICEDLL=/x/y.so;B=2;", "SERVICEDLL", "/x/y.so"},
        {"A=1;B=2;SERVICEDLL=/x/y.so", "SERVICEDLL", "/x/y.so"},  // no closing ";": runs to the end
        {"A=1;B=2;", "SERVICEDLL", ""},
        {"servicedll=/x/y.so;", "SERVICEDLL", ""},  // case-sensitive
        {"A=1;SERVICEDLL=/x/y.so;", "", ""},
        {"XSERVICEDLL=/z;", "SERVICEDLL", "/z"},  // not anchored to the start of a pair
        {"K=a&eq%b&lim%c;", "K", "a&eq%b&lim%c"},  // nothing unescaped
    };
    for (const auto& c : cases) EXPECT_EQ(GetParamValue(c.params, c.key), c.value) << c.params;
}

TEST(PluginParams, ServicesInitKeepsPathAndFolder) {
    ServicesInit_50F165E61988("A=1;SERVICEDLL=/x/y.so;B=2;");
    EXPECT_EQ(ServiceLibraryPath(), "/x/y.so");
    EXPECT_EQ(ServiceLibraryFolder(), "/x/");
    ServicesInit_50F165E61988("A=1;");
    EXPECT_EQ(ServiceLibraryPath(), "");
    EXPECT_EQ(ServiceLibraryFolder(), "");
}

std::vector<int>& calls() {
    static std::vector<int> c;
    return c;
}
void procA() { calls().push_back(1); }
void procB() { calls().push_back(2); }
void procThrows() { throw std::runtime_error("unit failed"); }

TEST(PluginProcedures, InitRunsOnceInOrderFinalRunsReversed) {
    RegisterInitProc(&procA);
    RegisterInitProc(&procThrows);  // a failing unit does not stop the others
    RegisterInitProc(&procB);
    RegisterInitProc(&procA);  // added twice: runs once
    RegisterInitProc(nullptr);
    RegisterFinalProc(&procA);
    RegisterFinalProc(&procB);
    calls().clear();
    ServicesInit_50F165E61988("SERVICEDLL=/p/q.so;");
    EXPECT_EQ(calls(), (std::vector<int>{1, 2}));
    calls().clear();
    ServicesFinal_50F165E61988();
    EXPECT_EQ(calls(), (std::vector<int>{2, 1}));
}

// The host's side of loading one library, as the portal host does it.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& file) : path_(test::appDir() + "/" + file) {
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        getClass = reinterpret_cast<GetServiceClassProc>(dlsym(handle_, "GetServiceClass_50F165E61988"));
        init = reinterpret_cast<ServicesInitProc>(dlsym(handle_, "ServicesInit_50F165E61988"));
        final = reinterpret_cast<ServicesFinalProc>(dlsym(handle_, "ServicesFinal_50F165E61988"));
        setApp = reinterpret_cast<SetAppHandleProc>(dlsym(handle_, "SetAppHandle_50F165E61988"));
        setFactory = reinterpret_cast<SetServiceFactoryProc>(dlsym(handle_, "SetServiceFactory_50F165E61988"));
    }
    ~LoadedPlugin() {
        if (handle_) dlclose(handle_);
    }
    bool ok() const { return handle_ && getClass && init && final && setApp && setFactory; }
    const std::string& path() const { return path_; }

    GetServiceClassProc getClass = nullptr;
    ServicesInitProc init = nullptr;
    ServicesFinalProc final = nullptr;
    SetAppHandleProc setApp = nullptr;
    SetServiceFactoryProc setFactory = nullptr;

private:
    std::string path_;
    void* handle_ = nullptr;
};

const char* const kInfoClasses[] = {
    "{47E59546-745A-4695-BB19-1B2166794D00}", "{E45E6A27-9287-45FC-9842-7AF0528BBF49}",
    "{0D9245BA-BE8E-4BD3-A675-9062D92C523F}", "{C212DB2E-E0F7-48E7-8C73-B67C657D6778}",
    "{56B7423F-4B0F-4D90-98AF-FC5B2749739E}", "{06DAD754-41BD-4A19-B6E8-EBA7A050950F}",
};

// Each case starts the host and stops it again: a library the factory kept loaded would be the
// one a later case opens by path and finalises under the factory's feet.
class PluginHost : public ::testing::Test {
protected:
    void SetUp() override { test::TestHost::start(); }
    void TearDown() override { test::TestHost::stop(); }
};

TEST_F(PluginHost, GlobalsvcHandsOutTheSixInformationClasses) {
    LoadedPlugin lib("globalsvc.so");
    ASSERT_TRUE(lib.ok());
    lib.setApp(0x1234);
    lib.setFactory(reinterpret_cast<void*>(0xdead));  // ignored
    lib.init(("SERVICEDLL=" + lib.path() + ";").c_str());

    std::string err = "stale";
    for (const char* name : kInfoClasses) {
        const ServiceClass* cls = lib.getClass(name, &err);
        ASSERT_NE(cls, nullptr) << name << ": " << err;
        EXPECT_EQ(err, "");
        auto obj = cls->create();
        ASSERT_TRUE(obj);
    }
    EXPECT_STREQ(lib.getClass(kInfoClasses[0], &err)->className, "TErrorInfo");

    EXPECT_EQ(lib.getClass("{00000000-0000-0000-0000-000000000001}", &err), nullptr);
    EXPECT_EQ(err, "{00000000-0000-0000-0000-000000000001}服务不存在或尚未注册！");

    lib.final();
    for (const char* name : kInfoClasses) EXPECT_EQ(lib.getClass(name, &err), nullptr) << name;
    lib.final();  // a second final on emptied lists does nothing
}

TEST_F(PluginHost, FactoryCreatesServicesFromTheLoadedLibrary) {
    auto& host = test::TestHost::start();
    ASSERT_TRUE(host.loadModule("globalsvc.so"));
    auto f = host.factory();
    ASSERT_TRUE(f);

    ComPtr<IInterface> inst;
    ASSERT_TRUE(f->CreateService(IErrorInfo::IID.toString(), IErrorInfo::IID, inst));
    auto err = inst.as<IErrorInfo>();
    ASSERT_TRUE(err);
    err->SetError(5, "x");
    EXPECT_EQ(err->GetErrorCode(), 5);

    // The column set is registered under the list's GUID text but answers as a column set.
    ASSERT_TRUE(f->CreateService(IItems::IID.toString(), IColumnInfos::IID, inst));
    EXPECT_TRUE(inst.as<IColumnInfos>());
    EXPECT_FALSE(inst.as<IItems>());

    // The object factories are reached by export name.
    auto e2 = CreateErrorInfo();
    ASSERT_TRUE(e2);
    e2->SetError(1000000, "内部");
    std::string text;
    e2->GetErrorText(text);
    EXPECT_EQ(text, "系统处理失败，请联系主管税务机关。错误代码[1000000]");
    auto nq = reinterpret_cast<NewQueryConditionProc>(f->GetExportedProc("NewQueryCondition"));
    ASSERT_NE(nq, nullptr);
    IQueryCondition* raw = nullptr;
    nq(&raw);
    ComPtr<IQueryCondition> cond(adoptRef, raw);
    ASSERT_TRUE(cond);
    std::string agez;
    cond->GetPropValueByName("AGE_Z", agez);
    EXPECT_EQ(agez, "300");
    EXPECT_NE(f->GetExportedProc("NewPrintInfo"), nullptr);
    EXPECT_EQ(f->GetExportedProc("NoSuchExport"), nullptr);
}

// Objects made by a plug-in are used, released, and the plug-in unloaded; the sanitizer run
// proves no counted object leaks or is touched after its release.
TEST(PluginLifecycle, LoadUseUnloadCycles) {
    for (int round = 0; round < 3; ++round) {
        auto& host = test::TestHost::start();
        ASSERT_TRUE(host.loadModule("globalsvc.so"));
        ComPtr<IInterface> inst;
        ASSERT_TRUE(host.factory()->CreateService(IPageInfo::IID.toString(), IPageInfo::IID, inst));
        auto page = inst.as<IPageInfo>();
        ASSERT_TRUE(page);
        ComPtr<IErrorInfo> pe;
        page->GetErrorInfo(pe);
        pe = nullptr;
        inst = nullptr;
        page = nullptr;
        test::TestHost::stop();
        EXPECT_FALSE(IsServiceFactoryAvailable());
    }
}

}  // namespace
