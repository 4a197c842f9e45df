// The payment tables and the families' declarations: batches stored and loaded, the payment
// status a return code gives, and the declarations of every installed family read as one list.
#include "pay/core/access.h"
#include "pay/core/tests/payflow.h"

namespace qwt::pay::test {
namespace {

using StoreTest = PayFlowTest;

// Appends a batch to the list and fills what storing and loading need. The voucher serial is
// derived from the batch's own, so "W1" gets "YW1", and the month is the one period() asks for by
// default. The failure name is set whatever the code is, so a paid batch carries it too and only
// the code can decide whether it shows up in a text.
ComPtr<ITaxPayK7PCItem> newBatch(ITaxPayK7PCItems* list, const std::string& wysbh, const std::string& code,
                                 const std::string& bblb = "SB0701") {
    ComPtr<ITaxPayK7PCItem> b;
    list->AddNew(b);
    b->SetWYSBH(wysbh);
    b->SetYZPZXH("Y" + wysbh);
    b->SetSDYF("201901");
    b->SetBBLB(bblb);
    b->SetKKFHDM(code);
    b->SetKKFHMC("余额不足");
    b->SetSJSE(Currency::fromInt(100));
    return b;
}

// The line goes into the batch's own collection, so storing the batch stores it as well. Each
// amount must be a readable decimal text, because the parse result is dereferenced unchecked.
ComPtr<ITaxPayK7ZSPMItem> addLine(ITaxPayK7PCItem* b, const char* ybtse, const char* znj, const char* sjse) {
    ComPtr<ITaxPayK7ZSPMItems> lines;
    b->GetZSPMItems(lines);
    ComPtr<ITaxPayK7ZSPMItem> l;
    lines->AddNew(l);
    l->SetYBTSE(*Currency::parse(ybtse));
    l->SetZNJ(*Currency::parse(znj));
    l->SetSJSE(*Currency::parse(sjse));
    return l;
}

TEST_F(StoreTest, EveryInstalledFamilysRecordsAreReadInCategoryOrderAndAMissingFamilyIsLeftOut) {
    // Declared out of category order, so the order expected below cannot come from the order of
    // creation.
    declare("SB0636", "W4", "4", "10.00");
    declare("SB0701", "W1", "1", "10.00");
    declare("SB0703", "W3", "3", "10.00");
    InstallFamily(PayFamilySB0702, nullptr);  // a family whose library is not installed
    DeclareList infos;
    ASSERT_EQ(manager_->LoadDeclareInfos(nullptr, infos), 0) << errorText();
    std::vector<std::string> ids;
    for (const auto& i : infos) {
        std::string id;
        i->GetWYSBH(id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"W1", "W3", "W4"}));

    // A family that fails ends the read with its own error; the records before it stay.
    InstallFamily(PayFamilySB0702, &family("SB0702"));
    family("SB0702").failLoad = true;
    EXPECT_EQ(manager_->LoadDeclareInfos(nullptr, infos), -1);
    EXPECT_EQ(errorText(), "读取申报记录失败。");
    // The list still held three records from the first read. One left means the call starts the
    // list anew, keeps W1 of SB0701, and stops at SB0702 before W3 and W4 are reached.
    ASSERT_EQ(infos.size(), 1u);
}

TEST_F(StoreTest, StoringABatchAgainKeepsItsAgreementAndVoucherSerial) {
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    auto b = newBatch(list.get(), "W1", "");
    addLine(b.get(), "100.00", "0", "0");
    auto first = makeCom<TTaxPayK7XYItem>();
    first->SetSFXYH("XY-1");
    ASSERT_EQ(manager_->UpdateJKZB(list.get(), first.get()), 0) << errorText();
    auto second = makeCom<TTaxPayK7XYItem>();
    second->SetSFXYH("XY-2");
    // Agreement, voucher serial and return code all differ at the second store, but only the code
    // may reach the row.
    b->SetYZPZXH("changed");
    b->SetKKFHDM("000");
    ASSERT_EQ(manager_->UpdateJKZB(list.get(), second.get()), 0) << errorText();
    auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows["W1"]["SFXYH"], "XY-1");
    EXPECT_EQ(rows["W1"]["YZPZXH"], "YW1");
    EXPECT_EQ(rows["W1"]["KKFHDM"], "000");
    // Storing the same batch twice must leave its single line as one row, not two.
    EXPECT_EQ(testsupport::QueryRows(TestEnv::get().db().get(), "SELECT * FROM JKMX").size(), 1u);
}

