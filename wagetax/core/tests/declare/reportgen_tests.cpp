// The taxML return: the whole document of a small month against the committed expected file,
// the summary list only when asked for, pages of 1,000 rows, names GBK cannot hold, the head's
// operator and dates, the declaration archive and the query file, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <pugixml.hpp>

#include <unistd.h>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/hostile_text.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"


namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace reportgen_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

using namespace reportgen_fixture;
using reportgen_fixture::exec;  // over the support one of the same name

// The month of the expected document: three payees (one name with XML's special characters, one
// with a character GBK cannot hold) over wages, labour, annuity, early retirement and
// continuous labour, two summary-declared rows, and the summary list's result rows.
void fillMonth(ReportGenTest& t);

// The expected document with the three dates of the day the test runs.
std::string expectedReturn() {
    // The expected file was written with 2019-03-10 wherever the day of the run stands, and
    // replaceAll changes that dashed text throughout the document. A golden file edited by hand
    // must therefore keep this date out of fields that do not follow the day of the run.
    std::string golden = qwt::test::readFile(std::string(QWT_DECLARE_GOLDEN) + "/return_basic.xml");
    return replaceAll(golden, "2019-03-10", dateToStr(today()));
}

// Inserts count wage results of payees N00001... (each registered), at rate 3.
void fillWages(ReportGenTest& t, int count, const std::string& namePrefix = "员工") {
    // The payees are registered before their results, because a result whose payee is not in the
    // register stops the whole return. For i = 1 the id is N00001, and id + 1 skips its letter, so
    // the identity number ends in 00001 and differs from payee to payee.
    for (int i = 1; i <= count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "N%05d", i);
        t.payee(id, namePrefix + std::to_string(i), std::string("1101011990") + (id + 1));
    }
    // The recursive query counts from 1 up to count and writes one result for each number in a
    // single statement. Its printf pattern has to stay the same as the snprintf pattern above, or
    // the results would name unregistered payees. The first SELECT gives a row before any test, so
    // a count of 0 would still insert N00001.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
         "INSERT INTO QWT_YKYJ_GZXJFCB (KJYWRID, SDYF, NSRID, SDXM, SRE, SL) "
         "SELECT ?, ?, printf('N%05d', i), '0101', 1000, 3 FROM n",
         {std::int64_t{count}, std::int64_t{TestEnv::AgentId}, std::string(kMonth)});
}

TEST_F(ReportGenTest, TheReturnOfAMonthIsTheExpectedDocument) {
    // An ASSERT that fails inside fillMonth returns from that function alone. The wrapper ends
    // this test as well, so that a half-filled month is not compared with the expected document.
    ASSERT_NO_FATAL_FAILURE(fillMonth(*this));
    const std::string doc = generate(0);
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(doc, expectedReturn());
    EXPECT_EQ(qwt::test::fileMode(returnPath_), 0600);
}

TEST_F(ReportGenTest, WithoutTheSummaryFlagTheBodyHasNoSummaryList) {
    fillMonth(*this);
    const std::string doc = generate(1);
    // The expected text is the same golden document with the summary list cut out, from its
    // opening tag through its closing tag. The element itself must be gone: an empty pair of tags
    // is what flag 0 gives when there are no summary rows.
    std::string expected = expectedReturn();
    const std::size_t from = expected.find("<zhsdykyjbgbLjHzMxLb>");
    const std::string end = "</zhsdykyjbgbLjHzMxLb>";
    expected.erase(from, expected.find(end) + end.size() - from);
    EXPECT_EQ(doc, expected);
}

