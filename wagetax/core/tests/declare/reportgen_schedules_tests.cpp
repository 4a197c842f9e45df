// The schedule documents that follow the return: each against its committed expected document,
// listed in the archive only with rows, rows in blocks of 1,000, names GBK cannot hold in every
// row, and a schedule that cannot be loaded stopping the declaration with its manager's error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {
namespace reportgen_schedules_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace reportgen_fixture;
using reportgen_fixture::exec;  // over the support one of the same name

constexpr const char* kDonations = "TaxMLBd_A061001059.xml";

struct Donation {
    const char* jzpzh;
    const char* jzrq;
    const char* jzje;
    const char* kcje;
    std::int32_t kcbl = 1;
    const char* bz = "";
    const char* szdwmc = "某某慈善基金会";
    const char* szdwnsrsbh = "53100000500021676K";
    const char* sdxm = "0101";
};

class ScheduleDocsTest : public ReportGenTest {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReportGenTest::SetUp());
        // The declaration manager holds the month of the declaration record.
        WtEnv::get().setMonths("201903", kMonth);
        exec("DELETE FROM QWT_JZKCFB", {}, true);
        clearTemp();
    }
    void TearDown() override {
        exec("DELETE FROM QWT_JZKCFB", {}, true);
        ReportGenTest::TearDown();
    }

    // Nothing of earlier runs in the temporary folder, so that what is there was written now.
    static void clearTemp() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(subAppFolder(&ISubAppInfo::GetTempPath), ec))
            fs::remove_all(entry.path(), ec);
    }

    static void donate(const std::string& nsrid, const std::vector<Donation>& donations,
                       const std::string& month = kMonth) {
        ComPtr<IQWT_ScheduleManager> manager;
        GetScheduleManager(manager);
        ASSERT_TRUE(manager);
        std::vector<ComPtr<IQWT_JZKCItem>> items;
        std::vector<IQWT_JZKCItem*> raw;
        for (const Donation& d : donations) {
            ComPtr<IQWT_JZKCItem> item;
            manager->NewDonation(item);
            item->SetJZPZH(d.jzpzh);
            item->SetJZRQ(d.jzrq);
            item->SetJZJE(*Currency::parse(d.jzje));
            item->SetKCJE(*Currency::parse(d.kcje));
            item->SetKCBL(d.kcbl);
            item->SetBZ(d.bz);
            item->SetSZDWMC(d.szdwmc);
            item->SetSZDWNSRSBH(d.szdwnsrsbh);
            item->SetSDXM(d.sdxm);
            raw.push_back(item.get());
            items.push_back(item);
        }
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        std::string text;
        ASSERT_EQ(manager->SaveDonations(nsrid, month, 1, raw.data(), static_cast<std::int32_t>(raw.size())), 0)
            << (error ? (error->GetErrorMsg(text), text) : text);
    }

    // A schedule document of the last run, kept for the parser at the end of the run.
    std::string document(const std::string& name) {
        const std::string path = subAppFolder(&ISubAppInfo::GetTempPath) + name;
        if (!fs::exists(path)) return {};
        keepForCheck(path);
        return qwt::test::readFile(path);
    }

    // The archive's entries, by name, in the order they were zipped.
    std::vector<std::string> archiveEntries() {
        std::vector<std::string> names;
        for (const auto& line : split(zipListing({archive_}), "\n", true)) names.push_back(line.substr(0, line.find(':')));
        return names;
    }
};

std::string expected(const std::string& name) {
    return qwt::test::readFile(std::string(QWT_DECLARE_GOLDEN) + "/" + name);
}

// The month of the expected donation document: a payee whose name GBK cannot hold with a
// donation of each deduction ratio, and one with XML's special characters in every free text.
void fillDonations(ScheduleDocsTest& t) {
    t.payee("P001", "王\xF0\xA0\xAE\xB7五", "110101199001010033");
    t.payee("P002", "李&<四", "110101199001010022");
    ScheduleDocsTest::donate("P001", {{"JZ001", "2019-02-03", "1000", "300", 1, "年度捐赠"},
                                      {"JZ002", "2019/2/28", "200.5", "200.5", 2, "", "红十字会", "53100000500000001X", "0400"}});
    ScheduleDocsTest::donate("P002", {{"JZ&<3>", "2019/2/1", "0.0001", "0", 1, "备注&<\"'>", "基金会&<会>", "A&B"}});
}

TEST_F(ScheduleDocsTest, TheDonationScheduleOfAMonthIsTheExpectedDocumentAndGoesIntoTheArchive) {
    ASSERT_NO_FATAL_FAILURE(fillDonations(*this));
    ASSERT_FALSE(generate(0).empty());
    const std::string doc = document(kDonations);
    EXPECT_EQ(doc, expected("schedule_donations.xml"));
    EXPECT_EQ(elementValues(doc, "kcbl"), (std::vector<std::string>{"0.3", "1", "0.3"}));
    EXPECT_EQ(elementValues(doc, "skssqq"), (std::vector<std::string>{"2019/2/1", "2019/2/1", "2019/2/1"}));
    EXPECT_EQ(elementValues(doc, "skssqz"), (std::vector<std::string>{"2019/2/28", "2019/2/28", "2019/2/28"}));
    EXPECT_EQ(qwt::test::fileMode(subAppFolder(&ISubAppInfo::GetTempPath) + kDonations), 0600);
    EXPECT_EQ(archiveEntries(), (std::vector<std::string>{kReturnFileName, kDonations}));
}

