// The commercial health insurance manager over the agent's database: the month's premium payees,
// the stored policies, the carry-forward, the nested saves and the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "testing/support/checks.h"
#include "wagetax/core/tests/schedules/syjkbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

namespace syjkbx_manager {

using Lines = std::vector<std::string>;

// The premium total is summed per payee over the income tables for the loaded month: S00001 has
// 100.00 in one table and 200.00 in another, so 300.00. A payee with stored lines but no premium
// summary lands in the other list, which happens to S00002 through its declaration kind and to
// S00003 because its premium belongs to 201812.
TEST_F(SyjkbxTest, PremiumPayeesComeFromAllIncomeTablesAndOthersGoToTheOtherList) {
    payee("S00001", "甲");
    payee("S00002", "乙", 2);  // summary declaration: no premium summary
    payee("S00003", "丙");
    premium("S00001", "100.00");
    premium("S00001", "200.00", "201901", "QWT_YKYJ_QNJMXB");
    premium("S00002", "150.00");
    premium("S00003", "90.00", "201812");  // another month
    stored("S00002", "201901", SyjkbxCode(2), "150.00");
    stored("S00003", "201901", SyjkbxCode(3), "90.00");
    stored("S00009", "201901", SyjkbxCode(9), "50.00");  // no longer in the register

    // The second argument switches the carry-forward; with false only the lines stored for the
    // month itself are loaded. The streamed message shows the manager's own error text when the
    // load fails.
    ASSERT_EQ(schedule_->Init("201901", false), 0) << managerError().second;
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> premiums, others;
    schedule_->GetSYJKBXSummarys(premiums);
    schedule_->GetOtherSummarys(others);
    ASSERT_EQ(premiums->GetCount(), 1);
    ASSERT_TRUE(premiumOf("S00001"));
    EXPECT_EQ(premiumOf("S00001")->GetBXHJ(), money("300.00"));
    EXPECT_EQ(others->GetCount(), 2);
    ASSERT_TRUE(otherOf("S00002"));
    EXPECT_EQ(lineCount(otherOf("S00002").get()), 1);
    EXPECT_TRUE(otherOf("S00003"));
    EXPECT_TRUE(schedule_->CheckSYJKBXExist());

    // ClearZeroList empties the other list and also deletes the stored lines of its payees. The
    // list fetched before the call shows the change, so a caller holding it must not rely on its
    // earlier count.
    ASSERT_EQ(schedule_->ClearZeroList(), 0);
    EXPECT_EQ(others->GetCount(), 0);
    // The unknown payee's line is neither loaded nor deleted.
    EXPECT_EQ(storedLines(), (Lines{"S00009 201901 " + SyjkbxCode(9) + " 50.00"}));
}

TEST_F(SyjkbxTest, CarryForwardTakesTheLatestOfTheElevenEarlierMonths) {
    doubles_->declare->sdyf = "201903";
    payee("S00001", "甲");
    payee("S00002", "乙");
    payee("S00003", "丙");
    // Every premium equals the sum of that payee's earlier lines (120.00 + 80.00 for S00001), so
    // no line can be dropped by the sum check and only the choice of month decides the outcome.
    for (const char* id : {"S00001", "S00002", "S00003"}) premium(id, "200.00", "201903");
    // S00001: January and the December before; January is the latest.
    stored("S00001", "201901", SyjkbxCode(11), "120.00");
    stored("S00001", "201901", SyjkbxCode(12), "80.00");
    // December's single line would match the premium of 200.00 as well, so the two lines expected
    // below can only come from picking January.
    stored("S00001", "201812", SyjkbxCode(13), "200.00");
    // S00002: only twelve months back, which is not considered.
    stored("S00002", "201803", SyjkbxCode(21), "200.00");
    // S00003: eleven months back is the earliest considered.
    stored("S00003", "201804", SyjkbxCode(31), "200.00");

    // With true, Init looks for earlier lines for payees who have a premium but no lines yet in
    // the month.
    ASSERT_EQ(schedule_->Init("201903", true), 0) << managerError().second;
    auto s1 = premiumOf("S00001");
    ASSERT_TRUE(s1);
    ASSERT_EQ(lineCount(s1.get()), 2);
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    s1->GetItems(items);
    ComPtr<IQWT_YKYJ_SYJKBXItem> first;
    items->GetItem(0, first);
    std::string sdyf;
    first->GetSDYF(sdyf);
    // A carried line is moved to the new month: its month becomes 201903 and its period runs from
    // the first to the last day of March, whatever period the source line had.
    EXPECT_EQ(sdyf, "201903");
    EXPECT_EQ(dateToStr(first->GetQSRQ()), "2019-03-01");
    EXPECT_EQ(dateToStr(first->GetZZRQ()), "2019-03-31");
    EXPECT_EQ(dateToStr(first->GetBDSXRQ()), "2018-06-01");  // the policy's own date stays
    // Counting back from 201903, the window runs from 201902 to 201804. The line of 201803 falls
    // just outside it, so the payee keeps a premium summary with no lines.
    EXPECT_EQ(lineCount(premiumOf("S00002").get()), 0);
    EXPECT_EQ(lineCount(premiumOf("S00003").get()), 1);

    // No save is called here, so these rows show that Init itself writes the carried lines to the
    // table. The earlier months' rows stay, which is why the result is filtered by month first.
    const Lines march = {"S00001 201903 " + SyjkbxCode(11) + " 120.00", "S00001 201903 " + SyjkbxCode(12) + " 80.00",
                         "S00003 201903 " + SyjkbxCode(31) + " 200.00"};
    Lines inMarch;
    // The spaces around the month make the match fall on the month column and not on the same
    // digits inside a policy code.
    for (const auto& l : storedLines())
        if (l.find(" 201903 ") != std::string::npos) inMarch.push_back(l);
    EXPECT_EQ(inMarch, march);
}

// Each of the first two payees breaks a different check: S00001 carries a code that another payee
// already uses in the target month, and S00002 carries 200.00 against a premium of 150.00. The
// payees must still be loaded, only without lines.
TEST_F(SyjkbxTest, CarriedLinesThatFailTheChecksAreDroppedSilently) {
    doubles_->declare->sdyf = "201903";
    payee("S00001", "甲");
    payee("S00002", "乙");
    payee("S00003", "丙");
    premium("S00001", "200.00", "201903");
    premium("S00002", "150.00", "201903");  // the earlier lines add up to 200
    premium("S00003", "100.00", "201903");
    stored("S00001", "201902", SyjkbxCode(1), "200.00");  // its code is taken by S00003 in March
    stored("S00003", "201903", SyjkbxCode(1), "100.00");
    stored("S00002", "201902", SyjkbxCode(2), "200.00");

    ASSERT_EQ(schedule_->Init("201903", true), 0) << managerError().second;
    EXPECT_EQ(lineCount(premiumOf("S00001").get()), 0);
    EXPECT_EQ(lineCount(premiumOf("S00002").get()), 0);
    // The one row left is the line S00003 already had in March, so a dropped line must not reach
    // the table either.
    EXPECT_EQ(rows("SELECT * FROM QWT_YKYJ_SYJKBXMXB WHERE SDYF='201903'").size(), 1u);
    // Dropping a carried line is no error: Init returns 0 and leaves no message behind for the
    // caller to show.
    EXPECT_EQ(managerError().second, "");
}

// A save replaces the payee's lines of the month as a whole and does not merge them: the stored
// code 9 is missing from the new summary, so it must be gone afterwards.
TEST_F(SyjkbxTest, SaveReplacesThePayeesLinesOfTheMonthAndKeepsTheirValues) {
    auto a = payee("S00001", "甲");
    premium("S00001", "200.00");
    stored("S00001", "201901", SyjkbxCode(9), "200.00");
    ASSERT_EQ(schedule_->Init("201901", false), 0);

    auto l1 = line(a.get(), SyjkbxCode(1), "120.5");
    // These three fields get values of their own so that a column left out of the insert or of the
    // load shows up below.
    l1->SetLSID("LS-7");
    l1->SetSJLY(3);
    l1->SetBZ("备注");
    // The second line's temporary pointer ends with this statement, while the summary is used
    // after it. The summary therefore has to hold its own reference to each line.
    auto s = summary(a.get(), "200.00", {l1.get(), line(a.get(), SyjkbxCode(2), "79.50").get()});
    ASSERT_EQ(schedule_->SaveObject(s.get()), 0) << managerError().second;
    EXPECT_EQ(storedLines(), (Lines{"S00001 201901 " + SyjkbxCode(1) + " 120.50", "S00001 201901 " + SyjkbxCode(2) + " 79.50"}));
    // The call at(0) throws on an empty result, so a missing row fails the test here and is not
    // read out of range.
    auto row = rows("SELECT * FROM QWT_YKYJ_SYJKBXMXB WHERE SYSBM='" + SyjkbxCode(1) + "'").at(0);
    EXPECT_EQ(row["QSRQ"], "2019-01-01");
    EXPECT_EQ(row["ZZRQ"], "2019-01-31");
    EXPECT_EQ(row["BDSXRQ"], "2019-01-01");
    EXPECT_EQ(row["LSID"], "LS-7");
    EXPECT_EQ(row["SJLY"], "3");
    EXPECT_EQ(row["BZ"], "备注");
    EXPECT_EQ(row["KJYWRID"], std::to_string(TestEnv::AgentId));

    // Loaded back, the lines carry what was saved; the premium list holds the saved lines.
    EXPECT_EQ(lineCount(premiumOf("S00001").get()), 2);
    // The count above came from the list in memory, which the save had updated. This second Init
    // rebuilds the list from the table, so the checks below cover the stored values.
    ASSERT_EQ(schedule_->Init("201901", false), 0);
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    premiumOf("S00001")->GetItems(items);
    ASSERT_EQ(items->GetCount(), 2);
    ComPtr<IQWT_YKYJ_SYJKBXItem> back;
    items->GetItem(0, back);
    std::string lsid;
    back->GetLSID(lsid);
    EXPECT_EQ(lsid, "LS-7");
    EXPECT_EQ(back->GetSJLY(), 3);
    EXPECT_EQ(back->GetBQKCJE(), money("120.50"));
    // The deduction total is the sum of the loaded lines: 120.50 + 79.50 = 200.00.
    EXPECT_EQ(premiumOf("S00001")->GetMXBQKCJE(), money("200.00"));

    // A summary without lines deletes the payee's lines of the month.
    ASSERT_EQ(schedule_->SaveObject(summary(a.get(), "200.00", {}).get()), 0);
    // Since a save deletes first and then inserts, an empty summary leaves only the delete. The
    // existence check then turns false although the payee still has a premium.
    EXPECT_TRUE(storedLines().empty());
    EXPECT_FALSE(schedule_->CheckSYJKBXExist());
}

// The third of five payees is refused, so two payees have been handled before the failure and
// their work has to be undone with it.
TEST_F(SyjkbxTest, AFailedBatchSaveStoresNothingAndSaysSo) {
    std::vector<ComPtr<INsrItem>> payees;
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "S0000" + std::to_string(i);
        payees.push_back(payee(id, "某" + id));
        premium(id, "100.00");
        // The old codes are 91 to 95 and the new ones 1 to 5, so the comparison with the earlier
        // rows reveals any replaced line.
        stored(id, "201901", SyjkbxCode(90 + i), "100.00");
    }
    ASSERT_EQ(schedule_->Init("201901", false), 0);
    const Lines before = storedLines();
    // The trigger is created only after the old rows are in place, as it would refuse those of
    // S00003 too. In SQLite, RAISE(ABORT) undoes just the failing statement, so the earlier
    // deletes and inserts vanish only if the save rolls them back.
    exec("CREATE TRIGGER syjkbx_refuse BEFORE INSERT ON QWT_YKYJ_SYJKBXMXB WHEN NEW.NSRID = 'S00003' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
    schedule_->NewSummaryItems(list);
    for (int i = 0; i < 5; ++i)
        list->Add(summary(payees[i].get(), "100.00", {line(payees[i].get(), SyjkbxCode(i + 1), "100.00").get()}).get());
    EXPECT_EQ(schedule_->SaveObjects(list.get(), "", nullptr), -1);
    // The batch reports its own code and message in place of those of the single save, which are
    // code 1 and another text.
    EXPECT_EQ(managerError(), std::make_pair(1000001, std::string("批量修改商业健康保险保存时失败。")));
    EXPECT_EQ(storedLines(), before);
    ComPtr<IQWT_YKYJ_SYJKBXItems> kept;
    // The lists in memory may change only once the whole batch has succeeded; otherwise they would
    // show lines the table does not hold.
    premiumOf("S00001")->GetItems(kept);
    ComPtr<IQWT_YKYJ_SYJKBXItem> keptLine;
    kept->GetItem(0, keptLine);
    std::string code;
    keptLine->GetSYSBM(code);
    EXPECT_EQ(code, SyjkbxCode(91));  // the premium list is as loaded
}

TEST_F(SyjkbxTest, AFailedInnerSaveUndoesOnlyItsOwnWork) {
    auto a = payee("S00001", "甲");
    auto b = payee("S00002", "乙");
    stored("S00001", "201901", SyjkbxCode(1), "100.00");
    stored("S00002", "201901", SyjkbxCode(2), "100.00");
    // The trigger refuses the second payee's second line. By then the old line with code 2 has
    // been deleted and the line with code 21 inserted, and both steps must be undone.
    exec("CREATE TRIGGER syjkbx_refuse BEFORE INSERT ON QWT_YKYJ_SYJKBXMXB WHEN NEW.SYSBM = '" + SyjkbxCode(22) +
         "' BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // The caller's transaction: the first payee's save stays, the second's delete is undone.
    ASSERT_TRUE(db_->BeginTrans());
    EXPECT_EQ(schedule_->SaveObject(summary(a.get(), "100", {line(a.get(), SyjkbxCode(11), "100").get()}).get()), 0);
    // Running inside the caller's transaction, this save may not roll back everything, or the
    // first payee's finished save would be lost too.
    EXPECT_EQ(schedule_->SaveObject(summary(b.get(), "100", {line(b.get(), SyjkbxCode(21), "60").get(),
                                                             line(b.get(), SyjkbxCode(22), "40").get()})
                                        .get()),
              -1);
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("新增商业健康保险明细数据失败。")));
    // The outer transaction must still be open and able to commit after the inner failure. S00001
    // then holds the new code 11, while S00002 has its old code 2 back.
    ASSERT_TRUE(db_->CommitTrans());
    EXPECT_EQ(storedLines(), (Lines{"S00001 201901 " + SyjkbxCode(11) + " 100.00", "S00002 201901 " + SyjkbxCode(2) + " 100.00"}));
    EXPECT_FALSE(otherOf("S00002"));
    EXPECT_FALSE(premiumOf("S00002"));  // a failed save leaves the lists alone
}

