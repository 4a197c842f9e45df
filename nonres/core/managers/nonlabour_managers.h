#pragma once
// The managers of the non-labour table: interest and dividends (ten items, the treaty rate, the
// check for the withdrawn pension item before a declaration), property lease (two items),
// incidental income (eight items) and property transfer (three items, its own month totals kept
// in caches until the next save, initialisation, reset or change of month).
#include <array>
#include <string>

#include "kernel/intf/nonresmgr.h"
#include "nonres/core/managers/typed.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemManagerLGH : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerLGH> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerLGH)
public:
    TQWT_FJM_TaxItemManagerLGH();

    // 0 when the current month has no record of the withdrawn tax-deferred pension item (0708);
    // 5 when it has (the message in the error information); -1 when the count failed.
    std::int32_t CheckExistSSDYXSYYLJ() override;

    void DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) override;
    bool DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text) override;
    std::int32_t DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found) override;
};

class TQWT_FJM_TaxItemManagerQTCCZL : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerQTCCZL> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerQTCCZL)
public:
    TQWT_FJM_TaxItemManagerQTCCZL();
    // The dictionary's name of the lease group, asked at each call.
    void GetSDXMMC(std::string& out) override;
};

class TQWT_FJM_TaxItemManagerORSD : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerORSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerORSD)
public:
    TQWT_FJM_TaxItemManagerORSD();
    std::int32_t DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found) override;
};

class TQWT_FJM_TaxItemManagerCCZRSD : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerCCZRSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerCCZRSD)
public:
    TQWT_FJM_TaxItemManagerCCZRSD();

    // The month's totals from the table: payees, income used for the calculation, tax payable,
    // to pay or refund, already withheld, to withhold. Each is computed once per month between
    // two saves, initialisations or resets; a failed query answers 0 and is asked again next
    // time; a month without rows totals 0.
    std::int32_t GetTotalRS() override;
    Currency GetTotalSRE() override { return amountTotal(kSRE); }
    Currency GetTotalYNSE() override { return amountTotal(kYNSE); }
    Currency GetTotalYBTSE() override { return amountTotal(kYBTSE); }
    Currency GetTotalYKJSE() override { return amountTotal(kYKJSE); }
    Currency GetTotalYingKJSE() override { return amountTotal(kYINGKJSE); }

    std::int32_t Init() override;
    void Reset() override;
    std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) override;
    std::int32_t DoSaveObjects(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress) override;
    // A new auction record starts at 3 % without a voucher of the property's cost.
    std::int32_t DoNewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& code) override;

    // How many total queries ran (the cache's effect, for the tests).
    int TotalQueries() const { return queries_; }

private:
    enum Total { kRS, kSRE, kYNSE, kYBTSE, kYKJSE, kYINGKJSE, kTotalCount };
    struct Cached {
        Currency value;     // the persons as a whole number for kRS
        std::string month;  // empty: none
        bool stale = false;
    };
    Currency amountTotal(Total total);
    // Runs the total's query for the month into its cache; false with the error set.
    bool query(Total total, const std::string& month, Currency& value);
    void markStale();

    std::array<Cached, kTotalCount> cache_{};
    int queries_ = 0;
};

}  // namespace qwt::nonres
