#include "appsvc/tests/support/appenv.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/services.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/http/register.h"

#ifndef QWT_TAXSIM_EXE
#define QWT_TAXSIM_EXE ""
#endif

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAgentDjxh = "10011234567890";
constexpr const char* kAgentCode = "KJ0001";
// The port the program folder's server lists name; the copy gets the stand-in's instead.
constexpr const char* kShippedPort = "8960";

int g_simPid = 0;
std::string g_tempRoot;

void stopAtExit() {
    if (g_simPid > 0) {
        kill(g_simPid, SIGTERM);
        int status = 0;
        waitpid(g_simPid, &status, 0);
        g_simPid = 0;
    }
    if (!g_tempRoot.empty()) {
        std::error_code ec;
        fs::remove_all(g_tempRoot, ec);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("无法读取 " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("无法写入 " + path);
}

// Starts the stand-in and reads the "PORT n" line it prints; pid 0 / port 0 when it failed.
struct Started {
    int pid = 0;
    int port = 0;
};

Started spawn(const std::vector<std::string>& args) {
    Started s;
    int fds[2];
    if (pipe(fds) != 0) return s;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return s;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    s.pid = pid;
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s.port == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char chunk[256];
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;  // the stand-in ended
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (auto& line : split(buffer, "\n", true)) {
            long long v = 0;
            std::string t = trim(line);
            if (startsText(t, "PORT ") && tryParseInt(t.substr(5), v)) s.port = static_cast<int>(v);
        }
    }
    close(fds[0]);
    return s;
}

httplib::Client simClient(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

}  // namespace

AppEnv& AppEnv::get() {
    static AppEnv* env = new AppEnv();  // lives for the process: the factory keeps its services
    return *env;
}

AppEnv::AppEnv() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void AppEnv::start() {
    char pattern[] = "/tmp/qwtappXXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("无法创建临时目录");
    tempRoot_ = pattern;
    g_tempRoot = tempRoot_;
    std::atexit(stopAtExit);
    // Named mutexes of this process meet no other test run.
    setenv("QWT_LOCK_DIR", tempRoot_.c_str(), 1);
    programFolder_ = tempRoot_ + "/app/";
    startStandIn();
    copyProgramFolder();
    startServices();
}

void AppEnv::startStandIn() {
    const std::string exe = QWT_TAXSIM_EXE;
    if (exe.empty() || !fs::exists(exe)) throw std::runtime_error("找不到 qwt-taxsim");
    const std::string state = tempRoot_ + "/taxsim";
    fs::create_directories(state);
    Started s = spawn({exe, "--port", "0", "--tls-port", "0", "--state", state});
    if (s.port <= 0) {
        if (s.pid > 0) {
            kill(s.pid, SIGTERM);
            waitpid(s.pid, nullptr, 0);
        }
        throw std::runtime_error("qwt-taxsim 未报告端口");
    }
    g_simPid = s.pid;
    port_ = s.port;
}

void AppEnv::copyProgramFolder() {
    const std::string source = appDir();
    fs::create_directories(programFolder_);
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        // Logs and the stand-in's own state of the build stay behind.
        if (name == "Logs" || name == "TaxSim" || name == "UserData") continue;
        fs::copy(entry.path(), programFolder_ + name, fs::copy_options::recursive);
    }
    fs::create_directories(programFolder_ + "Logs");

    const std::string port = std::to_string(port_);
    // The platform settings: the sub-application's server is the stand-in.
    const std::string platformIni = programFolder_ + "Common/Platform.ini";
    std::string ini = readFile(platformIni);
    ini = replaceAll(ini, std::string("Port=") + kShippedPort, "Port=" + port);
    writeFile(platformIni, ini);
    // The JSON and tax-risk server lists.
    for (const char* file : {"NetCommunication.ncc", "SxfwCommunication.ncc"}) {
        const std::string path = subAppPath() + "AppComs/Net/" + file;
        if (!fs::exists(path)) continue;
        std::string xml = readFile(path);
        writeFile(path, replaceAll(xml, std::string("<PORT>") + kShippedPort + "</PORT>", "<PORT>" + port + "</PORT>"));
    }
}

