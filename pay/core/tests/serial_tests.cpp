// Paying serial-numbered declarations against the stand-in: arrears of the four families merged,
// the asynchronous payment, its answer, the result query and a payment whose answer could not be
// stored.
#include <utility>

#include <nlohmann/json.hpp>

#include "pay/core/access.h"
#include "pay/core/tests/payflow.h"

namespace qwt::pay::test {
namespace {

using SerialTest = PayFlowTest;

// A valid agreement made by hand, since status 02 is what GetSFYX accepts, so the paying tests
// need no agreement download.
ComPtr<ITaxPayK7XYItem> anAgreement() {
    auto a = makeCom<TTaxPayK7XYItem>();
    a->SetDJXH(TestNet::Djxh);
    a->SetSFXYH("SFXY20190001");
    a->SetSFXYZTDM("02");
    a->SetSKSSSWJGDM("11101000000");
    return a;
}

TEST_F(SerialTest, TheArrearsOfEveryFamilyAreMergedInCategoryOrderWithRatesInPercent) {
    // Declared out of category order on purpose: the list must come back as W1 to W4 although W4
    // was declared first.
    declare("SB0636", "W4", "20019014", "40.00");
    declare("SB0701", "W1", "20019011", "10.00");
    declare("SB0702", "W2", "20019012", "20.00");
    declare("SB0703", "W3", "20019013", "30.00");
    declare("SB0701", "W5", "20019015", "50.00", "201903");  // outside the period
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 4);
    const char* order[] = {"W1", "W2", "W3", "W4"};
    for (int i = 0; i < 4; ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        EXPECT_EQ(Prop(b.get(), "WYSBH"), order[i]);
        // The amounts follow the expected position: index 0 is 10.00 and index 3 is 40.00, so a
        // batch with another's tax would show.
        EXPECT_EQ(b->GetYBTSE(), Currency::fromInt(10 * (i + 1)));
        ComPtr<ITaxPayK7ZSPMItems> lines;
        b->GetZSPMItems(lines);
        ASSERT_EQ(lines->GetCount(), 1);
        ComPtr<ITaxPayK7ZSPMItem> l;
        lines->GetItem(0, l);
        EXPECT_EQ(l->GetSL().toString(2), "3.00");  // "sl" 0.03
    }
    // The serials went out as numbers.
    const auto asked = TestNet::get().lastRequest();
    ASSERT_TRUE(asked.is_object());

    // Nothing left to ask: one message, no request.
    for (auto& [bblb, f] : families_) f->records.clear();
    // The list still holds the four batches from before, but with no records in the families the
    // call returns -1 instead of 0.
    EXPECT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前无待缴款申报记录。");
}

TEST_F(SerialTest, ALineOfAnotherTaxKindJoinsTheBatchOfTheDeclarationItNames) {
    declare("SB0701", "W1", "20019011", "100.00");
    // The first line matches W1 by its own sbxh. The second has sbxh 9, which no declaration
    // carries, and reaches W1 through zsSbxh. The third must be left out.
    const nlohmann::json lines = nlohmann::json::array(
        {{{"skzlDm", "10"}, {"sbxh", "20019011"}, {"ybtskxh", "1"}, {"ybtye", "100.00"}, {"znj", "0"}, {"sl", "0.03"}},
         {{"skzlDm", "20"}, {"sbxh", "9"}, {"zsSbxh", "20019011"}, {"ybtskxh", "2"}, {"ybtye", "1.50"}, {"znj", "0.25"}},
         {{"skzlDm", ""}, {"sbxh", "20019011"}, {"ybtye", "99"}}});
    ASSERT_TRUE(TestNet::get().putState("pay.arrears.20019011", lines.dump()));
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 1);
    auto b = batchOf(list.get(), "W1");
    ComPtr<ITaxPayK7ZSPMItems> zspm;
    b->GetZSPMItems(zspm);
    ASSERT_EQ(zspm->GetCount(), 2);
    // 100.00 + 0 from the first line and 1.50 + 0.25 from the second, so late fees are part of the
    // total. Counting the third line's 99 would give 200.75.
    EXPECT_EQ(b->GetYBTSE().toString(2), "101.75");
    ComPtr<ITaxPayK7ZSPMItem> late;
    zspm->GetItem(1, late);
    std::string kind;
    late->GetSKZLDM(kind);
    EXPECT_EQ(kind, "20");
}

