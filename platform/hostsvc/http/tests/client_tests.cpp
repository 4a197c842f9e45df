// The client against a real server on loopback: forms, JSON posts, identity headers, the
// asynchronous posts, TLS, and the failure codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <netinet/in.h>

#include "kernel/rendezvous.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/hostsvc/http/httpclient.h"
#include "platform/hostsvc/http/multipart.h"
#include "platform/hostsvc/http/register.h"
#include "platform/hostsvc/http/tests/testserver.h"

namespace qwt::http {
namespace {

namespace fs = std::filesystem;
using test::TestServer;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test.
std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line of a test uses it.
void writeAll(const std::string& file, const std::string& bytes) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A port nobody listens on: bound, never listened, closed at the end of the test.
class ClosedPort {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname tells which. Keeping
    // the socket bound stops another program from taking the port, while the lack of listen makes
    // a connection attempt be refused.
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global values belong to the whole process, so they are cleared before and after each
        // test; a token left by one test would otherwise travel in the headers of the next.
        fs::create_directories(dir_ / "Common");
        qwt::test::TestHost::start();
        values()->Clear();
    }
    void TearDown() override { values()->Clear(); }

    static ComPtr<INamedStringList> values() {
        ComPtr<INamedStringList> v;
        GetServiceFactory()->GetGlobalValues(v);
        return v;
    }
    static void setValue(const std::string& name, const std::string& value) {
        auto v = values();
        v->Delete(name);
        v->Add(name, &value, 1);
    }