TEST_F(StoreTest, EachBatchsCodeGivesItsOwnStatusAndTheDeclarationsFlagAndText) {
    struct Case {
        const char* code;
        std::int32_t status;
        const char* text;
    };
    // An unlisted code after a failed one still fails on its own; "005" is nothing to pay.
    const Case cases[] = {
        {"000", 1, "缴款成功，扣款金额[100.00]！\r\n"},
        {"001", 0, "部分扣款成功，已缴金额[100.00],若您的银行账户余额不足，请尽快充值后重新缴纳剩余税款。\r\n"},
        {"002", 2, "缴款失败，失败原因[余额不足]！\r\n"},
        {"005", 3, ""},
        {"999", 2, "缴款失败，失败原因[余额不足]！\r\n"},
        {"", 0, ""},
        {"003", 5, ""},
        {"004", 6, ""},
    };
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    std::vector<ComPtr<IQWT_DeclareInfo>> records;
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "W" + std::to_string(n++);
        // Record and batch share the serial, which is what ties a batch's code to the declaration
        // it updates.
        records.push_back(declare("SB0702", id, id, "100.00"));
        // A leftover text makes the empty expectations meaningful: for "005" the old text has to
        // be cleared, not merely left alone.
        records.back()->SetKKFKXX("old");
        newBatch(list.get(), id, c.code, "SB0702");
    }
    ASSERT_EQ(manager_->UpadteJKZT(list.get()), 0) << errorText();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(static_cast<int>(i), b);
        EXPECT_EQ(b->GetJKZT(), cases[i].status);
        EXPECT_EQ(records[i]->GetKKFKBZ(), cases[i].status);
        std::string text;
        records[i]->GetKKFKXX(text);
        EXPECT_EQ(text, cases[i].text);
    }
    // Each record is written back once, including those whose text ends up empty.
    EXPECT_EQ(family("SB0702").saves, static_cast<int>(std::size(cases)));
    // The summary is the last batch with a line, when the last batch had one.
    EXPECT_EQ(errorText(), "");
}

