// The declaration query's period rows over answers as the servers give them: a month counts the
// return that stands (an amendment replaces its original, an invalidated return counts nothing, an
// invalidated amendment leaves the earlier return standing) with every return listed beneath it,
// and an answer that cannot be read whole is refused with a message naming what failed. The
// answers' period figures are the sums of all their returns, as a summing server gives them, so
// that a client taking them (or summing every return) fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "query/core/reportdata.h"

namespace qwt::query::test {
namespace {

using nlohmann::ordered_json;

// Checks the rows DeclarationRowsOf builds, and what TReportDataProvider does with them, against
// answers assembled here. Each Return is turned into JSON by returnRow, period gathers such rows
// under one month with their plain sums, and answerOf wraps the months as an answer text. Tests
// that need a broken answer build a good month first and then overwrite single members. The
// constants are shared by all the tests and are copied into each case, never changed.
constexpr const char* kWage = "A061005019";
// A second business type code. The standing return is chosen per business type and department, so
// a return under this code never competes with one under kWage and both can count.
constexpr const char* kClassified = "A061005018";

// Filled by position, so the member order matters to every initializer below. The last two members
// have defaults, and cases name them only to put a return in another group.
struct Return {
    const char* kind;   // "sblx"
    const char* state;  // "sbzt"; nullptr: absent
    int persons;
    const char* income;
    const char* tax;
    const char* sbsj;
    const char* sblsh;
    const char* ywlxDm = kWage;
    const char* department = "BM001";
};

// The department has no member of its own in the row; it travels inside "ywwym", so S1 of BM001
// gives "10011_BM001_S1".
ordered_json returnRow(const Return& r) {
    ordered_json row{{"sbbmc", "综合所得预扣预缴表"}, {"sblx", r.kind}, {"sbrc", r.persons},
                     {"bqsrhjhj", r.income}, {"ybtsehj", r.tax}, {"sbsj", r.sbsj}, {"sblsh", r.sblsh},
                     {"jyqdmc", "扣缴客户端"}, {"sbxh", std::string("X") + r.sblsh}, {"sfyz", "1"},
                     {"ywlxDm", r.ywlxDm}, {"ywwym", std::string("10011_") + r.department + "_" + r.sblsh}};
    // A null state must leave the member out: a JSON string cannot be built from a null char
    // pointer.
    if (r.state) row["sbzt"] = r.state;
    return row;
}

// A period element whose own figures are the sums of all its returns.
ordered_json period(const char* skssqq, const std::vector<Return>& returns) {
    // The parsed amounts are dereferenced unchecked, so each Return given here must hold readable
    // amounts. Unreadable ones have to be written into the finished JSON afterwards.
    long long persons = 0;
    Currency income, tax;
    ordered_json list = ordered_json::array();
    for (const auto& r : returns) {
        persons += r.persons;
        income += *Currency::parse(r.income);
        tax += *Currency::parse(r.tax);
        list.push_back(returnRow(r));
    }
    // For kNormal and kAmendment this gives 46 persons, income 1044511.00 and tax 34750.84, while
    // the row is expected to show 23, 525755.50 and 17450.42. Code that takes these figures
    // unchanged therefore cannot pass.
    return {{"skssqq", skssqq}, {"sbrc", persons}, {"bqsrhjhj", income.toString(2)},
            {"ybtsehj", tax.toString(2)}, {"qySbjlList", list}};
}

std::string answerOf(std::vector<ordered_json> periods) {
    // Made an array explicitly so that an empty list of periods still gives "data" as [] and not
    // null.
    ordered_json data = ordered_json::array();
    for (auto& p : periods) data.push_back(std::move(p));
    return ordered_json{{"data", data}}.dump();
}

// The amendment is ten days later and differs from the normal return by 7000.00 of income and
// 150.00 of tax, so the amounts show which one was counted. The persons are 23 in both and cannot
// show it.
const Return kNormal{"正常申报", "申报成功", 23, "518755.50", "17300.42", "2024-04-10 09:00:00", "S1"};
const Return kAmendment{"更正申报", "申报成功", 23, "525755.50", "17450.42", "2024-04-20 15:30:00", "S2"};
// The invalidated pair repeats the figures, times and serials of the two above; just the state
// differs, so a changed result can come from nothing else.
const Return kNormalInvalidated{"正常申报", "申报成功,作废成功", 23, "518755.50", "17300.42", "2024-04-10 09:00:00",
                                "S1"};
const Return kAmendmentInvalidated{"更正申报", "申报成功,作废成功", 23, "525755.50", "17450.42",
                                   "2024-04-20 15:30:00", "S2"};

// The list of flags runs parallel to the returns and is indexed by their count, so both must have
// the same length in every case.
struct MonthCase {
    const char* name;
    std::vector<Return> returns;
    int persons;
    const char* income;
    const char* tax;
    std::vector<bool> stands;  // per return, in answer order
};

TEST(DeclarationQueryMonth, CountsTheReturnThatStandsAndListsEveryReturn) {
    // Where two groups each have a standing return the expected figures are sums: the other income
    // family gives 23 + 2 = 25 persons and 525755.50 + 1000.00 = 526755.50, the other department
    // 23 + 3 = 26 and 518755.50 + 3000.00 = 521755.50. Within one group a single return counts, so
    // the untimed case shows that an amendment wins by its kind, not by its time or place.
    const MonthCase cases[] = {
        {"normal only", {kNormal}, 23, "518755.50", "17300.42", {true}},
        {"the amendment replaces its original", {kNormal, kAmendment}, 23, "525755.50", "17450.42", {false, true}},
        {"listed before its original and without times, the amendment still replaces it",
         {{"更正申报", "申报成功", 23, "525755.50", "17450.42", "", "S2"},
          {"正常申报", "申报成功", 23, "518755.50", "17300.42", "", "S1"}},
         23, "525755.50", "17450.42", {true, false}},
        {"an invalidated normal return counts nothing", {kNormalInvalidated}, 0, "0.00", "0.00", {false}},
        {"normal and amendment both invalidated: nothing counted, both listed",
         {kNormalInvalidated, kAmendmentInvalidated}, 0, "0.00", "0.00", {false, false}},
        {"an invalidated amendment leaves the normal return standing", {kNormal, kAmendmentInvalidated}, 23,
         "518755.50", "17300.42", {true, false}},
        {"a return declared again after an invalidation stands",
         {kNormalInvalidated, {"正常申报", "申报成功", 20, "400000.00", "9000.00", "2024-04-12 08:00:00", "S3"}}, 20,
         "400000.00", "9000.00", {false, true}},
        {"of two amendments the later stands",
         {kNormal, kAmendment, {"更正申报", "申报成功", 24, "530000.00", "17500.00", "2024-04-25 10:00:00", "S3"}},
         24, "530000.00", "17500.00", {false, false, true}},
        {"a state the answer leaves out is the servers' 申报成功",
         {kNormal, {"更正申报", nullptr, 23, "525755.50", "17450.42", "2024-04-20 15:30:00", "S2"}}, 23,
         "525755.50", "17450.42", {false, true}},
        {"an invalidation still in progress leaves the return standing",
         {kNormal, {"更正申报", "作废处理中", 23, "525755.50", "17450.42", "2024-04-20 15:30:00", "S2"}}, 23,
         "525755.50", "17450.42", {false, true}},
        {"another income family adds its own standing return",
         {kNormal, kAmendment, {"正常申报", "申报成功", 2, "1000.00", "200.00", "2024-04-11 10:00:00", "S4", kClassified}},
         25, "526755.50", "17650.42", {false, true, true}},
        {"another department's return of the same family adds up",
         {kNormal, {"正常申报", "申报成功", 3, "3000.00", "30.00", "2024-04-11 10:00:00", "S5", kWage, "BM002"}}, 26,
         "521755.50", "17330.42", {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = DeclarationRowsOf(answerOf({period("2024-03-01", c.returns)}));
        // A fatal check, since the next line reads the first row. It ends the whole test, so later
        // cases do not run after it fails.
        ASSERT_EQ(rows.size(), 1u);
        const TDeclareReportInfo& month = *rows[0];
        EXPECT_EQ(month.SDYF, "202403");
        EXPECT_EQ(month.SBRC, c.persons);
        EXPECT_EQ(month.DQSRE.toString(2), c.income);
        EXPECT_EQ(month.YBTSE.toString(2), c.tax);
        ASSERT_EQ(month.DetailList.size(), c.returns.size()) << "every return is listed";
        for (std::size_t i = 0; i < c.returns.size(); ++i) {
            const TDeclareReportInfo& r = *month.DetailList[i];
            EXPECT_EQ(r.Stands, c.stands[i]) << r.SBLSH;
            EXPECT_EQ(r.SBLX, c.returns[i].kind);
            // An absent state is not left blank in the row but filled with the text of a declared
            // return.
            EXPECT_EQ(r.SBZT, c.returns[i].state ? c.returns[i].state : "申报成功");
            EXPECT_EQ(r.SBRC, c.returns[i].persons) << "a return keeps its own figures";
            EXPECT_EQ(r.DQSRE.toString(2), c.returns[i].income);
        }
    }
}

// The four elements name three months. March collects S1, S2 and S8, and S8 of 28 April beats S2
// of 20 April although they came in different elements. In April S6 is invalidated, which leaves
// S7 alone to count.
TEST(DeclarationQueryMonth, EachMonthCountsItsOwnReturnsAndAMonthNamedTwiceIsOneRow) {
    const auto rows = DeclarationRowsOf(
        answerOf({period("2024-03-01", {kNormal, kAmendment}),
                  period("2024-04-01", {{"正常申报", "申报成功", 5, "5000.00", "50.00", "2024-05-10 09:00:00", "S7"},
                                        {"正常申报", "申报成功,作废成功", 9, "9000.00", "90.00", "2024-05-09 09:00:00",
                                         "S6"}}),
                  period("2024-03-01", {{"更正申报", "申报成功", 22, "520000.00", "17400.00", "2024-04-28 11:00:00",
                                         "S8"}}),
                  // A period listing no returns keeps the figures the answer gives it.
                  {{"skssqq", "2024-05-01"}, {"sbrc", 4}, {"bqsrhjhj", "400.00"}, {"ybtsehj", "4.00"}}}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->SDYF, "202403");
    ASSERT_EQ(rows[0]->DetailList.size(), 3u) << "the second element's return joins its period";
    EXPECT_EQ(rows[0]->SBRC, 22) << "the latest amendment stands across both elements";
    EXPECT_EQ(rows[0]->DQSRE.toString(2), "520000.00");
    EXPECT_EQ(rows[0]->YBTSE.toString(2), "17400.00");
    EXPECT_EQ(rows[1]->SDYF, "202404");
    EXPECT_EQ(rows[1]->SBRC, 5);
    EXPECT_EQ(rows[1]->DQSRE.toString(2), "5000.00");
    EXPECT_EQ(rows[1]->YBTSE.toString(2), "50.00");
    EXPECT_EQ(rows[2]->SBRC, 4);
    EXPECT_EQ(rows[2]->DQSRE.toString(2), "400.00");
    EXPECT_TRUE(rows[2]->DetailList.empty());
    // A period row carries this fixed text as its state whatever its returns say, and also when it
    // has none.
    for (const auto& r : rows) EXPECT_EQ(r->SBZT, "--");
}

TEST(DeclarationQueryMonth, AnAnswerThatCannotBeReadWholeIsRefusedNamingWhatFailed) {
    // Spoils one member of a good month: by default in the second return, which is why the
    // messages name S2, or in the period's own figures when onPeriod is set. The value goes in
    // after period() has parsed the amounts, so it may be unreadable.
    auto with = [](const char* member, ordered_json value, bool onPeriod = false) {
        ordered_json p = period("2024-03-01", {kNormal, kAmendment});
        if (onPeriod) p[member] = std::move(value);
        else p["qySbjlList"][1][member] = std::move(value);
        return answerOf({p});
    };
    // Two families' returns whose incomes each read but together leave the range of money.
    ordered_json twoFamilies =
        period("2024-03-01", {kNormal, {"正常申报", "申报成功", 1, "1.00", "0.00", "", "S3", kClassified}});
    // Each amount is readable alone, but together they make 1800000000000000.00. The two business
    // types are needed: in one group a single return would stand and nothing would be added up.
    for (auto& r : twoFamilies["qySbjlList"]) r["bqsrhjhj"] = "900000000000000.00";
    const std::string huge = answerOf({twoFamilies});
    struct Refusal {
        const char* name;
        std::string answer;
        std::vector<const char*> named;  // what the message must name
    };
    // The bad value is expected between the brackets as the answer gave it, so the number -1
    // appears as its JSON text. A kind set to null counts as left out and shows empty brackets.
    const Refusal cases[] = {
        {"an income that does not read", with("bqsrhjhj", "525,755.5x"), {"申报流水号S2", "当期收入【525,755.5x】"}},
        {"a tax that does not read", with("ybtsehj", "abc"), {"申报流水号S2", "应补（退）税额【abc】"}},
        {"an amount given as an object", with("ybtsehj", ordered_json::object({{"v", 1}})), {"应补（退）税额"}},
        {"the period's own amount", with("bqsrhjhj", "1O44511.00", true), {"2024年03月合计", "当期收入【1O44511.00】"}},
        {"a person count that does not read", with("sbrc", "23人"), {"申报流水号S2", "申报人次【23人】"}},
        {"a negative person count", with("sbrc", -1), {"申报人次【-1】"}},
        {"a kind the client cannot tell", with("sblx", "补充申报"), {"申报流水号S2", "申报类型【补充申报】"}},
        {"a kind left out", with("sblx", nullptr), {"申报流水号S2", "申报类型【】"}},
        {"a state the client cannot tell", with("sbzt", "申报失败"), {"申报流水号S2", "申报状态【申报失败】"}},
        {"a period that is no month", answerOf({{{"skssqq", "2024-13-01"}}}), {"税款所属期【2024-13-01】"}},
        {"sums past the range of money", huge, {"2024年03月", "超出可计算的范围"}},
        {"no data", R"({"code":"0"})", {"下载报文异常。"}},
        {"no JSON", "<html>", {"下载报文异常。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DeclarationRowsOf(c.answer);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "taken";
        } catch (const AnswerRefused& e) {
            const std::string message = e.what();
            // Every fragment must occur, in any order, so the wording around them may change
            // freely.
            for (const char* part : c.named) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
    // An amount left out or empty is none, not a refusal.
    ordered_json p = period("2024-03-01", {kNormal});
    // The period's own figures were summed before these edits and still say 518755.50 and
    // 17300.42. The zeros expected below thus prove that the row is computed from its returns.
    p["qySbjlList"][0]["ybtsehj"] = "";
    p["qySbjlList"][0].erase("bqsrhjhj");
    const auto rows = DeclarationRowsOf(answerOf({p}));
    EXPECT_EQ(rows[0]->DQSRE.toString(2), "0.00");
    EXPECT_EQ(rows[0]->YBTSE.toString(2), "0.00");
}

// DoBuildResult turns the refusal into -1 instead of letting the exception out. A good answer has
// to be loaded first, or there would be no rows whose survival could be checked.
TEST(DeclarationQueryMonth, TheProviderKeepsItsRowsWhenAnAnswerIsRefused) {
    TReportDataProvider provider;
    ASSERT_EQ(provider.DoBuildResult(answerOf({period("2024-03-01", {kNormal, kAmendment})})), 0);
    ASSERT_EQ(provider.Count(), 1);
    // Another month than the loaded one, so the period text below tells the kept row from a
    // replaced one.
    ordered_json bad = period("2024-04-01", {kNormal});
    bad["qySbjlList"][0]["bqsrhjhj"] = "n/a";
    EXPECT_EQ(provider.DoBuildResult(answerOf({bad})), -1);
    ASSERT_EQ(provider.Count(), 1);
    EXPECT_EQ(provider.Items(0)->SDYF, "202403");
    // Still the amendment's income, so the kept row has its settled figures and was not cleared or
    // summed again.
    EXPECT_EQ(provider.Items(0)->DQSRE.toString(2), "525755.50");
}

}  // namespace
}  // namespace qwt::query::test
