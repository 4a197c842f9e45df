/*
 * Stores a month's test data through the payee and labour managers instead of by SQL. AddLabour
 * gets its payee from AddReportedForeigner, then creates one record, fills it, calculates its tax
 * and saves it. A missing payee, manager or record gives an empty id, and a failed result code is
 * reported as a test failure.
 */
#include "nonres/views/tests/nrmonth.h"

#include "kernel/getters.h"

namespace qwt::nonres::views::test {

ComPtr<INsrItem> NrMonthTest::AddReportedForeigner(const std::string& name) {
    auto payee = AddForeigner(name);
    if (!payee) return {};
    std::string nsrid;
    payee->GetNSRID(nsrid);
    // Reported once: the tax authority knows the person's file, so a declaration may name them.
    payee->SetZRRDZDAH("ZRR" + nsrid);
    EXPECT_EQ(TestEnv::get().payees()->SaveNsrItem(payee.get()), 0);
    return payee;
}

std::string NrMonthTest::AddLabour(const std::string& name, const char* sre) {
    auto payee = AddReportedForeigner(name);
    if (!payee) return {};
    std::string nsrid;
    payee->GetNSRID(nsrid);
    auto manager = GetFJMTaxItemManager(FJMItemKind::LWBC);
    EXPECT_TRUE(manager);
    if (!payee || !manager) return {};
    if (!manager->IsInitialized()) manager->Init();
    ComPtr<IQWT_FJM_TaxItems> items;
    manager->NewTaxItems(items);
    ComPtr<IQWT_FJM_TaxItem> item;
    EXPECT_EQ(manager->NewTaxItem(item, "0401"), 0);
    if (!item) return {};
    item->SetNSRID(nsrid);
    item->SetNsr(payee.get());
    item->SetSRE(*Currency::parse(sre));
    // The tax is calculated after the income is set and before the save, so the stored row carries
    // the tax of this income.
    EXPECT_EQ(item->CalcTax(""), 0);
    items->AddTaxItem(item.get());
    std::string command = "SAVETYPE=INSERT;";
    const auto saved = manager->SaveObjects(items.get(), command, nullptr);
    // The manager's error text is fetched in any case but serves only as the failure message of
    // the check below.
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string why;
    if (error) error->GetErrorMsg(why);
    EXPECT_EQ(saved, 0) << why;
    return nsrid;
}

}  // namespace qwt::nonres::views::test