// A line check answers 0 for valid, 1 for a warning and -1 for a refusal. The limit is inclusive:
// 200.00 passes and 200.01 warns.
TEST_F(SyjkbxTest, LineChecksWarnAboveTheMonthlyLimitAndRefuseStoredCodesOfOthers) {
    auto a = payee("S00001", "甲");
    payee("S00002", "乙");
    stored("S00002", "201901", SyjkbxCode(5), "100.00");
    stored("S00001", "201901", SyjkbxCode(6), "100.00");

    std::string message, field;
    EXPECT_EQ(schedule_->VerifyObject(line(a.get(), SyjkbxCode(1), "200.00").get(), message, true, field), 0);
    EXPECT_EQ(schedule_->VerifyObject(line(a.get(), SyjkbxCode(1), "200.01").get(), message, true, field), 1);
    EXPECT_EQ(message, "姓名：甲  证件类型：居民身份证  证件号码：" + documentNumber("S00001") +
                           " 你填写的【商业健康保险费】超过上限[200]元，请确认是否已正确填写？");
    message.clear();
    EXPECT_EQ(schedule_->VerifyObject(line(a.get(), SyjkbxCode(5), "100").get(), message, true, field), -1);
    EXPECT_EQ(message, "税优识别码[" + SyjkbxCode(5) + "]已经被姓名[乙]使用，不允许重复添加，请修改。");
    // The third argument controls the search for the code among stored lines; with false the same
    // line passes, although its code belongs to another payee.
    EXPECT_EQ(schedule_->VerifyObject(line(a.get(), SyjkbxCode(5), "100").get(), message, false, field), 0);
    // A code stored for the same payee has to pass, or an unchanged line could not be saved again.
    EXPECT_EQ(schedule_->VerifyObject(line(a.get(), SyjkbxCode(6), "100").get(), message, true, field), 0);  // its own
}

