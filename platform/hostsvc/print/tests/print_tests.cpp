// The report printer through the platform manager: the shipped layouts turn a data set into a PDF
// of several pages whose text (read back with pdftotext) holds the headings on every page, the
// Chinese names and the amounts with two decimals; missing and malformed files fail in Chinese.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/intf/basefuncs.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/print/layout.h"
#include "platform/hostsvc/print/register.h"

namespace qwt::hostsvc::print {
namespace print_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

// The shipped report files; the folder comes from the build as a macro and gets its slash here, so
// file names can be appended directly.
const std::string kReports = std::string(QWT_REPORTS_DIR) + "/";

// Runs a shell command and returns what it wrote to standard output. Callers add 2>&1 so that a
// tool's complaint, or the shell's when the tool is not installed, ends up in the failure message.
// A pipe that cannot be opened gives an empty text.
std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    return out;
}

// Counts matches that do not overlap, since the search resumes behind each hit. The needle must
// not be empty, or the position would stop advancing and the loop would not end.
int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

// Registers the services once for the suite and fetches the platform manager and base functions
// anew for each test. Tests build a data set, print it through the platform manager and examine
// either the PDF or the error text.
class PrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process number keeps test runs going on at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("qwt_print_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        auto& host = qwt::test::TestHost::start();
        auto f = host.factory();
        ASSERT_TRUE(f);
        // The base services get the scratch folder with a trailing slash. They are registered in
        // the same factory as the printer, from which SetUp then takes what the tests use.
        RegisterBaseServices(f.get(), folder_.string() + "/");
        RegisterReportPrinter(f.get());
    }
    // Takes the malformed files written by Scratch away with the folder.
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override {
        auto f = qwt::test::TestHost::start().factory();
        ComPtr<IInterface> inst;
        f->GetNamedService(IPlatformManager::IID, "Default", inst);
        platform_ = inst.as<IPlatformManager>();
        f->GetNamedService(IBaseFuncs::IID, "Default", inst);
        funcs_ = inst.as<IBaseFuncs>();
        ASSERT_TRUE(platform_ && funcs_);
    }

    // The health-insurance print data set as the manager defines it, with rows rows.
    ComPtr<IMemDataSet> HealthData(int rows) {
        ComPtr<IMemDataSet> set;
        funcs_->NewMemDataSet(set);
        // Fields are added before Open, and each row starts with Append before its values are set.
        // The four amounts are kFloat, which makes the printer apply the column's decimals and
        // align them right by default.
        for (const char* f : {"GH", "XM", "GJ", "ZZLX", "ZZHM", "SYSBM"}) set->AddField(f, IMemDataSet::kText, 100);
        for (const char* f : {"NDBF", "NDKDKBF", "YDBF", "YDKDKBF"}) set->AddField(f, IMemDataSet::kFloat, 0);
        for (const char* f : {"BDSXRQ", "DKZT", "SJXGSJ"}) set->AddField(f, IMemDataSet::kText, 140);
        set->Open();
        for (int i = 0; i < rows; ++i) {
            set->Append();
            set->SetFieldText("GH", "G" + std::to_string(1000 + i));
            // The first and last rows get names of their own, so a test can tell that both ends of
            // the data arrived. The first row is tested first, so a set of one row carries its
            // name.
            set->SetFieldText("XM", i == 0 ? "张伟" : i == rows - 1 ? "欧阳娜娜" : "职工" + std::to_string(i));
            set->SetFieldText("GJ", "中国");
            set->SetFieldText("ZZLX", "居民身份证");
            set->SetFieldText("ZZHM", "110101198503120025");
            set->SetFieldText("SYSBM", "201901011234567801");
            set->SetFieldNumber("NDBF", i == 0 ? 1234.5 : 2400);
            set->SetFieldNumber("NDKDKBF", 2400);
            // 88.125 is exact in binary, so showing it with two decimals is a true tie and reveals
            // which way halves are rounded.
            set->SetFieldNumber("YDBF", i == rows - 1 ? 88.125 : 200);
            set->SetFieldNumber("YDKDKBF", 200);
            set->SetFieldText("BDSXRQ", "2019-01-01");
            set->SetFieldText("DKZT", "已抵扣");
            set->SetFieldText("SJXGSJ", "2019-01-05 10:20:30");
        }
        return set;
    }

    // Prints one layout and gives back the path of the file, not its bytes, in pdf. The frame and
    // printer set default to the shipped ones, so a test replaces only the file it is about.
    bool Print(IMemDataSet* data, const std::string& layout, std::string& error, std::string& pdf,
               const std::string& frame = kReports + "nsrjcxxNJXX.rav",
               const std::string& printerSet = kReports + "PrinterSet.xml") {
        auto f = qwt::test::TestHost::start().factory();
        ComPtr<IListFactory> lists;
        f->GetListFactory(lists);
        ComPtr<IStringList> in, out;
        lists->NewStringList(in);
        lists->NewStringList(out);
        // The 1, 0, 0 stand where the printer takes copies, kind and window: one copy, the kind
        // that would open a preview where one can be shown, and no owner window.
        const bool ok = platform_->PrintReport(frame, layout, printerSet, 1, 0, 0, data, in.get(), error, out.get());
        pdf.clear();
        // pdf stays empty unless the print succeeded and reported exactly one file, so a wrong
        // count shows up as a path that does not exist.
        if (ok && out->GetCount() == 1) out->GetString(0, pdf);
        return ok;
    }

    // Writes a file into the suite's folder and returns its path, so it can stand directly in the
    // table of cases. The temporary stream closes at the end of its statement, before the file is
    // read.
    std::string Scratch(const std::string& name, const std::string& text) {
        const std::string file = (folder_ / name).string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

    // Static because SetUpTestSuite runs before any fixture object exists; it therefore needs the
    // definition below the class.
    static fs::path folder_;
    ComPtr<IPlatformManager> platform_;
    ComPtr<IBaseFuncs> funcs_;
};

