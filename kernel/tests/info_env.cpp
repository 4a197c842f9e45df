#include "kernel/tests/info_env.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::test {
namespace {

namespace fs = std::filesystem;

// The test cipher: a marker, then every byte XOR-ed with the key's bytes in turn. A file without
// the marker cannot be deciphered.
constexpr std::string_view Marker = "QWTTESTX";

std::string xorWithKey(std::string bytes, const std::string& key) {
    if (key.empty()) return bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The temporary name the base functions gave out last.
std::mutex lastTempMutex;
std::string lastTemp;

class TestBaseFuncs : public ComObject<IBaseFuncs> {
public:
    void GetTempFileName(const std::string& ext, std::string& out) override {
        static std::atomic<int> counter{0};
        out = (fs::temp_directory_path() /
               ("qwt_info_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ext))
                  .string();
        std::lock_guard<std::mutex> guard(lastTempMutex);
        lastTemp = out;
    }
    bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                           int) override {
        std::string bytes;
        return readAll(source, bytes) && writeAll(target, std::string(Marker) + xorWithKey(bytes, key));
    }
    bool DecryptFile(const std::string& source, const std::string& target, const std::string& key, int) override {
        std::string bytes;
        if (!readAll(source, bytes) || bytes.rfind(Marker, 0) != 0) return false;
        return writeAll(target, xorWithKey(bytes.substr(Marker.size()), key));
    }
};

// Answers only what the kernel asks of it: the base functions and the file key. Objects of
// interfaces declared elsewhere are left as the caller passed them.
class TestGlobalVars : public ComObject<IGlobalVars> {
public:
    explicit TestGlobalVars(ComPtr<IBaseFuncs> funcs) : funcs_(std::move(funcs)) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void GetStartType(std::string& out) override { out.clear(); }
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = nullptr; }
    void GetSharedDBMechanism(ComPtr<IDBMechanism>& out) override { out = nullptr; }
    void GetGlobalUIService(ComPtr<IUIService>& out) override { out = nullptr; }
    void GetGlobalExcelService(ComPtr<IExcelService>& out) override { out = nullptr; }
    void GetTextService(ComPtr<ITextService>& out) override { out = nullptr; }
    void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) override { out = funcs_; }
    void GetGlobalBusinFuncs(ComPtr<IBusinFuncs>&) override {}
    void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) override { out = nullptr; }
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>&) override {}
    void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo14(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo83(ComPtr<ISubAppInfo>&) override {}
    void GetSubAppInfo13(ComPtr<ISubAppInfo>&) override {}
    void GetScjySubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetCurSubAppInfo(ComPtr<ISubAppInfo>&) override {}
    void GetGlobalSysConfig(ComPtr<ISysConfig>&) override {}
    void GetGlobalUserConfig(ComPtr<IUserConfig>&) override {}
    void GetNetManager(ComPtr<INetManager>&) override {}
    void GetNetManager2(ComPtr<INetManager>&) override {}
    void GetDefaultHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>&) override {}
    bool IsInitialized() override { return true; }
    bool IsInitializing() override { return false; }
    void SetKjywrInfo(IKjywrInfo*) override {}
    std::int32_t Init(const std::string&) override { return 0; }
    std::int32_t DoCheckDOZAReged(const std::string&) override { return 0; }
    void WriteDOZALog(const std::string&) override {}
    void NewKjywrInfo(ComPtr<IKjywrInfo>&) override {}
    void GetDBConfigKey(std::string& out) override { out.clear(); }
    void GetFileKey(std::string& out) override { out = InfoEnv::fileKey(); }
    void GetSubAppInfoB2(ComPtr<ISubAppInfo>&) override {}
    void IsTicketLogin(std::string& out) override { out.clear(); }
    void GetGlobalHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalNetManagerJson(ComPtr<INetManager>&) override {}
    void GetUserDBConfig(ComPtr<IUserDBConfig>&) override {}
    void OpenNamedDatabase(const std::string&, const std::string&) override {}
    std::uint8_t GetRunMode() override { return 0; }
    void SetRunMode(std::uint8_t) override {}
    void GetRunModeText(std::string& out) override { out.clear(); }
    void SetRunModeText(const std::string&) override {}
    void NewKjywrInfos(ComPtr<IKjywrInfos>&) override {}
    void GetGlobalSxfwHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetNetManagerSxfw(ComPtr<INetManager>&) override {}
    void GetDBQuery(ComPtr<IDBQuery>& out) override { out = nullptr; }
    bool IsHallEdition() override { return false; }
    void GetQueryFileKey(std::string& out) override { out.clear(); }
    void GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) override { out = nullptr; }
    void GetGlobalNetManagerCloud(ComPtr<INetManager>&) override {}

private:
    ComPtr<IBaseFuncs> funcs_;
};

}  // namespace

InfoEnv::InfoEnv() {
    auto& host = TestHost::start();
    auto factory = host.factory();
    if (!factory) throw std::runtime_error("the test host has no service factory");
    funcs_ = makeCom<TestBaseFuncs>();
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", funcs_.get());
    auto vars = makeCom<TestGlobalVars>(funcs_);
    globalVars_ = ComPtr<IInterface>(static_cast<IGlobalVars*>(vars.get()));
    factory->RegisterService(IGlobalVars::IID, static_cast<IGlobalVars*>(vars.get()));
}

InfoEnv& InfoEnv::get() {
    static InfoEnv* env = new InfoEnv();  // lives with the process, as the host does
    return *env;
}

bool InfoEnv::loadGlobalSvc() {
    if (!globalSvcLoaded_) globalSvcLoaded_ = TestHost::start().loadModule("globalsvc.so");
    return globalSvcLoaded_;
}

const std::string& InfoEnv::fileKey() {
    static const std::string key = "info-test-file-key";
    return key;
}

void InfoEnv::writeEnciphered(const std::string& path, const std::string& bytes) {
    if (!writeAll(path, std::string(Marker) + xorWithKey(bytes, fileKey())))
        throw std::runtime_error("cannot write " + path);
}

void InfoEnv::writePlain(const std::string& path, const std::string& bytes) {
    if (!writeAll(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string InfoEnv::lastTempFile() const {
    std::lock_guard<std::mutex> guard(lastTempMutex);
    return lastTemp;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("qwt_info_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path_ = dir.string();
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace qwt::test
