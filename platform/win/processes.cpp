/*
 * Answers questions about running processes from /proc, runs programs with their output captured,
 * and checks who could alter a program file or the folder holding it. The /proc helpers feed both
 * the name search behind ProcessRunning and EndProcessesNamed, which keeps to this user's
 * processes, and the wider listing of ProcessSnapshot. RunCapture spawns, reads and then waits
 * under one deadline; a child that outlasts it is either killed or handed to a detached thread.
 * IsTrustedProgramFile resolves links first and judges the real file, then its folders.
 */
#include "platform/win/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qwt::win {

namespace {

// The numbered folders of /proc, one per process.
std::vector<std::string> procProcessIds() {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overloads keep this from throwing: a failed open or step ends the loop, and
    // the ids gathered so far are returned.
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Nine digits at most keep the later stol and stoi calls within an int: 999999999 is below
        // 2147483647. Names such as "self" fail the digit test.
        if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) continue;
        out.push_back(std::move(name));
    }
    return out;
}

// The program file of a process, "" when it cannot be read (another user's, a kernel thread).
std::string procProgramPath(const std::string& pidText) {
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink("/proc/" + pidText + "/exe", ec).string();
    if (ec) return {};
    constexpr std::string_view kDeleted = " (deleted)";
    // Linux adds this suffix to the link of a program whose file was removed or replaced while
    // running. Without the cut "/opt/tool (deleted)" would no longer match the name "tool".
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    return exe;
}

