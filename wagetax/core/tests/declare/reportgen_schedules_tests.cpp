// The schedule documents that follow the return: each against its committed expected document,
// listed in the archive only with rows, rows in blocks of 1,000, names GBK cannot hold in every
// row, and a schedule that cannot be loaded stopping the declaration with its manager's error.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/hostile_text.h"
#include "platform/hostsvc/schedule/testing/donations.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/syjkbx_schema.h"
#include "wagetax/core/schedules/syylbx_schema.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace reportgen_schedules_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace reportgen_fixture;
using reportgen_fixture::exec;  // over the support one of the same name

constexpr const char* kExemptions = "TaxMLBd_A061001054.xml";
constexpr const char* kHealth = "TaxMLBd_BDA0610855.xml";
constexpr const char* kPension = "TaxMLBd_A061001051.xml";
constexpr const char* kDonations = "TaxMLBd_A061001059.xml";

using Donation = qwt::test::TestDonation;

class ScheduleDocsTest : public ReportGenTest {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReportGenTest::SetUp());
        // The declaration manager holds the month of the declaration record.
        TestEnv::get().setMonths("201903", kMonth);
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
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        std::string text;
        ASSERT_EQ(qwt::test::SaveTestDonations(manager.get(), nsrid, month, 1, donations), 0)
            << (error ? (error->GetErrorMsg(text), text) : text);
    }

    // A schedule document of the last run, kept for the parser at the end of the run.
    std::string document(const std::string& name) {
        const std::string path = subAppFolder(&ISubAppInfo::GetTempPath) + name;
        if (!fs::exists(path)) return {};
        keepForCheck(path);
        return qwt::test::readFile(path);
    }

    // The archive's entries, by name, in the order they were zipped: read from the zip format's
    // central directory here (a python3 start per case would cost a second on a busy machine).
    std::vector<std::string> archiveEntries() {
        const std::string zip = qwt::test::readFile(archive_);
        auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                                                         static_cast<unsigned char>(zip[at + 1]) << 8); };
        auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        std::vector<std::string> names;
        const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
        if (end == std::string::npos || end + 22 > zip.size()) return {"no end of central directory"};
        std::size_t at = u32(end + 16);
        for (std::size_t n = u16(end + 10); n > 0 && at + 46 <= zip.size(); --n) {
            if (zip.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) return {"broken central directory"};
            const std::size_t nameLength = u16(at + 28);
            names.push_back(zip.substr(at + 46, nameLength));
            at += 46 + nameLength + u16(at + 30) + u16(at + 32);
        }
        return names;
    }
};

std::string expected(const std::string& name) {
    return qwt::test::readFile(std::string(QWT_DECLARE_GOLDEN) + "/" + name);
}

// An exemption summary of the payee in the manager's list of its mode, with its lines
// (SDXM, JMSX, JMXZ, JMJE); a line without a payee of its own gets the summary's.
struct JMLine {
    const char* sdxm;
    const char* jmsx;
    const char* jmxz;
    const char* jmje;
    bool ownPayee = true;
};
void exemptions(LoadedJMXXManager& m, INsrItem* payee, std::int32_t jmfs, const std::vector<JMLine>& lines) {
    ComPtr<IQWT_JMSummarys> list;
    if (jmfs == 0) m.GetJMSummarys(list);
    else m.GetMSSDSummarys(list);
    ComPtr<IQWT_JMSummary> summary;
    m.NewJMSummary(summary);
    std::string nsrid;
    payee->GetNSRID(nsrid);
    summary->SetNsrItem(payee);
    summary->SetNSRID(nsrid);
    summary->SetSDYF(kMonth);
    summary->SetJMFS(jmfs);
    ComPtr<IQWT_JMItems> items;
    m.NewJMItems(items);
    for (const JMLine& l : lines) {
        ComPtr<IQWT_JMItem> item;
        m.NewJMItem(item);
        if (l.ownPayee) item->SetNsrItem(payee);
        item->SetNSRID(nsrid);
        item->SetSDYF(kMonth);
        item->SetSDXM(l.sdxm);
        item->SetJMSX(l.jmsx);
        item->SetJMXZ(l.jmxz);
        item->SetJMJE(*Currency::parse(l.jmje));
        item->SetJMFS(jmfs);
        items->Add(item.get());
    }
    summary->SetJMItems(items.get());
    list->Add(summary.get());
}

