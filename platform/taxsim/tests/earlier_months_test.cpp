// What the stand-in accepted, answered back about the earlier months: the accumulated amounts of
// ND001 per department and payee, the query's declarations and one person's history, the payment
// platform's list and the yearly basic-deduction list, each from the month's standing return (an
// amendment in place of the return it amends, an invalidated month out, an amendment that failed
// leaving the earlier one), for every family, across a restart, and seeded state answering in
// place of them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kernel/rtl/base64.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/tests/support.h"

namespace earlier_months_test {

using json = nlohmann::ordered_json;
using Cells = std::vector<std::pair<std::string, std::string>>;

// post() fills this in as the default payer number, and the seeded-state test builds its key from
// it, so requests and seeded keys must share this one value.
constexpr const char* kAgent = "10011234567890";
constexpr const char* kComprehensive = "A061005019";
constexpr const char* kComprehensiveFile = "TaxMLBd_A061005019.xml";

// Cells is a vector of pairs, not a map, so the elements come out in the order written: {{"fy",
// "1000.00"}, {"sl1", "0.2"}} gives <fy>1000.00</fy><sl1>0.2</sl1>. Values go in as they are,
// without XML escaping, so callers pass text that needs none.
std::string elements(const Cells& cells) {
    std::string x;
    for (const auto& [name, value] : cells) x += "<" + name + ">" + value + "</" + name + ">";
    return x;
}

// Takes "YYYY-MM" with a two-digit month from 01 to 12, since both the substrings and the array
// index rely on it. The result always has two digits, so it can be put straight behind "YYYY-MM-"
// to make a date: "2026-02" gives "28".
std::string lastDay(const std::string& month) {
    const int m = std::stoi(month.substr(5, 2));
    const int y = std::stoi(month.substr(0, 4));
    // Century years are leap years only when 400 divides them: 2024 and 2000 get 29 days here,
    // 1900 and 2026 get 28.
    const int days[] = {31, (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return std::to_string(days[m - 1]);
}

// A return of the layout the comprehensive, classified and non-resident families share.
std::string monthReturn(const char* list, const char* row, const char* totals, const std::vector<Cells>& rows,
                        const Cells& sums, const std::string& month) {
    // The head's period is made from month with the same lastDay() that declare() uses for the
    // request, so the text and the request around it name the same days as long as both are given
    // the same month.
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns=\"http://www.chinatax.gov.cn/dataspec/\">"
                    "<head><skssqq>" + month + "-01</skssqq><skssqz>" + month + "-" + lastDay(month) +
                    "</skssqz></head><body><" + list + ">";
    // The std::string around "<" is needed: "<" and row are both plain character pointers and
    // cannot be added to each other.
    for (const auto& r : rows) x += std::string("<") + row + ">" + elements(r) + "</" + row + ">";
    // With empty sums the totals element is still written, just with nothing in it.
    return x + "</" + list + "><" + totals + ">" + elements(sums) + "</" + totals + "></body></taxML>";
}

// A comprehensive-income row of a payee: the month's income and the accumulated amounts.
struct Payee {
    // Every field is text, so the tests compare amounts digit for digit ("5000.00", not 5000). The
    // tests fill a Payee by position; because all the fields have one type, swapping two of them
    // here would still compile and quietly move the amounts of every row in the tests.
    std::string zrrdah, sdxm, bqsre, ljsre, ljjbjcfy, ljzxkcHj, ljyiyujse, ybtse;
};

std::string comprehensive(const std::string& month, const std::vector<Payee>& payees) {
    std::vector<Cells> rows;
    // The last three characters of zrrdah end the identity number, ZRR001 giving
    // 110101199001011001. So zrrdah needs at least three characters, or substr throws. Payees
    // whose numbers end alike, such as ZRR100000 and ZRR101000, share an identity number and
    // differ only in zrrdah and name.
    for (const auto& p : payees)
        rows.push_back({{"nsrxm", "员工" + p.zrrdah}, {"sfzjlxdm", "201"}, {"sfzjhm", "110101199001011" + p.zrrdah.substr(p.zrrdah.size() - 3)},
                        {"zrrdah", p.zrrdah}, {"sdxmdm", p.sdxm}, {"bqsre", p.bqsre}, {"ljsre", p.ljsre},
                        {"ljjbjcfy", p.ljjbjcfy}, {"ljzxkcHj", p.ljzxkcHj}, {"ljqtkcHj", "0.00"}, {"ljmssr", "0.00"},
                        {"ljfy", "0.00"}, {"ljzykcdjze", "0.00"}, {"ljjmse", "0.00"}, {"ljyiyujse", p.ljyiyujse},
                        {"ybtse", p.ybtse}});
    // No sums are passed, so the totals element stays empty. Totals the tests expect for such a
    // return, such as 121000.00 for January, can only come from its rows.
    return monthReturn("zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx", "zhsdykyjbgbLjMxHj", rows, {}, month);
}

using taxsim_test::localMidnightMs;

// Runs a server of its own on a folder that outlives it within the test. The helpers build on
// post(): declare() files a return and brings it to its result, earlier() and periods() ask about
// what was filed, and parts() turns an ND001 answer into a map for lookups.
class EarlierMonths : public taxsim_test::JsonServiceTest {
protected:
    // Overrides the base fixture's SetUp without calling it, so server_ and cli_ are made by
    // start() alone, on the test's own folder.
    void SetUp() override { start(); }

    // On the test's own state folder, so that a restart finds what was kept.
    void start() {
        // The old client and server go before the new server is made. Assigning to server_ alone
        // would build the new one first, while the old one still had the same state folder open.
        cli_.reset();
        server_.reset();
        qwt::taxsim::TaxSimOptions opt;
        opt.fileKey = "test-file-key";
        // folder_ belongs to the fixture object, which GoogleTest makes anew for each test: a
        // second start() within a test finds the earlier state, while another test begins with
        // none.
        opt.stateDir = folder_.path();
        server_ = std::make_unique<qwt::taxsim::TaxSimServer>(opt);
        // ASSERT returns from start() only. When that happens during SetUp, GoogleTest sees the
        // fatal failure and does not run the test body.
        ASSERT_TRUE(server_->start()) << server_->lastError();
        // The client is made anew from the running server's port, so a restart does not have to
        // come back on the port used before.
        cli_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    // body is taken by value so that the missing fields can be added without touching the caller's
    // object. A field the caller gave stands: earlier() with "BM002" keeps that department instead
    // of getting BM001. body must be an object, or null, which becomes one.
    taxsim_test::JsonAnswer post(const std::string& code, json body) {
        if (!body.contains("djxh")) body["djxh"] = kAgent;
        if (!body.contains("bmbh")) body["bmbh"] = "BM001";
        return postJson("/cloud/" + code, body, {{"token", "good-token"}});
    }

    // Sends a return ("sblx" 1 with ysblsh for an amendment) and polls its feedback; its data.
    json declare(const std::string& yblsh, const std::string& month, const std::string& taxml,
                 const std::string& ysblsh = "", const char* bmbh = "BM001", const char* ywlxDm = kComprehensive,
                 const char* file = kComprehensiveFile, bool poll = true) {
        // The file name has to go with ywlxDm and cannot be derived from it: A061005002 is sent as
        // TaxMLBd_BDA0610137.xml, while the other families here repeat their code in the name.
        const std::string ywbw = qwt::Base64EncodeStr(taxsim_test::xmlBody({{file, taxml}}, false, true, ""));
        // An empty ysblsh makes an ordinary return; a serial there makes the request an amendment
        // of the return with that serial, so callers only pass the "sblsh" an earlier declare()
        // gave them.
        const json body{{"yblsh", yblsh},
                        {"djxh", kAgent},
                        {"nsrsbh", "91110000TEST00001X"},
                        {"sblx", ysblsh.empty() ? "0" : "1"},
                        {"ysblsh", ysblsh},
                        {"bmbh", bmbh},
                        {"ywbw", ywbw},
                        {"skssqq", month + "-01"},
                        {"skssqz", month + "-" + lastDay(month)},
                        {"swjgDm", "11101000000"},
                        {"ywlxDm", ywlxDm}};
        const auto sent = post("ND002", body);
        EXPECT_EQ(sent.type(), "SUCCESS") << yblsh << ": " << sent.body;
        // Without polling the return stays in processing and never counts as accepted. The caller
        // gets a null value, so there is no serial to read from it.
        if (!poll) return json();
        // The feedback is asked for twice and the first answer is dropped; the serials "sblsh" and
        // "sbxh" that callers read come from the second. Any seeded state that is to steer the
        // result must therefore be set before declare() is called.
        post("ND003", {{"yblsh", yblsh}});
        return post("ND003", {{"yblsh", yblsh}}).json["data"];
    }

    // ND001's answer file for the month, asked as the client's first request (other departments
    // named); a discarded value when the answer is no archive of one JSON file.
    nlohmann::json earlier(const std::string& month, const char* bmbh = "BM001", const char* others = "Y") {
        const auto a = post("ND001", {{"bmbh", bmbh}, {"sftshqqtbmsj", others}, {"skssqq", month + "-01"},
                                      {"skssqz", month + "-" + lastDay(month)}});
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot stand in a function that returns one. The checks below deal with a bad answer
        // instead.
        EXPECT_EQ(a.type(), "SUCCESS") << a.body;
        std::vector<qwt::hostsvc::ZipEntry> entries;
        // The order matters: "data" is read only from an object, decoded only when it is a string,
        // and entries is counted only after the unzipping has filled it.
        if (!a.json.is_object() || !a.json["data"].is_string() ||
            !qwt::hostsvc::UnzipInMemory(qwt::Base64DecodeStr(a.json["data"].get<std::string>()), 4, 1 << 24, entries) ||
            entries.size() != 1)
            return nlohmann::json::value_t::discarded;
        // The last argument turns exceptions off, so text that is not JSON also yields a discarded
        // value. One is_discarded() check in the caller covers a bad archive and a bad file alike.
        return nlohmann::json::parse(entries[0].data, nullptr, false);
    }

    // The income parts of the asked department by payee and item: "zrrdah/sdxm" -> part.
    static std::map<std::string, nlohmann::json> parts(const nlohmann::json& answer) {
        // The answer must be a parsed object, not a discarded value. The key leaves the department
        // out, and a second part with the same key replaces the first, so the map's size counts
        // distinct payee and item pairs, not list entries. A test that looks for duplicates or
        // order has to read the list itself.
        std::map<std::string, nlohmann::json> out;
        for (const auto& dept : answer["wqsbljslbDTOList"])
            for (const auto& p : dept["sbwqsjDTOList"]) out[p["zrrdah"].get<std::string>() + "/" + p["sdxmDm"].get<std::string>()] = p;
        return out;
    }

    json periods(int year, int fromMonth, int toMonth) {
        // NQ201 takes its span as milliseconds, unlike the date texts of ND001. Day 28 exists in
        // every month, so no month length is needed; the tests expect January's return, which runs
        // to the 31st, to be found by a span ending on the 28th.
        const auto a = post("NQ201", {{"skssqq", localMidnightMs(year, fromMonth, 1)}, {"skssqz", localMidnightMs(year, toMonth, 28)}});
        EXPECT_EQ(a.type(), "SUCCESS") << a.body;
        return a.json["data"];
    }

    taxsim_test::TempFolder folder_{"taxsim-test-"};
};

// January of two payees: 80,000 a month with 2,400 pension and 2,000 elderly support, and 41,000.
const std::vector<Payee> kJanuary = {
    {"ZRR001", "0101", "80000.00", "80000.00", "5000.00", "4400.00", "0.00", "4540.00"},
    {"ZRR002", "0101", "41000.00", "41000.00", "5000.00", "0.00", "0.00", "930.00"},
};


// More payees than the answer's table of items first holds, each paid twice with the other
// payees' rows between: every payee once, in the order of their numbers, with both rows added up.
TEST_F(EarlierMonths, ManyPayeesPaidTwiceAreEachAnsweredOnceWithTheirRowsAddedUp) {
    constexpr int kPayees = 1500;
    std::vector<Payee> rows;
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < kPayees; ++i) {
            // Starting at 100000 gives every number six digits, so their order as text is also
            // their order as numbers. Counting from 0, "ZRR10" would sort before "ZRR9" and the
            // order check below would not fit.
            const std::string id = "ZRR" + std::to_string(100000 + i);
            // Each pass has its own amount so that a dropped or doubled row shows. For i = 7 the
            // rows hold 1007.00 and 2007.00, together 3014.00.
            const std::string income = std::to_string(pass * 1000 + i) + ".00";
            rows.push_back({id, "0101", income, income, "5000.00", "0.00", "0.00", std::to_string(pass) + ".00"});
        }
    declare("JAN-MANY", "2026-01", comprehensive("2026-01", rows));
    const auto february = earlier("2026-02");
    ASSERT_FALSE(february.is_discarded());
    // Read directly rather than through parts(), whose map would sort the payees and merge a payee
    // listed twice, hiding both things this test looks for.
    const auto& list = february["wqsbljslbDTOList"][0]["sbwqsjDTOList"];
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kPayees));
    for (int i = 0; i < kPayees; ++i) {
        const auto& p = list[static_cast<std::size_t>(i)];
        // Fatal, because once one payee is out of place every later comparison would be against
        // another payee's amounts.
        ASSERT_EQ(p["zrrdah"], "ZRR" + std::to_string(100000 + i));
        // The sum of 1000 + i and 2000 + i: for i = 7 that is 3014.00. The taxes of the two
        // passes, 1.00 and 2.00, make the 3.00 below.
        EXPECT_EQ(p["ljsre"], std::to_string(3000 + 2 * i) + ".00") << p.dump();
        EXPECT_EQ(p["ybtse"], "3.00") << p.dump();
        EXPECT_EQ(p["ljjbjcfy"], "5000.00") << "the basic deduction is the largest, not the sum";
    }
}

// One history grows through the whole test: nothing, January, February, a restart. Later
// expectations rest on every return declared before them, so adding or moving a declare() changes
// the answers further down.
TEST_F(EarlierMonths, AcceptedMonthsAnswerTheNextMonthsAccumulatedAmountsPerDepartmentAndPayee) {
    // Nothing accepted yet: empty lists.
    auto none = earlier("2026-02");
    ASSERT_FALSE(none.is_discarded());
    EXPECT_TRUE(none["wqsbljslbDTOList"].empty());
    EXPECT_TRUE(none["wqsbWfhbmbhDTOList"].empty());

    declare("JAN", "2026-01", comprehensive("2026-01", kJanuary));
    // Not counted: a return still processing, one of the year before, one of the same month itself.
    declare("NOT-YET", "2026-01", comprehensive("2026-01", {{"ZRR008", "0101", "1.00", "1.00", "5000.00", "0.00", "0.00", "0.00"}}),
            "", "BM001", kComprehensive, kComprehensiveFile, false);
    // The large amount would stand out if it leaked in: accumulated amounts begin anew each year,
    // so December 2025 must not reach February 2026.
    declare("DEC", "2025-12", comprehensive("2025-12", {{"ZRR001", "0101", "1.00", "999999.00", "60000.00", "0.00", "0.00", "9.00"}}));
    // Left out of February's answer because it is February's own return. It comes up again at
    // March, where a later return of the same department has taken its place.
    declare("FEB-OTHER", "2026-02", comprehensive("2026-02", {{"ZRR009", "0101", "1.00", "1.00", "5000.00", "0.00", "0.00", "0.00"}}));
    // Another department's payee, and a labour payee paid twice in January.
    declare("JAN-B", "2026-01",
            comprehensive("2026-01", {{"ZRR003", "0101", "9000.00", "9000.00", "5000.00", "0.00", "0.00", "120.00"},
                                      {"ZRR003", "0400", "3000.00", "3000.00", "0.00", "0.00", "0.00", "400.00"},
                                      {"ZRR003", "0400", "1000.00", "1000.00", "0.00", "0.00", "0.00", "0.00"}}),
            "", "BM002");

    const auto february = earlier("2026-02");
    ASSERT_FALSE(february.is_discarded());
    auto got = parts(february);
    // Two parts are left: ZRR008's return was never polled, ZRR009's belongs to the asked month
    // itself, and ZRR003 is in another department.
    ASSERT_EQ(got.size(), 2u) << february.dump();
    EXPECT_EQ(february["wqsbljslbDTOList"][0]["bmbh"], "BM001");
    EXPECT_EQ(got["ZRR001/0101"]["ljsre"], "80000.00");
    // The answer spells some names differently from the return: ljzxkcHj comes back as ljzxkchj,
    // ljyiyujse as ljyyjse, and sdxmdm as sdxmDm.
    EXPECT_EQ(got["ZRR001/0101"]["ljzxkchj"], "4400.00");
    EXPECT_EQ(got["ZRR001/0101"]["ljjbjcfy"], "5000.00");
    EXPECT_EQ(got["ZRR001/0101"]["ljyyjse"], "0.00");
    EXPECT_EQ(got["ZRR001/0101"]["ybtse"], "4540.00");
    EXPECT_EQ(got["ZRR002/0101"]["ljsre"], "41000.00");
    EXPECT_EQ(got["ZRR002/0101"]["ybtse"], "930.00");
    // BM002 is only named in this list; its payee's amounts are not among the parts of the asked
    // department.
    ASSERT_EQ(february["wqsbWfhbmbhDTOList"].size(), 1u);
    EXPECT_EQ(february["wqsbWfhbmbhDTOList"][0]["bmbh"], "BM002");
    EXPECT_TRUE(earlier("2026-02", "BM001", "N")["wqsbWfhbmbhDTOList"].empty()) << "named only when asked";

    const auto other = parts(earlier("2026-02", "BM002", "N"));
    // Three rows, two parts: the wages (0101) and the two payments of item 0400, which become
    // 3,000 + 1,000 = 4,000 with tax 400 + 0.
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other.at("ZRR003/0400")["ljsre"], "4000.00") << "an item withheld per payment adds its rows up";
    EXPECT_EQ(other.at("ZRR003/0400")["ybtse"], "400.00");

