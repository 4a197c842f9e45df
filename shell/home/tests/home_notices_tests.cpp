// The notice line of the month's undeclared returns and unpaid tax (asked of the stand-in), and
// the flagged-agent messages.
#include <QDate>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "shell/home/tests/homefixture.h"
#include "testing/support/net.h"

namespace qwt::shell::home::test {
namespace {

using qwt::testsupport::TestNet;
using json = nlohmann::json;

// Gives every test the same months and no marks. A mark left from an earlier test would keep
// ShowUndeclareTips from asking, and the counts of requests would be wrong.
class HomeNotices : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The second month is the one asked about. It lies before the other two, so the request
        // goes out on any day; with 201902 there the result would depend on today's date.
        SetMonths("201902", "201901", "201902");
        ClearMarks();
    }
    static void ClearMarks() {
        // The marks are kept per month, so each month used in these tests is cleared, including
        // the future one.
        for (const char* month : {"201901", "201902", "203001"}) SetUserValue("ShowUndeclareTips12", month, "");
    }
    std::string Line() { return page().lblTop->text().toStdString(); }
    // The tests take this count before and after a call and compare the difference, so earlier
    // requests do not matter.
    int Asked() const { return TestNet::get().postCount("NQ004"); }
};

TEST_F(HomeNotices, TheAnswerDecidesTheLine) {
    struct Case {
        const char* name;
        json data;
        const char* line;
    };
    // A code in ysbxxlb that yisbxxlb lacks counts as undeclared: with A and B against B alone, A
    // is left over. The order of the lists is irrelevant, and a missing yisbxxlb means nothing is
    // declared. For unpaid tax one amount above zero is enough; "abc" counts as no amount.
    const Case cases[] = {
        {"A missing", {{"ysbxxlb", {{{"zspmDm", "A"}}, {{"zspmDm", "B"}}}}, {"yisbxxlb", {{{"zspmDm", "B"}}}}},
         "     当前税款所属月份存在未申报的情况，请及时确认和处理。"},
        {"all declared", {{"ysbxxlb", {{{"zspmDm", "B"}}, {{"zspmDm", "A"}}}}, {"yisbxxlb", {{{"zspmDm", "A"}}, {{"zspmDm", "B"}}}}},
         ""},
        {"no declared list", {{"ysbxxlb", {{{"zspmDm", "A"}}}}}, "     当前税款所属月份存在未申报的情况，请及时确认和处理。"},
        {"unpaid", {{"yjsxxlb", {{{"ybtye", "0.00"}}, {{"ybtye", "12.50"}}}}}, "     当前税款所属月份存在未缴税的情况，请及时确认和处理。"},
        {"nothing to pay", {{"yjsxxlb", {{{"ybtye", "0.00"}}, {{"ybtye", "abc"}}}}}, ""},
        {"both",
         {{"ysbxxlb", {{{"zspmDm", "A"}}}}, {"yjsxxlb", {{{"ybtye", "0.01"}}}}},
         "     当前税款所属月份存在未申报和未缴税的情况，请及时确认和处理。"},
    };
    auto& p = page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves today's mark behind, and with it the next case would not ask at all.
        ClearMarks();
        ASSERT_TRUE(TestNet::get().putState("nq004", c.data));
        const int before = Asked();
        p.ShowUndeclareTips();
        EXPECT_EQ(Asked(), before + 1);
        EXPECT_EQ(Line(), c.line);
        // The mark is today's date, stored under the month asked about and not under the current
        // month. It is written even when the answer leaves the line empty.
        EXPECT_EQ(UserValue("ShowUndeclareTips12", "201901"), QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    }
    const auto sent = TestNet::get().lastRequest();
    // The request covers the whole month: 201901 becomes 2019-01-01 to 2019-01-31. The dates are
    // searched for in the dumped text, so their place in the request is left open.
    EXPECT_NE(sent.dump().find("2019-01-01"), std::string::npos) << sent.dump();
    EXPECT_NE(sent.dump().find("2019-01-31"), std::string::npos) << sent.dump();
}

