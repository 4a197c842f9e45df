// The payment records and their lists.
#include <gtest/gtest.h>

#include "pay/core/access.h"
#include "pay/core/records/payrecords.h"
#include "pay/core/tests/payenv.h"

namespace qwt::pay::test {
namespace {

TEST(PayRecords, StatusNamesByTheCodePassedNotTheBatchsOwn) {
    auto b = makeCom<TTaxPayK7PCItem>();
    b->SetJKZT(1);
    std::string name;
    // The batch's own status is 1, yet the name returned is that of the 4 passed in.
    b->GetJKZTMC(4, name);
    EXPECT_EQ(name, "缴款已冻结");
    // name still holds the text for 4 on entry, so the empty result shows that an unknown code
    // clears the output.
    for (int code : {7, -1}) {
        b->GetJKZTMC(code, name);
        EXPECT_EQ(name, "") << code;
    }
    b->GetJKZTMC(6, name);
    EXPECT_EQ(name, "状态不明");
}

// Both ways of writing, the setter and the property by name, leave the flag at 1.
TEST(PayRecords, TheSerialFlagReadsOneWhateverWasWritten) {
    auto b = makeCom<TTaxPayK7PCItem>();
    b->SetQDSY(0);
    EXPECT_EQ(b->GetQDSY(), 1);
    EXPECT_EQ(Prop(b.get(), "QDSY"), "1");
    b->SetPropValueByName("QDSY", "0");
    EXPECT_EQ(Prop(b.get(), "QDSY"), "1");
}

TEST(PayRecords, OnlyStatusCodeZeroTwoMakesAnAgreementValid) {
    auto a = makeCom<TTaxPayK7XYItem>();
    // Near misses: the code is compared as a whole string, with no trimming and no reading as a
    // number, so "2" and "02 " both fail.
    for (const char* code : {"2", " 02", "", "03", "02 "}) {
        a->SetSFXYZTDM(code);
        EXPECT_FALSE(a->GetSFYX()) << code;
    }
    a->SetSFXYZTDM("02");
    EXPECT_TRUE(a->GetSFYX());
}

TEST(PayRecords, LookUpsGiveTheFirstExactMatch) {
    auto batches = makeCom<TTaxPayK7PCItems>();
    for (const char* id : {"A", "B", "B"}) {
        ComPtr<ITaxPayK7PCItem> b;
        batches->AddNew(b);
        b->SetWYSBH(id);
    }
    // B stands at 1 and 2 and the first wins; the lower-case b finds nothing.
    EXPECT_EQ(batches->IndexOfWYSBH("B"), 1);
    EXPECT_EQ(batches->IndexOfWYSBH("b"), -1);

    auto agreements = makeCom<TTaxPayK7XYItems>();
    for (const auto& [sfxyh, zh, mc] : {std::tuple{"X1", "111", "甲"}, {"", "222", "乙"}, {"X3", "333", "乙"}}) {
        ComPtr<ITaxPayK7XYItem> a;
        agreements->AddNew(a);
        a->SetSFXYH(sfxyh);
        a->SetJKZH(zh);
        a->SetJKZHMC(mc);
    }
    std::string zh;
    // Entries 1 and 2 share the name 乙, so the account of entry 1 is given. The later search for 丙
    // has to clear the 222 left in zh.
    agreements->GetJKZHByJKZHMC("乙", zh);
    EXPECT_EQ(zh, "222");
    agreements->GetJKZHByJKZHMC("丙", zh);
    EXPECT_EQ(zh, "");
    EXPECT_EQ(agreements->IndexOfSFXYH(""), 1);
    EXPECT_EQ(agreements->IndexOfJKZH("333"), 2);
}

TEST(PayRecords, RemoveComparesReferencesNotFields) {
    auto mine = makeCom<TTaxPayK7PCItems>();
    auto other = makeCom<TTaxPayK7PCItems>();
    ComPtr<ITaxPayK7PCItem> a, b;
    mine->AddNew(a);
    other->AddNew(b);
    a->SetWYSBH("same");
    b->SetWYSBH("same");
    // b carries the same WYSBH but is held by the other list, so nothing is removed and the count
    // stays 1.
    EXPECT_EQ(mine->Remove(b.get()), -1);
    EXPECT_EQ(mine->GetCount(), 1);
    EXPECT_EQ(mine->Remove(a.get()), 0);
    EXPECT_EQ(mine->GetCount(), 0);
    ComPtr<ITaxPayK7PCItem> none;
    // An index past the end leaves the pointer empty.
    mine->GetItem(5, none);
    EXPECT_FALSE(none);
}

TEST(PayRecords, ABatchOwnsOneLineListForItsLife) {
    auto b = makeCom<TTaxPayK7PCItem>();
    ComPtr<ITaxPayK7ZSPMItems> first, second;
    b->GetZSPMItems(first);
    b->GetZSPMItems(second);
    ASSERT_TRUE(first);
    // The same object comes back on every call here, so lines added through one pointer show
    // through the other.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->GetCount(), 0);
}

TEST(PayRecords, ANewOrClearedConditionFiltersNothing) {
    auto c = makeCom<TTaxPayK7PCQueryCondition>();
    // A new condition and a cleared one differ: JKZT is 0 at first and -1 after ClearCondition.
    // Clearing empties the start month but keeps SKJNFS.
    EXPECT_EQ(c->GetJKZT(), 0);
    c->SetSKJNFS("1");
    c->SetSDYF_Q("201901");
    c->ClearCondition();
    std::string q, skjnfs;
    c->GetSDYF_Q(q);
    c->GetSKJNFS(skjnfs);
    EXPECT_EQ(c->GetJKZT(), -1);
    EXPECT_EQ(q, "");
    EXPECT_EQ(skjnfs, "1");
}

TEST(PayAccess, ReportCategoryNamesAreExact) {
    EXPECT_EQ(GetBBLBMC("SB0701"), "综合所得预扣预缴表");
    EXPECT_EQ(GetBBLBMC("SB0636"), "限售股转让所得扣缴表");
    // A trailing space or lower-case letters give an empty name, not a nearest match.
    EXPECT_EQ(GetBBLBMC("SB0636 "), "");
    EXPECT_EQ(GetBBLBMC("sb0702"), "");
}

}  // namespace
}  // namespace qwt::pay::test
