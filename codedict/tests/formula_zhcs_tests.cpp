// The comprehensive tax parameters: the rules per month, the fixed amounts, the failure of a
// load without average wages and the housing-fund and annuity check rule of the agent's area.
#include <gtest/gtest.h>

#include <map>

#include "codedict/tests/dict_env.h"
#include "codedict/zhcs.h"

namespace qwt {
namespace {

using test::DictEnv;

using test::money;

// Runs TZHCSCodeDict against stub neighbours: a Rules object supplies JSON rule texts, the current
// month and the agent's area through callbacks, UpdateDict(0) loads from them, and the tests
// compare what the getters return. The callbacks hold a reference to that object, so a test can
// change a rule, the month or the area afterwards, and a later load or by-month read sees the
// change. The object must therefore outlive the dictionary. The last test keeps the stub month and
// area but takes its rule texts from the rules table.
struct Rules {
    std::map<std::string, std::string> byType;
    std::string month = "202003";
    std::string area = "44";
};

// A type that is not in the map yields an empty text, not an error; erasing a key is how the tests
// play a rule that is absent.
TZHCSNeighbours neighboursOf(Rules& rules) {
    TZHCSNeighbours n;
    n.ruleText = [&rules](const std::string& typeId) {
        auto it = rules.byType.find(typeId);
        return it == rules.byType.end() ? std::string() : it->second;
    };
    n.incomeMonth = [&rules] { return rules.month; };
    n.agentAreaCode = [&rules] { return rules.area; };
    // The area is the second and third character of the office code: "14400000000" gives "44", the
    // default area, and "13300000000" gives "33". An empty code would make substr throw.
    n.areaCodeOfTaxOffice = [](const std::string& swjgDm) { return swjgDm.substr(1, 2); };
    n.currentYear = [] { return std::string("2024"); };
    return n;
}

// For the default month 202003 the second monthly wage and the 600 limit apply, the 2019 elements
// do not. Dates appear both dashed and compact, and amounts both as strings and as a JSON number,
// so a full load passes through each of these forms.
Rules fullRules() {
    Rules r;
    r.byType["pjgzxxGz"] = R"({"ypjgzLb":[
        {"yxqq":"2019-01-01","yxqz":"2019-12-31","pjgz":"7000.5"},
        {"yxqq":"2020-01-01","yxqz":"2020-12-31","pjgz":8123.45678}],
      "npjgzLb":[{"yxqq":"2020-01-01","yxqz":"2020-06-30","pjgz":"99000"}]})";
    r.byType["gjjxxGz"] = R"({"gjjsxLb":[{"yxqq":"20200101","yxqz":"20201231","gjjsx":"3456.78905"}]})";
    r.byType["njxxGz"] = R"({"njsxLb":[{"yxqq":"20200101","yxqz":"20201231","njsx":"1234"}]})";
    r.byType["cjrjmsxGz"] = R"({"jmsxLb":[{"yxqq":"2019-01-01","yxqz":"2019-12-31","jmsx":"500"},
                                          {"yxqq":"2020-01-01","yxqz":"2099-12-31","jmsx":"600"}]})";
    r.byType["zfgjjnjjyxxGz"] = R"({"zfgjjnjjygzLb":[{"swjgDm":"13300000000","jygz":"0"},
                                                     {"swjgDm":"14400000000","jygz":"1"}]})";
    return r;
}

class Zhcs : public ::testing::Test {
protected:
    // Called only for its effect: the shared environment has to exist before a dictionary is made.
    void SetUp() override { DictEnv::get(); }
    ComPtr<TZHCSCodeDict> make(Rules& rules) { return makeCom<TZHCSCodeDict>(neighboursOf(rules)); }
    static std::int32_t errorCode(TZHCSCodeDict* d) {
        ComPtr<IErrorInfo> e;
        d->GetErrorInfo(e);
        return e->GetErrorCode();
    }
};