    // February accepted: March takes February's accumulated wages, not January's plus February's.
    declare("FEB", "2026-02",
            comprehensive("2026-02", {{"ZRR001", "0101", "80000.00", "160000.00", "10000.00", "8800.00", "4540.00", "7060.00"}}));
    declare("FEB-B", "2026-02", comprehensive("2026-02", {{"ZRR003", "0400", "500.00", "500.00", "0.00", "0.00", "0.00", "0.00"}}),
            "", "BM002");
    auto march = parts(earlier("2026-03"));
    EXPECT_EQ(march["ZRR001/0101"]["ljsre"], "160000.00");
    EXPECT_EQ(march["ZRR001/0101"]["ljyyjse"], "4540.00");
    // The amounts are February's row as declared. Adding January's tax to it would give 4,540 +
    // 7,060 = 11,600.
    EXPECT_EQ(march["ZRR001/0101"]["ybtse"], "7060.00");
    EXPECT_EQ(march["ZRR002/0101"]["ljsre"], "41000.00") << "a payee without February keeps January's";
    // FEB was sent as an ordinary return, not an amendment, and still displaces FEB-OTHER: same
    // department, same month, accepted later. count() is used because [] would add the missing
    // key.
    EXPECT_EQ(march.count("ZRR009/0101"), 0u) << "February's later return of the department stands in its place";
    // Item 0400 adds up across months, 4,000 of January plus 500 of February, whereas wages take
    // the latest month's accumulated amount alone.
    EXPECT_EQ(parts(earlier("2026-03", "BM002", "N")).at("ZRR003/0400")["ljsre"], "4500.00");

