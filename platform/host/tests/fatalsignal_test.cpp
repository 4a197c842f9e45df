// A host process that ends by a fatal signal leaves its line in the day's log, the mark of an
// abnormal end and, when the run script asks, how it ended; it still ends by that signal. The next
// start tells the clerk once.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/com/com.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/host/fatalsignal.h"
#include "platform/host/scripteduiservice.h"

namespace fatalsignaltests {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every log file of the folder, one after the other.
std::string LogText(const fs::path& folder) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("tollhouse_", 0) == 0) all += ReadFile(entry.path());
    return all;
}

// Deep enough to run out of any thread's stack; the array keeps each call's frame.
int Recurse(int depth) {
    if (depth < 0) return 0;  // never: the stack ends first
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

enum class How { NullWrite, Abort, Raise, StackOverflow };

// Runs a child that installs the record into logs and then ends as told; its wait status.
int CrashChild(const fs::path& logs, const fs::path& statusFile, How how, int number) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(qwt::host::kExitStatusFileVariable, statusFile.c_str(), 1);
        if (!qwt::host::InstallFatalSignalRecord(logs.string(), "fatalsignal_child")) ::_exit(90);
        switch (how) {
            case How::NullWrite:
                *static_cast<volatile int*>(nullptr) = 1;
                break;
            case How::Abort:
                std::abort();
            case How::Raise:
                ::raise(number);
                break;
            case How::StackOverflow:
                ::_exit(Recurse(0));
        }
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(FatalSignalRecord, ACrashLeavesTheLogLineTheMarkAndTheStatusAndStillEndsByItsSignal) {
    struct Case {
        const char* what;
        How how;
        int number;
        const char* name;
        const char* meaning;
    };
    const Case cases[] = {
        {"a write through a null pointer", How::NullWrite, SIGSEGV, "SIGSEGV", "访问了无效的内存"},
        {"a stack overflow (the handler runs on its own stack)", How::StackOverflow, SIGSEGV, "SIGSEGV",
         "访问了无效的内存"},
        {"abort()", How::Abort, SIGABRT, "SIGABRT", "程序自行中止"},
        {"a bus error", How::Raise, SIGBUS, "SIGBUS", "内存总线错误"},
        {"an arithmetic error", How::Raise, SIGFPE, "SIGFPE", "算术运算错误"},
        {"an illegal instruction", How::Raise, SIGILL, "SIGILL", "执行了非法指令"},
    };
    // Eight hours east of UTC, so that the handler's own conversion of the clock to local time shows.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone ? zone : "";
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwt::test::TempFolder temp("qwt-fatalsignal-");
        const fs::path logs = temp / "Logs";
        const fs::path status = temp / "status";
        const std::time_t before = std::time(nullptr);
        const int wait = CrashChild(logs, status, c.how, c.number);
        ASSERT_TRUE(WIFSIGNALED(wait)) << "exit status " << (WIFEXITED(wait) ? WEXITSTATUS(wait) : -1);
        EXPECT_EQ(WTERMSIG(wait), c.number);

        // The line, as the logger writes its lines, in local time.
        const std::string log = LogText(logs);
        std::smatch line;
        const std::regex form(std::string(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.\d{3} \d+ \[ERROR\] \[fatalsignal_child\])") +
                              "程序因信号" + c.name + "（" + c.meaning + "）异常终止\n");
        ASSERT_TRUE(std::regex_search(log, line, form)) << log;
        std::tm written{};
        ASSERT_TRUE(::strptime(line[1].str().c_str(), "%Y-%m-%d %H:%M:%S", &written));
        written.tm_isdst = -1;
        const double apart = std::difftime(std::mktime(&written), before);
        EXPECT_GE(apart, -1);
        EXPECT_LE(apart, 120);

        const std::string mark = ReadFile(logs / qwt::host::kAbnormalEndMark);
        EXPECT_EQ(mark, line[1].str() + "|" + c.name + "|" + c.meaning + "\n");
        struct stat st {};
        ASSERT_EQ(::stat((logs / qwt::host::kAbnormalEndMark).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadFile(status), "signal " + std::to_string(c.number) + " " + c.name + "\n");
    }
    if (zone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(FatalSignalRecord, ANormalEndRecordsItsCodeAndLeavesNoMark) {
    const qwt::test::TempFolder temp("qwt-fatalsignal-");
    const fs::path logs = temp / "Logs";
    const fs::path status = temp / "status";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(qwt::host::kExitStatusFileVariable, status.c_str(), 1);
        qwt::host::InstallFatalSignalRecord(logs.string(), "fatalsignal_child");
        qwt::host::RecordExitStatus(3);
        ::_exit(3);
    }
    int wait = 0;
    ::waitpid(child, &wait, 0);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(ReadFile(status), "exit 3\n");
    EXPECT_FALSE(fs::exists(logs / qwt::host::kAbnormalEndMark));
}

TEST(FatalSignalRecord, TheNextStartTellsTheClerkOnce) {
    const qwt::test::TempFolder temp("qwt-fatalsignal-");
    const fs::path logs = temp / "Logs";
    const fs::path status = temp / "status";
    ASSERT_TRUE(WIFSIGNALED(CrashChild(logs, status, How::NullWrite, SIGSEGV)));
    const std::string mark = ReadFile(logs / qwt::host::kAbnormalEndMark);
    const std::string when = mark.substr(0, mark.find('|'));

    // Without a UI service to tell it through, the mark waits for a start that has one.
    EXPECT_FALSE(qwt::host::TellAbnormalEndOfLastRun(logs.string(), nullptr));
    EXPECT_TRUE(fs::exists(logs / qwt::host::kAbnormalEndMark));

    auto ui = qwt::makeCom<qwt::host::TScriptedUIService>();
    EXPECT_TRUE(qwt::host::TellAbnormalEndOfLastRun(logs.string(), ui.get()));
    ASSERT_EQ(ui->ops(), std::vector<std::string>{"ShowWarning"});
    EXPECT_EQ(ui->messages().front(),
              "程序上次运行时异常结束（" + when +
                  "，访问了无效的内存，信号SIGSEGV）。已经保存的数据不受影响；请核对异常结束前最后一项操作的结果，"
                  "必要时重新办理。详细情况已记录在程序目录的Logs文件夹中。");

    ui->clear();
    EXPECT_FALSE(qwt::host::TellAbnormalEndOfLastRun(logs.string(), ui.get()));
    EXPECT_TRUE(ui->calls().empty()) << "told once";
}

TEST(FatalSignalRecord, AMarkOfAnotherFormStillTellsOfTheAbnormalEnd) {
    EXPECT_EQ(qwt::host::AbnormalEndMessage("garbled"),
              "程序上次运行时异常结束。已经保存的数据不受影响；请核对异常结束前最后一项操作的结果，必要时重新办理。"
              "详细情况已记录在程序目录的Logs文件夹中。");
}

}  // namespace fatalsignaltests
