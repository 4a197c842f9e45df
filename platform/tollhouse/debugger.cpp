#include "platform/tollhouse/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "platform/tollhouse/lists.h"

namespace qwt::tollhouse {
namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isKeyChar(char c) { return isAsciiAlnum(c) || c == '_' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::array<std::string_view, 8> kSecretKeys = {"token", "password", "pwd",    "passwd",
                                                         "sbmm",  "newsbmm",  "secret", "key"};

bool isSecretKey(std::string_view key) {
    const std::string k = lowerCase(key);
    for (std::string_view w : kSecretKeys) {
        if (k == w) return true;
        if (k.size() > w.size() + 1 && k.compare(k.size() - w.size(), w.size(), w) == 0 &&
            k[k.size() - w.size() - 1] == '_')
            return true;
    }
    return false;
}

// Where an unquoted value ends.
bool endsBareValue(char c) { return c == '\0' || std::strchr("&;, \t\r\n\"'}]<)", c) != nullptr; }

std::string maskPairs(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isKeyChar(s[i]) || (i > 0 && isKeyChar(s[i - 1]))) {
            out += s[i++];
            continue;
        }
        const std::size_t keyStart = i;
        while (i < n && isKeyChar(s[i])) ++i;
        out.append(s, keyStart, i - keyStart);
        if (!isSecretKey(s.substr(keyStart, i - keyStart))) continue;

        const char opener = keyStart > 0 ? s[keyStart - 1] : '\0';
        std::size_t p = i;
        if (opener == '<' && p < n && s[p] == '>') {  // <key>value</key>
            const std::size_t vs = p + 1;
            std::size_t ve = s.find('<', vs);
            if (ve == std::string_view::npos) ve = n;
            if (ve > vs) {
                out.append(s, i, vs - i);
                out += "***";
                i = ve;
            }
            continue;
        }
        if ((opener == '"' || opener == '\'') && p < n && s[p] == opener) ++p;  // closing quote of the key
        while (p < n && isBlank(s[p])) ++p;
        if (p >= n || (s[p] != '=' && s[p] != ':')) continue;
        ++p;
        while (p < n && isBlank(s[p])) ++p;
        if (p >= n || s[p] == '{' || s[p] == '[') continue;  // nested values are masked by their own keys
        std::size_t vs, ve;
        if (s[p] == '"' || s[p] == '\'') {
            const char quote = s[p];
            vs = ve = p + 1;
            while (ve < n && s[ve] != quote) ve += (s[ve] == '\\' && ve + 1 < n) ? 2 : 1;
            if (ve > n) ve = n;
        } else {
            vs = ve = p;
            while (ve < n && !endsBareValue(s[ve])) ++ve;
        }
        if (ve == vs) continue;
        out.append(s, i, vs - i);
        out += "***";
        i = ve;
    }
    return out;
}

bool isIdentityNumber(std::string_view run) {
    if (run.size() != 18) return false;
    for (std::size_t k = 0; k < 17; ++k)
        if (!isDigit(run[k])) return false;
    return isDigit(run[17]) || run[17] == 'X' || run[17] == 'x';
}

std::string maskIdentityNumbers(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isAsciiAlnum(s[i])) {
            out += s[i++];
            continue;
        }
        std::size_t j = i;
        while (j < n && isAsciiAlnum(s[j])) ++j;
        const std::string_view run = s.substr(i, j - i);
        if (isIdentityNumber(run)) {
            out.append(run.substr(0, 6));
            out.append(8, '*');
            out.append(run.substr(14));
        } else {
            out.append(run);
        }
        i = j;
    }
    return out;
}

void writeAll(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) return;  // a full disk must not stop the program; the entry is lost
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string maskSecrets(std::string_view text) { return maskIdentityNumbers(maskPairs(text)); }

bool readEnabledFromIni(const std::string& iniPath) {
    std::string text;
    if (!readTextFile(iniPath, text)) return false;
    bool enabled = false;
    for (const std::string& raw : splitLines(text)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (sameText(trim(std::string_view(line).substr(0, eq)), "Enabled"))
            enabled = trim(std::string_view(line).substr(eq + 1)) == "1";
    }
    return enabled;
}

bool initialLogEnabled(const std::string& iniPath) {
    if (const char* env = std::getenv("QWT_LOG_ENABLED")) return std::string_view(env) == "1";
    return readEnabledFromIni(iniPath);
}

std::string logFileName(std::string_view date) { return "tollhouse_" + std::string(date) + ".log"; }

TDebugger::TDebugger(std::string logFolder, bool enabled) : folder_(std::move(logFolder)), enabled_(enabled) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
}

TDebugger::~TDebugger() {
    if (fd_ >= 0) ::close(fd_);
}

bool TDebugger::IsEnabled() { return enabled_.load(std::memory_order_relaxed); }

void TDebugger::SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

void TDebugger::GetLogFolder(std::string& out) { out = folder_; }

void TDebugger::WriteSeparator() {
    if (IsEnabled()) write("INFO", std::string(60, '-'), {});
}

void TDebugger::EnterTrace(const std::string& name, const std::string& data) {
    if (IsEnabled()) write("TRACE", "Enter " + name, data);
}

void TDebugger::LeaveTrace(const std::string& name, const std::string& data) {
    if (IsEnabled()) write("TRACE", "Leave " + name, data);
}

void TDebugger::WriteInfo(const std::string& msg, const std::string& data, int /*level*/) {
    if (IsEnabled()) write("INFO", msg, data);
}

void TDebugger::WriteError(const std::string& msg, const std::string& data, int /*level*/) {
    write("ERROR", msg, data);
}

// Texts are UTF-8 on both paths, so the wide variant writes the same way.
void TDebugger::WriteErrorW(const std::string& msg, const std::string& data, int /*level*/) {
    write("ERROR", msg, data);
}

void TDebugger::write(std::string_view level, std::string_view msg, std::string_view data) {
    const TDateTime at = now();
    std::string line = formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", at);
    line += " [";
    line += level;
    line += "] ";
    line += maskSecrets(msg);
    if (!data.empty()) {
        line += " | ";
        line += maskSecrets(data);
    }
    line += '\n';
    const std::string date = line.substr(0, 10);

    std::lock_guard<std::mutex> fileGuard(fileMutex_);
    if (fd_ < 0 || date != fileDate_) {
        if (fd_ >= 0) ::close(fd_);
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string path = (std::filesystem::path(folder_) / logFileName(date)).string();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        fileDate_ = fd_ >= 0 ? date : std::string();
    }
    if (fd_ >= 0) writeAll(fd_, line);
}

}  // namespace qwt::tollhouse
