#pragma once
// For the tests of every family that talk to the tax servers: the stand-in (qwt-taxsim) on free
// loopback ports, the program folder of TestEnv pointed at it, doubles of the company, identity and
// declaration-password services, and the agent's registration number and department set. Started
// on first use, once per test process; every test begins with the stand-in's state emptied.
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/intf/net.h"
#include "kernel/tests/support/standin.h"
#include "testing/support/env.h"

namespace qwt::testsupport {

class TestNet {
public:
    static constexpr const char* Djxh = "10011234567890";  // the agent's registration number
    static constexpr const char* Bmbh = "BM001";           // the agent's own department

    static TestNet& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const qwt::test::StandIn& standIn() const { return standIn_; }
    // Handler state of the stand-in (POST /_sim/state): a value that is no string is kept as its
    // JSON text. False when the stand-in refused it.
    bool putState(const std::string& key, const nlohmann::json& value) const;
    // A handler state entry as text (GET /_sim/state), e.g. the last upload body the stand-in kept;
    // empty when it is not set.
    std::string stateText(const std::string& key) const;
    // Posts of a service code since the test began.
    int postCount(const std::string& code) const { return standIn_.postCount(code); }
    // The last request the stand-in received; null when none.
    nlohmann::json lastRequest() const { return standIn_.lastRequest(); }

    // The global cloud-channel manager, initialised; none when it cannot be had.
    ComPtr<INetManager> cloud() const;
    // The global tax-insurance service platform's manager, initialised; none when it cannot be had.
    ComPtr<INetManager> sxfw() const;

    // The cloud channel sent to a loopback port of the test's own (a relay in front of the
    // stand-in), or back to the stand-in with port 0; the channel initialised again. False when it
    // cannot be.
    bool routeCloud(int port) const;

    // The stand-in's state emptied (its day fixed, see fixDay), the login token good, the agent's
    // DJXH and BMBH set (after TestEnv's reset, which makes a fresh agent record).
    void reset() const;

private:
    TestNet();
    void start();
    // The stand-in's day ("sim.today") set before every deadline of the tests' months.
    void fixDay() const;
    void writeCloudServer(int port) const;

    std::string error_;
    qwt::test::StandIn standIn_;
};

// For the start of a test: TestEnv's defaults, then the stand-in's.
#define QWT_REQUIRE_TESTNET()                                                                               \
    do {                                                                                                    \
        QWT_REQUIRE_TESTENV();                                                                              \
        ASSERT_TRUE(::qwt::testsupport::TestNet::get().ok()) << ::qwt::testsupport::TestNet::get().error(); \
        ::qwt::testsupport::TestNet::get().reset();                                                         \
    } while (0)

}  // namespace qwt::testsupport
