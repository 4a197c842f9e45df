// The encrypted database file: unreadable without the key, refused (never crashing) with a wrong
// one, re-keyed by ChangePassword (a re-key cut short leaves the old key opening all of it), made
// for its owner alone; connections close and reopen on demand.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

#include "kernel/tests/support/files.h"
#include "platform/dbhub/tests/dbhub_env.h"
#include "platform/dbhub/tests/dbhub_vfs.h"

namespace qwt::test {
namespace {

const std::string kPlainHeader("SQLite format 3\0", 16);

void makeTable(IDBMechanism* db) {
    ASSERT_TRUE(exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    ASSERT_TRUE(exec(db, "INSERT INTO T (NAME) VALUES ('甲')"));
}

TEST(DBCipher, EncryptsTheFileAndRefusesAWrongKey) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    {
        ComPtr<IDBMechanism> db = openDb(path, "k3y'\"x");
        makeTable(db.get());
    }
    EXPECT_NE(readHead(path, 16), kPlainHeader);
    {
        ComPtr<IDBMechanism> db = openDb(path, "k3y'\"x");
        EXPECT_EQ(scalar(db.get(), "SELECT NAME FROM T"), "甲");
        EXPECT_TRUE(exec(db.get(), " SELECT datetime('now');"));
    }
    for (const char* wrong : {"other", ""}) {
        ComPtr<IDBMechanism> db = openDb(path, wrong);
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        EXPECT_FALSE(q->OpenSQL("SELECT NAME FROM T")) << wrong;
        EXPECT_TRUE(q->Eof());
        std::string err;
        q->GetLastError(err);
        EXPECT_NE(err.find("not a database"), std::string::npos) << err;
        db->GetLastError(err);
        EXPECT_NE(err.find("not a database"), std::string::npos) << err;
        ComPtr<IDBConnection> conn;
        db->GetConnectionObject(conn);
        conn->SetConnected(true);
        EXPECT_FALSE(conn->GetConnected());
        EXPECT_FALSE(db->TableExists("T"));
        EXPECT_FALSE(db->BeginTrans());
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        EXPECT_FALSE(cmd->ExecSQL("INSERT INTO T (NAME) VALUES ('x')"));
        // The probe the system runs to try a password.
        EXPECT_FALSE(cmd->ExecSQL(" SELECT datetime('now');"));
    }
    // Nothing was damaged by the refused attempts.
    ComPtr<IDBMechanism> db = openDb(path, "k3y'\"x");
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T"), "1");
}

TEST(DBCipher, AnEmptyPasswordGivesAPlainFile) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "plain.db").string();
    ComPtr<IDBMechanism> db = openDb(path, "");
    makeTable(db.get());
    ComPtr<IDBConnection> conn;
    db->GetConnectionObject(conn);
    conn->SetConnected(false);
    EXPECT_EQ(readHead(path, 16), kPlainHeader);
    // A plain file cannot be re-keyed in place.
    EXPECT_FALSE(conn->ChangePassword("new"));
}

TEST(DBCipher, ChangePasswordRekeysTheFile) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    ComPtr<IDBMechanism> db = openDb(path, "older");
    makeTable(db.get());
    ComPtr<IDBConnection> conn;
    db->GetConnectionObject(conn);
    EXPECT_FALSE(conn->ChangePassword("")) << "an empty password would leave the data unreadable";
    ASSERT_TRUE(conn->ChangePassword("newer"));
    std::string cs;
    db->GetConnectionString(cs);
    EXPECT_NE(cs.find("Password=newer;"), std::string::npos);
    EXPECT_EQ(cs.find("older"), std::string::npos);
    // The same connection reopens with the new key.
    conn->SetConnected(false);
    EXPECT_FALSE(conn->GetConnected());
    EXPECT_EQ(scalar(db.get(), "SELECT NAME FROM T"), "甲");
    EXPECT_TRUE(conn->GetConnected());
    conn->SetConnected(false);

    EXPECT_EQ(scalar(openDb(path, "newer").get(), "SELECT NAME FROM T"), "甲");
    EXPECT_EQ(scalar(openDb(path, "older").get(), "SELECT NAME FROM T"), "<error>");
    EXPECT_NE(readHead(path, 16), kPlainHeader);
}

