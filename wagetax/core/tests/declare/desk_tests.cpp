// The withholding declaration desk over what was read: each check's findings in the message
// area's order (items, invitations, schedules, an empty month last), what blocks, what replaces
// the area, the rows with their marks and the return's sums.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wagetax/core/declare/desk.h"

namespace qwt::wagetax::test {


namespace desk_cases {  // named: batched compilation puts other files beside this one

// The parse's result is dereferenced straight away, so the text must be a literal that parses as
// an amount.
Currency money(const char* text) { return *Currency::parse(text); }

// The withholding desk: the kernel's builder over the family's part.
Desk BuildYKYJDesk(YKYJDeskFound found) {
    // The found data came by value, so moving it into the part leaves the caller's own copy whole.
    // A test may therefore build a desk, change its data and build again.
    YKYJDeskPart part(std::move(found));
    return BuildDesk(part, "[test]");
}

// A month with the wages of two payees (row 0) and one termination compensation (row 4).
YKYJDeskFound wagesAndTermination() {
    // The slot number picks the item's row; slots 1 to 3 stay empty here and give no row. The
    // amounts in order are the month's income, the accumulated income, the tax due, the tax
    // already withheld and the balance: for wages 30.00 - 10.00 = 20.00, for the compensation 5.00
    // - 0.00 = 5.00.
    YKYJDeskFound f;
    f.totals[0] = {"0101", 2, money("1000.00"), money("3000.00"), money("30.00"), money("10.00"), money("20.00")};
    f.totals[4] = {"0108", 1, money("500.00"), money("700.00"), money("5.00"), money("0.00"), money("5.00")};
    return f;
}

// A schedule counts as shown when it has payees; a test that wants a shown schedule without any
// sets the flag afterwards. The check's outcome stays at the type's default until a case sets it
// to failed.
YKYJDeskSchedule schedule(const char* caption, const char* title, std::int32_t persons) {
    YKYJDeskSchedule s;
    s.caption = caption;
    s.title = title;
    s.persons = persons;
    s.shown = persons > 0;
    return s;
}

// The defaults describe the usual finding, one that blocks the return and leaves the rest of the
// message area standing, so a case spells out the flags where they differ.
struct Expected {
    std::string code, text;
    bool blocks = true;
    bool replaces = false;
};

// The arrange member is a plain function pointer, so a case's lambda can capture nothing and must
// build its data from scratch. The two booleans are separate because a failed schedule leaves the
// root declarable while the desk still may not send.
struct DeskCase {
    const char* name;
    YKYJDeskFound (*arrange)();
    std::vector<Expected> findings;
    bool rootDeclarable;
    bool maySend;
    std::vector<bool> itemMarks;  // the items' rows in order
};

const DeskCase kCases[] = {
    {"a month that passes", [] { return wagesAndTermination(); }, {}, true, true, {true, true}},
    {"a declared month shows the deduction's answer and runs no check",
     [] {
         auto f = wagesAndTermination();
         f.declared = true;
         f.deductionFeedback = "扣款成功";
         f.declareFeedback = "申报成功";
         f.canDeclare = false;  // not asked of a declared month
         // A refusal is planted although the month is declared: if the desk still looked at the
         // check's answer, this text would appear as a second finding. With both feedbacks set,
         // the deduction's is the one expected.
         f.refusal = R"({"wage":"不会显示"})";
         return f;
     },
     {{kDeskFindingFeedback, "扣款成功", false, true}}, true, true, {true, true}},
    {"a declared month without a deduction's answer shows the declaration's",
     [] {
         auto f = wagesAndTermination();
         f.declared = true;
         f.declareFeedback = "申报成功";
         return f;
     },
     {{kDeskFindingFeedback, "申报成功", false, true}}, true, true, {true, true}},
    {"the items' check names its items in the table's order, both keys of one item",
     [] {
         auto f = wagesAndTermination();
         f.canDeclare = false;
         // The members stand in another order than the expected findings, so passing the object's
         // own order through would fail. Both spellings of the compensation's key belong to one
         // item, which gives three findings but two unmarked rows.
         f.refusal = R"({"JCHT":"补偿金有误","wage":"存在非正常人员","jcht":"补偿金缺少"})";
         return f;
     },
     {{kDeskFindingItem, "存在非正常人员"}, {kDeskFindingItem, "补偿金缺少"}, {kDeskFindingItem, "补偿金有误"}},
     false, false, {false, false}},
    {"a refusal naming no item says the general line",
     [] {
         auto f = wagesAndTermination();
         f.canDeclare = false;
         // One key matches no item and the item that is named has an empty message, so neither
         // gives a line of its own. The general line stands in for them and no row loses its mark.
         f.refusal = R"({"other":"x","wage":""})";
         return f;
     },
     {{kDeskFindingItem, "预扣预缴报告表校验不通过。"}}, false, false, {true, true}},
    {"a refusal that is no JSON is shown as it is",
     [] {
         auto f = wagesAndTermination();
         f.canDeclare = false;
         f.refusal = "人员信息加载失败";
         return f;
     },
     {{kDeskFindingItem, "人员信息加载失败"}}, false, false, {true, true}},
    {"a refusal without a message",
     [] {
         auto f = wagesAndTermination();
         f.canDeclare = false;
         return f;
     },
     {{kDeskFindingItem, "预扣预缴报告表校验不通过。"}}, false, false, {true, true}},
    {"pending invitations stop the return, not its items",
     [] {
         auto f = wagesAndTermination();
         // Each entry becomes a finding of its own, in the order given.
         f.pending = {"以下1位纳税人需要同意", "姓名【张三】"};
         return f;
     },
     {{kDeskFindingPending, "以下1位纳税人需要同意"}, {kDeskFindingPending, "姓名【张三】"}}, false, false,
     {true, true}},
    {"unfilled schedules: no message, a message, a report file, a report file gone",
     [] {
         auto f = wagesAndTermination();
         f.schedules = {schedule("减免事项附表", "减免信息", 1), schedule("商业健康保险附表", "商业健康保险信息", 0),
                        schedule("税延养老保险附表", "税延养老保险信息", 2), schedule("捐赠扣除附表", "捐赠扣除附表信息", 1)};
         // All four fail, also the second one, which has no payees and is not shown: having no row
         // does not silence a schedule's finding.
         for (auto& s : f.schedules) s.passed = false;
         f.schedules[1].message = "健康险有误";
         // With code 1 the message is the text to show. With code 2 it is the path of a report,
         // and the report's content is shown in place of the area; where no content was read, as
         // for the last schedule, a fixed line built from the title is expected, not the path.
         f.schedules[1].code = 1;
         f.schedules[2].message = "/tmp/report.txt";
         f.schedules[2].code = 2;
         f.schedules[2].fileText = "养老保险报告";
         f.schedules[3].message = "/tmp/gone.txt";
         f.schedules[3].code = 2;
         return f;
     },
     {{kDeskFindingSchedule, "减免信息数据不正确，请确认。"},
      {kDeskFindingSchedule, "健康险有误"},
      {kDeskFindingSchedule, "养老保险报告", true, true},
      {kDeskFindingSchedule, "捐赠扣除附表信息数据不正确，不能申报。"}},
     true, false, {true, true}},
    {"every check in its place, the empty month last",
     [] {
         // No totals are filled in, so the empty month's finding joins the others and there are no
         // item rows to mark. The schedule's row does not count among the marks.
         YKYJDeskFound f;
         f.canDeclare = false;
         f.pending = {"待确认"};
         f.schedules = {schedule("减免事项附表", "减免信息", 1)};
         f.schedules[0].passed = false;
         return f;
     },
     {{kDeskFindingItem, "预扣预缴报告表校验不通过。"},
      {kDeskFindingPending, "待确认"},
      {kDeskFindingSchedule, "减免信息数据不正确，请确认。"},
      {kDeskFindingEmpty, "当前月份申报数据未填写！", true, true}},
     false, false, {}},
    {"a check that could not run lets nothing through",
     [] {
         auto f = wagesAndTermination();
         // A failure adds no finding, yet it takes the declarable mark from the root and stops the
         // sending.
         f.failures = {{"检查申报数据", "[x]", "数据库不可用", true}};
         return f;
     },
     {}, false, false, {true, true}},
    {"totals that could not be read are no empty month",
     [] {
         YKYJDeskFound f;
         // The totals are as empty as in the case of the empty month, but a failure is recorded.
         // The finding that nothing was filled in must stay away, since the desk cannot know that.
         f.failures = {{"统计申报数据", "[x]", "数据库不可用", true}};
         return f;
     },
     {}, false, false, {}},
};

TEST(YKYJDesk, FindingsInOrderAndWhatTheyStop) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Desk desk = BuildYKYJDesk(c.arrange());
        // The sizes must agree before the loop indexes both lists. A mismatch ends the whole test
        // here, so the cases after it are not run.
        ASSERT_EQ(desk.findings.size(), c.findings.size());
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(desk.findings[i].code, c.findings[i].code);
            EXPECT_EQ(desk.findings[i].text, c.findings[i].text);
            EXPECT_EQ(desk.findings[i].blocks, c.findings[i].blocks);
            EXPECT_EQ(desk.findings[i].replaces, c.findings[i].replaces);
        }
        EXPECT_EQ(desk.root.declarable, c.rootDeclarable);
        EXPECT_EQ(desk.MaySend(), c.maySend);
        // Schedules are children of the root too; taking the main rows alone keeps their marks out
        // of the comparison.
        std::vector<bool> marks;
        for (const auto& row : desk.root.children)
            if (row.main) marks.push_back(row.declarable);
        EXPECT_EQ(marks, c.itemMarks);
    }
}

