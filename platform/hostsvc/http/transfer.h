#pragma once
// The plain HTTP transfer over libcurl (kernel/intf/httptransfer.h): what the download framework
// needs of HTTP, next to the host's post client so that one library speaks HTTP.
#include <string>

#include "kernel/intf/httptransfer.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::http {

ComPtr<IHttpTransfer> NewHttpTransfer();

// The class the factory offers under the string form of IHttpTransfer's GUID.
const ServiceClass* HttpTransferClass();

// "HTTP=host:port", "SOCKS=host:port" or a plain "host:port" as a proxy URL.
std::string ProxyUrlOf(const std::string& proxyServer);

}  // namespace qwt::http
