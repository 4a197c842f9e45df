// The encrypted database through the real database component: the installation's key first,
// the shipped passwords only for a database made under them before (which then moves to the
// installation's key), the key file, the move under the named mutex, and a database no password
// opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/globalvars/dbconnection.h"
#include "kernel/globalvars/tests/gv_env.h"
#include "kernel/tests/support/folderwatch.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/tests/support/files.h"
#include "kernel/win/sync.h"

namespace qwt::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOlder = "Rz7kQ2vLm9Tx4pWa";  // plain texts of the stored defaults
constexpr const char* kNewer = "Hn3Wd8zPq5Ye6cBs";

class SecretDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GvEnv::get().hasDBHub()) << "dbhub.so is missing from the program folder the build assembles";
        root = GvEnv::get().freshRoot();
        dataFolder = root + "03/Data/";
        GvEnv::get().platform().codes = {"03", "57"};
        GvEnv::get().platform().curSubApp = "03";
        GvEnv::get().decodeLog().clear();
    }
    ComPtr<TestGlobalVars> newService() {
        auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        gv->connectType = 1;
        return gv;
    }
    void createDatabase(const std::string& password) {
        auto opened = OpenDb(dataFolder, password);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(Exec(opened.db.get(), "CREATE TABLE T (A TEXT)"));
        ASSERT_TRUE(Exec(opened.db.get(), "INSERT INTO T VALUES ('kept')"));
    }
    bool opensWith(const std::string& password) {
        auto opened = OpenDb(dataFolder, password);
        return opened && QueryText(opened.db.get(), "SELECT A FROM T") == "kept";
    }
    std::string keyFile() const { return dataFolder + kKeyFileName; }
    std::string ownKey() { return GvEnv::get().platform().ownKey(keypurpose::kWithholdingDatabase); }
    std::string keyFileMaterial() {
        std::string material;
        ReadKeyFileContent(ReadFileBytes(keyFile()), material);
        return material;
    }
    std::string ownMaterial() { return GvEnv::get().platform().ownKey(keypurpose::kDatabaseKeyFile, kKeyMaterialBytes); }
    void movesToTheInstallationKeyOnce(const char* password, const std::vector<std::string>& tried);

    std::string root;
    std::string dataFolder;
};

TEST_F(SecretDatabase, NewDatabaseIsMadeUnderTheInstallationKeyAndOnlyItsUserReadsIt) {
    fs::remove_all(dataFolder);
    {
        auto gv = newService();
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        ASSERT_TRUE(Exec(db.get(), "CREATE TABLE T (A TEXT)"));
        ASSERT_TRUE(Exec(db.get(), "INSERT INTO T VALUES ('kept')"));
        EXPECT_EQ(gv->GetSecretDOZAMechanism(), db);  // kept
    }
    // The installation's key was enough: no shipped password was needed.
    EXPECT_TRUE(GvEnv::get().decodeLog().empty());

    std::string head = ReadFileBytes(dataFolder + kDatabaseFileName).substr(0, 16);
    ASSERT_EQ(head.size(), 16u);
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));
    EXPECT_EQ(ownKey().size(), 64u);
    EXPECT_TRUE(opensWith(ownKey()));
    for (const char* other : {kNewer, kOlder, "wrong", ""}) EXPECT_FALSE(opensWith(other)) << other;

    EXPECT_EQ(ReadFileBytes(keyFile()).size(), 228u);
    EXPECT_EQ(keyFileMaterial(), ownMaterial());
    EXPECT_EQ(keyFileMaterial().size(), 80u);
    EXPECT_EQ(fileMode(dataFolder), 0700);
    EXPECT_EQ(fileMode(dataFolder + kDatabaseFileName), 0600);
    EXPECT_EQ(fileMode(keyFile()), 0600);
    EXPECT_EQ(fileMode(GvEnv::get().platform().secretFile()), 0600);
}

TEST_F(SecretDatabase, InstallationKeyLeavesAnExistingKeyFileAlone) {
    createDatabase(ownKey());
    std::ofstream(keyFile()) << "existing";
    auto db = newService()->GetSecretDOZAMechanism();
    ASSERT_TRUE(db);
    EXPECT_EQ(ReadFileBytes(keyFile()), "existing");
}

