#pragma once
// A table of per-item summary rows (one per agent, income month and income item) whose columns
// are the published properties of its row record: the statements that read and write a row, every
// value bound, amounts with two decimals as the totals are shown.
#include <string>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"

namespace qwt {

class SummaryRowTable {
public:
    explicit SummaryRowTable(std::string table) : table_(std::move(table)) {}
    const std::string& name() const { return table_; }
    // "SELECT * FROM <table> WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?", bound with Key.
    std::string SelectRowSql() const;
    // The row's key values (agent, month, item) in that order.
    BoundValues Key(IBusinessObject* row) const;
    // The statement of the save type ("INSERT", "UPDATE", "DELETE") with its values; false for
    // any other type. Raises std::invalid_argument for an amount whose text does not parse.
    bool Statement(IBusinessObject* row, const std::string& saveType, std::string& sql, BoundValues& values) const;

    // Writes the row by the SAVETYPE of params (an INSERT of a key that has its row becomes the
    // row's update) on command, or on a new command of db when none is given. 0, or -1 with code 1
    // and "数据查询出错。", "数据保存出错。" or the refused save type in error, the statement and the
    // database's reason logged after "<tag>.SaveObject报错：".
    std::int32_t Save(IDBMechanism* db, IBusinessObject* row, const std::string& params, IDBCommand* command,
                      IErrorInfo* error, const std::string& tag) const;

private:
    std::string table_;
};

}  // namespace qwt
