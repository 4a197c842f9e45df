// A commit the file system turns down: a full disk or temporary folder fails it cleanly with the
// cause in Chinese and the engine's words, nothing of the transaction stays and the connection
// works on; a database busy for a moment is waited for, not failed.
#include <sqlcipher/sqlite3.h>

#include "kernel/info/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"

namespace qwt::test {
namespace {

// A file system under the engine that, while armed, answers writes to the database and its
// journal with "disk full", or the exclusive lock a commit needs with "busy" a number of times.
namespace faulty {

sqlite3_vfs* g_real = nullptr;
bool g_diskFull = false;
int g_busyLocks = 0;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, placed right after this one
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int closeFile(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int readFile(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); }
int writeFile(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    if (g_diskFull) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), b, n, at);
}
int truncateFile(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int syncFile(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int sizeOf(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int lockFile(sqlite3_file* f, int level) {
    if (level == SQLITE_LOCK_EXCLUSIVE && g_busyLocks > 0) {
        --g_busyLocks;
        return SQLITE_BUSY;
    }
    return real(f)->pMethods->xLock(real(f), level);
}
int unlockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int reservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int controlFile(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int sectorSizeOf(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int characteristicsOf(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
const sqlite3_io_methods kFaultyMethods = {.iVersion = 1,
                                           .xClose = closeFile,
                                           .xRead = readFile,
                                           .xWrite = writeFile,
                                           .xTruncate = truncateFile,
                                           .xSync = syncFile,
                                           .xFileSize = sizeOf,
                                           .xLock = lockFile,
                                           .xUnlock = unlockFile,
                                           .xCheckReservedLock = reservedLock,
                                           .xFileControl = controlFile,
                                           .xSectorSize = sectorSizeOf,
                                           .xDeviceCharacteristics = characteristicsOf,
                                           .xShmMap = nullptr,
                                           .xShmLock = nullptr,
                                           .xShmBarrier = nullptr,
                                           .xShmUnmap = nullptr,
                                           .xFetch = nullptr,
                                           .xUnfetch = nullptr};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    file->base.pMethods = rc == SQLITE_OK ? &kFaultyMethods : nullptr;
    return rc;
}

// The default file system while it lives (connections opened meanwhile keep it), disarmed.
class Installed {
public:
    Installed() {
        static sqlite3_vfs vfs;
        g_real = sqlite3_vfs_find(nullptr);
        vfs = *g_real;
        vfs.zName = "faulty-commit";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
        vfs.xOpen = openFile;
        g_diskFull = false;
        g_busyLocks = 0;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~Installed() {
        g_diskFull = false;
        g_busyLocks = 0;
        sqlite3_vfs_register(g_real, 1);
    }
};

}  // namespace faulty

ComPtr<IDBMechanism> tableOfOne(const DbTempDir& dir) {
    ComPtr<IDBMechanism> db = openDb(dir.file("RAZEROData.db"), "pw");
    EXPECT_TRUE(exec(db.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    EXPECT_TRUE(exec(db.get(), "INSERT INTO T (NAME) VALUES ('甲')"));
    return db;
}

TEST(DBCommit, AFullDiskFailsTheCommitWithItsCauseAndKeepsNothingOfTheTransaction) {
    DbTempDir dir;
    faulty::Installed vfs;
    ComPtr<IDBMechanism> db = tableOfOne(dir);
    {
        TransactionGuard tx(db.get(), false);
        ASSERT_TRUE(tx.opened());
        // More than the page cache keeps back, so that the commit has pages to write.
        ASSERT_TRUE(exec(db.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                                   "INSERT INTO T (NAME) SELECT printf('%0500d', i) FROM n"));
        faulty::g_diskFull = true;
        EXPECT_FALSE(tx.commit());
        faulty::g_diskFull = false;
        EXPECT_NE(tx.failure().find("磁盘或临时目录的空间已满"), std::string::npos) << tx.failure();
        EXPECT_NE(tx.failure().find("disk is full"), std::string::npos) << tx.failure();
        const std::string told = tx.failureMessage("执行数据库操作失败，请联系主管税务机关。");
        EXPECT_EQ(told, "执行数据库操作失败，请联系主管税务机关。原因：" + tx.failure());
    }
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T"), "1");
    // The connection works on: the next transaction commits.
    TransactionGuard again(db.get(), false);
    ASSERT_TRUE(again.opened());
    ASSERT_TRUE(exec(db.get(), "INSERT INTO T (NAME) VALUES ('乙')"));
    EXPECT_TRUE(again.commit()) << again.failure();
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T"), "2");
    EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
}

TEST(DBCommit, ADatabaseBusyForAMomentIsWaitedForAndTheCommitGoesThrough) {
    DbTempDir dir;
    faulty::Installed vfs;
    ComPtr<IDBMechanism> db = tableOfOne(dir);
    TransactionGuard tx(db.get(), false);
    ASSERT_TRUE(tx.opened());
    ASSERT_TRUE(exec(db.get(), "INSERT INTO T (NAME) VALUES ('乙')"));
    faulty::g_busyLocks = 3;  // another reader lets go after the third try
    EXPECT_TRUE(tx.commit()) << tx.failure();
    EXPECT_EQ(faulty::g_busyLocks, 0);
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T"), "2");
}

TEST(DBCommit, ABeginRefusedByABusyDatabaseSaysSoInChinese) {
    DbTempDir dir;
    const std::string path = dir.file("RAZEROData.db");
    ComPtr<IDBMechanism> writer = tableOfOne(dir);
    ComPtr<IDBMechanism> other = openDb(path, "pw");
    ASSERT_TRUE(other->BeginTrans());  // holds the write lock
    // The engine waits its busy timeout for the other writer, then gives up.
    TransactionGuard tx(writer.get(), false);
    EXPECT_FALSE(tx.opened());
    EXPECT_NE(tx.failure().find("数据库正被其他程序或连接占用"), std::string::npos) << tx.failure();
    EXPECT_NE(tx.failure().find("locked"), std::string::npos) << tx.failure();
    EXPECT_TRUE(other->RollbackTrans());
}

}  // namespace
}  // namespace qwt::test
