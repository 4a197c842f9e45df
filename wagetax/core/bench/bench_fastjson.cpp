// Reading the servers' JSON lists: 100,000 records of 20 fields (the size of a large agent's
// previous-period answer), parsed and every cell read with the row parser, against two floors in
// the same run: the general JSON library, and simdjson's parser (the fastest one at hand), both
// decoding escapes as the row parser does. Each cell of the text carries an escape, so that none
// of the three can hand out its bytes as they stand.
//
// Usage: bench_fastjson [record counts...]   (default 10000 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "wagetax/core/calc/fastjson.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of this thread: on a shared machine the wall clock also counts other work.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One department's answer: {"wqsbljslbDTOList":[{"bmbh":..,"sbwqsjDTOList":[records]}]}.
std::string answerText(int records) {
    std::string text = R"({"wqsbljslbDTOList":[{"xh":"1","bmbh":"BM001","yspzzyxx":null,"sbwqsjDTOList":[)";
    for (int i = 0; i < records; ++i) {
        if (i) text += ',';
        text += R"({"zrrdah":"ZRR)" + std::to_string(100000000 + i) + R"(","sdxmDm":"0101","xm":"张三)" +
                std::to_string(i) + R"(\t","ljsre":"123456.78","ljfy":"0.00","ljmssr":"0.00","ljzxkchj":"2345.60",)"
                R"("ljqtkchj":"0.00","ljzykcdjze":"0.00","ljjmse":"0.00","ljyyjse":"3456.12","ybtse":"12.34",)"
                R"("ljjbjcfy":"60000.00","a1":"x","a2":"y","a3":"z","a4":"1","a5":"2","a6":"3","a7":null})";
    }
    text += R"(]}],"wqsbWfhbmbhDTOList":[]})";
    return text;
}

struct Run {
    double ms = 0;
    double cpu = 0;
    std::size_t bytes = 0;  // of every cell read, so nothing is optimised away
};

Run rowParser(const std::string& source) {
    std::string text = source;
    Run r;
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    qwt::ComPtr<qwt::wagetax::IFastJson> top, departments, parts;
    qwt::wagetax::CreateFastJson(text, true, false, top);
    if (top) top->SubJson("wqsbljslbDTOList", departments);
    if (departments) departments->SubJson("sbwqsjDTOList", parts);
    if (!parts) return r;
    qwt::ComPtr<qwt::wagetax::IFastJsonRow> row;
    const int fields = parts->FieldCount();
    for (int i = 0; i < parts->RowCount(); ++i) {
        parts->GetRow(i, row);
        for (int c = 0; c < fields; ++c) r.bytes += std::char_traits<char>::length(row->RawText(c));
    }
    r.ms = msSince(start);
    r.cpu = cpuMs() - cpuStart;
    return r;
}

Run library(const std::string& text) {
    Run r;
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    const auto j = nlohmann::json::parse(text);
    for (const auto& part : j["wqsbljslbDTOList"][0]["sbwqsjDTOList"])
        for (const auto& [key, value] : part.items())
            if (value.is_string()) r.bytes += value.get_ref<const std::string&>().size();
    r.ms = msSince(start);
    r.cpu = cpuMs() - cpuStart;
    return r;
}

// simdjson reads the document once into its own tape, decoding every string it is asked for.
Run simd(const std::string& text) {
    Run r;
    simdjson::padded_string padded(text);
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    static simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc)) return r;
    simdjson::dom::array parts;
    if (doc["wqsbljslbDTOList"].at(0)["sbwqsjDTOList"].get(parts)) return r;
    for (simdjson::dom::object part : parts)
        for (auto field : part) {
            std::string_view value;
            if (!field.value.get(value)) r.bytes += value.size();
        }
    r.ms = msSince(start);
    r.cpu = cpuMs() - cpuStart;
    return r;
}

// The shortest of five runs, wall and processor time each, in a process of its own that starts
// from this one's heap: the general library frees millions of small blocks, and the allocator
// merged them on the next large request of whichever parser came after it in the same process
// (the row parser's 100,000 records took 163 ms after it and 80 ms alone).
template <class F>
Run best(F f, const std::string& text) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        Run b;
        b.ms = b.cpu = 1e300;
        for (int i = 0; i < 5; ++i) {
            const Run r = f(text);
            b.bytes = r.bytes;
            b.ms = std::min(b.ms, r.ms);
            b.cpu = std::min(b.cpu, r.cpu);
        }
        const bool whole = write(out[1], &b, sizeof b) == static_cast<ssize_t>(sizeof b);
        _exit(whole ? 0 : 1);
    }
    close(out[1]);
    Run b;
    const bool got = child > 0 && read(out[0], &b, sizeof b) == static_cast<ssize_t>(sizeof b);
    close(out[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? b : Run{};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10000, 100000};
    std::printf("%10s %10s %12s %12s %12s %10s %8s %8s\n", "records", "MB", "row parser", "library", "simdjson",
                "MB/s", "library", "simdjson");
    double lastMbps = 0, lastRatio = 0, lastSimd = 0, lastSimdCpu = 0;
    for (int n : counts) {
        const std::string text = answerText(n);
        const Run fast = best(rowParser, text);
        const Run lib = best(library, text);
        const Run sim = best(simd, text);
        if (fast.bytes == 0 || lib.bytes == 0 || sim.bytes == 0) {
            std::fprintf(stderr, "nothing read\n");
            return 1;
        }
        const double mb = text.size() / 1e6;
        lastMbps = mb / (fast.ms / 1000.0);
        lastRatio = lib.ms / fast.ms;
        lastSimd = fast.ms / sim.ms;
        lastSimdCpu = fast.cpu / sim.cpu;
        if (fast.bytes != sim.bytes || lib.bytes != sim.bytes) {
            std::fprintf(stderr, "the parsers read different texts: %zu, %zu, %zu bytes\n", fast.bytes, lib.bytes,
                         sim.bytes);
            return 1;
        }
        std::printf("%10d %10.1f %9.1f ms %9.1f ms %9.1f ms %10.0f %7.1fx %7.2fx\n", n, mb, fast.ms, lib.ms, sim.ms,
                    lastMbps, lastRatio, lastSimd);
    }
    std::printf("RESULT fastjson_mb_per_s %.0f MB/s\n", lastMbps);
    std::printf("RESULT fastjson_vs_library %.1f x\n", lastRatio);
    std::printf("RESULT fastjson_vs_simdjson_ratio %.2f x\n", lastSimd);
    std::printf("RESULT fastjson_vs_simdjson_cpu_ratio %.2f x\n", lastSimdCpu);
    return 0;
}