// A health insurance summary of the payee with its policies (SYSBM, NDBF, YDBF, BQKCJE,
// effective day or none).
struct Policy {
    const char* sysbm;
    const char* ndbf;
    const char* ydbf;
    const char* bqkcje;
    TDateTime effective;
};
void policies(LoadedSYJKBXManager& m, INsrItem* payee, const std::vector<Policy>& rows) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
    m.GetSYJKBXSummarys(list);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
    m.NewSummaryItem(summary);
    summary->SetNsrItem(payee);
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    summary->GetItems(items);
    for (const Policy& r : rows) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> item;
        m.NewItem(item);
        item->SetNsrItem(payee);
        item->SetSDYF(kMonth);
        item->SetSYSBM(r.sysbm);
        item->SetNDBF(*Currency::parse(r.ndbf));
        item->SetYDBF(*Currency::parse(r.ydbf));
        item->SetBQKCJE(*Currency::parse(r.bqkcje));
        item->SetBDSXRQ(r.effective);
        items->Add(item.get());
    }
    list->Add(summary.get());
}

// A pension summary of the payee with its records (account, first and last month, check code,
// NDBF, YDBF, BQKCJE).
struct Pension {
    const char* account;
    const char* first;
    const char* last;
    const char* check;
    const char* ndbf;
    const char* ydbf;
    const char* bqkcje;
};
void pensions(LoadedSYYLBXManager& m, INsrItem* payee, const std::vector<Pension>& rows) {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
    m.GetSYYLBXSummarys(list);
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
    m.NewSummaryItem(summary);
    summary->SetNsrItem(payee);
    summary->SetSDYF(kMonth);
    ComPtr<IQWT_YKYJ_SYYLBXItems> items;
    summary->GetItems(items);
    for (const Pension& r : rows) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> item;
        m.NewItem(item);
        item->SetNsrItem(payee);
        item->SetSDYF(kMonth);
        item->SetSYYLZHBH(r.account);
        item->SetSBKCYF_Q(r.first);
        item->SetSBKCYF_Z(r.last);
        item->SetBSJYM(r.check);
        item->SetNDBF(*Currency::parse(r.ndbf));
        item->SetYDBF(*Currency::parse(r.ydbf));
        item->SetBQKCJE(*Currency::parse(r.bqkcje));
        items->Add(item.get());
    }
    list->Add(summary.get());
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

// The month of the other three expected documents: the same payees, a name GBK cannot hold and
// XML's special characters in every free text, dictionary entries found and missing.
void fillInsuranceAndExemptions(ScheduleDocsTest& t) {
    ComPtr<INsrItem> p1 = t.payee("P001", "王\xF0\xA0\xAE\xB7五", "110101199001010033");
    ComPtr<INsrItem> p2 = t.payee("P002", "李&<四", "110101199001010022");
    exemptions(*t.jmxx_, p1.get(), 0, {{"0101", "SXA031900783", "0005013001", "120.5"},
                                       {"0101", "SXA031900042", "0005011601", "30", false}});
    exemptions(*t.jmxx_, p2.get(), 0, {{"0400", "SX&<1>", "XZ&<2>", "0.0001"}});
    policies(*t.syjkbx_, p1.get(), {{"20181101A&<>1", "2400", "200", "200", encodeDate(2019, 1, 5)},
                                    {"201811011002", "1200.5", "100.04", "0", TDateTime{}}});
    pensions(*t.syylbx_, p2.get(), {{"ZH&<1>", "2019-01", "2019-12", "A&B1", "12000", "1000", "1000"}});
}

