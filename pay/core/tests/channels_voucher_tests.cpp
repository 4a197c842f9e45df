// Bank-side vouchers and the payment list exports: the stored issues, voiding, the documents and
// the workbooks (read back with openpyxl), and the cloud flow against the stand-in.
#include <filesystem>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

#include "kernel/getters.h"
#include "kernel/info/descriptors.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/exports.h"
#include "pay/core/channels/vouchers.h"
#include "pay/core/records/payrecords.h"
#include "pay/core/tests/channels_support.h"
#include "pay/core/tests/payenv.h"

namespace qwt::pay::test {

namespace {

std::string errorText(ITaxPayK7Manager* manager) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string text;
    error->GetErrorMsg(text);
    return text;
}

}  // namespace

// A record may hold several numbers joined by commas, and the answer speaks of single numbers. The
// result is 0 when all numbers were voided, 1 when some were and -1 when none was, while the
// deleted list holds indexes of records whose numbers all went. In the third case record 0 goes
// although the result is 1.
TEST(VoucherVoiding, RowsGoOnlyWithAllTheirNumbersAndTheResultCountsNumbers) {
    struct Case {
        std::vector<std::string> records;
        std::vector<VoidEntry> answer;
        std::int32_t result;
        std::vector<std::size_t> deleted;
        std::size_t failures;
    } cases[] = {
        // The first of two numbers voided: the record keeps its rows, one failure, some voided.
        {{"N1,N2"}, {{"N1", true, ""}, {"N2", false, "已缴款"}}, 1, {}, 1},
        {{"N1,N2"}, {{"N1", true, ""}, {"N2", true, ""}}, 0, {0}, 0},
        {{"N1", "N2"}, {{"N1", true, ""}, {"N2", false, "已缴款"}}, 1, {0}, 1},
        {{"N1"}, {{"N1", false, "已作废"}}, -1, {}, 1},
    };
    for (const auto& c : cases) {
        const VoidOutcome o = VoidOutcomeOf(c.records, c.answer);
        EXPECT_EQ(o.result, c.result) << c.records.front();
        EXPECT_EQ(o.fullyVoided, c.deleted) << c.records.front();
        EXPECT_EQ(o.failures.size(), c.failures) << c.records.front();
    }
}

// The four values together hold all five characters that XML reserves. Reading the document back
// to the same texts shows that each was escaped once, neither left raw nor escaped twice.
TEST(VoucherDocuments, TheQueryDocumentEscapesWhatItCarries) {
    const VoucherQuery query{"1001<2>", "111&01", "91\"X'", "SB0701_<&>_1"};
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(VoucherQueryDocument(query).c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "taxML");
    // pugixml does not resolve namespaces, so the attribute is looked up by its full prefixed
    // name.
    EXPECT_STREQ(root.attribute("xsi:type").value(), "HXZGZS10007Request");
    EXPECT_EQ(std::string(root.child("djxh").text().get()), query.djxh);
    EXPECT_EQ(std::string(root.child("swjgdm").text().get()), query.swjgdm);
    EXPECT_EQ(std::string(root.child("nsrsbh").text().get()), query.nsrsbh);
    EXPECT_EQ(std::string(root.child("wysbh").text().get()), query.wysbh);
}

// The amounts are chosen so that the moment of cutting matters: 1.005 is cut to 1.00, then 1.00 +
// 1.009 = 2.009 is cut to 2.00. Adding first and cutting once would give 2.014 and so 2.01.
TEST(VoucherDocuments, LinesOfOneCategoryAndItemAddUpInTheOrderTheyFirstCame) {
    const auto sums = SumVoucherLines({{"个人所得税", "工资薪金所得", Money("1.005")},
                                       {"个人所得税", "劳务报酬", Money("2.00")},
                                       {"个人所得税", "工资薪金所得", Money("1.009")}});
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0].item, "工资薪金所得");
    EXPECT_EQ(sums[0].amount.toString(2), "2.00");  // each running sum cut to whole cents
    EXPECT_EQ(sums[1].amount.toString(2), "2.00");
}

