#include "kernel/rtl/json.h"
#include "platform/hostsvc/base/tbasefuncs.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include "kernel/com/guid.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/forkgeneration.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/installsecret.h"
#include "platform/hostsvc/base/memdataset.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/win/ini.h"

namespace fs = std::filesystem;

namespace qwt::hostsvc {
namespace {

// The default of the setting that scrambles stored secret texts; the host replaces it from the
// platform configuration when one is given there.
constexpr char kDefaultSecretKey[] = "QWT-Portal-Secret-2019";

// An empty folder stays empty instead of becoming "/", so paths built on it are relative and do
// not point at the file system root.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The width is a minimum: pad(7, 2) gives "07", while pad(12345, 4) keeps all five digits.
std::string pad(long v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*ld", width, v);
    return buf;
}

}  // namespace

// --- Helpers shared with the host --------------------------------------------------------------

std::string ParamValue(const std::string& params, const std::string& key, bool* found) {
    return KeyValueOf(params, key, found);
}

// An empty key leaves params untouched.
void SetParamValue(std::string& params, const std::string& key, const std::string& value) {
    if (key.empty()) return;
    params = WithKeyValue(params, key, value);
}

// Accepts exactly six digits, "yyyymm". The digit check comes first so that std::stoi cannot
// throw. The outputs may be written even when the answer is false: "202413" sets mon to 13 and is
// then refused, so callers must test the result before using them.
bool ParseMonthText(const std::string& month, int& year, int& mon) {
    if (month.size() != 6) return false;
    for (char c : month)
        if (c < '0' || c > '9') return false;
    year = std::stoi(month.substr(0, 4));
    mon = std::stoi(month.substr(4, 2));
    return year >= 1 && mon >= 1 && mon <= 12;
}

// Rounds on the decimal digits a person would see, not on the binary value. 1.005 is stored
// slightly below 1.005, yet its shortest text is "1.005", so two places give 1.01. Negative values
// round by magnitude: -1.005 becomes -1.01. The range test is written as a negation so that NaN,
// which fails both comparisons, is returned unchanged along with infinities and huge values.
double RoundHalfUp(double value, int places) {
    if (places < 0) places = 0;
    if (places > 8) places = 8;
    // The money type holds up to about 9.2e14; beyond it a double has no decimals left to round.
    if (!(value > -9e14 && value < 9e14)) return value;
    // Fixed notation of very small values is long: 5e-324 alone takes 326 characters, so the
    // buffer must not be cut down to the usual number size.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return value;
    // Decided on the digits of the shortest form alone: the first digit past the place rounds
    // the magnitude up at 5 or more, so no digit beyond it can round twice.
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    // A whole number, or one with no more decimals than asked for, comes back bit for bit as it
    // was.
    if (dot == std::string_view::npos || text.size() - dot - 1 <= static_cast<std::size_t>(places)) return value;
    // The digits are joined without the point, so a carry can run from the decimals into the whole
    // part; the point goes back in by counting places from the right.
    std::string digits(text.substr(0, dot));
    digits.append(text.substr(dot + 1, static_cast<std::size_t>(places)));
    if (text[dot + 1 + static_cast<std::size_t>(places)] >= '5') {
        // Carries through trailing nines. For 9.996 at two places the digits "999" turn into
        // "000", the index reaches 0, a "1" is put in front, and "1000" is read back as 10.00.
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    if (digits.find_first_not_of('0') == std::string::npos) return 0.0;  // never a negative zero
    std::string rounded = negative ? "-" : "";
    rounded.append(digits, 0, digits.size() - static_cast<std::size_t>(places));
    if (places > 0) rounded.append(".").append(digits, digits.size() - static_cast<std::size_t>(places));
    double out = value;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), out);
    return out;
}

// Tries the strict digit forms before the general ones: "202403" is the first day of March 2024
// and "20240305" the fifth. On failure out stays 0 and the answer is false.
bool ParseDateText(const std::string& text, double& out) {
    out = 0;
    std::string t = trim(text);
    if (t.empty()) return false;
    int y = 0, m = 0;
    TDateTime d;
    // Six digits that form no valid month, such as "202413", are not refused here but fall through
    // to the general parser below.
    if (ParseMonthText(t, y, m)) {
        if (!tryEncodeDate(y, m, 1, d)) return false;
        out = d.value;
        return true;
    }
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        if (!tryEncodeDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)), d))
            return false;
        out = d.value;
        return true;
    }
    std::string cleaned = t;
    // Brings the common separators to one form, so "2024年3月5日" becomes "2024-3-5". The day sign is
    // dropped rather than replaced, as a trailing dash would be left over.
    for (const char* sep : {"/", ".", "年", "月"}) cleaned = replaceAll(cleaned, sep, "-");
    cleaned = replaceAll(cleaned, "日", "");
    // The text as written is tried first, so a format the process settings already know is not
    // altered; the cleaned text follows under the process settings and last under the module's
    // own.
    if (!tryStrToDateTime(t, processDateSettings(), d) && !tryStrToDateTime(cleaned, processDateSettings(), d) &&
        !tryStrToDateTime(cleaned, moduleDateSettings(), d))
        return false;
    out = d.value;
    return true;
}