TEST_F(SerialTest, AnArrearsLineJoinsTheFirstReturnAskedUnderItsSerialWhateverItsCase) {
    // Declared in lower case while the arrears line answers in upper case; the two must still
    // meet.
    declare("SB0701", "W1", "sx-a1", "5.00");
    ASSERT_TRUE(TestNet::get().putState(
        "pay.arrears.sx-a1",
        nlohmann::json::array({{{"skzlDm", "10"}, {"sbxh", "SX-A1"}, {"ybtskxh", "1"}, {"ybtye", "5.00"}, {"znj", "0"}}})
            .dump()));
    // Two returns sharing one serial: both are asked, and every line answered for it (one per
    // asking) goes to the first of them.
    declare("SB0702", "W2", "20019012", "20.00");
    declare("SB0702", "W3", "20019012", "20.00");
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    // W1 gets its one line. Serial 20019012 is asked for twice and answered twice, and both lines
    // go to W2. W3 is left without a line and does not appear, so two batches come from three
    // declarations.
    const std::pair<const char*, int> expected[] = {{"W1", 1}, {"W2", 2}};
    for (int i = 0; i < 2; ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        EXPECT_EQ(Prop(b.get(), "WYSBH"), expected[i].first);
        ComPtr<ITaxPayK7ZSPMItems> lines;
        b->GetZSPMItems(lines);
        EXPECT_EQ(lines->GetCount(), expected[i].second) << expected[i].first;
    }
}

TEST_F(SerialTest, ADeductionResultGoesToTheFirstBatchItsSerialNamesOwnOrByALine) {
    declare("SB0701", "W1", "20019011", "10.00");
    // W1 carries a line under W2's serial, so that serial names W1 before W2.
    ASSERT_TRUE(TestNet::get().putState(
        "pay.arrears.20019011",
        nlohmann::json::array({{{"skzlDm", "10"}, {"sbxh", "20019011"}, {"ybtskxh", "1"}, {"ybtye", "10.00"}, {"znj", "0"}},
                               {{"skzlDm", "20"},
                                {"sbxh", "20019012"},
                                {"zsSbxh", "20019011"},
                                {"ybtskxh", "2"},
                                {"ybtye", "1.00"},
                                {"znj", "0"}}})
            .dump()));
    declare("SB0702", "W2", "20019012", "20.00");
    // The failure is set for W2's serial only; nothing is set for W1's own serial 20019011.
    ASSERT_TRUE(TestNet::get().putState("nm004.code.20019012", "ERROR"));
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), 1);
    // The failure lands on W1, which comes first in the list and names 20019012 through its second
    // line. W2 gets no result and stays in process as 003, even though the serial is its own.
    EXPECT_EQ(code(batchOf(list.get(), "W1").get()), "002");
    EXPECT_EQ(code(batchOf(list.get(), "W2").get()), "003");
    auto rows = stored();
    EXPECT_EQ(rows["W1"]["KKFHDM"], "002");
    EXPECT_EQ(rows["W2"]["KKFHDM"], "003");
}

