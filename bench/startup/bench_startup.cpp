// The time from starting a program to its first mapped window that takes input (not a splash), on
// an X server of its own (Xvfb, no window manager): the host TessaryQWT and the start program startgate, each against a bare Qt
// Widgets window started the same way in the same run. Every sample starts each program on a
// fresh program folder (its code linked, the rest copied) with an empty home, the three in turns, so that a slow spell
// of the machine weighs on all; the figures are medians. Ends with
// "RESULT startup_host_ratio <host / bare> x" and "RESULT startup_startgate_ratio ... x", with the
// processor time each start took (all its threads, up to its end just after the window showed)
// beside them: on a shared machine the wall time also counts the others' load. A message box first
// (a fault on the first start) fails the run instead of being timed.
//
// Usage: bench_startup [--samples N] [--display FIRST] [PROGRAM_FOLDER]   (default 5 samples of the build's
// app/, on the first free display from :40 or from FIRST)
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kGuard = std::chrono::seconds(60);  // longest wait for a window or a server
constexpr int kFirstDisplay = 40;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_startup FAILED: %s\n", what.c_str());
    std::exit(1);
}

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Starts argv with the environment env in a session of its own; the child's id.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        setsid();
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Every process whose program lies in `folder` (what a started program started in turn).
std::vector<pid_t> processesIn(const std::string& folder) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::error_code ec;
        const std::string exe = fs::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec).string();
        if (!ec && exe.rfind(folder, 0) == 0) out.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return out;
}