// The cases cover the zeros and the ending. The closing 整 follows whole yuan or jiao but not fen,
// a gap inside the number is read as one 零 (1005.50), an amount below one yuan drops the yuan part
// (0.05), and a zero jiao before fen is spoken (100001.01).
TEST(VoucherDocuments, AmountsInCapitalNumerals) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "零元整"},           {"100.00", "壹佰元整"},       {"1005.50", "壹仟零伍元伍角整"},
        {"0.05", "伍分"},           {"100001.01", "壹拾万零壹元零壹分"}, {"120000000", "壹亿贰仟万元整"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(CapitalAmount(Money(amount)), text) << amount;
}

// Index 0 keeps the given name and index n adds n + 1 before the extension, so the second file
// ends in _2. The last case has a dot in the folder but none in the file name, and the number must
// go to the end and not into the folder.
TEST(VoucherDocuments, LaterRecordsOfOneExportWriteFilesOfTheirOwn) {
    EXPECT_EQ(VoucherExportName("/o/凭证.xlsx", 0), "/o/凭证.xlsx");
    EXPECT_EQ(VoucherExportName("/o/凭证.xlsx", 1), "/o/凭证_2.xlsx");
    EXPECT_EQ(VoucherExportName("/o.d/凭证", 2), "/o.d/凭证_3");
}

// The codes decide together with the balance. At a zero balance, A2 throughout gives 1, an A1
// among them gives 0 and an unknown code gives 6. A1 outweighs the unknown code, as {A1, X} at 5
// gives 0. Without codes the balance alone decides, 3 for zero and 0 for 5, and a negative balance
// gives 3 even with an A1.
TEST(VoucherDocuments, CloudPaymentFlags) {
    struct Case {
        const char* balance;
        std::vector<std::string> codes;
        std::int32_t flag;
    } cases[] = {
        {"0", {"A2", "A2"}, 1}, {"0", {"A2", "A1"}, 0}, {"0", {"A2", "X"}, 6}, {"0", {}, 3},
        {"-5", {"A1"}, 3},      {"5", {"X"}, 6},        {"5", {"A1", "X"}, 0}, {"5", {}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CloudPaymentFlag(Money(c.balance), c.codes), c.flag) << c.balance;
}

// Follows one declaration through three answers. The return value is the number of rows added: 1
// for the first answer, 0 when the same numbers come again, 1 when they differ. The issue count in
// the record moves in step with it.
TEST(VoucherStore, ARowIsAddedOnlyWhenTheServersNumbersChange) {
    QWT_REQUIRE_PAYENV();
    auto db = TestEnv::get().db();
    EnsureVoucherTable(db.get());
    // The row count below is exact, so rows left by other tests have to go first. The table must
    // exist by then, hence the call before it.
    testsupport::QueryRows(db.get(), "DELETE FROM YHDJKPZXXB");
    VoucherIssue record;
    record.kjywrid = TestEnv::AgentId;
    record.wysbh = "W1";
    record.dysj = encodeDateTime(2026, 12, 15, 10, 0, 0);
    std::string error;
    ASSERT_EQ(StoreVoucherAnswer(db.get(), record, "N1,N2", Money("300.00"), error), 1) << error;
    EXPECT_EQ(record.dycs, 1);
    EXPECT_EQ(StoreVoucherAnswer(db.get(), record, "N1,N2", Money("300.00"), error), 0);
    EXPECT_EQ(record.dycs, 1);
    ASSERT_EQ(StoreVoucherAnswer(db.get(), record, "N3", Money("301.00"), error), 1) << error;
    EXPECT_EQ(testsupport::QueryRows(db.get(), "SELECT * FROM YHDJKPZXXB").size(), 2u);
    // The lookup goes by declaration and agent and returns the newest issue, with the second
    // answer's number and amount and a count of 2.
    auto latest = LatestVoucherIssue(db.get(), "W1", TestEnv::AgentId);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->yhdzsphm, "N3");
    EXPECT_EQ(latest->dycs, 2);
    EXPECT_EQ(latest->sjje.toString(2), "301.00");
    EXPECT_EQ(latest->dysj, record.dysj);
    // Deleting goes by the voucher numbers and takes just that issue, so the earlier one becomes
    // the latest again. The same declaration under another agent id finds nothing.
    ASSERT_TRUE(DeleteVoucherIssues(db.get(), "N3", error)) << error;
    EXPECT_EQ(LatestVoucherIssue(db.get(), "W1", TestEnv::AgentId)->yhdzsphm, "N1,N2");
    EXPECT_FALSE(LatestVoucherIssue(db.get(), "W1", TestEnv::AgentId + 1));
}

