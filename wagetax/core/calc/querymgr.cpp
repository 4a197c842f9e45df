#include "wagetax/core/calc/querymgr.h"

#include "kernel/services.h"

namespace qwt::wagetax {

TQWT_YKYJ_QueryManager::TQWT_YKYJ_QueryManager() { lastError_ = CreateErrorInfo(); }

std::int32_t TQWT_YKYJ_QueryManager::QueryCalcItemMX(IYKYJCalcItem*, std::string& out) {
    out = "[]";
    return 0;
}

}  // namespace qwt::wagetax
