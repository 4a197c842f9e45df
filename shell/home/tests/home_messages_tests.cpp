// The pending items: the list, opening an item or the whole list, the news thread's hand-over
// through the flag file, and the parameter texts handed to the host.
#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "shell/home/homeparams.h"
#include "shell/home/tests/homefixture.h"
#include "testing/support/env.h"

namespace qwt::shell::home::test {
namespace {

using HomeMessages = HomeTest;

void AddNotices(NoticeCentre& centre, int count) {
    const char* types[] = {"FXTS", "XSXZ", "QYSDSHC", "QYSDSXSXZ", "ZYSSFX", "ZYSS", "FXTS"};
    for (int i = 0; i < count; ++i)
        centre.items.push_back(makeCom<TestNotice>(100 + i, "标题" + std::to_string(i), types[i % 7],
                                                   "2024-05-0" + std::to_string(i + 1)));
}

std::string FlagValue(const std::string& file) {
    std::string value;
    GetGlobalBaseFuncs()->ReadIniString(file, "info", "falg", "", value);
    return value;
}

TEST_F(HomeMessages, AnEmptyCentreShowsTheEmptyPanel) {
    auto& p = page();
    p.GetMessages(true);
    EXPECT_EQ(p.labNum->text(), "(0)");
    EXPECT_EQ(p.pnlNewCent->text(), QString::fromUtf8("暂无待处理事项"));
    EXPECT_TRUE(p.pnlNewDis->isHidden());
    EXPECT_TRUE(p.labMore->isHidden());
}

TEST_F(HomeMessages, SevenItemsShowTheCountAndTheFirstFiveWithTheirPrefixes) {
    AddNotices(env().notices(), 7);
    auto& p = page();
    p.GetMessages(true);
    EXPECT_EQ(env().notices().lastTypes, "ZYSS;FXTS;ZYSSFX;XSXZ;QYSDSHC;QYSDSXSXZ");
    EXPECT_EQ(p.labNum->text(), "(7)");
    EXPECT_TRUE(p.pnlNewCent->text().isEmpty());
    EXPECT_TRUE(p.labMore->isVisible());
    const char* shown[] = {"【风险提示】标题0", "【线上询证】标题1", "【企业所得税核查】标题2", "【线上询证】标题3",
                           "【异议申诉】标题4"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(p.labMess[i]->isVisible());
        EXPECT_EQ(p.labMess[i]->text().toStdString(), shown[i]);
        EXPECT_EQ(p.labdate[i]->text().toStdString(), "2024-05-0" + std::to_string(i + 1));
    }
    // Hover turns an item blue and back.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(p.labMess[0], &enter);
    EXPECT_EQ(p.labMess[0]->TextColor(), QColor(0, 0, 0xFF));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(p.labMess[0], &leave);
    EXPECT_EQ(p.labMess[0]->TextColor(), QColor(0x33, 0x33, 0x33));
}

TEST_F(HomeMessages, OpeningAnItemHandsItsFieldsAndTheCompletedExtensionToTheHost) {
    GetGlobalKjywrInfo()->SetZGSWSKFJ_DM("13201000000");
    env().notices().items.push_back(
        makeCom<TestNotice>(42, "风险=提示;一", "FXTS", "2024-05-01", R"({"kjdswjgDm":"111","x":1})"));
    env().notices().items.push_back(makeCom<TestNotice>(43, "申诉", "ZYSS", "2024-05-02", "not json"));
    env().notices().messageCount = 5;
    auto& p = page();
    p.GetMessages(true);

    QTest::mouseClick(p.labMess[0], Qt::LeftButton);
    ASSERT_EQ(functions().size(), 1u);
    EXPECT_EQ(functions()[0].code, "M9300-12-01-04-00");
    const std::string params = functions()[0].params;
    auto funcs = GetGlobalBaseFuncs();
    auto value = [&](const char* key) {
        std::string out;
        funcs->GetParamByKey(params, key, out);
        return out;
    };
    EXPECT_EQ(params.rfind("bt=风险&eq%提示&lim%一;sj=2024-05-01;", 0), 0u) << params;
    EXPECT_EQ(value("id"), "42");
    EXPECT_EQ(value("xxlx"), "FXTS");
    EXPECT_EQ(value("xxnr"), "内容42");
    EXPECT_EQ(params.substr(params.size() - 1), ";");
    const auto extension = nlohmann::json::parse(env().notices().items[0]->extension);
    EXPECT_EQ(extension["qtSwjgDm"], "111");
    EXPECT_EQ(extension["kjdswjgDm"], "13201000000");
    EXPECT_EQ(extension["x"], 1);
    EXPECT_EQ(env().platform().MessageCount("QWT-ZELKA-MESSAGE"), 5);

    // An extension that is no JSON travels unchanged; a refusal of the host still reloads.
    functions().clear();
    env().functionAnswer() = false;
    env().notices().items.push_back(makeCom<TestNotice>(44, "新", "XSXZ", "2024-05-03"));
    QTest::mouseClick(p.labMess[1], Qt::LeftButton);
    ASSERT_EQ(functions().size(), 1u);
    EXPECT_NE(functions()[0].params.find("ywkzzd=not json;"), std::string::npos);
    EXPECT_EQ(env().notices().items[1]->extension, "not json");
    EXPECT_EQ(p.labNum->text(), "(3)");
}

TEST_F(HomeMessages, MoreOpensTheWholeListWithItsEscapedTypes) {
    AddNotices(env().notices(), 6);
    auto& p = page();
    p.GetMessages(true);
    QTest::mouseClick(p.labMore, Qt::LeftButton);
    ASSERT_EQ(functions().size(), 1u);
    EXPECT_EQ(functions()[0].code, "M9300-12-01-02-00");
    EXPECT_EQ(functions()[0].params,
              "xxlx=ZYSS&lim%FXTS&lim%XSXZ&lim%QYSDSHC&lim%ZYSSFX&lim%QYSDSXSXZ;HomePageCall=1;");
}

TEST_F(HomeMessages, TheNewsThreadHandsOverThroughTheFlagFile) {
    AddNotices(env().notices(), 2);
    env().notices().messageCount = 9;
    auto& p = page();
    const std::string flag = p.FlagFileName();
    EXPECT_EQ(flag, tempFolder_ + "MessFalg.ini");
    // The first start watches the flag (the page has not been activated for an agent yet).
    ASSERT_TRUE(WaitFor([&] { return !p.TimerDisMess->isActive(); }, 5000));
    EXPECT_GE(env().notices().fetches.load(), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(flag)));  // deleted once handled
    EXPECT_EQ(env().platform().MessageCount("QWT-ZELKA-MESSAGE"), 9);
    ASSERT_FALSE(functions().empty());
    EXPECT_EQ(functions()[0].code, "M9300-12-01-01-00");
    EXPECT_EQ(p.labNum->text(), "(2)");
}

TEST_F(HomeMessages, AFlagReadingZeroOrAFailedFetchKeepsTheWatchRunning) {
    auto& p = page();
    // The watch's ticks are given by hand, one per look, rather than waited for.
    const auto watchEnds = [&] {
        p.TimerDisMessTimer();
        return !p.TimerDisMess->isActive();
    };
    ASSERT_TRUE(WaitFor(watchEnds, 30000));
    const std::string flag = p.FlagFileName();

    GetGlobalBaseFuncs()->WriteIniString(flag, "info", "falg", "0");
    functions().clear();
    p.TimerDisMess->start();
    p.TimerDisMessTimer();
    EXPECT_TRUE(p.TimerDisMess->isActive());
    EXPECT_TRUE(functions().empty());

    // A fetch that raises never sets the flag; a later thread's flag ends the watch.
    env().notices().failFetch = true;
    const int failed = env().notices().failedFetches;
    p.StartNewsThread();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(flag)));  // deleted before every new thread
    ASSERT_TRUE(WaitFor([&] { return env().notices().failedFetches > failed; }, 30000));
    p.TimerDisMessTimer();
    EXPECT_TRUE(p.TimerDisMess->isActive());
    EXPECT_EQ(FlagValue(flag), "");
    env().notices().failFetch = false;
    win::SendWinMessage(win::HandleOf(&p), win::msg::Shell1043, 0, 0);  // one second later: a new thread
    EXPECT_TRUE(p.MsgTimer->isActive());
    p.MsgTimerTimer();
    ASSERT_TRUE(WaitFor(watchEnds, 30000));
    EXPECT_FALSE(p.MsgTimer->isActive());
    EXPECT_EQ(functions().size(), 1u);
}

