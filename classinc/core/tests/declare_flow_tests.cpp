// The classified-income return against the tax-server stand-in: the documents of a fixture month
// as committed, read again by a second XML parser (the rate and ratio forms, escaped texts, a
// name GBK cannot hold, the schedules' schema locations); the whole way from declaring through
// feedback, payment state and invalidation to an amendment revoked with its rows restored
// exactly; refusals, lost answers, and what stops a return before it is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/declare/declaremanager.h"
#include "classinc/core/declare/formexport.h"
#include "classinc/core/declare/payfamily.h"
#include "classinc/core/declare/reportgen.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/tests/support/desk_invitations.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/passes.h"
#include "testing/support/checks.h"
#include "testing/support/invalidwalk.h"
#include "testing/support/lostwalk.h"
#include "testing/support/net.h"
#include "testing/support/python.h"

#ifndef QWT_CLASSINC_TEST_DATA
// Used when the build names no folder; being relative, it is resolved against the working
// directory of the test run.
#define QWT_CLASSINC_TEST_DATA "classinc/core/tests/data"
#endif

namespace qwt::classinc::test {
namespace flsd_flow_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using testsupport::exec;
using testsupport::TestNet;

// The month is also written out in the SQL texts, in the expected outputs and in the names of the
// fixture files, so all of them change together. It has to be later than August 2019, because
// Declare refuses that month and those before it.
constexpr const char* kFlowMonth = "201910";

// Calls a getter that returns its text through a reference and gives the text back as a value, so
// it can stand inside an expectation or be joined into a key.
std::string flowText(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

std::string flowStatus(IQWT_DeclareInfo* r) {
    std::string t;
    r->GetStatusText(t);
    return t;
}

class FLSDFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(RegisterFLSDServices());
        ASSERT_TRUE(TestNet::get().cloud()) << "the cloud channel is pointed at the stand-in when it is initialised";
        db_ = TestEnv::get().db();
        EnsureClassincSchema(db_.get());
        TestEnv::get().setMonths(kFlowMonth, kFlowMonth);
        // Emptied before the test as well as after it, so rows left by an interrupted run cannot
        // enter the totals.
        clean();
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        ASSERT_TRUE(agent);
        agent->SetKJYWRMC("测试&<分类>有限公司");
        agent->SetFRDB("钱法人");
        agent->SetBSRXM("");
        agent->SetZGSWSKFJ_DM("11101000000");
        agent->SetZGSWSKFJ_MC("某某税务所");
        agent->SetJDXZDM("110101001");
        auto payees = TestEnv::get().payees();
        ASSERT_TRUE(payees);
        if (!payees->IsInitialized()) payees->Init("", 0);
        payees->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        // Both members refer to one object: impl_ keeps the concrete class for the desk calls,
        // manager_ is the interface that the views use.
        impl_ = makeCom<TQWT_FLSD_DeclareManager>();
        manager_ = ComPtr<IQWT_DeclareManager>(static_cast<IQWT_DeclareManager*>(impl_.get()));
        manager_->Init();
    }
    void TearDown() override {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            // The position is looked up anew for each id because every deletion shifts the entries
            // behind it. loaded_ is null when the set-up stopped early, and an id that is already
            // gone gives -1 and is passed over.
            const int at = loaded_ ? loaded_->IndexOfNSRID(*it) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
        // A set-up that failed before it reached the database leaves nothing to clean.
        if (!TestEnv::get().ok() || !db_) return;
        clean();
        TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    }
    void clean() {
        // The trigger goes first: one test makes it to reject accepted records, and left in place
        // it would break the feedback of the tests after it.
        exec("DROP TRIGGER IF EXISTS FLSD_FAIL_ACCEPTED");
        for (const char* t : {"QWT_FLSD_SBZB", "QWT_FLSD_MXB", "QWT_FLSD_MXBBG", "QWT_JZKCFB"})
            if (db_->TableExists(t)) exec(std::string("DELETE FROM ") + t);
    }
    // Puts a payee into the loaded register, replacing an entry with the same id, and notes the id
    // for TearDown. It writes no database row; the test about unreported payees adds that row
    // itself.
    void payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm) {
        ComPtr<INsrItem> p = NewPayee(nsrid, xm, "", "201", zzhm);
        p->SetGJ("156");
        p->SetZRRDJXH("DJ" + nsrid);
        p->SetZRRDZDAH("DA" + nsrid);
        p->SetSBZT(2);  // reported to the servers
        std::string detailed;
        // The code for detailed declaring is read from the dictionary instead of being written
        // here; an empty answer would make std::stoi throw.
        GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(detailed);
        p->SetSBFS(std::stoi(detailed));
        const int at = loaded_->IndexOfNSRID(nsrid);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(nsrid);
    }
    // Two payees (one named with a character GBK cannot hold) with a dividend at half inclusion,
    // a lease and an incidental income; a summarised dividend of the collective payee; one
    // remark holds what XML must escape.
    void fillMonth() {
        // The four rows add up to the numbers that the tests below expect: income 2000 + 3000 +
        // 1234.5 + 500 = 6734.5 and tax 200 + 440 + 246.9 + 100 = 986.9. The lease, for example,
        // is 3000 - 800 = 2200, of which 20 % is 440. Changing a row means changing those
        // expectations and the committed fixture documents.
        payee("FLSD-P1", "张𠮷", "110101199001010011");
        payee("FLSD-P2", "李&四", "110101199002020022");
        exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE, "
             "JJBL, BZ) VALUES ('W1', 12, 'FLSD-P1', '201910', '0701', 2000, 1000, 20, 200, 200, 0, 200, 50, '分红<十月>')");
        exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, JCFY, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, "
             "YBTSE, JJBL) VALUES ('W2', 12, 'FLSD-P2', '201910', '0800', 3000, 800, 2200, 20, 440, 440, 0, 440, 100)");
        exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE) "
             "VALUES ('W3', 12, 'FLSD-P2', '201910', '1001', 1234.5, 1234.5, 20, 246.9, 246.9, 0, 246.9)");
        exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE, "
             "JJBL) VALUES ('W4', 12, '50_HZSB0000000000', '201910', '0701', 500, 500, 20, 100, 100, 0, 100, NULL)");
    }
    // Two donations of P2 in the host's schedule: one at the 30 % ratio, one in full.
    void donations() {
        // An ASSERT in a helper leaves only the helper, so a failure here is recorded while the
        // calling test goes on.
        auto schedules = GetFLSDHostScheduleManager();
        ASSERT_TRUE(schedules);
        auto make = [&](const char* voucher, int ratio, const char* amount) {
            ComPtr<IQWT_JZKCItem> d;
            schedules->NewDonation(d);
            d->SetJZPZH(voucher);
            d->SetSZDWMC("红十字会");
            d->SetSZDWNSRSBH("91110000000000001X");
            d->SetJZRQ("2019/10/8");
            d->SetJZJE(*Currency::parse(amount));
            d->SetKCBL(ratio);
            d->SetSDXM("1001");
            d->SetKCJE(*Currency::parse(amount));
            d->SetBZ("备注&");
            return d;
        };
        auto a = make("PZ001", 1, "300");
        auto b = make("PZ002", 2, "100");
        // The array holds bare pointers; a and b keep the donations alive until the save has
        // returned.
        IQWT_JZKCItem* items[] = {a.get(), b.get()};
        ASSERT_EQ(schedules->SaveDonations("FLSD-P2", kFlowMonth, 2, items, 2), 0);
    }
    // A missing record is reported here with the manager's error text, but null is still returned,
    // so callers assert on the result before they use it.
    ComPtr<IQWT_DeclareInfo> monthRecord() {
        ComPtr<IQWT_DeclareInfo> info;
        manager_->GetDeclareInfo(info);
        EXPECT_TRUE(info) << errorText();
        return info;
    }
    // Text of the manager's last error, for use in failure messages. The code is filled only when
    // a place for it is given, and is 0 when there is no error object.
    std::string errorText(std::int32_t* code = nullptr) const {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        if (code) *code = e ? e->GetErrorCode() : 0;
        return text;
    }
    std::vector<testsupport::TextRow> rows(const std::string& sql) const { return testsupport::QueryRows(db_.get(), sql); }
    std::string tempFolder() const {
        std::string folder;
        GetGlobalSubAppInfo()->GetTempPath(folder);
        return folder;
    }
    // Sends the record and polls until the stand-in has accepted it.
    void declareAndAccept(IQWT_DeclareInfo* info) {
        ASSERT_EQ(manager_->Declare(info, nullptr), 0) << errorText();
        EXPECT_EQ(info->GetSBBZ(), 2);
        EXPECT_EQ(info->GetSBFKBZ(), 5);
        ASSERT_EQ(manager_->FeedBack(info, nullptr), 0) << errorText();
        EXPECT_EQ(info->GetSBFKBZ(), 5) << "the first poll is still being processed";
        ASSERT_EQ(manager_->FeedBack(info, nullptr), 0) << errorText();
        ASSERT_EQ(info->GetSBFKBZ(), 3) << flowText(info, &IQWT_DeclareInfo::GetSBFKXX);
    }
    std::string generatorError(TFLSDReportFileGenerator& g) {
        std::string t;
        g.GetErrorInfo()->GetErrorMsg(t);
        return t;
    }

    ComPtr<IDBMechanism> db_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    ComPtr<TQWT_FLSD_DeclareManager> impl_;
    ComPtr<IQWT_DeclareManager> manager_;
};

