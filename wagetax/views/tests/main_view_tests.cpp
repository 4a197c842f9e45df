// The withholding main view: the steps' second texts by the month's state, the deduction
// question of the tax step, the repairs it runs when it opens and the once-only annuity notice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/zxfjkc.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "wagetax/views/mainview.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace mainviewtests {

// The host's special-additional-deduction service as the tests set it.
class ZxfjkcDouble : public ComObject<IQWT_ZXFJKC_CategoryManager> {
public:
    // Keeps each year it is asked about, so a case can check which year the view passed, and gives
    // the preset answer whatever the year.
    bool HasDeductionData(const std::string& year) override {
        years.push_back(year);
        return answer;
    }
    // Reports no error detail, and the status check below returns 0 for any input, so the answer
    // of HasDeductionData is the one thing a case varies.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t CheckReportStatus(const std::string&, IProgressView*) override { return 0; }
    // False until a case sets it: a view opened without further preparation is told there is no
    // deduction data.
    bool answer = false;
    // Grows over the whole case and is not emptied between openings; back() is therefore the
    // latest question.
    std::vector<std::string> years;
};

// Both notices are given by their opening words only, because count() compares just the start of a
// message.
constexpr const char* kBonusNotice = "根据相关政策规定，全年一次性奖金收入选择单独计算的应纳税额";
constexpr const char* kAnnuityNotice = "根据相关政策，年金领取申报信息已发生调整";

// Each case starts from an undeclared month without wage records, with the bonus and annuity rows
// of agents 12 and 13 removed, so what the view reports on opening comes from rows the case stored
// itself. One view is held at a time: open() overwrites view_ without deleting the old one, so a
// case that opens several deletes each and nulls the pointer first.
class MainViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        zxfjkc_ = makeCom<ZxfjkcDouble>();
        UseDeductionService(zxfjkc_.get());
        // The core makes its tables on the first write: the declaration's and the items'.
        ComPtr<IQWT_DeclareInfo> made;
        // Run for its side effect alone: the deletes below name the tables directly, and a
        // statement on a table not yet made would fail the assertion in exec.
        declareManager()->GetDeclareInfo(made);
        // Has to come before the deletes, since it stores an undeclared declaration record on its
        // way, which the first of them then takes out again.
        clearWages();
        for (const char* sql : {"DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID IN (12, 13)",
                                "DELETE FROM QWT_YKYJ_QNJMXB WHERE KJYWRID IN (12, 13)",
                                "DELETE FROM QWT_YKYJ_NJLQMXB WHERE KJYWRID IN (12, 13)"})
            exec(sql);
        // The declaration rows were just deleted by SQL, past the manager, so it is reset after
        // the deletes and not before them.
        declareManager()->ResetDeclareInfo();
        // The settings sit in a global config object that the cases share; without this a notice
        // marked as shown by one case would stay silent in the next.
        setSetting("ShowNJLQFilledTips", "", "0");
        setSetting("ShowZxfjkHint", TestEnv::Month, "0");
    }
    // The view goes before the base fixture is taken down. The agent is put back here and not in
    // the annuity case, so that it is restored even when an assertion ends that case early.
    void TearDown() override {
        // Null when the case has already closed its view, and then the delete does nothing.
        delete view_;
        view_ = nullptr;
        TestEnv::get().useAgent(TestEnv::AgentId, TestEnv::AgentCode);
        ViewsTest::TearDown();
    }

    // Removes the month's wage records through their manager, which keeps the sub-table's totals;
    // a declared month refuses it, so the case's return is put back undeclared first.
    void clearWages() {
        declare(0, 0);
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        categoryManager()->GetGZXJManager(wages);
        // A fatal failure in this helper, as in exec and declare, leaves only the helper; the
        // calling case runs on with the failure recorded.
        ASSERT_EQ(wages->SaveObjects(nullptr, "SAVETYPE=DELFFYF;", nullptr), 0);
    }
    // Runs one statement and puts both its text and the database's reason into the failure, so a
    // broken statement in a loop can be told from its neighbours.
    void exec(const std::string& sql) {
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        std::string reason;
        const bool done = cmd->ExecSQL(sql);
        // Asked of the same command object straight after the failed call, before anything else
        // uses it.
        if (!done) cmd->GetLastError(reason);
        ASSERT_TRUE(done) << sql << ": " << reason;
    }
    // The scope differs by setting: empty, the month, or the agent's DJXH in the annuity case.
    static void setSetting(const char* name, const std::string& scope, const char* value) {
        GetGlobalUserConfig()->WriteString(name, scope, value);
    }
    // A value that was not written reads as "0", the same as one that was reset.
    static std::string setting(const char* name, const std::string& scope) {
        std::string out;
        GetGlobalUserConfig()->ReadString(name, scope, "0", out);
        return out;
    }
    ComPtr<IYKYJDeclareManager> declareManager() const {
        ComPtr<IYKYJDeclareManager> d;
        categoryManager()->GetDeclareManager(d);
        return d;
    }
    // The month's declaration record with these flags, stored.
    void declare(std::int32_t sbbz, std::int32_t sbfkbz) {
        ComPtr<IQWT_DeclareInfo> info;
        // Starts from the record the manager hands out and changes just the two flags, so its
        // other fields are stored back as they came.
        declareManager()->GetDeclareInfo(info);
        ASSERT_TRUE(info);
        info->SetSBBZ(sbbz);
        info->SetSBFKBZ(sbfkbz);
        ASSERT_EQ(declareManager()->SaveDeclareInfo(info.get()), 0);
    }
    // The main view as the host makes and embeds it.
    Tfrm_YKYJView_Main* open() {
        // The 7 has no effect on the cases except the first, which expects to find it again in
        // HostArgument.
        const win::WinHandle h = ShowFillYKYJReport(7);
        // The opener returns a window handle, so the widget is looked up from it; a handle of
        // another kind of window gives null, which the cases assert on.
        view_ = qobject_cast<Tfrm_YKYJView_Main*>(win::WidgetOfHandle(h));
        if (!view_) return nullptr;
        // Sent, not posted, so the embedding is done when the call returns; the event round after
        // it handles what the opening itself has posted.
        win::SendWinMessage(h, win::msg::ViewEmbed, 0, win::HandleOf(container()));
        QApplication::processEvents();
        return view_;
    }
    int count(const std::string& prefix) const {
        const auto texts = ui().messages();
        // Counts the messages that begin with the prefix: rfind with position 0 can match only at
        // the start. Cases call ui().clear() first when messages from the opening must not be
        // counted.
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.rfind(prefix, 0) == 0;
        }));
    }

    // Owned by the fixture; must be null or a living view whenever a case ends.
    Tfrm_YKYJView_Main* view_ = nullptr;
    // Kept here so that cases can set the answer and read the years while the view talks to the
    // same object through the service hook.
    ComPtr<ZxfjkcDouble> zxfjkc_;
};

