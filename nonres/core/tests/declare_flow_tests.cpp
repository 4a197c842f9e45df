// The non-resident return against the tax-server stand-in: the documents of a fixture month as
// committed (escaped texts, the rate and number forms, the package's name), read again by a
// second XML parser; the whole way from declaring through feedback, payment state and
// invalidation to an amendment backed up and revoked; a refusal that leaves the month editable;
// and the answers this family reads more strictly than the withholding family.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kernel/bo/declare/answers.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/tests/support/desk_invitations.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/passes.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"
#include "nonres/core/declare/exportmgr.h"
#include "nonres/core/declare/hallpackage.h"
#include "nonres/core/access.h"
#include "nonres/core/declare/payfamily.h"
#include "nonres/core/declare/reportgen.h"
#include "nonres/core/declare/standardform.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/schedules/gqzr.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/tests/support/nrcategory.h"
#include "nonres/core/tests/support/nrenv.h"
#include "platform/hostsvc/schedule/testing/donations.h"
#include "testing/support/checks.h"
#include "testing/support/invalidwalk.h"
#include "testing/support/lostwalk.h"
#include "testing/support/net.h"
#include "testing/support/python.h"

#ifndef QWT_NONRES_TEST_DATA
#define QWT_NONRES_TEST_DATA "nonres/core/tests/data"
#endif

namespace qwt::nonres::test {
namespace fjm_flow_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using testsupport::exec;
using testsupport::TestNet;

constexpr const char* kFlowMonth = "201910";

// The start of the scripts that read a sheet of 5,000 rows and more with a second XML parser
// (openpyxl takes seconds over such a sheet, and these cases must stay short). sheet_rows(data,
// sheet, keep) answers {(row, column): text} from 0 of the rows keep(row) takes (numbers as
// '%.15g' makes them), and the rows that hold any value.
constexpr const char* kSheetCellsScript = R"(
import sys, io, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id'
def column_index(ref):
    n = 0
    for ch in ref:
        if not 'A' <= ch <= 'Z':
            break
        n = n * 26 + ord(ch) - 64
    return n - 1
def sheet_rows(data, sheet, keep):
    book = zipfile.ZipFile(io.BytesIO(data))
    rid = next(s.get(R) for s in ET.fromstring(book.read('xl/workbook.xml')).iter(M + 'sheet') if s.get('name') == sheet)
    target = next(x.get('Target') for x in ET.fromstring(book.read('xl/_rels/workbook.xml.rels')) if x.get('Id') == rid)
    shared = [''.join(t.text or '' for t in si.iter(M + 't'))
              for si in ET.fromstring(book.read('xl/sharedStrings.xml')).iter(M + 'si')]
    found, filled = {}, set()
    for r in ET.fromstring(book.read('xl/' + target.split('xl/')[-1])).iter(M + 'row'):
        row = int(r.get('r')) - 1
        if not keep(row):
            if r.find(M + 'c/' + M + 'v') is not None or r.find(M + 'c/' + M + 'is') is not None:
                filled.add(row)
            continue
        for c in r.iter(M + 'c'):
            v, inline = c.find(M + 'v'), c.find(M + 'is')
            if c.get('t') == 's' and v is not None:
                text = shared[int(v.text)]
            elif inline is not None:
                text = ''.join(t.text or '' for t in inline.iter(M + 't'))
            elif v is not None:
                text = v.text if c.get('t') == 'str' else '%.15g' % float(v.text)
            else:
                continue
            found[(row, column_index(c.get('r')))] = text
            filled.add(row)
    return found, filled
)";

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

// The exemption/treaty and equity schedules the return reads, made afresh for the running case and
// registered for it alone: a manager kept from an earlier case would hand out the rows it loaded
// then.
void useScheduleManagers() {
    const auto jmxx = makeCom<TQWT_FJM_JMXXManager>();
    const auto gqzr = makeCom<TFJM_GQZRFB_Manager>();
    RegisterForTheCase(FJMJMXXManagerIID, static_cast<IQWT_FJM_JMXXManager*>(jmxx.get()));
    RegisterForTheCase(FJMGQZRFBManagerIID, static_cast<IFJM_GQZRFB_Manager*>(gqzr.get()));
}

class FJMFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(RegisterFakeItemManagers());
        UseFakeCategories();
        useScheduleManagers();
        ASSERT_TRUE(TestNet::get().cloud()) << "the cloud channel is pointed at the stand-in when it is initialised";
        db_ = TestEnv::get().db();
        EnsureFJMDeclareSchema(db_.get());
        NonresDatabase();
        EnsureSchedSchema(db_.get());
        clean();
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        ASSERT_TRUE(agent);
        agent->SetKJYWRMC("测试&<非居民>有限公司");
        agent->SetFRDB("赵法人");
        agent->SetBSRXM("");
        agent->SetBMMC("");
        agent->SetFBMSBSFQY(false);
        agent->SetZGSWSKFJ_DM("11101000000");
        agent->SetZGSWSKFJ_MC("某某税务所");
        agent->SetJDXZDM("110101001");
        auto payees = TestEnv::get().payees();
        ASSERT_TRUE(payees);
        if (!payees->IsInitialized()) payees->Init("", 0);
        payees->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        impl_ = makeCom<TFJMDeclareManager>();
        manager_ = ComPtr<IFJMDeclareManager>(static_cast<IFJMDeclareManager*>(impl_.get()));
        manager_->Init();
        manager_->SetSDYF(kFlowMonth);
    }
    void TearDown() override {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const int at = loaded_ ? loaded_->IndexOfNSRID(*it) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
        if (TestEnv::get().ok()) clean();
    }
    void clean() {
        for (const char* t : {"QWT_FJM_SBZB", "QWT_FJM_SBCB", "QWT_FJM_SBCBBG", "QWT_FJM_LDSDB", "QWT_FJM_FLDSDB",
                              "QWT_FJM_LDSDBBG", "QWT_FJM_FLDSDBBG", "QWT_FJM_SSXDSXB", "QWT_FJM_JMMXB"})
            exec(std::string("DELETE FROM ") + t);
    }
    void payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm, const std::string& gj) {
        ComPtr<INsrItem> p = NewPayee(nsrid, xm, "", "201", zzhm);
        p->SetGJ(gj);
        p->SetZRRDJXH("DJ" + nsrid);
        p->SetZRRDZDAH("DA" + nsrid);
        p->SetSBZT(2);  // reported to the servers
        const int at = loaded_->IndexOfNSRID(nsrid);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(nsrid);
    }
    // Two payees with a wage, a labour and a royalty record and one dividend record with a treaty
    // rate; one remark holds what XML must escape.
    void fillMonth() {
        payee("FJM-P1", "约翰·史密斯", "E10000001", "840");
        payee("FJM-P2", "山田&太郎", "TK2000002", "392");
        exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, JCFY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE, BZ) "
             "VALUES (12, 'FJM-P1', '201910', '0102', 30000, 5000, 25000, 20, 1410, 3590, 0, 3590, '月薪<十月>')");
        exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, FY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE) "
             "VALUES (12, 'FJM-P2', '201910', '0400', 10000, 2000, 8000, 10, 210, 590, 0, 590)");
        exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, FY, YNSSDE, SL, SSKCS, YNSE, XDJM, YKJSE, "
             "YBTSE, XDSL) VALUES (12, 'FJM-P2', '201910', '0600', 5000, 1000, 4000, 10, 210, 190, 40, 0, 150, 10)");
        exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YKJSE, YBTSE, JJBL, "
             "XDSL) VALUES ('W1', 12, 'FJM-P1', '201910', '0701', 2000, 1000, 20, 200, 0, 200, 50, -1)");
        // The royalty's treaty details, filled in by the agent: the article gives its code.
        exec("INSERT INTO QWT_FJM_SSXDSXB (KJYWRID, NSRID, SDYF, SDXM, FLDBID, XDNRDM, SSXDDM, SSXDTK, ZCBH, SM) "
             "VALUES (12, 'FJM-P2', '201910', '0600', '', '12', 'JP', '第十二条', '第四条', '说明&备注')");
    }
    ComPtr<IQWT_DeclareInfo> monthRecord() {
        ComPtr<IQWT_DeclareInfo> info;
        manager_->GetDeclareInfo(info);
        EXPECT_TRUE(info) << errorText();
        return info;
    }
    std::string errorText(std::int32_t* code = nullptr) const {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        if (code) *code = e ? e->GetErrorCode() : 0;
        return text;
    }
    std::vector<testsupport::TextRow> rows(const std::string& sql) const { return QueryRows(db_.get(), sql); }
    static std::string agentNumber() {
        std::string number;
        GetGlobalKjywrInfo()->GetKJYWRBM(number);
        return number;
    }
    std::string tempFolder() const {
        std::string folder;
        GetGlobalSubAppInfo()->GetTempPath(folder);
        return folder;
    }
    // Sends the record and polls until the stand-in has accepted it.
    void declareAndAccept(IQWT_DeclareInfo* info) {
        ASSERT_EQ(manager_->Declare(info, nullptr), 0) << errorText();
        ASSERT_EQ(manager_->FeedBack(info, nullptr), 0) << errorText();
        EXPECT_EQ(info->GetSBFKBZ(), 5) << "the first poll is still being processed";
        ASSERT_EQ(manager_->FeedBack(info, nullptr), 0) << errorText();
        ASSERT_EQ(info->GetSBFKBZ(), 3) << flowText(info, &IQWT_DeclareInfo::GetSBFKXX);
    }

    ComPtr<IDBMechanism> db_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    ComPtr<TFJMDeclareManager> impl_;
    ComPtr<IFJMDeclareManager> manager_;
};

TEST_F(FJMFlowTest, TheReturnOfAFixtureMonthIsTheCommittedDocumentAndASecondParserReadsIt) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    TFJMReportFileGenerator generator;
    std::string package;
    ASSERT_TRUE(generator.GenerateReportFile(info.get(), package, nullptr))
        << [&] { std::string t; generator.GetErrorInfo()->GetErrorMsg(t); return t; }();
    EXPECT_TRUE(std::regex_match(fs::path(package).filename().string(), std::regex(R"(\d{17}_FJM\.zip)"))) << package;
    // The royalty's treaty reduction makes a treaty line; no other schedule has rows.
    std::vector<std::string> packed;
    for (const auto& f : generator.PackageFiles()) packed.push_back(fs::path(f).filename().string());
    EXPECT_EQ(packed, (std::vector<std::string>{"TaxMLBd_A061005020.xml", "TaxMLBd_A061001055.xml"}));

    const std::string path = tempFolder() + kFJMReturnFile;
    // The three dates of the day the return is made are the only part that moves.
    const std::string day = dateToStr(today());
    for (const char* file : {"TaxMLBd_A061005020.xml", "TaxMLBd_A061001055.xml"}) {
        std::string text = qwt::test::readFile(tempFolder() + file);
        for (auto at = text.find(day); at != std::string::npos; at = text.find(day, at))
            text.replace(at, day.size(), "TODAY");
        EXPECT_EQ(text, qwt::test::readFile(fs::path(QWT_NONRES_TEST_DATA) / (std::string("201910_") + file))) << file;
    }

    const std::string python = testsupport::PythonWith("xml.etree.ElementTree");
    ASSERT_FALSE(python.empty()) << "python3 is needed to read the return again";
    const std::string out = testsupport::RunPythonScript(python, fs::path(path).parent_path(), R"(
import sys, xml.etree.ElementTree as ET
ns = {'t': 'http://www.chinatax.gov.cn/dataspec/'}
root = ET.parse(sys.argv[1]).getroot()
rows = root.findall('.//t:fjmdkdjbgbMx', ns)
print(len(rows))
print(root.find('.//t:kjywrmc', ns).text)
for r in rows:
    print('|'.join((r.find('t:' + n, ns).text or '') for n in ('xh', 'nsrxm', 'sdxmdm', 'sl1', 'xdsl', 'jjbl', 'bz', 'fy')))
print(root.find('.//t:hjYbtse', ns).text)
treaty = ET.parse(sys.argv[2]).getroot()
print(treaty.find('.//t:fjmnszcyj', ns).text, treaty.find('.//t:qsm', ns).text)
)", "'" + path + "' '" + tempFolder() + "TaxMLBd_A061001055.xml'");
    EXPECT_EQ(out,
              "4\n测试&<非居民>有限公司\n"
              "1|约翰·史密斯|0102|0.2|||月薪<十月>|\n"
              "2|山田&太郎|0401|0.1||||2000.00\n"
              "3|山田&太郎|0600|0.1|0.1|||1000.00\n"
              "4|约翰·史密斯|0701|0.2||0.5||\n"
              "4530.00\n"
              "3 说明&备注\n");
}

