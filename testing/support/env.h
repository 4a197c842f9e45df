#pragma once
// The environment the tests of every family run on: the test host with the service factory and
// the host's base services, globalsvc (global variables, code dictionaries, the database
// component on the program folder's encrypted database) and payeecore, all started on a copy of
// the program folder, with an agent and months set and the income-item dictionary loaded from
// the agent's rules. One environment per test process.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/intf/db.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"

namespace qwt::testsupport {

class TestEnv {
public:
    static constexpr std::int32_t AgentId = 12;
    static constexpr const char* AgentCode = "KJ0012";
    static constexpr const char* Month = "201901";

    // Starts everything on first use; a failure to start is reported by ok() and error().
    static TestEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::string& programFolder() const { return programFolder_; }  // ends with "/"
    IGlobalVars* globalVars() const { return globalVars_.get(); }
    ComPtr<IDBMechanism> db() const;
    ComPtr<ITaxNsrManager> payees() const;

    // Makes an agent current, as the company management does after a login.
    void useAgent(std::int32_t id, const std::string& code) const;
    // The withholding and income months of the system business information.
    void setMonths(const std::string& kjyf, const std::string& sdyf) const;
    // Back to the agent and months every test starts from.
    void resetDefaults() const;

    // Loads wagetaxcore.so of the program folder into the factory.
    bool loadWagetaxCore() const;

private:
    TestEnv();
    void start();
    void loadIncomeItems() const;

    std::string error_;
    std::string tempRoot_;
    std::string programFolder_;
    ComPtr<IGlobalVars> globalVars_;
};

// Fails the current test when the environment could not start, else resets its defaults.
#define QWT_REQUIRE_TESTENV()                                                                               \
    do {                                                                                                    \
        ASSERT_TRUE(::qwt::testsupport::TestEnv::get().ok()) << ::qwt::testsupport::TestEnv::get().error(); \
        ::qwt::testsupport::TestEnv::get().resetDefaults();                                                 \
    } while (0)

// A payee record of the staff register (not saved).
ComPtr<INsrItem> NewPayee(const std::string& nsrid, const std::string& xm, const std::string& gh = "",
                          const std::string& zzlx = "201", const std::string& zzhm = "110101199003070011");

// Payee look-up for records: answers the payees registered here and counts its calls.
void RegisterLookupPayee(INsrItem* payee);
void ClearLookupPayees();
int LookupCalls();
void LookupPayee(const std::string& nsrid, ComPtr<INsrItem>& out);

// Every row of the statement, each as its columns' names and texts (NULL empty). A statement that
// does not run fails the test and gives no row.
using TextRow = std::map<std::string, std::string>;
std::vector<TextRow> QueryRows(IDBMechanism* db, const std::string& sql);

}  // namespace qwt::testsupport
