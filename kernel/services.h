#pragma once
// Rendezvous with the host's service factory, the logging helpers every library writes through,
// two text helpers, and the service getters.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/hostsvc.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/format.h"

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

// Logging: information and traces only when the logger is enabled; errors always.
bool IsLogEnabled();
void LogInfo(const std::string& msg, const std::string& data = {}, int level = 0);
void LogSeparator();
void TraceEnter(const std::string& name, const std::string& data = {});
void TraceExit(const std::string& name, const std::string& data = {});
void LogError(const std::string& msg, const std::string& data = {}, int level = 0);

template <class... A>
void LogInfoFmt(std::string_view fmt, const A&... args) {
    if (IsLogEnabled()) LogInfo(Format(fmt, args...));
}
template <class... A>
void LogErrorFmt(std::string_view fmt, const A&... args) {
    LogError(Format(fmt, args...));
}

// Traces entry on construction and exit on destruction.
class TraceScope {
public:
    explicit TraceScope(std::string name) : name_(std::move(name)) { TraceEnter(name_); }
    ~TraceScope() { TraceExit(name_); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string name_;
};

// Formats SQL text: every occurrence of Pattern (case ignored; callers pass "%q") takes a text
// argument and becomes that text in single quotes with every quote inside doubled, so that a
// value can never end the quoted text; the other placeholders format as Format does.
std::string FormatSQLArgs(std::string_view fmt, std::initializer_list<FmtArg> args, std::string_view pattern = "%q");
template <class... A>
std::string FormatSQL(std::string_view fmt, const A&... args) {
    return FormatSQLArgs(fmt, {FmtArg(args)...});
}
// A text quoted for SQL: 'it''s'.
std::string QuotedSQL(std::string_view text);

// Whole content of a file as bytes; raises std::runtime_error when it cannot be read.
std::string LoadFileToString(const std::string& fileName);

// Named ("Default") services of the host.
ComPtr<IUIService> GetUIService();
ComPtr<IExcelService> GetExcelService();
ComPtr<ITextService> GetDefaultTextService();
ComPtr<IBaseFuncs> GetBaseFuncs();
ComPtr<IHttpClient> GetHttpClient();
ComPtr<IPlatformManager> GetPlatformManager();
// Singletons of globalsvc.
ComPtr<IGlobalVars> GetGlobalVars();
ComPtr<ICodeDictService> GetCodeDictService();
// The staff register of payeecore.
ComPtr<ITaxNsrManager> GetTaxNsrManager();
// Guarded singletons of other libraries: none (and an error log line) when unavailable.
ComPtr<IDKDJCompanyManager> GetDOZACompanyManager();
ComPtr<IIdentityManager> GetIdentityManager();
ComPtr<ISBMMManager> GetSBMMManager();
ComPtr<IQWT_YKYJ_CategoryManager> GetYKYJCategoryManager();
ComPtr<IQWT_FLSD_CategoryManager> GetFLSDCategoryManager();
ComPtr<IQWT_FJM_CategoryManager> GetFJMCategoryManager();

// Convenience accessors through the global-variables service.
ComPtr<IBaseFuncs> GetGlobalBaseFuncs();
// The file key the installation data and the tax servers share (never for what is kept here).
std::string GetGlobalFileKey();

// The installation's key of a purpose (kernel/rtl/installsecret.h) through the platform manager;
// raises std::runtime_error when the platform has none to give.
std::string GetInstallationKey(IPlatformManager* platform, const char* purpose, std::int32_t bytes = 32);

// Generic forms of the getters, for services of later libraries. Slot is the module variable
// (an uncounted reference the factory may set to none).
// Slot is registered with the factory, so it is set to none when the factory releases the service.
ComPtr<IInterface> GetNamedServiceInstance(const Guid& iid, const std::string& className, const char* failureText,
                                           IInterface*& slot);
ComPtr<IInterface> GetSingletonInstance(const Guid& iid, const std::string& className, const char* failureText,
                                        IInterface*& slot);
// Forgets a singleton slot at unload, so the factory no longer writes into it.
void ReleaseSingletonSlot(IInterface*& slot);

// The class name (the GUID's text) is made only when the slot is empty: the getters are asked
// for on every use, often per row.
template <ComInterface I>
ComPtr<I> getNamedService(const char* failureText, IInterface*& slot) {
    auto inst = slot ? ComPtr<IInterface>(slot)
                     : GetNamedServiceInstance(I::IID, serviceIidOf<I>().toString(), failureText, slot);
    auto typed = inst.template as<I>();
    if (!typed) throw ServiceError(failureText);
    return typed;
}
template <ComInterface I>
ComPtr<I> getSingleton(const char* failureText, IInterface*& slot) {
    auto inst = slot ? ComPtr<IInterface>(slot)
                     : GetSingletonInstance(I::IID, serviceIidOf<I>().toString(), failureText, slot);
    auto typed = inst.template as<I>();
    if (!typed) throw ServiceError(failureText);
    return typed;
}
template <ComInterface I>
ComPtr<I> getGuardedSingleton(const char* failureText, const char* logTag, IInterface*& slot) {
    try {
        return getSingleton<I>(failureText, slot);
    } catch (const std::exception& e) {
        LogError(std::string(logTag) + e.what());
        return {};
    }
}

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
