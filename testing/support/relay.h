#pragma once
// A loopback relay of the tests' own between the client and the stand-in, to lose one request or
// its answer on the way: every request passes through whole, except the next one of a service
// code, which is dropped (read whole, the client's connection closed, nothing forwarded), cut (its
// head and half its body forwarded, then both connections closed) or answered into the void (sent
// on whole, the stand-in's answer thrown away and the client's connection closed). Each way the
// client sees the connection end without an answer, as when the network fails mid-request.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qwt::testsupport {

class LoopRelay {
public:
    enum class Loss { Drop, Cut, Answer };

    // Listens on a free loopback port and relays to 127.0.0.1:targetPort; ok() false (with the
    // reason in error()) when it cannot listen.
    explicit LoopRelay(int targetPort);
    ~LoopRelay();
    LoopRelay(const LoopRelay&) = delete;
    LoopRelay& operator=(const LoopRelay&) = delete;

    bool ok() const { return listener_ >= 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The next request of the service code (in its path, or quoted in its body) is lost as said.
    void loseNext(const std::string& code, Loss how);
    // Requests lost so far.
    int lost() const { return lost_.load(); }

private:
    void acceptLoop();
    void serve(int client);
    bool takeLoss(const std::string& request, Loss& how);

    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    std::string error_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> lost_{0};
    std::mutex mutex_;
    std::string loseCode_;
    Loss loseHow_ = Loss::Drop;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace qwt::testsupport
