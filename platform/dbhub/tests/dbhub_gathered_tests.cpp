// Gathered writes: far fewer writes reach the file system; the journal is whole in the file before
// any page of the database is overwritten (the process ending part-way through the database's
// writes leaves the old rows, whether or not the engine syncs); a commit's pages are in the file
// before it is synced and before its journal is finished (the process ending right after leaves
// the new rows); a rollback of pages already written brings the old rows back; a file reads and
// sizes what was written to it, gathered or not.
#include <sys/wait.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kernel/db/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"
#include "platform/dbhub/tests/dbhub_vfs.h"

namespace qwt::test {
namespace {

int g_journalWrites = 0;
int g_databaseWrites = 0;
long long g_databaseBytes = 0;
long long g_databaseBytesAtSync = -1;  // at the database's first sync
constexpr int kEndedCode = 43;

int count(bool database, int bytes) {
    if (database) {
        ++g_databaseWrites;
        g_databaseBytes += bytes;
    } else {
        ++g_journalWrites;
    }
    return SQLITE_OK;
}

void noteSync(bool database) {
    if (database && g_databaseBytesAtSync < 0) g_databaseBytesAtSync = g_databaseBytes;
}

void endAtJournalDeleted(const char* name) {
    if (std::string_view(name).ends_with("-journal")) _exit(kEndedCode);
}

// `rows` rows of 150 characters, a few to a page: every one of them rewritten touches them all.
void makeRows(IDBMechanism* db, int rows) {
    ASSERT_TRUE(exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    ASSERT_TRUE(exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(rows) + ") INSERT INTO T (NAME) SELECT printf('%0150d', i) FROM n"));
}

std::string oldRows(IDBMechanism* db) { return scalar(db, "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID)"); }

TEST(DBGathered, ACommitsPagesAndTheirJournalReachTheFileInAFewLongWritesBeforeTheSync) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    makeRows(openDb(path, "pw").get(), 2000);  // some 330 pages
    shimvfs::Installed shim(count, nullptr);
    shimvfs::g_syncHook = noteSync;
    ComPtr<IDBMechanism> db = openDb(path, "pw");
    ASSERT_EQ(oldRows(db.get()), "2000");
    g_journalWrites = g_databaseWrites = 0;
    g_databaseBytes = 0;
    g_databaseBytesAtSync = -1;
    {
        TransactionGuard tx(db.get(), false);
        ASSERT_TRUE(tx.opened());
        ASSERT_TRUE(exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + 1)"));
        ASSERT_TRUE(tx.commit()) << tx.failure();
    }
    // Written one by one, each page journaled would be three writes, each page committed one.
    EXPECT_GT(g_journalWrites, 0);
    EXPECT_LT(g_journalWrites, 40) << "the journal's writes were not gathered";
    EXPECT_GT(g_databaseBytes, 300 * 1024);
    EXPECT_LT(g_databaseWrites, 40) << g_databaseWrites << " writes: the commit's writes were not gathered";
    // Every byte of the commit was in the file when the engine synced it.
    EXPECT_EQ(g_databaseBytesAtSync, g_databaseBytes);
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID + 1)"), "2000");
    EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
}

// The process ends (as if killed) in the child, at the point `arm` sets, during a commit that
// changes every row: false when the commit ran to its end instead.
bool commitCutShort(const std::string& path, const char* sync, void (*arm)()) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        static shimvfs::Installed shim(nullptr, nullptr);
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        exec(db.get(), std::string("PRAGMA synchronous = ") + sync);
        shimvfs::g_endCode = kEndedCode;
        arm();
        TransactionGuard tx(db.get(), false);
        exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + 1)");
        tx.commit();
        _exit(0);
    }
    int status = -1;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == kEndedCode;
}

TEST(DBGathered, TheProcessEndingPartWayThroughTheDatabasesWritesLeavesTheOldRowsWithOrWithoutSyncs) {
    for (const char* sync : {"FULL", "OFF"}) {
        SCOPED_TRACE(sync);
        const TempFolder dir("dbhub-");
        const std::string path = (dir / "RAZEROData.db").string();
        // A dozen pages: the journal of their change fits in one gathered run.
        makeRows(openDb(path, "pw").get(), 60);
        // Half-way through the fourth page.
        ASSERT_TRUE(commitCutShort(path, sync, [] { shimvfs::g_databaseBytesLeft = 3 * 1024 + 512; }))
            << "the commit was to end part-way through its pages";
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        EXPECT_EQ(oldRows(db.get()), "60");
        EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
    }
}