TEST_F(ReportGenTest, AnEmptyMonthHasEmptyListsAndZeroTotals) {
    const std::string doc = generate(0);
    EXPECT_NE(doc.find("<zhsdykyjbgbLjMxLb></zhsdykyjbgbLjMxLb><zhsdykyjbgbLjHzMxLb></zhsdykyjbgbLjHzMxLb>"
                       "<zhsdykyjbgbLjMxHj><hjBqsre>0.00</hjBqsre>"),
              std::string::npos);
    // The totals are written with two decimals even when there is nothing to add up, so an empty
    // month gives 0.00 and not an empty element.
    EXPECT_EQ(elementValues(doc, "hjYbtse"), std::vector<std::string>{"0.00"});
    // Only the one break after the declaration.
    EXPECT_EQ(doc.find('\n'), doc.find("?>") + 3);
    // Together with the check above, this fixes the layout. "?>" takes two characters, so a line
    // feed found at +3 leaves one character between them, as in a carriage return and line feed
    // pair. The count then rules out a break anywhere else in the document.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 1);
}

// The rows of a list, paged by a thousand: every row once, in order, numbered from 1.
static void expectEveryRowOnceInOrder(ReportGenTest& t, int count) {
    // Rows come from the result table alone, without detail rows, so each number and id in the
    // document can be worked out from its position. An ASSERT here leaves this helper, which is
    // the last step of both tests that call it.
    fillWages(t, count);
    const std::string doc = t.generate(0);
    const auto numbers = elementValues(doc, "xh");
    const auto ids = elementValues(doc, "djxh");
    // The detail list, then the summary list (without result rows: empty).
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count));
    // Row i + 1 must carry the number i + 1 and the DJ id of the payee with that number, so row
    // 1,001 is expected as number 1001 with DJN01001. A row lost or repeated at a page end would
    // shift the ones behind it and fail at the first wrong position.
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "DJN%05d", i + 1);
        ASSERT_EQ(numbers[static_cast<std::size_t>(i)], std::to_string(i + 1));
        ASSERT_EQ(ids[static_cast<std::size_t>(i)], id);
    }
    // The current-month total stays at 0.00 because no detail row was inserted. The cumulative
    // total comes from the result rows at 1,000 each, so 2,500 rows give 2500000.00, which also
    // shows that the sum runs on across pages.
    EXPECT_EQ(elementValues(doc, "hjBqsre"), std::vector<std::string>{"0.00"});
    EXPECT_EQ(elementValues(doc, "hjLjsre"), std::vector<std::string>{std::to_string(count * 1000) + ".00"});
}

// Exactly 1,000 rows is the boundary: the last page is full and nothing may follow it, neither a
// repeated row nor a lost one.
TEST_F(ReportGenTest, AThousandRowsFillOnePageAndKeepEveryRowOnceInOrder) { expectEveryRowOnceInOrder(*this, 1000); }

TEST_F(ReportGenTest, ListsPastAThousandRowsArePagedAndKeepEveryRowOnceInOrder) {
    // 2,500 rows make two full pages and one of 500, so numbering has to continue over two page
    // ends and the part page has to be written too.
    expectEveryRowOnceInOrder(*this, 2500);
}

TEST_F(ReportGenTest, NamesGbkCannotHoldReachTheFileWholeInEveryRow) {
    // Every row holds its own name back as the first placeholder of the row.
    fillWages(*this, 3, "赵\xF0\xA0\xAE\xB7");
    const std::string doc = generate(0);
    // The literals are split after \xB7 because a hex escape takes in as many hex digits as follow
    // it. Written in one piece, the digit of the name would become part of the escape.
    EXPECT_EQ(elementValues(doc, "nsrxm"),
              (std::vector<std::string>{"赵\xF0\xA0\xAE\xB7" "1", "赵\xF0\xA0\xAE\xB7" "2", "赵\xF0\xA0\xAE\xB7" "3"}));
    EXPECT_EQ(doc.find("[xm"), std::string::npos);
}

// The generator reports through the global services' error object: the environment is set up
// here, not left to whichever case ran first.
class ReportGenText : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
};

