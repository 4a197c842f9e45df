/*
 * Carries JSON requests through the cloud HTTP client. Init and TestConnect first load the server
 * and proxy settings into that client; NewNetInfo prepares a request whose head is filled from the
 * per-action settings, and the post and fetch methods hand it to the inherited TJsonExchange. The
 * protected overrides supply that base with the client, the error object, the wait and the check
 * before a post. The class itself keeps only the error object, while the server settings live in
 * the client.
 */
#include "net/netcloud.h"

#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include <pugixml.hpp>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "net/netregister.h"
#include "net/netalias.h"
#include "net/netinfo.h"
#include "net/netmanager.h"
#include "net/netsettings.h"

namespace qwt {

namespace {

JsonChannelNames cloudNames() {
    JsonChannelNames n;
    n.cls = "TNetManagerCloud";
    n.inner = "TNetManagerCloud";
    n.fetchPending = "[TNetManagerCloud.FetchData]异步请求反馈正在处理中：";
    n.cloud = true;
    return n;
}

constexpr const char* kCloudFeedbackPath = "/doza/synfk";

}  // namespace

TNetManagerCloud::TNetManagerCloud() : TJsonExchange(cloudNames()) {
    errorInfo_ = makeCom<TErrorInfo>();
    // Cleaning is a side task, so a failure in it is logged and the manager is still constructed.
    try {
        // The cleaning of old network logs belongs to the XML manager; a throw-away instance
        // runs it without touching any client.
        makeCom<TNetManager>()->ClearNetworkLogs();
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerCloud.Create]") + e.what());
    }
}

TNetManagerCloud::~TNetManagerCloud() = default;

// The comparison is exact, including letter case, unlike the alias lookup of the JSON channel.
// "NL003" gives 2, while "nl003" and "J071" give -1. Position 0 is a valid hit, so callers must
// test for >= 0 and not for a nonzero result.
int TNetManagerCloud::IsClientChannelAction(const std::string& code) {
    static constexpr std::array<const char*, 12> kCodes{"NL001", "NL002", "NL003", "NL004", "NL005", "NL006",
                                                        "NL007", "NL008", "NL009", "NL010", "NL011", "NL012"};
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (code == kCodes[i]) return static_cast<int>(i);
    return -1;
}

ComPtr<IHttpClient> TNetManagerCloud::ExchangeClient() {
    ComPtr<IHttpClient> client = GetGlobalCloudHttpClient();
    return client;
}

void TNetManagerCloud::WaitBetweenPolls(std::int64_t milliseconds, bool advance) {
    TNetManager::WaitWithProgress(milliseconds, advance);
}

// The restriction applies only when there is a current agent and its GetSFYC flag is set; with no
// agent the post goes ahead. A refusal stores code 1 and the text for the user before returning
// false, so the reason can be fetched through GetErrorInfo.
bool TNetManagerCloud::CheckBeforePost(INetInfo* info) {
    auto agent = CurrentAgent();
    if (!agent || !agent->GetSFYC()) return true;
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    if (IsClientChannelAction(headText(head.get(), &IHttpHead::GetACTION_CODE)) >= 0) return true;
    SetError(1, "企业当前状态不支持通过客户端渠道办理该业务。如需办理，请前往办税服务厅处理。");
    return false;
}

// The output parameters are written only after every check has passed, so on false the caller's
// values stay as they were. True does not promise an address: hasServer tells separately whether
// the communication names a server.
bool TNetManagerCloud::GetHttpServerInfo(std::string& address, std::string& action, int& port, int& timeout,
                                         bool& hasServer) {
    const std::string file = TNetManager::SubAppPath() + kNetCommunicationFile;
    if (!std::filesystem::exists(file)) {
        LogErrorFmt("TNetManagerCloud.GetHttpServerInfo 文件【%s】不存在。", file);
        return false;
    }
    // This first parse only checks that the file is XML and has the expected outer nodes;
    // ReadNetCommunication then reads the values from the same path. The exception for a broken
    // file passes through SetNetParam and is turned into -1 by Init or TestConnect.
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) throw std::runtime_error("解析网络配置文件失败！" + file);
    auto root = doc.child("ROOT");
    if (!root) {
        LogErrorFmt("TNetManagerCloud.GetHttpServerInfo 网络配置文件缺少【%s】节点。", "ROOT");
        return false;
    }
    if (!root.child("COMMUNICATIONS")) return false;
    NetServerInfo info;
    std::string error;
    if (!ReadNetCommunication(file, info, error)) {
        LogError("TNetManagerCloud.GetHttpServerInfo " + error);
        return false;
    }
    hasServer = info.hasServer;
    address = info.address;
    action = info.action;
    port = info.port;
    timeout = info.timeout;
    return true;
}