// Ends the started program, its session and whatever it started from the folder; the processor
// time (user and system, milliseconds) the started process and the children it waited for took.
double stop(pid_t pid, const std::string& folder) {
    kill(-pid, SIGKILL);
    for (pid_t other : processesIn(folder)) kill(other, SIGKILL);
    rusage usage{};
    if (wait4(pid, nullptr, 0, &usage) != pid) return 0;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct XServer {
    pid_t pid = -1;
    std::string display;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;

    ~XServer() {
        if (conn) xcb_disconnect(conn);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Xvfb on the first free display from `firstDisplay` (kFirstDisplay unless given) up, connected, watching the root's children.
void startServer(XServer& x, const std::string& logFolder, int firstDisplay) {
    int n = firstDisplay;
    while (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        ++n;
    x.display = ":" + std::to_string(n);
    x.pid = spawn({"/usr/bin/Xvfb", x.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                  {"PATH=/usr/bin:/bin"}, logFolder + "/xvfb.log");
    const auto start = Clock::now();
    while (true) {
        x.conn = xcb_connect(x.display.c_str(), nullptr);
        if (!xcb_connection_has_error(x.conn)) break;
        xcb_disconnect(x.conn);
        x.conn = nullptr;
        if (Clock::now() - start > kGuard || waitpid(x.pid, nullptr, WNOHANG) == x.pid)
            fail("Xvfb did not start on " + x.display);
        usleep(20000);
    }
    x.root = xcb_setup_roots_iterator(xcb_get_setup(x.conn)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.conn, x.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.conn);
}

xcb_atom_t atom(XServer& x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x.conn, xcb_intern_atom(x.conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t out = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return out;
}

// True when the window is one a person can type into: neither a splash (shown before the program
// loads anything) nor a window the server places by itself (menus, tips).
bool takesInput(XServer& x, const xcb_map_notify_event_t* map) {
    if (map->override_redirect) return false;
    static const xcb_atom_t type = atom(x, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t splash = atom(x, "_NET_WM_WINDOW_TYPE_SPLASH");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x.conn, xcb_get_property(x.conn, 0, map->window, type, XCB_ATOM_ATOM, 0, 16), nullptr);
    bool isSplash = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        isSplash = std::find(atoms, atoms + count, splash) != atoms + count;
    }
    std::free(reply);
    return !isSplash;
}

// A message box's title: such a window takes input, but a person cannot work in it (on a first
// start it tells of a fault), so timing it would time the wrong thing.
bool isMessageTitle(const std::string& title) {
    for (const char* message : {"提示", "错误", "警告", "询问", "信息"})
        if (title == message) return true;
    return false;
}

// The window's size, printed beside its title.
std::string sizeOf(XServer& x, xcb_window_t window) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x.conn, xcb_get_geometry(x.conn, window), nullptr);
    const std::string out = g ? std::to_string(g->width) + "x" + std::to_string(g->height) : "?";
    std::free(g);
    return out;
}

// The window's title, to show which window was timed.
std::string title(XServer& x, xcb_window_t window) {
    static const xcb_atom_t name = atom(x, "_NET_WM_NAME");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x.conn, xcb_get_property(x.conn, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::string out;
    if (reply) out.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return out;
}

// Waits for the first top-level window mapped after the start that takes input; false past the
// guard or when the program ended first.
bool waitForFirstInputWindow(XServer& x, pid_t pid, Clock::time_point& mapped, std::string& shown,
                             std::string& size) {
    const int fd = xcb_get_file_descriptor(x.conn);
    const auto start = Clock::now();
    while (Clock::now() - start < kGuard) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(x.conn)) {
            const auto when = Clock::now();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
            const bool found = (ev->response_type & 0x7F) == XCB_MAP_NOTIFY && takesInput(x, map);
            if (found) {
                shown = title(x, map->window);
                size = sizeOf(x, map->window);
            }
            std::free(ev);
            if (found) {
                mapped = when;
                return true;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval tick{0, 50000};  // also looks at the child now and then
        select(fd + 1, &read, nullptr, nullptr, &tick);
    }
    return false;
}

// A fresh program folder for one start: what the programs may write (settings, data, logs) is
// copied; their code (shared objects, executables), which nothing writes, is hard-linked. Copying
// the code too wrote some 200 MB per round, and the write-back of the rounds before ran during
// the starts measured. Copied where a link cannot be made (another file system).
void freshProgramFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = fs::path(to) / fs::relative(it->path(), from);
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else if (it->is_regular_file()) {
            const std::string name = it->path().filename().string();
            const bool code = name.ends_with(".so") || name.find(".so.") != std::string::npos ||
                              (it->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
            std::error_code ec;
            if (code) fs::create_hard_link(it->path(), target, ec);
            if (!code || ec) fs::copy_file(it->path(), target);
        }
    }
}

// Forgets the events of the programs before: a round trip makes sure the server sent them all.
void drain(XServer& x) {
    std::free(xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr));
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x.conn)) std::free(ev);
}

struct Target {
    const char* name;
    std::string program;  // relative to the program folder copy, or absolute
    bool inCopy;
    std::vector<double> ms;
    std::vector<double> cpuMs;  // processor time of the same starts
    std::string shown;  // the title of the window timed last
    std::string size;   // and its size
};

}  // namespace

