#pragma once
// TBusinFuncs: stateless database chores of several libraries: the parameter table CSB, block
// deletes and updates of large tables, the key column, temporary names and the agent's area code.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

class TBusinFuncs : public ComObject<IBusinFuncs> {
public:
    explicit TBusinFuncs(IGlobalVars& owner) : owner_(owner) {}

    void MakeTempFileName(const std::string& prefix, const std::string& ext, std::string& out) override;
    bool UpdateDKDJCSB(const std::string& cslx, const std::string& csm, const std::string& csz,
                       const std::string& bz) override;
    bool BlockDeleteTable(const std::string& tableName, std::string& errMsg, const std::string& where) override;
    bool BlockUpdateTable(const std::string& tableName, const std::string& setClause, std::string& errMsg,
                          const std::string& where) override;
    void GetKeyField(const std::string& tableName, std::string& out) override;
    void MakeAgentKey(const std::string& source, std::string& out) override;
    void GetAreaCode(IKjywrInfo* agent, std::string& out) override;

    // Block size used when the configured one is zero or less.
    static constexpr int kDefaultBlockSize = 2000;

private:
    // One routine for both block operations; setClause empty means delete.
    bool blockOperation(const char* tag, const std::string& tableName, const std::string& setClause,
                        std::string& errMsg, const std::string& where);
    ComPtr<IDBMechanism> db() const;

    IGlobalVars& owner_;  // outlives this object
};

// True when text is a plain table name (letters, digits, "_", not starting with a digit).
bool IsPlainTableName(const std::string& text);
// True when a caller's SQL fragment stays one expression: quotes balanced, and no ";" and no
// comment outside quoted text.
bool IsSingleSqlFragment(const std::string& text);

ComPtr<IBusinFuncs> NewBusinFuncs(IGlobalVars& owner);

}  // namespace qwt