namespace {

// A number as the grids show it: blanks, thousands separators and a trailing "%" allowed.
bool gridNumber(const std::string& text, double& out, bool percent) {
    // Commas are removed wherever they stand, so "1,234.5" reads as 1234.5.
    std::string t = replaceAll(trim(text), ",", "");
    // With percent set, "3" and "3%" both give 0.03 and "0.5%" gives 0.005. Without it the sign is
    // merely dropped and "3%" stays 3.
    bool hasPercent = !t.empty() && t.back() == '%';
    if (hasPercent) t = trim(std::string_view(t).substr(0, t.size() - 1));
    if (t.empty() || !tryParseFloat(t, out)) return false;
    // A rate written as "3" or "3%" means three per cent; "0.03" is already a fraction.
    if (percent && (hasPercent || out > 1 || out < -1)) out /= 100;
    return true;
}

int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Numbers first, by value; then the rest as texts.
int compareAsNumbers(const std::string& a, const std::string& b, bool percent) {
    double x = 0, y = 0;
    bool nx = gridNumber(a, x, percent), ny = gridNumber(b, y, percent);
    if (nx && ny) return sign(x - y);
    // When just one side is a number it sorts first, which keeps blanks and remarks together after
    // the figures.
    if (nx != ny) return nx ? -1 : 1;
    // Compares the GBK bytes, where the common Chinese characters stand in pinyin order; UTF-8
    // bytes would order them by code point.
    return sign(static_cast<double>(toGbk(a).compare(toGbk(b))));
}

}  // namespace

// --- TBaseFuncs ------------------------------------------------------------------------------

const char* TBaseFuncs::DefaultSecretKey() { return kDefaultSecretKey; }

// tempFolder_ is built from programFolder_, so programFolder_ must stay declared before it in the
// class: members are initialised in order of declaration, not in the order of this list.
TBaseFuncs::TBaseFuncs(std::string programFolder)
    : programFolder_(withSlash(std::move(programFolder))),
      tempFolder_(programFolder_ + "Temp/"),
      secretKey_(kDefaultSecretKey) {}

void TBaseFuncs::SetSecretKey(const std::string& keyText) {
    std::lock_guard<std::mutex> guard(mutex_);
    secretKey_ = keyText;
}

void TBaseFuncs::SetUnzipLimit(std::uint64_t maxBytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    unzipLimit_ = maxBytes;
}

void TBaseFuncs::SetDecryptLimit(std::uint64_t maxBytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    decryptLimit_ = maxBytes;
}

// Answers the name of an empty file that already exists; the caller has to fill or delete it. An
// empty out means that no file could be created. Must not be called with mutex_ held, since
// GetFileStamp locks it.
void TBaseFuncs::GetTempFileName(const std::string& ext, std::string& out) {
    out.clear();
    try {
        std::string folder = TempFolder();
        MakePrivateFolder(folder);
        // Created exclusively, so neither this process nor another can be handed the same name.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string stamp;
            GetFileStamp(stamp);
            // Each attempt takes a new stamp, so a name that is already taken is not tried again.
            // The process id separates instances that share the folder within the same
            // millisecond.
            std::string name = folder + "~" + stamp + "_" + pad(::getpid(), 1) + ext;
            const int fd = OpenPrivateFile(name, O_EXCL);
            if (fd >= 0) {
                ::close(fd);
                out = name;
                return;
            }
        }
        LogErrorFmt("无法在临时目录[%s]中创建临时文件", folder);
    } catch (const std::exception& e) {
        LogError(e.what());
    }
}

namespace {

// One cipher call of the base functions: a refusal goes to the log naming the file, never the key.
template <class Call>
bool loggedCipher(const char* what, const std::string& file, Call&& call) {
    try {
        std::string error;
        if (call(&error)) return true;
        LogErrorFmt("%s文件[%s]失败：%s", what, file, error);
    } catch (const std::exception& e) {
        LogError(e.what());
    }
    return false;
}

}  // namespace

bool TBaseFuncs::CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                                   int) {
    return loggedCipher("加密", source, [&](std::string* e) { return EncryptFileWithKey(source, target, key, e); });
}

bool TBaseFuncs::EncryptBufferToFile(const std::string& plain, const std::string& target, const std::string& key,
                                     int) {
    return loggedCipher("加密", target, [&](std::string* e) { return EncryptBytesToFile(plain, target, key, e); });
}