// Checks the return twice: letter for letter against the committed documents, then through an
// independent parser, which shows that escaped texts come back as they were entered and not merely
// that the bytes are unchanged.
TEST_F(FLSDFlowTest, TheReturnOfAFixtureMonthIsTheCommittedDocumentAndASecondParserReadsIt) {
    fillMonth();
    donations();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    TFLSDReportFileGenerator generator;
    std::string package, totals;
    ASSERT_TRUE(generator.GenerateReportFile(info.get(), package, totals, nullptr)) << generatorError(generator);
    EXPECT_TRUE(std::regex_match(fs::path(package).filename().string(), std::regex(R"(\d{17}_SB0702\.zip)"))) << package;
    EXPECT_EQ(totals, R"({"sre":6734.5,"ynse":986.9,"yingkjse":986.9,"ybtse":986.9})");
    // The relief schedule goes out also without rows; the equity schedule only with rows.
    std::vector<std::string> packed;
    for (const auto& f : generator.PackageFiles()) packed.push_back(fs::path(f).filename().string());
    // The order counts here: the main form comes first, then the relief schedule, then the
    // donations.
    EXPECT_EQ(packed, (std::vector<std::string>{"TaxMLBd_A061005018.xml", "TaxMLBd_A061001054.xml",
                                                "TaxMLBd_A061001059.xml"}));

    // The three dates of the day the return is made are the only part that moves.
    const std::string day = dateToStr(today());
    for (const char* file : {"TaxMLBd_A061005018.xml", "TaxMLBd_A061001054.xml", "TaxMLBd_A061001059.xml"}) {
        std::string text = qwt::test::readFile(tempFolder() + file);
        // The search resumes where the replacement begins; the inserted word does not contain the
        // date, so the loop moves on and ends.
        for (auto at = text.find(day); at != std::string::npos; at = text.find(day, at))
            text.replace(at, day.size(), "TODAY");
        EXPECT_EQ(text, qwt::test::readFile(fs::path(QWT_CLASSINC_TEST_DATA) / (std::string("201910_") + file))) << file;
    }

    const std::string python = testsupport::PythonWith("xml.etree.ElementTree");
    ASSERT_FALSE(python.empty()) << "python3 is needed to read the return again";
    // The script changes into the folder it is given and prints one line per fact, so one
    // comparison of the whole output covers rows, totals and schema locations.
    const std::string out = testsupport::RunPythonScript(python, tempFolder(), R"(
import sys, os, xml.etree.ElementTree as ET
os.chdir(sys.argv[1])
ns = {'t': 'http://www.chinatax.gov.cn/dataspec/'}
xsi = '{http://www.w3.org/2001/XMLSchema-instance}schemaLocation'
root = ET.parse('TaxMLBd_A061005018.xml').getroot()
print(root.get(xsi))
print(root.find('.//t:kjywrmc', ns).text)
for r in root.findall('.//t:flsddkdjbgbMx', ns):
    print('|'.join((r.find('t:' + n, ns).text or '') for n in ('xh', 'sfmxsb', 'nsrxm', 'sdxmdm', 'sre', 'sl1', 'jjbl', 'bz')))
print(root.find('.//t:hjSre', ns).text, root.find('.//t:hjYbtse', ns).text)
relief = ET.parse('TaxMLBd_A061001054.xml').getroot()
print(relief.get(xsi), len(relief.find('t:jmsxxlb', ns)))
gifts = ET.parse('TaxMLBd_A061001059.xml').getroot()
print(gifts.get(xsi))
for r in gifts.findall('.//t:gyjzkcmx', ns):
    print('|'.join((r.find('t:' + n, ns).text or '') for n in ('mxxh', 'xm', 'jzpzh', 'skssqq', 'kcbl', 'kcje', 'bz')))
)", "'" + tempFolder() + "'");
    // Rates and ratios go out as fractions: 20 becomes 0.2 and 50 becomes 0.5. A ratio of 100 is
    // left blank, while the NULL of the collective row is written as 0. That row also carries flag
    // 0 and no payee name. Totals keep two decimals, row amounts drop trailing zeros. Of the
    // donations, ratio code 1 is written as 0.3 and code 2 as 1.
    EXPECT_EQ(out,
              "http://www.chinatax.gov.cn/dataspec/TaxMLBd_A061005018_v1.1.xsd\n"
              "测试&<分类>有限公司\n"
              "1|1|张𠮷|0701|2000|0.2|0.5|分红<十月>\n"
              "2|1|李&四|0800|3000|0.2||\n"
              "3|1|李&四|1001|1234.5|0.2||\n"
              "4|0||0701|500|0.2|0|\n"
              "6734.50 986.90\n"
              "http://www.chinatax.gov.cn/dataspec/TaxMLBd_A061001054_v1.1.xsd 0\n"
              "http://www.chinatax.gov.cn/dataspec/ TaxMLBd_A061001059_v1.1\n"
              "1|李&四|PZ001|2019/10/1|0.3|300|备注&\n"
              "2|李&四|PZ002|2019/10/1|1|100|备注&\n");
}