// A database made under a shipped password: opened with the passwords tried in order (each key
// derivation costs a noticeable part of a second, so each password is a case of its own).
void SecretDatabase::movesToTheInstallationKeyOnce(const char* password, const std::vector<std::string>& tried) {
    root = GvEnv::get().freshRoot();
    dataFolder = root + "03/Data/";
    GvEnv::get().decodeLog().clear();
    createDatabase(password);
    std::ofstream(keyFile()) << "stale";
    auto& platform = GvEnv::get().platform();
    const int shown = platform.waitShown, hidden = platform.waitHidden;
    {
        auto gv = newService();
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
        // The connection goes on under the new key.
        ASSERT_TRUE(Exec(db.get(), "INSERT INTO T VALUES ('after')"));
    }
    EXPECT_EQ(GvEnv::get().decodeLog(), tried);
    EXPECT_EQ(platform.waitShown, shown + 1);
    EXPECT_EQ(platform.waitHidden, hidden + 1);
    EXPECT_EQ(platform.waitText, "正在进行系统更新，请务强制关闭软件！");
    // Only the installation's key opens it now, and the key file carries its material.
    EXPECT_TRUE(opensWith(ownKey()));
    EXPECT_FALSE(opensWith(password));
    EXPECT_EQ(keyFileMaterial(), ownMaterial());
    EXPECT_EQ(fileMode(keyFile()), 0600);

    GvEnv::get().decodeLog().clear();
    auto again = newService()->GetSecretDOZAMechanism();
    ASSERT_TRUE(again);
    EXPECT_EQ(QueryText(again.get(), "SELECT count(*) FROM T"), "2");
    EXPECT_TRUE(GvEnv::get().decodeLog().empty()) << "moved once: no shipped password is tried again";
}

TEST_F(SecretDatabase, DatabaseOfTheNewerShippedPasswordOpensAndMovesToTheInstallationKeyOnce) {
    movesToTheInstallationKeyOnce(kNewer, {kNewer});
}

TEST_F(SecretDatabase, DatabaseOfTheOlderShippedPasswordOpensAfterTheNewerIsTriedAndMovesOnce) {
    movesToTheInstallationKeyOnce(kOlder, {kNewer, kOlder});
}

TEST_F(SecretDatabase, MoveLeftUndoneWhileAnotherProcessHoldsTheLockHappensAtTheNextStart) {
    // The newer shipped password: the first one tried after the installation's key, so that each
    // start derives as few keys as it can (each derivation costs a noticeable part of a second).
    createDatabase(kNewer);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only the ends this side uses stay open, so the child sees the end of the pipe (and
        // exits) when the parent dies or fails early.
        close(toChild[1]);
        close(toParent[0]);
        char c = 'N';
        {
            win::NamedMutex lock("CHGPWD_RAZERODATA.DB", true);
            c = lock.owned() ? 'Y' : 'N';
            if (write(toParent[1], &c, 1) != 1) _exit(2);
            if (read(toChild[0], &c, 1) != 1) _exit(3);
        }
        _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    struct Child {  // lets the child go and reaps it, whatever fails below
        pid_t pid;
        int out, in;
        int status = -1;
        void finish() {
            if (pid <= 0) return;
            char go = 'x';
            (void)!write(out, &go, 1);
            close(out);
            close(in);
            waitpid(pid, &status, 0);
            pid = 0;
        }
        ~Child() { finish(); }
    } child{pid, toChild[1], toParent[0]};
    char answer = 0;
    ASSERT_EQ(read(child.in, &answer, 1), 1);
    ASSERT_EQ(answer, 'Y');
    {
        auto gv = newService();
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
    }
    child.finish();
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
    // As after a move that never finished: the secret is there and no key file. That the
    // database is still under the shipped password shows at the next start, which needs that
    // password after the installation's key failed.
    EXPECT_TRUE(fs::exists(GvEnv::get().platform().secretFile()));
    EXPECT_FALSE(fs::exists(keyFile()));

    GvEnv::get().decodeLog().clear();
    {
        auto db = newService()->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
    }
    EXPECT_EQ(GvEnv::get().decodeLog(), (std::vector<std::string>{kNewer}));
    EXPECT_TRUE(opensWith(ownKey()));
    EXPECT_FALSE(opensWith(kNewer));
}

TEST_F(SecretDatabase, WithoutTheInstallationSecretNoDatabaseIsOpenedOrMade) {
    // A damaged secret is never replaced (data may be keyed from it), and no database is made
    // under a shipped password instead.
    fs::create_directories(root + "UserData");
    std::ofstream(GvEnv::get().platform().secretFile()) << "short";
    auto gv = newService();
    EXPECT_THROW(gv->GetSecretDOZAMechanism(), std::runtime_error);
    EXPECT_FALSE(fs::exists(dataFolder + kDatabaseFileName));
    EXPECT_EQ(ReadFileBytes(GvEnv::get().platform().secretFile()), "short");
}

// Each attempt derives the installation's key and both shipped ones: the connection asked for and
// the start are a case each.
TEST_F(SecretDatabase, ADatabaseNoPasswordOpensIsNoConnection) {
    createDatabase("somebody-else");
    auto gv = newService();
    EXPECT_THROW(gv->GetSecretDOZAMechanism(), std::runtime_error);

    ComPtr<IDBMechanism> out;
    gv->GetGlobalDBMechanism(out);
    EXPECT_FALSE(out);
}

TEST_F(SecretDatabase, ADatabaseNoPasswordOpensFailsTheStartSayingSo) {
    createDatabase("somebody-else");
    auto gv = newService();
    EXPECT_EQ(gv->Init(""), -1);
    ComPtr<IErrorInfo> err;
    gv->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 2000001);
    std::string msg;
    err->GetErrorMsg(msg);
    EXPECT_EQ(msg, "连接代扣代缴数据库失败！");
    EXPECT_FALSE(gv->IsInitialized());
    EXPECT_FALSE(gv->IsInitializing());
}