bool TBaseFuncs::DecryptFile(const std::string& source, const std::string& target, const std::string& key, int) {
    return loggedCipher("解密", source, [&](std::string* e) { return DecryptFileWithKey(source, target, key, e); });
}

bool TBaseFuncs::DecryptToBuffer(const std::string& source, const std::string& key, int, std::string& out) {
    out.clear();
    std::uint64_t limit;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        limit = decryptLimit_;
    }
    if (loggedCipher("解密", source, [&](std::string* e) { return DecryptFileToBytes(source, key, limit, out, e); }))
        return true;
    out.clear();
    return false;
}

// Turns the result round for callers that expect a status code: 0 is success, 1 is failure.
int TBaseFuncs::DecryptDbcFile(const std::string& source, const std::string& target, const std::string& key) {
    return DecryptFile(source, target, key, 0) ? 0 : 1;
}

void TBaseFuncs::SetInstallationKeys(ComPtr<IInstallationKeys> keys) {
    std::lock_guard<std::mutex> guard(mutex_);
    installationKeys_ = std::move(keys);
}

// Fetches both keys for the secret texts. It answers false only when a key source is set but gives
// no key; with no source at all it answers true and leaves own empty, which tells the caller to
// use the shipped key.
bool TBaseFuncs::secretKeys(std::string& own, std::string& shipped) {
    ComPtr<IInstallationKeys> keys;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The pointer is copied under the lock and called after it is released, so the key source
        // may take its time or call back into this object without a deadlock.
        keys = installationKeys_;
        shipped = secretKey_;
    }
    own.clear();
    return !keys || keys->GetInstallationKey(keypurpose::kSecretTexts, 32, own);
}

bool TBaseFuncs::DecodeSecretText(const std::string& stored, std::string& out) {
    out.clear();
    std::string own, shipped;
    // The result is left aside on purpose of reading: even when the installation has no key to
    // give, texts stored under the setting key can still be decoded. EncodeSecretText is stricter
    // and stops.
    secretKeys(own, shipped);
    try {
        // The installation's own texts first; shipped ones and those stored before under the setting key.
        return (!own.empty() && DecodeSecret(stored, own, out)) || DecodeSecret(stored, shipped, out);
    } catch (...) {
        return false;
    }
}

bool TBaseFuncs::EncodeSecretText(const std::string& plain, std::string& out) {
    out.clear();
    std::string own, shipped;
    // With installation keys but none to give, nothing is scrambled under a shipped key.
    if (!secretKeys(own, shipped)) return false;
    try {
        // New texts use the installation's own key whenever there is one; the shipped key serves
        // only where no key source was set.
        return EncodeSecret(plain, own.empty() ? shipped : own, out);
    } catch (...) {
        return false;
    }
}

void TBaseFuncs::GetParamByKey(const std::string& params, const std::string& key, std::string& out) {
    out = ParamValue(params, key);
}

void TBaseFuncs::SetParamByKey(std::string& params, const std::string& key, const std::string& value) {
    SetParamValue(params, key, value);
}

// Tells a key with an empty value from a missing key, which GetParamByKey answers alike with empty
// text.
bool TBaseFuncs::HasParamKey(const std::string& params, const std::string& key) {
    bool found = false;
    ParamValue(params, key, &found);
    return found;
}

void TBaseFuncs::DeleteParamKey(std::string& params, const std::string& key) {
    params = WithoutKeyValue(params, key);
}

// An exception while reading gives the default, so the caller need not tell a broken file from a
// missing entry.
void TBaseFuncs::ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& defaultValue, std::string& out) {
    try {
        out = win::ReadIniString(file, section, key, defaultValue);
    } catch (...) {
        out = defaultValue;
    }
}

// Answers 1 for written and 0 for not written. A refused write is logged, whereas an exception
// ends in 0 without an entry.
int TBaseFuncs::WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& value) {
    try {
        if (win::WriteIniString(file, section, key, value)) return 1;
        LogErrorFmt("写配置文件[%s]的[%s]%s失败", file, section, key);
    } catch (...) {
    }
    return 0;
}

bool TBaseFuncs::IniSectionExists(const std::string& file, const std::string& section) {
    try {
        return win::IniSectionExists(file, section);
    } catch (...) {
        return false;
    }
}

void TBaseFuncs::EraseIniSection(const std::string& file, const std::string& section) {
    try {
        if (!win::EraseIniSection(file, section)) LogErrorFmt("删除配置文件[%s]的[%s]失败", file, section);
    } catch (...) {
    }
}

