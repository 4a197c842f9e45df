#pragma once
// The walk every income family's declaration manager takes a lost send through, against the
// tax-server stand-in behind a relay of the test's own: the return's request dropped or cut on
// the way, so that the servers never keep it; the return then waits for its answer and takes no
// second send; the feedback hears that the servers hold no such return, puts it back to be
// declared again and tells the clerk that they did not receive it; the second send is accepted.
// And an invalidation lost the same way, its intent kept before it went: dropped before the
// servers, the next feedback finds the return still theirs and takes the intent back; carried out
// but its answer lost, the next feedback makes the month's next count and the accepted return
// stays in the month's history. And the send's own gates, whichever view asks.
#include <functional>
#include <string>

#include "kernel/intf/declareinfo.h"
#include "kernel/intf/payees.h"
#include "testing/support/relay.h"

namespace qwt::testsupport {

// manager: on the month, its record not yet sent; declareAndAccept: sends a record and fetches its
// feedback until the servers accept it.
void WalkLostSend(IQWT_DeclareManager* manager, LoopRelay::Loss how,
                  const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept);

// The same manager, its return accepted by declareAndAccept first; table: the family's declaration
// records, read for the month's history.
void WalkLostInvalidation(IQWT_DeclareManager* manager, const std::string& table,
                          const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept);

// The send's gates in the manager's own send: a month before its declaration period (the periods
// moved to December 2099 a moment) and payee, one of the month's, not reported successfully each
// stop it before anything is locked or sent; with month back and payee reported it goes.
void WalkSendGates(IQWT_DeclareManager* manager, IQWT_DeclareInfo* record, INsrItem* payee, const std::string& month,
                   const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept);

}  // namespace qwt::testsupport
