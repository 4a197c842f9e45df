// The module hostnet.so: the HTTP client and the plain transfer, opened by the host on their
// first use (libcurl and the TLS stack come with it).
#include <cstring>

#include "kernel/intf/httpclient.h"
#include "kernel/intf/httptransfer.h"
#include "platform/hostsvc/http/register.h"
#include "platform/hostsvc/http/transfer.h"
#include "platform/hostsvc/module.h"

QWT_HOST_SERVICE_MODULE(name, folder) {
    if (!name) return nullptr;
    if (qwt::IHttpClient::IID.toString() == name) {
        qwt::SetHttpClientFolder(folder ? folder : "");
        return qwt::HttpClientClass();
    }
    if (qwt::IHttpTransfer::IID.toString() == name) return qwt::http::HttpTransferClass();
    return nullptr;
}
