// The connection document: names, enabled entries, %LOCALDB%, the password, GBK bytes, and
// documents that must be refused without disturbing what was loaded before.
#include <fstream>

#include "kernel/rtl/text.h"
#include "platform/dbhub/tests/dbhub_env.h"

namespace qwt::test {
namespace {

std::string connectionString(IDBService* service, const std::string& name) {
    ComPtr<IDBMechanism> db;
    if (!service->GetConnection(name, db) || !db) return "<none>";
    std::string out;
    db->GetConnectionString(out);
    return out;
}

TEST(DBConfig, ResolvesLocalDbAndFindsConnectionsByName) {
    ComPtr<IDBService> service = loadService();
    ASSERT_TRUE(service);
    struct Case {
        const char* base;
        const char* localDb;
        const char* dataSource;
    };
    // The rows cover how base and local name are joined: a base with or without its closing
    // separator gives one slash, backslashes turn into slashes, an absolute local name drops the
    // base, and an empty base leaves the name relative.
    const Case cases[] = {
        {"/opt/app/RAZERO/", "Data\\RAZEROData.db", "/opt/app/RAZERO/Data/RAZEROData.db"},
        {"/opt/app/RAZERO", "Data/RAZEROData.db", "/opt/app/RAZERO/Data/RAZEROData.db"},
        {"C:\\qwt\\RAZERO\\", "Data\\RAZEROData.db", "C:/qwt/RAZERO/Data/RAZEROData.db"},
        {"/opt/app/", "/var/lib/qwt/RAZEROData.db", "/var/lib/qwt/RAZEROData.db"},
        {"", "Data/RAZEROData.db", "Data/RAZEROData.db"},
    };
    for (const Case& c : cases) {
        // One service takes every case in turn, so each load must replace the connection of the
        // same name left by the case before. The password "pw0;" ends in a semicolon of its own,
        // which is why the expected string ends in two.
        ASSERT_TRUE(service->LoadConfigText(c.base, dbConfigText(c.localDb, "pw0;"), 0, 0)) << c.localDb;
        EXPECT_EQ(connectionString(service.get(), "RAZEROMainCon"),
                  std::string("Provider=wxsqlite3.dll;Data Source=") + c.dataSource + ";Username=;Password=pw0;;")
            << c.base << " " << c.localDb;
    }
    ComPtr<IDBMechanism> db;
    // The pointer is still null here, so the next check shows that a failed lookup leaves it null.
    EXPECT_FALSE(service->GetConnection("DUVODMainCon", db));
    EXPECT_FALSE(db);
    // Connection names compare without regard to letter case.
    EXPECT_TRUE(service->GetConnection("razeromaincon", db));
    ComPtr<IDBMechanism> again;
    ASSERT_TRUE(service->GetConnection("RAZEROMainCon", again));
    EXPECT_EQ(db.get(), again.get()) << "one connection object per name";
    std::string type;
    db->GetDBType(type);
    // The document says SQLITE3 in DBTYPE and SQLITE in CONTYPE; the type reported is SQLITE.
    EXPECT_EQ(type, "SQLITE");
}

TEST(DBConfig, KeepsOnlyEnabledNamedDatabases) {
    ComPtr<IDBService> service = loadService();
    // A is enabled and spells the placeholder in lower case, B is switched off, C has no ENABLE
    // element and still counts as enabled, and the last entry has no name, which must not make the
    // load fail.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG><DATABASES>"
        "<DATABASE><NAME>A</NAME><ENABLE>True</ENABLE><LOCALDB>a.db</LOCALDB><CONSTR>Data Source=%localdb%</CONSTR></DATABASE>"
        "<DATABASE><NAME>B</NAME><ENABLE>False</ENABLE><CONSTR>Data Source=b.db</CONSTR></DATABASE>"
        "<DATABASE><NAME>C</NAME><CONSTR>Data Source=sub\\c.db;Password=x</CONSTR></DATABASE>"
        "<DATABASE><ENABLE>True</ENABLE><CONSTR>Data Source=d.db</CONSTR></DATABASE>"
        "</DATABASES></DBCONFIG>";
    ASSERT_TRUE(service->LoadConfigText("/base", doc, 1, 0));
    EXPECT_EQ(connectionString(service.get(), "A"), "Data Source=/base/a.db");
    EXPECT_EQ(connectionString(service.get(), "B"), "<none>");
    // Without the placeholder the string stays as written: the backslash is kept and no base
    // folder is put in front, unlike A.
    EXPECT_EQ(connectionString(service.get(), "C"), "Data Source=sub\\c.db;Password=x");
}

TEST(DBConfig, RefusesMalformedDocumentsAndKeepsWhatWasLoaded) {
    ComPtr<IDBService> service = loadService();
    ASSERT_TRUE(service->LoadConfigText("/base", dbConfigText("a.db", "pw"), 0, 0));
    // In order: empty, not XML, cut off with elements open, a wrong root, and the right root
    // without DATABASES.
    const char* bad[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG><DATABASES><DATABASE>",
        "<?xml version=\"1.0\"?><OTHER><DATABASES/></OTHER>",
        "<?xml version=\"1.0\"?><DBCONFIG><DATABACKUP_PATH/></DBCONFIG>",
    };
    for (const char* doc : bad) {
        EXPECT_FALSE(service->LoadConfigText("/base", doc, 0, 0)) << doc;
        // Checked after each refusal, so a document that disturbs the earlier load is named in the
        // failure.
        EXPECT_EQ(connectionString(service.get(), "RAZEROMainCon"),
                  "Provider=wxsqlite3.dll;Data Source=/base/a.db;Username=;Password=pw;")
            << doc;
    }
}

TEST(DBConfig, ReadsGbkFilesAndUtf8Texts) {
    const TempFolder dir("dbhub-");
    // Chinese characters stand in both the path and the password, so a wrong decoding of either
    // shows in the string.
    const std::string doc = dbConfigText("数据\\代扣.db", "密钥1");
    ComPtr<IDBService> service = loadService();
    const std::string expected = "Provider=wxsqlite3.dll;Data Source=" + dir.path().string() + "/数据/代扣.db;Username=;Password=密钥1;";

    // The file as the connection file decrypts to: GBK bytes.
    std::ofstream((dir / "db.xml").string(), std::ios::binary) << toGbk(doc);
    // The temporary stream above is closed at the end of its statement, so the whole file is on
    // disk before this load.
    ASSERT_TRUE(service->LoadConfigFile(dir.path().string(), (dir / "db.xml").string(), 0, 0));
    EXPECT_EQ(connectionString(service.get(), "RAZEROMainCon"), expected);
    // A relative file name is taken below the base folder.
    ASSERT_TRUE(service->LoadConfigFile(dir.path().string(), "db.xml", 0, 0));
    EXPECT_EQ(connectionString(service.get(), "RAZEROMainCon"), expected);
    EXPECT_FALSE(service->LoadConfigFile(dir.path().string(), (dir / "absent.xml").string(), 0, 0));

    // The same document handed over in memory is UTF-8, whatever its declaration says.
    ComPtr<IDBService> second = loadService();
    // A fresh service, so the string cannot be left over from the file loads above.
    ASSERT_TRUE(second->LoadConfigText(dir.path().string(), doc, 0, 0));
    EXPECT_EQ(connectionString(second.get(), "RAZEROMainCon"), expected);
}

TEST(DBConfig, LoadsThroughTheKernelLoader) {
    ComPtr<IDBService> a, b;
    // Two loads from the same component path must give two separate services.
    ASSERT_TRUE(NewDBService(QWT_DBHUB_PATH, a));
    ASSERT_TRUE(NewDBService(QWT_DBHUB_PATH, b));
    EXPECT_NE(a.get(), b.get());
    ComPtr<IDBMechanism> none;
    EXPECT_FALSE(a->GetConnection("RAZEROMainCon", none)) << "nothing before a document is loaded";
    // The connection answers for its own connection object.
    ASSERT_TRUE(a->LoadConfigText("/base", dbConfigText("a.db", "pw"), 0, 0));
    ComPtr<IDBMechanism> db;
    // The lookup succeeds without opening the database.
    ASSERT_TRUE(a->GetConnection("RAZEROMainCon", db));
    ComPtr<IDBConnection> conn;
    db->GetConnectionObject(conn);
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->GetConnected()) << "opened only when first needed";
    EXPECT_TRUE(db.as<IDBConnection>());
}

}  // namespace
}  // namespace qwt::test
