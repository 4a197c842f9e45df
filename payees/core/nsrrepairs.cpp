/*
 * Rewrites stored bank codes through two UPDATE statements in one transaction; a failure of either
 * raises before the commit is reached.
 */
#include "payees/core/nsrrepairs.h"

#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"

namespace qwt::payees {

namespace {

constexpr const char* kBankCodesEmptied = "UPDATE QWT_NSRJCXXZB SET KHYH = '' WHERE KHYH IN (?, ?, ?, ?)";
// The exclusion list also holds the empty string, so emptied rows get no suffix, and a NULL code
// matches neither statement. For example, '102' becomes '102000000001'.
constexpr const char* kBankCodesExtended =
    "UPDATE QWT_NSRJCXXZB SET KHYH = (KHYH || ?) WHERE NOT (KHYH IN (?, ?, ?, ?, ''))";

ComPtr<IDBCommand> RepairCommand(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("数据库命令创建失败。");
    return command;
}

}  // namespace

void ConvertLegacyBankCodes(IDBMechanism* db) {
    auto command = RepairCommand(db);
    const BoundValues retired{std::string("313"), std::string("314"), std::string("323"), std::string("402")};
    // The suffix is bound first because its placeholder stands ahead of the four codes in the
    // statement.
    BoundValues extended{std::string("000000001")};
    extended.insert(extended.end(), retired.begin(), retired.end());
    TransactionGuard transaction(db);
    std::string error;
    if (!ExecCommand(command.get(), kBankCodesEmptied, retired, error) ||
        !ExecCommand(command.get(), kBankCodesExtended, extended, error))
        throw std::runtime_error("更新人员开户银行失败：" + error);
    transaction.commit();
}

}  // namespace qwt::payees