TEST(YKYJDesk, RowsCarryTheItemsAmountsThenTheSchedulesWithEntries) {
    auto f = wagesAndTermination();
    f.schedules = {schedule("减免事项附表", "减免信息", 3), schedule("商业健康保险附表", "商业健康保险信息", 0),
                   schedule("捐赠扣除附表", "捐赠扣除附表信息", 0)};
    // The failed check shows up in the row's mark below, while the row itself stays.
    f.schedules[0].passed = false;
    f.schedules[2].shown = true;  // the donations' list holds entries of no payee counted
    const Desk desk = BuildYKYJDesk(f);
    EXPECT_EQ(desk.root.caption, "综合所得预扣预缴表");
    // The sums come from the items alone: 2 + 1 = 3 payees, although the first schedule counts 3
    // more. In the same way the income is 1000.00 + 500.00 = 1500.00 and the balance 20.00 + 5.00
    // = 25.00.
    EXPECT_EQ(desk.root.persons, 3);
    EXPECT_EQ(desk.root.sre, money("1500.00"));
    EXPECT_EQ(desk.root.ljsre, money("3700.00"));
    EXPECT_EQ(desk.root.ynse, money("35.00"));
    EXPECT_EQ(desk.root.ykjse, money("10.00"));
    EXPECT_EQ(desk.root.ybtse, money("25.00"));
    // Two items and two of the three schedules: the insurance has no payees and is not shown, so
    // it gets no row.
    ASSERT_EQ(desk.root.children.size(), 4u);
    const auto& wages = desk.root.children[0];
    EXPECT_EQ(wages.caption, "正常工资薪金所得");
    EXPECT_TRUE(wages.accumulated) << "wages show their accumulated income";
    EXPECT_EQ(wages.ljsre, money("3000.00"));
    const auto& termination = desk.root.children[1];
    EXPECT_EQ(termination.caption, "解除劳动合同一次性补偿金");
    // The compensation's total does carry an accumulated income of 700.00, and the root's sum
    // includes it; the flag just keeps the row from showing it.
    EXPECT_FALSE(termination.accumulated);
    EXPECT_EQ(desk.root.children[2].caption, "减免事项附表");
    EXPECT_FALSE(desk.root.children[2].main);
    EXPECT_FALSE(desk.root.children[2].declarable);
    EXPECT_EQ(desk.root.children[2].persons, 3);
    EXPECT_EQ(desk.root.children[3].caption, "捐赠扣除附表");
}