TEST_F(MainViewTest, OpensAtTheFirstStepWithTheHostArgument) {
    auto* v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->HostArgument, 7);
    EXPECT_EQ(v->SDYF, TestEnv::Month);
    EXPECT_TRUE(v->btnTXBB->Down());
    EXPECT_FALSE(v->btnTaxCalc->Down());
    EXPECT_TRUE(v->btnSBBBS->isVisible());
    // This timer's handler brings the annuity notice; the cases about that notice call the handler
    // directly and do not wait for it.
    EXPECT_TRUE(v->tmr1->isActive());
    // An empty month: every schedule is empty, so step 3 warns of nothing.
    EXPECT_EQ(v->ScheduleState, 4);
    EXPECT_TRUE(v->btnTXFB->TextEx().isEmpty());
    // The four steps share the bar's width, the separators and margins taken off.
    EXPECT_EQ(v->btnTXBB->width(), (v->pnlMenu->width() - 40 - 3 * 34) / 4);
}

// Checks the second texts of steps 2 and 4 together for each state, so a hint that turns up on the
// wrong step fails as well.
TEST_F(MainViewTest, StepHintsFollowTheMonthsState) {
    struct Case {
        std::int32_t sbbz, sbfkbz;
        bool pendingWage;
        const char* step2;
        const char* step4;
    };
    // The first and third rows store the same kind of wage and differ in SBBZ: 0 asks for a new
    // calculation, 2 does not. Step 4 asks for the feedback at 0 with 5 and at 2 with 0, and is
    // silent once 2 comes with 3.
    const Case cases[] = {
        {0, 0, true, "(请重新计税)", ""},
        {0, 5, false, "", "(请及时获取反馈)"},
        {2, 0, true, "", "(请及时获取反馈)"},  // declared: nothing to recalculate
        {2, 3, false, "", ""},
        {1, 0, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SBBZ " << c.sbbz << " SBFKBZ " << c.sbfkbz);
        // Also undoes the previous row's state: after a row with SBBZ 2 the wages could not be
        // removed until the month is undeclared again.
        clearWages();
        // Added while the month is still undeclared; the state under test is stored after it.
        if (c.pendingWage) AddWage(NewNsrid(), "张三", NewIdNumber(), "8000");
        declare(c.sbbz, c.sbfkbz);
        auto* v = open();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->btnTaxCalc->TextEx().toStdString(), c.step2);
        // A step with a second text has style 0 and one without has style 1. The dereference reads
        // the first character, which is the terminating zero for "".
        EXPECT_EQ(v->btnTaxCalc->GuideStyleIndex(), *c.step2 ? 0 : 1);
        EXPECT_EQ(v->btnSBBBS->TextEx().toStdString(), c.step4);
        EXPECT_EQ(v->btnSBBBS->GuideStyleIndex(), *c.step4 ? 0 : 1);
        // Closed inside the loop, so that the next row's state is read by a view that opens
        // afresh.
        delete view_;
        view_ = nullptr;
    }
}