    // What the stand-in accepted survives its restart.
    start();
    EXPECT_EQ(parts(earlier("2026-02"))["ZRR001/0101"]["ybtse"], "4540.00");
}

TEST_F(EarlierMonths, AnAmendmentStandsInPlaceOfTheReturnItAmends) {
    // The JSON value converts to std::string here and throws if it is not text, so a return that
    // got no serial fails the test at this point.
    const std::string original = declare("JAN", "2026-01", comprehensive("2026-01", kJanuary))["sblsh"];
    auto amendedRows = kJanuary;
    // Only the second payee changes: income from 41,000 to 42,000, tax from 930 to 960. The first
    // payee's row is sent again, since an amendment replaces the whole return and not single rows.
    amendedRows[1] = {"ZRR002", "0101", "42000.00", "42000.00", "5000.00", "0.00", "0.00", "960.00"};
    const std::string amendment = declare("JAN-2", "2026-01", comprehensive("2026-01", amendedRows), original)["sblsh"];
    ASSERT_FALSE(amendment.empty());

    auto got = parts(earlier("2026-02"));
    ASSERT_EQ(got.size(), 2u) << "the amended return no longer adds its rows";
    EXPECT_EQ(got["ZRR002/0101"]["ljsre"], "42000.00");
    EXPECT_EQ(got["ZRR002/0101"]["ybtse"], "960.00");

    // The query lists both, told apart by their kind; the period counts the amendment alone.
    const auto listed = periods(2026, 1, 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["sbrc"], 2);
    // 80,000 + 42,000. Counting the amended return as well would add its 121,000 and give 243,000.
    EXPECT_EQ(listed[0]["bqsrhjhj"], "122000.00");
    // 4,540 + 960, from the amendment's rows.
    EXPECT_EQ(listed[0]["ybtsehj"], "5500.00");
    const auto& rows = listed[0]["qySbjlList"];
    ASSERT_EQ(rows.size(), 2u);
    // Keyed by serial so that the check does not depend on the order in which the two returns are
    // listed.
    std::map<std::string, std::string> kinds;
    for (const auto& r : rows) kinds[r["sblsh"]] = r["sblx"];
    EXPECT_EQ(kinds[original], "正常申报");
    EXPECT_EQ(kinds[amendment], "更正申报");
    // Each return's own detail rows.
    EXPECT_EQ(post("NQ202", {{"sblsh", original}}).json["data"][1]["BQSRE"], "41000.00");
    // Index 1 is the return's second row, ZRR002. An amended return drops out of the totals but
    // its own rows can still be read by its serial.
    EXPECT_EQ(post("NQ202", {{"sblsh", amendment}}).json["data"][1]["BQSRE"], "42000.00");

    // One person's history: January once, as amended.
    const auto person = post("NQ203", {{"zrrdah", "ZRR002"}, {"skssqq", localMidnightMs(2026, 1, 1)},
                                       {"skssqz", localMidnightMs(2026, 12, 31)}});
    ASSERT_EQ(person.type(), "SUCCESS") << person.body;
    ASSERT_EQ(person.json["data"]["zhsdList"].size(), 1u);
    EXPECT_EQ(person.json["data"]["zhsdList"][0]["bqsre"], "42000.00");

    // The payment platform owes the amendment's tax, not both.
    const auto owed = post("NM016", {{"sbxhs", json::array()}}).json["data"];
    ASSERT_EQ(owed.size(), 1u);
    // The amendment's 4,540 + 960; with the original's 5,470 it would be 10,970.00.
    EXPECT_EQ(owed[0]["ybtse"], "5500.00");

    // The amended return cannot be invalidated any more.
    const auto refused = post("ND005", {{"ywlxDm", kComprehensive}, {"sblsh", original}, {"skssqq", "2026-01-01"},
                                        {"skssqz", "2026-01-31"}});
    // The refusal comes inside "data": "zfjg" is "0" here and "1" where an invalidation goes
    // through.
    EXPECT_EQ(refused.json["data"]["zfjg"], "0");
    EXPECT_EQ(refused.json["data"]["errorMessage"], "该申报已被更正申报替代，不能作废。");
}

