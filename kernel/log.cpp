/*
 * Every call fetches the logger anew from the service factory and holds it just for that call, so
 * nothing is cached here and a message sent while the factory or its logger is absent is dropped.
 */
#include "kernel/log.h"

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
}  // namespace

bool IsLogEnabled() {
    auto d = debuggerOrNone();
    return d && d->IsEnabled();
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
    // The leading bracket picks the writer: "[scope]reason", the form RunRefusable builds, goes to
    // WriteErrorW, while an empty text or one without the bracket goes to WriteError.
    if (!msg.empty() && msg[0] == '[')
        d->WriteErrorW(msg, data, level);
    else
        d->WriteError(msg, data, level);
}

}  // namespace qwt
