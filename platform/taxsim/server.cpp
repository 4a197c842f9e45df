#include "platform/taxsim/server.h"

#include <httplib.h>
#include <malloc.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "kernel/rtl/json.h"
#include "kernel/rtl/securitysettings.h"
#include "platform/taxsim/connections.h"
#include "platform/taxsim/dispatcher.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/state.h"
#include "platform/taxsim/tls.h"

namespace fs = std::filesystem;

namespace qwt::taxsim {

namespace {

void answerUnknown(const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content(TaxSimServer::errorBody("404", "未知的服务请求：" + req.method + " " + req.path),
                    "application/json; charset=utf-8");
}

// The server's TLS context: our certificate and key, TLS 1.2 at least.
bool setupTls(SSL_CTX& ctx, const std::string& certFile, const std::string& keyFile) {
    if (SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) != 1) return false;
    if (SSL_CTX_use_certificate_chain_file(&ctx, certFile.c_str()) != 1) return false;
    if (SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) return false;
    return SSL_CTX_check_private_key(&ctx) == 1;
}

// The library listens with the backlog it was built with (5), which makes clients wait when many
// connect at once; a second listen() on the bound socket sets the queue's length.
bool setBacklog(httplib::Server& server, int backlog) {
    struct Access : httplib::Server {
        static auto socketMember() { return &Access::svr_sock_; }
    };
    return ::listen((server.*Access::socketMember()).load(), backlog) == 0;
}

}  // namespace

std::string TaxSimServer::errorBody(const std::string& code, const std::string& message) {
    nlohmann::ordered_json j;
    j["type"] = "error";
    j["errorCode"] = code;
    j["errorMessage"] = message;
    return j.dump();
}

TaxSimServer::TaxSimServer() : TaxSimServer(TaxSimOptions{}) {}

TaxSimServer::TaxSimServer(TaxSimOptions options) : options_(std::move(options)) {
    if (options_.fileKey.empty()) options_.fileKey = DefaultSecuritySettings().fileKey;
    RegisterTestHandlers(registry_);
    RegisterBusinessHandlers(registry_);
}

TaxSimServer::~TaxSimServer() {
    stop();
    dispatcher_.reset();
    state_.reset();
    if (ownTempRoot_) {
        std::error_code ec;
        fs::remove_all(tempRoot_, ec);
    }
}

void TaxSimServer::install(httplib::Server& server) {
    // Without SO_REUSEPORT (the library's default sets it), so a second stand-in on a busy port
    // fails instead of silently sharing the port with the first.
    server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.set_payload_max_length(options_.maxBodyBytes);
    // The connections' time-outs and threads are the paced servers' (connections.h): one request
    // per connection, which also keeps an idle client from holding stop().
    server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain; charset=utf-8");
    });
    server.Get("/_sim/last", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(dispatcher_->lastRecord(), "application/json; charset=utf-8");
    });
    server.Get("/_sim/count", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(dispatcher_->countRecord(req.get_param_value("code"), req.get_param_value("channel")),
                        "application/json; charset=utf-8");
    });
    // A handler state entry as the handlers see it: {"<key>": text}, or null when it is not set.
    server.Get("/_sim/state", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.get_param_value("key");
        const std::string value = key.empty() ? std::string() : state_->get("h." + key);
        nlohmann::json j = nlohmann::json::object();
        if (value.empty()) j[key] = nullptr;
        else j[key] = value;
        res.set_content(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    });
    // Every POST: the channels read their bodies themselves, so form parts keep their order.
    server.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        HttpIn in;
        in.path = req.path;
        for (const auto& [k, v] : req.headers) {
            // The library adds the socket's addresses as headers; they were never sent.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
            in.headers.emplace_back(k, v);
        }
        bool ok;
        if (req.is_multipart_form_data()) {
            in.multipart = true;
            ok = reader(
                [&](const httplib::MultipartFormData& part) {
                    in.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t len) {
                    if (in.parts.empty()) return false;
                    in.parts.back().data.append(data, len);
                    return true;
                });
        } else {
            ok = reader([&](const char* data, std::size_t len) {
                in.body.append(data, len);
                return true;
            });
        }
        if (!ok) {
            if (res.status != 413) res.status = 400;
            res.set_content(errorBody(std::to_string(res.status), res.status == 413 ? "请求报文过大。" : "请求报文格式错误。"),
                            "application/json; charset=utf-8");
            return;
        }
        if (req.path == "/_sim/script") {
            std::string error;
            if (in.multipart || !dispatcher_->script(in.body, error)) {
                res.status = 400;
                res.set_content(errorBody("400", error.empty() ? "脚本必须是JSON对象。" : error),
                                "application/json; charset=utf-8");
                return;
            }
            res.set_content("{}", "application/json; charset=utf-8");
            return;
        }
        if (req.path == "/_sim/state") {
            bool tooDeep = false;
            auto j = ParseBoundedJson<nlohmann::json>(in.body, &tooDeep);
            if (in.multipart || !j.is_object()) {
                res.status = 400;
                res.set_content(errorBody("400", JsonRefusedText("状态必须是JSON对象。", tooDeep)),
                                "application/json; charset=utf-8");
                return;
            }
            // The handlers' own key space (see the dispatcher's context).
            SimState::Transaction tx(*state_);
            for (const auto& [key, value] : j.items())
                state_->put("h." + key, value.is_string() ? value.get<std::string>() : value.dump());
            if (!tx.commit()) {
                res.status = 500;
                res.set_content(errorBody("500", "状态数据库写入失败。"), "application/json; charset=utf-8");
                return;
            }
            res.set_content("{}", "application/json; charset=utf-8");
            return;
        }
        if (req.path == "/_sim/reset") {
            state_->reset();
            dispatcher_->clearScripts();
            res.set_content("{}", "application/json; charset=utf-8");
            return;
        }
        // The request's writes are one transaction, durable before it is answered; a write that
        // failed answers no success.
        SimState::Transaction tx(*state_);
        HttpOut out = dispatcher_->post(in);
        if (!tx.commit()) {
            res.status = 500;
            res.set_content(errorBody("500", "状态数据库写入失败，请求未被接收。"), "application/json; charset=utf-8");
            return;
        }
        res.status = out.status;
        // A large return or answer leaves its parsed pieces freed in the thread's heap: given
        // back to the system, so that the months kept never add up in the stand-in's memory.
        const bool large = in.body.size() + out.body.size() > (1u << 20);
        res.set_content(std::move(out.body), out.contentType.empty() ? "text/plain; charset=utf-8" : out.contentType);
        if (large) malloc_trim(0);
    });
    // Everything else: the JSON error answer.
    auto unknown = [](const httplib::Request& req, httplib::Response& res) { answerUnknown(req, res); };
    server.Get(".*", unknown);
    server.Put(".*", unknown);
    server.Delete(".*", unknown);
    server.Patch(".*", unknown);
}

