#pragma once
// What a batch's deduction return code means: its payment status and the line the declaration
// record's payment text gets.
#include <cstdint>
#include <string>

#include "kernel/rtl/currency.h"

namespace qwt::pay {

// "000" paid, "001" (part deducted) and empty not paid, "003" in process, "004" not clear, "005"
// nothing to pay, any other code failed. The loader and the status update read it alike.
std::int32_t StatusOfReturnCode(const std::string& code);
// The result line (ending CR LF) of a paid, partly paid or failed batch; empty otherwise.
std::string ResultLineOfReturnCode(const std::string& code, const std::string& name, Currency sjse);

}  // namespace qwt::pay
