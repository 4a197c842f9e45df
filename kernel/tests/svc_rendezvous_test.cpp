// Rendezvous, logging and getters against a counting factory of the test's own, so that every
// question a getter asks the factory can be seen.
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/base/testing/basefuncs_stub.h"
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/loghold.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/sqltext.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "kernel/win/winshim.h"

using namespace qwt;

namespace {

struct Instance : ComObject<IBaseFuncs, IGlobalVars>, test::GlobalVarsStub, test::BaseFuncsStub {
    Instance() { fileKey = "file-key"; }
    // Only identity matters here; nothing calls these.
    void GetTempFileName(const std::string&, std::string& out) override { out.clear(); }
    bool CommonEncryptFile(const std::string&, const std::string&, const std::string&, int) override { return false; }
    bool DecryptFile(const std::string&, const std::string&, const std::string&, int) override { return false; }
    void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) override { out = this; }
};

// A factory that counts every question and logs into memory.
struct CountingFactory : ComObject<IServiceFactory, IDebugger> {
    std::map<std::string, int> asked;
    std::map<std::string, ComPtr<IInterface>> kept;
    std::vector<IInterface**> refs;
    std::vector<std::string> lines;
    bool enabled = true;
    bool refuseCreate = false;

    static std::string key(const Guid& iid, const std::string& name) { return iid.toString() + "/" + name; }

    void GetGlobalValues(ComPtr<INamedStringList>& out) override { out = nullptr; }
    void GetListFactory(ComPtr<IListFactory>& out) override { out = nullptr; }
    void GetDebugger(ComPtr<IDebugger>& out) override { out = static_cast<IDebugger*>(this); }
    void GetAppCode(std::string& out) override { out = "RAZERO"; }
    void GetService(const Guid& iid, ComPtr<IInterface>& out) override {
        ++asked["GetService"];
        auto it = kept.find(key(iid, ""));
        out = it == kept.end() ? nullptr : it->second;
    }
    void GetNamedService(const Guid& iid, const std::string& name, ComPtr<IInterface>& out) override {
        ++asked["GetNamedService"];
        auto it = kept.find(key(iid, name));
        out = it == kept.end() ? nullptr : it->second;
    }
    void RegisterService(const Guid& iid, IInterface* inst) override {
        ++asked["RegisterService"];
        kept[key(iid, "")] = inst;
    }
    void RegisterNamedService(const Guid& iid, const std::string& name, IInterface* inst) override {
        ++asked["RegisterNamedService"];
        kept[key(iid, name)] = inst;
    }
    void AddInterfaceRef(IInterface** v) override {
        ++asked["AddInterfaceRef"];
        refs.push_back(v);
    }
    bool HasInterfaceRef(IInterface** v) override { return std::find(refs.begin(), refs.end(), v) != refs.end(); }
    bool CreateService(const std::string& cls, const Guid& iid, ComPtr<IInterface>& out) override {
        ++asked["CreateService"];
        if (refuseCreate || cls != iid.toString()) return false;
        auto inst = makeCom<Instance>();
        void* typed = nullptr;
        if (inst->QueryInterface(iid, &typed) != S_OK) return false;
        static_cast<IInterface*>(static_cast<IGlobalVars*>(inst.get()))->Release();
        out = static_cast<IGlobalVars*>(inst.get());  // the identity, as the real factory hands out
        return true;
    }
    bool CreateNamedService(const std::string& cls, const Guid& iid, const std::string&, ComPtr<IInterface>& out) override {
        ++asked["CreateNamedService"];
        return CreateService(cls, iid, out);
    }
    void* GetExportedProc(const std::string&) override { return nullptr; }
    void RemoveInterfaceRef(IInterface** v) override { refs.erase(std::remove(refs.begin(), refs.end(), v), refs.end()); }
    void SetAppCode(const std::string&) override {}
    bool LoadServiceConfig(const std::string&, const std::string&) override { return false; }
    void GetLastError(std::string& out) override { out.clear(); }
    bool LoadModule(const std::string&) override { return false; }
    void UnloadModules() override {
        for (auto* v : refs) *v = nullptr;
        refs.clear();
        kept.clear();
    }

    bool IsEnabled() override { return enabled; }
    void WriteSeparator() override { lines.push_back("SEP"); }
    void EnterTrace(const std::string& n, const std::string&) override { lines.push_back("ENTER " + n); }
    void LeaveTrace(const std::string& n, const std::string&) override { lines.push_back("LEAVE " + n); }
    void WriteInfo(const std::string& m, const std::string&, int) override { lines.push_back("INFO " + m); }
    void WriteError(const std::string& m, const std::string&, int) override { lines.push_back("ERROR " + m); }
    void WriteErrorW(const std::string& m, const std::string&, int) override { lines.push_back("ERRORW " + m); }
    void WriteWarning(const std::string& m, const std::string&, int) override { lines.push_back("WARN " + m); }
    void SetEnabled(bool on) override { enabled = on; }
    void GetLogFolder(std::string& out) override { out.clear(); }
};

