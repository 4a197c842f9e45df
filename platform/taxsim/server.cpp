#include "platform/taxsim/server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>

namespace qwt::taxsim {

namespace {
void answerUnknown(const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content(TaxSimServer::errorBody("404", "未知的服务请求：" + req.method + " " + req.path),
                    "application/json; charset=utf-8");
}
}  // namespace

std::string TaxSimServer::errorBody(const std::string& code, const std::string& message) {
    nlohmann::ordered_json j;
    j["type"] = "error";
    j["errorCode"] = code;
    j["errorMsg"] = message;
    return j.dump();
}

TaxSimServer::TaxSimServer() : server_(std::make_unique<httplib::Server>()) {
    // Without SO_REUSEPORT (the library's default sets it), so a second stand-in on a busy port
    // fails instead of silently sharing the port with the first.
    server_->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server_->Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain; charset=utf-8");
    });
    // Everything else: the JSON error answer (also for the methods without a route).
    auto unknown = [](const httplib::Request& req, httplib::Response& res) { answerUnknown(req, res); };
    server_->Get(".*", unknown);
    server_->Post(".*", unknown);
    server_->Put(".*", unknown);
    server_->Delete(".*", unknown);
    server_->Patch(".*", unknown);
}

TaxSimServer::~TaxSimServer() { stop(); }

bool TaxSimServer::bind(int port) {
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        return port_ > 0;
    }
    if (!server_->bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
    return true;
}

bool TaxSimServer::start(int port) {
    if (thread_.joinable()) return false;
    if (!bind(port)) return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        ended->store(true);
    });
    // stop() only reaches a loop that runs: wait until the accept loop started, or gave up.
    while (!server_->is_running() && !ended->load()) std::this_thread::yield();
    if (!server_->is_running()) {
        thread_.join();
        return false;
    }
    return true;
}

bool TaxSimServer::run(int port) {
    if (!bind(port)) return false;
    return server_->listen_after_bind();
}

void TaxSimServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool TaxSimServer::running() const { return server_ && server_->is_running(); }

}  // namespace qwt::taxsim
