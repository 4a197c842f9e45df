/*
 * Makes and verifies row identifiers with one shared check text; an empty identifier raises, so no
 * caller receives one as a result.
 */
#include "wagetax/core/records/wagewyid.h"

#include <stdexcept>

#include "kernel/rules/hostfuncs.h"

namespace qwt::wagetax {

std::string NewWageWYID(const std::string& key) {
    std::string id;
    RequireBaseFuncs()->MakeCheckedId(kWageWYIDCheckText, key, id);
    if (id.empty()) throw std::runtime_error("生成记录唯一标识失败。");
    return id;
}

bool IsWageWYID(const std::string& wyid) { return RequireBaseFuncs()->VerifyCheckedId(kWageWYIDCheckText, wyid); }

}  // namespace qwt::wagetax
