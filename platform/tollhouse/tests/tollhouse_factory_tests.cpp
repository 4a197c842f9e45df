// The service factory as the host and the plug-ins use it: rendezvous, kept services, creation
// through loaded libraries, unloading, and the service configuration.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kernel/tests/support/tempfolder.h"
#include "platform/tollhouse/tests/fixture_plugin.h"
#include "platform/tollhouse/tests/support.h"

using namespace qwt;
using namespace tollhouse_test;
namespace fs = std::filesystem;

namespace {

// A service made by the test itself, which reports when it is freed.
class TLocalService final : public ComObject<fixture::ITestService> {
public:
    // The flag is written from the destructor, so it must outlive the last reference to the
    // object, including one the factory keeps.
    explicit TLocalService(bool* freed) : freed_(freed) {}
    ~TLocalService() override { *freed_ = true; }
    void GetOwner(std::string& out) override { out = "test"; }

private:
    bool* freed_;  // not owned
};

// An object that does not offer ITestService gives an empty owner, which fails a comparison
// instead of crashing the test.
std::string ownerOf(const ComPtr<IInterface>& obj) {
    auto svc = obj.as<fixture::ITestService>();
    std::string owner;
    if (svc) svc->GetOwner(owner);
    return owner;
}

// An interface id under which no test registers anything, for lookups that must miss.
constexpr Guid OtherIID = Guid::parse("{6A0F5C11-3E21-4F0A-9B7D-00000000A0FF}");

}  // namespace

// Works on the library directly and not through FactoryTest, because it needs the states before
// the start and after the finish.
TEST(TollhouseRendezvous, WindowClassExistsOnlyWhileTheFactoryLives) {
    Library& lib = Library::get();
    ASSERT_NE(lib.init, nullptr);
    win::WndClassInfo info;
    lib.finalize();  // nothing started: harmless
    EXPECT_FALSE(win::GetClassInfoA(TollhouseClassName, info));
    EXPECT_FALSE(findFactory());

    char code[] = "RAZERO";
    ASSERT_TRUE(lib.init(code));
    ASSERT_TRUE(win::GetClassInfoA(TollhouseClassName, info));
    // Names compare without regard to case, as the platform's class names do.
    win::WndClassInfo upper;
    ASSERT_TRUE(win::GetClassInfoA("_COM.QUORVEX.SERVCIE.QWT.TOLLHOUSECLASS", upper));
    // The same hook pointer shows that both spellings reach one registration and not two.
    EXPECT_EQ(upper.wndProc, info.wndProc);

    ComPtr<IServiceFactory> first = findFactory();
    ASSERT_TRUE(first);
    std::string appCode;
    first->GetAppCode(appCode);
    EXPECT_EQ(appCode, "RAZERO");

    // A second start keeps the one factory and only takes the new code.
    char other[] = "OTHER";
    ASSERT_TRUE(lib.init(other));
    ComPtr<IServiceFactory> second = findFactory();
    // Comparing addresses proves that the second start did not build another factory behind the
    // same class name.
    EXPECT_EQ(first.get(), second.get());
    second->GetAppCode(appCode);
    EXPECT_EQ(appCode, "OTHER");
    // Both references are released before the finish, so that the test does not keep the old
    // factory alive past it.
    first = nullptr;
    second = nullptr;

    lib.finalize();
    EXPECT_FALSE(win::GetClassInfoA(TollhouseClassName, info));
    EXPECT_FALSE(findFactory());

    // Started again after a finish, it is a fresh factory with the new code.
    ASSERT_TRUE(lib.init(code));
    ComPtr<IServiceFactory> again = findFactory();
    ASSERT_TRUE(again);
    again->GetAppCode(appCode);
    // The code is RAZERO again and not OTHER, so nothing of the finished factory's code carried
    // over.
    EXPECT_EQ(appCode, "RAZERO");
    again = nullptr;
    lib.finalize();
}

