/*
 * Answers a host program's questions about its installation from Common/Platform.ini, and relays
 * requests between the views and the host. Two copies of that file are held: config_ is loaded in
 * the constructor and read here without a lock, while proxyConfig_ is reloaded after a proxy
 * change and so is guarded by mutex_. Host handlers are copied under mutex_ and called after it is
 * released, so they may call back into the manager. GetInstallationKey supplies the keys for the
 * portal database and the proxy password, and both are moved to them from their earlier form on
 * use. Opening the database takes secretMutex_ while mutex_ is held, so the opposite order must
 * not occur.
 */
#include "platform/hostsvc/base/tplatformmanager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <sys/utsname.h>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/dbloader.h"
#include "kernel/intf/reportprinter.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"
#include "kernel/win/winshim.h"
#include "platform/hostsvc/base/tbasefuncs.h"

namespace fs = std::filesystem;

namespace qwt::hostsvc {
namespace {

// Brings a folder to one form, so that callers can append a file name directly: "Data\Sub" becomes
// "Data/Sub/". Empty stays empty, which folderValue relies on to tell a missing setting from a
// real folder.
std::string platformFolder(std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string runningProgramFolder() {
    static int anchor = 0;
    std::string exe = win::GetModuleFileName(&anchor);
    // The manager sits in a static library: the module holding it is the program (or a test).
    std::error_code ec;
    // The error_code overload gives an empty path when the link cannot be read, instead of
    // throwing out of the constructor's initializer list.
    if (exe.empty()) exe = fs::read_symlink("/proc/self/exe", ec).string();
    return platformFolder(fs::path(exe).parent_path().string());
}

// A plain holder for one reading of the proxy section. GetProxySetting fills the fields before
// handing the object out, so the getters need no lock, and a later save does not change an object
// already given out.
class TProxySetting : public ComObject<IProxySetting> {
public:
    bool enabled = false;
    int kind = 0;
    int port = 0;
    std::string host, user, password;

    bool GetEnabled() override { return enabled; }
    int GetKind() override { return kind; }
    void GetPassword(std::string& out) override { out = password; }
    int GetPort() override { return port; }
    void GetHost(std::string& out) override { out = host; }
    void GetUser(std::string& out) override { out = user; }
};

// Gives def when the text is not a number, which includes a missing setting, since that arrives
// here as empty text.
int toInt(const std::string& text, int def) {
    long long v = 0;
    return tryParseInt(text, v) ? static_cast<int>(v) : def;
}

}  // namespace

// Returns the address of the first usable network interface by name, in upper case with dashes:
// "00:1a:2b:3c:4d:5e" gives "00-1A-2B-3C-4D-5E". On false, out is empty.
bool FirstMacAddress(const std::string& sysClassNet, std::string& out) {
    out.clear();
    std::error_code ec;
    std::vector<std::string> names;
    // With the error_code overloads a missing or unreadable folder just ends the loop; names
    // collected before an error are still used.
    for (auto it = fs::directory_iterator(sysClassNet, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified, so without sorting the same machine could report a different
    // interface from one call to the next. Sorted, "eth0" is tried before "wlan0".
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        if (n == "lo") continue;
        std::ifstream in(sysClassNet + "/" + n + "/address");
        std::string addr;
        if (!std::getline(in, addr)) continue;
        addr = upperCase(trim(addr));
        // Six pairs of hex digits and five colons make 17 characters; interfaces with a longer,
        // shorter or all-zero address are passed over.
        if (addr.size() != 17 || addr == "00:00:00:00:00:00") continue;
        out = replaceAll(addr, ":", "-");
        return true;
    }
    return false;
}

// Finds the display name in an os-release file: the line PRETTY_NAME="Some Linux 1" gives Some
// Linux 1. A missing file or a file without that line gives empty text.
std::string OsReleaseName(const std::string& osReleaseFile) {
    std::ifstream in(osReleaseFile);
    std::string line;
    while (std::getline(in, line)) {
        if (!startsText(line, "PRETTY_NAME=")) continue;
        // 12 is the length of "PRETTY_NAME=", so this is the text after the equals sign.
        std::string v = trim(std::string_view(line).substr(12));
        // Quotes are removed only as a matching pair; the size test keeps a lone quote from being
        // taken as both ends.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

// An empty argument means the folder of the running program; tests or other hosts can name another
// one. programFolder_ ends in a slash, and the rest of the code appends to it on that condition.
TPlatformManager::TPlatformManager(std::string programFolder)
    : programFolder_(platformFolder(programFolder.empty() ? runningProgramFolder() : std::move(programFolder))) {
    std::string file = ConfigFileName(programFolder_);
    // A configuration that cannot be read is only logged: the manager is still built, and its
    // getters work with their defaults.
    if (!config_.load(file)) LogErrorFmt("读取门户配置文件[%s]失败", file);
    proxyConfig_.load(file);
}

std::string TPlatformManager::ConfigFileName(const std::string& programFolder) {
    // Passing the folder through platformFolder lets callers give it with or without the final
    // slash: "/opt/portal" gives "/opt/portal/Common/Platform.ini".
    return platformFolder(programFolder) + "Common/Platform.ini";
}

// The key for secrets written into the configuration in the earlier form. Here it only decodes the
// stored database and proxy passwords; new proxy passwords are sealed with GetInstallationKey.
std::string TPlatformManager::SecretKeyText() const {
    return value("Security", "SecretKeyText", TBaseFuncs::DefaultSecretKey());
}

// The base for the installation secret, the tax handler file and a relative database path.
// Changing UserDataPath therefore makes the manager look for all of these in the new place.
std::string TPlatformManager::UserDataFolder() const {
    std::string folder = folderValue("Portal", "UserDataPath");
    return folder.empty() ? programFolder_ + "UserData/" : folder;
}

std::string TPlatformManager::InstallationSecretFile() const { return UserDataFolder() + kInstallationSecretFile; }

// Derives a key of the wanted length from the installation's secret. The purpose goes into the
// derivation, so the database and the proxy password get keys of their own from one secret.
// Failures, exceptions included, are reported as false with out left empty.
bool TPlatformManager::GetInstallationKey(const std::string& purpose, std::int32_t bytes, std::string& out) {
    out.clear();
    try {
        // HKDF gives at most 255 blocks of 32 bytes.
        if (purpose.empty() || bytes <= 0 || bytes > 255 * 32) return false;
        std::string secret;
        {
            // The secret has its own mutex because openPortalDatabase asks for a key while
            // GetNamedConnection holds mutex_, and locking that one again on the same thread would
            // deadlock. The file is read at the first request and the text kept from then on.
            std::lock_guard<std::mutex> guard(secretMutex_);
            if (secret_.empty()) {
                secret_ = LoadInstallationSecret(InstallationSecretFile());
                // The folder that keeps the secret is the user's alone, also when an older
                // version made it open to others.
                std::error_code ec;
                // This sets mode 0700. The result goes to ec and is not looked at, so a folder
                // whose mode cannot be changed does not stop the key from being delivered.
                fs::permissions(UserDataFolder(), fs::perms::owner_all, fs::perm_options::replace, ec);
            }
            secret = secret_;
        }
        out = DeriveInstallationKey(secret, purpose, static_cast<std::size_t>(bytes));
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TPlatformManager.GetInstallationKey]") + e.what());
        return false;
    }
}

std::string TPlatformManager::value(const std::string& section, const std::string& key, const std::string& def) const {
    return config_.readString(section, key, def);
}

// A folder of the configuration: relative ones below the program folder; empty stays empty.
std::string TPlatformManager::folderValue(const std::string& section, const std::string& key) const {
    // With the program folder "/opt/portal/", the setting "Data\Sub" gives
    // "/opt/portal/Data/Sub/". The slashes are turned before the test for an absolute path, so
    // "\srv\data" counts as absolute too.
    std::string v = platformFolder(trim(value(section, key)));
    if (v.empty() || v[0] == '/') return v;
    return programFolder_ + v;
}

// Same rule as folderValue, but without the closing slash, since the result names a file.
std::string TPlatformManager::fileValue(const std::string& section, const std::string& key) const {
    std::string v = replaceAll(trim(value(section, key)), "\\", "/");
    if (v.empty() || v[0] == '/') return v;
    return programFolder_ + v;
}

// The per-application getters ask this first, so an empty or unknown code yields empty text or
// false. Code "57" stands for the section [SubApp.57].
bool TPlatformManager::hasSubApp(const std::string& code) const {
    return !code.empty() && config_.sectionExists("SubApp." + code);
}

void TPlatformManager::SetWaitMessageHandler(std::function<void(bool, const std::string&)> handler) {
    // An empty function removes the handler, as ShowWaitMessage and HideWaitMessage test it before
    // the call. A call that copied the earlier handler may still be running when this returns.
    std::lock_guard<std::mutex> guard(mutex_);
    waitHandler_ = std::move(handler);
}

void TPlatformManager::SetFunctionHandler(
    std::function<bool(int kind, const std::string& code, std::string& params)> handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    functionHandler_ = std::move(handler);
}

void TPlatformManager::SetOnlineLoginHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    loginHandler_ = std::move(handler);
}

bool TPlatformManager::WaitMessageShown() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return waitShown_;
}

std::string TPlatformManager::WaitMessageText() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // HideWaitMessage leaves the text in place, so this is the last message shown, not proof that
    // one is showing now; WaitMessageShown tells that.
    return waitText_;
}

int TPlatformManager::OnlineLoginRequests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return loginRequests_;
}

