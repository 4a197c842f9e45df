#pragma once
// The scripted UI double as the process's "Default" UI service, for tests that check what the
// views tell the user. The factory keeps the double for the life of the process.
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"

namespace qwt::test {

inline host::TScriptedUIService& ScriptedUI() {
    static host::TScriptedUIService* u = [] {
        auto& h = TestHost::start();
        auto s = makeCom<host::TScriptedUIService>();
        h.factory()->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(s.get()));
        return s.detach();
    }();
    return *u;
}

}  // namespace qwt::test
