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
            {"sfxyztDm", state}, {"djxh", WtNet::Djxh}, {"yhyywdMc", "网点"}};
}

TEST_F(AgreementTest, OneAgreementPerNumberIsKeptTheLatestVerifiedAndOnlyStateZeroTwoIsValid) {
    const nlohmann::json data = nlohmann::json::array(
        {agreementJson("A", "2020-01-01", "1"), agreementJson("B", "2019-05-01", "9", "01"),
         agreementJson("A", "2021-01-01", "2"), agreementJson("A", "2021-01-01", "3")});
    ASSERT_TRUE(WtNet::get().putState("nm003.data", data.dump()));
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
    EXPECT_EQ(accounts, (std::vector<std::string>{"9", "3"}));

    ComPtr<ITaxPayK7XYItems> stored;
    ASSERT_EQ(manager_->LoadXYObjects(stored, nullptr, nullptr), 0);
    ASSERT_EQ(stored->GetCount(), 2);
    ComPtr<ITaxPayK7XYItem> b, a;
    stored->GetItem(stored->IndexOfSFXYH("B"), b);
    stored->GetItem(stored->IndexOfSFXYH("A"), a);
    EXPECT_FALSE(b->GetSFYX());
    EXPECT_TRUE(a->GetSFYX());
    EXPECT_GT(a->GetGXSJ().value, 0.0);

    // A batch finds its agreement through the payment service.
    auto batch = makeCom<TTaxPayK7PCItem>();
    batch->SetSFXYH("A");
    ComPtr<ITaxPayK7XYItem> found;
    batch->GetSFXY(found);
    ASSERT_TRUE(found);
    std::string zh;
    found->GetJKZH(zh);
    EXPECT_EQ(zh, "3");

    // An answer without its list changes nothing stored.
    ASSERT_TRUE(WtNet::get().putState("nm003.answer", R"({"type":"SUCCESS","errorCode":null})"));
    ASSERT_TRUE(WtNet::get().putState("nm003.data", "{}"));
    EXPECT_EQ(manager_->DownLoadXY(list, nullptr), -1);
    EXPECT_EQ(errorCode(), 1000001);
    ASSERT_EQ(manager_->LoadXYObjectsEx("12", stored, nullptr, nullptr), 0);
    EXPECT_EQ(stored->GetCount(), 2);
    EXPECT_EQ(manager_->LoadXYObjectsEx("", stored, nullptr, nullptr), -1);
}

