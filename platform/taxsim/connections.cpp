/*
 * Serves HTTP and TLS connections under time limits that hold for a whole request and not just for
 * single socket calls. The server's accept loop queues a connection, a kept thread takes it, makes
 * the socket non-blocking and wraps it in a stream, and the library reads one request and writes
 * its answer through that stream. A blocked read or write waits in poll against a deadline, so a
 * slow peer can't hold a thread for longer than its time. The connection is closed after that
 * request, whether it was served or not.
 */
#include "platform/taxsim/connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qwt::taxsim {

namespace {

using Clock = std::chrono::steady_clock;

// Threads made as connections come, up to a bound, and kept for the next ones until shutdown.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t most) : most_(most) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        // Example: with one idle thread, a first job wakes it; a second one arriving before it
        // wakes finds two jobs against one idle and gets a new thread. A new thread needs no
        // signal, as it finds the job before it would sleep. At the bound with nobody idle the job
        // stays queued until a thread comes back.
        jobs_.push_back(std::move(fn));
        // Every job waiting beyond the threads free to take it gets a new thread.
        if (jobs_.size() > idle_ && threads_.size() < most_) threads_.emplace_back([this] { work(); });
        else ready_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so a thread can't test the condition, miss the change and then
            // sleep through the wake-up.
            stopping_ = true;
        }
        ready_.notify_all();
        // Joined without the lock, which the threads need to finish. Jobs already queued are still
        // served first.
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Changed under the lock, so enqueue compares a count that fits the queue. A thread
            // that was signalled but hasn't woken yet still counts as idle.
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and nothing left to serve
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs without the lock, so other connections can be queued and taken
            // meanwhile.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;  // only the accepting thread adds to it
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// Waits until sock is ready for events, up to the deadline; false when the time is up or the
// connection failed.
bool waitFor(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew in each round, so an interrupted or capped wait doesn't extend the
        // deadline. Less than a whole millisecond counts as none left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, events, 0};
        // One poll lasts at most a minute, which keeps the value within int; a longer wait goes
        // round the loop again.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        // A hang-up or error counts as ready, so that the read or write that follows meets it and
        // reports it.
        if (rc > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (rc < 0 && errno != EINTR) return false;
    }
}

void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    // Cleared first: a failed call or another address family leaves an empty address and port 0.
    ip.clear();
    port = 0;
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// One connection's stream, on a socket in non-blocking mode (and TLS over it when ssl is
// given): every read waits at most until the request's deadline, every write its own time.
class PacedStream : public httplib::Stream {
public:
    // Reading gets a fixed moment shared by the whole request, writing a length of time that
    // starts anew with each call. The socket and the SSL object stay the caller's to release.
    PacedStream(int sock, SSL* ssl, Clock::time_point readDeadline, std::chrono::milliseconds writeTime)
        : sock_(sock), ssl_(ssl), readDeadline_(readDeadline), writeTime_(writeTime) {}