void TBaseFuncs::NewUniqueName(std::string& out) {
    // A random GUID without braces and dashes: 32 upper-case hex digits, its fields in the order
    // and byte order of its braced text.
    const Guid g = Guid::create();
    char bytes[16];
    // The bytes are taken by shifting, highest first, so the text is the same whatever the
    // machine's byte order: 0x12345678 gives 12 34 56 78.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(g.d1 >> (24 - 8 * i));
    bytes[4] = static_cast<char>(g.d2 >> 8);
    bytes[5] = static_cast<char>(g.d2);
    bytes[6] = static_cast<char>(g.d3 >> 8);
    bytes[7] = static_cast<char>(g.d3);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<char>(g.d4[i]);
    out = HexUpper(std::string_view(bytes, sizeof bytes));
}

// Gives twenty digits: local date and time to the second, three for the milliseconds and three for
// a sequence number. Takes mutex_, so no caller may hold it.
void TBaseFuncs::GetFileStamp(std::string& out) {
    using namespace std::chrono;
    std::int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int seq = 0;
    {
        // A logical clock: two calls never give the same stamp within the process.
        std::lock_guard<std::mutex> guard(mutex_);
        // Also covers a system clock that was set back: the stamp stays at the last millisecond
        // used and counts on. After sequence 999 it borrows the next millisecond and starts again
        // at 000, so the stamp can run slightly ahead of the clock.
        if (ms <= lastStampMs_) {
            ms = lastStampMs_;
            if (++stampSeq_ > 999) {
                ++ms;
                stampSeq_ = 0;
            }
        } else {
            stampSeq_ = 0;
        }
        lastStampMs_ = ms;
        seq = stampSeq_;
    }
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[96];  // room for any int the compiler cannot bound
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000), seq);
    out = buf;
}

void TBaseFuncs::GetDateTimeText(std::string& out) { out = dateTimeToStr(now()); }

