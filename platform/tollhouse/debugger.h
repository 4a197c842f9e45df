#pragma once
// The logger every library writes through: one dated file per day under the program's log folder,
// secrets masked by the kernel's one list and SQL statements left out (kernel/rtl/logmask.h).
// A line: "yyyy-mm-dd hh:nn:ss.zzz <process id> [LEVEL] message | data"; the levels are TRACE and
// INFO (only when enabled), WARN (what the user was refused) and ERROR (real failures).
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::tollhouse {

class TDebugger final : public ComObject<IDebugger> {
public:
    // logFolder is created when missing; enabled is the initial state of information and traces.
    TDebugger(std::string logFolder, bool enabled);
    ~TDebugger() override;

    bool IsEnabled() override;
    void WriteSeparator() override;
    void EnterTrace(const std::string& name, const std::string& data) override;
    void LeaveTrace(const std::string& name, const std::string& data) override;
    void WriteInfo(const std::string& msg, const std::string& data, int level) override;
    void WriteError(const std::string& msg, const std::string& data, int level) override;
    void WriteErrorW(const std::string& msg, const std::string& data, int level) override;
    void WriteWarning(const std::string& msg, const std::string& data, int level) override;
    void SetEnabled(bool enabled) override;
    void GetLogFolder(std::string& out) override;

private:
    void write(std::string_view level, std::string_view msg, std::string_view data);

    const std::string folder_;
    std::atomic<bool> enabled_;
    std::mutex fileMutex_;  // guards the open file and its date
    std::string fileDate_;  // "YYYY-MM-DD" of the open file
    int fd_ = -1;           // owned; appended to, one write per line
};

// The initial enabled state: the environment variable QWT_LOG_ENABLED when set ("1" is on), else
// "Enabled=1" in the settings file iniPath; off when neither says so.
bool initialLogEnabled(const std::string& iniPath);
bool readEnabledFromIni(const std::string& iniPath);

// Name of the log file of a day: "tollhouse_YYYY-MM-DD.log".
std::string logFileName(std::string_view date);

}  // namespace qwt::tollhouse
