// The handling-fee refund: the selection's arithmetic, the workflow against the stand-in, and the
// two workbooks read back with openpyxl.
#include <gtest/gtest.h>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/info/descriptors.h"
#include "pay/core/channels/refund.h"
#include "pay/core/tests/channels_support.h"
#include "pay/core/tests/payenv.h"

namespace qwt::pay::test {

namespace {

// Builds one check-list line in the shape the settlement code reads. The number goes into both
// number fields and the amount stays text, as the parsing works from text. Authority and period
// have defaults, so a test names them just when the case turns on them.
rjson row(const char* type, const char* number, const char* amount, const char* item,
          const char* authority = "11101010000", const char* period = "2025-12-31") {
    return {{"ypzzlDm", type},     {"ypzzlmc", "电子缴款凭证"}, {"hideDzsphm", number}, {"dzsphm", number},
            {"zsxmDm", "10106"},   {"zsxmmc", "个人所得税"},    {"zspmmc", item},       {"sjtje", amount},
            {"skssswjgDm", authority}, {"skssqz", period}};
}

std::string rowsOf(const rjson& rows) { return rows.dump(); }

}  // namespace

// The amounts sit on the edges of the rounding: 0.24 gives 0.0048 and falls to 0.00, 0.25 gives
// 0.005 and rises to 0.01, and 12345.67 gives 246.9134, which ends at 246.91. A negative total
// yields a zero fee instead of a negative one.
TEST(RefundSettlement, FeeIsTwoPercentOfTheTotalToTheCentAndNeverNegative) {
    const std::pair<const char*, const char*> cases[] = {
        {"100.50", "2.01"}, {"-3.00", "0.00"}, {"0.24", "0.00"}, {"0.25", "0.01"}, {"12345.67", "246.91"}};
    for (const auto& [total, fee] : cases) EXPECT_EQ(RefundFee(Money(total)).toString(2), fee) << total;
}

TEST(RefundSettlement, RowsOfOneTypeCountDistinctVoucherNumbersAndAddTheirAmounts) {
    const rjson selected = rjson::array({row("000001", "A1", "60.25", "工资薪金所得"),
                                         row("000001", "A1", "20.00", "工资薪金所得"),
                                         row("000001", "A2", "20.25", "劳务报酬所得")});
    const SettlementResult r = BuildSettlement(selected, "2025");
    ASSERT_EQ(r.jbdRows.size(), 1u);
    EXPECT_EQ(r.jbdRows[0]["bqtysl"], 2);
    EXPECT_EQ(r.jbdRows[0]["se"], "100.50");
    EXPECT_EQ(r.voucherCount, 2);
    EXPECT_EQ(r.selectionTotal.toString(2), "100.50");
    EXPECT_EQ(r.fee.toString(2), "2.01");
    // The summary groups by item, not by voucher: the two rows of the first item make 60.25 +
    // 20.00 = 80.25, and the other item keeps a row of its own. The year passed in comes back with
    // its suffix.
    ASSERT_EQ(r.hzRows.size(), 2u);
    EXPECT_EQ(r.hzRows[0]["zspmmc"], "工资薪金所得");
    EXPECT_EQ(r.hzRows[0]["sjtje"], "80.25");
    EXPECT_EQ(r.hzRows[0]["zsNd"], "2025年");
    EXPECT_EQ(r.hzRows[1]["dzsphm"], "--");
    EXPECT_TRUE(r.missingNames.empty());
}

// The first row lacks its number, and the second has the text "null" as item, which counts as
// missing just like an empty one. Both drop out of the sums, so 30.00 and one voucher remain from
// the third row.
TEST(RefundSettlement, RowsMissingANumberOrAnItemAreNamedAndTheWholeRowsStillCount) {
    const rjson selected = rjson::array({row("000001", "", "10.00", "工资薪金所得"),
                                         row("000001", "A1", "10.00", "null"),
                                         row("000001", "A2", "30.00", "工资薪金所得")});
    const SettlementResult r = BuildSettlement(selected, "2025");
    // Each missing field is named once with a line break after it, and a full-width comma joins
    // the two. The text is compared whole, so a change of separator shows here.
    EXPECT_EQ(r.missingNames, "电子税票号码\r\n，征收品目\r\n");
    EXPECT_EQ(r.selectionTotal.toString(2), "30.00");
    ASSERT_EQ(r.jbdRows.size(), 1u);
    EXPECT_EQ(r.jbdRows[0]["bqtysl"], 1);
}

// Up to nine rows the totals stay at 14 and 16. From the tenth on, each further row moves both
// down by one: 12 rows are three past nine, giving 17 and 19. The workbook test below finds its
// totals at these same rows.
TEST(RefundSettlement, TotalsRowsFollowTheRowCountPastTheTemplatesRows) {
    const std::tuple<int, int, int> cases[] = {{4, 14, 16}, {9, 14, 16}, {10, 15, 17}, {12, 17, 19}};
    for (const auto& [n, application, settlement] : cases) {
        EXPECT_EQ(ApplicationTotalsRow(n), application) << n;
        EXPECT_EQ(SettlementTotalsRow(n), settlement) << n;
    }
}

TEST(RefundSettlement, ConfirmationNamesTheAuthorityOfTheLatestPeriodWhenRowsSpanSeveral) {
    // With a single authority among the rows there is nothing to choose between, so the second
    // argument is returned, even though it differs from the rows' own authority.
    const rjson one = rjson::array({row("1", "A", "1", "x", "111"), row("1", "B", "1", "x", "111")});
    EXPECT_EQ(ConfirmAuthority(one, "999"), "999");
    const rjson two = rjson::array({row("1", "A", "1", "x", "111", "2025-03-31"), row("1", "B", "1", "x", "222", "2025-11-30"),
                                    row("1", "C", "1", "x", "111", "2025-12-31")});
    // The first row of each authority decides: 222's 2025-11-30 is later than 111's 2025-03-31.
    EXPECT_EQ(ConfirmAuthority(two, "999"), "222");
    EXPECT_EQ(SelectedNumbers(rjson::array()).size(), 0u);
}

// Gives each test a manager of its own, so a form or selection held by one test's manager does not
// reach the next.
class RefundWorkflow : public ::testing::Test {
protected:
    // The network managers have to be started before the workflow posts anything. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(StartChannels());
        ASSERT_TRUE(TestNet::get().putState("nm011.sample", "1"));  // the stand-in's settlement form
        manager_ = makeCom<THdTfSxfManager>();
    }
    // Reads the text the manager's last call left. Successful calls leave one too: Confirm and
    // Cancel return 0 and still set the notice that the tests compare.
    std::string message() {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        std::string text;
        error->GetErrorMsg(text);
        return text;
    }
    ComPtr<THdTfSxfManager> manager_;
};