TEST_F(EarlierMonths, AnInvalidatedMonthCountsNoMoreAndAFailedAmendmentLeavesTheEarlierReturn) {
    // The period is fixed to January 2026, so only serials of January returns may be passed.
    auto invalidate = [&](const std::string& sblsh) {
        const auto a = post("ND005", {{"ywlxDm", kComprehensive}, {"sblsh", sblsh}, {"skssqq", "2026-01-01"},
                                      {"skssqz", "2026-01-31"}});
        EXPECT_EQ(a.json["data"]["zfjg"], "1") << a.body;
    };
    // An amendment the servers refuse (or one revoked before it was sent, which they never see).
    const std::string original = declare("JAN", "2026-01", comprehensive("2026-01", kJanuary))["sblsh"];
    // Set before declare(), which polls for the result itself, and put back to "1" right after;
    // otherwise the returns declared later in this test would be refused too.
    state({{"nd003.result", "0"}});
    auto amendedRows = kJanuary;
    // A tax no other row has: if the refused amendment counted, the 4540.00 expected below would
    // read 1.00.
    amendedRows[0].ybtse = "1.00";
    declare("JAN-2", "2026-01", comprehensive("2026-01", amendedRows), original);
    state({{"nd003.result", "1"}});
    EXPECT_EQ(parts(earlier("2026-02"))["ZRR001/0101"]["ybtse"], "4540.00");

    // The standing return invalidated: the month is out of every answer.
    invalidate(original);
    // The original could be invalidated although an amendment of it had been sent: only an
    // accepted amendment blocks that.
    EXPECT_TRUE(parts(earlier("2026-02")).empty());
    EXPECT_TRUE(periods(2026, 1, 1).empty());
    EXPECT_TRUE(post("NM016", {{"sbxhs", json::array()}}).json["data"].empty());

    // Sent again, amended, and the amendment invalidated: the amended one does not come back.
    const std::string again = declare("JAN-3", "2026-01", comprehensive("2026-01", kJanuary))["sblsh"];
    // After an invalidation the month can be declared afresh with an ordinary return, and it
    // counts again.
    EXPECT_EQ(parts(earlier("2026-02")).size(), 2u);
    const std::string amendment = declare("JAN-4", "2026-01", comprehensive("2026-01", kJanuary), again)["sblsh"];
    invalidate(amendment);
    EXPECT_TRUE(parts(earlier("2026-02")).empty());
    EXPECT_TRUE(periods(2026, 1, 1).empty()) << "the amended return is not listed as if it stood";
    EXPECT_EQ(post("ND004", {{"sblsh", again}}).json["data"]["sbjlzt"], 3);
}

