// UnionPay payment, the online payment platform and the tax payment certificates, against the
// stand-in and the test environment's database.
#include <gtest/gtest.h>

#include "kernel/bo/paysteps.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "pay/core/channels/certificates.h"
#include "pay/core/channels/platform.h"
#include "pay/core/channels/unionpay.h"
#include "pay/core/tests/channels_support.h"
#include "pay/core/tests/payenv.h"

namespace qwt::pay::test {

namespace {

// Builds one arrears line. The identifier is the number with W_ in front, and zssbxh, when given,
// names the tax line that a late-fee line belongs to.
ComPtr<ITaxPayYLQsxxItem> line(const char* sbxh, const char* kind, const char* ybtye, const char* znj,
                               const char* zssbxh = "") {
    auto l = makeCom<TTaxPayYLQsxxItem>();
    l->SetSBXH(sbxh);
    l->SetWYSBH(std::string("W_") + sbxh);
    l->SetSKZLDM(kind);
    l->SetYBTYE(Money(ybtye));
    l->SetZNJ(Money(znj));
    l->SetZSSBXH(zssbxh);
    return l;
}

// Builds a payment record for the test agent and month. GetQsxxItems hands out the record's own
// list, so adding lines to it is what gives the record its totals.
ComPtr<TTaxPayYLJkxxItem> record(const char* sbxh, std::initializer_list<ComPtr<ITaxPayYLQsxxItem>> lines) {
    auto r = makeCom<TTaxPayYLJkxxItem>(TestEnv::AgentId);
    r->SetWYSBH(std::string("W_") + sbxh);
    r->SetSBXH(sbxh);
    r->SetSDYF(TestEnv::Month);
    r->SetBBLB("SB0701");
    ComPtr<ITaxPayYLQsxxItems> list;
    r->GetQsxxItems(list);
    for (const auto& l : lines) list->Add(l.get());
    return r;
}

// Works for both kinds of manager by asking for each interface in turn. An object with neither
// interface, or without an error object, gives an empty text.
std::string messageOf(IInterface* manager) {
    ComPtr<IErrorInfo> error;
    if (auto yl = queryAs<ITaxPayYLManager>(manager)) yl->GetErrorInfo(error);
    if (auto third = queryAs<ITaxPayThirdManager>(manager)) third->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

}  // namespace

TEST(UnionPayRecord, PrincipalAndLateFeesAreSummedApartByTaxKind) {
    // The kind 10 line gives the principal of 100.00 and its own late fee of 1.50. The whole 3.00
    // balance of the kind 20 line counts as late fee, so the fees are 4.50 and the principal is
    // unchanged.
    auto r = record("S1", {line("S1", "10", "100.00", "1.50"), line("S9", "20", "3.00", "0.00", "S1")});
    EXPECT_EQ(r->GetYBTYE().toString(2), "100.00");
    EXPECT_EQ(r->GetZNJ().toString(2), "4.50");
    // A line without a tax kind counts as principal tax.
    auto bare = record("S2", {line("S2", "", "7.00", "0.25")});
    EXPECT_EQ(bare->GetYBTYE().toString(2), "7.00");
    EXPECT_EQ(bare->GetZNJ().toString(2), "0.25");
    // Reading by name gives the same computed sum as text with two decimals.
    std::string text;
    r->GetPropValueByName("ZNJ", text);
    EXPECT_EQ(text, "4.50");
}

TEST(UnionPayRecord, PaymentStatusFollowsTheBalanceAndTheTickets) {
    // A negative balance gives 3 whatever the tickets say, and so does zero without tickets. At
    // zero, an A1 beside an A2 gives 0, an A3 beside a B9 gives 6, and A2 or B9 alone gives 1.
    // With 5 still open, B9 gives 0, while a3 in small letters still gives 6.
    struct Case {
        const char* balance;
        bool listed;
        std::vector<std::string> codes;
        std::int32_t status;
    } cases[] = {
        {"-0.01", true, {"A1"}, 3},  {"0", false, {}, 3},          {"0", true, {}, 3},
        {"0", true, {"A2", "A2"}, 1}, {"0", true, {"A2", "A1"}, 0}, {"0", true, {"A3", "B9"}, 6},
        {"0", true, {"B9"}, 1},       {"5", true, {"B9"}, 0},       {"5", true, {"a3"}, 6},
        // A balance without a ticket list is an empty list: still unpaid, not a failure.
        {"5", false, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnionPayStatus(Money(c.balance), c.listed, c.codes), c.status) << c.balance << " " << c.codes.size();
}

// Marking a record as being paid stores it; a store that fails leaves the record as it was.
class PendingStore : public TTaxPayYLManager {
public:
    // The result the replaced store returns, and the state it saw. Nothing reaches the database.
    std::int32_t result = 0;
    std::int32_t storedState = -1;
    std::int32_t SaveJkxx(ITaxPayYLJkxxItem* item, IProgressView*) override {
        // The state is noted at the moment of the call, because the caller may set it back
        // afterwards and the record would no longer show what was stored.
        storedState = item->GetJKZT();
        return result;
    }
};

TEST(UnionPayRecord, APaymentMarkedPendingIsStoredOrLeftAsItWasWhenTheStoreFails) {
    for (const auto& [result, marked] : {std::pair{0, true}, std::pair{-1, false}}) {
        SCOPED_TRACE(result);
        auto store = makeCom<PendingStore>();
        store->result = result;
        auto r = record("S1", {});
        // Starts at 2, which differs from both the pending 5 and a new record's likely default, so
        // a true restore can be told from a reset.
        r->SetJKZT(2);
        EXPECT_EQ(MarkUnionPaymentPending(store.get(), r.get(), nullptr), marked);
        // The record is already 5 when it is stored, also in the round that fails. Set only
        // afterwards, the stored row would keep the old state.
        EXPECT_EQ(store->storedState, 5);
        EXPECT_EQ(r->GetJKZT(), marked ? 5 : 2);
    }
    // Without a manager nothing can be stored, so the payment must not count as marked.
    EXPECT_FALSE(MarkUnionPaymentPending(nullptr, record("S1", {}).get(), nullptr));
}

TEST(UnionPayRecord, PaidProcessingAndUnclearRecordsCannotBePaid) {
    auto manager = makeCom<TTaxPayYLManager>();
    auto r = record("S1", {});
    // The refusal text also decides the expected answer: an empty text means that the record may
    // be paid. States 1, 5 and 6 each have their own reason.
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "综合所得预扣预缴表 已经缴款成功！"},
        {5, "综合所得预扣预缴表 缴款状态为：处理中,请先获取缴款反馈。"},
        {6, "综合所得预扣预缴表 缴款状态为：状态不明,请等待缴款状态明确后再操作。"},
        {0, ""},
        {2, ""},
    };
    for (const auto& [status, text] : cases) {
        r->SetJKZT(status);
        EXPECT_EQ(manager->CanPayTax(r.get()), *text == '\0') << status;
        // One manager serves all rows, so the empty text expected for state 0 also shows that the
        // refusal for state 6 before it was cleared.
        EXPECT_EQ(messageOf(manager.get()), text);
    }
    EXPECT_FALSE(manager->CanPayTax(nullptr));
}

TEST(UnionPayStore, StoringARecordReplacesItsLinesAndTheLateFeesOthersHeldForIt) {
    QWT_REQUIRE_PAYENV();
    auto manager = makeCom<TTaxPayYLManager>();
    auto a = record("S1", {line("S1", "10", "100.00", "1.50")});
    // The second line of B is a late fee for S1, held by a record that is not S1's own.
    auto b = record("S2", {line("S2", "10", "50.00", "0.00"), line("L1", "20", "3.00", "0.00", "S1")});
    // B is stored first on purpose. Its late-fee line for S1 must already be in the database when
    // S1 is stored, or there would be nothing to replace.
    ASSERT_EQ(manager->SaveJkxx(b.get(), nullptr), 0) << messageOf(manager.get());
    a->SetJKZT(5);
    ASSERT_EQ(manager->SaveJkxx(a.get(), nullptr), 0) << messageOf(manager.get());
    ComPtr<ITaxPayYLJkxxItems> stored;
    ASSERT_EQ(manager->LoadJkxx(stored, nullptr), 0) << messageOf(manager.get());
    ASSERT_EQ(stored->GetCount(), 2);
    ComPtr<ITaxPayYLJkxxItem> first, second;
    stored->GetItem(stored->IndexOfWYSBH("W_S1"), first);
    stored->GetItem(stored->IndexOfWYSBH("W_S2"), second);
    EXPECT_EQ(first->GetJKZT(), 5);
    // Only S1's own fee is left: the 3.00 that B held for it is not moved over, which would have
    // given 4.50.
    EXPECT_EQ(first->GetZNJ().toString(2), "1.50");
    // B's late-fee line for S1 went when S1 was stored again.
    ComPtr<ITaxPayYLQsxxItems> lines;
    second->GetQsxxItems(lines);
    EXPECT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(second->GetYBTYE().toString(2), "50.00");
}

// Sets up the channels and clears the payment state before each test. The manager is made anew
// each time, so the error text of one test cannot show up in the next.
class UnionPayFlow : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(StartChannels());
        ResetPayment();
        manager_ = makeCom<TTaxPayYLManager>();
    }
    ComPtr<TTaxPayYLManager> manager_;
};