fs::path PrintTest::folder_;

TEST_F(PrintTest, SeveralPagesWithHeadingsNamesAndAmounts) {
    // Enough rows to need more than one page with this layout, which the page count below
    // confirms.
    auto data = HealthData(60);
    std::string error, pdf;
    ASSERT_TRUE(Print(data.get(), kReports + "rpt_zbxsyjkbx.xml", error, pdf)) << error;
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    struct stat st {};
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
    // The mask keeps the permission bits alone: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the six characters of "Pages:"; stoi passes over the blanks in front of the number.
    const int pages = std::stoi(info.substr(at + 6));
    EXPECT_GE(pages, 2);
    const std::string text = Output("pdftotext -layout '" + pdf + "' - 2>&1");
    // Comparing with the page count catches a title that is missing from a page as well as one
    // drawn twice.
    EXPECT_EQ(Count(text, "商业健康保险保单信息"), pages) << "title on every page";
    EXPECT_EQ(Count(text, "身份证件号码"), pages) << "headings repeated";
    // One hit for each row: a number cut with an ellipsis would not match, so this also checks
    // that drawCellText shrinks long texts enough in this layout.
    EXPECT_EQ(Count(text, "110101198503120025"), 60);
    EXPECT_NE(text.find("张伟"), std::string::npos);
    EXPECT_NE(text.find("欧阳娜娜"), std::string::npos) << "the last row, on the last page";
    EXPECT_NE(text.find("1234.50"), std::string::npos);
    EXPECT_NE(text.find("88.13"), std::string::npos) << "halves round away from zero";
    // The footer of the last page, where both counters have the same value; it shows that {page}
    // and {pages} are each replaced.
    EXPECT_NE(text.find("第" + std::to_string(pages) + "页 共" + std::to_string(pages) + "页"), std::string::npos);
    EXPECT_NE(text.find("打印时间："), std::string::npos);
}

// Covers the lower limit in RenderReport: no rows would compute to zero pages, which is raised to
// one.
TEST_F(PrintTest, EmptyDataSetPrintsOnePageOfHeadings) {
    auto data = HealthData(0);
    std::string error, pdf;
    ASSERT_TRUE(Print(data.get(), kReports + "rpt_zbxsyjkbx.xml", error, pdf)) << error;
    const std::string text = Output("pdftotext '" + pdf + "' - 2>&1");
    EXPECT_NE(text.find("第1页 共1页"), std::string::npos) << text;
}