TEST_F(ScheduleDocsTest, TheFourSchedulesOfAMonthAreTheExpectedDocumentsAndFollowTheReturnInTheArchive) {
    ASSERT_NO_FATAL_FAILURE(fillDonations(*this));
    ASSERT_NO_FATAL_FAILURE(fillInsuranceAndExemptions(*this));
    ASSERT_FALSE(generate(0).empty());
    EXPECT_EQ(document(kExemptions), expected("schedule_exemptions.xml"));
    EXPECT_EQ(document(kHealth), expected("schedule_health.xml"));
    EXPECT_EQ(document(kPension), expected("schedule_pension.xml"));
    const std::string doc = document(kDonations);
    EXPECT_EQ(doc, expected("schedule_donations.xml"));
    // Each manager was asked for the declaration manager's month; the pension with carry-forward.
    EXPECT_EQ(jmxx_->load.month, kMonth);
    EXPECT_EQ(syjkbx_->load.month, kMonth);
    EXPECT_EQ(syjkbx_->load.carry, 0);
    EXPECT_EQ(syylbx_->load.month, kMonth);
    EXPECT_EQ(syylbx_->load.carry, 1);
    EXPECT_EQ(elementValues(doc, "kcbl"), (std::vector<std::string>{"0.3", "1", "0.3"}));
    EXPECT_EQ(elementValues(doc, "skssqq"), (std::vector<std::string>{"2019/2/1", "2019/2/1", "2019/2/1"}));
    EXPECT_EQ(elementValues(doc, "skssqz"), (std::vector<std::string>{"2019/2/28", "2019/2/28", "2019/2/28"}));
    for (const char* name : {kExemptions, kHealth, kPension, kDonations})
        EXPECT_EQ(qwt::test::fileMode(subAppFolder(&ISubAppInfo::GetTempPath) + name), 0600) << name;
    EXPECT_EQ(archiveEntries(),
              (std::vector<std::string>{kReturnFileName, kExemptions, kHealth, kPension, kDonations}));
}

TEST_F(ScheduleDocsTest, TaxExemptIncomeRowsFollowTheReductionsFromTheIncomeYear2020On) {
    struct Case {
        const char* kjyf;
        const char* sdyf;
        std::vector<std::string> kinds;
    };
    for (const Case& c : {Case{"201912", "201911", {"1", "1"}}, Case{"202003", "202002", {"1", "1", "2", "2", "2"}}}) {
        SCOPED_TRACE(c.sdyf);
        TearDown();
        SetUp();
        TestEnv::get().setMonths(c.kjyf, c.sdyf);
        ComPtr<INsrItem> p1 = payee("P001", "张三", "110101199001010011");
        ComPtr<INsrItem> p2 = payee("P002", "李四", "110101199001010022");
        // The tax-exempt list first, so that the order of the document is not the order of filling.
        exemptions(*jmxx_, p1.get(), 1, {{"0101", "SXA031900042", "0005011601", "7"}, {"0101", "M2", "N2", "8"}});
        exemptions(*jmxx_, p2.get(), 1, {{"0101", "M3", "N3", "9"}});
        exemptions(*jmxx_, p2.get(), 0, {{"0101", "SXA031900783", "0005013001", "1"}, {"0101", "R2", "Q2", "2"}});
        ASSERT_FALSE(generate(0).empty());
        const std::string doc = document(kExemptions);
        EXPECT_EQ(jmxx_->load.month, c.sdyf);
        EXPECT_EQ(elementValues(doc, "ssyhlx"), c.kinds);
        std::vector<std::string> numbers;
        for (std::size_t i = 1; i <= c.kinds.size(); ++i) numbers.push_back(std::to_string(i));
        EXPECT_EQ(elementValues(doc, "xh"), numbers);
        const std::vector<std::string> amounts = {"1", "2", "7", "8", "9"};
        EXPECT_EQ(elementValues(doc, "jmse"), std::vector<std::string>(amounts.begin(), amounts.begin() + c.kinds.size()));
        // The tax-exempt income line names its nature among those of the tax-free mode.
        if (c.kinds.size() > 2) EXPECT_EQ(elementValues(doc, "jmxzmc")[2], "残疾、孤老人员和烈属的所得减征个人所得税");
    }
}

