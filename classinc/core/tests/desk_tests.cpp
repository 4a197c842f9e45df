// The classified-income declaration desk: its rows, findings and gates over what the managers
// hold, and the state rules of the desk's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classinc/core/records/declareinfo.h"
#include "classinc/core/declare/desk.h"
#include "kernel/bo/declare/desk.h"

namespace qwt::classinc::test {
namespace {

// Builds the desk in memory from hand-made rows, categories, schedules and invitations, and checks
// what it shows and what it permits. Found data goes through FLSDDeskPart into the kernel's
// BuildDesk, which yields a tree of rows, a list of findings, the failures and the kept answers;
// sending and exporting are then judged on that result. The command and payment rules need no
// desk: they read a record's flags directly. No database is used, so each case carries its whole
// input in its table row.
DeskRow Row(const char* caption, std::int32_t persons, bool declarable = true, const char* problems = "",
            std::int64_t sre = 0) {
    DeskRow row;
    row.caption = caption;
    row.persons = persons;
    row.declarable = declarable;
    row.problems = problems;
    row.sre = Currency::fromInt(sre);
    // Integer division: 100 gives 20 and 30 gives 6, while anything below 5 gives 0. Tax totals in
    // the tests follow from this fifth.
    row.ynse = Currency::fromInt(sre / 5);
    return row;
}

// The count is passed apart from the rows; the cases here keep it equal to the number of rows
// given, including those without payees.
FLSDDeskCategory Category(const char* caption, int count, std::vector<DeskRow> reports) {
    return {caption, count, std::move(reports)};
}

// Keeps the order of the findings, which the tests compare as well as the texts.
std::vector<std::string> Texts(const Desk& desk) {
    std::vector<std::string> out;
    for (const auto& f : desk.findings) out.push_back(f.text);
    return out;
}

// Rows that are not main get a suffix, so one comparison checks order, caption and whether a row
// stands as an item or as a schedule.
std::vector<std::string> Captions(const std::vector<DeskRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.caption + (r.main ? "" : "(附表)"));
    return out;
}

// A record of the month 202401 in the state given by its flags.
struct Flags {
    // sybz comes last with a default, so cases that do not depend on it can leave it out.
    std::int32_t sblx, sbbz, sbfkbz, zfbz, kkfkbz, sybz = 0;
};
ComPtr<TQWT_FLSD_DeclareInfo> Record(const Flags& f) {
    auto r = makeCom<TQWT_FLSD_DeclareInfo>();
    r->SetSDYF("202401");
    r->SetSBLX(f.sblx);
    r->SetSBBZ(f.sbbz);
    r->SetSBFKBZ(f.sbfkbz);
    r->SetZFBZ(f.zfbz);
    r->SetKKFKBZ(f.kkfkbz);
    r->SetSYBZ(f.sybz);
    return r;
}

// The classified-income desk: the kernel's builder over the family's part.
Desk BuildFLSDDesk(FLSDDeskFound found) {
    // A null record means no kept answers; a test that needs them builds the part itself. The data
    // is taken by value and moved on, so a caller's case stays intact.
    FLSDDeskPart part(std::move(found), nullptr);
    return BuildDesk(part, "[test]");
}

// Stands among the findings of every case in the first table that may not be sent, and of none
// that may.
constexpr const char* kRootRefused = "一般分类所得不可申报，请填写完整。";
constexpr const char* kEmptyMonth = "当前月份申报数据未填写！";
constexpr const char* kInvitation = "姓名【张三】证件类型【居民身份证】证件号码【110101199003070011】状态为：待确认。";

// Checks the tree and the send gate together: which rows survive, how their income adds up, and
// which findings appear in which order.
TEST(FLSDDesk, RowsAndFindingsFollowTheMonthsItemsSchedulesAndInvitations) {
    struct Case {
        const char* name;
        // Filled by position: payees in the return, categories, schedules, pending invitations,
        // failures. Trailing parts may be left out and are then empty.
        FLSDDeskFound found;
        bool maySend;
        // Order matters: the empty month or an invitation comes first, then the refusal of the
        // return, then those of the schedules.
        std::vector<std::string> findings;
        std::vector<std::string> rows;  // the root's children in order
        std::int64_t sre;
    };
    // Items and schedules are dropped by different rules. An item without payees vanishes even
    // when declarable, as one of the three transfers with 2, 0 and 3 payees does. A schedule
    // without entries vanishes only when complete; an incomplete one stays visible so that its
    // finding has a row to point to.
    const Case cases[] = {
        {"one item filled, schedules complete and empty",
         {3, {Category("利息股息红利所得", 1, {Row("利息股息红利所得", 3, true, "", 1000)})},
          {Row("减免事项附表", 0), Row("捐赠扣除附表", 0)}},
         true, {}, {"利息股息红利所得"}, 1000},
        {"no payees in the return: the empty month heads the findings",
         {0, {}, {Row("减免事项附表", 0)}}, false, {kEmptyMonth, kRootRefused}, {}, 0},
        // The month is empty by the return's payees, not by the items shown.
        {"one payee in the return and no item shown: refused, but no empty month",
         {1, {Category("偶然所得", 1, {Row("偶然所得", 0)})}, {}}, false, {kRootRefused}, {}, 0},
        {"an item shown but no payees in the return: the empty month",
         {0, {Category("偶然所得", 1, {Row("偶然所得", 1, true, "", 10)})}, {}},
         false, {kEmptyMonth, kRootRefused}, {"偶然所得"}, 10},
        {"an invitation still to be confirmed heads the findings",
         {3, {Category("利息股息红利所得", 1, {Row("利息股息红利所得", 3, true, "", 1000)})}, {}, {kInvitation}},
         false, {kInvitation, kRootRefused}, {"利息股息红利所得"}, 1000},
        {"an item's own check fails",
         {2, {Category("财产租赁所得", 1, {Row("财产租赁所得", 2, false, "租赁期不全\r\n", 400)})}, {}},
         false, {kRootRefused}, {"财产租赁所得"}, 400},
        {"a single item without payees is no row",
         {2, {Category("偶然所得", 1, {Row("偶然所得", 0)}),
              Category("财产租赁所得", 1, {Row("财产租赁所得", 2, true, "", 400)})}, {}},
         true, {}, {"财产租赁所得"}, 400},
        {"a category of several items is a group of those with payees",
         {5, {Category("财产转让所得", 3, {Row("股权转让", 2, true, "", 100), Row("房屋转让", 0),
                                           Row("其他财产转让", 3, true, "", 50)})}, {}},
         true, {}, {"财产转让所得"}, 150},
        {"an incomplete schedule is shown even when empty, its finding after the return's",
         {0, {}, {Row("减免事项附表", 0, false, "待完善"), Row("股权转让附表", 2)}},
         false, {kEmptyMonth, kRootRefused, "减免事项附表不可申报，请填写完整。"},
         {"减免事项附表(附表)", "股权转让附表(附表)"}, 0},
        {"a complete schedule with entries is shown and lets the send go",
         {1, {Category("偶然所得", 1, {Row("偶然所得", 1, true, "", 10)})}, {Row("捐赠扣除附表", 1)}},
         true, {}, {"偶然所得", "捐赠扣除附表(附表)"}, 10},
    };
    for (const auto& c : cases) {
        const Desk desk = BuildFLSDDesk(c.found);
        EXPECT_EQ(desk.MaySend(), c.maySend) << c.name;
        EXPECT_EQ(Texts(desk), c.findings) << c.name;
        // The page tells the empty month by its kind, alone in its check log.
        for (const auto& f : desk.findings)
            EXPECT_EQ(f.code == kDeskFindingEmpty, f.text == kEmptyMonth) << c.name;
        // Only the root's direct children are listed, so a category of several items appears as
        // one caption, its items staying below it.
        EXPECT_EQ(Captions(desk.root.children), c.rows) << c.name;
        // The root adds up through groups: transfers of 100 and 50 inside one category give 150 at
        // the top.
        EXPECT_EQ(desk.root.sre, Currency::fromInt(c.sre)) << c.name;
        EXPECT_EQ(desk.root.caption, kFLSDDeskRootCaption);
        EXPECT_EQ(desk.root.code, kFLSDDeskRootCode);
    }
}

// The invitations are findings of their own kind, which the page tells in its check log; ones
// that could not be asked for are a failure that stops the send, not a month with nobody pending.
TEST(FLSDDesk, InvitationsAreFindingsOfTheirKindAndOnesNotAskedForStopTheSend) {
    // The same sound item serves every case, so whatever stops the send comes from the invitations
    // or the failure.
    const FLSDDeskCategory items = Category("偶然所得", 1, {Row("偶然所得", 2, true, "", 10)});
    // Two pending lines give three codes, the third being the refusal of the return itself. A
    // failed query gives no finding at all and one failure, yet stops the send just the same, so
    // findings alone do not tell whether sending is allowed.
    const struct {
        const char* name;
        std::vector<std::string> pending;
        std::vector<DeskFailure> failures;
        std::vector<std::string> codes;
        std::size_t failed;
    } cases[] = {
        {"none pending", {}, {}, {}, 0},
        {"two lines pending", {"以下1位纳税人需要同意", kInvitation}, {},
         {kDeskFindingPending, kDeskFindingPending, kDeskFindingItem}, 0},
        {"not asked for", {}, {{"查询确认邀请", "[test]", "服务器繁忙。", true}}, {}, 1},
    };
    for (const auto& c : cases) {
        FLSDDeskFound found{2, {items}, {}, c.pending, c.failures};
        const Desk desk = BuildFLSDDesk(found);
        std::vector<std::string> codes;
        for (const auto& f : desk.findings) codes.push_back(f.code);
        EXPECT_EQ(codes, c.codes) << c.name;
        // Must stop this test on a mismatch, since the next line reads the first failure.
        ASSERT_EQ(desk.failures.size(), c.failed) << c.name;
        if (c.failed) EXPECT_EQ(desk.failures[0].action, "查询确认邀请") << c.name;
        EXPECT_EQ(desk.MaySend(), c.pending.empty() && c.failures.empty()) << c.name;
    }
}

// One failing item of two is enough to make the group undeclarable, and its problem text must
// reach the root unchanged.
TEST(FLSDDesk, AGroupSumsItsItemsAndCarriesTheirProblemsUpToTheReturn) {
    FLSDDeskFound found{4,
                        {Category("财产转让所得", 2,
                                  {Row("股权转让", 1, false, "A有误\r\n", 100), Row("房屋转让", 3, true, "", 30)})},
                        {},
                        {}};
    const Desk desk = BuildFLSDDesk(found);
    // Asserted before the first child is taken by reference below.
    ASSERT_EQ(desk.root.children.size(), 1u);
    const DeskRow& group = desk.root.children[0];
    EXPECT_EQ(Captions(group.children), (std::vector<std::string>{"股权转让", "房屋转让"}));
    EXPECT_FALSE(group.declarable);
    EXPECT_EQ(group.sre, Currency::fromInt(130));
    // The group adds its items' tax, 20 + 6, which also equals a fifth of the 130 income.
    EXPECT_EQ(group.ynse, Currency::fromInt(26));
    EXPECT_EQ(desk.root.problems, "A有误\r\n");
    // The flag is true for the root and false for the rows under it.
    EXPECT_EQ(DeskDeclarableText(desk.root, true), "否");
    EXPECT_EQ(DeskDeclarableText(group, false), "否");
    EXPECT_EQ(DeskDeclarableText(group.children[1], false), "是");
    // Without payees the text is neither yes nor no, even though the row is marked declarable.
    EXPECT_EQ(DeskDeclarableText(Row("x", 0), false), "--");
    EXPECT_FALSE(FLSDDeskRowsPass(desk, false)) << "an item failing its check stops the export";
}

// The export has a looser gate than the send: it looks at the rows' own checks, and at pending
// invitations only when the return has no items.
TEST(FLSDDesk, TheExportNeedsEveryRowToPassItsOwnCheck) {
    struct Case {
        const char* name;
        FLSDDeskFound found;
        // Given to the check separately from the desk; in each case it agrees with whether
        // invitations are in the found data.
        bool pending;
        bool pass;
    };
    // The last two cases differ in the invitation alone: an empty return passes without one and
    // fails with one.
    const Case cases[] = {
        {"items and schedules pass", {2, {Category("偶然所得", 1, {Row("偶然所得", 2)})}, {Row("捐赠扣除附表", 1)}},
         false, true},
        {"a schedule shown fails", {2, {Category("偶然所得", 1, {Row("偶然所得", 2)})}, {Row("减免事项附表", 0, false)}},
         false, false},
        // Invitations stop the send, not the export of a return with items.
        {"invitations pending, items pass", {2, {Category("偶然所得", 1, {Row("偶然所得", 2)})}, {}, {kInvitation}}, true, true},
        {"no items, nothing pending", {0, {}, {}}, false, true},
        {"no items, invitations pending", {0, {}, {}, {kInvitation}}, true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FLSDDeskRowsPass(BuildFLSDDesk(c.found), c.pending), c.pass) << c.name;
}

// An answer is shown under its own month line, so two kept answers give two entries, each complete
// by itself.
TEST(FLSDDesk, TheAnswersKeptAreShownEachAfterTheLineNamingTheMonth) {
    auto record = Record({0, 2, 3, -2, 0});
    FLSDDeskFound found{1, {Category("偶然所得", 1, {Row("偶然所得", 1)})}, {}};
    {
        // The found data is copied here because the second part below is built from it again.
        FLSDDeskPart part(found, record);
        EXPECT_TRUE(BuildDesk(part, "[test]").feedback.empty()) << "nothing kept, nothing shown";
    }
    // The texts are set after the first desk was built; a new part and a new desk are made to show
    // them.
    record->SetSBFKXX("申报成功。");
    record->SetKKFKXX("缴款状态更新成功。");
    FLSDDeskPart part(found, record);
    // The declaration's answer comes before the payment's, and 202401 is written out as year and
    // month.
    EXPECT_EQ(BuildDesk(part, "[test]").feedback,
              (std::vector<std::string>{"所得月份：2024年01月\r\n申报成功。", "所得月份：2024年01月\r\n缴款状态更新成功。"}));
}

// The table pairs states that differ in one value, so that each rule is seen both allowing and
// refusing.
TEST(FLSDDesk, CommandsAreRefusedByTheRecordsStateAndMonth) {
    using A = TDeclareAction;
    struct Case {
        const char* name;
        std::int32_t sblx, sbbz, sbfkbz, zfbz, kkfkbz;
        // The month the desk stands on. The record's own month is fixed at 202401, so 202402 means
        // a record of another month.
        const char* month;
        A command;
        const char* refusal;  // empty: allowed
    };
    // With SBBZ 2 and SBFKBZ 3, KKFKBZ 0 and 3 permit invalidation while 1 refuses it; a ZFBZ of
    // -1 refuses it too. Amending is still allowed once paid, but not with ZFBZ 2 or with SBFKBZ 4
    // or 5. Revoking needs SBLX 1 and the same month. Sending passes even for another month, as
    // this function holds no rule for it.
    const Case cases[] = {
        {"accepted, to be paid: invalidate", 0, 2, 3, -2, 0, "202401", A::daCancel, ""},
        {"accepted, nothing to pay: invalidate", 0, 2, 3, -2, 3, "202401", A::daCancel, ""},
        {"accepted and paid: no invalidation", 0, 2, 3, -2, 1, "202401", A::daCancel, "当前申报状态不能作废申报。"},
        {"another month: no invalidation", 0, 2, 3, -2, 0, "202402", A::daCancel, "当前申报状态不能作废申报。"},
        {"being invalidated: no invalidation", 0, 2, 3, -1, 0, "202401", A::daCancel, "当前申报状态不能作废申报。"},
        {"accepted and paid: amend", 0, 2, 3, -2, 1, "202401", A::daStartAmend, ""},
        {"invalidated: no amendment", 0, 2, 3, 2, 0, "202401", A::daStartAmend, "当前申报状态不能更正申报。"},
        {"waiting for feedback: no amendment", 0, 2, 5, -2, 0, "202401", A::daStartAmend, "当前申报状态不能更正申报。"},
        {"refused: no amendment", 0, 2, 4, -2, 0, "202401", A::daStartAmend, "当前申报状态不能更正申报。"},
        {"amendment not sent: revoke", 1, 1, 0, -2, 0, "202401", A::daRevokeAmend, ""},
        {"normal return not sent: no revoke", 0, 1, 0, -2, 0, "202401", A::daRevokeAmend, "当前申报状态不能撤销更正。"},
        {"amendment of another month: no revoke", 1, 1, 0, -2, 0, "202402", A::daRevokeAmend, "当前申报状态不能撤销更正。"},
        {"send: no state rule of its own", 0, 1, 0, -2, 0, "202402", A::daDeclare, ""},
    };
    for (const auto& c : cases) {
        auto r = Record({c.sblx, c.sbbz, c.sbfkbz, c.zfbz, c.kkfkbz});
        // No value means allowed, and value_or turns that into the empty text used in the table.
        const auto refusal = DeskCommandRefusal(c.command, r.get(), c.month);
        EXPECT_EQ(refusal.value_or(""), c.refusal) << c.name;
    }
    // Without a record there is nothing to amend, and the answer is the same refusal as for a
    // wrong state.
    EXPECT_EQ(DeskCommandRefusal(TDeclareAction::daStartAmend, nullptr, "202401").value_or(""), "当前申报状态不能更正申报。");
}

// Three conditions must meet: SYBZ 1, an accepted return with SBFKBZ 3, and KKFKBZ 0 or 6. Each
// case that is not offered breaks one of them.
TEST(FLSDDesk, ThePaymentStateIsOfferedAgainForACloudReturnToBePaidOrUnknown) {
    struct Case {
        const char* name;
        std::int32_t sybz, sbbz, sbfkbz, kkfkbz;
        bool offered;
    };
    const Case cases[] = {
        {"cloud, to be paid", 1, 2, 3, 0, true},
        {"cloud, payment state unknown", 1, 2, 3, 6, true},
        {"cloud, paid", 1, 2, 3, 1, false},
        {"cloud, waiting for feedback", 1, 2, 5, 0, false},
        {"other channel, to be paid", 0, 2, 3, 0, false},
    };
    for (const auto& c : cases) {
        // SBLX 0 and ZFBZ -2 are held fixed, as the table varies only the channel, the feedback
        // and the payment state.
        auto r = Record({0, c.sbbz, c.sbfkbz, -2, c.kkfkbz, c.sybz});
        EXPECT_EQ(DeskOffersPaymentRefresh(r.get()), c.offered) << c.name;
    }
    EXPECT_FALSE(DeskOffersPaymentRefresh(nullptr));
}

}  // namespace
}  // namespace qwt::classinc::test
