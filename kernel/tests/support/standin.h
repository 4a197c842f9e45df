#pragma once
// The tax-server stand-in (qwt-taxsim) as a child of the test process, for the test environments
// that talk to it over loopback: started on free ports with its state in a folder of the test's,
// and stopped when the process ends, whether its tests passed or not. Also the temporary root
// such an environment keeps its folders in.
//
// Sources using this are built with QWT_TAXSIM_EXE set to the stand-in's program.
#include <string>

#include <nlohmann/json.hpp>

namespace qwt::test {

// A fresh folder "/tmp/<prefix>XXXXXX" (no trailing slash), removed with its content at exit,
// where the named mutexes of this process are kept too (QWT_LOCK_DIR), so that they meet no
// other test run. Throws std::runtime_error when it cannot be made.
std::string MakeTestRoot(const std::string& prefix);

class StandIn {
public:
    StandIn() = default;
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn() { stop(); }

    // Runs the stand-in with "--port 0 --tls-port 0 --state <stateFolder>" (the folder is made)
    // and waits for the ports it reports. Throws std::runtime_error ("找不到 qwt-taxsim",
    // "qwt-taxsim 未报告端口"); nothing is left running then.
    void start(const std::string& stateFolder);
    // Ends it (SIGTERM) and waits for it; nothing when it is not running.
    void stop();

    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }
    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }  // 0 when it offers no HTTPS
    std::string baseUrl() const;              // "http://127.0.0.1:<port>"

    // GET on the stand-in; the body ("" when it failed or the status is not 200).
    std::string get(const std::string& pathAndQuery) const;
    // POST of a JSON text; status 0 when nothing came back.
    struct Answer {
        int status = 0;
        std::string body;
    };
    Answer post(const std::string& path, const std::string& json) const;
    // The last request it received (GET /_sim/last); null when there is none.
    nlohmann::json lastRequest() const;
    // Posts of a service code so far (GET /_sim/count?code=X); -1 when it cannot be read.
    int postCount(const std::string& code) const;

private:
    int pid_ = 0;
    int port_ = 0;
    int tlsPort_ = 0;
};

}  // namespace qwt::test
