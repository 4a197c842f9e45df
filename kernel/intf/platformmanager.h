#pragma once
// The portal's platform manager: sub-applications, edition, mode, region, server and proxy settings.
// Reached through the factory as the named service "Default".
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IStringList;
struct IDBMechanism;
struct IMemDataSet;

// Proxy settings in the order the network managers read them.
struct IProxySetting : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3C1E8B52-7A04-4D6F-9B1E-52A7C0D4E611}");
    virtual bool GetEnabled() = 0;
    virtual int GetKind() = 0;                     // first integer: proxy kind (0 HTTP, 1 SOCKS5)
    virtual void GetPassword(std::string& out) = 0;  // first text
    virtual int GetPort() = 0;                     // second integer
    virtual void GetHost(std::string& out) = 0;    // second text
    virtual void GetUser(std::string& out) = 0;    // third text

protected:
    ~IProxySetting() = default;
};

struct IPlatformManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}");

    // --- Portal and edition ------------------------------------------------------------------
    virtual void GetCurSubApp(std::string& out) = 0;
    // Adds the codes of the installed sub-systems to the list.
    virtual void FillSubAppCodes(IStringList* list) = 0;
    virtual void GetEditionCode(std::string& out) = 0;
    // Empty when the withholding system is not registered with the portal.
    virtual void GetRegisterMark(std::string& out) = 0;
    virtual void GetLoginType(std::string& out) = 0;
    // The program folder, ending with "/".
    virtual void GetPortalPath(std::string& out) = 0;
    virtual bool GetEditionFlag() = 0;
    virtual void GetModeText(std::string& out) = 0;
    virtual void GetRegionCode(std::string& out) = 0;
    virtual void GetPlatformRoot(std::string& out) = 0;

    // --- Database and waiting message ------------------------------------------------------
    // The portal's own database connection by name; false when it cannot be opened.
    virtual bool GetNamedConnection(const std::string& name, ComPtr<IDBMechanism>& out) = 0;
    virtual void ShowWaitMessage(const std::string& text) = 0;
    virtual void HideWaitMessage() = 0;

    // --- Per sub-application (by code); folders end with "/" -----------------------------------
    virtual bool IsSubAppEnabled(const std::string& code) = 0;
    virtual void GetSubAppName(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppPath(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppUserDataPath(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppProductCode(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppVersion(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppFrameLowVersion(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppDbcFile(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppSysConfigFile(const std::string& code, std::string& out) = 0;
    virtual void GetSubAppUserConfigFile(const std::string& code, std::string& out) = 0;

    // --- Network ---------------------------------------------------------------------------
    // The server of a sub-application's communication; false when the portal knows none.
    virtual bool GetServerInfo(std::string& host, std::string& path, int& port, int& timeout,
                               const std::string& code) = 0;
    // The proxy settings (asked with "" and 0); false and no object when none are configured.
    virtual bool GetProxySetting(const std::string& name, int kind, ComPtr<IProxySetting>& out) = 0;
    // Asks the portal to let the user log in again.
    virtual void SwitchToOnlineLogin() = 0;
    // The main view library tells the portal that the sub-application ends (before its backup on
    // exit). With a default, so that managers made elsewhere need not change.
    virtual void OnSubAppExit() {}
    // Switches the company to another version of the client; false when the portal cannot.
    virtual bool SwitchVersion(const std::string& versionCode, const std::string& companyCode) {
        (void)versionCode;
        (void)companyCode;
        return false;
    }
    // The first non-loopback network interface as "AA-BB-CC-DD-EE-FF"; false when none.
    virtual bool GetMacAddress(std::string& out) = 0;
    // The portal's area text (region code followed by its name).
    virtual void GetAreaText(std::string& out) = 0;

    // --- What the views use -------------------------------------------------------------------
    // Runs a host function (kind 0) by its function code with a key=value parameter text; false
    // when the portal cannot run it, and then the portal may leave its reason as "ExecuteMsg" in
    // the parameter text (the caller passes a copy of its own).
    virtual bool OpenFunction(int kind, const std::string& functionCode, std::string& params) = 0;
    // The portal's Boolean switch of a code ("22": the declaration step is hidden); false for a
    // code the portal does not know.
    virtual bool QuerySwitch(const std::string& code) = 0;
    // The two Boolean queries whose answer becomes the run-statistics flag (the first, or when it
    // is false the second).
    virtual bool GetRunStatFlag() = 0;
    virtual bool GetRunStatFallbackFlag() = 0;
    // Texts of the machine: operating-system version, service pack, system version.
    virtual void GetOSVersion(std::string& out) = 0;
    virtual void GetServicePack(std::string& out) = 0;
    virtual void GetWindowsVersion(std::string& out) = 0;

    // --- Menus --------------------------------------------------------------------------------
    // The host's menu entries of the comma text become visible (true) or hidden (false).
    virtual void SetMenusVisible(const std::string& codes, bool visible) = 0;
    // False for an entry the host was told to hide; true otherwise.
    virtual bool IsMenuVisible(const std::string& code) = 0;

    // --- Report printing ------------------------------------------------------------------------
    // Prints the data set with a report file, its layout file and a printer-settings file (see
    // IReportPrinter, to which the call goes); false with a Chinese reason in error when the host
    // registered no printer or printing failed. out receives the path of the PDF written.
    virtual bool PrintReport(const std::string& reportFile, const std::string& configFile,
                             const std::string& printerSetFile, int copies, int kind, std::intptr_t window,
                             IMemDataSet* data, IStringList* in, std::string& error, IStringList* out) = 0;

    // --- Home page -----------------------------------------------------------------------------
    // Added last, with defaults, so that managers made elsewhere need not change.
    // A count the portal shows beside a named entry ("QWT-ZELKA-MESSAGE").
    virtual void SetMessageCount(const std::string& name, std::int32_t count) {
        (void)name;
        (void)count;
    }
    // A named navigation state ("TQ-ZXZT") with its key=value parameter text.
    virtual void SetNavigationState(const std::string& name, const std::string& params) {
        (void)name;
        (void)params;
    }
    // Where the portal's navigation stands.
    virtual void GetNavigationModule(std::string& out) { out.clear(); }
    virtual void GetNavigationPosition(std::string& out) { out.clear(); }
    // The portal's two display modes; either makes navigation events report open mode "0".
    virtual bool IsEmbeddedMode() { return false; }
    virtual bool IsSingleWindowMode() { return false; }
    // The portal's application id of a sub-application.
    virtual void GetAppId(const std::string& code, std::string& out) {
        (void)code;
        out.clear();
    }
    // Called before the department-number dialog shows.
    virtual void PrepareDepartmentDialog() {}

    // --- Login and company set-up ----------------------------------------------------------------
    // The portal's platform code ("M7" for the branded portal); empty when none is set.
    virtual void GetPlatformCode(std::string& out) { out.clear(); }
    // The portal's version text ("V3.0.181"); empty when unknown.
    virtual void GetPlatformVersion(std::string& out) { out.clear(); }
    // The portal's network settings dialog.
    virtual void ShowNetConfig() {}
    // The person signed in to the portal; false (and empty) when nobody is.
    virtual bool GetCurrentPortalUser(std::string& userId) {
        userId.clear();
        return false;
    }
    // Files the tax handler who uses the client with the portal: the record of the portal user
    // userId is updated, or with userId empty one is added for the company companyId. params is
    // the portal's key-value text ("SyncType=2;"); role is "admin" for the company's own handler.
    // False when the portal cannot keep it.
    virtual bool SaveTaxHandler(const std::string& userId, std::int32_t companyId, const std::string& name,
                                const std::string& mobile, const std::string& address, const std::string& role,
                                const std::string& params) {
        (void)userId;
        (void)companyId;
        (void)name;
        (void)mobile;
        (void)address;
        (void)role;
        (void)params;
        return false;
    }

protected:
    ~IPlatformManager() = default;
};

}  // namespace qwt
