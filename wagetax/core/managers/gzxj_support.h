#pragma once
// What the two halves of the wage manager share: the declaration manager, the staff register's
// loaded payees, the employee code, the income month of a date and the entries of a record's
// check list.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/datetime.h"

namespace qwt::wagetax::gzxj {

// The staff register's loaded payees (the register is initialised when it is not); raises
// ServiceError when the register cannot be reached.
ComPtr<INsrItems> RegisterPayees();
// A new empty payee list of the staff register; raises ServiceError when none can be made.
ComPtr<INsrItems> NewPayeeList();
// "yyyyMM" of a date.
std::string MonthOf(TDateTime date);
// "姓名[..] 证件类型[..] 证件号码[..]" of a payee, the document type by its name.
std::string PayeeLine(INsrItem* payee);

}  // namespace qwt::wagetax::gzxj
