/*
 * Runs an HTTP or HTTPS server on loopback in its own thread and writes the short-lived
 * certificates it can use. Construction registers the routes, binds a port and starts the loop;
 * destruction frees waiting requests, stops the loop and joins it. Handlers run on pool threads
 * and turn requests into records that tests read back as copies. One mutex guards the records, the
 * prepared form answer and the stall state, and one condition variable signals changes to the
 * records and the stall state.
 */
#include "platform/hostsvc/http/tests/testserver.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qwt::http::test {

bool MakeSelfSignedCert(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) return false;
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    // Certificates made in one process share an issuer name, so each needs its own serial number
    // to be told apart.
    static std::atomic<long> serial{1};
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Starting an hour in the past tolerates small clock differences; the end lies 24 hours ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // A client that connects by address checks the IP entry here, not the common name. The CA flag
    // and the signing usage let a client load this same certificate as its trust root.
    const char* exts[][2] = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                             {"basicConstraints", "critical,CA:TRUE"},
                             {"keyUsage", "critical,digitalSignature,keyCertSign"}};
    for (auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        if (ext) {
            X509_add_ext(cert, ext, -1);
            // X509_add_ext stores a copy, so this one must still be freed.
            X509_EXTENSION_free(ext);
        }
    }
    // The signature covers every field, so it has to come after the last change to the
    // certificate.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    if (ok) {
        FILE* c = std::fopen(certFile.c_str(), "wb");
        FILE* k = std::fopen(keyFile.c_str(), "wb");
        // Nothing is written unless both files opened. The key is stored without a passphrase, as
        // no cipher is given.
        ok = c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

namespace {
// A gzip stream of n zero bytes: about 4.5 KiB per MiB unpacked.
std::string gzipZeros(std::size_t n) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buf[1 << 16];
    // The exit test sits at the bottom so that n = 0 still gets one finishing pass. For 2.5 MiB
    // the rounds take 1, 1 and 0.5 MiB, and only the last one finishes the stream.
    for (std::size_t left = n;;) {
        const std::size_t take = std::min(left, zeros.size());
        left -= take;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        // A full output buffer means more may be pending, so the call repeats; the last block also
        // repeats until the stream end is reported.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (left == 0) break;
    }
    deflateEnd(&z);
    return out;
}

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Leaves body and parts empty for the handlers to fill. Repeated headers stay separate entries, so
// a test can count them.
Seen seenOf(const httplib::Request& req) {
    Seen s;
    s.method = req.method;
    s.path = req.path;
    for (const auto& [k, v] : req.headers) s.headers.emplace(lower(k), v);
    return s;
}
}  // namespace

TestServer::TestServer() { start(); }

// The TLS server is created before start(), which makes a plain one only if none exists.
TestServer::TestServer(const std::string& certFile, const std::string& keyFile) : tls_(true) {
    server_ = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    start();
}

void TestServer::start() {
    if (!server_) server_ = std::make_unique<httplib::Server>();
    auto& svr = *server_;
    // A stalled request holds its worker until released, so the pool needs spare threads to answer
    // others meanwhile.
    svr.new_task_queue = [] { return new httplib::ThreadPool(16); };

    svr.Post("/echo", [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        Seen s = seenOf(req);
        reader([&](const char* data, size_t n) {
            s.body.append(data, n);
            return true;
        });
        res.set_content(s.body, "application/json;charset=UTF-8");
        record(std::move(s));
    });
    svr.Post("/form", [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        Seen s = seenOf(req);
        reader(
            [&](const httplib::MultipartFormData& f) {
                // The first callback opens a part and the second appends to the newest one, so a
                // file arriving in several chunks ends up in one body.
                s.parts.push_back(SeenPart{f.name, f.filename, f.content_type, {}});
                return true;
            },
            [&](const char* data, size_t n) {
                s.parts.back().body.append(data, n);
                return true;
            });
        {
            // The inner block drops the lock before record(), which takes the same non-recursive
            // mutex and would otherwise deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            res.set_content(formBody_, formType_.empty() ? "text/plain" : formType_.c_str());
        }
        record(std::move(s));
    });
    svr.Post(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("{\"error\":true}", "application/json");
        Seen s = seenOf(req);
        s.body = req.body;
        record(std::move(s));
    });
    // An answer sent gzip-compressed, n KiB of zeros once unpacked (the type is one the library
    // would not compress again).
    svr.Post(R"(/gzip/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(seenOf(req));
        res.set_header("Content-Encoding", "gzip");
        // The shift turns KiB into bytes: /gzip/1024 unpacks to 1048576 bytes.
        res.set_content(gzipZeros(std::stoul(req.matches[1]) << 10), "application/octet-stream");
    });
    svr.Post("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
        record(seenOf(req));
        // Status 307 keeps the method and body, so a client that follows it posts again to /echo
        // and leaves two records.
        res.set_redirect("/echo", 307);
    });
    auto stall = [this](const httplib::Request& req, httplib::Response& res) {
        // Recording comes first because it locks the mutex itself. The wait below gives the mutex
        // up, so other requests and release() can proceed.
        record(seenOf(req));
        std::unique_lock<std::mutex> lock(mutex_);
        ++stalled_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return released_; });
        --stalled_;
        res.set_content("late", "text/plain");
    };
    svr.Post("/stall", stall);
    svr.Get("/stall", stall);
    // Paths without a route reach no handler above, so they are recorded here.
    svr.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404) record(seenOf(req));
    });
    // The system picks a free port, and binding happens before the thread starts, so port() and
    // url() are valid once the constructor returns.
    port_ = svr.bind_to_any_port("127.0.0.1");
    // The socket listens already; the loop only starts accepting.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Set even when the loop ends early, so the destructor's wait cannot spin for ever.
        loopEnded_ = true;
    });
}

TestServer::~TestServer() {
    // Stalled handlers must be woken first, or their workers would never finish and the join would
    // hang.
    release();
    // A stop before the loop runs would be lost and leave it accepting for ever.
    while (!server_->is_running() && !loopEnded_) std::this_thread::yield();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string TestServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::record(Seen s) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::move(s));
    cv_.notify_all();
}

Seen TestServer::last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.empty() ? Seen{} : seen_.back();
}

int TestServer::count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(seen_.size());
}

std::vector<Seen> TestServer::all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

// Both values change under one lock, so /form never pairs a new type with an old body.
void TestServer::setFormAnswer(const std::string& contentType, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    formType_ = contentType;
    formBody_ = body;
}

// The flag is never reset, so requests that reach /stall later answer at once.
void TestServer::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
}

int TestServer::stalled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stalled_;
}

}  // namespace qwt::http::test

namespace qwt::http::test {
bool TestServer::waitStalled(int n, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if enough requests already wait, and false on timeout. The condition is
    // tested again on each wake-up, because record() and release() signal the same variable.
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stalled_ >= n; });
}
}  // namespace qwt::http::test