// The wage is stored behind the open view, which shows the hint only after the message makes it
// look at the month again.
TEST_F(MainViewTest, RefreshMessageRecomputesTheHints) {
    auto* v = open();
    ASSERT_TRUE(v);
    // Without this check a hint already present at the opening would let the wait below succeed
    // with no refresh at all.
    ASSERT_TRUE(v->btnTaxCalc->TextEx().isEmpty());
    AddWage(NewNsrid(), "李四", NewIdNumber(), "9000");
    // Posted, so it is handled once the event loop runs; hence the wait instead of a direct
    // comparison.
    win::PostWinMessage(win::HandleOf(v), win::msg::Msg35225, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return v->btnTaxCalc->TextEx() == QStringLiteral("(请重新计税)"); }));
}

constexpr const char* kDeductionQuestion = "本次申报表未填写专项附加扣除";

// The question needs three things at once: wage records, an undeclared month and a service that
// reports data to fill. The last three rows each take one of them away.
TEST_F(MainViewTest, TaxStepAsksAboutMissingDeductionsOnlyWhenTheyWaitToBeFilled) {
    struct Case {
        const char* name;
        bool wages, declared, serviceAnswer;
        // 1 confirms and 0 cancels; the value also decides whether one question or none is
        // counted.
        int reply;  // -1: no question expected
        bool taxStepOpens;
    };
    const Case cases[] = {
        {"cancel goes on to the tax step", true, false, true, 0, true},
        {"confirm opens the wage fill instead", true, false, true, 1, false},
        {"nothing to fill: no question", true, false, false, -1, true},
        {"no wages: no question", false, false, true, -1, true},
        {"declared month: no question", true, true, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearWages();
        // clearWages has just stored a declaration record, so it is deleted again and the manager
        // reset, which lets each row begin without one.
        exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 12");
        declareManager()->ResetDeclareInfo();
        if (c.wages) AddWage(NewNsrid(), "王五", NewIdNumber(), "7000");
        if (c.declared) declare(2, 3);
        // Set before the view opens, so the opening and the click get the same answer from the
        // service.
        zxfjkc_->answer = c.serviceAnswer;
        auto* v = open();
        ASSERT_TRUE(v);
        // Drops whatever was said while opening; the count below then covers the click alone.
        ui().clear();
        // The reply has to be waiting before the click, because the question is put while the
        // click is still being handled.
        if (c.reply >= 0) ui().answer(c.reply == 1);
        QTest::mouseClick(v->btnTaxCalc, Qt::LeftButton);
        EXPECT_EQ(count(kDeductionQuestion), c.reply >= 0 ? 1 : 0);
        // Exactly one of the two steps is down afterwards: confirming leaves the user at step 1,
        // where the wages are filled.
        EXPECT_EQ(v->btnTaxCalc->Down(), c.taxStepOpens);
        EXPECT_EQ(v->btnTXBB->Down(), !c.taxStepOpens);
        // back() needs at least one entry, so it is read only where the question must have been
        // preceded by a call. The year is that of the current month, 201901.
        if (c.reply >= 0) {
            EXPECT_EQ(zxfjkc_->years.back(), "2019");
        }
        delete view_;
        view_ = nullptr;
    }
}

TEST_F(MainViewTest, GotoStepMessageOpensTheTaxStepOnlyForStepTwo) {
    auto* v = open();
    ASSERT_TRUE(v);
    // Step 3 must be ignored. There is no change to wait for, so one event round delivers the
    // message before the state is checked.
    win::PostWinMessage(win::HandleOf(v), win::msg::Msg35208, 3, 0);
    QApplication::processEvents();
    EXPECT_TRUE(v->btnTXBB->Down());
    win::PostWinMessage(win::HandleOf(v), win::msg::Msg35208, 2, 0);
    EXPECT_TRUE(WaitFor([&] { return v->btnTaxCalc->Down(); }));
    // After the jump by message the view's UserClick flag is expected to be set.
    EXPECT_TRUE(v->UserClick);
}

// A step's view is alone in the panel when it shows: the notice the tax step of a declared month
// shows as it opens must not stand over the tax step's widgets painted across the step-1 list.
class StepShowWatch : public QObject {
public:
    // The panel only tells which widgets matter. The filter itself goes on the application, so it
    // also sees step views that are created after it was installed.
    explicit StepShowWatch(QWidget* panel) : panel_(panel) {}
    // Per step view shown: the names of the panel's other views visible at that moment.
    std::vector<std::string> othersVisible;
    std::vector<std::string> shown;  // the views shown, in order

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        // An application filter gets the events of all objects; this keeps the Show events of the
        // panel's direct children and leaves out widgets deeper inside a step.
        if (e->type() == QEvent::Show && w && w->parentWidget() == panel_) {
            std::string others;
            for (auto* sibling : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (sibling != w && sibling->isVisible()) others += sibling->metaObject()->className() + std::string(" ");
            othersVisible.push_back(others);
            shown.push_back(w->metaObject()->className());
        }
        // False passes the event on to its receiver: the watch observes and must not swallow the
        // show.
        return false;
    }

private:
    QWidget* panel_;
};

TEST_F(MainViewTest, TheTaxStepOfADeclaredMonthShowsAloneBeforeItsNotice) {
    // Stored before the month is declared, in the same order as in the hint cases.
    AddWage(NewNsrid(), "王六", NewIdNumber(), "7000");
    declare(2, 3);
    auto* v = open();
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->btnTXBB->Down());
    StepShowWatch watch(v->pnlMain);
    // Installed after the opening, so the show of step 1 is not recorded, only those the click
    // causes.
    qApp->installEventFilter(&watch);
    ui().clear();
    QTest::mouseClick(v->btnTaxCalc, Qt::LeftButton);
    // Taken off before the click back to step 1, whose shows are judged by counting instead.
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(v->btnTaxCalc->Down());
    EXPECT_EQ(count("当前所得月份已申报，数据仅允许查看，请注意！"), 1);
    // If no show was recorded the loop would have nothing to compare and would pass.
    ASSERT_FALSE(watch.othersVisible.empty());
    for (std::size_t i = 0; i < watch.othersVisible.size(); ++i)
        EXPECT_EQ(watch.othersVisible[i], "") << watch.shown[i] << " shown over the step before";
    // Back at step 1: the list alone again.
    QTest::mouseClick(v->btnTXBB, Qt::LeftButton);
    int visible = 0;
    // isVisible() adds 0 or 1, so the sum is the number of step views on display.
    for (auto* child : v->pnlMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) visible += child->isVisible();
    EXPECT_EQ(visible, 1);
    delete view_;
    view_ = nullptr;
}

