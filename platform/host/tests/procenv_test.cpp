// The programs' own process set-up: Qt's settings and our files are written for the user alone,
// and a missing runtime folder is replaced by a private one, never by one another user made.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/tests/support/tempfolder.h"
#include "platform/host/procenv.h"

namespace {

namespace fs = std::filesystem;

// The mode a settings file gets when a child process writes it, with or without the set-up.
unsigned SettingsFileMode(const fs::path& file, bool prepared) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);  // a usual session's mask
        if (prepared) qwt::host::PrepareProcessEnvironment();
        {
            QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
            settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("/home/x"));
            settings.sync();
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 0777;
}

TEST(ProcessEnvironment, QtSettingsAreWrittenForTheUserAlone) {
    const qwt::test::TempFolder tmp("qwt-procenv-");
    EXPECT_EQ(SettingsFileMode(tmp / "prepared.conf", true), 0600u);
    // Without the set-up the same write is not the user's alone: the check above can fail.
    EXPECT_NE(SettingsFileMode(tmp / "plain.conf", false), 0600u);
}

TEST(ProcessEnvironment, TheRuntimeFolderIsPrivateOrNotUsed) {
    const qwt::test::TempFolder tmp("qwt-procenv-");
    const unsigned uid = ::getuid();
    const std::string made = qwt::host::PrivateRuntimeFolder(tmp.path().string(), uid);
    ASSERT_EQ(made, (tmp / ("qwt-runtime-" + std::to_string(uid))).string());
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(qwt::host::PrivateRuntimeFolder(tmp.path().string(), uid), made);  // found again

    // Opened to others, or a link planted under its name: not used.
    ::chmod(made.c_str(), 0755);
    EXPECT_EQ(qwt::host::PrivateRuntimeFolder(tmp.path().string(), uid), "");
    fs::remove(made);
    fs::create_directory(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", made);
    EXPECT_EQ(qwt::host::PrivateRuntimeFolder(tmp.path().string(), uid), "");
    // Another user's folder of that name is not ours.
    EXPECT_EQ(qwt::host::PrivateRuntimeFolder(tmp.path().string(), uid + 1), "");
}

}  // namespace
