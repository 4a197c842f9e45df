// The journal's gathered writes: far fewer writes reach the file system, the journal is whole in
// the file before any page of the database is overwritten (the process ending at a database
// write leaves the old rows, whether or not the engine syncs), and a rollback of pages already
// written brings the old rows back.
#include <sys/wait.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "kernel/info/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"
#include "platform/dbhub/tests/dbhub_vfs.h"

namespace qwt::test {
namespace {

int g_journalWrites = 0;
int g_databaseWritesLeft = -1;
constexpr int kEndedCode = 43;

int countOrEnd(bool database) {
    if (!database) ++g_journalWrites;
    if (database && g_databaseWritesLeft >= 0 && g_databaseWritesLeft-- == 0) _exit(kEndedCode);
    return SQLITE_OK;
}

// `rows` rows of 150 characters, a few to a page: every one of them rewritten touches them all.
void makeRows(IDBMechanism* db, int rows) {
    ASSERT_TRUE(exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    ASSERT_TRUE(exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(rows) + ") INSERT INTO T (NAME) SELECT printf('%0150d', i) FROM n"));
}

std::string oldRows(IDBMechanism* db) { return scalar(db, "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID)"); }

TEST(DBJournal, AJournalsPagesReachTheFileInAFewLongWrites) {
    DbTempDir dir;
    const std::string path = dir.file("RAZEROData.db");
    makeRows(openDb(path, "pw").get(), 2000);  // some 350 pages
    shimvfs::Installed shim(countOrEnd, nullptr);
    ComPtr<IDBMechanism> db = openDb(path, "pw");
    ASSERT_EQ(oldRows(db.get()), "2000");
    g_journalWrites = 0;
    {
        TransactionGuard tx(db.get(), false);
        ASSERT_TRUE(tx.opened());
        ASSERT_TRUE(exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + 1)"));
        ASSERT_TRUE(tx.commit()) << tx.failure();
    }
    // Written one by one, each page journaled would be three writes.
    EXPECT_GT(g_journalWrites, 0);
    EXPECT_LT(g_journalWrites, 40) << "the journal's writes were not gathered";
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T WHERE NAME = printf('%0150d', ID + 1)"), "2000");
    EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
}

TEST(DBJournal, TheProcessEndingAtADatabaseWriteLeavesTheOldRowsWithOrWithoutSyncs) {
    for (const char* sync : {"FULL", "OFF"}) {
        SCOPED_TRACE(sync);
        DbTempDir dir;
        const std::string path = dir.file("RAZEROData.db");
        // A dozen pages: the journal of their change fits in one gathered run.
        makeRows(openDb(path, "pw").get(), 60);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_databaseWritesLeft = 3;
            static shimvfs::Installed shim(countOrEnd, nullptr);
            ComPtr<IDBMechanism> db = openDb(path, "pw");
            exec(db.get(), std::string("PRAGMA synchronous = ") + sync);
            TransactionGuard tx(db.get(), false);
            exec(db.get(), "UPDATE T SET NAME = printf('%0150d', ID + 1)");
            tx.commit();
            _exit(0);  // the commit ran to its end: the test did not cut it short
        }
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), kEndedCode) << "the commit was to end at its fourth page";
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        EXPECT_EQ(oldRows(db.get()), "60");
        EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
    }
}

TEST(DBJournal, ARollbackAfterPagesWereWrittenBringsTheOldRowsBack) {
    DbTempDir dir;
    const std::string path = dir.file("RAZEROData.db");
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
TEST(DBJournal, TwoThreadsChangingTheirOwnFilesAtOnceKeepEveryChange) {
    DbTempDir dir;
    std::vector<std::string> paths{dir.file("a.db"), dir.file("b.db")};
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

// Read or sized by the engine, a journal gives what was written to it, gathered or not.
TEST(DBJournal, AJournalReadsAndSizesWhatWasWrittenToIt) {
    DbTempDir dir;
    const std::string path = dir.file("RAZEROData.db");
    makeRows(openDb(path, "pw").get(), 1);  // the component's file system is there from its first connection
    sqlite3_vfs* vfs = sqlite3_vfs_find("qwt-gathered-journal");
    ASSERT_NE(vfs, nullptr);
    std::vector<std::max_align_t> state(static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
    auto* file = reinterpret_cast<sqlite3_file*>(state.data());
    const std::string name = path + "-journal";
    int flags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, name.c_str(), file,
                         SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE, &flags),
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
    EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
    EXPECT_EQ(readHead(name, 20), "abXYefghij");
}

}  // namespace
}  // namespace qwt::test
