#include "platform/dbhub/gatheredwrites.h"
#include "platform/dbhub/layeredfile.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace qwt::dbhub {
namespace {

// The engine's own file system writes at most 128 KiB in one call (it never writes more than a
// page itself) and takes a longer write for a full disk.
constexpr int kRunBytes = 64 * 1024;

enum class Kind { Database, Journal, Other };

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the default file system's file, allocated beside
    Kind kind;
    char* run;  // gathered bytes, from `at` on
    int used;
    sqlite3_int64 at;
    File* nextPending;  // among the files of its kind holding gathered bytes
    File* prevPending;
};

// The files of one kind holding gathered bytes. The count is read without the lock by calls that
// need another kind's bytes written: only bytes gathered before in the same thread matter to them,
// and a file's bytes are gathered only by the thread that uses it.
struct Pending {
    File* head = nullptr;
    std::atomic<int> count{0};
};

// One lock over every file's gathered bytes: a database file's write empties every journal's,
// whichever connection (and thread) they belong to, and a journal's call every database file's.
std::mutex g_lock;
Pending g_journals;
Pending g_databases;

Pending& listOf(const File* f) { return f->kind == Kind::Journal ? g_journals : g_databases; }

void unlinkPending(File* f) {
    Pending& list = listOf(f);
    if (f->prevPending)
        f->prevPending->nextPending = f->nextPending;
    else if (list.head == f)
        list.head = f->nextPending;
    if (f->nextPending) f->nextPending->prevPending = f->prevPending;
    f->nextPending = f->prevPending = nullptr;
    list.count.fetch_sub(1, std::memory_order_relaxed);
}

void linkPending(File* f) {
    Pending& list = listOf(f);
    f->nextPending = list.head;
    f->prevPending = nullptr;
    if (list.head) list.head->prevPending = f;
    list.head = f;
    list.count.fetch_add(1, std::memory_order_relaxed);
}

// Writes the file's gathered bytes; under g_lock. Bytes that could not be written stay gathered,
// as writes the engine was told of and the file has yet to take: the call that failed tells the
// engine (which writes no page of the database until its journal is whole, and finishes no
// journal until its pages are written), and a later call tries them again.
int flushLocked(File* f) {
    if (f->used == 0) return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->run, f->used, f->at);
    if (rc != SQLITE_OK) return rc;
    f->used = 0;
    unlinkPending(f);
    return SQLITE_OK;
}

// Every gathered byte of the kind's files; under g_lock.
int flushAllLocked(Pending& list) {
    int rc = SQLITE_OK;
    for (File* f = list.head; f;) {
        File* next = f->nextPending;
        const int one = flushLocked(f);
        if (rc == SQLITE_OK) rc = one;
        f = next;
    }
    return rc;
}

int flushAll(Pending& list) {
    if (list.count.load(std::memory_order_relaxed) == 0) return SQLITE_OK;
    std::lock_guard<std::mutex> lock(g_lock);
    return flushAllLocked(list);
}

// Before a call on the file: what must be in the files first, under the lock. A database file's
// own bytes go first, and every journal's too when the call changes the file; a journal's own
// bytes go first, and every database file's. A temporary file's calls need nothing written.
int before(File* f, bool changes) {
    if (f->kind == Kind::Other) return SQLITE_OK;
    std::lock_guard<std::mutex> lock(g_lock);
    if (f->kind == Kind::Database && changes)
        if (const int rc = flushAllLocked(g_journals); rc != SQLITE_OK) return rc;
    if (f->kind == Kind::Journal)
        if (const int rc = flushAllLocked(g_databases); rc != SQLITE_OK) return rc;
    return flushLocked(f);
}

// A call on the real file once the bytes it must follow are written. Nothing else writes the
// file's bytes then: it holds none gathered, and only its own thread gathers them.
template <class Call>
int onFile(sqlite3_file* f, bool changes, Call&& call) {
    auto* file = reinterpret_cast<File*>(f);
    if (const int rc = before(file, changes); rc != SQLITE_OK) return rc;
    return call(file->real);
}

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int closeFile(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    int rc = before(file, true);
    {
        // Closed, the file's last bytes are gone with it. Looked at under the lock: another
        // thread's call may have written them since.
        std::lock_guard<std::mutex> lock(g_lock);
        if (file->used > 0) {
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
    if (file->kind == Kind::Other) return file->real->pMethods->xWrite(file->real, b, n, at);
    std::unique_lock<std::mutex> lock(g_lock);
    // The other kind's bytes came first.
    if (const int rc = flushAllLocked(file->kind == Kind::Journal ? g_databases : g_journals); rc != SQLITE_OK)
        return rc;
    if (file->used > 0 && at == file->at + file->used && n <= kRunBytes - file->used) {
        std::memcpy(file->run + file->used, b, static_cast<std::size_t>(n));
        file->used += n;
        return SQLITE_OK;
    }
    if (const int rc = flushLocked(file); rc != SQLITE_OK) return rc;
    if (!file->run) file->run = static_cast<char*>(sqlite3_malloc(kRunBytes));
    if (n >= kRunBytes || !file->run) {
        lock.unlock();
        return file->real->pMethods->xWrite(file->real, b, n, at);
    }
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

// Taking a lock needs nothing written; giving one up lets other connections read the file.
int lockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int unlockFile(sqlite3_file* f, int level) {
    return onFile(f, false, [&](sqlite3_file* r) { return r->pMethods->xUnlock(r, level); });
}
int reservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }

// The engine's controls include the end of a commit (after its journal is finished).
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
    // A journal made or opened follows the database pages written before it.
    if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL))
        if (const int rc = flushAll(g_databases); rc != SQLITE_OK) return rc;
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
    if (flags & SQLITE_OPEN_MAIN_DB)
        file->kind = Kind::Database;
    else if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL))
        file->kind = Kind::Journal;
    else
        file->kind = Kind::Other;
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDir) {
    sqlite3_vfs* below = underneath();
    if (!below) return SQLITE_IOERR_DELETE;
    // A journal deleted is a commit finished: its pages are written first.
    if (const int rc = flushAll(g_databases); rc != SQLITE_OK) return rc;
    return below->xDelete(below, name, syncDir);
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

const char* GatheredWritesVfs() {
    static const bool registered = [] {
        sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
        if (!below) return false;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(File));
        g_vfs.mxPathname = below->mxPathname;
        g_vfs.zName = "qwt-gathered-writes";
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