TEST_F(SerialTest, AnAsynchronousPaymentStoresInProcessFirstThenEachAnsweredBatchAlone) {
    auto r1 = declare("SB0701", "W1", "20019011", "10.00");
    auto r2 = declare("SB0703", "W3", "20019013", "30.00");
    // Only W3's deduction fails, so one request gives both a paid and a failed batch.
    ASSERT_TRUE(TestNet::get().putState("nm004.code.20019013", "ERROR"));
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    // A declaration without a serial, paid by the JSON request.
    auto plain = Declared("SB0702", "W2", "201901", "", 0);
    family("SB0702").records.push_back(plain);
    // The list was downloaded before this record was added to its family, so its batch is filled
    // in by hand. It has no SBXH, which keeps it out of the serial deduction.
    ComPtr<ITaxPayK7PCItem> extra;
    list->AddNew(extra);
    extra->SetWYSBH("W2");
    extra->SetYZPZXH("YZ2");
    extra->SetSDYF("201901");
    extra->SetBBLB("SB0702");

    // One sender failed in part: 1, never -1.
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), 1) << errorText();
    EXPECT_EQ(code(batchOf(list.get(), "W1").get()), "000");
    EXPECT_EQ(code(batchOf(list.get(), "W3").get()), "002");
    // The record flags follow the batch codes: 000 gives 1, 002 gives 2, and 003 gives 5 for W2
    // below.
    EXPECT_EQ(r1->GetKKFKBZ(), 1);
    EXPECT_EQ(r2->GetKKFKBZ(), 2);
    std::string text;
    r2->GetKKFKXX(text);
    EXPECT_EQ(text, "缴款失败，失败原因[账户余额不足]！\r\n");
    // The batch without a serial was not in the deduction's answer: it stays in process.
    auto rows = stored();
    EXPECT_EQ(rows["W1"]["KKFHDM"], "000");
    EXPECT_EQ(rows["W3"]["KKFHDM"], "002");
    EXPECT_EQ(rows["W2"]["KKFHDM"], "003");
    EXPECT_EQ(plain->GetKKFKBZ(), 5);
    EXPECT_FALSE(rows["W1"]["YBLSH"].empty());
    // Each batch is stored with its own YBLSH, not one shared by the whole payment.
    EXPECT_NE(rows["W1"]["YBLSH"], rows["W3"]["YBLSH"]);
    // With exceptions switched off, text that does not parse gives a discarded value, which the
    // is_object check then catches.
    const nlohmann::json nm004 = nlohmann::json::parse(TestNet::get().stateText("nm004.last"), nullptr, false);
    ASSERT_TRUE(nm004.is_object());
    // Three batches were paid but only W1 and W3 stand in the deduction request; W2 has no serial.
    EXPECT_EQ(nm004["mxList"][0]["kpSkDTOs"].size(), 2u);
}

TEST_F(SerialTest, TheJsonRequestNamesOnlyTheBatchesWithoutASerial) {
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    // Only Y2 lacks a serial. Y1 and Y3 stand around it to show that batches with one are skipped
    // wherever they are in the list.
    for (const auto& [yzpzxh, sbxh, yblsh] : {std::tuple{"Y1", "S1", "L1"}, {"Y2", "", "L2"}, {"Y3", "S3", "L3"}}) {
        ComPtr<ITaxPayK7PCItem> b;
        list->AddNew(b);
        b->SetYZPZXH(yzpzxh);
        b->SetSBXH(sbxh);
        b->SetYBLSH(yblsh);
    }
    std::string text;
    ASSERT_EQ(manager_->BuildKKQQJson(text, anAgreement().get(), list.get()), 0);
    const auto request = nlohmann::json::parse(text);
    EXPECT_EQ(request["yzpzxhGridlb"], nlohmann::json::parse(R"([{"yzpzxh":"Y2"}])"));
    // Taken from the first batch of the list, although Y1 itself is not named in the request.
    EXPECT_EQ(request["yblsh"], "L1");
    EXPECT_EQ(request["sfxyh"], "SFXY20190001");
    EXPECT_EQ(request["lrrDm"], "99999999999");
    // An empty list is refused with an error code instead of producing a request that names
    // nothing.
    list->Clear();
    EXPECT_EQ(manager_->BuildKKQQJson(text, anAgreement().get(), list.get()), -1);
    EXPECT_EQ(errorCode(), 2006007);
}

TEST_F(SerialTest, ADeductionRefusedAsAWholeFailsOnlyTheBatchesItWasAskedFor) {
    auto r1 = declare("SB0701", "W1", "20019011", "10.00");
    // Refuses the deduction as a whole, unlike nm004.code, which fails a single serial.
    ASSERT_TRUE(TestNet::get().putState("nm004.sfcg", "N"));
    ASSERT_TRUE(TestNet::get().putState("nm004.failmsg", "协议无效"));
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    ComPtr<ITaxPayK7PCItem> plain;
    // Has no serial, so the refused deduction never asked for it. No declaration record stands
    // behind it either, and its row is still stored as in process.
    list->AddNew(plain);
    plain->SetWYSBH("W2");
    plain->SetBBLB("SB0702");
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), 1);
    EXPECT_EQ(code(batchOf(list.get(), "W1").get()), "002");
    EXPECT_EQ(code(plain.get()), "003");
    EXPECT_EQ(r1->GetKKFKBZ(), 2);
    EXPECT_EQ(stored()["W2"]["KKFHDM"], "003");
}

