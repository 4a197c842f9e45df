// The plain transfer against loopback servers: a download resumed with Range, the sink's veto,
// the size cap, the proxy choice, and the digest check of a finished file.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/http/transfer.h"

namespace qwt::http {
namespace {

namespace fs = std::filesystem;

using qwt::test::readFile;
using qwt::test::writeFile;

// Fills the text with letters that depend on the position, so bytes that land at the wrong offset
// or are lost show up in a comparison. Index 0 gives 'a' and index 1 gives 'h'; the i / 251 term
// shifts the pattern, so index 251 gives (1757 + 1) % 26 = 16, which is 'q', and the text does not
// simply repeat after 26 letters.
std::string transferBody(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Serves one body at every path, honouring Range, and answers as a proxy would when asked for a
// foreign address; records the Range and Proxy-Authorization headers it was sent.
class LoopServer {
public:
    explicit LoopServer(std::string body, std::string tag = "origin") : body_(std::move(body)), tag_(std::move(tag)) {
        // The handler runs on the server's own threads while the test reads the results, so the
        // recorded values are written under the mutex. The full body is set here in either case;
        // cutting it to the asked range and answering 206 is done by httplib.
        server_.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> seenGuard(mutex_);
                range_ = req.get_header_value("Range");
                proxyAuth_ = req.get_header_value("Proxy-Authorization");
                ++count_;
            }
            res.set_header("X-Served-By", tag_);
            // This moment is 1700000000 in Unix seconds, the number the download test expects in
            // the sink's date.
            res.set_header("Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT");
            res.set_content(body_, "application/octet-stream");
        });
        // The system picks a free port, so two servers can live in one test. Binding comes before
        // the thread starts, which fixes port_ before url() or address() can be asked.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The constructor returns only once the server is running, so a first request cannot
        // arrive too early.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stop makes listen_after_bind return, which lets the join finish; destroying a thread
    // that is still joinable would end the program.
    ~LoopServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string range() {
        std::lock_guard<std::mutex> seenGuard(mutex_);
        return range_;
    }
    std::string proxyAuth() {
        std::lock_guard<std::mutex> seenGuard(mutex_);
        return proxyAuth_;
    }
    int count() {
        std::lock_guard<std::mutex> seenGuard(mutex_);
        return count_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::string body_;
    std::string tag_;
    int port_ = 0;
    std::mutex mutex_;
    // Both hold the values of the latest request only; a request without the header leaves an
    // empty text.
    std::string range_, proxyAuth_;
    int count_ = 0;
};

// Records what a transfer reported; vetoes the answer when told to.
class RecordingSink final : public ComObject<IHttpTransferSink> {
public:
    bool veto = false;
    int status = 0;
    // The start values are ones a transfer does not report: an unknown length arrives as -1 and an
    // unknown date as 0, so -2 means OnResponse was not reached.
    std::int64_t length = -2, date = -2;
    std::int64_t lastPresent = -1;
    int calls = 0;
    bool OnResponse(int s, const std::string&, std::int64_t l, std::int64_t d) override {
        status = s;
        length = l;
        date = d;
        return !veto;
    }
    // Counts the announcement without data too, which a download makes right after opening its
    // file. A count of 0 therefore also shows that the file was not opened.
    bool OnData(const char*, std::size_t, std::int64_t present) override {
        ++calls;
        lastPresent = present;
        return true;
    }
};

class HttpTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // libcurl reads these variables by itself, so a proxy set on the build machine could
        // otherwise take the loopback requests.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(name);
        transfer->SetTimeOut(30000);
    }
    // Has to stay declared before folder, which is initialised from it.
    const qwt::test::TempFolder dir{"qwt-transfer-"};
    const std::string folder = dir.path().string();
    ComPtr<IHttpTransfer> transfer = NewHttpTransfer();
    std::string error() {
        std::string e;
        transfer->GetLastError(e);
        return e;
    }
};

