/*
 * Changes a record's state, stores it and undoes the change if that fails.
 */
#include "kernel/bo/paysteps.h"

#include "kernel/intf/pay.h"

namespace qwt {

bool MarkUnionPaymentPending(ITaxPayYLManager* manager, ITaxPayYLJkxxItem* record, IProgressView* progress) {
    if (!manager || !record) return false;
    const std::int32_t before = record->GetJKZT();
    record->SetJKZT(PayPending);
    // Only -1 counts as failure; 0 keeps the new state.
    if (manager->SaveJkxx(record, progress) != -1) return true;
    record->SetJKZT(before);
    return false;
}

}  // namespace qwt
