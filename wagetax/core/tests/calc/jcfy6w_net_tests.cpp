// The yearly basic-deduction list against the tax-server stand-in: the servers' list read page by
// page and stored, the queries that store nothing or delete, and the declaration of confirmations
// at once or in asynchronous batches with what it stores and marks for recalculation.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/support/net.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::RefusedWrites;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace jcfy6w_net_cases {  // named: batched compilation puts other files beside this one

using json = nlohmann::json;

const std::string kListKey = std::string("nd006.") + TestNet::Djxh + ".2021";

// A registered payee with an electronic file number "DA-<id>".
ComPtr<INsrItem> FiledPayee(const std::string& nsrid) {
    // The file number is built from the id, so a server row "DA-A" leads back to payee "A" and a
    // test can write either side from the same id.
    auto payee = AddPayee(nsrid);
    payee->SetZRRDZDAH("DA-" + nsrid);
    return payee;
}

// Carries an id and a choice without checking the register, so a test can also build items for ids
// that no payee has.
ComPtr<TQWT_YKTJ_Jcfy6wItem> Item(const std::string& nsrid, std::int32_t sfkc) {
    auto item = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    item->SetNSRID(nsrid);
    item->SetSFKC(sfkc);
    return item;
}

// Payees P0..P<n-1> and a list of items for them (SFKC 1).
ComPtr<TQWT_YKYJ_Jcfy6wItems> FiledItems(int count) {
    // Ids run in list order, and the batch tests rely on it: with 50 items to a request, item i
    // travels in request i / 50, so P1000 opens the twenty-first.
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    for (int i = 0; i < count; ++i) {
        const std::string id = "P" + std::to_string(i);
        FiledPayee(id);
        items->AddItem(Item(id, 1).get());
    }
    return items;
}

// The stored list of the agent's year 2021: payee id to SFKC.
std::map<std::string, std::string> Stored(const std::string& year = "2021") {
    // Keyed by payee id, so its size counts distinct payees, and a payee of the year without a row
    // is simply absent.
    std::map<std::string, std::string> out;
    for (const auto& row : QueryRows("SELECT NSRID, SFKC FROM QWT_YKYJ_KC6W WHERE KJYWRID = ? AND KCND = ?",
                                     {std::int64_t{TestEnv::AgentId}, year}))
        out[row.at("NSRID")] = row.at("SFKC");
    return out;
}

// A body that is not JSON gives a discarded value instead of an exception, and a request without a
// body reads as an empty object.
json LastBody() { return json::parse(TestNet::get().lastRequest().value("body", "{}"), nullptr, false); }

std::string ErrorCodeOf(IQWT_YKYJ_Jcfy6wItems* list, const std::string& nsrid) {
    ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
    list->FindByNsrid(nsrid, item);
    std::string code = "<none>";
    if (item) item->GetErrorCode(code);
    return code;
}

class Jcfy6wNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        // The cloud channel set up for the stand-in, as the start of the program does.
        ASSERT_TRUE(TestNet::get().cloud());
        // Made after the channel check: a fatal failure there leaves SetUp early, with env_ still
        // null.
        env_ = std::make_unique<CalcEnv>();
        env_->setMonth("202101");
        manager_ = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    }
    // Google Test calls TearDown even after SetUp stopped early; resetting a null env_ does
    // nothing. The environment ends here, before the fixture's own members are destroyed.
    void TearDown() override { env_.reset(); }

    std::unique_ptr<CalcEnv> env_;
    ComPtr<TQWT_YKYJ_Jcfy6wManager> manager_;
};