TEST_F(SyjkbxTest, SummaryChecksNameTheFailingLine) {
    auto a = payee("S00001", "甲");
    // When one line is at fault, the field name carries its position counted from 1, so SYSBM2 is
    // the code of the second line. Faults of the sums carry no number. The 250 case has matching
    // sums (150 + 100), so only the warning about the limit is left to report.
    struct Case {
        const char* name;
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
        std::int32_t result;
        const char* field;
        std::string message;
    } cases[] = {
        {"no lines", summary(a.get(), "200", {}), -1, "", "商业健康保险附表未填写完整，请补充完整后再进行申报。"},
        {"second line invalid", summary(a.get(), "200", {line(a.get(), SyjkbxCode(1), "100").get(),
                                                        line(a.get(), "", "100").get()}),
         -1, "SYSBM2", "税优识别码不能为空。"},
        {"same code twice", summary(a.get(), "200", {line(a.get(), SyjkbxCode(1), "100").get(),
                                                    line(a.get(), SyjkbxCode(1), "100").get()}),
         -1, "SYSBM2", "税优识别码【" + SyjkbxCode(1) + "】已存在，不允许重复添加。"},
        {"sum differs", summary(a.get(), "200", {line(a.get(), SyjkbxCode(1), "199.99").get()}), -1, "BQKCJE",
         "总商业健康保险费与商业健康保险附表中本期扣除总金额不一致，请修改。"},
        {"above 200", summary(a.get(), "250", {line(a.get(), SyjkbxCode(1), "150").get(),
                                              line(a.get(), SyjkbxCode(2), "100").get()}),
         1, "BQKCJE", "当前月份商业保险之和超过200.00，请注意。"},
        {"valid", summary(a.get(), "200", {line(a.get(), SyjkbxCode(1), "200").get()}), 0, "", ""},
    };
    for (auto& c : cases) {
        ComPtr<IErrorInfo> e;
        schedule_->GetErrorInfo(e);
        // The manager keeps one error object across calls. Without the reset, the valid case would
        // find the message of the case before it.
        e->Reset();
        // The field starts with a leftover text to show that the check always sets it: a valid
        // summary must turn it into an empty string.
        std::string field = "old";
        EXPECT_EQ(schedule_->VerifyObject(c.summary.get(), field, false), c.result) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(managerError().second, c.message) << c.name;
    }
}

