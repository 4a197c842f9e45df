#include "viewfw/runstat.h"

#include <filesystem>

#include "kernel/rtl/companionlog.h"
#include "kernel/rtl/text.h"
#include "platform/win/ini.h"

namespace qwt::viewfw {

namespace {

// A missing or non-numeric counter reads as 0, as the launcher leaves some unwritten.
long long readInteger(const win::IniFile& ini, const std::string& section, const std::string& key) {
    long long v = 0;
    return tryParseInt(ini.readString(section, key, ""), v) ? v : 0;
}

struct RunStatValues {
    std::string shRunTime, kvbRunOkTime, insTime;
    long long runCount = 0, runWithKvb = 0, runWithOutKvb = 0, unInsOk = 0, unInsErr = 0;
    long long insOkCount = 0, insErrCount = 0, kvbStarted = 0, kvbRunOk = 0;
};

// Opening never fails for a missing folder: the folder is made first, as the launcher expects it.
RunStatValues readRunStat(const std::string& programFolder) {
    const std::string file = OpenRunStat(programFolder);
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) throw std::runtime_error("无法创建目录：" + dir.string());
    win::IniFile ini;
    ini.load(file);  // an unreadable file reads as empty
    RunStatValues v;
    v.shRunTime = ini.readString("Lumora_SH", "runTime", "");
    v.runCount = readInteger(ini, "Lumora_SH", "runCount");
    v.runWithKvb = readInteger(ini, "Lumora_SH", "runWithKVB");
    v.runWithOutKvb = readInteger(ini, "Lumora_SH", "runWithOutKVB");
    v.unInsOk = readInteger(ini, "Unins", "unInsOk");
    v.unInsErr = readInteger(ini, "Unins", "unInsErr");
    v.insOkCount = readInteger(ini, "KVB", "InsOkCount");
    v.insErrCount = readInteger(ini, "KVB", "InsErrCount");
    v.kvbStarted = readInteger(ini, "KVB", "KvbStarted");
    v.kvbRunOk = readInteger(ini, "KVB", "KvbRunOk");
    v.kvbRunOkTime = ini.readString("KVB", "KvbRunOkTime", "");
    v.insTime = ini.readString("KVB", "InsTime", "");
    return v;
}

}  // namespace

void GetExePath(std::string& path) {
    static const std::string folder = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string("./") : exe.parent_path().string() + "/";
    }();
    path = folder;
}

void GetRunStatJSONFrom(const std::string& programFolder, nlohmann::ordered_json& data, bool flag) {
    const RunStatValues v = readRunStat(programFolder);
    if (!data.is_object()) data = nlohmann::ordered_json::object();
    data["SHRUNTIME"] = v.shRunTime;
    data["RUNCOUNT"] = v.runCount;
    data["KVBRUNOK"] = v.kvbRunOk;
    data["KVBRUNOKTIME"] = v.kvbRunOkTime;
    data["RUNWITHKVBTIMES"] = v.runWithKvb;
    data["RUNNOKVBTIMES"] = v.runWithOutKvb;
    data["KVBINSTALLTIME"] = v.insTime;
    data["KVBSTARTED"] = v.kvbStarted;
    data["UNINSOK"] = v.unInsOk;
    data["UNINSERR"] = v.unInsErr;
    data["INSOKCOUNT"] = v.insOkCount;
    data["INSERRCOUNT"] = v.insErrCount;
    data["ISXSB"] = flag ? 1 : 0;
}

void GetRunStatJSON(nlohmann::ordered_json& data, bool flag) {
    std::string folder;
    GetExePath(folder);
    GetRunStatJSONFrom(folder, data, flag);
}

}  // namespace qwt::viewfw
