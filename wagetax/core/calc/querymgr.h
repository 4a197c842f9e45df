#pragma once
// The calculation-detail query: the detail rows behind one calculated row (the payee's month rows
// of the item joined with the matching result or previous-period rows) as JSON text.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

class TQWT_YKYJ_QueryManager : public BusinessObject<IQWT_YKYJ_QueryManager> {
    QWT_PROPERTIES(TQWT_YKYJ_QueryManager, TBusinessObject,
                   readonlyProp("LastError", &TQWT_YKYJ_QueryManager::lastErrorRef))
public:
    TQWT_YKYJ_QueryManager();
    // 0 with a JSON array of the rows (one object per row, every column as text, non-ASCII
    // escaped; "[]" when nothing is found); -1 with LastError set (or, for an exception, logged).
    std::int32_t QueryCalcItemMX(IYKYJCalcItem* item, std::string& out) override;
    void GetLastError(ComPtr<IErrorInfo>& out) override { out = lastError_; }

    // Opens the statement of the record's item on the manager's query; false on failure.
    bool DoQueryMXInfo(IYKYJCalcItem* item);
    // The open query's rows as the result text; false on failure.
    bool DoBuildResult(std::string& out);

private:
    ComPtr<IErrorInfo> lastErrorRef() const { return lastError_; }
    // The statement of the record's item and its values, in the order of the marks.
    void statementFor(IYKYJCalcItem* item, std::string& sql, SqlValues& values) const;

    ComPtr<IErrorInfo> lastError_;
    ComPtr<IDBQuery> query_;  // owned for the manager's life
};

}  // namespace qwt::wagetax