// --- Portal and edition --------------------------------------------------------------------

void TPlatformManager::GetCurSubApp(std::string& out) { out = trim(value("Portal", "CurSubApp", "57")); }

void TPlatformManager::FillSubAppCodes(IStringList* list) {
    if (!list) return;
    // "SubApp." has 7 characters, so [SubApp.57] adds "57" and a section named just "SubApp." is
    // skipped. Disabled applications are listed as well; IsSubAppEnabled tells them apart.
    for (const auto& s : config_.sections())
        if (startsText(s, "SubApp.") && s.size() > 7) list->Add(s.substr(7));
}

void TPlatformManager::GetEditionCode(std::string& out) { out = value("Portal", "EditionCode"); }
void TPlatformManager::GetRegisterMark(std::string& out) { out = value("Portal", "RegisterMark"); }
void TPlatformManager::GetLoginType(std::string& out) { out = value("Portal", "LoginType"); }
void TPlatformManager::GetPortalPath(std::string& out) { out = programFolder_; }
// Only "1", with blanks around it allowed, means on; "true" or "yes" count as off. The other flags
// of the configuration follow the same rule.
bool TPlatformManager::GetEditionFlag() { return trim(value("Portal", "EditionFlag", "0")) == "1"; }
void TPlatformManager::GetModeText(std::string& out) { out = value("Portal", "ModeText"); }
void TPlatformManager::GetRegionCode(std::string& out) { out = value("Portal", "RegionCode"); }