// Makes sure the folder exists; mode 1 also clears out entries older than 24 hours. The clean-up
// is best effort: an entry that cannot be removed does not change the result.
bool TBaseFuncs::PrepareTempFolder(const std::string& folder, int mode) {
    try {
        if (folder.empty() || !MakePrivateFolder(folder)) return false;
        std::error_code ec;
        if (mode == 1) {
            // Leftovers of earlier runs only: another instance may be using the fresh files.
            auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24);
            for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::error_code e2;
                // Links are passed over, because the age check below would follow them and judge
                // the target instead of the link.
                if (it->is_symlink(e2)) continue;
                // On an error last_write_time answers the smallest possible time, which would look
                // old; testing e2 afterwards keeps an entry whose age is unknown.
                if (fs::last_write_time(it->path(), e2) < limit && !e2) fs::remove_all(it->path(), e2);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Removes a folder with all its contents. A folder that is not there counts as success, but blank
// names, the root and the program folder itself are refused.
bool TBaseFuncs::DeleteFolder(const std::string& folder, int mode) {
    try {
        if (trim(folder).empty()) return false;
        std::error_code ec;
        // Resolves links, ".." and trailing slashes, so that different spellings of one folder
        // compare equal. Without the trimming, "/app/" and "/app" would pass as two folders.
        auto canonical = [&ec](const std::string& f) {
            std::string c = fs::weakly_canonical(f, ec).string();
            while (c.size() > 1 && c.back() == '/') c.pop_back();
            return c;
        };
        std::string p = canonical(folder);
        if (ec || p == "/" || p == canonical(programFolder_)) return false;
        if (!fs::exists(folder, ec)) return true;
        fs::remove_all(folder, ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

// Looks for signs of use in turn: an office lock file, a failed open for writing, a record lock
// and a whole-file lock. A missing file is not in use. A file this process may not write to is
// reported as in use.
bool TBaseFuncs::IsFileInUse(const std::string& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    // An office program keeps a lock file ".~lock.NAME#" beside the document it has open.
    fs::path p(file);
    if (fs::exists(p.parent_path() / (".~lock." + p.filename().string() + "#"), ec)) return true;
    // Opened without O_TRUNC or O_CREAT, so the probe neither empties the file nor creates one
    // that has vanished since the check above.
    int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_GETLK takes no lock; it changes l_type to F_UNLCK when nothing is in the way. Start and
    // length are zero from the initialisation, which covers the whole file. It reports only locks
    // of other processes.
    bool busy = fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    // flock locks are separate from the record locks above on local Linux file systems, so both
    // have to be asked. The probe does not wait, and closing the descriptor gives up a lock it
    // obtained.
    if (!busy && flock(fd, LOCK_EX | LOCK_NB) != 0) busy = true;
    ::close(fd);
    return busy;
}

// Moves an existing file out of the way: "report.xlsx" becomes "report.old.xlsx", then
// "report.old2.xlsx" and so on up to 999. True does not prove that the name is free, since a file
// in use is left in place with the same answer. fileName itself is not changed.
bool TBaseFuncs::RenameExistingFile(std::string& fileName) {
    if (fileName.empty()) return false;
    const fs::path target = fs::u8path(fileName);
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    // A missing file may set ec as well, so the type decides: nothing there is success, any other
    // error is a refusal.
    if (ec || status.type() == fs::file_type::not_found) return status.type() == fs::file_type::not_found;
    if (status.type() == fs::file_type::directory) return false;
    // A file another program holds open stays where it is: the caller's in-use check names it.
    if (IsFileInUse(fileName)) return true;
    const std::string stem = target.stem().string();
    const std::string ext = target.extension().string();
    for (int n = 1; n <= 999; ++n) {
        const std::string mark = n == 1 ? std::string(".old") : ".old" + std::to_string(n);
        const fs::path aside = target.parent_path() / (stem + mark + ext);
        // Never over another file: an older copy set aside earlier is kept too. Folders whose
        // file system has no such rename still know links, which do not replace either.
        int rc = ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        // The substitute is link followed by unlink. If the old name cannot be removed, the new
        // link is taken back so the file does not stay under two names.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = ::link(target.c_str(), aside.c_str());
            if (rc == 0 && ::unlink(target.c_str()) != 0) {
                // The clean-up call can overwrite errno, and the loop test and the log message
                // below need the reason of the first failure.
                const int saved = errno;
                ::unlink(aside.c_str());
                errno = saved;
                rc = -1;
            }
        }
        if (rc == 0) return true;
        // Only a name that is already taken is worth another number; any other error would come
        // back for every candidate.
        if (errno != EEXIST) break;
    }
    LogErrorFmt("重命名已存在文件[%s]失败：%s", fileName, std::strerror(errno));
    return false;
}

bool TBaseFuncs::ZipFiles(const std::string& files, const std::string& zipFile) {
    try {
        std::vector<std::string> list;
        // Dropping the carriage returns lets lists with either kind of line end work; blank lines
        // are skipped and names trimmed.
        for (auto& line : split(replaceAll(files, "\r", ""), "\n", true))
            if (!trim(line).empty()) list.push_back(trim(line));
        std::string error;
        if (ZipFileList(list, zipFile, &error)) return true;
        LogError(error);
    } catch (const std::exception& e) {
        LogError(e.what());
    }
    return false;
}

// Answers the unpacked files in out, one per line, each ended by CR LF. The limit is copied first
// so that a long extraction does not block other users of mutex_.
bool TBaseFuncs::UnzipFile(const std::string& zipFile, const std::string& folder, std::string& out) {
    out.clear();
    try {
        std::uint64_t limit;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            limit = unzipLimit_;
        }
        std::vector<std::string> files;
        std::string error;
        if (!UnzipToFolder(zipFile, folder, limit, files, &error)) {
            LogError(error);
            return false;
        }
        for (const auto& f : files) out += f + "\r\n";
        return true;
    } catch (const std::exception& e) {
        LogError(e.what());
        return false;
    }
}

bool TBaseFuncs::UnzipEntry(const std::string& archive, const std::string& name, std::string& out,
                            std::string& names, int& files) {
    out.clear();
    names.clear();
    files = -1;
    try {
        std::uint64_t limit;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            limit = unzipLimit_;
        }
        std::vector<ZipEntry> entries;
        std::string error;
        if (!UnzipInMemory(archive, kMaxUnzipEntries, limit, entries, &error)) {
            LogError(error);
            return false;
        }
        for (const auto& e : entries) names += e.name + "\r\n";
        files = static_cast<int>(entries.size());
        if (name.empty()) {
            if (entries.size() == 1) return out = std::move(entries.front().data), true;
            LogError("压缩文件中的文件数量不等于1：" + std::to_string(entries.size()) + "个。");
            return false;
        }
        for (auto& e : entries)
            if (e.name == name) return out = std::move(e.data), true;
        LogError("压缩文件中没有条目：" + name);
        return false;
    } catch (const std::exception& e) {
        LogError(e.what());
        out.clear();
        files = -1;
        return false;
    }
}

// "202401" gives "202312". Text that is no month gives an empty result, and so does "000101",
// because there is no year before 1.
void TBaseFuncs::GetPreMonth(const std::string& month, std::string& out) {
    int y = 0, m = 0;
    out.clear();
    if (!ParseMonthText(month, y, m)) return;
    if (--m == 0) {
        m = 12;
        --y;
    }
    if (y >= 1) out = pad(y, 4) + pad(m, 2);
}

// Answers the first day of the month, or 0 when the text is no month.
double TBaseFuncs::MonthTextToDate(const std::string& month) {
    int y = 0, m = 0;
    TDateTime d;
    if (!ParseMonthText(month, y, m) || !tryEncodeDate(y, m, 1, d)) return 0;
    return d.value;
}

// Four characters are required: "2024" gives "2023", "0100" gives "0099" with its zeros kept, and
// "0001" gives empty text.
void TBaseFuncs::GetPreYear(const std::string& year, std::string& out) {
    out.clear();
    long long y = 0;
    if (year.size() != 4 || !tryParseInt(year, y) || y <= 1) return;
    out = pad(static_cast<long>(y - 1), 4);
}

double TBaseFuncs::RoundTo(double value, int places) { return RoundHalfUp(value, places); }

// Broken JSON, a document that is no object, a missing member and a null member all give the same
// empty text.
void TBaseFuncs::GetJsonText(const std::string& objectJson, const std::string& member, std::string& out) {
    out.clear();
    try {
        auto doc = ParseBoundedJson<nlohmann::json>(objectJson);
        if (doc.is_discarded() || !doc.is_object()) return;
        auto it = doc.find(member);
        if (it == doc.end() || it->is_null()) return;
        // Strings come back without quotes; other values come back as JSON, so 5 gives "5" and a
        // nested object its own JSON text.
        out = it->is_string() ? it->get<std::string>() : it->dump();
    } catch (...) {
        out.clear();
    }
}

// Mode 2 puts fill in place of every ASCII character that is neither letter nor digit; other modes
// copy the text. With '_' as fill, "A-1 b" becomes "A_1_b".
void TBaseFuncs::ConvertText(const std::string& source, int mode, char fill, std::string& out) {
    if (mode != 2) {
        out = source;
        return;
    }
    out.clear();
    out.reserve(source.size());
    for (unsigned char c : source) {
        // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and must stay, or Chinese
        // text would be torn apart.
        bool keep = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        out += keep ? static_cast<char>(c) : fill;
    }
}

void TBaseFuncs::EncodeRequestText(const std::string& request, std::string& out) { out = request; }

void TBaseFuncs::BeginNetCall() { ++netCalls_; }

void TBaseFuncs::EndNetCall() {
    // The count never drops below zero, even when ends outnumber begins. A plain decrement could
    // slip under zero between test and change; a failed exchange reloads n, and the loop tests it
    // again.
    int n = netCalls_.load();
    while (n > 0 && !netCalls_.compare_exchange_weak(n, n - 1)) {
    }
}

void TBaseFuncs::ConvertDivisionName(const std::string& stored, std::string& out) { out = trim(stored); }

// The host registers its tracker as the named service "Default"; the base functions only hand it on.
// The portal's event channel is not part of this installation: sent events go to the log.
void TBaseFuncs::RecordEvent(const std::string& name, const std::string& json) {
    // Events only gather here, as "name:json"; SendEvents takes them out.
    std::lock_guard<std::mutex> guard(mutex_);
    pendingEvents_.push_back(name + ":" + json);
}

void TBaseFuncs::SendEvents(std::int32_t) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Swapping empties the waiting list in one step, so two concurrent calls cannot both take
        // the same event, and logging happens after the lock is released.
        events.swap(pendingEvents_);
        sentEvents_.insert(sentEvents_.end(), events.begin(), events.end());
    }
    for (const auto& e : events) LogInfo("[TBaseFuncs.SendEvents]" + e);
}

