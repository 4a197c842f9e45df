#pragma once
// The staff register's move from the tables of older releases (NSRJCXXZB, NSRJCXXFB and
// NSRJCXXBDB, only read) into the current ones, and the date repair of a register an earlier
// release moved. The start-up repairs reach them through the payee manager; each runs inside the
// caller's transaction when there is one, so the caller's done flags join its work.
#include <cstdint>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/rtl/datetime.h"

namespace qwt::payees {

// What a move or a date repair came to (the values ITaxNsrManager hands on).
enum LegacyOutcome : std::int32_t {
    kLegacyFailed = -1,      // a statement failed; nothing kept, the reason raised
    kLegacyEmpty = 0,        // the old main table holds no payee
    kLegacyDone = 1,         // rows were written
    kLegacyNothingDone = 2,  // every payee was passed over (unsupported document); nothing written
    kLegacyUnreadable = 3,   // the old tables cannot be read (an installation that never had them)
};

// Every payee of the old main table whose document type is the identity card (cardCode; not with
// a 15-character number) or one of furtherCodes (","-joined) gets its row in QWT_NSRJCXXZB, and a
// payee of another document than cardCode with an old supplement row its row in QWT_NSRJCXXFB.
// progress (may be none) advances in whole percents. Raises with the reason when a statement
// fails (nothing is kept then); else one of the outcomes above.
LegacyOutcome TransferLegacyRegister(IDBMechanism* db, const std::string& cardCode, const std::string& furtherCodes,
                                     IProgressView* progress);
// Every payee's birth, hire and leaving dates rewritten from the old main table. Raises when an
// update fails (nothing is kept then); else kLegacyEmpty, kLegacyDone or kLegacyUnreadable.
LegacyOutcome RepairDatesFromLegacy(IDBMechanism* db, IProgressView* progress);

// "yyyy-mm-dd" of the value, or empty text when that sorts before "1900-01-01" or after
// "9999-12-31" (so the zero date-time, 1899-12-30, is empty).
std::string DateTextInRange(TDateTime value);

}  // namespace qwt::payees