bool TaxSimServer::listen(httplib::Server& server, std::thread& thread) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([&server, ended] {
        server.listen_after_bind();
        ended->store(true);
    });
    // stop() only reaches a loop that runs: wait until the accept loop started, or gave up.
    while (!server.is_running() && !ended->load()) std::this_thread::yield();
    return server.is_running();
}

bool TaxSimServer::start(int port) {
    options_.port = port;
    return start();
}

bool TaxSimServer::start() {
    if (server_) {
        error_ = "服务已经启动";
        return false;
    }
    auto fail = [this](std::string text) {
        error_ = std::move(text);
        // A bound socket is only closed by a running accept loop: run it briefly, then stop.
        if (server_ && !thread_.joinable()) listen(*server_, thread_);
        if (tlsServer_ && !tlsThread_.joinable()) listen(*tlsServer_, tlsThread_);
        stop();
        server_.reset();
        tlsServer_.reset();
        return false;
    };
    if (tempRoot_.empty()) {
        if (!options_.stateDir.empty()) {
            tempRoot_ = (fs::path(options_.stateDir) / "tmp").string();
            std::error_code ec;
            fs::remove_all(tempRoot_, ec);  // what an interrupted run left
        } else {
            std::string pattern = (fs::temp_directory_path() / "qwt-taxsim-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) return fail("无法建立临时目录");
            tempRoot_ = pattern;
            ownTempRoot_ = true;
        }
    }
    if (!state_) {
        auto state = std::make_unique<SimState>();
        std::string err;
        if (!state->open(options_.stateDir, &err)) return fail(err);
        state_ = std::move(state);
        DispatchLimits limits;
        limits.maxUnzipBytes = options_.maxUnzipBytes;
        dispatcher_ = std::make_unique<Dispatcher>(registry_, *state_, options_.fileKey, tempRoot_, limits);
    }

    ConnectionTimes times;
    times.read = times.write = std::chrono::milliseconds(std::max(1, options_.ioTimeoutMs));
    server_ = std::make_unique<PacedServer>(times);
    install(*server_);
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return fail("无法绑定端口");
    } else if (server_->bind_to_port("127.0.0.1", options_.port)) {
        port_ = options_.port;
    } else {
        return fail("无法在 127.0.0.1:" + std::to_string(options_.port) + " 上监听");
    }
    if (!setBacklog(*server_, options_.listenBacklog)) return fail("无法设置监听队列长度");

    if (options_.tlsPort >= 0) {
        std::string certFile = options_.certFile;
        std::string keyFile = options_.keyFile;
        if (certFile.empty() && keyFile.empty()) {
            std::string folder = options_.stateDir.empty() ? tempRoot_ : options_.stateDir;
            certFile = (fs::path(folder) / "taxsim-cert.pem").string();
            keyFile = (fs::path(folder) / "taxsim-key.pem").string();
            std::string err;
            if (!EnsureSelfSignedCertificate(certFile, keyFile, &err)) return fail(err);
        } else if (certFile.empty() || keyFile.empty()) {
            return fail("证书和私钥必须同时给出");
        }
        auto tls = std::make_unique<PacedSslServer>(
            times, [&](SSL_CTX& ctx) { return setupTls(ctx, certFile, keyFile); });
        if (!tls->is_valid()) return fail("无法加载证书或私钥：" + certFile);
        certFile_ = certFile;
        tlsServer_ = std::move(tls);
        install(*tlsServer_);
        if (options_.tlsPort == 0) {
            tlsPort_ = tlsServer_->bind_to_any_port("127.0.0.1");
            if (tlsPort_ <= 0) return fail("无法绑定HTTPS端口");
        } else if (tlsServer_->bind_to_port("127.0.0.1", options_.tlsPort)) {
            tlsPort_ = options_.tlsPort;
        } else {
            return fail("无法在 127.0.0.1:" + std::to_string(options_.tlsPort) + " 上监听HTTPS");
        }
        if (!setBacklog(*tlsServer_, options_.listenBacklog)) return fail("无法设置HTTPS监听队列长度");
    }

    if (!listen(*server_, thread_)) return fail("HTTP服务未能启动");
    if (tlsServer_ && !listen(*tlsServer_, tlsThread_)) return fail("HTTPS服务未能启动");
    return true;
}

void TaxSimServer::stop() {
    if (server_) server_->stop();
    if (tlsServer_) tlsServer_->stop();
    if (thread_.joinable()) thread_.join();
    if (tlsThread_.joinable()) tlsThread_.join();
}

bool TaxSimServer::running() const { return server_ && server_->is_running(); }

}  // namespace qwt::taxsim
