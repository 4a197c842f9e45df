// The payment list of 10,000 returns: their arrears downloaded from the tax servers' stand-in (one
// request for every serial), then paid by agreement deduction, through the shipped payment core
// with the returns of an income family kept in memory; against the floor of inserting the very
// rows the download and the deduction left in the payment tables straight into the engine. The
// stand-in answers on this machine, so the exchange's own cost is part of the step measured.
// After those samples, the step is timed again against the least a client must send and parse for
// it: the same two requests (the arrears of every serial, NM001, and the deduction of every line
// it answered, NM004) built as plain text and posted over one plain HTTP connection to the same
// stand-in, each answer's bytes read and its list parsed with simdjson, the fastest JSON parser at
// hand (samples alternate which goes first; the stand-in's declarations are unpaid again before
// each).
//
// Usage: bench_pay [--samples N] [returns]   (default 3 samples of 10000)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <httplib.h>
#include <simdjson.h>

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
    int returns = 0;
};

// The agreement's members of the deduction request, with the agreement's property of each.
constexpr std::pair<const char*, const char*> kAgreementFields[] = {
    {"djxh", "DJXH"},         {"skssswjgdm", "SKSSSWJGDM"}, {"sfxyh", "SFXYH"},       {"yhhbdm", "YHHBDM"},
    {"yhyywddm", "YHYYWDDM"}, {"xzqhszdm", "XZQHSZDM"},     {"qsyhhh", "QSYHHH"},     {"khyhhh", "KHYHHH"},
    {"jkzh", "JKZH"},         {"jkzhmc", "JKZHMC"},         {"sfxyztdm", "SFXYZTDM"}, {"sfxyyzxx", "SFXYYZXX"},
    {"sfxyyztgrq", "SFXYYZTGRQ"}, {"pkbz", "PKBZ"}};

