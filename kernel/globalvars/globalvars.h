#pragma once
// TGlobalVars: the global-variables service, the single door through which every library
// reaches the local database, the configuration objects, the withholding agent, the periods,
// the sub-applications, the host's services and the key texts. Almost every operation is a
// lazy getter that creates the object once and hands out the same one afterwards.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/globalvars/periods.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/securitysettings.h"

namespace qwt {

class TGlobalVars : public BusinessObject<IGlobalVars> {
    QWT_CLASS_NAME(TGlobalVars)

public:
    using Clock = PeriodClock;

    TGlobalVars();
    // The security settings are taken from the given program folder instead of globalsvc's.
    explicit TGlobalVars(const SecuritySettings& settings);
    ~TGlobalVars() override;

    // IGlobalVars
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    void GetStartType(std::string& out) override;
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override;
    void GetSharedDBMechanism(ComPtr<IDBMechanism>& out) override;
    void GetGlobalUIService(ComPtr<IUIService>& out) override;
    void GetGlobalExcelService(ComPtr<IExcelService>& out) override;
    void GetTextService(ComPtr<ITextService>& out) override;
    void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) override;
    void GetGlobalBusinFuncs(ComPtr<IBusinFuncs>& out) override;
    void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) override;
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) override;
    void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>& out) override;
    void GetSubAppInfo14(ComPtr<ISubAppInfo>& out) override;
    void GetSubAppInfo83(ComPtr<ISubAppInfo>& out) override;
    void GetSubAppInfo13(ComPtr<ISubAppInfo>& out) override;
    void GetScjySubAppInfo(ComPtr<ISubAppInfo>& out) override;
    void GetCurSubAppInfo(ComPtr<ISubAppInfo>& out) override;
    void GetGlobalSysConfig(ComPtr<ISysConfig>& out) override;
    void GetGlobalUserConfig(ComPtr<IUserConfig>& out) override;
    void GetNetManager(ComPtr<INetManager>& out) override;
    void GetNetManager2(ComPtr<INetManager>& out) override;
    void GetDefaultHttpClient(ComPtr<IHttpClient>& out) override;
    void GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>& out) override;
    bool IsInitialized() override { return initialized_; }
    bool IsInitializing() override { return initializing_; }
    void SetKjywrInfo(IKjywrInfo* info) override;
    std::int32_t Init(const std::string& params) override;
    std::int32_t DoCheckDOZAReged(const std::string& nsrsbh) override;
    bool WriteDOZALog(const std::string& text) override;
    void NewKjywrInfo(ComPtr<IKjywrInfo>& out) override;
    void GetDBConfigKey(std::string& out) override { out = settings_.dbConfigKey; }
    void GetFileKey(std::string& out) override { out = settings_.fileKey; }
    void GetSubAppInfoB2(ComPtr<ISubAppInfo>& out) override;
    void IsTicketLogin(std::string& out) override;
    void GetGlobalHttpClient(ComPtr<IHttpClient>& out) override;
    void GetGlobalNetManagerJson(ComPtr<INetManager>& out) override;
    void GetUserDBConfig(ComPtr<IUserDBConfig>& out) override;
    void OpenNamedDatabase(const std::string& baseFolder, const std::string& connectionFile) override;
    std::uint8_t GetRunMode() override { return runMode_; }
    void SetRunMode(std::uint8_t mode) override { runMode_ = mode; }
    void GetRunModeText(std::string& out) override { out = runModeText_; }
    void SetRunModeText(const std::string& text) override { runModeText_ = text; }
    void NewKjywrInfos(ComPtr<IKjywrInfos>& out) override;
    void GetGlobalSxfwHttpClient(ComPtr<IHttpClient>& out) override;
    void GetNetManagerSxfw(ComPtr<INetManager>& out) override;
    void GetDBQuery(ComPtr<IDBQuery>& out) override;
    bool IsHallEdition() override;
    // Query files stay on this machine: the installation's own key; empty (logged) without one.
    void GetQueryFileKey(std::string& out) override;
    void GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) override;
    void GetGlobalNetManagerCloud(ComPtr<INetManager>& out) override;

    // The three sources of the main connection; they raise with the texts the callers show.
    ComPtr<IDBMechanism> GetDBMechanismFromFile();
    ComPtr<IDBMechanism> GetSecretDOZAMechanism();
    // The data folder of the encrypted database, ending with "/".
    std::string SecretDataFolder();

    // "Today" of the tax periods; the system clock unless set (tests).
    void setClock(Clock clock) { clock_ = clock; }
    Clock clock() const { return clock_; }
    void setStartParamSource(StartParamSource source) { startParamSource_ = source; }
    StartParamSource startParamSource() const { return startParamSource_; }