TEST_F(UnionPayFlow, NothingToPayAsksNothing) {
    ComPtr<ITaxPayYLJkxxItems> list;
    // Result 1 means there was nothing to do, apart from both success and failure. The list is
    // still handed out, empty, and no request goes to the servers.
    EXPECT_EQ(manager_->DownLoadQsxx(list, nullptr), 1);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(TestNet::get().postCount("NM001"), 0);
}

TEST_F(UnionPayFlow, ThePaymentPageOrTheServersReasonForRefusingIt) {
    auto r = record("S1", {line("S1", "10", "100.00", "1.50")});
    std::string page;
    ASSERT_EQ(manager_->PayTax(r.get(), page, nullptr), 0) << messageOf(manager_.get());
    EXPECT_NE(page.find("<form"), std::string::npos);
    const auto sent = nlohmann::json::parse(TestNet::get().stateText("nr010.last"));
    EXPECT_EQ(sent["kpSkDTOs"][0]["sjje"], 100.0);
    EXPECT_EQ(sent["jyqdDm"], "13");

    // The first two codes are told in the program's own words. A code it does not know falls back
    // to the reason the server sent.
    const std::pair<const char*, const char*> refusals[] = {
        {"LW_WBJR_KP_UNION_PAY_LOCKED", "因您之前在银联缴款界面未成功缴款，造成银联端锁定，需30分钟后才能解锁，请稍候再缴款。"},
        {"LW_WBJR_KP_EXISTS_SP", "该笔申报记录已打印了银行端缴款凭证，不可使用银联缴款。"},
        {"OTHER_CODE", "服务端的原因"},
    };
    // The same server reason is set for all rows, so the first two also show that the program's
    // own wording takes precedence over it.
    ASSERT_TRUE(TestNet::get().putState("nr010.refuse", "服务端的原因"));
    for (const auto& [code, text] : refusals) {
        ASSERT_TRUE(TestNet::get().putState("nr010.errorcode", code));
        // A refusal by the server gives 1, not the -1 of a failed call.
        EXPECT_EQ(manager_->PayTax(r.get(), page, nullptr), 1) << code;
        EXPECT_EQ(messageOf(manager_.get()), text);
        // The page still held the form from the successful call above, so a refusal has to clear
        // it. Otherwise the caller could open an old payment page.
        EXPECT_TRUE(page.empty());
    }
}

