#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <spawn.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/taxsim/server.h"
#include "platform/taxsim/tests/support.h"

using qwt::taxsim::TaxSimOptions;
using qwt::taxsim::TaxSimServer;
using taxsim_test::TempFolder;

namespace {

nlohmann::json postJson(httplib::Client& cli, const std::string& path, const std::string& body) {
    auto res = cli.Post(path.c_str(), body, "application/json;charset=UTF-8");
    if (!res || res->status != 200) return nlohmann::json();
    return nlohmann::json::parse(res->body, nullptr, false);
}

// The program under test, started with args; stopped whatever fails, so none outlives the test.
struct Program {
    pid_t pid = 0;
    FILE* out = nullptr;
    int status = -1;
    // Spawned, not forked: a fork copies the page tables of this whole test process first.
    explicit Program(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<char*> argv{const_cast<char*>(QWT_TAXSIM_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid, QWT_TAXSIM_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    // The number after "<name> " on the next line of the output; -1 when the line differs.
    int readPort(const char* name) {
        char line[128];
        if (!out || !std::fgets(line, sizeof line, out)) return -1;
        std::string l = line;
        std::string prefix = std::string(name) + " ";
        if (l.compare(0, prefix.size(), prefix) != 0) return -1;
        return std::atoi(l.c_str() + prefix.size());
    }
    // Everything the program writes from here until it ends (for programs that end by themselves).
    std::string rest() {
        std::string text;
        char buf[4096];
        while (out) {
            std::size_t n = std::fread(buf, 1, sizeof buf, out);
            if (n == 0) break;
            text.append(buf, n);
        }
        return text;
    }
    // Waits for the program to end by itself (terminate = false) or stops it.
    void stop(bool terminate = true) {
        if (pid <= 0) return;
        if (terminate) kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        if (out) fclose(out);
        pid = 0;
    }
    ~Program() { stop(); }
};

// The length of the accept queue of the TCP socket listening on the port, as the system reports
// it through its socket diagnostics; -1 when there is none.
int listenBacklog(int port) {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = 1u << TCP_LISTEN;
    int found = -1;
    if (::send(fd, &query, sizeof query, 0) == static_cast<ssize_t>(sizeof query)) {
        alignas(nlmsghdr) char buf[32768];
        for (bool done = false; !done;) {
            ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) break;
            // NLMSG_OK's own test, without its comparison of the unsigned message length with the
            // signed remainder.
            auto fits = [](const nlmsghdr* h, long left) {
                return left >= static_cast<long>(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr) &&
                       static_cast<long>(h->nlmsg_len) <= left;
            };
            int len = static_cast<int>(got);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); fits(h, len); h = NLMSG_NEXT(h, len)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                auto* d = static_cast<inet_diag_msg*>(NLMSG_DATA(h));
                // For a listening socket the send queue field holds the backlog.
                if (ntohs(d->id.idiag_sport) == port) found = static_cast<int>(d->idiag_wqueue);
            }
        }
    }
    ::close(fd);
    return found;
}

// A raw connection to the stand-in that sends what it is given and then waits; reading gives up
// after a few seconds, so a server that never lets go fails the test instead of hanging it.
class SlowClient {
public:
    explicit SlowClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~SlowClient() { ::close(fd_); }
    bool send(const std::string& bytes) { return connected_ && ::send(fd_, bytes.data(), bytes.size(), 0) > 0; }
    // Whether the server closed the connection (after whatever answer it gave).
    bool closedByServer() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) return true;
            if (n < 0) return false;  // still open when the wait ran out
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(TaxSim, AnswersHealthUnknownPathsAndUnknownServices) {
    TaxSimServer server;
    ASSERT_TRUE(server.start(0)) << server.lastError();
    ASSERT_GT(server.port(), 0);
    httplib::Client cli("127.0.0.1", server.port());
    auto health = cli.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok");

    auto nothing = cli.Get("/nothing");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->status, 404);
    auto j = nlohmann::json::parse(nothing->body);
    EXPECT_EQ(j["type"], "error");
    EXPECT_EQ(j["errorCode"], "404");

    // A POST is a channel request: an unknown code gets the channel's in-band error answer.
    auto unknown = postJson(cli, "/api/ND001", "{}");
    EXPECT_EQ(unknown["type"], "FAIL");
    EXPECT_EQ(unknown["errorCode"], "10404");
    EXPECT_NE(unknown["errorMessage"].get<std::string>().find("ND001"), std::string::npos);

    server.stop();
    EXPECT_FALSE(cli.Get("/health"));
}

TEST(TaxSim, SecondBindOnTheSamePortFails) {
    TaxSimServer a;
    ASSERT_TRUE(a.start(0));
    TaxSimServer b;
    EXPECT_FALSE(b.start(a.port()));
    EXPECT_FALSE(b.lastError().empty());
}

