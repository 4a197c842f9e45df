#pragma once
// The host's service library: the service factory, its list factory and lists, and the logger.
#include <string>

#include "kernel/com/com.h"

namespace qwt {

// A class reference: what a library hands out for a service name. Static, never freed.
struct ServiceClass {
    const char* className;
    ComPtr<IInterface> (*create)();  // a new, usable instance
};

struct INamedClassList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C5E2A-3D1B-4B8E-9A51-0C4D2F6B1A01}");
    virtual const ServiceClass* GetClass(int index) = 0;
    virtual void SetClass(int index, const ServiceClass* cls) = 0;
    virtual int Add(const std::string& name, const ServiceClass* cls) = 0;
    virtual int IndexOf(const std::string& name) = 0;  // < 0 when absent; names compare exactly
    virtual void Delete(int index) = 0;
    virtual int GetCount() = 0;
    virtual void GetName(int index, std::string& out) = 0;

protected:
    ~INamedClassList() = default;
};

// Entries of a name and an array of texts.
struct INamedStringList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C5E2A-3D1B-4B8E-9A51-0C4D2F6B1A02}");
    virtual int GetCount() = 0;
    virtual void GetName(int index, std::string& out) = 0;
    virtual void GetValueByName(const std::string& name, int valueIndex, std::string& out) = 0;
    virtual void GetValue(int index, int valueIndex, std::string& out) = 0;
    virtual int Add(const std::string& name, const std::string* values, int count) = 0;
    virtual int IndexOf(const std::string& name) = 0;  // -1 when absent
    virtual void Clear() = 0;
    virtual void Delete(const std::string& name) = 0;
    virtual int GetValueCount(int index) = 0;

protected:
    ~INamedStringList() = default;
};

struct IStringList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C5E2A-3D1B-4B8E-9A51-0C4D2F6B1A03}");
    virtual int GetCount() = 0;
    virtual void GetString(int index, std::string& out) = 0;
    virtual void SetText(const std::string& text) = 0;  // split at line breaks
    virtual int IndexOf(const std::string& s) = 0;      // -1 when absent
    virtual bool LoadFromFile(const std::string& fileName) = 0;
    virtual void SetDelimiter(char delimiter) = 0;
    virtual void SetDelimitedText(const std::string& text) = 0;
    virtual int Add(const std::string& s) = 0;
    virtual void Clear() = 0;
    virtual void GetText(std::string& out) = 0;  // every entry followed by CR LF
    virtual void Delete(int index) = 0;

protected:
    ~IStringList() = default;
};

struct IListFactory : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C5E2A-3D1B-4B8E-9A51-0C4D2F6B1A04}");
    virtual void NewNamedClassList(int hashSize, ComPtr<INamedClassList>& out) = 0;
    virtual void NewNamedStringList(int hashSize, ComPtr<INamedStringList>& out) = 0;
    virtual void NewStringList(ComPtr<IStringList>& out) = 0;

protected:
    ~IListFactory() = default;
};

struct IDebugger : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{58D16229-D65F-4693-BEA3-29BD8E9ECAD9}");
    virtual bool IsEnabled() = 0;  // information and traces are on
    virtual void WriteSeparator() = 0;
    virtual void EnterTrace(const std::string& name, const std::string& data) = 0;
    virtual void LeaveTrace(const std::string& name, const std::string& data) = 0;
    virtual void WriteInfo(const std::string& msg, const std::string& data, int level) = 0;
    virtual void WriteError(const std::string& msg, const std::string& data, int level) = 0;
    virtual void WriteErrorW(const std::string& msg, const std::string& data, int level) = 0;
    // Something the user was refused or warned of: written whether or not information is on.
    virtual void WriteWarning(const std::string& msg, const std::string& data, int level) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void GetLogFolder(std::string& out) = 0;

protected:
    ~IDebugger() = default;
};

