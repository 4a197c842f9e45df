/*
 * Fetches the global connection and runs the schema check on each call, so a caller's first
 * statement already finds the tables it names.
 */
#include "wagetax/core/records/mgrsupport.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

ComPtr<IDBMechanism> WagetaxDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureWagetaxSchema(db.get());
    return db;
}

}  // namespace qwt::wagetax
