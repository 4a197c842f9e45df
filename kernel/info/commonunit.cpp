/*
 * Ties six information interfaces to ServiceClass records, each holding a class name and a
 * function that creates the object. RegisterCommonInfoClasses passes the addresses of these
 * records to the registry, and UnregisterCommonInfoClasses takes the same six out again by
 * interface type alone, so a class added to one function belongs in the other too.
 */
#include "kernel/info/commonunit.h"

#include "kernel/info/columns.h"
#include "kernel/info/descriptors.h"
#include "kernel/info/errorinfo.h"
#include "kernel/plugin.h"

namespace qwt {

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to this file.
const ServiceClass ErrorInfoClass{"TErrorInfo", &createInstanceOf<TErrorInfo>};
const ServiceClass ColumnInfoClass{"TColumnInfo", &createInstanceOf<TColumnInfo>};
const ServiceClass ColumnInfosClass{"TColumnInfos", &createInstanceOf<TColumnInfos>};
const ServiceClass PageInfoClass{"TPageInfo", &createInstanceOf<TPageInfo>};
const ServiceClass ImportInfoClass{"TImportInfo", &createInstanceOf<TImportInfo>};
const ServiceClass ExportInfoClass{"TExportInfo", &createInstanceOf<TExportInfo>};

void RegisterCommonInfoClasses() {
    RegisterServiceClass<IErrorInfo>(&ErrorInfoClass);
    RegisterServiceClass<IColumnInfo>(&ColumnInfoClass);
    RegisterServiceClass<IColumnInfos>(&ColumnInfosClass);
    RegisterServiceClass<IPageInfo>(&PageInfoClass);
    RegisterServiceClass<IImportInfo>(&ImportInfoClass);
    RegisterServiceClass<IExportInfo>(&ExportInfoClass);
}

void UnregisterCommonInfoClasses() {
    UnregisterServiceClass<IExportInfo>();
    UnregisterServiceClass<IImportInfo>();
    UnregisterServiceClass<IPageInfo>();
    UnregisterServiceClass<IColumnInfos>();
    UnregisterServiceClass<IColumnInfo>();
    UnregisterServiceClass<IErrorInfo>();
}

}  // namespace qwt
