// The check run before declaring: the JSON object of the failing checks in the run's order, the
// item checks (uncalculated records, unreported payees, abnormal payees, employment types that do
// not fit labour), the wage identifiers, the payees never registered and the correction that may
// add no payee.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/support/checks.h"
#include "testing/support/progress.h"
#include "wagetax/core/declare/precheck.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/wagewyid.h"
#include "wagetax/core/tests/category_slots.h"
#include "wagetax/core/tests/declare/precheck_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::logText;
using qwt::testsupport::RecordingProgressView;

namespace precheck_cases {  // named: batched compilation puts other files beside this one

constexpr const char* kWage = "QWT_YKYJ_GZXJB";
// This table holds labour, royalties and franchise income together; the item code of the row tells
// them apart.
constexpr const char* kFee = "QWT_YKYJ_FGZXJB";

// Adds two ways to question the checks: a single check on a checker of its own, whose message is
// read from that checker, or the whole run through the manager, whose answer is a JSON object.
class PreCheckTest : public DeclareCheckTest {
protected:
    ComPtr<TYKYJDeclareDataChecker> checker() { return makeCom<TYKYJDeclareDataChecker>(manager_.get()); }
    // Meant for a checker that has already run a check, since the error information is used
    // without asking whether there is any.
    static std::string message(TYKYJDeclareDataChecker* c, std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> e;
        c->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        if (code) *code = e->GetErrorCode();
        return text;
    }
    // The check run's object, members in order.
    nlohmann::ordered_json run(bool expected) {
        EXPECT_EQ(manager_->CanDeclare(), expected) << errorText();
        // Code 1 is expected of a passing run too: the object is left behind either way and is
        // merely empty when nothing failed.
        EXPECT_EQ(errorCode(), 1) << errorText();
        // The ordered kind of JSON keeps the members as they were written; the default kind would
        // sort the keys and hide a wrong order.
        return nlohmann::ordered_json::parse(errorText());
    }
    static std::vector<std::string> keys(const nlohmann::ordered_json& object) {
        std::vector<std::string> out;
        for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
        return out;
    }
};

TEST_F(PreCheckTest, AMonthWhereEveryCheckPassesLeavesAnEmptyObject) {
    // The employment types fit the labour recorded below: 21 goes with the continuous item 0402
    // and 29 with the general item 0401. An employee in either place would fail the run.
    enrol({{"P01"}, {"P02", 21}, {"P03", 29}});
    detail(kWage, "P01", "0101");
    detail(kFee, "P02", "0402");
    detail(kFee, "P03", "0401");
    detail("QWT_YKYJ_QNJMXB", "P01", "0103");
    EXPECT_TRUE(manager_->CanDeclare()) << errorText();
    EXPECT_EQ(errorCode(), 1);
    EXPECT_EQ(errorText(), "{}");
}

TEST_F(PreCheckTest, OnlyTheWageAndLabourFailuresAreMembersWithTheirMessages) {
    // An uncalculated wage record, and an employee with general labour in the current period.
    enrol({{"P01"}, {"P02"}});
    // P01's wages are flagged as changed, so they fail as uncalculated. P02's wages are in order,
    // and he fails through his labour alone, which does not fit an employee.
    detail(kWage, "P01", "0101", 1);
    detail(kWage, "P02", "0101");
    detail(kFee, "P02", "0401");
    EXPECT_FALSE(manager_->CanDeclare());
    EXPECT_EQ(errorCode(), 1);
    std::string labourName;
    {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> labour;
        // The name is asked of the item's manager, so the expected message follows whatever the
        // manager calls itself.
        makeCom<TQWT_YKYJ_CategoryManager>()->GetLWBCManager(labour);
        labour->GetSDXMMC(labourName);
    }
    const nlohmann::ordered_json expected = {
        {"wage", "以下人员工资薪金所得未计算税款：\r\n" + line("P01") + "\r\n"},
        {"labor", "所得项目【" + labourName + "】存在以下状态异常人员记录：\r\n" + line("P02") +
                      "任职受雇从业类型为：雇员\r\n"},
    };
    // Whole texts are compared, which fixes the order of the members and the absence of others as
    // well as the messages.
    EXPECT_EQ(errorText(), expected.dump());
}

TEST_F(PreCheckTest, TheMembersFollowTheRunsOrderWhateverTheItems) {
    enrol({{"P01"}, CheckPayee("P02").unreported()});
    // The rows are written in the opposite order to the expected keys: stock incentives first, the
    // bonus last. The run's own order must decide.
    detail("QWT_YKYJ_GRGQJLSRMXB", "P01", "0109", 1);
    detail("QWT_YKYJ_JCLDHTYCXBCB", "P01", "0108", 1);
    detail("QWT_YKYJ_QNJMXB", "P02", "0103");
    const auto object = run(false);
    EXPECT_EQ(keys(object), (std::vector<std::string>{"qnj", "jcht", "JCHT", "GRGQJL"}));
    // The compensation's single failure is entered under both spellings of its key, with the same
    // text.
    EXPECT_EQ(object["jcht"], object["JCHT"]);
    EXPECT_EQ(object["qnj"], "以下人员未报送，无法申报【全年一次性奖金收入】：\r\n" + line("P02") + "\r\n");
    EXPECT_EQ(object["GRGQJL"], "以下人员个人股权激励收入未计算税款：\r\n" + line("P01") + "\r\n");
}

// One uncalculated record of each item: its key, with the item's name in the message.
TEST_F(PreCheckTest, EachItemsUncalculatedRecordFailsUnderItsKey) {
    struct Case {
        const char* table;
        const char* sdxm;
        std::int32_t rzsglx;
        std::vector<std::string> keys;
        const char* item;
    };
    // The cases keep pointers into these two strings, so they must outlive the table below.
    const std::string general = "劳务报酬(一般劳务、其他非连续劳务)";
    const std::string continuous = "劳务报酬(保险营销员、证券经纪人、其他连续劳务)";
    // The employment types are chosen to fit the items, 29 for general labour and 21, 22 or 23 for
    // the continuous kind, so that the missing calculation is the one failure. Codes 0401 and 0499
    // share a key, as do 0402, 0403 and 0489.
    const Case cases[] = {
        {kWage, "0101", 10, {"wage"}, "工资薪金所得"},
        {"QWT_YKYJ_NTBCMXB", "0107", 10, {"NTBC"}, "内退一次性补偿金"},
        {kFee, "0401", 29, {"labor"}, general.c_str()},
        {kFee, "0499", 29, {"labor"}, general.c_str()},
        {kFee, "0402", 21, {"laboraccu"}, continuous.c_str()},
        {kFee, "0403", 22, {"laboraccu"}, continuous.c_str()},
        {kFee, "0489", 23, {"laboraccu"}, continuous.c_str()},
        {kFee, "0500", 10, {"Royalty"}, "稿酬所得"},
        {kFee, "0600", 10, {"Franchise"}, "特许权使用费所得"},
        {"QWT_YKYJ_QNJMXB", "0103", 10, {"qnj"}, "全年一次性奖金收入"},
        {"QWT_YKYJ_NJLQMXB", "0110", 10, {"njlq"}, "年金领取"},
        {"QWT_YKYJ_JCLDHTYCXBCB", "0108", 10, {"jcht", "JCHT"}, "解除劳动合同一次性补偿金"},
        {"QWT_YKYJ_YQFZRSRMXB", "0112", 10, {"yqfzrsr"}, "央企负责人绩效薪金延期兑现收入和任期奖励"},
        {"QWT_YKYJ_DWDJXZGSFMXB", "0113", 10, {"dwdjxzgsf"}, "单位低价向职工售房"},
        {"QWT_YKYJ_SSDYXSYYLJMXB", "0114", 10, {"SSDYXSYYLJ"}, "税收递延型商业养老金"},
        {"QWT_YKYJ_TQTXMXB", "0111", 10, {"TQTX"}, "提前退休一次性补贴"},
        {"QWT_YKYJ_GRGQJLSRMXB", "0109", 10, {"GRGQJL"}, "个人股权激励收入"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdxm);
        // The number starts at 10 to keep two digits, because the identity number ends in the id's
        // last two characters: Q10 gives one ending in 10.
        const std::string id = "Q" + std::to_string(10 + n++);
        enrol({{id, c.rzsglx}});
        detail(c.table, id, c.sdxm, 1);
        const auto object = run(false);
        EXPECT_EQ(keys(object), c.keys);
        for (const auto& key : c.keys)
            EXPECT_EQ(object[key], std::string("以下人员") + c.item + "未计算税款：\r\n" + line(id) + "\r\n");
        // The row stays but now counts as calculated; otherwise the next case would find this
        // item's key beside its own.
        exec(std::string("UPDATE ") + c.table + " SET GXBZ = 0 WHERE KJYWRID = 77");
    }
    // By now every item has a calculated record, and together they must pass.
    EXPECT_EQ(run(true), nlohmann::ordered_json::object());
}

TEST_F(PreCheckTest, APayeeWithTwoUnreportedLabourRecordsIsListedOnce) {
    enrol({CheckPayee("P01", 29).unreported(), {"P02", 29}});
    detail(kFee, "P01", "0401");
    // Both codes belong to the general labour item, so P01 has two offending rows under one key.
    // P02 has the same item and is reported, so he must not appear.
    detail(kFee, "P01", "0499");
    detail(kFee, "P02", "0401");
    const auto object = run(false);
    ASSERT_EQ(keys(object), std::vector<std::string>{"labor"});
    EXPECT_EQ(object["labor"],
              "以下人员未报送，无法申报【劳务报酬(一般劳务、其他非连续劳务)】：\r\n" + line("P01") + "\r\n");
}

TEST_F(PreCheckTest, AnAbnormalPayeeOfTheCurrentPeriodIsNamedWithHisState) {
    // State 1 is what the message words as not normal.
    enrol({CheckPayee("P01").state(1)});
    detail(kWage, "P01", "0101");
    std::string wageName;
    {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        makeCom<TQWT_YKYJ_CategoryManager>()->GetGZXJManager(wages);
        wages->GetSDXMMC(wageName);
    }
    auto c = checker();
    EXPECT_FALSE(c->CheckWage());
    EXPECT_EQ(message(c.get()), "所得项目【" + wageName + "】存在以下状态异常人员记录：\r\n" + line("P01") +
                                    "人员状态为：非正常\r\n");
    // A month before the withholding period keeps the state its payees had then.
    months("202009", "202008");
    EXPECT_TRUE(checker()->CheckWage());
}

// Labour of a past period: from July 2020 an intern's labour must be the other continuous kind
// and nobody else's may be; before it no type is asked.
TEST_F(PreCheckTest, PastLabourChecksTheInternsItemFromJuly2020On) {
    struct Case {
        const char* kjyf;
        const char* sdyf;
        std::int32_t rzsglx;
        const char* sdxm;
        bool passes;
    };
    // From July 2020 on, 0401 fails for type 23 and passes for 29, while 0489 does the reverse,
    // failing for 21 and passing for 23. Item 0402 with type 21 is untouched by the rule, and the
    // June rows pass with types that a later month or the current period would refuse.
    const Case cases[] = {
        {"202009", "202008", 23, "0401", false}, {"202009", "202008", 29, "0401", true},
        {"202009", "202008", 21, "0489", false}, {"202009", "202008", 23, "0489", true},
        {"202009", "202008", 21, "0402", true},  {"202007", "202006", 23, "0401", true},
        {"202007", "202006", 10, "0401", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdyf) + " " + c.sdxm + " " + std::to_string(c.rzsglx));
        // Must come before the detail row, which is written for the month set here.
        months(c.kjyf, c.sdyf);
        const std::string id = "L" + std::to_string(10 + n++);
        enrol({{id, c.rzsglx}});
        detail(kFee, id, c.sdxm);
        auto k = checker();
        // The cases use three codes, and 0401 is the general one among them; the other two belong
        // to the check of continuous labour.
        const bool continuous = std::string(c.sdxm) != "0401";
        EXPECT_EQ(continuous ? k->CheckAccumulateLabor() : k->CheckLabor(), c.passes) << message(k.get());
        if (!c.passes) {
            std::string caption;
            if (continuous) {
                ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> m;
                makeCom<TQWT_YKYJ_CategoryManager>()->GetAccumulateLWBCManager(m);
                m->GetSDXMMC(caption);
            } else {
                ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> m;
                makeCom<TQWT_YKYJ_CategoryManager>()->GetLWBCManager(m);
                m->GetSDXMMC(caption);
            }
            // Two texts are enough, since the failing cases have type 23 or 21.
            const std::string type = c.rzsglx == 23 ? "实习学生（全日制学历教育）" : "保险营销员";
            EXPECT_EQ(message(k.get()), "所得项目【" + caption +
                                            "】存在以下【人员信息采集】中人员的任职受雇从业类型与所得项目不匹配记录：\r\n"
                                            "姓名[" + name(id) + "]证件类型[居民身份证]证件号码[" + number(id) +
                                            "]任职受雇从业类型为[" + type + "]。");
        }
        // The months repeat between cases, so a row left behind would be checked again under the
        // next one.
        exec(std::string("DELETE FROM ") + kFee + " WHERE KJYWRID = 77");
    }
}