TEST(FJMTreatyArticle, EachArticleTextHasItsCode) {
    const std::pair<const char*, const char*> cases[] = {{"第二条", "0"},        {"第三条第（一）项", "1"},
                                                         {"第三条第（二）项", "2"}, {"第四条", "3"},
                                                         {"其他", "9"},          {"第五条", ""},
                                                         {"第三条第(一)项", ""}};
    for (const auto& [text, code] : cases) EXPECT_EQ(TFJMReportFileGenerator::TreatyArticleCode(text), code) << text;
}

TEST_F(FJMFlowTest, ATextTheReturnCannotHoldIsRefusedNamingItsRowAcrossBothIncomeTables) {
    struct Case {
        const char* sql;
        int row;
    };
    // The labour table's rows come first; the other income's rows go on counting after them.
    const Case cases[] = {
        {"UPDATE QWT_FJM_LDSDB SET BZ = 'a' || char(1) WHERE SDXM = '0400'", 2},
        {"UPDATE QWT_FJM_FLDSDB SET BZ = char(27) || 'b'", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        for (const char* t : {"QWT_FJM_LDSDB", "QWT_FJM_FLDSDB", "QWT_FJM_SSXDSXB"}) exec(std::string("DELETE FROM ") + t);
        fillMonth();
        exec(c.sql);
        auto info = monthRecord();
        ASSERT_TRUE(info);
        TFJMReportFileGenerator generator;
        std::string package;
        EXPECT_FALSE(generator.GenerateReportFile(info.get(), package, nullptr));
        std::string text;
        generator.GetErrorInfo()->GetErrorMsg(text);
        EXPECT_EQ(text, Format(kTaxmlUnwritableRowText, kFJMDetailListCaption, c.row));
        EXPECT_EQ(package, "");
    }
}

// The return's running totals: the fixture month's income is 47,000.00; a wage raised to make the
// total the largest money holds is written, one more refuses the return naming the total.
TEST_F(FJMFlowTest, AReturnTotalPastTheRangeOfMoneyIsRefusedNamingTheTotal) {
    for (const auto& [wage, fits] : {std::pair{"922337203668477", true}, std::pair{"922337203668478", false}}) {
        SCOPED_TRACE(wage);
        for (const char* t : {"QWT_FJM_LDSDB", "QWT_FJM_FLDSDB", "QWT_FJM_SSXDSXB"}) exec(std::string("DELETE FROM ") + t);
        fillMonth();
        exec(std::string("UPDATE QWT_FJM_LDSDB SET SRE = ") + wage + " WHERE SDXM = '0102'");
        auto info = monthRecord();
        ASSERT_TRUE(info);
        TFJMReportFileGenerator generator;
        std::string package;
        const bool made = generator.GenerateReportFile(info.get(), package, nullptr);
        std::string text;
        generator.GetErrorInfo()->GetErrorMsg(text);
        ASSERT_EQ(made, fits) << text;
        if (fits) {
            EXPECT_NE(package, "");
            continue;
        }
        EXPECT_EQ(text, "金额合计超出范围：申报表的收入额的合计超过了最大范围，请检查！");
        EXPECT_EQ(package, "");
    }
}

TEST_F(FJMFlowTest, AMonthGoesFromDeclaredThroughPaymentAndInvalidationToAnAmendmentRevoked) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    std::int32_t code = 0;
    const std::string file = errorText(&code);
    EXPECT_EQ(code, 2) << "the feedback's message waits in a file";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(flowStatus(info.get()), "申报成功,待缴款");
    const auto sent = nlohmann::json::parse(TestNet::get().stateText("decl." + flowText(info.get(), &IQWT_DeclareInfo::GetYBLSH)));
    EXPECT_EQ(sent.value("ywlxDm", ""), "A061005020");
    EXPECT_EQ(sent.value("ybtse", ""), "4530.00") << "the stand-in summed the rows' tax";

    ASSERT_EQ(manager_->GetTaxPaymentResult(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetKKFKBZ(), 0);
    EXPECT_EQ(flowText(info.get(), &IQWT_DeclareInfo::GetKKFKXX), "缴款状态更新成功，请及时缴纳税款。");

    // Invalidated: the declared row stays, the month's next record is a fresh, unsent one.
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBCS(), 2);
    EXPECT_EQ(info->GetSBBZ(), 0);
    EXPECT_EQ(info->GetZFBZ(), -2);
    auto stored = rows("SELECT SBCS, SBBZ, SBFKBZ, ZFBZ FROM QWT_FJM_SBZB WHERE SDYF = '201910' ORDER BY SBCS");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["SBBZ"] + "/" + stored[0]["SBFKBZ"], "2/3");
    EXPECT_EQ(stored[1]["SBBZ"] + "/" + stored[1]["ZFBZ"], "0/-2");

    // The earlier record asked again: its own row takes the servers' refusal, no second record
    // of count 2 is made.
    auto older = NewFJMDeclareInfo();
    {
        ComPtr<IQWT_DeclareInfos> list;
        manager_->NewDeclareInfos(list);
        auto first = rows("SELECT SBLSH, SBXH, YBLSH, WYSBH FROM QWT_FJM_SBZB WHERE SDYF = '201910' AND SBCS = 1");
        ASSERT_EQ(first.size(), 1u);
        older->CopyFrom(info.get());
        older->SetSBCS(1);
        older->SetSBBZ(2);
        older->SetSBFKBZ(3);
        older->SetKKFKBZ(0);
        older->SetZFBZ(-2);
        older->SetSBLSH(first[0]["SBLSH"]);
        older->SetSBXH(first[0]["SBXH"]);
        older->SetYBLSH(first[0]["YBLSH"]);
        older->SetWYSBH(first[0]["WYSBH"]);
    }
    ASSERT_EQ(manager_->InvalidDeclare(older.get(), nullptr), 0) << errorText();
    EXPECT_NE(errorText().find("作废反馈信息：该申报已作废。"), std::string::npos) << errorText();
    stored = rows("SELECT SBCS, ZFBZ, SBFKXX FROM QWT_FJM_SBZB WHERE SDYF = '201910' ORDER BY SBCS");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["ZFBZ"], "0");
    EXPECT_EQ(stored[0]["SBFKXX"], "该申报已作废。");
    EXPECT_EQ(stored[1]["ZFBZ"], "-2") << "the month's current record is untouched";

    // The fresh record declared again, then amended: the month's rows are backed up in the same
    // transaction as the amendment's record, and revoking brings them back.
    declareAndAccept(info.get());
    ASSERT_EQ(manager_->StartAmend(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBLX(), 1);
    EXPECT_EQ(info->GetSBCS(), 3);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_LDSDBBG WHERE SDYF = '201910'").size(), 3u);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_FLDSDBBG WHERE SDYF = '201910'").size(), 1u);
    exec("UPDATE QWT_FJM_LDSDB SET SRE = 1 WHERE SDYF = '201910'");
    exec("DELETE FROM QWT_FJM_FLDSDB WHERE SDYF = '201910'");
    ASSERT_EQ(manager_->RevokeAmend(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBCS(), 2);
    EXPECT_EQ(info->GetSBLX(), 0);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_LDSDB WHERE SDYF = '201910' AND SRE = 1").size(), 0u);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_FLDSDB WHERE SDYF = '201910'").size(), 1u);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_LDSDBBG").size(), 0u);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_SBZB WHERE SDYF = '201910' AND SBCS = 3").size(), 0u);
}