TEST_F(HomeNotices, ASecondRunOnTheSameDayOnlyClearsTheLine) {
    ASSERT_TRUE(TestNet::get().putState("nq004", json{{"ysbxxlb", {{{"zspmDm", "A"}}}}}));
    auto& p = page();
    ClearMarks();
    const int before = Asked();
    p.ShowUndeclareTips();
    EXPECT_FALSE(Line().empty());
    // The mark now holds today's date, so no request follows, but the text of the first run is
    // still removed.
    p.ShowUndeclareTips();
    EXPECT_EQ(Asked(), before + 1);
    EXPECT_EQ(Line(), "");
}

TEST_F(HomeNotices, FailuresAreAskedAgainAndAnAnswerWithoutDataCountsAsAnswered) {
    auto& p = page();
    ClearMarks();
    ASSERT_TRUE(TestNet::get().putState("nq004.refuse", "服务暂不可用"));
    int before = Asked();
    p.ShowUndeclareTips();
    p.ShowUndeclareTips();
    // A refused request leaves no mark, so both calls ask: two requests, where a successful first
    // one would allow only one.
    EXPECT_EQ(Asked(), before + 2);
    EXPECT_EQ(UserValue("ShowUndeclareTips12", "201901"), "");

    ASSERT_TRUE(TestNet::get().putState("nq004.refuse", ""));
    ASSERT_TRUE(TestNet::get().putState("nq004.nodata", "1"));
    before = Asked();
    p.ShowUndeclareTips();
    p.ShowUndeclareTips();
    // An answer without data does set the mark, so the second call stays silent and the count
    // rises by one, not two.
    EXPECT_EQ(Asked(), before + 1);
    EXPECT_EQ(Line(), "");
}

TEST_F(HomeNotices, TheCurrentMonthIsAskedFromThe12thAndLaterMonthsNever) {
    auto& p = page();
    // The expectation follows the clock, so the test holds on any day: on the 11th the current
    // month is not asked about, on the 12th it is.
    const bool due = QDate::currentDate().day() >= 12;
    struct Case {
        const char* kjyf;
        const char* sdyf;
        bool asked;
    };
    // The same month as kjyf waits for the 12th, a later one is not asked about, and an earlier
    // one is asked about at once.
    for (const auto& c : {Case{"201902", "201902", due}, Case{"201902", "203001", false}, Case{"201902", "201901", true}}) {
        SCOPED_TRACE(c.sdyf);
        ClearMarks();
        SetMonths(c.kjyf, c.sdyf, c.kjyf);
        const int before = Asked();
        p.ShowUndeclareTips();
        EXPECT_EQ(Asked(), before + (c.asked ? 1 : 0));
    }
}

TEST_F(HomeNotices, FlaggedAgentsSeeTheirMessageOnce) {
    struct Case {
        const char* flag;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"0", "IsShowNotWhiteList",
         "针对存在异议申诉属实，但仍需为其办理扣缴申报的纳税人，扣缴单位需在【人员信息采集】-【更多操作】-【扣缴申报确认】中发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB确认同意后方可办理。"},
        {"2", "IsShowBlackList",
         "贵单位为扣缴申报高风险企业，针对需要办理扣缴申报的纳税人，扣缴单位需在申报表报送时发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB确认同意后方可办理。"},
        {"1", nullptr, nullptr},
    };
    auto& p = page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // Both marks are cleared for each flag, so that a message shown for one flag cannot
        // silence another.
        SetUserValue("KJ0012", "IsShowNotWhiteList", "");
        SetUserValue("KJ0012", "IsShowBlackList", "");
        GetGlobalKjywrInfo()->SetSFMYBMDBZ(c.flag);
        ui().clear();
        p.ShowNotWhiteListEnterpriseTips();
        // The second call must add nothing: the single message expected below covers both calls.
        p.ShowNotWhiteListEnterpriseTips();
        if (!c.key) {
            EXPECT_TRUE(ui().calls().empty());
            continue;
        }
        ASSERT_EQ(ui().messages(), std::vector<std::string>{c.text});
        // The mark that stops the second message is kept under the agent's number, so it belongs
        // to this agent alone.
        EXPECT_EQ(UserValue("KJ0012", c.key), "1");
    }
}

}  // namespace
}  // namespace qwt::shell::home::test
