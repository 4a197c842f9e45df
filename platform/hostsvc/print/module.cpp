// The module hostprint.so: the report printer, opened by the host on the first print (Qt's print
// module comes with it).
#include "kernel/intf/reportprinter.h"
#include "platform/hostsvc/module.h"
#include "platform/hostsvc/print/register.h"

QWT_HOST_SERVICE_MODULE(name, /*folder*/) {
    if (name && qwt::IReportPrinter::IID.toString() == name) return qwt::ReportPrinterClass();
    return nullptr;
}
