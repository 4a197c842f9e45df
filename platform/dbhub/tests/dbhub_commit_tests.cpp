// A commit the file system turns down: a full disk or temporary folder fails it cleanly with the
// cause in Chinese and the engine's words, nothing of the transaction stays and the connection
// works on; a database busy for a moment is waited for, not failed.
#include <sqlcipher/sqlite3.h>

#include <memory>

#include "kernel/db/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"
#include "platform/dbhub/tests/dbhub_vfs.h"

namespace qwt::test {
namespace {

// While armed, writes to the database and its journal answer "disk full", and the exclusive lock a
// commit needs answers "busy" a number of times.
namespace faulty {

bool g_diskFull = false;
int g_busyLocks = 0;

int fullDisk(bool, int) { return g_diskFull ? SQLITE_FULL : SQLITE_OK; }
int busyLock(int level) {
    if (level != SQLITE_LOCK_EXCLUSIVE || g_busyLocks <= 0) return SQLITE_OK;
    --g_busyLocks;
    return SQLITE_BUSY;
}

class Installed {
public:
    Installed() {
        g_diskFull = false;
        g_busyLocks = 0;
    }

private:
    shimvfs::Installed shim_{fullDisk, busyLock};
};

}  // namespace faulty

ComPtr<IDBMechanism> tableOfOne(const TempFolder& dir) {
    ComPtr<IDBMechanism> db = openDb((dir / "RAZEROData.db").string(), "pw");
    EXPECT_TRUE(exec(db.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    EXPECT_TRUE(exec(db.get(), "INSERT INTO T (NAME) VALUES ('甲')"));
    return db;
}

TEST(DBCommit, AFullDiskFailsTheCommitWithItsCauseAndKeepsNothingOfTheTransaction) {
    const TempFolder dir("dbhub-");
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

// A statement the full disk fails, outside a transaction (its own commit) or inside one, tells the
// same cause in Chinese as a failed commit does, so that every operation's message ("…原因：…")
// names it.
TEST(DBCommit, AStatementAFullDiskFailsTellsItsCauseInChinese) {
    const TempFolder dir("dbhub-");
    faulty::Installed vfs;
    ComPtr<IDBMechanism> db = tableOfOne(dir);
    // More than the page cache keeps back (2 MB): the statement must write pages itself.
    const std::string big = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                            "INSERT INTO T (NAME) SELECT printf('%0500d', i) FROM n";
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "on its own");
        std::unique_ptr<TransactionGuard> tx;
        if (inTransaction) tx = std::make_unique<TransactionGuard>(db.get(), false);
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        ASSERT_TRUE(command);
        faulty::g_diskFull = true;
        const bool ran = command->ExecSQL(inTransaction ? big : "INSERT INTO T (NAME) VALUES ('丙')");
        faulty::g_diskFull = false;
        std::string told;
        command->GetLastError(told);
        EXPECT_FALSE(ran);
        EXPECT_EQ(told.rfind("磁盘或临时目录的空间已满（", 0), 0u) << told;
        EXPECT_NE(told.find("disk is full"), std::string::npos) << told;
    }
}

TEST(DBCommit, ADatabaseBusyForAMomentIsWaitedForAndTheCommitGoesThrough) {
    const TempFolder dir("dbhub-");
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
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    ComPtr<IDBMechanism> writer = tableOfOne(dir);
    ComPtr<IDBMechanism> other = openDb(path, "pw");
    ASSERT_TRUE(other->BeginTrans());  // holds the write lock
    // The engine waits its busy timeout for the other writer, then gives up: a short one here,
    // so the case does not sit out the component's five seconds.
    ASSERT_TRUE(exec(writer.get(), "PRAGMA busy_timeout = 100"));
    TransactionGuard tx(writer.get(), false);
    EXPECT_FALSE(tx.opened());
    EXPECT_NE(tx.failure().find("数据库正被其他程序或连接占用"), std::string::npos) << tx.failure();
    EXPECT_NE(tx.failure().find("locked"), std::string::npos) << tx.failure();
    EXPECT_TRUE(other->RollbackTrans());
}

}  // namespace
}  // namespace qwt::test
