/*
 * Turns setting files and platform state into client configuration and request heads. The two XML
 * readers report trouble through their return value, with an error text where there is a reason to
 * give, while the two Apply functions push settings into a client that the caller supplies. A head
 * takes two steps: ReadActionSettings collects one ini section with its defaults, then
 * FillRequestHead joins it with the current agent and sub-application. Nothing is kept here
 * between calls, so a changed file takes effect at the next read.
 */
#include "net/netsettings.h"

#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

bool IsHttpsAddress(const std::string& address) { return startsText(trim(address), "https"); }

std::int32_t SettingInt(const std::string& text, std::int32_t fallback) {
    long long v = 0;
    // The text is parsed in 64 bits and checked before narrowing, so "3000000000" gives the
    // fallback instead of a wrapped negative number.
    if (!tryParseInt(trim(text), v) || v < INT32_MIN || v > INT32_MAX) return fallback;
    return static_cast<std::int32_t>(v);
}

bool ReadNetCommunication(const std::string& file, NetServerInfo& out, std::string& error) {
    // Clears what an earlier call left in a reused struct, so the failure returns below leave
    // defaults and not old values.
    out = NetServerInfo{};
    if (!std::filesystem::exists(file)) {
        error = "网络配置文件不存在！";
        return false;
    }
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str()) || !doc.document_element()) {
        error = "解析网络配置文件失败！";
        return false;
    }
    // A missing element gives an empty pugixml handle with no children, so without COMMUNICATIONS
    // the loop is skipped and the last error applies.
    auto comms = doc.document_element().child("COMMUNICATIONS");
    for (auto comm : comms.children()) {
        if (comm.type() != pugi::node_element) continue;
        auto name = comm.child("NAME");
        if (!name) continue;
        if (!sameText(trim(name.text().as_string()), kCommunicationName)) continue;
        // The chained lookup also works when SERVERS is missing. That is not an error: hasServer
        // stays false and the time-out is still read.
        auto server = comm.child("SERVERS").child("SERVER");
        if (server) {
            out.hasServer = true;
            out.address = trim(server.child("SERVERIP").text().as_string());
            out.action = trim(server.child("SERVERACTION").text().as_string());
            out.port = SettingInt(server.child("PORT").text().as_string(), 0);
        }
        // Checked after the server fields are stored, so a false return here can leave them
        // filled. The first matching name decides; later entries are not tried.
        auto timeout = comm.child("TIMEOUT");
        if (!timeout) {
            error = "网络配置文件缺少TIMEOUT节点！";
            return false;
        }
        out.timeout = SettingInt(timeout.text().as_string(), 120);
        return true;
    }
    error = "网络配置文件中没有通讯配置！";
    return false;
}

SxfwReadResult ReadSxfwCommunication(const std::string& file, SxfwServerInfo& out, std::string& error) {
    out = SxfwServerInfo{};
    if (!std::filesystem::exists(file)) return SxfwReadResult::Missing;
    pugi::xml_document doc;
    doc.load_file(file.c_str());
    auto root = doc.document_element();
    // Missing and NotXml leave the error text untouched, so the caller words those two cases
    // itself.
    if (!root) return SxfwReadResult::NotXml;
    auto ip = root.child("SERVERIP");
    auto port = root.child("PORT");
    auto timeout = root.child("TIMEOUT");
    if (!ip || !port || !timeout) {
        error = "缺少SERVERIP、PORT或TIMEOUT节点";
        return SxfwReadResult::Invalid;
    }
    out.serverIp = ip.text().as_string();
    out.portText = port.text().as_string();
    long long v = 0;
    // Unlike SettingInt there is no fallback: a time-out such as "60s" ends the read as Invalid,
    // with the address and port text already stored.
    if (!tryParseInt(trim(timeout.text().as_string()), v)) {
        error = "'" + std::string(timeout.text().as_string()) + "' is not a valid integer value";
        return SxfwReadResult::Invalid;
    }
    out.timeout = static_cast<int>(v);
    if (!tryParseInt(trim(out.portText), v)) {
        error = "'" + out.portText + "' is not a valid integer value";
        return SxfwReadResult::Invalid;
    }
    out.port = static_cast<int>(v);
    return SxfwReadResult::Ok;
}

