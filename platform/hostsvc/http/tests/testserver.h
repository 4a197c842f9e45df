#pragma once
// A small HTTP(S) server on loopback for the client's tests, and throw-away certificates.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace qwt::http::test {

// Writes a self-signed certificate for 127.0.0.1 and localhost (PEM) and its key.
bool MakeSelfSignedCert(const std::string& certFile, const std::string& keyFile);

struct SeenPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string body;
};

// What the server saw of one request.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::vector<SeenPart> parts;                      // form posts, in wire order

    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    std::size_t headerCount(const std::string& lowerName) const { return headers.count(lowerName); }
};

// Routes: POST /echo (answers the body, JSON), POST /form (reads the form, answers the
// multipart answer set by setFormAnswer), POST /status/<n> (answers that status), POST /gzip/<n>
// (answers n KiB of zeros, sent gzip-compressed), POST
// /redirect (307 to /echo), POST or HEAD /stall (answers only when released or stopped),
// anything else 404. Every request is recorded.
class TestServer {
public:
    // Plain HTTP, or HTTPS with the given certificate and key.
    TestServer();
    TestServer(const std::string& certFile, const std::string& keyFile);
    ~TestServer();

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;

    Seen last();
    int count();
    std::vector<Seen> all();

    void setFormAnswer(const std::string& contentType, const std::string& body);
    // Lets every stalled request answer.
    void release();
    // How many requests wait in /stall now.
    int stalled();
    // Waits (on the server's own signal, up to ms) until n requests wait in /stall.
    bool waitStalled(int n, int ms);

private:
    void start();
    void record(Seen s);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    std::atomic<bool> loopEnded_{false};

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Seen> seen_;
    std::string formType_;
    std::string formBody_;
    bool released_ = false;
    int stalled_ = 0;
};

}  // namespace qwt::http::test
