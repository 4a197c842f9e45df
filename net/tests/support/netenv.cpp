#include "net/tests/support/netenv.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <stdexcept>

#include "kernel/globalvars/globalvars.h"
#include "kernel/globalvars/keys.h"
#include "kernel/rtl/text.h"
#include "kernel/services.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/http/register.h"
#include "platform/win/ini.h"

#ifndef QWT_TAXSIM_EXE
#define QWT_TAXSIM_EXE ""
#endif

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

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

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("无法写入 " + path);
}

// Starts the stand-in with args; its pid and the "PORT"/"TLSPORT" lines it printed (empty
// when it printed none within the time).
struct Started {
    int pid = 0;
    int port = 0;
    int tlsPort = 0;
};

Started spawn(const std::vector<std::string>& args, bool wantTls) {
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
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char chunk[256];
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;  // the stand-in ended
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (auto& line : split(buffer, "\n", true)) {
            long long v = 0;
            std::string t = trim(line);
            if (startsText(t, "TLSPORT ") && tryParseInt(t.substr(8), v)) s.tlsPort = static_cast<int>(v);
            else if (startsText(t, "PORT ") && tryParseInt(t.substr(5), v)) s.port = static_cast<int>(v);
        }
        done = s.port > 0 && (!wantTls || s.tlsPort > 0);
    }
    close(fds[0]);
    return s;
}

}  // namespace

void TestPlatformManager::GetEditionCode(std::string& out) {
    if (editionCode) out = *editionCode;
    else hostsvc::TPlatformManager::GetEditionCode(out);
}
void TestPlatformManager::GetModeText(std::string& out) {
    if (modeText) out = *modeText;
    else hostsvc::TPlatformManager::GetModeText(out);
}
void TestPlatformManager::GetRegionCode(std::string& out) {
    if (regionCode) out = *regionCode;
    else hostsvc::TPlatformManager::GetRegionCode(out);
}
bool TestPlatformManager::GetEditionFlag() {
    return editionFlag ? *editionFlag : hostsvc::TPlatformManager::GetEditionFlag();
}

bool TestBaseFuncs::CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                                      int flag) {
    ++encryptCalls;
    if (failEncrypt) return false;
    return hostsvc::TBaseFuncs::CommonEncryptFile(source, target, key, flag);
}

NetEnv& NetEnv::get() {
    static NetEnv* env = new NetEnv();  // lives for the process: the factory keeps its services
    return *env;
}

NetEnv::NetEnv() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void NetEnv::start() {
    char pattern[] = "/tmp/qwtnetXXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("无法创建临时目录");
    tempRoot_ = pattern;
    g_tempRoot = tempRoot_;
    std::atexit(stopAtExit);
    setenv("QWT_LOCK_DIR", tempRoot_.c_str(), 1);
    programFolder_ = tempRoot_ + "/app/";
    startStandIn();
    writeProgramFolder();
    startServices();
}

void NetEnv::startStandIn() {
    const std::string exe = QWT_TAXSIM_EXE;
    if (exe.empty() || !fs::exists(exe)) throw std::runtime_error("找不到 qwt-taxsim");
    const std::string state = tempRoot_ + "/taxsim";
    fs::create_directories(state);
    Started s = spawn({exe, "--port", "0", "--tls-port", "0", "--state", state}, true);
    if (s.port <= 0) {
        // An older stand-in knows only the port argument.
        if (s.pid > 0) {
            kill(s.pid, SIGTERM);
            waitpid(s.pid, nullptr, 0);
        }
        s = spawn({exe, "0"}, false);
    }
    if (s.port <= 0) {
        if (s.pid > 0) {
            kill(s.pid, SIGTERM);
            waitpid(s.pid, nullptr, 0);
        }
        throw std::runtime_error("qwt-taxsim 未报告端口");
    }
    simPid_ = s.pid;
    g_simPid = s.pid;
    port_ = s.port;
    tlsPort_ = s.tlsPort;
}

void NetEnv::writeProgramFolder() {
    const std::string cert = tempRoot_ + "/taxsim/taxsim-cert.pem";
    std::string ini;
    ini += "[Portal]\nCurSubApp=57\nEditionCode=\nRegisterMark=RAZERO\nLoginType=PASSWORD\nEditionFlag=0\n";
    ini += "ModeText=yqhs20\nRegionCode=\nAreaText=110000\nPlatformRoot=\nUserDataPath=UserData/\n\n";
    ini += "[Security]\nSecretKeyText=QWT-Portal-Secret-2019\n";
    ini += "TrustedCertFile=" + (fs::exists(cert) ? cert : std::string()) + "\n\n";
    ini += "[SubApp.57]\nEnabled=1\nName=扣缴客户端\nPath=AppModules/RAZERO/\nUserDataPath=UserData/RAZERO/\n";
    ini += "ProductCode=RAZERO\nVersion=3.1.0\nFrameLowVersion=1.0.0\n";
    ini += "SysConfigFile=AppModules/RAZERO/SysConfig.ini\nUserConfigFile=UserData/RAZERO/UserConfig.ini\n\n";
    ini += "[Server.57]\nAddress=http://127.0.0.1\nPath=doza/service\nPort=" + std::to_string(port_) +
           "\nTimeout=20\n\n";
    ini += "[Proxy]\nEnabled=0\n";
    writeFile(programFolder_ + "Common/Platform.ini", toGbk(ini));
    // The security settings of the build's program folder, when it has its own.
    const std::string security = appDir() + "/" + kSecuritySettingsFile;
    if (fs::exists(security)) fs::copy_file(security, programFolder_ + kSecuritySettingsFile);
    fs::create_directories(programFolder_ + "AppModules/RAZERO/temp");
    fs::create_directories(programFolder_ + "UserData/RAZERO");
}

