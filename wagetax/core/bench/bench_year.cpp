// The months after January. February of many payees calculated from the local source (January's
// results kept here, January marked declared) against January's own month in the same sample:
// February's run downloads the earlier months' amounts and saves them before it calculates, and
// should cost no more than half as much again as January. Then a year: twelve months declared one
// after another through the calculation step, the declaration manager and the tax-server stand-in,
// each month calculated online (the stand-in answers the earlier months), every payee's figures
// checked against the cumulative withholding computed here, and the last month's calculation
// against the second's (the cost must not grow with the months kept).
//
// Usage: bench_year [--samples N] [--february PAYEES] [--online-february PAYEES] [--year PAYEES]
//        (default 3 samples of February at 100000 from the local source, no online February, a
//        year of 10000; 0 leaves a part out)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "kernel/info/progress.h"
#include "testing/support/env.h"
#include "testing/support/net.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/tests/support/calcenv.h"
#include "wagetax/core/tests/support/yearrun.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::wagetax::test;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;
using Clock = std::chrono::steady_clock;

constexpr int kYear = 2026;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

double processMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Notes when the run's phases start, on the clock and in the process's processor time: the
// earlier months' download ("正在下载累计数据…") and the month's calculation each start the view anew.
// Within them it notes the steps the view is told of: the download's two outer phases (the answer
// fetched and read, then saved) and the calculation's texts, of which "正在计算工资薪金所得税款"
// ends the month's set-up reads (the payees' states, the waiting payees, the earlier months).
class PhaseStarts : public TDefaultProgressView {
public:
    struct Phase {
        std::string text;
        Clock::time_point at;
        double cpuMs;
    };
    std::vector<Phase> starts;
    std::vector<Phase> marks;  // every start, outer phase ("#phase") and text, in order
    void Start(const std::string& text, std::int32_t, const std::string&) override {
        starts.push_back({text, Clock::now(), processMs()});
        marks.push_back(starts.back());
    }
    void ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) override {
        Start(text, max, caption);
    }
    void BeginPhase(std::int32_t, std::int32_t) override {
        if (depth_++ == 0) marks.push_back({"#phase", Clock::now(), processMs()});
    }
    void EndPhase() override {
        if (depth_ > 0) --depth_;
    }
    void SetText(const std::string& text) override { marks.push_back({text, Clock::now(), processMs()}); }
    // From the first start of a text beginning with `prefix` to the next start (or the end, at
    // `end` and `endCpuMs`): wall and processor milliseconds.
    std::pair<double, double> phaseMs(const std::string& prefix, Clock::time_point end, double endCpuMs) const {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (starts[i].text.rfind(prefix, 0) != 0) continue;
            const bool last = i + 1 == starts.size();
            return {msSince(starts[i].at, last ? end : starts[i + 1].at),
                    (last ? endCpuMs : starts[i + 1].cpuMs) - starts[i].cpuMs};
        }
        return {0, 0};
    }
    // The first mark at or after `from` whose text begins with `prefix`; marks.size() when none.
    std::size_t find(const std::string& prefix, std::size_t from = 0) const {
        for (std::size_t i = from; i < marks.size(); ++i)
            if (marks[i].text.rfind(prefix, 0) == 0) return i;
        return marks.size();
    }
    // Processor milliseconds from mark `from` to mark `to` (the end at `endCpuMs` when `to` is
    // none); 0 when `from` is none.
    double cpuBetween(std::size_t from, std::size_t to, double endCpuMs) const {
        if (from >= marks.size()) return 0;
        return (to < marks.size() ? marks[to].cpuMs : endCpuMs) - marks[from].cpuMs;
    }

private:
    int depth_ = 0;
};

// The stand-in emptied, and the cloud channel pointed at it (it is when first initialised).
void startStandIn() {
    TestNet::get().reset();
    if (!TestNet::get().cloud()) fail("the cloud channel did not start");
}

struct Timed {
    double ms = 0, cpuMs = 0, downloadMs = 0, downloadCpuMs = 0;
    // The steps' processor time: the answer fetched and read (the month's wage rows are read on a
    // thread of their own meanwhile), its save, the month's set-up reads, the month itself (its
    // run and save).
    double fetchCpuMs = 0, saveCpuMs = 0, setupCpuMs = 0, monthCpuMs = 0;
};

