// The declaration desk's builder and gates, which every family's desk goes through: the findings
// in the family's order and wording, the rows of items, groups and schedules, a failure that stops
// the send and is never an empty month, and each gate on both sides of its edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declareinfo.h"

namespace qwt::test {
namespace desk_cases {  // named: batched compilation puts other files beside this one

// A family part that hands the builder what a case found.
class FoundPart final : public DeskFamilyPart {
public:
    DeskWording wording;
    // Stays null unless a case sets it, so many cases also run the builder without a record.
    ComPtr<TQWT_DeclareInfo> record;
    bool declared = false;
    DeskRow totals;
    std::vector<DeskItemGroup> items;
    std::vector<std::string> returnProblems, pending;
    std::vector<DeskSchedule> schedules;
    // Left unset, the desk falls back on the answer kept in the record, which the feedback cases
    // at the end rely on.
    std::optional<std::string> answer;
    std::vector<DeskFailure> failures;
    bool changed = false;
    // Makes Items throw, so a case can see what the builder does with an exception from inside a
    // family's part.
    bool itemsThrow = false;

    // Handed out by reference: whatever a case changes in wording before BuildDesk is what the
    // builder reads.
    const DeskWording& Wording() const override { return wording; }
    IQWT_DeclareInfo* Record() override { return record.get(); }
    bool Declared() override { return declared; }
    DeskRow Totals() override { return totals; }
    // The flag is ignored here, as in ReturnProblems and Schedules, so these cases say nothing
    // about which value the builder passes.
    std::vector<DeskItemGroup> Items(bool) override {
        if (itemsThrow) throw std::runtime_error("读取所得项目失败");
        return items;
    }
    std::vector<std::string> ReturnProblems(bool) override { return returnProblems; }
    std::vector<DeskSchedule> Schedules(bool) override { return schedules; }
    std::vector<std::string> PendingInvitations() override { return pending; }
    std::optional<std::string> DeclaredAnswer() override { return answer; }
    std::vector<DeskFailure> Failures() override { return failures; }
    bool RecordsChanged() override { return changed; }
};

Currency money(std::int64_t yuan) { return Currency::fromInt(yuan); }

// The row's declarable flag keeps its default. A case that wants the row refused clears it itself,
// apart from adding problems.
DeskItem Item(const char* caption, std::int32_t persons, std::int64_t sre = 0) {
    DeskItem item;
    item.row.caption = caption;
    item.row.persons = persons;
    item.row.sre = money(sre);
    return item;
}

DeskSchedule Schedule(const char* title, std::int32_t persons, bool passed, std::vector<std::string> problems = {}) {
    DeskSchedule s;
    s.row.caption = title;
    s.row.persons = persons;
    s.row.declarable = passed;
    // Shown follows from the payee count, so a schedule with 0 persons gives no row even when it
    // passed.
    s.shown = persons > 0;
    s.title = title;
    s.problems = std::move(problems);
    return s;
}

// A month with one item of two payees, a failed item, a payee in the wrong state, pending
// invitations and a failed schedule: every section has something to say.
FoundPart Busy() {
    FoundPart p;
    p.totals.caption = "申报表";
    p.totals.persons = 3;
    DeskItemGroup group;
    group.items = {Item("工资", 2), Item("劳务", 1)};
    // The problem sits on the second item and the abnormal payees on the first. The expected texts
    // therefore also pin that findings go item by item, payees of 工资 before the problem of 劳务.
    group.items[1].problems = {"劳务有误"};
    // The two payees take the two wordings: with the flag true the text tells the person's state,
    // 非正常; with false it tells the employment type given in the last field, 雇员.
    group.items[0].abnormal = {{"张三", "居民身份证", "110", true, ""}, {"李四", "护照", "E1", false, "雇员"}};
    p.items = {group};
    p.returnProblems = {"报表校验不通过。"};
    p.pending = {"以下1位纳税人需要同意"};
    p.schedules = {Schedule("减免事项附表", 1, false, {"减免有误"})};
    return p;
}

std::vector<std::string> Texts(const Desk& desk) {
    std::vector<std::string> out;
    for (const auto& f : desk.findings) out.push_back(f.text);
    return out;
}

TEST(DeskBuilder, FindingsComeInTheFamilysOrderAndWording) {
    // Shared by the cases below, which pick from it by index. The list is not in the order of the
    // desk: the builder gives 1, 2, 3 and then 0.
    const std::vector<std::string> items = {
        "劳务有误", "所得项目【工资】存在以下状态异常人员记录：",
        "姓名【张三】证件类型【居民身份证】证件号码【110】：人员状态为：非正常。",
        "姓名【李四】证件类型【护照】证件号码【E1】：任职受雇从业类型为：雇员。"};
    struct Case {
        const char* name;
        void (*word)(DeskWording&);
        std::vector<std::string> expected;
    } cases[] = {
        {"the default order: items, return, pending with its closing line, schedules under a head",
         [](DeskWording&) {},
         {items[1], items[2], items[3], items[0], "报表校验不通过。", "以下1位纳税人需要同意", "申报校验不通过，请核对。",
          "减免事项附表填写校验结果如下：", "减免有误"}},
        {"another order, no closing line, no head, the return's refusal worded",
         [](DeskWording& w) {
             // The default order turned round, so a section that ignored the family's order would
             // show up in the wrong place.
             w.order = {DeskSection::Schedules, DeskSection::Pending, DeskSection::Return, DeskSection::Items};
             w.pendingTail.clear();
             w.scheduleHead.clear();
             // The %s takes the caption of the totals, here 申报表. The sentence comes after the
             // return's own problems; with the default wording no such line is expected.
             w.returnRefused = "%s不可申报，请填写完整。";
         },
         {"减免有误", "以下1位纳税人需要同意", "报表校验不通过。", "申报表不可申报，请填写完整。", items[1], items[2],
          items[3], items[0]}},
        {"a section left out of the order is not told",
         [](DeskWording& w) { w.order = {DeskSection::Return}; },
         {"报表校验不通过。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FoundPart part = Busy();
        // Changes only this round's own part, so no wording carries over to the next case.
        c.word(part.wording);
        const Desk desk = BuildDesk(part, "[test]");
        EXPECT_EQ(Texts(desk), c.expected);
        // Holds for the last case too: leaving a section out of the order hides its texts but does
        // not lift the refusal.
        EXPECT_FALSE(desk.root.declarable);
        EXPECT_FALSE(desk.MaySend());
    }
}

TEST(DeskBuilder, EachCheckStopsTheReturnAndAMonthThatPassesMayGo) {
    struct Case {
        const char* name;
        void (*arrange)(FoundPart&);
        // The two can differ: the root row may be declarable while a finding still stops the send.
        // A refusal can also come with no code at all, as when only a row's own flag is cleared.
        bool declarable, maySend;
        std::vector<std::string> codes;
    } cases[] = {
        {"everything passes", [](FoundPart&) {}, true, true, {}},
        {"an item's own check", [](FoundPart& p) { p.items[0].items[0].problems = {"x"}; }, false, false, {kDeskFindingItem}},
        {"an item's row refused by its own check", [](FoundPart& p) { p.items[0].items[0].row.declarable = false; },
         false, false, {}},
        {"a refused item without payees is no row but its finding stops",
         [](FoundPart& p) {
             // An item with 0 persons is dropped from the rows, so its problem can stop the return
             // only through the finding.
             p.items[0].items.push_back(Item("稿酬", 0));
             p.items[0].items.back().problems = {"稿酬有误"};
         },
         false, false, {kDeskFindingItem}},
        {"the payees' states could not be read", [](FoundPart& p) { p.items[0].items[0].payeeQueryFailed = true; }, false,
         false, {kDeskFindingPayees}},
        {"invitations pending", [](FoundPart& p) { p.pending = {"待确认"}; }, false, false,
         {kDeskFindingPending, kDeskFindingPending}},
        {"no payees in the return", [](FoundPart& p) { p.totals.persons = 0; }, false, false, {}},
        {"no item with payees", [](FoundPart& p) { p.items[0].items[0].row.persons = 0; }, false, false,
         {kDeskFindingEmpty}},
        {"a schedule fails", [](FoundPart& p) { p.schedules = {Schedule("附表", 1, false, {"附表有误"})}; }, false,
         false, {kDeskFindingSchedule, kDeskFindingSchedule}},
        {"a schedule fails, the family marks only the schedule",
         [](FoundPart& p) {
             // With this off, the failed schedule leaves the root row declarable, yet its findings
             // still stop the send: declarable is true and maySend false. Two codes come from one
             // problem, since the head line counts as a finding of its own.
             p.wording.schedulesStopReturn = false;
             p.schedules = {Schedule("附表", 1, false, {"附表有误"})};
         },
         true, false, {kDeskFindingSchedule, kDeskFindingSchedule}},
        {"a declared month runs no item check and shows its answer, which stops nothing",
         [](FoundPart& p) {
             // The problem and the invitation set below would each stop an undeclared month. Here
             // neither leaves a finding, and only the answer is told.
             p.declared = true;
             p.items[0].items[0].problems = {"x"};
             p.pending = {"待确认"};
             p.answer = "申报成功";
             p.wording.order.insert(p.wording.order.begin(), DeskSection::Answer);
         },
         true, true, {kDeskFindingFeedback}},
        {"records changed after the calculation",
         [](FoundPart& p) {
             p.record = makeCom<TQWT_DeclareInfo>();
             p.changed = true;
         },
         false, false, {kDeskFindingStale}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FoundPart part;
        part.totals.persons = 2;
        // The base every case starts from passes: one item of two payees in a group without a
        // caption, matching the total of 2. Each case then breaks one thing, so the result can be
        // put down to it.
        part.items = {{"", "", {Item("工资", 2)}, false}};
        c.arrange(part);
        const Desk desk = BuildDesk(part, "[test]");
        EXPECT_EQ(desk.root.declarable, c.declarable);
        EXPECT_EQ(desk.MaySend(), c.maySend);
        std::vector<std::string> codes;
        for (const auto& f : desk.findings) codes.push_back(f.code);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(DeskBuilder, ItemsStandAloneOrInTheirGroupAndTheSchedulesFollow) {
    FoundPart part;
    // Makes the root's amount the sum of its rows, which the check for 170 below depends on.
    part.wording.sumsRows = true;
    part.wording.schedulesStopReturn = false;
    part.totals.persons = 6;
    DeskItemGroup flat{"", "", {Item("利息", 1, 10)}, false};
    DeskItemGroup two{"财产转让", "g2", {Item("股权", 1, 100), Item("房屋", 0), Item("其他", 2, 50)}, false};
    // 转租 has no payees and drops out, which leaves one item. As the group is not marked to be
    // kept, 租赁 stands in the list itself and the caption 财产租赁 disappears.
    DeskItemGroup one{"财产租赁", "g3", {Item("租赁", 1, 7), Item("转租", 0)}, false};
    // The closing true keeps the group although it has a single item, so the row is 偶然所得 with 中奖
    // under it.
    DeskItemGroup kept{"偶然所得", "g4", {Item("中奖", 1, 3)}, true};
    // One refused item has to reach two levels up: its group and the root. Both schedules pass, so
    // the root's refusal comes from here.
    two.items[0].row.declarable = false;
    two.items[0].row.problems = "股权有误\r\n";
    part.items = {flat, two, one, kept};
    // The first has no payees and is not shown; the second follows after all the item rows and is
    // not a main row.
    part.schedules = {Schedule("减免事项附表", 0, true), Schedule("捐赠扣除附表", 2, true)};
    const Desk desk = BuildDesk(part, "[test]");
    std::vector<std::string> rows;
    for (const auto& row : desk.root.children) rows.push_back(row.caption + (row.main ? "" : "(附表)"));
    EXPECT_EQ(rows, (std::vector<std::string>{"利息", "财产转让", "租赁", "偶然所得", "捐赠扣除附表(附表)"}));
    const DeskRow& group = desk.root.children[1];
    ASSERT_EQ(group.children.size(), 2u) << "an item without payees is no row";
    // 100 for 股权 and 50 for 其他; 房屋 has no payees and no amount.
    EXPECT_EQ(group.sre, money(150));
    EXPECT_FALSE(group.declarable) << "a group is declarable when all its items are";
    EXPECT_EQ(desk.root.problems, "股权有误\r\n");
    EXPECT_EQ(desk.root.children[3].children.size(), 1u) << "a group kept with one item";
    // 10 + 150 + 7 + 3 over the four main rows. A group counts once, through its own sum, not
    // again through its children.
    EXPECT_EQ(desk.root.sre, money(170));
    EXPECT_FALSE(desk.root.declarable);
}

TEST(DeskBuilder, ASumPastTheRangeOfMoneyStopsTheReturn) {
    FoundPart part;
    part.wording.sumsRows = true;
    part.totals.persons = 2;
    part.items = {{"", "", {Item("工资", 1), Item("劳务", 1)}, false}};
    // fromRaw sets the stored 64-bit count directly, unlike money(). INT64_MAX - 1 still fits by
    // itself; adding the 10 of the second item goes 9 past the limit.
    part.items[0].items[0].row.sre = Currency::fromRaw(INT64_MAX - 1);
    part.items[0].items[1].row.sre = Currency::fromRaw(10);
    const Desk desk = BuildDesk(part, "[test]");
    // An assertion that ends the test, since the next lines index into failures.
    ASSERT_EQ(desk.failures.size(), 1u);
    EXPECT_EQ(desk.failures[0].action, "统计申报数据");
    EXPECT_TRUE(desk.failures[0].stops);
    EXPECT_FALSE(desk.MaySend());
}

TEST(DeskBuilder, WhatFailsIsAFailureThatStopsTheSendNeverAnEmptyMonth) {
    struct Case {
        const char* name;
        void (*arrange)(FoundPart&);
        std::size_t failures;
        bool maySend;
        bool empty;  // the empty month's finding is there
    } cases[] = {
        {"the family's part throws", [](FoundPart& p) { p.itemsThrow = true; }, 1, false, false},
        {"a check that could not run",
         [](FoundPart& p) {
             // With no items and a check that could not run, the month only looks empty. The
             // failure must be told instead of the empty month's finding, because nobody knows
             // what the check would have found.
             p.items.clear();
             p.failures = {{"统计申报数据", "[x]", "读取失败", true}};
         },
         1, false, false},
        {"something read without: told, it stops nothing", [](FoundPart& p) { p.failures = {{"查询附表", "[x]", "无", false}}; },
         1, true, false},
        {"a month that is empty", [](FoundPart& p) { p.items.clear(); }, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FoundPart part;
        part.totals.persons = 1;
        part.items = {{"", "", {Item("工资", 1)}, false}};
        c.arrange(part);
        Desk desk;
        // The desk is declared outside the macro so that it can be used after it. An exception
        // from the part must come back as a failure in the desk, not leave BuildDesk.
        ASSERT_NO_THROW(desk = BuildDesk(part, "[test]"));
        EXPECT_EQ(desk.failures.size(), c.failures);
        EXPECT_EQ(desk.MaySend(), c.maySend);
        bool empty = false;
        for (const auto& f : desk.findings) empty = empty || f.code == kDeskFindingEmpty;
        EXPECT_EQ(empty, c.empty);
        if (c.failures > 0) {
            const auto refusal = DeskSendRefusal(desk, nullptr);
            // Checked only where the send is stopped. A failure that stops nothing is listed in
            // the desk but need not give a refusal.
            if (!c.maySend) EXPECT_NE(refusal.value_or("").find("失败："), std::string::npos);
        }
    }
    // A desk made without any part, for when building cannot even start. Its refusal is worded as
    // the action, 失败： and the message, the same pattern as for failures met while building.
    const Desk failed = FailedDesk("申报表", "[x]", "接口不可用");
    EXPECT_FALSE(failed.MaySend());
    EXPECT_EQ(DeskSendRefusal(failed, nullptr).value_or(""), "检查申报数据失败：接口不可用");
}

// A record in the state of its flags.
struct Flags {
    // The cases fill these by position, so changing the order here would silently change the
    // meaning of every table below.
    std::int32_t sbbz, sbfkbz, zfbz, kkfkbz, sybz;
};
ComPtr<TQWT_DeclareInfo> Record(const Flags& f) {
    auto r = makeCom<TQWT_DeclareInfo>();
    r->SetSBBZ(f.sbbz);
    r->SetSBFKBZ(f.sbfkbz);
    r->SetZFBZ(f.zfbz);
    r->SetKKFKBZ(f.kkfkbz);
    r->SetSYBZ(f.sybz);
    // One payee by default, so that a gate which asks for payees is not shut for that reason; the
    // cases about payees set their own count.
    r->SetSBRS(1);
    return r;
}

// Each row differs from an offered one in a flag or two. In the table, the refresh needs sybz 1
// and takes kkfkbz 0 or 6; the offer after the send needs kkfkbz 0 and does not mind sybz. Any
// zfbz other than -2 shuts both.
TEST(DeskGates, PaymentOffersFollowTheStateCodesOnBothSides) {
    struct Case {
        const char* name;
        Flags flags;
        bool refresh, afterSend;
    } cases[] = {
        {"accepted, to pay, cloud", {2, 3, -2, 0, 1}, true, true},
        {"accepted, unclear, cloud", {2, 3, -2, 6, 1}, true, false},
        {"accepted, to pay, agreement", {2, 3, -2, 0, 0}, false, true},
        {"accepted, paid", {2, 3, -2, 1, 1}, false, false},
        {"accepted, being processed", {2, 3, -2, 5, 1}, false, false},
        {"invalidation under way", {2, 3, 2, 0, 1}, false, false},
        {"invalidation refused", {2, 3, 0, 0, 1}, false, false},
        {"invalidated", {2, 3, 1, 0, 1}, false, false},
        {"refused", {2, 4, -2, 0, 1}, false, false},
        {"being processed", {2, 5, -2, 0, 1}, false, false},
        {"back to be declared", {1, 3, -2, 0, 1}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Record(c.flags);
        std::string state;
        // Read only to name the state in the message when an expectation fails.
        r->GetStatusText(state);
        EXPECT_EQ(DeskOffersPaymentRefresh(r.get()), c.refresh) << state;
        EXPECT_EQ(DeskOffersPaymentAfterSend(r.get()), c.afterSend) << state;
    }
    EXPECT_FALSE(DeskOffersPaymentRefresh(nullptr));
    EXPECT_FALSE(DeskOffersPaymentAfterSend(nullptr));
}

TEST(DeskGates, TheFeedbackIsFetchedByItselfAfterAugust2019WhenTheRecordAllowsIt) {
    struct Case {
        const char* month;
        Flags flags;
        bool fetched;
    } cases[] = {
        {"201909", {2, 0, -2, 0, 0}, true},   // declared, no answer yet
        {"201908", {2, 0, -2, 0, 0}, false},  // the last month not handled here
        {"202401", {0, 0, -2, 0, 0}, false},  // not declared: nothing to fetch
        {"202401", {2, 3, -2, 1, 0}, false},  // accepted and paid: nothing more to fetch
        {"202401", {2, 3, -2, 0, 0}, true},   // accepted, the payment to come
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        // The temporary record lives until the call has returned, so the raw pointer is good for
        // the call and must not be kept.
        EXPECT_EQ(DeskFetchesFeedbackItself(Record(c.flags).get(), c.month), c.fetched);
    }
    EXPECT_FALSE(DeskFetchesFeedbackItself(nullptr, "202401"));
}

TEST(DeskGates, TheDeskShowsTheAnswerTheRecordKeepsByDefault) {
    struct Case {
        const char* name;
        Flags flags;
        bool declared;
        std::vector<std::string> feedback;
    } cases[] = {
        {"declared, the payment answered", {2, 3, -2, 1, 0}, true, {"缴款反馈"}},
        {"declared, the declaration answered", {2, 3, -2, 0, 0}, true, {"申报反馈"}},
        {"declared, the answer still to come", {2, 5, -2, 0, 0}, true, {}},
        {"refused and back to be declared", {1, 4, -2, 0, 0}, false, {"申报反馈"}},
        {"never sent", {0, 0, -2, 0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FoundPart part;
        part.totals.persons = 1;
        part.items = {{"", "", {Item("工资", 1)}, false}};
        part.record = Record(c.flags);
        // Both answers are set in every case, so the flags alone decide which is shown. A payment
        // answer takes the place of the declaration's, and a record with neither answered shows
        // nothing although the texts are there.
        part.record->SetSBFKXX("申报反馈");
        part.record->SetKKFKXX("缴款反馈");
        // Set apart from the record's flags: a refused return is no longer declared but still
        // shows why it was refused.
        part.declared = c.declared;
        EXPECT_EQ(BuildDesk(part, "[test]").feedback, c.feedback);
    }
}

TEST(DeskGates, TheExportOfAnAcceptedReturnGoesAsItStandsAnotherNeedsPayeesAndChecks) {
    auto pass = [] { return true; };
    auto fail = [] { return false; };
    auto accepted = Record({2, 3, -2, 0, 0});
    auto open = Record({0, 0, -2, 0, 0});
    // The accepted return is exported even though its check fails; the open one below needs both a
    // passing check and at least one payee.
    EXPECT_TRUE(DeskExportAllowed(accepted.get(), fail));
    EXPECT_TRUE(DeskExportAllowed(open.get(), pass));
    EXPECT_FALSE(DeskExportAllowed(open.get(), fail));
    open->SetSBRS(0);
    EXPECT_FALSE(DeskExportAllowed(open.get(), pass));
    EXPECT_FALSE(DeskExportAllowed(nullptr, pass));
}

TEST(DeskGates, TheSendRefusalSaysWhatStopsIt) {
    auto record = Record({0, 0, -2, 0, 0});
    Desk desk;
    desk.root.persons = 1;
    EXPECT_FALSE(DeskSendRefusal(desk, record.get()).has_value());
    // The third field says whether the finding stops the send. Left out, as for 问题乙 below, it
    // does.
    desk.findings.push_back({kDeskFindingItem, "问题甲", false});
    EXPECT_FALSE(DeskSendRefusal(desk, record.get()).has_value()) << "a question stops nothing";
    desk.findings.push_back({kDeskFindingItem, "问题乙"});
    desk.failures.push_back({"查询", "[x]", "断开", true});
    // Failures come first, then the findings that stop, joined by a line break; 问题甲 is left out
    // because it is only a question.
    EXPECT_EQ(DeskSendRefusal(desk, record.get()).value_or(""), "查询失败：断开\r\n问题乙");
    Desk failing;
    failing.root.persons = 1;
    failing.failures.push_back({"查询", "[x]", "断开", false});
    EXPECT_TRUE(failing.MaySend()) << "a failure that stops nothing";
    failing.failures[0].stops = true;
    EXPECT_FALSE(failing.MaySend());
    Desk empty;
    // Refused with no finding or failure to quote, so the text falls back on the record: 0 payees
    // asks to fill in the return, 2 payees says the checks did not pass.
    empty.root.declarable = false;
    record->SetSBRS(0);
    EXPECT_EQ(DeskSendRefusal(empty, record.get()).value_or(""), "还未填写报表，请填写后再申报。");
    record->SetSBRS(2);
    EXPECT_EQ(DeskSendRefusal(empty, record.get()).value_or(""), "申报校验不通过，请核对。");
}

}  // namespace desk_cases
}  // namespace qwt::test