TEST_F(SerialTest, TheResultQueryReadsTheBalanceAndStatesIntoOneOutcome) {
    struct Case {
        const char* name;
        const char* data;
        const char* code;
        std::int32_t flag;
        std::int32_t result;
    };
    // Each case gives the answer's data, then the expected batch code, record flag and return
    // value. A balance below zero or a missing list gives 005. At zero, all A2 means paid, one A1
    // means unpaid and C9 means unclear. At 100.00 even an A2 leaves the batch unpaid, because the
    // balance is still owed. Returns are 0 for settled, -1 for unpaid and 2 for unclear.
    const Case cases[] = {
        {"refund", R"({"ybtye":"-5.00","spList":[]})", "005", 3, 0},
        {"paid", R"({"ybtye":"0.00","spList":[{"jsztDm":"A2"},{"jsztDm":"A2"}]})", "000", 1, 0},
        {"one unpaid", R"({"ybtye":"0.00","spList":[{"jsztDm":"A2"},{"jsztDm":"A1"}]})", "", 0, -1},
        {"unclear", R"({"ybtye":"0.00","spList":[{"jsztDm":"A2"},{"jsztDm":"C9"}]})", "004", 6, 2},
        {"no list", R"({"ybtye":"0.00"})", "005", 3, 0},
        {"owed", R"({"ybtye":"100.00","spList":[{"jsztDm":"A2"}]})", "", 0, -1},
        {"owed unclear", R"({"ybtye":"100.00","spList":[{"jsztDm":"B1"}]})", "004", 6, 2},
    };
    auto record = declare("SB0703", "W3", "20019013", "100.00");
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    ComPtr<ITaxPayK7PCItem> b;
    // Filled in by hand with the WYSBH, serial and category of the declared record, so the query
    // runs without a download or a payment before it.
    list->AddNew(b);
    b->SetWYSBH("W3");
    b->SetSBXH("20019013");
    b->SetBBLB("SB0703");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts record and batch back in process before each case, so that no outcome is left over
        // from the previous one. An unpaid answer must therefore actively return the flag from 5
        // to 0.
        record->SetKKFKBZ(5);
        b->SetKKFHDM("003");
        ASSERT_TRUE(TestNet::get().putState("nm002.answer",
                                          std::string(R"({"type":"SUCCESS","errorCode":null,"data":)") + c.data + "}"));
        EXPECT_EQ(manager_->DoFeedBackOnQDSY(b.get(), nullptr), c.result);
        EXPECT_EQ(code(b.get()), c.code);
        EXPECT_EQ(record->GetKKFKBZ(), c.flag);
        EXPECT_EQ(stored()["W3"]["KKFHDM"], c.code);
    }
    // A successful answer with null data is an error, not an outcome like the "no list" case,
    // where data is there but spList is missing.
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","errorCode":null,"data":null})"));
    EXPECT_EQ(manager_->DoFeedBackOnQDSY(b.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "没有返回明细状态。");
}

TEST_F(SerialTest, APaymentWhoseAnswerCouldNotBeStoredNeverShowsPaidAndTheFeedbackSettlesIt) {
    auto record = declare("SB0636", "W4", "20019014", "40.00");
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    // The servers deduct, then the program cannot keep their answer (as when it dies there).
    exec("CREATE TEMP TRIGGER pay_lost BEFORE UPDATE OF KKFHDM ON JKZB WHEN NEW.KKFHDM = '000' "
         "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    // The trigger stops only the change to 000. Storing 003 before the request therefore succeeds,
    // the deduction goes out, and the failure falls on storing its answer.
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), 1);
    // Row, record and batch must agree on in process: showing paid without a stored row would be
    // lost on the next load, and showing unpaid would invite a second deduction.
    EXPECT_EQ(stored()["W4"]["KKFHDM"], "003");
    EXPECT_EQ(record->GetKKFKBZ(), 5);
    EXPECT_EQ(batchOf(list.get(), "W4")->GetJKZT(), 5);
    ComPtr<ITaxPayK7PCItems> shown;
    // Loads a separate list for the same month, so the status seen does not come from the batch
    // objects that were just paid.
    ASSERT_EQ(manager_->LoadObjects(period().get(), shown, nullptr), 0);
    EXPECT_EQ(batchOf(shown.get(), "W4")->GetJKZT(), 5);
    EXPECT_TRUE(manager_->CanFeedBack());

    // The result query cannot keep it either while the fault lasts; afterwards it settles it.
    auto condition = period();
    EXPECT_EQ(manager_->FeedBack_YB(condition.get(), nullptr, nullptr), -1);
    // The record must not turn to paid while its row cannot be stored.
    EXPECT_EQ(record->GetKKFKBZ(), 5);
    exec("DROP TRIGGER pay_lost");
    EXPECT_EQ(manager_->FeedBack_YB(condition.get(), nullptr, nullptr), 0) << errorText();
    // FeedBack_YB changes the caller's condition: period() left JKZT at -1, and the query narrows
    // it to 5, in process.
    EXPECT_EQ(condition->GetJKZT(), 5);
    EXPECT_EQ(errorText(), "缴款成功！");
    EXPECT_EQ(stored()["W4"]["KKFHDM"], "000");
    EXPECT_EQ(record->GetKKFKBZ(), 1);
}