int main(int argc, char** argv) {
    int samples = 5;
    int firstDisplay = kFirstDisplay;
    std::string app = QWT_APP_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc)
            samples = std::atoi(argv[++i]);
        else if (arg == "--display" && i + 1 < argc)
            firstDisplay = std::atoi(argv[++i]);
        else
            app = arg;
        if (samples < 1 || firstDisplay < 1) {
            std::fprintf(stderr, "usage: %s [--samples N] [--display FIRST] [PROGRAM_FOLDER]\n", argv[0]);
            return 2;
        }
    }
    if (!fs::exists(app + "/TessaryQWT") || !fs::exists(app + "/startgate")) fail("no programs in " + app);
    char pattern[] = "/tmp/qwtstartupXXXXXX";
    if (!mkdtemp(pattern)) fail("mkdtemp");
    const std::string root = pattern;

    std::vector<Target> targets = {{"bare Qt Widgets window", QWT_BARE_WINDOW, false, {}, {}, {}, {}},
                                   {"host TessaryQWT", "TessaryQWT", true, {}, {}, {}, {}},
                                   {"start program startgate", "startgate", true, {}, {}, {}, {}}};
    bool ok = true;
    {
        XServer x;
        startServer(x, root, firstDisplay);
        for (int k = 0; k < samples && ok; ++k) {
            for (std::size_t t = 0; t < targets.size() && ok; ++t) {
                Target& target = targets[(t + static_cast<std::size_t>(k)) % targets.size()];
                const std::string run = root + "/run" + std::to_string(k) + "-" + std::to_string(t);
                const std::string copy = run + "/app";
                const std::string home = run + "/home";
                fs::create_directories(home);
                if (target.inCopy) freshProgramFolder(app, copy);
                const std::string program = target.inCopy ? copy + "/" + target.program : target.program;
                const std::vector<std::string> env = {
                    "DISPLAY=" + x.display,        "HOME=" + home,
                    "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                    "XDG_CACHE_HOME=" + home + "/.cache",   "XDG_RUNTIME_DIR=" + run,
                    "QT_QPA_PLATFORM=xcb",         "PATH=/usr/bin:/bin",
                    "QWT_LOCK_DIR=" + run,         "LANG=C.UTF-8"};
                chmod(run.c_str(), 0700);
                drain(x);
                const auto start = Clock::now();
                const pid_t pid = spawn({program}, env, run + "/output.log");
                Clock::time_point mapped;
                if (!waitForFirstInputWindow(x, pid, mapped, target.shown, target.size)) {
                    std::fprintf(stderr, "%s showed no window; its output: %s/output.log\n", target.name, run.c_str());
                    ok = false;
                } else if (isMessageTitle(target.shown)) {
                    std::fprintf(stderr, "%s showed a message box \"%s\" first, not a window a person can work in; its "
                                 "output: %s/output.log\n", target.name, target.shown.c_str(), run.c_str());
                    ok = false;
                } else {
                    target.ms.push_back(msSince(start, mapped));
                }
                const double cpu = stop(pid, target.inCopy ? copy : program);
                if (ok) target.cpuMs.push_back(cpu);
                if (ok) {
                    std::error_code ec;
                    fs::remove_all(run, ec);
                }
            }
        }
    }
    if (!ok) fail("kept " + root + " for a look");
    std::error_code ec;
    fs::remove_all(root, ec);

    const double bare = median(targets[0].ms), host = median(targets[1].ms), gate = median(targets[2].ms);
    for (const Target& t : targets) {
        std::printf("%-26s first input window after", t.name);
        for (double ms : t.ms) std::printf(" %.0f", ms);
        std::printf(" ms (median %.0f ms): \"%s\", %s\n", median(t.ms), t.shown.c_str(), t.size.c_str());
        std::printf("%-26s processor time", "");
        for (double ms : t.cpuMs) std::printf(" %.0f", ms);
        std::printf(" ms (median %.0f ms)\n", median(t.cpuMs));
    }
    const double bareCpu = median(targets[0].cpuMs);
    std::printf("RESULT startup_bare_ms %.0f ms\n", bare);
    std::printf("RESULT startup_host_ms %.0f ms\n", host);
    std::printf("RESULT startup_startgate_ms %.0f ms\n", gate);
    std::printf("RESULT startup_host_ratio %.2f x\n", host / bare);
    std::printf("RESULT startup_startgate_ratio %.2f x\n", gate / bare);
    std::printf("RESULT startup_host_cpu_ratio %.2f x\n", median(targets[1].cpuMs) / bareCpu);
    std::printf("RESULT startup_startgate_cpu_ratio %.2f x\n", median(targets[2].cpuMs) / bareCpu);
    std::printf("aim: within 1.5 x the bare window: host %s, startgate %s\n", host / bare <= 1.5 ? "yes" : "NO",
                gate / bare <= 1.5 ? "yes" : "NO");
    return 0;
}