TEST_F(SyjkbxTest, DeclaringIsRefusedWithAReportWhileAPayeeLacksLines) {
    payee("S00001", "甲");
    payee("S00002", "乙");
    premium("S00001", "250.00");
    premium("S00002", "100.00");
    stored("S00001", "201901", SyjkbxCode(1), "150.00");
    stored("S00001", "201901", SyjkbxCode(2), "100.00");

    // The rows were added without an Init in this test, so the question itself has to load the
    // month. The second call below likewise sees the line stored in between.
    EXPECT_FALSE(schedule_->GetCanDeclare());
    auto [code, path] = managerError();
    // With code 2 the error text is the path of a report file. The assertion stops the test for
    // any other code, as the text would then be no path to open.
    ASSERT_EQ(code, 2);
    EXPECT_TRUE(endsText(path, ".~tmp")) << path;
    const std::string rule(51, '=');
    // The report is written in GBK with CRLF line ends, so it is converted before the comparison.
    // Only S00002 appears in it: S00001 is complete at 250.00, and its warning is not reported.
    EXPECT_EQ(fromGbk(LoadFileToString(path)),
              rule + "\r\n商业健康保险数据校验失败，详细错误信息如下：\r\n" + rule + "\r\n\r\n证件类型【居民身份证】证件号码【" +
                  documentNumber("S00002") + "】 姓名【乙】：商业健康保险附表未填写完整，请补充完整后再进行申报。\r\n");

    // With the lines in place the warning above 200 does not hold the declaration back.
    stored("S00002", "201901", SyjkbxCode(3), "100.00");
    EXPECT_TRUE(schedule_->GetCanDeclare());
}

