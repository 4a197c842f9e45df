#pragma once
// A file system under the engine for the component tests: every call goes to the real one, except
// that a write or a lock may first be answered by a hook of the test (a full disk, a busy file), a
// sync or a deletion is told to one, and the process may end part-way through a database write,
// as if killed. Installed as the default, it serves the connections opened meanwhile. It also
// keeps what a power cut would leave of one folder (power::Arm): a file's bytes as of its last
// sync, and the folder's entries (files made, files deleted) as of the folder's last sync.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <sqlcipher/sqlite3.h>

#include "platform/dbhub/layeredfile.h"

namespace qwt::test::shimvfs {

// Called before each write with whether the file is a main database file and the write's size;
// SQLITE_OK goes on.
inline int (*g_writeHook)(bool database, int bytes) = nullptr;
// Called before each lock request with its level; SQLITE_OK goes on.
inline int (*g_lockHook)(int level) = nullptr;
// Told of each sync, before it, with whether the file is a main database file.
inline void (*g_syncHook)(bool database) = nullptr;
// Told of each file deleted, once it is gone.
inline void (*g_deleteHook)(const char* name) = nullptr;
// The database bytes still written before the process ends with `g_endCode` (the write that
// reaches the count is written only up to it); negative: no end.
inline long long g_databaseBytesLeft = -1;
inline int g_endCode = 0;

inline sqlite3_vfs* g_real = nullptr;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, placed right after this one
    bool database;
    const char* name;  // the engine's, kept until the file is closed
};
inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// What survives a power cut in one folder. The real file system's own folder syncs (after a
// deletion asked to sync it, after a new journal's first sync) are seen where it opens the folder
// to sync it, a system call the engine lets a test replace.
namespace power {

inline bool g_armed = false;
inline std::filesystem::path g_folder;
inline std::set<std::string> g_entries;              // the folder's names as of its last sync
inline std::map<std::string, std::string> g_synced;  // each file's bytes as of its last sync
inline long long g_syncs = 0;                         // syncs of a file or the folder so far
// Called before each write, cut, sync, deletion or opening of a file: a moment the power may fail.
inline void (*g_pointHook)() = nullptr;
inline sqlite3_syscall_ptr g_openDirectory = nullptr;

inline void point() {
    if (g_armed && g_pointHook) g_pointHook();
}

inline std::set<std::string> listFolder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(g_folder)) names.insert(e.path().filename().string());
    return names;
}

inline bool inFolder(const char* name) {
    return name && std::filesystem::path(name).parent_path() == g_folder;
}

// The real file system opens a file's folder only to sync it: every name there now counts.
inline int openDirectory(const char* name, int* fd) {
    const int rc = reinterpret_cast<int (*)(const char*, int*)>(g_openDirectory)(name, fd);
    if (g_armed && rc == SQLITE_OK && inFolder(name)) {
        g_entries = listFolder();
        ++g_syncs;
    }
    return rc;
}

inline void noteSync(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    if (!g_armed || !inFolder(file->name)) return;
    sqlite3_int64 size = 0;
    file->real->pMethods->xFileSize(file->real, &size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) file->real->pMethods->xRead(file->real, bytes.data(), static_cast<int>(size), 0);
    g_synced[std::filesystem::path(file->name).filename().string()] = std::move(bytes);
    ++g_syncs;
}

// From now on the folder's files and names as they are count as synced.
inline void Arm(const std::string& folder) {
    g_folder = std::filesystem::path(folder);
    g_entries = listFolder();
    g_synced.clear();
    for (const std::string& name : g_entries) {
        std::ifstream in(g_folder / name, std::ios::binary);
        g_synced[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    g_syncs = 0;
    if (!g_openDirectory) {
        g_openDirectory = g_real->xGetSystemCall(g_real, "openDirectory");
        g_real->xSetSystemCall(g_real, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(openDirectory));
    }
    g_armed = true;
}

inline void Disarm() {
    g_armed = false;
    g_pointHook = nullptr;
    if (g_openDirectory) g_real->xSetSystemCall(g_real, "openDirectory", g_openDirectory);
    g_openDirectory = nullptr;
}

// The files a power cut now would leave: each name the folder's last sync saw, with its bytes as
// of the file's last sync (none when it was never synced).
inline std::map<std::string, std::string> Survivors() {
    std::map<std::string, std::string> left;
    for (const std::string& name : g_entries) {
        auto it = g_synced.find(name);
        left[name] = it == g_synced.end() ? std::string() : it->second;
    }
    return left;
}

}  // namespace power

inline int closeFile(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int readFile(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), b, n, at);
}
inline int writeFile(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    power::point();
    const bool database = reinterpret_cast<File*>(f)->database;
    if (g_writeHook)
        if (const int rc = g_writeHook(database, n); rc != SQLITE_OK) return rc;
    if (database && g_databaseBytesLeft >= 0) {
        if (n > g_databaseBytesLeft) {
            const int part = static_cast<int>(g_databaseBytesLeft);
            if (part > 0) real(f)->pMethods->xWrite(real(f), b, part, at);
            _exit(g_endCode);
        }
        g_databaseBytesLeft -= n;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, at);
}
inline int truncateFile(sqlite3_file* f, sqlite3_int64 size) {
    power::point();
    return real(f)->pMethods->xTruncate(real(f), size);
}
inline int syncFile(sqlite3_file* f, int flags) {
    power::point();
    if (g_syncHook) g_syncHook(reinterpret_cast<File*>(f)->database);
    power::noteSync(f);
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int sizeOf(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int lockFile(sqlite3_file* f, int level) {
    if (g_lockHook)
        if (const int rc = g_lockHook(level); rc != SQLITE_OK) return rc;
    return real(f)->pMethods->xLock(real(f), level);
}
inline int unlockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
inline int reservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int controlFile(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
inline int sectorSizeOf(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int characteristicsOf(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline const sqlite3_io_methods kMethods =
    dbhub::LayeredFileMethods({closeFile, readFile, writeFile, truncateFile, syncFile, sizeOf, lockFile, unlockFile,
                               reservedLock, controlFile, sectorSizeOf, characteristicsOf});

inline int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->name = name;
    power::point();
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    file->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    return rc;
}

inline int deleteFile(sqlite3_vfs*, const char* name, int syncDir) {
    power::point();
    const int rc = g_real->xDelete(g_real, name, syncDir);
    if (g_deleteHook) g_deleteHook(name);
    return rc;
}

inline sqlite3_vfs g_shim;

// The default file system while it lives, with the hooks given; the real one again afterwards.
// The shim leaves the engine's list when it goes: filled again while listed, it would take the
// real one's place in the list and cut it.
class Installed {
public:
    Installed(int (*writeHook)(bool, int), int (*lockHook)(int)) {
        sqlite3_vfs_unregister(&g_shim);
        g_real = sqlite3_vfs_find(nullptr);
        g_shim = *g_real;
        g_shim.pNext = nullptr;
        g_shim.zName = "qwt-test-shim";
        g_shim.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
        g_shim.xOpen = openFile;
        g_shim.xDelete = deleteFile;
        g_writeHook = writeHook;
        g_lockHook = lockHook;
        sqlite3_vfs_register(&g_shim, 1);
    }
    ~Installed() {
        g_writeHook = nullptr;
        g_lockHook = nullptr;
        g_syncHook = nullptr;
        g_deleteHook = nullptr;
        g_databaseBytesLeft = -1;
        power::Disarm();
        sqlite3_vfs_register(g_real, 1);
        sqlite3_vfs_unregister(&g_shim);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace qwt::test::shimvfs
