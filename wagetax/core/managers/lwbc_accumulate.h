#pragma once
// The manager of the labour remuneration taxed cumulatively like wages: the commissions of
// insurance salespersons and securities brokers and other continuous labour. It keeps the labour
// manager's table and statements, but a payee has at most one record of an item in a month (no
// record id of its own), and its taxes come from the cumulative results.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/lwbc_manager.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemManagerAccumulateLWBC
    : public BusinessObjectOn<TQWT_YKYJ_TaxItemManagerLWBC, IQWT_YKYJ_TaxItemManagerLWBCAccumulate> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerAccumulateLWBC)
public:
    TQWT_YKYJ_TaxItemManagerAccumulateLWBC();

    void GetSDXMMC(std::string& out) override;
    void GetColumnInfoName(std::string& out) override { out = "QWT_YKYJ_LWBCAccumulateMXB"; }
    Currency GetTotalLJSRE() override;
    Currency GetTotalYingKJSE() override;
    Currency GetTotalYKJSE() override;
    Currency GetTotalYBTSE() override;
    Currency GetTotalYNSE() override;
    // The payee's employment type decides the items: salesperson 0402, broker 0403, intern 0489.
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) override;
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;

    void GetHistorySBYFList(std::string& out) override;
    std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress,
                                       const std::string& options) override;
    std::int32_t ImportFromPreMonth(const std::string& sdyf, std::int32_t unused, IProgressView* progress,
                                    IQWT_YKYJ_TaxItems* items) override;

    std::int32_t GetMonthAmounts(const std::string& sdyf, const std::string& sdxm, const std::string& nsrid,
                                 std::string& amounts) override;

    std::int32_t DoGenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress,
                                         const std::string& options);
};

}  // namespace qwt::wagetax