TEST_F(UnionPayFlow, FeedbackSetsTheStatusAndTheEarliestPaymentDate) {
    auto r = record("S1", {line("S1", "10", "100.00", "0.00")});
    // The rows run in this order on one record. The first has a balance of 0.004, which still
    // comes out as paid, and takes the earlier of two dates while skipping the text "null". The
    // others carry no tickets, so they change the status to 0 and 3 but leave the payment date of
    // the first row.
    const std::tuple<const char*, std::int32_t, const char*> cases[] = {
        {R"({"type":"SUCCESS","data":{"ybtye":"0.004","spList":[{"jsztDm":"A2","jkrq":"2026-12-02"},)"
         R"({"jsztDm":"A2","jkrq":"2026-12-01"},{"jsztDm":"A2","jkrq":"null"}]}})",
         1, "2026-12-01"},
        {R"({"type":"SUCCESS","data":{"ybtye":"5.00"}})", 0, "2026-12-01"},
        {R"({"type":"SUCCESS","data":{"ybtye":"-1"}})", 3, "2026-12-01"},
    };
    for (const auto& [answer, status, paidOn] : cases) {
        ASSERT_TRUE(TestNet::get().putState("nm002.answer", answer));
        ASSERT_EQ(manager_->FeedBack(r.get(), nullptr), 0) << messageOf(manager_.get());
        EXPECT_EQ(r->GetJKZT(), status) << answer;
        std::string jksj;
        r->GetJKSJ(jksj);
        EXPECT_EQ(jksj, paidOn);
    }
    // A successful answer with null data tells nothing about the payment, so it is a failure and
    // not an unpaid status.
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":null})"));
    EXPECT_EQ(manager_->FeedBack(r.get(), nullptr), -1);
    EXPECT_EQ(messageOf(manager_.get()), "没有返回明细状态。");
}