TEST_F(ReportGenText, HeldNamesGrowPastAThousandAndComeBackOnlyWhereTheyWerePut) {
    TReportFileGenerator generator;
    // A name GBK can hold is trimmed, escaped and returned as text. One it cannot hold is kept in
    // the generator, and a numbered placeholder goes into the row in its place until EncodeLine
    // puts the name back.
    EXPECT_EQ(generator.GetNamePlaceholder("  张三 "), "张三");
    EXPECT_EQ(generator.GetNamePlaceholder("A&B<C"), "A&amp;B&lt;C");
    std::string row;
    // Placeholders count from 0, so 1,500 held names end at [xm1499]. Each name ends in an
    // ampersand to show that a held name is escaped when it returns, just as one written directly.
    for (int i = 0; i < 1500; ++i)
        row += "<n>" + generator.GetNamePlaceholder("\xF0\xA0\xAE\xB7" + std::to_string(i) + "&") + "</n>";
    EXPECT_NE(row.find("[xm1499]"), std::string::npos);
    // A remark that happens to read like a placeholder stays as written.
    row += "<bz>[xm0]</bz>";
    // The row now holds [xm0] twice, first as the placeholder of the first name and last as the
    // text of the remark. Replacing by a plain search for the text would turn the remark into a
    // name, so the order in which names were put in has to count.
    const std::string line = generator.EncodeLine(row);
    EXPECT_EQ(line.find("<n>\xF0\xA0\xAE\xB7" "0&amp;</n>"), 0u);
    EXPECT_NE(line.find("<n>\xF0\xA0\xAE\xB7" "1499&amp;</n><bz>[xm0]</bz>"), std::string::npos);
    // The prefix [xm1 matches the placeholders 1, 10 to 19, 100 to 199 and 1000 to 1499, but not
    // the [xm0] that the remark rightly keeps.
    EXPECT_EQ(line.find("[xm1"), std::string::npos);
}

TEST_F(ReportGenText, RatesAndElementTexts) {
    struct Case {
        const char* sl;
        const char* rate;
    };
    // RateText turns a percentage into a fraction of at most four decimals, without trailing
    // zeros, and rounds halves to the even digit. So 0.025 is 0.00025 and goes down to 0.0002,
    // 0.015 is 0.00015 and goes up to 0.0002, and 0.005 falls to 0. The negative half must give 0
    // without a minus sign.
    for (const Case& c : {Case{"3", "0.03"}, Case{"10", "0.1"}, Case{"45", "0.45"}, Case{"2.5", "0.025"},
                          Case{"0", "0"}, Case{"0.005", "0"}, Case{"-0.005", "0"}, Case{"0.015", "0.0002"},
                          Case{"0.025", "0.0002"}, Case{"0.0151", "0.0002"}})
        EXPECT_EQ(RateText(*Currency::parse(c.sl)), c.rate) << c.sl;
    EXPECT_EQ(TReportFileGenerator::ElementText("a<b>&'\""), "a&lt;b&gt;&amp;&apos;&quot;");
    // What GBK cannot hold becomes "?" outside the names.
    EXPECT_EQ(TReportFileGenerator::ElementText("备注\xF0\xA0\xAE\xB7"), "备注?");
    EXPECT_EQ(TReportFileGenerator::JoinLines({"<a/>", "", "<b/>"}), "<a/><b/>");
    // Refused rather than turned into "?": bytes that are no UTF-8 and controls no parser reads.
    for (const char* bad : {"备注\x01", "\x0B", "备注\x80", "\xEF\xBF\xBF"})
        EXPECT_THROW(TReportFileGenerator::ElementText(bad), UnwritableText) << bad;
    EXPECT_EQ(TReportFileGenerator::ElementText("a\tb\nc"), "a\tb\nc");
}

