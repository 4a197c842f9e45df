#pragma once
// The host services whose code is in modules of their own beside the program: hostnet.so (the
// HTTP client and the plain transfer), hostexcel.so (the spreadsheet service) and hostprint.so
// (the report printer). The host offers their classes to the service factory at start and opens
// a module on the first creation of one of its services, so that a start that never asks for them
// does not load the libraries behind them. A module that cannot be opened makes the creation fail
// (the caller tells the service's failure as it always did), with the reason in the log.
#include <mutex>
#include <string>

#include "kernel/intf/servicefactory.h"
#include "platform/hostsvc/module.h"
#include "platform/tollhouse/tollhouse.h"

namespace qwt::host {

class ServiceModule {
public:
    explicit ServiceModule(std::string path) : path_(std::move(path)) {}
    ServiceModule(const ServiceModule&) = delete;
    ServiceModule& operator=(const ServiceModule&) = delete;

    // The module's class of name, the module opened on the first ask; none, with the reason in
    // error(), when it cannot be opened, has no entry or no such class. A module that failed to
    // open is not tried again. It stays loaded for the process: its objects may be held anywhere.
    const ServiceClass* classOf(const std::string& name, const std::string& programFolder);
    bool loaded() const;
    std::string error() const;
    const std::string& path() const { return path_; }

private:
    const std::string path_;
    mutable std::mutex mutex_;
    bool tried_ = false;
    HostServiceClassProc entry_ = nullptr;
    std::string error_;
};

// Offers the classes of the host's service modules in programFolder (ending with '/') through
// offer, the service library's RegisterHostServiceClass; false when one was refused.
bool OfferModuleServices(const std::string& programFolder, RegisterHostServiceClassProc offer);

// The one module of that path behind the offered classes (a program folder and e.g. "hostnet.so").
ServiceModule& HostServiceModule(const std::string& path);

}  // namespace qwt::host
