/*
 * The log tests write lines into fresh temporary folders with a chosen time and read the files
 * back. That time both opens the line and picks the dated file, so midnight and log age need no
 * waiting. The sweep of old logs hangs on the first line written, so the order of writes matters
 * there. The last test compares the program's path with what the kernel reports.
 */
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/rtl/companionlog.h"
#include "launcher/core/launchlog.h"
#include "launcher/core/tests/tempfolder.h"

using namespace qwt;
using g3test::ReadAll;
using qwt::test::TempFolder;

namespace {

// The folder must end in a slash, since the names are joined as they are.
std::string g3LaunchLogOf(const std::string& folder, int y, int m, int d) {
    char name[64];
    std::snprintf(name, sizeof name, "KvbLog/KBVLog_[%04d-%02d-%02d].log", y, m, d);
    return folder + name;
}

}  // namespace

TEST(G3LaunchLog, LineHoldsTimeThreadIdAndTextEndedByCrLfInTheFileOfItsDay) {
    const TempFolder dir("g3launch.");
    launcher::WriteLaunchLog(dir.folder(), encodeDateTime(2026, 12, 11, 8, 5, 9, 123), "启动TessaryQWT.exe");
    // Written from another thread, the line carries that thread's own numeric id.
    pid_t otherId = 0;
    // The id is taken inside the thread, and the join ends both writes before the file is read.
    // The regex_match below has to cover the whole file, so the two lines must stand in this order
    // with nothing else.
    std::thread([&] {
        otherId = ::gettid();
        launcher::WriteLaunchLog(dir.folder(), encodeDateTime(2026, 12, 11, 23, 59, 59, 999), "b");
    }).join();

    const std::string file = g3LaunchLogOf(dir.folder(), 2026, 12, 11);
    const std::string text = ReadAll(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("2026-12-11 08:05:09\\.123: \\[Trd:(\\d+)\\]启动TessaryQWT\\.exe\r\n"
                                            "2026-12-11 23:59:59\\.999: \\[Trd:(\\d+)\\]b\r\n")))
        << text;
    EXPECT_EQ(m[1].str(), std::to_string(::gettid()));
    EXPECT_EQ(m[2].str(), std::to_string(otherId));
    EXPECT_NE(m[1].str(), m[2].str());
    EXPECT_EQ(g3test::ModeOf(file), 0600u);
    EXPECT_EQ(g3test::ModeOf(dir.folder() + "KvbLog"), 0700u);
}

TEST(G3LaunchLog, TextEndingInALineBreakGetsASecondOneAndMidnightStartsANewFile) {
    const TempFolder dir("g3launch.");
    launcher::WriteLaunchLog(dir.folder(), encodeDateTime(2026, 12, 31, 23, 59, 59, 999), "last\r\n");
    launcher::WriteLaunchLog(dir.folder(), encodeDateTime(2027, 1, 1, 0, 0, 0, 0), "first");

    const std::string before = ReadAll(g3LaunchLogOf(dir.folder(), 2026, 12, 31));
    const std::string after = ReadAll(g3LaunchLogOf(dir.folder(), 2027, 1, 1));
    // The text's own CR LF is kept and the line's is still added, which leaves an empty line.
    EXPECT_TRUE(before.ends_with("]last\r\n\r\n")) << before;
    EXPECT_EQ(before.find("first"), std::string::npos);
    EXPECT_TRUE(after.starts_with("2027-01-01 00:00:00.000: [Trd:")) << after;
    EXPECT_TRUE(after.ends_with("]first\r\n"));
}

TEST(G3LaunchLog, FirstLineRemovesOnlyTheLogsOfThirtyToFortyDaysBackOfThisLog) {
    const TempFolder dir("g3launch.");
    const TDateTime day = encodeDate(2026, 12, 11);
    auto fileBack = [&](int back, const std::string& program = "") {
        // TDateTime counts days, so back = 30 gives 2026-11-11 and back = 40 gives 2026-11-01.
        return CompanionLogFile(dir.folder(), program, TDateTime(day.value - back));
    };
    for (int back : {1, 29, 30, 31, 35, 40, 41, 100}) g3test::WriteAll(fileBack(back), "old\r\n");
    g3test::WriteAll(fileBack(35, "MainExe"), "host\r\n");  // the host's log beside it is not ours

    // The line is written at noon, yet age goes by whole dates: the log 40 days back is 40.5 days
    // old by the clock and must still go.
    launcher::WriteLaunchLog(dir.folder(), TDateTime(day.value + 0.5), "x");

    for (int back : {1, 29, 41, 100}) EXPECT_TRUE(std::filesystem::exists(fileBack(back))) << back;
    for (int back : {30, 31, 35, 40}) EXPECT_FALSE(std::filesystem::exists(fileBack(back))) << back;
    EXPECT_TRUE(std::filesystem::exists(fileBack(35, "MainExe")));

    // Only the process's first line sweeps.
    g3test::WriteAll(fileBack(30), "again\r\n");
    launcher::WriteLaunchLog(dir.folder(), TDateTime(day.value + 0.6), "y");
    EXPECT_TRUE(std::filesystem::exists(fileBack(30)));
}

TEST(G3LaunchLog, ALineThatCannotBeWrittenIsLostQuietly) {
    const TempFolder dir("g3launch.");
    // A plain file under the folder's name stops the folder from being made even for root, whom
    // permission bits would not stop.
    g3test::WriteAll(dir.folder() + "KvbLog", "a file where the folder belongs");
    EXPECT_NO_THROW(launcher::WriteLaunchLog(dir.folder(), "lost"));
    EXPECT_EQ(ReadAll(dir.folder() + "KvbLog"), "a file where the folder belongs");
}

TEST(G3LaunchLog, ProgramFolderIsTheProgramsOwnFolderWithATrailingSlash) {
    // What the kernel says this process runs, read apart from the launcher's own code.
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe");
    const std::string& folder = launcher::GetProgramFolder();
    EXPECT_EQ(folder, running.parent_path().string() + "/");
    EXPECT_EQ(launcher::GetProgramFile(), running.string());
    // Equal addresses show that both calls return one stored string, not a fresh one.
    EXPECT_EQ(&folder, &launcher::GetProgramFolder());
}