TEST(YKYJDesk, AMonthToDeclareShowsTheRefusalKeptADeclaredOneItsAnswerAmongTheFindings) {
    auto f = wagesAndTermination();
    f.declareFeedback = "申报表数据有误";
    EXPECT_EQ(BuildYKYJDesk(f).feedback, std::vector<std::string>{"申报表数据有误"});
    // The same text changes its place with this flag alone: before it is the kept feedback, after
    // it a finding, and it must not appear in both.
    f.declared = true;
    const Desk declared = BuildYKYJDesk(f);
    EXPECT_TRUE(declared.feedback.empty());
    ASSERT_EQ(declared.findings.size(), 1u);
    EXPECT_EQ(declared.findings[0].text, "申报表数据有误");
}

TEST(YKYJDesk, ASumPastTheRangeOfMoneyIsToldAndStopsTheReturn) {
    YKYJDeskFound f;
    f.totals[0].sdxm = "0101";
    f.totals[0].persons = 1;
    // Each income fits by itself, but their sum would be 9 past the largest raw value. The desk
    // must report a failure under the totals' action instead of carrying a wrapped sum.
    f.totals[0].currentIncome = Currency::fromRaw(INT64_MAX - 1);
    f.totals[1].sdxm = "0103";
    f.totals[1].persons = 1;
    f.totals[1].currentIncome = Currency::fromRaw(10);
    const Desk desk = BuildYKYJDesk(f);
    ASSERT_EQ(desk.failures.size(), 1u);
    EXPECT_EQ(desk.failures[0].action, "统计申报数据");
    EXPECT_FALSE(desk.root.declarable);
    EXPECT_FALSE(desk.MaySend());
}

}  // namespace desk_cases
}  // namespace qwt::wagetax::test