// The template has ten sheets, one for each possible voucher. Exporting one voucher must drop the
// nine unused sheets, and eleven vouchers have no sheet to go to.
TEST(VoucherWorkbook, EachVoucherKeepsOneSheetAndMoreThanTenAreRefused) {
    QWT_REQUIRE_PAYENV();
    if (OpenpyxlPython().empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i) names.push_back("凭证" + std::to_string(i));
    ASSERT_TRUE(MakeTemplate("银行端查询缴税凭证.xls", names));
    VoucherSheet sheet;
    sheet.dzsphm = "N1";
    sheet.kjywrmc = "测试扣缴单位";
    sheet.total = Money("1234.5");
    sheet.printCount = 2;
    sheet.lines = {{"个人所得税", "工资薪金所得", Money("1000.00")}, {"个人所得税", "劳务报酬", Money("234.50")}};
    const std::string out = OutputFolder("voucher");
    std::string error;
    ASSERT_EQ(ExportVoucherWorkbook(out + "v.xlsx", {sheet}, error), 0) << error;
    const auto book = ReadWorkbook(out + "v.xlsx");
    ASSERT_TRUE(book.is_object());
    EXPECT_EQ(book["names"].size(), 1u);
    EXPECT_EQ(CellText(book, 0, 2, 1), "N1");
    EXPECT_EQ(CellText(book, 0, 3, 7), "劳务报酬");  // the line inserted last stands at row 7
    // The first line was pushed down to row 8 by the one inserted after it, so the lines stand in
    // reverse order of the input.
    EXPECT_EQ(CellText(book, 0, 6, 8), "1000.00");
    // The total moves down with the number of lines: row 10 for two lines here, row 9 for the
    // single line of the cloud export below. The amount is written with thousands separators and
    // two decimals.
    EXPECT_EQ(CellText(book, 0, 0, 10), "金额合计（小写）：￥1,234.50");
    EXPECT_EQ(CellText(book, 0, 6, 19), "第 2 次打印");

    // The refusal has to come before anything is written, which is why the missing file is checked
    // as well as the message.
    EXPECT_EQ(ExportVoucherWorkbook(out + "many.xlsx", std::vector<VoucherSheet>(11, sheet), error), -1);
    EXPECT_EQ(error, kTooManyVouchers);
    EXPECT_FALSE(std::filesystem::exists(out + "many.xlsx"));
}

