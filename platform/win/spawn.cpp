/*
 * Starts child processes through posix_spawn with the caller's environment and collects their end
 * with waitpid. Both ways of starting share one helper and differ in the session flag and in who
 * collects the child: a program from SpawnProgram stays a zombie after its end until WaitProgram
 * picks it up, while a detached one gets a thread that blocks on it. The process id is the only
 * link between start and wait.
 */
#include "platform/win/spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace qwt::win {

namespace {

int spawnWithFlags(const std::vector<std::string>& argv, const std::string& workingFolder, short flags) {
    if (argv.empty() || argv.front().empty()) return -1;
    // These pointers lead into argv's own strings, so argv must stay unchanged until posix_spawn
    // returns; the null ends the list.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Runs in the child, so our own current folder stays as it is.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (flags != 0) posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder) {
    return spawnWithFlags(argv, workingFolder, 0);
}

int WaitProgram(int pid, int timeoutMs, int& exitCode) {
    if (pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == pid) {
            // Exit status 3 gives 3, SIGKILL (9) gives 137. The child is collected now, so a
            // second wait for it answers -1.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            return 1;
        }
        if (r < 0 && errno != EINTR) return -1;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return 0;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(5)));
    }
}

bool StartDetachedProgram(const std::vector<std::string>& argv, const std::string& workingFolder) {
    const int pid = spawnWithFlags(argv, workingFolder, POSIX_SPAWN_SETSID);
    if (pid <= 0) return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace qwt::win