TEST_F(FLSDFlowTest, AMonthWithoutDonationsLeavesNoDonationFileBehind) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    TFLSDReportFileGenerator generator;
    std::string package, totals;
    ASSERT_TRUE(generator.GenerateReportFile(info.get(), package, totals, nullptr)) << generatorError(generator);
    // The main form and the relief schedule, which is sent even without rows.
    EXPECT_EQ(generator.PackageFiles().size(), 2u);
    // The temporary folder outlives a single return, so a donation file written for an earlier one
    // must be gone and not be taken for part of this month.
    EXPECT_FALSE(fs::exists(tempFolder() + "TaxMLBd_A061001059.xml"));
}

// Two separate causes are tried on the same record, each with a generator of its own, so the error
// of the first cannot be mistaken for that of the second.
TEST_F(FLSDFlowTest, WhatStopsTheReturnIsReportedAndNoPackageIsMade) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    // Every payee the register lacks, one per line.
    exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, SL) VALUES ('X1', 12, 'GONE-1', '201910', "
         "'1001', 1, 20), ('X2', 12, 'GONE-2', '201910', '1001', 1, 20)");
    TFLSDReportFileGenerator missing;
    std::string package, totals;
    EXPECT_FALSE(missing.GenerateReportFile(info.get(), package, totals, nullptr));
    // Both unknown ids appear in a single message, so the user can mend them all before trying
    // again.
    EXPECT_EQ(generatorError(missing), "纳税人ID【GONE-1】不存在对应的人员信息。\n纳税人ID【GONE-2】不存在对应的人员信息。");
    EXPECT_TRUE(package.empty());
    // The unknown payees have to go first; otherwise the rate check below could fail for the wrong
    // reason.
    exec("DELETE FROM QWT_FLSD_MXB WHERE WYID IN ('X1', 'X2')");
    // A rate of nought anywhere stops the whole return.
    exec("UPDATE QWT_FLSD_MXB SET SL = 0 WHERE WYID = 'W3'");
    TFLSDReportFileGenerator rate;
    EXPECT_FALSE(rate.GenerateReportFile(info.get(), package, totals, nullptr));
    EXPECT_EQ(generatorError(rate), "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。");
}

TEST_F(FLSDFlowTest, ATextTheReturnCannotHoldIsRefusedNamingItsRow) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    for (const auto& [wyid, row] : {std::pair{"W1", 1}, std::pair{"W3", 3}}) {
        SCOPED_TRACE(wyid);
        // Clears the remark of every row, so exactly one row is at fault in each pass and the row
        // number in the message can only come from that row.
        exec("UPDATE QWT_FLSD_MXB SET BZ = NULL");
        // char(1) is a control character that XML 1.0 does not allow even in escaped form, so the
        // text cannot be written and the return has to be refused.
        exec(std::string("UPDATE QWT_FLSD_MXB SET BZ = '备' || char(1) WHERE WYID = '") + wyid + "'");
        TFLSDReportFileGenerator generator;
        std::string package, totals;
        EXPECT_FALSE(generator.GenerateReportFile(info.get(), package, totals, nullptr));
        EXPECT_EQ(generatorError(generator), Format(kTaxmlUnwritableRowText, kFLSDDetailListCaption, row));
        EXPECT_TRUE(package.empty());
    }
}

