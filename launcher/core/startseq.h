#pragma once
// The start program's sequence: one instance, the companion service, the region and edition, the
// date, then the portal host with its fallbacks and the wait for its started event.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/win/sync.h"
#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// Starts a program (argument list, in its own folder) and waits for its end, pumping the window
// messages every 100 ms. Answers its exit code, or -3 missing (or failing the trust check), -1 not
// started, -4 still running once timeoutMs have passed (it is left running), -2 any other failure;
// errorText says which.
int RunAndWait(const LaunchEnv& env, const std::string& programPath, std::string& errorText, int timeoutMs,
               const std::vector<std::string>& arguments = {});

// Calls the online-update entry "PelkSjOnline" of the program folder's trusted control library;
// a missing library or entry does nothing. The library stays loaded.
void CallOnlineUpdate(const std::string& programFolder);

// The background update call: running from construction until the call has returned. The thread
// is never joined; the process may end over it.
class TExecUpdate {
public:
    explicit TExecUpdate(std::function<void()> call);
    bool running() const { return state_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> state_;
};

class StartSequence {
public:
    // passThrough: the launcher's first argument, handed on to the host inside its parameters.
    StartSequence(LaunchEnv env, std::string passThrough);

    // The whole start; answers the process exit code.
    int Run();

    // Region, edition (with the hall tool) and the date; false ends the launcher.
    bool CheckRegionEditionAndDate();
    // The host programs in turn: "TessaryQWT" when the service runs, else (or when it did not
    // start) "TessaryQWT2", and when that did not start "Tessarynew" without waiting.
    void StartHostChain(bool serviceRunning);
    // Starts the host program of that file name (in the program folder) with the code "M9".
    void StartHost(const std::string& programFileName);
    // Waits up to 30 s for the started event of the latest StartHost; a time-out is recorded in
    // "AppModules/RAZERO/Logs/TessaryQWT_RunERR.ini" when that folder exists.
    bool WaitForHostStarted();
    void StartUpdateThread(std::function<void()> call);
    // Waits until the update thread has finished or 60 s have passed.
    void WaitForUpdateThread();

private:
    void log(const std::string& text) const;
    void recordRunError() const;

    LaunchEnv env_;
    std::string passThrough_;
    std::unique_ptr<win::NamedEvent> startedEvent_;
    std::unique_ptr<TExecUpdate> update_;
};

}  // namespace qwt::launcher
