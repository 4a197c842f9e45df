#pragma once
// What the start program asks of the machine and of its windows. Platform() answers from the
// system (real clocks, processes, no windows); the program entry adds its windows, and tests
// give a fake clock, scripted answers and a temporary program folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/win/sync.h"
#include "platform/win/processes.h"

namespace qwt::launcher {

struct LaunchEnv {
    // The launcher's own folder, ending with "/"; every relative path is taken in it.
    std::string programFolder;

    // Clocks and the message pump.
    std::function<std::int64_t()> tickMs;  // monotonic milliseconds
    std::function<void(int ms)> sleepMs;
    std::function<void()> pump;            // runs the pending window messages once
    std::function<TDateTime()> now;        // local date and time

    // The launcher's windows. Without them (no display, tests) a box answers 3 (closed), the
    // region dialog answers "not OK" and the wait hint shows nothing.
    // Message box of kind 0..5; answers 1, 2 or 3.
    std::function<int(int kind, const std::string& text, const std::string& details)> showMsg;
    std::function<void(const std::string& text)> showWaitHint;
    std::function<void()> closeWaitHint;
    // The region dialog, given what is known ("" / "0" when not); true on OK with the choice.
    std::function<bool(std::string& areaCode, std::string& editionCode)> askRegion;

    // Processes. runCapture runs a program (argument list, no shell) hidden and returns all it
    // wrote to its output and errors, waiting at most 60 s and leaving it running after that.
    std::function<std::string(const std::vector<std::string>& argv)> runCapture;
    std::function<std::vector<win::ProcessEntry>()> processes;

    // Starting and waiting (argument lists, no shell). startProcess answers a process id (<= 0:
    // not started); waitProcess waits at most timeoutMs for it: 1 ended with exitCode, 0 still
    // running, -1 no such process. startDetached starts a program that outlives the launcher.
    std::function<int(const std::vector<std::string>& argv, const std::string& workingFolder)> startProcess;
    std::function<int(int pid, int timeoutMs, int& exitCode)> waitProcess;
    std::function<bool(const std::vector<std::string>& argv)> startDetached;
    // Waits at most timeoutMs for the named event; true when it was set.
    std::function<bool(win::NamedEvent& event, int timeoutMs)> waitEvent;

    static LaunchEnv Platform(std::string programFolder);
};

}  // namespace qwt::launcher