// An amendment whose rows changed after the return was summed: the desk sums it again before it
// offers the send and refuses the send while it cannot; the amended return goes with its rows' tax.
TEST_F(FJMFlowTest, AnAmendedReturnIsSummedAgainBeforeItsSendAndRefusedWhileItCannotBe) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    ASSERT_EQ(manager_->StartAmend(info.get(), nullptr), 0) << errorText();
    // A row's tax raised as an edit saves it, the return's totals not yet following it.
    exec("UPDATE QWT_FJM_LDSDB SET YNSE = YNSE + 1000, YBTSE = YBTSE + 1000 WHERE SDYF = '201910' AND SDXM = '0102'");
    // While the return cannot be stored again it cannot be summed: the desk refuses the send.
    Desk refused;
    {
        testsupport::RefusedWrites refusing("QWT_FJM_SBZB");
        refused = impl_->GetDesk({});
    }
    EXPECT_EQ(testsupport::StaleFindingText(refused), kDeskStaleTotalsText);
    EXPECT_FALSE(refused.MaySend());

    Desk fresh = impl_->GetDesk({});
    EXPECT_EQ(testsupport::StaleFindingText(fresh), "");
    auto amended = monthRecord();
    ASSERT_TRUE(IsAmendment(amended.get()));
    EXPECT_EQ(amended->GetYBTSE(), money("5530.00"));
    EXPECT_EQ(fresh.root.ybtse, money("5530.00"));
    declareAndAccept(amended.get());
    const auto sent =
        nlohmann::json::parse(TestNet::get().stateText("decl." + flowText(amended.get(), &IQWT_DeclareInfo::GetYBLSH)));
    EXPECT_EQ(sent.value("ybtse", ""), "5530.00");
}

// The payees' registration check is the desk's own finding: the desk alone refuses the send at the
// click, and lets it go once every payee of the month has been reported.
TEST_F(FJMFlowTest, APayeeNeverReportedStopsTheSendOnTheDeskItself) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    const std::string text = "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。";
    auto said = [&](const Desk& desk) {
        for (const auto& f : desk.findings)
            if (f.text == text) return f.blocks;
        return false;
    };
    // A payee of the month registered but never reported: no archive number.
    exec("DELETE FROM QWT_NSRJCXXZB WHERE NSRID = 'FJM-P1'");
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, ZRRDZDAH) VALUES (12, 'FJM-P1', '约翰·史密斯', '201', "
         "'E10000001', '')");
    const Desk refused = impl_->GetDesk({});
    EXPECT_TRUE(said(refused));
    EXPECT_FALSE(refused.MaySend());
    EXPECT_NE(DeskRefusesSend(impl_.get(), {}, info.get()).value_or("").find(text), std::string::npos);
    exec("UPDATE QWT_NSRJCXXZB SET ZRRDZDAH = 'DAFJM-P1' WHERE NSRID = 'FJM-P1'");
    EXPECT_FALSE(said(impl_->GetDesk({})));
    EXPECT_EQ(DeskRefusesSend(impl_.get(), {}, info.get()).value_or("").find(text), std::string::npos);
    EXPECT_EQ(DeskRefusesSend(nullptr, {}, info.get()), std::optional<std::string>("获取申报台接口失败！"));
}