protected:
    // Of the system configuration; separate so that a test can answer without the file.
    virtual std::int32_t dbConnectType();

private:
    ComPtr<IDBMechanism> getGlobalDBMechanism();  // raises
    ComPtr<ISubAppInfo> globalSubAppInfo();       // raises
    ComPtr<IBaseFuncs> baseFuncs();               // raises
    ComPtr<IPlatformManager> platform();          // raises
    ComPtr<ISubAppInfo> fixedSubApp(ComPtr<ISubAppInfo>& field, const char* code, const char* name);
    void loadPortalDBService();
    void registerDBService(IDBService* service);
    std::string installationKey(const char* purpose, std::int32_t bytes = 32);  // raises
    void moveToInstallationKey(IDBMechanism* conn, const std::string& dataFolder, const std::string& key);
    void openNamedDatabase(const std::string& baseFolder, const std::string& connectionFile);  // raises
    std::string withholdingPath();
    std::int32_t doInit(const std::string& params);

    bool curIsWithholding_ = false;
    bool initialized_ = false;
    bool initializing_ = false;
    std::string startType_;
    ComPtr<IErrorInfo> errorInfo_;
    // The database component's service and the connections it hands out. Counted here too, so
    // that none can go away under the service; the factory's registration keeps the service.
    ComPtr<IDBService> dbService_;
    ComPtr<IDBMechanism> dbMechanism_;
    ComPtr<IDBMechanism> sharedDBMechanism_;
    const IDBMechanism* schemaCheckedFor_ = nullptr;  // identity only, never dereferenced
    ComPtr<IUIService> uiService_;
    ComPtr<IExcelService> excelService_;
    ComPtr<ITextService> textService_;
    ComPtr<IBaseFuncs> baseFuncs_;
    ComPtr<IPlatformManager> platformManager_;
    ComPtr<IBusinFuncs> businFuncs_;
    ComPtr<IKjywrInfo> kjywrInfo_;
    ComPtr<ISubAppInfo> subAppInfo_;
    ComPtr<ISubAppInfo> subAppInfo14_;
    ComPtr<ISubAppInfo> subAppInfo95_;
    ComPtr<ISubAppInfo> subAppInfo83_;
    ComPtr<ISubAppInfo> subAppInfo13_;
    ComPtr<ISubAppInfo> curSubAppInfo_;
    ComPtr<ISysConfig> sysConfig_;
    ComPtr<IUserConfig> userConfig_;
    // The network managers, created on first request and kept, and the private HTTP clients.
    ComPtr<INetManager> netManager_;
    ComPtr<INetManager> netManager2_;
    ComPtr<INetManager> netManagerJson_;
    ComPtr<INetManager> netManagerCloud_;
    ComPtr<INetManager> netManagerSxfw_;
    ComPtr<IHttpClient> defaultHttpClient_;
    ComPtr<IHttpClient> httpClient_;
    ComPtr<IHttpClient> cloudHttpClient_;
    ComPtr<IUserDBConfig> userDBConfig_;
    std::uint8_t runMode_ = 0;
    std::string runModeText_;
    ComPtr<IHttpClient> sxfwHttpClient_;
    ComPtr<ISystemBusinessInfo> systemBusinessInfo_;
    ComPtr<IDBQuery> dbQuery_;
    ComPtr<ISubAppInfo> subAppInfoB2_;

    SecuritySettings settings_;
    Clock clock_ = nullptr;
    StartParamSource startParamSource_ = nullptr;
};

}  // namespace qwt
