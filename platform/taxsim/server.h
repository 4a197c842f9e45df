#pragma once
// The tax-server stand-in: HTTP (and, when asked, HTTPS) bound to 127.0.0.1. It answers the XML
// channel's form posts, the JSON and cloud channels' JSON posts with their asynchronous feedback
// and the tax-risk platform's JSON posts (see dispatcher.h for how a POST finds its channel and
// service code), by the handlers registered per channel and code. Besides:
//   GET  /health               "ok"
//   GET  /_sim/last            the last request seen (channel, code, fields in order, headers, ...)
//   GET  /_sim/count?code=X    how many posts of code X arrived ([&channel=xml|json|cloud|risk])
//   POST /_sim/reset           forgets counters, last request, serials, handler state and scripts
//   POST /_sim/script          a scripted XML answer for an action code (see Dispatcher::script)
//   POST /_sim/state           puts handler state: {"key": value, ...}; a value that is no string
//                              is kept as its JSON text (tests seed the taxpayers' data this way)
//   GET  /_sim/state?key=K     reads a handler state entry back: {"K": text}, or {"K": null}
// Its state lives in "taxsim.db" of the state folder and survives restarts.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/taxsim/registry.h"

namespace httplib {
class Server;
}

namespace qwt::taxsim {

class SimState;
class Dispatcher;

struct TaxSimOptions {
    int port = 0;       // 0 = a free port
    int tlsPort = -1;   // -1 = no HTTPS, 0 = a free port
    std::string stateDir;  // empty: the state lives in memory only
    std::string fileKey;   // empty: the installation's default file key
    // Both empty: "taxsim-cert.pem" and "taxsim-key.pem" of the state folder, created on first
    // start (with no state folder: in the temporary folder of this server).
    std::string certFile;
    std::string keyFile;
    std::size_t maxBodyBytes = 64u << 20;        // larger requests are refused (413)
    std::uint64_t maxUnzipBytes = 256ull << 20;  // unpacked XML request files
    int listenBacklog = 128;  // connections the system queues before they are accepted
    // A client whose request has not come whole within this time of its connecting, or that
    // takes nothing of an answer for this long, is dropped. Each connection is served on a
    // thread of its own (up to kMostConnections), so slow clients never hold the others.
    int ioTimeoutMs = 5000;
};

class TaxSimServer {
public:
    TaxSimServer();
    explicit TaxSimServer(TaxSimOptions options);
    ~TaxSimServer();
    TaxSimServer(const TaxSimServer&) = delete;
    TaxSimServer& operator=(const TaxSimServer&) = delete;

    // Opens the state, binds 127.0.0.1 (HTTP, and HTTPS when asked) and serves on threads of its
    // own. False (see lastError) when the state cannot be opened or a port cannot be bound.
    bool start();
    bool start(int port);  // the same with options.port = port
    void stop();
    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    bool running() const;
    const std::string& lastError() const { return error_; }
    // The certificate clients must trust (empty without HTTPS).
    const std::string& certFile() const { return certFile_; }

    // Register business answers here (before or while serving); the test codes are there.
    HandlerRegistry& handlers() { return registry_; }

    // The JSON error answer of paths the stand-in does not serve.
    static std::string errorBody(const std::string& code, const std::string& message);

private:
    void install(httplib::Server& server);
    bool listen(httplib::Server& server, std::thread& thread);

    TaxSimOptions options_;
    HandlerRegistry registry_;
    std::unique_ptr<SimState> state_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<httplib::Server> server_;     // HTTP
    std::unique_ptr<httplib::Server> tlsServer_;  // HTTPS (an httplib::SSLServer)
    std::thread thread_;
    std::thread tlsThread_;
    std::string tempRoot_;
    bool ownTempRoot_ = false;
    std::string certFile_;
    std::string error_;
    int port_ = 0;
    int tlsPort_ = 0;
};

}  // namespace qwt::taxsim