TEST_F(FJMFlowTest, ARefusedOrUnsentReturnLeavesTheMonthEditableALostAnswerKeepsItLocked) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "申报表数据有误"));
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_NE(errorText().find("申报表数据有误"), std::string::npos) << errorText();
    EXPECT_EQ(flowStatus(info.get()), "待申报");
    EXPECT_FALSE(impl_->IsDeclared());
    auto stored = rows("SELECT SBBZ, SBFKBZ FROM QWT_FJM_SBZB WHERE SDYF = '201910'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBBZ"] + "/" + stored[0]["SBFKBZ"], "1/0");

    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", ""));
    ASSERT_TRUE(TestNet::get().putState("nd002.netfail", "1"));
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_EQ(flowStatus(info.get()), "申报处理中") << "no verdict: the feedback settles it";
    ASSERT_TRUE(TestNet::get().putState("nd002.netfail", "0"));
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBFKBZ(), 3) << "the stand-in kept the return whose answer was lost";
}

TEST_F(FJMFlowTest, ThePaymentCoreReadsAndSettlesTheFamilysDeclarations) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    declareAndAccept(info.get());
    ComPtr<IPayDeclareFamily> family = NewFJMPayFamily();
    ComPtr<IQWT_DeclareInfos> list;
    ASSERT_EQ(family->LoadDataList(0, list), 0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IQWT_DeclareInfo> found;
    list->GetItem(0, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(flowText(found.get(), &IQWT_DeclareInfo::GetBBLB), "SB0703");
    EXPECT_EQ(flowText(found.get(), &IQWT_DeclareInfo::GetSBXH), flowText(info.get(), &IQWT_DeclareInfo::GetSBXH));
    ASSERT_TRUE(TestNet::get().putState("nm002.paid." + flowText(found.get(), &IQWT_DeclareInfo::GetSBXH), "1"));
    ASSERT_EQ(family->GetTaxPaymentResult(found.get(), nullptr), 0);
    EXPECT_EQ(flowStatus(found.get()), "申报成功,缴款成功");
}

// The send's own gates (support/lostwalk.h), whichever view asks.
TEST_F(FJMFlowTest, TheSendStopsOutsideTheDeclarationPeriodAndWithAPayeeNotReported) {
    fillMonth();
    auto info = monthRecord();
    ASSERT_TRUE(info);
    ComPtr<INsrItem> p;
    loaded_->GetNsrItemByNSRID("FJM-P2", p);
    ASSERT_TRUE(p);
    testsupport::WalkSendGates(manager_.get(), info.get(), p.get(), kFlowMonth,
                               [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-send walk (support/lostwalk.h): the request cut on the way.
TEST_F(FJMFlowTest, ASendCutBeforeTheServersIsDeclaredAgainAfterTheFeedback) {
    fillMonth();
    testsupport::WalkLostSend(manager_.get(), testsupport::LoopRelay::Loss::Cut,
                              [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-invalidation walk (support/lostwalk.h).
TEST_F(FJMFlowTest, AnInvalidationLostOnTheWayIsSettledByTheNextFeedback) {
    fillMonth();
    testsupport::WalkLostInvalidation(manager_.get(), "QWT_FJM_SBZB", [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' invalidation walk (support/invalidwalk.h) over the non-resident return.
TEST_F(FJMFlowTest, AnInvalidatedMonthIsAFreshReturnAndAPaidOneIsRefused) {
    fillMonth();
    testsupport::WalkInvalidation(manager_.get(), kFlowMonth, [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

TEST_F(FJMFlowTest, TheStandardFormOfTenRowsPutsItsTotalsInRow18AndOpenpyxlReadsItsValues) {
    payee("FJM-P1", "约翰·史密斯", "E10000001", "840");
    // Eight wage rows, an equity incentive and a dividend: ten rows, four more than the form prepares.
    for (int i = 0; i < 8; ++i)
        exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, JCFY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE) "
             "VALUES (12, 'FJM-P1', '201910', '0102', 10000, 5000, 5000, 10, 210, 290, 0, 290)");
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, LJXQSR, MSSD, QT, ZYCB, YNSSDE, SL, YNSE, YKJSE, YBTSE) "
         "VALUES (12, 'FJM-P1', '201910', '0109', 8000, 2000, 1000, 300, 200, 8500, 20, 1700, 0, 1700)");
    exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YKJSE, YBTSE, JJBL) "
         "VALUES ('W9', 12, 'FJM-P1', '201910', '0701', 2000, 1000, 20, 200, 0, 200, 50)");
    auto info = monthRecord();
    ASSERT_TRUE(info);
    const std::string target = TestEnv::get().programFolder() + "fjm_standard_form.xlsx";
    TQWT_FJM_ExportStandardExcel form;
    ASSERT_EQ(form.ExportExcel(info.get(), target, nullptr), 0)
        << [&] { std::string t; form.GetErrorInfo()->GetErrorMsg(t); return t; }();

    const std::string python = testsupport::PythonWith("openpyxl");
    ASSERT_FALSE(python.empty()) << "python3 with openpyxl is needed to read the form";
    // Rows as the sheet numbers them from 0: data from 8, the totals below the data.
    const std::string out = testsupport::RunPythonScript(python, fs::path(target).parent_path(), R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['个人所得税扣缴申报表']
def v(r, c):
    x = ws.cell(row=r + 1, column=c + 1).value
    return '' if x is None else str(x)
print(v(8, 0), v(8, 1), v(8, 7), v(8, 30), v(8, 33))
print(v(17, 0), v(17, 6), v(17, 8), v(17, 20), v(17, 21), v(17, 29), v(17, 30))
print(v(16, 6), v(16, 8), v(16, 21), v(16, 29), v(16, 30))
print(v(18, 0), v(18, 7), v(18, 21), v(18, 30), v(18, 38))
print(v(2, 0))
print(v(1, 0))
# The agent's number, 318 blanks, then the unit after a line break (the workbook keeps CR as _x000D_).
print(repr(v(3, 0).split(' ' * 318)))
)", "'" + target + "'");
    EXPECT_EQ(out,
              "1 约翰·史密斯 10000 100% 0.1\n"
              "10 上市公司股息红利所得(沪市、深市、创业板) 0 0 - - 50%\n"
              "个人股权激励收入 - 9000 500 100%\n"
              "合计 90000 9000 - 4220\n"
              "扣缴义务人名称：测试&<非居民>有限公司\n"
              "税款所属期：2019年10月01日至2019年10月31日\n"
              "['扣缴义务人纳税人识别号（统一社会信用代码）：" + agentNumber() +
                  "', '_x000D_\\n金额单位：人民币元（列至角分）']\n")
        << out;
    std::error_code ec;
    fs::remove(target, ec);
}

TEST_F(FJMFlowTest, TheCategorysExportManagerWritesTheStandardForm) {
    ComPtr<IQWT_ExportMgr> exporter;
    qwt::GetFJMCategoryManager()->GetExportMgr(exporter);
    ASSERT_TRUE(exporter);
    const std::string target = TestEnv::get().programFolder() + "fjm_standard_form_mgr.xlsx";
    EXPECT_EQ(exporter->ExportStandardExcel(target, nullptr), 0);
    EXPECT_TRUE(fs::exists(target));
    std::error_code ec;
    fs::remove(target, ec);
}

// 5,001 labour rows: copy 0 holds rows 9 to 5008, copy 1 row 9; each copy carries the header and
// the totals of its own rows in row 8; an existing file at the target is replaced.
TEST_F(FJMFlowTest, TheHallPackageOf5001RowsSplitsIntoTwoCopiesEachWithItsOwnTotals) {
    QWT_RELEASE_PASS_ONLY("5,001 rows through the hall writer");
    payee("FJM-P1", "约翰·史密斯", "E10000001", "840");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, JCFY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE) "
         "SELECT 12, 'FJM-P1', '201910', '0102', 10000, 5000, 5000, 10, 210, 290, 0, 290 FROM n");
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, FY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE, XDSL) "
         "VALUES (12, 'FJM-P1', '201910', '0400', 3000, 600, 2400, 20, 0, 480, 0, 480, 10)");
    auto info = monthRecord();
    ASSERT_TRUE(info);
    const fs::path dir = fs::path(TestEnv::get().programFolder()) / "fjm_hall";
    fs::create_directories(dir);
    const fs::path target = dir / "package.zip";
    ASSERT_TRUE(SavePrivateFile(target.string(), "an older package"));
    TQWT_FJM_ExportHallExcel package;
    ASSERT_EQ(package.ExportExcel(info.get(), target.string(), "", nullptr), 0) << [&] {
        std::string t;
        package.GetErrorInfo()->GetErrorMsg(t);
        return t;
    }();

    const std::string python = testsupport::PythonWith("openpyxl");
    ASSERT_FALSE(python.empty()) << "python3 with openpyxl is needed to read the package";
    // Rows and columns as the sheet numbers them from 0.
    const std::string out = testsupport::RunPythonScript(python, dir, (std::string(kSheetCellsScript) + R"(
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n.split('/')[-1] for n in z.namelist())
print(' '.join(names))
for name in ['fjmdkdjsbb_template.xlsx', 'fjmdkdjsbb_template1.xlsx']:
    full = [n for n in z.namelist() if n.endswith(name)][0]
    found, filled = sheet_rows(z.read(full), '非居民个人所得税代扣代缴申报表', lambda row: row in (2, 3, 8, 9, 5008, 5009))
    cell = lambda r, c: found.get((r, c), '')
    print(cell(2, 5), cell(3, 3), len([r for r in filled if r >= 9]))
    print(cell(8, 6), cell(8, 7), cell(8, 19), cell(8, 23))
    print(cell(9, 1), cell(9, 2), cell(9, 4), cell(9, 5), cell(9, 7), cell(9, 17), cell(9, 20))
    print(cell(5008, 1), cell(5009, 1))
)").c_str(),
                                                           "'" + target.string() + "'");
    EXPECT_EQ(out,
              "fjmdkdjsbb_template.xlsx fjmdkdjsbb_template1.xlsx\n"
              "测试&<非居民>有限公司 否 5000\n"
              "50000000 0 1450000 1450000\n"
              "约翰·史密斯 201|居民身份证 840|美利坚合众国 无住所个人正常工资薪金 0.00 0.1(210.00) \n"
              "约翰·史密斯 \n"
              "测试&<非居民>有限公司 否 1\n"
              "3000 600 480 480\n"
              "约翰·史密斯 201|居民身份证 840|美利坚合众国 一般劳务报酬所得 600 0.2(0.00) 0.1(劳务报酬)\n"
              " \n")
        << out;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The package's schedule sheets over the fixture month: the category's declaration manager set to
// that month (the equity schedule reads it), the equity and donation schedules emptied around
// each test.
class FJMHallSheetsTest : public FJMFlowTest {
protected:
    void SetUp() override {
        FJMFlowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The equity schedule reads the month of the category's declaration manager.
        qwt::GetFJMCategoryManager()->GetDeclareManager(category_);
        ASSERT_TRUE(category_);
        category_->GetSDYF(categoryMonth_);
        category_->SetSDYF(kFlowMonth);
        clearSchedules();
    }
    void TearDown() override {
        if (TestEnv::get().ok()) clearSchedules();
        if (category_) category_->SetSDYF(categoryMonth_);
        FJMFlowTest::TearDown();
    }
    void clearSchedules() {
        for (const char* t : {"QWT_FJM_GQZRFB", "QWT_FJM_GQZR_MXB"}) exec(std::string("DELETE FROM ") + t);
        if (auto donations = GetFJMDonationScheduleManager())
            for (const char* id : {"FJM-P1", "FJM-P2"})
                qwt::test::SaveTestDonations(donations.get(), id, kFlowMonth, kFJMDonationModule, {});
    }
    void declaredInDetail(const std::string& nsrid, std::int32_t sbfs) {
        ComPtr<INsrItem> p;
        loaded_->GetItem(loaded_->IndexOfNSRID(nsrid), p);
        ASSERT_TRUE(p);
        p->SetSBFS(sbfs);
    }
    // A transfer of P1 (income record W5) with lines contracts HT-1 to HT-<lines>.
    void transfer(int lines) {
        std::string equity;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0905DM(equity);
        exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, SRE, YNSSDE, SL, YNSE, YKJSE, YBTSE) "
             "VALUES ('W5', 12, 'FJM-P1', '201910', '" + equity + "', 100000, 50000, 20, 10000, 0, 10000)");
        exec("INSERT INTO QWT_FJM_GQZRFB (KJYWRID, SDYF, NSRID, GQZRWYID, BTZQYKJYWRBM, BTZQYMC, BTZQYZCZB, GQZRSJ, "
             "ZRSQYZMJZCJE, SSZB, ZBGJ, YYGJ, WFPLR, QTZCJE, YYGDZCDQYZRSJZCGYJZ, GQZRGRSDSSBLX) VALUES (12, '201910', "
             "'FJM-P1', 'W5', '91110000MA0001', '甲&乙公司', 1000000, '2019-10-08', 500000, 100000, 2, 3, 4, 5, 6, 1)");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(lines) +
             ") INSERT INTO QWT_FJM_GQZR_MXB (KJYWRID, SDYF, NSRID, GQZRWYID, CRF_ZRHTBH, CRF_GQZRFE, CRF_ZRGQZQYZGFBZ, "
             "CRF_GQZRHTXYJG, CRF_GQYZ, CRF_XGHLSF, CRF_SFFQDYNS, CRF_BABH, CRF_BZ, SRF_SRFLX, SRF_SZSF, SRF_KJYWRBM, "
             "SRF_KJYWRMC, SRF_YGQCRFGX, SRF_BZ) SELECT 12, '201910', 'FJM-P1', 'W5', 'HT-' || i, 1000, 12.3456, "
             "200000, 100000, 500, 1, 'BA1', '出让备注', 1, '', '110101199001011234', '受让人', 1, '受让备注' FROM n");
    }
    // Exports the package into a folder of its own and answers what script prints of it
    // (sys.argv[1] is the package), with the export's failure in place of the output.
    std::string readPackage(const std::string& folder, const std::string& script) {
        auto info = monthRecord();
        if (!info) return "no month";
        // The exemption schedule keeps a month once loaded: the lines just stored are read again.
        ComPtr<IBusinessObject> found;
        GetFJMScheduleManagerByIID(FJMJMXXManagerIID, found);
        if (queryAs<IQWT_FJM_JMXXManager>(found.get())->Init(kFlowMonth, "FORCEUPDATE") != 0) return "reload";
        const fs::path dir = fs::path(TestEnv::get().programFolder()) / folder;
        fs::create_directories(dir);
        TQWT_FJM_ExportHallExcel package;
        if (package.ExportExcel(info.get(), (dir / "package.zip").string(), "", nullptr) != 0) {
            std::string t;
            package.GetErrorInfo()->GetErrorMsg(t);
            return "export failed: " + t;
        }
        const std::string python = testsupport::PythonWith("openpyxl");
        if (python.empty()) return "python3 with openpyxl is needed to read the package";
        const std::string out =
            testsupport::RunPythonScript(python, dir, script.c_str(), "'" + (dir / "package.zip").string() + "'");
        std::error_code ec;
        fs::remove_all(dir, ec);
        return out;
    }

    ComPtr<IFJMDeclareManager> category_;
    std::string categoryMonth_;
};