// Annual-bonus rows of this agent's months not declared lose the three deductions; declared
// months and other agents keep theirs.
TEST_F(MainViewTest, BonusRepairTouchesOnlyThisAgentsUndeclaredMonths) {
    // The columns NJ, SYJKBX and SYYLBX are the three deductions; BQQTKCHJ and KCJJCHJ are totals
    // that contain them and have to follow when they are cleared.
    const char* insert =
        "INSERT INTO QWT_YKYJ_QNJMXB (KJYWRID, NSRID, SDYF, SDXM, SRE, NJ, SYJKBX, SYYLBX, BQQTKCHJ, KCJJCHJ, GXBZ) "
        "VALUES ";
    exec(std::string(insert) +
         "(12, 'A', '201901', '0103', 30000, 100, 50, 0, 300, 5300, 0), "  // current month, not declared
         "(12, 'Z', '201901', '0103', 30000, 0, 0, 0, 300, 5300, 0), "     // nothing to repair
         "(12, 'B', '201812', '0103', 30000, 100, 0, 0, 300, 5300, 0), "   // declared
         "(12, 'C', '201811', '0103', 30000, 0, 0, 20, 300, 5300, 0), "    // a correction under way
         "(13, 'D', '201901', '0103', 30000, 100, 0, 0, 300, 5300, 0)");   // another agent
    // 201811 has two records: the first, SBCS 1, is declared, the second is not, and so row C may
    // be repaired. 201812 has only the declared one. Agent 13's month is undeclared on purpose, so
    // row D is kept because of its agent and not its state.
    exec("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBBZ) VALUES (12, '201812', 1, 2), "
         "(12, '201811', 1, 2), (12, '201811', 2, 0), (13, '201901', 1, 0)");
    // The repair runs while the view opens, so rows and declaration records must be stored before
    // this call.
    ASSERT_TRUE(open());
    // Two rows are repaired, A and C, but one notice covers them both.
    EXPECT_EQ(count(kBonusNotice), 1);
    const auto got = rows("SELECT KJYWRID, NSRID, NJ, SYJKBX, SYYLBX, BQQTKCHJ, KCJJCHJ, GXBZ FROM QWT_YKYJ_QNJMXB "
                          "WHERE KJYWRID IN (12, 13) ORDER BY NSRID");
    // The loop below pairs rows by position; this keeps the index within both lists, and the
    // ordering by NSRID matches the order of the wanted values.
    ASSERT_EQ(got.size(), 5u);
    struct Want {
        const char* nsrid;
        const char* nj;
        const char* bqqtkchj;
        const char* kcjjchj;
        const char* gxbz;
    };
    // Row A loses 100 + 50 = 150, so 300 becomes 150 and 5300 becomes 5150; row C loses 20 and
    // ends at 280 and 5280. GXBZ turns 1 on these two. Z had nothing to take off and keeps 0.
    const Want want[] = {{"A", "0", "150", "5150", "1"},
                         {"B", "100", "300", "5300", "0"},
                         {"C", "0", "280", "5280", "1"},
                         {"D", "100", "300", "5300", "0"},
                         {"Z", "0", "300", "5300", "0"}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].nsrid);
        EXPECT_EQ(got[i].at("NSRID"), want[i].nsrid);
        // Compared as numbers, so that "0" and "0.00" count as equal.
        EXPECT_EQ(std::stod(got[i].at("NJ")), std::stod(want[i].nj));
        EXPECT_EQ(std::stod(got[i].at("BQQTKCHJ")), std::stod(want[i].bqqtkchj));
        EXPECT_EQ(std::stod(got[i].at("KCJJCHJ")), std::stod(want[i].kcjjchj));
        EXPECT_EQ(got[i].at("GXBZ"), want[i].gxbz);
    }
    // By the NSRID order, index 0 is row A and index 2 is row C, the rows that had a value in
    // these columns.
    EXPECT_EQ(std::stod(got[0].at("SYJKBX")), 0.0);
    EXPECT_EQ(std::stod(got[2].at("SYYLBX")), 0.0);

    // Nothing left to repair: the next opening says nothing.
    delete view_;
    view_ = nullptr;
    ui().clear();
    // B and D still hold deductions here, so this also shows that the notice follows the rows
    // repaired and not the rows present.
    ASSERT_TRUE(open());
    EXPECT_EQ(count(kBonusNotice), 0);
}