TEST_F(Jcfy6wNetTest, DownloadReadsEveryPageAndStoresTheAnsweredChoicesOnly) {
    json list = json::array();
    // The choices rotate by i % 3, giving 40 payees with Y, 40 with N and 40 still open.
    for (int i = 0; i < 120; ++i) {
        const std::string id = "N" + std::to_string(i);
        FiledPayee(id);
        const char* choice = i % 3 == 0 ? "Y" : (i % 3 == 1 ? "N" : "");
        list.push_back({{"zrrdah", "DA-" + id}, {"sfqrkc", choice}});
    }
    list.push_back({{"zrrdah", "DA-STRANGER"}, {"sfqrkc", "Y"}});  // no payee here: left out
    ASSERT_TRUE(TestNet::get().putState(kListKey, list));
    // A small page forces paging: the list has 121 rows with the stranger, so pages of 50, 50 and
    // 21.
    ASSERT_TRUE(TestNet::get().putState("nd006.pageSize", 50));
    // Rows of the year are replaced; other years stay.
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                      {"NSRID", std::string("OLD")}, {"SFKC", std::int64_t{1}}});
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2020")},
                      {"NSRID", std::string("OLD")}, {"SFKC", std::int64_t{1}}});

    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    ASSERT_EQ(manager_->NetDownLoad(items, nullptr), 0) << ErrorText(manager_.get());
    // Three pages for 121 rows; LastBody below therefore shows the request for page 3.
    EXPECT_EQ(TestNet::get().postCount("ND006"), 3);
    json body = LastBody();
    EXPECT_EQ(body.value("pageNum", ""), "3");
    EXPECT_EQ(body.value("xskcnd", ""), "2021");
    // The full download sends no kczz filter, unlike the two queries tested further down.
    EXPECT_FALSE(body.contains("kczz"));

    // All 120 registered payees are listed, open choices included; the stranger's row on the last
    // page is dropped.
    ASSERT_EQ(items->GetCount(), 120);
    ComPtr<IQWT_YKYJ_Jcfy6wItem> open;
    items->FindByNsrid("N2", open);  // an open choice is listed as taking the deduction
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetSFKC(), 1);
    const auto stored = Stored();
    // 40 Y and 40 N are stored. The 40 open ones appear in the list handed back but get no row, so
    // the table holds answered choices only.
    EXPECT_EQ(stored.size(), 80u);
    EXPECT_EQ(stored.count("N2"), 0u);
    EXPECT_EQ(stored.at("N0"), "1");
    EXPECT_EQ(stored.at("N1"), "0");
    // 118 % 3 is 1, an N. Index 118 lies on the third page, so this also shows that the last page
    // reached the table.
    EXPECT_EQ(stored.at("N118"), "0");
    EXPECT_EQ(stored.count("OLD"), 0u);
    EXPECT_EQ(Stored("2020").count("OLD"), 1u);
}

TEST_F(Jcfy6wNetTest, AFurtherPageIsAskedOnlyWhileThePageSizeIsBelowTheTotal) {
    FiledPayee("A");
    ASSERT_TRUE(TestNet::get().putState(kListKey, json::array({{{"zrrdah", "DA-A"}, {"sfqrkc", "Y"}}})));
    // The total is set apart from the list, which has a single row. The number of posts must
    // therefore follow the stated total and page size, not the rows received.
    ASSERT_TRUE(TestNet::get().putState("nd006.total", 120));
    struct Case {
        int pageSize;
        int posts;
    };
    // With a total of 120, size 50 needs three pages. Size 40 divides it exactly and must not ask
    // for an empty fourth, 119 leaves one row for a second page, and 120 or more fits in one. A
    // page size of 0 ends after the first request.
    const Case cases[] = {{50, 3}, {40, 3}, {119, 2}, {120, 1}, {500, 1}, {0, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(TestNet::get().putState("nd006.pageSize", c.pageSize));
        // The post counter runs on through the cases, so each one is measured by difference.
        const int before = TestNet::get().postCount("ND006");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
        ASSERT_EQ(manager_->DownloadNeedConfirmed(items, nullptr), 0) << ErrorText(manager_.get());
        EXPECT_EQ(TestNet::get().postCount("ND006") - before, c.posts) << "page size " << c.pageSize;
    }
}

TEST_F(Jcfy6wNetTest, QueriesFilterOnTheServerAndStoreNothingOrDelete) {
    FiledPayee("A");
    FiledPayee("B");
    FiledPayee("C");
    // Each query must pick one row. A alone has both kczz 1 and sfkcqnjcfy 2; C shares the kczz
    // but differs in the other value; B is the one row with kczz 0.
    ASSERT_TRUE(TestNet::get().putState(
        kListKey, json::array({{{"zrrdah", "DA-A"}, {"sfqrkc", ""}, {"kczz", "1"}, {"sfkcqnjcfy", "2"}},
                               {{"zrrdah", "DA-B"}, {"sfqrkc", "Y"}, {"kczz", "0"}},
                               {{"zrrdah", "DA-C"}, {"sfqrkc", "N"}, {"kczz", "1"}, {"sfkcqnjcfy", "1"}}})));
    for (const char* id : {"A", "B", "C"})
        InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                          {"NSRID", std::string(id)}, {"SFKC", std::int64_t{1}}});

    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    ASSERT_EQ(manager_->DownloadNeedConfirmed(items, nullptr), 0) << ErrorText(manager_.get());
    json body = LastBody();
    EXPECT_EQ(body.value("kczz", ""), "1");
    EXPECT_EQ(body.value("sfkcqnjcfy", ""), "2");
    // C would be the second item if the sfkcqnjcfy filter were lost.
    ASSERT_EQ(items->GetCount(), 1);
    EXPECT_EQ(ErrorCodeOf(items.get(), "A"), "");
    EXPECT_EQ(Stored().size(), 3u);  // nothing stored or deleted

    // The list of the first query is passed in again; a count of 1 afterwards shows that A was not
    // kept beside B.
    ASSERT_EQ(manager_->DownloadNoKczz(items, nullptr), 0) << ErrorText(manager_.get());
    body = LastBody();
    EXPECT_EQ(body.value("kczz", ""), "0");
    EXPECT_FALSE(body.contains("sfkcqnjcfy"));
    ASSERT_EQ(items->GetCount(), 1);
    const auto stored = Stored();
    EXPECT_EQ(stored.count("B"), 0u);  // the payees the servers hold without a choice are deleted
    // The rows of A and C stay: only the payees this query returned lose theirs.
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(Jcfy6wNetTest, AFailedDownloadKeepsTheStoredListAndTellsTheServersCode) {
    FiledPayee("A");
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                      {"NSRID", std::string("A")}, {"SFKC", std::int64_t{1}}});
    struct Case {
        const char* code;
        const char* message;
        const char* expected;
    };
    // Two ways of telling a failure: for the first two codes the error text is the code itself,
    // and the server's message is dropped; for 2001 it is the message.
    const Case cases[] = {
        {"DC_BUSINESS_ERROR_ZHSDYKYJ_KCXXCJND_EMPTY", "采集年度为空", "DC_BUSINESS_ERROR_ZHSDYKYJ_KCXXCJND_EMPTY"},
        {"DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ", "不可采集", "DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ"},
        {"2001", "服务暂不可用", "服务暂不可用"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TestNet::get().putState("nd006.fail", {{"code", c.code}, {"message", c.message}}));
        ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
        EXPECT_EQ(manager_->NetDownLoad(items, nullptr), -1) << c.code;
        EXPECT_EQ(ErrorText(manager_.get()), c.expected);
        // The earlier row must survive, so the replacement of the year's rows may take effect only
        // once the servers' list has been read.
        EXPECT_EQ(Stored().size(), 1u) << c.code;
    }
}