// Every sheet of the package from copy 0, read back by openpyxl: the reduction line, the treaty
// item, the equity transfer and only the donation of the payee declared in detail.
TEST_F(FJMHallSheetsTest, EachScheduleSheetCarriesTheMonthsLinesAndOpenpyxlReadsThem) {
    fillMonth();
    exec("UPDATE QWT_FJM_LDSDB SET JMSE = 100, MSSD = 50 WHERE NSRID = 'FJM-P1' AND SDXM = '0102'");
    exec("INSERT INTO QWT_FJM_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) VALUES "
         "(12, 'FJM-P1', '201910', '0102', 'X1', 'Y1', 100, 0, 0), (12, 'FJM-P1', '201910', '0102', 'X2', 'Y2', 50, 1, 0)");
    exec("UPDATE QWT_FJM_SSXDSXB SET DZYX = 'a@b.jp', JMG_MC = '居民国&机构', SFQDZM = '1', YZBM = '100000'");
    transfer(1);
    ASSERT_NO_FATAL_FAILURE(declaredInDetail("FJM-P1", 1));
    ASSERT_NO_FATAL_FAILURE(declaredInDetail("FJM-P2", 2));
    auto donations = GetFJMDonationScheduleManager();
    ASSERT_TRUE(donations);
    ASSERT_EQ(qwt::test::SaveTestDonations(donations.get(), "FJM-P1", kFlowMonth, kFJMDonationModule,
                                           {{"PZ-1", "2019/10/9", "1000", "300", 1, "捐赠&备注"}}), 0);
    ASSERT_EQ(qwt::test::SaveTestDonations(donations.get(), "FJM-P2", kFlowMonth, kFJMDonationModule,
                                           {{"PZ-2", "2019/10/9", "10", "10", 2}}), 0);

    // Rows and columns as the sheet numbers them from 0; each sheet's first data row and the next.
    const std::string out = readPackage("fjm_hall_sheets", R"(
import sys, io, zipfile, openpyxl
z = zipfile.ZipFile(sys.argv[1])
print(' '.join(sorted(n.split('/')[-1] for n in z.namelist())))
wb = openpyxl.load_workbook(io.BytesIO(z.read([n for n in z.namelist() if n.endswith('template.xlsx')][0])))
def row(sheet, r, cols):
    ws = wb[sheet]
    v = lambda c: ws.cell(row=r + 1, column=c + 1).value
    t = lambda x: '' if x is None else ('%.15g' % x if isinstance(x, float) else str(x))
    return '|'.join(t(v(c)) for c in cols)
print(row('减免事项报告表（减免税额明细）', 4, range(1, 9)))
print(row('减免事项报告表（减免税额明细）', 5, range(1, 9)))
print(row('减免事项报告表（免税收入明细）', 4, [1, 5, 6, 8]))
print(row('减免事项报告表（税收协定部分）', 4, range(1, 24)))
print(row('个人股东股权转让信息表', 5, range(1, 32)))
print(row('捐赠扣除明细', 4, range(1, 15)))
print(row('捐赠扣除明细', 5, range(1, 3)))
)");
    // Before 2020 the month has no exempt-income schedule: its sheet stays as in the template.
    EXPECT_EQ(out,
              "fjmdkdjsbb_template.xlsx\n"
              "约翰·史密斯|201|居民身份证|E10000001|840|美利坚合众国|无住所个人正常工资薪金|__X1____|__Y1____|100\n"
              "|||||||\n"
              "|||\n"
              "山田&太郎|201|居民身份证|TK2000002|392|日本国|a@b.jp|||100000||__392__日本国|居民国&机构|||||"
              "特许权使用费所得|__12__特许权使用费条款__|__JP____|5000|40|是|第四条|说明&备注\n"
              "被投资企业申报|HT-1|91110000MA0001|甲&乙公司|1000000|2019-10-08 00:00:00|500000|100000|2|3|4|5|6|"
              "约翰·史密斯|201|居民身份证|E10000001|840|美利坚合众国|1000|12.3456|200000|100000|500|是|BA1|出让备注|"
              "自然人||110101199001011234|受让人|__01__直系亲属__|受让备注\n"
              "约翰·史密斯|201|居民身份证|E10000001|840|美利坚合众国|正常工资薪金||53100000500021676K|某某慈善基金会|"
              "PZ-1|2019/10/9|1000|0.3|300|捐赠&备注\n"
              "|\n")
        << out;
}

