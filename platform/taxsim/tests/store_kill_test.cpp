// The stand-in's store after a kill at every one of its state writes: a month's send, its
// feedback, an amendment, an invalidation and a send again, run against the program with its
// fault switch (QWT_TAXSIM_EXIT_AT_WRITE=N ends it before its Nth write). After each kill the
// store holds each return wholly or not at all (its record, its text and its rows together,
// its rows standing exactly when the record stands) and never under two numbers; the client's
// way on (the same request again, the feedback polled again) then ends where an unbroken run
// ends, with the same earlier months' answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>


#include "kernel/rtl/base64.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/state.h"
#include "platform/taxsim/tests/standin.h"
#include "platform/taxsim/tests/support.h"

namespace store_kill_test {

using json = nlohmann::ordered_json;

// The stand-in program on a state folder, with the fault switch set at exitAt (0: none).
std::unique_ptr<taxsim_test::StandinProcess> standinAt(const std::string& folder, long long exitAt) {
    return std::make_unique<taxsim_test::StandinProcess>(
        QWT_TAXSIM_EXE, std::vector<std::string>{"--port", "0", "--state", folder, "--file-key", "test-file-key"},
        std::vector<std::string>{"QWT_TAXSIM_EXIT_AT_WRITE=" + (exitAt > 0 ? std::to_string(exitAt) : std::string())});
}

std::string comprehensive(const std::string& month, const std::vector<std::vector<std::string>>& payees) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><head><skssqq>" + month + "-01</skssqq><skssqz>" +
                    month + "-28</skssqz></head><body><zhsdykyjbgbLjMxLb>";
    for (const auto& p : payees)
        x += "<zhsdykyjbgbLjMx><nsrxm>员工" + p[0] + "</nsrxm><zrrdah>" + p[0] + "</zrrdah><sdxmdm>0101</sdxmdm><bqsre>" +
             p[1] + "</bqsre><ljsre>" + p[2] + "</ljsre><ljjbjcfy>" + p[3] + "</ljjbjcfy><ljyiyujse>" + p[4] +
             "</ljyiyujse><ybtse>" + p[5] + "</ybtse></zhsdykyjbgbLjMx>";
    return x + "</zhsdykyjbgbLjMxLb><zhsdykyjbgbLjMxHj></zhsdykyjbgbLjMxHj></body></taxML>";
}

// One request of the client's way through the months, and what it takes from its answer.
struct Step {
    const char* code;
    std::string yblsh;  // the return it is about
    std::function<json(const std::map<std::string, std::string>&)> body;
    // Whether the answer lets the client go on (a poll answered "still processing" asks again).
    std::function<bool(const json& answer, std::map<std::string, std::string>& serials)> done;
};

json sendBody(const std::string& yblsh, const std::string& taxml, const std::string& ysblsh = {}) {
    const std::string month = "2026-02";
    return json{{"yblsh", yblsh},   {"djxh", "10011234567890"}, {"nsrsbh", "91110000TEST00001X"},
                {"sblx", ysblsh.empty() ? "0" : "1"}, {"ysblsh", ysblsh}, {"bmbh", "BM001"},
                {"ywbw", qwt::Base64EncodeStr(taxsim_test::xmlBody({{"TaxMLBd_A061005019.xml", taxml}}, false, true, ""))},
                {"skssqq", month + "-01"}, {"skssqz", month + "-28"}, {"swjgDm", "11101000000"},
                {"ywlxDm", "A061005019"}};
}

std::vector<Step> clientWay() {
    const std::string feb = comprehensive("2026-02", {{"P1", "8000.00", "16000.00", "10000.00", "90.00", "90.00"},
                                                       {"P2", "6000.00", "12000.00", "10000.00", "0.00", "60.00"}});
    const std::string amended = comprehensive("2026-02", {{"P1", "9000.00", "17000.00", "10000.00", "90.00", "120.00"},
                                                           {"P2", "6000.00", "12000.00", "10000.00", "0.00", "60.00"}});
    auto sent = [](const json& a, std::map<std::string, std::string>&) { return a.value("type", "") == "SUCCESS"; };
    auto polled = [](const std::string& yblsh) {
        return [yblsh](const json& a, std::map<std::string, std::string>& serials) {
            if (!a.contains("data") || !a["data"].is_object() || a["data"].value("sbjg", "") != "1") return false;
            serials[yblsh] = a["data"].value("sblsh", "");
            return true;
        };
    };
    auto poll = [](const std::string& yblsh) {
        return [yblsh](const std::map<std::string, std::string>&) { return json{{"djxh", "10011234567890"}, {"yblsh", yblsh}}; };
    };
    return {
        {"ND002", "K1", [feb](const auto&) { return sendBody("K1", feb); }, sent},
        {"ND003", "K1", poll("K1"), polled("K1")},
        {"ND002", "K2", [amended](const auto& s) { return sendBody("K2", amended, s.at("K1")); }, sent},
        {"ND003", "K2", poll("K2"), polled("K2")},
        {"ND005", "K2",
         [](const auto& s) {
             return json{{"ywlxDm", "A061005019"}, {"bmbh", "BM001"}, {"sblsh", s.at("K2")}, {"skssqq", "2026-02-01"},
                         {"skssqz", "2026-02-28"}};
         },
         // Taken, or (its answer lost) taken before.
         [](const json& a, std::map<std::string, std::string>&) {
             const auto& d = a.contains("data") ? a["data"] : json();
             return d.is_object() && (d.value("zfjg", "") == "1" || d.value("errorMessage", "") == "该申报已作废。");
         }},
        {"ND002", "K3", [feb](const auto&) { return sendBody("K3", feb); }, sent},
        {"ND003", "K3", poll("K3"), polled("K3")},
    };
}

