#pragma once
// The export the host opens the business-income payment views through, for the function codes
// "15-01-00-00" (agreement), "15-02-00-00" (bank-side vouchers), "15-03-00-00" (payment records),
// "15-04-00-00" (UnionPay) and "15-05-00-00" (QR codes), compared as whole texts: the view's
// window handle, or -1 for any other code and for a view that could not be made (told).
#include <cstdint>

#define QWT_BIZPAY_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_BIZPAY_VIEWS_EXPORT std::intptr_t ShowScjyPayTaxReceiptsView(std::intptr_t appHandle, const char* funcCode,
                                                                const char* params);
