#include "kernel/globalvars/subapp.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kSystemErrorCode = 1000001;

// Two 64-bit random numbers fill the 8-4-4-4-12 hex layout: a supplies the first three groups, b
// the last two. With braces and dashes this is 38 characters plus the terminator, so 40 bytes
// suffice.
std::string newGuidText() {
    static std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t a = gen(), b = gen();
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

// An empty folder stays empty: adding "/" would turn a relative name into one at the file system
// root.
std::string withDelimiter(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// The content written into a new "SysConfig.dat": the section alone, so every key reads its
// default until it is written.
constexpr const char* kEmptySysConfig = "[SysConfig]\r\n";

}  // namespace

// ---- IniCopy ----------------------------------------------------------------------------------

void IniCopy::parse(const std::string& text) {
    // Parsing replaces the former content rather than adding to it.
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    Section* cur = nullptr;
    bool first = true;
    while (std::getline(in, line)) {
        // With a byte order mark left in place, a first line such as "[SysConfig]" would not start
        // with '[' and its keys would be dropped.
        if (first && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        std::string t = trim(line);
        // Blank lines and comments are not stored, so a document written back through text() no
        // longer has them.
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            sections_.push_back({trim(t.substr(1, t.size() - 2)), {}});
            // Taken anew after each push_back, since growing the vector may move the sections and
            // invalidate the older pointer.
            cur = &sections_.back();
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Lines without
        // '=' and entries ahead of the first section are skipped.
        auto eq = t.find('=');
        if (eq == std::string::npos || !cur) continue;
        cur->entries.push_back({trim(t.substr(0, eq)), trim(t.substr(eq + 1))});
    }
}

std::string IniCopy::text() const {
    std::string out;
    for (const auto& s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const auto& e : s.entries) out += e.key + "=" + e.value + "\r\n";
    }
    return out;
}

// Sections with the same name are searched in file order and the first matching key wins. A key
// with an empty value counts as found.
bool IniCopy::get(const std::string& section, const std::string& key, std::string& out) const {
    for (const auto& s : sections_) {
        if (!sameText(s.name, section)) continue;
        for (const auto& e : s.entries)
            if (sameText(e.key, key)) {
                out = e.value;
                return true;
            }
    }
    return false;
}

// Works on the first section of that name, creating it at the end if needed. When a repeated
// section further down holds the same key, the entry added here comes earlier and is the one get()
// finds.
void IniCopy::set(const std::string& section, const std::string& key, const std::string& value) {
    Section* target = nullptr;
    for (auto& s : sections_)
        if (sameText(s.name, section)) {
            target = &s;
            break;
        }
    if (!target) {
        sections_.push_back({section, {}});
        target = &sections_.back();
    }
    for (auto& e : target->entries)
        if (sameText(e.key, key)) {
            // Only the value changes; the key keeps its place and the spelling it had in the file.
            e.value = value;
            return;
        }
    target->entries.push_back({key, value});
}

// ---- TSubAppInfo ------------------------------------------------------------------------------

TSubAppInfo::TSubAppInfo(IGlobalVars& owner) : owner_(owner) {}

TSubAppInfo::~TSubAppInfo() = default;

std::int32_t TSubAppInfo::Init(const std::string&, const std::string&) {
    TraceScope trace("TSubAppInfo.Init");
    return 0;
}

// Raises instead of returning null, which lets callers use the result directly.
ComPtr<IBaseFuncs> TSubAppInfo::baseFuncs() const {
    ComPtr<IBaseFuncs> bf;
    owner_.GetGlobalBaseFuncs(bf);
    if (!bf) throw std::runtime_error("创建基础函数接口失败！");
    return bf;
}

std::string TSubAppInfo::fileKey() const {
    std::string key;
    owner_.GetFileKey(key);
    return key;
}

// Reading and writing "SysConfig.dat" must ask for the same key purpose, or a file written here
// could not be deciphered at the next load.
std::string TSubAppInfo::ownFileKey() const {
    ComPtr<IPlatformManager> pm;
    owner_.GetGlobalPlatformManager(pm);
    return GetInstallationKey(pm.get(), keypurpose::kLocalFiles);
}

// The handle is turned into text for changeValue. As in the setters that follow, storeNow chooses
// between the direct assignment and that call, and the name passed is the one in the property
// table.
void TSubAppInfo::SetMainViewHandle(std::int64_t value) {
    if (storeNow()) mainViewHandle_ = value;
    else changeValue("MainViewHandle", std::to_string(value));
}
void TSubAppInfo::SetCode(const std::string& value) {
    if (storeNow()) code_ = value;
    else changeValue("Code", value);
}
void TSubAppInfo::SetTempPath(const std::string& value) {
    if (storeNow()) tempPath_ = value;
    else changeValue("TempPath", value);
}
void TSubAppInfo::SetDOZAPath(const std::string& value) {
    if (storeNow()) dozaPath_ = value;
    else changeValue("DOZAPath", value);
}
void TSubAppInfo::SetPath(const std::string& value) {
    if (storeNow()) path_ = value;
    else changeValue("Path", value);
}
void TSubAppInfo::SetProductCode(const std::string& value) {
    if (storeNow()) productCode_ = value;
    else changeValue("ProductCode", value);
}
void TSubAppInfo::SetName(const std::string& value) {
    if (storeNow()) name_ = value;
    else changeValue("Name", value);
}
void TSubAppInfo::SetShortName(const std::string& value) {
    if (storeNow()) shortName_ = value;
    else changeValue("ShortName", value);
}
void TSubAppInfo::SetVersion(const std::string& value) {
    if (storeNow()) version_ = value;
    else changeValue("Version", value);
}
void TSubAppInfo::SetFrameLowVersion(const std::string& value) {
    if (storeNow()) frameLowVersion_ = value;
    else changeValue("FrameLowVersion", value);
}
void TSubAppInfo::SetUserDataPath(const std::string& value) {
    if (storeNow()) userDataPath_ = value;
    else changeValue("UserDataPath", value);
}
void TSubAppInfo::SetSJLY(std::int32_t value) {
    if (storeNow()) sjly_ = value;
    else changeValue("SJLY", value);
}
void TSubAppInfo::SetEnable(bool value) {
    if (storeNow()) enable_ = value;
    else changeValue("Enable", value);
}

// With tempPath_ "/p/app/temp/", subFolder "out" and ext ".ini" the result is
// "/p/app/temp/out/{...}.ini". The extension must bring its own dot. Only the folder is created,
// not the file.
void TSubAppInfo::NewTempFileName(const std::string& ext, const std::string& subFolder, std::string& out) {
    std::string folder = tempPath_ + subFolder;
    if (!folder.empty() && !MakePrivateFolder(folder)) throw std::runtime_error("无法创建临时目录：" + folder);
    out = withDelimiter(folder) + newGuidText() + ext;
}

// Asks the base functions on each call and keeps no copy in this object, unlike the
// "SysConfig.dat" access below.
void TSubAppInfo::ReadSysIniString(const std::string& section, const std::string& key, const std::string& def,
                                   std::string& out) {
    baseFuncs()->ReadIniString(sysConfigFile_, section, key, def, out);
}

void TSubAppInfo::ReadUserIniString(const std::string& section, const std::string& key, const std::string& def,
                                    std::string& out) {
    baseFuncs()->ReadIniString(userConfigFile_, section, key, def, out);
}

std::int32_t TSubAppInfo::WriteSysIniString(const std::string& section, const std::string& key,
                                            const std::string& value) {
    return baseFuncs()->WriteIniString(sysConfigFile_, section, key, value);
}

std::int32_t TSubAppInfo::WriteUserIniString(const std::string& section, const std::string& key,
                                             const std::string& value) {
    return baseFuncs()->WriteIniString(userConfigFile_, section, key, value);
}

bool TSubAppInfo::UserIniSectionExists(const std::string& section) {
    return baseFuncs()->IniSectionExists(userConfigFile_, section);
}

void TSubAppInfo::EraseUserIniSection(const std::string& section) {
    baseFuncs()->EraseIniSection(userConfigFile_, section);
}

IniCopy* TSubAppInfo::sysConfigCopy() {
    if (sysConfigCopy_) return sysConfigCopy_.get();
    auto bf = baseFuncs();
    std::string key;
    try {
        key = ownFileKey();
    } catch (const std::exception& e) {
        LogError(std::string("[TSubAppInfo.OpenSysConfig]") + e.what());
        return nullptr;
    }
    const std::string datFile = sysConfigDatFile();
    std::error_code ec;
    // A new installation: the file is made enciphered from the start, never left in the clear.
    if (!fs::exists(datFile, ec) && !encipherSysConfig(kEmptySysConfig, datFile, key)) {
        LogError("[TSubAppInfo.OpenSysConfig]创建系统配置文件失败：" + datFile);
        return nullptr;
    }
    // Deciphered in memory: the settings in the clear reach the disk only on their way to a write.
    std::string plain;
    if (!bf->DecryptToBuffer(datFile, key, 0, plain)) {
        // Made under the shipped file key before: read with it once and kept under the
        // installation's key from now on.
        if (!bf->DecryptToBuffer(datFile, fileKey(), 0, plain)) {
            // Left to us: an undecipherable file reads every key as its default and is never
            // overwritten, so whatever it holds is not lost.
            LogError("[TSubAppInfo.OpenSysConfig]系统配置文件无法解密：" + datFile);
            return nullptr;
        }
        if (!encipherSysConfig(plain, datFile, key))
            LogError("[TSubAppInfo.OpenSysConfig]系统配置文件未能改用本机密钥：" + datFile);
    }
    auto copy = std::make_unique<IniCopy>();
    copy->parse(fromGbk(plain));
    sysConfigCopy_ = std::move(copy);
    return sysConfigCopy_.get();
}

bool TSubAppInfo::encipherSysConfig(const std::string& bytes, const std::string& datFile, const std::string& key) {
    // Enciphered from memory: the settings never reach the disk in the clear.
    return baseFuncs()->EncryptBufferToFile(bytes, datFile, key, 0);
}

// get() leaves out alone when it finds nothing, so the default is assigned here for a missing key
// and for an unavailable copy alike.
void TSubAppInfo::ReadSysConfigDat(const std::string& section, const std::string& key, const std::string& def,
                                   std::string& out) {
    IniCopy* copy = sysConfigCopy();
    if (!copy || !copy->get(section, key, out)) out = def;
}

bool TSubAppInfo::WriteSysConfigDat(const std::string& section, const std::string& key, const std::string& value) {
    std::error_code ec;
    const std::string datFile = sysConfigDatFile();
    if (!fs::exists(datFile, ec)) return false;
    IniCopy* copy = sysConfigCopy();
    if (!copy) return false;
    // The copy takes the value only once the file holds it: a refused write reads as before.
    IniCopy next = *copy;
    next.set(section, key, value);
    try {
        if (!encipherSysConfig(toGbk(next.text()), datFile, ownFileKey())) return false;
        *copy = std::move(next);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TSubAppInfo.WriteSysConfigDat]") + e.what());
        return false;
    }
}