// Months taken out of their order, and an earlier month amended and invalidated while a later
// one stands: each month still carries, per payee, the latest standing month before it.
TEST_F(EarlierMonths, EachMonthCarriesThePayeesLatestStandingMonthBeforeItWhateverTheOrderTheyCame) {
    // Only the accumulated income varies. The month's own income is 1.00 throughout, so a value
    // taken from the wrong field would not match any expectation.
    auto row = [](const char* zrrdah, const char* ytd) { return Payee{zrrdah, "0101", "1.00", ytd, "5000.00", "0.00", "0.00", "0.00"}; };
    // What month carries for each payee: its "ljsre" ("" when the payee is not carried).
    auto carried = [&](const char* month) {
        // The item is cut off the key, "ZRR001/0101" becoming "ZRR001"; every row here has item
        // 0101, so no two keys fall together. A payee who is not carried has no entry at all, so
        // comparing whole maps also catches one too many.
        std::map<std::string, std::string> out;
        for (const auto& [key, part] : parts(earlier(month))) out[key.substr(0, key.find('/'))] = part["ljsre"];
        return out;
    };
    using Got = std::map<std::string, std::string>;
    declare("JAN", "2026-01", comprehensive("2026-01", {row("ZRR001", "100.00"), row("ZRR002", "200.00")}));
    // March before February: February's return comes late, and ZRR002 has no March row.
    declare("MAR", "2026-03", comprehensive("2026-03", {row("ZRR001", "300.00")}));
    // March is already accepted with 300.00 for ZRR001, but a month never carries its own return,
    // so both payees still come from January.
    EXPECT_EQ(carried("2026-03"), (Got{{"ZRR001", "100.00"}, {"ZRR002", "200.00"}}));
    const std::string february =
        declare("FEB", "2026-02", comprehensive("2026-02", {row("ZRR001", "110.00"), row("ZRR002", "220.00")}))["sblsh"];
    EXPECT_EQ(carried("2026-02"), (Got{{"ZRR001", "100.00"}, {"ZRR002", "200.00"}}));
    // The late February now lies between January and March and takes January's place for both
    // payees, although March was accepted first.
    EXPECT_EQ(carried("2026-03"), (Got{{"ZRR001", "110.00"}, {"ZRR002", "220.00"}}));
    // The latest month is chosen per payee: ZRR001 has a March row, 300.00, while ZRR002 has none
    // and falls back to February's 220.00.
    EXPECT_EQ(carried("2026-04"), (Got{{"ZRR001", "300.00"}, {"ZRR002", "220.00"}}));

    // February amended: its rows stand in place of the first ones, before and after March alike.
    const std::string amendment =
        declare("FEB-2", "2026-02", comprehensive("2026-02", {row("ZRR001", "111.00"), row("ZRR002", "222.00")}), february)["sblsh"];
    ASSERT_FALSE(amendment.empty());
    EXPECT_EQ(carried("2026-03"), (Got{{"ZRR001", "111.00"}, {"ZRR002", "222.00"}}));
    // ZRR001 stays at March's 300.00: amending an earlier month does not reach past a later row of
    // the same payee.
    EXPECT_EQ(carried("2026-04"), (Got{{"ZRR001", "300.00"}, {"ZRR002", "222.00"}}));

    // February invalidated: March and April carry January again where February stood.
    const auto a = post("ND005", {{"ywlxDm", kComprehensive}, {"sblsh", amendment}, {"skssqq", "2026-02-01"},
                                  {"skssqz", "2026-02-28"}});
    ASSERT_EQ(a.json["data"]["zfjg"], "1") << a.body;
    EXPECT_EQ(carried("2026-03"), (Got{{"ZRR001", "100.00"}, {"ZRR002", "200.00"}}));
    // Only ZRR002 falls back, past the invalidated February to January's 200.00; ZRR001 still has
    // its March row.
    EXPECT_EQ(carried("2026-04"), (Got{{"ZRR001", "300.00"}, {"ZRR002", "200.00"}}));
}

TEST_F(EarlierMonths, SeededStateAnswersInPlaceOfTheAcceptedReturns) {
    declare("JAN", "2026-01", comprehensive("2026-01", kJanuary));
    // The key ends in the month that asks, as YYYYMM, and the value is JSON kept as text: a
    // department with a list of parts. The extra pair of braces makes that list, here with one
    // part.
    state({{"nd001." + std::string(kAgent) + ".202602",
            nlohmann::json{{"BM001", {{{"zrrdah", "SEEDED"}, {"sdxmDm", "0101"}, {"ljsre", "1.00"}}}}}.dump()}});
    const auto got = parts(earlier("2026-02"));
    // The seeded part replaces the answer and is not added to it: January's two payees are gone.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->first, "SEEDED/0101");
    // Another month is still answered from the returns.
    EXPECT_EQ(parts(earlier("2026-03")).size(), 2u);
}

