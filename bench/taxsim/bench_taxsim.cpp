// The stand-in's earlier-months answer (ND001) over a year of comprehensive returns of N payees
// (default 100,000), asked of the stand-in program (qwt-taxsim, its own process and state
// folder) as the client asks it, with 1 month kept (February's answer) and with 11 (December's),
// against the floor of the same run: the rows such an answer is made of (each payee's latest
// month's payee, item and ten amounts) read straight from the stand-in's database with the raw
// engine, by the same query over the same index.
// Samples alternate ours and the floor. The months are sent and accepted through ND002 and
// ND003 as the client sends them, each month's acceptance (the send and its feedback polls, from
// the first byte sent to the last byte of the answer that says it was accepted) timed against the
// least a stand-in must do to keep it: the same document parsed with pugixml, the fastest XML
// parser at hand, each row's payee, item, amounts and elements read from it, and the same rows
// inserted in one transaction into a database of the same tables and indexes (copied from the
// stand-in's) on the same engine, journal and sync level, that keeps every month as the stand-in
// does; which of the two goes first changes from month to month. The stand-in's peak and current
// resident memory are read from the system after twelve months were kept and answered.
//
// Usage: bench_taxsim [--samples N] [payees]   (default 3 samples of 100000)
#include <httplib.h>
#include <sqlcipher/sqlite3.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A month's acceptance and its floor, the months in turn.
struct Acceptance {
    std::vector<double> ours, oursCpu, floor;
};

// An amount of the return as Currency's raw value (four decimals), read plainly.
std::int64_t rawAmount(const char* text) {
    std::int64_t whole = 0, fraction = 0;
    int decimals = 0;
    bool negative = *text == '-', point = false;
    for (const char* c = text + (negative ? 1 : 0); *c; ++c) {
        if (*c == '.') point = true;
        else if (point && decimals < 4) fraction = fraction * 10 + (*c - '0'), ++decimals;
        else if (!point) whole = whole * 10 + (*c - '0');
    }
    for (; decimals < 4; ++decimals) fraction *= 10;
    const std::int64_t v = whole * 10000 + fraction;
    return negative ? -v : v;
}

// The floor of one month's acceptance: parse, read each row, insert the rows in one transaction.
std::size_t floorAccept(sqlite3* db, std::string xml, int month, std::int64_t& nextId) {
    static const char* const amounts[] = {"ljsre", "ljfy", "ljmssr", "ljzxkcHj", "ljzykcdjze", "ljqtkcHj",
                                          "ljjmse", "ljyiyujse", "ybtse", "ljjbjcfy"};
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(xml.data(), xml.size())) throw std::runtime_error("the floor cannot parse the return");
    const auto list = doc.document_element().child("body").child("zhsdykyjbgbLjMxLb");
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* cells = nullptr;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO kept_rows(id, ret, rowno, djxh, ywlx, bmbh, year, month, kind, standing, zrrdah,"
                           " sdxm, cumulative, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, income) VALUES(?1, ?2, ?3, ?4,"
                           " 'A061005019', 'BM001', 2026, ?5, 'normal', 1, ?6, ?7, 1, ?8, ?9, ?10, ?11, ?12, ?13, ?14,"
                           " ?15, ?16, ?17, ?18)",
                           -1, &row, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO kept_cells(id, cells) VALUES(?1, ?2)", -1, &cells, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("the floor's database: ") + sqlite3_errmsg(db));
    const std::int64_t ret = ++nextId, first = ret << 24;
    std::size_t n = 0;
    std::string text;
    for (auto r : list.children("zhsdykyjbgbLjMx")) {
        text.clear();
        std::int64_t a[10] = {}, income = 0;
        const char *zrrdah = "", *sdxm = "";
        for (auto e : r.children()) {
            const char* name = e.name();
            const char* value = e.child_value();
            text.append(name).append(1, '\x1f').append(value).append(1, '\x1e');
            if (!std::strcmp(name, "zrrdah")) zrrdah = value;
            else if (!std::strcmp(name, "sdxmdm")) sdxm = value;
            else if (!std::strcmp(name, "bqsre")) income = rawAmount(value);
            else
                for (int i = 0; i < 10; ++i)
                    if (!std::strcmp(name, amounts[i])) a[i] = rawAmount(value);
        }
        const std::int64_t id = first + static_cast<std::int64_t>(n);
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, id);
        sqlite3_bind_int64(row, 2, ret);
        sqlite3_bind_int64(row, 3, static_cast<std::int64_t>(n));
        sqlite3_bind_text(row, 4, kAgent, -1, SQLITE_STATIC);
        sqlite3_bind_int(row, 5, month);
        sqlite3_bind_text(row, 6, zrrdah, -1, SQLITE_STATIC);
        sqlite3_bind_text(row, 7, sdxm, -1, SQLITE_STATIC);
        for (int i = 0; i < 10; ++i) sqlite3_bind_int64(row, 8 + i, a[i]);
        sqlite3_bind_int64(row, 18, income);
        sqlite3_reset(cells);
        sqlite3_bind_int64(cells, 1, id);
        sqlite3_bind_text(cells, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(row) != SQLITE_DONE || sqlite3_step(cells) != SQLITE_DONE)
            throw std::runtime_error(std::string("the floor's insert: ") + sqlite3_errmsg(db));
        ++n;
    }
    sqlite3_finalize(row);
    sqlite3_finalize(cells);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("the floor's commit: ") + sqlite3_errmsg(db));
    return n;
}

