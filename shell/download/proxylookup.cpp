#include "shell/download/proxylookup.h"

#include <cstdlib>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::download {

namespace proxylookup_detail {

std::string EnvValue(const char* lower, const char* upper) {
    if (const char* v = std::getenv(lower); v && *v) return v;
    if (upper)
        if (const char* v = std::getenv(upper); v && *v) return v;
    return {};
}

// "scheme://user:pass@host:port/path" → "host:port".
std::string ProxyHostPort(std::string value) {
    value = trim(value);
    if (auto p = value.find("://"); p != std::string::npos) value = value.substr(p + 3);
    if (auto p = value.find('/'); p != std::string::npos) value = value.substr(0, p);
    if (auto p = value.rfind('@'); p != std::string::npos) value = value.substr(p + 1);
    return value;
}

std::string HostOfUrl(const std::string& url) {
    std::string rest = url;
    if (auto p = rest.find("://"); p != std::string::npos) rest = rest.substr(p + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto p = rest.rfind('@'); p != std::string::npos) rest = rest.substr(p + 1);
    if (!rest.empty() && rest[0] == '[') return lowerCase(rest.substr(1, rest.find(']') - 1));
    return lowerCase(rest.substr(0, rest.find(':')));
}

// no_proxy: "*", or host names and domain suffixes separated by "," (a leading "." optional).
bool Bypassed(const std::string& host, const std::string& list) {
    for (const std::string& raw : split(list, ",", true)) {
        std::string entry = lowerCase(trim(raw));
        if (entry == "*") return true;
        if (entry.empty()) continue;
        if (entry[0] == '.') entry = entry.substr(1);
        if (auto p = entry.find(':'); p != std::string::npos && entry.find(':', p + 1) == std::string::npos)
            entry = entry.substr(0, p);
        if (host == entry) return true;
        if (host.size() > entry.size() && endsText(host, "." + entry)) return true;
    }
    return false;
}

// The portal's proxy settings, when the portal is reachable and has them.
bool ProxyConfigFromPortal(UserProxyConfig& out) {
    try {
        auto platform = GetPlatformManager();
        ComPtr<IProxySetting> setting;
        if (!platform || !platform->GetProxySetting("", 0, setting) || !setting || !setting->GetEnabled())
            return false;
        std::string host;
        setting->GetHost(host);
        if (host.empty()) return false;
        out.proxy = host + ":" + intToStr(setting->GetPort());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace proxylookup_detail

bool ProxyConfigFromEnvironment(const std::string& url, UserProxyConfig& out) {
    using namespace proxylookup_detail;
    out = {};
    std::string value = startsText(url, "https:") ? EnvValue("https_proxy", "HTTPS_PROXY")
                                                  : EnvValue("http_proxy", nullptr);  // never HTTP_PROXY (CGI)
    if (value.empty()) value = EnvValue("all_proxy", "ALL_PROXY");
    if (value.empty()) return false;
    out.bypass = EnvValue("no_proxy", "NO_PROXY");
    if (!Bypassed(HostOfUrl(url), out.bypass)) out.proxy = ProxyHostPort(value);
    return true;
}

std::int32_t GetProxyForUrl(const std::string& url, TProxyInfo& info) {
    info = {};
    UserProxyConfig config;
    if (!ProxyConfigFromEnvironment(url, config)) proxylookup_detail::ProxyConfigFromPortal(config);
    // No automatic configuration exists here: the manual proxy is the answer.
    info.proxy = config.proxy;
    info.bypass = config.bypass;
    info.automatic = false;
    return 0;
}

std::int32_t DetectProxy(const std::string& url, std::string& server, std::string& port, bool& automatic,
                         std::string& bypass) {
    server.clear();
    port.clear();
    bypass.clear();
    automatic = false;
    TProxyInfo info;
    if (std::int32_t rc = GetProxyForUrl(url, info); rc != 0) return rc;
    automatic = info.automatic;
    if (info.proxy.empty()) return 0;
    auto colon = info.proxy.find(':');
    if (colon == std::string::npos) {
        server = info.proxy;
        port = "80";
    } else {
        server = info.proxy.substr(0, colon);
        port = info.proxy.substr(colon + 1);
        port = port.substr(0, port.find('/'));
    }
    bypass = info.bypass;
    return 0;
}

}  // namespace qwt::shell::download
