#pragma once
// Steps of a payment that a view asks for in one call: the record's state and its store move
// together.
#include "kernel/intf/payunion.h"

namespace qwt {

// Marks a UnionPay record as being paid (PayPending) and stores it through its manager; a store that
// fails puts the record's earlier state back (the manager's error tells why), so the list never shows
// a state that was not kept. False without a manager or record.
bool MarkUnionPaymentPending(ITaxPayYLManager* manager, ITaxPayYLJkxxItem* record, IProgressView* progress);

}  // namespace qwt
