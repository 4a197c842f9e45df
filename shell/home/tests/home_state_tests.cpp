// What the page tells the portal: the process record, the shared context and run state, the
// current module with its tiles, and navigation events.
#include <QSettings>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "shell/home/homeopeners.h"
#include "shell/home/tests/homefixture.h"

namespace qwt::shell::home::test {
namespace {

using HomeState = HomeTest;

ComPtr<IModuleRecord> RunRecord() {
    ComPtr<IModuleRecord> r;
    HomeEnv::get().tracker().GetRunStateModule(r);
    return r;
}

// The tests also write to this record. They rely on it being the tracker's own, so that a changed
// code or a cleared list is what the page meets next.
ComPtr<IModuleRecord> ViewRecord() {
    ComPtr<IModuleRecord> r;
    HomeEnv::get().tracker().GetCurrentViewModule(r);
    return r;
}

// The record is only borrowed, so the caller has to keep its ComPtr alive during the call. The
// codes come back in the order in which the buttons were registered.
std::vector<std::string> ButtonCodes(IModuleRecord* record) {
    std::vector<std::string> codes;
    for (std::int32_t i = 0; i < record->GetButtonCount(); ++i) {
        ComPtr<IFunctionButton> b;
        record->GetButton(i, b);
        std::string code;
        b->GetCode(code);
        codes.push_back(code);
    }
    return codes;
}

std::string ProcessRecordFile() {
    std::string root;
    GetPlatformManager()->GetPlatformRoot(root);
    // The root is joined without a separator, so it has to end with one.
    return root + "Common/dkdjinfo.ini";
}

TEST_F(HomeState, ShowingThePageWritesTheProcessRecordAndPublishesTheContext) {
    // Removed before page() brings the page up; otherwise a record left by an earlier test could
    // satisfy the checks.
    std::remove(ProcessRecordFile().c_str());
    auto& p = page();
    (void)p;
    // In an ini file QSettings reads "info/pid" as the key pid in the section [info].
    QSettings ini(QString::fromStdString(ProcessRecordFile()), QSettings::IniFormat);
    EXPECT_EQ(ini.value("info/pid").toString().toStdString(), std::to_string(::getpid()));
    EXPECT_EQ(ini.value("info/ver").toString(), "2019");

    auto context = [](const char* key) {
        std::string v;
        HomeEnv::get().tracker().GetContextValue(key, v);
        return v;
    };
    EXPECT_EQ(context("company.nsrsbh"), "KJ0012");
    EXPECT_EQ(context("business.sdyf"), "201901");
    EXPECT_EQ(context("app.exeFileName"), "shell_home_tests");
    std::string portal;
    GetPlatformManager()->GetPortalPath(portal);
    EXPECT_EQ(context("app.path"), portal);
    // Shown: run state 1, active, and the portal window named.
    EXPECT_EQ(RunRecord()->GetState(), 1);
    EXPECT_TRUE(RunRecord()->GetActive());
    std::string name;
    RunRecord()->GetCode(name);
    EXPECT_EQ(name, "TessaryNew");
}

TEST_F(HomeState, WithTrackingOffOnlyTheProcessRecordIsWritten) {
    std::remove(ProcessRecordFile().c_str());
    // Tracking must be off before page() is called, since showing the page already publishes.
    env().tracker().setTrackingOff(true);
    const int before = env().tracker().publications();
    auto& p = page();
    p.resize(900, 600);
    Pump();
    // Showing, resizing and setting a state would each reach the tracker when tracking is on, so
    // together they check that the switch holds for all three.
    SetCurrentState(3);
    EXPECT_EQ(env().tracker().publications(), before);
    QSettings ini(QString::fromStdString(ProcessRecordFile()), QSettings::IniFormat);
    EXPECT_EQ(ini.value("info/ver").toString(), "2019");
}

TEST_F(HomeState, RunStatesSetTheRecordAndItsActiveFlag) {
    struct Case {
        std::int32_t state;
        bool active;
    };
    // Of these states only 3 makes the record inactive; 0 and 1 both count as active.
    for (const auto& c : {Case{0, true}, Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.state);
        const int before = env().tracker().publications();
        SetCurrentState(c.state);
        EXPECT_EQ(RunRecord()->GetState(), c.state);
        EXPECT_EQ(RunRecord()->GetActive(), c.active);
        // The state and the active flag go out together: one call, one publication.
        EXPECT_EQ(env().tracker().publications(), before + 1);
    }
}

TEST_F(HomeState, TheTilesAreRegisteredOnlyWhileTheHomePageIsTheCurrentModule) {
    auto& p = page();
    ViewRecord()->ClearFunctions();
    // Pretends that another module is current. The list is emptied first, so any button found
    // later was registered after this point.
    ViewRecord()->SetCode("frmOther");
    p.resize(980, 690);
    Pump();
    EXPECT_EQ(ViewRecord()->GetButtonCount(), 0);
    std::int32_t l = 0, t = 0, w = 0, h = 0;
    RunRecord()->GetBounds(l, t, w, h);
    // The window's size still reaches the run record, although the tiles are held back: only the
    // registration depends on the current module.
    EXPECT_EQ(w, p.window()->width());

    // The host makes the page current (message 1334): the page and its six tiles register.
    win::SendWinMessage(win::HandleOf(&p), win::msg::ActivateForm, 0, 0);
    std::string code, caption;
    ViewRecord()->GetCode(code);
    ViewRecord()->GetCaption(caption);
    EXPECT_EQ(code, "frmDKDJSY");
    EXPECT_EQ(caption, "扣缴首页");
    EXPECT_EQ(ViewRecord()->GetKind(), 5);
    EXPECT_EQ(ButtonCodes(ViewRecord().get()),
              (std::vector<std::string>{"RYXXCJ", "ZXFJKCXXCJ", "ZHSDSB", "FLSDSB", "FJMSDSB", "SKJN"}));
    ComPtr<IFunctionButton> first;
    ViewRecord()->GetButton(0, first);
    // The tile sizes are shares of the grid in whole numbers, rounded down: a grid 905 wide gives
    // 905 * 33 / 100 = 298.
    EXPECT_EQ(first->GetWidth(), p.grdViewers->contentsRect().width() * 33 / 100);
    EXPECT_EQ(first->GetHeight(), p.grdViewers->contentsRect().height() * 42 / 100);

    // Now a resize registers them again.
    ViewRecord()->ClearFunctions();
    // The size has to differ from the 980 by 690 set above, or Qt would send no resize event and
    // nothing would be registered.
    p.resize(990, 695);
    Pump();
    EXPECT_EQ(ViewRecord()->GetButtonCount(), 6);
}

TEST_F(HomeState, NavigationChangesAreRecordedOnce) {
    auto& p = page();
    // The page's own timer is stopped so that only the ticks given by hand are counted.
    p.tmrNavCheck->stop();
    const auto sentBefore = env().baseFuncs().SentEvents().size();
    env().platform().SetNavigation("ModA", "P1");
    p.tmrNavCheckTimer();
    // The second tick finds the same module and position and must send nothing, so the two ticks
    // together give one event.
    p.tmrNavCheckTimer();
    auto sent = env().baseFuncs().SentEvents();
    ASSERT_EQ(sent.size(), sentBefore + 1);
    const std::string& event = sent.back();
    ASSERT_EQ(event.rfind("Nav:", 0), 0u);
    // The text after the four characters of "Nav:" is the JSON. The ASSERT above makes sure that
    // the prefix is there before it is cut off.
    const auto nav = nlohmann::json::parse(event.substr(4));
    EXPECT_EQ(nav["openMode"], "1");
    EXPECT_EQ(nav["module"], "ModA");
    EXPECT_EQ(nav["position"], "P1");
    EXPECT_TRUE(nav.contains("cpVer"));
    EXPECT_TRUE(p.tmrNavCheck->isActive());  // the tick starts the timer again

    // The module stays the same; a new position alone is enough for another event.
    env().platform().SetNavigation("ModA", "P2");
    p.tmrNavCheckTimer();
    EXPECT_EQ(env().baseFuncs().SentEvents().size(), sentBefore + 2);
}

}  // namespace
}  // namespace qwt::shell::home::test