TEST_F(Zhcs, FullLoadGivesTheMonthsValuesAndTheFixedAmounts) {
    Rules rules = fullRules();
    auto d = make(rules);
    std::string name, key;
    d->GetDictName(name);
    d->GetDictKey(key);
    EXPECT_EQ(name, "综合参数");
    EXPECT_EQ(key, "1016");
    ASSERT_EQ(d->UpdateDict(0), 0);
    // Amounts keep four decimals: 8123.45678 becomes 8123.4568, and below 3456.78905 becomes
    // 3456.7891.
    EXPECT_EQ(d->GetDDZGPJGZ(), money("8123.4568"));
    // The annual list covers 202003 with its own 99000, so the monthly wage times twelve is not
    // used.
    EXPECT_EQ(d->GetDDZGNDPJGZ(), Currency::fromInt(99000));
    EXPECT_EQ(d->GetZYKCGJJ(), money("3456.7891"));
    EXPECT_EQ(d->GetZYKCNJBySDYF("202003"), Currency::fromInt(1234));
    EXPECT_EQ(d->GetCJRJMSX(), Currency::fromInt(600));
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), 1);
    EXPECT_EQ(d->GetYZSFYKCS(), Currency::fromInt(5000));
    EXPECT_EQ(d->GetWZSFYKCS(), Currency::fromInt(5000));
    EXPECT_EQ(d->GetYYCYFYFJJCS(), Currency());
    EXPECT_EQ(d->GetSYJKBXKCSX(), Currency::fromInt(200));
    EXPECT_EQ(d->GetTDHYSYJKBXKCSX(), Currency::fromInt(2400));
    for (auto v : {d->GetZHCSValueA(), d->GetZHCSValueB(), d->GetZHCSValueC()}) EXPECT_TRUE(v.isZero());
    // The months lie before, inside and after the validity of the wage rules: these amounts do not
    // depend on the month.
    for (const char* m : {"201801", "202003", "203012"}) {
        EXPECT_EQ(d->GetYZSFYKCSBySDYF(m), Currency::fromInt(5000));
        EXPECT_EQ(d->GetWZSFYKCSBySDYF(m), Currency::fromInt(5000));
        EXPECT_TRUE(d->GetYYCYFYFJJCSBySDYF(m).isZero());
    }
}

TEST_F(Zhcs, OtherMonthsReadTheRulesAgain) {
    Rules rules = fullRules();
    auto d = make(rules);
    ASSERT_EQ(d->UpdateDict(0), 0);
    // The load was for 202003, so 7000.5 can only come from reading the 2019 element at the time
    // of the call.
    EXPECT_EQ(d->GetDDZGPJGZBySDYF("201906"), money("7000.5"));
    // No element for the month: the average wage falls back to the loaded one, the caps to 0.
    EXPECT_EQ(d->GetDDZGPJGZBySDYF("201806"), money("8123.4568"));
    EXPECT_EQ(d->GetZYKCGJJBySDYF("201806"), Currency());
    EXPECT_EQ(d->GetZYKCNJBySDYF("201806"), Currency());
    EXPECT_EQ(d->GetZYKCGJJBySDYF("202012"), money("3456.7891"));
}

TEST_F(Zhcs, WithoutAverageWagesTheLoadFailsAndLeavesTheClearedValues) {
    Rules rules = fullRules();
    rules.byType.erase("pjgzxxGz");
    auto d = make(rules);
    EXPECT_EQ(d->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(d.get()), 1000001);
    // The rule texts for 202003 other than the wages are still in place, yet their values stay
    // zero: the load stops at the missing wages before it takes anything over, the fixed amounts
    // included.
    for (auto v : {d->GetZYKCGJJ(), d->GetYZSFYKCS(), d->GetWZSFYKCS(), d->GetSYJKBXKCSX(), d->GetTDHYSYJKBXKCSX(),
                   d->GetZYKCNJBySDYF("202003"), d->GetCJRJMSX()})
        EXPECT_TRUE(v.isZero());
    // The check rule is cleared to -1, not 0, because 0 is a value a rule can deliver.
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), -1);
    // The by-month variants return the fixed 5000 even after a failed load, while the plain
    // getters above give zero.
    EXPECT_EQ(d->GetYZSFYKCSBySDYF("202003"), Currency::fromInt(5000));
    EXPECT_EQ(d->GetWZSFYKCSBySDYF("202003"), Currency::fromInt(5000));

    // Unparseable rules of the later steps fail the load there.
    rules = fullRules();
    rules.byType["njxxGz"] = "not json";
    auto d2 = make(rules);
    EXPECT_EQ(d2->UpdateDict(0), -1);
    // The 200 is set before the broken rule is reached, so a failed load can leave part of the
    // values filled. The limit below has a valid rule but stays zero, because its step is not
    // reached.
    EXPECT_EQ(d2->GetSYJKBXKCSX(), Currency::fromInt(200));
    EXPECT_TRUE(d2->GetCJRJMSX().isZero());
}

TEST_F(Zhcs, AnnualWageDefaultsToTwelveMonths) {
    Rules rules = fullRules();
    rules.byType["pjgzxxGz"] = R"({"ypjgzLb":[{"yxqq":"20200101","yxqz":"20201231","pjgz":"8000"}]})";
    auto d = make(rules);
    ASSERT_EQ(d->UpdateDict(0), 0);
    // There is no annual list here, so the value is derived: 8000 * 12 = 96000.
    EXPECT_EQ(d->GetDDZGNDPJGZ(), Currency::fromInt(96000));
}

