// Private files and folders, the installation's secret and the keys derived from it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt {
namespace {

namespace fs = std::filesystem;
using test::fileMode;
using test::readFile;

// A scratch folder, with no umask at all: only the mode given when a file is made counts.
class PrivateFiles : public ::testing::Test {
protected:
    // umask returns the mask it replaces. That value is kept for TearDown, because the mask
    // belongs to the whole process and a zero left behind would reach tests that run later.
    void SetUp() override { oldMask_ = ::umask(0); }
    void TearDown() override { ::umask(oldMask_); }
    // Entries of a folder, so that a test sees no temporary file left behind.
    static std::vector<std::string> names(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before a test compares
        // them with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    const qwt::test::TempFolder tmp_{"qwtpriv"};
    // Members are built in declaration order, so tmp_ has to stay above dir_, which takes its
    // path.
    const std::string dir_ = tmp_.folder();
    mode_t oldMask_ = 022;
};

TEST_F(PrivateFiles, EveryWayOfMakingLeavesTheOwnerAlone) {
    ASSERT_TRUE(MakePrivateFolder(dir_ + "a/b/c"));
    // One call made all three levels, so each is checked: setting the mode of the last one alone
    // would not pass.
    for (const char* folder : {"a", "a/b", "a/b/c"}) EXPECT_EQ(fileMode(dir_ + folder), 0700) << folder;
    // A level that was there keeps its mode (here one that lets its owner only add entries); only
    // what is made is set.
    ASSERT_EQ(::mkdir((dir_ + "existing").c_str(), 0300), 0);
    // The trailing slash must not matter: the last level made is still "inner".
    ASSERT_TRUE(MakePrivateFolder(dir_ + "existing/inner/"));
    EXPECT_EQ(fileMode(dir_ + "existing"), 0300);
    EXPECT_EQ(fileMode(dir_ + "existing/inner"), 0700);
    EXPECT_TRUE(MakePrivateFolder(dir_ + "a"));  // there already

    const std::string a = dir_ + "a/";
    ASSERT_TRUE(SavePrivateFile(a + "written", "one"));
    ASSERT_TRUE(AppendPrivateFile(a + "appended", "x"));
    ASSERT_TRUE(AppendPrivateFile(a + "appended", "y"));
    // Only O_TRUNC is passed, and the file does not exist yet. The function therefore has to add
    // the creating and writing flags itself, as the write below relies on.
    const int fd = OpenPrivateFile(a + "opened", O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "z", 1), 1);
    ::close(fd);
    // Publishing answers with a number, not a bool: 1 when the file was made, 0 when the name was
    // taken, -1 when it failed.
    ASSERT_EQ(PublishPrivateFile(a + "published", "p"), 1);
    // Files that were there with another mode (write-only here) end 0600 whichever way writes them.
    for (const char* name : {"replaced", "reopened", "chmodded"}) {
        // With the mask at zero, 0200 arrives exactly as given. Each of the three files then goes
        // through a different call, so the 0600 seen at the end must come from that call and not
        // from creation.
        const int old = ::open((a + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0200);
        ASSERT_GE(old, 0) << name;
        ASSERT_EQ(::write(old, "old", 3), 3);
        ::close(old);
        ASSERT_EQ(fileMode(a + name), 0200) << name;
    }
    ASSERT_TRUE(SavePrivateFile(a + "replaced", "new"));
    // O_APPEND without O_TRUNC must keep the content, which is why the table below still expects
    // "old".
    const int again = OpenPrivateFile(a + "reopened", O_APPEND);
    ASSERT_GE(again, 0);
    ::close(again);
    ASSERT_TRUE(MakeFilePrivate(a + "chmodded"));

    struct Case {
        const char* name;
        const char* content;
    } cases[] = {{"written", "one"}, {"appended", "xy"}, {"opened", "z"},      {"published", "p"},
                 {"replaced", "new"}, {"reopened", "old"}, {"chmodded", "old"}};
    // The contents are compared along with the modes, so a call that fixed the mode by emptying or
    // recreating a file would fail. "appended" holds "xy" because its second append added to the
    // first.
    for (const auto& c : cases) {
        EXPECT_EQ(fileMode(a + c.name), 0600) << c.name;
        EXPECT_EQ(readFile(a + c.name), c.content) << c.name;
    }
    // "b" is the folder made at the top of the test; the other names are the files written since.
    EXPECT_EQ(names(a), (std::vector<std::string>{"appended", "b", "chmodded", "opened", "published", "reopened",
                                                  "replaced", "written"}))
        << "no temporary file is left beside them";
}

TEST_F(PrivateFiles, PublishingNeverReplacesAndFailuresLeaveWhatWasThere) {
    ASSERT_TRUE(SavePrivateFile(dir_ + "file", "old"));
    EXPECT_EQ(PublishPrivateFile(dir_ + "file", "new"), 0);
    EXPECT_EQ(readFile(dir_ + "file"), "old");
    EXPECT_FALSE(SavePrivateFile(dir_ + "missing/file", "x"));
    // None of the three writers creates a missing parent folder; that is left to
    // MakePrivateFolder.
    EXPECT_EQ(PublishPrivateFile(dir_ + "missing/file", "x"), -1);
    EXPECT_FALSE(AppendPrivateFile(dir_ + "missing/file", "x"));
    EXPECT_FALSE(MakePrivateFolder(dir_ + "file/inner"));  // a file stands where a folder would go
    EXPECT_FALSE(MakePrivateFolder(""));
    // After all these failures the listing shows neither a "missing" folder nor a temporary file.
    EXPECT_EQ(names(dir_), std::vector<std::string>{"file"});
}

TEST_F(PrivateFiles, SecretIsMadeOnceForItsOwnerAndReused) {
    const std::string file = dir_ + "user/" + kInstallationSecretFile;
    // The "user" folder does not exist yet, so loading has to make it as well as the file, 0700
    // and 0600.
    const std::string secret = LoadInstallationSecret(file);
    ASSERT_EQ(secret.size(), kInstallationSecretSize);
    EXPECT_EQ(readFile(file), secret);
    EXPECT_EQ(fileMode(file), 0600);
    EXPECT_EQ(fileMode(dir_ + "user"), 0700);
    EXPECT_EQ(names(dir_ + "user"), std::vector<std::string>{kInstallationSecretFile});
    EXPECT_EQ(LoadInstallationSecret(file), secret);
    // A copy restored with a mode of its own is the same secret, set 0600 again.
    ::chmod(file.c_str(), 0400);
    // At 0400 the owner can read the file but not write it, so loading must take the secret as it
    // stands and change only the mode.
    EXPECT_EQ(LoadInstallationSecret(file), secret);
    EXPECT_EQ(fileMode(file), 0600);
    // Another installation has a secret of its own.
    EXPECT_NE(LoadInstallationSecret(dir_ + "other/" + kInstallationSecretFile), secret);
}

TEST_F(PrivateFiles, DamagedSecretIsRefusedAndNeverReplaced) {
    const std::string file = dir_ + kInstallationSecretFile;
    // A secret is 32 bytes, so these are too short, one byte too long, and empty. An empty file
    // counts as damaged, not as absent: making a new secret in its place would change every key
    // derived from the old one.
    for (const std::string& content : {std::string("short"), std::string(33, 'x'), std::string()}) {
        ASSERT_TRUE(SavePrivateFile(file, content));
        EXPECT_THROW(LoadInstallationSecret(file), std::runtime_error) << content.size();
        EXPECT_EQ(readFile(file), content);
    }
    // The file left by the loop has to go first, since a folder cannot be created over it.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_THROW(LoadInstallationSecret(file), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(PrivateFiles, ProcessesStartingTogetherEndWithOneSecret) {
    const std::string file = dir_ + "user/" + kInstallationSecretFile;
    // Nobody ever writes to this pipe. It is a starting gate: a read on it blocks until the last
    // write end is closed, then returns 0.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    struct Child {
        pid_t pid;
        int answer;
    };
    std::vector<Child> children;
    for (int i = 0; i < 8; ++i) {
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child inherited a copy of the write end. If it kept that copy open, the gate
            // could never reach end of file and the children would wait for ever.
            close(go[1]);
            close(answer[0]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(2);  // all start when the parent closes its end
            std::string hex;
            try {
                hex = HexUpper(LoadInstallationSecret(file));
            } catch (...) {
                _exit(3);
            }
            // _exit leaves without running the parent's exit handlers or flushing its copied
            // buffers. The codes tell the failures apart: 2 for the gate, 3 for loading, 4 for
            // writing the answer.
            _exit(write(answer[1], hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) ? 0 : 4);
        }
        // Closed before the next fork, so that no later child holds this write end. If the child
        // dies without answering, the parent's read then ends instead of hanging.
        close(answer[1]);
        children.push_back({pid, answer[0]});
    }
    close(go[0]);
    // This opens the gate: all eight children are forked by now and race to make the same secret.
    close(go[1]);
    std::vector<std::string> seen;
    for (const auto& c : children) {
        // 32 bytes print as 64 hexadecimal digits. After a short read the rest stays as zero
        // characters, so the comparison with the kept secret fails too.
        std::string hex(64, '\0');
        EXPECT_EQ(read(c.answer, hex.data(), hex.size()), 64);
        close(c.answer);
        int status = -1;
        waitpid(c.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        seen.push_back(hex);
    }
    const std::string kept = HexUpper(readFile(file));
    // Comparing with the file, and not just among the children, also catches a process that
    // returned a secret which another one then replaced on disk.
    for (const auto& hex : seen) EXPECT_EQ(hex, kept);
    EXPECT_EQ(names(dir_ + "user"), std::vector<std::string>{kInstallationSecretFile});
}

TEST(InstallationKeys, ExpandKnownAnswerAndOneKeyPerPurpose) {
    // RFC 5869, test case 1: the pseudo-random key, the info and the 42 bytes it expands to.
    std::string prk, info;
    ASSERT_TRUE(HexDecode("077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5", prk));
    ASSERT_TRUE(HexDecode("f0f1f2f3f4f5f6f7f8f9", info));
    const std::string okm = "3CB25F25FAACD57A90434F64D0362F2A2D2D0A90CF1A5A4C5DB02D56ECC4C5BF34007208D5B887185865";
    EXPECT_EQ(DeriveInstallationKey(prk, info, 42), okm);
    // Without a length the key is 32 bytes, 64 digits. Expansion produces its output from the
    // front, so a shorter key is the beginning of a longer one.
    EXPECT_EQ(DeriveInstallationKey(prk, info), okm.substr(0, 64));

    const std::string secret(32, '\x5A');
    const std::string a = DeriveInstallationKey(secret, keypurpose::kPortalDatabase);
    EXPECT_EQ(a, DeriveInstallationKey(secret, keypurpose::kPortalDatabase));
    // Each purpose is compared with the portal database's key only, not with the other purposes.
    for (const char* other : {keypurpose::kWithholdingDatabase, keypurpose::kDatabaseKeyFile, keypurpose::kLocalFiles,
                              keypurpose::kQueryFiles, keypurpose::kSecretTexts})
        EXPECT_NE(DeriveInstallationKey(secret, other), a) << other;
    EXPECT_NE(DeriveInstallationKey(std::string(32, '\x5B'), keypurpose::kPortalDatabase), a);
}

}  // namespace
}  // namespace qwt
