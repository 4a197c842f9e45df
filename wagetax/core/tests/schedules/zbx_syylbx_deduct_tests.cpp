// The automatic deduction of platform pension records: income records and pension schedule rows
// written together or not at all, the result text, and the payee ids taken from the agent's own
// staff register.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/checks.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

namespace {

// Both helpers read the tables rather than the objects in memory, so the expectations cover what
// was actually written to the database.
class ZbxSyylbxDeductTest : public ZbxSyylbxTest {
protected:
    std::string wagePension(const std::string& nsrid) {
        auto r = rows("SELECT SYYLBX FROM QWT_YKYJ_GZXJB WHERE NSRID='" + nsrid + "'");
        return r.empty() ? "<none>" : money(r[0]["SYYLBX"].c_str()).toString(2);
    }
    // Sorted by account and then check code, so tests can index the result without depending on
    // insertion order.
    std::vector<TextRow> scheduleRows() {
        return rows("SELECT KJYWRID, NSRID, SDYF, SYYLZHBH, BSJYM, SBKCYF_Q, SBKCYF_Z, NDBF, YDBF, BQKCJE, SJLY, LSID "
                    "FROM QWT_YKYJ_SYYLBXMXB ORDER BY SYYLZHBH, BSJYM");
    }
    // Brings a column's text to two decimals, so that comparisons don't depend on how the database
    // formats the number.
    static std::string amount(const std::string& text) { return money(text.c_str()).toString(2); }
};

const char* kZbxResultHead = "自动扣除结果信息\r\n===================================================\r\n\r\n";

// The wage of 10000 gives a limit of 600.00, which is 6 % of it. The requested 800 exceeds that,
// so 600.00 must appear in the wage row, in the schedule row and in the chosen record itself.
TEST_F(ZbxSyylbxDeductTest, CappedPremiumGoesIntoTheIncomeRecordAndTheSchedule) {
    auto p = payee("ZBX001", "甲", "110101199003070011");
    wage(p.get(), "10000");
    auto item = record(p.get(), "500");
    // record() has set the monthly premium to 500. Together with this 300 it makes the 800.00
    // expected in the schedule's YDBF.
    item->SetYDPJBF(money("300"));
    item->SetBQKCJE(money("800"));
    ASSERT_EQ(zbx_->ImportToDOZA(records({item.get()}).get(), "0100", nullptr), 0) << zbxError().second;

    EXPECT_EQ(wagePension("ZBX001"), "600.00");
    EXPECT_EQ(item->GetBQKCJE().toString(2), "600.00");
    auto schedule = scheduleRows();
    ASSERT_EQ(schedule.size(), 1u);
    auto& row = schedule[0];
    EXPECT_EQ(row["KJYWRID"], std::to_string(TestEnv::AgentId));
    // The chosen record had no payee id: the income record's is taken.
    EXPECT_EQ(row["NSRID"], "ZBX001");
    EXPECT_EQ(row["SDYF"], "201901");
    EXPECT_EQ(row["SYYLZHBH"], "ZH001");
    EXPECT_EQ(row["BSJYM"], "A1B2");
    // The platform record carries a single deduction month, which becomes both the start and the
    // end of the schedule row's period.
    EXPECT_EQ(row["SBKCYF_Q"], "201901");
    EXPECT_EQ(row["SBKCYF_Z"], "201901");
    EXPECT_EQ(amount(row["NDBF"]), "9600.00");
    EXPECT_EQ(amount(row["YDBF"]), "800.00");  // monthly premium and monthly average premium
    EXPECT_EQ(amount(row["BQKCJE"]), "600.00");
    EXPECT_EQ(row["SJLY"], "0");
    EXPECT_EQ(row["LSID"], "LS-ZH001");

    // The call succeeded, yet its report is read through the error info: that is where the result
    // text is left on success too.
    auto [code, text] = zbxError();
    EXPECT_EQ(text, std::string(kZbxResultHead) +
                        "姓名[甲] 证件类型[居民身份证] 证件号码[110101199003070011] "
                        "【月度保费】或【月度平均保费】超过税延养老保险费的扣除上限【600.00】，"
                        "系统已为您按照允许扣除的上限扣除，请注意。\r\n\r\n"
                        "本次需自动扣除1人，其中成功1人，失败0人。");
}

// Fails the schedule write first and the wage save second, with one row stored beforehand, so that
// a count of 1 shows that nothing was added and nothing was lost.
TEST_F(ZbxSyylbxDeductTest, AFailureOfEitherWriteLeavesBothAsTheyWere) {
    auto p = payee("ZBX001", "甲", "110101199003070011");
    auto w = wage(p.get(), "10000");
    stored("ZBX001", TestEnv::Month, "ZH000", "100");

    // The schedule refuses the row: the income record's save is taken back with it.
    refuseAccount();
    auto refused = record(p.get(), "300", "REFUSE");
    EXPECT_EQ(zbx_->ImportToDOZA(records({refused.get()}).get(), "0100", nullptr), -1);
    // Read before the second run, which leaves its own error in the same place.
    const auto [refusedCode, refusedText] = zbxError();
    EXPECT_EQ(refusedCode, 1000002);
    EXPECT_THAT(refusedText, ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    EXPECT_THAT(refusedText, ::testing::HasSubstr("refused")) << "the database's own reason";
    // One save proves that the wage update ran before the schedule refused its row. The "0.00"
    // below therefore comes from a rollback, not from a write that never happened.
    EXPECT_EQ(wages_->saves, 1);
    EXPECT_EQ(wagePension("ZBX001"), "0.00");
    EXPECT_EQ(count("1=1"), 1);

    // The income records cannot be saved: no schedule row, the item manager's reason. (The
    // double hands out the same record again, with the first run's amount taken back.)
    w->SetPropValueByName("BQQTKC.SYYLBX", "0");
    wages_->failSave = true;
    auto item = record(p.get(), "300");
    EXPECT_EQ(zbx_->ImportToDOZA(records({item.get()}).get(), "0100", nullptr), -1);
    // Code and text are exactly those set by the wage manager double, without the database failure
    // prefix expected above.
    EXPECT_EQ(zbxError(), std::make_pair(1, std::string("工资薪金保存失败。")));
    EXPECT_EQ(count("1=1"), 1);
    EXPECT_EQ(wagePension("ZBX001"), "0.00");
}

TEST_F(ZbxSyylbxDeductTest, SecondRecordOfAPayeeFailsAndOnlyTheFirstIsWritten) {
    auto a = payee("ZBX001", "甲", "110101199003070011");
    auto b = payee("ZBX002", "乙", "110101199003070022");
    wage(a.get(), "20000");
    auto first = record(a.get(), "400", "ZH001"), second = record(a.get(), "300", "ZH002"),
         unmatched = record(b.get(), "100", "ZH003");
    // Still 0 although two of the three records fail; individual failures show only in the result
    // text.
    ASSERT_EQ(zbx_->ImportToDOZA(records({first.get(), second.get(), unmatched.get()}).get(), "0100", nullptr), 0);
    EXPECT_EQ(wagePension("ZBX001"), "400.00");
    auto schedule = scheduleRows();
    ASSERT_EQ(schedule.size(), 1u);
    EXPECT_EQ(schedule[0]["SYYLZHBH"], "ZH001");
    auto [code, text] = zbxError();
    // Only the failed records get a paragraph. The 400.00 quoted for the second one is the amount
    // the first deducted, not its own 300.
    EXPECT_EQ(text, std::string(kZbxResultHead) +
                        "姓名[甲] 证件类型[居民身份证] 证件号码[110101199003070011] "
                        "已在[正常工资薪金]项目中税前扣除[税延养老保险]400.00，无需进行税延养老险税优抵扣。\r\n\r\n"
                        "姓名[乙] 证件类型[居民身份证] 证件号码[110101199003070022] "
                        "未填写[正常工资薪金]，无需进行税延养老险税优抵扣。\r\n\r\n"
                        "本次需自动扣除3人，其中成功1人，失败2人。");
}

// An existing schedule row is matched by account and check code together: A1B2 goes from 100 to
// 700 in place, while C3D4 under the same account stays at 50.
TEST_F(ZbxSyylbxDeductTest, ScheduleRowOfTheSameAccountAndCodeIsUpdatedAnotherCodeAdded) {
    auto p = payee("ZBX001", "甲", "110101199003070011");
    wage(p.get(), "20000");
    stored("ZBX001", TestEnv::Month, "ZH001", "100", "100", TestEnv::AgentId, "A1B2");
    stored("ZBX001", TestEnv::Month, "ZH001", "50", "50", TestEnv::AgentId, "C3D4");
    auto item = record(p.get(), "700", "ZH001", "A1B2");
    ASSERT_EQ(zbx_->ImportToDOZA(records({item.get()}).get(), "0100", nullptr), 0) << zbxError().second;
    auto schedule = scheduleRows();
    ASSERT_EQ(schedule.size(), 2u);
    EXPECT_EQ(amount(schedule[0]["BQKCJE"]), "700.00");
    EXPECT_EQ(schedule[0]["LSID"], "LS-ZH001");
    // The row of the other check code keeps its own amounts.
    EXPECT_EQ(schedule[1]["BSJYM"], "C3D4");
    EXPECT_EQ(amount(schedule[1]["BQKCJE"]), "50.00");

    // The second run needs a payee without a deduction. The old wage record took 700 in the first
    // run and would count as already deducted, so a new one replaces it, and the table's amounts
    // are reset as well.
    wages_->records.clear();
    income("QWT_YKYJ_GZXJB", "ZBX001", "0", "20000");
    wage(p.get(), "20000", false);
    exec("UPDATE QWT_YKYJ_GZXJB SET SYYLBX=0");
    auto other = record(p.get(), "200", "ZH001", "E5F6");
    ASSERT_EQ(zbx_->ImportToDOZA(records({other.get()}).get(), "0100", nullptr), 0) << zbxError().second;
    // The two rows stored at the start plus the new one for E5F6.
    EXPECT_EQ(count("SYYLZHBH='ZH001'"), 3);
}

TEST_F(ZbxSyylbxDeductTest, RefusesUnservedItemsAndNoList) {
    auto p = payee("ZBX001", "甲", "110101199003070011");
    wage(p.get(), "10000");
    // The temporary record is released at the end of this statement, so the test relies on the
    // list holding its own reference.
    auto items = records({record(p.get(), "300").get()});
    EXPECT_EQ(zbx_->ImportToDOZA(items.get(), "0501", nullptr), -1);
    // An income item that isn't served is refused without any message, unlike a failed write.
    EXPECT_EQ(zbxError().second, "");
    EXPECT_EQ(zbx_->ImportToDOZA(nullptr, "0100", nullptr), -1);
    EXPECT_EQ(wages_->saves, 0);
    EXPECT_EQ(count("1=1"), 0);
}

// Ids are filled in on the stored platform rows themselves. The register name differs from the
// platform names, so the match can't depend on the name.
TEST_F(ZbxSyylbxDeductTest, PayeeIdsComeFromTheAgentsOwnStaffRegister) {
    // ZZLX is fixed to the '201' that platformRow() also uses, leaving agent and document number
    // as what varies. The ids must start with ZBX, because TearDown deletes register rows by that
    // prefix.
    auto staff = [&](std::int32_t agent, const std::string& nsrid, const std::string& zzhm) {
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (?, ?, '某', '201', ?)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, agent);
                 c->BindText(2, nsrid);
                 c->BindText(3, zzhm);
             });
    };
    // The other agent's entry for the same number goes in first, so a lookup that ignored the
    // agent could pick ZBXOTHER1 and fail the test.
    staff(OtherAgent, "ZBXOTHER1", "110101199003070011");
    staff(TestEnv::AgentId, "ZBX001", "110101199003070011");
    staff(OtherAgent, "ZBXOTHER2", "110101199003070022");
    platformRow("", "甲", "110101199003070011", "ZH001");
    platformRow("", "乙", "110101199003070022", "ZH002");
    platformRow("", "丙", "110101199003070011", "ZH003", OtherAgent);
    // No record is chosen: the ids are filled in even when there is nothing to deduct.
    auto items = records({});
    EXPECT_EQ(zbx_->ImportToDOZA(items.get(), "0100", nullptr), 0) << zbxError().second;
    auto r = rows("SELECT KJYWRID, SYYLZHBH, NSRID FROM QWT_YKYJ_SYYLBXMXB_ZBX ORDER BY SYYLZHBH");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["NSRID"], "ZBX001");
    EXPECT_EQ(r[1]["NSRID"], "");  // only another agent knows this payee
    EXPECT_EQ(r[2]["NSRID"], "");  // another agent's row is not touched
}

}  // namespace

}  // namespace qwt::wagetax::test

