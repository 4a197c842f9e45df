#pragma once
// Services that other libraries implement and every library reaches by GUID: the
// global-variables and code-dictionary services of globalsvc and the neighbours' managers.
// Their operations are declared by the libraries that implement them, in slot order.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/hostsvc.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/ykyj.h"

namespace qwt {

// Declared by the network part of globalsvc.
struct INetManager;

// The system's periods: income month SDYF, withholding month KJYF, current month DQYF and
// income year SDNF, all texts ("yyyyMM", "yyyy") that compare as plain strings.
struct ISystemBusinessInfo : virtual IBaseGlobalVar {
    static constexpr Guid IID = Guid::parse("{436C45E8-A9DA-4AB3-8B07-CEBBA8297D21}");
    using Parent = IBaseGlobalVar;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual void GetDQYF(std::string& out) = 0;
    virtual void GetSDNF(std::string& out) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetKJYF(const std::string& value) = 0;
    virtual void SetDQYF(const std::string& value) = 0;
    virtual void SetSDNF(const std::string& value) = 0;
    // Switches the income month: the dictionaries reload and the root category managers drop
    // their data; on failure the old month stays in force. The progress view is not used.
    virtual bool SwitchSDYF(const std::string& newSDYF, IProgressView* progress) = 0;
    virtual bool IsInDeclareTime() = 0;
    virtual std::int32_t GetServerCloudFlag() = 0;  // always 1
    virtual bool IsServerOnline() = 0;              // always true

protected:
    ~ISystemBusinessInfo() = default;
};

// The single door to the database, configuration, agent, periods, network managers and keys.
struct IGlobalVars : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{5C139B2E-E55D-406F-918F-31B4A9740291}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetStartType(std::string& out) = 0;
    virtual void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) = 0;
    virtual void GetSharedDBMechanism(ComPtr<IDBMechanism>& out) = 0;
    virtual void GetGlobalUIService(ComPtr<IUIService>& out) = 0;
    virtual void GetGlobalExcelService(ComPtr<IExcelService>& out) = 0;
    virtual void GetTextService(ComPtr<ITextService>& out) = 0;
    virtual void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) = 0;
    virtual void GetGlobalBusinFuncs(ComPtr<IBusinFuncs>& out) = 0;
    virtual void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) = 0;
    virtual void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) = 0;
    virtual void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetSubAppInfo14(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetSubAppInfo83(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetSubAppInfo13(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetScjySubAppInfo(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetCurSubAppInfo(ComPtr<ISubAppInfo>& out) = 0;
    virtual void GetGlobalSysConfig(ComPtr<ISysConfig>& out) = 0;
    virtual void GetGlobalUserConfig(ComPtr<IUserConfig>& out) = 0;
    virtual void GetNetManager(ComPtr<INetManager>& out) = 0;
    virtual void GetNetManager2(ComPtr<INetManager>& out) = 0;
    virtual void GetDefaultHttpClient(ComPtr<IHttpClient>& out) = 0;
    virtual void GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>& out) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool IsInitializing() = 0;
    virtual void SetKjywrInfo(IKjywrInfo* info) = 0;
    virtual std::int32_t Init(const std::string& params) = 0;
    virtual std::int32_t DoCheckDOZAReged(const std::string& nsrsbh) = 0;
    // One line of the operation log; false (the reason logged) when it could not be stored.
    virtual bool WriteDOZALog(const std::string& text) = 0;
    virtual void NewKjywrInfo(ComPtr<IKjywrInfo>& out) = 0;
    virtual void GetDBConfigKey(std::string& out) = 0;
    virtual void GetFileKey(std::string& out) = 0;
    virtual void GetSubAppInfoB2(ComPtr<ISubAppInfo>& out) = 0;
    virtual void IsTicketLogin(std::string& out) = 0;
    virtual void GetGlobalHttpClient(ComPtr<IHttpClient>& out) = 0;
    virtual void GetGlobalNetManagerJson(ComPtr<INetManager>& out) = 0;
    virtual void GetUserDBConfig(ComPtr<IUserDBConfig>& out) = 0;
    virtual void OpenNamedDatabase(const std::string& baseFolder, const std::string& connectionFile) = 0;
    virtual std::uint8_t GetRunMode() = 0;
    virtual void SetRunMode(std::uint8_t mode) = 0;
    virtual void GetRunModeText(std::string& out) = 0;
    virtual void SetRunModeText(const std::string& text) = 0;
    virtual void NewKjywrInfos(ComPtr<IKjywrInfos>& out) = 0;
    virtual void GetGlobalSxfwHttpClient(ComPtr<IHttpClient>& out) = 0;
    virtual void GetNetManagerSxfw(ComPtr<INetManager>& out) = 0;
    virtual void GetDBQuery(ComPtr<IDBQuery>& out) = 0;
    virtual bool IsHallEdition() = 0;
    virtual void GetQueryFileKey(std::string& out) = 0;
    virtual void GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) = 0;
    virtual void GetGlobalNetManagerCloud(ComPtr<INetManager>& out) = 0;

protected:
    ~IGlobalVars() = default;
};

// Root category managers: ReSet empties their item managers so that the next use loads the
// data of the income month in force; 0 or -1. Comprehensive income's is in ykyj.h, non-resident
// income's in nonresdeclare.h.
struct IQWT_FLSD_CategoryManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}");
    virtual std::int32_t ReSet() = 0;

protected:
    ~IQWT_FLSD_CategoryManager() = default;
};

}  // namespace qwt