void TPlatformManager::GetPlatformRoot(std::string& out) {
    out = folderValue("Portal", "PlatformRoot");
    if (out.empty()) out = programFolder_;
}

void TPlatformManager::GetAreaText(std::string& out) { out = value("Portal", "AreaText"); }
void TPlatformManager::GetPlatformCode(std::string& out) { out = value("Portal", "PlatformCode"); }
void TPlatformManager::GetPlatformVersion(std::string& out) { out = value("Portal", "Version"); }

bool TPlatformManager::GetCurrentPortalUser(std::string& userId) {
    // With no user configured, out becomes empty and the result is false.
    userId = trim(value("Portal", "PortalUser"));
    return !userId.empty();
}

std::string TPlatformManager::TaxHandlersFile() const { return UserDataFolder() + "TaxHandlers.ini"; }

// Stores one tax handler's details in the private TaxHandlers.ini. User "u1" goes to [User.u1];
// without a user id, company 12 goes to [Company.12]. When both are given, the user's section is
// taken and the company id is added to it as KJYWRID.
bool TPlatformManager::SaveTaxHandler(const std::string& userId, std::int32_t companyId, const std::string& name,
                                      const std::string& mobile, const std::string& address, const std::string& role,
                                      const std::string& params) {
    try {
        // The texts come from the client's own checked edits; the caps only keep the file sane.
        constexpr std::size_t kMaxValue = 1000;
        // The cap counts bytes, not characters: in UTF-8 a Chinese character usually takes three,
        // so about 333 of them fit.
        for (const std::string* v : {&userId, &name, &mobile, &address, &role, &params})
            if (v->size() > kMaxValue) {
                LogError("[TPlatformManager.SaveTaxHandler]办税员信息过长。");
                return false;
            }
        if (userId.empty() && companyId <= 0) return false;
        const std::string section = userId.empty() ? "Company." + std::to_string(companyId) : "User." + userId;
        // Held over load, change and save, so that two threads saving different people do not
        // overwrite each other's sections.
        std::lock_guard<std::mutex> guard(mutex_);
        const std::string file = TaxHandlersFile();
        if (!MakePrivateFolder(UserDataFolder())) return false;
        win::IniFile ini;
        // The existing sections must be in memory before saving, or they would be lost; a file
        // that fails to load is therefore left as it is.
        if (!ini.load(file)) return false;
        // The chain stops at the first failed write, and save is reached only when all of them
        // succeeded, so a half-filled section is not written to disk.
        bool ok = ini.write(section, "XM", name) && ini.write(section, "SJ", mobile) &&
                  ini.write(section, "LXDZ", address) && ini.write(section, "Role", role) &&
                  ini.write(section, "Params", params);
        if (ok && !userId.empty() && companyId > 0) ok = ini.write(section, "KJYWRID", std::to_string(companyId));
        ok = ok && ini.save(file) && MakeFilePrivate(file);
        if (!ok) LogErrorFmt("[TPlatformManager.SaveTaxHandler]保存办税员信息失败：%s", file);
        return ok;
    } catch (const std::exception& e) {
        LogError(std::string("[TPlatformManager.SaveTaxHandler]") + e.what());
        return false;
    }
}