TEST_F(ReportGenTest, AHostileRemarkIsWrittenOrStopsTheReturnNamingItsRow) {
    for (const auto& c : qwt::test::HostileTexts()) {
        SCOPED_TRACE(c.what);
        clearTables();
        payee("P001", "张三", "110101199001010011");
        // The result row makes the payee appear in the detail list, and the detail row beside it
        // brings the remark. Both use the same payee and income item, so the list has one row and
        // a refusal must name row 1.
        insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 100.0}, {"SL", 3.0}});
        insert("QWT_YKYJ_GZXJB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 100.0}, {"BZ", c.text}});
        std::string failure;
        const std::string doc = generate(0, &failure);
        if (c.xml) {
            ASSERT_FALSE(doc.empty()) << failure;
            pugi::xml_document parsed;
            EXPECT_TRUE(parsed.load_string(doc.c_str())) << doc;
            // What GBK cannot hold becomes "?" outside the names.
            EXPECT_EQ(elementValues(doc, "bz"), std::vector<std::string>{XmlEscape(fromGbk(toGbk(c.text)))});
        } else {
            EXPECT_EQ(doc, "");
            EXPECT_EQ(failure, Format(kUnwritableRowText, kDetailListCaption, 1));
        }
    }
}

TEST_F(ReportGenTest, AmountsKeepTheDatabaseTextAndTotalsRoundHalvesAwayFromZero) {
    payee("P001", "张三", "110101199001010011");
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 1234.505}, {"SL", 3.0},
                                {"YBTSE", 1234.5}});
    const std::string doc = generate(0);
    // The row keeps its three decimals while the total is rounded to two. 1234.505 is an exact
    // half: away from zero gives 1234.51, where rounding to the even digit would give 1234.50.
    // Rates round the other way, so the two must not share one rounding rule.
    EXPECT_EQ(elementValues(doc, "ljsre"), std::vector<std::string>{"1234.505"});
    EXPECT_EQ(elementValues(doc, "hjLjsre"), std::vector<std::string>{"1234.51"});
    EXPECT_EQ(elementValues(doc, "hjYbtse"), std::vector<std::string>{"1234.50"});
}

TEST_F(ReportGenTest, TheHeadNamesTheOperatorAsTheLoginSays) {
    struct Case {
        TIdentifyMethod method;
        const char* bsrxm;
        const char* loginName;
        const char* jbrxm;
    };
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // Account and QR code logins take the name of the login, even when the agent's record has one
    // of its own. Offline and CA logins take the record's name, and 未实名 stands in when that is
    // empty. The name is escaped like other texts of the document.
    for (const Case& c : {Case{TIdentifyMethod::imOffline, "", "刘登录", "未实名"},
                          Case{TIdentifyMethod::imOffline, "王办税", "刘登录", "王办税"},
                          Case{TIdentifyMethod::imAccount, "王办税", "刘登录", "刘登录"},
                          Case{TIdentifyMethod::imQRCode, "", "刘&登录", "刘&amp;登录"},
                          Case{TIdentifyMethod::imCA, "", "刘登录", "未实名"}}) {
        company()->method = c.method;
        identity()->xm = c.loginName;
        agent->SetBSRXM(c.bsrxm);
        const std::string doc = generate(0);
        EXPECT_EQ(elementValues(doc, "jbrxm"), std::vector<std::string>{c.jbrxm}) << c.bsrxm << c.loginName;
        EXPECT_EQ(elementValues(doc, "skssqq"), std::vector<std::string>{"2019-02-01"});
        EXPECT_EQ(elementValues(doc, "skssqz"), std::vector<std::string>{"2019-02-28"});
        for (const char* day : {"tbrq1", "dlsbrq", "slrq"})
            EXPECT_EQ(elementValues(doc, day), std::vector<std::string>{dateToStr(today())}) << day;
    }
}

