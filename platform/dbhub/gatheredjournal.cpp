#include "platform/dbhub/gatheredjournal.h"
#include "platform/dbhub/layeredfile.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace qwt::dbhub {
namespace {

// The engine's own file system writes at most 128 KiB in one call (it never writes more than a
// page itself) and takes a longer write for a full disk.
constexpr int kRunBytes = 64 * 1024;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the default file system's file, allocated beside
    bool journal;
    char* run;  // a journal's gathered bytes, from `at` on
    int used;
    sqlite3_int64 at;
    File* nextPending;  // among the journals holding gathered bytes
    File* prevPending;
};

// One lock over every journal's gathered bytes: a database file's write empties all of them,
// whichever connection (and thread) they belong to.
std::mutex g_lock;
File* g_pending = nullptr;
// Journals holding gathered bytes, read without the lock: a database file's write looks at it
// before taking the lock, and only the writing connection's own journal (written before, in the
// same thread) matters to it.
std::atomic<int> g_pendingCount{0};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

void unlinkPending(File* f) {
    if (f->prevPending)
        f->prevPending->nextPending = f->nextPending;
    else if (g_pending == f)
        g_pending = f->nextPending;
    if (f->nextPending) f->nextPending->prevPending = f->prevPending;
    f->nextPending = f->prevPending = nullptr;
    g_pendingCount.fetch_sub(1, std::memory_order_relaxed);
}

void linkPending(File* f) {
    f->nextPending = g_pending;
    f->prevPending = nullptr;
    if (g_pending) g_pending->prevPending = f;
    g_pending = f;
    g_pendingCount.fetch_add(1, std::memory_order_relaxed);
}

// Writes the journal's gathered bytes; under g_lock. Bytes that could not be written stay
// gathered, as writes the engine was told of and the file has yet to take: the call that failed
// tells the engine, which writes no page of the database until its journal is whole, and a later
// call tries them again (its rollback reads the journal, which writes them first).
int flushLocked(File* f) {
    if (f->used == 0) return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->run, f->used, f->at);
    if (rc != SQLITE_OK) return rc;
    f->used = 0;
    unlinkPending(f);
    return SQLITE_OK;
}

// Before a database file changes: every journal's bytes in the file.
int flushAll() {
    if (g_pendingCount.load(std::memory_order_relaxed) == 0) return SQLITE_OK;
    std::lock_guard<std::mutex> lock(g_lock);
    int rc = SQLITE_OK;
    for (File* f = g_pending; f;) {
        File* next = f->nextPending;
        const int one = flushLocked(f);
        if (rc == SQLITE_OK) rc = one;
        f = next;
    }
    return rc;
}

// A call on the real file: a journal's under the lock, its gathered bytes written first (another
// connection's database write may write them at any time, from its own thread); a database file's
// after every journal's bytes when it changes the file.
template <class Call>
int onFile(sqlite3_file* f, bool changes, Call&& call) {
    auto* file = reinterpret_cast<File*>(f);
    if (!file->journal) {
        if (changes)
            if (const int rc = flushAll(); rc != SQLITE_OK) return rc;
        return call(file->real);
    }
    std::lock_guard<std::mutex> lock(g_lock);
    if (const int rc = flushLocked(file); rc != SQLITE_OK) return rc;
    return call(file->real);
}

int closeFile(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    int rc = SQLITE_OK;
    if (file->journal) {
        std::lock_guard<std::mutex> lock(g_lock);
        rc = flushLocked(file);
        if (file->used > 0) {
            // Closed, the journal's last bytes are gone with it.
            file->used = 0;
            unlinkPending(file);
        }
    }
    const int closed = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = closed;
    sqlite3_free(file->run);
    sqlite3_free(file->real);
    file->run = nullptr;
    file->real = nullptr;
    return rc;
}

int readFile(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return onFile(f, false, [&](sqlite3_file* r) { return r->pMethods->xRead(r, b, n, at); });
}

int writeFile(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    auto* file = reinterpret_cast<File*>(f);
    if (!file->journal) return onFile(f, true, [&](sqlite3_file* r) { return r->pMethods->xWrite(r, b, n, at); });
    std::lock_guard<std::mutex> lock(g_lock);
    if (file->used > 0 && at == file->at + file->used && n <= kRunBytes - file->used) {
        std::memcpy(file->run + file->used, b, static_cast<std::size_t>(n));
        file->used += n;
        return SQLITE_OK;
    }
    if (const int rc = flushLocked(file); rc != SQLITE_OK) return rc;
    if (!file->run) file->run = static_cast<char*>(sqlite3_malloc(kRunBytes));
    if (n >= kRunBytes || !file->run) return file->real->pMethods->xWrite(file->real, b, n, at);
    std::memcpy(file->run, b, static_cast<std::size_t>(n));
    file->used = n;
    file->at = at;
    linkPending(file);
    return SQLITE_OK;
}

int truncateFile(sqlite3_file* f, sqlite3_int64 size) {
    return onFile(f, true, [&](sqlite3_file* r) { return r->pMethods->xTruncate(r, size); });
}