TEST_F(SecretDatabase, InitTestsTheConnectionAndItStaysUsable) {
    auto gv = newService();
    AsFactoryService asFactoryService(gv.get());
    if (gv->Init("") != 0) {
        ComPtr<IErrorInfo> err;
        gv->GetErrorInfo(err);
        std::string msg;
        if (err) err->GetErrorMsg(msg);
        FAIL() << msg;
    }
    gv->WriteDOZALog("启动");
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    EXPECT_EQ(QueryText(db.get(), "SELECT CZNR FROM RZB"), "启动");
}


// The connection file of the portal (start types other than "0") and OpenNamedDatabase.
class ConnectionFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GvEnv::get().hasDBHub()) << "dbhub.so is missing from the program folder the build assembles";
        root = GvEnv::get().freshRoot();
        auto& platform = GvEnv::get().platform();
        platform.codes = {"03", "57"};
        platform.curSubApp = "03";
        savedPortal = platform.portalPath;
        // A portal folder of this test, so that no connection file lands in the program folder.
        portal = root + "portal/";
        fs::create_directories(portal);
        fs::create_symlink(GvEnv::get().dbhubPath(), portal + kPortalDBLibrary);
        platform.portalPath = portal;
    }
    void TearDown() override {
        if (!savedPortal.empty()) GvEnv::get().platform().portalPath = savedPortal;
    }
    // A database in dataFolder holding one marker row.
    void createDatabase(const std::string& dataFolder, const std::string& password, const std::string& marker) {
        fs::create_directories(dataFolder);
        auto opened = OpenDb(dataFolder, password);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(Exec(opened.db.get(), "CREATE TABLE T (A TEXT)"));
        ASSERT_TRUE(Exec(opened.db.get(), "INSERT INTO T VALUES ('" + marker + "')"));
    }
    // The enciphered connection document of that database under the given connection name.
    void writeDbc(const std::string& file, const std::string& dataFolder, const std::string& password,
                  const std::string& name) {
        std::string text = BuildDBConfigText(dataFolder, password);
        const std::string tag = std::string("<NAME>") + kMainConnectionName + "</NAME>";
        text.replace(text.find(tag), tag.size(), "<NAME>" + name + "</NAME>");
        fs::create_directories(fs::path(file).parent_path());
        ASSERT_TRUE(GvEnv::get().baseFuncs()->EncryptBufferToFile(text, file, "TroxKV47BRAZEN", 0));
    }
    // The base functions' temporary folder, where a plain copy of a document would be made.
    static std::string baseTempFolder() {
        std::string probe;
        GvEnv::get().baseFuncs()->GetTempFileName(".xml", probe);
        fs::remove(probe);
        return fs::path(probe).parent_path().string();
    }
    std::pair<std::int32_t, std::string> error(IGlobalVars* gv) {
        ComPtr<IErrorInfo> err;
        gv->GetErrorInfo(err);
        std::string msg;
        err->GetErrorMsg(msg);
        return {err->GetErrorCode(), msg};
    }

    std::string root;
    std::string portal;
    std::string savedPortal;
};

