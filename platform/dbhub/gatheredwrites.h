#pragma once
// The component's file system under the engine: the engine's own, except that writes to rollback
// journals and database files are gathered. The engine writes each page it journals as three
// writes (its number, its bytes, a checksum) and each page of a commit as one, a system call
// each: a month's run of 100,000 payees journals some 43,000 pages and commits some 100,000. Here
// writes that follow on one another in one file go to it in runs of up to 64 KiB.
//
// The file sees the engine's calls in the engine's order, adjacent writes merged:
// - a journal's gathered bytes are written before any database file is written, truncated or
//   synced, and before any other call on that journal, so the journal is in the file (as far as
//   the system's writes go) before a page it saves can be overwritten, whether or not the engine
//   syncs it first;
// - a database file's gathered bytes are written before any other call on that file (its sync,
//   its unlock, a read) and before any call on a journal or any file is opened or deleted, so a
//   journal is never finished (deleted, cut or zeroed) before the pages of its commit are written.
// Bytes that cannot be written stay gathered and fail the call that needed them written: the
// engine takes that for a failed write, and a later call tries them again.
//
// Every call goes to the file system that is the engine's default when the file is opened.
namespace qwt::dbhub {

// Registers the file system (not as the default) on the first call; its name for the engine's
// open, or nullptr when it could not be registered (the engine's default serves then).
const char* GatheredWritesVfs();

}  // namespace qwt::dbhub
