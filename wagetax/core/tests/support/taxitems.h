#pragma once
// Income-item records of the withholding core for the record and manager tests, made on the
// agent and month of the shared environment.
#include <string>

#include "kernel/intf/payees.h"
#include "kernel/intf/ykyjrecords.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax::test {

// An income-item record with nothing of its own to derive.
class TTestTaxItem : public TQWT_YKYJ_TaxItem {
    QWT_CLASS_NAME(TTestTaxItem)
public:
    void Calc(const std::string&) override { ++calcCalls; }
    int calcCalls = 0;
};

// A record of the agent and month of the environment for a payee record (may be none).
ComPtr<TTestTaxItem> NewRecord(INsrItem* payee, const std::string& sdxm, Currency sre);

}  // namespace qwt::wagetax::test
