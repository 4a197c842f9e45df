// The declaration query of 12 months of 10,000 payees each: every month's answer of detail rows
// (the comprehensive return's layout, one row per payee) built into the query core's records and
// every cell read back as the grid shows it, against the floor of parsing the same answers with
// simdjson (the fastest parser at hand) and reading every value once. Samples alternate.
//
// Usage: bench_query [--samples N] [payees a month]   (default 3 samples of 10000)
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "query/core/reportdata.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"

namespace {

using namespace qwt;
using namespace qwt::bench;

constexpr int kMonths = 12;

// A month's answer as the servers send it: names and codes as text, amounts as numbers.
std::string monthAnswer(int month, int payees) {
    static const char* const kAmounts[] = {
        "BQSRE", "BQFY", "BQMSSR", "YJBJCFY", "JBYLBXF", "JBYILBXF", "SYBXF", "ZFGJJ", "NJ", "SYJKBX", "SYYLBX",
        "BQCCYZ", "YXKCDSF", "QTJE", "LJSRE", "LJJBJCFY", "LJZXKCHJ", "ZNJYZC", "ZFDKLXZC", "ZFZJZC", "SYLRZC",
        "JXJYZC", "LJQTKCHJ", "BQZYKCDJZE", "LJYNSSDE", "SSKCS", "LJYNSE", "LJJMSE", "LJYIYUJSE", "YBTSE"};
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 1; i <= payees; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "1101011990%08d", i);
        nlohmann::json row{{"NSRXM", "职工" + std::to_string(i)},
                           {"SFZJLXDM", "201"},
                           {"SFZJHM", id},
                           {"NSRSBH", id},
                           {"SFFJMGR", "否"},
                           {"SDXM", "0101"},
                           {"JAJSBL", "100"},
                           {"SL", "3"},
                           {"BZ", i % 10 == 0 ? "补发" : ""}};
        int k = 0;
        for (const char* name : kAmounts) row[name] = ((i * 37 + month * 11 + ++k * 13) % 200000) / 100.0;
        rows.push_back(std::move(row));
    }
    return nlohmann::json{{"code", "00"}, {"data", std::move(rows)}}.dump();
}

// The floor: each answer parsed by simdjson, every value read once (a string's decoded bytes, a
// number's value); what the query then makes of a value (its money, its cell text) is the query's.
std::size_t floorPass(const std::vector<simdjson::padded_string>& answers) {
    static simdjson::dom::parser parser;
    std::size_t bytes = 0;
    double sum = 0;
    for (const auto& answer : answers) {
        simdjson::dom::element doc;
        if (parser.parse(answer).get(doc)) throw std::runtime_error("simdjson refused an answer");
        simdjson::dom::array rows;
        if (doc["data"].get(rows)) throw std::runtime_error("an answer without its rows");
        for (simdjson::dom::object row : rows)
            for (auto field : row) {
                std::string_view text;
                double number = 0;
                if (!field.value.get(text)) bytes += text.size();
                else if (!field.value.get(number)) sum += number;
            }
    }
    return bytes + (sum > 0 ? 1 : 0);
}

// The query: each month's records built by the core, every property read as the grid reads it.
std::size_t queryPass(const std::vector<std::string>& answers, int payees) {
    std::size_t bytes = 0;
    std::string text, name;
    for (const auto& answer : answers) {
        query::TDataProvider provider("SB0701");
        if (provider.DoBuildResult(answer) != 0 || provider.Count() != payees)
            throw std::runtime_error("the query core built " + std::to_string(provider.Count()) + " rows");
        for (const auto& record : provider.Records()) {
            const int count = record->GetPropCount();
            for (int p = 0; p < count; ++p) {
                record->GetPropName(p, name);
                record->GetPropValueByName(name, text);
                bytes += text.size();
            }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 3;
    int payees = 10000;
    if (!ParseBenchArgs(argc, argv, samples, payees)) return 2;
    auto& env = testsupport::TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    try {
        std::vector<std::string> answers;
        std::vector<simdjson::padded_string> padded;
        std::size_t answerBytes = 0;
        for (int m = 1; m <= kMonths; ++m) {
            answers.push_back(monthAnswer(m, payees));
            padded.emplace_back(answers.back());
            answerBytes += answers.back().size();
        }
        std::vector<double> floor, query, floorCpu, queryCpu;
        for (int s = 0; s < samples; ++s) {
            Timing f, q;
            auto runFloor = [&] { f = timed([&] { (void)floorPass(padded); }); };
            auto runQuery = [&] { q = timed([&] { (void)queryPass(answers, payees); }); };
            Alternate(s, runFloor, runQuery);
            floor.push_back(f.wall);
            query.push_back(q.wall);
            floorCpu.push_back(f.cpu);
            queryCpu.push_back(q.cpu);
            std::printf("sample %d (%s first): floor %.1f ms, query %.1f ms, ratio %.2f x\n", s + 1,
                        s % 2 == 0 ? "floor" : "query", f.wall, q.wall, q.wall / f.wall);
        }
        std::printf("%d months x %d payees, %.1f MB of answers\n", kMonths, payees, answerBytes / 1048576.0);
        std::printf("RESULT query_floor_ms %.1f ms\n", median(floor));
        std::printf("RESULT query_ms %.1f ms\n", median(query));
        std::printf("RESULT query_cpu_ratio %.2f x\n", median(queryCpu) / median(floorCpu));
        std::printf("RESULT query_ratio %.2f x\n", median(query) / median(floor));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_query FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
