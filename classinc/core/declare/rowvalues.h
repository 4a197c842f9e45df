#pragma once
// What the return and the forms read of a detail row and a payee: a column as an amount (NULL
// is 0), as text (NULL is empty), a payee's text field, and the current agent's id.
#include <cstdint>
#include <string>

#include "kernel/getters.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/currency.h"

namespace qwt::classinc {

inline bool ColumnIsNull(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    return !row->GetValueByName(column, value) || !value || value->IsNull();
}

inline Currency ColumnAmount(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(column, value) || !value || value->IsNull()) return Currency();
    return StoredAmount(value.get());
}

inline std::string ColumnText(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    std::string text;
    if (row->GetValueByName(column, value) && value && !value->IsNull()) value->AsText(text);
    return text;
}

template <class T>
std::string FieldText(T* object, void (T::*getter)(std::string&)) {
    std::string text;
    if (object) (object->*getter)(text);
    return text;
}

inline std::int64_t CurrentFLSDAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

}  // namespace qwt::classinc
