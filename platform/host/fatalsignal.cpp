#include "platform/host/fatalsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"

namespace qwt::host {

namespace fatalsignal_detail {

// The signals recorded, what they mean to a supporter, and the texts prepared for the handler.
struct Recorded {
    int number;
    const char* name;
    const char* meaning;
};
constexpr Recorded kSignals[] = {{SIGSEGV, "SIGSEGV", "访问了无效的内存"},
                                 {SIGABRT, "SIGABRT", "程序自行中止"},
                                 {SIGBUS, "SIGBUS", "内存总线错误"},
                                 {SIGFPE, "SIGFPE", "算术运算错误"},
                                 {SIGILL, "SIGILL", "执行了非法指令"}};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Everything the handler reads, made before it can run. The texts are copied into fixed arrays:
// the handler never touches the heap.
struct Prepared {
    int logFolderFd = -1;   // opened beforehand; the day's file and the mark are opened in it
    int fallbackLogFd = -1;  // the day's file of the installation, should opening the current one fail
    int statusFd = -1;      // the run script's status file, when it asked for one
    long utcOffset = 0;     // seconds east of UTC at installation
    char pidText[24] = {};
    char programText[64] = {};  // "[name]"
    char lineText[kSignalCount][160] = {};  // "[ERROR] [name]程序因信号SIGSEGV（…）异常终止" per signal
    char markText[kSignalCount][96] = {};   // "|SIGSEGV|…\n" per signal
    char statusText[kSignalCount][32] = {};  // "signal 11 SIGSEGV\n" per signal
};

Prepared g_prepared;
std::atomic<int> g_entered{0};
constexpr std::size_t kAltStackSize = 64 * 1024;
void* g_altStack = nullptr;

// A fixed buffer appended to without the heap.
struct Buffer {
    char data[512];
    std::size_t size = 0;
    void add(const char* text) {
        while (*text && size < sizeof(data)) data[size++] = *text++;
    }
    void addNumber(long long value, int width) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < width) digits[n++] = '0';
        if (negative && size < sizeof(data)) data[size++] = '-';
        while (n > 0 && size < sizeof(data)) data[size++] = digits[--n];
    }
};

// "yyyy-mm-dd hh:nn:ss.zzz" of local time, from the clock and the offset taken at installation
// (localtime is not safe in a signal handler): days to a civil date, as proleptic Gregorian.
void AddLocalTime(Buffer& out, const timespec& now, bool withMilliseconds) {
    const long long seconds = static_cast<long long>(now.tv_sec) + g_prepared.utcOffset;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.addNumber(year, 4);
    out.add("-");
    out.addNumber(month, 2);
    out.add("-");
    out.addNumber(day, 2);
    out.add(" ");
    out.addNumber(rest / 3600, 2);
    out.add(":");
    out.addNumber(rest / 60 % 60, 2);
    out.add(":");
    out.addNumber(rest % 60, 2);
    if (withMilliseconds) {
        out.add(".");
        out.addNumber(now.tv_nsec / 1000000, 3);
    }
}

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

int IndexOf(int number) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i].number == number) return i;
    return -1;
}

