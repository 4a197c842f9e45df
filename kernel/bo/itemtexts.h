#pragma once
// Small helpers the classified and non-resident item managers share: a month as the sheets write
// it, and a new empty payee list of the staff register.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"

namespace qwt {

// "yyyy年MM月" of a six-character month; the text unchanged otherwise.
std::string ItemMonthText(const std::string& text);

// A new empty payee list of the staff register; none without a register.
ComPtr<INsrItems> NewRegisterPayeeList();

}  // namespace qwt
