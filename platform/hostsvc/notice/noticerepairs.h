#pragma once
// The message centre's part of the start-up repairs, on a given database; the centre
// (INoticeRepairs) runs it on the open one.
#include <string>

#include "kernel/intf/db.h"

namespace qwt::notices {

// The notices of MSG_TZGGXXB outside their validity period at now ("yyyy-MM-dd hh:mm:ss",
// compared as text) marked read; a notice without either bound stays as it is. Runs inside the
// caller's transaction when there is one; raises with the database's reason.
void MarkExpiredNoticesRead(IDBMechanism* db, const std::string& now);

}  // namespace qwt::notices
