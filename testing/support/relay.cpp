/*
 * Carries connections between a client and a server on the loopback address and breaks the one
 * whose request carries the armed service code. One thread accepts; each connection gets a worker
 * that forwards whole requests, and that worker starts another thread to bring the answers back.
 * The armed loss and the list of open sockets are shared under mutex_. On destruction the sockets
 * are shut down first, which wakes the threads blocked on them, and then the threads are joined.
 */
#include "testing/support/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qwt::testsupport {

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The length the head announces for its body (0 when it announces none).
std::size_t contentLength(const std::string& head) {
    // Header names ignore case, so a lowered copy is searched. The 17 added below is the length of
    // the searched text, line break and colon included.
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

// One whole request (head and body) off the front of pending, read from fd as needed; false at
// the end of the connection.
bool readRequest(int fd, std::string& pending, std::string& request, std::size_t& headSize) {
    char chunk[16384];
    for (;;) {
        const std::size_t end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            headSize = end + 4;
            // With a head of 100 bytes announcing 20, whole is 120; if pending holds 150, the last
            // 30 stay there as the start of the next request.
            const std::size_t whole = headSize + contentLength(pending.substr(0, headSize));
            if (pending.size() >= whole) {
                request = pending.substr(0, whole);
                pending.erase(0, whole);
                return true;
            }
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        pending.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

LoopRelay::LoopRelay(int targetPort) : targetPort_(targetPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, so the system picks a free one and getsockname reads it
    // back.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        error_ = std::string("中继无法监听：") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    // Set only once everything has succeeded, since ok() goes by it, and before the thread that
    // accepts on it starts.
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopRelay::~LoopRelay() {
    // Set before the shutdown, so that the accept it wakes ends the loop. The acceptor is joined
    // before the lists are walked, so neither can still grow.
    stopping_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
        // Released before the joins: each worker needs this mutex to take its sockets off the
        // list, and would otherwise never finish.
        std::lock_guard<std::mutex> hold(mutex_);
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
    if (listener_ >= 0) ::close(listener_);
}

void LoopRelay::loseNext(const std::string& code, Loss how) {
    // Only one loss is armed at a time; a second call replaces one not yet taken.
    std::lock_guard<std::mutex> hold(mutex_);
    loseCode_ = code;
    loseHow_ = how;
}

bool LoopRelay::takeLoss(const std::string& request, Loss& how) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (loseCode_.empty()) return false;
    // The code in the request line's path ("POST /cloud/ND002 HTTP/1.1") or quoted in its body.
    const std::string line = request.substr(0, request.find("\r\n"));
    // The slash and the space bound the code, so ND002 does not match a path ending in ND0021; the
    // quotes do the same in the body.
    if (line.find("/" + loseCode_ + " ") == std::string::npos &&
        request.find("\"" + loseCode_ + "\"") == std::string::npos)
        return false;
    // Disarmed by the first match, so a repeat of the same request passes.
    loseCode_.clear();
    how = loseHow_;
    ++lost_;
    return true;
}

void LoopRelay::acceptLoop() {
    while (!stopping_) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (stopping_ || errno != EINTR) return;
            continue;
        }
        std::lock_guard<std::mutex> hold(mutex_);
        // Listed before its worker starts, so that the destructor can wake a worker blocked on
        // this socket.
        open_.push_back(client);
        workers_.emplace_back([this, client] { serve(client); });
    }
}

void LoopRelay::serve(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(targetPort_));
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0) ::close(server);
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        open_.push_back(server);
    }
    // The answers go back as they come, but the one of a request whose answer is to be lost.
    std::atomic<bool> discard{false};
    // Takes discard by reference, which holds because this thread is joined before serve()
    // returns.
    std::thread back([client, server, &discard] {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
            if (n > 0 && discard) {
                ::shutdown(client, SHUT_RDWR);
                break;
            }
            if (n <= 0 || !writeAll(client, chunk, static_cast<std::size_t>(n))) break;
        }
        ::shutdown(client, SHUT_WR);
    });
    std::string pending, request;
    std::size_t headSize = 0;
    while (readRequest(client, pending, request, headSize)) {
        Loss how = Loss::Drop;
        if (takeLoss(request, how)) {
            if (how == Loss::Answer) {
                // Raised before the request goes on, so its answer cannot come back ahead of the
                // flag. The loop then waits on the client until the other thread shuts that
                // connection.
                discard = true;
                if (!writeAll(server, request.data(), request.size())) break;
                continue;
            }
            // With a head of 200 bytes in a request of 500, 350 go out, fewer than the head
            // announced.
            if (how == Loss::Cut) writeAll(server, request.data(), headSize + (request.size() - headSize) / 2);
            ::shutdown(server, SHUT_RDWR);
            ::shutdown(client, SHUT_RDWR);
            break;
        }
        if (!writeAll(server, request.data(), request.size())) break;
    }
    ::shutdown(server, SHUT_WR);
    // After an ordinary end only the sending side towards the server was shut, so answers still on
    // their way reach the client before both sockets close.
    back.join();
    // Taking a socket off the list and closing it under one lock keeps the destructor from
    // shutting down a number the system has since given to another socket.
    std::lock_guard<std::mutex> hold(mutex_);
    for (int fd : {client, server}) {
        open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
        ::close(fd);
    }
}

}  // namespace qwt::testsupport
