/*
 * Runs the qwt-taxsim program as a child process and talks to it over HTTP on the loopback
 * address. start forks the child, reads the ports it prints through a pipe and stores them for the
 * request methods, so these need a successful start first. The pid of each running child is also
 * kept in a process-wide list under a lock. Both stop and the exit handler take a pid out of that
 * list before ending it, so only one of them signals and waits for it. MakeTestRoot belongs before
 * start, because exit handlers run in reverse order of registration.
 */
#include "kernel/tests/support/standin.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"

#ifndef QWT_TAXSIM_EXE
#define QWT_TAXSIM_EXE ""
#endif

namespace qwt::test {

namespace {

std::mutex& runningLock() {
    static auto* lock = new std::mutex();  // used at exit: never destroyed first
    return *lock;
}

// Read and changed only while runningLock is held. It lives on the heap for the same reason as the
// lock.
std::vector<int>& runningPids() {
    static auto* pids = new std::vector<int>();
    return *pids;
}

// Waits until the process is really gone, so it no longer writes to its state folder when that is
// removed. The wait has no time limit.
void endProcess(int pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

void stopAllAtExit() {
    std::vector<int> pids;
    {
        std::lock_guard<std::mutex> guard(runningLock());
        // Takes the whole list at once, so the waiting happens outside the lock and a second run
        // of this handler finds nothing to do.
        pids.swap(runningPids());
    }
    for (int pid : pids) endProcess(pid);
}

httplib::Client client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
}

}  // namespace

std::string MakeTestRoot(const std::string& prefix) {
    std::string root = MakeTempFolder(prefix);
    // Replaces an earlier value, so the last root made counts. A child started afterwards inherits
    // it through the environment.
    setenv("QWT_LOCK_DIR", root.c_str(), 1);
    return root;
}

void StandIn::start(const std::string& stateFolder) {
    // Makes start usable as a restart, and leaves pid and ports at 0 if a later step throws.
    stop();
    const std::string exe = QWT_TAXSIM_EXE;
    std::error_code ec;
    // Checked before the fork: here a missing program is an exception with a clear text, in the
    // child it would only be exit code 127.
    if (exe.empty() || !std::filesystem::exists(exe, ec)) throw std::runtime_error("找不到 qwt-taxsim");
    std::filesystem::create_directories(stateFolder);
    const std::vector<std::string> args{exe, "--port", "0", "--tls-port", "0", "--state", stateFolder};

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("qwt-taxsim 未报告端口");
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("qwt-taxsim 未报告端口");
    }
    if (pid == 0) {
        // Ends with the test process even when that one is killed (a crash, a ctest timeout).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died between fork and prctl, in which case the signal would not
        // come; a changed parent pid shows that.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit and not exit: the child has a copy of the parent's exit handlers, and running them
        // would stop the parent's other children and delete its temporary folders.
        _exit(127);
    }
    // While the parent held its own write end open, read would not report the end of the pipe when
    // the child dies.
    close(fds[1]);
    {
        std::lock_guard<std::mutex> guard(runningLock());
        // Listed before the ports are awaited, so the exit handler also finds a child that is
        // still starting.
        runningPids().push_back(pid);
    }
    // Registered after the state folder's root was made, so it runs before that root is removed.
    std::atexit(stopAllAtExit);
    pid_ = pid;

    // "PORT n" then "TLSPORT n", one line each; only whole lines count.
    std::string buffer;
    int port = 0;
    int tlsPort = 0;
    // A flag of its own because a reported TLS port may be 0, whereas port 0 means not reported
    // yet.
    bool tlsSeen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((port == 0 || !tlsSeen) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Wakes at least every 200 ms so the deadline is checked even when the child prints
        // nothing.
        if (poll(&p, 1, 200) <= 0) continue;
        char chunk[256];
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;  // the stand-in ended
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        // One read may bring half a line or several: "PORT 41" stays in buffer until "234\n"
        // arrives, and only then is 41234 parsed.
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = trim(buffer.substr(0, end));
            buffer.erase(0, end + 1);
            long long v = 0;
            if (startsText(line, "TLSPORT ") && tryParseInt(line.substr(8), v)) {
                tlsPort = static_cast<int>(v);
                tlsSeen = true;
            } else if (startsText(line, "PORT ") && tryParseInt(line.substr(5), v)) port = static_cast<int>(v);
        }
    }
    close(fds[0]);
    // Only the plain port is required. If no TLSPORT line came in time, start still succeeds and
    // the TLS port is 0.
    if (port <= 0) {
        stop();
        throw std::runtime_error("qwt-taxsim 未报告端口");
    }
    port_ = port;
    tlsPort_ = tlsPort;
}

void StandIn::stop() {
    if (pid_ <= 0) return;
    bool mine = false;
    {
        std::lock_guard<std::mutex> guard(runningLock());
        auto& pids = runningPids();
        auto it = std::find(pids.begin(), pids.end(), pid_);
        if (it != pids.end()) {
            pids.erase(it);
            mine = true;
        }
    }
    // Once waited for, a pid may be given to another process, so one that is no longer listed must
    // not be signalled.
    if (mine) endProcess(pid_);  // else already ended at exit
    pid_ = port_ = tlsPort_ = 0;
}

std::string StandIn::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string StandIn::get(const std::string& pathAndQuery) const {
    auto c = client(port_);
    auto res = c.Get(pathAndQuery);
    // No connection, a timeout and any status but 200 all give an empty text.
    if (!res || res->status != 200) return {};
    return res->body;
}

StandIn::Answer StandIn::post(const std::string& path, const std::string& json) const {
    auto c = client(port_);
    auto res = c.Post(path, json, "application/json");
    // Without a reply the answer is a default one; an HTTP error still comes back with its status
    // and body.
    if (!res) return {};
    return {res->status, res->body};
}

nlohmann::json StandIn::lastRequest() const {
    // Parses without exceptions: the empty text of a failed get is discarded as invalid and
    // becomes a null value.
    auto j = nlohmann::json::parse(get("/_sim/last"), nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

int StandIn::postCount(const std::string& code) const {
    auto j = nlohmann::json::parse(get("/_sim/count?code=" + code), nullptr, false);
    // -1 means the count could not be read, which keeps it apart from a true count of 0.
    if (j.is_discarded() || !j.is_object() || !j.contains("count")) return -1;
    return j["count"].get<int>();
}

}  // namespace qwt::test