// After the login the page, already shown and activated for the company, fetches again: the count
// it shows is the fetched one as soon as the fetch ends, not "(0)" until the page is left and
// shown again.
TEST_F(HomeMessages, TheFetchAfterTheLoginShowsItsCount) {
    auto& p = page();
    ASSERT_TRUE(WaitFor([&] { return !p.TimerDisMess->isActive(); }, 5000));
    p.FormActivate();  // the page knows the company now
    p.TimerDisMess->stop();
    AddNotices(env().notices(), 2);
    env().notices().storedAfterFetches = env().notices().fetches.load() + 1;  // the next fetch brings them
    const int fetched = env().notices().fetches.load();
    win::SendWinMessage(win::HandleOf(&p), win::msg::Shell1043, 0, 0);
    p.MsgTimerTimer();
    ASSERT_TRUE(WaitFor([&] { return env().notices().fetches.load() > fetched; }, 30000));
    // The page's own watch of the flag file hands the fetched list over.
    EXPECT_TRUE(WaitFor([&] { return p.labNum->text() == QStringLiteral("(2)"); }, 30000)) << p.labNum->text().toStdString();
    EXPECT_FALSE(p.TimerDisMess->isActive());
}

TEST_F(HomeMessages, ActivationForAnotherCompanyRestartsTheWatch) {
    auto& p = page();
    ASSERT_TRUE(WaitFor([&] { return !p.TimerDisMess->isActive(); }, 5000));
    p.FormActivate();  // the page has seen this company now (the window system may have activated it before)
    p.TimerDisMess->stop();
    p.FormActivate();
    EXPECT_FALSE(p.TimerDisMess->isActive());  // same company
    qwt::testsupport::TestEnv::get().useAgent(13, "KJ0013");
    p.FormActivate();
    EXPECT_TRUE(p.TimerDisMess->isActive());
}

TEST_F(HomeMessages, PutParamValueSetsOrAppendsEscapedPairs) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"a=1;b=2", "B", "x;y", "a=1;B=x&lim%y"},
        {"a=1;b=2", "c", "3", "a=1;b=2;c=3"},
        {"a=1;", "c", "3", "a=1;;c=3"},
        {"", "k", "a=b", "k=a&eq%b"},
        {"  b=2;a=1 ", "b", "9", "b=9;a=1"},
        {"a=1;flag;c=3", "FLAG", "on", "a=1;FLAG=on;c=3"},
        {"a=1;flagged=2", "flag", "on", "a=1;flagged=2;flag=on"},
        {"a=1", "", "x", "a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_EQ(PutParamValue(c.text, c.key, c.value), c.expected);
    }
}

}  // namespace
}  // namespace qwt::shell::home::test
