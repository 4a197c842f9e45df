#include "testing/support/logs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kernel/rendezvous.h"

namespace qwt::testsupport {

namespace {
std::map<std::string, std::uintmax_t>& logStarts() {
    static std::map<std::string, std::uintmax_t> starts;
    return starts;
}
std::string logFolder() {
    ComPtr<IDebugger> debugger = GetDebugger();
    std::string folder;
    if (debugger) debugger->GetLogFolder(folder);
    return folder;
}
}  // namespace

void MarkLogStart() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder(), ec))
        if (entry.is_regular_file(ec)) logStarts()[entry.path().string()] = entry.file_size(ec);
}

std::string logText() {
    // Every entry begins "yyyy-mm-dd hh:nn:ss.zzz <pid> [": the test processes that run at the
    // same time write the same files, and a case must not read another's errors as its own.
    const std::string own = " " + std::to_string(::getpid()) + " [";
    auto header = [](const std::string& line) {
        return line.size() > 25 && line[4] == '-' && line[7] == '-' && line[10] == ' ' && line[13] == ':' &&
               line[19] == '.' && line[23] == ' ';
    };
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder(), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        auto start = logStarts().find(entry.path().string());
        if (start != logStarts().end()) in.seekg(static_cast<std::streamoff>(start->second));
        bool mine = false;  // a line that begins no entry belongs to the entry above it
        for (std::string line; std::getline(in, line);) {
            if (header(line)) mine = line.compare(23, own.size(), own) == 0;
            if (mine) all += line + '\n';
        }
    }
    return all;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace qwt::testsupport
