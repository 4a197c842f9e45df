// The start sequence: the host programs in turn, the wait for the started event, the waits for
// programs and for the update thread, all on a fake clock; and real program starts.
#include <atomic>
#include <chrono>
#include <thread>

#include "startseq_fixture.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "launcher/core/launchlog.h"
#include "launcher/core/regionfiles.h"
#include "launcher/core/startseq.h"
#include "platform/win/ini.h"
#include "platform/win/spawn.h"

namespace g4test {

using namespace qwt::launcher;

namespace {

// The texts of the lines of today's launcher log in that folder, without their time and thread.
std::vector<std::string> g4LogTexts(const std::string& folder) {
    // An empty log gives no texts; callers count the texts before an action and look only at those
    // added after it.
    const std::string log = qwt::test::readFile(
        folder + "KvbLog/KBVLog_[" + qwt::formatDateTime("yyyy-MM-dd", qwt::today()) + "].log");
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < log.size()) {
        // A closing line end adds no empty text: for "[t]a\r\n" end is 4 and at becomes 6, the
        // size, which ends the loop.
        std::size_t end = log.find("\r\n", at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        // Only the first ']' is the cut, so brackets inside the message stay; a line without one
        // is kept whole.
        const auto close = line.find(']');
        texts.push_back(close == std::string::npos ? line : line.substr(close + 1));
        at = end + 2;
    }
    return texts;
}

}  // namespace

// Each row sets which hosts exist and which of them signal, runs StartHostChain, and compares the
// programs started, the fake time spent and the log lines added.
TEST_F(G4ProgramFolder, HostProgramsAreTriedInTurn) {
    struct Case {
        const char* what;
        bool serviceRunning;
        std::vector<std::string> present;
        std::set<std::string> signalling;
        std::vector<std::string> expected;
        std::int64_t waitedMs;  // fake time spent, at least
        // The upper bound leaves room for the last poll of each time-out: 800 ms over 30000 for
        // one silent host, 1600 over 60000 for two.
        std::int64_t waitedMaxMs;
        std::vector<std::string> logged;
    } cases[] = {
        {"service running, first host starts", true, {"TessaryQWT", "TessaryQWT2"}, {"TessaryQWT"}, {"TessaryQWT"}, 0, 300,
         {"启动TessaryQWT.exe"}},
        {"service stopped: the first host is never tried", false, {"TessaryQWT", "TessaryQWT2"}, {"TessaryQWT", "TessaryQWT2"},
         {"TessaryQWT2"}, 0, 300, {"开始启动TessaryQWT2"}},
        {"first host silent: the second after the time-out", true, {"TessaryQWT", "TessaryQWT2"}, {"TessaryQWT2"},
         {"TessaryQWT", "TessaryQWT2"}, 30000, 30800,
         {"启动TessaryQWT.exe", "启动TessaryQWT.exe 失败或超时", "开始启动TessaryQWT2"}},
        {"second host missing: the last one at once", false, {"TessaryQWT", "Tessarynew"}, {}, {"Tessarynew"}, 0, 0,
         {"开始启动TessaryQWT2", "启动TessaryQWT2.exe 失败或超时"}},
        {"both silent: the last one unwaited", true, {"TessaryQWT", "TessaryQWT2", "Tessarynew"}, {},
         {"TessaryQWT", "TessaryQWT2", "Tessarynew"}, 60000, 61600,
         {"启动TessaryQWT.exe", "启动TessaryQWT.exe 失败或超时", "开始启动TessaryQWT2", "启动TessaryQWT2.exe 失败或超时"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one program folder, so the hosts of the row before must go first;
        // otherwise "second host missing" would find TessaryQWT2 still there.
        for (const char* name : {"TessaryQWT", "TessaryQWT2", "Tessarynew"}) fs::remove(folder + name);
        for (const auto& name : c.present) addHost(name);
        signalling = c.signalling;
        started.clear();
        // Clock and log run on from row to row, so the checks below use differences, not absolute
        // values.
        const std::int64_t before = clock;
        const std::size_t linesBefore = g4LogTexts(folder).size();
        StartSequence sequence(env, "");
        sequence.StartHostChain(c.serviceRunning);
        // The fixture's startDetached fills this list, so a host whose start is logged but whose
        // file is missing does not appear in it.
        EXPECT_EQ(started, c.expected);
        const auto texts = g4LogTexts(folder);
        // Must stop the test rather than just report: with fewer lines than before, the range
        // below would begin past the end of texts.
        ASSERT_GE(texts.size(), linesBefore);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(linesBefore), texts.end()), c.logged);
        EXPECT_GE(clock - before, c.waitedMs);
        EXPECT_LE(clock - before, c.waitedMaxMs);
    }
}

TEST_F(G4ProgramFolder, SilentHostEndsTheWaitAfterThirtySecondsAndIsCounted) {
    addHost("TessaryQWT2");
    StartSequence sequence(env, "");
    // A wait without a StartHost before it answers false at once; the clock still at 1000 shows
    // that it did not poll.
    EXPECT_FALSE(sequence.WaitForHostStarted()) << "no attempt yet, no event";
    EXPECT_EQ(clock, 1000);

    const std::string logs = folder + "AppModules/RAZERO/Logs/";
    const std::string runErr = logs + "TessaryQWT_RunERR.ini";
    // No logs folder: nothing recorded, and the folder is not made.
    fs::create_directories(folder + "AppModules/RAZERO");
    // This host is not in signalling, so the event stays unset and every fake waitEvent just moves
    // the clock on by its time.
    sequence.StartHost("TessaryQWT2");
    std::int64_t before = clock;
    EXPECT_FALSE(sequence.WaitForHostStarted());
    EXPECT_GT(clock - before, 30000);
    EXPECT_LE(clock - before, 30000 + 400);
    // Seventy pumps in about 30000 ms means a round of at most some 430 ms, so windows stay
    // responsive.
    EXPECT_GE(pumps, 70) << "the window messages run during the wait";
    EXPECT_FALSE(fs::exists(logs));

    fs::create_directories(logs);
    // The count starts at 1 although one wait has already timed out: that one had no Logs folder
    // to record it in.
    for (const char* expected : {"1", "2"}) {
        sequence.StartHost("TessaryQWT2");
        before = clock;
        EXPECT_FALSE(sequence.WaitForHostStarted());
        EXPECT_GT(clock - before, 30000);
        // The counter is kept under TessaryQWT even though the silent host here is TessaryQWT2.
        EXPECT_EQ(qwt::win::ReadIniString(runErr, "TessaryQWT", "RunERR", ""), expected);
    }

    // A host that signals ends the wait at once and is not counted.
    signalling = {"TessaryQWT2"};
    // The fixture sets the event inside this start, before the wait begins, so the wait must also
    // accept an event that is already set.
    sequence.StartHost("TessaryQWT2");
    EXPECT_TRUE(sequence.WaitForHostStarted());
    EXPECT_EQ(qwt::win::ReadIniString(runErr, "TessaryQWT", "RunERR", ""), "2");
}

TEST_F(G4ProgramFolder, RunAndWaitAnswersExitCodeOrItsFailures) {
    // The file has to exist because a missing program is answered with -3; it is never run, as
    // both process calls are replaced below.
    const std::string tool = folder + "AppModules/RAZERO/Data/Foyerkit.exe";
    qwt::test::writeFile(tool, "#!/bin/sh\n");
    ::chmod(tool.c_str(), 0700);
    struct Case {
        const char* what;
        int pid;               // what the start answers
        // Each poll takes 100 ms, so with a time-out of 300 the third poll reaches the limit and
        // gives -4 even if the program ends in it; an end in the second, at 200, still gives its
        // code 7.
        int endsAtPoll;        // the poll (1-based) in which the program ends, 0 never
        int waitFails;         // the poll that fails, 0 none
        int timeoutMs;
        int expected;
        const char* errorText;
    } cases[] = {
        {"ends with its code", 42, 3, 0, 120000, 7, ""},
        {"not started", -1, 0, 0, 120000, -1, "创建进程失败。"},
        {"elapsed equals the time-out", 42, 0, 0, 300, -4, "程序等待超时，超时时间2分钟。"},
        {"ends in the poll that reaches the time-out", 42, 3, 0, 300, -4, "程序等待超时，超时时间2分钟。"},
        {"ends one poll before the time-out", 42, 2, 0, 300, 7, ""},
        {"the wait fails", 42, 0, 2, 120000, -2, "等待进程失败。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv;
        std::string workingFolder;
        int polls = 0;
        env.startProcess = [&](const std::vector<std::string>& a, const std::string& f) {
            argv = a;
            workingFolder = f;
            return c.pid;
        };
        env.waitProcess = [&](int pid, int ms, int& exitCode) {
            // Also guards the "not started" row: a wait after the failed start would come with -1
            // here and fail.
            EXPECT_EQ(pid, 42);
            EXPECT_EQ(ms, 100);
            clock += ms;
            ++polls;
            // Polls count from 1, so a waitFails of 0 matches none of them.
            if (polls == c.waitFails) return -1;
            if (c.endsAtPoll && polls >= c.endsAtPoll) {
                exitCode = 7;
                return 1;
            }
            return 0;
        };
        std::string errorText;
        EXPECT_EQ(RunAndWait(env, tool, errorText, c.timeoutMs, {"/x", "a b"}), c.expected);
        EXPECT_EQ(errorText, c.errorText);
        // The program's full path comes first, and "a b" stays one argument.
        EXPECT_EQ(argv, (std::vector<std::string>{tool, "/x", "a b"}));
        EXPECT_EQ(workingFolder, folder + "AppModules/RAZERO/Data/");
    }
    std::string errorText;
    // Each failure has its own negative code: -1 not started, -2 wait failed, -3 no such file, -4
    // time-out.
    EXPECT_EQ(RunAndWait(env, folder + "gone", errorText, 100), -3);
    EXPECT_EQ(errorText, folder + "gone不存在。");
}

TEST_F(G4ProgramFolder, ProgramsStartWithArgumentListsInTheirFolder) {
    // A script that reports its folder and arguments and ends with code 3.
    const std::string tool = folder + "tools/report";
    // The script writes next to itself through $0, first its working folder, then each argument
    // closed by '|', which makes the argument borders visible.
    qwt::test::writeFile(tool, "#!/bin/sh\npwd > \"$0.out\"\nprintf '%s|' \"$@\" >> \"$0.out\"\nexit 3\n");
    ::chmod(tool.c_str(), 0700);
    LaunchEnv real = LaunchEnv::Platform(folder);
    std::string errorText;
    EXPECT_EQ(RunAndWait(real, tool, errorText, 20000, {"a b", "$(touch x);y"}), 3) << errorText;
    EXPECT_EQ(qwt::test::readFile(tool + ".out"), folder + "tools\na b|$(touch x);y|");
    // Had a shell expanded the argument, touch would have left x in the working folder, which is
    // tools.
    EXPECT_FALSE(fs::exists(folder + "tools/x")) << "no shell reads the arguments";

    // Still running: the wait answers 0 and may be taken up again.
    const std::string sleeper = folder + "tools/sleeper";
    qwt::test::writeFile(sleeper, "#!/bin/sh\nsleep 0.3\nexit 5\n");
    ::chmod(sleeper.c_str(), 0700);
    const int pid = qwt::win::SpawnProgram({sleeper}, "");
    ASSERT_GT(pid, 0);
    int exitCode = -1;
    // With 0 ms this only asks for the state; the script sleeps 0.3 seconds, so it is still
    // running.
    EXPECT_EQ(qwt::win::WaitProgram(pid, 0, exitCode), 0);
    EXPECT_EQ(qwt::win::WaitProgram(pid, 10000, exitCode), 1);
    EXPECT_EQ(exitCode, 5);
    // A child's exit code can be collected once, so a caller must keep it from the wait that
    // answered 1.
    EXPECT_EQ(qwt::win::WaitProgram(pid, 0, exitCode), -1) << "collected already";
    EXPECT_EQ(qwt::win::SpawnProgram({folder + "none"}, ""), -1);
    // The program itself exists here, so the -1 comes from the missing working folder.
    EXPECT_EQ(qwt::win::SpawnProgram({tool}, folder + "no-such-folder"), -1);

    // A detached start runs on its own.
    const std::string detached = folder + "tools/detached";
    qwt::test::writeFile(detached, "#!/bin/sh\ntouch \"$0.ran\"\n");
    ::chmod(detached.c_str(), 0700);
    ASSERT_TRUE(qwt::win::StartDetachedProgram({detached}, ""));
    // A detached start hands back no process to wait for; the marker file is the sign that it ran,
    // looked for during about two seconds.
    for (int i = 0; i < 200 && !fs::exists(detached + ".ran"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(detached + ".ran"));
    EXPECT_FALSE(qwt::win::StartDetachedProgram({folder + "none"}, ""));
}

TEST_F(G4ProgramFolder, ExitWaitsForTheUpdateThreadAtMostSixtySeconds) {
    // A call that never returns (released at the end of the test).
    auto release = std::make_shared<std::atomic<bool>>(false);
    {
        StartSequence sequence(env, "");
        sequence.WaitForUpdateThread();  // none started: no wait
        EXPECT_EQ(clock, 1000);
        // The flag is captured as a shared pointer by value because the thread may outlive the
        // sequence.
        sequence.StartUpdateThread([release] {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        sequence.WaitForUpdateThread();
        // The fake sleep only moves the clock, so the full minute passes in an instant; the wait
        // may overrun by 100 ms at most.
        EXPECT_GT(clock - 1000, 60000);
        EXPECT_LE(clock - 1000, 60100);
    }
    // Set only after the sequence is gone: its destructor must not join the thread, or the block
    // above would never end.
    release->store(true);

    // A call that returns ends the wait as soon as it is seen.
    env.sleepMs = [this](int ms) {
        clock += ms;
        // The update thread runs in real time; without this real pause the fake minute could be
        // used up before the thread had a chance to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    StartSequence sequence(env, "");
    sequence.StartUpdateThread([this] { CallOnlineUpdate(folder); });
    const std::int64_t before = clock;
    sequence.WaitForUpdateThread();
    EXPECT_LT(clock - before, 60000);
}

TEST_F(G4ProgramFolder, TaxHallEditionShowsItsLogoAndRunsTheHallTool) {
    qwt::win::WriteIniString(folder + "AppComs/Main/TQStatic.cfg", "StaticInfo", "areacode", "11");
    const std::string data = folder + "AppModules/RAZERO/Data/";
    fs::create_directories(data);
    qwt::test::writeFile(data + "Foyerkit.exe", "#!/bin/sh\n");
    ::chmod((data + "Foyerkit.exe").c_str(), 0700);
    std::string area;
    std::string edition = "0";
    ReadRegionAndEdition(env, area, edition);
    // Stops the test here if the edition is wrong, since the logo and the tool checked below
    // depend on it; edition began as "0", so "2" comes from the read.
    ASSERT_EQ(area, "11");
    ASSERT_EQ(edition, "2");

    const std::string images = folder + "AppModules/RAZERO/Images/";
    qwt::test::writeFile(images + "top_logo.png", "unit");
    qwt::test::writeFile(images + "top_logo_DTB.png", "hall");
    std::vector<std::string> ran;
    env.startProcess = [&](const std::vector<std::string>& argv, const std::string&) {
        ran = argv;
        return 42;
    };
    env.waitProcess = [this](int, int ms, int& exitCode) {
        clock += ms;
        // A non-zero code on the first poll, so that a sequence which did heed the tool's result
        // would show it.
        exitCode = 9;
        return 1;
    };
    env.now = [] { return qwt::now(); };
    // 3 is also what the real message box answers when it is closed without a button.
    env.showMsg = [](int, const std::string&, const std::string&) { return 3; };
    StartSequence sequence(env, "");
    EXPECT_TRUE(sequence.CheckRegionEditionAndDate()) << "the hall tool's result is not used";
    EXPECT_EQ(ran, std::vector<std::string>{data + "Foyerkit.exe"});
    // The hall picture has taken the place of the "unit" one under the general name.
    EXPECT_EQ(qwt::test::readFile(images + "top_logo.png"), "hall");
}

}  // namespace g4test
