#pragma once
// Which proxy the current user's settings give for an address. On this platform the settings are
// the environment (http_proxy, https_proxy, all_proxy and no_proxy, in either case) and, when it
// names none, the portal's proxy settings.
#include <cstdint>
#include <string>

namespace qwt::shell::download {

struct TProxyInfo {
    std::string proxy;   // "host:port", or empty for a direct connection
    std::string bypass;  // the addresses that go direct, as the settings list them
    bool automatic = false;
};

// The current user's proxy configuration as read from the settings.
struct UserProxyConfig {
    bool autoDetect = false;
    std::string autoConfigUrl;
    std::string proxy;   // manual proxy "host:port"
    std::string bypass;
};

// The configuration for an address from the environment's variables (the scheme's own variable
// first, then all_proxy); false when none is set. Proxy addresses written as URLs lose their
// scheme, user and path; an address that no_proxy lists gets no proxy.
bool ProxyConfigFromEnvironment(const std::string& url, UserProxyConfig& out);

// 0, or a system error number of the failed lookup.
std::int32_t GetProxyForUrl(const std::string& url, TProxyInfo& info);
// Splits the proxy at its first ":" (port "80" when there is none; the port is cut before a "/").
std::int32_t DetectProxy(const std::string& url, std::string& server, std::string& port, bool& automatic,
                         std::string& bypass);

}  // namespace qwt::shell::download