// Walks the choices in their order: the bank decides the accounts, the account the branches, and
// the branch the account names. Each setter has to come before the list that depends on it. Lists
// are plain text with a line break after every entry.
TEST_F(RefundWorkflow, DownloadFillsTheDependentBankListsAndTheSelectionGivesTheFee) {
    ASSERT_EQ(manager_->DownLoad("", nullptr), 0) << message();
    EXPECT_FALSE(manager_->GetQRBZ());
    std::string text;
    manager_->GetCurJBDBH(text);
    EXPECT_EQ(text, "JBD2025000001");
    manager_->GetYHDMList(text);
    EXPECT_EQ(text, "102\r\n105\r\n");
    manager_->SetYHDM("105");
    manager_->GetYHZHList(text);
    EXPECT_EQ(text, "6227000000000002\r\n");
    manager_->SetYHZH("6227000000000002");
    manager_->GetKHYHWDMCList(text);
    EXPECT_EQ(text, "银行网点名称未知\r\n");
    manager_->SetKHYHWD("105100000002");
    manager_->GetYHZHMCList(text);
    EXPECT_EQ(text, "测试扣缴单位\r\n");
    // The account is set while bank 105 is still chosen. No entry matches both, so the branch list
    // turns empty instead of keeping the entries of the former account.
    manager_->SetYHZH("6222000000000001");  // not an account of bank 105
    manager_->GetKHYHWDList(text);
    EXPECT_EQ(text, "");

    // The rows go back in the same JSON text the manager handed out, which selects all of them.
    // GetJBDResult then works out the figures that the three getters read, so it has to run first.
    std::string rows;
    manager_->GetFHHDList(rows);
    manager_->SetSelectedRows(rows);
    ASSERT_EQ(manager_->GetJBDResult(nullptr), 0) << message();
    EXPECT_EQ(manager_->GetSJTJE().toString(2), "100.50");
    EXPECT_EQ(manager_->GetSXFJE().toString(2), "2.01");
    EXPECT_EQ(manager_->GetPZSL(), 2);
}

// An empty JSON array is a selection without rows. The post count shows that the check comes
// before any request is sent.
TEST_F(RefundWorkflow, ConfirmingNothingIsRefusedWithoutAskingTheServers) {
    ASSERT_EQ(manager_->DownLoad("", nullptr), 0) << message();
    manager_->SetSelectedRows("[]");
    EXPECT_EQ(manager_->Confirm("", nullptr), -1);
    EXPECT_EQ(message(), "请先勾选需要确认的单户核对清册信息。");
    EXPECT_EQ(TestNet::get().postCount("NM012"), 0);
}

