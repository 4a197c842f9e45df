#pragma once
// The walk every income family's declaration manager takes its invalidation through, against the
// tax-server stand-in: a month declared and accepted, then invalidated from a record loaded apart
// from the manager's own (as the query view does); the servers' refusal of a return they know as
// paid kept and never told as invalidated; their consent making the month, wherever it is read
// (the manager's record, the desk's commands, the list the payment views read), a fresh return to
// declare; that return declared again and paid refused here without a request.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::wagetax::test {

struct InvalidationWalk {
    IQWT_DeclareManager* manager = nullptr;  // on the month, its record not yet sent
    std::string month;
    // Sends the record and fetches its feedback until the servers accept it.
    std::function<void(IQWT_DeclareInfo*)> declareAndAccept;
    // The list the payment views read: the latest record of every month.
    std::function<ComPtr<IQWT_DeclareInfos>()> paymentList;
};

void WalkInvalidation(const InvalidationWalk& walk);

}  // namespace qwt::wagetax::test