void TPlatformManager::SetNetConfigHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    netConfigHandler_ = std::move(handler);
}

void TPlatformManager::ShowNetConfig() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Copied so the call below runs without the lock: a handler that opens a dialog may take
        // long and may itself use the manager.
        handler = netConfigHandler_;
    }
    if (handler) handler();
}

// --- Database and waiting message --------------------------------------------------------------

bool TPlatformManager::GetNamedConnection(const std::string& name, ComPtr<IDBMechanism>& out) {
    out = nullptr;
    try {
        // The portal offers one database, under the name in the configuration. Other names are
        // refused before anything is opened or created.
        if (name.empty() || !sameText(trim(value("Database", "Name")), name)) {
            LogErrorFmt("门户没有名为[%s]的数据库连接", name);
            return false;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        // Opened at the first request and reused afterwards. The lock is held throughout, so a
        // second thread waits for the result rather than opening and re-keying the file in
        // parallel. If opening throws, dbService_ stays null and the next request tries again.
        if (!dbService_) dbService_ = openPortalDatabase();
        return dbService_->GetConnection(name, out) && out;
    } catch (const std::exception& e) {
        LogError(std::string("[TPlatformManager.GetNamedConnection]") + e.what());
        // The service may have filled out before the exception; a caller that gets false must not
        // find a connection there.
        out = nullptr;
        return false;
    }
}

// Only works out the path: the database is neither opened nor created, and the file need not
// exist. Empty text means the name is not the portal's.
void TPlatformManager::GetNamedConnectionFile(const std::string& name, std::string& out) {
    out.clear();
    try {
        if (!name.empty() && sameText(trim(value("Database", "Name")), name)) out = portalDatabaseFile();
    } catch (const std::exception& e) {
        LogError(std::string("[TPlatformManager.GetNamedConnectionFile]") + e.what());
        out.clear();
    }
}

std::string TPlatformManager::portalDatabaseFile() const {
    const std::string file = replaceAll(trim(value("Database", "File", "Data/Portal.db")), "\\", "/");
    // Unlike fileValue, a relative path starts at the user data folder. With the defaults and
    // program folder "/opt/portal/" the file is "/opt/portal/UserData/Data/Portal.db".
    return (!file.empty() && file[0] == '/') ? file : UserDataFolder() + file;
}

// The portal's database under the installation's key; a new one is made under it. The configured
// password only opens a database made under it before, which is re-keyed at once (when another
// process is doing that, or it fails, the database stays whole under that password and moves at
// the next opening).
ComPtr<IDBService> TPlatformManager::openPortalDatabase() {
    std::string library = fileValue("Database", "Library");
    if (library.empty()) library = programFolder_ + "dbhub.so";
    const std::string dataFolder = UserDataFolder();
    const std::string dbFile = portalDatabaseFile();
    const std::string folder = fs::path(dbFile).parent_path().string();
    // The folder comes from the database file's own path, which may lie outside the user data
    // folder when File is absolute.
    if (!MakePrivateFolder(folder)) throw std::runtime_error(Format("无法创建门户数据库目录[%s]", folder));

    std::string ownKey;
    // Without the installation's key there is no going on: a new database would otherwise be made
    // under the configured password.
    if (!GetInstallationKey(keypurpose::kPortalDatabase, 32, ownKey)) throw std::runtime_error("无法取得本机密钥");
    // The order matters: the installation's key has index 0, and the loop takes a higher index as
    // a sign that the database still has to be moved.
    std::vector<std::string> passwords{ownKey};
    std::string configured;
    const std::string stored = trim(value("Database", "Password"));
    // Three cases: no stored password adds an empty entry, a decoded one adds itself, and one that
    // fails to decode or holds a semicolon adds nothing, leaving only the installation's key. A
    // semicolon would end the Password part of the connection text below.
    if (!stored.empty() && !DecodeSecret(stored, SecretKeyText(), configured))
        LogError("门户数据库口令无法解开");
    else if (configured.find(';') != std::string::npos)
        LogError("门户数据库口令不能含有分号");
    else
        passwords.push_back(configured);  // empty: a database kept unencrypted before

    const std::string name = trim(value("Database", "Name"));
    for (std::size_t i = 0; i < passwords.size(); ++i) {
        // Each password gets a new service, so a failed attempt leaves no connection or settings
        // behind for the next.
        ComPtr<IDBService> service;
        if (!NewDBService(library, service) || !service)
            throw std::runtime_error(Format("加载数据库组件[%s]失败", library));
        // The connection document of the database component, built with escaping.
        pugi::xml_document doc;
        auto db = doc.append_child("DBCONFIG").append_child("DATABASES").append_child("DATABASE");
        db.append_child("NAME").text().set(name.c_str());
        db.append_child("ENABLE").text().set("1");
        db.append_child("LOCALDB").text().set(dbFile.c_str());
        std::string constr = "Data Source=%LOCALDB%";
        if (!passwords[i].empty()) constr += ";Password=" + passwords[i];
        db.append_child("CONSTR").text().set(constr.c_str());
        std::ostringstream text;
        doc.save(text, "", pugi::format_raw);
        // A rejected document has nothing to do with the password, so it ends the opening instead
        // of moving on to the next entry.
        if (!service->LoadConfigText(dataFolder, text.str(), 1, 0)) throw std::runtime_error("加载门户数据库配置出错");
        ComPtr<IDBMechanism> conn;
        // Getting a connection is not enough to accept a password; the probe has to pass as well.
        // For a database under the configured password, entry 0 fails here, entry 1 passes and the
        // next line re-keys it.
        if (!service->GetConnection(name, conn) || !ProbeDatabase(conn.get())) continue;
        if (i > 0) moveToInstallationKey(conn.get(), dbFile, passwords[i].empty(), ownKey);
        return service;
    }
    throw std::runtime_error(Format("门户数据库[%s]无法打开（密钥不符或文件已损坏）", dbFile));
}

// Each outcome is only logged, and the caller keeps using the open service whichever it is. This
// runs while GetNamedConnection holds mutex_, so nothing called from here may take that mutex.
void TPlatformManager::moveToInstallationKey(IDBMechanism* db, const std::string& dbFile, bool plain,
                                             const std::string& key) {
    if (plain) {
        LogError("门户数据库未加密，无法改用本机密钥");
        return;
    }
    // One process re-keys; another one that finds it busy goes on under the configured password.
    win::NamedMutex lock(upperCase("CHGPWD_" + fs::path(dbFile).filename().string()), true);
    std::string error;
    if (!lock.owned())
        LogError("门户数据库正由其他进程更换密钥");
    else if (!RekeyDatabase(db, key, error))
        LogError("门户数据库更换密钥失败：" + error);
    else
        LogInfo("门户数据库已改用本机密钥");
}

void TPlatformManager::ShowWaitMessage(const std::string& text) {
    std::function<void(bool, const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // State is set before the handler runs, so a handler that asks WaitMessageShown or
        // WaitMessageText already gets the new values.
        waitShown_ = true;
        waitText_ = text;
        handler = waitHandler_;
    }
    LogInfo("等待提示：" + text);
    if (handler) handler(true, text);
}

void TPlatformManager::HideWaitMessage() {
    std::function<void(bool, const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        waitShown_ = false;
        handler = waitHandler_;
    }
    if (handler) handler(false, {});
}

// --- Per sub-application -------------------------------------------------------------------------

bool TPlatformManager::IsSubAppEnabled(const std::string& code) {
    // A section without an Enabled entry counts as on; an application without a section is off.
    return hasSubApp(code) && trim(value("SubApp." + code, "Enabled", "1")) == "1";
}

void TPlatformManager::GetSubAppName(const std::string& code, std::string& out) {
    // out is assigned in either case, so an unknown code clears what the caller had there. The
    // getters below do the same.
    out = hasSubApp(code) ? value("SubApp." + code, "Name") : std::string();
}

void TPlatformManager::GetSubAppPath(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? folderValue("SubApp." + code, "Path") : std::string();
}

void TPlatformManager::GetSubAppUserDataPath(const std::string& code, std::string& out) {
    // No fallback here: an application without its own UserDataPath gives empty text, not the
    // portal's user data folder.
    out = hasSubApp(code) ? folderValue("SubApp." + code, "UserDataPath") : std::string();
}

void TPlatformManager::GetSubAppProductCode(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? value("SubApp." + code, "ProductCode") : std::string();
}

void TPlatformManager::GetSubAppVersion(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? value("SubApp." + code, "Version") : std::string();
}

void TPlatformManager::GetSubAppFrameLowVersion(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? value("SubApp." + code, "FrameLowVersion") : std::string();
}

void TPlatformManager::GetSubAppDbcFile(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? fileValue("SubApp." + code, "DbcFile") : std::string();
}

void TPlatformManager::GetSubAppSysConfigFile(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? fileValue("SubApp." + code, "SysConfigFile") : std::string();
}

void TPlatformManager::GetSubAppUserConfigFile(const std::string& code, std::string& out) {
    out = hasSubApp(code) ? fileValue("SubApp." + code, "UserConfigFile") : std::string();
}

// --- Network ------------------------------------------------------------------------------------

bool TPlatformManager::GetServerInfo(std::string& host, std::string& path, int& port, int& timeout,
                                     const std::string& code) {
    std::string section = "Server." + code;
    // On this return none of the outputs is touched. With a blank address only host is changed, so
    // callers must not use the values after false.
    if (code.empty() || !config_.sectionExists(section)) return false;
    host = trim(value(section, "Address"));
    if (host.empty()) return false;
    path = trim(value(section, "Path"));
    // A missing or unreadable port becomes 80 and a missing timeout 60; only the address is
    // required.
    port = toInt(trim(value(section, "Port")), 80);
    timeout = toInt(trim(value(section, "Timeout")), 60);
    return true;
}

// Reads the proxy section into a new object. False with a null out means there is no such section;
// a disabled proxy still gives true, with its enabled field false.
bool TPlatformManager::GetProxySetting(const std::string& name, int kind, ComPtr<IProxySetting>& out) {
    out = nullptr;
    auto p = makeCom<TProxySetting>();
    std::string stored;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!proxyConfig_.sectionExists("Proxy")) return false;
        auto get = [this](const char* key, const char* def = "") {
            return trim(proxyConfig_.readString("Proxy", key, def));
        };
        p->enabled = get("Enabled", "0") == "1";
        p->kind = toInt(get("Kind"), 0);
        p->host = get("Host");
        p->port = toInt(get("Port"), 0);
        p->user = get("User");
        stored = get("Password");
    }
    // Done after the lock is released, because proxyPassword takes mutex_ itself to store a
    // converted password. One that cannot be decoded leaves the field empty, and the other
    // settings are still returned.
    if (!stored.empty()) p->password = proxyPassword(stored);
    out = ComPtr<IProxySetting>(static_cast<IProxySetting*>(p.get()));
    return true;
}

