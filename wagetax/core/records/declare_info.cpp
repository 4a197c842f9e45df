/*
 * Adjusts the payment text a declaration record reports, so that a record with tax to pay does not
 * show a zero deduction.
 */
#include "wagetax/core/records/declare_info.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

void TYKYJDeclareInfo::GetKKFKXX(std::string& out) {
    static constexpr std::string_view kZeroPaid = "缴款成功，扣款金额[0.00]";
    out = ReadKKFKXX();
    // Any other SYBZ, or a tax amount of zero or less, leaves the text as read.
    if (ReadSYBZ() != 1 || ReadYBTSE() <= Currency()) return;
    if (const auto at = out.find(kZeroPaid); at != std::string::npos) out.replace(at, kZeroPaid.size(), "缴款成功");
}

}  // namespace qwt::wagetax
