#pragma once
// The stand-in program (qwt-taxsim) started on a state folder in a process of its own, for the
// tests that stop it mid-request and the benchmark that reads its memory: spawned with the given
// environment entries added, its port read from its first line, stopped when it goes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace taxsim_test {

class StandinProcess {
public:
    // extraEnv: "NAME=value" entries, each replacing the environment's entry of that name.
    StandinProcess(const std::string& program, std::vector<std::string> args,
                   const std::vector<std::string>& extraEnv = {}) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& x : extraEnv) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // Spawned, not forked: a fork copies the page tables of the whole calling process first.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[128];
        if (out && std::fgets(line, sizeof line, out) && std::string(line).rfind("PORT ", 0) == 0)
            port_ = std::atoi(line + 5);
        if (out) fclose(out);
    }
    ~StandinProcess() { stop(); }
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    int port() const { return port_; }
    bool running() const { return pid_ > 0 && port_ > 0; }
    // Waits for it to end by itself (its fault switch); its exit status.
    int waitEnd() {
        int status = -1;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // A line of its /proc status ("VmHWM:" peak, "VmRSS:" now), in MiB.
    double memoryMiB(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
        return 0;
    }
    // Its processor time (user and system) so far, in ms.
    double cpuMs() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = text.rfind(')');
        if (at == std::string::npos) return 0;
        std::vector<std::string> fields;
        for (at += 2; at < text.size();) {
            const auto space = text.find(' ', at);
            fields.push_back(text.substr(at, space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
        if (fields.size() < 13) return 0;
        return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = 0;
    int port_ = -1;
};

}  // namespace taxsim_test