// Decodes with the installation's key first, then with the earlier key, and in the second case
// tries to store the password again under the first. The caller must not hold mutex_.
std::string TPlatformManager::proxyPassword(const std::string& stored) {
    std::string own, plain;
    const bool haveOwn = GetInstallationKey(keypurpose::kProxyPassword, 32, own);
    if (haveOwn && DecodeSecret(stored, own, plain)) return plain;
    // The form before: under the key every installation shipped with. Read once, and stored
    // again under this installation's key.
    if (!DecodeSecret(stored, SecretKeyText(), plain)) {
        LogError("代理服务器口令无法解开");
        return {};
    }
    std::string sealed;
    // Without an own key, or when sealing fails, the password is still usable; the file stays as
    // it is and the next reading tries again.
    if (!haveOwn || !EncodeSecret(plain, own, sealed)) return plain;
    const std::string file = ConfigFileName(programFolder_);
    std::lock_guard<std::mutex> guard(mutex_);
    // Loaded afresh from disk instead of saving proxyConfig_, which could be older than the file
    // and would put back outdated settings.
    win::IniFile ini;
    // Only the text read is replaced: a password saved meanwhile stays.
    if (ini.load(file) && trim(ini.readString("Proxy", "Password", "")) == stored && ini.write("Proxy", "Password", sealed) &&
        ini.save(file) && MakeFilePrivate(file))
        proxyConfig_.load(file);
    else
        LogError("[TPlatformManager.GetProxySetting]代理服务器口令未能改用本机密钥保存：" + file);
    return plain;
}

