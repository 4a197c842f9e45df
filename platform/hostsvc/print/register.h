#pragma once
// Registers the host's report printer with a service factory as the named service "Default" (the
// host at start, and the test hosts of libraries that print). A QGuiApplication is made on the
// first print when the process has none.
#include "kernel/intf/servicefactory.h"

namespace qwt {

void RegisterReportPrinter(IServiceFactory* factory);

// The class that makes a new printer per creation (the host's module offers it under the GUID
// text of IReportPrinter).
const ServiceClass* ReportPrinterClass();

}  // namespace qwt
