// qwt-taxsim [options] (or the older form "qwt-taxsim N"): serves the tax-server stand-in on
// 127.0.0.1 until SIGINT or SIGTERM. Prints "PORT <n>" and, with HTTPS, "TLSPORT <n>" once it
// listens (0 = a free port). "--help" lists the options with their defaults.
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel/rtl/securitysettings.h"
#include "platform/taxsim/server.h"

namespace {

void printHelp() {
    const qwt::taxsim::TaxSimOptions defaults;
    std::printf(
        "用法: qwt-taxsim [选项]    (或旧形式: qwt-taxsim 端口)\n"
        "税务服务模拟器：在 127.0.0.1 上应答客户端的请求，直到收到 SIGINT 或 SIGTERM。\n"
        "监听后输出 \"PORT 端口\"，开启 HTTPS 时再输出 \"TLSPORT 端口\"。\n"
        "\n"
        "  --port 端口          HTTP 端口，0 = 任选一个空闲端口（默认 0）\n"
        "  --tls-port 端口      HTTPS 端口，0 = 任选一个空闲端口（默认不开 HTTPS；给出 --cert 时默认 0）\n"
        "  --state 目录         保存状态的目录（默认：程序所在目录下的 TaxSim）\n"
        "  --file-key 密钥      报文文件密钥，\"-\" 表示从标准输入读取（默认：程序目录 Common/Security.ini\n"
        "                       中的 FileKey，没有时用安装时的默认值）\n"
        "  --cert 文件          HTTPS 证书（PEM），须与 --key 同时给出（默认：状态目录中自动生成）\n"
        "  --key 文件           HTTPS 证书的私钥（PEM）\n"
        "  --max-body 字节数    请求报文的最大长度，超过时答 413（默认 %zu）\n"
        "  --backlog 个数       等待接受的连接队列长度（默认 %d）\n"
        "  --timeout 秒         客户端连接后在此时间内未发完请求或不收应答即断开连接（默认 %d）\n"
        "  --help               显示本帮助并退出\n",
        defaults.maxBodyBytes, defaults.listenBacklog, defaults.ioTimeoutMs / 1000);
}

// A bad command line: what was wrong, and where the help is.
int badArgument(const std::string& why) {
    std::fprintf(stderr, "qwt-taxsim：%s\n运行 qwt-taxsim --help 查看用法。\n", why.c_str());
    return 2;
}

bool parsePort(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || end == text || *end != '\0' || v < 0 || v > 65535) return false;
    out = static_cast<int>(v);
    return true;
}

// A whole positive number up to max.
bool parseCount(const char* text, unsigned long long max, unsigned long long& out) {
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && end && *end == '\0' && out > 0 && out <= max;
}

std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    // Each connection has its thread, and each thread its own heap by default: a few heaps keep
    // what large returns freed from piling up once per thread.
    mallopt(M_ARENA_MAX, 2);
    qwt::taxsim::TaxSimOptions options;
    bool keyGiven = false;
    bool stateGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        }
        const bool takesValue = a == "--port" || a == "--tls-port" || a == "--state" || a == "--file-key" ||
                                a == "--cert" || a == "--key" || a == "--max-body" || a == "--backlog" ||
                                a == "--timeout";
        if (!takesValue) {
            // The older form: the port alone.
            if (i == 1 && argc == 2 && parsePort(argv[1], options.port)) continue;
            return badArgument("无法识别的参数：" + a);
        }
        if (i + 1 >= argc) return badArgument("参数 " + a + " 缺少取值");
        const char* v = argv[++i];
        auto bad = [&] { return badArgument("参数 " + a + " 的取值无效：" + v); };
        unsigned long long n = 0;
        if (a == "--port") {
            if (!parsePort(v, options.port)) return bad();
        } else if (a == "--tls-port") {
            if (!parsePort(v, options.tlsPort)) return bad();
        } else if (a == "--state") {
            options.stateDir = v;
            stateGiven = true;
        } else if (a == "--file-key") {
            options.fileKey = std::string(v) == "-" ? std::string() : v;
            if (options.fileKey.empty()) {
                // "-": read from standard input, so the key stays out of the process list.
                char buf[512];
                if (!std::fgets(buf, sizeof buf, stdin)) return badArgument("无法从标准输入读取文件密钥");
                options.fileKey = buf;
                while (!options.fileKey.empty() && (options.fileKey.back() == '\n' || options.fileKey.back() == '\r'))
                    options.fileKey.pop_back();
            }
            keyGiven = true;
        } else if (a == "--cert") {
            options.certFile = v;
        } else if (a == "--key") {
            options.keyFile = v;
        } else if (a == "--max-body") {
            if (!parseCount(v, SIZE_MAX, n)) return bad();
            options.maxBodyBytes = static_cast<std::size_t>(n);
        } else if (a == "--backlog") {
            if (!parseCount(v, 65535, n)) return bad();
            options.listenBacklog = static_cast<int>(n);
        } else if (a == "--timeout") {
            if (!parseCount(v, 3600, n)) return bad();
            options.ioTimeoutMs = static_cast<int>(n) * 1000;
        }
    }
    if (options.certFile.empty() != options.keyFile.empty()) return badArgument("--cert 和 --key 必须同时给出");
    if (!options.certFile.empty() && options.tlsPort < 0) options.tlsPort = 0;
    std::string folder = programFolder();
    if (!keyGiven) options.fileKey = qwt::LoadSecuritySettings(folder).fileKey;
    if (!stateGiven) options.stateDir = (std::filesystem::path(folder) / "TaxSim").string();

    // Taken in hand before the ports are announced, and before the server's threads start (they
    // inherit the mask): whoever read a port may stop the program at once, and a signal that came
    // before would end it outright instead of stopping the server cleanly. Held pending until
    // the wait below takes it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    qwt::taxsim::TaxSimServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "税务服务模拟器启动失败：%s\n", server.lastError().c_str());
        return 1;
    }
    std::printf("PORT %d\n", server.port());
    if (options.tlsPort >= 0) std::printf("TLSPORT %d\n", server.tlsPort());
    std::fflush(stdout);
    // Stopping the server is not async-signal-safe: the signal is taken here, not in a handler.
    int taken = 0;
    while (sigwait(&stopSignals, &taken) != 0) {
    }
    server.stop();
    return 0;
}