TEST_F(ScheduleDocsTest, AMonthWithoutScheduleRowsHasTheReturnAloneInItsArchive) {
    // A donation of another month is not this month's.
    payee("P001", "张三", "110101199001010011");
    donate("P001", {{"JZ001", "2019/3/3", "10", "3"}}, "201903");
    ASSERT_FALSE(generate(0).empty());
    EXPECT_EQ(archiveEntries(), std::vector<std::string>{kReturnFileName});
}

TEST_F(ScheduleDocsTest, ABlockOfAThousandRowsIsWrittenWholeAndRowsNumberOnAcrossBlocks) {
    // 2,500 rows of three payees: the blocks end at rows 1,000 and 2,000.
    for (int p = 0; p < 3; ++p) {
        const std::string id = "P00" + std::to_string(p + 1);
        payee(id, "员工" + std::to_string(p + 1), "11010119900101003" + std::to_string(p));
        std::vector<std::string> vouchers;
        const int count = p < 2 ? 1000 : 500;
        for (int i = 0; i < count; ++i) vouchers.push_back("V" + std::to_string(p * 1000 + i + 1));
        std::vector<Donation> donations;
        for (const auto& v : vouchers) donations.push_back({v.c_str(), "2019/2/1", "10", "3"});
        donate(id, donations);
    }
    ASSERT_FALSE(generate(0).empty());
    const std::string doc = document(kDonations);
    // Every row is the first row with its own number, voucher and payee: nothing lost, doubled or
    // cut where a block ends.
    const std::string open = "<gyjzkcmx>", close = "</gyjzkcmx>";
    const std::size_t first = doc.find(open);
    ASSERT_NE(first, std::string::npos);
    const std::string row1 = doc.substr(first, doc.find(close, first) + close.size() - first);
    std::string rows;
    for (int i = 1; i <= 2500; ++i) {
        const int p = (i - 1) / 1000 + 1;
        std::string row = replaceAll(row1, "<mxxh>1</mxxh>", "<mxxh>" + std::to_string(i) + "</mxxh>");
        row = replaceAll(row, "<jzpzh>V1</jzpzh>", "<jzpzh>V" + std::to_string(i) + "</jzpzh>");
        row = replaceAll(row, "员工1", "员工" + std::to_string(p));
        row = replaceAll(row, "P001", "P00" + std::to_string(p));
        row = replaceAll(row, "110101199001010030", "11010119900101003" + std::to_string(p - 1));
        rows += row;
    }
    EXPECT_TRUE(doc.substr(first) == rows + "</gyjzkcmxlb></taxML>") << "the rows differ from row-by-row writing";
    EXPECT_EQ(doc.substr(0, first).find("<gyjzkcmxlb>"), first - std::string("<gyjzkcmxlb>").size());
}

TEST_F(ScheduleDocsTest, NamesGbkCannotHoldAreWholeInEveryRowAndAPlaceholderLikeRemarkStaysAsWritten) {
    payee("P001", "赵\xF0\xA0\xAE\xB7", "110101199001010011");
    payee("P002", "钱\xF0\xA0\xAE\xB7", "110101199001010022");
    payee("P003", "孙三", "110101199001010033");
    donate("P001", {{"A", "2019/2/1", "1", "1"}, {"B", "2019/2/1", "1", "1"}});
    donate("P002", {{"C", "2019/2/1", "1", "1", 1, "[xm1]"}});
    donate("P003", {{"D", "2019/2/1", "1", "1", 1, "[xm0]"}});
    const std::string ret = generate(0);
    ASSERT_FALSE(ret.empty());
    const std::string doc = document(kDonations);
    EXPECT_EQ(elementValues(doc, "xm"),
              (std::vector<std::string>{"赵\xF0\xA0\xAE\xB7", "赵\xF0\xA0\xAE\xB7", "钱\xF0\xA0\xAE\xB7", "孙三"}));
    EXPECT_EQ(elementValues(doc, "bz"), (std::vector<std::string>{"", "", "[xm1]", "[xm0]"}));
}

TEST_F(ScheduleDocsTest, AScheduleThatCannotBeLoadedStopsTheDeclarationWithItsManagersErrorAndNoArchive) {
    payee("P001", "张三", "110101199001010011");
    donate("P001", {{"JZ001", "2019/2/3", "10", "3"}});
    exec("ALTER TABLE QWT_JZKCFB RENAME TO QWT_JZKCFB_OFF");
    std::string failure;
    std::int32_t code = 0;
    EXPECT_EQ(generate(0, &failure, &code), "");
    exec("ALTER TABLE QWT_JZKCFB_OFF RENAME TO QWT_JZKCFB");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(failure, "读取捐赠扣除附表失败：no such table: QWT_JZKCFB");
    for (const auto& entry : fs::directory_iterator(subAppFolder(&ISubAppInfo::GetTempPath)))
        EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
}

}  // namespace reportgen_schedules_cases
}  // namespace qwt::wagetax::test
