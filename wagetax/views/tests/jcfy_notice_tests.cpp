// The start-up check of the basic-deduction list: which notice the first work on January 2021
// shows by the date and the agent's done marks, where each notice leads, and the recheck of a
// confirmed list against the tax authority.
#include <QApplication>
#include <functional>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/jcfy_kcqr.h"
#include "wagetax/views/jcfy_notices.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/tests/jcfy_fixture.h"

namespace qwt::wagetax::views::test {
namespace jcfy_notice_cases {  // named: batched compilation puts other files beside this one

std::string Mark(const char* section, std::int32_t agent = TestEnv::AgentId) {
    std::string value;
    GetGlobalUserConfig()->ReadString(section, std::to_string(agent), "0", value);
    return value;
}

class JcfyNoticeTest : public JcfyTest {
protected:
    // Runs the check; the notice it shows (its class name, "" for none) is closed by act, or
    // closed unanswered when act is empty.
    std::string Prompt(const std::string& sdyf, const std::function<void(TJcfy6wNotice&)>& act = {}) {
        std::string shown;
        QTimer::singleShot(0, qApp, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* n = qobject_cast<TJcfy6wNotice*>(w); n && n->isVisible()) {
                    shown = n->metaObject()->className();
                    if (act) act(*n);
                    if (n->isVisible()) EndModal(*n);
                    return;
                }
        });
        PromptJcfy6wConfirm(mainWindow(), sdyf, container());
        QApplication::processEvents();  // the scheduled look when nothing showed
        const auto colon = shown.rfind(':');
        return colon == std::string::npos ? shown : shown.substr(colon + 1);
    }
    // A stored list of 2021 with one payee.
    std::string StoreOne(const char* name) {
        const std::string a = Payee(name);
        ServerList({{a, "Y"}});
        SetCurrentMonth("202102");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> list;
        YKYJ_KC6WManager()->NetDownLoad(list, nullptr);
        EXPECT_EQ(Stored().size(), 1u);
        return a;
    }
};

TEST_F(JcfyNoticeTest, TheNoticeFollowsTheMonthTheDateAndTheDoneMarks) {
    SetCurrentMonth("202102");
    EXPECT_EQ(Prompt("202102"), "");
    EXPECT_EQ(Prompt("202012"), "");
    EXPECT_EQ(Mark(kJcfyRemoteSection), "0");

    SetCurrentMonth("202101");  // up to 31 January: the local check, once
    EXPECT_EQ(Prompt("202101"), "Tfrm_Jcfy6wTip1Empty");
    EXPECT_EQ(Mark(kJcfyLocalSection), "1");
    EXPECT_EQ(Prompt("202101"), "");

    SetCurrentMonth("202102");  // from 1 February: the tax authority's, once, marked before it shows
    EXPECT_EQ(Prompt("202101", [](TJcfy6wNotice&) { EXPECT_EQ(Mark(kJcfyRemoteSection), "1"); }),
              "Tfrm_Jcfy6wTip2Empty");
    EXPECT_EQ(Prompt("202101"), "");

    TestEnv::get().useAgent(13, "KJ0013");  // another agent of the same user has its own marks
    EXPECT_EQ(Prompt("202101"), "Tfrm_Jcfy6wTip2Empty");
    EXPECT_EQ(Mark(kJcfyRemoteSection, 13), "1");
    EXPECT_EQ(Mark(kJcfyLocalSection, 13), "0");
}

TEST_F(JcfyNoticeTest, AConfirmedListLeadsToTheRecheckAndAnEmptyOneToTheServersList) {
    StoreOne("甲一");
    EXPECT_EQ(Prompt("202101"), "Tfrm_Jcfy6wTip2Diff");

    GetGlobalUserConfig()->EraseSection(kJcfyRemoteSection);
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    cmd->ExecSQL("DELETE FROM QWT_YKYJ_KC6W WHERE KJYWRID = 12");
    const int before = TestNet::get().postCount("ND006");
    bool listOpened = false;
    const std::string shown = Prompt("202101", [&](TJcfy6wNotice& n) {
        WhenModal<Tfrm_Jcfy6wkcqr>([&](Tfrm_Jcfy6wkcqr& list) {
            listOpened = true;
            EXPECT_TRUE(list.ReloadFromSource);
            WaitFor([&] { return !list.tmrLoader->isActive(); }, 5000);
            EndModal(list);
        });
        n.btnConfirm->Click();
    });
    EXPECT_EQ(shown, "Tfrm_Jcfy6wTip2Empty");
    EXPECT_TRUE(listOpened);
    EXPECT_EQ(TestNet::get().postCount("ND006"), before + 1);  // the servers' list, the stored one ignored
}

TEST_F(JcfyNoticeTest, TheRecheckListsWhatTheAuthorityRemovesAndWhatItAddsAndSendsTheAdditions) {
    const std::string a = StoreOne("乙二");
    const std::string b = Payee("丙三");
    ASSERT_TRUE(TestNet::get().putState("nd006." + Djxh() + ".2021",
                                      nlohmann::json::array({{{"zrrdah", "ZRR" + a}, {"sfqrkc", "Y"}, {"kczz", "0"}},
                                                             {{"zrrdah", "ZRR" + b},
                                                              {"sfqrkc", ""},
                                                              {"kczz", "1"},
                                                              {"sfkcqnjcfy", "2"}}})));
    Tfrm_Jcfy6wTip2Diff notice(mainWindow());
    notice.show();
    notice.btnConfirmClick();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    std::vector<std::string> titles, texts;
    for (const auto& call : ui().calls())
        if (call.op == "TextFileViewer.ShowText") {
            texts.push_back(call.args[0]);
            titles.push_back(call.args[2]);
        }
    ASSERT_EQ(titles, (std::vector<std::string>{"不符合政策名单", "符合政策但未确认名单"}));
    EXPECT_NE(texts[0].find("以下1位已确认是否按6万元扣除累计减除费用的纳税人"), std::string::npos);
    EXPECT_NE(texts[0].find("姓名【乙二】证件类型【居民身份证】"), std::string::npos);
    EXPECT_NE(texts[1].find("姓名【丙三】"), std::string::npos);
    EXPECT_EQ(TestNet::get().postCount("ND007"), 1);
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{b, "1"}}));
}

TEST_F(JcfyNoticeTest, TheRecheckSaysTheListsAgreeOrShowsBothFailures) {
    StoreOne("丁四");
    ASSERT_TRUE(TestNet::get().putState("nd006." + Djxh() + ".2021", nlohmann::json::array()));
    {
        Tfrm_Jcfy6wTip2Diff notice(0);
        notice.btnConfirmClick();
    }
    ASSERT_FALSE(infos().empty());
    EXPECT_EQ(infos().back().rfind("您之前确认的纳税人名单与税务局端生成的名单一致。", 0), 0u);

    ui().clear();
    ASSERT_TRUE(TestNet::get().putState("nd006.fail", {{"code", "E9"}, {"message", "服务暂不可用"}}));
    const int before = TestNet::get().postCount("ND006");
    {
        Tfrm_Jcfy6wTip2Diff notice(0);
        notice.btnConfirmClick();
    }
    EXPECT_EQ(TestNet::get().postCount("ND006"), before + 2);  // a failed first query still runs the second
    EXPECT_EQ(infos().size(), 2u);
    for (const auto& text : infos()) EXPECT_EQ(text.find("一致"), std::string::npos);
}

}  // namespace jcfy_notice_cases
}  // namespace qwt::wagetax::views::test
