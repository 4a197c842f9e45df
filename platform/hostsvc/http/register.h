#pragma once
// The host's HTTP client: one shared instance as the named service "Default", and the class
// behind the string form of IHttpClient's GUID for the managers' private clients.
#include <string>

#include "kernel/intf/httpclient.h"
#include "kernel/intf/httptransfer.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

// Registers the shared client and offers its class and the plain transfer's class (see
// kernel/intf/httptransfer.h) to the factory of the loaded service
// library. programFolder holds "Common/Platform.ini" (the trusted certificates).
void RegisterHttpClient(IServiceFactory* factory, const std::string& programFolder);

// A new client reading its settings from the program folder.
ComPtr<IHttpClient> NewHttpClient(const std::string& programFolder);

// The class that makes a new client per creation, with the program folder of the last
// RegisterHttpClient or SetHttpClientFolder.
const ServiceClass* HttpClientClass();
void SetHttpClientFolder(const std::string& programFolder);

}  // namespace qwt