void NetEnv::startServices() {
    TestHost::start();
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    RegisterBaseServices(factory.get(), programFolder_);
    // The same services with switches for the tests, in their place before anything takes them.
    {
        platform_ = makeCom<TestPlatformManager>(programFolder_);
        baseFuncs_ = makeCom<TestBaseFuncs>(platform_->ProgramFolder());
        baseFuncs_->SetSecretKey(platform_->SecretKeyText());
        long long limit = 0;
        if (tryParseInt(win::ReadIniString(hostsvc::TPlatformManager::ConfigFileName(platform_->ProgramFolder()),
                                           "Limits", "UnzipMaxBytes", ""),
                        limit) &&
            limit > 0)
            baseFuncs_->SetUnzipLimit(static_cast<std::uint64_t>(limit));
        factory->RegisterNamedService(IBaseFuncs::IID, "Default", static_cast<IBaseFuncs*>(baseFuncs_.get()));
        factory->RegisterNamedService(IPlatformManager::IID, "Default",
                                      static_cast<IPlatformManager*>(platform_.get()));
    }
    RegisterHttpClient(factory.get(), programFolder_);

    auto gv = makeCom<TGlobalVars>(LoadSecuritySettings(programFolder_));
    factory->RegisterService(IGlobalVars::IID, static_cast<IGlobalVars*>(gv.get()));
    globalVars_ = ComPtr<IGlobalVars>(static_cast<IGlobalVars*>(gv.get()));

    company_ = makeCom<FakeCompanyManager>();
    identity_ = makeCom<FakeIdentityManager>();
    sbmm_ = makeCom<FakeSBMMManager>();
    factory->RegisterService(IDKDJCompanyManager::IID, static_cast<IDKDJCompanyManager*>(company_.get()));
    factory->RegisterService(IIdentityManager::IID, static_cast<IIdentityManager*>(identity_.get()));
    factory->RegisterService(ISBMMManager::IID, static_cast<ISBMMManager*>(sbmm_.get()));

    // The agent logged in.
    globalVars_->NewKjywrInfo(agent_);
    if (!agent_) throw std::runtime_error("无法创建扣缴义务人");
    agent_->SetKJYWRBM("KJ0001");
    agent_->SetKJYWRMC("测试扣缴单位");
    agent_->SetDJXH("10011234567890");
    agent_->SetSWDJZH("91110000TEST00001X");
    agent_->SetZGSWJG("11101000000");
    agent_->SetDZBSZH("DZ0001");
    agent_->SetXJHZBZ("N");
    agent_->SetDJXHGHBZ(0);
    globalVars_->SetKjywrInfo(agent_.get());

    ComPtr<ISubAppInfo> app;
    globalVars_->GetGlobalSubAppInfo(app);
    if (!app) throw std::runtime_error("无法取得代扣代缴子系统信息");
    resetDefaults();
}

std::string NetEnv::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string NetEnv::simGet(const std::string& pathAndQuery) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto res = client.Get(pathAndQuery);
    if (!res || res->status != 200) return {};
    return res->body;
}

nlohmann::json NetEnv::lastRequest() const {
    auto body = simGet("/_sim/last");
    auto j = nlohmann::json::parse(body, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

int NetEnv::postCount(const std::string& code) const {
    auto body = simGet("/_sim/count?code=" + code);
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("count")) return -1;
    return j["count"].get<int>();
}

bool NetEnv::scriptXmlAnswer(const std::string& code, const std::optional<std::string>& head,
                             const std::vector<std::pair<std::string, std::string>>& files) const {
    nlohmann::json j;
    j["code"] = code;
    j["head"] = head ? nlohmann::json(*head) : nlohmann::json(nullptr);
    j["files"] = nlohmann::json::array();
    for (const auto& [name, data] : files) j["files"].push_back({{"name", name}, {"data", data}});
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto res = client.Post("/_sim/script", j.dump(), "application/json");
    return res && res->status == 200;
}

bool NetEnv::removeXmlScript(const std::string& code) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto res = client.Post("/_sim/script", nlohmann::json{{"code", code}, {"remove", true}}.dump(), "application/json");
    return res && res->status == 200;
}