TEST(TollhouseRendezvous, AForeignClassUnderTheNameRefusesTheStart) {
    Library& lib = Library::get();
    // Its address stands in for someone else's window procedure; being static, it stays valid as
    // long as the class is registered.
    static int foreign = 0;
    ASSERT_TRUE(win::RegisterWindowClass(TollhouseClassName, &foreign));
    char code[] = "RAZERO";
    // The start has to fail, because overwriting the class would take the name from its owner, and
    // going on without it would leave a factory nobody can find.
    EXPECT_FALSE(lib.init(code));
    lib.finalize();  // must leave the foreign class alone
    win::WndClassInfo info;
    ASSERT_TRUE(win::GetClassInfoA(TollhouseClassName, info));
    EXPECT_EQ(info.wndProc, &foreign);
    // The first call succeeds only if the finish left the class in place. The second fails because
    // the name is then free, which later tests in this process need in order to start a factory.
    EXPECT_TRUE(win::UnregisterWindowClass(TollhouseClassName));
    EXPECT_FALSE(win::UnregisterWindowClass(TollhouseClassName));
}

TEST(TollhouseWinShim, ModuleFileNameAndBaseOfAnAddress) {
    ASSERT_NE(Library::get().handle, nullptr);
    // RTLD_NOLOAD gives a handle only if the library is already in memory. It still counts as a
    // reference, hence the dlclose further down.
    void* h = ::dlopen(QWT_TOLLHOUSE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    void* sym = ::dlsym(h, "InitServiceFactory");
    // An address inside a module is enough to find its file. The expected path is canonical, so
    // symbolic links in the configured path do not matter.
    EXPECT_EQ(fs::path(win::GetModuleFileName(sym)), fs::canonical(QWT_TOLLHOUSE_PATH));
    EXPECT_NE(win::GetModuleBase(sym), 0u);
    // An exported function lies above the start of the module it belongs to.
    EXPECT_LT(win::GetModuleBase(sym), reinterpret_cast<std::uintptr_t>(sym));
    ::dlclose(h);
    // The program itself has a name too.
    static int local = 0;
    // The address of a static variable in the test leads to the test program itself, which Linux
    // names through /proc/self/exe.
    EXPECT_EQ(fs::path(win::GetModuleFileName(&local)), fs::canonical("/proc/self/exe"));
    // A null address belongs to no module and gives an empty name, and a base of 0 below.
    EXPECT_EQ(win::GetModuleFileName(nullptr), "");
    EXPECT_EQ(win::GetModuleBase(nullptr), 0u);
}

TEST_F(FactoryTest, KeptServicesByInterfaceAndByName) {
    // One flag per instance, so that each release can be tied to the step that caused it.
    bool freedA = false, freedB = false, freedNamed = false;
    {
        // The local references end with this block. After it, only a reference held by the factory
        // can keep the two objects alive.
        auto a = makeCom<TLocalService>(&freedA);
        auto named = makeCom<TLocalService>(&freedNamed);
        factory->RegisterService(fixture::ITestService::IID, a.get());
        factory->RegisterNamedService(fixture::ITestService::IID, "Default", named.get());
    }
    EXPECT_FALSE(freedA) << "the factory keeps a counted reference";

    ComPtr<IInterface> got;
    factory->GetService(fixture::ITestService::IID, got);
    ASSERT_TRUE(got);
    ComPtr<IInterface> gotNamed;
    factory->GetNamedService(fixture::ITestService::IID, "Default", gotNamed);
    ASSERT_TRUE(gotNamed);
    EXPECT_NE(got.get(), gotNamed.get()) << "named and unnamed are kept apart";

    ComPtr<IInterface> none;
    // Differs from the registered name in its first letter only.
    factory->GetNamedService(fixture::ITestService::IID, "default", none);
    EXPECT_FALSE(none) << "instance names compare exactly";
    factory->GetService(OtherIID, none);
    EXPECT_FALSE(none);
    // The test's own references must go before the replacement below, or the first instance would
    // live on and its flag would stay false.
    got = nullptr;
    gotNamed = nullptr;

    // Registering again replaces, and the replaced instance is let go.
    {
        auto b = makeCom<TLocalService>(&freedB);
        factory->RegisterService(fixture::ITestService::IID, b.get());
    }
    // The replaced instance is freed within the call, while the new one survives the end of the
    // block above.
    EXPECT_TRUE(freedA);
    EXPECT_FALSE(freedB);
    // Registering none withdraws.
    factory->RegisterService(fixture::ITestService::IID, nullptr);
    EXPECT_TRUE(freedB);
    factory->GetService(fixture::ITestService::IID, got);
    EXPECT_FALSE(got);

    // Unloading releases what is left.
    factory->UnloadModules();
    // The named instance was untouched by the replacing and withdrawing above, which used the
    // unnamed slot, so it lasts until the unload.
    EXPECT_TRUE(freedNamed);
}

TEST_F(FactoryTest, LoadModuleRunsTheProtocolOncePerLibrary) {
    const std::string alpha = fixturePath("alpha");
    ASSERT_TRUE(factory->LoadModule(alpha)) << lastError();
    ASSERT_TRUE(factory->LoadModule(fixturePath("beta"))) << lastError();
    EXPECT_TRUE(factory->LoadModule(alpha)) << "a loaded library counts as loaded";
    // The same file by a roundabout path. It must be recognised after the path is normalised,
    // otherwise alpha would be initialised twice.
    EXPECT_TRUE(factory->LoadModule(std::string(QWT_TOLLHOUSE_FIXTURES) + "/../fixtures/fixture_alpha.so"));

    // Each fixture appends its name when it is initialised, so the four load calls leave two
    // names, in load order.
    EXPECT_EQ(globalValue(fixture::InitOrder), "alpha;beta;");
    // The parameter text ends in one semicolon and the fixture adds another when it records the
    // text, which makes two.
    EXPECT_EQ(globalValue("fixture.params.alpha"), "SERVICEDLL=" + fs::path(alpha).lexically_normal().string() + ";;");
    // No application handle was set in this test, so the library is given 0.
    EXPECT_EQ(globalValue("fixture.apphandle.alpha"), "0;");
}

TEST_F(FactoryTest, CreateServiceAsksTheLibrariesInLoadOrder) {
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    ASSERT_TRUE(factory->LoadModule(fixturePath("beta")));

    struct Case {
        const char* className;
        Guid iid;
        bool ok;
        const char* owner;  // on success
        const char* error;  // on failure: expected last error
    };
    // Kept in a variable because the table below stores only the pointer from c_str.
    const std::string unknown = "{00000000-0000-0000-0000-000000000001}";
    // The failures cover three stages: no library knows the class, the class is known but its
    // maker returns nothing, and the object is made but lacks the requested interface. Each has
    // its own error text.
    const Case cases[] = {
        {fixture::AlphaOnly, fixture::ITestService::IID, true, "alpha", ""},
        {fixture::BetaOnly, fixture::ITestService::IID, true, "beta", ""},
        {fixture::Shared, fixture::ITestService::IID, true, "alpha", ""},  // the first library wins
        {fixture::Shared, IInterface::IID, true, "alpha", ""},
        {unknown.c_str(), fixture::ITestService::IID, false, "", "{00000000-0000-0000-0000-000000000001}服务不存在或尚未注册！"},
        {fixture::NullMaker, fixture::ITestService::IID, false, "", "创建服务[{6A0F5C11-3E21-4F0A-9B7D-0000000000D0}]失败！"},
        {fixture::AlphaOnly, fixture::IUnsupported::IID, false, "",
         "服务[{6A0F5C11-3E21-4F0A-9B7D-0000000000A1}]不支持接口{6A0F5C11-3E21-4F0A-9B7D-00000000A002}！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ComPtr<IInterface> out;
        ASSERT_EQ(factory->CreateService(c.className, c.iid, out), c.ok);
        if (c.ok) {
            // Goes through ITestService, so the case that asked for plain IInterface also shows
            // which library made the object.
            EXPECT_EQ(ownerOf(out), c.owner);
        } else {
            // A failed creation must leave nothing in the output, even where an object was made
            // and then found unsuitable.
            EXPECT_FALSE(out);
            EXPECT_EQ(lastError(), c.error);
        }
    }

    // The named creation makes an instance each time and leaves registering to the caller.
    ComPtr<IInterface> one, two, kept;
    ASSERT_TRUE(factory->CreateNamedService(fixture::BetaOnly, fixture::ITestService::IID, "Default", one));
    ASSERT_TRUE(factory->CreateNamedService(fixture::BetaOnly, fixture::ITestService::IID, "Default", two));
    // Two creations under one name give two objects, and the lookup after them finds neither.
    EXPECT_NE(one.get(), two.get());
    factory->GetNamedService(fixture::ITestService::IID, "Default", kept);
    EXPECT_FALSE(kept);
}

TEST_F(FactoryTest, CreateServiceWithoutLibrariesFails) {
    ComPtr<IInterface> out;
    EXPECT_FALSE(factory->CreateService(fixture::AlphaOnly, fixture::ITestService::IID, out));
    // The same text as when the loaded libraries do not know the class, so a caller sees no
    // difference between the two situations.
    EXPECT_EQ(lastError(), std::string(fixture::AlphaOnly) + "服务不存在或尚未注册！");
}

TEST_F(FactoryTest, HostClassesAreCreatedAfterTheLibrariesAndCanBeWithdrawn) {
    // The entry point is not part of the factory interface; it is looked up by name in the loaded
    // library.
    auto offer = reinterpret_cast<RegisterHostServiceClassProc>(
        ::dlsym(Library::get().handle, qwt::tollhouse::RegisterHostServiceClassName));
    ASSERT_NE(offer, nullptr);
    // A final class of this file behind a virtually derived interface: the shape the compiler
    // once miscompiled when it guessed the callee (the object passed as the string argument).
    static bool freed = false;
    // Both this and the flag are static because the registration takes an address. A static flag
    // also lets the lambda work without a capture, as it must to serve as a plain function
    // pointer.
    static const ServiceClass hostClass{"THostService",
                                        [] { return ComPtr<IInterface>(makeCom<TLocalService>(&freed)); }};
    // An empty class name is refused.
    EXPECT_FALSE(offer("", &hostClass));
    ASSERT_TRUE(offer(fixture::AlphaOnly, &hostClass));
    ComPtr<IInterface> one, two;
    ASSERT_TRUE(factory->CreateService(fixture::AlphaOnly, fixture::ITestService::IID, one));
    ASSERT_TRUE(factory->CreateService(fixture::AlphaOnly, fixture::ITestService::IID, two));
    EXPECT_EQ(ownerOf(one), "test");
    EXPECT_NE(one.get(), two.get());  // a new instance per creation
    // A library's class of the same name comes first.
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    ComPtr<IInterface> fromLibrary;
    // The host's class is still offered at this point, so the owner shows which side is asked
    // first: the library.
    ASSERT_TRUE(factory->CreateService(fixture::AlphaOnly, fixture::ITestService::IID, fromLibrary));
    EXPECT_EQ(ownerOf(fromLibrary), "alpha");
    // This object's code lives in alpha, so it must be released before the library is unloaded.
    fromLibrary = nullptr;
    factory->UnloadModules();
    // A null class withdraws the offer. The class was still there after the unload, because it
    // belongs to the host and not to a library.
    ASSERT_TRUE(offer(fixture::AlphaOnly, nullptr));
    ComPtr<IInterface> none;
    EXPECT_FALSE(factory->CreateService(fixture::AlphaOnly, fixture::ITestService::IID, none));
}

TEST_F(FactoryTest, UnloadClearsVariablesThenReleasesThenFinalisesInReverse) {
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    ASSERT_TRUE(factory->LoadModule(fixturePath("beta")));

    using HoldProc = IInterface** (*)();
    // Both libraries export this function. The first one loaded is found, so the getter and its
    // variable are alpha's.
    auto hold = reinterpret_cast<HoldProc>(factory->GetExportedProc("fixture_hold_service"));
    ASSERT_NE(hold, nullptr);
    IInterface** held = hold();  // alpha's singleton getter
    ASSERT_NE(held, nullptr);
    EXPECT_NE(*held, nullptr);
    EXPECT_TRUE(factory->HasInterfaceRef(held));
    // The second call takes the registered service instead of creating one, and finds its variable
    // already known, so it does not add it again.
    EXPECT_EQ(hold(), held) << "a second call finds the kept service";

    bool freed = false;
    auto local = makeCom<TLocalService>(&freed);  // outlives the unload: the variables hold no reference
    // Two plain pointers to one object: one stays known to the factory, the other is removed
    // again, and the unload must treat them differently.
    IInterface* mine = local.get();
    IInterface* forgotten = local.get();
    factory->AddInterfaceRef(&mine);
    factory->AddInterfaceRef(&forgotten);
    factory->RemoveInterfaceRef(&forgotten);
    IInterface* unknown = nullptr;
    factory->RemoveInterfaceRef(&unknown);  // unknown addresses are ignored
    EXPECT_TRUE(factory->HasInterfaceRef(&mine));
    EXPECT_FALSE(factory->HasInterfaceRef(&forgotten));

    // The order inside this call is what the checks below establish: the known variables are
    // cleared, then the services are released, then the libraries are finished.
    factory->UnloadModules();

    EXPECT_EQ(mine, nullptr);
    // Only compared and not followed. The local reference keeps the object alive in any case.
    EXPECT_NE(forgotten, nullptr) << "a removed variable is not touched";
    EXPECT_FALSE(factory->HasInterfaceRef(&mine));
    // alpha's service saw its module variable already cleared when it was released.
    EXPECT_EQ(globalValue(fixture::ReleaseLog), "alpha:none;");
    // Loaded as alpha then beta, finished as beta then alpha, so a library can still rely on those
    // loaded before it.
    EXPECT_EQ(globalValue(fixture::FinalOrder), "beta;alpha;");
    EXPECT_EQ(factory->GetExportedProc("fixture_hold_service"), nullptr);
    ComPtr<IInterface> gone;
    factory->GetService(fixture::ITestService::IID, gone);
    EXPECT_FALSE(gone);
    // With RTLD_NOLOAD a null result means that no reference to the library is left, so the
    // factory really closed it.
    EXPECT_EQ(::dlopen(fixturePath("alpha").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library is unloaded";

    // The libraries can be loaded again afterwards.
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    // The global values outlive the unload, so the new entry is added to the old ones, and alpha
    // was initialised afresh.
    EXPECT_EQ(globalValue(fixture::InitOrder), "alpha;beta;alpha;");
}

TEST_F(FactoryTest, GetExportedProcLooksInLoadOrder) {
    EXPECT_EQ(factory->GetExportedProc("fixture_hold_service"), nullptr);
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    ASSERT_TRUE(factory->LoadModule(fixturePath("beta")));

    // A handle of its own, to learn alpha's address for the export. Beta has one of the same name,
    // so only the address tells which was returned.
    void* alpha = ::dlopen(fixturePath("alpha").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(factory->GetExportedProc("fixture_hold_service"), ::dlsym(alpha, "fixture_hold_service"));
    ::dlclose(alpha);

    using NameProc = const char* (*)();
    // Only beta exports this name, so the search has to go on past alpha.
    auto betaOnly = reinterpret_cast<NameProc>(factory->GetExportedProc("fixture_beta_only"));
    ASSERT_NE(betaOnly, nullptr);
    EXPECT_STREQ(betaOnly(), "beta");
    EXPECT_EQ(factory->GetExportedProc("no_such_export"), nullptr);
}

TEST_F(FactoryTest, LoadModuleFailuresSayWhy) {
    const std::string broken = fixturePath("broken");
    EXPECT_FALSE(factory->LoadModule(broken));
    // The broken fixture is built without this export. The message names the missing function, so
    // the cause can be seen without opening the library.
    EXPECT_EQ(lastError(), "加载服务模块[" + broken + "]失败：缺少导出函数ServicesFinal_50F165E61988");
    EXPECT_EQ(globalValue(fixture::InitOrder), "") << "an incomplete library is not initialised";
    // The library does have this export, so a null result shows that it was dropped and not left
    // half loaded.
    EXPECT_EQ(factory->GetExportedProc("GetServiceClass_50F165E61988"), nullptr) << "nor kept";

    const std::string missing = std::string(QWT_TOLLHOUSE_FIXTURES) + "/fixture_missing.so";
    EXPECT_FALSE(factory->LoadModule(missing));
    // Searching backwards from position 0 tests for a prefix. The rest of the message is not
    // compared, only the part that names the module.
    EXPECT_EQ(lastError().rfind("加载服务模块[" + missing + "]失败：", 0), 0u) << lastError();
}

// Gives each test a temporary folder for its configuration files and the relative way from there
// to the fixture libraries.
class ServiceConfigTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        // Module paths in the file are relative to the file's folder.
        fixtures = fs::relative(QWT_TOLLHOUSE_FIXTURES, dir).string();
    }
    void TearDown() override {
        FactoryTest::TearDown();
    }
    // One module element for the named fixture. The path must stay relative to the temporary
    // folder, so it works only in files made by write.
    std::string module(const std::string& name) { return "<Module Path=\"" + fixtures + "/fixture_" + name + ".so\"/>"; }
    std::string write(const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        writeFile(p, body);
        return p.string();
    }

    // Must be declared before the path below, which is initialised from it. The folder lasts as
    // long as the fixture object.
    qwt::test::TempFolder tmp{"tollhouse_cfg_"};
    fs::path dir = tmp.path();
    std::string fixtures;
};

TEST_F(ServiceConfigTest, LoadsTheListedModulesInOrder) {
    const std::string cfg = write("ServiceConfig.app", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServiceConfig>" +
                                                           module("beta") + module("alpha") +
                                                           "<Section Name=\"Extra\">" + module("broken") +
                                                           "</Section></ServiceConfig>");
    // The broken module in the section doubles as a trap: if sections were read here, loading it
    // would fail and so would this call.
    ASSERT_TRUE(factory->LoadServiceConfig(cfg, "")) << lastError();
    EXPECT_EQ(globalValue(fixture::InitOrder), "beta;alpha;") << "sections are skipped without a section name";
    ComPtr<IInterface> out;
    ASSERT_TRUE(factory->CreateService(fixture::Shared, fixture::ITestService::IID, out));
    // Both libraries offer the shared class, so the order in the file decides which one makes it.
    EXPECT_EQ(ownerOf(out), "beta");
}

TEST_F(ServiceConfigTest, ASectionLoadsOnlyItsOwnModules) {
    const std::string cfg = write("sections.app", "<ServiceConfig>" + module("alpha") + "<Section Name=\"First\">" +
                                                      module("beta") + "</Section><Section Name=\"Second\">" +
                                                      module("broken") + "</Section></ServiceConfig>");
    // The file spells the section "First", so section names are matched without regard to case.
    // Neither alpha, outside the sections, nor the broken module in the other section is touched.
    ASSERT_TRUE(factory->LoadServiceConfig(cfg, "first")) << lastError();
    EXPECT_EQ(globalValue(fixture::InitOrder), "beta;");

    EXPECT_FALSE(factory->LoadServiceConfig(cfg, "Third"));
    // The message repeats the name as the caller wrote it.
    EXPECT_EQ(lastError(), "服务配置文件[" + cfg + "]中没有节[Third]！");
}

TEST_F(ServiceConfigTest, FailuresStopAtTheFirstAndSayWhy) {
    const std::string missingFile = (dir / "absent.app").string();
    EXPECT_FALSE(factory->LoadServiceConfig(missingFile, ""));
    EXPECT_EQ(lastError(), "服务配置文件[" + missingFile + "]不存在！");

    // A relative name is looked for in the program folder.
    const std::string relName = "absent_" + std::to_string(::getpid()) + ".app";
    EXPECT_FALSE(factory->LoadServiceConfig(relName, ""));
    // The message gives the full path, which shows where the relative name was looked for.
    EXPECT_EQ(lastError(), "服务配置文件[" + (fs::canonical(QWT_APP_DIR) / relName).string() + "]不存在！");

    // The missing module stands between two good ones, to show what happens on either side of the
    // failure.
    const std::string cfg = write("bad.app", "<ServiceConfig>" + module("alpha") + module("missing") +
                                                 module("beta") + "</ServiceConfig>");
    EXPECT_FALSE(factory->LoadServiceConfig(cfg, ""));
    // The parent-folder steps in the relative path are folded away, as they are in the message.
    const std::string missingModule = (dir / fixtures / "fixture_missing.so").lexically_normal().string();
    EXPECT_EQ(lastError().rfind("加载服务模块[" + missingModule + "]失败：", 0), 0u) << lastError();
    // What was loaded before the failure stays loaded; the call does not roll back.
    EXPECT_EQ(globalValue(fixture::InitOrder), "alpha;") << "the modules after the failing one stay unloaded";

    // Cut off inside an attribute, so it is not well-formed XML. The message must differ from the
    // one for a missing file.
    const std::string garbled = write("garbled.app", "<ServiceConfig><Module Path=");
    EXPECT_FALSE(factory->LoadServiceConfig(garbled, ""));
    EXPECT_EQ(lastError().rfind("服务配置文件[" + garbled + "]格式错误：", 0), 0u) << lastError();
}

TEST_F(ServiceConfigTest, ARelativeNameIsFoundInTheProgramFolder) {
    const fs::path appDir = fs::canonical(QWT_APP_DIR);
    // The program folder is shared by test processes, so the process id keeps their files apart.
    const std::string name = "tollhouse_test_" + std::to_string(::getpid()) + ".app";
    writeFile(appDir / name, "<ServiceConfig><Module Path=\"" + fs::relative(QWT_TOLLHOUSE_FIXTURES, appDir).string() +
                                 "/fixture_alpha.so\"/></ServiceConfig>");
    // The result is kept so that the file can be removed before the assertion. A failure would
    // otherwise leave it behind in the program folder.
    const bool ok = factory->LoadServiceConfig(name, "");
    fs::remove(appDir / name);
    ASSERT_TRUE(ok) << lastError();
    EXPECT_EQ(globalValue(fixture::InitOrder), "alpha;");
}

TEST_F(FactoryTest, GlobalValuesAreOneListForEverybody) {
    ComPtr<INamedStringList> a, b;
    factory->GetGlobalValues(a);
    factory->GetGlobalValues(b);
    ASSERT_TRUE(a);
    // Both calls return the same object and not copies, so what is added through one reference is
    // seen through the other.
    EXPECT_EQ(a.get(), b.get());
    const std::string token[] = {"abc"};
    a->Add(globalvalue::Token, token, 1);
    EXPECT_EQ(globalValue(globalvalue::Token), "abc");

    // A library sees what the host put there.
    ASSERT_TRUE(factory->LoadModule(fixturePath("alpha")));
    EXPECT_EQ(globalValue(fixture::InitOrder), "alpha;");
    // Read through the second reference, although the value was written by the library after both
    // had been fetched.
    EXPECT_GE(b->IndexOf(fixture::InitOrder), 0);
}

TEST_F(FactoryTest, ListFactoryAndDebuggerAreKept) {
    ComPtr<IListFactory> lf1, lf2;
    factory->GetListFactory(lf1);
    factory->GetListFactory(lf2);
    ASSERT_TRUE(lf1);
    // The factory hands out one instance on each request, and the debugger below is held to the
    // same rule.
    EXPECT_EQ(lf1.get(), lf2.get());
    ComPtr<IDebugger> d1, d2;
    factory->GetDebugger(d1);
    factory->GetDebugger(d2);
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1.get(), d2.get());
    // The factory must also answer a query for its own interface.
    EXPECT_TRUE(factory.as<IServiceFactory>());
}