void AppEnv::startServices() {
    auto& host = TestHost::start();
    auto factory = host.factory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    RegisterBaseServices(factory.get(), programFolder_);
    RegisterHttpClient(factory.get(), programFolder_);
    if (!factory->LoadModule(programFolder_ + "globalsvc.so")) throw std::runtime_error("无法加载 globalsvc.so");
    if (!factory->LoadModule(programFolder_ + "appcore.so")) throw std::runtime_error("无法加载 appcore.so");
    // Until appcore offers its company manager, a double stands in so that posts are not refused
    // as offline.
    if (!GetDOZACompanyManager()) {
        standInCompany_ = makeCom<FakeCompanyManager>();
        standInCompany_->method = TIdentifyMethod::imAccount;
        factory->RegisterService(IDKDJCompanyManager::IID, static_cast<IDKDJCompanyManager*>(standInCompany_.get()));
    }
    globalVars_ = GetGlobalVars();
    if (!globalVars_) throw std::runtime_error("无法取得全局变量服务");
    if (globalVars_->Init("") != 0) {
        ComPtr<IErrorInfo> e;
        globalVars_->GetErrorInfo(e);
        std::string msg;
        if (e) e->GetErrorMsg(msg);
        throw std::runtime_error("全局变量服务初始化失败：" + msg);
    }
    agent_ = useAgent(kAgentDjxh, kAgentCode);
    if (!agent_) throw std::runtime_error("无法创建扣缴义务人");
}

std::string AppEnv::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string AppEnv::subAppPath() const { return programFolder_ + "AppModules/RAZERO/"; }

std::string AppEnv::simGet(const std::string& pathAndQuery) const {
    auto client = simClient(port_);
    auto res = client.Get(pathAndQuery);
    if (!res || res->status != 200) return {};
    return res->body;
}

nlohmann::json AppEnv::lastRequest() const {
    auto j = nlohmann::json::parse(simGet("/_sim/last"), nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

int AppEnv::postCount(const std::string& code) const {
    auto j = nlohmann::json::parse(simGet("/_sim/count?code=" + code), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("count")) return -1;
    return j["count"].get<int>();
}

nlohmann::json AppEnv::simCall(const std::string& code, nlohmann::json body) const {
    if (!body.is_object()) body = nlohmann::json::object();
    body["serviceCode"] = code;
    auto client = simClient(port_);
    auto res = client.Post("/doza/json/" + code, body.dump(), "application/json");
    if (!res) return nullptr;
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

ComPtr<IKjywrInfo> AppEnv::useAgent(const std::string& djxh, const std::string& kjywrbm) const {
    ComPtr<IKjywrInfo> agent;
    if (!globalVars_) return agent;
    globalVars_->NewKjywrInfo(agent);
    if (!agent) return agent;
    agent->SetKJYWRID(1);
    agent->SetKJYWRBM(kjywrbm);
    agent->SetKJYWRMC("测试扣缴单位");
    agent->SetDJXH(djxh);
    agent->SetSWDJZH("91110000TEST00001X");
    agent->SetZGSWJG("11101000000");
    agent->SetXJHZBZ("N");
    globalVars_->SetKjywrInfo(agent.get());
    return agent;
}

bool AppEnv::setIdentifyMethod(TIdentifyMethod method) const {
    auto company = GetDOZACompanyManager();
    if (!company) return false;
    company->SetIdentifyMethod(method);
    return true;
}

void AppEnv::setGlobalValue(const std::string& name, const std::string& value) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    if (values->IndexOf(name) >= 0) values->Delete(name);
    values->Add(name, &value, 1);
}

std::string AppEnv::globalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    std::string out;
    if (values->IndexOf(name) >= 0) values->GetValueByName(name, 0, out);
    return out;
}

bool AppEnv::hasGlobalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    return values->IndexOf(name) >= 0;
}

void AppEnv::removeGlobalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    if (values->IndexOf(name) >= 0) values->Delete(name);
}

void AppEnv::resetDefaults() const {
    if (!globalVars_) return;
    globalVars_->SetKjywrInfo(agent_.get());
    removeGlobalValue("login_token_timeout");
    auto client = simClient(port_);
    client.Post("/_sim/reset", "{}", "application/json");
}

}  // namespace qwt::test