std::string NetEnv::subAppPath() const { return programFolder_ + "AppModules/RAZERO/"; }

void NetEnv::writeActionIni(const std::string& text) const { writeFile(subAppPath() + "Action.ini", toGbk(text)); }
void NetEnv::writeActionsIni(const std::string& text) const { writeFile(subAppPath() + "Actions.ini", toGbk(text)); }
void NetEnv::writeNetCommunication(const std::string& xml) const {
    writeFile(subAppPath() + "AppComs/Net/NetCommunication.ncc", xml);
}
void NetEnv::writeSxfwCommunication(const std::string& xml) const {
    writeFile(subAppPath() + "AppComs/Net/SxfwCommunication.ncc", xml);
}
void NetEnv::removeSubAppFile(const std::string& relative) const {
    std::error_code ec;
    fs::remove(subAppPath() + relative, ec);
}

std::string NetEnv::writeTempFile(const std::string& name, const std::string& bytes) const {
    static int counter = 0;
    const std::string folder = tempRoot_ + "/files" + std::to_string(++counter) + "/";
    writeFile(folder + name, bytes);
    return folder + name;
}

void NetEnv::login(TIdentifyMethod method, bool authorised) const {
    company_->method = method;
    identity_->authCompanies = authorised ? std::vector<std::string>{"10011234567890"}
                                          : std::vector<std::string>{"other"};
}

void NetEnv::setMonths(const std::string& kjyf, const std::string& sdyf) const {
    ComPtr<ISystemBusinessInfo> info;
    globalVars_->GetGlobalSystemBusinessInfo(info);
    if (!info) return;
    info->SetKJYF(kjyf);
    info->SetSDYF(sdyf);
}

void NetEnv::setGlobalValue(const std::string& name, const std::string& value) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    if (values->IndexOf(name) >= 0) values->Delete(name);
    values->Add(name, &value, 1);
}

std::string NetEnv::globalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    std::string out;
    if (values->IndexOf(name) >= 0) values->GetValueByName(name, 0, out);
    return out;
}

void NetEnv::removeGlobalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    if (values->IndexOf(name) >= 0) values->Delete(name);
}

std::string NetEnv::defaultActionIni() const {
    // Every code the tests post; YBFKSJ 0 so that no feedback loop waits.
    std::string ini;
    for (const char* code : {"ECHO", "FAIL", "SLOW", "TOKEN", "NOHEAD", "BLANK", "6012", "6032", "J177", "ND002"}) {
        ini += std::string("[") + code + "]\nHasBody=1\nIsCompress=1\nYBFK=0\nYBFKSJ=0\nYBQQCS=2\n";
        ini += std::string("JSONUrl=/doza/json/") + code + "\nJSONUrlFK=/doza/service/synfk\n\n";
    }
    return ini;
}

std::string NetEnv::defaultActionsIni() const {
    std::string ini;
    for (const char* code : {"ECHO", "FAIL", "SXFW01"}) {
        ini += std::string("[") + code + "]\nHasBody=1\nIsCompress=0\nIsCrypt=0\nYBFKSJ=0\n";
        ini += std::string("JSONUrl=/sxfw/") + code + "\n\n";
    }
    return ini;
}

std::string NetEnv::defaultNetCommunication() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><COMMUNICATIONS><COMM1>"
           "<NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER><SERVERIP>http://127.0.0.1</SERVERIP>"
           "<SERVERACTION>doza/json</SERVERACTION><PORT>" +
           std::to_string(port_) +
           "</PORT></SERVER></SERVERS><TIMEOUT>20</TIMEOUT></COMM1></COMMUNICATIONS></ROOT>\n";
}

std::string NetEnv::defaultSxfwCommunication() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SXFW><SERVERIP>http://127.0.0.1</SERVERIP><PORT>" +
           std::to_string(port_) + "</PORT><TIMEOUT>20</TIMEOUT></SXFW>\n";
}

void NetEnv::resetDefaults() const {
    if (!globalVars_) return;
    company_->method = TIdentifyMethod::imAccount;
    identity_->loginToken = "good-token";
    identity_->authCompanies = {"10011234567890"};
    sbmm_->token = "sbmm-token";
    agent_->SetDJXH("10011234567890");
    agent_->SetKJYWRBM("KJ0001");
    writeActionIni(defaultActionIni());
    writeActionsIni(defaultActionsIni());
    writeNetCommunication(defaultNetCommunication());
    writeSxfwCommunication(defaultSxfwCommunication());
    removeGlobalValue("DeleteNetFile");
    removeGlobalValue("login_token_timeout");
    platform_->editionCode.reset();
    platform_->modeText.reset();
    platform_->regionCode.reset();
    platform_->editionFlag.reset();
    baseFuncs_->failEncrypt = false;
}

}  // namespace qwt::test
