// Agreements and bank accounts from the stand-in, the check before paying, and the XML channel's
// request and answer files.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "kernel/rtl/files.h"
#include "pay/core/access.h"
#include "pay/core/tests/payflow.h"

namespace qwt::pay::test {
namespace {

using AgreementTest = PayFlowTest;

nlohmann::json agreementJson(const char* sfxyh, const char* verified, const char* jkzh, const char* state = "02") {
    return {{"sfxyh", sfxyh}, {"sfxyyztgRq", verified}, {"jkzh", jkzh}, {"jkzhmc", std::string("户名") + jkzh},
            {"sfxyztDm", state}, {"djxh", TestNet::Djxh}, {"yhyywdMc", "网点"}};
}

TEST_F(AgreementTest, OneAgreementPerNumberIsKeptTheLatestVerifiedAndOnlyStateZeroTwoIsValid) {
    // Four entries for two agreement numbers. A comes three times: verified in 2020 with account
    // 1, then twice on 2021-01-01 with accounts 2 and 3. Account 3 is expected to survive, so the
    // later date wins, and between equal dates the entry further down the answer wins.
    const nlohmann::json data = nlohmann::json::array(
        {agreementJson("A", "2020-01-01", "1"), agreementJson("B", "2019-05-01", "9", "01"),
         agreementJson("A", "2021-01-01", "2"), agreementJson("A", "2021-01-01", "3")});
    ASSERT_TRUE(TestNet::get().putState("nm003.data", data.dump()));
    ComPtr<ITaxPayK7XYItems> list;
    ASSERT_EQ(manager_->DownLoadXY(list, nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    std::vector<std::string> accounts;
    for (int i = 0; i < 2; ++i) {
        ComPtr<ITaxPayK7XYItem> a;
        list->GetItem(i, a);
        std::string zh;
        a->GetJKZH(zh);
        accounts.push_back(zh);
    }
    // The order is part of the check: B's account 9 stands before A's account 3, although A opens
    // the answer.
    EXPECT_EQ(accounts, (std::vector<std::string>{"9", "3"}));

    // Reads back what the download stored. The items are looked up by agreement number, so this
    // half does not depend on the stored order.
    ComPtr<ITaxPayK7XYItems> stored;
    ASSERT_EQ(manager_->LoadXYObjects(stored, nullptr, nullptr), 0);
    ASSERT_EQ(stored->GetCount(), 2);
    ComPtr<ITaxPayK7XYItem> b, a;
    stored->GetItem(stored->IndexOfSFXYH("B"), b);
    stored->GetItem(stored->IndexOfSFXYH("A"), a);
    // B came with state "01". It is still listed and stored, and only its validity flag tells it
    // apart, so a caller has to ask the flag before using an agreement from the list.
    EXPECT_FALSE(b->GetSFYX());
    EXPECT_TRUE(a->GetSFYX());
    // agreementJson sends no such time, so a value above zero must have been filled in on the way
    // to the database.
    EXPECT_GT(a->GetGXSJ().value, 0.0);

    // A batch finds its agreement through the payment service.
    auto batch = makeCom<TTaxPayK7PCItem>();
    // Only the agreement number is set on the batch. Account 3 can therefore come only from the
    // agreements downloaded above.
    batch->SetSFXYH("A");
    ComPtr<ITaxPayK7XYItem> found;
    batch->GetSFXY(found);
    ASSERT_TRUE(found);
    std::string zh;
    found->GetJKZH(zh);
    EXPECT_EQ(zh, "3");

    // An answer without its list changes nothing stored.
    ASSERT_TRUE(TestNet::get().putState("nm003.answer", R"({"type":"SUCCESS","errorCode":null})"));
    ASSERT_TRUE(TestNet::get().putState("nm003.data", "{}"));
    EXPECT_EQ(manager_->DownLoadXY(list, nullptr), -1);
    EXPECT_EQ(errorCode(), 1000001);
    // The failed download must leave both agreements in place. The list already holds two items
    // from the earlier load, so a call that appended to it would give 4 here.
    ASSERT_EQ(manager_->LoadXYObjectsEx("12", stored, nullptr, nullptr), 0);
    EXPECT_EQ(stored->GetCount(), 2);
    // An empty first argument is refused, where "12" above loads the list.
    EXPECT_EQ(manager_->LoadXYObjectsEx("", stored, nullptr, nullptr), -1);
}

TEST_F(AgreementTest, AnAccountOfAnAgreementThatIsAlsoRegisteredIsListedOnceWithTheAgreementsNames) {
    ASSERT_TRUE(TestNet::get().putState("nm003.data", nlohmann::json::array({agreementJson("A", "2020-01-01", "1")}).dump()));
    // Account 1 is in both answers under different names, 户名1 from the agreement and 别名 from the
    // registered accounts, while account 2 is only registered. The merged list must hold two
    // accounts, not three, and account 1 must keep the agreement's name.
    ASSERT_TRUE(TestNet::get().putState(
        "nm005.data", R"([{"yhzh":"1","yhzhmc":"别名","yhyywdMc":"别处"},{"yhzh":"2","yhzhmc":"乙","yhyywdMc":"乙行"}])"));
    ComPtr<ITaxPayK7YHXXItems> list;
    ASSERT_EQ(manager_->DownLoadYHXX(list, nullptr), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    ComPtr<ITaxPayK7YHXXItem> first;
    list->FindByFKRZH("1", first);
    ASSERT_TRUE(first);
    std::string name;
    first->GetFKRMC(name);
    EXPECT_EQ(name, "户名1");
}

TEST_F(AgreementTest, TheCheckBeforePayingTellsWhatIsLeftForThePeriod) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> records;  // KKFKBZ, SBBZ
        int feedbackTo;                            // what the family's feedback sets; -1 nothing
        std::int32_t result;
        bool payNeeded;
        const char* message;
    };
    // How the flags of a period combine: two records with 3 mean nothing is payable, a 1 beside a
    // 3 means paid, and a 5 means in process even beside a 1. The record with SBBZ 1 makes the
    // period count as not declared: the result is -1 while payNeeded is still true, so the flag
    // alone does not say that payment may go ahead.
    const Case cases[] = {
        {"nothing to pay", {{3, 2}, {3, 2}}, -1, 0, false, "2019年01月税款不足一元，无需缴款。"},
        {"paid", {{1, 2}, {3, 2}}, -1, 0, false, "2019年01月缴款已经完成，暂无需缴款。"},
        {"in process", {{1, 2}, {5, 2}}, -1, 0, false, "2019年01月缴款未完成，请点击【更新状态】按钮查询缴款结果。"},
        {"not declared", {{0, 0}, {2, 1}}, -1, -1, true, "2019年01月申报未完成，暂无需缴款。"},
        {"to pay", {{0, 2}}, -1, 0, true, ""},
        {"paid meanwhile", {{0, 2}}, 1, 0, false, "\n\r2019年01月综合所得预扣预缴表缴款已经完成，暂无需缴款。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The family object outlives the round, so records left from the row before would mix into
        // this one.
        family("SB0701").records.clear();
        family("SB0701").feedbackKKFKBZ = c.feedbackTo;
        int n = 0;
        for (const auto& [flag, sbbz] : c.records) {
            auto r = Declared("SB0701", "W" + std::to_string(n++), "201901");
            r->SetKKFKBZ(flag);
            r->SetSBBZ(sbbz);
            family("SB0701").records.push_back(r);
        }
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails the check.
        bool payNeeded = !c.payNeeded;
        EXPECT_EQ(manager_->AutoFeedBack(period().get(), payNeeded, nullptr), c.result);
        EXPECT_EQ(payNeeded, c.payNeeded);
        // The text is compared for successful results too, because the reason why nothing is
        // payable is told through the error text with result 0. For "to pay" it must be empty, so
        // the text of the row before must not linger.
        EXPECT_EQ(errorText(), c.message);
    }
    // With no record at all the period counts as not declared. A span of several months is named
    // by both its ends, where a single month is named once.
    family("SB0701").records.clear();
    bool payNeeded = false;
    EXPECT_EQ(manager_->AutoFeedBack(period("201901", "201903").get(), payNeeded, nullptr), -1);
    EXPECT_EQ(errorText(), "2019年01月 至 2019年03月申报未完成，暂无需缴款。");
}

TEST_F(AgreementTest, TheDeclarationFeedbackOfAPeriodAsksEachWaitingRecordsFamily) {
    // One waiting record inside the period and one outside it, in different families, so the
    // feedback counters show exactly which family was asked.
    auto waiting = declare("SB0703", "W3", "3", "1.00");
    declare("SB0701", "W1", "1", "1.00", "201905");  // outside the period
    EXPECT_EQ(manager_->FeedBack(period().get(), nullptr), 0) << errorText();
    EXPECT_EQ(family("SB0703").feedbacks, 1);
    EXPECT_EQ(family("SB0701").feedbacks, 0);
    // An empty last month keeps nothing: every month sorts after it.
    EXPECT_EQ(manager_->FeedBack(period("201901", "").get(), nullptr), -1);
    // Finding no waiting record is a failure with a code and text of its own, not a silent
    // success.
    EXPECT_EQ(errorCode(), 2002007);
    EXPECT_EQ(errorText(), "不存在需要获取反馈的记录！");
    // A family that cannot load its records must be reported as such. Told as "no records", the
    // failure would look like a period with nothing to do.
    family("SB0703").failLoad = true;
    EXPECT_EQ(manager_->FeedBack(period().get(), nullptr), -1);
    EXPECT_EQ(errorText(), "读取申报记录失败。");
}

// --- the XML channel's files -------------------------------------------------------------------

class XmlFileTest : public PayFlowTest {
protected:
    // Every call writes to the same path and replaces the file before it, so a file has to be used
    // before the next one is written. A failed write marks the test as failed but still returns
    // the path.
    std::string write(const std::string& body) {
        const std::string file = TestEnv::get().programFolder() + "../kkfk_test.xml";
        EXPECT_TRUE(SavePrivateFile(file, body));
        return file;
    }
    // Makes one batch per voucher number, all for 201901 and form SB0701. The batch identifier is
    // the number with a W in front, so voucher Y1 is found later as WY1.
    ComPtr<ITaxPayK7PCItems> batches(std::initializer_list<const char*> serials) {
        ComPtr<ITaxPayK7PCItems> list;
        manager_->CreatePCItems(list);
        for (const char* s : serials) {
            ComPtr<ITaxPayK7PCItem> b;
            list->AddNew(b);
            b->SetYZPZXH(s);
            b->SetWYSBH(std::string("W") + s);
            b->SetSDYF("201901");
            b->SetBBLB("SB0701");
        }
        return list;
    }
    // One feedback entry with a single voucher line. A null code leaves the kkfhDm element out
    // altogether, which is a different case from an empty element.
    static std::string entry(const char* yzpzxh, const char* code, const char* sjse = "10.00") {
        std::string codeElement = code ? std::string("<kkfhDm>") + code + "</kkfhDm>" : std::string();
        return std::string("<yzxxGridlb>") + codeElement + "<sjse>" + sjse + "</sjse><kkfhmc>结果</kkfhmc>" +
               "<szmxGrid><szmxGridlb><yzpzxh>" + yzpzxh + "</yzpzxh><yzpzmxxh>1</yzpzmxxh><ybtse>10.00</ybtse>" +
               "<sl>3</sl></szmxGridlb></szmxGrid></yzxxGridlb>";
    }
    // The same wrapper serves the feedback entries and the arrears lines, since both kinds of file
    // keep their entries under taxML/yzxxGrid.
    static std::string answer(const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><yzxxGrid>" + entries + "</yzxxGrid></taxML>";
    }
};

TEST_F(XmlFileTest, EntriesOfOneBatchCombineAndAnEntryWithoutACodeCountsAsNotDeducted) {
    auto list = batches({"Y1", "Y2", "Y3"});
    // Only WY1 has a declaration behind it. WY2 and WY3 have to be processed without one.
    auto r1 = declare("SB0701", "WY1", "S1", "20.00");
    const std::string file = write(answer(entry("Y1", "000") + entry("Y1", "002") + entry("Y2", "000") +
                                          entry("Y3", nullptr)));
    // Y1 was deducted in part, Y2 in full, Y3 not at all: the answer is partial, not the last batch's.
    EXPECT_EQ(manager_->DealKKFK(list.get(), file, nullptr), 2);
    EXPECT_EQ(code(batchOf(list.get(), "WY1").get()), "001");
    EXPECT_EQ(batchOf(list.get(), "WY1")->GetJKZT(), 0);
    // Both entries of Y1 carry 10.00, but only the one with code 000 counts: the sum is 10.00, not
    // 20.00.
    EXPECT_EQ(batchOf(list.get(), "WY1")->GetSJSE().toString(2), "10.00");
    EXPECT_EQ(code(batchOf(list.get(), "WY2").get()), "000");
    EXPECT_EQ(code(batchOf(list.get(), "WY3").get()), "002");
    // A partial deduction must not mark the declaration as paid, or the rest could no longer be
    // collected through it.
    EXPECT_EQ(r1->GetKKFKBZ(), 0);
    // The combined codes must reach the database as well as the batches in memory, including the
    // 002 given to the entry that had no code.
    auto rows = stored();
    EXPECT_EQ(rows["WY1"]["KKFHDM"], "001");
    EXPECT_EQ(rows["WY3"]["KKFHDM"], "002");

    // One batch on its own, deducted in part, gives the same result 2. The partial result comes
    // from the combined code, not from batches that differ from each other.
    auto two = batches({"Y1"});
    EXPECT_EQ(manager_->DealKKFK(two.get(), write(answer(entry("Y1", "000") + entry("Y1", "002"))), nullptr), 2);
}

TEST_F(XmlFileTest, TheFeedbackIsJudgedOverEveryBatchAndNamesTheMonthsNotPaid) {
    struct Case {
        const char* first;   // the code of batch Y1 (201901)
        const char* second;  // the code of batch Y2 (201902)
        std::int32_t result;
        const char* text;
    };
    // Result 2 stands for a mix and -1 for all refused, in either order of the batches. The text
    // names only the months not paid, so the first row lists January alone and the last row joins
    // both months.
    const Case cases[] = {
        // an earlier batch refused for want of money, a later one paid: not a success
        {"002", "000", 2, "部分税款未扣款成功，未缴纳成功的所属月份：2019年01月（综合所得预扣预缴表）。"},
        {"000", "002", 2, "部分税款未扣款成功，未缴纳成功的所属月份：2019年02月（综合所得预扣预缴表）。"},
        {"000", "000", 0, nullptr},  // the stored lines' summary, checked elsewhere
        {"002", "002", -1, "扣款失败，未缴纳成功的所属月份：2019年01月（综合所得预扣预缴表）、2019年02月（综合所得预扣预缴表）。"},
    };
    for (const Case& c : cases) {
        auto list = batches({"Y1", "Y2"});
        // The helper puts every batch in 201901. The second is moved to February so that the
        // message can show which one failed.
        batchOf(list.get(), "WY2")->SetSDYF("201902");
        EXPECT_EQ(manager_->DealKKFK(list.get(), write(answer(entry("Y1", c.first) + entry("Y2", c.second))), nullptr),
                  c.result)
            << c.first << c.second;
        if (c.text) EXPECT_EQ(errorText(), c.text) << c.first << c.second;
    }
}

TEST_F(XmlFileTest, AnUnreadableDeductedAmountRefusesTheFeedbackAndStoresNothing) {
    auto list = batches({"Y1"});
    // The inner catch compares the text and throws again. Without the second throw the outer check
    // would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                manager_->DealKKFK(list.get(), write(answer(entry("Y1", "000", "1,000.00"))), nullptr);
            } catch (const PayRefusal& e) {
                EXPECT_STREQ(e.what(), "局端返回信息有误：字段[sjse]的金额[1,000.00]无法识别。");
                throw;
            }
        },
        PayRefusal);
    // The refusal must come before anything is written, so not even a row without the amount may
    // appear.
    EXPECT_TRUE(stored().empty());
}

TEST_F(XmlFileTest, AnUnknownVoucherStoresNothing) {
    auto list = batches({"Y1"});
    // Y1 is a good entry placed before the unknown one. The checks below want no trace of it,
    // neither a row in the database nor a code on the batch in memory.
    EXPECT_EQ(manager_->DealKKFK(list.get(), write(answer(entry("Y1", "000") + entry("NOPE", "000"))), nullptr), -1);
    EXPECT_EQ(errorCode(), 2006012);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(code(batchOf(list.get(), "WY1").get()), "");
    // Readable XML without the expected grid has its own code, so it can be told apart from an
    // unknown voucher.
    EXPECT_EQ(manager_->DealKKFK(list.get(), write("<taxML><other/></taxML>"), nullptr), -1);
    EXPECT_EQ(errorCode(), 2006005);
}

TEST_F(XmlFileTest, TheArrearsFileMakesOneBatchPerDeclarationWithRatesInPercent) {
    declare("SB0702", "WA", "SA", "1");
    declare("SB0703", "WB", "SB", "1");
    // WA's two lines stand apart with WB between them, so the lines must be grouped by declaration
    // and not by neighbourhood.
    const std::string file = write(
        "<taxML><yzxxGrid>"
        "<yzxxGridlb><wysbh>WA</wysbh><yzpzxh>PA</yzpzxh><yzpzmxxh>1</yzpzmxxh><ybtse>10.004</ybtse><sl1>0.03</sl1>"
        "<jkqx>2019-02-15</jkqx></yzxxGridlb>"
        "<yzxxGridlb><wysbh>WB</wysbh><yzpzxh>PB</yzpzxh><ybtse>5</ybtse><sl1>0.2</sl1></yzxxGridlb>"
        "<yzxxGridlb><wysbh>WA</wysbh><yzpzxh>PA</yzpzxh><yzpzmxxh>2</yzpzmxxh><ybtse>2.50</ybtse><yjse>1</yjse>"
        "</yzxxGridlb>"
        "</yzxxGrid></taxML>");
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    ASSERT_EQ(manager_->DoSaveMX(period().get(), file, nullptr, list.get()), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    auto a = batchOf(list.get(), "WA");
    // 10.004 and 2.50 make 12.504, shown as 12.50 with two decimals.
    EXPECT_EQ(a->GetYBTSE().toString(2), "12.50");
    // Only the second line of WA carries yjse. The first counts as zero, which leaves 1.00.
    EXPECT_EQ(a->GetSJSEHZ().toString(2), "1.00");
    // The file names no form, so the form has to come from the declaration that wysbh leads to.
    EXPECT_EQ(Prop(a.get(), "BBLB"), "SB0702");
    ComPtr<ITaxPayK7ZSPMItems> lines;
    a->GetZSPMItems(lines);
    ASSERT_EQ(lines->GetCount(), 2);
    ComPtr<ITaxPayK7ZSPMItem> l;
    lines->GetItem(0, l);
    // The file gives the rate as a fraction and the line holds it in percent: 0.03 becomes 3.00,
    // and 0.2 of WB below becomes 20.00.
    EXPECT_EQ(l->GetSL().toString(2), "3.00");
    auto b = batchOf(list.get(), "WB");
    b->GetZSPMItems(lines);
    lines->GetItem(0, l);
    EXPECT_EQ(l->GetSL().toString(2), "20.00");
}

// The message of the refusal DoSaveMX raises for a file, or empty when it reads it.
std::string refusalOf(TTaxPayK7Manager* manager, ITaxPayK7PCQueryCondition* condition, const std::string& file,
                      ITaxPayK7PCItems* list) {
    // An empty text stands for "read without refusal", so the case tables can use "" for accepted
    // files. A result other than 0 without an exception fails the check here and does not pass for
    // a good read.
    try {
        EXPECT_EQ(manager->DoSaveMX(condition, file, nullptr, list), 0);
        return {};
    } catch (const PayRefusal& e) {
        return e.what();
    }
}

// A line with the least the reader is given here: no line number and no rate. All lines share
// voucher P, so only the declaration and the amount vary.
std::string arrearsLine(const char* wysbh, const std::string& ybtse) {
    return std::string("<yzxxGridlb><wysbh>") + wysbh + "</wysbh><yzpzxh>P</yzpzxh><ybtse>" + ybtse +
           "</ybtse></yzxxGridlb>";
}

TEST_F(XmlFileTest, AnArrearsAmountThatIsNotAnAmountOrBelowZeroRefusesTheFile) {
    declare("SB0702", "WA", "SA", "1");
    // The limit lies between the accepted 9999999999999.9999 and the refused 10000000000000.00.
    // Separators and exponents are refused, while blanks around the number are accepted. A
    // malformed number, one out of range and a negative one each have their own wording.
    const std::pair<const char*, const char*> cases[] = {
        {"1,000.00", "局端返回信息有误：字段[ybtse]的金额[1,000.00]无法识别。"},
        {"abc", "局端返回信息有误：字段[ybtse]的金额[abc]无法识别。"},
        {"1e3", "局端返回信息有误：字段[ybtse]的金额[1e3]无法识别。"},
        {"1000000000000000", "局端返回信息有误：字段[ybtse]的金额[1000000000000000]超过了最大范围。"},
        {"10000000000000.00", "局端返回信息有误：字段[ybtse]的金额[10000000000000.00]超过了最大范围。"},
        {"-0.01", "局端返回信息有误：字段[ybtse]的金额[-0.01]不能为负数。"},
        {"9999999999999.9999", ""},  // the limit itself is an amount
        {" 12.5 ", ""},
    };
    for (const auto& [ybtse, text] : cases) {
        ComPtr<ITaxPayK7PCItems> list;
        manager_->CreatePCItems(list);
        // The tested amount is in the second line, after a good one, so a file that starts well
        // must still be refused.
        EXPECT_EQ(refusalOf(manager_.get(), period().get(),
                            write(answer(arrearsLine("WA", "1.00") + arrearsLine("WA", ybtse))), list.get()),
                  text)
            << ybtse;
    }
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    // A rate of 3 looks like a percentage. Taken as a fraction it would turn into 300 percent, so
    // the file is refused.
    EXPECT_EQ(refusalOf(manager_.get(), period().get(),
                        write(answer("<yzxxGridlb><wysbh>WA</wysbh><ybtse>1</ybtse><sl1>3</sl1></yzxxGridlb>")),
                        list.get()),
              "局端返回信息有误：字段[sl1]的税率[3]不在0至1之间。");
}

TEST_F(XmlFileTest, ArrearsPastTheRangeOfMoneyRefuseTheFileNamingTheDeclaration) {
    declare("SB0702", "WA", "SA", "1");
    // Each line within the limit of one amount; ninety-three of them pass the range of a sum.
    std::string lines;
    // 93 times 9999999999999.99 is 929999999999999.07. A 64-bit amount with four decimals ends at
    // 922337203685477.5807, so this sum does not fit, while the 92 lines further down do.
    for (int i = 0; i < 93; ++i) lines += arrearsLine("WA", "9999999999999.99");
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    EXPECT_EQ(refusalOf(manager_.get(), period().get(), write(answer(lines)), list.get()),
              "金额合计超出范围：申报记录[WA]的欠税金额的合计超过了最大范围，请检查！");
    // Ninety-two still add up.
    lines.clear();
    for (int i = 0; i < 92; ++i) lines += arrearsLine("WA", "9999999999999.99");
    // Emptied so that nothing the refused read may have put into the list counts towards the next
    // sum.
    list->Clear();
    ASSERT_EQ(refusalOf(manager_.get(), period().get(), write(answer(lines)), list.get()), "");
    EXPECT_EQ(batchOf(list.get(), "WA")->GetYBTSE().toString(2), "919999999999999.08");
}

TEST_F(XmlFileTest, AnUnknownDeclarationIsSkippedAndTheRestOfTheArrearsIsRead) {
    declare("SB0702", "WA", "SA", "1");
    declare("SB0703", "WB", "SB", "1");
    // The unknown WX stands between the two lines of WA, so reading must go on after it and still
    // add the last line: 1.00 and 3.00 make 4.00.
    const std::string file = write(answer(arrearsLine("WA", "1.00") + arrearsLine("WX", "5.00") +
                                          arrearsLine("WB", "2.00") + arrearsLine("WA", "3.00")));
    ComPtr<ITaxPayK7PCItems> list;
    manager_->CreatePCItems(list);
    ASSERT_EQ(manager_->DoSaveMX(period().get(), file, nullptr, list.get()), 0) << errorText();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(batchOf(list.get(), "WA")->GetYBTSE().toString(2), "4.00");
    EXPECT_EQ(batchOf(list.get(), "WB")->GetYBTSE().toString(2), "2.00");
    EXPECT_LT(list->IndexOfWYSBH("WX"), 0);
    // Declarations that cannot be read fail the download instead of giving a short list.
    family("SB0703").failLoad = true;
    EXPECT_EQ(manager_->DoSaveMX(period().get(), file, nullptr, list.get()), -1);
    // The family of WA still loads. One family that fails is enough to fail the whole download.
    EXPECT_EQ(errorText(), "读取申报记录失败。");
}

TEST_F(XmlFileTest, TheRequestFileEscapesWhatItCarries) {
    // The values hold markup characters and even a closing tag. Written unescaped, they would
    // break the file or add elements to it.
    auto list = batches({"Y<1>&"});
    auto agreement = makeCom<TTaxPayK7XYItem>();
    agreement->SetSFXYH("X\"'</sfxyh><evil/>");
    agreement->SetDJXH(TestNet::Djxh);
    std::string file;
    ASSERT_EQ(manager_->BuildKKQQFile(file, agreement.get(), list.get()), 0);
    // The file is read back with a parser, so the comparisons are made on the values a receiver
    // would get and not on the way they were escaped.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    const auto root = doc.child("kkqq");
    EXPECT_STREQ(root.child_value("sfxyh"), "X\"'</sfxyh><evil/>");
    EXPECT_STREQ(root.child("yzpzxhGrid").child("yzpzxhGridlb").child_value("yzpzxh"), "Y<1>&");
    EXPECT_FALSE(root.child("evil"));
    // The request carries taxpayer data, so other users of the machine must have no read
    // permission on it.
    EXPECT_EQ((std::filesystem::status(file).permissions() & std::filesystem::perms::others_read),
              std::filesystem::perms::none);
    // A request without batches is refused with its own code and does not produce a file with an
    // empty grid.
    list->Clear();
    EXPECT_EQ(manager_->BuildKKQQFile(file, agreement.get(), list.get()), -1);
    EXPECT_EQ(errorCode(), 2006007);
}

}  // namespace
}  // namespace qwt::pay::test
