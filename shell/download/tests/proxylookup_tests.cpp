#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "shell/download/proxylookup.h"
#include "shell/download/tests/fileserver.h"

namespace qwt::shell::download {
namespace {

struct ProxyCase {
    std::map<std::string, std::string> env;
    std::string url;
    std::string server, port, bypass;
};

TEST(ProxyLookupTest, DetectsTheProxyFromTheEnvironment) {
    const ProxyCase cases[] = {
        {{}, "http://a.example/x", "", "", ""},
        {{{"http_proxy", "proxy.local:3128"}}, "http://a.example/x", "proxy.local", "3128", ""},
        {{{"http_proxy", "http://user:secret@proxy.local:8080/"}}, "http://a.example/x", "proxy.local", "8080", ""},
        {{{"http_proxy", "proxy.local"}}, "http://a.example/x", "proxy.local", "80", ""},
        // The scheme's own variable: an https address does not take http_proxy.
        {{{"http_proxy", "p1:1"}, {"https_proxy", "p2:2"}}, "https://a.example/x", "p2", "2", ""},
        {{{"http_proxy", "p1:1"}}, "https://a.example/x", "", "", ""},
        {{{"HTTPS_PROXY", "p2:2"}}, "https://a.example/x", "p2", "2", ""},
        {{{"all_proxy", "p3:3"}}, "http://a.example/x", "p3", "3", ""},
        // Listed in no_proxy: direct, and the list is handed back.
        {{{"http_proxy", "p1:1"}, {"no_proxy", "localhost,.example"}}, "http://a.example/x", "", "", ""},
        {{{"http_proxy", "p1:1"}, {"no_proxy", "other.org"}}, "http://a.example/x", "p1", "1", "other.org"},
        {{{"http_proxy", "p1:1"}, {"NO_PROXY", "*"}}, "http://a.example/x", "", "", ""},
        // A list per scheme is split at its first ":" only.
        {{{"http_proxy", "http=a:1;https=b:2"}}, "http://a.example/x", "http=a", "1;https=b:2", ""},
    };
    for (const ProxyCase& c : cases) {
        test::ClearProxyEnvironment();
        for (const auto& [name, value] : c.env) ::setenv(name.c_str(), value.c_str(), 1);
        std::string server = "?", port = "?", bypass = "?";
        bool automatic = true;
        EXPECT_EQ(DetectProxy(c.url, server, port, automatic, bypass), 0);
        EXPECT_EQ(server, c.server) << c.url << " " << (c.env.empty() ? "" : c.env.begin()->second);
        EXPECT_EQ(port, c.port) << c.server;
        if (!c.server.empty()) {
            EXPECT_EQ(bypass, c.bypass) << c.server;
        }
        EXPECT_FALSE(automatic);
    }
    test::ClearProxyEnvironment();
}

}  // namespace
}  // namespace qwt::shell::download
