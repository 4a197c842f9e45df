// The non-resident record list (keys, look-ups, insertion, sorting), the rate list's form, the
// month-count texts, the query condition, the payee look-up and the library's accessors.
#include <gtest/gtest.h>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/records/payeelookup.h"
#include "nonres/core/records/querycondition.h"
#include "nonres/core/records/taxitem.h"
#include "nonres/core/records/taxitems.h"
#include "nonres/core/tests/support/nrenv.h"
#include "nonres/core/tests/support/nrcategory.h"

namespace qwt::nonres::test {
namespace {

class FJMListTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
    static ComPtr<TQWT_FJM_TaxItem> rec(const char* nsrid, const char* sre = "1", const char* gh = "") {
        auto r = makeCom<TQWT_FJM_TaxItem>();
        r->SetKJYWRID(1);
        r->SetNSRID(nsrid);
        r->SetSDYF("202001");
        r->SetSDXM("0102");
        r->SetSRE(money(sre));
        r->SetGH(gh);
        return r;
    }
    static std::vector<std::string> column(TQWT_FJM_TaxItems& list, const char* prop) {
        std::vector<std::string> out;
        std::string v;
        for (int i = 0; i < list.GetCount(); ++i) {
            list.taxItem(i)->GetPropValueByName(prop, v);
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(FJMListTest, KeysAreFoundWithoutCaseAndALaterDuplicateShadows) {
    auto list = makeCom<TQWT_FJM_TaxItems>();
    auto a = rec("abc"), b = rec("xyz"), dup = rec("ABC");
    EXPECT_EQ(list->AddTaxItem(a.get()), 0);
    EXPECT_EQ(list->AddTaxItem(b.get()), 1);
    EXPECT_EQ(list->IndexOfKey("1_ABC_202001_0102"), 0);
    EXPECT_EQ(list->AddTaxItem(dup.get()), 2);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->IndexOfKey("1_abc_202001_0102"), 2);
    EXPECT_EQ(list->IndexOfNSRID("Abc"), 2);
    // An item whose key is present is not inserted.
    list->InsertTaxItem(0, rec("XYZ").get());
    EXPECT_EQ(list->GetCount(), 3);
    // After a deletion the look-ups follow the new positions.
    list->Delete(0);
    EXPECT_EQ(list->IndexOfKey("1_XYZ_202001_0102"), 0);
    EXPECT_EQ(list->IndexOf(b.get()), 0);
    EXPECT_EQ(list->Remove(a.get()), -1);
    EXPECT_EQ(list->IndexOfSDXM("0102", 1), 1);
    EXPECT_EQ(list->IndexOfSDXM("0102", 2), -1);
    EXPECT_EQ(list->IndexOfNsrSDXM("abc", "0102", 0), 1);
    // Out of range: none.
    ComPtr<IQWT_FJM_TaxItem> none;
    list->GetTaxItem(list->GetCount(), none);
    EXPECT_FALSE(none);
}

TEST_F(FJMListTest, WithoutHashingKeysAreNotLookedUpAndInsertsGoIn) {
    auto list = makeCom<TQWT_FJM_TaxItems>();
    list->AddTaxItem(rec("A").get());
    list->SetUseHash(false);
    EXPECT_FALSE(list->GetUseHash());
    EXPECT_EQ(list->IndexOfKey("1_A_202001_0102"), -1);
    list->InsertTaxItem(0, rec("A").get());
    EXPECT_EQ(list->GetCount(), 2);
    list->SetUseHash(true);
    EXPECT_EQ(list->IndexOfKey("1_A_202001_0102"), 1);  // the inserted one carries no key
    // The list is both kinds of list.
    EXPECT_TRUE(queryAs<IItems>(static_cast<IQWT_FJM_TaxItems*>(list.get())));
    EXPECT_EQ(list->Add(static_cast<IInterface*>(static_cast<IItems*>(makeCom<TItems>().get()))), -1);
}

TEST_F(FJMListTest, SortsByAPropertyOfItsType) {
    auto list = makeCom<TQWT_FJM_TaxItems>();
    list->AddTaxItem(rec("A", "20", "10").get());
    list->AddTaxItem(rec("B", "1.5", "9").get());
    list->AddTaxItem(rec("C", "300", "100").get());
    EXPECT_EQ(list->SortBy("SRE", "", false, true), 0);
    EXPECT_EQ(column(*list, "SRE"), (std::vector<std::string>{"300.00", "20.00", "1.50"}));
    EXPECT_EQ(list->IndexOfKey("1_C_202001_0102"), 0);
    // Staff numbers in the host's order: numbers by value.
    EXPECT_EQ(list->SortBy(" GH ", "XM", true, true), 0);
    EXPECT_EQ(column(*list, "GH"), (std::vector<std::string>{"9", "10", "100"}));
    // A property no record has: nothing moves.
    EXPECT_EQ(list->SortBy("NOSUCH", "", true, true), -1);
    EXPECT_EQ(list->SortBy("SRE", "NOSUCH", true, true), -1);
    EXPECT_EQ(column(*list, "GH"), (std::vector<std::string>{"9", "10", "100"}));
}

TEST_F(FJMListTest, RateListLinesAsAmounts) {
    std::string list = "00\r\n20\r\n 7.5 \r\n";
    TQWT_FJM_TaxItem::FormatSLList(list);
    EXPECT_EQ(list, "0.00\r\n20.00\r\n7.50");
    std::string bad = "00\r\nx";
    EXPECT_THROW(TQWT_FJM_TaxItem::FormatSLList(bad), std::invalid_argument);
    // The item's rates in the month, through the tax-formula dictionary.
    auto r = rec("A");
    r->SetSDXM("0401");
    r->SetSDYF("201901");
    std::string rates = "ignored";
    std::int32_t code = -1;
    ASSERT_EQ(r->GetSLList(rates, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(rates.starts_with("0.00")) << rates;
}

TEST_F(FJMListTest, MonthCountTexts) {
    const struct {
        const char* text;
        std::int32_t count;
    } from[] = {{"3个月", 3}, {"12个月以上", 13}, {"15", 13}, {"abc", 0}, {"-2", 0}, {" 7 个月", 7}, {"", 0}};
    for (const auto& c : from) EXPECT_EQ(MonthCountFromText(c.text), c.count) << c.text;
    EXPECT_EQ(MonthCountToText(0), "");
    EXPECT_EQ(MonthCountToText(-1), "");
    EXPECT_EQ(MonthCountToText(1), "1个月");
    EXPECT_EQ(MonthCountToText(12), "12个月");
    EXPECT_EQ(MonthCountToText(13), "12个月以上");
}

TEST_F(FJMListTest, QueryConditionDefaultsAndReset) {
    auto c = makeCom<TQWT_FJM_TaxQueryCondition>();
    const std::string month = FJMIncomeMonth();
    ASSERT_FALSE(month.empty());
    std::string v;
    c->GetSDYF_Q(v);
    EXPECT_EQ(v, month);
    c->GetSDYF_Z(v);
    EXPECT_EQ(v, month);
    EXPECT_EQ(c->GetQSRQ().value, IQWT_FJM_TaxQueryCondition::NoConditionDate);
    EXPECT_EQ(c->GetSRE_Q(), Currency::fromInt(-1));
    EXPECT_EQ(c->GetPropCount(), 31);

    c->SetSDXM("0102");
    c->SetNSRID("X");
    c->SetXM("名");
    c->SetPropValueByName("SRE_Z", "5");
    c->SetSDYF_Q("");
    c->GetSDYF_Z(v);
    EXPECT_EQ(v, month);
    c->ClearConditions(false);
    c->GetSDXM(v);
    EXPECT_EQ(v, "0102");
    c->GetNSRID(v);
    EXPECT_EQ(v, "");
    c->GetXM(v);
    EXPECT_EQ(v, "");
    c->GetSDYF_Q(v);
    EXPECT_EQ(v, month);
    EXPECT_EQ(c->GetSRE_Z(), Currency::fromInt(-1));
    c->InitDefaults();
    c->GetSDXM(v);
    EXPECT_EQ(v, "");
}

TEST_F(FJMListTest, PayeeLookupKnowsTheCollectivePayees) {
    ComPtr<IZZLXCodeDict> dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    std::string rural, shareholders;
    dict->GetNCXYSKey(rural);
    dict->GetSSGSGDZKey(shareholders);

    ComPtr<INsrItem> p;
    LoadFJMNsrItem(lowerCase(rural), p);  // letters compared without case
    ASSERT_TRUE(p);
    std::string v;
    p->GetXM(v);
    EXPECT_EQ(v, "农村信用社");
    p->GetZZHM(v);
    EXPECT_EQ(v, "NCXYS0000000000");
    EXPECT_TRUE(IsSpecialPayeeId(rural));

    // The shareholders group is a collective payee of a listed company only.
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    agent->SetSFSS(false);
    LoadFJMNsrItem(shareholders, p);
    EXPECT_FALSE(p);
    EXPECT_FALSE(IsSpecialPayeeId(shareholders));
    agent->SetSFSS(true);
    LoadFJMNsrItem(shareholders, p);
    ASSERT_TRUE(p);
    p->GetXM(v);
    EXPECT_EQ(v, "上市公司股东组");
    agent->SetSFSS(false);

    // An id the register does not hold.
    LoadFJMNsrItem("NOT-REGISTERED", p);
    EXPECT_FALSE(p);
}

// A manager that the factory already holds is handed out by the accessor, and the accessor keeps
// it: a later registration under the same GUID does not reach a caller of the accessor.
TEST_F(FJMListTest, ManagerAccessorTakesTheFactorysInstanceOnce) {
    auto factory = GetServiceFactory();
    ASSERT_TRUE(factory);
    const Guid iid = ManagerServiceOf(ManagerKind::ORSD).iid;
    auto first = makeCom<TBusinessObject>();
    RegisterForTheCase(iid, static_cast<IInterface*>(static_cast<IBusinessObject*>(first.get())));
    ComPtr<IBusinessObject> out;
    GetFJMTaxItemManagerByIID(iid, out);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetObject(), first.get());
    EXPECT_EQ(GetFJMTaxItemManager(ManagerKind::ORSD).get(),
              static_cast<IInterface*>(static_cast<IBusinessObject*>(first.get())));
}

TEST_F(FJMListTest, AManagerThatCannotBeHadIsNoneWithItsTagInTheLog) {
    EXPECT_FALSE(GetFJMTaxItemManager(ManagerKind::LWBC));
    EXPECT_NE(testsupport::logText().find("[QWT_FJM_TaxItemManagerLWBC]创建劳务报酬管理接口失败！"), std::string::npos);
}

// The schedule managers are optional: one not installed is left out without an error line, so a
// clerk's log shows no failure for a part the program does not have.
TEST_F(FJMListTest, AScheduleManagerNotInstalledIsNoneWithoutAnErrorLine) {
    const std::size_t before = testsupport::logText().size();
    ComPtr<IBusinessObject> out;
    GetFJMScheduleManagerByIID(FJMJMXXManagerIID, out);
    EXPECT_FALSE(out);
    GetFJMScheduleManagerByIID(FJMGQZRFBManagerIID, out);
    EXPECT_FALSE(out);
    const std::string log = testsupport::logText().substr(before);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("接口失败"), std::string::npos) << log;
}

TEST_F(FJMListTest, ResolversKnowTheirOwnGuidsOnly) {
    ComPtr<IBusinessObject> out;
    GetFJMTaxItemManagerByIID(FJMJMXXManagerIID, out);
    EXPECT_FALSE(out);
    GetFJMTaxItemManagerByIID(Guid::parse("{00000000-0000-0000-0000-000000000001}"), out);
    EXPECT_FALSE(out);
    EXPECT_EQ(ManagerServiceOf(ManagerKind::LWBC).iid, Guid::parse("{F67DA4AB-BB58-4EC2-A601-63C61560CA11}"));
    std::string field;
    GetRowIdFieldName("QWT_FJM_LDSDB", field);
    EXPECT_EQ(field, "ROWID");
}

}  // namespace
}  // namespace qwt::nonres::test