// The library's own exemption, health and pension insurance managers over the month's stored lines.
TEST_F(ScheduleDocsTest, TheLibrarysManagersGiveTheRowsOfTheMonthsStoredLines) {
    // A payee declared row by row, as the managers take only those.
    ComPtr<INsrItem> p1 = payee("P001", "张三", "110101199001010011");
    std::string itemised;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(itemised);
    p1->SetSBFS(std::stoi(itemised));
    auto db = TestEnv::get().db();
    EnsureJMSchema(db.get());
    EnsureSyjkbxSchema(db.get());
    EnsureSyylbxSchema(db.get());
    auto clearLines = [] {
        for (const char* table : {kJMDetailTable, kSyjkbxTable, kSyylbxTable}) exec(std::string("DELETE FROM ") + table);
    };
    clearLines();
    insert("QWT_YKYJ_GZXJB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 10000.0}, {"JMSE", 120.5}, {"SYJKBX", 200.0},
                              {"SYYLBX", 300.0}});
    insert(kJMDetailTable, {{"NSRID", "P001"}, {"SDXM", "0101"}, {"JMSX", "SXA031900783"}, {"JMXZ", "0005013001"},
                            {"JMJE", 120.5}, {"JMFS", std::int64_t{0}}});
    insert(kSyjkbxTable, {{"NSRID", "P001"}, {"SYSBM", "201811011002"}, {"NDBF", 2400.0}, {"YDBF", 200.0},
                          {"BQKCJE", 200.0}, {"BDSXRQ", "2019-01-05"}});
    insert(kSyylbxTable, {{"NSRID", "P001"}, {"SYYLZHBH", "ZH001"}, {"SBKCYF_Q", "2019-01"}, {"SBKCYF_Z", "2019-12"},
                          {"BSJYM", "AB12"}, {"NDBF", 3600.0}, {"YDBF", 300.0}, {"BQKCJE", 300.0}});
    // Another month's lines are not this month's.
    insert(kJMDetailTable, {{"NSRID", "P001"}, {"SDXM", "0101"}, {"JMSX", "SXA031900783"}, {"JMXZ", "0005013001"},
                            {"JMJE", 9.0}, {"JMFS", std::int64_t{0}}},
           "201901");
    insert(kSyjkbxTable, {{"NSRID", "P001"}, {"SYSBM", "201811011009"}, {"BQKCJE", 9.0}}, "201901");
    SetManagerConstructor(YkyjManagerKind::JMXX, [] {
        auto manager = makeCom<TQWT_YKYJ_JMXXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_JMXXManager*>(manager.get()));
    });
    SetManagerConstructor(YkyjManagerKind::SYJKBX, [] {
        auto manager = makeCom<TQWT_YKYJ_SYJKBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYJKBXManager*>(manager.get()));
    });
    SetManagerConstructor(YkyjManagerKind::SYYLBX, [] {
        auto manager = makeCom<TQWT_YKYJ_SYYLBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYYLBXManager*>(manager.get()));
    });
    const std::string ret = generate(0);
    clearLines();
    ASSERT_FALSE(ret.empty());
    const std::string exemptions = document(kExemptions);
    EXPECT_EQ(elementValues(exemptions, "xm"), std::vector<std::string>{"张三"});
    EXPECT_EQ(elementValues(exemptions, "jmsxmc"), std::vector<std::string>{"其他"});
    EXPECT_EQ(elementValues(exemptions, "jmxzmc"), std::vector<std::string>{"其他减免"});
    EXPECT_EQ(elementValues(exemptions, "jmse"), std::vector<std::string>{"120.5"});
    const std::string health = document(kHealth);
    EXPECT_EQ(elementValues(health, "sysbh"), std::vector<std::string>{"201811011002"});
    EXPECT_EQ(elementValues(health, "bdsxrq"), std::vector<std::string>{"2019-01-05"});
    EXPECT_EQ(elementValues(health, "bqkcje"), std::vector<std::string>{"200"});
    const std::string pension = document(kPension);
    EXPECT_EQ(elementValues(pension, "syylzhbh"), std::vector<std::string>{"ZH001"});
    EXPECT_EQ(elementValues(pension, "sbkcyfq"), std::vector<std::string>{"2019-01"});
    EXPECT_EQ(elementValues(pension, "bqkcje"), std::vector<std::string>{"300"});
    EXPECT_EQ(archiveEntries(), (std::vector<std::string>{kReturnFileName, kExemptions, kHealth, kPension}));
}

TEST_F(ScheduleDocsTest, AMonthWithoutScheduleRowsHasTheReturnAloneInItsArchive) {
    // A donation of another month is not this month's; summaries without lines give no row.
    ComPtr<INsrItem> p1 = payee("P001", "张三", "110101199001010011");
    donate("P001", {{"JZ001", "2019/3/3", "10", "3"}}, "201903");
    exemptions(*jmxx_, p1.get(), 0, {});
    policies(*syjkbx_, p1.get(), {});
    pensions(*syylbx_, p1.get(), {});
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
    struct Case {
        const char* what;
        std::function<void(ScheduleDocsTest&)> refuse;
        std::int32_t code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"exemptions", [](ScheduleDocsTest& t) { t.jmxx_->load = {.code = 1, .message = "减免事项附表数据有误。"}; },
         1, "减免事项附表数据有误。"},
        {"health insurance",
         [](ScheduleDocsTest& t) { t.syjkbx_->load = {.code = 1000001, .message = "[TQWT_YKYJ_SYJKBXManager.Init]x"}; },
         1000001, "[TQWT_YKYJ_SYJKBXManager.Init]x"},
        {"pension insurance",
         [](ScheduleDocsTest& t) { t.syylbx_->load = {.code = 1, .message = "税延养老保险附表数据有误。"}; }, 1,
         "税延养老保险附表数据有误。"},
        {"donations", [](ScheduleDocsTest&) { exec("ALTER TABLE QWT_JZKCFB RENAME TO QWT_JZKCFB_OFF"); }, 1,
         "读取捐赠扣除附表失败：no such table: QWT_JZKCFB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(fillDonations(*this));
        c.refuse(*this);
        std::string failure;
        std::int32_t code = 0;
        EXPECT_EQ(generate(0, &failure, &code), "");
        exec("ALTER TABLE QWT_JZKCFB_OFF RENAME TO QWT_JZKCFB", {}, true);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(failure, c.message);
        for (const auto& entry : fs::directory_iterator(subAppFolder(&ISubAppInfo::GetTempPath)))
            EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
    }
}