    bool is_readable() const override {
        // Bytes in the buffer or already decrypted inside OpenSSL don't show in poll, so waiting
        // on the socket could time out with data at hand.
        if (begin_ < end_ || (ssl_ && SSL_pending(ssl_) > 0)) return true;
        return waitFor(sock_, POLLIN, readDeadline_);
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, Clock::now() + writeTime_); }

    ssize_t read(char* ptr, size_t size) override {
        // The socket is asked only when the buffer is used up; 0 tells the end of the stream and
        // -1 a failure or the time running out.
        if (begin_ == end_ && !fill()) return failed_ ? -1 : 0;
        // May give less than was asked: with 30 bytes buffered, a read of 100 returns 30.
        const std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // One deadline for the whole call, however many pieces it takes.
        const Clock::time_point deadline = Clock::now() + writeTime_;
        std::size_t done = 0;
        while (done < size) {
            // Pieces of at most 1 MiB, so the length fits the int that SSL_write takes.
            const std::size_t chunk = std::min<std::size_t>(size - done, 1 << 20);
            if (ssl_) {
                const int n = SSL_write(ssl_, ptr + done, static_cast<int>(chunk));
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    continue;
                }
                // After a wait done hasn't moved, so the next round repeats the call with the same
                // pointer and length, as OpenSSL requires of a retry.
                if (!waitSsl(SSL_get_error(ssl_, n), deadline)) return -1;
            } else {
                // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                // otherwise SIGPIPE could end the process.
                const ssize_t n = ::send(sock_, ptr + done, chunk, MSG_NOSIGNAL);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(sock_, POLLOUT, deadline)) return -1;
            }
        }
        return static_cast<ssize_t>(done);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    // Reads what has come into the buffer, waiting no longer than the deadline; false at the end
    // of the stream or on failure (failed_ set).
    bool fill() {
        // Discards the old contents, so it may be called only when the buffer has been read to its
        // end.
        begin_ = end_ = 0;
        for (;;) {
            if (ssl_) {
                const int n = SSL_read(ssl_, buffer_, sizeof buffer_);
                if (n > 0) {
                    end_ = static_cast<std::size_t>(n);
                    return true;
                }
                const int error = SSL_get_error(ssl_, n);
                // The peer closed the TLS session properly, so this is the end of the stream and
                // failed_ stays unset.
                if (error == SSL_ERROR_ZERO_RETURN) return false;
                if (!waitSsl(error, readDeadline_)) return fail();
            } else {
                const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
                if (n > 0) {
                    end_ = static_cast<std::size_t>(n);
                    return true;
                }
                // The peer has closed its side: an end, not a failure.
                if (n == 0) return false;
                if (errno == EINTR) continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(sock_, POLLIN, readDeadline_)) return fail();
            }
        }
    }
    bool fail() {
        failed_ = true;
        return false;
    }
    // After an SSL call that could not go on: waits for what it needs; false when it failed.
    bool waitSsl(int error, Clock::time_point deadline) const {
        // The direction comes from the error and not from the call made, as a TLS read may need to
        // write and a write to read.
        if (error == SSL_ERROR_WANT_READ) return waitFor(sock_, POLLIN, deadline);
        if (error == SSL_ERROR_WANT_WRITE) return waitFor(sock_, POLLOUT, deadline);
        return false;
    }

    int sock_;
    SSL* ssl_;
    Clock::time_point readDeadline_;
    std::chrono::milliseconds writeTime_;
    char buffer_[16384];
    std::size_t begin_ = 0, end_ = 0;
    bool failed_ = false;
};

bool makeNonBlocking(int sock) {
    // The present flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(sock, F_GETFL, 0);
    return flags >= 0 && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
}

void closeConnection(int sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

}  // namespace

PacedServer::PacedServer(ConnectionTimes times) : times_(times) {
    new_task_queue = [] { return new ConnectionThreads(kMostConnections); };
}

bool PacedServer::process_and_close_socket(socket_t sock) {
    // The time starts when a thread takes the connection, so waiting in the queue doesn't use it
    // up.
    const Clock::time_point deadline = Clock::now() + times_.read;
    bool served = false;
    if (makeNonBlocking(sock)) {
        PacedStream stream(sock, nullptr, deadline, times_.write);
        bool closed = false;
        // The true asks the library to close after this request, so a connection carries one.
        served = process_request(stream, true, closed, nullptr);
    }
    closeConnection(sock);
    return served;
}

PacedSslServer::PacedSslServer(ConnectionTimes times, const std::function<bool(SSL_CTX&)>& setup)
    : httplib::SSLServer(setup), times_(times) {
    new_task_queue = [] { return new ConnectionThreads(kMostConnections); };
}

bool PacedSslServer::process_and_close_socket(socket_t sock) {
    // The handshake and the reading of the request share this one deadline.
    const Clock::time_point deadline = Clock::now() + times_.read;
    bool served = false;
    // Stays null when the socket can't be made non-blocking; the steps below are then skipped and
    // just the closing is done.
    SSL* ssl = makeNonBlocking(sock) ? SSL_new(ssl_context()) : nullptr;
    if (ssl && SSL_set_fd(ssl, sock) == 1) {
        bool shaken = false;
        for (;;) {
            const int rc = SSL_accept(ssl);
            if (rc == 1) {
                shaken = true;
                break;
            }
            const int error = SSL_get_error(ssl, rc);
            // The condition for giving up: wanting to read and becoming readable in time gives
            // false and tries the handshake again, while a timeout or another error ends it.
            if (error == SSL_ERROR_WANT_READ ? !waitFor(sock, POLLIN, deadline)
                : error == SSL_ERROR_WANT_WRITE ? !waitFor(sock, POLLOUT, deadline)
                                                : true)
                break;
        }
        if (shaken) {
            PacedStream stream(sock, ssl, deadline, times_.write);
            bool closed = false;
            served = process_request(stream, true, closed, nullptr);
            // Sends the closing notice while the socket is still open; the peer's own notice isn't
            // waited for.
            SSL_shutdown(ssl);
        }
    }
    // Accepts null. It doesn't close the descriptor given by SSL_set_fd, so the socket is closed
    // separately afterwards.
    SSL_free(ssl);
    closeConnection(sock);
    return served;
}

}  // namespace qwt::taxsim
