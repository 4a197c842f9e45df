// The stand-in's query and payment-list answers over loopback HTTP: each family's accepted return
// listed under its own form name with its own persons and amounts, its detail rows named as the
// query's detail records, the payment records found by the day they were paid, and the arrears of
// a new agent made of its declared months only, with the deadline and late fee of each.
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kernel/rtl/base64.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/tests/support.h"

using namespace qwt::taxsim;

namespace query_test {

using json = nlohmann::ordered_json;
using Cells = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kAgent = "10011234567890";

std::string elements(const Cells& cells) {
    std::string x;
    for (const auto& [name, value] : cells) x += "<" + name + ">" + value + "</" + name + ">";
    return x;
}

// A monthly return of the layout the families share: rows in a list beside their totals.
std::string monthReturn(const char* list, const char* row, const char* totals, const std::vector<Cells>& rows,
                        const Cells& sums, const std::string& month, const std::string& last = "31") {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns=\"http://www.chinatax.gov.cn/dataspec/\">"
                    "<head><skssqq>" + month + "-01</skssqq><skssqz>" + month + "-" + last + "</skssqz></head><body><" + list + ">";
    for (const auto& r : rows) x += std::string("<") + row + ">" + elements(r) + "</" + row + ">";
    return x + "</" + list + "><" + totals + ">" + elements(sums) + "</" + totals + "></body></taxML>";
}

// The restricted-share transfer return of March 2024: one transfer.
std::string shareReturn() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:type=\"xsgzrsdkjgrsdsbgbYwbw\"><xsgzrsdkjgrsdsbgbBzds><xsgzrsdkjgrsdsbgbHead><skssqq>2024-03-01"
           "</skssqq><skssqz>2024-03-31</skssqz><kjrs>1</kjrs></xsgzrsdkjgrsdsbgbHead><xsgzrsdkjgrsdsbgbBody>"
           "<xsgzrsdkjgrsdsbgb><xsgzrsdkjgrsdsbgbMx><nsrxm>限售甲</nsrxm><sfzjlxDm>201</sfzjlxDm><sfzjhm>110101199001"
           "011234</sfzjhm><gpDm>600000</gpDm><zrsre>10000.00</zrsre><xj>1500.00</xj><ynssde>8500.00</ynssde>"
           "<sl1>0.2</sl1><kjse>1700.00</kjse></xsgzrsdkjgrsdsbgbMx></xsgzrsdkjgrsdsbgb><xsgzrsdkjgrsdsbgbHj>"
           "<xjhj>1500.00</xjhj><ynssdehj>8500.00</ynssdehj><kjsehj>1700.00</kjsehj></xsgzrsdkjgrsdsbgbHj>"
           "</xsgzrsdkjgrsdsbgbBody></xsgzrsdkjgrsdsbgbBzds></taxML>";
}

Cells person(const char* name, const char* income, const char* tax) {
    return {{"nsrxm", name}, {"sfzjlxdm", "201"}, {"sfzjhm", std::string("11010119900101") + name}, {"sre", income},
            {"ybtse", tax}};
}

struct Family {
    const char* ywlxDm;
    const char* file;
    std::string taxml;
    const char* name;     // the form's name the list shows
    long long persons;    // rows of the return
    const char* income;   // the rows' income summed
    const char* tax;
    const char* detailMember;  // a detail member and the first row's value
    const char* detailValue;
};

std::vector<Family> families() {
    const std::vector<Cells> fjm = {person("甲", "30000.00", "3590.00"), person("乙", "2000.00", "590.00")};
    const std::vector<Cells> flsd = {person("丙", "2000.00", "400.00")};
    return {
        {"A061005019", "TaxMLBd_A061005019.xml",
         monthReturn("zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx", "zhsdykyjbgbLjMxHj",
                     {{{"nsrxm", "丁"}, {"bqsre", "15000.00"}, {"ybtse", "390.00"}}}, {{"hjYbtse", "390.00"}}, "2024-03"),
         "综合所得预扣预缴表", 1, "15000.00", "390.00", "BQSRE", "15000.00"},
        {"A061005020", "TaxMLBd_A061005020.xml",
         monthReturn("fjmdkdjbgbMxLb", "fjmdkdjbgbMx", "fjmdkdjbgbMxHj", fjm, {{"hjSre", "32000.00"}, {"hjYbtse", "4180.00"}},
                     "2024-03"),
         "非居民代扣代缴表", 2, "32000.00", "4180.00", "SFFJMGR", "是"},
        {"A061005018", "TaxMLBd_A061005018.xml",
         monthReturn("flsddkdjbgbMxLb", "flsddkdjbgbMx", "flsddkdjbgbMxHj", flsd, {{"hjSre", "2000.00"}, {"hjYbtse", "400.00"}},
                     "2024-03"),
         "分类所得代扣代缴表", 1, "2000.00", "400.00", "BQSRE", "2000.00"},
        {"A061005002", "TaxMLBd_BDA0610137.xml", shareReturn(), "限售股转让所得扣缴表", 1, "10000.00", "1700.00", "KJSE",
         "1700.00"},
    };
}