Timed calculate(YearRun& run, const std::string& month) {
    auto view = makeCom<PhaseStarts>();
    const double cpu = processMs();
    const auto start = Clock::now();
    const std::string failed = run.calculate(month, view.get());
    const auto end = Clock::now();
    const double endCpu = processMs();
    if (!failed.empty()) fail(month + "：" + failed);
    Timed t;
    t.ms = msSince(start, end);
    t.cpuMs = endCpu - cpu;
    std::tie(t.downloadMs, t.downloadCpuMs) = view->phaseMs("正在下载累计数据", end, endCpu);
    const std::size_t download = view->find("正在下载累计数据");
    const std::size_t save = view->find("#phase", view->find("#phase", download + 1) + 1);
    const std::size_t calc = view->find("正在计算税款", download < view->marks.size() ? download + 1 : 0);
    const std::size_t own = view->find("正在计算工资薪金所得税款", calc);
    t.fetchCpuMs = view->cpuBetween(download, save, endCpu);
    t.saveCpuMs = view->cpuBetween(save, calc, endCpu);
    t.setupCpuMs = view->cpuBetween(calc, own, endCpu);
    t.monthCpuMs = view->cpuBetween(own, view->marks.size(), endCpu);
    return t;
}

void checkMonth(const YearRun& run, const std::string& month, int months) {
    const auto wrong = run.check(month, months);
    if (wrong.empty()) return;
    std::string text;
    for (const auto& w : wrong) text += "\n  " + w;
    fail(month + " 的结果与独立计算不符：" + text);
}

// January, then February of the same payees, on fresh tables; February's earlier months from the
// local source, or online from what the stand-in accepted of January.
void february(int n, int samples, bool online) {
    const char* how = online ? "online" : "local";
    std::printf("== February after January, %d payees, earlier months %s, %d samples ==\n", n,
                online ? "from the stand-in (ND001)" : "from the local results", samples);
    std::vector<double> jan, feb, ratios;
    for (int k = 0; k < samples; ++k) {
        CalcEnv env;
        if (online) startStandIn();
        TaxBaseSourceScope source(online ? TTaxBaseSource::tbsOnline : TTaxBaseSource::tbsLocal);
        YearRun run(env, YearPayees(n));
        const std::string m1 = YearMonth(kYear, 1), m2 = YearMonth(kYear, 2);
        run.writeWages(m1, 1);
        const Timed a = calculate(run, m1);
        checkMonth(run, m1, 1);
        double declareMs = 0;
        if (online) {
            const auto start = Clock::now();
            const std::string failed = run.declare(m1);
            if (!failed.empty()) fail(m1 + "：" + failed);
            declareMs = msSince(start);
        } else {
            run.markDeclared(m1);
        }
        run.writeWages(m2, 2);
        const Timed b = calculate(run, m2);
        checkMonth(run, m2, 2);
        std::printf("  sample %d: January %.1f ms (processor %.1f ms), February %.1f ms (processor %.1f ms; its "
                    "earlier months' download and save %.1f ms), ratio %.2f x (processor time %.2f x)%s\n",
                    k + 1, a.ms, a.cpuMs, b.ms, b.cpuMs, b.downloadMs, b.ms / a.ms, b.cpuMs / a.cpuMs,
                    online ? (" ; January declared in " + std::to_string(static_cast<long>(declareMs)) + " ms").c_str()
                           : "");
        // Where February's extra goes: each step's processor time beside January's.
        std::printf("    processor time by step: January's set-up reads %.1f ms, its month %.1f ms; February's answer "
                    "fetched and read %.1f ms, its save %.1f ms, its set-up reads %.1f ms, its month %.1f ms\n",
                    a.setupCpuMs, a.monthCpuMs, b.fetchCpuMs, b.saveCpuMs, b.setupCpuMs, b.monthCpuMs);
        std::fflush(stdout);
        jan.push_back(a.ms);
        feb.push_back(b.ms);
        ratios.push_back(b.ms / a.ms);
    }
    const double ratio = median(feb) / median(jan);
    std::printf("  February / January (medians): %.2f x (aim: within 1.5 x)\n", ratio);
    std::printf("RESULT year_january_ms_%s_%d %.1f ms\n", how, n, median(jan));
    std::printf("RESULT year_february_ms_%s_%d %.1f ms\n", how, n, median(feb));
    std::printf("RESULT year_february_ratio_%s_%d %.2f x\n", how, n, ratio);
    std::printf("RESULT year_february_ratio_highest_sample_%s_%d %.2f x\n", how, n,
                *std::max_element(ratios.begin(), ratios.end()));
}