TEST_F(EarlierMonths, AReturnAnOlderStateKeptAsTextAloneAnswersAndOneNumberedTwiceCountsOnce) {
    // As an older stand-in left them: the declaration's record and its text, no rows, and the
    // return under two numbers (it was stopped between the writes of its serials).
    const json decl{{"yblsh", "OLD"},       {"ywlxDm", kComprehensive}, {"djxh", kAgent},      {"bmbh", "BM001"},
                    {"sdyf", "202601"},     {"skssqq", "2026-01-01"},   {"skssqz", "2026-01-31"}, {"sblx", "0"},
                    {"ybtse", "5470.00"},   {"status", "accepted"},     {"sblsh", "1001202601000000002"},
                    {"sbxh", "2001202601000000002"}, {"sbsj", "2026-02-05 10:00:00"}};
    // Both numbers lead to the same record "OLD", and the last entry leads from its serial to it.
    // The amendment further down names the return by that serial, so it must be the same here, in
    // the record and there.
    state({{"decl.OLD", decl.dump()}, {"decl.taxml.OLD", comprehensive("2026-01", kJanuary)}, {"decl.seq", "2"},
           {"decl.bynum.1", "OLD"}, {"decl.bynum.2", "OLD"}, {"decl.sblsh.1001202601000000002", "OLD"}});
    auto got = parts(earlier("2026-02"));
    ASSERT_EQ(got.size(), 2u);
    // Counted under both numbers, the tax would be twice 4,540, or 9,080.00.
    EXPECT_EQ(got["ZRR001/0101"]["ybtse"], "4540.00");
    const auto listed = periods(2026, 1, 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["qySbjlList"].size(), 1u) << "listed once";
    // 80,000 + 41,000 from the rows in the kept text; counted twice it would be 242,000.00.
    EXPECT_EQ(listed[0]["bqsrhjhj"], "121000.00");
    // An amendment of it replaces it in the rows made from its text.
    auto amendedRows = kJanuary;
    amendedRows[0].ybtse = "4600.00";
    declare("OLD-2", "2026-01", comprehensive("2026-01", amendedRows), "1001202601000000002");
    got = parts(earlier("2026-02"));
    EXPECT_EQ(got["ZRR001/0101"]["ybtse"], "4600.00");
    // One amount owed: the old return, now replaced, is no longer owed beside its amendment.
    EXPECT_EQ(post("NM016", {{"sbxhs", json::array()}}).json["data"].size(), 1u);
}

TEST_F(EarlierMonths, EveryFamilysAcceptedReturnIsKeptAndListed) {
    const std::vector<Cells> rows = {{{"nsrxm", "甲"}, {"sfzjlxdm", "201"}, {"sfzjhm", "110101199001011234"},
                                      {"sre", "2000.00"}, {"ybtse", "400.00"}}};
    // This family nests its period and rows differently, so monthReturn() cannot build it. The
    // period is written into the text and must stay equal to the "2026-01" passed to declare().
    const std::string share =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:type=\"xsgzrsdkjgrsdsbgbYwbw\"><xsgzrsdkjgrsdsbgbBzds><xsgzrsdkjgrsdsbgbHead><skssqq>2026-01-01"
        "</skssqq><skssqz>2026-01-31</skssqz><kjrs>1</kjrs></xsgzrsdkjgrsdsbgbHead><xsgzrsdkjgrsdsbgbBody>"
        "<xsgzrsdkjgrsdsbgb><xsgzrsdkjgrsdsbgbMx><nsrxm>限售甲</nsrxm><sfzjlxDm>201</sfzjlxDm><sfzjhm>110101199001"
        "011234</sfzjhm><zrsre>10000.00</zrsre><xj>1500.00</xj><ynssde>8500.00</ynssde><sl1>0.2</sl1><kjse>1700.00"
        "</kjse></xsgzrsdkjgrsdsbgbMx></xsgzrsdkjgrsdsbgb><xsgzrsdkjgrsdsbgbHj><xjhj>1500.00</xjhj><ynssdehj>8500.00"
        "</ynssdehj><kjsehj>1700.00</kjsehj></xsgzrsdkjgrsdsbgbHj></xsgzrsdkjgrsdsbgbBody></xsgzrsdkjgrsdsbgbBzds></taxML>";
    // income is what the listing should show for one return of the family: the sum of the two
    // January payees, or the single row's "sre" or "zrsre".
    struct Family {
        const char* ywlxDm;
        const char* file;
        std::string taxml;
        const char* income;
    } const families[] = {
        {kComprehensive, kComprehensiveFile, comprehensive("2026-01", kJanuary), "121000.00"},
        {"A061005018", "TaxMLBd_A061005018.xml",
         monthReturn("flsddkdjbgbMxLb", "flsddkdjbgbMx", "flsddkdjbgbMxHj", rows, {{"hjYbtse", "400.00"}}, "2026-01"), "2000.00"},
        {"A061005020", "TaxMLBd_A061005020.xml",
         monthReturn("fjmdkdjbgbMxLb", "fjmdkdjbgbMx", "fjmdkdjbgbMxHj", rows, {{"hjYbtse", "400.00"}}, "2026-01"), "2000.00"},
        {"A061005002", "TaxMLBd_BDA0610137.xml", share, "10000.00"},
    };
    // All four first returns are declared before any amendment, so an amendment that replaced
    // another family's return would show in the totals and the counts below.
    std::map<std::string, std::string> serials;
    for (const auto& f : families)
        serials[f.ywlxDm] = declare(std::string("F-") + f.ywlxDm, "2026-01", f.taxml, "", "BM001", f.ywlxDm, f.file)["sblsh"];
    // Each family's amendment stands in place of its own return only.
    for (const auto& f : families)
        declare(std::string("G-") + f.ywlxDm, "2026-01", f.taxml, serials[f.ywlxDm], "BM001", f.ywlxDm, f.file);
    start();

    const auto listed = periods(2026, 1, 1);
    ASSERT_EQ(listed.size(), 1u);
    // Four families, each with its original and its amendment; both stay listed although only one
    // of them counts.
    EXPECT_EQ(listed[0]["qySbjlList"].size(), 8u);
    // 121,000 + 2,000 + 2,000 + 10,000. With the originals counted too it would be 270,000.00.
    EXPECT_EQ(listed[0]["bqsrhjhj"], "135000.00") << "each family's standing return counted once";
    for (const auto& f : families) {
        SCOPED_TRACE(f.ywlxDm);
        int normal = 0, amended = 0;
        for (const auto& r : listed[0]["qySbjlList"]) {
            if (r["ywlxDm"] != f.ywlxDm) continue;
            // Holds for both returns of a family, because the amendment sends the same text again.
            EXPECT_EQ(r["bqsrhjhj"], f.income);
            (r["sblx"] == "更正申报" ? amended : normal)++;
        }
        EXPECT_EQ(normal, 1);
        EXPECT_EQ(amended, 1);
    }
    // Only the comprehensive family's rows are earlier months' amounts.
    EXPECT_EQ(parts(earlier("2026-02")).size(), 2u);
}