// A JSON string of a text (the texts here hold no control characters).
void jsonText(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

std::string_view fieldText(simdjson::ondemand::object& o, const char* name, std::string& scratch) {
    auto v = o.find_field_unordered(name);
    if (v.error()) return {};
    if (v.type().value() == simdjson::ondemand::json_type::string) return v.get_string().value();
    scratch = std::string(simdjson::to_json_string(v).value());
    return scratch;
}

// The least a client sends and parses for the payment list: the arrears of every serial (NM001),
// every line answered read, and their deduction (NM004), every result read; the results paid.
int exchangeFloor(httplib::Client& cli, const PayRun& run, simdjson::ondemand::parser& parser) {
    const httplib::Headers headers{{"token", "good-token"}};
    std::string body = std::string("{\"nsrlxDm\":\"1\",\"nsrdah\":\"") + TestNet::Djxh + "\",\"sbxhs\":[";
    for (int i = 1; i <= run.returns; ++i) {
        if (i > 1) body += ',';
        body += std::to_string(30000000 + i);
    }
    body += "]}";
    auto arrears = cli.Post("/cloud/NM001", headers, body, "application/json");
    if (!arrears || arrears->status != 200) monthFail("the floor's NM001 got no answer");
    std::string lines;
    int count = 0;
    {
        simdjson::padded_string answer(arrears->body);
        auto doc = parser.iterate(answer);
        // The deduction's line members, each with the arrears line's member it is taken from.
        static const std::pair<const char*, const char*> members[] = {
            {"sbxh", "sbxh"}, {"ybtskxh", "ybtskxh"}, {"sjje", "ybtye"}, {"znj", "znj"},
            {"skssswjgDm", "skssswjgDm"}, {"version", "version"}};
        std::string scratch;
        for (auto line : doc["data"].get_array()) {
            auto o = line.get_object().value();
            if (count++) lines += ',';
            char sep = '{';
            for (const auto& [out, in] : members) {
                lines += sep;
                sep = ',';
                jsonText(lines, out);
                lines += ':';
                jsonText(lines, fieldText(o, in, scratch));
            }
            lines += '}';
        }
    }
    if (count != run.returns) monthFail("the floor's NM001 answered " + std::to_string(count) + " lines");
    body = "{\"dljsLx\":\"2\",\"dljsDah\":\"" + std::string(TestNet::Djxh) + "\",\"jyqdDm\":\"13\",\"sfxyInfoDTO\":{";
    bool first = true;
    for (const auto& [member, prop] : kAgreementFields) {
        std::string v;
        run.agreement->GetPropValueByName(prop, v);
        if (!first) body += ',';
        first = false;
        jsonText(body, member);
        body += ':';
        jsonText(body, v);
    }
    body += "},\"mxList\":[{\"requestId\":\"FLOOR\",\"nsrlxDm\":\"1\",\"nsrdah\":\"" + std::string(TestNet::Djxh) +
            "\",\"kpSkDTOs\":[" + lines + "]}]}";
    auto deducted = cli.Post("/cloud/NM004", headers, body, "application/json");
    if (!deducted || deducted->status != 200) monthFail("the floor's NM004 got no answer");
    int paid = 0;
    simdjson::padded_string answer(deducted->body);
    auto doc = parser.iterate(answer);
    for (auto set : doc["data"].get_array())
        for (auto r : set["sfxyKkResultList"].get_array()) {
            auto o = r.get_object().value();
            std::string scratch;
            if (fieldText(o, "code", scratch) == "SUCCESS") ++paid;
        }
    return paid;
}

// The stand-in's declarations unpaid again, in one request.
void unpayAll(httplib::Client& cli, int returns) {
    nlohmann::json state = nlohmann::json::object();
    for (int i = 1; i <= returns; ++i) state["nm002.paid." + std::to_string(30000000 + i)] = "";
    auto res = cli.Post("/_sim/state", state.dump(), "application/json");
    if (!res || res->status != 200) monthFail("the stand-in did not take the unpaid state");
}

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
    run.returns = returns;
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

// The step: the arrears downloaded and paid by agreement deduction through the payment core.
void step(PayRun& run, int count) {
    ComPtr<ITaxPayK7PCItems> batches;
    const double standInBefore = standInCpuMs();
    const int postsBefore = standInPosts();
    const auto start = Clock::now();
    if (run.manager->DownLoadMX(batches, january(run.manager.get()).get(), nullptr) != 0)
        monthFail("arrears: " + managerError(run.manager.get()));
    if (batches->GetCount() != count)
        monthFail("arrears of " + std::to_string(batches->GetCount()) + " returns, not " + std::to_string(count));
    run.downloadMs.push_back(msSince(start));
    const auto paying = Clock::now();
    if (run.manager->PayTax_YB(run.agreement.get(), batches, nullptr) != 0)
        monthFail("deduction: " + managerError(run.manager.get()));
    run.deductionMs.push_back(msSince(paying));
    run.stepMs.push_back(msSince(start));
    run.standInMs.push_back(standInCpuMs() - standInBefore);
    run.requests.push_back(standInPosts() - postsBefore);
}

// The step against the exchange's floor, alternating, each sample on the declarations as new.
void exchangeSamples(PayRun& run, int samples) {
    httplib::Client cli("127.0.0.1", TestNet::get().standIn().port());
    cli.set_read_timeout(300, 0);
    cli.set_write_timeout(300, 0);
    simdjson::ondemand::parser parser;
    std::vector<double> ours, floor, ratios;
    const int returns = run.returns;
    for (int s = 0; s < std::max(samples, 1); ++s) {
        prepare(run, returns);
        bool stepRan = false, floorRan = false;
        double o = 0, f = 0;
        auto runFloor = [&] {
            if (stepRan) unpayAll(cli, returns);
            const auto t = Clock::now();
            const int paid = exchangeFloor(cli, run, parser);
            f = msSince(t);
            floorRan = true;
            if (paid != returns) monthFail("the floor's deduction paid " + std::to_string(paid) + " returns");
        };
        auto runStep = [&] {
            if (floorRan) unpayAll(cli, returns);
            const auto t = Clock::now();
            step(run, returns);
            o = msSince(t);
            stepRan = true;
        };
        Alternate(s, runFloor, runStep);
        ours.push_back(o);
        floor.push_back(f);
        ratios.push_back(o / f);
        std::printf("exchange sample %d (%s first): the least a client sends and parses %.1f ms, download and deduction %.1f ms,"
                    " %.2f x\n",
                    s + 1, s % 2 == 0 ? "floor" : "step", f, o, o / f);
    }
    std::printf("RESULT pay_exchange_floor_ms %.1f ms (%d returns: NM001 and NM004 over plain HTTP, parsed with simdjson)\n",
                median(floor), returns);
    std::printf("RESULT pay_list_vs_exchange_ratio %.2f x (highest sample %.2f x)\n", median(ours) / median(floor),
                *std::max_element(ratios.begin(), ratios.end()));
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
    family.month = [run](int count) { step(*run, count); };
    family.report = [run] {
        std::printf("of the step (median): arrears download %.1f ms, deduction %.1f ms\n", median(run->downloadMs),
                    median(run->deductionMs));
        std::printf("RESULT pay_arrears_download_ms %.1f ms\n", median(run->downloadMs));
        std::printf("RESULT pay_deduction_ms %.1f ms\n", median(run->deductionMs));
        // The exchange with the stand-in, named: its requests and the stand-in's own processor time
        // within the step (the rest of the exchange, the client's side of it, is in this process).
        const double standIn = median(run->standInMs), stepMs = median(run->stepMs);
        std::printf("the exchange: %d payment-service requests (NM...) a step; the stand-in's own processor time %.1f ms of the "
                    "step's %.1f ms (%.0f %%)\n",
                    run->requests.empty() ? 0 : run->requests.back(), standIn, stepMs, stepMs > 0 ? 100.0 * standIn / stepMs : 0.0);
        std::printf("RESULT pay_standin_cpu_ms %.1f ms\n", standIn);
        exchangeSamples(*run, static_cast<int>(run->stepMs.size()) - 1);
    };
    return family;
}

}  // namespace

int main(int argc, char** argv) { return RunMonthBench(argc, argv, 10000, payList); }