// Donations may not be deducted from labour, author's or royalty income when tax is prepaid: the
// current month's rows of those items lose theirs, unless the month is declared.
TEST_F(MainViewTest, DonationRepairClearsOnlyTheCurrentUndeclaredMonthsLabourRows) {
    // SetUp does not empty this table, so the case does it before and after its own rows.
    exec("DELETE FROM QWT_YKYJ_FGZXJB WHERE KJYWRID IN (12, 13)");
    // L1 and L2 are the rows to repair. Each of the others differs in one respect: L3 in the
    // month, L4 in the agent, L5 in the income item.
    const std::string insert =
        "INSERT INTO QWT_YKYJ_FGZXJB (KJYWRID, NSRID, SDYF, SDXM, SRE, ZYKCDJZE, GXBZ) VALUES "
        "(12, 'L1', '201901', '0401', 5000, 100, 0), (12, 'L2', '201901', '0601', 5000, 80, 0), "
        "(12, 'L3', '201812', '0401', 5000, 100, 0), (13, 'L4', '201901', '0401', 5000, 100, 0), "
        "(12, 'L5', '201901', '0110', 5000, 100, 0)";
    // This notice is counted by the kind of window used, not by its text.
    auto longNotices = [this] {
        const auto ops = ui().ops();
        return std::count(ops.begin(), ops.end(), "ShowLongNotice");
    };
    // Puts the table into one line of NSRID:donation:GXBZ entries, so one comparison covers
    // changed and untouched rows alike.
    auto kept = [this] {
        std::string out;
        for (const auto& r : rows("SELECT NSRID, ZYKCDJZE, GXBZ FROM QWT_YKYJ_FGZXJB WHERE KJYWRID IN (12, 13) "
                                  "ORDER BY NSRID"))
            out += r.at("NSRID") + ":" + std::to_string(static_cast<int>(std::stod(r.at("ZYKCDJZE")))) + ":" +
                   r.at("GXBZ") + " ";
        return out;
    };

    declare(2, 3);  // declared: the month stays as sent
    exec(insert);
    ASSERT_TRUE(open());
    EXPECT_EQ(longNotices(), 0);
    EXPECT_EQ(kept(), "L1:100:0 L2:80:0 L3:100:0 L4:100:0 L5:100:0 ");
    delete view_;
    view_ = nullptr;

    // The rows are the same as in the first opening; only the declaration has changed, so it alone
    // explains the different outcome.
    declare(0, 0);
    ASSERT_TRUE(open());
    EXPECT_EQ(longNotices(), 1);
    EXPECT_EQ(kept(), "L1:0:1 L2:0:1 L3:100:0 L4:100:0 L5:100:0 ");
    exec("DELETE FROM QWT_YKYJ_FGZXJB WHERE KJYWRID IN (12, 13)");
}