TEST(DBGathered, TheProcessEndingRightAfterTheJournalIsDeletedLeavesTheNewRowsWithOrWithoutSyncs) {
    for (const char* sync : {"FULL", "OFF"}) {
        SCOPED_TRACE(sync);
        const TempFolder dir("dbhub-");
        const std::string path = (dir / "RAZEROData.db").string();
        makeRows(openDb(path, "pw").get(), 2000);  // pages enough for several runs
        ASSERT_TRUE(commitCutShort(path, sync, [] { shimvfs::g_deleteHook = endAtJournalDeleted; }))
            << "the commit was to end at its journal's deletion";
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID + 1)"), "2000");
        EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
    }
}

TEST(DBGathered, ARollbackAfterPagesWereWrittenBringsTheOldRowsBack) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    ComPtr<IDBMechanism> db = openDb(path, "pw");
    makeRows(db.get(), 2000);
    // A cache of a few pages: the change writes most of them to the file before its end.
    ASSERT_TRUE(exec(db.get(), "PRAGMA cache_size = 10"));
    {
        TransactionGuard tx(db.get(), false);
        ASSERT_TRUE(tx.opened());
        ASSERT_TRUE(exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + 1)"));
    }  // not committed: rolled back
    EXPECT_EQ(oldRows(db.get()), "2000");
    EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
    // And again from a fresh connection, which finds no journal left to play.
    EXPECT_EQ(oldRows(openDb(path, "pw").get()), "2000");
}

// Each connection's database write writes every journal's gathered bytes, another thread's too:
// two connections changing their files at once from two threads keep every change.
TEST(DBGathered, TwoThreadsChangingTheirOwnFilesAtOnceKeepEveryChange) {
    const TempFolder dir("dbhub-");
    std::vector<std::string> paths{(dir / "a.db").string(), (dir / "b.db").string()};
    for (const auto& path : paths) makeRows(openDb(path, "pw").get(), 500);
    std::vector<std::thread> threads;
    std::vector<int> failed(paths.size(), 0);
    for (std::size_t t = 0; t < paths.size(); ++t) {
        threads.emplace_back([&, t] {
            ComPtr<IDBMechanism> db = openDb(paths[t], "pw");
            if (!exec(db.get(), "PRAGMA synchronous = OFF")) ++failed[t];
            for (int round = 1; round <= 20; ++round) {
                TransactionGuard tx(db.get(), false);
                if (!exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + " + std::to_string(round) + ")") ||
                    !tx.commit())
                    ++failed[t];
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, std::vector<int>(paths.size(), 0));
    for (const auto& path : paths) {
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID + 20)"), "500") << path;
        EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok") << path;
    }
}

// Read or sized by the engine, a journal or a database file gives what was written to it,
// gathered or not.
TEST(DBGathered, AFileReadsAndSizesWhatWasWrittenToIt) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    makeRows(openDb(path, "pw").get(), 1);  // the component's file system is there from its first connection
    sqlite3_vfs* vfs = sqlite3_vfs_find("qwt-gathered-writes");
    ASSERT_NE(vfs, nullptr);
    const struct {
        int kind;
        const char* suffix;
    } cases[] = {{SQLITE_OPEN_MAIN_JOURNAL, "-journal"}, {SQLITE_OPEN_MAIN_DB, ".other.db"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        std::vector<std::max_align_t> state(static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
        auto* file = reinterpret_cast<sqlite3_file*>(state.data());
        const std::string name = path + c.suffix;
        int flags = 0;
        ASSERT_EQ(vfs->xOpen(vfs, name.c_str(), file, c.kind | SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE, &flags),
                  SQLITE_OK);
        ASSERT_EQ(file->pMethods->xWrite(file, "abcd", 4, 0), SQLITE_OK);
        ASSERT_EQ(file->pMethods->xWrite(file, "efgh", 4, 4), SQLITE_OK);
        sqlite3_int64 size = 0;
        ASSERT_EQ(file->pMethods->xFileSize(file, &size), SQLITE_OK);
        EXPECT_EQ(size, 8);
        ASSERT_EQ(file->pMethods->xWrite(file, "ij", 2, 8), SQLITE_OK);
        char back[10] = {};
        ASSERT_EQ(file->pMethods->xRead(file, back, 10, 0), SQLITE_OK);
        EXPECT_EQ(std::string(back, 10), "abcdefghij");
        ASSERT_EQ(file->pMethods->xWrite(file, "XY", 2, 2), SQLITE_OK);  // over bytes written before
        ASSERT_EQ(file->pMethods->xRead(file, back, 10, 0), SQLITE_OK);
        EXPECT_EQ(std::string(back, 10), "abXYefghij");
        ASSERT_EQ(file->pMethods->xWrite(file, "kl", 2, 10), SQLITE_OK);  // gathered when the file closes
        EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
        EXPECT_EQ(readHead(name, 20), "abXYefghijkl");
    }
}

}  // namespace
}  // namespace qwt::test
