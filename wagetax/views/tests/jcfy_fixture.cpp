/*
 * Gives the basic-deduction dialog tests a known starting state and reads back what the dialogs
 * leave behind. SetUp makes the refresh-counting window, remembers the system's month and clears
 * the user marks and stored rows. A test then seeds the register and the server list, picks a
 * month and runs a dialog, and checks the results through Stored, infos and refreshes. TearDown
 * restores the month and delivers pending events before the window goes.
 */
#include "wagetax/views/tests/jcfy_fixture.h"

#include <QApplication>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "wagetax/views/jcfy_notices.h"

namespace qwt::wagetax::views::test {

bool RefreshCounter::event(QEvent* e) {
    // The message is consumed here, so the count grows by one for each delivery and QWidget does
    // not see it.
    if (e->type() == win::WinMessageEvent::kType &&
        static_cast<win::WinMessageEvent*>(e)->message == win::msg::Msg35225) {
        ++refreshes;
        return true;
    }
    return QWidget::event(e);
}

void JcfyTest::SetUp() {
    ViewsTest::SetUp();
    // A fatal assertion in the base SetUp only returns from it, so the failure must be checked
    // before its environment is used.
    if (HasFatalFailure()) return;
    main_ = std::make_unique<RefreshCounter>();
    TestEnv::get().setMonths("202012", "202101");
    if (auto periods = GetGlobalSystemBusinessInfo()) periods->GetDQYF(savedMonth_);
    if (auto config = GetGlobalUserConfig()) {
        config->EraseSection(kJcfyLocalSection);
        config->EraseSection(kJcfyRemoteSection);
    }
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    cmd->ExecSQL("DELETE FROM QWT_YKYJ_KC6W WHERE KJYWRID = 12");
}

void JcfyTest::TearDown() {
    if (!savedMonth_.empty()) SetCurrentMonth(savedMonth_);
    // Posted refreshes are delivered while their target window still exists, so this comes before
    // main_.reset().
    QApplication::processEvents();
    main_.reset();
    ViewsTest::TearDown();
}

void JcfyTest::SetCurrentMonth(const std::string& month) {
    if (auto periods = GetGlobalSystemBusinessInfo()) periods->SetDQYF(month);
}

std::string JcfyTest::Payee(const std::string& name) { return AddWage(NewNsrid(), name, NewIdNumber(), "5000"); }

std::string JcfyTest::Djxh() { return TestNet::Djxh; }

void JcfyTest::ServerList(const std::vector<std::pair<std::string, std::string>>& entries) {
    nlohmann::json list = nlohmann::json::array();
    // The server knows a payee by file number, "ZRR" plus the NSRID: NSRID "7" is listed as
    // "ZRR7".
    for (const auto& [nsrid, choice] : entries) list.push_back({{"zrrdah", "ZRR" + nsrid}, {"sfqrkc", choice}});
    ASSERT_TRUE(TestNet::get().putState("nd006." + Djxh() + ".2021", list));
}

std::map<std::string, std::string> JcfyTest::Stored() const {
    std::map<std::string, std::string> out;
    for (const auto& row : rows("SELECT NSRID, SFKC FROM QWT_YKYJ_KC6W WHERE KJYWRID = 12 AND KCND = '2021'"))
        out[row.at("NSRID")] = row.at("SFKC");
    return out;
}

std::vector<std::string> JcfyTest::infos() const {
    std::vector<std::string> out;
    for (const auto& call : ui().calls())
        if (call.op == "ShowInfo" && !call.args.empty()) out.push_back(call.args[0]);
    return out;
}

}  // namespace qwt::wagetax::views::test
