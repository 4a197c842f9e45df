/*
 * Builds the process-wide environment the home page tests run in and brings it to a known state
 * before each test. HomeEnv starts once, on first use, and registers its doubles with the service
 * factory; tests then steer them and read them back through their public members. SetUp resets
 * that shared state before a test body runs, page() builds the page only when asked, and TearDown
 * destroys it. Waiting runs the Qt event loop, so timers and posted events proceed meanwhile.
 */
#include "shell/home/tests/homefixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/shellparams.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::shell::home::test {

namespace fs = std::filesystem;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace {

// Keeps only the type list, which LoadNotices copies out; the other filters are accepted and
// ignored, so they cannot change what a load returns.
class TestCondition : public ComObject<INoticeCondition> {
public:
    void SetReadState(const std::string&) override {}
    void SetOwnOnly(bool) override {}
    void SetScope(const std::string&) override {}
    void SetTypes(const std::string& list) override { types = list; }
    std::string types;
};

class TestItems : public ComObject<INoticeItems> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items.size()); }
    void GetItem(std::int32_t i, ComPtr<INoticeItem>& out) override {
        // An index outside the list gives null instead of an exception: with two items, -1 and 2
        // both give null.
        out = i >= 0 && i < GetCount() ? items[static_cast<std::size_t>(i)] : nullptr;
    }
    std::int32_t Add(INoticeItem* item) override {
        items.emplace_back(item);
        return GetCount() - 1;
    }
    void Clear() override { items.clear(); }
    std::vector<ComPtr<INoticeItem>> items;
};

}  // namespace

void NoticeCentre::NewCondition(ComPtr<INoticeCondition>& out) { out = makeCom<TestCondition>(); }
void NoticeCentre::NewNoticeItems(ComPtr<INoticeItems>& out) { out = makeCom<TestItems>(); }

// Records the asked types but does not filter by them. The result is 0 whether items were held
// back or added, so only the list shows the difference.
std::int32_t NoticeCentre::LoadNotices(INoticeCondition* condition, INoticeItems* list) {
    if (auto* c = dynamic_cast<TestCondition*>(condition)) lastTypes = c->types;
    // Items the server has not handed over yet are not stored.
    if (fetches.load() < storedAfterFetches.load()) return 0;
    for (const auto& item : items) list->Add(item.get());
    return 0;
}

HomeEnv& HomeEnv::get() {
    static HomeEnv* env = new HomeEnv();  // lives for the process: the factory keeps its services
    return *env;
}

HomeEnv::HomeEnv() {
    // An exception leaving the constructor would leave the static in get() unset, and the next
    // call would run start() again. Keeping the text instead makes one failed start final, with
    // ok() false for every test.
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void HomeEnv::start() {
    // QApplication keeps references to argc and argv for its whole life, so they must outlast this
    // call.
    static int argc = 1;
    static char arg0[] = "shell_home_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);  // lives for the process

    auto& wt = TestEnv::get();
    if (!wt.ok()) throw std::runtime_error(wt.error());
    auto& net = TestNet::get();
    if (!net.ok()) throw std::runtime_error(net.error());
    if (!net.cloud()) throw std::runtime_error("无法启动云通道");
    auto factory = GetServiceFactory();
    if (!factory->LoadModule(wt.programFolder() + "appcore.so")) throw std::runtime_error("无法加载 appcore.so");

    ui_ = makeCom<host::TScriptedUIService>();
    // Registered both by name and without one, so either kind of lookup can reach the same double.
    factory->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui_.get()));
    factory->RegisterService(IUIService::IID, static_cast<IUIService*>(ui_.get()));
    notices_ = makeCom<NoticeCentre>();
    factory->RegisterService(INoticeManager::IID, static_cast<INoticeManager*>(notices_.get()));
    tracker_ = makeCom<host::TShareData>();
    factory->RegisterNamedService(IShareDataInf::IID, "Default", static_cast<IShareDataInf*>(tracker_.get()));

    platform_ = ComPtr<hostsvc::TPlatformManager>(dynamic_cast<hostsvc::TPlatformManager*>(GetPlatformManager().get()));
    baseFuncs_ = ComPtr<hostsvc::TBaseFuncs>(dynamic_cast<hostsvc::TBaseFuncs*>(GetBaseFuncs().get()));
    // A failed cast leaves a null pointer; stopping here keeps platform() and baseFuncs() from
    // dereferencing it later.
    if (!platform_ || !baseFuncs_) throw std::runtime_error("无法取得门户代理平台组件");
    platform_->SetFunctionHandler([this](int, const std::string& code, std::string& params) {
        // Recorded before the refusal reason is written, so functions_ holds the parameters as
        // they arrived.
        functions_.push_back({code, params});
        if (!functionAnswer_ && !refusalReason_.empty())
            params = shell::SetParamValue(params, "ExecuteMsg", refusalReason_);
        return functionAnswer_;
    });
    tempRoot_ = wt.programFolder() + "hometests/";
    fs::create_directories(tempRoot_);
}