std::vector<std::string> TBaseFuncs::SentEvents() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sentEvents_;
}

// Leaves out null when there is no service factory or nothing is registered, so callers must test
// it.
void TBaseFuncs::GetShareDataInf(ComPtr<IShareDataInf>& out) {
    out = nullptr;
    if (!IsServiceFactoryAvailable()) return;
    ComPtr<IInterface> found;
    GetServiceFactory()->GetNamedService(IShareDataInf::IID, "Default", found);
    if (found) out = found.as<IShareDataInf>();
}

// --- What the views use -------------------------------------------------------------------------

void TBaseFuncs::FormatDateText(const std::string& dateText, const std::string& pattern, std::string& out) {
    out.clear();
    double d = 0;
    if (!ParseDateText(dateText, d)) return;
    try {
        out = formatDateTime(pattern, TDateTime{d});
    } catch (...) {
        out.clear();
    }
}

// Answers 0 when the text is no date.
double TBaseFuncs::DateTextToDate(const std::string& dateText) {
    double d = 0;
    return ParseDateText(dateText, d) ? d : 0;
}

void TBaseFuncs::BoolToText(bool value, std::string& out) { out = value ? "1" : "0"; }

int TBaseFuncs::CompareJobNumbers(const std::string& a, const std::string& b) {
    // "A2" before "A10": runs of digits compare by value (longer run after leading zeros are
    // dropped means larger), everything else byte by byte.
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        // Both runs are consumed completely before comparing. In "A2" and "A10" the letters match,
        // then "2" is shorter than "10", so "A2" comes first. No number is built, so runs of any
        // length cannot overflow.
        if (digit(a[i]) && digit(b[j])) {
            std::size_t si = i, sj = j;
            while (i < a.size() && digit(a[i])) ++i;
            while (j < b.size() && digit(b[j])) ++j;
            std::string_view ra(a.data() + si, i - si), rb(b.data() + sj, j - sj);
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare correctly as text.
            if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
            if (int c = ra.compare(rb)) return c < 0 ? -1 : 1;
            continue;
        }
        // Compared as unsigned bytes, so that UTF-8 characters sort after ASCII whether or not
        // char is signed.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and everything so far was equal: the one with something left is the
    // larger, so "A1" comes before "A1-2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return sign(static_cast<double>(a.compare(b)));  // "01" and "1": a stable order all the same
}