TEST(DBCipher, RekeyDatabaseMovesToTheNewKeyOrLeavesTheOldOneWhole) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    ComPtr<IDBMechanism> db = openDb(path, "older");
    makeTable(db.get());
    EXPECT_TRUE(ProbeDatabase(db.get()));
    EXPECT_FALSE(ProbeDatabase(openDb(path, "other").get()));

    // Refused inside a transaction: nothing changes, the old key still opens the file.
    std::string error;
    ASSERT_TRUE(db->BeginTrans());
    EXPECT_FALSE(RekeyDatabase(db.get(), "newer", error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(db->CommitTrans());
    EXPECT_EQ(scalar(openDb(path, "older").get(), "SELECT NAME FROM T"), "甲");

    ASSERT_TRUE(RekeyDatabase(db.get(), "newer", error)) << error;
    EXPECT_EQ(scalar(db.get(), "SELECT NAME FROM T"), "甲");
    EXPECT_EQ(scalar(openDb(path, "newer").get(), "SELECT NAME FROM T"), "甲");
    EXPECT_EQ(scalar(openDb(path, "older").get(), "SELECT NAME FROM T"), "<error>");

    // A plain file has no key to move.
    ComPtr<IDBMechanism> plain = openDb((dir / "plain.db").string(), "");
    makeTable(plain.get());
    EXPECT_FALSE(RekeyDatabase(plain.get(), "newer", error));
    EXPECT_EQ(scalar(plain.get(), "SELECT NAME FROM T"), "甲");
}

constexpr int kReKeyEnded = 42;

TEST(DBCipher, ReKeyCutShortByTheProcessEndingLeavesTheOldKeyOpeningAllOfIt) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "RAZEROData.db").string();
    {
        ComPtr<IDBMechanism> db = openDb(path, "older");
        ASSERT_TRUE(exec(db.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
        // Some thirty pages, so that the re-key ends half-way through them.
        ASSERT_TRUE(exec(db.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                   "INSERT INTO T (NAME) SELECT printf('%0500d', i) FROM n"));
    }
    const std::string before = readFile(path);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        static shimvfs::Installed vfs(nullptr, nullptr);
        // The child ends half-way through the eleventh page written to the database file.
        shimvfs::g_endCode = kReKeyEnded;
        shimvfs::g_databaseBytesLeft = 10 * 1024 + 512;
        ComPtr<IDBMechanism> db = openDb(path, "older");
        std::string error;
        RekeyDatabase(db.get(), "newer", error);
        _exit(0);  // the re-key ran to its end: the test did not cut it short
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kReKeyEnded) << "the re-key was to end half-way";
    ASSERT_TRUE(std::filesystem::exists(path + "-journal")) << "the journal of the unfinished re-key";
    ASSERT_NE(readFile(path), before) << "pages under the new key were written before the end";

    // The new key is tried first, as the program does: it opens nothing and spoils nothing.
    EXPECT_EQ(scalar(openDb(path, "newer").get(), "SELECT count(*) FROM T"), "<error>");
    ComPtr<IDBMechanism> db = openDb(path, "older");
    EXPECT_EQ(scalar(db.get(), "SELECT count(*) FROM T"), "200");
    EXPECT_EQ(scalar(db.get(), "SELECT NAME FROM T WHERE ID = 200"), std::string(497, '0') + "200");
    EXPECT_EQ(scalar(db.get(), "PRAGMA integrity_check"), "ok");
    // The next start moves it.
    std::string error;
    ASSERT_TRUE(RekeyDatabase(db.get(), "newer", error)) << error;
    EXPECT_EQ(scalar(openDb(path, "newer").get(), "SELECT count(*) FROM T"), "200");
    EXPECT_EQ(scalar(openDb(path, "older").get(), "SELECT count(*) FROM T"), "<error>");
}

