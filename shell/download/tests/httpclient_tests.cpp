#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/hostsvc/http/tests/testserver.h"
#include "shell/download/httpclient.h"
#include "shell/download/tests/fileserver.h"
#include "shell/download/tests/testfolder.h"

namespace qwt::shell::download {
namespace {

using test::Exists;
using test::FileServer;
using test::Pattern;
using test::ReadAll;
using test::ServedFile;
using test::TempFolder;

// What the handler saw of one download.
struct Reports {
    std::vector<std::uint8_t> kinds;
    THttpDownloadInfo last;
    int cancelAtProgress = -1;  // cancel in that progress report (0 = the first)
    int progressSeen = 0;
    DownloadHandler handler() {
        return [this](const THttpDownloadInfo& info, bool& cancel) {
            kinds.push_back(info.kind);
            last = info;
            if (info.kind == kDownloadProgress && progressSeen++ == cancelAtProgress) cancel = true;
        };
    }
};

ComPtr<IHttpClient> ResumingClient() {
    auto client = DefaultHttpClient()->Clone();
    client->SetResumeCheck(true);
    client->SetTimeOut(10000);
    return client;
}

TEST(DownloadTextsTest, SizeTimeAndAddressTexts) {
    struct SizeCase { std::int64_t bytes; const char* text; };
    for (const SizeCase& c : {SizeCase{-1, "--"}, {0, "0.00B"}, {1024, "1024.00B"}, {1025, "1.00KB"},
                              {1536 * 1024, "1.50MB"}, {3LL * 1024 * 1024 * 1024, "3.00GB"}})
        EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
    struct TimeCase { std::int64_t ms; const char* text; };
    for (const TimeCase& c : {TimeCase{-5, "--:--:--"}, {3661000, "01:01:01"}, {59000, "00:00:59"},
                              {90061000, "1天 "}, {86400000LL * 1000, "大于999天..."}})
        EXPECT_EQ(FormatTimeText(c.ms), c.text) << c.ms;
    EXPECT_EQ(EncodeUrl("http://h/下载/a b.zip?x=1"), "http://h/%e4%b8%8b%e8%bd%bd/a b.zip?x=1");
}

TEST(DownloadClientTest, CrackUrlSplitsAddresses) {
    auto client = NewHttpClient();
    TURLParts p;
    ASSERT_TRUE(client->CrackUrl("https://u:pw@example.org:8443/dir/file.zip?a=1#frag", p));
    EXPECT_EQ(p.scheme, kSchemeHttps);
    EXPECT_EQ(p.host, "example.org");
    EXPECT_EQ(p.port, 8443);
    EXPECT_EQ(p.user, "u");
    EXPECT_EQ(p.password, "pw");
    EXPECT_EQ(p.path, "/dir/file.zip");
    EXPECT_EQ(p.extra, "?a=1#frag");
    ASSERT_TRUE(client->CrackUrl("http://example.org", p));
    EXPECT_EQ(p.port, 80);
    EXPECT_EQ(p.path, "/");
    ASSERT_TRUE(client->CrackUrl("ftp://example.org/x", p));
    EXPECT_EQ(p.scheme, 0);
    EXPECT_FALSE(client->CrackUrl("not an address", p));
    EXPECT_TRUE(p.host.empty());
    EXPECT_FALSE(client->CrackUrl("http://example.org/" + std::string(3000, 'a'), p));
}

TEST(DownloadClientTest, RefusedAddressesAndTargets) {
    const TempFolder dir("qwt_download_");
    auto client = NewHttpClient();
    Reports reports;
    struct Case { std::string url, target, error; };
    for (const Case& c : {Case{"http://127.0.0.1:1/x", "", "下载保存路径为空！"},
                          Case{"", dir / "a", "URL地址为空！"},
                          Case{"ftp://127.0.0.1/x", dir / "a", "URL类型不是HTTP/HTTPS！"},
                          Case{"::", dir / "a", "解析URL失败！"}}) {
        EXPECT_EQ(client->Download(c.url, c.target, reports.handler(), 0, nullptr), kDownloadFailed);
        EXPECT_EQ(client->GetLastError(), c.error);
        EXPECT_EQ(reports.last.kind, kDownloadError);
        EXPECT_EQ(reports.last.message, c.error);
    }
}

TEST(DownloadClientTest, FreshDownloadThenAlreadyCurrent) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    const std::string body = Pattern(300000);
    server.serve("/pkg.zip", {body});
    auto client = ResumingClient();
    Reports first;
    const std::string target = dir / "pkg.zip";