TEST(PaymentExports, DetailsPutEachBatchAboveItsLinesAndTheMonthsInTheHead) {
    QWT_REQUIRE_PAYENV();
    if (OpenpyxlPython().empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    ASSERT_TRUE(MakeTemplate("缴款明细打印.xls", {"缴款明细"}));
    ExportLine line{"工资薪金所得", Money("3"), "2026-11-01", "2026-11-30", Money("88.00"), Money("0"), "2026-12-15"};
    // The later month comes first and has two lines, the earlier one has none. This separates the
    // order of the batches from the order of the months in the head.
    std::vector<ExportBatch> batches{
        {"202611", "SB0701", Money("88.00"), Money("0"), "", "2026-12-15", "", "", {line, line}},
        {"202609", "SB0636", Money("12.30"), Money("0"), "", "2026-10-15", "", "", {}},
    };
    const std::string out = OutputFolder("jkmx");
    ASSERT_EQ(ExportPaymentDetails(out + "明细.xlsx", batches, nullptr), 0);
    const auto book = ReadWorkbook(out + "明细.xlsx");
    ASSERT_TRUE(book.is_object());
    // The head shows the earliest and the latest month, found by comparing the batches and not by
    // their position.
    EXPECT_EQ(CellText(book, 0, 6, 1), "2026年09月");
    EXPECT_EQ(CellText(book, 0, 8, 1), "2026年11月");
    // The first batch stands at row 3 and its two lines at rows 4 and 5, so the second batch
    // follows at 3 + 1 + 2 = 6. The batch row leaves the item column empty, and the running number
    // counts batches, not lines.
    EXPECT_EQ(CellText(book, 0, 0, 3), "1");
    EXPECT_EQ(CellText(book, 0, 1, 3), "2026年11月");
    EXPECT_EQ(CellText(book, 0, 2, 3), "综合所得预扣预缴表");
    EXPECT_EQ(CellText(book, 0, 3, 3), "");
    EXPECT_EQ(CellText(book, 0, 3, 4), "工资薪金所得");
    // The rate is held as the percentage itself, so 3 is written as 3.00% without multiplying by
    // 100.
    EXPECT_EQ(CellText(book, 0, 4, 4), "3.00%");
    EXPECT_EQ(CellText(book, 0, 7, 5), "88.00");
    EXPECT_EQ(CellText(book, 0, 0, 6), "2");
    EXPECT_EQ(CellText(book, 0, 2, 6), "限售股转让所得扣缴表");
    EXPECT_EQ(CellText(book, 0, 8, 6), "2026-10-15");

    EXPECT_EQ(ExportPaymentDetails(out + "空.xlsx", {}, nullptr), -1);
    // The report is a small text file in GBK, so it is converted before the comparison. Its mode
    // must give access to the owner alone.
    const std::string report = WriteExportReport(out + "明细.xlsx");
    struct stat st {};
    ASSERT_EQ(::stat(report.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fromGbk(LoadFileToString(report)), "保存成功。文件路径：" + out + "明细.xlsx");
    // WriteExportReport chooses the path itself, so the test removes the file by the name it got
    // back.
    std::filesystem::remove(report);
}

// The payable stands in for the paid amount when the code is "000" and the paid amount is zero.
// Another code keeps the zero, and a paid amount other than zero is shown as it is.
TEST(PaymentExports, PaidShowsThePayableWhenTheDeductionAnsweredWithoutAnAmount) {
    EXPECT_EQ(PaidAmount("000", Money("0"), Money("123.45")).toString(2), "123.45");
    EXPECT_EQ(PaidAmount("003", Money("0"), Money("123.45")).toString(2), "0.00");
    EXPECT_EQ(PaidAmount("000", Money("5"), Money("123.45")).toString(2), "5.00");
}

// Prepares what a cloud export needs: started managers, the ten-sheet template and an empty
// voucher table. Without openpyxl the skip in SetUp covers every test of this fixture, including
// those that open no workbook.
class CloudVoucherFlow : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(StartChannels());
        ResetPayment();
        if (OpenpyxlPython().empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
        std::vector<std::string> names;
        for (int i = 1; i <= 10; ++i) names.push_back("凭证" + std::to_string(i));
        ASSERT_TRUE(MakeTemplate("银行端查询缴税凭证.xls", names));
        auto db = TestEnv::get().db();
        EnsureVoucherTable(db.get());
        testsupport::QueryRows(db.get(), "DELETE FROM YHDJKPZXXB");
        manager_ = NewK7Manager();
    }
    ComPtr<TTaxPayK7Manager> manager_;
};

// Runs the export three times on one list, then once more with a number the store does not know.
TEST_F(CloudVoucherFlow, ExportingTwiceStoresOneIssueAndTwoRecordsWriteTwoFiles) {
    auto declared = Declared("SB0701", "W1", TestEnv::Month, "SBXH1");
    auto batches = makeCom<TTaxPayK7PCItems>();
    ComPtr<ITaxPayK7PCItem> batch;
    batches->AddNew(batch);
    // The declaration, the batch and the line carry the same SBXH, which is how the export finds
    // the amounts belonging to the record.
    batch->SetSBXH("SBXH1");
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    ComPtr<ITaxPayK7ZSPMItem> l;
    lines->AddNew(l);
    l->SetSBXH("SBXH1");
    // The two amounts are added for the voucher: 100.00 + 1.50 = 101.50, seen later both in the
    // record and in the workbook.
    l->SetYBTSE(Money("100.00"));
    l->SetZNJ(Money("1.50"));
    auto vouchers = makeCom<TTaxPayYHDJKPZItems>();
    ComPtr<ITaxPayYHDJKPZItem> record;
    vouchers->AddNew(record);
    record->SetDeclareInfo(declared.get());
    const std::string out = OutputFolder("cloudvoucher");
    ASSERT_EQ(manager_->ExportYHJKPZ_Cloud(vouchers.get(), batches.get(), out + "v.xlsx", nullptr), 0)
        << errorText(manager_.get());
    // The second export gets the same voucher numbers, so no row is added and the count stays at
    // 1.
    ASSERT_EQ(manager_->ExportYHJKPZ_Cloud(vouchers.get(), batches.get(), out + "v.xlsx", nullptr), 0)
        << errorText(manager_.get());
    EXPECT_EQ(record->GetDYCS(), 1);
    EXPECT_EQ(record->GetSJJE().toString(2), "101.50");
    EXPECT_EQ(testsupport::QueryRows(TestEnv::get().db().get(), "SELECT * FROM YHDJKPZXXB").size(), 1u);
    const auto book = ReadWorkbook(out + "v.xlsx");
    EXPECT_EQ(CellText(book, 0, 0, 9), "金额合计（小写）：￥101.50");

    // A second record without its batch comes from the stored answer, into a file of its own.
    ComPtr<ITaxPayYHDJKPZItem> second;
    vouchers->AddNew(second);
    std::string number;
    record->GetYHDZSPHM(number);
    second->SetYHDZSPHM(number);
    // No batch has the SBXH "OTHER", so the lines cannot come from the list. The number copied
    // from the first record leads to the stored answer instead.
    second->SetDeclareInfo(Declared("SB0701", "W2", TestEnv::Month, "OTHER").get());
    ASSERT_EQ(manager_->ExportYHJKPZ_Cloud(vouchers.get(), batches.get(), out + "v.xlsx", nullptr), 0)
        << errorText(manager_.get());
    // The second record has index 1, which gives the suffix _2.
    EXPECT_TRUE(std::filesystem::exists(out + "v_2.xlsx"));
    // With neither a batch nor a stored answer the whole call fails, although the first record
    // could still be exported.
    second->SetYHDZSPHM("NOT-STORED");
    EXPECT_EQ(manager_->ExportYHJKPZ_Cloud(vouchers.get(), batches.get(), out + "v.xlsx", nullptr), -1);
    EXPECT_EQ(errorText(manager_.get()), "没有查询到银行端缴款凭证信息。");
}

// The first answer reports success but carries null data. That must count as a failure and leave
// the declaration's flag at 0.
TEST_F(CloudVoucherFlow, APaymentResultWithoutDataLeavesTheDeclarationAsItWas) {
    auto family = makeCom<TFakeFamily>();
    auto declared = Declared("SB0701", "W1", TestEnv::Month, "SBXH1");
    family->records.push_back(declared);
    InstallFamily(PayFamilySB0701, family.get());
    auto record = makeCom<TTaxPayYHDJKPZItem>();
    record->SetDeclareInfo(declared.get());
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":null})"));
    EXPECT_EQ(manager_->GetTaxPaymentResult(record.get(), nullptr), -1);
    EXPECT_EQ(errorText(manager_.get()), "没有返回明细状态。");
    EXPECT_EQ(declared->GetKKFKBZ(), 0);
    // A balance of 0.004 is less than one cent. With both entries at A2 the declaration is still
    // marked with flag 1.
    ASSERT_TRUE(TestNet::get().putState(
        "nm002.answer", R"({"type":"SUCCESS","data":{"ybtye":"0.004","spList":[{"jsztDm":"A2"},{"jsztDm":"A2"}]}})"));
    ASSERT_EQ(manager_->GetTaxPaymentResult(record.get(), nullptr), 0) << errorText(manager_.get());
    EXPECT_EQ(declared->GetKKFKBZ(), 1);
    // One save over both calls: the successful one saved the declaration and the failed one did
    // not.
    EXPECT_EQ(family->saves, 1);
    // Takes the fake family out again, so later tests do not meet its records.
    InstallFamily(PayFamilySB0701, nullptr);
}

}  // namespace qwt::pay::test

