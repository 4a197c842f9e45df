// The module hostexcel.so: the spreadsheet service, opened by the host on its first use (libzip
// and FreeXL come with it).
#include "kernel/intf/excel.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/module.h"

QWT_HOST_SERVICE_MODULE(name, /*folder*/) {
    if (name && qwt::IExcelService::IID.toString() == name) return qwt::ExcelServiceClass();
    return nullptr;
}