std::optional<json> post(int port, const char* code, const json& body) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(20, 0);
    auto res = cli.Post((std::string("/cloud/") + code).c_str(), httplib::Headers{{"token", "good-token"}}, body.dump(),
                        "application/json");
    if (!res || res->status != 200) return std::nullopt;
    return json::parse(res->body, nullptr, false);
}

// What the store holds of the client's returns, checked whole: a return's record, text and rows
// together or none of them, its rows standing exactly when it stands, no return under two
// numbers, and each given number leading to a return. Failures name the write killed at.
void expectWhole(const std::string& folder, long long at) {
    SCOPED_TRACE("killed before write " + std::to_string(at));
    qwt::taxsim::SimState state;
    ASSERT_TRUE(state.open(folder));
    long long count = 0;
    const std::string seq = state.get("h.decl.seq");
    if (!seq.empty()) count = std::stoll(seq);
    std::set<std::string> numbered;
    for (long long n = 1; n <= count; ++n) {
        const std::string yblsh = state.get("h.decl.bynum." + std::to_string(n));
        EXPECT_FALSE(yblsh.empty()) << "number " << n << " leads nowhere";
        EXPECT_TRUE(numbered.insert(yblsh).second) << yblsh << " under two numbers";
    }
    for (const char* yblsh : {"K1", "K2", "K3"}) {
        const auto d = json::parse(state.get(std::string("h.decl.") + yblsh), nullptr, false);
        const bool kept = d.is_object();
        qwt::taxsim::SimState::KeptReturn rows;
        const bool hasRows = state.keptReturn(yblsh, &rows);
        EXPECT_EQ(!state.get(std::string("h.decl.taxml.") + yblsh).empty(), kept) << yblsh;
        EXPECT_EQ(hasRows, kept) << yblsh;
        if (!kept || !hasRows) continue;
        EXPECT_EQ(rows.rows, 2) << yblsh;
        const bool stands = d.value("status", "") == "accepted" && d.value("supersededBy", "").empty();
        EXPECT_EQ(rows.standing, stands) << yblsh;
        const bool serial = !d.value("sblsh", "").empty();
        EXPECT_EQ(serial, numbered.count(yblsh) == 1) << yblsh << ": a serial without its number or the other way";
    }
}

// The client's way through to its end against the stand-in killed before write exitAt (0:
// never); restarted after the kill. False when the kill never came (the way has fewer writes).
bool walk(const std::string& folder, long long exitAt, json& end) {
    std::map<std::string, std::string> serials;
    bool killed = false;
    auto standin = standinAt(folder, exitAt);
    const auto way = clientWay();
    for (std::size_t i = 0; i < way.size(); ++i) {
        const Step& step = way[i];
        bool done = false;
        for (int attempt = 0; attempt < 10 && !done; ++attempt) {
            const auto answer = post(standin->port(), step.code, step.body(serials));
            if (answer) {
                done = step.done(*answer, serials);
                continue;
            }
            // No answer: the switch ended it. The client asks again once it is back.
            standin->waitEnd();
            EXPECT_FALSE(killed) << "a second kill";
            killed = true;
            expectWhole(folder, exitAt);
            standin = standinAt(folder, 0);
        }
        EXPECT_TRUE(done) << step.code << " " << step.yblsh << " after a kill before write " << exitAt;
        if (!done) return killed;
    }
    // What the stand-in then answers: March carries February's standing return.
    const auto march = post(standin->port(), "ND001",
                            json{{"djxh", "10011234567890"}, {"bmbh", "BM001"}, {"sftshqqtbmsj", "Y"},
                                 {"skssqq", "2026-03-01"}, {"skssqz", "2026-03-31"}});
    std::vector<qwt::hostsvc::ZipEntry> entries;
    if (march && (*march)["data"].is_string() &&
        qwt::hostsvc::UnzipInMemory(qwt::Base64DecodeStr((*march)["data"].get<std::string>()), 4, 1 << 20, entries) &&
        entries.size() == 1)
        end = json::parse(entries[0].data, nullptr, false);
    end["serials"] = serials;
    standin.reset();
    expectWhole(folder, exitAt);
    return killed;
}

TEST(StoreAfterAKill, EveryWriteOfASendAnAmendmentAndAnInvalidationLeavesEachReturnWholeOrNotAtAllAndOnce) {
    json unbroken;
    {
        const taxsim_test::TempFolder folder("taxsim-test-");
        ASSERT_FALSE(walk(folder.path(), 0, unbroken));
    }
    ASSERT_EQ(unbroken["wqsbljslbDTOList"].size(), 1u) << unbroken.dump();
    EXPECT_EQ(unbroken["wqsbljslbDTOList"][0]["sbwqsjDTOList"][0]["ybtse"], "90.00") << unbroken.dump();
    EXPECT_EQ(unbroken["serials"].size(), 3u);
    long long at = 1;
    for (;; ++at) {
        const taxsim_test::TempFolder folder("taxsim-test-");
        json end;
        if (!walk(folder.path(), at, end)) break;
        EXPECT_EQ(end, unbroken) << "killed before write " << at;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(at, 20) << "the way makes writes";
    std::printf("killed at each of %lld state writes\n", at - 1);
}

}  // namespace store_kill_test
