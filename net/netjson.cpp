/*
 * Binds the exchange logic of the TJsonExchange base to the network manager interface. Posting,
 * fetching, counting and cancelling forward to the base, which calls back here for the HTTP
 * client, the error object and the waiting between polls. Init gives the client its server and
 * proxy and then prepares it, so it belongs before the first post. Records made by NewNetInfo get
 * their action code through the alias list loaded at construction.
 */
#include "net/netjson.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "net/netregister.h"
#include "kernel/log.h"
#include "net/netalias.h"
#include "net/netinfo.h"

namespace qwt {

namespace {

JsonChannelNames jsonNames() {
    JsonChannelNames n;
    n.cls = "TNetManagerJson";
    n.inner = "TNetManager";
    n.fetchPending = "[TNetManager.HttpPost]异步请求反馈正在处理中：";
    n.cloud = false;
    return n;
}

}  // namespace

TNetManagerJson::TNetManagerJson() : TJsonExchange(jsonNames()) {
    InitActionAlias(actionAlias_);
    // A failure to clear the logs is written to the log and the manager is still built.
    try {
        ClearNetworkLogs();
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerJson.Create]") + e.what());
    }
}

TNetManagerJson::~TNetManagerJson() = default;

ComPtr<IHttpClient> TNetManagerJson::ExchangeClient() {
    // The client is fetched from the global variables at each use and not kept, so a client
    // replaced there is picked up by the next call.
    ComPtr<IHttpClient> client;
    GetGlobalVars()->GetGlobalHttpClient(client);
    return client;
}

void TNetManagerJson::WaitBetweenPolls(std::int64_t milliseconds, bool advance) {
    WaitWithProgress(milliseconds, advance);
}

void TNetManagerJson::SetJsonNetParam() {
    auto gv = GetGlobalVars();
    ComPtr<ISubAppInfo> sub;
    gv->GetGlobalSubAppInfo(sub);
    std::string code;
    if (sub) sub->GetCode(code);
    // Without a platform manager, or when it gives no server for this sub-application code, the
    // client keeps the server it had; the proxy is still applied.
    ComPtr<IPlatformManager> pm;
    gv->GetGlobalPlatformManager(pm);
    std::string host, path;
    int port = 0;
    int timeout = 0;
    // The action path is not used: JSON paths come from the request head.
    if (pm && pm->GetServerInfo(host, path, port, timeout, code)) ApplyServer(host, port, timeout);
    if (auto client = ExchangeClient()) applyProxy(client.get());
}

std::int32_t TNetManagerJson::Init() {
    TraceScope trace("TNetManagerJson.Init");
    try {
        // Address, SSL and proxy go into the client before PrepareClient readies it. An exception
        // from either step ends in the catch below with error -1.
        SetJsonNetParam();
        return PrepareClient();
    } catch (const std::exception& e) {
        const std::string text = std::string("[TNetManagerJson.Init]") + e.what();
        LogError(text);
        setError(-1, text);
        return -1;
    }
}

std::int32_t TNetManagerJson::HttpPost(INetInfo* info) { return ExchangeHttpPost(info); }

void TNetManagerJson::NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) {
    TraceScope trace("TNetManagerJson.NewNetInfo");
    out = nullptr;
    try {
        out = makeCom<TNetInfo>();
        // Newer service codes are kept in "Action.ini" under their older action codes.
        InitNetInfo(out.get(), LookupActionAlias(actionAlias_, actionCode));
    } catch (const std::exception& e) {
        const std::string text = std::string("[TNetManagerJson.NewNetInfo]") + e.what();
        LogError(text);
        setError(-1, text);
    }
}

std::int32_t TNetManagerJson::GetAsynCount() {
    try {
        return ExchangeAsynCount();
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerJson.GetAsynCount]") + e.what());
        // A count that cannot be read is reported as no requests.
        return 0;
    }
}

std::int32_t TNetManagerJson::AsynHttpPost(std::int32_t tag, INetInfo* info) {
    return ExchangeAsynHttpPost(tag, info);
}

std::int32_t TNetManagerJson::FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) {
    return ExchangeFetchData(tag, out, wait);
}

std::int32_t TNetManagerJson::FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) {
    return ExchangeFetchDataMore(tag, out, more, wait);
}

void TNetManagerJson::CancelAsynRequest(std::int32_t tag) {
    try {
        // The call has no result, so a failure shows in the log alone.
        ExchangeCancel(tag);
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerJson.CancelAsynRequest]") + e.what());
    }
}

bool TNetManagerJson::SendHotTrackData(const std::string& data) {
    // "J161" has no alias: its head comes from that section of "Action.ini".
    return SendHotTrackThrough(this, "J161", data, "TNetManagerJson");
}

ComPtr<INetManager> CreateJsonNetManager() { return makeCom<TNetManagerJson>(); }

}  // namespace qwt
