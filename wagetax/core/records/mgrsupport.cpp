#include "wagetax/core/records/mgrsupport.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

std::int32_t EmploymentTypeCode(void (IRZSGCYLXCodeDict::*code)(std::string&)) {
    ComPtr<IRZSGCYLXCodeDict> dict;
    if (auto service = GetCodeDictService()) service->GetRZSGCYLXCodeDict(dict);
    std::string text;
    if (dict) (dict.get()->*code)(text);
    long long value = 0;
    return tryParseInt(trim(text), value) ? static_cast<std::int32_t>(value) : 10;
}

ComPtr<IDBMechanism> WagetaxDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureWagetaxSchema(db.get());
    return db;
}

}  // namespace qwt::wagetax