// The numbering must run on across the page break and the list be closed after the last page only:
// number 1000 exists, 1001 does not, and the closing tag is found once. The income total, 1000 x
// 1.01 = 1010.00, shows that no row was lost or read twice.
TEST_F(FLSDFlowTest, AThousandRowsAreReadInTwoPagesAndClosedOnce) {
    payee("FLSD-P1", "王五", "110101199001010011");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
         "INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE) "
         "SELECT 'N' || i, 12, 'FLSD-P1', '201910', '1001', 1.01, 1.01, 20, 0.2, 0.2, 0, 0.2 FROM n");
    auto info = monthRecord();
    ASSERT_TRUE(info);
    TFLSDReportFileGenerator generator;
    std::string package, totals;
    ASSERT_TRUE(generator.GenerateReportFile(info.get(), package, totals, nullptr)) << generatorError(generator);
    const std::string text = qwt::test::readFile(tempFolder() + "TaxMLBd_A061005018.xml");
    EXPECT_NE(text.find("<xh>1000</xh>"), std::string::npos);
    EXPECT_EQ(text.find("<xh>1001</xh>"), std::string::npos);
    std::size_t closings = 0;
    for (auto at = text.find("</flsddkdjbgbMxLb>"); at != std::string::npos; at = text.find("</flsddkdjbgbMxLb>", at + 1))
        ++closings;
    EXPECT_EQ(closings, 1u);
    EXPECT_NE(text.find("<hjSre>1010.00</hjSre>"), std::string::npos);
}

// Each total of the return is the sum of its own column: every column of two rows holds a value of
// its own, so a total taken from a neighbouring column or missing a row shows.
TEST_F(FLSDFlowTest, EachTotalOfTheReturnIsTheSumOfItsOwnColumn) {
    payee("FLSD-P1", "王五", "110101199001010011");
    const char* columns[] = {"SRE", "MSSD",  "JCFY", "CCYZ",     "YXKCSF", "TZDK",  "QT",   "SQKCXMHJ",
                             "ZYKCJZE", "YNSSDE", "YNSE", "JMSE", "YINGKJSE", "YKJSE", "YBTSE"};
    for (const char* wyid : {"T1", "T2"}) {
        // Names and values grow side by side in one loop, so a column added to the list above gets
        // its value in the matching position. SRE, the first, holds 0.01 and 100 and must total
        // 100.01; MSSD, the next, holds 1.01 and 200 and must total 201.01.
        std::string names = "WYID, KJYWRID, NSRID, SDYF, SDXM, SL", values = std::string("'") + wyid +
                                                                         "', 12, 'FLSD-P1', '201910', '1001', 20";
        for (std::size_t i = 0; i < std::size(columns); ++i) {
            names += std::string(", ") + columns[i];
            // Row T1 holds i + 1.01, row T2 (i + 1) x 100: no two columns sum alike.
            values += ", " + (std::string(wyid) == "T1" ? std::to_string(i) + ".01" : std::to_string((i + 1) * 100));
        }
        exec("INSERT INTO QWT_FLSD_MXB (" + names + ") VALUES (" + values + ")");
    }
    auto info = monthRecord();
    ASSERT_TRUE(info);
    TFLSDReportFileGenerator generator;
    std::string package, totals;
    ASSERT_TRUE(generator.GenerateReportFile(info.get(), package, totals, nullptr)) << generatorError(generator);
    const std::string python = testsupport::PythonWith("xml.etree.ElementTree");
    ASSERT_FALSE(python.empty()) << "python3 is needed to read the return again";
    // The pairs match each cell of a row with its total. Decimal keeps the sums exact, where
    // binary floating point could report a difference that is not there; an empty cell counts as
    // 0.
    const std::string out = testsupport::RunPythonScript(python, tempFolder(), R"(
import sys, os, xml.etree.ElementTree as ET
from decimal import Decimal
os.chdir(sys.argv[1])
ns = {'t': 'http://www.chinatax.gov.cn/dataspec/'}
root = ET.parse('TaxMLBd_A061005018.xml').getroot()
pairs = [('sre', 'hjSre'), ('mssr', 'hjMssr'), ('jcfy', 'hjJcfy'), ('ccyz', 'hjCcyz'), ('yxkcdsf', 'hjYxkcdsf'),
         ('tzdk', 'hjTzdk'), ('qtje', 'hjQtje'), ('sqkcxmhj', 'hjSqkcxmhj'), ('zykcdjze', 'hjZykcdjze'),
         ('ynssde', 'hjYnssde'), ('ynse', 'hjYnse'), ('jmse', 'hjJmse'), ('yingkjse', 'hjYingkjse'),
         ('yikjse', 'hjYikjse'), ('ybtse', 'hjYbtse')]
rows = root.findall('.//t:flsddkdjbgbMx', ns)
print(len(rows))
for cell, total in pairs:
    column = sum(Decimal(r.find('t:' + cell, ns).text or '0') for r in rows)
    stated = Decimal(root.find('.//t:' + total, ns).text)
    if column != stated: print(total, stated, 'is not the sum of', cell, column)
)", "'" + tempFolder() + "'");
    // The 2 is the number of rows read. Every total that disagrees with its column would add a
    // line, so nothing after it means all of them match.
    EXPECT_EQ(out, "2\n");
}

// The return's running totals: the largest total money holds is written, one past it refuses the
// return naming the total, and no package is made.
TEST_F(FLSDFlowTest, AReturnTotalPastTheRangeOfMoneyIsRefusedNamingTheTotal) {
    payee("FLSD-P1", "王五", "110101199001010011");
    // The record is fetched once, before there are rows; each pass then generates the return from
    // whatever rows the table holds at that moment.
    auto info = monthRecord();
    ASSERT_TRUE(info);
    // Both rows fit on their own and only their sum reaches the limit: 900000000000000 +
    // 22337203685477 = 922337203685477 is still written, and one more in the second row is
    // refused.
    for (const auto& [second, fits] : {std::pair{"22337203685477", true}, std::pair{"22337203685478", false}}) {
        SCOPED_TRACE(second);
        // Both passes use the ids T1 and T2, so the rows of the first must be gone before the
        // second inserts its own.
        exec("DELETE FROM QWT_FLSD_MXB");
        for (const auto& [wyid, sre] : {std::pair<const char*, std::string>{"T1", "900000000000000"}, {"T2", second}})
            exec(std::string("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, SL) VALUES ('") + wyid +
                 "', 12, 'FLSD-P1', '201910', '1001', " + sre + ", 20)");
        TFLSDReportFileGenerator generator;
        std::string package, totals;
        const bool made = generator.GenerateReportFile(info.get(), package, totals, nullptr);
        ASSERT_EQ(made, fits) << generatorError(generator);
        if (fits) {
            const std::string text = qwt::test::readFile(tempFolder() + "TaxMLBd_A061005018.xml");
            EXPECT_NE(text.find("<hjSre>922337203685477.00</hjSre>"), std::string::npos);
            continue;
        }
        EXPECT_EQ(generatorError(generator), "金额合计超出范围：申报表的收入额的合计超过了最大范围，请检查！");
        EXPECT_TRUE(package.empty());
    }
}