TEST_F(MainViewTest, AnnuityNoticeShowsOncePerAgentAndUser) {
    // Replaces the current agent for the whole process. The DJXH matters most here, as it is the
    // scope under which the notice is remembered.
    auto useAgent = [](std::int32_t id, const char* code, const char* djxh) {
        ComPtr<IKjywrInfo> agent;
        TestEnv::get().globalVars()->NewKjywrInfo(agent);
        agent->SetKJYWRID(id);
        agent->SetKJYWRBM(code);
        agent->SetDJXH(djxh);
        TestEnv::get().globalVars()->SetKjywrInfo(agent.get());
    };
    // SetUp resets the flag for the empty scope only, so the scopes of these two agents are reset
    // here.
    setSetting("ShowNJLQFilledTips", "10012", "0");
    setSetting("ShowNJLQFilledTips", "10013", "0");
    // Both agents get a row, so agent 13's later notice cannot be held back for lack of data. The
    // rows are from 201812, before the current month.
    exec("INSERT INTO QWT_YKYJ_NJLQMXB (KJYWRID, NSRID, SDYF, SDXM, SRE) VALUES (12, 'N1', '201812', '0110', 100), "
         "(13, 'N2', '201812', '0110', 100)");
    useAgent(12, "KJ0012", "10012");
    // The first opening shows the notice and the second, with the row still there, does not.
    for (int shown : {1, 0}) {
        auto* v = open();
        ASSERT_TRUE(v);
        ui().clear();
        v->tmr1Timer();
        // The handler stops its own timer, so the check runs once for each opening.
        EXPECT_FALSE(v->tmr1->isActive());
        EXPECT_EQ(count(kAnnuityNotice), shown);
        delete view_;
        view_ = nullptr;
    }
    EXPECT_EQ(setting("ShowNJLQFilledTips", "10012"), "1");

    // Another agent has not seen it yet.
    useAgent(13, "KJ0013", "10013");
    auto* v = open();
    ASSERT_TRUE(v);
    ui().clear();
    v->tmr1Timer();
    EXPECT_EQ(count(kAnnuityNotice), 1);
    EXPECT_EQ(setting("ShowNJLQFilledTips", "10013"), "1");
}

TEST_F(MainViewTest, AnnuityNoticeIsNotShownWithoutAnnuityRows) {
    auto* v = open();
    ASSERT_TRUE(v);
    ui().clear();
    v->tmr1Timer();
    EXPECT_EQ(count(kAnnuityNotice), 0);
    // A notice that was not shown must not be marked as seen, or it would be lost when annuity
    // rows appear later.
    EXPECT_EQ(setting("ShowNJLQFilledTips", ""), "0");
}

}  // namespace mainviewtests
}  // namespace qwt::wagetax::views::test