TEST_F(SyjkbxTest, AMonthThatDoesNotLoadIsNeverDeclarable) {
    payee("S00001", "甲");
    premium("S00001", "100.00");
    // Renaming one income table makes the premium query fail, which stands for any load error. The
    // answer must then be no, since an empty month would otherwise look complete.
    exec("ALTER TABLE QWT_YKYJ_NJLQMXB RENAME TO SYJKBX_TEST_AWAY");
    // Result and error are taken now and checked only after the table has its name back, so the
    // schema is restored before anything is judged.
    const bool can = schedule_->GetCanDeclare();
    const auto error = managerError();
    // Should a table of the old name have been created in the meantime, the rename back would
    // fail, so that one is dropped first.
    exec("DROP TABLE IF EXISTS QWT_YKYJ_NJLQMXB");
    exec("ALTER TABLE SYJKBX_TEST_AWAY RENAME TO QWT_YKYJ_NJLQMXB");
    EXPECT_FALSE(can);
    EXPECT_EQ(error, std::make_pair(1, std::string("查询商业健康保险信息失败。")));
}

TEST_F(SyjkbxTest, LoadObjectsReadsNothing) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
    // The call succeeds yet leaves the list null, so a result of 0 does not mean that there is a
    // list to use.
    EXPECT_EQ(schedule_->LoadObjects(nullptr, list, nullptr), 0);
    EXPECT_FALSE(list);
}

}  // namespace syjkbx_manager
}  // namespace qwt::wagetax::test