// Prepares the platform tests the same way, with a manager of its own for each test.
class PlatformFlow : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(StartChannels());
        ResetPayment();
        manager_ = makeCom<TTaxPayThirdManager>();
    }
    ComPtr<TTaxPayThirdManager> manager_;
};

TEST_F(PlatformFlow, LateFeesAddUpAndEachGoesToThePageAsAnEntryOfItsOwn) {
    // Two late-fee entries of the same tax, each with its own number. They name no tax office,
    // which matters for the request checked below.
    const nlohmann::json late = nlohmann::json::array(
        {{{"zsSbxh", "10012026120000001"}, {"znjSbxh", "10012026120000011"}, {"djznjse", "0.20"}},
         {{"zsSbxh", "10012026120000001"}, {"znjSbxh", "10012026120000012"}, {"djznjse", "0.30"}}});
    const nlohmann::json arrears = nlohmann::json::array(
        {{{"skssqq", "2026-11-01"}, {"skssqz", "2026-11-30"}, {"yzpzzlmc", "综合所得预扣预缴表"}, {"ybtse", "100.00"},
          {"ybtye", "100.00"}, {"xnZnj", "1.50"}, {"jkqx", "2026-12-15"}, {"skssswjgDm", "11101010000"},
          {"skssswjgmc", "测试区税务局"}, {"skgkDm", "0101"}, {"skgkmc", "测试国库"}, {"djzclxDm", "110"},
          {"djzclxmc", "国有企业"}, {"sbxh", "10012026120000001"}, {"yzpzzlDm", "BDA0611062"},
          {"sbbStZnjDjskDTOs", late}}});
    ASSERT_TRUE(TestNet::get().putState("nm016.qsxx", arrears.dump()));
    ComPtr<ITaxPayThirdQsxxItems> list;
    ASSERT_EQ(manager_->DownloadQsxxThird(list, nullptr), 0) << messageOf(manager_.get());
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<ITaxPayThirdQsxxItem> item;
    list->GetItem(0, item);
    // 1.50 from the tax entry itself plus 0.20 and 0.30 from the listed fees makes 2.00.
    EXPECT_EQ(item->GetZNJHJ().toString(2), "2.00");
    ComPtr<ITaxPayThirdUrlItem> page;
    ASSERT_EQ(manager_->GetPayTaxThirdUrl(list.get(), page, nullptr), 0) << messageOf(manager_.get());
    std::string url;
    page->GetURL(url);
    EXPECT_FALSE(url.empty());
    const auto sent = nlohmann::json::parse(TestNet::get().stateText("nm018.last"));
    // One arrears item becomes three entries: the tax and its two late fees.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["se"], "100.00");
    // The tax entry carries only its own 1.50. With the total of 2.00 here, the two listed fees
    // would be charged twice.
    EXPECT_EQ(sent[0]["znj"], "1.50");
    EXPECT_EQ(sent[1]["sbxh"], "10012026120000011");
    EXPECT_EQ(sent[1]["se"], "0.20");
    // For a late-fee entry the fee is the amount itself, so its own late fee is zero.
    EXPECT_EQ(sent[1]["znj"], "0.00");
    // The late fees came without a tax office, so it has to be taken over from the tax they belong
    // to.
    EXPECT_EQ(sent[2]["skssswjgDm"], "11101010000");

    auto empty = makeCom<TTaxPayThirdQsxxItems>();
    // Counted before the call, so the comparison shows that an empty list is refused without
    // sending anything.
    const int before = TestNet::get().postCount("NM018");
    EXPECT_EQ(manager_->GetPayTaxThirdUrl(empty.get(), page, nullptr), -1);
    EXPECT_EQ(TestNet::get().postCount("NM018"), before);
}

