#pragma once
// The host's spreadsheet service: workbooks, sheets, cells.
// Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IExcelService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{580C2705-B3F5-4ACA-9D8E-9A870658781E}");
};

}  // namespace qwt
