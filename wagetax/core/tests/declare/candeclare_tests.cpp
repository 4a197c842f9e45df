// The declaration manager's CanDeclareEx: the choice by the "Check" parameter, and the
// whole-staff check with its results 0, 1 and -1 and its message files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/progress.h"
#include "wagetax/core/tests/declare/precheck_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::RecordingProgressView;

namespace candeclare_cases {  // named: batched compilation puts other files beside this one

// Each test fills these two tables through detail(): the "0101" rows go to the first, the rows
// whose codes begin with "04" to the second. What is left without a row there decides who counts
// as missing.
constexpr const char* kWage = "QWT_YKYJ_GZXJB";
constexpr const char* kFee = "QWT_YKYJ_FGZXJB";
constexpr const char* kContinue = "确定继续申报的请点击【继续申报】。";

// The expected wording is spelled out in full here and in the three functions below, so a changed
// character in the manager's message makes the comparison fail. The closing CR LF lets the
// listed() lines follow directly.
std::string missingWages(int u) {
    return Format("以下%d名人员未填写正常工资薪金所得，若是居民的需进行综合所得申报。若是非居民的请确保在非居民所得申报"
                  "无住所个人正常工资薪金，以免影响员工的纳税记录和后续累计算税。",
                  u) +
           "\r\n";
}
// Here u counts everyone without wages and j those among them with a resident identity card, so j
// is part of u: with P01 holding the card and P02 a passport the call is (2, 1).
std::string missingResidentWages(int u, int j) {
    return Format("以下%d名人员未填写正常工资薪金所得，其中%d名人员的证件类型为居民身份证，需进行综合所得申报。其余人员若"
                  "属于居民的要进行综合所得申报，非居民的请确保在非居民所得申报无住所个人正常工资薪金，以免影响员工的纳税"
                  "记录和后续累计算税。",
                  u, j) +
           "\r\n";
}
std::string missingLabour(int c) {
    return Format("以下%d名人员未填写保险营销员/证券经纪人佣金收入/其他连续劳务报酬，若是居民的需进行综合所得申报，没有产"
                  "生收入的可以零申报，以免影响员工的纳税记录和后续累计算税。",
                  c) +
           "\r\n";
}
// As with the wages, k is contained in c. One agent with a resident card gives (1, 1).
std::string missingResidentLabour(int c, int k) {
    return Format("以下%d名人员未填写保险营销员/证券经纪人佣金收入/其他连续劳务报酬，其中%d名人员的证件类型为居民身份证，"
                  "需进行综合所得申报，没有产生收入的可以零申报，以免影响员工的纳税记录和后续累计算税。",
                  c, k) +
           "\r\n";
}
// Parts the wages section from the labour section. It carries no line end of its own, so each use
// adds the CR LF.
const std::string kRule(51, '-');

class WholeClerkTest : public DeclareCheckTest {
protected:
    // Without an argument the check gets a null progress view and must still give its full result
    // and message file.
    std::int32_t wholeClerk(IProgressView* progress = nullptr) {
        return manager_->CanDeclareEx(progress, "Check=WholeClerk;");
    }
    // "姓名:【..】证件类型:【..】证件号码:【..】" and CR LF, the document type by its name.
    std::string listed(const std::string& nsrid, const std::string& typeName = "居民身份证") const {
        // The default type name matches payees enrolled without a document() call; a payee with
        // document "208" needs "外国护照" passed in.
        return "姓名:【" + name(nsrid) + "】证件类型:【" + typeName + "】证件号码:【" + number(nsrid) + "】\r\n";
    }
};

TEST_F(WholeClerkTest, NothingMissingPassesWithoutAFile) {
    // The first four payees each get one row that settles their duty, the employee by wages and
    // 21, 22 and 23 by labour. P05 of type 29 gets none and must still not be reported.
    enrol({{"P01"}, {"P02", 21}, {"P03", 22}, {"P04", 23}, {"P05", 29}});
    detail(kWage, "P01", "0101");
    detail(kFee, "P02", "0402");
    detail(kFee, "P03", "0403");
    detail(kFee, "P04", "0489");
    auto progress = makeCom<RecordingProgressView>();
    EXPECT_EQ(wholeClerk(progress.get()), 0) << errorText();
    // Code 2 accompanies a finding of the whole-staff check, so it may not appear after a pass.
    EXPECT_NE(errorCode(), 2);
    ASSERT_EQ(progress->starts.size(), 1u);
    EXPECT_EQ(progress->starts[0].text, "正在检查全员明细数据，请稍候...");
    EXPECT_EQ(progress->starts[0].max, 100);
    EXPECT_EQ(progress->starts[0].caption, "进度");
    EXPECT_TRUE(progress->balanced());
}

// Who is missing and what the file says: a resident identity card makes the finding a refusal.
TEST_F(WholeClerkTest, MissingPayeesGiveTheirResultAndFileText) {
    const std::string passport = "外国护照";
    // Result and text go together: a 1 can be overridden by the user, so its text ends with a
    // blank line and the continue prompt, while a -1 has no prompt.
    struct Case {
        const char* what;
        std::vector<CheckPayee> payees;
        std::int32_t result;
        std::string text;
    };
    // One resident card in either section is enough for -1: in the sixth case the wages section
    // alone would give 1, but P02's card in the labour section makes the whole result a refusal.
    // In the last case the month is August 2020: leaving on 07-31 or being hired on 09-01 takes a
    // payee out, leaving on 08-15 or being hired on 08-31 keeps him in, so P02 and P04 remain and
    // the count is 2.
    const Case cases[] = {
        {"an employee without a resident card, without wages or labour",
         {CheckPayee("P01").document("208")},
         1,
         missingWages(1) + listed("P01", passport) + "\r\n" + kContinue},
        {"an employee with a resident card",
         {CheckPayee("P01"), CheckPayee("P02").document("208")},
         -1,
         missingResidentWages(2, 1) + listed("P01") + listed("P02", passport)},
        {"a securities broker without labour",
         {CheckPayee("P01", 22).document("208")},
         1,
         missingLabour(1) + listed("P01", passport) + "\r\n" + kContinue},
        {"an insurance agent with a resident card",
         {CheckPayee("P01", 21)},
         -1,
         missingResidentLabour(1, 1) + listed("P01")},
        {"both kinds missing, no resident card",
         {CheckPayee("P01").document("208"), CheckPayee("P02", 23).document("208")},
         1,
         missingWages(1) + listed("P01", passport) + "\r\n" + kRule + "\r\n" + missingLabour(1) +
             listed("P02", passport) + "\r\n" + kContinue},
        {"labour missing with a resident card after wages without one",
         {CheckPayee("P01").document("208"), CheckPayee("P02", 21)},
         -1,
         missingWages(1) + listed("P01", passport) + "\r\n" + kRule + "\r\n" + missingResidentLabour(1, 1) +
             listed("P02")},
        {"who left before the month, was hired after it or is abnormal is not counted",
         {CheckPayee("P01").document("208").left("2020-07-31"), CheckPayee("P02").document("208").left("2020-08-15"),
          CheckPayee("P03").hired("2020-09-01"), CheckPayee("P04").hired("2020-08-31").document("208"),
          CheckPayee("P05").state(1), CheckPayee("P06", 29)},
         1,
         missingWages(2) + listed("P02", passport) + listed("P04", passport) + "\r\n" + kContinue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The payees of the case before must go first, or they would be counted along with the new
        // ones.
        exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID = 77");
        enrol(c.payees);
        EXPECT_EQ(wholeClerk(), c.result) << errorText();
        // The file is compared as a whole, so the order of sections and payees is checked too.
        EXPECT_EQ(messageFile(), c.text);
    }
}

TEST_F(WholeClerkTest, InternsOweLabourFromJuly2020On) {
    enrol({CheckPayee("P01", 23).document("208")});
    // Both months move together, which keeps the past-month search for overlaps out of the result.
    // The payee stays the same, so only the month turns the 0 into a 1.
    months("202006", "202006");
    EXPECT_EQ(wholeClerk(), 0) << errorText();
    months("202007", "202007");
    EXPECT_EQ(wholeClerk(), 1);
    EXPECT_EQ(messageFile(), missingLabour(1) + listed("P01", "外国护照") + "\r\n" + kContinue);
}

// A past month: wages and continuous labour of one payee may not both stand; the missing
// payees are looked for only in a normal return.
TEST_F(WholeClerkTest, APastMonthRefusesWagesAndContinuousLabourTogether) {
    // The second month lies before the first, which makes August a past month and brings in the
    // search for overlaps.
    months("202009", "202008");
    enrol({{"P01"}, {"P02", 29}, CheckPayee("P03").document("208")});
    // P01 has one wage row and two continuous labour rows, which makes two overlaps. P02 has
    // labour but no wages, so he is none. P03 lacks wages, yet the file does not mention him while
    // overlaps exist.
    detail(kWage, "P01", "0101");
    detail(kFee, "P01", "0402");
    detail(kFee, "P01", "0489");
    detail(kFee, "P02", "0401");
    EXPECT_EQ(wholeClerk(), -1);
    // The number in the heading counts the lines below it, not the people: P01 alone accounts for
    // both.
    EXPECT_EQ(messageFile(), "以下2位纳税人同时填写了“正常工资薪金所得”和“劳务报酬（保险营销员、证券经纪人、其他连续"
                             "劳务）所得”，请确认。\r\n" +
                                 kRule + "\r\n" + line("P01") +
                                 "：不能同时填报“正常工资薪金所得”和“保险营销员佣金收入”。\r\n" + line("P01") +
                                 "：不能同时填报“正常工资薪金所得”和“其他连续劳务报酬”。");

    // With every labour row gone no overlap is left, and the check goes on to the missing payees.
    // P01 still has wages and P02 of type 29 owes nothing.
    exec("DELETE FROM QWT_YKYJ_FGZXJB WHERE KJYWRID = 77");
    EXPECT_EQ(wholeClerk(), 1) << "a normal return: P03 has no wages";
    EXPECT_EQ(messageFile(), missingWages(1) + listed("P03", "外国护照") + "\r\n" + kContinue);

    // Payees and details stay as they were, so the kind of the return alone turns the 1 into a 0.
    declaration("202008", 1, 0);
    EXPECT_EQ(wholeClerk(), 0) << "an amended return: only the overlap counts";
}

TEST_F(WholeClerkTest, TheCurrentPeriodDoesNotLookForOverlaps) {
    enrol({{"P01"}});
    // The same pair of rows is refused in a past month; here the months are left as the fixture
    // sets them.
    detail(kWage, "P01", "0101");
    detail(kFee, "P01", "0402");
    EXPECT_EQ(wholeClerk(), 0) << errorText();
}

TEST_F(WholeClerkTest, TheCheckParameterChoosesTheCheck) {
    enrol({CheckPayee("P01").document("208")});
    // The value is matched without regard to letter case.
    EXPECT_EQ(manager_->CanDeclareEx(nullptr, "Check=wholeCLERK;"), 1);
    EXPECT_EQ(errorCode(), 2);
    // Without the key, or with another value: the check run, "{}" for a month that passes.
    for (const char* params : {"", "Other=WholeClerk;", "Check=Everything;"}) {
        SCOPED_TRACE(params);
        // P01 has no wages, so the whole-staff check would give 1. The 0 shows that the other
        // check ran instead.
        EXPECT_EQ(manager_->CanDeclareEx(nullptr, params), 0);
        EXPECT_EQ(errorCode(), 1);
        EXPECT_EQ(errorText(), "{}");
    }
    detail(kWage, "P01", "0101", 1);
    EXPECT_EQ(manager_->CanDeclareEx(nullptr, ""), -1);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(errorText().rfind("{\"wage\":", 0), 0u) << errorText();
    // The row that has just led to -1 is still stored, so the 0 shows that this value selects a
    // different check.
    EXPECT_EQ(manager_->CanDeclareEx(nullptr, "Check=afteramend"), 0) << "no correction";
}

}  // namespace candeclare_cases
}  // namespace qwt::wagetax::test
