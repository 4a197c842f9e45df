/*
 * Each writing helper fetches the logger from the service factory anew and drops the message when
 * there is none. Only IsLogEnabled consults the answer LogSettingHold keeps per thread; the
 * writers ask the logger itself, even during a hold.
 */
#include "kernel/log.h"
#include "kernel/loghold.h"

#include "kernel/rendezvous.h"

namespace qwt {

namespace {
// The logger when the factory can be reached; logging never raises.
ComPtr<IDebugger> debuggerOrNone() {
    auto f = GetServiceFactory();
    ComPtr<IDebugger> d;
    if (f) f->GetDebugger(d);
    return d;
}
bool liveLogEnabled() {
    auto d = debuggerOrNone();
    return d && d->IsEnabled();
}

// The answer of the thread's outermost LogSettingHold, while one lives.
thread_local bool t_held = false;
// Read only while t_held is true; a stale value stays here afterwards.
thread_local bool t_heldEnabled = false;
}  // namespace

bool IsLogEnabled() { return t_held ? t_heldEnabled : liveLogEnabled(); }

LogSettingHold::LogSettingHold() : outer_(t_held) {
    if (outer_) return;
    // Asked before t_held is set, so an exception here leaves no hold behind, as the destructor
    // would not run.
    t_heldEnabled = liveLogEnabled();
    t_held = true;
}

LogSettingHold::~LogSettingHold() {
    // With B nested in A, B's outer_ is true and the flag stays for A to clear.
    if (!outer_) t_held = false;
}

void LogInfo(const std::string& msg, const std::string& data, int level) {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->WriteInfo(msg, data, level);
}

void LogSeparator() {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->WriteSeparator();
}

void TraceEnter(const std::string& name, const std::string& data) {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->EnterTrace(name, data);
}

void TraceExit(const std::string& name, const std::string& data) {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->LeaveTrace(name, data);
}

void LogWarning(const std::string& msg, const std::string& data, int level) {
    if (auto d = debuggerOrNone()) d->WriteWarning(msg, data, level);
}

void LogError(const std::string& msg, const std::string& data, int level) {
    auto d = debuggerOrNone();
    if (!d) return;
    // RunRefusable's "[scope]reason" texts take this branch.
    if (!msg.empty() && msg[0] == '[')
        d->WriteErrorW(msg, data, level);
    else
        d->WriteError(msg, data, level);
}

}  // namespace qwt
