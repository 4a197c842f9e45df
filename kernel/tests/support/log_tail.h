#pragma once
// The lines this test process writes to the day's log of the service factory's logger from the
// moment of construction on: other test processes write the same file, and each line names its
// process. Information and traces are switched on while it lives.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"

namespace qwt::test {

class LogTail {
public:
    LogTail() {
        if (auto factory = GetServiceFactory()) factory->GetDebugger(debugger_);
        if (!debugger_) return;
        wasEnabled_ = debugger_->IsEnabled();
        debugger_->SetEnabled(true);
        std::string folder;
        debugger_->GetLogFolder(folder);
        file_ = std::filesystem::path(folder) / ("tollhouse_" + formatDateTime("yyyy-mm-dd", now()) + ".log");
        std::error_code ec;
        start_ = std::filesystem::exists(file_, ec) ? std::filesystem::file_size(file_, ec) : 0;
    }
    ~LogTail() {
        if (debugger_) debugger_->SetEnabled(wasEnabled_);
    }
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    bool ok() const { return static_cast<bool>(debugger_); }
    std::vector<std::string> lines() const { return linesWith(""); }
    std::vector<std::string> linesWith(const std::string& text) const {
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        const std::string mine = " " + std::to_string(::getpid()) + " [";
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.find(mine) != std::string::npos && line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
    // All lines, one a line, for a failure message.
    std::string text() const {
        std::string s;
        for (const auto& line : lines()) s += line + "\n";
        return s;
    }

private:
    ComPtr<IDebugger> debugger_;
    bool wasEnabled_ = false;
    std::filesystem::path file_;
    std::uintmax_t start_ = 0;
};

}  // namespace qwt::test
