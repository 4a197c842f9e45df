#pragma once
// The methods of a file of a file system laid over the engine's own: version 1, with neither
// shared memory nor mapping (the engine maps no encrypted file), so that every page goes through
// read and write.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace qwt::dbhub {

struct LayeredFileCalls {
    int (*close)(sqlite3_file*);
    int (*read)(sqlite3_file*, void*, int, sqlite3_int64);
    int (*write)(sqlite3_file*, const void*, int, sqlite3_int64);
    int (*truncate)(sqlite3_file*, sqlite3_int64);
    int (*sync)(sqlite3_file*, int);
    int (*size)(sqlite3_file*, sqlite3_int64*);
    int (*lock)(sqlite3_file*, int);
    int (*unlock)(sqlite3_file*, int);
    int (*reservedLock)(sqlite3_file*, int*);
    int (*control)(sqlite3_file*, int, void*);
    int (*sectorSize)(sqlite3_file*);
    int (*characteristics)(sqlite3_file*);
};

constexpr sqlite3_io_methods LayeredFileMethods(const LayeredFileCalls& c) {
    return {1,       c.close,  c.read,         c.write,      c.truncate,   c.sync,
            c.size,  c.lock,   c.unlock,       c.reservedLock, c.control,  c.sectorSize,
            c.characteristics, nullptr, nullptr, nullptr,    nullptr,      nullptr,
            nullptr};
}

}  // namespace qwt::dbhub