int syncFile(sqlite3_file* f, int flags) {
    return onFile(f, true, [&](sqlite3_file* r) { return r->pMethods->xSync(r, flags); });
}

int sizeOf(sqlite3_file* f, sqlite3_int64* size) {
    return onFile(f, false, [&](sqlite3_file* r) { return r->pMethods->xFileSize(r, size); });
}

int lockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int unlockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int reservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }

int controlFile(sqlite3_file* f, int op, void* arg) {
    return onFile(f, false, [&](sqlite3_file* r) { return r->pMethods->xFileControl(r, op, arg); });
}

int sectorSizeOf(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int characteristicsOf(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

const sqlite3_io_methods kMethods =
    LayeredFileMethods({closeFile, readFile, writeFile, truncateFile, syncFile, sizeOf, lockFile, unlockFile,
                        reservedLock, controlFile, sectorSizeOf, characteristicsOf});

sqlite3_vfs g_vfs{};

sqlite3_vfs* underneath() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs == &g_vfs ? nullptr : vfs;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    std::memset(file, 0, sizeof *file);
    sqlite3_vfs* below = underneath();
    if (!below) return SQLITE_CANTOPEN;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(below->szOsFile));
    if (!file->real) return SQLITE_NOMEM;
    std::memset(file->real, 0, static_cast<std::size_t>(below->szOsFile));
    const int rc = below->xOpen(below, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (file->real->pMethods) file->real->pMethods->xClose(file->real);
        sqlite3_free(file->real);
        file->real = nullptr;
        return rc;
    }
    file->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDir) {
    sqlite3_vfs* below = underneath();
    return below ? below->xDelete(below, name, syncDir) : SQLITE_IOERR_DELETE;
}
int accessFile(sqlite3_vfs*, const char* name, int flags, int* out) {
    sqlite3_vfs* below = underneath();
    return below ? below->xAccess(below, name, flags, out) : SQLITE_IOERR_ACCESS;
}
int fullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    sqlite3_vfs* below = underneath();
    return below ? below->xFullPathname(below, name, n, out) : SQLITE_CANTOPEN;
}
void* dlOpen(sqlite3_vfs*, const char* name) {
    sqlite3_vfs* below = underneath();
    return below ? below->xDlOpen(below, name) : nullptr;
}
void dlError(sqlite3_vfs*, int n, char* out) {
    if (sqlite3_vfs* below = underneath()) below->xDlError(below, n, out);
}
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    sqlite3_vfs* below = underneath();
    return below ? below->xDlSym(below, handle, symbol) : nullptr;
}
void dlClose(sqlite3_vfs*, void* handle) {
    if (sqlite3_vfs* below = underneath()) below->xDlClose(below, handle);
}
int randomness(sqlite3_vfs*, int n, char* out) {
    sqlite3_vfs* below = underneath();
    return below ? below->xRandomness(below, n, out) : 0;
}
int sleepFor(sqlite3_vfs*, int micros) {
    sqlite3_vfs* below = underneath();
    return below ? below->xSleep(below, micros) : 0;
}
int currentTime(sqlite3_vfs*, double* out) {
    sqlite3_vfs* below = underneath();
    return below ? below->xCurrentTime(below, out) : SQLITE_ERROR;
}
int lastError(sqlite3_vfs*, int n, char* out) {
    sqlite3_vfs* below = underneath();
    return below && below->xGetLastError ? below->xGetLastError(below, n, out) : 0;
}
int currentTime64(sqlite3_vfs*, sqlite3_int64* out) {
    sqlite3_vfs* below = underneath();
    if (!below) return SQLITE_ERROR;
    if (below->iVersion >= 2 && below->xCurrentTimeInt64) return below->xCurrentTimeInt64(below, out);
    double day = 0;
    const int rc = below->xCurrentTime(below, &day);
    *out = static_cast<sqlite3_int64>(day * 86400000.0);
    return rc;
}

}  // namespace

const char* GatheredJournalVfs() {
    static const bool registered = [] {
        sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
        if (!below) return false;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(File));
        g_vfs.mxPathname = below->mxPathname;
        g_vfs.zName = "qwt-gathered-journal";
        g_vfs.xOpen = openFile;
        g_vfs.xDelete = deleteFile;
        g_vfs.xAccess = accessFile;
        g_vfs.xFullPathname = fullPathname;
        g_vfs.xDlOpen = dlOpen;
        g_vfs.xDlError = dlError;
        g_vfs.xDlSym = dlSym;
        g_vfs.xDlClose = dlClose;
        g_vfs.xRandomness = randomness;
        g_vfs.xSleep = sleepFor;
        g_vfs.xCurrentTime = currentTime;
        g_vfs.xGetLastError = lastError;
        g_vfs.xCurrentTimeInt64 = currentTime64;
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    }();
    return registered ? g_vfs.zName : nullptr;
}

}  // namespace qwt::dbhub