TEST_F(PreCheckTest, ALabourRowWithoutItsPayeeIsReportedAsLost) {
    months("202009", "202008");
    enrol({{"P01", 23}});
    detail(kFee, "P01", "0401");
    // This id is not enrolled, so the register cannot resolve it. P01 is an intern with general
    // labour and fails by his type, which puts other text into the message; hence the search for
    // the line instead of a full comparison.
    detail(kFee, "GONE", "0401");
    auto c = checker();
    EXPECT_FALSE(c->CheckLabor());
    EXPECT_NE(message(c.get()).find("\r\n纳税人ID【GONE】对应人员数据丢失。"), std::string::npos) << message(c.get());
}

TEST_F(PreCheckTest, ACodeOutsideTheItemsIsRefused) {
    // Even 0101, the code that wage rows carry, is not accepted by this entry, and neither is an
    // empty code.
    for (const char* code : {"9999", "", "0101"}) {
        auto c = checker();
        std::int32_t errorCode = 0;
        EXPECT_FALSE(c->DoCalcCheck(code));
        EXPECT_EQ(message(c.get(), &errorCode), std::string("参数异常：【") + code + "】不是有效的综合所得填写类型。 ");
        EXPECT_EQ(errorCode, 1);
    }
}

TEST_F(PreCheckTest, WageIdentifiersMadeElsewhereOrChangedAreCaught) {
    enrol({{"P01"}, {"P02"}, {"P03"}});
    const std::string genuine = NewWageWYID("a");
    std::string changed = NewWageWYID("b");
    // Replaces one character by a different one whatever it was: an A becomes B, anything else
    // becomes A. The length stays the same, so the content must give the change away.
    changed[3] = changed[3] == 'A' ? 'B' : 'A';
    struct Case {
        std::string wyid;
        bool passes;
    };
    // Beside the altered identifier stand an empty one, a short foreign one and a genuine one made
    // longer by a character; none of these may pass.
    const Case cases[] = {{genuine, true}, {changed, false}, {"", false}, {"OLD", false}, {genuine + "0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wyid);
        exec(std::string("DELETE FROM ") + kWage + " WHERE KJYWRID = 77");
        detail(kWage, "P01", "0101", 0, NewWageWYID("c"));
        // The identifier under test sits among genuine ones, so a single bad row has to fail the
        // whole month.
        detail(kWage, "P02", "0101", 0, c.wyid);
        detail(kWage, "P03", "0101", 0, NewWageWYID("d"));
        auto k = checker();
        EXPECT_EQ(k->DoCheckWYID(), c.passes) << message(k.get());
        if (!c.passes) {
            EXPECT_EQ(message(k.get()), "数据非法修改，不能申报！");
        }
    }
}

TEST_F(PreCheckTest, APayeeWithoutRegistrationNumberIsRefusedInAnyItem) {
    enrol({{"P01"}, CheckPayee("P02").unregistered()});
    detail(kWage, "P01", "0101");
    // P02 is already in the register without a number, but he has no record in the month, so he
    // does not count yet.
    EXPECT_TRUE(checker()->checkNSRDjxh());
    // The same payee id in another agent's register does not count here.
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, ZRRDJXH) VALUES (78, 'P01', '甲', '201', 'X', '')");
    EXPECT_TRUE(checker()->checkNSRDjxh());
    // TearDown clears agent 77 alone, so this row has to be removed here.
    exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID = 78");
    // The pension table is far from the wages; a single row there is enough to bring P02 into the
    // check.
    detail("QWT_YKYJ_SSDYXSYYLJMXB", "P02", "0114");
    auto c = checker();
    EXPECT_FALSE(c->checkNSRDjxh());
    EXPECT_EQ(message(c.get()),
              "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。");
}

