#pragma once
// The export the host opens the withholding payment views through, for the function codes
// "07-01-00-00" (agreement deduction), "07-02-00-00" (moved to the query views: a message, 0),
// "07-03-00-00" (bank-side vouchers), "07-04-00-00" (handling-fee refund), "07-05-00-00"
// (UnionPay) and "20-00-00-00" (third-party payment), compared as whole texts: the view's window
// handle, -1 when it could not be made, 0 for "07-02-00-00" and every other code. The views of
// "07-01", "07-03" and "07-05" are preceded by the notice of a payment-mode switch in the last
// 30 minutes.
#include <cstdint>

#define QWT_PAY_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_PAY_VIEWS_EXPORT std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);

namespace qwt::pay::views {
// The notice about a recent switch of the payment mode (per-user "SysConfig"/"payTaxModeChangeTime").
void WarnRecentPayModeChange();
}  // namespace qwt::pay::views