// The floor's database: the stand-in's tables of kept rows and their indexes, copied from its own
// database, on the same journal and sync level.
sqlite3* floorDatabase(const std::string& folder, sqlite3* standinDb) {
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/floor.db").c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the floor's database");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(standinDb,
                       "SELECT sql FROM sqlite_master WHERE tbl_name IN ('kept_rows', 'kept_cells') AND sql IS NOT NULL"
                       " ORDER BY type DESC",
                       -1, &st, nullptr);
    int made = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_exec(db, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("the floor's tables: ") + sqlite3_errmsg(db));
        ++made;
    }
    sqlite3_finalize(st);
    if (made < 3) throw std::runtime_error("the stand-in's database has no kept rows' tables");
    return db;
}

// The month's send request as the client makes it (built outside the time measured).
json sendRequest(int month, int payees) {
    const std::string archive = qwt::hostsvc::ZipOneEntry("TaxMLBd_A061005019.xml", monthReturn(month, payees));
    return json{{"yblsh", "BENCH-" + two(month)}, {"djxh", kAgent}, {"nsrsbh", "91110000TEST00001X"}, {"sblx", "0"},
                {"ysblsh", ""}, {"bmbh", "BM001"}, {"ywbw", qwt::Base64EncodeStr(archive)},
                {"skssqq", "2026-" + two(month) + "-01"}, {"skssqz", "2026-" + two(month) + "-" + lastDay(month)},
                {"swjgDm", "11101000000"}, {"ywlxDm", "A061005019"}};
}

void declare(httplib::Client& cli, int month, const json& request) {
    const std::string yblsh = "BENCH-" + two(month);
    const json sent = post(cli, "ND002", request);
    if (sent.value("type", "") != "SUCCESS") throw std::runtime_error("ND002 refused: " + sent.dump());
    for (int poll = 0; poll < 5; ++poll) {
        const json fb = post(cli, "ND003", json{{"djxh", kAgent}, {"yblsh", yblsh}});
        if (fb.contains("data") && fb["data"].is_object() && fb["data"].value("sbjg", "") == "1") return;
    }
    throw std::runtime_error("month " + std::to_string(month) + " not accepted");
}

// A month sent and accepted, timed as the client waits for it, and its floor in turn.
void accept(httplib::Client& cli, const StandinProcess& standin, sqlite3* floorDb, std::int64_t& floorReturns,
            int month, int payees, Acceptance& a) {
    double o = 0, c = 0, f = 0;
    auto runOurs = [&] {
        const json request = sendRequest(month, payees);
        const double cpu = standin.cpuMs();
        const auto t = Clock::now();
        declare(cli, month, request);
        o = msSince(t);
        c = standin.cpuMs() - cpu;
    };
    auto runFloor = [&] {
        std::string xml = monthReturn(month, payees);
        const auto t = Clock::now();
        const std::size_t rows = floorAccept(floorDb, std::move(xml), month, floorReturns);
        f = msSince(t);
        if (rows != static_cast<std::size_t>(payees)) throw std::runtime_error("the floor kept " + std::to_string(rows) + " rows");
    };
    Alternate(month, runFloor, runOurs);
    a.ours.push_back(o);
    a.oursCpu.push_back(c);
    a.floor.push_back(f);
    std::printf("month %02d (%s first): sent and accepted in %.1f ms (stand-in's processor %.1f ms), floor %.1f ms, %.2f x\n",
                month, month % 2 == 0 ? "floor" : "ours", o, c, f, o / f);
}

void reportAcceptance(const Acceptance& a, int payees) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.ours.size(); ++i) ratios.push_back(a.ours[i] / a.floor[i]);
    std::printf("RESULT taxsim_accept_ms %.1f ms (a return of %d rows sent and accepted, median of %zu months)\n",
                median(a.ours), payees, a.ours.size());
    std::printf("RESULT taxsim_accept_cpu_ms %.1f ms\n", median(a.oursCpu));
    std::printf("RESULT taxsim_accept_floor_ms %.1f ms\n", median(a.floor));
    std::printf("RESULT taxsim_accept_ratio %.2f x (highest month %.2f x)\n", median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("RESULT taxsim_accept_december_vs_january %.2f x\n", a.ours.back() / a.ours.front());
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
                           " AND cumulative = 1 AND next >= ?2 AND month < ?2 ORDER BY next, month, bmbh, zrrdah, sdxm",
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
        if (sqlite3_open_v2((folder + "/taxsim.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the stand-in's database");
        sqlite3* floorDb = floorDatabase(folder, db);
        std::int64_t floorReturns = 0;
        Acceptance accepted;
        accept(cli, standin, floorDb, floorReturns, 1, payees, accepted);
        measure(cli, standin, db, 2, 1, payees, samples);
        for (int m = 2; m <= 11; ++m) accept(cli, standin, floorDb, floorReturns, m, payees, accepted);
        measure(cli, standin, db, 12, 11, payees, samples);
        accept(cli, standin, floorDb, floorReturns, 12, payees, accepted);
        reportAcceptance(accepted, payees);
        partsOf(ask(cli, 12));
        sqlite3_close(floorDb);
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