TEST_F(StoreTest, LoadingReadsTheStatusFromTheCodeAndFiltersByAgentMonthsAndStatus) {
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    int n = 0;
    for (const char* c : {"000", "001", "003", "004", "005", "999", ""}) {
        auto b = newBatch(list.get(), "W" + std::to_string(n++), c);
        // The two lines owe 100.00 + 1.50 + 20.00 = 121.50 with the late fee counted in, and paid
        // 60.00 + 20.00 = 80.00, which differs on purpose from the batch's own 100.00.
        addLine(b.get(), "100.00", "1.50", "60.00");
        addLine(b.get(), "20.00", "0", "20.00");
    }
    ASSERT_EQ(manager_->UpdateJKZB(list.get(), nullptr), 0) << errorText();
    // Another agent's row and a row of another month.
    exec("INSERT INTO JKZB(KJYWRID, WYSBH, SDYF, KKFHDM) VALUES(99, 'OTHER', '201901', '000')");
    exec("INSERT INTO JKZB(KJYWRID, WYSBH, SDYF, KKFHDM) VALUES(12, 'LATER', '201905', '000')");

    auto condition = period();
    // Status 0 does not narrow the load: paid, failed and pending batches of the month all come
    // back.
    condition->SetJKZT(0);
    ComPtr<ITaxPayK7PCItems> loaded;
    ASSERT_EQ(manager_->LoadObjects(condition.get(), loaded, nullptr), 0) << errorText();
    ASSERT_EQ(loaded->GetCount(), 7);
    const std::int32_t statuses[] = {1, 0, 5, 6, 3, 2, 0};
    for (int i = 0; i < 7; ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        loaded->GetItem(i, b);
        EXPECT_EQ(b->GetJKZT(), statuses[i]) << i;
        EXPECT_EQ(b->GetYBTSE().toString(2), "121.50");
    }
    // A paid batch whose amount differs from the lines' shows what the lines paid.
    EXPECT_EQ(batchOf(loaded.get(), "W0")->GetSJSE().toString(2), "80.00");
    // W5 has the failed code "999", so it keeps its stored 100.00 instead of the lines' 80.00.
    EXPECT_EQ(batchOf(loaded.get(), "W5")->GetSJSE().toString(2), "100.00");

    // Status 1 finds only W0 and status 5 only W2, while 3 returns all seven and not just the
    // "005" batch.
    for (const auto& [jkzt, count] : {std::pair{1, 1}, {5, 1}, {3, 7}}) {
        condition->SetJKZT(jkzt);
        ASSERT_EQ(manager_->LoadObjects(condition.get(), loaded, nullptr), 0);
        EXPECT_EQ(loaded->GetCount(), count) << jkzt;
    }
    condition->ClearCondition();
    ASSERT_EQ(manager_->LoadObjects(condition.get(), loaded, nullptr), 0);
    // Without months the LATER row joins the seven, and the other agent's row stays out even then.
    EXPECT_EQ(loaded->GetCount(), 8);
}

TEST_F(StoreTest, StoredBatchesOfDeclarationsToPayCountTheirAmountOnceAndOnlyTheAgents) {
    manager_->SetPayTaxModel("YHD");
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    auto b = newBatch(list.get(), "W1", "");
    addLine(b.get(), "100.00", "0", "0");
    ASSERT_EQ(manager_->UpdateJKZB(list.get(), nullptr), 0);
    exec("INSERT INTO JKZB(KJYWRID, WYSBH, SDYF) VALUES(99, 'W2', '201901')");
    ComPtr<ITaxPayK7PCItems> found;
    // W2 is asked for but belongs to agent 99. The last serial contains a quote and a condition
    // that is true for every row, so a count of one also shows that the text does not widen the
    // query.
    ASSERT_EQ(manager_->LoadPCItemsByWYSBH(period().get(), found, "W1,W2,x') OR 1=1 --"), 0) << errorText();
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(batchOf(found.get(), "W1")->GetYBTSE().toString(2), "100.00");

    std::string model;
    manager_->SetPayTaxModel("yhd");
    manager_->GetPayTaxModel(model);
    // The model name is case-sensitive: "yhd" is not taken as "YHD", and the model reads back as
    // "SFXY" even though "YHD" was set before.
    EXPECT_EQ(model, "SFXY");
}

TEST_F(StoreTest, FeedbackIsAskedOnlyOfRecordsThatAllowItAndPendingOnesAllowAFeedBack) {
    auto waiting = declare("SB0701", "W1", "1", "10.00");
    auto paid = declare("SB0703", "W3", "3", "10.00");
    paid->SetKKFKBZ(1);
    paid->SetSBBZ(2);
    // Neither a flag of 0 nor a flag of 1 counts as pending.
    EXPECT_FALSE(manager_->CanFeedBack());
    DeclareList infos{waiting, paid};
    ASSERT_EQ(manager_->DoFeedBack(infos), 0);
    EXPECT_EQ(family("SB0701").feedbacks, 1);
    EXPECT_EQ(family("SB0703").feedbacks, 0);
    paid->SetKKFKBZ(5);
    // The flag was changed on the record itself, and the next call sees it because the families
    // are read again each time.
    EXPECT_TRUE(manager_->CanFeedBack());
    // A deduction in process of a return not sent is no declared record's.
    paid->SetSBBZ(1);
    EXPECT_FALSE(manager_->CanFeedBack());
}

}  // namespace
}  // namespace qwt::pay::test