TEST_F(EarlierMonths, OnePersonsDeclarationsOfEveryFamilyAreAnsweredInTheFamilysOwnList) {
    // The amounts fit together: 2,000 - 100 - 400 = 1,500, and 20% of that is 300. Some names
    // change in the answer: ccyz comes back as sqkcxmccyz and jcfy as jbjcfy.
    const std::vector<Cells> classified = {{{"nsrxm", "甲"}, {"sfzjlxdm", "201"}, {"sfzjhm", "110101199001011234"},
                                            {"zrrdah", "ZRRX"}, {"sdxmdm", "0601"}, {"sre", "2000.00"},
                                            {"ccyz", "100.00"}, {"jcfy", "400.00"}, {"ynssde", "1500.00"},
                                            {"sl1", "0.2"}, {"ynse", "300.00"}, {"yingkjse", "300.00"},
                                            {"yikjse", "0.00"}, {"ybtse", "300.00"}}};
    // The tax follows xdsl and not sl1: 5,000 - 1,000 = 4,000 at 0.1 is 400, where 0.2 would give
    // 800.
    const std::vector<Cells> nonresident = {{{"nsrxm", "甲"}, {"sfzjlxdm", "201"}, {"sfzjhm", "110101199001011234"},
                                             {"zrrdah", "ZRRX"}, {"sdxmdm", "0400"}, {"sre", "5000.00"}, {"fy", "1000.00"},
                                             {"ynssde", "4000.00"}, {"sl1", "0.2"}, {"xdsl", "0.1"},
                                             {"ynse", "400.00"}, {"yikjse", "0.00"}, {"ybtse", "400.00"}}};
    // 10,000 - 1,500 = 8,500, at 0.2 a tax of 1,700. In the answer zqzhh is named zqzh, gpDm is
    // gpdm and xj is xsgyzhhlsfxj.
    const std::string share =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:type=\"xsgzrsdkjgrsdsbgbYwbw\"><xsgzrsdkjgrsdsbgbBzds><xsgzrsdkjgrsdsbgbHead><skssqq>2026-01-01"
        "</skssqq><skssqz>2026-01-31</skssqz><kjrs>1</kjrs></xsgzrsdkjgrsdsbgbHead><xsgzrsdkjgrsdsbgbBody>"
        "<xsgzrsdkjgrsdsbgb><xsgzrsdkjgrsdsbgbMx><nsrxm>甲</nsrxm><sfzjlxDm>201</sfzjlxDm><sfzjhm>110101199001"
        "011234</sfzjhm><zrrdah>ZRRX</zrrdah><zqzhh>A001</zqzhh><gpDm>600000</gpDm><zrsre>10000.00</zrsre><xj>1500.00"
        "</xj><ynssde>8500.00</ynssde><sl1>0.2</sl1><kjse>1700.00</kjse></xsgzrsdkjgrsdsbgbMx></xsgzrsdkjgrsdsbgb>"
        "<xsgzrsdkjgrsdsbgbHj><xjhj>1500.00</xjhj><ynssdehj>8500.00</ynssdehj><kjsehj>1700.00</kjsehj>"
        "</xsgzrsdkjgrsdsbgbHj></xsgzrsdkjgrsdsbgbBody></xsgzrsdkjgrsdsbgbBzds></taxML>";
    declare("P-ZH", "2026-01",
            comprehensive("2026-01", {{"ZRRX", "0101", "8000.00", "8000.00", "5000.00", "0.00", "0.00", "90.00"}}));
    declare("P-FL", "2026-01",
            monthReturn("flsddkdjbgbMxLb", "flsddkdjbgbMx", "flsddkdjbgbMxHj", classified, {{"hjSre", "2000.00"}}, "2026-01"),
            "", "BM001", "A061005018", "TaxMLBd_A061005018.xml");
    declare("P-FJ", "2026-01",
            monthReturn("fjmdkdjbgbMxLb", "fjmdkdjbgbMx", "fjmdkdjbgbMxHj", nonresident, {{"hjSre", "5000.00"}}, "2026-01"),
            "", "BM001", "A061005020", "TaxMLBd_A061005020.xml");
    declare("P-XS", "2026-01", share, "", "BM001", "A061005002", "TaxMLBd_BDA0610137.xml");
    // Another person's rows and a month outside the span stay out.
    declare("P-FJ2", "2026-03",
            monthReturn("fjmdkdjbgbMxLb", "fjmdkdjbgbMx", "fjmdkdjbgbMxHj", nonresident, {{"hjSre", "5000.00"}}, "2026-03"),
            "", "BM001", "A061005020", "TaxMLBd_A061005020.xml");

    const auto a = post("NQ203", {{"zrrdah", "ZRRX"}, {"skssqq", localMidnightMs(2026, 1, 1)},
                                  {"skssqz", localMidnightMs(2026, 2, 28)}});
    ASSERT_EQ(a.type(), "SUCCESS") << a.body;
    const auto& d = a.json["data"];
    ASSERT_EQ(d["zhsdList"].size(), 1u) << d.dump();
    ASSERT_EQ(d["flsdList"].size(), 1u) << d.dump();
    // P-FJ2 holds the same payee's row, so only its month, March, keeps it out of this span that
    // ends on 28 February.
    ASSERT_EQ(d["fjmsdList"].size(), 1u) << d.dump();
    ASSERT_EQ(d["xsgzrList"].size(), 1u) << d.dump();
    EXPECT_EQ(d["hzList"].size(), 4u) << "each family's row in the summary";
    const auto& fl = d["flsdList"][0];
    EXPECT_EQ(fl["skssqq"], "2026-01-01");
    EXPECT_EQ(fl["sdxmDm"], "0601");
    EXPECT_EQ(fl["sre"], "2000.00");
    EXPECT_EQ(fl["sqkcxmccyz"], "100.00");
    EXPECT_EQ(fl["jbjcfy"], "400.00");
    EXPECT_EQ(fl["ykjse1"], "300.00");
    EXPECT_EQ(fl["ybtse"], "300.00");
    const auto& fj = d["fjmsdList"][0];
    EXPECT_EQ(fj["sre"], "5000.00");
    EXPECT_EQ(fj["fy"], "1000.00");
    EXPECT_EQ(fj["xdsl"], "0.1");
    EXPECT_EQ(fj["ybtse"], "400.00");
    const auto& xs = d["xsgzrList"][0];
    EXPECT_EQ(xs["zqzh"], "A001");
    EXPECT_EQ(xs["gpdm"], "600000");
    EXPECT_EQ(xs["zrsre"], "10000.00");
    EXPECT_EQ(xs["xsgyzhhlsfxj"], "1500.00");
    EXPECT_EQ(xs["kjse"], "1700.00");
    EXPECT_EQ(d["zhsdList"][0]["bqsre"], "8000.00");

    // An invalidated return is out of the person's declarations.
    const std::string sblsh = post("NQ201", {{"skssqq", localMidnightMs(2026, 3, 1)}, {"skssqz", localMidnightMs(2026, 3, 28)}})
                                  .json["data"][0]["qySbjlList"][0]["sblsh"];
    // sblsh is P-FJ2's: it is the only return of March, so the first entry of the first period is
    // the right one.
    const auto gone = post("ND005", {{"ywlxDm", "A061005020"}, {"sblsh", sblsh}, {"skssqq", "2026-03-01"},
                                     {"skssqz", "2026-03-31"}});
    ASSERT_EQ(gone.json["data"]["zfjg"], "1") << gone.body;
    const auto year = post("NQ203", {{"zrrdah", "ZRRX"}, {"skssqq", localMidnightMs(2026, 1, 1)},
                                     {"skssqz", localMidnightMs(2026, 12, 31)}});
    // The span now takes in March, so only the invalidation keeps P-FJ2 out; the one left is
    // January's P-FJ.
    EXPECT_EQ(year.json["data"]["fjmsdList"].size(), 1u) << year.body;
}

