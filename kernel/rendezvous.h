#pragma once
// Rendezvous with the host's service factory: the factory itself, its list factory and logger,
// and the objects the host process makes for every library (error information, columns).
#include <stdexcept>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

// Raised by the getters with their failure text ("创建...接口失败！").
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// None when the host has not registered its window class (asked again on every call).
void GetServiceFactory(ComPtr<IServiceFactory>& out);
ComPtr<IServiceFactory> GetServiceFactory();
bool IsServiceFactoryAvailable();
// Raise ServiceError when no factory can be reached.
ComPtr<IListFactory> GetListFactory();
ComPtr<IDebugger> GetDebugger();

// Error-information objects of the host process, through the export "NewErrorInfo".
void CreateErrorInfo(ComPtr<IErrorInfo>& out);
ComPtr<IErrorInfo> CreateErrorInfo();
// A column through the factory (class name = GUID text of IColumnInfo); none on failure.
void NewColumnInfo(ComPtr<IColumnInfo>& out);

extern "C" {
using NewErrorInfoProc = void (*)(qwt::IErrorInfo** out);
using NewQueryConditionProc = void (*)(qwt::IQueryCondition** out);
using NewPrintInfoProc = void (*)(qwt::IPrintInfo** out);
}

}  // namespace qwt
