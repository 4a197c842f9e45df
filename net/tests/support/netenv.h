#pragma once
// The environment of the network tests: the tax-server stand-in (qwt-taxsim) on free loopback
// ports, a temporary program folder whose settings point at it, the service factory with the
// real base services, platform manager and HTTP client, the global-variables service with an
// agent logged in, and doubles of the application services (company manager, identity manager,
// declaration-password manager). One environment per test process; tests reset what they change
// through resetDefaults().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "kernel/tests/support/standin.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"

namespace qwt::test {

// The real platform manager of the program folder, whose edition code, mode text, region code
// and edition flag a test may set (unset: the Platform.ini values).
class TestPlatformManager : public hostsvc::TPlatformManager {
public:
    using hostsvc::TPlatformManager::TPlatformManager;
    std::optional<std::string> editionCode, modeText, regionCode;
    std::optional<bool> editionFlag;
    void GetEditionCode(std::string& out) override;
    void GetModeText(std::string& out) override;
    void GetRegionCode(std::string& out) override;
    bool GetEditionFlag() override;
};

// The real base functions, whose file encryption a test may make fail.
class TestBaseFuncs : public hostsvc::TBaseFuncs {
public:
    using hostsvc::TBaseFuncs::TBaseFuncs;
    bool failEncrypt = false;
    int encryptCalls = 0;
    bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                           int flag) override;
};

class NetEnv {
public:
    // Starts everything on first use; a failure to start is reported by ok() and error().
    static NetEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The stand-in.
    const StandIn& standIn() const { return standIn_; }
    int port() const { return standIn_.port(); }
    int tlsPort() const { return standIn_.tlsPort(); }  // 0 when the stand-in offers no HTTPS
    std::string baseUrl() const { return standIn_.baseUrl(); }
    // GET on the stand-in; the body ("" when it failed).
    std::string simGet(const std::string& pathAndQuery) const { return standIn_.get(pathAndQuery); }
    // The last request the stand-in received (GET /_sim/last); null when there is none.
    nlohmann::json lastRequest() const { return standIn_.lastRequest(); }
    // Posts of a service code so far (GET /_sim/count?code=X); -1 when it cannot be read.
    int postCount(const std::string& code) const { return standIn_.postCount(code); }
    // A scripted XML answer of the stand-in for an action code (POST /_sim/script, see the
    // stand-in's dispatcher): head = the raw "SB_HEAD.xml" text, none = no head file; extra
    // answer files as (name, text). False when the stand-in refused it.
    bool scriptXmlAnswer(const std::string& code, const std::optional<std::string>& head,
                         const std::vector<std::pair<std::string, std::string>>& files = {}) const;
    bool removeXmlScript(const std::string& code) const;

    // The program folder (ending with "/") and the withholding sub-application's folder.
    const std::string& programFolder() const { return programFolder_; }
    std::string subAppPath() const;
    // Settings files below the sub-application's folder. INI texts are written as GBK.
    void writeActionIni(const std::string& text) const;   // "Action.ini"
    void writeActionsIni(const std::string& text) const;  // "Actions.ini"
    void writeNetCommunication(const std::string& xml) const;
    void writeSxfwCommunication(const std::string& xml) const;
    void removeSubAppFile(const std::string& relative) const;
    // A request file in a fresh folder of the program's temporary area; its full path.
    std::string writeTempFile(const std::string& name, const std::string& bytes) const;

    // Services and doubles.
    IGlobalVars* globalVars() const { return globalVars_.get(); }
    IKjywrInfo* agent() const { return agent_.get(); }
    FakeCompanyManager& company() const { return *company_; }
    FakeIdentityManager& identity() const { return *identity_; }
    FakeSBMMManager& sbmm() const { return *sbmm_; }
    TestPlatformManager& platform() const { return *platform_; }
    TestBaseFuncs& baseFuncs() const { return *baseFuncs_; }
    // Logs in with method, the agent authorised for the login or not.
    void login(TIdentifyMethod method, bool authorised) const;
    // The withholding and income months of the system business information.
    void setMonths(const std::string& kjyf, const std::string& sdyf) const;
    // Host global values (the factory's list).
    void setGlobalValue(const std::string& name, const std::string& value) const;
    std::string globalValue(const std::string& name) const;
    void removeGlobalValue(const std::string& name) const;

    // Back to the state every test starts from: account login with the good token, the agent
    // authorised, the platform's edition values and the base functions as configured, default settings files (Action.ini with YBFKSJ=0 everywhere, the ncc files
    // pointing at the stand-in), network files deleted after use.
    void resetDefaults() const;

    // Default settings texts.
    std::string defaultActionIni() const;
    std::string defaultActionsIni() const;
    std::string defaultNetCommunication() const;
    std::string defaultSxfwCommunication() const;

private:
    NetEnv();
    void start();
    void writeProgramFolder();
    void startServices();

    std::string error_;
    std::string tempRoot_;
    std::string programFolder_;
    StandIn standIn_;
    ComPtr<IGlobalVars> globalVars_;
    ComPtr<IKjywrInfo> agent_;
    ComPtr<FakeCompanyManager> company_;
    ComPtr<FakeIdentityManager> identity_;
    ComPtr<FakeSBMMManager> sbmm_;
    ComPtr<TestPlatformManager> platform_;
    ComPtr<TestBaseFuncs> baseFuncs_;
};

// Fails the current test when the environment could not start (with the reason), and resets
// the defaults otherwise. For SetUp or the start of a test.
#define QWT_REQUIRE_NETENV()                                                              \
    do {                                                                                  \
        ASSERT_TRUE(::qwt::test::NetEnv::get().ok()) << ::qwt::test::NetEnv::get().error(); \
        ::qwt::test::NetEnv::get().resetDefaults();                                       \
    } while (0)

}  // namespace qwt::test
