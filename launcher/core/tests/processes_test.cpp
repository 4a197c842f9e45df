/*
 * Real programs such as cat, head, sh and sleep are run through the capture functions, and their
 * output, exit state and lifetime are compared with known values. Started, ended and truncated are
 * separate results: a program can start without ending in time, or end with part of its output
 * dropped. The process snapshot is checked against the kernel's own data, and the program file
 * check against files and links made with chosen modes.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "launcher/core/tests/tempfolder.h"
#include "platform/win/processes.h"

using namespace qwt;
using qwt::test::TempFolder;

namespace {

// Signal 0 delivers nothing and only asks whether the pid exists. A dead child that nobody has
// waited for still exists, so true means it was reaped as well; a waitMs of 0 returns false
// without asking.
bool g3ProcessGone(int pid, int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(G3Processes, CaptureKeepsEveryByteOfALargeBinaryOutput) {
    const TempFolder dir("g3launch.");
    std::string bytes;
    // 200 KiB is more than a Linux pipe holds by default, so cat can finish only while its output
    // is being read. The first byte is zero, so handling the data as a C string would give
    // nothing.
    for (int i = 0; i < 200 * 1024; ++i) bytes.push_back(i % 7 == 0 ? '\0' : static_cast<char>(i % 251));
    g3test::WriteAll(dir.folder() + "data.bin", bytes);

    // A bare name is looked up on PATH.
    const win::CaptureResult r = win::RunCapture({"cat", dir.folder() + "data.bin"}, 20000);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.truncated);
    ASSERT_EQ(r.output.size(), bytes.size());
    EXPECT_TRUE(r.output == bytes);
    EXPECT_EQ(win::RunCommandCapture({"cat", dir.folder() + "data.bin"}, 20000), bytes);
}

TEST(G3Processes, OutputPastTheCapIsDrainedAndDroppedSoTheProgramEnds) {
    const std::size_t over = win::kMaxCaptureBytes + 4096;
    const win::CaptureResult r = win::RunCapture({"head", "-c", std::to_string(over), "/dev/zero"}, 60000);
    EXPECT_TRUE(r.ended);
    // Exit code 0 shows that head wrote all its bytes and was not stopped at the cap.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.output.size(), win::kMaxCaptureBytes);
}

TEST(G3Processes, CaptureJoinsErrorsAndOutputAndGivesTheExitCode) {
    const win::CaptureResult r = win::RunCapture({"/bin/sh", "-c", "printf out; printf err >&2; exit 3"}, 20000);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "outerr");
}

TEST(G3Processes, AProgramThatCannotBeStartedGivesNothing) {
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {}, {""}, {"g3-no-such-program"}, {"/nonexistent/g3-program"}}) {
        const win::CaptureResult r = win::RunCapture(argv, 1000);
        EXPECT_FALSE(r.started) << (argv.empty() ? "" : argv[0]);
        EXPECT_TRUE(r.output.empty());
    }
}

TEST(G3Processes, AtTheTimeOutASlowProgramIsKilledOrLeftRunningAsAsked) {
    const win::CaptureResult killed = win::RunCapture({"sleep", "30"}, 150);
    ASSERT_TRUE(killed.started);
    EXPECT_FALSE(killed.ended);
    EXPECT_TRUE(g3ProcessGone(killed.pid, 1000));

    // Left running: what it wrote before the time-out is kept, and it goes on.
    const win::CaptureResult left =
        win::RunCapture({"/bin/sh", "-c", "echo early; exec sleep 30"}, 300, win::AtTimeout::LeaveRunning);
    // exec puts sleep in the shell's place under the same pid, so the SIGKILL below hits the
    // sleeper itself and leaves no child behind.
    ASSERT_TRUE(left.started);
    EXPECT_FALSE(left.ended);
    EXPECT_EQ(left.output, "early\n");
    EXPECT_EQ(::kill(left.pid, 0), 0) << "the program must still run";
    ::kill(left.pid, SIGKILL);
    EXPECT_TRUE(g3ProcessGone(left.pid, 5000)) << "a left program is reaped when it ends";
}

TEST(G3Processes, SnapshotListsThisProcessWithItsParentAndProgram) {
    const auto list = win::ProcessSnapshot();
    const auto self = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.pid == ::getpid(); });
    ASSERT_NE(self, list.end());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(self->parentPid, ::getppid());
    EXPECT_EQ(self->exePath, exe);
    EXPECT_EQ(self->exeName, std::filesystem::path(exe).filename().string());
}

TEST(G3Processes, OnlyProgramFilesNoOneElseCanChangeAreTrusted) {
    const TempFolder dir("g3launch.");
    const std::string& d = dir.folder();
    g3test::WriteAll(d + "ok/prog", "x", 0700);
    g3test::WriteAll(d + "ok/groupw", "x", 0770);
    g3test::WriteAll(d + "ok/otherw", "x", 0702);
    g3test::WriteAll(d + "open/prog", "x", 0700);
    ::chmod((d + "ok").c_str(), 0700);
    ::chmod((d + "open").c_str(), 0777);
    // The links cross over: one lies in the closed folder and points into the open one, the other
    // the reverse. Both are refused, so the link's own folder counts as well as the target's.
    std::filesystem::create_symlink(d + "open/prog", d + "ok/link");
    std::filesystem::create_symlink(d + "ok/prog", d + "open/link");
    std::filesystem::create_directory(d + "ok/dir");

    struct Case {
        const char* file;
        bool trusted;
        const char* why;
    };
    for (const Case& c : {Case{"ok/prog", true, ""}, Case{"ok/groupw", false, "文件可被其他用户修改"},
                          Case{"ok/otherw", false, "文件可被其他用户修改"},
                          Case{"open/prog", false, "所在文件夹可被其他用户修改"},
                          Case{"ok/link", false, "所在文件夹可被其他用户修改"},
                          Case{"open/link", false, "所在文件夹可被其他用户修改"}, Case{"ok/dir", false, "不是普通文件"},
                          Case{"ok/missing", false, "文件不存在"}}) {
        // The old text must be replaced even on success, where the reason is empty.
        std::string why = "stale";
        EXPECT_EQ(win::IsTrustedProgramFile(d + c.file, why), c.trusted) << c.file;
        EXPECT_EQ(why, c.why) << c.file;
    }
}