    ASSERT_EQ(client->Download(server.url("/pkg.zip"), target, first.handler(), 7, nullptr), kDownloadOk)
        << client->GetLastError();
    EXPECT_EQ(ReadAll(target), body);
    EXPECT_FALSE(Exists(target + ".tmp"));
    EXPECT_FALSE(Exists(target + ".sdc"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1700000000);  // the server's date, so the next run can compare
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_FALSE(first.kinds.empty());
    EXPECT_EQ(first.kinds.front(), kDownloadStart);
    EXPECT_EQ(first.kinds.back(), kDownloadEnd);
    EXPECT_EQ(first.last.done, 300000);
    EXPECT_EQ(first.last.total, 300000);
    EXPECT_EQ(first.last.tag, 7);
    EXPECT_EQ(first.last.resultSoFar, kDownloadOk);
    EXPECT_EQ(first.last.alreadyCurrent, 0);

    Reports second;
    ASSERT_EQ(client->Download(server.url("/pkg.zip"), target, second.handler(), 0, nullptr), kDownloadOk);
    EXPECT_EQ(second.last.alreadyCurrent, 1);
    EXPECT_EQ(server.count("GET"), 1);  // the second run stopped after its HEAD
    EXPECT_EQ(server.count("HEAD"), 2);

    // A changed file on the server (another date) is fetched again.
    server.serve("/pkg.zip", {body, 1700000500});
    ASSERT_EQ(client->Download(server.url("/pkg.zip"), target, nullptr, 0, nullptr), kDownloadOk);
    EXPECT_EQ(server.count("GET"), 2);
}

TEST(DownloadClientTest, ResumesWithRangeFromTheSavedState) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    const std::string body = Pattern(50000);
    server.serve("/pkg.zip", {body});
    const std::string target = dir / "pkg.zip";
    // An interrupted run left 20000 bytes and its state; the last piece may be damaged.
    test::WriteAll(target + ".tmp", body.substr(0, 19000) + std::string(1000, '#'));
    test::WriteAll(target + ".sdc",
                   "[server]\nContentLen=50000\nLastModified=2023-11-14 22:13:20\n[download]\ndownloadedSize=20000\n");
    auto client = ResumingClient();
    client->SetBufferSize(4096);

    ASSERT_EQ(client->Download(server.url("/pkg.zip"), target, nullptr, 0, nullptr), kDownloadOk)
        << client->GetLastError();
    EXPECT_EQ(ReadAll(target), body);
    std::vector<test::SeenRequest> seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].range, "bytes=15904-");  // 20000 less one buffer, fetched again
}

TEST(DownloadClientTest, StaleStateStartsOver) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    const std::string body = Pattern(10000);
    server.serve("/pkg.zip", {body});
    const std::string target = dir / "pkg.zip";
    test::WriteAll(target + ".tmp", std::string(5000, '#'));
    test::WriteAll(target + ".sdc", "[server]\nContentLen=9999\n[download]\ndownloadedSize=5000\n");
    auto client = ResumingClient();
    ASSERT_EQ(client->Download(server.url("/pkg.zip"), target, nullptr, 0, nullptr), kDownloadOk);
    EXPECT_EQ(ReadAll(target), body);
    EXPECT_EQ(server.seen().back().range, "");
}