TEST_F(Jcfy6wNetTest, DeclarationsGoAtOnceUpToFiftyAndInBatchesOfTwentyRequestsAbove) {
    // 1,050 items: a whole batch of 20 requests and a second batch of one, which is as much as
    // 2,500 would show at less than half the payees.
    auto all = FiledItems(1050);
    struct Case {
        int items;
        int posts;
    };
    // A request carries up to 50 items: 50 need one, 51 need two, and 1,050 need 21, of which 20
    // fill the first batch with 1,000 items.
    const Case cases[] = {{50, 1}, {51, 2}, {1050, 21}};
    for (const auto& c : cases) {
        // Emptied before each case, as the cases declare the same leading payees and rows left
        // from a smaller one would count in the next.
        Execute("DELETE FROM QWT_YKYJ_KC6W");
        auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
        for (int i = 0; i < c.items; ++i) {
            ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
            all->GetJcfy6wItem(i, item);
            items->AddItem(item.get());
        }
        const int before = TestNet::get().postCount("ND007");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
        ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
        EXPECT_EQ(TestNet::get().postCount("ND007") - before, c.posts) << c.items;
        EXPECT_EQ(failed->GetCount(), 0);
        // Every item declared must be stored, including the 50 of the second batch in the last
        // case.
        EXPECT_EQ(Stored().size(), static_cast<std::size_t>(c.items));
    }
}

TEST_F(Jcfy6wNetTest, TheServersChoicesFollowTheDeclaration) {
    FiledPayee("A");
    FiledPayee("B");
    // Both choices start open, and an open choice is never stored by a download, so rows found at
    // the end prove that the servers took the declaration.
    ASSERT_TRUE(TestNet::get().putState(
        kListKey, json::array({{{"zrrdah", "DA-A"}, {"sfqrkc", ""}}, {{"zrrdah", "DA-B"}, {"sfqrkc", ""}}})));
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    items->AddItem(Item("A", 1).get());
    items->AddItem(Item("B", 0).get());
    ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
    ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
    json body = LastBody();
    // SFKC 1 goes out as Y and 0 as N. Key order within an object does not matter to this
    // comparison, but the order of mxList does and follows the item list.
    EXPECT_EQ(body, json::parse(R"({"xskcnd":"2021","mxList":[{"zrrdah":"DA-A","sfxskc":"Y"},)"
                                R"({"zrrdah":"DA-B","sfxskc":"N"}]})"));

    // The declaration stored rows of its own; they are removed so that those compared below can
    // come only from the download.
    Execute("DELETE FROM QWT_YKYJ_KC6W");
    ComPtr<IQWT_YKYJ_Jcfy6wItems> downloaded;
    ASSERT_EQ(manager_->NetDownLoad(downloaded, nullptr), 0) << ErrorText(manager_.get());
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"A", "1"}, {"B", "0"}}));
}

