/*
 * Tests the download manager against a loopback server and proxy files written for each case.
 * ManagerFixture gives every test its own folder, server and installation secret, so neither the
 * machine's proxy file nor its real keys take part. The proxy tests write a file, let the manager
 * build a client and look at what the client was given, or at what became of the file. The
 * download tests hand over a JSON set, run DownLoadFiles and compare the resulting app list, the
 * files on disk and the requests the server saw.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "kernel/rtl/cipher.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "platform/win/ini.h"
#include "shell/download/downloadmgr.h"
#include "shell/download/tests/fileserver.h"
#include "shell/download/tests/testfolder.h"

namespace qwt::shell::download {
namespace {

using test::Exists;
using test::FileServer;
using test::ReadAll;
using test::TempFolder;

// The keys of an installation whose secret is given.
class InstallationOf : public ComObject<IInstallationKeys> {
public:
    explicit InstallationOf(std::string secret) : secret_(std::move(secret)) {}
    bool GetInstallationKey(const std::string& purpose, std::int32_t bytes, std::string& out) override {
        // The key depends on the secret and the purpose alone, so two objects with the same secret
        // agree, and different secrets stand for different installations.
        out = DeriveInstallationKey(secret_, purpose, static_cast<std::size_t>(bytes));
        return true;
    }
    std::string proxyKey() {
        std::string key;
        // The result can be ignored because this implementation answers true in each case. Purpose
        // and length must match what the manager asks for, or values sealed by the tests would not
        // open there.
        GetInstallationKey(keypurpose::kProxyPassword, 32, key);
        return key;
    }

private:
    std::string secret_;
};

// A manager that never reads the machine's own proxy file, with an installation of its own.
struct ManagerFixture : ::testing::Test {
    // Declared first and therefore destroyed last, after the server and the manager that work with
    // paths inside it.
    const TempFolder dir{"qwt_download_"};
    // Its constructor also clears the proxy variables, so the environment names no proxy unless a
    // test sets one.
    FileServer server;
    TDownLoadAppMgr mgr;
    ComPtr<InstallationOf> here = makeCom<InstallationOf>(std::string(32, 'h'));
    ManagerFixture() {
        // A path that does not exist, which means no proxy settings until a test names a file of
        // its own.
        mgr.SetProxyFile(dir / "none/proxy.ini");
        mgr.SetDownloadPath(dir / "downloads");
        // The manager gets the same key object that the tests keep in here, so both sides seal and
        // open with one secret.
        mgr.SetInstallationKeys(ComPtr<IInstallationKeys>(static_cast<IInstallationKeys*>(here.get())));
    }
    JsonNode setOf(const std::string& json) { return JsonNode::Make(Json::parse(json)); }
    std::string sealedHere(const std::string& plain) {
        std::string sealed;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns a string.
        EXPECT_TRUE(EncodeSecret(plain, here->proxyKey(), sealed));
        return sealed;
    }
    // The password the download client is given for a proxy file.
    std::string passwordOf(const std::string& file) {
        // A new client is created after the file is set, so each call goes through reading the
        // proxy file again.
        mgr.SetProxyFile(file);
        return mgr.CreateDownloadClient()->GetProxyPassword();
    }
};

// A password as the portal framework stored it before: hexadecimal of AES-128-ECB with PKCS #7
// pad bytes under the shipped proxy file key.
std::string formerForm(const std::string& plain) {
    std::string padded = plain, key = DefaultSecuritySettings().proxyFileKey, out;
    // Padding fills up to a multiple of 16 and adds a whole block when the length already fits: 10
    // bytes gain 6, while 16 bytes become 32, which is 64 hexadecimal digits.
    Pkcs7Pad(padded);
    // AES-128 takes exactly 16 key bytes, so a longer key is cut and a shorter one is filled with
    // zero bytes.
    key.resize(16, '\0');
    EXPECT_TRUE(AesEcb(padded, key, true, out));
    return HexUpper(out);
}

std::string proxyFileWith(const std::string& password) {
    // The leading comment, the CRLF line ends and the second section are there to be compared:
    // storing a password must change its value and nothing around it.
    return "; kept as it is\r\n[PortalNetWork]\r\nProxyEnable=1\r\nProxyServer=proxy.lan\r\nProxyPort=8080\r\n"
           "ProxyUser=me\r\nProxyPassword=" +
           password + "\r\n[Other]\r\nKey=value\r\n";
}

TEST_F(ManagerFixture, AProxyPasswordOfTheFormerFormIsStoredAgainUnderTheInstallationsKey) {
    const std::string file = dir / "proxy.ini";
    // The first password holds the separators of the settings text, the second fills one cipher
    // block exactly, and the third is multi-byte text.
    for (const std::string& plain : {std::string("pa;ss=word"), std::string(16, 'x'), std::string("代理口令")}) {
        SCOPED_TRACE(plain);
        const std::string former = formerForm(plain);
        test::WriteAll(file, proxyFileWith(former));
        EXPECT_EQ(passwordOf(file), plain);

        // Stored again under this installation's key, the rest of the file as it was.
        const std::string stored = win::ReadIniString(file, kProxySection, "ProxyPassword", "");
        ASSERT_NE(stored, former);
        std::string opened;
        ASSERT_TRUE(DecodeSecret(stored, here->proxyKey(), opened));
        EXPECT_EQ(opened, plain);
        // The expected file is built again with the new value, so a changed line end, comment or
        // section would show.
        EXPECT_EQ(ReadAll(file), proxyFileWith(stored));
        EXPECT_EQ(qwt::test::fileMode(file), 0600);

        // Read again: the same password, the file untouched.
        EXPECT_EQ(passwordOf(file), plain);
        EXPECT_EQ(ReadAll(file), proxyFileWith(stored));
    }
}

TEST_F(ManagerFixture, AProxyPasswordNotOfThisInstallationGivesNoneAndStaysAsItIs) {
    std::string elsewhere;
    ASSERT_TRUE(EncodeSecret("代理口令", makeCom<InstallationOf>(std::string(32, 'e'))->proxyKey(), elsewhere));
    std::string wrongKeyFormer;
    {
        // The same steps as formerForm but under a key of sixteen 'k' bytes, so the value is well
        // formed and still does not belong here.
        std::string padded = "代理口令", out;
        Pkcs7Pad(padded);
        ASSERT_TRUE(AesEcb(padded, std::string(16, 'k'), true, out));
        wrongKeyFormer = HexUpper(out);
    }
    struct Case { const char* what; std::string stored; };
    // The last case is valid hexadecimal, but ABCD stands for two bytes and a cipher block needs
    // 16.
    for (const Case& c : {Case{"another installation's", elsewhere}, Case{"the former form under another key", wrongKeyFormer},
                          Case{"no hexadecimal", "not hex"}, Case{"no whole block", "ABCD"}}) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "proxy.ini";
        test::WriteAll(file, proxyFileWith(c.stored));
        EXPECT_EQ(passwordOf(file), "");
        // A value that cannot be opened is left in the file, so it is not lost to an installation
        // that holds the right key.
        EXPECT_EQ(ReadAll(file), proxyFileWith(c.stored));
    }
}

TEST_F(ManagerFixture, WithoutProxySettingsTheClientKeepsTheSystemSettings) {
    // The names are all present with empty values, so the text keeps its shape even when there is
    // nothing to report.
    EXPECT_EQ(mgr.BuildProxyParams(), "ProxyEnable=;ProxyServer=;ProxyPort=;ProxyUser=;ProxyPassword=;ProxyMode=;");
    auto client = mgr.CreateDownloadClient();
    EXPECT_EQ(client->GetAccessType(), kAccessSystem);
    EXPECT_TRUE(client->GetResumeCheck());
    EXPECT_EQ(client->GetTimeOut(), 25000);
    EXPECT_EQ(client->GetBufferSize(), 0x20000);
}

TEST_F(ManagerFixture, ProxyFileSettingsReachTheClient) {
    struct Case { const char* mode; const char* port; const char* proxy; };
    // Modes 1 and 2 both lead to a SOCKS address and 0 to HTTP. A port that is no number falls
    // back to 80, as "abc" shows.
    for (const Case& c : {Case{"2", "1080", "SOCKS=proxy.lan:1080"}, Case{"1", "1080", "SOCKS=proxy.lan:1080"},
                          Case{"0", "8080", "HTTP=proxy.lan:8080"}, Case{"0", "abc", "HTTP=proxy.lan:80"}}) {
        const std::string file = dir / "proxy.ini";
        test::WriteAll(file, std::string("[PortalNetWork]\nProxyEnable=1\nProxyServer=proxy.lan\nProxyPort=") + c.port +
                                 "\nProxyUser=me\nProxyMode=" + c.mode +
                                 "\nProxyPassword=" + sealedHere("pa;ss=word") + "\n");
        mgr.SetProxyFile(file);
        auto client = mgr.CreateDownloadClient();
        EXPECT_EQ(client->GetAccessType(), kAccessProxy) << c.mode;
        EXPECT_EQ(client->GetProxyServer(), c.proxy);
        EXPECT_EQ(client->GetProxyUser(), "me");
        // The password must arrive whole although ';' and '=' separate the fields in the parameter
        // text.
        EXPECT_EQ(client->GetProxyPassword(), "pa;ss=word");
    }
    // Switched off in the file and nothing in the environment: the system's settings.
    test::WriteAll(dir / "off.ini", "[PortalNetWork]\nProxyEnable=0\nProxyServer=proxy.lan\n");
    mgr.SetProxyFile(dir / "off.ini");
    // ProxyEnable=0 outweighs the server name that is still in the file.
    EXPECT_EQ(mgr.CreateDownloadClient()->GetAccessType(), kAccessSystem);
    // Switched off in the file, but the environment names one.
    ::setenv("https_proxy", "envproxy:3128", 1);
    std::string params = mgr.BuildProxyParams();
    // Cleared as soon as the text is built, so the variable does not reach the tests that run
    // later in this process.
    test::ClearProxyEnvironment();
    EXPECT_EQ(shell::GetParamValue(params, "ProxyEnable"), "1");
    // The variable's value is split at the colon into server and port, and ProxyEnable turns to 1
    // despite the 0 in the file.
    EXPECT_EQ(shell::GetParamValue(params, "ProxyServer"), "envproxy");
    EXPECT_EQ(shell::GetParamValue(params, "ProxyPort"), "3128");
}

TEST_F(ManagerFixture, DownloadsEveryNeededPackageInOrder) {
    server.serve("/a/one.zip", {"first package"});
    server.serve("/b/two.zip", {"second package"});
    std::vector<std::string> notes;
    // The lock lets the handler be called from a thread other than the test's. The reads below
    // come after DownLoadFiles has returned.
    std::mutex notesLock;
    mgr.SetOnDownloadNotify([&](const THttpDownloadInfo& info, bool&) {
        std::lock_guard<std::mutex> guard(notesLock);
        notes.push_back(info.tagText);
    });
    int pumped = 0;
    mgr.SetMessagePump([&] { ++pumped; });
    // Each raw string is closed just before an address and opened again after it, because the
    // server's port is not known until it runs.
    mgr.SetDownLoadAppUrls(setOf(R"({"appUrls":[
        {"id":"One","url":")" + server.url("/a/one.zip") + R"(","desc":"第一","md5":"m1","userData":[{"x":1}]},
        {"id":"Two","url":")" + server.url("/b/two.zip") + R"(","desc":"第二","setupPath":"sp"}]})"));
    EXPECT_EQ(mgr.GetRealNeedDownloadCount(), 2);
    ASSERT_EQ(mgr.DownLoadFiles(), 0) << mgr.LastError();
    ASSERT_EQ(mgr.Apps().Count(), 2);
    const TDownloadApp& one = mgr.Apps().Item(0);
    EXPECT_EQ(one.Id, "One");
    // The name comes from the last part of the address, so /a/one.zip is stored as
    // downloads/one.zip and its folder is dropped.
    EXPECT_EQ(one.FileName, dir / "downloads/one.zip");
    EXPECT_EQ(ReadAll(one.FileName), "first package");
    EXPECT_EQ(one.Md5, "m1");
    EXPECT_EQ(one.UserData->Count(), 1);
    EXPECT_EQ(mgr.Apps().Item(1).SetupPath, "sp");
    EXPECT_EQ(mgr.Apps().Item(1).Index, 1);
    // How often the pump runs depends on timing, so the test asks for one call and no more.
    EXPECT_GE(pumped, 1);
    ASSERT_FALSE(notes.empty());
    // The last note belongs to the second package, which shows that the packages were taken in the
    // order of the set.
    EXPECT_EQ(shell::GetParamValue(notes.back(), "Url"), server.url("/b/two.zip"));
    EXPECT_EQ(shell::GetParamValue(notes.back(), "Desc"), "第二");
}

TEST_F(ManagerFixture, AFailedPackageStopsTheRun) {
    server.serve("/one.zip", {"1"});
    server.serve("/three.zip", {"3"});
    mgr.SetDownLoadAppUrls(setOf(R"({"appUrls":[
        {"id":"One","url":")" + server.url("/one.zip") + R"("},
        {"id":"Two","url":")" + server.url("/missing.zip") + R"("},
        {"id":"Three","url":")" + server.url("/three.zip") + R"("}]})"));
    // Nothing is served under /missing.zip, so the server answers 404 and the second package
    // fails.
    EXPECT_EQ(mgr.DownLoadFiles(), -1);
    EXPECT_EQ(mgr.LastError(), "DownloadFile [" + server.url("/missing.zip") + "] Fail!");
    // The package finished before the failure stays in the list; the failed one is not added.
    ASSERT_EQ(mgr.Apps().Count(), 1);
    EXPECT_EQ(mgr.Apps().Item(0).Id, "One");
    // The server's own record proves that the third address was not even asked for.
    for (const auto& seen : server.seen()) EXPECT_NE(seen.path, "/three.zip");
}

TEST_F(ManagerFixture, EmptySetsAndUnusableAddresses) {
    TDownLoadAppMgr fresh;
    // Having no set at all gives -999, unlike a set without packages, which counts 0 and succeeds.
    EXPECT_EQ(fresh.GetRealNeedDownloadCount(), -999);
    EXPECT_EQ(fresh.DownLoadFiles(), -1);

    // A missing appUrls and an empty one mean the same: nothing to do.
    for (const char* set : {R"({"Version":"1"})", R"({"appUrls":[]})"}) {
        mgr.SetDownLoadAppUrls(setOf(set));
        EXPECT_EQ(mgr.GetRealNeedDownloadCount(), 0) << set;
        EXPECT_EQ(mgr.DownLoadFiles(), 0) << set;
        EXPECT_EQ(mgr.Apps().Count(), 0) << set;
    }
    EXPECT_FALSE(mgr.DownloadFile(server.url("/folder/")));  // no file name
    // There is no host here and no path to take a name from.
    EXPECT_FALSE(mgr.DownloadFile("http://"));
    // A name from the address never climbs out of the download folder.
    EXPECT_FALSE(mgr.DownloadFile(server.url("/x/..")));
}

TEST_F(ManagerFixture, QueryHandlerCanDeclareAPackagePresent) {
    server.serve("/b.zip", {"b"});
    test::WriteAll(dir / "pre/a.zip", "already here");
    // The handler answers in two ways: Found with a PreFilename supplies the file, while need =
    // false drops the package.
    mgr.SetOnDownloadQuery([&](TAppInfo& info, bool& need) {
        if (info.Id == "A") {
            info.Found = true;
            info.PreFilename = dir / "pre/a.zip";
        }
        if (info.Id == "Skip") need = false;
    });
    // Nothing is served at the port 1 addresses, so a run that tried to fetch Skip or A would fail
    // instead of returning 0.
    mgr.SetDownLoadAppUrls(setOf(R"({"appUrls":[
        {"id":"Skip","url":"http://127.0.0.1:1/never.zip"},
        {"id":"B","url":")" + server.url("/b.zip") + R"("},
        {"id":"A","url":"http://127.0.0.1:1/never.zip","preFilename":"a.zip"}]})"));
    // Of three entries Skip is not needed and A is already there, which leaves B. The handler's
    // answers thus count before the download starts.
    EXPECT_EQ(mgr.GetRealNeedDownloadCount(), 1);
    ASSERT_EQ(mgr.DownLoadFiles(), 0) << mgr.LastError();
    ASSERT_EQ(mgr.Apps().Count(), 2);
    EXPECT_EQ(mgr.Apps().Item(0).Id, "B");  // sorted by their places in the set
    // Index is the place in the original set, so B keeps 1 although Skip, at 0, is absent from the
    // list.
    EXPECT_EQ(mgr.Apps().Item(0).Index, 1);
    EXPECT_EQ(mgr.Apps().Item(1).Id, "A");
    // The file found beforehand is used where it lies and is not copied into the download folder.
    EXPECT_EQ(mgr.Apps().Item(1).FileName, dir / "pre/a.zip");
}

TEST_F(ManagerFixture, CancelFromTheNotifyHandlerFailsTheDownload) {
    // 200000 bytes exceed the client's buffer of 0x20000, which is 131072, so the body does not
    // fit into one buffer.
    server.serve("/c.zip", {test::Pattern(200000)});
    mgr.SetOnDownloadNotify([](const THttpDownloadInfo& info, bool& cancel) {
        // Cancelling waits for a progress note, so the transfer is under way when it is stopped.
        if (info.kind == kDownloadProgress) cancel = true;
    });
    mgr.SetDownLoadAppUrls(setOf(R"({"appUrls":[{"id":"C","url":")" + server.url("/c.zip") + R"("}]})"));
    EXPECT_EQ(mgr.DownLoadFiles(), -1);
    EXPECT_EQ(mgr.Apps().Count(), 0);
    // After a cancel no partial file may stand under the final name, where it could pass for a
    // finished package.
    EXPECT_FALSE(Exists(dir / "downloads/c.zip"));
}

}  // namespace
}  // namespace qwt::shell::download
