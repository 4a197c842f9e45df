/*
 * A base for a test's own global-variables object. The two values it can give out are protected
 * members, so a derived class has to fill them before the tested code asks. For the rest a caller
 * meets two kinds of out parameter: some are set to null or emptied, others are not written at
 * all. Setters and Init keep nothing, so no call changes what a later one answers.
 */
#pragma once
// The global-variables service as the kernel's tests need it: every operation answers nothing,
// except the base functions and the file key, which a test sets. Objects of interfaces declared
// elsewhere are left as the caller passed them.
#include <string>

#include "kernel/intf/globalvars.h"

namespace qwt::test {

// The virtual base lets a derived class that also inherits IGlobalVars virtually by another path
// share one IGlobalVars with this stub.
class GlobalVarsStub : public virtual IGlobalVars {
public:
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void GetStartType(std::string& out) override { out.clear(); }
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = nullptr; }
    void GetSharedDBMechanism(ComPtr<IDBMechanism>& out) override { out = nullptr; }
    void GetGlobalUIService(ComPtr<IUIService>& out) override { out = nullptr; }
    void GetGlobalExcelService(ComPtr<IExcelService>& out) override { out = nullptr; }
    void GetTextService(ComPtr<ITextService>& out) override { out = nullptr; }
    // Null until a derived class sets baseFuncs, so tests of code that uses the base functions
    // must do so first.
    void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) override { out = baseFuncs; }
    // out is not written: a pointer that held an object before the call still holds it afterwards.
    // A caller can test for null only if it passed an empty pointer. The same goes for the other
    // getters with an unnamed parameter.
    void GetGlobalBusinFuncs(ComPtr<IBusinFuncs>&) override {}
    void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) override { out = nullptr; }
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>&) override {}
    void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo14(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo83(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo13(ComPtr<ISubAppInfo>&) override {}
    void GetScjySubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetCurSubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetGlobalSysConfig(ComPtr<ISysConfig>&) override {}
    void GetGlobalUserConfig(ComPtr<IUserConfig>&) override {}
    void GetNetManager(ComPtr<INetManager>&) override {}
    void GetNetManager2(ComPtr<INetManager>&) override {}
    void GetDefaultHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>&) override {}
    // Stays false even after Init has returned 0, so code that waits for this state or branches on
    // it takes the uninitialised path.
    bool IsInitialized() override { return false; }
    bool IsInitializing() override { return false; }
    // The argument is dropped; GetGlobalKjywrInfo does not give it back.
    void SetKjywrInfo(IKjywrInfo*) override {}
    std::int32_t Init(const std::string&) override { return 0; }
    std::int32_t DoCheckDOZAReged(const std::string&) override { return 0; }
    // Reports success although nothing is written, so a caller does not go into its failure path.
    bool WriteDOZALog(const std::string&) override { return true; }
    void NewKjywrInfo(ComPtr<IKjywrInfo>&) override {}
    // Independent of fileKey: setting that member changes GetFileKey only, not this key and not
    // the one from GetQueryFileKey.
    void GetDBConfigKey(std::string& out) override { out.clear(); }
    void GetFileKey(std::string& out) override { out = fileKey; }
    void GetSubAppInfoB2(ComPtr<ISubAppInfo>&) override {}
    void IsTicketLogin(std::string& out) override { out.clear(); }
    void GetGlobalHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalNetManagerJson(ComPtr<INetManager>&) override {}
    void GetUserDBConfig(ComPtr<IUserDBConfig>&) override {}
    // Opens nothing and has no result to say so; GetGlobalDBMechanism and GetSharedDBMechanism
    // still answer null afterwards.
    void OpenNamedDatabase(const std::string&, const std::string&) override {}
    // Remains 0 after SetRunMode, just as GetRunModeText remains empty after SetRunModeText.
    std::uint8_t GetRunMode() override { return 0; }
    void SetRunMode(std::uint8_t) override {}
    void GetRunModeText(std::string& out) override { out.clear(); }
    void SetRunModeText(const std::string&) override {}
    void NewKjywrInfos(ComPtr<IKjywrInfos>&) override {}
    void GetGlobalSxfwHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetNetManagerSxfw(ComPtr<INetManager>&) override {}
    void GetDBQuery(ComPtr<IDBQuery>& out) override { out = nullptr; }
    bool IsHallEdition() override { return false; }
    void GetQueryFileKey(std::string& out) override { out.clear(); }
    void GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalNetManagerCloud(ComPtr<INetManager>&) override {}

protected:
    // Held by a ComPtr, so the object a derived class puts here is kept for as long as the stub
    // lives.
    ComPtr<IBaseFuncs> baseFuncs;
    std::string fileKey;
};

}  // namespace qwt::test