TEST_F(HttpTransferTest, DownloadResumesWithRangeAndCutsStaleBytes) {
    const std::string body = transferBody(300000);
    LoopServer server(body);
    const std::string file = folder + "/part.tmp";
    auto sink = makeCom<RecordingSink>();

    ASSERT_TRUE(transfer->Download(server.url("/f.bin"), {}, file, 0, sink.get())) << error();
    EXPECT_EQ(readFile(file), body);
    // A start of 0 must ask for the whole file, without a Range header.
    EXPECT_EQ(server.range(), "");
    EXPECT_EQ(sink->status, 200);
    EXPECT_EQ(sink->length, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(sink->date, 1700000000);
    EXPECT_EQ(sink->lastPresent, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(qwt::test::fileMode(file), 0600);

    // A partial file whose tail past the resume point is junk: the tail goes, the rest comes by Range.
    writeFile(file, body.substr(0, 120000) + "JUNKJUNK");
    auto resumed = makeCom<RecordingSink>();
    // The file holds 120008 bytes at this point. The transfer cuts it to 120000 and appends the
    // 180000 bytes the server sends.
    ASSERT_TRUE(transfer->Download(server.url("/f.bin"), {}, file, 120000, resumed.get())) << error();
    EXPECT_EQ(server.range(), "bytes=120000-");
    EXPECT_EQ(resumed->status, 206);
    // The count includes the bytes that were there before the resume, so it ends at 300000 and not
    // at 180000.
    EXPECT_EQ(resumed->lastPresent, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(readFile(file), body);
}

// The sink is asked before the file is opened, so a refusal must leave the old content as it was.
// The aborted transfer also makes libcurl report an error, yet the failure stays
// HTTP_TRANSFER_STOPPED because the first one recorded is kept.
TEST_F(HttpTransferTest, SinkVetoLeavesTheFileAlone) {
    LoopServer server(transferBody(5000));
    const std::string file = folder + "/kept.tmp";
    writeFile(file, "old");
    auto sink = makeCom<RecordingSink>();
    sink->veto = true;
    EXPECT_FALSE(transfer->Download(server.url("/f"), {}, file, 0, sink.get()));
    EXPECT_EQ(transfer->GetFailure(), HTTP_TRANSFER_STOPPED);
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(sink->calls, 0);
}

// The body is twice the cap. In memory the part that arrived is thrown away; on disk it may stay,
// but it must not reach past the cap.
TEST_F(HttpTransferTest, AnswerPastTheCapIsRefusedInMemoryAndOnDisk) {
    LoopServer server(transferBody(200000));
    transfer->SetMaxAnswerSize(100000);
    std::string answer;
    EXPECT_FALSE(transfer->Request("GET", server.url("/f"), {}, nullptr, answer, nullptr));
    EXPECT_EQ(transfer->GetFailure(), HTTP_TRANSFER_TOO_LARGE);
    EXPECT_EQ(error(), "超过下载文件大小限制！");
    EXPECT_TRUE(answer.empty());
    const std::string file = folder + "/big.tmp";
    EXPECT_FALSE(transfer->Download(server.url("/f"), {}, file, 0, nullptr));
    EXPECT_EQ(transfer->GetFailure(), HTTP_TRANSFER_TOO_LARGE);
    // How much was written depends on the size of the pieces libcurl delivers, so only the upper
    // limit is fixed.
    EXPECT_LE(fs::file_size(file), 100000u);
}

TEST_F(HttpTransferTest, ProxyCarriesTheRequestAndItsLogin) {
    LoopServer origin("from origin");
    LoopServer proxy("from proxy", "proxy");
    std::string answer;
    // Through the proxy: the origin is never asked, the proxy gets the login.
    for (const std::string& form : {"HTTP=" + proxy.address(), proxy.address(), "http://" + proxy.address()}) {
        transfer->SetProxy(form, "puser", "ppass");
        ASSERT_TRUE(transfer->Request("GET", origin.url("/x"), {}, nullptr, answer, nullptr)) << form << error();
        EXPECT_EQ(answer, "from proxy") << form;
        EXPECT_EQ(proxy.proxyAuth(), "Basic cHVzZXI6cHBhc3M=") << form;  // puser:ppass
    }
    EXPECT_EQ(origin.count(), 0);
    // Direct: the environment's proxy variables do not decide.
    ::setenv("http_proxy", ("http://" + proxy.address()).c_str(), 1);
    // An empty server name must switch the proxy off although http_proxy names one at this moment.
    transfer->SetProxy({}, {}, {});
    ASSERT_TRUE(transfer->Request("GET", origin.url("/x"), {}, nullptr, answer, nullptr)) << error();
    EXPECT_EQ(answer, "from origin");
    ::unsetenv("http_proxy");
}

TEST(HttpTransferProxyTest, ProxyTextsBecomeUrls) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"HTTP=p:8080", "http://p:8080"},   {"HTTPS=p:8443", "http://p:8443"}, {"SOCKS=s:1080", "socks5h://s:1080"},
        {" p:3128 ", "http://p:3128"},      {"http://u@p:1", "http://u@p:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProxyUrlOf(c.in), c.out) << c.in;
}

TEST_F(HttpTransferTest, DigestCheckOfAFile) {
    const std::string file = folder + "/abc";
    writeFile(file, "abc");
    // An empty type stands for MD5, and the expected digest may have upper-case letters or blanks
    // around it. An empty expected digest counts as a mismatch, and an unknown type yields no
    // digest at all.
    const struct {
        const char* type;
        const char* expected;
        bool ok;
        const char* actual;
    } cases[] = {
        {"", "900150983CD24FB0D6963F7D28E17F72 ", true, "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA1", "a9993e364706816aba3e25717850c26c9cd0d89d", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", true,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // A mismatch is refused and says so; the digest that was found is still given.
        {"md5", "00112233445566778899aabbccddeeff", false, "900150983cd24fb0d6963f7d28e17f72"},
        {"md5", "", false, "900150983cd24fb0d6963f7d28e17f72"},
        {"crc", "900150983cd24fb0d6963f7d28e17f72", false, ""},
    };
    for (const auto& c : cases) {
        std::string actual;
        EXPECT_EQ(transfer->CheckFileDigest(file, c.type, c.expected, actual), c.ok) << c.type << c.expected;
        EXPECT_EQ(actual, c.actual) << c.type;
        // The same transfer object runs all the cases, so this also shows that an error text does
        // not survive into the next check.
        EXPECT_EQ(error().empty(), c.ok) << c.type;
    }
    std::string actual;
    EXPECT_FALSE(transfer->CheckFileDigest(folder + "/none", "md5", "x", actual));
    EXPECT_NE(error().find("无法读取文件"), std::string::npos);
}

}  // namespace
}  // namespace qwt::http
