#pragma once
// The host's query manager (IQWT_QueryManager): asks the tax servers, through the cloud channel,
// for the declarations of a span of periods (NQ201), the detail rows of one return (NQ202), one
// person's declarations (NQ203), the SMS-verified download of a return's detail (NQ204), the
// payment records of a span of months (NQ205) and a payment's tax-paid certificate (NQ206). A
// detail downloaded once is kept (a marker in the query-data folder) and shown again without a
// verification. The protocol is documented in docs/taxsim.md.
#include "kernel/com/com.h"
#include "kernel/intf/query.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

ComPtr<IQWT_QueryManager> NewQueryManager();
// Registers a new query manager as the service of IQWT_QueryManager.
void RegisterQueryManager(IServiceFactory* factory);

}  // namespace qwt
