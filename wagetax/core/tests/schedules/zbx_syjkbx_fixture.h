#pragma once
// The insurance platform's health policies: the platform fixture with the real health manager,
// its table and the schedule's emptied, payees with resident identity cards, wage records held by
// an item-manager double that stores their health insurance amount in the wage table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/intf/schedzbx.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/schedules/zbx_syjkbx_manager.h"
#include "wagetax/core/tests/schedules/zbx_sfpz_fixture.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

// The wage manager double: loads the records given to it and saves a list by writing each
// record's health insurance amount into its wage row (in whatever transaction is open).
class ZbxWageManager : public FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    void GetQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override;
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView*) override;
    std::vector<std::string> saveOptions;

private:
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition_;
};

class ZbxHealthTest : public ZbxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An enrolled payee with a resident identity card.
    ComPtr<INsrItem> person(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                            const std::string& gh = "");
    // A wage record of the month for the payee, held by the wage manager double, with its row in
    // the wage table.
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> wage(INsrItem* payee, const char* sre, const char* syjkbx = "0");
    // A policy of the payee's document that passes its own checks.
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> policy(const std::string& zzhm, const std::string& sysbm, const char* bqkcje);
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> policies(std::initializer_list<IQWT_YKYJ_ZBXSYJKBXItem*> list);
    std::string managerMessage();
    // The schedule's rows as "NSRID SYSBM BQKCJE SJLY LSID", ordered.
    std::vector<std::string> scheduleRows();
    // The wage table's health insurance amounts as "NSRID SYJKBX", ordered.
    std::vector<std::string> wageAmounts();

    ComPtr<TQWT_YKYJ_ZBXSYJKBXManager> health_;
    ComPtr<ZbxWageManager> wages_;
};

}  // namespace qwt::wagetax::test