TEST_F(PlatformFlow, ArrearsThatAreNoListOrNoneAtAllAreTold) {
    ComPtr<ITaxPayThirdQsxxItems> list;
    // An object in place of the list and an empty list are both failures, but with different
    // texts: one sends the user to the tax office, the other says that nothing is owed.
    ASSERT_TRUE(TestNet::get().putState("nm016.answer", R"({"type":"SUCCESS","data":{"sbxh":"1"}})"));
    EXPECT_EQ(manager_->DownloadQsxxThird(list, nullptr), -1);
    EXPECT_EQ(messageOf(manager_.get()), "下载欠税信息非标准格式，请联系主管税务机关。");
    ASSERT_TRUE(TestNet::get().putState("nm016.answer", R"({"type":"SUCCESS","data":[]})"));
    EXPECT_EQ(manager_->DownloadQsxxThird(list, nullptr), -1);
    EXPECT_EQ(messageOf(manager_.get()), "未查询到欠税信息。");
}

TEST_F(PlatformFlow, AnArrearsAnswerWithAnAmountThatIsNoAmountIsRefusedWhole) {
    // Makes a list whose first entry is good and whose second has one member replaced. The fault
    // is thus in the second entry, as the message about the sum says, and the good first entry
    // must not be kept either.
    auto entry = [](const char* member, const nlohmann::json& value) {
        nlohmann::json e = {{"sbxh", "1"}, {"ybtse", "1.00"}, {"ybtye", "1.00"}, {"xnZnj", "0.50"}};
        e[member] = value;
        return nlohmann::json::array({{{"sbxh", "0"}, {"ybtse", "2.00"}}, e});
    };
    // Late fees, each within the limit of one amount, that pass the range of their sum.
    nlohmann::json fees = nlohmann::json::array();
    // Together the fees come to 929999999999999.07, although each of them would be accepted alone.
    for (int i = 0; i < 93; ++i) fees.push_back({{"znjSbxh", std::to_string(i)}, {"djznjse", "9999999999999.99"}});
    // The message quotes the value as it was read: the number 1e20 appears as 1e+20 and the text
    // "1e20" as sent, while "-3.00" is shown as -3 because it was understood and then refused for
    // its sign. An entry that is no object is named by its position, counted from 1.
    const std::pair<nlohmann::json, const char*> cases[] = {
        {entry("ybtse", "abc"), "局端返回信息有误：字段[ybtse]的金额[abc]无法识别。"},
        {entry("ybtye", 1e20), "局端返回信息有误：字段[ybtye]的金额[1e+20]无法识别。"},
        {entry("xnZnj", "1e20"), "局端返回信息有误：字段[xnZnj]的金额[1e20]无法识别。"},
        {entry("ybtse", "-3.00"), "局端返回信息有误：字段[ybtse]的金额[-3]不能为负数。"},
        {entry("ybtse", true), "局端返回信息有误：字段[ybtse]的金额[true]无法识别。"},
        {nlohmann::json::array({nullptr, 1, "x"}), "局端返回信息有误：第1条欠税信息不是有效的记录。"},
        {entry("sbbStZnjDjskDTOs", fees), "金额合计超出范围：第2条欠税信息的滞纳金的合计超过了最大范围，请检查！"},
    };
    for (const auto& [answer, text] : cases) {
        ASSERT_TRUE(TestNet::get().putState("nm016.qsxx", answer.dump()));
        ComPtr<ITaxPayThirdQsxxItems> list;
        EXPECT_EQ(manager_->DownloadQsxxThird(list, nullptr), -1) << answer.dump();
        EXPECT_EQ(messageOf(manager_.get()), text);
        EXPECT_EQ(list->GetCount(), 0);  // nothing of the answer kept
    }
    // A number the answer writes as a number is read as such.
    ASSERT_TRUE(TestNet::get().putState("nm016.qsxx", entry("ybtse", 12.5).dump()));
    ComPtr<ITaxPayThirdQsxxItems> list;
    ASSERT_EQ(manager_->DownloadQsxxThird(list, nullptr), 0) << messageOf(manager_.get());
    ComPtr<ITaxPayThirdQsxxItem> item;
    // Index 1 is the changed entry, and its 12.5 reads as 12.50.
    list->GetItem(1, item);
    EXPECT_EQ(item->GetYBTSE().toString(2), "12.50");
}