// Pids of this user's processes whose program file name is imageName.
std::vector<pid_t> processesNamed(const std::string& imageName) {
    std::vector<pid_t> out;
    if (imageName.empty()) return out;
    for (const std::string& pidText : procProcessIds()) {
        struct stat st {};
        // The owner of the /proc folder stands for the user of the process. A process that ended
        // since the listing fails the stat and is skipped.
        if (::stat(("/proc/" + pidText).c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        const std::string exe = procProgramPath(pidText);
        // The name comes from the executable itself, so a script is found under its interpreter's
        // name, not its own.
        if (exe.empty() || std::filesystem::path(exe).filename().string() != imageName) continue;
        out.push_back(static_cast<pid_t>(std::stol(pidText)));
    }
    return out;
}

}  // namespace

std::vector<std::string> FixedDriveRoots() { return {}; }

bool ProcessRunning(const std::string& imageName) { return !processesNamed(imageName).empty(); }

int EndProcessesNamed(const std::string& imageName) {
    int n = 0;
    // This process is passed over, since it may run a program of that name itself. The count is of
    // signals delivered, not of processes gone: SIGTERM can be handled or ignored.
    for (pid_t pid : processesNamed(imageName))
        if (pid != ::getpid() && ::kill(pid, SIGTERM) == 0) ++n;
    return n;
}

CaptureResult RunCapture(const std::vector<std::string>& argv, int timeoutMs, AtTimeout atTimeout) {
    CaptureResult result;
    if (argv.empty() || argv.front().empty()) return result;
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of spawned programs; a stray copy of the
    // write end would hold back the end of file. The dup2 copies on 1 and 2 do not carry the flag
    // and so reach the child.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that asks for input meets end of file at once instead of waiting on the caller's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const bool onPath = argv.front().find('/') == std::string::npos;
    const int rc = onPath ? ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                          : ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end has to go before reading starts, or the read loop would never see end
    // of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return result;
    }
    result.started = true;
    result.pid = pid;

    // A negative time counts as 0: the read loop is then skipped, but the program's end is still
    // checked once. The steady clock is not moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto msLeft = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    };
    auto keep = [&result](const char* bytes, std::size_t n) {
        // Output never grows past the cap, so the subtraction cannot wrap. Once room is 0 the
        // reads go on and their bytes are dropped, which keeps the program from stalling on a full
        // pipe.
        const std::size_t room = kMaxCaptureBytes - result.output.size();
        if (n > room) result.truncated = true;
        result.output.append(bytes, std::min(n, room));
    };
    std::vector<char> buf(64 * 1024);
    bool outputClosed = false;
    int status = 0;
    // Read until the program closes its output, then wait for its end, both within the time.
    while (!outputClosed) {
        const long long left = msLeft();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of at most 100 ms, then looks at the deadline again. End of file comes
        // only when the last holder of the write end closes it, so a background child of the
        // program can keep this loop going until the deadline.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fds[0], buf.data(), buf.size());
        if (n > 0)
            keep(buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            outputClosed = true;
    }
    for (;;) {
        // Asked before the deadline is looked at, so a program that has already ended is reported
        // as ended even when the time was used up by reading.
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) {
            result.ended = w == pid;
            break;
        }
        const long long left = msLeft();
        if (left <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
    if (result.ended) {
        // An exit with code 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137, as shells
        // report it.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        ::close(fds[0]);
        return result;
    }
    // SIGKILL cannot be caught, so the wait may block without a time limit. The result keeps the
    // output read so far, with ended false and exitCode -1.
    if (atTimeout == AtTimeout::Kill) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(fds[0]);
        return result;
    }
    // Left running: its output is still drained (a full pipe would stall it, a closed one end it)
    // and it is reaped when it ends, so it leaves no zombie behind.
    const int readEnd = outputClosed ? -1 : fds[0];
    if (outputClosed) ::close(fds[0]);
    // The thread takes pid and readEnd by value because this call's locals are gone once it
    // returns; from here on the thread owns the descriptor.
    std::thread([pid, readEnd] {
        if (readEnd >= 0) {
            char sink[4096];
            for (;;) {
                const ssize_t n = ::read(readEnd, sink, sizeof sink);
                if (n == 0 || (n < 0 && errno != EINTR)) break;
            }
            ::close(readEnd);
        }
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result;
}

std::string RunCommandCapture(const std::vector<std::string>& argv, int timeoutMs, AtTimeout atTimeout) {
    return RunCapture(argv, timeoutMs, atTimeout).output;
}

namespace {

// "pid (comm) state ppid ...": comm may hold blanks and brackets, so the last ")" ends it.
bool procReadStat(const std::string& pidText, std::string& comm, int& parentPid) {
    std::ifstream in("/proc/" + pidText + "/stat");
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    // For "12 (a) (b) S 7" the first "(" is at 3 and the last ")" at 9, so comm is "a) (b" and the
    // parent read after the state is 7.
    comm = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long long ppid = 0;
    if (!(rest >> state >> ppid)) return false;
    parentPid = static_cast<int>(ppid);
    return true;
}

}  // namespace

std::vector<ProcessEntry> ProcessSnapshot() {
    std::vector<ProcessEntry> out;
    for (const std::string& pidText : procProcessIds()) {
        ProcessEntry entry;
        std::string comm;
        if (!procReadStat(pidText, comm, entry.parentPid)) continue;  // ended meanwhile
        entry.pid = std::stoi(pidText);
        entry.exePath = procProgramPath(pidText);
        entry.exeName = entry.exePath.empty() ? comm : std::filesystem::path(entry.exePath).filename().string();
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

// Group write counts as well: mode 0644 passes, 0664 does not.
bool trustWritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }
bool trustOwnedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// The folder holding a program must not let anyone else put another file in its place.
bool trustFolder(const std::filesystem::path& folder, std::string& why) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "所在文件夹无法读取";
        return false;
    }
    // The sticky bit makes no difference, so a folder with mode 1777 such as /tmp is refused.
    if (!trustOwnedByUserOrRoot(st) || trustWritableByOthers(st)) {
        why = "所在文件夹可被其他用户修改";
        return false;
    }
    return true;
}

}  // namespace

bool IsTrustedProgramFile(const std::string& fileName, std::string& why) {
    // Cleared first, so that a true answer leaves no reason from an earlier call.
    why.clear();
    if (fileName.empty()) {
        why = "文件不存在";
        return false;
    }
    std::error_code ec;
    // The absolute path keeps links as given, while the canonical one resolves them and fails for
    // a missing file.
    const std::filesystem::path given = std::filesystem::absolute(fileName, ec);
    const std::filesystem::path real = std::filesystem::canonical(fileName, ec);
    if (ec) {
        why = "文件不存在";
        return false;
    }
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
        why = "文件不存在";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "不是普通文件";
        return false;
    }
    if (!trustOwnedByUserOrRoot(st)) {
        why = "文件的所有者既不是当前用户也不是系统管理员";
        return false;
    }
    if (trustWritableByOthers(st)) {
        why = "文件可被其他用户修改";
        return false;
    }
    // Both the folder of the name given (a link there could be swapped) and the file's own folder.
    if (!trustFolder(real.parent_path(), why)) return false;
    // For /usr/local/bin/tool linked to /opt/tool/tool, /opt/tool is checked above and
    // /usr/local/bin here; when the two are the same folder, one check is enough.
    if (given.parent_path() != real.parent_path() && !trustFolder(given.parent_path(), why)) return false;
    return true;
}

}  // namespace qwt::win