TEST(DeclareCheckerInterface, OperationsKeepTheirSlotOrder) {
    using C = IYKYJDeclareDataChecker;
    // The methods are listed in the order their slots must have. Moving one in the interface, or
    // putting a new one between them, would change what a caller reaches through a slot, so this
    // list pins the order.
    const std::vector<std::ptrdiff_t> slots = {
        slotOf(&C::GetErrorInfo),    slotOf(&C::CheckWage),          slotOf(&C::CheckLabor),
        slotOf(&C::CheckGCSD),       slotOf(&C::CheckTXQSYFSD),      slotOf(&C::DoCheckWYID),
        slotOf(&C::checkNSRDjxh),    slotOf(&C::CheckQNJ),           slotOf(&C::CheckNJLQ),
        slotOf(&C::CheckAccumulateLabor), slotOf(&C::CheckJCHT),     slotOf(&C::CheckYQFZRSR),
        slotOf(&C::CheckDWDJXZGSF),  slotOf(&C::CheckNTBC),          slotOf(&C::DoCalcCheck),
        slotOf(&C::HasAddTaxItemAfterAmend), slotOf(&C::CheckSSDYXSYYLJ), slotOf(&C::CheckGQJL),
        slotOf(&C::CheckTQTX)};
    EXPECT_EQ(outOfStep(slots, true), std::vector<std::size_t>{});
    EXPECT_GE(slots.front(), 0);
}