// The texts of every element of that name, as a second XML parser reads the document; a note of
// the parser's complaint when it cannot read it.
std::vector<std::string> parsedValues(const std::string& path, const char* tag) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) return {std::string("unreadable: ") + parsed.description()};
    std::vector<std::string> out;
    for (const pugi::xpath_node& node : doc.select_nodes((std::string("//") + tag).c_str()))
        out.push_back(node.node().text().get());
    return out;
}

// Every hostile name through the return and the four schedules: a name a document can hold is
// written whole into each (read back by a second parser), any other stops the declaration with
// the row named and leaves no archive and no byte of it in a document.
TEST_F(ScheduleDocsTest, AHostileNameIsWrittenWholeOrStopsTheDeclarationNamingItsRow) {
    const std::string temp = subAppFolder(&ISubAppInfo::GetTempPath);
    for (const auto& c : qwt::test::HostileTexts()) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ComPtr<INsrItem> p1 = payee("P001", c.text, "110101199001010011");
        insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 100.0}, {"SL", 3.0}});
        exemptions(*jmxx_, p1.get(), 0, {{"0101", "SXA031900783", "0005013001", "1"}});
        policies(*syjkbx_, p1.get(), {{"201811011002", "2400", "200", "200", encodeDate(2019, 1, 5)}});
        pensions(*syylbx_, p1.get(), {{"ZH001", "2019-01", "2019-12", "AB12", "12000", "1000", "1000"}});
        ASSERT_NO_FATAL_FAILURE(donate("P001", {{"JZ001", "2019-02-03", "1000", "300", 1, "年度捐赠"}}));
        std::string failure;
        std::int32_t code = 0;
        const std::string doc = generate(0, &failure, &code);
        if (c.xml) {
            ASSERT_FALSE(doc.empty()) << failure;
            EXPECT_EQ(parsedValues(returnPath_, "nsrxm"), std::vector<std::string>{c.text});
            for (const char* name : {kExemptions, kHealth, kPension, kDonations}) {
                ASSERT_FALSE(document(name).empty()) << name;
                EXPECT_EQ(parsedValues(temp + name, "xm"), std::vector<std::string>{c.text}) << name;
            }
            continue;
        }
        EXPECT_EQ(doc, "");
        EXPECT_EQ(code, 1000001);
        EXPECT_EQ(failure, Format(kUnwritableRowText, kDetailListCaption, 1));
        for (const auto& entry : fs::directory_iterator(temp)) {
            EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
            EXPECT_TRUE(isXmlText(qwt::test::readFile(entry.path()))) << entry.path();
        }
    }
}

// A schedule's own rows are guarded too: a bad name met first in a schedule names that schedule.
TEST_F(ScheduleDocsTest, AHostileNameInAScheduleNamesTheScheduleAndItsRow) {
    ComPtr<INsrItem> good = payee("P001", "张三", "110101199001010011");
    ComPtr<INsrItem> bad = payee("P002", "李\x01四", "110101199001010022");
    exemptions(*jmxx_, good.get(), 0, {{"0101", "SXA031900783", "0005013001", "1"}});
    exemptions(*jmxx_, bad.get(), 0, {{"0101", "SXA031900783", "0005013001", "2"}});
    std::string failure;
    EXPECT_EQ(generate(0, &failure), "");
    EXPECT_EQ(failure, Format(kUnwritableRowText, "减免事项附表", 2));
}

}  // namespace reportgen_schedules_cases
}  // namespace qwt::wagetax::test