TEST_F(EarlierMonths, TheYearlyBasicDeductionListComesFromTheYearBeforesReturns) {
    // A: twelve months of 5,000 (60,000 in the year); B: eleven months; C: twelve of 5,000.01.
    for (int m = 1; m <= 12; ++m) {
        const std::string month = "2025-" + std::string(m < 10 ? "0" : "") + std::to_string(m);
        // The accumulated amounts are all 0.00, so the yearly total can only come from adding up
        // the monthly income: 60,000.00 for ZRRA and 60,000.12 for ZRRC, just over the limit.
        std::vector<Payee> payees = {{"ZRRA", "0101", "5000.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
                                     {"ZRRC", "0101", "5000.01", "0.00", "0.00", "0.00", "0.00", "0.00"}};
        // July is left out for ZRRB. With 1,100 in the year the payee is far below the limit, so
        // only the missing month can be the reason for not being listed.
        if (m != 7) payees.push_back({"ZRRB", "0101", "100.00", "0.00", "0.00", "0.00", "0.00", "0.00"});
        declare("Y-" + month, month, comprehensive(month, payees));
    }
    // Asks for page 1 of the year 2026 unless the filter says otherwise: update() overwrites equal
    // keys, so {"xskcnd", "2027"} replaces the year and the other filters are added.
    auto list = [&](const json& filter) {
        json body{{"xskcnd", "2026"}, {"pageNum", "1"}};
        if (filter.is_object()) body.update(filter);
        const auto a = post("ND006", body);
        EXPECT_EQ(a.type(), "SUCCESS") << a.body;
        return a.json["data"]["mxList"];
    };
    auto all = list(json::object());
    // Only ZRRA meets both conditions, income in all twelve months and no more than 60,000 in the
    // year; exactly 60,000 still counts.
    ASSERT_EQ(all.size(), 1u) << all.dump();
    EXPECT_EQ(all[0]["zrrdah"], "ZRRA");
    EXPECT_EQ(all[0]["kczz"], "1");
    // Empty until ND007 confirms the payee, then the "Y" that was sent, as checked below.
    EXPECT_EQ(all[0]["sfqrkc"], "");
    EXPECT_EQ(list({{"kczz", "1"}, {"sfkcqnjcfy", "2"}}).size(), 1u) << "still to confirm";
    EXPECT_TRUE(list({{"xskcnd", "2027"}}).empty()) << "2026 was declared in no month";

    const auto confirmed = post("ND007", {{"xskcnd", "2026"}, {"mxList", {{{"zrrdah", "ZRRA"}, {"sfxskc", "Y"}}}}});
    ASSERT_EQ(confirmed.type(), "SUCCESS") << confirmed.body;
    all = list(json::object());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["sfqrkc"], "Y");
    // The same filter found ZRRA before the confirmation, so confirming is what takes a payee out
    // of it.
    EXPECT_TRUE(list({{"kczz", "1"}, {"sfkcqnjcfy", "2"}}).empty());
}

TEST_F(EarlierMonths, AnAmendmentOfAPaidMonthOwesWhatThePaymentDidNotCover) {
    const auto original = declare("JAN", "2026-01", comprehensive("2026-01", kJanuary));
    // Marks the original as paid. The key takes "sbxh", whereas an amendment names its original by
    // "sblsh", so both serials of the declared return are needed.
    state({{"nm002.paid." + original["sbxh"].get<std::string>(), "1"}});
    // 5,470.00 paid; the amendment's month owes 5,500.00.
    auto amendedRows = kJanuary;
    amendedRows[1] = {"ZRR002", "0101", "42000.00", "42000.00", "5000.00", "0.00", "0.00", "960.00"};
    const auto amendment = declare("JAN-2", "2026-01", comprehensive("2026-01", amendedRows), original["sblsh"]);
    EXPECT_EQ(amendment["sfxyjk"], "Y");
    const auto owed = post("NM016", {{"sbxhs", json::array()}}).json["data"];
    // Just the amendment: the original is paid and replaced.
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0]["sbxh"], amendment["sbxh"].get<std::string>());
    // 5,500.00 for the amended month less the 5,470.00 paid. The two requests below must come to
    // the same 30.00, each under "ybtye".
    EXPECT_EQ(owed[0]["ybtse"], "30.00");
    const auto result = post("NM002", {{"sbxh", amendment["sbxh"]}});
    EXPECT_EQ(result.json["data"]["ybtye"], "30.00") << result.body;
    const auto agreement = post("NM001", {{"sbxhs", json::array({amendment["sbxh"]})}}).json["data"];
    ASSERT_EQ(agreement.size(), 1u);
    EXPECT_EQ(agreement[0]["ybtye"], "30.00");
    // Its month paid, the amendment cannot be invalidated.
    const auto refused = post("ND005", {{"ywlxDm", kComprehensive}, {"sblsh", amendment["sblsh"]},
                                        {"skssqq", "2026-01-01"}, {"skssqz", "2026-01-31"}});
    // The amendment itself still has 30.00 open; the payment made on the return it amends is
    // enough to block the invalidation.
    EXPECT_EQ(refused.json["data"]["errorMessage"], "该申报已缴款，不能作废。");

    // An amendment of no more tax owes nothing.
    const auto same = declare("JAN-3", "2026-01", comprehensive("2026-01", kJanuary), amendment["sblsh"]);
    // This amends the amendment, bringing the month back to 5,470.00. The payment on the first
    // return still counts two steps on and covers it exactly, leaving nothing to pay.
    EXPECT_EQ(same["sfxyjk"], "N");
    EXPECT_TRUE(post("NM016", {{"sbxhs", json::array()}}).json["data"].empty());
}

}  // namespace earlier_months_test
