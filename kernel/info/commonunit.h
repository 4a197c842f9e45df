#pragma once
// The service unit of globalsvc that offers the information classes to the host's factory.
#include "kernel/intf/servicefactory.h"

namespace qwt {

extern const ServiceClass ErrorInfoClass;
extern const ServiceClass ColumnInfoClass;
extern const ServiceClass ColumnInfosClass;
extern const ServiceClass PageInfoClass;
extern const ServiceClass ImportInfoClass;
extern const ServiceClass ExportInfoClass;

// Registers, in this order, the error information, the column, the column set (under the
// name of the item list), the pager, the import and the export descriptor.
void RegisterCommonInfoClasses();
// Removes them in the reverse order.
void UnregisterCommonInfoClasses();

}  // namespace qwt
