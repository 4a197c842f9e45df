#pragma once
// The tax-server stand-in: an HTTP server bound to 127.0.0.1. It answers GET /health with "ok"
// and every request it does not know with a JSON error answer; the service codes join as the
// client learns to send them.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qwt::taxsim {

class TaxSimServer {
public:
    TaxSimServer();
    ~TaxSimServer();
    TaxSimServer(const TaxSimServer&) = delete;
    TaxSimServer& operator=(const TaxSimServer&) = delete;

    // Binds 127.0.0.1:port (0 = a free port) and serves on a thread of its own. False when the
    // port cannot be bound.
    bool start(int port);
    // Binds and serves on the calling thread until stop() (from another thread or a signal).
    bool run(int port);
    void stop();
    int port() const { return port_; }
    bool running() const;

    // The JSON error answer the stand-in gives.
    static std::string errorBody(const std::string& code, const std::string& message);

private:
    bool bind(int port);

    std::unique_ptr<httplib::Server> server_;  // owned
    std::thread thread_;
    int port_ = 0;
};

}  // namespace qwt::taxsim
