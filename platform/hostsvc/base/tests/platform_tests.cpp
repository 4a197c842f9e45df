/*
 * Checks the platform manager on a scratch program folder: a Platform.ini is written, a manager is
 * made on the folder, and its answers, the files it leaves and their modes are compared. Secrets
 * can be under two keys: the configured SecretKeyText, or one derived from the secret file in the
 * user data folder. The proxy password and the portal database start under the first and move to
 * the second when used. A second manager on the same folder plays a later start, so it knows only
 * what is on disk. The last test reads the assembled program folder instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/db/dbloader.h"
#include "kernel/intf/db.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/win/ini.h"
#include "kernel/win/sync.h"
#include "support.h"

using namespace qwt;
using namespace qwt::hostsvc;
using qwt::hostsvc::test::ScratchTest;
using qwt::test::fileMode;
namespace fs = std::filesystem;

namespace {

// A small string list standing in for the factory's.
class Codes : public ComObject<IStringList> {
public:
    // Public, so that a test can compare the whole list at once.
    std::vector<std::string> items;
    int GetCount() override { return static_cast<int>(items.size()); }
    // at() throws on an index out of range, so a wrong index fails the test instead of reading
    // past the list.
    void GetString(int i, std::string& out) override { out = items.at(static_cast<std::size_t>(i)); }
    // This and the other empty bodies only satisfy the interface. Code under test that relied on
    // them would find the list unchanged.
    void SetText(const std::string&) override {}
    int IndexOf(const std::string& s) override {
        // The comparison is exact, case included, and the first match wins.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == s) return static_cast<int>(i);
        return -1;
    }
    bool LoadFromFile(const std::string&) override { return false; }
    void SetDelimiter(char) override {}
    void SetDelimitedText(const std::string&) override {}
    int Add(const std::string& s) override {
        items.push_back(s);
        return static_cast<int>(items.size()) - 1;
    }
    void Clear() override { items.clear(); }
    void GetText(std::string& out) override { out.clear(); }
    void Delete(int) override {}
};

class PlatformTest : public ScratchTest {
protected:
    // The length is in bytes and the key comes as text of twice that many characters, as the
    // 40-byte key of 80 characters further down shows. The result of the call is not looked at, so
    // a failure leaves the text to show it.
    static std::string ownKey(TPlatformManager* pm) {
        std::string key;
        pm->GetInstallationKey(keypurpose::kPortalDatabase, 32, key);
        return key;
    }
    // Runs statements on the portal database with a password of the test's choice and gives the
    // number of rows of T afterwards ("<none>" when the password does not open it).
    std::string portalRows(const std::string& library, const std::string& password, const std::string& sql = {}) {
        // Opens the file through a database service of its own, past the manager, so the answer
        // shows what is really on disk under the given password. A component that does not load
        // has its own answer, so it is not mistaken for a wrong password.
        ComPtr<IDBService> service;
        if (!NewDBService(library, service) || !service) return "<no component>";
        // The password goes into the document as it stands, so it must hold no character with a
        // meaning in XML or in the connection text.
        const std::string doc = "<DBCONFIG><DATABASES><DATABASE><NAME>P</NAME><ENABLE>1</ENABLE><LOCALDB>" +
                                path("UserData/Data/Portal.db") + "</LOCALDB><CONSTR>Data Source=%LOCALDB%;Password=" +
                                password + "</CONSTR></DATABASE></DATABASES></DBCONFIG>";
        ComPtr<IDBMechanism> db;
        if (!service->LoadConfigText(dir(), doc, 1, 0) || !service->GetConnection("P", db) || !db) return "<none>";
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        // The statements run before the count, so the number given back includes the rows they
        // add.
        if (!sql.empty() && !cmd->ExecSQL(sql)) return "<none>";
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        std::string rows;
        if (!q->OpenSQL("SELECT count(*) FROM T")) return "<none>";
        q->GetFirstText(rows);
        return rows;
    }

    // The extra text follows the last line of [Proxy], so it has to begin with its own section
    // header, or its keys would count as proxy settings. An ASSERT that fails in here ends only
    // this helper, not the test that called it.
    void writeConfig(const std::string& extra = {}) {
        std::string proxyPassword;
        // The key must be the SecretKeyText written below, because that is what the manager
        // deciphers the password with.
        ASSERT_TRUE(EncodeSecret("代理口令", "test secret key", proxyPassword));
        // The file carries no byte order mark, so its text has to be GBK. Several values are
        // uneven on purpose: a path with a backslash and no closing slash, an address between
        // blanks, an absolute file name and a sub-application without a path.
        writeFile(path("Common/Platform.ini"),
                  toGbk("[Portal]\r\nCurSubApp=57\r\nEditionCode=VOD2\r\nRegisterMark=REG-1\r\nLoginType=TICKET\r\n"
                        "EditionFlag=1\r\nModeText=yqhs20\r\nRegionCode=A02\r\nAreaText=110000北京市\r\n"
                        "UserDataPath=UserData\r\n\r\n"
                        "[Security]\r\nSecretKeyText=test secret key\r\n\r\n"
                        "[SubApp.57]\r\nName=扣缴客户端\r\nPath=AppModules\\RAZERO\r\nUserDataPath=UserData/RAZERO/\r\n"
                        "ProductCode=P57\r\nVersion=3.1.0\r\nFrameLowVersion=1.0\r\n"
                        "DbcFile=AppModules/RAZERO/AppComs/DB/RAZERODB.dbc\r\nSysConfigFile=AppModules/RAZERO/SysConfig.ini\r\n"
                        "UserConfigFile=/abs/UserConfig.ini\r\n\r\n"
                        "[SubApp.M9]\r\nEnabled=0\r\nName=采集端\r\n\r\n"
                        "[Server.57]\r\nAddress= https://127.0.0.1 \r\nPath=doza/service\r\nPort=8443\r\nTimeout=30\r\n\r\n"
                        "[Proxy]\r\nEnabled=1\r\nKind=1\r\nHost=proxy.local\r\nPort=3128\r\nUser=u1\r\nPassword=" +
                        proxyPassword + "\r\n" + extra));
    }
};

TEST_F(PlatformTest, ValuesComeFromTheConfiguration) {
    writeConfig();
    auto pm = makeCom<TPlatformManager>(dir());
    std::string s;
    pm->GetCurSubApp(s);
    EXPECT_EQ(s, "57");
    pm->GetEditionCode(s);
    EXPECT_EQ(s, "VOD2");
    pm->GetRegisterMark(s);
    EXPECT_EQ(s, "REG-1");
    pm->GetLoginType(s);
    EXPECT_EQ(s, "TICKET");
    pm->GetModeText(s);
    EXPECT_EQ(s, "yqhs20");
    pm->GetRegionCode(s);
    EXPECT_EQ(s, "A02");
    pm->GetAreaText(s);
    EXPECT_EQ(s, "110000北京市");
    EXPECT_TRUE(pm->GetEditionFlag());
    pm->GetPortalPath(s);
    EXPECT_EQ(s, dir());
    pm->GetPlatformRoot(s);
    EXPECT_EQ(s, dir());

    auto codes = makeCom<Codes>();
    // The codes come from the [SubApp.*] section names in file order, and a disabled one is listed
    // too.
    pm->FillSubAppCodes(codes.get());
    EXPECT_EQ(codes->items, (std::vector<std::string>{"57", "M9"}));

    // 57 has no Enabled line and counts as enabled, M9 is switched off by Enabled=0, and 03 has no
    // section at all.
    EXPECT_TRUE(pm->IsSubAppEnabled("57"));
    EXPECT_FALSE(pm->IsSubAppEnabled("M9"));
    EXPECT_FALSE(pm->IsSubAppEnabled("03"));
    pm->GetSubAppName("57", s);
    EXPECT_EQ(s, "扣缴客户端");
    // The stored AppModules\RAZERO comes back under the program folder, with forward slashes and a
    // closing one.
    pm->GetSubAppPath("57", s);
    EXPECT_EQ(s, dir() + "AppModules/RAZERO/");
    pm->GetSubAppUserDataPath("57", s);
    EXPECT_EQ(s, dir() + "UserData/RAZERO/");
    pm->GetSubAppProductCode("57", s);
    EXPECT_EQ(s, "P57");
    pm->GetSubAppVersion("57", s);
    EXPECT_EQ(s, "3.1.0");
    pm->GetSubAppFrameLowVersion("57", s);
    EXPECT_EQ(s, "1.0");
    pm->GetSubAppDbcFile("57", s);
    EXPECT_EQ(s, dir() + "AppModules/RAZERO/AppComs/DB/RAZERODB.dbc");
    pm->GetSubAppSysConfigFile("57", s);
    EXPECT_EQ(s, dir() + "AppModules/RAZERO/SysConfig.ini");
    // A name that is already absolute is given as it is, without the program folder in front.
    pm->GetSubAppUserConfigFile("57", s);
    EXPECT_EQ(s, "/abs/UserConfig.ini");
    // s still holds the last file name, so the empty answer shows that an unknown code clears it.
    pm->GetSubAppPath("03", s);
    EXPECT_EQ(s, "");
    // Being disabled does not hide the settings of a sub-application.
    pm->GetSubAppName("M9", s);
    EXPECT_EQ(s, "采集端");
}

TEST_F(PlatformTest, ServerAndProxySettings) {
    writeConfig();
    auto pm = makeCom<TPlatformManager>(dir());
    std::string host, actionPath;
    int port = 0, timeout = 0;
    // The address is stored with a blank on either side and must come back without them.
    ASSERT_TRUE(pm->GetServerInfo(host, actionPath, port, timeout, "57"));
    EXPECT_EQ(host, "https://127.0.0.1");
    EXPECT_EQ(actionPath, "doza/service");
    EXPECT_EQ(port, 8443);
    EXPECT_EQ(timeout, 30);
    // M9 is a known sub-application but has no [Server.M9] section.
    EXPECT_FALSE(pm->GetServerInfo(host, actionPath, port, timeout, "M9"));

    ComPtr<IProxySetting> proxy;
    ASSERT_TRUE(pm->GetProxySetting("", 0, proxy));
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->GetEnabled());
    EXPECT_EQ(proxy->GetKind(), 1);
    EXPECT_EQ(proxy->GetPort(), 3128);
    std::string s;
    proxy->GetHost(s);
    EXPECT_EQ(s, "proxy.local");
    proxy->GetUser(s);
    EXPECT_EQ(s, "u1");
    // The setting hands out the plain password, although the file holds only the encoded one.
    proxy->GetPassword(s);
    EXPECT_EQ(s, "代理口令");
}

namespace {

// Gives the password as stored, still encoded, so that tests can see whether the file was
// rewritten. A file that cannot be read gives an empty text.
std::string storedProxyPassword(const std::string& file) {
    win::IniFile ini;
    return ini.load(file) ? ini.readString("Proxy", "Password", "") : std::string();
}

}  // namespace

// The proxy password is kept under this installation's own key; one stored under the key every
// installation shipped with is read once and stored again under it.
TEST_F(PlatformTest, ProxyPasswordMovesToTheInstallationsKey) {
    writeConfig();
    const std::string file = path("Common/Platform.ini");
    // Taken before the manager is asked, because reading the proxy setting is what rewrites the
    // stored password.
    const std::string before = storedProxyPassword(file);
    auto pm = makeCom<TPlatformManager>(dir());
    ComPtr<IProxySetting> proxy;
    ASSERT_TRUE(pm->GetProxySetting("", 0, proxy));
    std::string s;
    proxy->GetPassword(s);
    EXPECT_EQ(s, "代理口令");

    const std::string after = storedProxyPassword(file);
    // Fatal on purpose: if the text had not changed, the checks of the new key below would say
    // nothing about the move.
    ASSERT_NE(after, before);
    std::string own, plain;
    ASSERT_TRUE(pm->GetInstallationKey(keypurpose::kProxyPassword, 32, own));
    EXPECT_FALSE(DecodeSecret(after, "test secret key", plain)) << "no longer under the shipped key";
    ASSERT_TRUE(DecodeSecret(after, own, plain));
    EXPECT_EQ(plain, "代理口令");
    EXPECT_NE(readFile(file).find("SecretKeyText=test secret key"), std::string::npos);  // the rest kept

    // Read again, by this manager and one made afresh: the same password, the text stays.
    for (auto reader : {pm, makeCom<TPlatformManager>(dir())}) {
        ComPtr<IProxySetting> again;
        ASSERT_TRUE(reader->GetProxySetting("", 0, again));
        again->GetPassword(s);
        EXPECT_EQ(s, "代理口令");
    }
    EXPECT_EQ(storedProxyPassword(file), after);

    // Another installation (its own secret) cannot read it.
    std::filesystem::remove(path("UserData/") + kInstallationSecretFile);
    auto elsewhere = makeCom<TPlatformManager>(dir());
    ComPtr<IProxySetting> foreign;
    // The call still succeeds, since the other settings are readable; only the password comes back
    // empty.
    ASSERT_TRUE(elsewhere->GetProxySetting("", 0, foreign));
    foreign->GetPassword(s);
    EXPECT_EQ(s, "");
}

TEST_F(PlatformTest, SavedProxyIsReadBackAndKeepsThePasswordEnciphered) {
    writeConfig();
    auto pm = makeCom<TPlatformManager>(dir());
    TPlatformManager::ProxyConfig in;
    in.enabled = true;
    in.kind = 0;
    // The blanks around the name are cut off before it is stored.
    in.host = " gateway.example ";
    in.port = 8080;
    in.user = "张三";
    in.password = "新的代理口令";
    std::string error;
    ASSERT_TRUE(pm->SaveProxySetting(in, error)) << error;

    // Read back at once, and by a manager made afresh from the file.
    for (auto reader : {pm, makeCom<TPlatformManager>(dir())}) {
        ComPtr<IProxySetting> proxy;
        ASSERT_TRUE(reader->GetProxySetting("", 0, proxy));
        EXPECT_TRUE(proxy->GetEnabled());
        EXPECT_EQ(proxy->GetKind(), 0);
        EXPECT_EQ(proxy->GetPort(), 8080);
        std::string s;
        proxy->GetHost(s);
        EXPECT_EQ(s, "gateway.example");
        proxy->GetUser(s);
        EXPECT_EQ(s, "张三");
        proxy->GetPassword(s);
        EXPECT_EQ(s, "新的代理口令");
    }
    const std::string file = path("Common/Platform.ini");
    const std::string text = readFile(file);
    EXPECT_EQ(text.find("新的代理口令"), std::string::npos);
    // The file is GBK, so a search of its raw bytes for the UTF-8 text could miss a plain
    // password. The decoded text is searched as well.
    EXPECT_EQ(fromGbk(text).find("新的代理口令"), std::string::npos);
    std::string plain;
    EXPECT_FALSE(DecodeSecret(storedProxyPassword(file), "test secret key", plain)) << "not under the shipped key";
    EXPECT_NE(text.find("SecretKeyText=test secret key"), std::string::npos);  // other sections kept
    // Exactly read and write for the owner, with no other bit set.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PlatformTest, ProxyOutsideItsRangesIsRefusedWithAReason) {
    writeConfig();
    auto pm = makeCom<TPlatformManager>(dir());
    struct Case {
        const char* what;
        TPlatformManager::ProxyConfig proxy;
        const char* message;
    };
    // The members are enabled, kind, host, port, user and password, in that order. Port 0 is
    // refused while the proxy is on, but -1 even while it is off. The line break in the host would
    // otherwise start a [Security] section in the file. 129 characters is one more than a password
    // may have.
    const Case cases[] = {
        {"port zero", {true, 0, "h", 0, "", ""}, "代理服务器端口必须在1到65535之间。"},
        {"port too big", {true, 1, "h", 65536, "", ""}, "代理服务器端口必须在1到65535之间。"},
        {"negative port", {false, 0, "", -1, "", ""}, "代理服务器端口必须在1到65535之间。"},
        {"no host", {true, 0, "", 80, "", ""}, "请填写代理服务器地址。"},
        {"unknown kind", {true, 2, "h", 80, "", ""}, "代理类型只能是HTTP或SOCKS5。"},
        {"line break in host", {true, 0, "h\n[Security]", 80, "", ""}, "代理服务器地址含有不允许的字符。"},
        {"long password", {true, 0, "h", 80, "u", std::string(129, 'x')}, "代理服务器口令不能超过128个字符。"},
    };
    for (const auto& c : cases) {
        std::string error;
        // error is new for each case, so a message cannot be left over from the case before.
        EXPECT_FALSE(pm->SaveProxySetting(c.proxy, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
    // Nothing was written: the shipped proxy stays.
    ComPtr<IProxySetting> proxy;
    ASSERT_TRUE(pm->GetProxySetting("", 0, proxy));
    EXPECT_EQ(proxy->GetPort(), 3128);
    // Off with no host nor port is a valid choice.
    std::string error;
    EXPECT_TRUE(pm->SaveProxySetting({false, 0, "", 0, "", ""}, error)) << error;
}

TEST_F(PlatformTest, MissingConfigurationGivesEmptyAnswers) {
    auto pm = makeCom<TPlatformManager>(dir());
    auto codes = makeCom<Codes>();
    pm->FillSubAppCodes(codes.get());
    EXPECT_TRUE(codes->items.empty());
    ComPtr<IProxySetting> proxy;
    // Without a configuration the call returns false and leaves the pointer empty, so callers must
    // look at the result before using it.
    EXPECT_FALSE(pm->GetProxySetting("", 0, proxy));
    EXPECT_FALSE(proxy);
    ComPtr<IDBMechanism> db;
    EXPECT_FALSE(pm->GetNamedConnection("RAZEROMainCon", db));
    EXPECT_FALSE(db);
}

TEST_F(PlatformTest, WaitMessageAndOnlineLoginReachTheHooks) {
    auto pm = makeCom<TPlatformManager>(dir());
    std::vector<std::string> seen;
    // Records each call as one entry: "+" or "-" for shown or hidden, followed by the text. Hiding
    // passes an empty text, hence the bare "-".
    pm->SetWaitMessageHandler([&](bool shown, const std::string& text) { seen.push_back((shown ? "+" : "-") + text); });
    int logins = 0;
    pm->SetOnlineLoginHandler([&] { ++logins; });
    pm->ShowWaitMessage("正在升级数据库");
    EXPECT_TRUE(pm->WaitMessageShown());
    EXPECT_EQ(pm->WaitMessageText(), "正在升级数据库");
    pm->HideWaitMessage();
    EXPECT_FALSE(pm->WaitMessageShown());
    EXPECT_EQ(seen, (std::vector<std::string>{"+正在升级数据库", "-"}));
    pm->SwitchToOnlineLogin();
    EXPECT_EQ(logins, 1);
    // The manager counts the requests itself, apart from the handler that was called.
    EXPECT_EQ(pm->OnlineLoginRequests(), 1);
}

TEST_F(PlatformTest, MacAddressOfTheFirstRealInterface) {
    // Each interface is a folder with an address file, laid out like /sys/class/net on Linux.
    writeFile(path("net/lo/address"), "00:00:00:00:00:00\n");
    writeFile(path("net/eth1/address"), "02:42:ac:11:00:03\n");
    // dummy0 sorts before eth0, so it would win if only lo were skipped; its all-zero address
    // rules it out. eth1 was made before eth0, yet eth0 is chosen: the order is by name, not by
    // creation.
    writeFile(path("net/dummy0/address"), "00:00:00:00:00:00\n");
    writeFile(path("net/eth0/address"), "02:42:ac:11:00:02\n");
    std::string mac;
    ASSERT_TRUE(FirstMacAddress(path("net"), mac));
    EXPECT_EQ(mac, "02-42-AC-11-00-02");
    // mac still holds the address found above and must be cleared when the folder is missing.
    EXPECT_FALSE(FirstMacAddress(path("nonet"), mac));
    EXPECT_EQ(mac, "");
}

TEST_F(PlatformTest, NamedConnectionOpensThePortalDatabase) {
    const std::string library = std::string(QWT_APP_DIR) + "/dbhub.so";
    ASSERT_TRUE(exists(library)) << "dbhub.so is missing from the program folder the build assembles";
    std::string password;
    // The configured password is stored under the shipped key, as a delivered configuration has
    // it.
    ASSERT_TRUE(EncodeSecret("portal-db-pass", "test secret key", password));
    writeConfig("\r\n[Database]\r\nName=RAZEROMainCon\r\nFile=Data/Portal.db\r\nPassword=" + password +
                "\r\nLibrary=" + library + "\r\n");
    auto pm = makeCom<TPlatformManager>(dir());
    ComPtr<IDBMechanism> db;
    EXPECT_FALSE(pm->GetNamedConnection("Other", db));
    // The connection name compares without case; a name other than the configured one is refused.
    ASSERT_TRUE(pm->GetNamedConnection("razeromaincon", db));
    ASSERT_TRUE(db);
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(cmd->ExecSQL("CREATE TABLE T (A TEXT)"));
    // The value is bound before the statement with its "?" is given, so the command has to keep it
    // until ExecSQL. Positions start at 1.
    cmd->BindText(1, "值");
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO T VALUES (?)"));
    // The relative file name of [Database] is taken from the user data folder, not from the
    // program folder.
    EXPECT_TRUE(exists(path("UserData/Data/Portal.db")));
    ComPtr<IDBMechanism> again;
    ASSERT_TRUE(pm->GetNamedConnection("RAZEROMainCon", again));
    EXPECT_TRUE(again->TableExists("T"));
    // The file is enciphered under the installation's key, not the configured password, and
    // only its user reads it.
    EXPECT_NE(readFile(path("UserData/Data/Portal.db")).substr(0, 15), "SQLite format 3");
    EXPECT_EQ(portalRows(library, "portal-db-pass"), "<none>");
    // The one inserted row is counted under the installation's key, so a new file starts under
    // that key at once.
    EXPECT_EQ(portalRows(library, ownKey(pm.get())), "1");
    EXPECT_EQ(fileMode(path("UserData/Data/Portal.db")), 0600);
    EXPECT_EQ(fileMode(path("UserData/Data")), 0700);
}

TEST_F(PlatformTest, InstallationKeysComeFromOneSecretOfTheUserDataFolder) {
    writeConfig();
    // A folder that was there with another mode is made the user's alone.
    fs::create_directories(path("UserData"));
    // Owner write and search without read: a mode that differs from the wanted 0700 and still lets
    // files be made inside.
    fs::permissions(path("UserData"), fs::perms(0300), fs::perm_options::replace);
    auto pm = makeCom<TPlatformManager>(dir());
    EXPECT_EQ(pm->InstallationSecretFile(), path("UserData/Installation.key"));
    // The manager implements several interfaces, so the cast picks one, and the key interface is
    // then asked for from there.
    auto keys = queryAs<IInstallationKeys>(static_cast<IPlatformManager*>(pm.get()));
    ASSERT_TRUE(keys);
    std::string key;
    ASSERT_TRUE(keys->GetInstallationKey(keypurpose::kPortalDatabase, 32, key));
    const std::string secret = readFile(pm->InstallationSecretFile());
    ASSERT_EQ(secret.size(), 32u);
    // The key depends on nothing but the secret and the purpose, so whoever has the file can
    // derive it again.
    EXPECT_EQ(key, DeriveInstallationKey(secret, keypurpose::kPortalDatabase));
    EXPECT_EQ(fileMode(pm->InstallationSecretFile()), 0600);
    EXPECT_EQ(fileMode(path("UserData")), 0700) << "the folder that keeps the secret is the user's alone";

    // The next start of the installation finds the same secret; each purpose has its own key.
    auto next = makeCom<TPlatformManager>(dir());
    std::string again, other, longer;
    ASSERT_TRUE(next->GetInstallationKey(keypurpose::kPortalDatabase, 32, again));
    EXPECT_EQ(again, key);
    ASSERT_TRUE(next->GetInstallationKey(keypurpose::kLocalFiles, 32, other));
    EXPECT_NE(other, key);
    ASSERT_TRUE(next->GetInstallationKey(keypurpose::kDatabaseKeyFile, 40, longer));
    // 40 bytes as text of two characters each.
    EXPECT_EQ(longer.size(), 80u);
    // An empty purpose and a length of 0 are refused. other held a key from the call above, so the
    // empty text shows that no earlier key is left in it.
    EXPECT_FALSE(next->GetInstallationKey("", 32, other));
    EXPECT_FALSE(next->GetInstallationKey(keypurpose::kLocalFiles, 0, other));
    EXPECT_EQ(other, "");
}

// A portal database made under the configured password, before its move to the installation's
// key. Each opening derives a key (a noticeable part of a second under the sanitizers): the move
// put off while another process holds its lock and the move itself are a case each.
class PortalMoveTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A failure here ends this set-up before the environment is touched. TearDown still runs,
        // which is why it asks lockDirSet_ before it restores anything.
        ASSERT_TRUE(exists(library)) << "dbhub.so is missing from the program folder the build assembles";
        // This test's named mutexes meet no other run, and the setting goes with the test.
        const char* old = std::getenv("QWT_LOCK_DIR");
        hadLockDir_ = old != nullptr;
        // Copied into a string because setenv may make the pointer that getenv returned invalid.
        savedLockDir_ = hadLockDir_ ? old : "";
        setenv("QWT_LOCK_DIR", dir().c_str(), 1);
        lockDirSet_ = true;
        std::string password;
        ASSERT_TRUE(EncodeSecret("portal-db-pass", "test secret key", password));
        writeConfig("\r\n[Database]\r\nName=RAZEROMainCon\r\nFile=Data/Portal.db\r\nPassword=" + password +
                    "\r\nLibrary=" + library + "\r\n");
        // The database is first made past the manager, so its folder has to be there already.
        fs::create_directories(path("UserData/Data"));
        // Leaves a database under the configured password with one row, the state from which both
        // cases start.
        ASSERT_EQ(portalRows(library, "portal-db-pass", "CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('kept');"), "1");
    }
    void TearDown() override {
        // The variable belongs to the whole process. One that was not set before is removed again
        // rather than left empty, since the two are not the same to a reader.
        if (lockDirSet_ && hadLockDir_) setenv("QWT_LOCK_DIR", savedLockDir_.c_str(), 1);
        else if (lockDirSet_) unsetenv("QWT_LOCK_DIR");
        PlatformTest::TearDown();
    }
    // An open connection alone would not do: a new, empty database would open as well. Table T
    // shows that it is the one made in the set-up.
    static bool opensKept(TPlatformManager* pm) {
        ComPtr<IDBMechanism> db;
        return pm->GetNamedConnection("RAZEROMainCon", db) && db && db->TableExists("T");
    }

    const std::string library = std::string(QWT_APP_DIR) + "/dbhub.so";

private:
    std::string savedLockDir_;
    bool hadLockDir_ = false, lockDirSet_ = false;
};

TEST_F(PortalMoveTest, WhileAnotherProcessMovesThePortalDatabaseItOpensUnderTheConfiguredPassword) {
    // As after a move that never finished: this process goes on under the configured password.
    win::NamedMutex busy("CHGPWD_PORTAL.DB", true);
    ASSERT_TRUE(busy.owned());
    auto pm = makeCom<TPlatformManager>(dir());
    EXPECT_TRUE(opensKept(pm.get()));
    EXPECT_EQ(portalRows(library, "portal-db-pass"), "1");
    // The file was not moved, so the installation's key does not open it yet.
    EXPECT_EQ(portalRows(library, ownKey(pm.get())), "<none>");
}

TEST_F(PortalMoveTest, PortalDatabaseOfTheConfiguredPasswordOpensAndMovesToTheInstallationKey) {
    auto pm = makeCom<TPlatformManager>(dir());
    // This first opening makes the move; the connection asked for next already works on the moved
    // file.
    EXPECT_TRUE(opensKept(pm.get()));
    ComPtr<IDBMechanism> db;
    ASSERT_TRUE(pm->GetNamedConnection("RAZEROMainCon", db));
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    ASSERT_TRUE(cmd && cmd->ExecSQL("INSERT INTO T VALUES ('after')"));
    // Moved once: only the installation's key opens it, and the next start needs nothing else.
    EXPECT_EQ(portalRows(library, "portal-db-pass"), "<none>");
    // Two rows: 'kept' from before the move and 'after' from the connection opened since.
    EXPECT_EQ(portalRows(library, ownKey(pm.get())), "2");
    EXPECT_EQ(fileMode(path("UserData/Data/Portal.db")), 0600);
    // The temporary manager lives to the end of the full expression, so the raw pointer stays
    // valid through the call.
    EXPECT_TRUE(opensKept(makeCom<TPlatformManager>(dir()).get()));
}

TEST_F(PlatformTest, SecretTextsAreScrambledWithTheInstallationKeyAndShippedOnesStillRead) {
    writeConfig();
    auto pm = makeCom<TPlatformManager>(dir());
    auto funcs = makeCom<TBaseFuncs>(dir());
    // Two sources of keys: the shipped key for texts stored earlier, and the manager's keys, under
    // which new texts are written.
    funcs->SetSecretKey("test secret key");
    funcs->SetInstallationKeys(ComPtr<IInstallationKeys>(static_cast<IInstallationKeys*>(pm.get())));
    std::string stored, back;
    ASSERT_TRUE(funcs->EncodeSecretText("登录口令", stored));
    EXPECT_FALSE(DecodeSecret(stored, "test secret key", back)) << "not under the shipped key";
    ASSERT_TRUE(funcs->DecodeSecretText(stored, back));
    EXPECT_EQ(back, "登录口令");
    std::string shipped;
    // Encoded directly under the shipped key, as a text from before the installation had its own.
    // The reader has to fall back to that key.
    ASSERT_TRUE(EncodeSecret("旧口令", "test secret key", shipped));
    ASSERT_TRUE(funcs->DecodeSecretText(shipped, back));
    EXPECT_EQ(back, "旧口令");
    // Another installation cannot read this one's texts.
    auto elsewhere = makeCom<TBaseFuncs>(dir());
    // Another folder has a secret file of its own and so different keys.
    auto otherPm = makeCom<TPlatformManager>(path("other") + "/");
    // The shipped key is the same on both sides, so the refusal below can come only from the
    // installation's key.
    elsewhere->SetSecretKey("test secret key");
    elsewhere->SetInstallationKeys(ComPtr<IInstallationKeys>(static_cast<IInstallationKeys*>(otherPm.get())));
    EXPECT_FALSE(elsewhere->DecodeSecretText(stored, back));
}

}  // namespace

namespace {

TEST(ShippedPlatformConfig, DescribesTheWithholdingSubAppAndADecodableDatabasePassword) {
    const std::string app = std::string(QWT_APP_DIR) + "/";
    ASSERT_TRUE(std::filesystem::exists(TPlatformManager::ConfigFileName(app))) << "the build did not assemble the program folder: " << app;
    // This test works on the assembled program folder itself, so it keeps to calls that only read.
    // Asking for the proxy or the connection could rewrite the configuration or create files
    // there.
    auto pm = makeCom<TPlatformManager>(app);
    std::string s;
    EXPECT_TRUE(pm->IsSubAppEnabled("57"));
    pm->GetSubAppPath("57", s);
    EXPECT_EQ(s, app + "AppModules/RAZERO/");
    pm->GetSubAppName("57", s);
    EXPECT_FALSE(s.empty());
    win::IniFile ini;
    ASSERT_TRUE(ini.load(TPlatformManager::ConfigFileName(app)));
    std::string stored = ini.readString("Database", "Password", ""), plain;
    EXPECT_EQ(stored.size(), 48u);
    // Deciphered with the key from the same configuration, so the password and SecretKeyText have
    // to be changed together. The plain text is not compared, only that it can be read.
    EXPECT_TRUE(DecodeSecret(stored, pm->SecretKeyText(), plain));
}

}  // namespace
