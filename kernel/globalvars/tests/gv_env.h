#pragma once
// What the global-variables tests need around them: the test host with the real base functions,
// a platform manager whose answers a test sets, and doubles of the code-dictionary service, the
// root category managers and the application services, registered by GUID once per process.
#include <atomic>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/globalvars/globalvars.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/installkeys.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/tests/support/env_helpers.h"  // Exec, QueryText

namespace qwt::test {

// Answers as the portal of a test: sub-application folders below Root (Root + code + "/"), and
// the installation's keys from a secret below Root (each fresh root is a new installation).
class FakePlatform : public ComObject<IPlatformManager, IInstallationKeys> {
public:
    std::vector<std::string> codes{"03", "57"};
    std::string curSubApp = "03";
    std::string edition = "VOD1";
    std::string registerMark = "REG";
    std::string loginType = "PASSWORD";
    std::string portalPath;  // the program folder of the build (dbhub.so lives there)
    std::string root;        // folder of the sub-applications, ending with "/"
    bool editionFlag = false;
    ComPtr<IDBMechanism> namedConnection;
    int waitShown = 0;
    int waitHidden = 0;
    std::string waitText;

    void GetCurSubApp(std::string& out) override { out = curSubApp; }
    void FillSubAppCodes(IStringList* list) override {
        for (auto& c : codes) list->Add(c);
    }
    void GetEditionCode(std::string& out) override { out = edition; }
    void GetRegisterMark(std::string& out) override { out = registerMark; }
    void GetLoginType(std::string& out) override { out = loginType; }
    void GetPortalPath(std::string& out) override { out = portalPath; }
    bool GetEditionFlag() override { return editionFlag; }
    void GetModeText(std::string& out) override { out.clear(); }
    void GetRegionCode(std::string& out) override { out.clear(); }
    void GetPlatformRoot(std::string& out) override { out = root; }
    bool GetNamedConnection(const std::string& name, ComPtr<IDBMechanism>& out) override {
        out = name == "RAZEROMainCon" ? namedConnection : nullptr;
        return static_cast<bool>(out);
    }
    void ShowWaitMessage(const std::string& text) override { ++waitShown; waitText = text; }
    void HideWaitMessage() override { ++waitHidden; }
    bool IsSubAppEnabled(const std::string&) override { return true; }
    void GetSubAppName(const std::string& code, std::string& out) override { out = "子系统" + code; }
    void GetSubAppPath(const std::string& code, std::string& out) override { out = root + code + "/"; }
    void GetSubAppUserDataPath(const std::string& code, std::string& out) override { out = root + "user" + code + "/"; }
    void GetSubAppProductCode(const std::string& code, std::string& out) override { out = "P" + code; }
    void GetSubAppVersion(const std::string&, std::string& out) override { out = "1.0"; }
    void GetSubAppFrameLowVersion(const std::string&, std::string& out) override { out = "1.0"; }
    void GetSubAppDbcFile(const std::string&, std::string& out) override { out.clear(); }
    void GetSubAppSysConfigFile(const std::string& code, std::string& out) override { out = root + code + "/sys.ini"; }
    void GetSubAppUserConfigFile(const std::string& code, std::string& out) override { out = root + code + "/user.ini"; }
    bool GetServerInfo(std::string&, std::string&, int&, int&, const std::string&) override { return false; }
    bool GetProxySetting(const std::string&, int, ComPtr<IProxySetting>&) override { return false; }
    void SwitchToOnlineLogin() override {}
    bool GetMacAddress(std::string&) override { return false; }
    void GetAreaText(std::string& out) override { out.clear(); }
    bool OpenFunction(int, const std::string&, std::string&) override { return false; }
    bool QuerySwitch(const std::string&) override { return false; }
    bool GetRunStatFlag() override { return false; }
    bool GetRunStatFallbackFlag() override { return false; }
    void GetOSVersion(std::string& out) override { out.clear(); }
    void GetServicePack(std::string& out) override { out.clear(); }
    void GetWindowsVersion(std::string& out) override { out.clear(); }
    void SetMenusVisible(const std::string&, bool) override {}
    bool IsMenuVisible(const std::string&) override { return true; }
    bool PrintReport(const std::string&, const std::string&, const std::string&, int, int, std::intptr_t,
                     IMemDataSet*, IStringList*, std::string& error, IStringList*) override {
        error = "未注册报表打印组件。";
        return false;
    }

    std::string secretFile() const { return root + "UserData/" + kInstallationSecretFile; }
    std::string ownKey(const char* purpose, std::int32_t bytes = 32) {
        std::string key;
        GetInstallationKey(purpose, bytes, key);
        return key;
    }
    bool GetInstallationKey(const std::string& purpose, std::int32_t bytes, std::string& out) override {
        out.clear();
        try {
            out = DeriveInstallationKey(LoadInstallationSecret(secretFile()), purpose, static_cast<std::size_t>(bytes));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

// Root category managers: each ReSet appends its family to the shared call log.
struct CallLog {
    std::vector<std::string> calls;
};

// The global-variables service with the system configuration's database source set by the test
// instead of read from "SysConfig.dat".
class TestGlobalVars : public TGlobalVars {
public:
    using TGlobalVars::TGlobalVars;
    int connectType = 0;

protected:
    std::int32_t dbConnectType() override { return connectType; }
};

class GvEnv {
public:
    static GvEnv& get();
    FakePlatform& platform() { return *platform_; }
    IBaseFuncs* baseFuncs() { return baseFuncs_.get(); }
    // Decoded stored texts, in the order they were asked for since the last clear.
    std::vector<std::string>& decodeLog();
    CallLog& calls() { return calls_; }
    // The dictionary double: its reload answers -1 with an error of its own while failReload is
    // set; throwReload makes it raise instead.
    int& failReload();
    bool& throwReload();
    int reloadCount() const;
    // True when the program folder holds the database component.
    bool hasDBHub() const;
    std::string dbhubPath() const;
    // A fresh folder for the sub-applications of one test (also set as the platform's root).
    std::string freshRoot();

private:
    GvEnv();
    ComPtr<FakePlatform> platform_;
    ComPtr<IBaseFuncs> baseFuncs_;
    ComPtr<IInterface> codeDict_;
    std::vector<ComPtr<IInterface>> keep_;
    CallLog calls_;
    std::string tempBase_;
    int rootCounter_ = 0;
};

// Makes a test's service the one the factory hands out (the network managers reach the service
// through the factory) until the end of the scope.
class AsFactoryService {
public:
    explicit AsFactoryService(IGlobalVars* gv);
    ~AsFactoryService();
    AsFactoryService(const AsFactoryService&) = delete;
    AsFactoryService& operator=(const AsFactoryService&) = delete;
};

// An open connection of the database component on dataFolder + "RAZEROData.db" with a password,
// with the service that owns it.
struct OpenedDb {
    ComPtr<IDBService> service;
    ComPtr<IDBMechanism> db;
    explicit operator bool() const { return static_cast<bool>(db); }
};
OpenedDb OpenDb(const std::string& dataFolder, const std::string& password);
std::string ReadFileBytes(const std::string& path);

}  // namespace qwt::test