    std::string folder() const { return dir_.folder(); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A new client on the test's own folder. The TLS tests write the certificate setting before
    // they call this, so the client finds it in place.
    ComPtr<THttpClient> client() { return makeCom<THttpClient>(folder()); }

    void trustCert(const std::string& relOrAbs) {
        writeAll(path("Common/Platform.ini"), "[Security]\nTrustedCertFile=" + relOrAbs + "\n");
    }

    // gtest builds a new fixture object for each test, so each test gets a folder of its own and
    // the files of one cannot be seen by another.
    const qwt::test::TempFolder dir_{"qwt_http_"};
};

// ---- forms ----------------------------------------------------------------------------------------

TEST_F(ClientTest, FormPostSendsFieldsInOrderWithDataFileAndReadsTheMultipartAnswer) {
    TestServer server;
    std::string zipped;
    // Since 7 is odd, i * 7 modulo 256 runs through all 256 byte values before it repeats. The
    // file thus holds zero bytes, line breaks and bytes above 127, which any text handling on the
    // way would spoil.
    for (int i = 0; i < 5000; ++i) zipped += static_cast<char>((i * 7) & 0xFF);
    writeAll(path("req.zip"), zipped);
    // The length is given because the literal holds zero bytes: without it the string would end
    // after the first 4 of its 13 bytes. The line "--x" inside looks like the start of a boundary
    // but is not the one announced, so it must stay part of the data.
    const std::string answerData = std::string("PK\x03\x04\0\0\r\n--x\r\n", 13) + zipped;
    server.setFormAnswer("multipart/form-data; boundary=ANS",
                         "--ANS\r\nContent-Disposition: form-data; name=\"HAS_BODY\"\r\n\r\n1\r\n"
                         "--ANS\r\nContent-Disposition: form-data; name=\"ZYXX\"\r\n\r\n成功\r\n"
                         "--ANS\r\nContent-Disposition: form-data; name=\"DATA\"; filename=\"a.zip\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\n" +
                             answerData + "\r\n--ANS--\r\n");
    auto c = client();
    c->SetServer(0, server.url("/form"), server.port(), 10, 0, 0);
    ASSERT_TRUE(c->Prepare(false));
    ComPtr<IMultiPartFormDataEncoder> form;
    ComPtr<IQXHttpResponse> answer;
    c->NewRequestForm(form);
    c->NewResponse(answer);
    form->AddField("HAS_BODY", "1");
    form->AddField("ACTION_CODE", "J001");
    ASSERT_TRUE(form->AddFile("DATA", path("req.zip")));
    // A text field added after the file shows that the parts keep the order of the calls and are
    // not sorted into fields and files.
    form->AddField("ZYXX", "摘要");

    ASSERT_TRUE(c->PostForm(form.get(), answer.get(), 0));
    EXPECT_EQ(c->GetConnectState(), HTTP_OK);
    auto seen = server.last();
    ASSERT_EQ(seen.parts.size(), 4u);
    EXPECT_EQ(seen.parts[0].name, "HAS_BODY");
    EXPECT_EQ(seen.parts[1].name, "ACTION_CODE");
    EXPECT_EQ(seen.parts[1].body, "J001");
    EXPECT_EQ(seen.parts[2].name, "DATA");
    // Only the last part of the path is sent as the file name; the folder on this machine stays
    // private.
    EXPECT_EQ(seen.parts[2].fileName, "req.zip");
    EXPECT_EQ(seen.parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(seen.parts[2].body, zipped);
    EXPECT_EQ(seen.parts[3].body, "摘要");

    std::string v;
    answer->GetFieldValue("HAS_BODY", v);
    EXPECT_EQ(v, "1");
    answer->GetFieldValue("ZYXX", v);
    EXPECT_EQ(v, "成功");
    // Comparing the saved bytes covers the whole way back: the parser, the choice of the DATA part
    // in Assign and the write to disk.
    ASSERT_TRUE(answer->SaveDataToFile(path("answer.zip")));
    EXPECT_EQ(readAll(path("answer.zip")), answerData);
}

// The file exists when AddFile checks it and is gone when the form is encoded. The post must then
// fail before anything goes out, which the server's count of 0 shows.
TEST_F(ClientTest, FormWhoseFileVanishedIsNotSent) {
    TestServer server;
    writeAll(path("req.zip"), "x");
    auto c = client();
    c->SetServer(0, server.url("/form"), server.port(), 10, 0, 0);
    ComPtr<IMultiPartFormDataEncoder> form;
    ComPtr<IQXHttpResponse> answer;
    c->NewRequestForm(form);
    c->NewResponse(answer);
    ASSERT_TRUE(form->AddFile("DATA", path("req.zip")));
    fs::remove(path("req.zip"));
    EXPECT_FALSE(c->PostForm(form.get(), answer.get(), 0));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_IO);
    EXPECT_EQ(server.count(), 0);
}

TEST_F(ClientTest, DamagedMultipartAnswerFailsThePost) {
    TestServer server;
    // The answer breaks off inside its first part, without a closing boundary. HAS_BODY was
    // already on its way, yet Assign drops the fields of a damaged answer, so the field reads as
    // empty below.
    server.setFormAnswer("multipart/form-data; boundary=ANS",
                         "--ANS\r\nContent-Disposition: form-data; name=\"HAS_BODY\"\r\n\r\n1");
    auto c = client();
    c->SetServer(0, server.url("/form"), server.port(), 10, 0, 0);
    ComPtr<IMultiPartFormDataEncoder> form;
    ComPtr<IQXHttpResponse> answer;
    c->NewRequestForm(form);
    c->NewResponse(answer);
    form->AddField("A", "1");
    EXPECT_FALSE(c->PostForm(form.get(), answer.get(), 0));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_IO);
    std::string v;
    answer->GetFieldValue("HAS_BODY", v);
    EXPECT_EQ(v, "");
}

// ---- JSON posts and headers -------------------------------------------------------------------------

TEST_F(ClientTest, PostSendsBytesAsJsonWithIdentityHeadersFromGlobalValues) {
    TestServer server;
    setValue("DJXH", "10111100000000012345");
    setValue("token", "good-token");
    setValue("nsrmc", "北京某某公司");
    setValue("VERSION", "");  // set but empty: not sent
    setValue("unrelated", "x");
    auto c = client();
    // The client information comes as lines but travels as one header, so the line break must turn
    // into "; ", as the last check shows.
    c->SetClientInfo("TaxId=06\r\nVersion=");
    // The body holds UTF-8 bytes written as escapes. The server echoes what it received, so
    // equality on both sides shows that no recoding took place.
    const std::string body = "{\"ywbw\":\"\xE4\xB8\xAD\",\"n\":1}";
    std::string answer;
    ASSERT_TRUE(c->PostData(server.url("/echo"), body, answer));
    EXPECT_EQ(answer, body);
    auto seen = server.last();
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.header("content-type"), "application/json;charset=UTF-8");
    EXPECT_EQ(seen.header("djxh"), "10111100000000012345");
    EXPECT_EQ(seen.header("token"), "good-token");
    // Text outside ASCII travels percent-encoded, so the header is decoded before it is compared.
    EXPECT_EQ(DecodeHeaderValue(seen.header("nsrmc")), "北京某某公司");
    EXPECT_EQ(seen.headerCount("version"), 0u);
    EXPECT_EQ(seen.headerCount("unrelated"), 0u);
    EXPECT_EQ(seen.header("x-client-info"), "TaxId=06; Version=");
}

