#pragma once
// The host's business-income payment service (ISCJYTaxPayManager): asks the tax servers, through
// the cloud channel, for the agent's business-income declarations still to pay (NS101), their
// arrears (NS102) and the payees' agreement accounts (NS103); pays by agreement (NS104), UnionPay
// (NS106), bank-side voucher (NS107, voided by NS108) or QR code (NS111); asks for payment results
// (NS105), payment records (NS109) and tax-paid certificates (NS110). It keeps each declaration's
// payment state and the payees' agreement accounts in the agent's database. The protocol is
// documented in docs/taxsim.md.
#include "kernel/com/com.h"
#include "kernel/intf/bizpay.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

ComPtr<ISCJYTaxPayManager> NewScjyTaxPayManager();
// Registers a new business-income payment service as the service of ISCJYTaxPayManager.
void RegisterScjyTaxPayManager(IServiceFactory* factory);

}  // namespace qwt