// ---- a correction whose following month is declared ---------------------------------------------

class AfterAmendTest : public PreCheckTest {
protected:
    // The base comes first, since it empties the tables and the backups that are filled here.
    void SetUp() override {
        PreCheckTest::SetUp();
        enrol({{"P01"}, {"P02", 29}, {"P03"}});
        // The corrected return held P01's wages; the correction adds P03's wages and P02's labour.
        detail(kWage, "P01", "0101");
        // The copy is taken at this point on purpose: rows written before it form the corrected
        // return, and rows written after it are additions. Moved below the next line, it would
        // make P03 a known payee.
        exec("INSERT INTO QWT_YKYJ_GZXJBBG SELECT * FROM QWT_YKYJ_GZXJB");
        detail(kWage, "P03", "0101");
        detail(kFee, "P02", "0401");
        detail(kFee, "P02", "0499");
        // A second row of the same payee and code, so that listing him once is really put to the
        // test.
        detail(kFee, "P02", "0401");
    }
    std::int32_t afterAmend(IProgressView* progress = nullptr) {
        // The tests expect 1 when new payees were found, 0 when there is nothing to object to, and
        // -1 when the data could not be read.
        return manager_->CanDeclareEx(progress, "Check=AfterAmend;");
    }
};

TEST_F(AfterAmendTest, NewPayeesAreListedPerItemEachOnce) {
    // August is a correction not yet declared, and September a normal return already declared: the
    // pair of states in which the check has to act.
    declaration("202008", 1, 0);
    declaration("202009", 0, 2);
    auto progress = makeCom<RecordingProgressView>();
    EXPECT_EQ(afterAmend(progress.get()), 1);
    EXPECT_EQ(errorCode(), 1);
    // P02 stands under two headings because his labour has two codes, 0401 and 0499, but once
    // under each although 0401 has two rows. P01 is missing, as the backup holds him.
    EXPECT_EQ(errorText(), "本次更正，不允许新增人员，以下为新增人员，请确认：\r\n"
                           "【正常工资薪金】\r\n" + line("P03") + "\r\n\r\n"
                           "【一般劳务报酬所得】\r\n" + line("P02") + "\r\n"
                           "【其他非连续劳务报酬】\r\n" + line("P02") + "\r\n\r\n");
    ASSERT_EQ(progress->starts.size(), 1u);
    EXPECT_EQ(progress->starts[0].text, "正在校验数据，请稍候...");
    EXPECT_EQ(progress->starts[0].caption, "进度");
    // The view must have been closed as often as it was opened, also on this path where the check
    // objects.
    EXPECT_TRUE(progress->balanced());
}

