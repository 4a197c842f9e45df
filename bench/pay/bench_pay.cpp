// The payment list of 10,000 returns: their arrears downloaded from the tax servers' stand-in (one
// request for every serial), then paid by agreement deduction, through the shipped payment core
// with the returns of an income family kept in memory; against the floor of inserting the very
// rows the download and the deduction left in the payment tables straight into the engine. The
// stand-in answers on this machine, so the exchange's own cost is part of the step measured.
//
// Usage: bench_pay [--samples N] [returns]   (default 3 samples of 10000)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/month/monthbench.h"
#include "kernel/getters.h"
#include "pay/core/access.h"
#include "pay/core/tests/payenv.h"

namespace {

using namespace qwt;
using namespace qwt::bench;
using namespace qwt::pay;
using namespace qwt::pay::test;

struct PayRun {
    ComPtr<TTaxPayK7Manager> manager;
    ComPtr<TFakeFamily> family;
    ComPtr<ITaxPayK7XYItem> agreement;
    std::vector<double> downloadMs, deductionMs, standInMs, stepMs;
    std::vector<int> requests;
};

// The processor time the stand-in's process has used so far, in milliseconds (its own user and
// system time, from /proc): what it spends answering is the exchange's share of the step that the
// floor, which writes the rows straight into the engine, does not pay.
double standInCpuMs() {
    const int pid = TestNet::get().standIn().pid();
    if (pid <= 0) return 0;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // Fields after the command's closing parenthesis: state is the third, utime the 14th, stime the 15th.
    const char* p = std::strrchr(buf, ')');
    if (!p || n == 0) return 0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The requests of the payment services (NM001 to NM020) the stand-in has received so far.
int standInPosts() {
    int total = 0;
    char code[8];
    for (int n = 1; n <= 20; ++n) {
        std::snprintf(code, sizeof code, "NM%03d", n);
        total += std::max(0, TestNet::get().postCount(code));
    }
    return total;
}

std::string managerError(TTaxPayK7Manager* manager) {
    std::string text;
    manager->error()->GetErrorMsg(text);
    return text;
}

ComPtr<ITaxPayK7PCQueryCondition> january(TTaxPayK7Manager* manager) {
    ComPtr<ITaxPayK7PCQueryCondition> c;
    manager->CreatePCQueryCondition(c);
    c->ClearCondition();
    c->SetSDYF_Q("201901");
    c->SetSDYF_Z("201901");
    return c;
}

// The stand-in and the payment tables as new, `returns` declared returns of the withholding family
// left to pay (each with its serial and tax kept by the stand-in), and the agent's agreement.
void prepare(PayRun& run, int returns) {
    TestNet::get().reset();
    ResetPayment();
    if (!TestNet::get().cloud()) monthFail("the cloud channel did not start");
    run.family = makeCom<TFakeFamily>();
    InstallFamily(PayFamilySB0701, run.family.get());
    run.manager = NewK7Manager();
    for (int i = 1; i <= returns; ++i) {
        const std::string sbxh = std::to_string(30000000 + i);
        run.family->records.push_back(
            Declared("SB0701", "SB0701_KJ0012_20190215" + std::to_string(100000000 + i) + "_0_01", "201901", sbxh));
        const nlohmann::json declared{{"djxh", TestNet::Djxh},      {"ybtse", std::to_string(10 + i % 977) + ".25"},
                                      {"sdyf", "201901"},         {"skssqq", "2019-01-01"},
                                      {"skssqz", "2019-01-31"}};
        if (!TestNet::get().putState("pay.decl." + sbxh, declared)) monthFail("the stand-in refused a declaration");
    }
    ComPtr<ITaxPayK7XYItems> agreements;
    if (run.manager->DownLoadXY(agreements, nullptr) != 0) monthFail("agreements: " + managerError(run.manager.get()));
    agreements->GetItem(0, run.agreement);
    if (!run.agreement || !run.agreement->GetSFYX()) monthFail("no valid agreement");
}

MonthFamily payList(int returns) {
    if (!TestNet::get().ok()) monthFail("the stand-in did not start: " + TestNet::get().error());
    // The JSON channel's manager is started by the shell in the program; here by hand.
    ComPtr<INetManager> json;
    TestEnv::get().globalVars()->GetGlobalNetManagerJson(json);
    if (!json || json->Init() != 0) monthFail("the JSON channel did not start");
    auto run = std::make_shared<PayRun>();
    MonthFamily family;
    family.key = "pay_list";
    family.what = "download and deduction";
    family.unit = "returns";
    family.table = "JKZB";
    family.alsoWritten = {"JKMX"};
    family.clear = [run, returns](IDBMechanism*) { prepare(*run, returns); };
    family.month = [run](int count) {
        ComPtr<ITaxPayK7PCItems> batches;
        const double standInBefore = standInCpuMs();
        const int postsBefore = standInPosts();
        const auto start = Clock::now();
        if (run->manager->DownLoadMX(batches, january(run->manager.get()).get(), nullptr) != 0)
            monthFail("arrears: " + managerError(run->manager.get()));
        if (batches->GetCount() != count)
            monthFail("arrears of " + std::to_string(batches->GetCount()) + " returns, not " + std::to_string(count));
        run->downloadMs.push_back(msSince(start));
        const auto paying = Clock::now();
        if (run->manager->PayTax_YB(run->agreement.get(), batches, nullptr) != 0)
            monthFail("deduction: " + managerError(run->manager.get()));
        run->deductionMs.push_back(msSince(paying));
        run->stepMs.push_back(msSince(start));
        run->standInMs.push_back(standInCpuMs() - standInBefore);
        run->requests.push_back(standInPosts() - postsBefore);
    };
    family.report = [run] {
        std::printf("of the step (median): arrears download %.1f ms, deduction %.1f ms\n", median(run->downloadMs),
                    median(run->deductionMs));
        std::printf("RESULT pay_arrears_download_ms %.1f ms\n", median(run->downloadMs));
        std::printf("RESULT pay_deduction_ms %.1f ms\n", median(run->deductionMs));
        // The exchange with the stand-in, named: its requests and the stand-in's own processor time
        // within the step (the rest of the exchange, the client's side of it, is in this process).
        const double standIn = median(run->standInMs), step = median(run->stepMs);
        std::printf("the exchange: %d payment-service requests (NM...) a step; the stand-in's own processor time %.1f ms of the "
                    "step's %.1f ms (%.0f %%)\n",
                    run->requests.empty() ? 0 : run->requests.back(), standIn, step, step > 0 ? 100.0 * standIn / step : 0.0);
        std::printf("RESULT pay_standin_cpu_ms %.1f ms\n", standIn);
    };
    return family;
}

}  // namespace

int main(int argc, char** argv) { return RunMonthBench(argc, argv, 10000, payList); }