// A payee of the year stored already is refused by the plain insert and must still take the new choice.
TEST_F(Jcfy6wNetTest, ADeclarationReplacesTheStoredChoiceOfAPayee) {
    FiledPayee("A");
    FiledPayee("B");
    ASSERT_TRUE(TestNet::get().putState(
        kListKey, json::array({{{"zrrdah", "DA-A"}, {"sfqrkc", ""}}, {{"zrrdah", "DA-B"}, {"sfqrkc", ""}}})));
    // The row holds the opposite of the choice declared for A below, so a row left untouched would
    // show as 1. B has no row, which puts a replacement and a plain insert into the same save.
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                      {"NSRID", std::string("A")}, {"SFKC", std::int64_t{1}}});
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    items->AddItem(Item("A", 0).get());
    items->AddItem(Item("B", 1).get());
    ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
    ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"A", "0"}, {"B", "1"}}));
}

TEST_F(Jcfy6wNetTest, RefusedAndUnregisteredPayeesAreFailedAndNotStored) {
    FiledPayee("A");
    FiledPayee("B");
    ASSERT_TRUE(TestNet::get().putState(std::string("nd007.refused.") + TestNet::Djxh, {{"DA-B", "XSKC_BFH"}}));
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    items->AddItem(Item("A", 1).get());
    items->AddItem(Item("GONE", 1).get());
    items->AddItem(Item("B", 1).get());
    ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
    // Items that fail one by one do not fail the call: it returns 0, and the caller has to look at
    // the failed list.
    ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
    ASSERT_EQ(failed->GetCount(), 2);
    EXPECT_EQ(ErrorCodeOf(failed.get(), "B"), "XSKC_BFH");
    // GONE never reached the servers, so it has no code of theirs, while B carries the one it was
    // refused with.
    EXPECT_EQ(ErrorCodeOf(failed.get(), "GONE"), "");
    const json sent = LastBody()["mxList"];
    ASSERT_EQ(sent.size(), 2u);  // the item without a payee is not sent
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"A", "1"}}));

    // A request of which no item has a payee is not sent, and the failure has no text.
    auto strangers = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    strangers->AddItem(Item("GONE", 1).get());
    strangers->AddItem(Item("LOST", 0).get());
    const int posts = TestNet::get().postCount("ND007");
    EXPECT_EQ(manager_->SaveDatas(strangers.get(), failed, nullptr), -1);
    // With nothing to send there is no server answer to quote, so the caller gets -1 and an empty
    // text.
    EXPECT_EQ(ErrorText(manager_.get()), "");
    EXPECT_EQ(failed->GetCount(), 2);
    EXPECT_EQ(TestNet::get().postCount("ND007"), posts);

    // A null list is refused with a message of its own, unlike the list above that had items but
    // no payees.
    EXPECT_EQ(manager_->SaveDatas(nullptr, failed, nullptr), -1);
    EXPECT_EQ(ErrorText(manager_.get()), "参数异常，待保存数据不能为空。");
}

TEST_F(Jcfy6wNetTest, AFailedBatchStopsTheDeclarationAndStoresNothing) {
    // Batches of 20 requests and 1: a failure in the first batch leaves the second unsent, and one
    // in the second is still the declaration's.
    auto items = FiledItems(1050);
    struct Case {
        const char* code;
        const char* failingPayee;  // the first of a request
        // The bounds come from the batching. P1000 opens request 21, alone in the second batch, so
        // all 20 requests before it have gone out: exactly 21. P0 opens the first request, and the
        // others of its batch may or may not be sent before the failure stops them: 1 to 20.
        int fewest, most;          // posts: the batches up to the failing one (some cancelled unsent)
        const char* expected;
    };
    const Case cases[] = {
        {"DC_BUSINESS_ERROR_ZHSDYKYJ_XSKCND_BZFWN", "DA-P1000", 21, 21, "DC_BUSINESS_ERROR_ZHSDYKYJ_XSKCND_BZFWN"},
        {"3001", "DA-P0", 1, 20, "系统繁忙"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TestNet::get().putState(
            "nd007.fail", {{"code", c.code}, {"message", "系统繁忙"}, {"zrrdah", c.failingPayee}}));
        const int before = TestNet::get().postCount("ND007");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
        EXPECT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), -1) << c.code;
        // The error text follows the same two ways as for the download: the long code stands for
        // itself, 3001 gives the message.
        EXPECT_EQ(ErrorText(manager_.get()), c.expected);
        const int posts = TestNet::get().postCount("ND007") - before;
        EXPECT_GE(posts, c.fewest) << c.code;
        EXPECT_LE(posts, c.most) << c.code;
        // Holds for the P1000 case too, where 1,000 items were accepted before the failure:
        // storing waits until every batch has succeeded.
        EXPECT_TRUE(Stored().empty()) << c.code;
    }
}