TEST_F(AfterAmendTest, OnlyACorrectionBeforeADeclaredNextMonthIsChecked) {
    struct Case {
        std::int32_t sblx, sbbz;
        std::int32_t nextSblx, nextSbbz;
        bool nextExists;
    };
    const Case cases[] = {
        {0, 0, 0, 2, true},   // a normal return
        {1, 2, 0, 2, true},   // the correction is declared already
        {1, 0, 0, 0, true},   // the next month is not declared
        {1, 0, 0, 0, false},  // nor made
    };
    for (const auto& c : cases) {
        // The declaration records of the case before would otherwise decide this one; the last
        // case depends on September having none.
        exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 77");
        declaration("202008", c.sblx, c.sbbz);
        if (c.nextExists) declaration("202009", c.nextSblx, c.nextSbbz);
        auto progress = makeCom<RecordingProgressView>();
        EXPECT_EQ(afterAmend(progress.get()), 0) << errorText();
        // P02 and P03 are still additions in these cases, so the 0 comes from the states alone,
        // and no progress is shown for a check that does not apply.
        EXPECT_TRUE(progress->starts.empty());
    }
    // A correction of the next month counts as declared there.
    exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 77");
    declaration("202008", 1, 0);
    declaration("202009", 1, 0);
    EXPECT_EQ(afterAmend(), 1);
}

TEST_F(AfterAmendTest, AnUnreadableBackupRefusesTheCorrection) {
    declaration("202008", 1, 0);
    declaration("202009", 0, 2);
    // With the backup away the comparison cannot be made; the row written next gives the detail
    // table something to compare.
    exec("ALTER TABLE QWT_YKYJ_NTBCMXBBG RENAME TO QWT_YKYJ_NTBCMXBBG_AWAY");
    detail("QWT_YKYJ_NTBCMXB", "P01", "0107");
    const std::int32_t result = afterAmend();
    // The name is restored before the expectations, so the table is back whatever they find. SetUp
    // of the following tests clears it by this name.
    exec("ALTER TABLE QWT_YKYJ_NTBCMXBBG_AWAY RENAME TO QWT_YKYJ_NTBCMXBBG");
    EXPECT_EQ(result, -1);
    EXPECT_THAT(errorText(), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    // The payee's name and identity number must not reach the log with the failed operation.
    EXPECT_EQ(logText().find(line("P01")), std::string::npos);
}

}  // namespace precheck_cases
}  // namespace qwt::wagetax::test