// Twelve months, each calculated online and declared to the stand-in before the next.
void year(int n) {
    std::printf("== a year of %d payees declared month by month, calculated online ==\n", n);
    CalcEnv env;
    startStandIn();
    TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
    YearRun run(env, YearPayees(n));
    std::vector<double> calc(13), cpu(13), declare(13), downloadCpu(13), declareCpu(13);
    std::vector<Timed> steps(13);
    for (int m = 1; m <= 12; ++m) {
        const std::string month = YearMonth(kYear, m);
        run.writeWages(month, m);
        const Timed t = calculate(run, month);
        checkMonth(run, month, m);
        const double startCpu = processMs();
        const auto start = Clock::now();
        const std::string failed = run.declare(month);
        if (!failed.empty()) fail(month + "：" + failed);
        declare[m] = msSince(start);
        declareCpu[m] = processMs() - startCpu;
        calc[m] = t.ms;
        cpu[m] = t.cpuMs;
        downloadCpu[m] = t.downloadCpuMs;
        steps[m] = t;
        std::printf("  %s: calculated in %.1f ms (processor %.1f ms; earlier months' download and save %.1f ms, "
                    "processor %.1f ms), every payee as computed independently; declared in %.1f ms\n",
                    month.c_str(), t.ms, t.cpuMs, t.downloadMs, t.downloadCpuMs, declare[m]);
        std::printf("    processor time by step: answer fetched and read %.1f ms, its save %.1f ms, the month's set-up "
                    "reads %.1f ms, the month %.1f ms; the declaration %.1f ms\n",
                    t.fetchCpuMs, t.saveCpuMs, t.setupCpuMs, t.monthCpuMs, declareCpu[m]);
        std::fflush(stdout);
        std::printf("RESULT year_month_%02d_calc_ms_%d %.1f ms\n", m, n, t.ms);
    }
    const double ratio = calc[12] / calc[2];
    std::printf("  December / February: %.2f x (aim: no more than 1 x; the twelfth month within 1.1 x the second)\n",
                ratio);
    std::printf("RESULT year_december_vs_february_ratio_%d %.2f x\n", n, ratio);
    // The client's own share: what the wall time adds beyond it is the wait on the stand-in.
    std::printf("RESULT year_december_vs_february_cpu_ratio_%d %.2f x\n", n, cpu[12] / cpu[2]);
    // Of it, the earlier months' download and save, which reads and writes tables holding every month.
    std::printf("RESULT year_december_vs_february_download_cpu_ratio_%d %.2f x\n", n,
                downloadCpu[2] > 0 ? downloadCpu[12] / downloadCpu[2] : 0.0);
    // Each step's own, to tell which of them grows with the months kept.
    auto stepRatio = [&](const char* name, double Timed::*field) {
        const double feb = steps[2].*field;
        std::printf("RESULT year_december_vs_february_%s_cpu_ratio_%d %.2f x\n", name, n,
                    feb > 0 ? steps[12].*field / feb : 0.0);
    };
    stepRatio("fetch", &Timed::fetchCpuMs);
    stepRatio("save", &Timed::saveCpuMs);
    stepRatio("setup", &Timed::setupCpuMs);
    stepRatio("month", &Timed::monthCpuMs);
    std::printf("RESULT year_december_vs_february_declaration_cpu_ratio_%d %.2f x\n", n,
                declareCpu[2] > 0 ? declareCpu[12] / declareCpu[2] : 0.0);
}

int count(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!end || *end || n < 0) throw std::invalid_argument(text);
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 3, local = 100000, online = 0, yearPayees = 10000;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc) throw std::invalid_argument(arg);
            if (arg == "--samples") samples = std::max(1, count(argv[++i]));
            else if (arg == "--february") local = count(argv[++i]);
            else if (arg == "--online-february") online = count(argv[++i]);
            else if (arg == "--year") yearPayees = count(argv[++i]);
            else throw std::invalid_argument(arg);
        }
    } catch (const std::exception&) {
        std::fprintf(stderr,
                     "usage: %s [--samples N] [--february PAYEES] [--online-february PAYEES] [--year PAYEES]\n",
                     argv[0]);
        return 2;
    }
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    try {
        env.resetDefaults();
        qwt::testsupport::EnsureParameterRules();
        if (local > 0) february(local, samples, false);
        if (online > 0 || yearPayees > 0) {
            if (!TestNet::get().ok()) fail("the stand-in did not start: " + TestNet::get().error());
        }
        if (online > 0) february(online, samples, true);
        if (yearPayees > 0) year(yearPayees);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_year FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