TEST(DownloadClientTest, ServerIgnoringTheRangeLeavesNothing) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    const std::string body = Pattern(50000);
    ServedFile file{body};
    file.ignoreRange = true;
    server.serve("/pkg.zip", file);
    const std::string target = dir / "pkg.zip";
    test::WriteAll(target + ".tmp", body.substr(0, 30000));
    test::WriteAll(target + ".sdc",
                   "[server]\nContentLen=50000\nLastModified=2023-11-14 22:13:20\n[download]\ndownloadedSize=30000\n");
    auto client = ResumingClient();
    client->SetBufferSize(1024);
    EXPECT_EQ(client->Download(server.url("/pkg.zip"), target, nullptr, 0, nullptr), kDownloadFailed);
    EXPECT_EQ(client->GetLastError(), "下载文件大于服务器上记录的大小，请重试!");
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(target + ".tmp"));
    EXPECT_FALSE(Exists(target + ".sdc"));
}

TEST(DownloadClientTest, ShortFileIsRepeatedOnceThenRefused) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    ServedFile file{Pattern(4000)};
    file.headLength = 5000;  // the server announces more than it sends
    server.serve("/pkg.zip", file);
    const std::string target = dir / "pkg.zip";
    // Resuming, the size is the one the HEAD request announced.
    test::WriteAll(target + ".tmp", Pattern(1000));
    test::WriteAll(target + ".sdc",
                   "[server]\nContentLen=5000\nLastModified=2023-11-14 22:13:20\n[download]\ndownloadedSize=1000\n");
    auto client = ResumingClient();
    client->SetBufferSize(1024);
    EXPECT_EQ(client->Download(server.url("/pkg.zip"), target, nullptr, 0, nullptr), kDownloadFailed);
    EXPECT_EQ(client->GetLastError(), "下载文件小于服务器上记录的大小，请重试!");
    EXPECT_EQ(server.count("GET"), 2);
    EXPECT_FALSE(Exists(target));
}

TEST(DownloadClientTest, CancelInTheFirstProgressReportKeepsThePartForResuming) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    server.serve("/pkg.zip", {Pattern(100000)});
    const std::string target = dir / "pkg.zip";
    auto client = ResumingClient();
    Reports reports;
    reports.cancelAtProgress = 0;
    EXPECT_EQ(client->Download(server.url("/pkg.zip"), target, reports.handler(), 0, nullptr), kDownloadCancelled);
    EXPECT_FALSE(Exists(target));
    EXPECT_TRUE(Exists(target + ".tmp"));
    EXPECT_TRUE(Exists(target + ".sdc"));
    EXPECT_EQ(reports.last.kind, kDownloadEnd);
    EXPECT_EQ(reports.last.resultSoFar, kDownloadCancelled);
}

TEST(DownloadClientTest, SizeCapHoldsWithAndWithoutAnnouncedSize) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    server.serve("/big.zip", {Pattern(20000)});
    ServedFile chunked{Pattern(20000)};
    chunked.chunked = true;
    server.serve("/chunked.zip", chunked);
    for (bool resume : {true, false}) {
        for (const char* path : {"/big.zip", "/chunked.zip"}) {
            auto client = NewHttpClient();
            client->SetResumeCheck(resume);
            client->SetMaxDownloadSize(10000);
            const std::string target = dir / (std::string("x") + (resume ? "r" : "n") + (path + 1));
            EXPECT_EQ(client->Download(server.url(path), target, nullptr, 0, nullptr), kDownloadFailed) << path;
            EXPECT_EQ(client->GetLastError(), "超过下载文件大小限制！") << path << resume;
            EXPECT_FALSE(Exists(target)) << path;
        }
    }
}

TEST(DownloadClientTest, WithoutAnnouncedSizeWhateverArrivesIsTheFile) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    ServedFile chunked{Pattern(70000)};
    chunked.chunked = true;
    server.serve("/c.bin", chunked);
    const std::string target = dir / "c.bin";
    auto client = ResumingClient();
    ASSERT_EQ(client->Download(server.url("/c.bin"), target, nullptr, 0, nullptr), kDownloadOk)
        << client->GetLastError();
    EXPECT_EQ(ReadAll(target), Pattern(70000));
    EXPECT_FALSE(Exists(target + ".sdc"));
}

