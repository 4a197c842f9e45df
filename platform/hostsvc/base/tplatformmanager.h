#pragma once
// The portal's platform manager (IPlatformManager), backed by "Common/Platform.ini" of the
// program folder (read once, at construction):
//   [Portal]          CurSubApp, EditionCode, RegisterMark, LoginType, EditionFlag (0/1), ModeText,
//                     PortalUser (the person signed in to the portal),
//                     RegionCode, AreaText, PlatformRoot, UserDataPath
//   [SubApp.<code>]   one per installed sub-application, in file order: Enabled, Name, Path,
//                     UserDataPath, ProductCode, Version, FrameLowVersion, DbcFile, SysConfigFile,
//                     UserConfigFile
//   [Server.<code>]   Address, Path, Port, Timeout
//   [Proxy]           Enabled, Kind, Host, Port, User, Password (a secret text under the
//                     installation's proxy-password key; one under SecretKeyText, as older
//                     versions stored it, is read once and stored again under that key)
//   [Database]        Name, File (below the portal's user-data folder), Password (a stored secret
//                     text), Library (default "dbhub.so" in the program folder)
//   [Security]        SecretKeyText (key of the stored secret texts)
//   [Switches]        <code>=0/1, the portal's Boolean switches ("22": declaration step hidden)
//   [Statistics]      RunStatFlag, RunStatFallbackFlag (0/1)
//   [System]          OSVersion, ServicePack, WindowsVersion (overrides of what the machine says)
// Relative folders and files are taken below the program folder; folders end with "/".
// It also answers for the installation's keys (IInstallationKeys): their secret lives in the
// portal's user data folder, made there on first use. The portal's own database is opened with
// its key; the configured password only opens a database made under it before, which is then
// re-keyed.
#include <functional>
#include <mutex>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/installkeys.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/portalconnections.h"
#include "platform/win/ini.h"

namespace qwt::hostsvc {

class TPlatformManager : public ComObject<IPlatformManager, IInstallationKeys, IPortalConnections> {
public:
    // programFolder empty: the folder of the running program.
    explicit TPlatformManager(std::string programFolder = {});

    static std::string ConfigFileName(const std::string& programFolder);  // ".../Common/Platform.ini"
    const std::string& ProgramFolder() const { return programFolder_; }
    // Key text of the stored secret texts (the configuration's, or the default).
    std::string SecretKeyText() const;
    // The portal's user data folder ("UserDataPath", by default "UserData/"), ending with "/".
    std::string UserDataFolder() const;
    std::string InstallationSecretFile() const;

    // Hooks for the UI host; called outside the manager's lock.
    void SetWaitMessageHandler(std::function<void(bool shown, const std::string& text)> handler);
    void SetOnlineLoginHandler(std::function<void()> handler);
    // What ShowNetConfig opens; the host gives its dialog, tests a recorder.
    void SetNetConfigHandler(std::function<void()> handler);
    // Told of every navigation state the home page publishes (the host's login status button).
    void SetNavigationStateHandler(std::function<void(const std::string& name, const std::string& params)> handler);
    // The proxy of the configuration's [Proxy] as the network settings dialog edits it.
    struct ProxyConfig {
        bool enabled = false;
        int kind = 0;  // 0 HTTP, 1 SOCKS5
        std::string host;
        int port = 0;
        std::string user;
        std::string password;  // in clear here only; the file keeps it enciphered
    };
    // Checks and stores the proxy into "Common/Platform.ini" (file 0600); false with the
    // reason in Chinese in error. GetProxySetting answers the saved values at once.
    bool SaveProxySetting(const ProxyConfig& proxy, std::string& error);
    // Runs host functions for OpenFunction; without one OpenFunction answers false.
    // The handler may write its reason for a refusal into params ("ExecuteMsg").
    void SetFunctionHandler(std::function<bool(int kind, const std::string& code, std::string& params)> handler);
    bool WaitMessageShown() const;
    std::string WaitMessageText() const;
    int OnlineLoginRequests() const;
    // What the home page told the portal: named counts, navigation states, version switches.
    std::int32_t MessageCount(const std::string& name) const;  // -1 when never set
    std::string NavigationState(const std::string& name) const;
    std::vector<std::string> VersionSwitches() const;  // "version|company" per request
    // The main frame reports where its navigation stands.
    void SetNavigation(const std::string& module, const std::string& position);