using taxsim_test::localMidnightMs;

class QueryServices : public taxsim_test::JsonServiceTest {
protected:
    // As the client posts: the agent's registration number and department in every body.
    taxsim_test::JsonAnswer post(const std::string& code, json body) {
        if (!body.contains("djxh")) body["djxh"] = kAgent;
        if (!body.contains("bmbh")) body["bmbh"] = "BM001";
        return postJson("/cloud/" + code, body, {{"token", "good-token"}});
    }
    // Sends a return and polls it to acceptance; its feedback data.
    nlohmann::json declare(const std::string& yblsh, const char* ywlxDm, const char* file, const std::string& taxml,
                           const std::string& month = "2024-03", const char* last = "31") {
        const std::string ywbw = qwt::Base64EncodeStr(taxsim_test::xmlBody({{file, taxml}}, false, true, ""));
        const json body{{"yblsh", yblsh},  {"djxh", kAgent},           {"nsrsbh", "91110000TEST00001X"},
                        {"sblx", "0"},     {"ysblsh", ""},             {"bmbh", "BM001"},
                        {"ywbw", ywbw},    {"skssqq", month + "-01"}, {"skssqz", month + "-" + last},
                        {"swjgDm", "11101000000"}, {"ywlxDm", ywlxDm}};
        const auto sent = post("ND002", body);
        EXPECT_EQ(sent.type(), "SUCCESS") << yblsh << ": " << sent.body;
        post("ND003", {{"djxh", kAgent}, {"yblsh", yblsh}});
        return post("ND003", {{"djxh", kAgent}, {"yblsh", yblsh}}).json["data"];
    }
    // Pays a declaration by agreement deduction.
    void pay(const std::string& sbxh) {
        const json line{{"sbxh", sbxh}};
        const json body{{"dljsLx", "2"}, {"jyqdDm", "13"}, {"sfxyInfoDTO", {{"sfxyh", "SFXY20190001"}}},
                        {"mxList", json::array({{{"kpSkDTOs", json::array({line})}}})}};
        ASSERT_EQ(post("NM004", body).type(), "SUCCESS");
    }
};

}  // namespace query_test

using namespace query_test;

TEST_F(QueryServices, EachFamilysReturnIsListedUnderItsOwnNameWithItsPersonsAndAmounts) {
    const auto all = families();
    std::vector<std::string> serials;
    for (const auto& f : all) serials.push_back(declare(std::string("Q-") + f.ywlxDm, f.ywlxDm, f.file, f.taxml)["sblsh"]);

    const auto listed = post("NQ201", {{"skssqq", localMidnightMs(2024, 3, 1)}, {"skssqz", localMidnightMs(2024, 3, 31)}});
    ASSERT_EQ(listed.type(), "SUCCESS") << listed.body;
    const auto& periods = listed.json["data"];
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0]["skssqq"], "2024-03-01");
    EXPECT_EQ(periods[0]["sbrc"], 5) << "the period sums its returns' persons";
    EXPECT_EQ(periods[0]["bqsrhjhj"], "59000.00");
    EXPECT_EQ(periods[0]["ybtsehj"], "6670.00");
    const auto& rows = periods[0]["qySbjlList"];
    ASSERT_EQ(rows.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& f = all[i];
        SCOPED_TRACE(f.ywlxDm);
        EXPECT_EQ(rows[i]["ywlxDm"], f.ywlxDm) << "the detail asks for the return's own kind";
        EXPECT_EQ(rows[i]["sbbmc"], f.name);
        EXPECT_EQ(rows[i]["sbrc"], f.persons);
        EXPECT_EQ(rows[i]["bqsrhjhj"], f.income);
        EXPECT_EQ(rows[i]["ybtsehj"], f.tax);

        const auto detail = post("NQ202", {{"sblsh", serials[i]}, {"ywlxDm", f.ywlxDm}});
        ASSERT_EQ(detail.type(), "SUCCESS") << detail.body;
        ASSERT_EQ(detail.json["data"].size(), static_cast<std::size_t>(f.persons));
        EXPECT_EQ(detail.json["data"][0][f.detailMember], f.detailValue);
    }
    // The classified rows are residents' rows.
    EXPECT_EQ(post("NQ202", {{"sblsh", serials[2]}}).json["data"][0]["SFFJMGR"], "否");
}