// Checks the input, seals the password, then rewrites the proxy section. On false, error holds a
// text for the user; the checks stop at the first problem, so one is reported at a time.
bool TPlatformManager::SaveProxySetting(const ProxyConfig& proxy, std::string& error) {
    error.clear();
    // These are byte counts, and 253 is the longest host name DNS allows in text form. The
    // messages below repeat the numbers, so change both together.
    constexpr std::size_t kMaxHost = 253, kMaxUser = 128, kMaxPassword = 128;
    const std::string host = trim(proxy.host);
    if (proxy.kind != 0 && proxy.kind != 1) error = "代理类型只能是HTTP或SOCKS5。";
    else if (host.size() > kMaxHost) error = "代理服务器地址不能超过253个字符。";
    else if (host.find_first_of(" \t\r\n[]=;") != std::string::npos) error = "代理服务器地址含有不允许的字符。";
    else if (proxy.enabled && host.empty()) error = "请填写代理服务器地址。";
    else if (proxy.port < 0 || proxy.port > 65535 || (proxy.enabled && proxy.port == 0))
        error = "代理服务器端口必须在1到65535之间。";
    else if (proxy.user.size() > kMaxUser) error = "代理服务器用户名不能超过128个字符。";
    else if (proxy.user.find_first_of("\r\n") != std::string::npos) error = "代理服务器用户名含有不允许的字符。";
    else if (proxy.password.size() > kMaxPassword) error = "代理服务器口令不能超过128个字符。";
    if (!error.empty()) return false;
    // An empty password skips the encryption and is written as empty text, which removes the one
    // stored before.
    std::string secret, own;
    // Under this installation's own key: never one that every installation knows.
    if (!proxy.password.empty() && (!GetInstallationKey(keypurpose::kProxyPassword, 32, own) ||
                                    !EncodeSecret(proxy.password, own, secret))) {
        error = "代理服务器口令无法加密保存。";
        return false;
    }
    const std::string file = ConfigFileName(programFolder_);
    std::lock_guard<std::mutex> guard(mutex_);
    // The other sections of the file stay as they are on disk.
    win::IniFile ini;
    ini.load(file);
    // Saving happens only when all six values were accepted, so the file does not end up with a
    // mix of old and new proxy settings.
    bool ok = ini.write("Proxy", "Enabled", proxy.enabled ? "1" : "0") &&
              ini.write("Proxy", "Kind", std::to_string(proxy.kind)) && ini.write("Proxy", "Host", host) &&
              ini.write("Proxy", "Port", std::to_string(proxy.port)) && ini.write("Proxy", "User", proxy.user) &&
              ini.write("Proxy", "Password", secret);
    ok = ok && MakePrivateFolder(platformFolder(programFolder_) + "Common/") && ini.save(file) && MakeFilePrivate(file);
    if (!ok) {
        LogErrorFmt("[TPlatformManager.SaveProxySetting]保存代理设置失败：%s", file);
        error = "保存网络设置失败，请检查程序目录是否可写。";
        return false;
    }
    // GetProxySetting reads this copy, so the change takes effect without a restart. config_ is
    // not reloaded, which is why proxy values must not be read through it.
    proxyConfig_.load(file);
    LogInfo("代理设置已保存");
    return true;
}