int TBaseFuncs::CompareRates(const std::string& a, const std::string& b) { return compareAsNumbers(a, b, true); }

int TBaseFuncs::CompareTexts(const std::string& a, const std::string& b) {
    return sign(static_cast<double>(toGbk(a).compare(toGbk(b))));
}

int TBaseFuncs::CompareNumbers(const std::string& a, const std::string& b) { return compareAsNumbers(a, b, false); }

// Checks whether a file can be saved under this name. The tests run from the general to the
// particular, and the first that fails supplies the one message that is logged and shown; an empty
// refusal means the name is usable.
bool TBaseFuncs::CheckOutputFile(const std::string& fileName) {
    std::string refusal;
    try {
        std::error_code ec;
        fs::path p(trim(fileName));
        // A bare file name has no folder part and is judged against the current directory.
        fs::path folder = p.has_parent_path() ? p.parent_path() : fs::current_path(ec);
        if (trim(fileName).empty() || !p.has_filename()) {
            refusal = "请选择要保存的文件！";
        } else if (!fs::is_directory(folder, ec)) {
            refusal = Format("文件夹[%s]不存在！", folder.string());
        } else if (::access(folder.c_str(), W_OK) != 0) {
            refusal = Format("没有写入文件夹[%s]的权限！", folder.string());
        } else if (fs::is_directory(p, ec)) {
            refusal = Format("[%s]是文件夹，不能作为文件保存！", p.string());
        } else if (fs::exists(p, ec) && IsFileInUse(p.string())) {
            refusal = "\"" + p.string() + "\"文件正在被使用，请先关闭该文件，再进行本操作。";
        }
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    if (refusal.empty()) return true;
    LogInfo(refusal);
    // The host's message box when there is one; the caller shows nothing of its own.
    if (IsServiceFactoryAvailable()) {
        ComPtr<IInterface> found;
        GetServiceFactory()->GetNamedService(IUIService::IID, "Default", found);
        // The warning needs both a registered service and one that answers to the interface;
        // otherwise the log entry above is the only notice.
        if (auto ui = found ? found.as<IUIService>() : ComPtr<IUIService>()) ui->ShowWarning(refusal);
    }
    return false;
}

namespace {

constexpr std::size_t kCheckedIdBody = 32;  // hex digits drawn from key and a unique value
constexpr std::size_t kCheckedIdSeal = 16;  // hex digits of the seal under the check text

// The block functions are what OpenSSL 3 calls low-level (deprecated for new code, still shipped).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The digest and the keyed HMAC of the checked ids, on the digest's own block function with the
// key's inner and outer states kept per thread and check text: a bulk import makes one id per
// record, and through the generic digest and MAC contexts (a context copied, parameters looked up
// and cleansed at every call) an id took about three times as long.
class CheckedIdHashes {
public:
    CheckedIdHashes() = default;
    CheckedIdHashes(const CheckedIdHashes&) = delete;
    CheckedIdHashes& operator=(const CheckedIdHashes&) = delete;
    // Runs when the thread ends. The states are as good as the key for making seals, and
    // OPENSSL_cleanse is not optimised away as a plain memset may be.
    ~CheckedIdHashes() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }

    static CheckedIdHashes& local() {
        // One instance per thread, so neither the kept key states nor the counter needs a lock.
        thread_local CheckedIdHashes hashes;
        return hashes;
    }

    bool sha256(std::string_view data, unsigned char (&out)[SHA256_DIGEST_LENGTH]) {
        SHA256_CTX work;
        return SHA256_Init(&work) == 1 && SHA256_Update(&work, data.data(), data.size()) == 1 &&
               SHA256_Final(out, &work) == 1;
    }

    // HMAC-SHA256 of data under key (RFC 2104); the key's inner and outer states are kept between calls.
    bool hmac(const std::string& key, std::string_view data, unsigned char (&out)[EVP_MAX_MD_SIZE]) {
        // The key is prepared again only when it differs from the last one; alternating check
        // texts work but lose the saving.
        if ((!keyed_ || key != key_) && !keyWith(key)) return false;
        unsigned char inner[SHA256_DIGEST_LENGTH];
        // Works on a copy, because finishing a hash uses up its context and inner_ must serve the
        // next call.
        SHA256_CTX work = inner_;
        if (SHA256_Update(&work, data.data(), data.size()) != 1 || SHA256_Final(inner, &work) != 1) return false;
        work = outer_;
        return SHA256_Update(&work, inner, sizeof inner) == 1 && SHA256_Final(out, &work) == 1;
    }

    // Sixteen random bytes drawn once per thread and process, followed by a count: unique in
    // this process and unforeseeable outside it, without asking the kernel for each id.
    bool unique(unsigned char (&out)[24]) {
        // A forked child inherits this thread's seed and count and would repeat its parent's
        // values; the fork generation makes it draw a new seed.
        if (!seeded_ || seededIn_ != ForkGeneration()) {
            if (::getrandom(seed_, sizeof seed_, 0) != static_cast<ssize_t>(sizeof seed_)) return false;
            seededIn_ = ForkGeneration();
            seeded_ = true;
            count_ = 0;
        }
        std::memcpy(out, seed_, sizeof seed_);
        ++count_;
        // The count is written lowest byte first behind the 16 seed bytes, filling the 24 bytes
        // exactly.
        for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<unsigned char>(count_ >> (8 * i));
        return true;
    }

private:
    unsigned char seed_[16] = {};
    std::uint64_t count_ = 0;
    unsigned seededIn_ = 0;
    bool keyWith(const std::string& key) {
        // Cleared first, so that a failure halfway does not leave the old key_ matching states
        // that are partly overwritten.
        keyed_ = false;
        // Starts as zeros, which is the padding HMAC prescribes for keys shorter than the block.
        unsigned char block[SHA256_CBLOCK] = {};
        // A key longer than the block is hashed first, as the standard has it.
        if (key.size() > sizeof block) {
            unsigned char digest[SHA256_DIGEST_LENGTH];
            if (!sha256(key, digest)) return false;
            std::memcpy(block, digest, sizeof digest);
        } else {
            std::memcpy(block, key.data(), key.size());
        }
        unsigned char pad[SHA256_CBLOCK];
        for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<unsigned char>(block[i] ^ 0x36);
        if (SHA256_Init(&inner_) != 1 || SHA256_Update(&inner_, pad, sizeof pad) != 1) return false;
        for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<unsigned char>(block[i] ^ 0x5c);
        if (SHA256_Init(&outer_) != 1 || SHA256_Update(&outer_, pad, sizeof pad) != 1) return false;
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(pad, sizeof pad);
        key_ = key;
        keyed_ = true;
        return true;
    }

    bool seeded_ = false;
    SHA256_CTX inner_{}, outer_{};  // the key's states after its padded block
    std::string key_;
    bool keyed_ = false;
};

#pragma GCC diagnostic pop

// Answers the first 8 bytes of the HMAC as 16 hex digits, or empty text when the hash fails; both
// callers treat empty as failure.
std::string checkedIdSeal(const std::string& checkText, std::string_view body) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    if (!CheckedIdHashes::local().hmac(checkText, body, mac)) return {};
    return HexUpper(std::string_view(reinterpret_cast<const char*>(mac), kCheckedIdSeal / 2));
}

}  // namespace