// Follows a single record object through its whole life. The manager moves that object on to the
// next declaration at each step, so info stands for the latest one, while the table keeps the
// earlier ones beside it.
TEST_F(FLSDFlowTest, AMonthGoesFromDeclaredThroughPaymentAndInvalidationToAnAmendmentRevoked) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    std::int32_t code = 0;
    // After an accepted feedback the error object carries code 2 and, in place of a message, the
    // path of the file that holds the text.
    const std::string file = errorText(&code);
    EXPECT_EQ(code, 2) << "the feedback's message waits in a file";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(flowStatus(info.get()), "申报成功,待缴款");
    const auto sent =
        nlohmann::json::parse(TestNet::get().stateText("decl." + flowText(info.get(), &IQWT_DeclareInfo::GetYBLSH)));
    EXPECT_EQ(sent.value("ywlxDm", ""), "A061005018");
    EXPECT_EQ(sent.value("ybtse", ""), "986.90") << "the stand-in summed the rows' tax";
    EXPECT_EQ(info->GetYBTSE(), *Currency::parse("986.9")) << "the return's totals are the record's";

    // The tax is still unpaid at this point, so the query itself succeeds while the payment flag
    // stays 0 and the text asks for payment.
    ASSERT_EQ(manager_->GetTaxPaymentResult(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetKKFKBZ(), 0);
    EXPECT_EQ(flowText(info.get(), &IQWT_DeclareInfo::GetKKFKXX), "缴款状态更新成功，请及时缴纳税款。");

    // Invalidated: the declared row stays, the month's next record is a fresh, unsent one.
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    EXPECT_NE(errorText().find("作废反馈信息：作废成功"), std::string::npos) << errorText();
    // The object now stands for declaration 2 of the month, not yet sent; declaration 1 is found
    // only in the table from here on.
    EXPECT_EQ(info->GetSBCS(), 2);
    EXPECT_EQ(info->GetSBBZ(), 0);
    EXPECT_TRUE(std::regex_search(flowText(info.get(), &IQWT_DeclareInfo::GetWYSBH), std::regex("_0_02$")));
    auto stored = rows("SELECT SBCS, SBBZ, SBFKBZ, ZFBZ FROM QWT_FLSD_SBZB WHERE SDYF = '201910' ORDER BY SBCS");
    ASSERT_EQ(stored.size(), 2u);
    // Ordered by SBCS, the first row is the invalidated declaration, still marked sent and
    // accepted, and the second is its fresh successor.
    EXPECT_EQ(stored[0]["SBBZ"] + "/" + stored[0]["SBFKBZ"], "2/3");
    EXPECT_EQ(stored[1]["SBBZ"] + "/" + stored[1]["ZFBZ"], "0/-2");

    // Declared again, then amended: the month's rows are backed up with the amendment's record,
    // and revoking brings them back exactly.
    declareAndAccept(info.get());
    // Taken before the amendment starts, because the amending record gets a new identity and has
    // to point back to this serial.
    const std::string serial = flowText(info.get(), &IQWT_DeclareInfo::GetSBLSH);
    // Every column, in a fixed order, so the comparisons below cover the complete rows and do not
    // depend on storage order.
    const auto before = rows("SELECT * FROM QWT_FLSD_MXB WHERE SDYF = '201910' ORDER BY WYID");
    ASSERT_EQ(manager_->StartAmend(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBLX(), 1);
    EXPECT_EQ(info->GetSBCS(), 3);
    EXPECT_EQ(flowText(info.get(), &IQWT_DeclareInfo::GetYSBLSH), serial);
    EXPECT_EQ(rows("SELECT * FROM QWT_FLSD_MXBBG WHERE SDYF = '201910' ORDER BY WYID"), before);
    // A change to every row, a deletion and an insertion together: revoking has to undo each kind,
    // so writing old values back over the surviving rows would not be enough.
    exec("UPDATE QWT_FLSD_MXB SET SRE = 1, BZ = 'changed' WHERE SDYF = '201910'");
    exec("DELETE FROM QWT_FLSD_MXB WHERE WYID = 'W4'");
    exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, SL) VALUES ('W5', 12, 'FLSD-P1', '201910', "
         "'1001', 9, 20)");
    ASSERT_EQ(manager_->RevokeAmend(info.get(), nullptr), 0) << errorText();
    // The object steps back to declaration 2; the amendment's own record and the backup rows are
    // both removed, which leaves room for another amendment to start.
    EXPECT_EQ(info->GetSBCS(), 2);
    EXPECT_EQ(info->GetSBLX(), 0);
    EXPECT_EQ(rows("SELECT * FROM QWT_FLSD_MXB WHERE SDYF = '201910' ORDER BY WYID"), before);
    EXPECT_EQ(rows("SELECT * FROM QWT_FLSD_MXBBG").size(), 0u);
    EXPECT_EQ(rows("SELECT * FROM QWT_FLSD_SBZB WHERE SDYF = '201910' AND SBCS = 3").size(), 0u);

    // The amendment declared: its acceptance fetches the payment state at once.
    ASSERT_EQ(manager_->StartAmend(info.get(), nullptr), 0) << errorText();
    declareAndAccept(info.get());
    EXPECT_EQ(flowText(info.get(), &IQWT_DeclareInfo::GetSBFKXX), "申报成功，请及时缴纳税款。");
}

