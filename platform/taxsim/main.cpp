// qwt-taxsim [port]: serves the tax-server stand-in on 127.0.0.1 until SIGINT/SIGTERM.
// Prints "PORT <n>" once it listens (port 0 or none: a free port).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/taxsim/server.h"

namespace {
qwt::taxsim::TaxSimServer* g_server = nullptr;  // not owned; set while serving
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    if (argc > 1) {
        char* end = nullptr;
        long v = std::strtol(argv[1], &end, 10);
        if (!end || *end != '\0' || v < 0 || v > 65535) {
            std::fprintf(stderr, "用法: qwt-taxsim [端口]\n");
            return 2;
        }
        port = static_cast<int>(v);
    }
    qwt::taxsim::TaxSimServer server;
    g_server = &server;
    if (!server.start(port)) {
        std::fprintf(stderr, "无法在 127.0.0.1:%d 上监听\n", port);
        return 1;
    }
    std::printf("PORT %d\n", server.port());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The signal handler only sets a flag; stopping the server is not async-signal-safe.
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    g_server = nullptr;
    return 0;
}