TEST_F(ReportGenTest, TheArchiveHoldsTheReturnAndALogCopyIsKept) {
    fillMonth(*this);
    const std::string doc = generate(0);
    ASSERT_FALSE(doc.empty());
    const fs::path archive(archive_);
    EXPECT_EQ(archive.parent_path().string() + "/", subAppFolder(&ISubAppInfo::GetTempPath));
    EXPECT_TRUE(std::regex_match(archive.filename().string(), std::regex("[0-9]{17}_YKYJ\\.zip")))
        << archive.filename();
    EXPECT_EQ(qwt::test::fileMode(archive), 0600);

    // The log copy lies under the program's own folder and not the temporary one. Its file has
    // mode 0600 and its folder 0700, so both are open to their owner alone.
    const fs::path copy =
        subAppFolder(&ISubAppInfo::GetPath) + "Logs/Reports/SB0701_KJ0012_20190310101010000_0_01.zip";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(qwt::test::fileMode(copy), 0600);
    EXPECT_EQ(qwt::test::fileMode(copy.parent_path()), 0700);
    // The archive and the log copy each hold the return alone.
    const std::string entry = std::string(kReturnFileName) + ":" + std::to_string(doc.size()) + ":";
    const std::string listing = zipListing({archive_, copy.string()});
    const auto lines = split(listing, "\n", true);
    ASSERT_EQ(lines.size(), 2u) << listing;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // name and size. The comparison below it then covers the rest of the line, so the two archives
    // must agree in everything the listing shows.
    EXPECT_EQ(lines[0].rfind(entry, 0), 0u) << listing;
    EXPECT_EQ(lines[1], lines[0]);
    // The copy has a fixed name, so one left behind would satisfy the existence check of a later
    // run that wrote none.
    fs::remove(copy);
}

TEST_F(ReportGenTest, TheQueryFileDeciphersToTheZippedReturn) {
    fillMonth(*this);
    TReportFileGenerator generator;
    std::string queryFile;
    ASSERT_TRUE(generator.GenerateQueryFile(declaration(0).get(), queryFile));
    EXPECT_EQ(queryFile, subAppFolder(&ISubAppInfo::GetQueryDataPath) + "LSH201902001.dat");
    EXPECT_EQ(qwt::test::fileMode(queryFile), 0600);
    // The temporary folder keeps neither the plain return nor its zip.
    EXPECT_FALSE(fs::exists(subAppFolder(&ISubAppInfo::GetTempPath) + kReturnFileName));

    std::string key;
    TestEnv::get().globalVars()->GetQueryFileKey(key);
    const std::string zip = queryFile + ".zip";
    ASSERT_TRUE(GetGlobalBaseFuncs()->DecryptFile(queryFile, zip, key, 1));
    const std::string folder = queryFile + ".out/";
    // The printed list must equal one entry exactly, so a second file in the zip fails the test.
    // The same script unpacks the archive, which lets the next check compare the content as well
    // as the name.
    ASSERT_EQ(python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.namelist())\nz.extractall(sys.argv[2])",
                     {zip, folder}),
              "['TaxMLBd_A061005019.xml']\n");
    EXPECT_EQ(qwt::test::readFile(folder + kReturnFileName), expectedReturn());
    // The document has to be handed over before the folder that holds it is removed below.
    keepForCheck(folder + kReturnFileName);
    fs::remove_all(folder);
    fs::remove(zip);
    fs::remove(queryFile);
}

TEST_F(ReportGenTest, AQueryFileNameMustStayInItsFolder) {
    TReportFileGenerator generator;
    auto info = declaration(0);
    // The serial number becomes the file name, so this one would place escape.dat in the parent of
    // the query folder. The test expects an error and also looks for the file at that place.
    info->SetSBLSH("../escape");
    std::string queryFile;
    EXPECT_FALSE(generator.GenerateQueryFile(info.get(), queryFile));
    EXPECT_EQ(generator.GetErrorInfo()->GetErrorCode(), 1000001);
    EXPECT_FALSE(fs::exists(subAppFolder(&ISubAppInfo::GetQueryDataPath) + "../escape.dat"));
}

