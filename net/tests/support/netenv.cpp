#include "net/tests/support/netenv.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kernel/globalvars/globalvars.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/test_host.h"
#include "net/netregister.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/http/register.h"
#include "platform/win/ini.h"

namespace qwt::test {

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends and
// GBK bytes exactly as given. A failed write throws, which during start() ends up in error_ and in
// a later test surfaces as an exception in that test.
void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("无法写入 " + path);
}

}  // namespace

// An override counts as set even when it holds an empty string, so a test can force an empty code;
// only reset() brings back the configured value.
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
    // Tests whether the optional is engaged, not its value: an override of false returns false and
    // does not fall through to the configured flag.
    return editionFlag ? *editionFlag : hostsvc::TPlatformManager::GetEditionFlag();
}

bool TestBaseFuncs::CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                                      int flag) {
    // Counted before the failure switch, so refused calls count too. resetDefaults() leaves the
    // counter running, so a test should compare it with the value it read beforehand.
    ++encryptCalls;
    if (failEncrypt) return false;
    return hostsvc::TBaseFuncs::CommonEncryptFile(source, target, key, flag);
}

NetEnv& NetEnv::get() {
    static NetEnv* env = new NetEnv();  // lives for the process: the factory keeps its services
    return *env;
}

NetEnv::NetEnv() {
    // Nothing derived from std::exception may leave the constructor: a throw would leave the
    // static in get() uninitialised, and the next call would run the whole start again. Caught
    // here, the failure is kept once and every later test sees the same reason.
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void NetEnv::start() {
    tempRoot_ = MakeTestRoot("qwtnet");
    programFolder_ = tempRoot_ + "/app/";
    standIn_.start(tempRoot_ + "/taxsim");
    writeProgramFolder();
    startServices();
}

void NetEnv::writeProgramFolder() {
    const std::string cert = tempRoot_ + "/taxsim/taxsim-cert.pem";
    std::string ini;
    ini += "[Portal]\nCurSubApp=57\nEditionCode=\nRegisterMark=RAZERO\nLoginType=PASSWORD\nEditionFlag=0\n";
    ini += "ModeText=yqhs20\nRegionCode=\nAreaText=110000\nPlatformRoot=\nUserDataPath=UserData/\n\n";
    ini += "[Security]\nSecretKeyText=QWT-Portal-Secret-2019\n";
    // Without a certificate file the key is still written, with an empty value, rather than naming
    // a path that does not exist.
    ini += "TrustedCertFile=" + (fs::exists(cert) ? cert : std::string()) + "\n\n";
    ini += "[SubApp.57]\nEnabled=1\nName=扣缴客户端\nPath=AppModules/RAZERO/\nUserDataPath=UserData/RAZERO/\n";
    ini += "ProductCode=RAZERO\nVersion=3.1.0\nFrameLowVersion=1.0.0\n";
    ini += "SysConfigFile=AppModules/RAZERO/SysConfig.ini\nUserConfigFile=UserData/RAZERO/UserConfig.ini\n\n";
    ini += "[Server.57]\nAddress=http://127.0.0.1\nPath=doza/service\nPort=" + std::to_string(port()) +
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
        // platform_ comes first because baseFuncs_ takes its program folder, secret key text and
        // installation keys from it. Both read the Platform.ini written by writeProgramFolder().
        platform_ = makeCom<TestPlatformManager>(programFolder_);
        baseFuncs_ = makeCom<TestBaseFuncs>(platform_->ProgramFolder());
        baseFuncs_->SetSecretKey(platform_->SecretKeyText());
        baseFuncs_->SetInstallationKeys(ComPtr<IInstallationKeys>(static_cast<IInstallationKeys*>(platform_.get())));
        // Only a number above zero replaces the built-in limit. The check also keeps a negative
        // value from wrapping to a huge one in the unsigned cast.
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
    RegisterNetManagers();

    auto gv = makeCom<TGlobalVars>(LoadSecuritySettings(programFolder_));
    factory->RegisterService(IGlobalVars::IID, static_cast<IGlobalVars*>(gv.get()));
    globalVars_ = ComPtr<IGlobalVars>(static_cast<IGlobalVars*>(gv.get()));

    // The environment keeps the concrete types while the factory gets the interfaces, so a field a
    // test changes on a double is seen by the code that obtained the service from the factory.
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
    // login() and resetDefaults() use this same number as the authorised company, so the three
    // places have to change together.
    agent_->SetDJXH("10011234567890");
    agent_->SetSWDJZH("91110000TEST00001X");
    agent_->SetZGSWJG("11101000000");
    agent_->SetDZBSZH("DZ0001");
    agent_->SetXJHZBZ("N");
    agent_->SetDJXHGHBZ(0);
    globalVars_->SetKjywrInfo(agent_.get());

    ComPtr<ISubAppInfo> app;
    // The result is not used further; asking here makes a missing sub-application fail the start
    // with a clear reason instead of failing in some later test.
    globalVars_->GetGlobalSubAppInfo(app);
    if (!app) throw std::runtime_error("无法取得代扣代缴子系统信息");
    // Comes last because it touches the agent, the doubles, the platform manager and the base
    // functions, all of which must exist by now. It also writes the sub-application's settings
    // files for the first time.
    resetDefaults();
}

// An absent head is sent as JSON null, which differs from an empty head text. With no head and one
// file a.xml holding "x", the post carries "head": null and "files": [{"name": "a.xml", "data":
// "x"}]; without files the array is still sent, empty.
bool NetEnv::scriptXmlAnswer(const std::string& code, const std::optional<std::string>& head,
                             const std::vector<std::pair<std::string, std::string>>& files) const {
    nlohmann::json j;
    j["code"] = code;
    j["head"] = head ? nlohmann::json(*head) : nlohmann::json(nullptr);
    j["files"] = nlohmann::json::array();
    for (const auto& [name, data] : files) j["files"].push_back({{"name", name}, {"data", data}});
    return standIn_.post("/_sim/script", j.dump()).status == 200;
}

bool NetEnv::removeXmlScript(const std::string& code) const {
    return standIn_.post("/_sim/script", nlohmann::json{{"code", code}, {"remove", true}}.dump()).status == 200;
}

std::string NetEnv::subAppPath() const { return programFolder_ + "AppModules/RAZERO/"; }

void NetEnv::writeActionIni(const std::string& text) const { writeFile(subAppPath() + "Action.ini", toGbk(text)); }
void NetEnv::writeActionsIni(const std::string& text) const { writeFile(subAppPath() + "Actions.ini", toGbk(text)); }
void NetEnv::writeNetCommunication(const std::string& xml) const {
    // Written without the GBK conversion the INI files get, since the default text declares UTF-8
    // in its XML header.
    writeFile(subAppPath() + "AppComs/Net/NetCommunication.ncc", xml);
}
void NetEnv::writeSxfwCommunication(const std::string& xml) const {
    writeFile(subAppPath() + "AppComs/Net/SxfwCommunication.ncc", xml);
}
void NetEnv::removeSubAppFile(const std::string& relative) const {
    std::error_code ec;
    // The error code overload keeps a file that is already absent from throwing; other removal
    // errors are dropped as well.
    fs::remove(subAppPath() + relative, ec);
}

std::string NetEnv::writeTempFile(const std::string& name, const std::string& bytes) const {
    // Shared by all calls in the process, so two files of the same name land in different folders,
    // such as files1/ and files2/, and neither overwrites the other.
    static int counter = 0;
    const std::string folder = tempRoot_ + "/files" + std::to_string(++counter) + "/";
    writeFile(folder + name, bytes);
    return folder + name;
}

void NetEnv::login(TIdentifyMethod method, bool authorised) const {
    company_->method = method;
    // Authorisation is decided by the list alone: it holds either the agent's default number or
    // one that does not match it. A test that gives the agent another DJXH has to set
    // authCompanies itself.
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
    // An existing entry is deleted first so that the new value replaces it instead of being added
    // beside it.
    if (values->IndexOf(name) >= 0) values->Delete(name);
    values->Add(name, &value, 1);
}

std::string NetEnv::globalValue(const std::string& name) const {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    std::string out;
    // Reads the first value of the name. A missing name gives an empty string, the same as a
    // stored empty value.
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
    // Each code gets its own section and URL; ECHO, for example, posts to /doza/json/ECHO. A test
    // posting a new code adds it here or writes its own Action.ini.
    for (const char* code : {"ECHO", "FAIL", "SLOW", "TOKEN", "NOHEAD", "BLANK", "6012", "6032", "J177", "ND002"}) {
        ini += std::string("[") + code + "]\nHasBody=1\nIsCompress=1\nYBFK=0\nYBFKSJ=0\nYBQQCS=2\n";
        ini += std::string("JSONUrl=/doza/json/") + code + "\nJSONUrlFK=/doza/service/synfk\n\n";
    }
    return ini;
}

std::string NetEnv::defaultActionsIni() const {
    std::string ini;
    for (const char* code : {"ECHO", "FAIL", "NOREASON", "SXFW01"}) {
        ini += std::string("[") + code + "]\nHasBody=1\nIsCompress=0\nIsCrypt=0\nYBFKSJ=0\n";
        ini += std::string("JSONUrl=/sxfw/") + code + "\n\n";
    }
    return ini;
}

std::string NetEnv::defaultNetCommunication() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><COMMUNICATIONS><COMM1>"
           "<NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER><SERVERIP>http://127.0.0.1</SERVERIP>"
           "<SERVERACTION>doza/json</SERVERACTION><PORT>" +
           std::to_string(port()) +
           "</PORT></SERVER></SERVERS><TIMEOUT>20</TIMEOUT></COMM1></COMMUNICATIONS></ROOT>\n";
}

std::string NetEnv::defaultSxfwCommunication() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SXFW><SERVERIP>http://127.0.0.1</SERVERIP><PORT>" +
           std::to_string(port()) + "</PORT><TIMEOUT>20</TIMEOUT></SXFW>\n";
}

void NetEnv::resetDefaults() const {
    // Null when the start failed before the global variables were created; the objects used below
    // may then be null too.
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
    // Removed rather than set to a value, so the code under test meets the names as absent. Other
    // global values and the months set by setMonths() stay as a test left them.
    removeGlobalValue("DeleteNetFile");
    removeGlobalValue("login_token_timeout");
    platform_->editionCode.reset();
    platform_->modeText.reset();
    platform_->regionCode.reset();
    platform_->editionFlag.reset();
    baseFuncs_->failEncrypt = false;
}

}  // namespace qwt::test