TEST_F(PlatformFlow, PaymentResultsAreAskedOfTheFamilyOfEachLevyKind) {
    auto family = makeCom<TFakeFamily>();
    auto declared = Declared("SB0701", "W1", TestEnv::Month, "SBXH1");
    // SBBZ 2 together with the default feedback flag makes this a record whose payment result can
    // be asked.
    declared->SetSBBZ(2);
    family->records.push_back(declared);
    // The family is registered by plain pointer, while the local variable holds it for the length
    // of the test.
    InstallFamily(PayFamilySB0701, family.get());
    auto items = makeCom<TTaxPayThirdQsxxItems>();
    auto ours = makeCom<TTaxPayThirdQsxxItem>();
    // Both codes are in small letters while the declaration has SBXH1, so the family and the
    // record must be found without regard to letter case.
    ours->SetYZPZZLDM("bda0611062");
    ours->SetSBXH("sbxh1");
    items->Add(ours.get());
    ASSERT_EQ(manager_->GetTaxPaymentResult(items.get()), 0);
    EXPECT_EQ(family->paymentResultCalls, 1);

    declared->SetSBFKBZ(1);  // declared, feedback still awaited: nothing to ask
    EXPECT_EQ(manager_->GetTaxPaymentResult(items.get()), 0);
    EXPECT_EQ(family->paymentResultCalls, 1);

    // A levy kind that leads to no family fails the call, although the other item in the list is
    // known.
    auto other = makeCom<TTaxPayThirdQsxxItem>();
    other->SetYZPZZLDM("BDA9999999");
    items->Add(other.get());
    EXPECT_EQ(manager_->GetTaxPaymentResult(items.get()), -1);
    // Taken out again so that the fake does not stay registered for the tests that follow.
    InstallFamily(PayFamilySB0701, nullptr);
}

