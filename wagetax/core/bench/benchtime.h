#pragma once
// The clocks and the median the withholding benchmarks share: wall and processor milliseconds of
// one step, and the median of a step's samples.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's processor time (user and system), which a busy machine disturbs less than the
// wall clock: its ratios are printed beside the wall-clock ones.
inline double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The process's page faults that took no disk read: each is a page of memory touched for the
// first time, which costs far more than the allocation that asked for it on some virtual machines.
inline double minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Wall and processor milliseconds of one step, and its fresh pages.
struct Timing {
    double wall = 0, cpu = 0, faults = 0;
};

template <class F>
Timing timed(F&& step) {
    const auto start = Clock::now();
    const double cpu = cpuMs();
    const double faults = minorFaults();
    step();
    return {msSince(start), cpuMs() - cpu, minorFaults() - faults};
}

// The two steps of sample `s`: the first one first in even samples and last in odd ones, so that a
// slow spell of the machine weighs on both.
template <class First, class Second>
void Alternate(int s, First&& first, Second&& second) {
    if (s % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// The message of a manager's last failure, read through its getter (GetErrorInfo or GetLastError,
// as the family names it).
template <class Manager, class Getter>
std::string ManagerError(Manager* manager, Getter getter) {
    ComPtr<IErrorInfo> error;
    (manager->*getter)(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "[--samples N] [rows]": false, with the usage printed, for a count below 1.
inline bool ParseBenchArgs(int argc, char** argv, int& samples, int& rows) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc) samples = std::atoi(argv[++i]);
        else rows = std::atoi(argv[i]);
        if (samples < 1 || rows < 1) {
            std::fprintf(stderr, "usage: %s [--samples N] [rows]\n", argv[0]);
            return false;
        }
    }
    return true;
}

}  // namespace qwt::bench
