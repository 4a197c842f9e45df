#include "platform/win/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

extern char** environ;

namespace qwt::win {

namespace {

constexpr std::size_t kMaxCapture = 1u << 20;

// Pids of this user's processes whose program file name is imageName.
std::vector<pid_t> processesNamed(const std::string& imageName) {
    std::vector<pid_t> out;
    if (imageName.empty()) return out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError || exe.filename().string() != imageName) continue;
        out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

}  // namespace

std::vector<std::string> FixedDriveRoots() { return {}; }

bool ProcessRunning(const std::string& imageName) { return !processesNamed(imageName).empty(); }

int EndProcessesNamed(const std::string& imageName) {
    int n = 0;
    for (pid_t pid : processesNamed(imageName))
        if (pid != ::getpid() && ::kill(pid, SIGTERM) == 0) ++n;
    return n;
}

std::string RunCommandCapture(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty() || argv.front().empty()) return {};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {};
    }
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 500))) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // the program closed its output
        if (out.size() < kMaxCapture) out.append(buf, static_cast<std::size_t>(std::min<std::size_t>(n, kMaxCapture - out.size())));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return out;
}

}  // namespace qwt::win