TEST(TaxSim, ProgramPrintsItsPortsAndServesHttpAndHttps) {
    const TempFolder state("taxsim-test-");
    {
        Program old({"0", "--state"});  // a bad command line: usage, exit 2
        old.stop(false);
        EXPECT_TRUE(WIFEXITED(old.status));
        EXPECT_EQ(WEXITSTATUS(old.status), 2);
    }
    {
        Program p({"0"});  // the older form
        int port = p.readPort("PORT");
        ASSERT_GT(port, 0);
        httplib::Client cli("127.0.0.1", port);
        auto res = cli.Get("/health");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "ok");
        p.stop();
        EXPECT_TRUE(WIFEXITED(p.status));
        EXPECT_EQ(WEXITSTATUS(p.status), 0);
    }
    Program p({"--port", "0", "--tls-port", "0", "--state", state.path(), "--file-key", "k1"});
    int port = p.readPort("PORT");
    int tlsPort = p.readPort("TLSPORT");
    ASSERT_GT(port, 0);
    ASSERT_GT(tlsPort, 0);
    std::string cert = (state / "taxsim-cert.pem").string();
    struct stat st{};
    ASSERT_EQ(stat((state / "taxsim-key.pem").string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the private key is readable by others";

    httplib::SSLClient tls("127.0.0.1", tlsPort);
    tls.set_ca_cert_path(cert.c_str());
    tls.enable_server_certificate_verification(true);
    auto res = tls.Post("/json/ECHO", R"({"a":1})", "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(nlohmann::json::parse(res->body)["data"]["a"], 1);
    p.stop();
    EXPECT_EQ(WEXITSTATUS(p.status), 0);
}

// Whoever reads the port may stop the program at once: it must stop cleanly, never be killed
// by a signal that came before its handler.
TEST(TaxSim, ProgramStoppedRightAfterItsPortEndsCleanly) {
    const TempFolder state("taxsim-test-");
    for (int i = 0; i < 200; ++i) {
        Program p({"--port", "0", "--state", state.path()});
        ASSERT_GT(p.readPort("PORT"), 0) << "start " << i;
        p.stop();
        ASSERT_TRUE(WIFEXITED(p.status)) << "start " << i << " ended by signal "
                                         << (WIFSIGNALED(p.status) ? WTERMSIG(p.status) : 0);
        ASSERT_EQ(WEXITSTATUS(p.status), 0) << "start " << i;
    }
}

TEST(TaxSim, HttpsNeedsTheTrustedCertificateAndAcceptsGivenOnes) {
    const TempFolder state("taxsim-test-");
    TaxSimOptions opt;
    opt.stateDir = state.path();
    opt.tlsPort = 0;
    std::string cert;
    {
        TaxSimServer server(opt);
        ASSERT_TRUE(server.start()) << server.lastError();
        cert = server.certFile();
        ASSERT_FALSE(cert.empty());

        httplib::SSLClient trusting("localhost", server.tlsPort());
        trusting.set_ca_cert_path(cert.c_str());
        trusting.enable_server_certificate_verification(true);
        auto ok = trusting.Get("/health");
        ASSERT_TRUE(ok) << httplib::to_string(ok.error());
        EXPECT_EQ(ok->body, "ok");

        // Without our certificate the system's store does not know the server.
        httplib::SSLClient stranger("127.0.0.1", server.tlsPort());
        stranger.enable_server_certificate_verification(true);
        EXPECT_FALSE(stranger.Get("/health"));
    }
    // Given certificate and key (here: the ones written before) are used as they are.
    const TempFolder other("taxsim-test-");
    std::filesystem::copy_file(cert, (other / "c.pem").string());
    std::filesystem::copy_file((state / "taxsim-key.pem").string(), (other / "k.pem").string());
    TaxSimOptions given;
    given.tlsPort = 0;
    given.certFile = (other / "c.pem").string();
    given.keyFile = (other / "k.pem").string();
    TaxSimServer server(given);
    ASSERT_TRUE(server.start()) << server.lastError();
    httplib::SSLClient cli("127.0.0.1", server.tlsPort());
    cli.set_ca_cert_path(cert.c_str());
    cli.enable_server_certificate_verification(true);
    EXPECT_TRUE(cli.Get("/health"));

    TaxSimOptions broken;
    broken.tlsPort = 0;
    broken.certFile = (other / "k.pem").string();  // not a certificate
    broken.keyFile = (other / "k.pem").string();
    TaxSimServer bad(broken);
    EXPECT_FALSE(bad.start());
    EXPECT_FALSE(bad.lastError().empty());
}

TEST(TaxSim, StateSurvivesARestart) {
    const TempFolder state("taxsim-test-");
    TaxSimOptions opt;
    opt.stateDir = state.path();
    {
        TaxSimServer server(opt);
        ASSERT_TRUE(server.start()) << server.lastError();
        httplib::Client cli("127.0.0.1", server.port());
        auto first = postJson(cli, "/json/SLOW", R"({"yblsh":"R-1","nsrsbh":"X"})");
        EXPECT_EQ(first["errorCode"], "10042");
        EXPECT_EQ(postJson(cli, "/doza/service/synfk", R"({"yblsh":"R-1"})")["errorCode"], "10042");
    }
    TaxSimServer server(opt);
    ASSERT_TRUE(server.start()) << server.lastError();
    httplib::Client cli("127.0.0.1", server.port());
    auto last = nlohmann::json::parse(cli.Get("/_sim/last")->body);
    EXPECT_EQ(last["code"], "SLOW");
    EXPECT_EQ(last["feedback"], true);
    // The serial and its poll count came through: the second feedback gives the result.
    auto done = postJson(cli, "/doza/service/synfk", R"({"yblsh":"R-1"})");
    EXPECT_EQ(done["type"], "SUCCESS");
    EXPECT_EQ(done["errorCode"], "");
    EXPECT_EQ(done["data"]["nsrsbh"], "X");
    auto count = nlohmann::json::parse(cli.Get("/_sim/count?code=SLOW")->body);
    EXPECT_EQ(count["count"], 3);
    EXPECT_EQ(count["channels"]["json"], 3);

    ASSERT_TRUE(cli.Post("/_sim/reset", "", "text/plain"));
    EXPECT_EQ(nlohmann::json::parse(cli.Get("/_sim/count?code=SLOW")->body)["count"], 0);
    EXPECT_EQ(postJson(cli, "/doza/service/synfk", R"({"yblsh":"R-1"})")["errorCode"], "10044");
}

TEST(TaxSim, BodiesNestedPastTheBoundAreRefusedAndTheServerGoesOn) {
    TaxSimServer server;
    ASSERT_TRUE(server.start(0)) << server.lastError();
    httplib::Client cli("127.0.0.1", server.port());
    const std::string deep = nested(100000);
    struct Case {
        const char* path;
        std::string body;
    };
    const Case cases[] = {
        {"/json/ECHO", R"({"a":)" + deep + "}"},
        {"/json/ECHO", deep},
        {"/doza/service/synfk", R"({"yblsh":"R-1","x":)" + deep + "}"},
        {"/_sim/state", R"({"k":)" + deep + "}"},
        {"/_sim/script", R"({"code":"X","answer":)" + deep + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = cli.Post(c.path, c.body, "application/json;charset=UTF-8");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        auto answer = nlohmann::json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << res->body.substr(0, 200);
        EXPECT_NE(answer["errorMessage"].get<std::string>().find("嵌套超过64层"), std::string::npos)
            << answer["errorMessage"];
    }
    auto health = cli.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok");
    // Nesting within the bound is echoed whole.
    auto echo = postJson(cli, "/json/ECHO", R"({"a":)" + nested(60) + "}");
    EXPECT_EQ(echo["data"]["a"].dump(), nested(60));
}

TEST(TaxSim, ListensWithANormalBacklogAndDropsClientsThatStall) {
    TaxSimOptions opt;
    opt.listenBacklog = 200;
    opt.ioTimeoutMs = 200;
    TaxSimServer server(opt);
    ASSERT_TRUE(server.start(0)) << server.lastError();
    EXPECT_EQ(listenBacklog(server.port()), 200);
    TaxSimServer byDefault;
    ASSERT_TRUE(byDefault.start(0)) << byDefault.lastError();
    EXPECT_EQ(listenBacklog(byDefault.port()), TaxSimOptions().listenBacklog);
    EXPECT_GE(TaxSimOptions().listenBacklog, 128);

    // A client that stops half-way through its headers or its body is let go.
    for (const char* partial : {"POST /json/ECHO HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Ty",
                                "POST /json/ECHO HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"a\""}) {
        SCOPED_TRACE(partial);
        SlowClient slow(server.port());
        ASSERT_TRUE(slow.send(partial));
        EXPECT_TRUE(slow.closedByServer());
    }
    httplib::Client cli("127.0.0.1", server.port());
    EXPECT_TRUE(cli.Get("/health"));
}

namespace {

// Whether the server has closed the connection; waits up to waitMs for it.
bool closedWithin(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Clients sending their requests a byte at a time neither hold the others (each connection has
// its own thread) nor keep their own connection by each byte (the read time-out counts from the
// connection's start).
TEST(TaxSim, TricklingClientsHoldNeitherOthersNorTheirConnection) {
    TaxSimOptions opt;
    opt.ioTimeoutMs = 60000;
    TaxSimServer server(opt);
    ASSERT_TRUE(server.start(0)) << server.lastError();
    std::vector<int> slow;
    for (int i = 0; i < 64; ++i) {
        const int fd = connectTo(server.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "POST /json/ECHO HTTP/1.1\r\nHost: 1", 33, MSG_NOSIGNAL), 33);
        slow.push_back(fd);
    }
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_read_timeout(30, 0);
    auto health = cli.Get("/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->body, "ok");
    int open = 0;
    for (int fd : slow) open += closedWithin(fd, 0) ? 0 : 1;
    EXPECT_EQ(open, 64) << "answered while the slow ones were still connected";
    for (int fd : slow) ::close(fd);

    // A client that keeps sending a byte now and then is still dropped when its time is up.
    TaxSimOptions brief;
    brief.ioTimeoutMs = 300;
    TaxSimServer strict(brief);
    ASSERT_TRUE(strict.start(0)) << strict.lastError();
    const int fd = connectTo(strict.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "POST /json/ECHO HTTP/1.1\r\nX-Slow: ", 34, MSG_NOSIGNAL), 34);
    bool dropped = false;
    // Each round waits 50 ms for the server to close, far below the time-out, then sends a byte.
    for (int round = 0; round < 600 && !dropped; ++round) {
        dropped = closedWithin(fd, 50);
        if (!dropped && ::send(fd, "a", 1, MSG_NOSIGNAL) != 1) dropped = true;
    }
    EXPECT_TRUE(dropped);
    ::close(fd);
    httplib::Client after("127.0.0.1", strict.port());
    EXPECT_TRUE(after.Get("/health"));
}

// The state the stand-in saves (its database and journals, the folder) is its owner's alone,
// also when an older run left them open to others.
TEST(TaxSim, SavedStateIsTheOwnersAlone) {
    const TempFolder state("taxsim-test-");
    const std::string folder = (state / "sim").string();
    std::filesystem::create_directories(folder);
    const std::string db = folder + "/taxsim.db";
    {
        TaxSimOptions opt;
        opt.stateDir = folder;
        TaxSimServer server(opt);
        ASSERT_TRUE(server.start(0)) << server.lastError();
        httplib::Client cli("127.0.0.1", server.port());
        ASSERT_TRUE(cli.Post("/_sim/state", R"({"k":"v"})", "application/json"));
        for (const std::string& f : {db, db + "-wal", db + "-shm"}) {
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        }
    }
    for (const std::string& f : {db, db + "-wal", db + "-shm"})
        if (std::filesystem::exists(f)) ::chmod(f.c_str(), 0644);
    TaxSimOptions opt;
    opt.stateDir = folder;
    TaxSimServer again(opt);
    ASSERT_TRUE(again.start(0)) << again.lastError();
    for (const std::string& f : {db, db + "-wal", db + "-shm"}) {
        struct stat st {};
        if (::stat(f.c_str(), &st) == 0) EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    httplib::Client cli("127.0.0.1", again.port());
    auto kept = cli.Get("/_sim/state?key=k");
    ASSERT_TRUE(kept);
    EXPECT_EQ(nlohmann::json::parse(kept->body)["k"], "v");
}

TEST(TaxSim, ProgramHelpListsEveryOptionAndBadArgumentsAreNamed) {
    {
        Program help({"--help"});
        const std::string text = help.rest();
        help.stop(false);
        EXPECT_TRUE(WIFEXITED(help.status));
        EXPECT_EQ(WEXITSTATUS(help.status), 0);
        for (const char* option : {"--port", "--tls-port", "--state", "--file-key", "--cert", "--key", "--max-body",
                                   "--backlog", "--timeout", "--help", "默认 128", "默认 5"})
            EXPECT_NE(text.find(option), std::string::npos) << option << "\n" << text;
    }
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    const Case cases[] = {
        {{"--port", "abc"}, "--port 的取值无效：abc"},
        {{"--backlog", "0"}, "--backlog 的取值无效：0"},
        {{"--timeout", "-1"}, "--timeout 的取值无效：-1"},
        {{"--max-body", "12x"}, "--max-body 的取值无效：12x"},
        {{"--state"}, "--state 缺少取值"},
        {{"--verbose"}, "无法识别的参数：--verbose"},
        {{"--cert", "c.pem"}, "--cert 和 --key 必须同时给出"},
    };
    // Started together: each start of the program costs most of the case under the sanitizers.
    std::vector<std::unique_ptr<Program>> programs;
    for (const auto& c : cases) programs.push_back(std::make_unique<Program>(c.args));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].named);
        Program& p = *programs[i];
        const std::string text = p.rest();
        p.stop(false);
        EXPECT_TRUE(WIFEXITED(p.status));
        EXPECT_EQ(WEXITSTATUS(p.status), 2);
        EXPECT_NE(text.find(cases[i].named), std::string::npos) << text;
        EXPECT_NE(text.find("--help"), std::string::npos) << text;
    }
}