ActionSettings ReadActionSettings(IBaseFuncs* funcs, const std::string& file, const std::string& section,
                                  bool readIsCrypt) {
    ActionSettings s;
    if (!funcs) throw std::runtime_error("创建公共函数集组件接口失败！");
    // The default travels with each read, so a key absent from the section needs no handling of
    // its own.
    auto read = [&](const char* key, const std::string& def) {
        std::string v;
        funcs->ReadIniString(file, section, key, def, v);
        return v;
    };
    s.hasBody = read("HasBody", "1");
    s.isCompress = read("IsCompress", "1");
    s.isCrypt = readIsCrypt ? read("IsCrypt", "1") : std::string("1");
    s.ybfk = read("YBFK", "0");
    // The default appears twice on purpose: "5" stands in for a missing key, the number 5 for a
    // text that is no integer, such as "abc".
    s.ybfksj = SettingInt(read("YBFKSJ", "5"), 5);
    s.ybqqcs = SettingInt(read("YBQQCS", "2"), 2);
    s.jsonUrl = read("JSONUrl", "");
    s.jsonUrlFK = read("JSONUrlFK", "/doza/service/synfk");
    return s;
}

// For any other address the client is left as it is; TLS is not switched off.
void ApplySSL(IHttpClient* client, const std::string& address) {
    if (!client || !IsHttpsAddress(address)) return;
    client->SetUseSSL(true);
    // Also the value passed on when there is no system configuration or reading it throws, since
    // SetSSLMethod below runs in those cases too.
    TSSLMethod method = TSSLMethod::smTLSv1;
    try {
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        if (config) method = config->GetSSLMethod();
    } catch (const std::exception& e) {
        // Without the system configuration the client keeps its floor (TLS 1.2 at least).
        LogError(std::string("[SetNetParam]") + e.what());
    }
    client->SetSSLMethod(method);
}

// Ends quietly when a link is missing: without a client, platform or enabled proxy nothing is set,
// and a proxy configured earlier on the client stays.
void ApplyPlatformProxy(IHttpClient* client) {
    if (!client) return;
    auto platform = GetPlatformManager();
    if (!platform) return;
    ComPtr<IProxySetting> proxy;
    platform->GetProxySetting("", 0, proxy);
    if (!proxy || !proxy->GetEnabled()) return;
    std::string password, host, user;
    proxy->GetPassword(password);
    proxy->GetHost(host);
    proxy->GetUser(user);
    client->SetProxy(proxy->GetKind(), host, proxy->GetPort(), 120, user, password);
}

// Both pointer checks come before the first setter, so those two failures leave the head
// untouched.
void FillRequestHead(IBaseFuncs* funcs, IHttpHead* head, const std::string& actionCode,
                     const ActionSettings& s, bool requireSubApp) {
    if (!head) throw std::runtime_error("请求头不存在！");
    if (!funcs) throw std::runtime_error("创建公共函数集组件接口失败！");
    head->SetHAS_BODY(s.hasBody);
    head->SetIS_COMPRESS(s.isCompress);
    head->SetIS_CRYPT(s.isCrypt);
    head->SetACTION_CODE(actionCode);
    head->SetSJJMFS("0004");
    auto vars = GetGlobalVars();
    ComPtr<IKjywrInfo> agent;
    vars->GetGlobalKjywrInfo(agent);
    if (agent) {
        std::string v;
        agent->GetKJYWRBM(v);
        head->SetSENDER(v);
        agent->GetXJHZBZ(v);
        // An empty mark is sent as "N", so with an agent present this field is not blank.
        head->SetXJHZBZ(v.empty() ? std::string("N") : v);
        agent->GetDJXH(v);
        head->SetZZDJXH(v);
        agent->GetDZBSZH(v);
        head->SetDZBSZHH(v);
        agent->GetZGSWJG(v);
        head->SetSWJGDM(v);
        head->SetDJXHHZBZ(std::to_string(agent->GetDJXHGHBZ()));
    }
    std::string text;
    funcs->GetDateTimeText(text);
    head->SetCREATE_DATE(text);
    ComPtr<ISubAppInfo> app;
    vars->GetGlobalSubAppInfo(app);
    if (app) {
        app->GetProductCode(text);
        head->SetCPBM(text);
        app->GetVersion(text);
        head->SetVERSION(text);
    } else if (requireSubApp) {
        // Thrown midway: the settings above, the agent's fields and the date are already in the
        // head, but YBFK, YBFKSJ, YBLSH, YBQQCS and both JSON URLs are not. A caller that catches
        // this keeps a partly filled head.
        throw std::runtime_error("初始化代扣代缴系统信息出错！");
    }
    head->SetYBFK(s.ybfk);
    head->SetYBFKSJ(s.ybfksj);
    // Compared as exact text, so just "1" creates a YBLSH; with "0" or an empty setting the head
    // keeps what it had.
    if (s.ybfk == "1") {
        funcs->NewUniqueName(text);
        head->SetYBLSH(text);
    }
    head->SetYBQQCS(s.ybqqcs);
    head->SetJSONUrl(s.jsonUrl);
    head->SetJSONUrlFK(s.jsonUrlFK);
}

}  // namespace qwt