// The declaration manager hands the query file to the generator and keeps its refusal.
TEST_F(ReportGenTest, TheDeclarationManagerMakesTheQueryFile) {
    fillMonth(*this);
    auto manager = makeCom<TYKYJDeclareManager>();
    std::string queryFile;
    ASSERT_TRUE(manager->GenerateQueryFile(declaration(0).get(), queryFile, 0));
    EXPECT_EQ(queryFile, subAppFolder(&ISubAppInfo::GetQueryDataPath) + "LSH201902001.dat");
    EXPECT_TRUE(fs::exists(queryFile));
    fs::remove(queryFile);

    auto bad = declaration(0);
    bad->SetSBLSH("../escape");
    EXPECT_FALSE(manager->GenerateQueryFile(bad.get(), queryFile, 0));
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    // A null record stands for one the manager cannot use: the call returns false and must not
    // fail on the missing object.
    EXPECT_EQ(error->GetErrorCode(), 1000001);
    // A record of another family is refused without a word.
    EXPECT_FALSE(manager->GenerateQueryFile(nullptr, queryFile, 0));
}

TEST_F(ReportGenTest, DataTheServersCannotTakeStopsTheReturn) {
    struct Case {
        const char* what;
        std::function<void(ReportGenTest&)> fill;
        std::int32_t code;
        const char* message;
    };
    const char* kRate = "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";
    const std::vector<Case> cases = {
        {"a wage row at rate 0",
         [](ReportGenTest& t) {
             t.payee("P001", "张三", "110101199001010011");
             insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 100.0}, {"SL", 0.0}});
         },
         1, kRate},
        {"a result of a payee not in the register",
         [](ReportGenTest&) {
             insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "NOBODY"}, {"SDXM", "0101"}, {"SRE", 100.0}, {"SL", 3.0}});
         },
         1, "组织申报文件失败，明细数据中查询不到对应的人员信息。"},
        {"a summary-declared row without a rate",
         [](ReportGenTest&) {
             // The dictionary is refreshed after the rule is written, so that item 0500 counts as
             // summary-declared before its row is read. That row has no SL at all, and the missing
             // rate is refused with the same message as a rate of 0.
             ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", R"({"hzsbktxxLb":["0500"]})"));
             GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->UpdateDict(1);
             insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0500"}, {"SRE", 100.0}});
         },
         1, kRate},
        {"a summary-list row at rate 0",
         [](ReportGenTest& t) {
             t.payee("P001", "张三", "110101199001010011");
             insert("QWT_YKYJ_GZXJJSB", {{"NSRID", "P001"}, {"SRE", 100.0}, {"SL", 0.0}});
         },
         1, kRate},
        {"a table that cannot be read",
         [](ReportGenTest&) { exec("ALTER TABLE QWT_YKYJ_TQTXJSB RENAME TO QWT_YKYJ_TQTXJSB_OFF"); }, 1,
         "执行数据库操作失败，请联系主管税务机关。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty tables, since a bad row left by the case before would stop
        // the return first and give the wrong message.
        clearTables();
        c.fill(*this);
        std::string failure;
        std::int32_t code = 0;
        EXPECT_EQ(generate(0, &failure, &code), "");
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(failure, c.message);
        // Only the last case renames the table, so in the others this statement has nothing to
        // rename, and the final argument lets it fail quietly. Without the step the table would be
        // missing for whatever runs next.
        exec("ALTER TABLE QWT_YKYJ_TQTXJSB_OFF RENAME TO QWT_YKYJ_TQTXJSB", {}, true);
    }
}

