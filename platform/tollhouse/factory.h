#pragma once
// The host's service factory: keeps services by interface, creates them from the classes the
// loaded libraries hand out, loads and unloads those libraries, and owns the shared values, the
// list factory and the logger.
#include <mutex>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::tollhouse {

class TServiceFactory final : public ComObject<IServiceFactory> {
public:
    // programFolder: the folder above Common/, against which relative paths are resolved.
    explicit TServiceFactory(std::string programFolder);
    ~TServiceFactory() override;

    void GetGlobalValues(ComPtr<INamedStringList>& out) override;
    void GetListFactory(ComPtr<IListFactory>& out) override;
    void GetDebugger(ComPtr<IDebugger>& out) override;
    void GetAppCode(std::string& out) override;
    void GetService(const Guid& iid, ComPtr<IInterface>& out) override;
    void GetNamedService(const Guid& iid, const std::string& name, ComPtr<IInterface>& out) override;
    void RegisterService(const Guid& iid, IInterface* instance) override;
    void RegisterNamedService(const Guid& iid, const std::string& name, IInterface* instance) override;
    void AddInterfaceRef(IInterface** variable) override;
    bool HasInterfaceRef(IInterface** variable) override;
    bool CreateService(const std::string& className, const Guid& iid, ComPtr<IInterface>& out) override;
    bool CreateNamedService(const std::string& className, const Guid& iid, const std::string& name,
                            ComPtr<IInterface>& out) override;
    void* GetExportedProc(const std::string& exportName) override;
    void RemoveInterfaceRef(IInterface** variable) override;
    void SetAppCode(const std::string& appCode) override;
    bool LoadServiceConfig(const std::string& fileName, const std::string& section) override;
    void GetLastError(std::string& out) override;
    bool LoadModule(const std::string& path) override;
    void UnloadModules() override;

    const std::string& programFolder() const { return programFolder_; }
    // A class the host program itself offers (it is no plug-in library); consulted after the
    // libraries. The descriptor must outlive the factory.
    void AddHostClass(const std::string& name, const ServiceClass* cls);

private:
    struct Module {
        std::string path;
        void* handle = nullptr;  // owned: dlclose'd by UnloadModules
        GetServiceClassProc getServiceClass = nullptr;
        ServicesInitProc servicesInit = nullptr;
        ServicesFinalProc servicesFinal = nullptr;
        SetAppHandleProc setAppHandle = nullptr;
        SetServiceFactoryProc setServiceFactory = nullptr;
    };
    struct Service {
        Guid iid;
        bool named = false;
        std::string name;
        ComPtr<IInterface> instance;
    };

    void registerEntry(const Guid& iid, bool named, const std::string& name, IInterface* instance);
    void findEntry(const Guid& iid, bool named, const std::string& name, ComPtr<IInterface>& out);
    bool create(const std::string& className, const Guid& iid, ComPtr<IInterface>& out);
    bool instantiate(const std::string& className, const ServiceClass* cls, const Guid& iid, ComPtr<IInterface>& out);
    const ServiceClass* hostClass(const std::string& name);
    std::vector<Module> modulesSnapshot();
    void clearVariablesAndReleaseServices();
    void setLastError(std::string text);
    std::string resolve(const std::string& path, const std::string& baseFolder) const;

    const std::string programFolder_;
    ComPtr<INamedStringList> globalValues_;
    ComPtr<IListFactory> listFactory_;
    ComPtr<IDebugger> debugger_;

    // Guards everything below. Never held while calling into a library or releasing a service:
    // both may call back into the factory.
    std::mutex mutex_;
    std::string appCode_;
    std::string lastError_;
    std::vector<Service> services_;        // in order of registration
    std::set<IInterface**> interfaceRefs_;  // module variables set to none before services go
    std::map<std::string, const ServiceClass*> hostClasses_;  // descriptors not owned
    std::vector<Module> modules_;          // in order of loading
};

}  // namespace qwt::tollhouse