TEST_F(QueryServices, PaymentRecordsAreFoundByTheDayTheyWerePaid) {
    const auto f = families().front();
    const std::string sbxh = declare("P-1", f.ywlxDm, f.file, f.taxml)["sbxh"];
    state({{"sim.today", "2026-01-20"}});
    pay(sbxh);
    state({{"sim.today", "2026-03-02"}});  // asked later: the record keeps its own day

    struct Case {
        const char* from;
        const char* to;
        std::size_t found;
    } const cases[] = {
        {"202601", "202601", 1},  // the month it was paid
        {"202601", "202603", 1},
        {"202602", "202603", 0},  // after it
        {"202403", "202403", 0},  // its tax period is no payment day
    };
    for (const auto& c : cases) {
        const auto a = post("NQ205", {{"jkrqq", c.from}, {"jkrqz", c.to}});
        ASSERT_EQ(a.type(), "SUCCESS") << a.body;
        // Each payment is its tax and the late fee beside it.
        ASSERT_EQ(a.json["data"].size(), 2 * c.found) << c.from << "-" << c.to;
        if (!c.found) continue;
        const auto& r = a.json["data"][0];
        EXPECT_EQ(r["jkrq"], "2026-01-20");
        EXPECT_EQ(r["skssqq"], "2024-03-01") << "the tax period the view shows as 税款所属月份";
        EXPECT_EQ(r["yzpzzlDm"], "BDA0611062");
        EXPECT_EQ(r["skzlDm"], "10");
        EXPECT_EQ(r["sjje"], "390.00");
        // Due 2024-04-15, paid 645 days later: 390.00 x 645 x 0.05 % = 125.775, half up; charged on
        // the day it was paid, not reckoned again on the day it is asked.
        const auto& fee = a.json["data"][1];
        EXPECT_EQ(fee["skzlDm"], "20");
        EXPECT_EQ(fee["sjje"], "125.78");
        EXPECT_EQ(fee["yzpzzlDm"], "BDA0010003");
        EXPECT_EQ(fee["zsSbxh"], sbxh);
        EXPECT_EQ(fee["zsYzpzzlDm"], "BDA0611062");
        EXPECT_EQ(fee["dzsphm"], r["dzsphm"]) << "one deduction, one tax receipt";
        EXPECT_EQ(fee["jkrq"], "2026-01-20");
        EXPECT_EQ(fee["skssqq"], "2024-03-01");
    }
    EXPECT_EQ(post("NQ205", {{"jkrqq", "202603"}, {"jkrqz", "202601"}}).json["errorMessage"], "查询请求的缴税日期起止有误。");
}

TEST_F(QueryServices, ADeductionKeepsTheTaxAndTheLateFeeItTookAsTheLinesOfItsPaymentRecord) {
    const auto f = families().front();
    const auto month = [&](const char* yblsh, const std::string& m, const char* tax) -> std::string {
        const std::string x = monthReturn("zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx", "zhsdykyjbgbLjMxHj",
                                          {{{"bqsre", "15000.00"}, {"ybtse", tax}}}, {{"hjYbtse", tax}}, m);
        return declare(yblsh, f.ywlxDm, f.file, x, m)["sbxh"];
    };
    const std::string onTime = month("L-1", "2026-01", "100.00");
    const std::string late = month("L-2", "2026-03", "1000.00");
    const std::string given = month("L-3", "2026-05", "500.00");
    // The servers' own lines for one of them: tax with its late fee, and a surcharge line of its own.
    state({{"pay.arrears." + given, json::array({{{"skzlDm", "10"}, {"sbxh", given}, {"ybtye", "500.00"}, {"znj", "7.50"}},
                                                 {{"skzlDm", "20"}, {"sbxh", given}, {"ybtye", "2.49"}, {"znj", "0"}}})
                                          .dump()}});
    state({{"sim.today", "2026-02-15"}});
    pay(onTime);  // on its deadline: no late fee
    state({{"sim.today", "2026-05-15"}});
    pay(late);    // due 2026-04-15, 30 days late: 1000.00 x 30 x 0.05 % = 15.00
    pay(given);
    state({{"sim.today", "2026-06-30"}});
    pay(late);    // paid already: the second deduction takes nothing and keeps the first payment

    const auto a = post("NQ205", {{"jkrqq", "202602"}, {"jkrqz", "202606"}});
    ASSERT_EQ(a.type(), "SUCCESS") << a.body;
    struct Line {
        std::string sbxh;
        const char* kind;
        const char* amount;
        const char* day;
    } const expected[] = {
        {onTime, "10", "100.00", "2026-02-15"},
        {late, "10", "1000.00", "2026-05-15"}, {late, "20", "15.00", "2026-05-15"},
        {given, "10", "500.00", "2026-05-15"}, {given, "20", "9.99", "2026-05-15"},
    };
    ASSERT_EQ(a.json["data"].size(), std::size(expected)) << a.body;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& r = a.json["data"][i];
        const auto& e = expected[i];
        EXPECT_EQ(r["skzlDm"], e.kind) << i;
        EXPECT_EQ(r["sjje"], e.amount) << i;
        EXPECT_EQ(r["jkrq"], e.day) << i;
        EXPECT_EQ(std::string(e.kind) == "10" ? r["sbxh"] : r["zsSbxh"], e.sbxh) << i;
    }
}

