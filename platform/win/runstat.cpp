/*
 * Collects the launcher's run counters from an INI file into JSON and reads or resets a few other
 * small values kept under the program folder. GetRunStatJSON takes the folder from the running
 * executable and passes it to GetRunStatJSONFrom, which reads the whole set before it touches the
 * caller's object. Paths are built by plain concatenation, so a program folder passed in must end
 * with "/", as GetExePath delivers it. Missing values become empty text or 0, but a statistics
 * folder that is not there after opening raises an exception.
 */
#include "platform/win/runstat.h"

#include <filesystem>

#include "kernel/rtl/companionlog.h"
#include "kernel/rtl/descrypt.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "platform/win/ini.h"

namespace qwt::win {

namespace {

// A missing or non-numeric counter reads as 0, as the launcher leaves some unwritten.
long long readInteger(const IniFile& ini, const std::string& section, const std::string& key) {
    long long v = 0;
    // The parser's answer decides, so whatever a failed parse leaves in v is not used.
    return tryParseInt(ini.readString(section, key, ""), v) ? v : 0;
}

// Times stay text exactly as the file holds them; only the counters are parsed.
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
    // The error_code form answers false on a failed check, so that case ends in this exception
    // too; GetRunStatJSON and GetRunStatJSONFrom let it pass to their caller.
    if (!std::filesystem::is_directory(dir, ec)) throw std::runtime_error("无法创建目录：" + dir.string());
    IniFile ini;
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

// The running program as the system names it; empty when it cannot tell.
const std::filesystem::path& exeFile() {
    // Read once, on first use, and kept for the life of the process, so the returned reference
    // stays valid and later calls give the same answer.
    static const std::filesystem::path exe = [] {
        std::error_code ec;
        auto file = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : file;
    }();
    return exe;
}

// "/opt/app/" gives "/opt/app/AppModules/RAZERO/Logs/"; without the final slash the two names
// would run together.
std::string runErrorFolder(const std::string& programFolder) { return programFolder + "AppModules/RAZERO/Logs/"; }

constexpr const char* kRunErrorFile = "TessaryQWT_RunERR.ini";

}  // namespace

void GetExePath(std::string& path) {
    const auto& exe = exeFile();
    // For /opt/app/tool this is "/opt/app/"; with no known executable it falls back to the current
    // folder, still with the slash the callers append to.
    path = exe.empty() ? std::string("./") : exe.parent_path().string() + "/";
}

std::string GetExeName() { return exeFile().filename().string(); }

void GetRunStatJSONFrom(const std::string& programFolder, nlohmann::ordered_json& data, bool flag) {
    // Read first, so an exception leaves the caller's data as it was.
    const RunStatValues v = readRunStat(programFolder);
    // An existing object keeps its other fields, anything else is replaced by an empty object. The
    // ordered type writes new fields in the order they are assigned below.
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
    // Written as the number 1 or 0, not as a JSON boolean.
    data["ISXSB"] = flag ? 1 : 0;
}

void GetRunStatJSON(nlohmann::ordered_json& data, bool flag) {
    std::string folder;
    GetExePath(folder);
    GetRunStatJSONFrom(folder, data, flag);
}

std::string ReadAreaCode(const std::string& programFolder) {
    const std::string file = programFolder + "AppComs/Main/TQStatic.cfg";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    // An unreadable file or a missing key gives the same empty text as a missing file.
    return ReadIniString(file, "StaticInfo", "areacode", "");
}

int ReadRunErrorCount(const std::string& programFolder) {
    const std::string folder = runErrorFolder(programFolder);
    std::error_code ec;
    // Without the log folder the count is 0, and reading does not create the folder.
    if (!std::filesystem::is_directory(folder, ec)) return 0;
    long long value = 0;
    return tryParseInt(trim(ReadIniString(folder + kRunErrorFile, "TessaryQWT", "RunERR", "0")), value)
               ? static_cast<int>(value)
               : 0;
}

void ResetRunErrorCount(const std::string& programFolder) {
    const std::string folder = runErrorFolder(programFolder);
    std::error_code ec;
    // The folder check matters because saving an INI file makes a missing parent folder. The
    // write's result is dropped: if the lock or the save fails, the old count stays.
    if (std::filesystem::is_directory(folder, ec)) WriteIniString(folder + kRunErrorFile, "TessaryQWT", "RunERR", "0");
}

std::string ReadAppVersion(const std::string& programFolder, const std::string& key) {
    // The exists call below is the throwing form, so its errors also end in the empty answer.
    try {
        const std::string file = programFolder + "AppComs/Main/RAZEROAppComs.app";
        if (!std::filesystem::exists(file)) return {};
        std::string plain;
        if (DecryptCheckedText(LoadFileToString(file), key, plain) != 0 || plain.empty()) return {};
        const auto open = plain.find("<VERSION>");
        const auto close = plain.find("</VERSION>");
        // A closing tag before the opening one must be refused, as the unsigned length below would
        // wrap around.
        if (open == std::string::npos || close == std::string::npos || open > close) return {};
        // 9 is the length of "<VERSION>": in "<VERSION>2.5</VERSION>" open is 0 and close is 12,
        // which leaves the 3 characters "2.5".
        return plain.substr(open + 9, close - open - 9);
    } catch (...) {
        // The version is one field of the run statistics, sent after a send nobody waits on.
        return {};
    }
}

}  // namespace qwt::win