std::string HomeEnv::newFolder(const std::string& name) const {
    static int next = 0;
    // The counter is shared by all names: asking for "temp" and then "doza" first gives temp1/ and
    // doza2/.
    const std::string folder = tempRoot_ + name + std::to_string(++next) + "/";
    fs::create_directories(folder);
    return folder;
}

void HomeTest::SetUp() {
    // Must come first: on a failed start this assertion leaves SetUp before the accessors below
    // dereference doubles that may not exist.
    QWT_REQUIRE_HOMEENV();
    TestEnv::get().resetDefaults();
    TestNet::get().reset();
    ui().clear();
    ui().clearAnswers();
    functions().clear();
    env().functionAnswer() = true;
    env().refusalReason().clear();
    env().notices().items.clear();
    env().notices().messageCount = 0;
    env().notices().fetches = 0;
    env().notices().failFetch = false;
    env().notices().storedAfterFetches = 0;
    env().tracker().setTrackingOff(false);
    // The order is KJYF, SDYF, DQYF, so SDYF starts one month behind the other two.
    SetMonths("201902", "201901", "201902");
    SetPayType(0);
    tempFolder_ = env().newFolder("temp");
    if (auto app = GetGlobalSubAppInfo()) {
        app->SetCode("M9");
        app->SetTempPath(tempFolder_);
        app->SetDOZAPath(env().newFolder("doza"));
    }
    if (auto agent = GetGlobalKjywrInfo()) agent->SetSFMYBMDBZ("1");
}

void HomeTest::TearDown() {
    if (page_) page_->TimerDisMess->stop();
    // The container is the page's Qt parent, so this deletes the page too and page_ becomes null
    // by itself.
    container_.reset();
    // A news thread still running finishes before the next test.
    WaitFor([] { return false; }, 50);
}

Tfrm_QWTHomePage& HomeTest::page() {
    if (!page_) {
        container_ = std::make_unique<QWidget>();
        container_->resize(1000, 700);
        page_ = new Tfrm_QWTHomePage(container_.get());
        // Closing the page then only hides it, so a reference a test got from page() stays usable
        // until TearDown.
        page_->setAttribute(Qt::WA_DeleteOnClose, false);
        page_->resize(1000, 700);
        container_->show();
        page_->show();
        Pump();
    }
    return *page_;
}

// Asks pred between short rounds of event processing, sleeping briefly so other threads can run.
// The last call after the time is up catches a change made in the final round; with ms at 0, pred
// is asked just once.
bool HomeTest::WaitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (pred()) return true;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return pred();
}

void HomeTest::Pump(int ms) { WaitFor([] { return false; }, ms); }

std::string HomeTest::UserValue(const std::string& section, const std::string& key) {
    std::string out;
    if (auto user = GetGlobalUserConfig()) user->ReadString(section, key, "", out);
    return out;
}

void HomeTest::SetUserValue(const std::string& section, const std::string& key, const std::string& value) {
    if (auto user = GetGlobalUserConfig()) user->WriteString(section, key, value);
}

void HomeTest::SetMonths(const std::string& kjyf, const std::string& sdyf, const std::string& dqyf) {
    if (auto business = GetGlobalSystemBusinessInfo()) {
        business->SetKJYF(kjyf);
        business->SetSDYF(sdyf);
        business->SetDQYF(dqyf);
    }
}

std::string HomeTest::SDYF() {
    std::string out;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(out);
    return out;
}

void HomeTest::SetPayType(std::int32_t payType) {
    if (auto config = GetGlobalSysConfig()) config->SetPayType(payType);
}

}  // namespace qwt::shell::home::test
