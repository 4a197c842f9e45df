// qwt-taxsim [--port N] [--tls-port N] [--state DIR] [--file-key K] [--cert F --key F]
//            [--max-body BYTES]
// (or the older form "qwt-taxsim N"): serves the tax-server stand-in on 127.0.0.1 until SIGINT or
// SIGTERM. Prints "PORT <n>" and, with HTTPS, "TLSPORT <n>" once it listens (0 = a free port).
// The state folder defaults to "TaxSim" beside the program; the file key to the FileKey setting
// of the program folder's Common/Security.ini (its shipped value when there is none).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kernel/globalvars/keys.h"
#include "platform/taxsim/server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int usage() {
    std::fprintf(stderr,
                 "用法: qwt-taxsim [--port 端口] [--tls-port 端口] [--state 目录] [--file-key 密钥]"
                 " [--cert 证书 --key 私钥] [--max-body 字节数]\n");
    return 2;
}

bool parsePort(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || end == text || *end != '\0' || v < 0 || v > 65535) return false;
    out = static_cast<int>(v);
    return true;
}

std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    qwt::taxsim::TaxSimOptions options;
    bool keyGiven = false;
    bool stateGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--port") {
            if (!(v = value()) || !parsePort(v, options.port)) return usage();
        } else if (a == "--tls-port") {
            if (!(v = value()) || !parsePort(v, options.tlsPort)) return usage();
        } else if (a == "--state") {
            if (!(v = value())) return usage();
            options.stateDir = v;
            stateGiven = true;
        } else if (a == "--file-key") {
            if (!(v = value())) return usage();
            options.fileKey = std::string(v) == "-" ? std::string() : v;
            if (options.fileKey.empty()) {
                // "-": read from standard input, so the key stays out of the process list.
                char buf[512];
                if (!std::fgets(buf, sizeof buf, stdin)) return usage();
                options.fileKey = buf;
                while (!options.fileKey.empty() && (options.fileKey.back() == '\n' || options.fileKey.back() == '\r'))
                    options.fileKey.pop_back();
            }
            keyGiven = true;
        } else if (a == "--cert") {
            if (!(v = value())) return usage();
            options.certFile = v;
        } else if (a == "--key") {
            if (!(v = value())) return usage();
            options.keyFile = v;
        } else if (a == "--max-body") {
            char* end = nullptr;
            if (!(v = value())) return usage();
            unsigned long long n = std::strtoull(v, &end, 10);
            if (!end || *end != '\0' || n == 0) return usage();
            options.maxBodyBytes = static_cast<std::size_t>(n);
        } else if (i == 1 && argc == 2 && parsePort(argv[1], options.port)) {
            // the older form: the port alone
        } else {
            return usage();
        }
    }
    if (options.certFile.empty() != options.keyFile.empty()) return usage();
    if (!options.certFile.empty() && options.tlsPort < 0) options.tlsPort = 0;
    std::string folder = programFolder();
    if (!keyGiven) options.fileKey = qwt::LoadSecuritySettings(folder).fileKey;
    if (!stateGiven) options.stateDir = (std::filesystem::path(folder) / "TaxSim").string();

    qwt::taxsim::TaxSimServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "税务服务模拟器启动失败：%s\n", server.lastError().c_str());
        return 1;
    }
    std::printf("PORT %d\n", server.port());
    if (options.tlsPort >= 0) std::printf("TLSPORT %d\n", server.tlsPort());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The signal handler only sets a flag; stopping the server is not async-signal-safe.
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