// Every out-instance is the object's IInterface (its identity), verified to implement the IID
// asked for; take it as that interface with QueryInterface (ComPtr::as).
struct IServiceFactory : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B822F3A3-8EEF-4176-A790-35A9112982E5}");
    virtual void GetGlobalValues(ComPtr<INamedStringList>& out) = 0;
    virtual void GetListFactory(ComPtr<IListFactory>& out) = 0;
    virtual void GetDebugger(ComPtr<IDebugger>& out) = 0;
    virtual void GetAppCode(std::string& out) = 0;
    virtual void GetService(const Guid& iid, ComPtr<IInterface>& out) = 0;
    virtual void GetNamedService(const Guid& iid, const std::string& name, ComPtr<IInterface>& out) = 0;
    virtual void RegisterService(const Guid& iid, IInterface* instance) = 0;
    virtual void RegisterNamedService(const Guid& iid, const std::string& name, IInterface* instance) = 0;
    // A module variable holding an uncounted reference: the factory sets it to none when it
    // releases the service. The owner of the variable removes it before the variable goes away.
    virtual void AddInterfaceRef(IInterface** variable) = 0;
    virtual bool HasInterfaceRef(IInterface** variable) = 0;
    virtual bool CreateService(const std::string& className, const Guid& iid, ComPtr<IInterface>& out) = 0;
    virtual bool CreateNamedService(const std::string& className, const Guid& iid, const std::string& name,
                                    ComPtr<IInterface>& out) = 0;
    virtual void* GetExportedProc(const std::string& exportName) = 0;
    virtual void RemoveInterfaceRef(IInterface** variable) = 0;
    virtual void SetAppCode(const std::string& appCode) = 0;
    // Loads the libraries a service configuration lists (folder of the factory's program when
    // fileName is relative); false with the reason in GetLastError.
    virtual bool LoadServiceConfig(const std::string& fileName, const std::string& section) = 0;
    virtual void GetLastError(std::string& out) = 0;
    // Loads one plug-in library: SetAppHandle, then ServicesInit with "SERVICEDLL=<path>;".
    virtual bool LoadModule(const std::string& path) = 0;
    // Releases every kept service, then finalises and unloads the libraries in reverse order.
    virtual void UnloadModules() = 0;

protected:
    ~IServiceFactory() = default;
};

// Names of the host's global values that travel with every request.
namespace globalvalue {
inline constexpr const char* LoginTokenTimeout = "login_token_timeout";
inline constexpr const char* DJXH = "DJXH";
inline constexpr const char* NSRSBH = "NSRSBH";
inline constexpr const char* VERSION = "VERSION";
inline constexpr const char* REQSOURCE = "REQSOURCE";
inline constexpr const char* Token = "token";
inline constexpr const char* DeleteNetFile = "DeleteNetFile";
inline constexpr const char* IsOpenLockCert = "IsOpenLockCert";
inline constexpr const char* CommEncryptType = "CommEncryptType";
inline constexpr const char* Bsydah = "bsydah";
inline constexpr const char* Dlfs = "dlfs";
inline constexpr const char* SwjgDm = "swjgDm";
inline constexpr const char* XzqhDm = "xzqhDm";
inline constexpr const char* Mac = "mac";
}  // namespace globalvalue

// Signatures of the plug-in exports, resolved by name.
extern "C" {
using GetServiceClassProc = const ServiceClass* (*)(const char* name, std::string* errorText);
using ServicesInitProc = void (*)(const char* params);
using ServicesFinalProc = void (*)();
using SetAppHandleProc = void (*)(std::intptr_t handle);
using SetServiceFactoryProc = void (*)(void* factory);
}

// The window-class record through which a library finds the factory without linking the host.
struct TTollhouseHook {
    void (*Getter)(ComPtr<IServiceFactory>& out);
    void* Extra;
};
inline constexpr const char* TollhouseClassName = "_com.quorvex.servcie.qwt.tollhouseclass";

}  // namespace qwt