// Makes an id of 48 upper-case hex digits: 32 of body and 16 of seal. The body comes from key and
// a value new on each call, so the same arguments give a different id every time. An empty check
// text or a failed hash leaves out empty.
void TBaseFuncs::MakeCheckedId(const std::string& checkText, const std::string& key, std::string& out) {
    out.clear();
    if (checkText.empty()) return;
    auto& hashes = CheckedIdHashes::local();
    unsigned char unique[24];
    if (!hashes.unique(unique)) return;
    std::string material = key;
    // The random part has a fixed length and stands last, so different keys cannot run together
    // into the same material.
    material += '\n';
    material.append(reinterpret_cast<const char*>(unique), sizeof unique);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!hashes.sha256(material, digest)) return;
    const std::string body = HexUpper(std::string_view(reinterpret_cast<const char*>(digest), kCheckedIdBody / 2));
    const std::string seal = checkedIdSeal(checkText, body);
    if (!seal.empty()) out = body + seal;
}

// Recomputes the seal from the first 32 characters and compares it with the last 16. The key given
// to MakeCheckedId is not needed here. The seal covers the body as text, so an id changed to lower
// case is refused.
bool TBaseFuncs::VerifyCheckedId(const std::string& checkText, const std::string& id) {
    if (checkText.empty() || id.size() != kCheckedIdBody + kCheckedIdSeal) return false;
    const std::string_view body(id.data(), kCheckedIdBody);
    const std::string seal = checkedIdSeal(checkText, body);
    return !seal.empty() && id.compare(kCheckedIdBody, kCheckedIdSeal, seal) == 0;
}

void TBaseFuncs::NewMemDataSet(ComPtr<IMemDataSet>& out) { out = makeCom<TMemDataSet>(); }

}  // namespace qwt::hostsvc
