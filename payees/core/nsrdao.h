#pragma once
// TNsrDAO: the staff register's tables QWT_NSRJCXXZB (one row per agent and payee) and
// QWT_NSRJCXXFB (the foreigners' supplement). Every statement is limited to one agent and takes
// its values as bound parameters. Errors raise std::runtime_error with the text for the user.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"

namespace qwt::payees {

class TNsrItem;

inline constexpr int kPayeeSchemaVersion = 1;
inline constexpr const char* kPayeeSchemaName = "payees";
inline constexpr const char* kMainTable = "QWT_NSRJCXXZB";
inline constexpr const char* kSupplementTable = "QWT_NSRJCXXFB";

// Creates the tables and indexes that are missing, in one transaction.
void EnsurePayeeSchema(IDBMechanism* db);

// A WHERE clause with its parameters, in placeholder order.
using SqlParam = BoundValue;
struct SqlFilter {
    std::string where;
    std::vector<SqlParam> params;
};
// The filter of a condition (none: every payee) for the agent; `today` anchors the age bounds.
SqlFilter BuildFilter(std::int32_t kjywrid, INsrQueryCondition* condition, TDateTime today);

class TNsrDAO {
public:
    TNsrDAO(IDBMechanism* db, std::int32_t kjywrid) : db_(db), kjywrid_(kjywrid) {}

    std::int32_t count(const SqlFilter& filter);
    // Calls sink for every matching row in the order GH, NSRID; limit < 0: all rows.
    void load(const SqlFilter& filter, std::int64_t limit, std::int64_t offset,
              const std::function<void(ComPtr<TNsrItem>)>& sink);
    // Inserts or updates the records (keyed by agent and NSRID) in one transaction; a document
    // already held by another payee of the agent fails the whole save.
    void save(const std::vector<TNsrItem*>& items);
    void remove(const std::vector<std::string>& nsrids);

private:
    IDBMechanism* db_;  // not owned: the register holds it
    std::int32_t kjywrid_;
};

}  // namespace qwt::payees