CountingFactory* g_factory = nullptr;  // owned by the test that installs it

void hookGetter(ComPtr<IServiceFactory>& out) { out = g_factory ? static_cast<IServiceFactory*>(g_factory) : nullptr; }
const TTollhouseHook kHook{&hookGetter, nullptr};

// One process runs all of these in order: first without the window class, then with it.
TEST(Rendezvous, WithoutTheClassEverythingFailsQuietlyThenTheNextCallFindsIt) {
    EXPECT_FALSE(IsServiceFactoryAvailable());
    EXPECT_THROW(GetListFactory(), ServiceError);
    try {
        GetGlobalVars();
        FAIL() << "no factory: the getter must fail";
    } catch (const ServiceError& e) {
        EXPECT_STREQ(e.what(), "创建全局访问接口失败！");
    }
    try {
        GetBaseFuncs();
        FAIL();
    } catch (const ServiceError& e) {
        EXPECT_STREQ(e.what(), "创建公共函数集组件接口失败！");
    }
    EXPECT_FALSE(GetDOZACompanyManager());  // guarded: none, nothing raised
    LogError("silent");
    LogInfo("silent");

    auto factory = makeCom<CountingFactory>();
    g_factory = factory.get();
    ASSERT_TRUE(win::RegisterWindowClass(TollhouseClassName, const_cast<TTollhouseHook*>(&kHook)));
    EXPECT_TRUE(IsServiceFactoryAvailable());

    // Singleton: asked once, created, registered, its variable handed to the factory once.
    auto gv = GetGlobalVars();
    ASSERT_TRUE(gv);
    auto gv2 = GetGlobalVars();
    EXPECT_EQ(gv.get(), gv2.get());
    EXPECT_EQ(factory->asked["GetService"], 1);
    EXPECT_EQ(factory->asked["CreateService"], 1);
    EXPECT_EQ(factory->asked["RegisterService"], 1);
    EXPECT_EQ(factory->asked["AddInterfaceRef"], 1);

    // Named: "Default" instance, created once.
    auto bf = GetBaseFuncs();
    ASSERT_TRUE(bf);
    EXPECT_EQ(GetBaseFuncs().get(), bf.get());
    EXPECT_EQ(factory->asked["GetNamedService"], 1);
    EXPECT_EQ(factory->asked["CreateNamedService"], 1);
    EXPECT_EQ(factory->asked["RegisterNamedService"], 1);

    // Convenience accessors go through the global-variables service.
    EXPECT_EQ(GetGlobalFileKey(), "file-key");
    EXPECT_TRUE(GetGlobalBaseFuncs());

    // Guarded getter of another library's service: logged with its tag, none handed out.
    factory->refuseCreate = true;
    EXPECT_FALSE(GetSBMMManager());
    ASSERT_FALSE(factory->lines.empty());
    EXPECT_EQ(factory->lines.back(), "WARN [SBMMManager]创建申报密码管理接口失败！");

    // Logging: information only when enabled, errors always, "[" chooses the wide writer.
    factory->lines.clear();
    LogInfoFmt("n=%d", 3);
    LogError("[TFoo.Bar]failed");
    LogError("plain");
    LogError("");
    factory->enabled = false;
    LogInfo("hidden");
    TraceEnter("hidden");
    LogSeparator();
    LogError("shown");
    EXPECT_EQ(factory->lines,
              (std::vector<std::string>{"INFO n=3", "ERRORW [TFoo.Bar]failed", "ERROR plain", "ERROR ", "ERROR shown"}));

    // The factory releasing its services sets the registered variables to none: the next call
    // asks the factory again instead of using a released instance.
    gv = nullptr;
    gv2 = nullptr;
    bf = nullptr;
    factory->refuseCreate = false;
    factory->UnloadModules();
    auto again = GetGlobalVars();
    ASSERT_TRUE(again);
    EXPECT_EQ(factory->asked["CreateService"], 4);  // global vars, base funcs, the refused one, this one
    again = nullptr;
    factory->UnloadModules();
    win::UnregisterWindowClass(TollhouseClassName);
    g_factory = nullptr;
}