// An amendment whose rows changed after the return was summed: the desk sums it again before it
// offers the send and refuses the send while it cannot; the amended return goes with its rows' tax.
TEST_F(FLSDFlowTest, AnAmendedReturnIsSummedAgainBeforeItsSendAndRefusedWhileItCannotBe) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    // The payment state is fetched before the amendment is started, as in the walk above.
    ASSERT_EQ(manager_->GetTaxPaymentResult(info.get(), nullptr), 0) << errorText();
    ASSERT_EQ(manager_->StartAmend(info.get(), nullptr), 0) << errorText();
    // A row's tax raised as an edit saves it, the return's totals not yet following it.
    exec("UPDATE QWT_FLSD_MXB SET YNSE = YNSE + 100, YINGKJSE = YINGKJSE + 100, YBTSE = YBTSE + 100 "
         "WHERE SDYF = '201910' AND WYID = 'W2'");
    // While the return cannot be stored again it cannot be summed: the desk refuses the send.
    Desk refused;
    {
        // Saves to the declaration table are refused only inside this block. The desk is kept
        // outside it, so its findings can be examined once writing works again.
        testsupport::RefusedWrites refusing("QWT_FLSD_SBZB");
        refused = impl_->GetDesk({});
    }
    EXPECT_EQ(testsupport::StaleFindingText(refused), kDeskStaleTotalsText);
    EXPECT_FALSE(refused.MaySend());

    // A second desk is prepared with nothing else changed, which shows that the refusal came from
    // the failed save and is not remembered.
    Desk fresh = impl_->GetDesk({});
    EXPECT_EQ(testsupport::StaleFindingText(fresh), "");
    // The record is fetched again because the desk stored the new totals; 986.9 + 100 = 1086.9.
    auto amended = monthRecord();
    ASSERT_TRUE(IsAmendment(amended.get()));
    EXPECT_EQ(amended->GetYBTSE(), *Currency::parse("1086.9"));
    declareAndAccept(amended.get());
    const auto sent =
        nlohmann::json::parse(TestNet::get().stateText("decl." + flowText(amended.get(), &IQWT_DeclareInfo::GetYBLSH)));
    EXPECT_EQ(sent.value("ybtse", ""), "1086.90");
}

// Separates two failures that look alike to the caller, since Declare returns -1 for both. A
// refusal is a verdict, so the month opens again; a lost answer leaves the verdict unknown, so the
// month stays locked until a feedback settles it.
TEST_F(FLSDFlowTest, ARefusedReturnUnlocksTheMonthALostAnswerKeepsItLocked) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "申报表数据有误"));
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_NE(errorText().find("申报表数据有误"), std::string::npos) << errorText();
    auto stored = rows("SELECT SBBZ, SBFKBZ, SBSJ FROM QWT_FLSD_SBZB WHERE SDYF = '201910'");
    ASSERT_EQ(stored.size(), 1u);
    // SBBZ is back at 1 and no send time is kept, so the same record can be sent once more below.
    EXPECT_EQ(stored[0]["SBBZ"] + "/" + stored[0]["SBFKBZ"], "1/0");
    EXPECT_EQ(info->GetSBSJ(), MinDateTime);

    // The refusal is lifted first; otherwise the second send could fail for the old reason and not
    // for the lost answer.
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", ""));
    ASSERT_TRUE(TestNet::get().putState("nd002.netfail", "1"));
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    stored = rows("SELECT SBBZ, SBFKBZ FROM QWT_FLSD_SBZB WHERE SDYF = '201910'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBBZ"] + "/" + stored[0]["SBFKBZ"], "2/5") << "no verdict: the feedback settles it";
    ASSERT_TRUE(TestNet::get().putState("nd002.netfail", "0"));
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBFKBZ(), 3) << "the stand-in kept the return whose answer was lost";
}

TEST_F(FLSDFlowTest, AFeedbackWhoseAcceptanceCannotBeSavedIsNoSuccess) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
    // With no waiting polls the very first feedback already brings the acceptance, the state that
    // the trigger below rejects.
    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    // Only an insert with SBFKBZ 3 is aborted, so the test relies on the feedback storing its
    // record through an insert. The earlier save of the sent state has already gone through.
    exec("CREATE TRIGGER FLSD_FAIL_ACCEPTED BEFORE INSERT ON QWT_FLSD_SBZB WHEN NEW.SBFKBZ = 3 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(manager_->FeedBack(info.get(), nullptr), -1);
    EXPECT_NE(errorText().find("disk full"), std::string::npos) << errorText();
    // Had the object moved to 3 while the table still held 5, the screen and the database would
    // disagree; at 5 the feedback can simply be fetched again.
    EXPECT_EQ(info->GetSBFKBZ(), 5) << "the record keeps the state that was saved";
}

TEST_F(FLSDFlowTest, EarlyMonthsRefusedActionsAndUnreportedPayeesStopBeforeAnythingChanges) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    // Only the object is changed, not the stored row, and the month is put back before the other
    // refusals are tried.
    info->SetSDYF("201908");
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "系统当前不支持2019年8月及之前属期的申报表操作。");
    info->SetSDYF(kFlowMonth);

    // The record has never been sent, so there is neither a verdict to fetch nor a declaration to
    // invalidate.
    EXPECT_EQ(manager_->FeedBack(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前申报记录不能执行获取反馈操作。");
    EXPECT_EQ(manager_->InvalidDeclare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前申报记录不可执行作废操作。");

    // The payee in the loaded register has its file number, but this stored row has an empty one,
    // and that is enough to stop the send.
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, ZRRDZDAH) VALUES (12, 'FLSD-P1', '张三', '201', "
         "'110101199001010011', '')");
    // clean() does not empty this table, so the row is removed by a destructor, which runs even
    // when an assertion below leaves the test early.
    struct Cleanup {
        ~Cleanup() { exec("DELETE FROM QWT_NSRJCXXZB WHERE NSRID = 'FLSD-P1'"); }
    } cleanup;
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。");
    auto stored = rows("SELECT SBBZ FROM QWT_FLSD_SBZB WHERE SDYF = '201910'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBBZ"], "1") << "not locked";
}