TEST(DBCipher, DatabaseFilesAreTheirOwnersAlone) {
    const TempFolder dir("dbhub-");
    const mode_t oldMask = ::umask(022);  // what a desktop session usually has
    const std::string path = (dir / "new.db").string();
    ComPtr<IDBMechanism> db = openDb(path, "pw");
    makeTable(db.get());
    EXPECT_EQ(fileMode(path), 0600);
    // The journal of a write takes the database file's mode.
    ASSERT_TRUE(db->BeginTrans());
    ASSERT_TRUE(exec(db.get(), "INSERT INTO T (NAME) VALUES ('乙')"));
    EXPECT_EQ(fileMode(path + "-journal"), 0600);
    ASSERT_TRUE(db->CommitTrans());
    // A file left with another mode before is 0600 once opened.
    const std::string older = (dir / "older.db").string();
    {
        ComPtr<IDBMechanism> first = openDb(older, "pw");
        makeTable(first.get());
    }
    ::chmod(older.c_str(), 0400);
    EXPECT_EQ(scalar(openDb(older, "pw").get(), "SELECT NAME FROM T"), "甲");
    EXPECT_EQ(fileMode(older), 0600);
    ::umask(oldMask);
}

TEST(DBCipher, ReopensAfterCloseAndFollowsANewConnectionString) {
    const TempFolder dir("dbhub-");
    ComPtr<IDBMechanism> db = openDb((dir / "a.db").string(), "pw");
    makeTable(db.get());
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T"));
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    ComPtr<IDBValue> v;
    ASSERT_TRUE(rec->GetValueByIndex(0, v));

    ComPtr<IDBConnection> conn;
    db->GetConnectionObject(conn);
    conn->SetConnected(false);
    // The open query lost its connection: it reads as finished, nothing dangles.
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(v->IsNull());
    EXPECT_FALSE(q->Next());
    EXPECT_EQ(rec->GetFieldCount(), 0);

    std::string cs;
    db->GetConnectionString(cs);
    db->SetConnectionString("Data Source=b.db;Password=pw2");  // relative to the folder of the document
    EXPECT_FALSE(db->TableExists("T")) << "b.db is a new, empty database";
    EXPECT_TRUE(exec(db.get(), "CREATE TABLE U (X)"));
    db->SetConnectionString(cs);
    EXPECT_TRUE(db->TableExists("T"));
    EXPECT_FALSE(db->TableExists("U"));
    ASSERT_TRUE(q->Open());
    EXPECT_EQ(scalar(db.get(), "SELECT NAME FROM T"), "甲");
}

TEST(DBCipher, TwoConnectionsShareOneFile) {
    const TempFolder dir("dbhub-");
    const std::string path = (dir / "shared.db").string();
    ComPtr<IDBMechanism> a = openDb(path, "pw");
    ComPtr<IDBMechanism> b = openDb(path, "pw");
    makeTable(a.get());
    ASSERT_TRUE(b->BeginTrans());
    EXPECT_TRUE(exec(b.get(), "INSERT INTO T (NAME) VALUES ('乙')"));
    EXPECT_EQ(scalar(a.get(), "SELECT count(*) FROM T"), "1") << "uncommitted work stays private";
    ASSERT_TRUE(b->CommitTrans());
    EXPECT_EQ(scalar(a.get(), "SELECT count(*) FROM T"), "2");

    // A query left open in the middle of its rows holds a read lock; closing its connection
    // lets the lock go, so the other connection can commit at once.
    ASSERT_TRUE(exec(a.get(), "INSERT INTO T (NAME) VALUES ('丙')"));
    ComPtr<IDBQuery> q;
    a->NewQuery(0, q);
    ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T"));
    ASSERT_FALSE(q->Eof());
    ComPtr<IDBConnection> conn;
    a->GetConnectionObject(conn);
    conn->SetConnected(false);
    ASSERT_TRUE(b->BeginTrans());
    EXPECT_TRUE(exec(b.get(), "DELETE FROM T"));
    EXPECT_TRUE(b->CommitTrans());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(scalar(a.get(), "SELECT count(*) FROM T"), "0");
}

}  // namespace
}  // namespace qwt::test