TEST_F(RefundWorkflow, AConfirmedFormNeedsNoBankAndTotalsItsCheckList) {
    ASSERT_EQ(manager_->DownLoad("", nullptr), 0) << message();
    std::string rows;
    manager_->GetFHHDList(rows);
    manager_->SetSelectedRows(rows);
    // A bank code is chosen but no account or branch, and the confirmation still goes through.
    manager_->SetYHDM("102");
    ASSERT_EQ(manager_->Confirm("", nullptr), 0) << message();
    EXPECT_EQ(message(), "提交成功，终审通过的将进入手续费退费流程，请后续关注手续费是否到账。");
    const auto sent = nlohmann::json::parse(TestNet::get().stateText("nm012.last"));
    EXPECT_EQ(sent["dzsphms"], nlohmann::json::array({"332025000000000001", "332025000000000002"}));
    EXPECT_EQ(sent["yhhbDm"], "102");
    EXPECT_EQ(sent["nd"], "2025");

    EXPECT_EQ(manager_->Confirm("", nullptr), -1);
    EXPECT_EQ(message(), "提交失败，纳税人的结报单已确认，无需再次获取，未终审通过前若要再次确认的您可撤销已确认的结报单。");

    // Downloading again brings the confirmed state. The bank list is then empty, as nothing is
    // left to choose, and the total comes from the check list without any row being selected.
    ASSERT_EQ(manager_->DownLoad("", nullptr), 0) << message();
    EXPECT_TRUE(manager_->GetQRBZ());
    std::string banks;
    manager_->GetYHDMList(banks);
    EXPECT_EQ(banks, "");
    EXPECT_EQ(manager_->GetSJTJEHJ().toString(2), "100.50");

    ASSERT_EQ(manager_->Cancel("", nullptr), 0) << message();
    EXPECT_EQ(message(), "撤销成功，如需退付，请在期限内重新申请。");
    EXPECT_EQ(manager_->Cancel("", nullptr), -1);
    EXPECT_EQ(message(), "撤销失败，手续费退税已经撤销确认，不能重复操作。");
}

// The answer is a refusal with a notice to wait. No form was taken, so the form number reads as
// the dash text rather than as an empty string.
TEST_F(RefundWorkflow, ADownloadTheServersStillWorkOnAsksToComeBackLater) {
    ASSERT_TRUE(TestNet::get().putState("nm011.processing", "1"));
    EXPECT_EQ(manager_->DownLoad("", nullptr), -1);
    EXPECT_EQ(message(), "您的请求已接收成功，正在处理中，请稍候获取反馈。");
    std::string text;
    manager_->GetCurJBDBH(text);
    EXPECT_EQ(text, "— —");
}

// The field is held as JSON so that a case can carry text or a real number. Empty text passes as
// no amount, while a comma, words or an exponent are refused, with the field and its value quoted
// in the message.
TEST_F(RefundWorkflow, AnAmountPresentButUnreadableRefusesTheWholeAnswer) {
    struct Case {
        rjson sjtje;
        const char* refusal;  // nullptr: the answer is taken
    };
    const Case cases[] = {
        {"12.50", nullptr},
        {12.5, nullptr},
        {"", nullptr},
        {"12,50", "查询出错：局端返回信息有误：字段[sjtje]的金额[12,50]无法识别。"},
        {"十二元", "查询出错：局端返回信息有误：字段[sjtje]的金额[十二元]无法识别。"},
        {"1e3", "查询出错：局端返回信息有误：字段[sjtje]的金额[1e3]无法识别。"},
    };
    // One manager serves all cases, and the accepted ones come first. A refused download therefore
    // has two earlier rows to clear away, which is what the last check looks for.
    for (const auto& c : cases) {
        rjson bad = row("000001", "332025000000000009", "1.00", "工资薪金所得");
        bad["sjtje"] = c.sjtje;
        // The good row stands before the bad one, so a reader that kept rows up to the first error
        // would be caught.
        const rjson rows = rjson::array({row("000001", "332025000000000001", "60.25", "工资薪金所得"), bad});
        const rjson form{{"bh", "JBD2025000001"}, {"qrbz", "N"}, {"sqztDm", "06"}, {"fhhdDTOList", rows}};
        const rjson bank{{"yhhbDm", "102"}, {"yhMc", "测试工商银行"}, {"yhzh", "6222000000000001"},
                         {"yhyywdDm", "102100000001"}, {"yhyywdMc", "测试支行"}, {"yhzhmc", "测试扣缴单位"}};
        const rjson data{{"jbdbhList", rjson::array({form})}, {"qyYhzhxxList", rjson::array({bank})}};
        ASSERT_TRUE(TestNet::get().putState("nm011.data", data.dump()));
        std::string kept;
        if (!c.refusal) {
            EXPECT_EQ(manager_->DownLoad("", nullptr), 0) << message();
            manager_->GetFHHDList(kept);
            EXPECT_EQ(rjson::parse(kept).size(), 2u) << c.sjtje;
            continue;
        }
        EXPECT_EQ(manager_->DownLoad("", nullptr), -1) << c.sjtje;
        EXPECT_EQ(message(), c.refusal);
        // Nothing of the refused answer is left to show or to select.
        manager_->GetFHHDList(kept);
        // Both an untouched empty string and an empty JSON array count as nothing kept. The empty
        // text is tested first because parsing it would throw.
        EXPECT_TRUE(kept.empty() || rjson::parse(kept).empty()) << kept;
    }
}