void TNetManagerCloud::SetNetParam() {
    std::string address, action;
    int port = 0;
    int timeout = 0;
    bool hasServer = false;
    // A communication without SERVER leaves the client's server as it was.
    if (GetHttpServerInfo(address, action, port, timeout, hasServer) && hasServer)
        ApplyServer(address, port, timeout);
    // Runs whether or not a server was read, so a missing settings file does not keep the proxy
    // from being applied. Only an exception from the lines above skips it.
    ApplyPlatformProxy(ExchangeClient().get());
}

// The server and proxy must be in the client before PrepareClient runs. An exception from either
// step is logged, stored as error -1 and returned as -1, so nothing derived from std::exception
// reaches the caller.
std::int32_t TNetManagerCloud::Init() {
    TraceScope trace("TNetManagerCloud.Init");
    try {
        SetNetParam();
        return PrepareClient();
    } catch (const std::exception& e) {
        const std::string text = std::string("[TNetManagerCloud.Init]") + e.what();
        LogError(text);
        SetError(-1, text);
        return -1;
    }
}

// Reloads the settings first, so the test uses the file as it is now and not as it was at Init.
// The result is the client's own connect state; -1 with a stored error stands for an exception,
// including the one raised here when there is no client.
std::int32_t TNetManagerCloud::TestConnect() {
    try {
        SetNetParam();
        auto client = ExchangeClient();
        if (!client) throw std::runtime_error("创建网络通信接口失败！");
        client->Connect();
        return client->GetConnectState();
    } catch (const std::exception& e) {
        const std::string text = std::string("[TNetManagerCloud.TestConnect]") + e.what();
        LogError(text);
        SetError(-1, text);
        return -1;
    }
}

// Exceptions end here in the log and do not reach NewNetInfo, which then still hands out the
// request object, with its head not completely filled and no error stored.
void TNetManagerCloud::InitNetInfo(INetInfo* info, const std::string& code) {
    TraceScope trace("TNetManagerCloud.InitNetInfo");
    try {
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头为空");
        auto funcs = GetGlobalBaseFuncs();
        const std::string file = TNetManager::SubAppPath() + kActionsIniFile;
        // The code serves as the ini section name without translation. The settings must be
        // complete, including the feedback path read next, before FillRequestHead copies them into
        // the head.
        ActionSettings s = ReadActionSettings(funcs.get(), file, code, true);
        // The cloud's feedback path has a default of its own.
        funcs->ReadIniString(file, code, "JSONUrlFK", kCloudFeedbackPath, s.jsonUrlFK);
        FillRequestHead(funcs.get(), head.get(), code, s);
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerCloud.InitNetInfo]") + e.what());
    }
}

void TNetManagerCloud::NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) {
    TraceScope trace("TNetManagerCloud.NewNetInfo");
    // Clearing first means that a failed creation leaves null and not the caller's earlier object.
    // SendHotTrackThrough relies on this: it takes null as the sign to read the stored error.
    out = nullptr;
    try {
        out = makeCom<TNetInfo>();
        InitNetInfo(out.get(), actionCode);
    } catch (const std::exception& e) {
        const std::string text = std::string("[TNetManagerCloud.NewNetInfo]") + e.what();
        LogError(text);
        SetError(-1, text);
    }
}

std::int32_t TNetManagerCloud::HttpPost(INetInfo* info) { return ExchangeHttpPost(info); }

// A failure is reported as 0, which a caller cannot tell from having no pending requests; only the
// log shows the difference.
std::int32_t TNetManagerCloud::GetAsynCount() {
    try {
        return ExchangeAsynCount();
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerCloud.GetAsynCount]") + e.what());
        return 0;
    }
}

// No exception is caught at this level, nor in HttpPost and the two fetch methods: whatever the
// base lets through reaches the caller.
std::int32_t TNetManagerCloud::AsynHttpPost(std::int32_t tag, INetInfo* info) {
    return ExchangeAsynHttpPost(tag, info);
}

std::int32_t TNetManagerCloud::FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) {
    return ExchangeFetchData(tag, out, wait);
}

std::int32_t TNetManagerCloud::FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) {
    return ExchangeFetchDataMore(tag, out, more, wait);
}

void TNetManagerCloud::CancelAsynRequest(std::int32_t tag) {
    try {
        ExchangeCancel(tag);
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerCloud.CancelAsynRequest]") + e.what());
    }
}

// The newer code goes out as it stands, because this channel's settings are kept under it; the
// alias table would turn "NO006" into "J161".
bool TNetManagerCloud::SendHotTrackData(const std::string& data) {
    return SendHotTrackThrough(this, "NO006", data, "TNetManagerCloud");
}

ComPtr<INetManager> CreateCloudNetManager() { return makeCom<TNetManagerCloud>(); }

}  // namespace qwt
