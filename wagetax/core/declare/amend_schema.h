#pragma once
// The amendment backups of a month's tables: every table an income month's return is made of has a
// backup twin that holds the month as it was declared while an amendment is open. A backup has
// exactly the columns of its live table; since the live tables gain columns over versions, every
// run of the schema compares the two and adds to the backup what it lacks. The backups are made
// from the live tables as they stand, so their owners' schemas run first.
#include <span>
#include <string>

#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kAmendSchemaName = "wagetaxamend";
inline constexpr int kAmendSchemaVersion = 1;

// A live table and its backup.
struct AmendTablePair {
    const char* live;
    const char* backup;
};

// The pairs in the order a backup and a restore walk them. Four backup names end in "GB" where
// the others end in "BG"; they are used exactly so (the hall package reads two of them).
std::span<const AmendTablePair> AmendBackupPairs();

// The pair of a live table (exact name), or none.
const AmendTablePair* FindAmendPair(const std::string& live);

// Makes the missing backup tables and adds to each backup the columns its live table has gained;
// the backups' company keys are registered. Raises std::runtime_error with the database's text
// when that fails (nothing of the attempt kept).
void EnsureAmendBackupSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
