#pragma once
// The host's spreadsheet service: registration with the service factory and a direct maker.
#include "kernel/com/com.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/servicefactory.h"
#include "platform/hostsvc/excel/xlsx_util.h"

namespace qwt {

// Registers a new spreadsheet service as the named service "Default" of IExcelService.
void RegisterExcelService(IServiceFactory* f);

// A new spreadsheet service with the given caps against oversized files.
ComPtr<IExcelService> NewExcelService(const excel::Limits& limits = {});

// The class behind the service's GUID text, for a class list that hands out a new instance per
// creation (the import mapping keeps a workbook of its own).
const ServiceClass* ExcelServiceClass();

}  // namespace qwt
