#include "appsvc/tests/support/appenv.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/http/register.h"

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAgentDjxh = "10011234567890";
constexpr const char* kAgentCode = "KJ0001";
// The port the program folder's server lists name; the copy gets the stand-in's instead.
constexpr const char* kShippedPort = "8960";

// Binary mode here and in writeFile keeps line endings and encoding as they are, so only the
// replaced port differs in the copied settings.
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

}  // namespace

AppEnv& AppEnv::get() {
    static AppEnv* env = new AppEnv();  // lives for the process: the factory keeps its services
    return *env;
}

// Catching here means the static in get() is initialised even after a failed start. An escaping
// exception would make the next get() run the whole start again; now every test sees the same
// first error.
AppEnv::AppEnv() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void AppEnv::start() {
    tempRoot_ = MakeTestRoot("qwtapp");
    // The trailing slash is needed, since paths are made by plain concatenation, as in
    // programFolder_ + "Logs".
    programFolder_ = tempRoot_ + "/app/";
    standIn_.start(tempRoot_ + "/taxsim");
    copyProgramFolder();
    startServices();
}

void AppEnv::copyProgramFolder() {
    const std::string source = appDir();
    // Logs and the stand-in's own state of the build stay behind.
    CopyProgramFolder(source, programFolder_, {"Logs", "TaxSim", "UserData"});
    // The copy leaves Logs out, so an empty one is made.
    fs::create_directories(programFolder_ + "Logs");

    const std::string port = std::to_string(standIn_.port());
    // The platform settings: the sub-application's server is the stand-in.
    const std::string platformIni = programFolder_ + "Common/Platform.ini";
    std::string ini = readFile(platformIni);
    ini = replaceAll(ini, std::string("Port=") + kShippedPort, "Port=" + port);
    writeFile(platformIni, ini);
    // The JSON and tax-risk server lists.
    for (const char* file : {"NetCommunication.ncc", "SxfwCommunication.ncc"}) {
        const std::string path = subAppPath() + "AppComs/Net/" + file;
        // A missing list is skipped, whereas a missing Platform.ini makes readFile throw and fails
        // the start.
        if (!fs::exists(path)) continue;
        std::string xml = readFile(path);
        // Matching the whole element keeps the same digits elsewhere in the list untouched.
        writeFile(path, replaceAll(xml, std::string("<PORT>") + kShippedPort + "</PORT>", "<PORT>" + port + "</PORT>"));
    }
}

void AppEnv::startServices() {
    auto& host = TestHost::start();
    auto factory = host.factory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    // The base services and the HTTP client are registered before the modules, so they are already
    // in the factory when globalsvc and appcore load.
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
    // The login method a manager nobody has told anything starts with: each test starts from it.
    if (auto company = GetDOZACompanyManager()) startMethod_ = company->GetIdentifyMethod();
    globalVars_ = GetGlobalVars();
    if (!globalVars_) throw std::runtime_error("无法取得全局变量服务");
    // Any result but 0 is a failure. The error object may be absent, and the exception then
    // carries only the fixed prefix.
    if (globalVars_->Init("") != 0) {
        ComPtr<IErrorInfo> e;
        globalVars_->GetErrorInfo(e);
        std::string msg;
        if (e) e->GetErrorMsg(msg);
        throw std::runtime_error("全局变量服务初始化失败：" + msg);
    }
    // Kept in agent_ so that resetDefaults can make it current again after a test has called
    // useAgent.
    agent_ = useAgent(kAgentDjxh, kAgentCode);
    if (!agent_) throw std::runtime_error("无法创建扣缴义务人");
}

std::string AppEnv::subAppPath() const { return programFolder_ + "AppModules/RAZERO/"; }

// A body that is not an object is replaced by an empty one, and a "serviceCode" already in it is
// overwritten. The code also ends the URL: "SIMLOGIN" goes to /doza/json/SIMLOGIN.
nlohmann::json AppEnv::simCall(const std::string& code, nlohmann::json body) const {
    if (!body.is_object()) body = nlohmann::json::object();
    body["serviceCode"] = code;
    auto answer = standIn_.post("/doza/json/" + code, body.dump());
    if (answer.status == 0) return nullptr;
    // Parsing without exceptions yields a discarded value for bad JSON, which is returned as null,
    // just like status 0. Other statuses are not examined, so a JSON error answer still reaches
    // the caller.
    auto j = nlohmann::json::parse(answer.body, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

// Returns an empty pointer when there is no global-variables service or it creates no agent;
// startServices treats that as a failed start.
ComPtr<IKjywrInfo> AppEnv::useAgent(const std::string& djxh, const std::string& kjywrbm) const {
    ComPtr<IKjywrInfo> agent;
    if (!globalVars_) return agent;
    globalVars_->NewKjywrInfo(agent);
    if (!agent) return agent;
    // Every agent gets ID 1, so agents made here differ only in DJXH and KJYWRBM.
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
    // Removing the old entry first makes this a replacement; Add then receives a single value by
    // address and count.
    if (values->IndexOf(name) >= 0) values->Delete(name);
    values->Add(name, &value, 1);
}

std::string AppEnv::globalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    std::string out;
    // Reads only the first value of the name; an absent name leaves the result empty.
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
    // Null when the start failed before the service was obtained; there is nothing to put back
    // then.
    if (!globalVars_) return;
    globalVars_->SetKjywrInfo(agent_.get());
    restoreIdentifyMethod();
    removeGlobalValue("login_token_timeout");
    standIn_.post("/_sim/reset", "{}");
}

}  // namespace qwt::test