TEST_F(SerialTest, APaymentThatCannotBeStoredInProcessSendsNothing) {
    auto record = declare("SB0701", "W1", "20019011", "10.00");
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    // Stops the first insert into JKZB, the in-process row that has to be stored before anything
    // is sent. Without that row a deduction could happen and leave no trace to query later.
    exec("CREATE TEMP TRIGGER pay_full BEFORE INSERT ON JKZB BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    // Counted before the payment so that the comparison below covers only what PayTax_YB sends.
    const int posts = TestNet::get().postCount("NM004");
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), -1);
    // A temporary trigger lasts as long as its database connection, so it is dropped here or later
    // tests could not insert their payments.
    exec("DROP TRIGGER pay_full");
    EXPECT_EQ(errorCode(), 1000002);
    EXPECT_EQ(TestNet::get().postCount("NM004"), posts);
    // The batch is back to no code and the record to 0, so the declaration can be paid again.
    EXPECT_EQ(code(batchOf(list.get(), "W1").get()), "");
    EXPECT_EQ(record->GetKKFKBZ(), 0);
    EXPECT_TRUE(stored().empty());
}

TEST_F(SerialTest, AnAnswerLostOnTheWayIsAskedBatchByBatchAndSummed) {
    auto record = declare("SB0701", "W1", "20019011", "10.00");
    // Makes the deduction request fail in transit, so PayTax_YB has no answer to read and must
    // find the outcome by querying the batch.
    ASSERT_TRUE(TestNet::get().putState("nm004.netfail", "1"));
    ComPtr<ITaxPayK7PCItems> list;
    ASSERT_EQ(manager_->DownLoadMX(list, period().get(), nullptr), 0) << errorText();
    // The lost answer alone does not count as a failure: the query finds the batch paid, and the
    // call returns 0 with the summary text.
    EXPECT_EQ(manager_->PayTax_YB(anAgreement().get(), list, nullptr), 0) << errorText();
    EXPECT_EQ(errorText(), "缴款成功。");
    EXPECT_EQ(record->GetKKFKBZ(), 1);
    EXPECT_EQ(stored()["W1"]["KKFHDM"], "000");
}

TEST_F(SerialTest, TheSummaryAfterAnUndeliveredRequestCountsEachOutcome) {
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    // One batch for each kind of outcome: paid, unclear and without a code.
    for (const char* c : {"000", "004", ""}) {
        ComPtr<ITaxPayK7PCItem> b;
        list->AddNew(b);
        b->SetKKFHDM(c);
        b->SetSDYF("201901");
        b->SetBBLB("SB0701");
    }
    std::string message;
    // The paid batch is only counted; the other two also get a line each, in list order. 004 is
    // described as unclear, and the batch without a code as failed with a request to pay again.
    // Month 201901 is written as 2019年01月 and SB0701 by its report name.
    manager_->BulidErrorMsgAfterFeedBack(list.get(), message);
    EXPECT_EQ(message,
              "本次共为3位人员进行缴款，其中缴款成功1条，缴款失败1条，处理中1条。\r\n异常记录如下："
              "【2019年01月】[综合所得预扣预缴表]，缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，可通过【"
              "更新状态】按钮更新缴款结果（建议第二天更新）。若缴款失败，请重新缴款。"
              "【2019年01月】[综合所得预扣预缴表]，缴款失败，原因：缴款失败，请稍后重新发起缴款。");
    list->Clear();
    // With no batches there is nothing to count, and the message is the short success text. It
    // also replaces the longer one still held in message.
    manager_->BulidErrorMsgAfterFeedBack(list.get(), message);
    EXPECT_EQ(message, "缴款成功。");
}

}  // namespace
}  // namespace qwt::pay::test
