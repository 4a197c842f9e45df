#pragma once
// What the dictionary tests run in: the test host with the real base functions, a
// global-variables double (registered by GUID) that gives an encrypted test database with the
// rules table, a withholding agent and a sub-application folder, and helpers to fill them.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/currency.h"

namespace qwt::test {

// Writes the bytes to the file, replacing what was there.
void writeFile(const std::string& path, const std::string& bytes);
// An amount written in the tests as text.
inline Currency money(const char* text) { return *Currency::parse(text); }

class DictEnv {
public:
    static DictEnv& get();
    // False when the program folder lacks the database component (the tests that need it fail).
    bool hasDatabase() const { return static_cast<bool>(db_); }
    IDBMechanism* db() const { return db_.get(); }
    // Empties PZB_NEW.
    void clearRules();
    // One row of PZB_NEW (the text is bound, never spliced into the statement).
    void addRule(const std::string& typeId, int agentId, const std::string& gzxx, const std::string& gxsj);
    // The current agent.
    void setAgent(int agentId, const std::string& agentCode);
    // The sub-application's Configs folder (ends with "/"), created and emptied per call.
    std::string freshConfigs();
    std::string configsPath() const { return configs_; }
    std::string fileKey() const { return "dict-test-key"; }
    IBaseFuncs* baseFuncs() const { return baseFuncs_.get(); }
    const std::string& tempBase() const { return tempBase_; }

private:
    DictEnv();
    ComPtr<IBaseFuncs> baseFuncs_;
    ComPtr<IDBService> dbService_;
    ComPtr<IDBMechanism> db_;
    ComPtr<IInterface> globalVars_;
    std::string tempBase_;
    std::string configs_;
};

}  // namespace qwt::test
