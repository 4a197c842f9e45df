#pragma once
// The environment of the application-services tests: the tax-server stand-in (qwt-taxsim) on a
// free loopback port, a copy of the build's program folder whose server lists point at it, the
// service factory with the real base services and HTTP client, globalsvc (the global-variables
// service with its database and the network managers) and appcore loaded from that copy, and an
// agent made current. One environment per test process; a test calls QWT_REQUIRE_APPENV() first,
// which also puts back what the previous test may have changed.
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/standin.h"

namespace qwt::test {

class AppEnv {
public:
    // Starts everything on first use; a failure to start is reported by ok() and error().
    static AppEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // --- The stand-in ---------------------------------------------------------------------
    const StandIn& standIn() const { return standIn_; }
    int port() const { return standIn_.port(); }
    std::string baseUrl() const { return standIn_.baseUrl(); }
    // GET on the stand-in; the body ("" when it failed).
    std::string simGet(const std::string& pathAndQuery) const { return standIn_.get(pathAndQuery); }
    // The last request the stand-in received (GET /_sim/last); null when there is none.
    nlohmann::json lastRequest() const { return standIn_.lastRequest(); }
    // Posts of a service code so far, over every channel; -1 when it cannot be read.
    int postCount(const std::string& code) const { return standIn_.postCount(code); }
    // Posts body (a JSON object, sent with "serviceCode" = code) straight to the stand-in's JSON
    // channel, past the client: for the test-only codes of the stand-in. The whole answer
    // ({"type", "errorCode", "errorMessage", "data"}); null when nothing came back.
    nlohmann::json simCall(const std::string& code, nlohmann::json body = nlohmann::json::object()) const;

    // --- The program folder ---------------------------------------------------------------
    const std::string& programFolder() const { return programFolder_; }  // ends with "/"
    std::string subAppPath() const;                                        // ".../AppModules/RAZERO/"

    // --- Services -------------------------------------------------------------------------
    IGlobalVars* globalVars() const { return globalVars_.get(); }
    // The agent the environment made current (DJXH "10011234567890", KJYWRBM "KJ0001").
    IKjywrInfo* agent() const { return agent_.get(); }
    // Makes a new agent current with these keys; the environment's own comes back at reset.
    ComPtr<IKjywrInfo> useAgent(const std::string& djxh, const std::string& kjywrbm) const;
    // The login method of the company manager of appcore; false when the manager cannot be
    // had or cannot be told.
    bool setIdentifyMethod(TIdentifyMethod method) const;
    // Puts back the login method the company manager had when the environment started.
    bool restoreIdentifyMethod() const { return setIdentifyMethod(startMethod_); }

    // Host global values (the factory's list).
    void setGlobalValue(const std::string& name, const std::string& value) const;
    std::string globalValue(const std::string& name) const;  // "" when absent
    bool hasGlobalValue(const std::string& name) const;
    void removeGlobalValue(const std::string& name) const;

    // Back to the state every test starts from: the environment's agent current, the company
    // manager's login method as it was at start, no "login_token_timeout", the stand-in's scripted
    // states cleared.
    void resetDefaults() const;

private:
    AppEnv();
    void start();
    void copyProgramFolder();
    void startServices();

    std::string error_;
    std::string tempRoot_;
    std::string programFolder_;
    StandIn standIn_;
    ComPtr<IGlobalVars> globalVars_;
    ComPtr<IKjywrInfo> agent_;
    ComPtr<FakeCompanyManager> standInCompany_;  // only while appcore has no company manager
    TIdentifyMethod startMethod_ = TIdentifyMethod::imOffline;
};

// Fails the current test when the environment could not start (with the reason), and resets the
// defaults otherwise. For SetUp or the start of a test.
#define QWT_REQUIRE_APPENV()                                                                \
    do {                                                                                    \
        ASSERT_TRUE(::qwt::test::AppEnv::get().ok()) << ::qwt::test::AppEnv::get().error(); \
        ::qwt::test::AppEnv::get().resetDefaults();                                         \
    } while (0)

}  // namespace qwt::test