TEST_F(AgreementTest, AnAccountOfAnAgreementThatIsAlsoRegisteredIsListedOnceWithTheAgreementsNames) {
    ASSERT_TRUE(WtNet::get().putState("nm003.data", nlohmann::json::array({agreementJson("A", "2020-01-01", "1")}).dump()));
    ASSERT_TRUE(WtNet::get().putState(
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
        family("SB0701").records.clear();
        family("SB0701").feedbackKKFKBZ = c.feedbackTo;
        int n = 0;
        for (const auto& [flag, sbbz] : c.records) {
            auto r = Declared("SB0701", "W" + std::to_string(n++), "201901");
            r->SetKKFKBZ(flag);
            r->SetSBBZ(sbbz);
            family("SB0701").records.push_back(r);
        }
        bool payNeeded = !c.payNeeded;
        EXPECT_EQ(manager_->AutoFeedBack(period().get(), payNeeded, nullptr), c.result);
        EXPECT_EQ(payNeeded, c.payNeeded);
        EXPECT_EQ(errorText(), c.message);
    }
    family("SB0701").records.clear();
    bool payNeeded = false;
    EXPECT_EQ(manager_->AutoFeedBack(period("201901", "201903").get(), payNeeded, nullptr), -1);
    EXPECT_EQ(errorText(), "2019年01月 至 2019年03月申报未完成，暂无需缴款。");
}

TEST_F(AgreementTest, TheDeclarationFeedbackOfAPeriodAsksEachWaitingRecordsFamily) {
    auto waiting = declare("SB0703", "W3", "3", "1.00");
    declare("SB0701", "W1", "1", "1.00", "201905");  // outside the period
    EXPECT_EQ(manager_->FeedBack(period().get(), nullptr), 0) << errorText();
    EXPECT_EQ(family("SB0703").feedbacks, 1);
    EXPECT_EQ(family("SB0701").feedbacks, 0);
    // An empty last month keeps nothing: every month sorts after it.
    EXPECT_EQ(manager_->FeedBack(period("201901", "").get(), nullptr), -1);
    EXPECT_EQ(errorCode(), 2002007);
    EXPECT_EQ(errorText(), "不存在需要获取反馈的记录！");
    family("SB0703").failLoad = true;
    EXPECT_EQ(manager_->FeedBack(period().get(), nullptr), -1);
    EXPECT_EQ(errorText(), "读取申报记录失败。");
}

// --- the XML channel's files -------------------------------------------------------------------

class XmlFileTest : public PayFlowTest {
protected:
    std::string write(const std::string& body) {
        const std::string file = WtEnv::get().programFolder() + "../kkfk_test.xml";
        EXPECT_TRUE(SavePrivateFile(file, body));
        return file;
    }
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
    static std::string entry(const char* yzpzxh, const char* code, const char* sjse = "10.00") {
        std::string codeElement = code ? std::string("<kkfhDm>") + code + "</kkfhDm>" : std::string();
        return std::string("<yzxxGridlb>") + codeElement + "<sjse>" + sjse + "</sjse><kkfhmc>结果</kkfhmc>" +
               "<szmxGrid><szmxGridlb><yzpzxh>" + yzpzxh + "</yzpzxh><yzpzmxxh>1</yzpzmxxh><ybtse>10.00</ybtse>" +
               "<sl>3</sl></szmxGridlb></szmxGrid></yzxxGridlb>";
    }
    static std::string answer(const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><yzxxGrid>" + entries + "</yzxxGrid></taxML>";
    }
};

TEST_F(XmlFileTest, EntriesOfOneBatchCombineAndAnEntryWithoutACodeCountsAsNotDeducted) {
    auto list = batches({"Y1", "Y2", "Y3"});
    auto r1 = declare("SB0701", "WY1", "S1", "20.00");
    const std::string file = write(answer(entry("Y1", "000") + entry("Y1", "002") + entry("Y2", "000") +
                                          entry("Y3", nullptr)));
    // The last batch settled gives the result: Y3 was not deducted.
    EXPECT_EQ(manager_->DealKKFK(list.get(), file, nullptr), -1);
    EXPECT_EQ(code(batchOf(list.get(), "WY1").get()), "001");
    EXPECT_EQ(batchOf(list.get(), "WY1")->GetJKZT(), 0);
    EXPECT_EQ(batchOf(list.get(), "WY1")->GetSJSE().toString(2), "10.00");
    EXPECT_EQ(code(batchOf(list.get(), "WY2").get()), "000");
    EXPECT_EQ(code(batchOf(list.get(), "WY3").get()), "002");
    EXPECT_EQ(r1->GetKKFKBZ(), 0);
    auto rows = stored();
    EXPECT_EQ(rows["WY1"]["KKFHDM"], "001");
    EXPECT_EQ(rows["WY3"]["KKFHDM"], "002");

    auto two = batches({"Y1"});
    EXPECT_EQ(manager_->DealKKFK(two.get(), write(answer(entry("Y1", "000") + entry("Y1", "002"))), nullptr), 2);
}

TEST_F(XmlFileTest, AnAnswerNamingAnUnknownVoucherStoresNothing) {
    auto list = batches({"Y1"});
    EXPECT_EQ(manager_->DealKKFK(list.get(), write(answer(entry("Y1", "000") + entry("NOPE", "000"))), nullptr), -1);
    EXPECT_EQ(errorCode(), 2006012);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(code(batchOf(list.get(), "WY1").get()), "");
    EXPECT_EQ(manager_->DealKKFK(list.get(), write("<taxML><other/></taxML>"), nullptr), -1);
    EXPECT_EQ(errorCode(), 2006005);
}

TEST_F(XmlFileTest, TheArrearsFileMakesOneBatchPerDeclarationWithRatesInPercent) {
    declare("SB0702", "WA", "SA", "1");
    declare("SB0703", "WB", "SB", "1");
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
    EXPECT_EQ(a->GetYBTSE().toString(2), "12.50");
    EXPECT_EQ(a->GetSJSEHZ().toString(2), "1.00");
    EXPECT_EQ(Prop(a.get(), "BBLB"), "SB0702");
    ComPtr<ITaxPayK7ZSPMItems> lines;
    a->GetZSPMItems(lines);
    ASSERT_EQ(lines->GetCount(), 2);
    ComPtr<ITaxPayK7ZSPMItem> l;
    lines->GetItem(0, l);
    EXPECT_EQ(l->GetSL().toString(2), "3.00");
    auto b = batchOf(list.get(), "WB");
    b->GetZSPMItems(lines);
    lines->GetItem(0, l);
    EXPECT_EQ(l->GetSL().toString(2), "20.00");
}

TEST_F(XmlFileTest, TheRequestFileEscapesWhatItCarries) {
    auto list = batches({"Y<1>&"});
    auto agreement = makeCom<TTaxPayK7XYItem>();
    agreement->SetSFXYH("X\"'</sfxyh><evil/>");
    agreement->SetDJXH(WtNet::Djxh);
    std::string file;
    ASSERT_EQ(manager_->BuildKKQQFile(file, agreement.get(), list.get()), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    const auto root = doc.child("kkqq");
    EXPECT_STREQ(root.child_value("sfxyh"), "X\"'</sfxyh><evil/>");
    EXPECT_STREQ(root.child("yzpzxhGrid").child("yzpzxhGridlb").child_value("yzpzxh"), "Y<1>&");
    EXPECT_FALSE(root.child("evil"));
    EXPECT_EQ((std::filesystem::status(file).permissions() & std::filesystem::perms::others_read),
              std::filesystem::perms::none);
    list->Clear();
    EXPECT_EQ(manager_->BuildKKQQFile(file, agreement.get(), list.get()), -1);
    EXPECT_EQ(errorCode(), 2006007);
}

}  // namespace
}  // namespace qwt::pay::test