void RecordFatalSignal(int number) {
    const int at = IndexOf(number);
    if (at < 0) return;
    const int savedErrno = errno;
    // One reading of the clock for the line and the mark: the log's sync between them may cross a
    // second, and the mark names the line it goes with.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Buffer line;
    AddLocalTime(line, now, true);
    const std::size_t dateLength = 10;
    line.add(" ");
    line.add(g_prepared.pidText);
    line.add(" ");
    line.add(g_prepared.lineText[at]);
    line.add("\n");
    // The logger's file of the day the signal came, as the logger names it.
    char fileName[40] = "tollhouse_";
    std::size_t n = std::strlen(fileName);
    for (std::size_t i = 0; i < dateLength; ++i) fileName[n++] = line.data[i];
    std::memcpy(fileName + n, ".log", 5);
    int logFd = ::openat(g_prepared.logFolderFd, fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const bool opened = logFd >= 0;
    if (!opened) logFd = g_prepared.fallbackLogFd;
    if (logFd >= 0) {
        WriteAll(logFd, line.data, line.size);
        ::fsync(logFd);
        if (opened) ::close(logFd);
    }

    Buffer mark;
    AddLocalTime(mark, now, false);
    mark.add(g_prepared.markText[at]);
    const int markFd = ::openat(g_prepared.logFolderFd, kAbnormalEndMark, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
    if (markFd >= 0) {
        WriteAll(markFd, mark.data, mark.size);
        ::fsync(markFd);
        ::close(markFd);
        ::fsync(g_prepared.logFolderFd);  // the mark's name reaches the disk too
    }

    if (g_prepared.statusFd >= 0) {
        // In place of an "exit" a normal end wrote before the process came to its end.
        ::ftruncate(g_prepared.statusFd, 0);
        ::lseek(g_prepared.statusFd, 0, SEEK_SET);
        WriteAll(g_prepared.statusFd, g_prepared.statusText[at], std::strlen(g_prepared.statusText[at]));
        ::fsync(g_prepared.statusFd);
    }
    errno = savedErrno;
}

extern "C" void OnFatalSignal(int number) {
    // One thread records; another thread faulting meanwhile waits for it to end the process (at
    // most two seconds, should the first be stuck), so that no half line is left.
    if (g_entered.exchange(1) == 0) {
        RecordFatalSignal(number);
    } else {
        for (int i = 0; i < 20; ++i) {
            timespec pause{0, 100 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // Ends the process by the same signal with its default action, so that whoever waits for the
    // process (a shell, a debugger, a core dump) sees what happened.
    ::signal(number, SIG_DFL);
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, number);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

void CopyText(char* target, std::size_t capacity, const std::string& text) {
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace fatalsignal_detail

namespace fsd = fatalsignal_detail;

bool InstallFatalSignalRecord(const std::string& logFolder, const std::string& programName) {
    if (!MakePrivateFolder(logFolder)) return false;
    const int folderFd = ::open(logFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    auto& p = fsd::g_prepared;
    // The previous preparation goes first: the handlers stay installed meanwhile, and a signal
    // then still finds usable (if closed) descriptors.
    fsd::CloseDescriptor(p.fallbackLogFd);
    fsd::CloseDescriptor(p.statusFd);
    fsd::CloseDescriptor(p.logFolderFd);
    p.logFolderFd = folderFd;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    p.utcOffset = local.tm_gmtoff;
    char day[16];
    std::strftime(day, sizeof(day), "%Y-%m-%d", &local);
    p.fallbackLogFd = OpenPrivateFile(logFolder + "/tollhouse_" + day + ".log", O_APPEND);
    if (const char* status = std::getenv(kExitStatusFileVariable); status && *status)
        p.statusFd = OpenPrivateFile(status, O_TRUNC);

    fsd::CopyText(p.pidText, sizeof(p.pidText), std::to_string(::getpid()));
    fsd::CopyText(p.programText, sizeof(p.programText), "[" + programName + "]");
    for (int i = 0; i < fsd::kSignalCount; ++i) {
        const auto& s = fsd::kSignals[i];
        fsd::CopyText(p.lineText[i], sizeof(p.lineText[i]),
                      Format("[ERROR] %s程序因信号%s（%s）异常终止", p.programText, s.name, s.meaning));
        fsd::CopyText(p.markText[i], sizeof(p.markText[i]), Format("|%s|%s\n", s.name, s.meaning));
        fsd::CopyText(p.statusText[i], sizeof(p.statusText[i]), Format("signal %d %s\n", s.number, s.name));
    }

    // Its own stack, so that a stack overflow is recorded too.
    if (!fsd::g_altStack) fsd::g_altStack = std::malloc(fsd::kAltStackSize);
    if (fsd::g_altStack) {
        stack_t stack{};
        stack.ss_sp = fsd::g_altStack;
        stack.ss_size = fsd::kAltStackSize;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = fsd::OnFatalSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const auto& s : fsd::kSignals) ::sigaction(s.number, &action, nullptr);
    return true;
}

void RecordExitStatus(int exitCode) {
    const char* status = std::getenv(kExitStatusFileVariable);
    if (!status || !*status) return;
    const int fd = OpenPrivateFile(status, O_TRUNC);
    if (fd < 0) return;
    const std::string text = Format("exit %d\n", exitCode);
    fsd::WriteAll(fd, text.data(), text.size());
    ::fsync(fd);
    ::close(fd);
}

bool TakeAbnormalEndMark(const std::string& logFolder, std::string& markText) {
    markText.clear();
    const std::string path = logFolder + "/" + kAbnormalEndMark;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // A mark is one short line; anything past that is not ours to show.
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (n > 0) markText.assign(buffer, static_cast<std::size_t>(n));
    while (!markText.empty() && (markText.back() == '\n' || markText.back() == '\r')) markText.pop_back();
    ::unlink(path.c_str());
    return true;
}

std::string AbnormalEndMessage(const std::string& markText) {
    // "<time>|<signal>|<meaning>"; a mark of another form still tells that the run ended abnormally.
    const auto first = markText.find('|');
    const auto second = first == std::string::npos ? std::string::npos : markText.find('|', first + 1);
    std::string when, why;
    if (second != std::string::npos) {
        when = markText.substr(0, first);
        why = markText.substr(second + 1) + "，信号" + markText.substr(first + 1, second - first - 1);
    }
    const std::string told = when.empty() ? std::string() : "（" + when + "，" + why + "）";
    return "程序上次运行时异常结束" + told +
           "。已经保存的数据不受影响；请核对异常结束前最后一项操作的结果，必要时重新办理。详细情况已记录在程序目录的"
           "Logs文件夹中。";
}

bool TellAbnormalEndOfLastRun(const std::string& logFolder, IUIService* ui) {
    if (!ui) return false;
    std::string mark;
    if (!TakeAbnormalEndMark(logFolder, mark)) return false;
    ui->ShowWarning(AbnormalEndMessage(mark));
    return true;
}

}  // namespace qwt::host