TEST_F(Jcfy6wNetTest, StoredConfirmationsMarkTheMonthsIncomeUnlessDeclared) {
    FiledPayee("EMP");
    // The different RZSGLX is what makes this payee's labour row count below instead of its wages
    // row.
    FiledPayee("AGENT")->SetRZSGLX(21);
    const std::string wages = "QWT_YKYJ_GZXJB", labour = "QWT_YKYJ_FGZXJB";
    // Every row starts with GXBZ 0, so a 1 can come only from the save.
    InsertDetail(wages, "EMP", "0101", {{"SDYF", std::string("202101")}, {"GXBZ", std::int64_t{0}}});
    InsertDetail(wages, "EMP", "0101", {{"SDYF", std::string("202012")}, {"GXBZ", std::int64_t{0}}});
    InsertDetail(labour, "AGENT", "0402", {{"SDYF", std::string("202101")}, {"GXBZ", std::int64_t{0}}});
    InsertDetail(labour, "AGENT", "0401", {{"SDYF", std::string("202101")}, {"GXBZ", std::int64_t{0}}, {"WYID", std::string("W1")}});
    InsertDetail(wages, "AGENT", "0101", {{"SDYF", std::string("202101")}, {"GXBZ", std::int64_t{0}}});
    // The key joins payee, month and income item, which is enough to tell these five rows apart.
    auto flags = [] {
        std::map<std::string, std::string> out;
        for (const char* table : {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB"})
            for (const auto& row : QueryRows(std::string("SELECT NSRID, SDYF, SDXM, GXBZ FROM ") + table))
                out[row.at("NSRID") + "/" + row.at("SDYF") + "/" + row.at("SDXM")] = row.at("GXBZ");
        return out;
    };
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    items->AddItem(Item("EMP", 1).get());
    items->AddItem(Item("AGENT", 0).get());

    // SBBZ 2 stands for the declared month of this test: the choices are still stored, but no
    // income row may be marked.
    env_->declare->info->SetSBBZ(2);
    ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
    ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
    EXPECT_EQ(Stored().size(), 2u);
    for (const auto& [key, gxbz] : flags()) EXPECT_EQ(gxbz, "0") << key;

    env_->declare->info->SetSBBZ(0);
    // The same items again with SBBZ 0. Their rows exist from the first save, so marking must work
    // when choices are replaced too.
    ASSERT_EQ(manager_->SaveDatas(items.get(), failed, nullptr), 0) << ErrorText(manager_.get());
    // Only two rows are marked. EMP's row of 202012 lies outside the current month; for AGENT the
    // 0402 row counts, but neither its 0401 row nor its wages.
    EXPECT_EQ(flags(), (std::map<std::string, std::string>{{"EMP/202101/0101", "1"},
                                                           {"EMP/202012/0101", "0"},
                                                           {"AGENT/202101/0402", "1"},
                                                           {"AGENT/202101/0401", "0"},
                                                           {"AGENT/202101/0101", "0"}}));
}

TEST_F(Jcfy6wNetTest, AFailedWriteRollsTheStoreBack) {
    FiledPayee("A");
    FiledPayee("B");
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                      {"NSRID", std::string("KEPT")}, {"SFKC", std::int64_t{1}}});
    ASSERT_TRUE(TestNet::get().putState(
        kListKey, json::array({{{"zrrdah", "DA-A"}, {"sfqrkc", "Y"}}, {{"zrrdah", "DA-B"}, {"sfqrkc", "N"}}})));
    {
        // The refusal concerns B, the second row of the list, so the failure comes with a row for
        // A ahead of it in the same store. The scope ends the refusal before the table is checked.
        RefusedWrites refused(kKc6w, "B");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
        EXPECT_EQ(manager_->NetDownLoad(items, nullptr), -1);
        EXPECT_EQ(ErrorText(manager_.get()), DbRefused());
    }
    // Both halves of the replacement are undone: KEPT is back although the year's rows are
    // replaced by a download, and A has no row.
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"KEPT", "1"}}));
}

}  // namespace jcfy6w_net_cases
}  // namespace qwt::wagetax::test