TEST(CertificateRecord, FormNamesAreListedOnceInTheirOrderAndUnknownStatesHaveNoName) {
    auto item = makeCom<TTaxPayJSPZItem>();
    // One code comes twice and one is unknown. The names are listed once each in the order of
    // first appearance, and XXX is left out without a gap.
    item->SetYZPZZLDM("BDA0010003,BDA0610137,BDA0010003,XXX");
    std::string text;
    item->GetBBMC(text);
    EXPECT_EQ(text, "加收滞纳金通知书,限售股转让所得扣缴表");
    // The text still holds the form names from before, so an unknown state has to empty it and not
    // leave it as it was.
    item->SetJKZT("05");
    item->GetJKZTMC(text);
    EXPECT_EQ(text, "");
    item->SetJKZT("03");
    item->GetJKZTMC(text);
    EXPECT_EQ(text, "已作废");
}

TEST(Certificates, TheFiltersKeepStatesMethodsAndKnownFormKinds) {
    QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(StartChannels());
    // The tickets differ in state, method and form kind. T2 has a form kind that is not known, so
    // it is missing from every result below, even where its state and method match.
    const nlohmann::json tickets = nlohmann::json::array({
        {{"dzsphm", "T1"}, {"jkzt", "02"}, {"skjnfs", "1"}, {"sjzje", "10.00"}, {"kjrq", "null"},
         {"yzpzzlDTOS", {{{"yzpzzlDm", "BDA0611062"}}, {{"yzpzzlDm", "BDA0611062"}}}}},
        {{"dzsphm", "T2"}, {"jkzt", "01"}, {"skjnfs", "2"}, {"yzpzzlDTOS", {{{"yzpzzlDm", "OTHER"}}}}},
        {{"dzsphm", "T3"}, {"jkzt", "01"}, {"skjnfs", "2"}, {"yzpzzlDTOS", {{{"yzpzzlDm", "BDA0611065"}}}}},
        {{"dzsphm", "T4"}, {"jkzt", "00"}, {"skjnfs", "1"}, {"yzpzzlDTOS", {{{"yzpzzlDm", "BDA0611068"}}}}},
    });
    ASSERT_TRUE(TestNet::get().putState("na012.tickets", tickets));
    auto error = makeCom<TErrorInfo>();
    // Joins the ticket numbers in list order, so one comparison checks both selection and order. A
    // failed download gives "failed", which no list of numbers can equal.
    auto numbers = [&](const CertificateFilter& filter) {
        ComPtr<ITaxPayJSPZItems> list;
        std::string out;
        if (DownLoadJSPZItems(list, filter, nullptr, error.get()) != 0) return std::string("failed");
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<ITaxPayJSPZItem> item;
            list->GetItem(i, item);
            std::string n;
            item->GetDZSPHM(n);
            out += n + ";";
        }
        return out;
    };
    // State -1 keeps every state, and the numeric state 2 of the next check matches the "02" of
    // the ticket.
    EXPECT_EQ(numbers({-1, "202601", "202612", ""}), "T1;T3;T4;");
    EXPECT_EQ(numbers({2, "", "", ""}), "T1;");
    EXPECT_EQ(numbers({0, "", "", ""}), "T4;");  // a new condition's 0 keeps "00"
    // T2 and T3 both have method 2, and T2 drops out for its form kind alone.
    EXPECT_EQ(numbers({-1, "", "", "2"}), "T3;");

    ComPtr<ITaxPayJSPZItems> list;
    ASSERT_EQ(DownLoadJSPZItems(list, {2, "", "", ""}, nullptr, error.get()), 0);
    ComPtr<ITaxPayJSPZItem> first;
    list->GetItem(0, first);
    std::string text;
    first->GetYZPZZLDM(text);
    // The codes keep the repetition of the answer, while the names made from them below are listed
    // once.
    EXPECT_EQ(text, "BDA0611062,BDA0611062");
    first->GetBBMC(text);
    EXPECT_EQ(text, "综合所得预扣预缴表");
    first->GetKJRQ(text);
    // The answer gives the date as the text "null", which must read as no date.
    EXPECT_EQ(text, "");
}

}  // namespace qwt::pay::test