namespace qwt::pay::test {

// Three declarations differ in their flag: 0, 1 and 2. Those with 0 and 2 are listed in the order
// of the family's records, so index 0 is W1 and index 1 is W3.
TEST_F(CloudVoucherFlow, TheVoucherListShowsEachPayableDeclarationWithItsLatestIssue) {
    auto family = makeCom<TFakeFamily>();
    auto declared = Declared("SB0701", "W1", TestEnv::Month, "SBXH1");
    auto paid = Declared("SB0701", "W2", TestEnv::Month, "SBXH2");
    paid->SetKKFKBZ(1);
    auto failed = Declared("SB0701", "W3", TestEnv::Month, "SBXH3");
    failed->SetKKFKBZ(2);
    family->records = {declared, paid, failed};
    InstallFamily(PayFamilySB0701, family.get());
    auto db = TestEnv::get().db();
    VoucherIssue issue;
    issue.kjywrid = TestEnv::AgentId;
    issue.wysbh = "W1";
    issue.fkrmc = "付款人";
    std::string error;
    // Two answers with different numbers store two issues for W1. The list has to show the second:
    // its numbers, the amount 200.00 and a count of 2.
    ASSERT_EQ(StoreVoucherAnswer(db.get(), issue, "N1", Money("100.00"), error), 1) << error;
    ASSERT_EQ(StoreVoucherAnswer(db.get(), issue, "N1,N2", Money("200.00"), error), 1) << error;

    ComPtr<ITaxPayYHDJKPZItems> vouchers;
    ASSERT_EQ(manager_->LoadTaxPayYHDJKPZObject(nullptr, vouchers, nullptr), 0) << errorText(manager_.get());
    ASSERT_EQ(vouchers->GetCount(), 2);  // the paid declaration has no voucher
    ComPtr<ITaxPayYHDJKPZItem> first, second;
    vouchers->GetItem(0, first);
    vouchers->GetItem(1, second);
    std::string text;
    first->GetYHDZSPHM(text);
    EXPECT_EQ(text, "N1,N2");
    EXPECT_EQ(first->GetDYCS(), 2);
    EXPECT_EQ(first->GetSJJE().toString(2), "200.00");
    // The payer's name was stored with the issue and comes back through the bank object of the
    // record.
    ComPtr<ITaxPayK7YHXXItem> bank;
    first->GetYHXX(bank);
    ASSERT_TRUE(bank);
    bank->GetFKRMC(text);
    EXPECT_EQ(text, "付款人");
    EXPECT_EQ(second->GetDYCS(), 0);
    // The variable still holds the first record's bank, so the call must clear it. W3 has no
    // stored issue and therefore neither a bank nor a count.
    second->GetYHXX(bank);
    EXPECT_FALSE(bank);
    InstallFamily(PayFamilySB0701, nullptr);
}

}  // namespace qwt::pay::test