// 5,001 lines of one transfer: copy 0 holds rows 5 to 5004 of the equity sheet, a new copy 1 the
// last line in row 5 and, as every copy, the return's header.
TEST_F(FJMHallSheetsTest, AnEquitySheetOf5001LinesMovesItsLastLineToANewCopy) {
    QWT_RELEASE_PASS_ONLY("5,001 lines through the hall writer");
    payee("FJM-P1", "约翰·史密斯", "E10000001", "840");
    transfer(5001);
    const std::string out = readPackage("fjm_hall_split", std::string(kSheetCellsScript) + R"(
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n.split('/')[-1] for n in z.namelist())
print(' '.join(names))
for name in names:
    data = z.read([n for n in z.namelist() if n.endswith(name)][0])
    lines = sheet_rows(data, '个人股东股权转让信息表', lambda row: row >= 5)[0]
    rows = [lines[at] for at in sorted(lines) if at[1] == 2]
    head = sheet_rows(data, '非居民个人所得税代扣代缴申报表', lambda row: row == 2)[0]
    print(name, len(rows), rows[0], rows[-1], head[(2, 5)])
)");
    EXPECT_EQ(out,
              "fjmdkdjsbb_template.xlsx fjmdkdjsbb_template1.xlsx\n"
              "fjmdkdjsbb_template.xlsx 5000 HT-1 HT-5000 测试&<非居民>有限公司\n"
              "fjmdkdjsbb_template1.xlsx 1 HT-5001 HT-5001 测试&<非居民>有限公司\n")
        << out;
}

