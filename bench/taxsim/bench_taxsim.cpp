// The stand-in's earlier-months answer (ND001) over a year of comprehensive returns of N payees
// (default 100,000), asked of the stand-in program (qwt-taxsim, its own process and state
// folder) as the client asks it, with 1 month kept (February's answer) and with 11 (December's),
// against the floor of the same run: the rows such an answer is made of (each payee's latest
// month's payee, item and ten amounts) read straight from the stand-in's database with the raw
// engine, by the same query over the same index.
// Samples alternate ours and the floor. The months are sent and accepted through ND002 and
// ND003 as the client sends them; the stand-in's peak and current resident memory are read from
// the system after twelve months were kept and answered.
//
// Usage: bench_taxsim [--samples N] [payees]   (default 3 samples of 100000)
#include <httplib.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/rtl/base64.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/tests/standin.h"
#include "wagetax/core/bench/benchtime.h"

namespace {

using json = nlohmann::ordered_json;
using namespace qwt::bench;
using taxsim_test::StandinProcess;

constexpr const char* kAgent = "10011234567890";

json post(httplib::Client& cli, const char* code, const json& body) {
    auto res = cli.Post((std::string("/cloud/") + code).c_str(), httplib::Headers{{"token", "good-token"}}, body.dump(),
                        "application/json");
    if (!res || res->status != 200) throw std::runtime_error(std::string(code) + " got no answer");
    return json::parse(res->body);
}

std::string two(int m) { return (m < 10 ? "0" : "") + std::to_string(m); }
std::string lastDay(int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return std::to_string(days[m - 1]);
}

// The month's return of every payee: wages of 10,000.00 a month and the year so far.
std::string monthReturn(int month, int payees) {
    std::string x;
    x.reserve(static_cast<std::size_t>(payees) * 420 + 512);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><head><skssqq>2026-" + two(month) + "-01</skssqq><skssqz>2026-" +
         two(month) + "-" + lastDay(month) + "</skssqz></head><body><zhsdykyjbgbLjMxLb>";
    char row[512];
    for (int i = 1; i <= payees; ++i) {
        const long long ytd = 10000LL * month;
        std::snprintf(row, sizeof row,
                      "<zhsdykyjbgbLjMx><nsrxm>职工%d</nsrxm><sfzjlxdm>201</sfzjlxdm><sfzjhm>1101011990%08d</sfzjhm>"
                      "<zrrdah>ZRR%08d</zrrdah><sdxmdm>0101</sdxmdm><bqsre>10000.00</bqsre><ljsre>%lld.00</ljsre>"
                      "<ljjbjcfy>%lld.00</ljjbjcfy><ljzxkcHj>%lld.00</ljzxkcHj><ljqtkcHj>0.00</ljqtkcHj><ljmssr>0.00"
                      "</ljmssr><ljfy>0.00</ljfy><ljzykcdjze>0.00</ljzykcdjze><ljjmse>0.00</ljjmse><ljyiyujse>%lld.00"
                      "</ljyiyujse><ybtse>90.00</ybtse></zhsdykyjbgbLjMx>",
                      i, i, i, ytd, 5000LL * month, 1000LL * month, 90LL * (month - 1));
        x += row;
    }
    return x + "</zhsdykyjbgbLjMxLb><zhsdykyjbgbLjMxHj></zhsdykyjbgbLjMxHj></body></taxML>";
}

void declare(httplib::Client& cli, int month, int payees) {
    const std::string yblsh = "BENCH-" + two(month);
    const std::string archive = qwt::hostsvc::ZipOneEntry("TaxMLBd_A061005019.xml", monthReturn(month, payees));
    const json sent = post(cli, "ND002",
                           json{{"yblsh", yblsh}, {"djxh", kAgent}, {"nsrsbh", "91110000TEST00001X"}, {"sblx", "0"},
                                {"ysblsh", ""}, {"bmbh", "BM001"}, {"ywbw", qwt::Base64EncodeStr(archive)},
                                {"skssqq", "2026-" + two(month) + "-01"}, {"skssqz", "2026-" + two(month) + "-" + lastDay(month)},
                                {"swjgDm", "11101000000"}, {"ywlxDm", "A061005019"}});
    if (sent.value("type", "") != "SUCCESS") throw std::runtime_error("ND002 refused: " + sent.dump());
    for (int poll = 0; poll < 5; ++poll) {
        const json fb = post(cli, "ND003", json{{"djxh", kAgent}, {"yblsh", yblsh}});
        if (fb.contains("data") && fb["data"].is_object() && fb["data"].value("sbjg", "") == "1") return;
    }
    throw std::runtime_error("month " + std::to_string(month) + " not accepted");
}

// One earlier-months answer for month as it travels (the request and its whole answer).
std::string ask(httplib::Client& cli, int month) {
    auto res = cli.Post("/cloud/ND001", httplib::Headers{{"token", "good-token"}},
                        json{{"djxh", kAgent}, {"bmbh", "BM001"}, {"sftshqqtbmsj", "Y"},
                             {"skssqq", "2026-" + two(month) + "-01"},
                             {"skssqz", "2026-" + two(month) + "-" + lastDay(month)}}
                            .dump(),
                        "application/json");
    if (!res || res->status != 200) throw std::runtime_error("ND001 got no answer");
    return std::move(res->body);
}

// Its parts, unpacked and read (outside the time measured).
std::size_t partsOf(const std::string& body) {
    const json a = json::parse(body);
    std::vector<qwt::hostsvc::ZipEntry> entries;
    if (!a["data"].is_string() ||
        !qwt::hostsvc::UnzipInMemory(qwt::Base64DecodeStr(a["data"].get<std::string>()), 4, 1u << 30, entries) ||
        entries.size() != 1)
        throw std::runtime_error("ND001 answered no archive");
    const auto content = json::parse(entries[0].data);
    return content["wqsbljslbDTOList"].empty() ? 0 : content["wqsbljslbDTOList"][0]["sbwqsjDTOList"].size();
}

// The floor: the rows the answer is made of, read with the raw engine from the same database.
std::size_t floorRead(sqlite3* db, int month) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT bmbh, zrrdah, sdxm, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9 FROM kept_rows"
                           " WHERE standing = 1 AND djxh = ?1 AND ywlx = 'A061005019' AND year = 2026"
                           " AND cumulative = 1 AND next >= ?2 AND month < ?2",
                           -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, kAgent, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, month);
    std::size_t rows = 0;
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        sum += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 2);
        for (int i = 3; i < 13; ++i) sum += sqlite3_column_int64(st, i);
    }
    sqlite3_finalize(st);
    if (sum == 42) std::printf(" ");
    return rows;
}