TEST(DueOfADeclaration, TheFifteenthOfTheNextMonthAndFiveTenThousandthsADayAfterIt) {
    const auto tax = [](const char* t) { return *qwt::Currency::parse(t); };
    struct Case {
        const char* sdyf;
        const char* tax;
        const char* today;
        const char* deadline;
        long long days;
        const char* fee;
    } const cases[] = {
        {"202601", "100.00", "2026-02-15", "2026-02-15", 0, "0.00"},    // on the day: not late
        {"202601", "100.00", "2026-02-16", "2026-02-15", 1, "0.05"},    // a day late
        {"202601", "100.00", "2026-12-17", "2026-02-15", 305, "15.25"},
        {"202612", "100.00", "2027-03-01", "2027-01-15", 45, "2.25"},   // December's falls in the next year
        {"202601", "10.00", "2026-02-16", "2026-02-15", 1, "0.01"},     // half a cent rounds up
        {"202601", "9.99", "2026-02-16", "2026-02-15", 1, "0.00"},      // just under it rounds down
        {"202601", "0.00", "2026-12-17", "2026-02-15", 0, "0.00"},      // nothing owed, nothing late
        {"202601", "90000000000000.00", "2036-02-15", "2026-02-15", 3652, "164340000000000.00"},  // no overflow
        {"2026-1", "100.00", "2026-12-17", "", 0, "0.00"},
    };
    for (const auto& c : cases) {
        const SimDue due = DueOf(c.sdyf, tax(c.tax), c.today);
        EXPECT_EQ(due.deadline, c.deadline) << c.sdyf << " " << c.today;
        EXPECT_EQ(due.daysLate, c.days) << c.sdyf << " " << c.today;
        EXPECT_EQ(due.lateFee.toString(2), c.fee) << c.sdyf << " " << c.tax << " " << c.today;
    }
}

TEST_F(QueryServices, ANewAgentsPaymentListsHoldItsDeclaredMonthsOnly) {
    // Nothing declared: nothing owed and no certificates.
    EXPECT_TRUE(post("NM016", {{"sbxhs", json::array()}}).json["data"].empty());
    EXPECT_TRUE(post("NA012", {{"nsrdah", kAgent}}).json["data"].empty());
    EXPECT_TRUE(post("NM011", json::object()).json["data"]["jbdbhList"].empty()) << "no handling-fee refund";

    const auto f = families().front();
    const std::string january = monthReturn("zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx", "zhsdykyjbgbLjMxHj",
                                            {{{"bqsre", "15000.00"}, {"ybtse", "390.00"}}}, {{"hjYbtse", "390.00"}},
                                            "2026-01");
    const std::string owed = declare("N-1", f.ywlxDm, f.file, january, "2026-01")["sbxh"];
    const std::string nothing =
        declare("N-2", f.ywlxDm, f.file,
                monthReturn("zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx", "zhsdykyjbgbLjMxHj", {{{"ybtse", "0.00"}}},
                            {{"hjYbtse", "0.00"}}, "2026-02", "28"),
                "2026-02", "28")["sbxh"];
    state({{"sim.today", "2026-12-17"}});

    const auto platform = post("NM016", {{"sbxhs", json::array()}}).json["data"];
    ASSERT_EQ(platform.size(), 1u) << "the month that owes tax, and no other";
    EXPECT_EQ(platform[0]["sbxh"], owed);
    EXPECT_EQ(platform[0]["skssqq"], "2026-01-01");
    EXPECT_EQ(platform[0]["ybtye"], "390.00");
    EXPECT_EQ(platform[0]["jkqx"], "2026-02-15");
    EXPECT_EQ(platform[0]["xnZnj"], "59.48");  // 390.00 x 305 days x 0.05 %

    const auto agreement = post("NM001", {{"sbxhs", json::array({owed, nothing})}, {"nsrdah", kAgent}}).json["data"];
    ASSERT_EQ(agreement.size(), 1u);
    EXPECT_EQ(agreement[0]["jkqx"], "2026-02-15");
    EXPECT_EQ(agreement[0]["znj"], "59.48");
    EXPECT_EQ(agreement[0]["znts"], "305");

    pay(owed);
    EXPECT_TRUE(post("NM016", {{"sbxhs", json::array()}}).json["data"].empty()) << "paid: owed no more";
}
