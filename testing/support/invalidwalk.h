#pragma once
// The walk every income family's declaration manager takes its invalidation through, against the
// tax-server stand-in: a month not yet declared refused; declared and accepted, then invalidated
// from a record loaded apart from the manager's own (as the query view does); the servers' refusal
// of a return they know as paid kept and never told as invalidated; their consent making the
// month, wherever it is read (the manager's record, the desk's commands, the list the payment
// views read), a fresh return to declare; that return declared again and paid refused here
// without a request.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::testsupport {

// manager: on the month, its record not yet sent; declareAndAccept: sends a record and fetches its
// feedback until the servers accept it. The payment views read the manager's list of the latest
// record of every month (through the family's payment service, which hands it on).
void WalkInvalidation(IQWT_DeclareManager* manager, const std::string& month,
                      const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept);

}  // namespace qwt::testsupport
