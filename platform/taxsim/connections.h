#pragma once
// How the stand-in serves its connections: each on a thread of its own (up to a bound), so that
// slow clients never hold the others, and each with a read time-out counted from its start, so
// that a client trickling its request a byte at a time is dropped once that time is up instead
// of being kept alive by every byte.
#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace qwt::taxsim {

// Connections served at once; more wait for a thread to come free.
inline constexpr std::size_t kMostConnections = 256;

struct ConnectionTimes {
    std::chrono::milliseconds read{5000};   // the whole request, from the connection's start
    std::chrono::milliseconds write{5000};  // each write of the answer
};

// The HTTP server with those rules. One request per connection.
class PacedServer : public httplib::Server {
public:
    explicit PacedServer(ConnectionTimes times);

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionTimes times_;
};

// The HTTPS server with those rules; the handshake counts towards the read time-out.
class PacedSslServer : public httplib::SSLServer {
public:
    PacedSslServer(ConnectionTimes times, const std::function<bool(SSL_CTX&)>& setup);

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionTimes times_;
};

}  // namespace qwt::taxsim