TEST_F(ConnectionFile, OlderClientsFileServesUntilThisClientsFileIsThere) {
    createDatabase(root + "57/Data/", "older-client", "older");
    writeDbc(portal + kOldDbcFile, root + "57/Data/", "older-client", kOldMainConnectionName);
    {
        auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        ASSERT_EQ(gv->Init("STARTTYPE=1;"), 0);
        std::string startType;
        gv->GetStartType(startType);
        EXPECT_EQ(startType, "1");
        ComPtr<IDBMechanism> db;
        gv->GetGlobalDBMechanism(db);
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "older");
        std::string cs;
        db->GetConnectionString(cs);
        // The provider now points into the folder of sub-application "57".
        EXPECT_NE(cs.find("Provider=" + root + "57/wxsqlite3.dll;"), std::string::npos) << cs;
    }
    createDatabase(root + "03/Data/", "this-client", "current");
    writeDbc(portal + kDbcFile, root + "03/Data/", "this-client", kMainConnectionName);
    auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
    // The document, which names the database's password, is deciphered in memory only.
    FolderWatch temp(baseTempFolder());
    ASSERT_TRUE(temp.ok());
    ASSERT_EQ(gv->Init("STARTTYPE=1;"), 0);
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "current");
}

// The start's connection probe leaves the connection as it found it: an open one stays open (a
// reopening derives the key again), one it opened itself is closed again.
TEST_F(ConnectionFile, InitLeavesTheConnectionAsItFoundIt) {
    for (const bool openBefore : {true, false}) {
        auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        gv->connectType = 1;
        // Asked once before, as the database upgrade does, so that its schema check is done.
        ComPtr<IDBMechanism> db;
        gv->GetGlobalDBMechanism(db);
        ASSERT_TRUE(db);
        ComPtr<IDBConnection> conn;
        db->GetConnectionObject(conn);
        ASSERT_TRUE(conn);
        conn->SetConnected(openBefore);
        ASSERT_EQ(conn->GetConnected(), openBefore);
        ASSERT_EQ(gv->Init("STARTTYPE=1;"), 0) << error(gv.get()).second;
        EXPECT_EQ(conn->GetConnected(), openBefore) << "open before: " << openBefore;
    }
}

TEST_F(ConnectionFile, OpenNamedDatabaseReplacesTheMainConnectionAndReportsWithoutRaising) {
    auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
    gv->connectType = 1;
    auto secret = gv->GetSecretDOZAMechanism();
    ASSERT_TRUE(secret);
    ASSERT_TRUE(Exec(secret.get(), "CREATE TABLE T (A TEXT)"));
    ASSERT_TRUE(Exec(secret.get(), "INSERT INTO T VALUES ('secret')"));
    ComPtr<IDBQuery> before;
    gv->GetDBQuery(before);
    ASSERT_TRUE(before);

    struct Case {
        std::string file;
        std::string message;
    } failures[] = {
        {root + "missing.dbc", "数据库配置文件[" + root + "missing.dbc]不存在！"},
        {root + "garbage.dbc", "解析数据库配置文件[" + root + "garbage.dbc]出错！"},
    };
    std::ofstream(root + "garbage.dbc") << "not enciphered";
    for (const auto& c : failures) {
        EXPECT_NO_THROW(gv->OpenNamedDatabase(root, c.file));
        EXPECT_EQ(error(gv.get()), (std::pair<std::int32_t, std::string>{1000001, c.message}));
        ComPtr<IDBMechanism> db;
        gv->GetGlobalDBMechanism(db);
        EXPECT_EQ(db, secret) << c.file;  // a failed opening keeps the connection in force
    }

    createDatabase(root + "named/", "named-pw", "named");
    writeDbc(root + "named.dbc", root + "named/", "named-pw", kMainConnectionName);
    FolderWatch temp(baseTempFolder());
    ASSERT_TRUE(temp.ok());
    gv->OpenNamedDatabase(root, root + "named.dbc");
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    EXPECT_EQ(error(gv.get()).first, 1);  // cleared: no error
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "named");
    // The shared query follows the new main connection.
    ComPtr<IDBQuery> after;
    gv->GetDBQuery(after);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    ASSERT_TRUE(after->OpenSQL("SELECT A FROM T"));
    std::string text;
    after->GetFirstText(text);
    after->Close();
    EXPECT_EQ(text, "named");
}

}  // namespace
}  // namespace qwt::test