void TPlatformManager::SwitchToOnlineLogin() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Counted even when no handler is set, so OnlineLoginRequests reports requests, not
        // completed switches.
        ++loginRequests_;
        handler = loginHandler_;
    }
    LogInfo("请求切换到在线登录");
    if (handler) handler();
}

bool TPlatformManager::GetMacAddress(std::string& out) { return FirstMacAddress("/sys/class/net", out); }

// --- What the views use ---------------------------------------------------------------------------

bool TPlatformManager::OpenFunction(int kind, const std::string& functionCode, std::string& params) {
    std::function<bool(int, const std::string&, std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        handler = functionHandler_;
    }
    // A blank code is refused silently, while a missing handler is logged, since that is a real
    // function nobody can open.
    if (trim(functionCode).empty()) return false;
    if (!handler) {
        LogErrorFmt("门户无法打开功能[%s]", functionCode);
        return false;
    }
    try {
        // params goes in by reference, so the handler can pass data back to the view. Its
        // exceptions end here as false and do not reach the caller.
        return handler(kind, trim(functionCode), params);
    } catch (const std::exception& e) {
        LogError(std::string("[TPlatformManager.OpenFunction]") + e.what());
        return false;
    }
}

void TPlatformManager::SetMessageCount(const std::string& name, std::int32_t count) {
    std::lock_guard<std::mutex> guard(mutex_);
    messageCounts_[name] = count;
}

std::int32_t TPlatformManager::MessageCount(const std::string& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = messageCounts_.find(name);
    // -1 means no count was ever set for this name, which keeps it apart from a count of 0.
    return it == messageCounts_.end() ? -1 : it->second;
}

void TPlatformManager::SetNavigationState(const std::string& name, const std::string& params) {
    std::function<void(const std::string&, const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Stored before the handler is told, and kept without one, so a view that starts later can
        // still read it through NavigationState.
        navigationStates_[name] = params;
        handler = navStateHandler_;
    }
    if (handler) handler(name, params);
}

void TPlatformManager::SetNavigationStateHandler(
    std::function<void(const std::string& name, const std::string& params)> handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    navStateHandler_ = std::move(handler);
}

std::string TPlatformManager::NavigationState(const std::string& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = navigationStates_.find(name);
    // A name never set and a name set to empty text look the same to the caller.
    return it == navigationStates_.end() ? std::string() : it->second;
}

void TPlatformManager::SetNavigation(const std::string& module, const std::string& position) {
    std::lock_guard<std::mutex> guard(mutex_);
    navModule_ = module;
    navPosition_ = position;
}

void TPlatformManager::GetNavigationModule(std::string& out) {
    std::lock_guard<std::mutex> guard(mutex_);
    out = navModule_;
}

void TPlatformManager::GetNavigationPosition(std::string& out) {
    std::lock_guard<std::mutex> guard(mutex_);
    out = navPosition_;
}

bool TPlatformManager::IsEmbeddedMode() { return trim(value("Portal", "EmbeddedMode", "0")) == "1"; }

