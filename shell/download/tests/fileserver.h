#pragma once
// A file server on loopback for the download tests: serves one body per path, answers HEAD with
// the same headers, honours Range unless told not to, and records what it was asked.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qwt::shell::download::test {

// The proxy variables of the environment would send loopback requests elsewhere.
inline void ClearProxyEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
}

struct ServedFile {
    std::string body;
    long long lastModified = 1700000000;  // Unix seconds; 0 sends no date
    bool ignoreRange = false;
    long long headLength = -1;  // announced by HEAD when >= 0 (a size that does not match)
    bool chunked = false;       // no Content-Length
    int status = 200;
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::string range;
};

class FileServer {
public:
    FileServer() {
        ClearProxyEnvironment();
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("echo:" + req.body, "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~FileServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void serve(const std::string& path, ServedFile file) {
        std::lock_guard<std::mutex> guard(lock_);
        files_[path] = std::move(file);
    }
    std::vector<SeenRequest> seen() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }
    int count(const std::string& method) {
        std::lock_guard<std::mutex> guard(lock_);
        int n = 0;
        for (const auto& s : seen_) n += s.method == method;
        return n;
    }

private:
    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.push_back({req.method, req.path, req.get_header_value("Range")});
    }
    void answer(const httplib::Request& req, httplib::Response& res) {
        record(req);
        ServedFile file;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            file = it->second;
        }
        // Left unset, the server itself answers a range request with 206 and the range.
        if (file.status != 200 || file.ignoreRange) res.status = file.status;
        if (file.lastModified > 0) res.set_header("Last-Modified", httpDate(file.lastModified));
        std::string body = file.body;
        if (req.method == "HEAD" && file.headLength >= 0) body.assign(static_cast<std::size_t>(file.headLength), 'x');
        if (file.chunked) {
            res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
                else sink.done();
                return true;
            });
            return;
        }
        // The server would cut the answer to the range it parsed: forget the range.
        if (file.ignoreRange) const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content(body, "application/octet-stream");
    }
    static std::string httpDate(long long seconds) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return buf;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex lock_;
    std::map<std::string, ServedFile> files_;
    std::vector<SeenRequest> seen_;
};

}  // namespace qwt::shell::download::test
