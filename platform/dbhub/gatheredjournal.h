#pragma once
// The component's file system under the engine: the engine's own, except that a rollback
// journal's writes are gathered. The engine writes each page it journals as three writes (its
// number, its bytes, a checksum), a system call each: a month's run of 100,000 payees journals
// some 43,000 pages. Here they go to the file in runs of up to 64 KiB.
//
// Nothing of a journal stays gathered when the journal is synced, read, truncated, sized or
// closed, nor when any database file is written, truncated or synced: the journal is in the file
// (as far as the system's writes go) before a page it saves can be overwritten, whether or not
// the engine syncs it first. A write that fails when its run is written fails the call that wrote
// the run, which the engine takes for a failed write.
//
// Every call goes to the file system that is the engine's default when the file is opened.
namespace qwt::dbhub {

// Registers the file system (not as the default) on the first call; its name for the engine's
// open, or nullptr when it could not be registered (the engine's default serves then).
const char* GatheredJournalVfs();

}  // namespace qwt::dbhub