TEST_F(RefundWorkflow, TheTwoWorkbooksPutTheirTotalsBelowTheRowsTheyInserted) {
    if (OpenpyxlPython().empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    ASSERT_TRUE(MakeTemplate("代扣代缴手续费申请表.xls", {"申请表"}));
    ASSERT_TRUE(MakeTemplate("结报单和单户核对清册.xls", {"结报单", "单户核对清册"}));
    // Twelve rows with different types, numbers and items, so no two merge in either workbook, and
    // twelve is past the nine rows after which the totals move. The sums are 12 x 10.00 = 120.00
    // and a fee of 2.40.
    rjson rows = rjson::array();
    for (int i = 0; i < 12; ++i) {
        const std::string number = "N" + std::to_string(i), item = "品目" + std::to_string(i);
        rjson r = row(("T" + std::to_string(i)).c_str(), number.c_str(), "10.00", item.c_str());
        // Just the first row carries the flag, which lets the check list below show one "是"
        // followed by a "否".
        r["tf"] = i == 0;
        rows.push_back(r);
    }
    rjson data = {{"jbdbhList", rjson::array({{{"bh", "JBD1"}, {"qrbz", "N"}, {"sqztDm", "06"},
                                                {"skssswjgDm", "11101010000"}, {"sxftsxh", "S1"},
                                                {"fhhdDTOList", rows}}})},
                  {"qyYhzhxxList", rjson::array()}};
    ASSERT_TRUE(TestNet::get().putState("nm011.data", data));
    ASSERT_EQ(manager_->DownLoad("", nullptr), 0) << message();
    manager_->SetSelectedRows(rowsOf(rows));
    ASSERT_EQ(manager_->GetJBDResult(nullptr), 0) << message();

    const std::string out = OutputFolder("refund");
    auto info = makeCom<TExportInfo>();
    info->SetFileName(out + "申请表.xlsx");
    // The mode picks the workbook: 1 writes the application, 0 the settlement form together with
    // the check list.
    info->SetExportMode(1);
    ASSERT_EQ(manager_->ExportExcel(info.get(), nullptr), 0) << message();
    nlohmann::json book = ReadWorkbook(out + "申请表.xlsx");
    ASSERT_TRUE(book.is_object());
    // Columns and rows count from 0. The items fill rows 5 to 16, 5 + 11 being the last, so the
    // total stands at 17 and the fee one row lower.
    EXPECT_EQ(CellText(book, 0, 1, 5), "品目0");
    EXPECT_EQ(CellText(book, 0, 1, 16), "品目11");
    EXPECT_EQ(CellText(book, 0, 5, 17), "120.00");
    EXPECT_EQ(CellText(book, 0, 2, 18), "2.40");

    info->SetFileName(out + "结报单.xlsx");
    info->SetExportMode(0);
    ASSERT_EQ(manager_->ExportExcel(info.get(), nullptr), 0) << message();
    book = ReadWorkbook(out + "结报单.xlsx");
    ASSERT_TRUE(book.is_object());
    EXPECT_EQ(CellText(book, 0, 10, 1), "JBD1");
    EXPECT_EQ(CellText(book, 0, 10, 2), " 12 份（枚）");
    // Row 19 is where SettlementTotalsRow puts the totals for twelve rows.
    EXPECT_EQ(CellText(book, 0, 5, 19), "12");
    EXPECT_EQ(CellText(book, 0, 8, 19), "120.00");
    // On the second sheet the rows start at 2, so the twelfth stands at 2 + 11 = 13 and shows its
    // running number.
    EXPECT_EQ(CellText(book, 1, 0, 13), "12");
    EXPECT_EQ(CellText(book, 1, 12, 2), "是");
    EXPECT_EQ(CellText(book, 1, 12, 3), "否");
}

}  // namespace qwt::pay::test