bool TPlatformManager::IsSingleWindowMode() { return trim(value("Portal", "SingleWindowMode", "0")) == "1"; }

// The code is trimmed before the lookup; one that is not listed gives empty text.
void TPlatformManager::GetAppId(const std::string& code, std::string& out) { out = trim(value("AppIds", trim(code))); }

// This installation holds one version of the client: a switch is remembered and refused.
bool TPlatformManager::SwitchVersion(const std::string& versionCode, const std::string& companyCode) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Kept in call order and with repeats: version "V2" for company "12" is recorded as
        // "V2|12".
        versionSwitches_.push_back(versionCode + "|" + companyCode);
    }
    LogErrorFmt("门户未安装版本[%s]，无法切换", versionCode);
    return false;
}

std::vector<std::string> TPlatformManager::VersionSwitches() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return versionSwitches_;
}

bool TPlatformManager::QuerySwitch(const std::string& code) {
    // A blank or unlisted code is off.
    return !trim(code).empty() && trim(value("Switches", trim(code), "0")) == "1";
}

bool TPlatformManager::GetRunStatFlag() { return trim(value("Statistics", "RunStatFlag", "0")) == "1"; }

bool TPlatformManager::GetRunStatFallbackFlag() {
    return trim(value("Statistics", "RunStatFallbackFlag", "0")) == "1";
}

void TPlatformManager::GetOSVersion(std::string& out) {
    // A configured text takes precedence over what the system reports.
    out = trim(value("System", "OSVersion"));
    if (out.empty()) out = OsReleaseName("/etc/os-release");
}

void TPlatformManager::GetServicePack(std::string& out) { out = trim(value("System", "ServicePack")); }

void TPlatformManager::SetMenusVisible(const std::string& codes, bool visible) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Takes a comma-separated list: "A1, ,B2" changes A1 and B2, and the blank entry is skipped.
    // The lock covers the whole list, so IsMenuVisible does not see it half applied.
    for (const std::string& code : split(codes, ",", true)) {
        const std::string c = trim(code);
        if (c.empty()) continue;
        if (visible) hiddenMenus_.erase(c);
        else hiddenMenus_.insert(c);
    }
}

bool TPlatformManager::IsMenuVisible(const std::string& code) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Only hidden codes are stored, so a menu nobody has mentioned is visible.
    return hiddenMenus_.count(trim(code)) == 0;
}

void TPlatformManager::GetWindowsVersion(std::string& out) {
    out = trim(value("System", "WindowsVersion"));
    if (!out.empty()) return;
    struct utsname u {};
    // Gives the system name and kernel release, as in "Linux 6.1.0"; if uname fails, out stays
    // empty.
    if (uname(&u) == 0) out = std::string(u.sysname) + " " + u.release;
}

// Hands the report to the host's printer component. Each false comes with a text in error, if need
// be a general one, so the caller can show it as it stands.
bool TPlatformManager::PrintReport(const std::string& reportFile, const std::string& configFile,
                                   const std::string& printerSetFile, int copies, int kind, std::intptr_t window,
                                   IMemDataSet* data, IStringList* in, std::string& error, IStringList* out) {
    TraceScope trace("TPlatformManager.PrintReport");
    error.clear();
    // The printer is the host's (it needs a display toolkit); asked for on every call, so a host
    // that registers it late is still found. A host that only offers its class (its module is
    // opened on the first print) has it made here and kept as "Default".
    ComPtr<IReportPrinter> printer;
    if (auto factory = GetServiceFactory()) {
        ComPtr<IInterface> inst;
        factory->GetNamedService(IReportPrinter::IID, "Default", inst);
        // Reached only when no ready instance is registered. Registering the new one below lets
        // the next print find it by name instead of creating another.
        if (!inst && factory->CreateNamedService(IReportPrinter::IID.toString(), IReportPrinter::IID, "Default", inst) &&
            inst)
            factory->RegisterNamedService(IReportPrinter::IID, "Default", inst.get());
        printer = inst.as<IReportPrinter>();
    }
    if (!printer) {
        error = "未找到报表打印组件，无法打印。";
        LogError("[TPlatformManager.PrintReport]" + error);
        return false;
    }
    if (!data) {
        error = "没有可打印的数据。";
        return false;
    }
    try {
        if (printer->PrintReport(reportFile, configFile, printerSetFile, copies, kind, window, data, in, error, out))
            return true;
        // A text set by the printer is kept, as it says more than this general one.
        if (error.empty()) error = "打印报表失败。";
    } catch (const std::exception& e) {
        error = std::string("打印报表失败：") + e.what();
    }
    LogError("[TPlatformManager.PrintReport]" + error);
    return false;
}

}  // namespace qwt::hostsvc