void fillMonth(ReportGenTest& t) {
    auto db = TestEnv::get().db();
    TransactionGuard transaction(db.get());
    t.payee("P001", "张三", "110101199001010011");
    t.payee("P002", "李&<四", "110101199001010022", 0);
    t.payee("P003", "王\xF0\xA0\xAE\xB7五", "110101199001010033");
    // Both items of the summary-declared rows at the end of this function have to be listed here,
    // and the dictionary refreshed below, before a return is generated.
    ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", R"({"hzsbktxxLb":["0500","0111"]})"));
    ComPtr<IHZSBKTXXCodeDict> summary = GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict);
    summary->UpdateDict(1);

    // Wages: a full row, a payee without the basic deduction, a result without its detail row.
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 30000.0}, {"MSSR", 100.0},
                                {"JCFY", 10000.0}, {"ZXKC", 2400.0}, {"QTKC", 300.0}, {"ZXFJKC", 4000.0},
                                {"YNSSDE", 12900.0}, {"SL", 3.0}, {"SSKCS", 0.0}, {"YNSE", 387.0}, {"JMSE", 10.0},
                                {"YINGKJSE", 377.0}, {"YKJSE", 200.0}, {"YBTSE", 177.0}, {"SBSJBZ", std::int64_t{1}},
                                {"ZYKCDJZE", 50.0}});
    // The subtotals agree with their parts: 800 + 200 + 20 + 1000 is 2020, and 1000 + 2000 + 1500
    // + 400 is 4900. The 39 adds 12, 13 and 14 and leaves out the 11 of NJ. Change a part and its
    // subtotal together.
    insert("QWT_YKYJ_GZXJB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 15000.0}, {"MSSD", 60.0},
                              {"JCFY", 5000.0}, {"JBYLAOBXF", 800.0}, {"JBYLBXF", 200.0}, {"SYBXF", 20.0},
                              {"ZFGJJ", 1000.0}, {"BQZXKCHJ", 2020.0}, {"NJ", 11.0}, {"SYJKBX", 12.0},
                              {"SYYLBX", 13.0}, {"QTJE", 14.0}, {"BQQTKCHJ", 39.0}, {"ZNJYZC", 1000.0},
                              {"SYLRZC", 2000.0}, {"ZFZJZC", 1500.0}, {"JXJYZC", 400.0}, {"BQZXFJKCHJ", 4900.0},
                              {"ZNJYZCLJ", 2000.0}, {"SYLRZCLJ", 4000.0}, {"ZFZJZCLJ", 3000.0},
                              {"JXJYZCLJ", 800.0}, {"ZXFJKCHJLJ", 9800.0}, {"JMSE", 5.0}, {"YKJSE", 100.0},
                              {"ZYKCDJZE", 25.0}, {"BZ", "备注&<>"}});
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P002"}, {"SDXM", "0101"}, {"SRE", 8000.0}, {"JCFY", 10000.0},
                                {"SL", 3.0}, {"SBSJBZ", std::int64_t{0}}});
    insert("QWT_YKYJ_GZXJB", {{"NSRID", "P002"}, {"SDXM", "0101"}, {"SRE", 4000.0}, {"JCFY", 5000.0}});
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P003"}, {"SDXM", "0101"}, {"SRE", 6000.0}, {"JCFY", 5000.0},
                                {"YNSSDE", 1000.0}, {"SL", 3.0}, {"YNSE", 30.0}, {"YINGKJSE", 30.0},
                                {"YBTSE", 30.0}});
    // Labour under the old code; a second result whose WYID has no detail row is not written.
    insert("QWT_YKYJ_FGZXJJSB", {{"NSRID", "P002"}, {"SDXM", "0400"}, {"WYID", "W1"}, {"YNSSDE", 3200.0},
                                 {"SL", 20.0}, {"YNSE", 640.0}, {"YINGKJSE", 640.0}, {"YBTSE", 640.0}});
    insert("QWT_YKYJ_FGZXJJSB", {{"NSRID", "P002"}, {"SDXM", "0400"}, {"WYID", "W9"}, {"SL", 20.0}});
    // WYID ties this row to the result W1, whose figures follow from it: 4000 less 800 is 3200,
    // and 20 percent of that is 640.
    insert("QWT_YKYJ_FGZXJB", {{"NSRID", "P002"}, {"SDXM", "0400"}, {"WYID", "W1"}, {"SRE", 4000.0},
                               {"FY", 800.0}, {"BZ", "劳务"}});
    // Annuity received in one sum.
    insert("QWT_YKYJ_NJLQJSB", {{"NSRID", "P003"}, {"SDXM", "0110"}, {"YNSSDE", 12000.0}, {"SL", 10.0},
                                {"SSKCS", 210.0}, {"YNSE", 990.0}, {"YINGKJSE", 990.0}, {"YBTSE", 990.0}});
    insert("QWT_YKYJ_NJLQMXB", {{"NSRID", "P003"}, {"SDXM", "0110"}, {"SRE", 12000.0}, {"SFYCXLQ", std::int64_t{1}},
                                {"LQFS", "03"}, {"LQYY", "02"}, {"YWSJFE", 100.0}, {"QBJFE", 1000.0}});
    // Early retirement.
    insert("QWT_YKYJ_TQTXJSB", {{"NSRID", "P001"}, {"SDXM", "0111"}, {"YNSSDE", 50000.0}, {"SL", 45.0},
                                {"SSKCS", 15160.0}, {"YNSE", 7340.0}, {"YINGKJSE", 7340.0}, {"YBTSE", 7340.0}});
    insert("QWT_YKYJ_TQTXMXB", {{"NSRID", "P001"}, {"SDXM", "0111"}, {"SRE", 60000.0}, {"QT", 200.0},
                                {"YearNum", std::int64_t{3}}});
    // Continuous labour, at a rate with three decimals as a fraction.
    insert("QWT_YKYJ_FGZXJLJJSB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"SRE", 20000.0}, {"YNSSDE", 12000.0},
                                   {"SL", 2.5}, {"YNSE", 300.0}, {"YINGKJSE", 300.0}, {"YKJSE", 150.0},
                                   {"YBTSE", 150.0}, {"FY", 4000.0}});
    // The detail row holds 10000 where the result holds 20000, so month and cumulative amounts
    // cannot be mistaken for each other in the document. In the result, 12000 at 2.5 percent is
    // 300, and 150 already withheld leaves 150.
    insert("QWT_YKYJ_FGZXJB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"WYID", "W2"}, {"SRE", 10000.0},
                               {"FY", 2000.0}, {"JCFY", 5000.0}, {"YXKCDSF", 30.0}, {"YKJSE", 150.0}});
    // Summary-declared rows: relief above the tax, and the early-retirement item.
    insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0500"}, {"SL", 20.0}, {"SRE", 1000.0}, {"LJSRE", 3000.0},
                                {"FY", 200.0}, {"LJFY", 600.0}, {"YJCFY", 5000.0}, {"LJJCFY", 15000.0},
                                {"JBYLAOBXF", 300.0}, {"YNSE", 100.0}, {"JMSE", 150.0}, {"YKJSE", 40.0},
                                {"BZ", "汇总&"}});
    insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0111"}, {"SL", 10.0}, {"SRE", 500.0}, {"LJSRE", 500.0},
                                {"YJCFY", 5000.0}, {"YNSE", 200.0}});
    // The summary list's wage results.
    insert("QWT_YKYJ_GZXJJSB", {{"NSRID", "P001"}, {"SRE", 30000.0}, {"MSSR", 100.0}, {"JCFY", 10000.0},
                                {"ZXKC", 2400.0}, {"QTKC", 300.0}, {"ZXFJKC", 4000.0}, {"YNSSDE", 12900.0},
                                {"SL", 3.0}, {"YNSE", 387.0}, {"JMSE", 10.0}, {"YINGKJSE", 377.0},
                                {"YKJSE", 200.0}, {"YBTSE", 177.0}, {"ZYKCDJZE", 50.0}});
    // P003 gets no row in this table, so the wage results of the summary list cover fewer payees
    // than those of the detail list.
    insert("QWT_YKYJ_GZXJJSB", {{"NSRID", "P002"}, {"SRE", 8000.0}, {"JCFY", 10000.0}, {"SL", 3.0}});
    // The commit comes last, so a failed ASSERT above leaves the function without reaching it.
    transaction.commit();
}

}  // namespace reportgen_cases
}  // namespace qwt::wagetax::test
