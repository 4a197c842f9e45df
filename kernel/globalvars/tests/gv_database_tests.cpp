// The encrypted database through the real database component: password trial, key file,
// password change under the named mutex, and a database no password opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/globalvars/dbconnection.h"
#include "kernel/globalvars/keys.h"
#include "kernel/globalvars/tests/gv_env.h"
#include "platform/win/sync.h"

namespace qwt::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOlder = "Rz7kQ2vLm9Tx4pWa";  // plain texts of the stored defaults
constexpr const char* kNewer = "Hn3Wd8zPq5Ye6cBs";

class SecretDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GvEnv::get().hasDBHub()) GTEST_SKIP() << "dbhub.so is not in the program folder";
        root = GvEnv::get().freshRoot();
        dataFolder = root + "03/Data/";
        GvEnv::get().platform().codes = {"03", "57"};
        GvEnv::get().platform().curSubApp = "03";
        GvEnv::get().decodeLog().clear();
    }
    ComPtr<TestGlobalVars> newService(int needReset = 0) {
        auto gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        gv->connectType = 1;
        gv->needResetPwd = needReset;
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

    std::string root;
    std::string dataFolder;
};

TEST_F(SecretDatabase, NewDatabaseIsUnreadableWithoutTheKeyAndTheKeyFileIsWritten) {
    {
        auto gv = newService();
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        ASSERT_TRUE(Exec(db.get(), "CREATE TABLE T (A TEXT)"));
        ASSERT_TRUE(Exec(db.get(), "INSERT INTO T VALUES ('kept')"));
        EXPECT_EQ(gv->GetSecretDOZAMechanism(), db);  // kept
    }
    // The newer password is the first tried, and it was enough.
    EXPECT_EQ(GvEnv::get().decodeLog(), std::vector<std::string>{kNewer});

    std::string head = ReadFileBytes(dataFolder + kDatabaseFileName).substr(0, 16);
    ASSERT_EQ(head.size(), 16u);
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));
    EXPECT_TRUE(opensWith(kNewer));
    EXPECT_FALSE(opensWith("wrong"));
    EXPECT_FALSE(opensWith(""));

    std::string content = ReadFileBytes(keyFile());
    ASSERT_EQ(content.size(), 228u);
    std::string material;
    ASSERT_TRUE(ReadKeyFileContent(content, material));
    EXPECT_EQ(material, DefaultSecuritySettings().dbKeyMaterial);
}

TEST_F(SecretDatabase, NewerPasswordLeavesAnExistingKeyFileAlone) {
    createDatabase(kNewer);
    std::ofstream(keyFile()) << "existing";
    auto db = newService()->GetSecretDOZAMechanism();
    ASSERT_TRUE(db);
    EXPECT_EQ(ReadFileBytes(keyFile()), "existing");
}

TEST_F(SecretDatabase, OlderPasswordOpensAfterTheNewerFailsAndTheKeyFileGoes) {
    createDatabase(kOlder);
    std::ofstream(keyFile()) << "stale";
    {
        auto gv = newService(0);
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
    }
    EXPECT_EQ(GvEnv::get().decodeLog(), (std::vector<std::string>{kNewer, kOlder}));
    EXPECT_FALSE(fs::exists(keyFile()));
    // No change was asked for: the file keeps the older password.
    EXPECT_TRUE(opensWith(kOlder));
    EXPECT_FALSE(opensWith(kNewer));
}

TEST_F(SecretDatabase, OlderPasswordIsChangedToTheNewerAndTheDatabaseReopens) {
    createDatabase(kOlder);
    auto& platform = GvEnv::get().platform();
    const int shown = platform.waitShown, hidden = platform.waitHidden;
    {
        auto gv = newService(1);
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
    }
    EXPECT_EQ(platform.waitShown, shown + 1);
    EXPECT_EQ(platform.waitHidden, hidden + 1);
    EXPECT_EQ(platform.waitText, "正在进行系统更新，请务强制关闭软件！");
    EXPECT_EQ(ReadFileBytes(keyFile()).size(), 228u);
    EXPECT_TRUE(opensWith(kNewer));
    EXPECT_FALSE(opensWith(kOlder));

    GvEnv::get().decodeLog().clear();
    auto again = newService(1)->GetSecretDOZAMechanism();
    ASSERT_TRUE(again);
    EXPECT_EQ(GvEnv::get().decodeLog(), std::vector<std::string>{kNewer});
}

TEST_F(SecretDatabase, ChangeIsSkippedWhileAnotherProcessHoldsTheLock) {
    createDatabase(kOlder);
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
        auto gv = newService(1);
        auto db = gv->GetSecretDOZAMechanism();
        ASSERT_TRUE(db);
        EXPECT_EQ(QueryText(db.get(), "SELECT A FROM T"), "kept");
    }
    child.finish();
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);

    EXPECT_TRUE(opensWith(kOlder));
    EXPECT_FALSE(opensWith(kNewer));
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(SecretDatabase, ADatabaseNoPasswordOpensIsNoConnection) {
    createDatabase("somebody-else");
    auto gv = newService();
    EXPECT_THROW(gv->GetSecretDOZAMechanism(), std::runtime_error);

    ComPtr<IDBMechanism> out;
    gv->GetGlobalDBMechanism(out);
    EXPECT_FALSE(out);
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
    ASSERT_EQ(gv->Init(""), 0);
    gv->WriteDOZALog("启动");
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    EXPECT_EQ(QueryText(db.get(), "SELECT CZNR FROM RZB"), "启动");
}

}  // namespace
}  // namespace qwt::test
