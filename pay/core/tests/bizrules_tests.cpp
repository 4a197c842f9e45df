// The business-income payment views' rules that need no widget: the payment states by name and
// the UnionPay list's lock, the state choice, the saved codes' folders and names, and the records
// view's period checks and when it asks the servers again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/declare/states.h"
#include "kernel/com/com.h"
#include "pay/core/rules/bizrules.h"

namespace qwt::pay::biz::test {
namespace {

// A payment item of the business-income service: its payment state and lock, nothing else asked.
class TItem : public ComObject<ISCJYTaxPayItem> {
public:
    // Public fields, so that a test can set any combination directly, including ones no setter
    // offers, such as the lock.
    std::int32_t jkzt = 0, lock = 0;
    void GetXM(std::string& o) override { o.clear(); }
    void GetNSRID(std::string& o) override { o.clear(); }
    std::int32_t GetBBLB() override { return 1; }
    std::int32_t GetSBLX() override { return 1; }
    std::int32_t GetJKZT() override { return jkzt; }
    void SetJKZT(std::int32_t v) override { jkzt = v; }
    void GetSKSSQQ(std::string& o) override { o.clear(); }
    void GetSKSSQZ(std::string& o) override { o.clear(); }
    std::int32_t GetChannel() override { return 0; }
    void SetChannel(std::int32_t) override {}
    void GetArrears(ComPtr<ISCJYArrears>& o) override { o = nullptr; }
    void GetAccounts(ComPtr<ISCJYAccounts>& o) override { o = nullptr; }
    void GetSFXYDJUUID(std::string& o) override { o.clear(); }
    void SetSFXYDJUUID(const std::string&) override {}
    void GetVoucherNumber(std::string& o) override { o.clear(); }
    std::int32_t GetLockFlag() override { return lock; }
    void GetQRNumber(std::string& o) override { o.clear(); }
    void GetQRPicture(std::string& o) override { o.clear(); }
    void GetSXSJ(std::string& o) override { o.clear(); }
};

// Index -1 and the prompt at 0 give the whole set of open states, whatever the related text is.
// From 1 on, the text decides: blanks around it are dropped, and text that is empty, not a number
// or ten digits long becomes the single state -1 instead of falling back to the open set.
TEST(BizRulesTest, AStateChoiceAsksTheOpenStatesAtItsPromptElseTheChosenNumber) {
    struct Case {
        int index;
        const char* related;
        std::vector<std::int32_t> states;
    } const cases[] = {
        {-1, "", {0, 2, 5, 6}}, {0, "5", {0, 2, 5, 6}}, {1, "5", {5}},   {2, " 1 ", {1}},
        {1, "x", {-1}},         {1, "", {-1}},          {1, "1234567890", {-1}},
    };
    for (const Case& c : cases) EXPECT_EQ(StatesOfChoice(c.index, c.related), c.states) << c.index << c.related;
    EXPECT_EQ(DownloadXYKey(12), "DownloadXY12");
}

// The payment states the lists decide on, by name: each state code on each side of each rule, and
// the UnionPay list's lock on a record not yet paid.
TEST(BizRulesTest, AnItemsPaymentStateIsAskedByNameAndTheUnionPayListSkipsALockedUnpaidItem) {
    // The lock matters only in state 0: a locked 0 may still be paid but is skipped by the
    // UnionPay list, while a locked 2 is wanted all the same. State 6 both awaits a result and
    // counts as paid or unclear, and states 3 and 4 answer no to every question.
    struct Case {
        std::int32_t jkzt, lock;
        bool mayBePaid, awaitsResult, paid, paidOrUnclear, unionWants;
    } cases[] = {
        {0, 0, true, false, false, false, true},   {0, 1, true, false, false, false, false},
        {1, 0, false, false, true, true, false},   {2, 0, true, false, false, false, true},
        {2, 1, true, false, false, false, true},   {3, 0, false, false, false, false, false},
        {4, 0, false, false, false, false, false}, {5, 0, false, true, false, false, false},
        {6, 0, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "JKZT " << c.jkzt << " lock " << c.lock);
        auto item = makeCom<TItem>();
        item->jkzt = c.jkzt;
        item->lock = c.lock;
        EXPECT_EQ(MayBePaid(item.get()), c.mayBePaid);
        EXPECT_EQ(AwaitsPaymentResult(item.get()), c.awaitsResult);
        EXPECT_EQ(IsPaid(item.get()), c.paid);
        EXPECT_EQ(IsPaidOrUnclear(item.get()), c.paidOrUnclear);
        EXPECT_EQ(UnionPayWantsArrears(item.get()), c.unionWants);
    }
    // A null item answers false instead of being dereferenced. The cast gives the null a type,
    // which a bare nullptr lacks.
    EXPECT_FALSE(MayBePaid(static_cast<TItem*>(nullptr)));
    EXPECT_FALSE(UnionPayWantsArrears(nullptr));
}

// A download's arrears: their status only.
class TArrears : public ComObject<ISCJYArrears> {
public:
    std::int32_t status = 0;
    std::int32_t GetStatus() override { return status; }
    Currency GetYBTYE() override { return Currency(); }
    Currency GetZNJ() override { return Currency(); }
    void GetJKQX(std::string& o) override { o.clear(); }
};

TEST(BizRulesTest, ADownloadsArrearsKeepDropOrAskTheResultOfTheirItemByStatus) {
    // Only two statuses remove an item, and the unclear one does so after its result has been
    // asked. A value past the known ones, tested as PayUnclear + 1, keeps the item, so a new
    // status cannot make records disappear.
    struct Case {
        std::int32_t status;
        ArrearsStep step;
    } const cases[] = {
        {kArrearsNothingHere, ArrearsStep::Drop},       {PayNone, ArrearsStep::Keep},
        {PayFailed, ArrearsStep::Keep},                 {PayPending, ArrearsStep::Keep},
        {PayUnclear, ArrearsStep::AskResultThenDrop},   {PayUnclear + 1, ArrearsStep::Keep},
    };
    for (const Case& c : cases) {
        auto arrears = makeCom<TArrears>();
        arrears->status = c.status;
        EXPECT_EQ(StepAfterArrears(arrears.get()), c.step) << c.status;
    }
    // Without arrears there is no status to judge by, so the item stays.
    EXPECT_EQ(StepAfterArrears(nullptr), ArrearsStep::Keep);
}

TEST(BizRulesTest, FolderAndFileNamesOfSavedCodes) {
    // The first argument selects the report type in the folder name: 1 for the prepayment, 2 for
    // the yearly settlement.
    EXPECT_EQ(QRFolderName(1, "20260316"), "经营所得个人所得税预缴纳税申报扫码缴税凭证_20260316");
    EXPECT_EQ(QRFolderName(2, "20260316"), "经营所得个人所得税年度汇缴申报扫码缴税凭证_20260316");
    EXPECT_EQ(QRFileName("2025-12-31", "张三", "110101199003070011"), "2025-12-31_张三_110101199003070011_二维码缴税.png");
    // Slashes become underscores and dots stay, so "../x" turns into ".._x". The result remains a
    // single file name and cannot lead into another folder.
    EXPECT_EQ(QRFileName("2025-12-31", "../x", "a/b"), "2025-12-31_.._x_a_b_二维码缴税.png");
    // A readable time comes back unchanged, and text that is no time becomes empty and is not
    // shown as it stands.
    EXPECT_EQ(ExpiryText("2026-01-20 18:00:00"), "2026-01-20 18:00:00");
    EXPECT_EQ(ExpiryText("not a date"), "");
}

// Each refusal carries a text and the field it belongs to. Equal months pass, and so does a full
// year from 202401 to 202412. 202312 to 202401 is in order but crosses a year, so it is refused on
// the end month.
TEST(BizRulesTest, TheRecordsPeriodChecksInTheirOrderEachOnItsMonth) {
    struct Case {
        const char *from, *to;
        const char* text;  // empty: passes
        bool onStart;
    } const cases[] = {
        {"", "", "请选择税款所属期起", true},  // the start first
        {"202403", "", "请选择税款所属期止", false},
        {"202312", "202401", "税款所属期起止必须为同一年度", false},  // before the order check
        {"202405", "202403", "税款所属期起不能大于税款所属期止", true},
        {"202403", "202403", "", false},
        {"202401", "202412", "", false},
    };
    for (const auto& c : cases) {
        const auto refusal = RecordsPeriodRefusal(c.from, c.to);
        // No refusal counts as an empty text, so one comparison serves both passing and refused
        // periods.
        EXPECT_EQ(refusal ? refusal->text : "", c.text) << c.from << "-" << c.to;
        if (refusal) {
            EXPECT_EQ(refusal->onStart, c.onStart) << c.from << "-" << c.to;
        }
    }
}

TEST(BizRulesTest, TheRecordsQueryAsksTheServersOnlyWhenThePeriodOrReportTypeChangedOrTheLastCallFailed) {
    // The last query was for payee P1, so the rows below differ from it in one field at a time, or
    // only in the result of the last call.
    const RecordsQuery last{"2024-01-01", "2024-03-31", 1, "P1"};
    struct Case {
        const char* what;
        RecordsQuery now;
        std::int32_t lastResult;
        RecordsStep step;
    } const cases[] = {
        {"nothing changed", {"2024-01-01", "2024-03-31", 1, "P1"}, 0, RecordsStep::Keep},
        {"another payee", {"2024-01-01", "2024-03-31", 1, "P2"}, 0, RecordsStep::Filter},
        {"everybody again", {"2024-01-01", "2024-03-31", 1, ""}, 0, RecordsStep::Filter},
        {"another end", {"2024-01-01", "2024-04-30", 1, "P1"}, 0, RecordsStep::Ask},
        {"another report type", {"2024-01-01", "2024-03-31", 2, "P1"}, 0, RecordsStep::Ask},
        {"the last call failed", {"2024-01-01", "2024-03-31", 1, "P1"}, -1, RecordsStep::Ask},
    };
    for (const auto& c : cases) EXPECT_EQ(NextRecordsStep(last, c.lastResult, "P1", c.now), c.step) << c.what;
    // The first argument is the record's payee and the second the filter. Letter case does not
    // matter, an empty filter lets everybody pass, and a record without a payee does not pass a
    // filter that names one.
    EXPECT_TRUE(PassesPayee("p1", "P1"));
    EXPECT_TRUE(PassesPayee("P9", ""));
    EXPECT_FALSE(PassesPayee("", "P1"));
}

}  // namespace
}  // namespace qwt::pay::biz::test