TEST(DownloadClientTest, MissingFileFails) {
    FileServer server;
    const TempFolder dir("qwt_download_");
    for (bool resume : {true, false}) {
        auto client = NewHttpClient();
        client->SetResumeCheck(resume);
        EXPECT_EQ(client->Download(server.url("/none.zip"), dir / "n.zip", nullptr, 0, nullptr), kDownloadFailed);
        EXPECT_NE(client->GetLastError().find("404"), std::string::npos) << client->GetLastError();
        EXPECT_FALSE(Exists(dir / "n.zip"));
    }
}

TEST(DownloadClientTest, PlainRequests) {
    FileServer server;
    server.serve("/text", {"hello"});
    auto client = NewHttpClient();
    std::string response;
    HttpResponseInfo info;
    ASSERT_TRUE(client->Get(server.url("/text"), nullptr, response, &info));
    EXPECT_EQ(response, "hello");
    EXPECT_EQ(info.date, 1700000000);
    EXPECT_NE(info.headers.find("Last-Modified"), std::string::npos);
    ASSERT_TRUE(client->Post(server.url("/echo"), nullptr, response, "ping", nullptr));
    EXPECT_EQ(response, "echo:ping");
    ASSERT_TRUE(client->Request("POST", server.url("/echo"), response, "", nullptr, nullptr));
    EXPECT_EQ(response, "echo:");
    EXPECT_TRUE(client->Head(server.url("/text"), nullptr));
    EXPECT_FALSE(client->Get(server.url("/nothing"), nullptr, response, nullptr));
    EXPECT_TRUE(response.empty());
    EXPECT_NE(client->GetLastError().find("[404]"), std::string::npos);
    client->SetMaxDownloadSize(3);
    EXPECT_FALSE(client->Get(server.url("/text"), nullptr, response, nullptr));
    EXPECT_EQ(client->GetLastError(), "超过下载文件大小限制！");
}

TEST(DownloadClientTest, UntrustedCertificateIsRefused) {
    const TempFolder dir("qwt_download_");
    ASSERT_TRUE(http::test::MakeSelfSignedCert(dir / "cert.pem", dir / "key.pem"));
    http::test::TestServer tls(dir / "cert.pem", dir / "key.pem");
    auto client = NewHttpClient();
    client->SetAccessType(kAccessDirect);
    std::string response;
    EXPECT_FALSE(client->Post(tls.url("/echo"), nullptr, response, "ping", nullptr));
    EXPECT_NE(client->GetLastError().find("发送请求失败:"), std::string::npos);
    EXPECT_EQ(tls.count(), 0);  // nothing reached the server's handler
    client->SetResumeCheck(true);
    EXPECT_EQ(client->Download(tls.url("/echo"), dir / "x.bin", nullptr, 0, nullptr), kDownloadFailed);
    EXPECT_EQ(client->GetLastError().rfind("获取下载包信息失败:", 0), 0u) << client->GetLastError();
    EXPECT_FALSE(Exists(dir / "x.bin"));
}

TEST(DownloadClientTest, CloneCopiesSettingsAndResetRestoresDefaults) {
    auto client = NewHttpClient();
    client->SetAccessType(kAccessProxy);
    client->SetProxyServer("HTTP=p:1");
    client->SetTimeOut(5);
    client->SetResumeCheck(true);
    auto copy = client->Clone();
    EXPECT_EQ(copy->GetAccessType(), kAccessProxy);
    EXPECT_EQ(copy->GetProxyServer(), "HTTP=p:1");
    EXPECT_EQ(copy->GetTimeOut(), 5);
    EXPECT_TRUE(copy->GetResumeCheck());
    copy->ResetDefaults();
    EXPECT_EQ(copy->GetAccessType(), kAccessSystem);
    EXPECT_EQ(copy->GetTimeOut(), kDefaultTimeOut);
    EXPECT_EQ(copy->GetMaxDownloadSize(), kDefaultMaxDownloadSize);
    EXPECT_EQ(copy->GetBufferSize(), kDefaultBufferSize);
    EXPECT_EQ(client->GetProxyServer(), "HTTP=p:1");  // the original keeps its own
    EXPECT_EQ(client->StateFileName("/a/b"), "/a/b.sdc");
    EXPECT_EQ(client->TempFileName("/a/b"), "/a/b.tmp");
}

}  // namespace
}  // namespace qwt::shell::download