TEST_F(Zhcs, DashedValidityDatesMatchTheirMonths) {
    Rules rules = fullRules();
    rules.month = "202101";
    rules.byType["cjrjmsxGz"] = R"({"jmsxLb":[{"yxqq":"2021-01-01","yxqz":"2021-12-31","jmsx":"450"}]})";
    rules.byType["njxxGz"] = R"({"njsxLb":[{"yxqq":"2021-01-01","yxqz":"2021-12-31","njsx":"2000"}]})";
    auto d = make(rules);
    // The wage elements end with 2020-12-31 and none covers 202101, yet the load succeeds: a wage
    // rule without an element for the month is no failure, unlike an absent rule.
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->GetCJRJMSX(), Currency::fromInt(450));
    EXPECT_EQ(d->GetZYKCNJBySDYF("202101"), Currency::fromInt(2000));
    rules.month = "202012";
    // Loading again for a month before the 2021 element must drop the 450 of the first load
    // instead of keeping it.
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_TRUE(d->GetCJRJMSX().isZero());
}

TEST_F(Zhcs, CheckRuleOfTheAgentsArea) {
    Rules rules = fullRules();
    rules.area = "32";
    auto d = make(rules);
    ASSERT_EQ(d->UpdateDict(0), 0);
    // Three outcomes have to stay apart: the entry's own value when the area is found, 2 when the
    // rule exists but has no entry for the area, and -1 when the rule itself is absent.
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), 2);  // no entry for the area
    rules.area = "33";
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), 0);
    rules.byType.erase("zfgjjnjjyxxGz");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), -1);
}

TEST_F(Zhcs, ValidityOfTheAverageWages) {
    Rules rules = fullRules();
    auto d = make(rules);
    ASSERT_EQ(d->UpdateDict(0), 0);
    std::string from, to;
    d->GetDDZGPJGZ_YXQQ("202003", from);
    // Both lists cover 202003, but the annual one ends on 2020-06-30; the expected 2020-12-31
    // shows that the monthly element is the one reported.
    d->GetDDZGPJGZ_YXQZ("202003", to);
    EXPECT_EQ(from, "2020-01-01");
    EXPECT_EQ(to, "2020-12-31");
    d->GetDDZGPJGZ_YXQZ("202009", to);  // only the monthly wage covers September
    EXPECT_EQ(to, "2020-12-31");
    // A month without an element must overwrite the argument, which still holds the date of the
    // previous call.
    d->GetDDZGPJGZ_YXQQ("201801", from);
    EXPECT_EQ(from, "");
    // Without the rule no validity covers the month; the other months fall back as before.
    rules.byType.erase("pjgzxxGz");
    d->GetDDZGPJGZ_YXQQ("202003", from);
    EXPECT_EQ(from, "");
    // 201906 had its own 7000.5 while the rule existed. The wage loaded before is still held
    // because no new load has run, and it now answers instead.
    EXPECT_EQ(d->GetDDZGPJGZBySDYF("201906"), money("8123.4568"));
}

TEST_F(Zhcs, DeclarationDeadlineIsAlwaysEmpty) {
    Rules rules = fullRules();
    auto d = make(rules);
    EXPECT_TRUE(d->deadlineFlag());
    // The non-empty start value proves that the call clears its argument; the same call also
    // switches the flag off.
    std::string out = "x";
    d->GetSBQX(1, out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(d->deadlineFlag());
}

TEST_F(Zhcs, ReadsItsRulesFromTheRulesTable) {
    auto& env = DictEnv::get();
    ASSERT_TRUE(env.hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
    // The environment is shared between tests, so rows left by others are removed before this test
    // adds its own, and its own are removed at the end.
    env.clearRules();
    env.setAgent(7, "K0007");
    Rules full = fullRules();
    for (const auto& [type, text] : full.byType) env.addRule(type, 7, text, "2024-01-01");
    Rules rules;
    auto n = neighboursOf(rules);
    // Only the source of the rule texts is replaced. The rows are stored for agent 7, the agent
    // set above, while month 202003 and area "44" still come from the local object, whose map
    // stays empty.
    n.ruleText = TZHCSNeighbours::fromServices().ruleText;
    auto d = makeCom<TZHCSCodeDict>(n);
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->GetDDZGPJGZ(), money("8123.4568"));
    EXPECT_EQ(d->GetZFGJJNJJYGZ(), 1);
    env.clearRules();
}

}  // namespace
}  // namespace qwt