// The send's own gates (support/lostwalk.h), whichever view asks.
TEST_F(FLSDFlowTest, TheSendStopsOutsideTheDeclarationPeriodAndWithAPayeeNotReported) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ComPtr<INsrItem> p;
    // fillMonth adds FLSD-P1 first, so this is a payee who has a row in the month being sent; it
    // is handed to the walk for the gate on unreported payees.
    loaded_->GetNsrItemByNSRID(added_.front(), p);
    ASSERT_TRUE(p);
    testsupport::WalkSendGates(manager_.get(), info.get(), p.get(), kFlowMonth,
                               [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-send walk (support/lostwalk.h): the request dropped on the way.
TEST_F(FLSDFlowTest, ASendDroppedBeforeTheServersIsDeclaredAgainAfterTheFeedback) {
    // The walk fetches the month's record itself; here only the rows are prepared and the family's
    // own way of declaring and accepting is passed in.
    fillMonth();
    testsupport::WalkLostSend(manager_.get(), testsupport::LoopRelay::Loss::Drop,
                              [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-invalidation walk (support/lostwalk.h).
TEST_F(FLSDFlowTest, AnInvalidationLostOnTheWayIsSettledByTheNextFeedback) {
    fillMonth();
    testsupport::WalkLostInvalidation(manager_.get(), "QWT_FLSD_SBZB", [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' invalidation walk (support/invalidwalk.h) over the classified-income return.
TEST_F(FLSDFlowTest, AnInvalidatedMonthIsAFreshReturnAndAPaidOneIsRefused) {
    fillMonth();
    testsupport::WalkInvalidation(manager_.get(), kFlowMonth, [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The payment side sees the return only through its family interface: it lists the declaration,
// receives a record object of its own and asks for the payment state on that one.
TEST_F(FLSDFlowTest, ThePaymentCoreReadsAndSettlesTheFamilysDeclarations) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    ComPtr<IPayDeclareFamily> family = NewFLSDPayFamily();
    ComPtr<IQWT_DeclareInfos> list;
    ASSERT_EQ(family->LoadDataList(0, list), 0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IQWT_DeclareInfo> found;
    list->GetItem(0, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(flowText(found.get(), &IQWT_DeclareInfo::GetBBLB), "SB0702");
    ASSERT_TRUE(TestNet::get().putState("nm002.paid." + flowText(found.get(), &IQWT_DeclareInfo::GetSBXH), "1"));
    ASSERT_EQ(family->GetTaxPaymentResult(found.get(), nullptr), 0);
    EXPECT_EQ(flowStatus(found.get()), "申报成功,缴款成功");
}


// 5,000 rows of a person declared one by one fill rows 9 to 5008 of copy 0 with their totals in
// row 8; two collective rows of one item, rate and ratio make one group row, which goes to row 9
// of copy 1 with that copy's own header and totals; the donation sheet starts in copy 0.
TEST_F(FLSDFlowTest, TheHallPackageSplitsAt5000RowsAndGroupsTheCollectiveRows) {
    QWT_RELEASE_PASS_ONLY("5,002 rows through the hall writer");
    payee("FLSD-P1", "王五", "110101199001010011");
    payee("FLSD-P2", "李&四", "110101199002020022");
    // The recursive query makes 5000 equal rows, exactly as many as one copy of the form takes, so
    // the group row is the one that opens the second copy.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE) "
         "SELECT 'N' || i, 12, 'FLSD-P1', '201910', '1001', 100, 100, 20, 20, 20, 0, 20 FROM n");
    exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, YBTSE, "
         "JJBL, BZ) VALUES ('G1', 12, '50_HZSB0000000000', '201910', '0701', 500, 250, 20, 50, 50, 0, 50, 50, '甲'), "
         "('G2', 12, '50_HZSB0000000000', '201910', '0701', 300, 150, 20, 30, 30, 0, 30, 50, '乙')");
    donations();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    const fs::path dir = fs::path(TestEnv::get().programFolder()) / "flsd_hall";
    fs::create_directories(dir);
    const fs::path target = dir / "package.zip";
    TQWT_FLSD_ExportHallExcel package;
    ASSERT_EQ(package.ExportExcel(info.get(), target.string(), "", nullptr), 0) << [&] {
        std::string t;
        package.GetErrorInfo()->GetErrorMsg(t);
        return t;
    }();
    const std::string python = testsupport::PythonWith("openpyxl");
    ASSERT_FALSE(python.empty()) << "python3 with openpyxl is needed to read the package";
    // Rows and columns as the sheet numbers them from 0.
    const std::string out = testsupport::RunPythonScript(python, dir, R"(
import sys, io, zipfile, openpyxl
z = zipfile.ZipFile(sys.argv[1])
print(' '.join(sorted(n.split('/')[-1] for n in z.namelist())))
text = lambda c: '' if c is None else ('%.15g' % c if isinstance(c, float) else str(c))
def sheet(name, title):
    full = [n for n in z.namelist() if n.endswith(name)][0]
    ws = openpyxl.load_workbook(io.BytesIO(z.read(full)), read_only=True)[title]
    ws.reset_dimensions()
    rows = {}
    for i, r in enumerate(ws.iter_rows(values_only=True)):
        if i in (2, 3, 8, 9, 10, 5008, 5009):
            rows[i] = [text(c) for c in r]
    return lambda r, c: rows[r][c] if c < len(rows.get(r, [])) else ''
form = '扣缴个人所得税申报表（适用于分类所得代扣代缴）'
cell = sheet('flsddkdjbgb_template.xlsx', form)
print(cell(2, 3), cell(2, 7), cell(2, 11), cell(2, 15))
print(cell(8, 7), cell(8, 17), cell(8, 23))
print('|'.join(cell(9, c) for c in (1, 2, 3, 4, 5, 6, 7, 18, 24)))
print(cell(5008, 2), '[' + cell(5009, 2) + ']')
cell = sheet('flsddkdjbgb_template1.xlsx', form)
print(cell(2, 3), cell(2, 7))
print(cell(8, 7), cell(8, 17), cell(8, 23))
print('|'.join(cell(9, c) for c in (1, 2, 6, 7, 16, 17, 18, 24)))
print('[' + cell(10, 6) + ']')
gifts = sheet('flsddkdjbgb_template.xlsx', '捐赠扣除明细')
print('|'.join(gifts(3, c) for c in (1, 5, 9, 11, 12, 13)))
)", "'" + target.string() + "'");
    // Copy 0 totals 5000 x 100 = 500000 of income and 5000 x 20 = 100000 of tax. In copy 1 the two
    // collective rows merge to 500 + 300 = 800, 250 + 150 = 400 and 50 + 30 = 80, with their
    // remarks joined by a semicolon. The empty brackets show that nothing follows the last row of
    // either copy.
    EXPECT_EQ(out,
              "flsddkdjbgb_template.xlsx flsddkdjbgb_template1.xlsx\n"
              "KJ0012 测试&<分类>有限公司 2019-10-01 2019-10-31\n"
              "500000 500000 100000\n"
              "是|王五|201|居民身份证|110101199001010011|156|中华人民共和国|省级、部级、军级奖金|100|0.20(省级、部级、军级奖金)|\n"
              "王五 []\n"
              "KJ0012 测试&<分类>有限公司\n"
              "800 400 80\n"
              "汇总申报||上市公司股息红利所得(沪市、深市、创业板)|800|0.5|400|0.20(上市公司股息红利所得(沪市、深市、创业板))|甲;乙\n"
              "[]\n"
              "李&四|省级、部级、军级奖金|PZ001|300.00|0.3|300.00\n")
        << out;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(FLSDFlowTest, AMissingHallTemplateFailsTheExportAndPacksNothing) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    std::string sub;
    GetGlobalSubAppInfo()->GetPath(sub);
    const fs::path templ = fs::path(sub) / kFLSDHallTemplate;
    const fs::path aside = templ.string() + ".aside";
    // The template is moved, not deleted, so the real file can be returned once the export has
    // failed.
    fs::rename(templ, aside);
    // Moves the template back when the test ends, also after a failed assertion; the other exports
    // use the same file and would fail without it.
    struct Restore {
        fs::path from, to;
        ~Restore() { fs::rename(from, to); }
    } restore{aside, templ};
    const fs::path target = fs::path(TestEnv::get().programFolder()) / "flsd_hall_missing.zip";
    TQWT_FLSD_ExportHallExcel package;
    EXPECT_EQ(package.ExportExcel(info.get(), target.string(), "", nullptr), -1);
    std::string text;
    package.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_EQ(text, "[" + templ.string() + "]模板文件没有找到。");
    // The template is missing before any content exists, so not even an empty package may be left
    // at the target.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FLSDFlowTest, TheStandardFormOfTenRowsInsertsFourAndPutsItsTotalsInRow18) {
    fillMonth();
    for (int i = 0; i < 6; ++i)
        exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YINGKJSE, YKJSE, "
             "YBTSE, QTHJ) VALUES ('S" + std::to_string(i) + "', 12, 'FLSD-P1', '201910', '1001', 100, 100, 20, 20, 20, "
             "0, 20, 5)");
    // A row of another collective payee; it becomes number 10, the last of the form, and its ratio
    // shows as 100% although none is stored.
    exec("INSERT INTO QWT_FLSD_MXB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, SL) "
         "VALUES ('V1', 12, '50_NCXYS0000000000', '201910', '1001', 1, 20)");
    // With W3 gone there are W1, W2, W4, the six S rows and V1: ten rows. They take rows 8 to 17,
    // counted from 0, which puts the totals in row 18.
    exec("DELETE FROM QWT_FLSD_MXB WHERE WYID = 'W3'");
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ComPtr<IQWT_ExportMgr> exporter = NewFLSDExportMgr();
    const std::string target = TestEnv::get().programFolder() + "flsd_standard_form.xlsx";
    TQWT_FLSD_ExportStandardExcel form;
    ASSERT_EQ(form.ExportExcel(info.get(), target, nullptr), 0)
        << [&] { std::string t; form.GetErrorInfo()->GetErrorMsg(t); return t; }();
    const std::string python = testsupport::PythonWith("openpyxl");
    ASSERT_FALSE(python.empty()) << "python3 with openpyxl is needed to read the form";
    // openpyxl counts rows and columns from 1, so v adds one to each and the numbers used here
    // stay zero-based like those in the test's name. The heading cell holds two texts kept apart
    // by 318 spaces; the split fails if that padding changes.
    const std::string out = testsupport::RunPythonScript(python, fs::path(target).parent_path(), R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['个人所得税扣缴申报表']
def v(r, c):
    x = ws.cell(row=r + 1, column=c + 1).value
    return '' if x is None else ('%.15g' % x if isinstance(x, float) else str(x))
code, unit = v(3, 0).replace('_x000D_', '\r').split(' ' * 318)
print(code, repr(unit))
for r in (8, 9, 10, 17):
    print('|'.join(v(r, c) for c in (0, 1, 2, 3, 5, 6, 7, 20, 21, 30, 33, 39)))
print('|'.join(v(18, c) for c in (7, 20, 21, 30, 33, 38, 39)))
)", "'" + target + "'");
    // The last line is the totals row: income 2000 + 3000 + 500 + 6 x 100 + 1 = 6101, the six
    // amounts of 5 make 30, and tax 200 + 440 + 100 + 6 x 20 = 860. Columns that cannot be summed,
    // such as the ratio and the rate, show a dash. The two collective rows differ: one is labelled
    // as a summary declaration, the other has a blank name.
    EXPECT_EQ(out,
              "扣缴义务人纳税人识别号（统一社会信用代码）：KJ0012 '\\r\\n金额单位：人民币元（列至角分）'\n"
              "1|张𠮷|居民身份证|110101199001010011|否|上市公司股息红利所得(沪市、深市、创业板)|2000|0|-|50%|0.2|分红<十月>\n"
              "2|李&四|居民身份证|110101199002020022|否|财产租赁所得|3000|0|-|100%|0.2|\n"
              "3|汇总申报|||否|上市公司股息红利所得(沪市、深市、创业板)|500|0|-|0%|0.2|\n"
              "10||||否|省级、部级、军级奖金|1|0|-|100%|0.2|\n"
              "6101|30|0|-|-|860|-\n")
        << out;
    std::error_code ec;
    fs::remove(target, ec);
}

// The desk takes the invitations its preparation asked the message centre for.
TEST_F(FLSDFlowTest, TheDeskTakesTheInvitationsItsPreparationAskedFor) {
    fillMonth();
    qwt::test::CheckDeskInvitations(static_cast<IQWT_DeclareDesk*>(impl_.get()), kFlowMonth);
}

}  // namespace flsd_flow_cases
}  // namespace qwt::classinc::test
