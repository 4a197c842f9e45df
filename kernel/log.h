#pragma once
// The logging helpers every library writes through, to the logger of the service factory.
// Information and traces only when the logger is enabled; warnings and errors always. Logging
// never raises. As a supporter reads the log:
// - LogInfo / TraceScope: routine events (a module loaded, a request sent and answered, a repair
//   that found nothing to repair);
// - LogWarning: what the user was refused or warned of (the message they saw, a refusal of the
//   tax servers);
// - LogError: a real failure (a statement or a file that failed, a broken answer): the operation
//   and the database's or the system's error, never the SQL statement (the logger leaves
//   statements out) nor values.
#include <string>
#include <string_view>
#include <utility>

#include "kernel/rtl/format.h"

namespace qwt {

bool IsLogEnabled();
void LogInfo(const std::string& msg, const std::string& data = {}, int level = 0);
void LogSeparator();
void TraceEnter(const std::string& name, const std::string& data = {});
void TraceExit(const std::string& name, const std::string& data = {});
void LogWarning(const std::string& msg, const std::string& data = {}, int level = 0);
void LogError(const std::string& msg, const std::string& data = {}, int level = 0);

template <class... A>
void LogInfoFmt(std::string_view fmt, const A&... args) {
    if (IsLogEnabled()) LogInfo(Format(fmt, args...));
}
template <class... A>
void LogWarningFmt(std::string_view fmt, const A&... args) {
    LogWarning(Format(fmt, args...));
}
template <class... A>
void LogErrorFmt(std::string_view fmt, const A&... args) {
    LogError(Format(fmt, args...));
}

// Traces entry on construction and exit on destruction.
class TraceScope {
public:
    // The name is made only when the logger traces: a scope inside a loop over many rows then
    // costs one look at the logger, not a text made and freed.
    explicit TraceScope(const char* name) : entered_(IsLogEnabled()) {
        if (!entered_) return;
        name_ = name;
        TraceEnter(name_);
    }
    explicit TraceScope(std::string name) : entered_(IsLogEnabled()) {
        if (!entered_) return;
        name_ = std::move(name);
        TraceEnter(name_);
    }
    // "<owner>.<operation>", for the steps a loop runs once a row.
    TraceScope(const char* owner, const char* operation) : entered_(IsLogEnabled()) {
        if (!entered_) return;
        name_.append(owner).append(".").append(operation);
        TraceEnter(name_);
    }
    ~TraceScope() {
        if (entered_) TraceExit(name_);
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string name_;
    bool entered_ = false;
};

}  // namespace qwt