TEST_F(PrintTest, MissingOrMalformedFilesFailInChinese) {
    auto data = HealthData(1);
    std::string columns;
    // One column more than the 64 allowed, to hit the limit exactly.
    for (int i = 0; i < 65; ++i) columns += "<Column field=\"GH\"/>";
    struct Case {
        const char* what;
        std::string layout, frame, printerSet;
        std::string message;
    };
    const std::string frame = kReports + "nsrjcxxNJXX.rav";
    const std::string printerSet = kReports + "PrinterSet.xml";
    // Each case spoils one file and keeps the others valid. The files load in the order layout,
    // printer set, frame, so the paper and frame cases need a good layout to get as far as their
    // own error. The unknown field passes the loading and is refused only when RenderReport
    // matches columns to the data.
    const Case cases[] = {
        {"layout missing", (folder_ / "none.xml").string(), frame, printerSet, "报表格式文件[none.xml]不存在。"},
        {"not XML", Scratch("broken.xml", "<Report title='x'><Column"), frame, printerSet,
         "报表格式文件[broken.xml]不是有效的XML文件："},
        {"no columns", Scratch("empty.xml", "<Report title='x'/>"), frame, printerSet,
         "报表格式文件[empty.xml]格式不正确：没有定义任何列。"},
        {"too many columns", Scratch("wide.xml", "<Report>" + columns + "</Report>"), frame, printerSet,
         "报表格式文件[wide.xml]格式不正确：列数不能超过64。"},
        {"bad width", Scratch("width.xml", "<Report><Column field='GH' width='abc'/></Report>"), frame, printerSet,
         "报表格式文件[width.xml]格式不正确：列[GH]的宽度须在0.1到1000之间。"},
        {"field not in the data", Scratch("field.xml", "<Report><Column field='NOPE'/></Report>"), frame, printerSet,
         "打印数据中没有报表格式文件所列的字段[NOPE]。"},
        {"too large", Scratch("large.xml", "<Report>" + std::string(300 * 1024, ' ') + "</Report>"), frame,
         printerSet, "报表格式文件[large.xml]过大，不能超过256KB。"},
        {"unknown paper", kReports + "rpt_zbxsyjkbx.xml", frame, Scratch("paper.xml", "<PrinterSet paper='A9'/>"),
         "报表格式文件[paper.xml]格式不正确：纸张须为A3、A4、A5、B5或Letter。"},
        {"frame missing", kReports + "rpt_zbxsyjkbx.xml", (folder_ / "none.rav").string(), printerSet,
         "报表格式文件[none.rav]不存在。"},
    };
    for (const auto& c : cases) {
        std::string error, pdf;
        EXPECT_FALSE(Print(data.get(), c.layout, error, pdf, c.frame, c.printerSet)) << c.what;
        // Compares only the beginning, because the message for broken XML goes on with the
        // parser's own explanation after the colon.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.what;
    }
}

// Reads the layouts without printing. The whole lists are compared, so a field that is missing,
// extra or in another place fails; a change to a shipped layout's columns has to be made here as
// well.
TEST_F(PrintTest, ShippedLayoutsNameTheFieldsOfTheirDataSets) {
    const std::vector<std::string> health = {"GH",   "XM",      "GJ",   "ZZLX",    "ZZHM",   "SYSBM", "NDBF",
                                             "NDKDKBF", "YDBF", "YDKDKBF", "BDSXRQ", "DKZT",  "SJXGSJ"};
    const std::vector<std::string> pension = {"GH",     "XM",   "GJ",   "ZZLX",   "ZZHM", "SYYLZHBH", "BSJYM", "YDBF",
                                              "NDBF",   "YDPJBF", "JFQQ", "JFQZ", "SBKCYF", "DKZT",     "SJXGSJ"};
    for (const auto& [file, fields] : {std::pair{std::string("rpt_zbxsyjkbx.xml"), health},
                                       std::pair{std::string("rpt_zbxsyylbx.xml"), pension}}) {
        ReportLayout layout;
        std::string error;
        ASSERT_TRUE(LoadReportLayout(kReports + file, layout, error)) << error;
        std::vector<std::string> named;
        for (const auto& c : layout.columns) named.push_back(c.field);
        EXPECT_EQ(named, fields) << file;
    }
}

}  // namespace print_cases
}  // namespace qwt::hostsvc::print