void measure(httplib::Client& cli, const StandinProcess& standin, sqlite3* db, int month, int kept, int payees, int samples) {
    std::vector<double> ours, floor, oursCpu;
    for (int s = 0; s < samples; ++s) {
        double o = 0, f = 0, c = 0;
        std::size_t parts = 0, rows = 0;
        std::string body;
        auto runOurs = [&] {
            const double cpu = standin.cpuMs();
            const auto t = Clock::now();
            body = ask(cli, month);
            o = msSince(t);
            c = standin.cpuMs() - cpu;
        };
        auto runFloor = [&] {
            const auto t = Clock::now();
            rows = floorRead(db, month);
            f = msSince(t);
        };
        Alternate(s, runFloor, runOurs);
        parts = partsOf(body);
        if (parts != static_cast<std::size_t>(payees) || rows != static_cast<std::size_t>(payees))
            throw std::runtime_error("the answer holds " + std::to_string(parts) + " parts, the floor read " +
                                     std::to_string(rows) + " rows");
        ours.push_back(o);
        floor.push_back(f);
        oursCpu.push_back(c);
        std::printf("sample %d (%s first), %d months kept: answer %.1f ms (stand-in's processor %.1f ms), floor %.1f ms\n",
                    s + 1, s % 2 == 0 ? "floor" : "answer", kept, o, c, f);
    }
    std::printf("RESULT taxsim_nd001_%dm_ms %.1f ms (%d payees, %d months kept)\n", kept, median(ours), payees, kept);
    std::printf("RESULT taxsim_nd001_%dm_cpu_ms %.1f ms\n", kept, median(oursCpu));
    std::printf("RESULT taxsim_nd001_%dm_floor_ms %.1f ms\n", kept, median(floor));
    std::printf("RESULT taxsim_nd001_%dm_ratio %.2f x\n", kept, median(ours) / median(floor));
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 3, payees = 100000;
    if (!ParseBenchArgs(argc, argv, samples, payees)) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char folderName[] = "/tmp/bench-taxsim-XXXXXX";
    if (!mkdtemp(folderName)) return 1;
    const std::string folder = folderName;
    int rc = 0;
    try {
        const StandinProcess standin(std::string(QWT_APP_DIR) + "/qwt-taxsim",
                                     {"--port", "0", "--state", folder, "--timeout", "600"});
        if (!standin.running()) throw std::runtime_error("the stand-in did not start");
        httplib::Client cli("127.0.0.1", standin.port());
        cli.set_read_timeout(600, 0);
        cli.set_write_timeout(600, 0);
        sqlite3* db = nullptr;
        auto t = Clock::now();
        declare(cli, 1, payees);
        std::printf("January of %d payees sent and accepted in %.1f ms\n", payees, msSince(t));
        if (sqlite3_open_v2((folder + "/taxsim.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the stand-in's database");
        measure(cli, standin, db, 2, 1, payees, samples);
        t = Clock::now();
        for (int m = 2; m <= 11; ++m) declare(cli, m, payees);
        std::printf("February to November sent and accepted in %.1f ms\n", msSince(t));
        measure(cli, standin, db, 12, 11, payees, samples);
        t = Clock::now();
        declare(cli, 12, payees);
        std::printf("December sent and accepted in %.1f ms\n", msSince(t));
        partsOf(ask(cli, 12));
        sqlite3_close(db);
        std::printf("RESULT taxsim_peak_rss_mb %.0f MB (12 months of %d payees kept and answered)\n",
                    standin.memoryMiB("VmHWM:"), payees);
        std::printf("RESULT taxsim_rss_mb %.0f MB\n", standin.memoryMiB("VmRSS:"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_taxsim FAILED: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