TEST(FJMTaxmlNames, PastAThousandNamesGBKCannotHoldEachKeepsItsOwnSlot) {
    TaxmlNames names;
    std::string row;
    for (int i = 0; i < 1001; ++i) row += names.placeholder("\xF0\x9F\x98\x80" + std::to_string(i));  // outside GBK
    EXPECT_EQ(names.count(), 1001);
    const std::string encoded = names.encode(row);
    EXPECT_EQ(encoded.find("[xm"), std::string::npos);
    EXPECT_NE(encoded.find("\xF0\x9F\x98\x80" "1000"), std::string::npos);
    EXPECT_EQ(names.placeholder(" 山田 "), "山田") << "a name GBK holds is written trimmed, without a slot";
}

TEST(FJMAnswers, AStateAnswerWithoutItsStateIsMalformedForThisFamily) {
    auto copy = NewFJMDeclareInfo();
    copy->SetSBBZ(2);
    copy->SetSBFKBZ(3);
    copy->SetSBLSH("LSH-1");
    const DeclareAnswerAgent agent{"10011234567890", "KJ0012"};
    const std::pair<const char*, bool> cases[] = {
        {R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1"}})", false},
        {R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1","sbjlzt":null}})", false},
        {R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1","sbjlzt":"x"}})", false},
        {R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1","sbjlzt":1}})", true},
    };
    for (const auto& [answer, ok] : cases) {
        SCOPED_TRACE(answer);
        const DeclareAnswerResult read = ReadFeedbackAnswer(FJMDeclareFamily(), copy.get(), answer, agent, true);
        EXPECT_EQ(read.ok, ok);
        EXPECT_FALSE(read.store);
        EXPECT_EQ(copy->GetSBFKBZ(), 3) << "a malformed answer never resets the accepted return";
    }
}

// The desk takes the invitations its preparation asked the message centre for.
TEST_F(FJMFlowTest, TheDeskTakesTheInvitationsItsPreparationAskedFor) {
    fillMonth();
    qwt::test::CheckDeskInvitations(static_cast<IQWT_DeclareDesk*>(impl_.get()), kFlowMonth);
}

}  // namespace fjm_flow_cases
}  // namespace qwt::nonres::test
