// Column information and cell texts of the item managers. A stand-in until the column files are
// read: the column list stays empty and each cell shows its stored value.
#include <string>

#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax {

std::int32_t TQWT_YKYJ_TaxItemManager::DoInitColumnInfos() {
    if (ColumnInfos) ColumnInfos->Clear();
    return 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoInitColumnInfos_HZXM() { return 0; }

void TQWT_YKYJ_TaxItemManager::DoGetTextByColumn(const std::string& value, IColumnInfo*, std::string& out) {
    out = value;
}

bool TQWT_YKYJ_TaxItemManager::DoSetTextByColumn(IQWT_YKYJ_TaxItem*, IColumnInfo*, const std::string&) {
    return false;
}

void TQWT_YKYJ_TaxItemManager::GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) {
    out.clear();
    if (!item || !ColumnInfos || index < 0 || index >= ColumnInfos->GetCount()) return;
    ComPtr<IColumnInfo> column;
    ColumnInfos->GetColumn(index, column);
    if (!column) return;
    std::string prop, value;
    column->GetPropName(prop);
    if (!item->HasProperty(prop)) return;
    item->GetPropValueByName(prop, value);
    DoGetTextByColumn(value, column.get(), out);
}

void TQWT_YKYJ_TaxItemManager::GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName,
                                                 std::string& out) {
    out.clear();
    if (!item || propName.empty() || !ColumnInfos) return;
    GetTextByColumn(item, ColumnInfos->IndexOfPropName(propName), out);
}

}  // namespace qwt::wagetax