std::int32_t TSubAppInfo::UpdateByAppCode(const std::string& code, const std::string& shortName) {
    TraceScope trace("TSubAppInfo.UpdateByAppCode");
    try {
        const std::string oldPath = path_;
        TBaseGlobalVar::Clear();
        SetCode(code);
        ComPtr<IPlatformManager> pm;
        owner_.GetGlobalPlatformManager(pm);
        if (!pm) throw std::runtime_error("创建平台管理接口失败！");
        std::string text;
        if (!shortName.empty()) {
            SetShortName(shortName);
        } else {
            pm->GetSubAppName(code, text);
            SetShortName(text);
        }
        SetEnable(pm->IsSubAppEnabled(code));
        pm->GetSubAppName(code, text);
        SetName(text);
        pm->GetSubAppPath("57", text);
        SetDOZAPath(text);
        pm->GetSubAppPath(code, text);
        SetPath(text);
        // The copy belongs to the file of the old folder: kept, it would be written into the
        // new sub-application's "SysConfig.dat" at the next write.
        if (path_ != oldPath) sysConfigCopy_.reset();
        pm->GetSubAppUserDataPath(code, text);
        SetUserDataPath(text);
        pm->GetSubAppProductCode(code, text);
        SetProductCode(text);
        pm->GetSubAppVersion(code, text);
        SetVersion(text);
        SetSJLY(0);
        pm->GetSubAppFrameLowVersion(code, text);
        SetFrameLowVersion(text);
        pm->GetSubAppDbcFile(code, dbcFile_);
        pm->GetSubAppSysConfigFile(code, sysConfigFile_);
        pm->GetSubAppUserConfigFile(code, userConfigFile_);
        SetTempPath(path_ + "temp/");
        if (!tempPath_.empty() && !MakePrivateFolder(tempPath_))
            throw std::runtime_error("无法创建临时目录：" + tempPath_);
        baseFuncs()->PrepareTempFolder(tempPath_, 1);
        return 0;
    } catch (const std::exception& e) {
        std::string msg = std::string("[TSubAppInfo.UpdateByAppCode]") + e.what();
        LogError(msg);
        if (auto* ei = errorInfo()) {
            ei->SetErrorCode(kSystemErrorCode);
            ei->SetErrorMsg(msg);
        }
        return -1;
    }
}

ComPtr<ISubAppInfo> NewSubAppInfo(IGlobalVars& owner) { return makeCom<TSubAppInfo>(owner); }

}  // namespace qwt
