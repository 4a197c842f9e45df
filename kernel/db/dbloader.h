#pragma once
// Loads the database component by path and makes its service.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt {

// Loads the library at Path once (a later call only reports success) and resolves its export
// "NewDBService". False when the file does not exist, cannot be loaded or lacks the export.
// The library stays loaded until the library that loaded it is unloaded.
bool LoadDBLibrary(const std::string& path);

// A new service of the component at Path, loading it first when needed; false (and none) when
// the component cannot be loaded or makes no service.
bool NewDBService(const std::string& path, ComPtr<IDBService>& out);

// True when db reads its database: a wrong key shows only when a page is read, so the schema is
// read (which also opens a closed connection).
bool ProbeDatabase(IDBMechanism* db);

// Re-keys the encrypted database of db to newPassword and proves the new key by reopening with
// it. The engine re-keys in one transaction: a failure, or the process dying half-way, leaves the
// database whole under the old key. When the new key does not read it afterwards the connection
// goes back to its old string. False with the reason in error.
bool RekeyDatabase(IDBMechanism* db, const std::string& newPassword, std::string& error);

// Key field of a table for statements addressing one row: "ROWID" for SQLite, else "ID" when the
// table has that field, else empty text.
std::string DBKeyField(IDBMechanism* db, const std::string& table);

}  // namespace qwt
