/*
 * Builds log lines and appends them to the file of the current day. The public methods decide
 * whether an entry is wanted: information and traces depend on the enabled flag, while warnings
 * and errors go through regardless. All of them end in write, which stamps and masks the text
 * outside the lock, then picks the file and appends under fileMutex_. The flag is atomic, so
 * checking it needs no lock. Two free functions work out its initial value from the environment or
 * an ini file.
 */
#include "platform/tollhouse/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/logmask.h"
#include "kernel/rtl/text.h"
#include "platform/tollhouse/lists.h"

namespace qwt::tollhouse {
namespace {

// write may accept only part of the line, so the loop goes on from the first byte not yet written.
void writeAll(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) return;  // a full disk must not stop the program; the entry is lost
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

// Section headers are skipped, so the key counts in whichever section it stands, and the last such
// line wins. "Enabled = 1" splits at the equals sign into "Enabled" and "1" after trimming and
// gives true; "Enabled=true" gives false. An unreadable file also gives false.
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

// A variable that is set settles the matter: with "0" or an empty value logging is off even if the
// file says Enabled=1.
bool initialLogEnabled(const std::string& iniPath) {
    if (const char* env = std::getenv("QWT_LOG_ENABLED")) return std::string_view(env) == "1";
    return readEnabledFromIni(iniPath);
}

std::string logFileName(std::string_view date) { return "tollhouse_" + std::string(date) + ".log"; }

// No file is opened yet; the first entry does that.
TDebugger::TDebugger(std::string logFolder, bool enabled) : folder_(std::move(logFolder)), enabled_(enabled) {
    MakePrivateFolder(folder_);
}

TDebugger::~TDebugger() {
    if (fd_ >= 0) ::close(fd_);
}

// Relaxed order is enough because no other data is published through the flag.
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

void TDebugger::WriteWarning(const std::string& msg, const std::string& data, int /*level*/) {
    write("WARN", msg, data);
}

// The time is read once, so the stamp and the file name agree even at midnight. It is read before
// the lock, so lines of competing threads may land slightly out of time order.
void TDebugger::write(std::string_view level, std::string_view msg, std::string_view data) {
    const TDateTime at = now();
    std::string line = formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", at);
    // Several programs (the start program, the host, a second host) write the same day's file.
    line += " " + std::to_string(::getpid());
    line += " [";
    line += level;
    line += "] ";
    line += maskSecrets(hideSqlStatements(msg));
    if (!data.empty()) {
        line += " | ";
        line += maskSecrets(hideSqlStatements(data));
    }
    line += '\n';
    // The first ten characters of the stamp are the date, such as "2024-03-05".
    const std::string date = line.substr(0, 10);

    std::lock_guard<std::mutex> fileGuard(fileMutex_);
    // A new day or an earlier failed opening leads here, so a failure is retried with the next
    // entry. The folder is made again in case it was removed meanwhile.
    if (fd_ < 0 || date != fileDate_) {
        if (fd_ >= 0) ::close(fd_);
        MakePrivateFolder(folder_);
        const std::string path = (std::filesystem::path(folder_) / logFileName(date)).string();
        // With O_APPEND the system places each write at the current end of the file, so programs
        // sharing it do not overwrite each other.
        fd_ = OpenPrivateFile(path, O_APPEND);
        fileDate_ = fd_ >= 0 ? date : std::string();
    }
    if (fd_ >= 0) writeAll(fd_, line);
}

}  // namespace qwt::tollhouse