// Three things are checked at once: a caller's header takes the place of the global value of the
// same name, a line break in a value cannot start a new header, and the headers that frame or
// address the request cannot be overridden.
TEST_F(ClientTest, CustomHeadersReplaceIdentityAndCannotInject) {
    TestServer server;
    setValue("token", "from-globals");
    auto c = client();
    ComPtr<ICustomerReqHeader> h;
    c->NewCustomerReqHeader(h);
    ASSERT_TRUE(h);
    // Written in capitals on purpose: it must replace the global "token" and not travel beside it,
    // hence the count of 1 further down.
    h->SetHeaderValue("TOKEN", "from-caller");
    h->SetHeaderValue("X-Note", "a\r\nX-Evil: 1");
    // A space is no token character, so this header is left out while the rest of the request goes
    // ahead.
    h->SetHeaderValue("Bad Name", "v");
    // Framing and addressing stay the client's own.
    h->SetHeaderValue("Content-Length", "1");
    h->SetHeaderValue("Transfer-Encoding", "chunked");
    h->SetHeaderValue("Host", "elsewhere.example");
    std::string answer;
    ASSERT_TRUE(c->Post(server.url("/echo"), h.get(), "{\"whole\":true}", answer, 0));
    // The whole body coming back also shows that the caller's Content-Length of 1 was not used:
    // with it the server would have read only the opening brace.
    EXPECT_EQ(answer, "{\"whole\":true}");
    auto seen = server.last();
    EXPECT_EQ(seen.header("host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(seen.headerCount("transfer-encoding"), 0u);
    EXPECT_EQ(seen.headerCount("token"), 1u);
    EXPECT_EQ(seen.header("token"), "from-caller");
    EXPECT_EQ(seen.headerCount("x-evil"), 0u);
    // The line break arrives as data inside the one value, and decoding gives back exactly what
    // the caller set.
    EXPECT_EQ(DecodeHeaderValue(seen.header("x-note")), "a\r\nX-Evil: 1");
    EXPECT_EQ(seen.headerCount("bad name"), 0u);
}

TEST_F(ClientTest, StatusOtherThan2xxFailsWithStatusCode) {
    TestServer server;
    auto c = client();
    // Filled beforehand, so the test notices if a failed post leaves the caller's string
    // untouched.
    std::string answer = "stale";
    EXPECT_FALSE(c->PostData(server.url("/status/500"), "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_STATUS);
    EXPECT_EQ(answer, "");
    std::string text;
    c->GetLastErrorText(text);
    // Only the number is looked for, so the wording of the message can change without breaking the
    // test.
    EXPECT_NE(text.find("500"), std::string::npos);
    // A redirect is an answer, never followed: the body goes to the address given, nowhere else.
    EXPECT_FALSE(c->PostData(server.url("/redirect"), "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_STATUS);
    // The last request the server saw is still the redirect itself, so no second request was made
    // to its target.
    EXPECT_EQ(server.last().path, "/redirect");
    // The next success clears the state.
    ASSERT_TRUE(c->PostData(server.url("/echo"), "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_OK);
    c->GetLastErrorText(text);
    EXPECT_EQ(text, "");
}

TEST_F(ClientTest, CompressedAnswersAreUnpackedUpToTheCapAndRefusedBeyond) {
    TestServer server;
    auto c = client();
    struct Case {
        int kib;
        bool ok;
    };
    // The second is a bomb: well under a megabyte on the wire, just past the 64 MiB cap unpacked.
    for (const Case k : {Case{1024, true}, Case{65 * 1024, false}}) {
        // Names the size in a failure message, as both cases run through the same checks.
        SCOPED_TRACE(k.kib);
        std::string answer = "stale";
        EXPECT_EQ(c->PostData(server.url("/gzip/" + std::to_string(k.kib)), "{}", answer), k.ok);
        std::string text;
        c->GetLastErrorText(text);
        if (k.ok) {
            // Shifting by 10 turns KiB into bytes: 1024 gives 1048576 zero bytes, that is 1 MiB.
            // The refused case is 65 * 1024 KiB, or 65 MiB, one above the cap.
            EXPECT_EQ(answer, std::string(static_cast<std::size_t>(k.kib) << 10, '\0'));
            EXPECT_EQ(text, "");
        } else {
            EXPECT_EQ(answer, "");
            EXPECT_EQ(c->GetConnectState(), HTTP_ERR_IO);
            EXPECT_EQ(text, "服务器应答数据解压后超过64MB，已拒绝接收。");
        }
        // The offer of gzip is checked in both cases, since without it the server would have no
        // reason to compress and the cap would not be put to the test.
        EXPECT_EQ(server.last().header("accept-encoding").find("gzip") != std::string::npos, true);
    }
}

// ---- failure codes ------------------------------------------------------------------------------------

TEST_F(ClientTest, RefusedUnsetAndForeignUrlsGiveTheirCodes) {
    ClosedPort closed;
    auto c = client();
    std::string answer;
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/echo";
    // PostData takes the full address, so it reaches the connection stage although SetServer was
    // not called.
    EXPECT_FALSE(c->PostData(url, "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_CONNECT);

    c->Connect();  // no server set yet
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_NO_SERVER);
    // A scheme the client does not speak gives the same code as a missing server. With file: this
    // matters most, as a local file must not come back as an answer.
    EXPECT_FALSE(c->PostData("ftp://127.0.0.1/x", "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_NO_SERVER);
    EXPECT_FALSE(c->PostData("file:///etc/passwd", "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_NO_SERVER);

    c->SetServer(0, "http://127.0.0.1:" + std::to_string(closed.port()), closed.port(), 5, 0, 0);
    c->Connect();
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_CONNECT);
}

// The path is one the test server has no page for. Connect asks only whether somebody answers, so
// the status does not count, and HEAD spares the transfer of a body.
TEST_F(ClientTest, ConnectTakesAnyAnswerAsReachable) {
    TestServer server;
    auto c = client();
    c->SetServer(0, server.url("/nothing-here"), server.port(), 5, 0, 0);
    c->Connect();
    EXPECT_EQ(c->GetConnectState(), HTTP_OK);
    EXPECT_EQ(server.last().method, "HEAD");
}

// The connection succeeds and then nothing comes, so the failure must come from the client's own
// time limit and be told apart from a refused connection.
TEST_F(ClientTest, StalledServerTimesOut) {
    TestServer server;
    auto c = client();
    c->SetServer(0, server.url("/"), server.port(), 1, 0, 0);
    std::string answer;
    // An empty body: two bytes sent would count as speed and hold off the stall detection a while.
    EXPECT_FALSE(c->PostData(server.url("/stall"), "", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_TIMEOUT);
}

// ---- TLS ---------------------------------------------------------------------------------------------

class TlsTest : public ClientTest {
protected:
    // The base set-up runs first. Two certificates are made: one for the server to show, the other
    // to be trusted in its place. If either fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_TRUE(test::MakeSelfSignedCert(path("server.crt"), path("server.key")));
        ASSERT_TRUE(test::MakeSelfSignedCert(path("other.crt"), path("other.key")));
    }
};

TEST_F(TlsTest, TrustedCertificateWorksInAnyLetterCaseOfTheScheme) {
    TestServer server(path("server.crt"), path("server.key"));
    trustCert("server.crt");  // relative to the program folder
    auto c = client();
    // Prepare runs here with the certificate setting already written, and must succeed before the
    // first post.
    ASSERT_TRUE(c->Prepare(false));
    std::string answer;
    ASSERT_TRUE(c->PostData(server.url("/echo"), "{\"a\":1}", answer)) << c->GetConnectState();
    EXPECT_EQ(answer, "{\"a\":1}");
    // The URL decides: upper case HTTPS still speaks TLS (the server speaks nothing else).
    const std::string upper = "HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    ASSERT_TRUE(c->PostData(upper, "{}", answer));
    // Plain HTTP to the TLS port gets no HTTP answer.
    EXPECT_FALSE(c->PostData("http://127.0.0.1:" + std::to_string(server.port()) + "/echo", "{}", answer));
}

// The switches ask for no TLS and for an old protocol, yet the https address must still lead to a
// checked certificate. The server's count of 0 shows that no request was sent before the refusal.
TEST_F(TlsTest, UntrustedCertificateIsRefusedWhateverTheSwitchesSay) {
    TestServer server(path("server.crt"), path("server.key"));
    trustCert(path("other.crt"));  // absolute path of another certificate
    auto c = client();
    c->SetUseSSL(false);
    c->SetSSLMethod(TSSLMethod::smSSLv2);
    std::string answer;
    EXPECT_FALSE(c->PostData(server.url("/echo"), "{}", answer));
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_TLS);
    EXPECT_EQ(server.count(), 0);

    // Without a setting the system's store decides, which does not know the throw-away certificate.
    fs::remove(path("Common/Platform.ini"));
    // A new client is made because the setting has changed since the first one was created.
    auto d = client();
    EXPECT_FALSE(d->PostData(server.url("/echo"), "{}", answer));
    EXPECT_EQ(d->GetConnectState(), HTTP_ERR_TLS);
}

// An address without a scheme does not say how to speak to the server, so here the switch decides,
// unlike in the tests with a full URL. The server speaks only TLS, so HTTP_OK proves that TLS was
// used.
TEST_F(TlsTest, SchemelessServerUsesTlsWhenAskedFor) {
    TestServer server(path("server.crt"), path("server.key"));
    trustCert("server.crt");
    auto c = client();
    c->SetUseSSL(true);
    c->SetServer(0, "127.0.0.1:" + std::to_string(server.port()) + "/nothing", server.port(), 5, 0, 0);
    c->Connect();
    EXPECT_EQ(c->GetConnectState(), HTTP_OK);
}

// ---- asynchronous posts -------------------------------------------------------------------------------

TEST_F(ClientTest, ManyAsynchronousPostsAllArriveOnceEach) {
    TestServer server;
    auto c = client();
    std::map<int, std::string> sent;
    std::map<int, int> tags;
    for (int i = 0; i < 40; ++i) {
        std::string body = "{\"n\":" + std::to_string(i) + "}";
        // Odd numbers go under tag 7 and even ones under tag 8, which makes 20 requests for each.
        int id = c->AsynPost(i % 2 ? 7 : 8, server.url("/echo"), body);
        ASSERT_GT(id, 0);
        // emplace reports false when the id is already there, so this line also checks that no two
        // requests share an id.
        ASSERT_TRUE(sent.emplace(id, body).second);
        tags[id] = i % 2 ? 7 : 8;
    }
    // Requests that have finished but were not fetched still count, so the number is 40 however
    // fast the server answers.
    EXPECT_EQ(c->GetAsynCount(), 40);
    std::set<int> got;
    for (int k = 0; k < 20; ++k) {  // tag 7 only
        std::string answer;
        int id = 0;
        ASSERT_TRUE(c->FetchAsynResult(7, answer, 10000, id, 0));
        // Answers may arrive in a different order from the posts, so each one is looked up by its
        // id. Together with the insert below, this catches a mix-up as well as an answer handed
        // out twice.
        EXPECT_EQ(answer, sent[id]);
        EXPECT_EQ(c->GetConnectState(), HTTP_OK);
        EXPECT_TRUE(got.insert(id).second);
    }
    for (int id : got) EXPECT_EQ(tags[id], 7);
    std::string answer;
    int id = 0;
    // With a wait of 0 the call returns at once. The requests under tag 8 are still waiting to be
    // fetched, and must not be handed out for tag 7.
    EXPECT_FALSE(c->FetchAsynResult(7, answer, 0, id, 0));
    // Tag 0 takes the answers of any tag, here the 20 left under tag 8.
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(c->FetchAsynResult(0, answer, 10000, id, 0));
    EXPECT_EQ(c->GetAsynCount(), 0);
    EXPECT_EQ(server.count(), 40);
}

TEST_F(ClientTest, EachGroupOfRequestsGetsATagOfItsOwn) {
    TestServer server;
    auto c = client();
    // Tags taken at once from several threads never meet, and none is 0 ("every request").
    std::vector<std::vector<int>> taken(4);
    std::vector<std::thread> threads;
    // Each thread writes only to its own vector and the outer one does not change its size
    // meanwhile, so the test needs no lock. Any clash found later is then the client's doing.
    for (auto& mine : taken)
        threads.emplace_back([&c, &mine] {
            for (int i = 0; i < 250; ++i) mine.push_back(c->NewAsynTag());
        });
    for (auto& t : threads) t.join();
    // The tags of all threads go into one set: 4 threads with 250 tags each must leave 1000
    // different numbers.
    std::set<int> tags;
    for (const auto& mine : taken)
        for (int tag : mine) {
            EXPECT_GT(tag, 0);
            EXPECT_TRUE(tags.insert(tag).second) << tag;
        }
    EXPECT_EQ(tags.size(), 1000u);

    // Answers come back to their own group only.
    const int first = c->NewAsynTag(), second = c->NewAsynTag();
    ASSERT_GT(c->AsynPost(first, server.url("/echo"), "{\"g\":1}"), 0);
    ASSERT_GT(c->AsynPost(second, server.url("/echo"), "{\"g\":2}"), 0);
    ASSERT_GT(c->AsynPost(first, server.url("/echo"), "{\"g\":1}"), 0);
    std::string answer;
    int id = 0;
    // The two posts of the first group carry the same body, so the check holds in whichever order
    // they finish.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(c->FetchAsynResult(first, answer, 10000, id, 0));
        EXPECT_EQ(answer, "{\"g\":1}");
    }
    EXPECT_FALSE(c->FetchAsynResult(first, answer, 0, id, 0));
    ASSERT_TRUE(c->FetchAsynResult(second, answer, 10000, id, 0));
    EXPECT_EQ(answer, "{\"g\":2}");
}

// Fetching succeeds although the request failed: true means that a request has ended, and the
// connect state tells how. A caller must look at both.
TEST_F(ClientTest, FailedAsynchronousPostEndsWithEmptyAnswerAndItsCode) {
    ClosedPort closed;
    auto c = client();
    int id = c->AsynPost(3, "http://127.0.0.1:" + std::to_string(closed.port()) + "/echo", "{}");
    ASSERT_GT(id, 0);
    std::string answer = "stale";
    int got = 0;
    ASSERT_TRUE(c->FetchAsynResult(3, answer, 10000, got, 0));
    EXPECT_EQ(got, id);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(c->GetConnectState(), HTTP_ERR_CONNECT);
    // An id of 0 means that nothing was queued, so there will be no result to fetch.
    EXPECT_EQ(c->AsynPost(3, "", "{}"), 0);  // not sent
}

TEST_F(ClientTest, CancelForgetsRunningRequestsOfTheTagOnly) {
    TestServer server;
    auto c = client();
    ASSERT_GT(c->AsynPost(5, server.url("/stall"), "{}"), 0);
    ASSERT_GT(c->AsynPost(5, server.url("/stall"), "{}"), 0);
    // Waits until both requests have reached the server. Without this the cancel might hit
    // requests not yet started, and the abort of a running transfer would go untested.
    ASSERT_TRUE(server.waitStalled(2, 10000));
    int keep = c->AsynPost(6, server.url("/echo"), "{\"keep\":1}");
    ASSERT_GT(keep, 0);
    c->CancelAsyn(5);
    // Cancelled requests leave the count at once; only the one under tag 6 remains, finished or
    // not.
    EXPECT_EQ(c->GetAsynCount(), 1);
    std::string answer;
    int id = 0;
    EXPECT_FALSE(c->FetchAsynResult(5, answer, 0, id, 0));
    ASSERT_TRUE(c->FetchAsynResult(0, answer, 10000, id, 0));
    EXPECT_EQ(id, keep);
    EXPECT_EQ(answer, "{\"keep\":1}");
    server.release();  // the aborted requests' late answers reach nobody
    // Asked once more after the release, with tag 0, so a late answer to a cancelled request would
    // show up here.
    EXPECT_FALSE(c->FetchAsynResult(0, answer, 0, id, 0));
}

// The threads of this process, as the kernel counts them.
int ThreadCount() {
    // The text after the 8 characters of "Threads:" starts with white space, which stoi skips.
    // Without such a line the result is -1.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// The open connections to a port of the loopback, as the kernel lists them (/proc/net/tcp: the
// remote address's port in hexadecimal, state 01 established).
int ConnectionsTo(int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the heading
    int n = 0;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        // The fields are split at white space, so the fourth word is the state. A remote address
        // ending in ":1F90" means port 8080.
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        // Both ends of a loopback connection are in the table, but only the client's end has the
        // server's port as its remote one, so each connection is counted once.
        if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port && state == "01")
            ++n;
    }
    return n;
}

TEST_F(ClientTest, ClientWithRequestsUnderWayGoesAwayCleanly) {
    TestServer server;
    {
        // The server's threads start with its first request: counted before the client's.
        std::string answer;
        ASSERT_TRUE(client()->PostData(server.url("/echo"), "{}", answer));
    }
    // The client above was a temporary and is gone by now, so the number covers the test and the
    // server's threads but no worker of a client.
    const int before = ThreadCount();
    {
        auto c = client();
        ASSERT_GT(c->AsynPost(1, server.url("/stall"), "{}"), 0);
        // The transfer must be under way before the block ends, or the destructor would have
        // nothing to abort.
        ASSERT_TRUE(server.waitStalled(1, 10000));
        EXPECT_GT(ThreadCount(), before) << "the transfer runs on a worker of the client's";
        EXPECT_EQ(ConnectionsTo(server.port()), 1);
    }
    // The destructor aborted the transfer without waiting for its answer (the request still waits
    // at the server), closed its connection and joined its worker (no thread of the client is left).
    EXPECT_EQ(server.stalled(), 1);
    EXPECT_EQ(ConnectionsTo(server.port()), 0);
    EXPECT_EQ(ThreadCount(), before);
    // Lets the held request go before the server itself is taken down at the end of the test.
    server.release();
}

// ---- log, registration ------------------------------------------------------------------------------

TEST_F(ClientTest, LogNamesTheExchangeButNoSecretsAndCopiesAreEnciphered) {
    // One exchange is logged with its copies kept, then one without. The log must name the address
    // and the status but not the token, whether it came from the global values or from the query
    // of the URL.
    TestServer server;
    setValue("token", "secret-token-value");
    // The copies are kept under the installation's key, which the portal's platform manager gives.
    auto platform = makeCom<hostsvc::TPlatformManager>(folder());
    GetServiceFactory()->RegisterNamedService(IPlatformManager::IID, "Default",
                                              static_cast<IPlatformManager*>(platform.get()));

    auto c = client();
    c->SetLogPath(path("logs"));
    // Turns the deletion off, so the enciphered copies stay in the folder and can be examined.
    c->SetDeleteNetFile(false);
    std::string answer;
    const std::string body = "{\"zjhm\":\"110101199001011234\"}";
    ASSERT_TRUE(c->PostData(server.url("/echo") + "?token=secret-token-value", body, answer));
    // The platform is a local object of this test, so it is taken out of the factory again and
    // later tests do not meet it.
    GetServiceFactory()->RegisterNamedService(IPlatformManager::IID, "Default", nullptr);

    const std::string log = readAll(path("logs/HttpClient.log"));
    EXPECT_NE(log.find(server.url("/echo")), std::string::npos);
    EXPECT_NE(log.find("status=200"), std::string::npos);
    EXPECT_EQ(log.find("secret-token-value"), std::string::npos);
    EXPECT_EQ(qwt::test::fileMode(path("logs/HttpClient.log")), 0600);
    EXPECT_EQ(qwt::test::fileMode(path("logs")), 0700);
    std::string own;
    // Asks for the key by its purpose and length, so the copies can be opened the way a rightful
    // reader on this installation would.
    ASSERT_TRUE(platform->GetInstallationKey(keypurpose::kLocalFiles, 32, own));
    int copies = 0;
    for (const auto& e : fs::directory_iterator(path("logs"))) {
        if (e.path().filename() == "HttpClient.log") continue;
        ++copies;
        const std::string sealed = readAll(e.path().string());
        // The number from the request body must not be readable in the file. Opening it with the
        // installation's key shows that the content is enciphered and not merely broken.
        EXPECT_EQ(sealed.find("110101199001011234"), std::string::npos);
        EXPECT_EQ(qwt::test::fileMode(e.path()), 0600);
        std::string plain;
        EXPECT_TRUE(DecryptBytes(sealed, own, plain)) << e.path();
        EXPECT_FALSE(DecryptBytes(sealed, "mork7319", plain)) << "not under the shipped file key";
    }
    // The single post leaves two copies beside the log. The count also keeps the loop from passing
    // on a folder without any.
    EXPECT_EQ(copies, 2);

    // Deleting the transfer files (the default): the log line only.
    auto d = client();
    d->SetLogPath(path("logs2"));
    ASSERT_TRUE(d->PostData(server.url("/echo"), body, answer));
    int files = 0;
    // A regular file adds 1 and anything else 0, so a total of 1 leaves room for the log alone.
    for (const auto& e : fs::directory_iterator(path("logs2"))) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Covers both ways to a client: the name "Default" gives the same object each time, while creation
// by the string form of the GUID gives a new one.
TEST_F(ClientTest, RegistrationGivesSharedDefaultAndNewPrivateInstances) {
    auto f = GetServiceFactory();
    RegisterHttpClient(f.get(), folder());
    ComPtr<IInterface> shared1, shared2, own1, own2;
    f->GetNamedService(IHttpClient::IID, "Default", shared1);
    f->GetNamedService(IHttpClient::IID, "Default", shared2);
    ASSERT_TRUE(shared1);
    EXPECT_EQ(shared1.get(), shared2.get());
    // Succeeds only if the class reached the service library's registry, so this also checks the
    // look-up of the loaded library in RegisterHttpClient.
    ASSERT_TRUE(f->CreateService(IHttpClient::IID.toString(), IHttpClient::IID, own1));
    ASSERT_TRUE(f->CreateService(IHttpClient::IID.toString(), IHttpClient::IID, own2));
    ASSERT_TRUE(own1.as<IHttpClient>());
    EXPECT_NE(own1.get(), own2.get());
    // A private client must not be the shared one either, or settings made on it would reach the
    // other users of "Default".
    EXPECT_NE(own1.get(), shared1.get());
}

}  // namespace
}  // namespace qwt::http
