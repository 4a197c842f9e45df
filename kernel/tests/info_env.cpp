#include "platform/hostsvc/base/testing/basefuncs_stub.h"
#include "kernel/tests/info_env.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::test {
namespace {

namespace fs = std::filesystem;

// The test cipher: a marker, then every byte XOR-ed with the key's bytes in turn. A file without
// the marker cannot be deciphered.
constexpr std::string_view Marker = "QWTTESTX";

// Applying it twice with the same key restores the bytes, so one function serves both directions:
// 0x41 with key byte 0x61 gives 0x20, and 0x20 with 0x61 gives 0x41 again. The early return for an
// empty key also avoids a remainder by zero.
std::string xorWithKey(std::string bytes, const std::string& key) {
    if (key.empty()) return bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

// Binary mode keeps the bytes unchanged. An empty file is read successfully as an empty string;
// only a file that cannot be opened gives false.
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

class TestBaseFuncs : public ComObject<IBaseFuncs>, public test::BaseFuncsStub {
public:
    void GetTempFileName(const std::string& ext, std::string& out) override {
        static std::atomic<int> counter{0};
        out = InfoEnv::tempFolder() + "/temp_" + std::to_string(++counter) + ext;
    }
    bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                           int) override {
        std::string bytes;
        return readAll(source, bytes) && EncryptBufferToFile(bytes, target, key, 0);
    }
    bool EncryptBufferToFile(const std::string& plain, const std::string& target, const std::string& key,
                             int) override {
        return writeAll(target, std::string(Marker) + xorWithKey(plain, key));
    }
    bool DecryptFile(const std::string& source, const std::string& target, const std::string& key,
                     int flag) override {
        std::string plain;
        return DecryptToBuffer(source, key, flag, plain) && writeAll(target, plain);
    }
    bool DecryptToBuffer(const std::string& source, const std::string& key, int, std::string& out) override {
        out.clear();
        std::string bytes;
        if (!readAll(source, bytes) || bytes.rfind(Marker, 0) != 0) return false;
        out = xorWithKey(bytes.substr(Marker.size()), key);
        return true;
    }
};

class TestGlobalVars : public ComObject<IGlobalVars>, public GlobalVarsStub {
public:
    explicit TestGlobalVars(ComPtr<IBaseFuncs> funcs) {
        baseFuncs = std::move(funcs);
        // The same key as in writeEnciphered; with a different one the marker would still match
        // but the text would come out garbled.
        fileKey = InfoEnv::fileKey();
    }
};

}  // namespace

// The order matters: the host supplies the factory, and the global variables are built around the
// base functions.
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
    // Only a success is remembered, so a failed load is tried again on the next call.
    if (!globalSvcLoaded_) globalSvcLoaded_ = TestHost::start().loadModule("globalsvc.so");
    return globalSvcLoaded_;
}

const std::string& InfoEnv::fileKey() {
    static const std::string key = "info-test-file-key";
    return key;
}

// Throws instead of returning false, so a file that could not be prepared is not taken for a
// failure of the code under test.
void InfoEnv::writeEnciphered(const std::string& path, const std::string& bytes) {
    if (!writeAll(path, std::string(Marker) + xorWithKey(bytes, fileKey())))
        throw std::runtime_error("cannot write " + path);
}

void InfoEnv::writePlain(const std::string& path, const std::string& bytes) {
    if (!writeAll(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string InfoEnv::tempFolder() {
    // Of this process, removed at exit: what a failed case leaves stays out of /tmp.
    static const test::TempFolder folder("qwt_info_");
    return folder.folder();
}

}  // namespace qwt::test