namespace qwt::wagetax::test {

namespace {

// The first payee has three wage records and the second has two, but only the first payee is
// chosen, so the window must list that one person, on a single line.
TEST_F(ZbxSyylbxTest, DuplicateIncomeRecordsOfAChosenPayeeAreNamedOnceAndOnlyTheFirstIsDeducted) {
    auto a = payee("ZBX001", "甲", "110101199003070011");
    auto b = payee("ZBX002", "乙", "110101199003070022");
    auto first = wage(a.get(), "10000", false);
    auto second = wage(a.get(), "10000", false);
    auto third = wage(a.get(), "10000", false);
    wage(b.get(), "10000", false);
    wage(b.get(), "10000", false);
    // The wage records above were made without table rows; this adds the single row that the save
    // updates.
    income("QWT_YKYJ_GZXJB", "ZBX001", "0", "10000");
    ASSERT_EQ(zbx_->ImportToDOZA(records({record(a.get(), "200").get()}).get(), "0100", nullptr), 0);
    ASSERT_EQ(ZbxUi::get().results.size(), 1u);
    // ZbxUi joins title, buttons and text with "|", so this one string checks all three.
    EXPECT_EQ(ZbxUi::get().results[0],
              "结果|关闭|以下人员抵扣的所得项目存在多条数据，系统将随机对其中一条数据进行抵扣，请自行核对数据的准确性。\r\n"
              "证件类型[居民身份证] 证件号码[110101199003070011] 姓名[甲]\r\n");
    std::string text;
    first->GetPropValueByName("BQQTKC.SYYLBX", text);
    EXPECT_EQ(money(text.c_str()).toString(2), "200.00");
    second->GetPropValueByName("BQQTKC.SYYLBX", text);
    EXPECT_EQ(money(text.c_str()).toString(2), "0.00");

    // Duplicates among payees not chosen show no window.
    ZbxUi::get().results.clear();
    // Keeps just the second payee's two records. The new list is built from the old one before the
    // assignment replaces it.
    wages_->records = {wages_->records.back(), wages_->records[wages_->records.size() - 2]};
    auto c = payee("ZBX003", "丙", "110101199003070033");
    wage(c.get(), "10000");
    ASSERT_EQ(zbx_->ImportToDOZA(records({record(c.get(), "200").get()}).get(), "0100", nullptr), 0);
    EXPECT_TRUE(ZbxUi::get().results.empty());
}

}  // namespace

}  // namespace qwt::wagetax::test