    // IPlatformManager
    void GetCurSubApp(std::string& out) override;
    void FillSubAppCodes(IStringList* list) override;
    void GetEditionCode(std::string& out) override;
    void GetRegisterMark(std::string& out) override;
    void GetLoginType(std::string& out) override;
    void GetPortalPath(std::string& out) override;
    bool GetEditionFlag() override;
    void GetModeText(std::string& out) override;
    void GetRegionCode(std::string& out) override;
    void GetPlatformRoot(std::string& out) override;
    bool GetNamedConnection(const std::string& name, ComPtr<IDBMechanism>& out) override;
    void GetNamedConnectionFile(const std::string& name, std::string& out) override;
    void ShowWaitMessage(const std::string& text) override;
    void HideWaitMessage() override;
    bool IsSubAppEnabled(const std::string& code) override;
    void GetSubAppName(const std::string& code, std::string& out) override;
    void GetSubAppPath(const std::string& code, std::string& out) override;
    void GetSubAppUserDataPath(const std::string& code, std::string& out) override;
    void GetSubAppProductCode(const std::string& code, std::string& out) override;
    void GetSubAppVersion(const std::string& code, std::string& out) override;
    void GetSubAppFrameLowVersion(const std::string& code, std::string& out) override;
    void GetSubAppDbcFile(const std::string& code, std::string& out) override;
    void GetSubAppSysConfigFile(const std::string& code, std::string& out) override;
    void GetSubAppUserConfigFile(const std::string& code, std::string& out) override;
    bool GetServerInfo(std::string& host, std::string& path, int& port, int& timeout,
                       const std::string& code) override;
    bool GetProxySetting(const std::string& name, int kind, ComPtr<IProxySetting>& out) override;
    void SwitchToOnlineLogin() override;
    bool GetMacAddress(std::string& out) override;
    void GetAreaText(std::string& out) override;
    bool OpenFunction(int kind, const std::string& functionCode, std::string& params) override;
    bool QuerySwitch(const std::string& code) override;
    bool GetRunStatFlag() override;
    bool GetRunStatFallbackFlag() override;
    void GetOSVersion(std::string& out) override;
    void GetServicePack(std::string& out) override;
    void GetWindowsVersion(std::string& out) override;
    void SetMenusVisible(const std::string& codes, bool visible) override;
    bool IsMenuVisible(const std::string& code) override;
    // Hands the call to the report printer the host registered with the factory ("Default").
    bool PrintReport(const std::string& reportFile, const std::string& configFile, const std::string& printerSetFile,
                     int copies, int kind, std::intptr_t window, IMemDataSet* data, IStringList* in,
                     std::string& error, IStringList* out) override;

    void SetMessageCount(const std::string& name, std::int32_t count) override;
    void SetNavigationState(const std::string& name, const std::string& params) override;
    void GetNavigationModule(std::string& out) override;
    void GetNavigationPosition(std::string& out) override;
    bool IsEmbeddedMode() override;
    bool IsSingleWindowMode() override;
    void GetAppId(const std::string& code, std::string& out) override;
    bool SwitchVersion(const std::string& versionCode, const std::string& companyCode) override;
    void PrepareDepartmentDialog() override {}
    // Portal keys "PlatformCode" and "Version".
    void GetPlatformCode(std::string& out) override;
    void GetPlatformVersion(std::string& out) override;
    void ShowNetConfig() override;
    // Portal key "PortalUser".
    bool GetCurrentPortalUser(std::string& userId) override;
    // Kept in TaxHandlersFile(): section "User.<id>" or "Company.<id>", keys XM, SJ, LXDZ, Role,
    // Params. The file is the user's alone (0600) and holds no secret.
    bool SaveTaxHandler(const std::string& userId, std::int32_t companyId, const std::string& name,
                        const std::string& mobile, const std::string& address, const std::string& role,
                        const std::string& params) override;
    std::string TaxHandlersFile() const;  // "<user data folder>TaxHandlers.ini"

    // IInstallationKeys
    bool GetInstallationKey(const std::string& purpose, std::int32_t bytes, std::string& out) override;

private:
    std::string value(const std::string& section, const std::string& key, const std::string& def = {}) const;
    std::string folderValue(const std::string& section, const std::string& key) const;
    std::string fileValue(const std::string& section, const std::string& key) const;
    bool hasSubApp(const std::string& code) const;
    ComPtr<IDBService> openPortalDatabase();  // raises
    std::string portalDatabaseFile() const;
    void moveToInstallationKey(IDBMechanism* db, const std::string& dbFile, bool plain, const std::string& key);
    // The proxy password of its stored text; one of the older form is stored again under the
    // installation's key. Empty when it cannot be read. Takes mutex_.
    std::string proxyPassword(const std::string& stored);

    std::string programFolder_;   // ends with "/"
    win::IniFile config_;         // read-only after construction
    win::IniFile proxyConfig_;    // [Proxy] as last loaded or saved; under mutex_
    mutable std::mutex mutex_;    // guards what follows
    std::function<void(bool, const std::string&)> waitHandler_;
    std::function<void()> loginHandler_;
    std::function<bool(int, const std::string&, std::string&)> functionHandler_;
    std::function<void()> netConfigHandler_;
    std::function<void(const std::string&, const std::string&)> navStateHandler_;
    bool waitShown_ = false;
    std::string waitText_;
    int loginRequests_ = 0;
    std::set<std::string> hiddenMenus_;
    std::map<std::string, std::int32_t> messageCounts_;
    std::map<std::string, std::string> navigationStates_;
    std::string navModule_, navPosition_;
    std::vector<std::string> versionSwitches_;
    ComPtr<IDBService> dbService_;  // the portal's own database service, made on first use
    std::mutex secretMutex_;        // guards secret_ (apart: the database opening asks for keys)
    std::string secret_;            // the installation's secret, read or made on first use
};

// The first non-loopback network interface's hardware address under sysClassNet
// ("/sys/class/net"), as "AA-BB-CC-DD-EE-FF"; false when there is none.
bool FirstMacAddress(const std::string& sysClassNet, std::string& out);
// PRETTY_NAME of an os-release file; empty when there is none.
std::string OsReleaseName(const std::string& osReleaseFile);

}  // namespace qwt::hostsvc