// The staff register has a raising getter and one that hands out none; the accessors through the
// global-variables service raise only when the service itself cannot be had.
TEST(Rendezvous, TryGetterLogsAndAccessorsFollowTheGlobalVariables) {
    EXPECT_THROW(GetGlobalKjywrInfo(), ServiceError);  // no factory: no global variables

    auto factory = makeCom<CountingFactory>();
    g_factory = factory.get();
    ASSERT_TRUE(win::RegisterWindowClass(TollhouseClassName, const_cast<TTollhouseHook*>(&kHook)));

    // The test's instance is no staff register: asking for one fails both ways.
    try {
        GetTaxNsrManager();
        FAIL() << "the raising getter must raise";
    } catch (const ServiceError& e) {
        EXPECT_STREQ(e.what(), "创建纳税人管理接口失败！");
    }
    factory->lines.clear();
    EXPECT_FALSE(TryGetTaxNsrManager());
    EXPECT_EQ(factory->lines, (std::vector<std::string>{"WARN [TaxNsrManager]创建纳税人管理接口失败！"}));

    // The stub's service hands out no agent and no configuration: none, nothing raised.
    EXPECT_FALSE(GetGlobalKjywrInfo());
    EXPECT_FALSE(GetGlobalSysConfig());
    EXPECT_TRUE(GetGlobalBaseFuncs());

    factory->UnloadModules();
    win::UnregisterWindowClass(TollhouseClassName);
    g_factory = nullptr;
}

// A hold answers the logger's setting as it began, whatever the logger says meanwhile; without a
// hold every scope asks the logger again.
TEST(Rendezvous, ALogSettingHoldAnswersTheSettingItBeganWithUntilItEnds) {
    auto factory = makeCom<CountingFactory>();
    g_factory = factory.get();
    ASSERT_TRUE(win::RegisterWindowClass(TollhouseClassName, const_cast<TTollhouseHook*>(&kHook)));
    for (const bool began : {false, true}) {
        factory->enabled = began;
        factory->lines.clear();
        {
            const LogSettingHold hold;
            factory->enabled = !began;
            EXPECT_EQ(IsLogEnabled(), began);
            {
                const LogSettingHold inner;  // a nested hold keeps the outer one's answer
                EXPECT_EQ(IsLogEnabled(), began);
            }
            EXPECT_EQ(IsLogEnabled(), began);
            factory->enabled = true;  // the logger would trace: a hold that began off keeps it off
            { TraceScope scope("held"); }
        }
        const std::vector<std::string> traced = {"ENTER held", "LEAVE held"};
        EXPECT_EQ(factory->lines, began ? traced : std::vector<std::string>());
        factory->enabled = !began;
        EXPECT_EQ(IsLogEnabled(), !began);  // the hold is over: the logger is asked again
    }
    factory->UnloadModules();
    win::UnregisterWindowClass(TollhouseClassName);
    g_factory = nullptr;
}

struct SqlCase {
    const char* fmt;
    std::string expected;
};

TEST(FormatSQL, QuotesTextPlaceholdersAndDoublesQuotes) {
    EXPECT_EQ(FormatSQL("SELECT * FROM T WHERE A=%q AND B=%d AND C=%Q", "x", 5, "y"),
              "SELECT * FROM T WHERE A='x' AND B=5 AND C='y'");
    EXPECT_EQ(FormatSQL("WHERE XM=%q", "O'Brien"), "WHERE XM='O''Brien'");
    EXPECT_EQ(FormatSQL("WHERE XM=%q", "x' OR '1'='1"), "WHERE XM='x'' OR ''1''=''1'");
    EXPECT_EQ(FormatSQL("DELETE FROM %s WHERE ID>%d AND SDYF=%q", "QWT_T", 10, "202401"),
              "DELETE FROM QWT_T WHERE ID>10 AND SDYF='202401'");
    EXPECT_EQ(FormatSQL("UPDATE T SET A=%q WHERE P LIKE '10%%'", "中文"), "UPDATE T SET A='中文' WHERE P LIKE '10%'");
    EXPECT_THROW(FormatSQL("A=%q AND B=%q", "x"), FormatError);
}

TEST(LoadFileToString, ReadsBytesAndFailsOnMissingFile) {
    const qwt::test::TempFolder dir("qwt_loadfile_");
    const std::string path = (dir / "loadfile.txt").string();
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite("a\0b\xD6\xD0", 1, 5, f);
        fclose(f);
    }
    EXPECT_EQ(LoadFileToString(path), std::string("a\0b\xD6\xD0", 5));
    EXPECT_THROW(LoadFileToString(path + ".missing"), std::runtime_error);
}

}  // namespace
