#pragma once
// The managers of labour remuneration (four items: commissions kept by period, general and other
// labour by WYID), author's remuneration and royalties (by WYID; the treaty rate -1 reads
// "不享受").
#include "kernel/intf/nonresmgr.h"
#include "nonres/core/managers/typed.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemManagerLWBC : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerLWBC> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerLWBC)
public:
    TQWT_FJM_TaxItemManagerLWBC();

    bool CheckSDXM(std::string& sdxm) override;
    // The loaded record the item stands for: a commission by its code, other labour by its WYID.
    std::int32_t DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found) override;
    // Employees never; an insurance salesperson no brokers' commission, a broker no insurance one.
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override;
    // The payees of the month's records that the rule refuses, each record by its own code.
    std::int32_t DoLoadNsrUnNormal(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                   IProgressView* progress, const std::string& month) override;
};

class TQWT_FJM_TaxItemManagerGCSD : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerGCSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerGCSD)
public:
    TQWT_FJM_TaxItemManagerGCSD();
};

class TQWT_FJM_TaxItemManagerTXQSYFSD
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerTXQSYFSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerTXQSYFSD)
public:
    TQWT_FJM_TaxItemManagerTXQSYFSD();

    void DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) override;
    bool DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text) override;
};

}  // namespace qwt::nonres
