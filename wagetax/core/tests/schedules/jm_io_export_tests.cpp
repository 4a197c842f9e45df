// The exemption schedule's workbooks as a second reader sees them: the template download with
// the month's code sheet, the report form that grows by inserted rows, and the list in the
// import layout, which imports again to the same summaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kernel/getters.h"
#include "kernel/info/descriptors.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "testing/support/env.h"
#include "testing/support/python.h"
#include "wagetax/core/records/itemchecks.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/tests/schedules/jm_io_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::PythonWith;
using qwt::testsupport::TestEnv;

namespace jm_export {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Both paths are relative to AppModules/RAZERO/ in the program folder. The template download and
// the list export use the first, the report form the second.
const char* kImportTemplate = "Help/zy/综合所得减免事项附表导入模板.xlsx";
const char* kReportTemplate = "Misc/Template/减免信息导出.xlsx";

// Keeps the nine permission bits and masks off the file type. A file that cannot be examined gives
// 0, which fails the checks for 0600.
unsigned modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Moves a template of the program folder aside for the life of the object.
class TemplateAside {
public:
    explicit TemplateAside(const char* relative) : file_(TestEnv::get().programFolder() + "AppModules/RAZERO/" + relative) {
        fs::rename(file_, file_.string() + ".aside");
    }
    // Runs on any way out of the scope, a failed ASSERT included, so later tests find the template
    // again. A test that puts its own file at this path has to remove it first.
    ~TemplateAside() { fs::rename(file_.string() + ".aside", file_); }

private:
    fs::path file_;
};

// Cells of a row, columns first to last, as the reader gives them.
json rowOf(const json& book, int sheet, int row, int first, int last) {
    // Both ends count, so 0 to 7 gives eight cells. CellOf gives null past the end of a row, so
    // the array keeps its length.
    json out = json::array();
    for (int col = first; col <= last; ++col) out.push_back(CellOf(book, sheet, row, col));
    return out;
}

class JMExportTest : public JMIoTest {
protected:
    ComPtr<IQWT_JMSummarys> held(std::int32_t jmfs) {
        ComPtr<IQWT_JMSummarys> list;
        if (jmfs == 1) jm_->GetMSSDSummarys(list);
        else jm_->GetJMSummarys(list);
        return list;
    }
    // The export mode picks the workbook: 1 is the report form, 2 the list in the import layout,
    // as the missing-template checks further down show.
    ComPtr<IExportInfo> info(const fs::path& file, std::int32_t kind) {
        auto out = makeCom<TExportInfo>();
        out->SetFileName(file.string());
        out->SetExportMode(kind);
        return ComPtr<IExportInfo>(out.get());
    }
};

TEST_F(JMExportTest, TheTemplateDownloadFillsTheCodeSheetWithTheMonthsItemsAndNatures) {
    // The name ends in .xls, so the checks below can tell that the export swaps the extension and
    // leaves nothing under the name asked for.
    const fs::path asked = dir_ / "减免模板.xls";
    ASSERT_EQ(jm_->ExportTemplate(asked.string(), nullptr), 0) << ioError().second;
    const fs::path file = dir_ / "减免模板.xlsx";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(asked));  // the workbook is written once, under the name it carries
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(ioError().second, "");  // a success leaves no message behind

    const json book = ReadWorkbook(file);
    if (book.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    EXPECT_EQ(rowOf(book, 0, 0, 0, 7), json({"*姓名", "*证件类型", "*证件号码", "*所得项目", "*减免方式", "*减免事项",
                                              "*减免性质", "*减免税额（免税收入）"}));
    const auto& codes = book["sheets"][1]["rows"];
    // Per mode, every income item of the list: class 0100 items get the disabled item's nature
    // and the six of "其他" (the expired item is left out), class 0400 items the disabled item's.
    int reductions = 0, taxFree = 0, expired = 0;
    std::vector<std::string> itemsOfMode0;
    // Entries start at row index 2, with the mode in column 0 and the item code in column 2.
    for (std::size_t r = 2; r < codes.size(); ++r) {
        const json mode = CellOf(book, 1, static_cast<int>(r), 0);
        if (mode == "减免税额") ++reductions;
        if (mode == "免税收入") ++taxFree;
        if (CellOf(book, 1, static_cast<int>(r), 2) == "SXA031900500") ++expired;
    }
    auto items = IncomeItemDict();
    int class0100 = 0, class0400 = 0;
    // The second character parts the classes: 0101 has a 1 there, 0401 a 4. This list gives six
    // items of class 0100 and four of class 0400.
    for (const char* code : {"0101", "0107", "0108", "0109", "0111", "0110", "0401", "0402", "0403", "0499"})
        (code[1] == '1' ? class0100 : class0400)++;
    // These five codes come from the dictionary and are sorted by prefix; one that starts with
    // neither 01 nor 04 would count in neither class.
    for (auto getter : {&ISDXMCodeDict::Get0103DM, &ISDXMCodeDict::Get0113DM, &ISDXMCodeDict::Get0112DM,
                        &ISDXMCodeDict::Get0114DM, &ISDXMCodeDict::Get0489DM}) {
        std::string code;
        (items.get()->*getter)(code);
        if (code.rfind("01", 0) == 0) ++class0100;
        if (code.rfind("04", 0) == 0) ++class0400;
    }
    // Seven rows for an item of class 0100 (one nature plus six) and one for class 0400: the ten
    // codes written out above alone give 6 * 7 + 4 = 46 reductions and 6 tax-free rows.
    EXPECT_EQ(reductions, class0100 * 7 + class0400);
    EXPECT_EQ(taxFree, class0100);
    EXPECT_EQ(expired, 0);
    // The order is checked too: item 0101 fills rows 2 to 8, and the first tax-free entry follows
    // directly after the last reduction.
    EXPECT_EQ(rowOf(book, 1, 2, 0, 5), json({"减免税额", ItemName("0101"), "SXA031900042", "残疾、孤老、烈属减征个人所得税",
                                              "0005012710", "残疾、孤老人员和烈属的所得减征个人所得税"}));
    EXPECT_EQ(rowOf(book, 1, 8, 0, 5),
              json({"减免税额", ItemName("0101"), "SXA031900783", "其他", "0005013006", "其他减免六"}));
    EXPECT_EQ(rowOf(book, 1, 2 + reductions, 0, 5),
              json({"免税收入", ItemName("0101"), "SXA031999998", "免税项目", "0005129999", "其他免税"}));
}

TEST_F(JMExportTest, TheTemplateDownloadFailsWithoutNameOrTemplate) {
    EXPECT_EQ(jm_->ExportTemplate("", nullptr), -1);
    TemplateAside aside(kImportTemplate);
    const fs::path asked = dir_ / "减免模板.xlsx";
    EXPECT_EQ(jm_->ExportTemplate(asked.string(), nullptr), -1);
    EXPECT_EQ(ioError(), std::make_pair(1, std::string("减免事项附表模板下载失败，请重试！")));
    EXPECT_FALSE(fs::exists(asked));
    // A template without its code sheet: the download says it failed.
    auto excel = GetGlobalExcelService();
    // Closing drops whatever workbook the service holds, so the one saved at the template's path
    // has no code sheet. The download now finds a file but fails at a later step, with another
    // message than before.
    excel->Close();
    ASSERT_TRUE(excel->SaveAs(TestEnv::get().programFolder() + "AppModules/RAZERO/" + kImportTemplate));
    excel->Close();
    EXPECT_EQ(jm_->ExportTemplate(asked.string(), nullptr), -1);
    EXPECT_EQ(ioError(), std::make_pair(1, std::string("写文件失败！")));
    // Has to go before the destructor of aside moves the real template back to this path.
    fs::remove(TestEnv::get().programFolder() + "AppModules/RAZERO/" + kImportTemplate);
}

TEST_F(JMExportTest, SevenReductionLinesInsertTwoRowsAndMoveTotalsAndTheTaxFreeSection) {
    auto p1 = enrol("JME_P1", "甲一", "110101199001010011");
    auto p2 = enrol("JME_P2", "乙二", "110101199001010022");
    auto p3 = enrol("JME_P3", "丙三", "110101199001010033");
    auto p4 = enrol("JME_P4", "丁四", "110101199001010044");
    // Five lines here and two for the next payee make seven. The form has five reduction rows, so
    // two must be inserted.
    hold(p1.get(), "0101", 0, "15",
         {{"SXA031900783", "0005013001", "1"}, {"SXA031900783", "0005013002", "2"}, {"SXA031900783", "0005013003", "3"},
          {"SXA031900783", "0005013004", "4"}, {"SXA031900783", "0005013005", "5"}});
    // The held amount is 30 but the lines add up to 30.25. The total of 45.25 expected below (15 +
    // 30.25) shows that the form adds lines, not held amounts.
    hold(p2.get(), "0101", 0, "30", {{"SXA031900042", "0005012710", "10"}, {"SXA031900783", "0005013006", "20.25"}});
    hold(p3.get(), "0101", 0, "99");  // no lines: not on the form
    hold(p4.get(), "0101", 1, "70.5", {{"SXA031999998", "0005129999", "30"}, {"SXA031999998", "0005129999", "40.5"}});

    auto agent = GetGlobalKjywrInfo();
    std::string name, code;
    agent->GetKJYWRMC(name);
    agent->GetKJYWRBM(code);
    agent->SetKJYWRMC("测试扣缴单位");
    agent->SetKJYWRBM("91110000TEST00012X");
    const fs::path file = dir_ / "报告表.xlsx";
    const std::int32_t result = jm_->ExportObjects(held(0).get(), held(1).get(), file.string());
    // The agent's details are shared by the whole process. They are put back before the ASSERT,
    // which would leave the test at once on a failure.
    agent->SetKJYWRMC(name);
    agent->SetKJYWRBM(code);
    ASSERT_EQ(result, 0) << ioError().second;
    EXPECT_EQ(modeOf(file), 0600u);
    const json book = ReadWorkbook(file);
    if (book.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";

    EXPECT_EQ(CellOf(book, 0, 1, 0), "所属期：  2020年01月01日 至 2020年01月31日");
    EXPECT_EQ(CellOf(book, 0, 2, 2), "测试扣缴单位");
    EXPECT_EQ(CellOf(book, 0, 2, 7), "91110000TEST00012X");
    const std::string item = ItemName("0101");
    // Indexes count from 0. The nulls in columns 4 and 6 are the right halves of the merged pairs
    // D:E and F:G, whose text sits in the left cell. Column 0 numbers the lines on across payees.
    EXPECT_EQ(rowOf(book, 0, 5, 0, 8), json({1, "甲一", "SBHJME_P1", item, nullptr, "其他", nullptr, "其他减免一", 1}));
    EXPECT_EQ(rowOf(book, 0, 10, 0, 8),
              json({6, "乙二", "SBHJME_P2", item, nullptr, "残疾、孤老、烈属减征个人所得税", nullptr,
                    "残疾、孤老人员和烈属的所得减征个人所得税", 10}));
    EXPECT_EQ(rowOf(book, 0, 11, 0, 8), json({7, "乙二", "SBHJME_P2", item, nullptr, "其他", nullptr, "其他减免六", 20.25}));
    // The reduction total in row 12, the tax-free section two rows lower than the template's.
    EXPECT_EQ(rowOf(book, 0, 12, 0, 8), json({"合计", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 45.25}));
    EXPECT_EQ(CellOf(book, 0, 13, 0), "二、免税收入");
    EXPECT_EQ(rowOf(book, 0, 15, 0, 8), json({1, "丁四", "SBHJME_P4", item, nullptr, "免税项目", nullptr, "其他免税", 30}));
    EXPECT_EQ(CellOf(book, 0, 16, 8), 40.5);
    EXPECT_EQ(CellOf(book, 0, 17, 1), nullptr);
    // Both totals moved down by the two inserted rows, from 18 to 20 and from 28 to 30; the two
    // tax-free lines fit the form as it is. The amounts are 30 + 40.5 = 70.5 and 45.25 + 70.5 =
    // 115.75.
    EXPECT_EQ(CellOf(book, 0, 20, 8), 70.5);
    EXPECT_EQ(CellOf(book, 0, 30, 8), 115.75);
    EXPECT_EQ(CellOf(book, 0, 30, 0), "减免税额及免税收入合计");
    const json& merged = book["sheets"][0]["merged"];
    // Sheet notation counts from 1, so D11:E11 is row index 10. Rows 11 and 12 hold the sixth and
    // seventh line and need the same merges as the others; A13:H13 and A21:H21 are the moved
    // section totals.
    for (const char* range : {"D11:E11", "F11:G11", "D12:E12", "F12:G12", "A13:H13", "A21:H21"})
        EXPECT_NE(std::find(merged.begin(), merged.end(), range), merged.end()) << range;
}

TEST_F(JMExportTest, AReportFormOfTaxFreeLinesAloneTakesItsMonthAndShowsAZeroReductionTotal) {
    auto p4 = enrol("JME_P4", "丁四", "110101199001010044");
    auto summary = hold(p4.get(), "0101", 1, "30", {{"SXA031999998", "0005129999", "30"}});
    // hold() returns the very object it put in the manager's list, so this change reaches the
    // export. With no reductions held, the period has to come from the tax-free summary.
    summary->SetSDYF("202003");
    const fs::path file = dir_ / "免税报告表.xlsx";
    ASSERT_EQ(jm_->ExportObjects(held(0).get(), held(1).get(), file.string()), 0) << ioError().second;
    const json book = ReadWorkbook(file);
    if (book.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    EXPECT_EQ(CellOf(book, 0, 1, 0), "所属期：  2020年03月01日 至 2020年03月31日");
    EXPECT_EQ(CellOf(book, 0, 5, 1), nullptr);
    // No rows are inserted here, so the totals stand at the template's own rows 10, 18 and 28.
    EXPECT_EQ(CellOf(book, 0, 10, 8), 0);
    EXPECT_EQ(rowOf(book, 0, 13, 0, 1), json({1, "丁四"}));
    EXPECT_EQ(CellOf(book, 0, 18, 8), 30);
    EXPECT_EQ(CellOf(book, 0, 28, 8), 30);
}

// A name no document can hold (stray bytes here) stops the report form naming its cell; what the
// form saves of a failed export still opens, the name's cell left empty.
TEST_F(JMExportTest, AHostileNameStopsTheReportFormNamingItsCell) {
    // The byte 0xFF occurs in no valid UTF-8 text.
    auto p4 = enrol("JME_P4", "丁\xFF四", "110101199001010044");
    auto summary = hold(p4.get(), "0101", 1, "30", {{"SXA031999998", "0005129999", "30"}});
    summary->SetSDYF("202003");
    const fs::path file = dir_ / "免税报告表.xlsx";
    EXPECT_EQ(jm_->ExportObjects(held(0).get(), held(1).get(), file.string()), -1);
    // The message counts from 1: row 14, column 2 is the cell read below at indexes 13 and 1.
    EXPECT_NE(ioError().second.find(Format(kUnwritableCellText, 14, 2)), std::string::npos) << ioError().second;
    // ReadWorkbook gives the same discarded value without Python and for a file openpyxl cannot
    // open. Asking for Python first leaves the damaged file as the meaning of the next check.
    if (PythonWith("openpyxl").empty()) GTEST_SKIP() << "python3 with openpyxl not found";
    const json book = ReadWorkbook(file);
    ASSERT_FALSE(book.is_discarded()) << "the saved form does not open";
    EXPECT_EQ(CellOf(book, 0, 13, 1), nullptr);
}

TEST_F(JMExportTest, ExportsRefuseWithoutInformationRecordsOrTemplate) {
    auto p1 = enrol("JME_P1", "甲一", "110101199001010011");
    auto empty = makeCom<TQWT_YKYJ_JMSummarys>();
    const fs::path file = dir_ / "导出.xlsx";
    // The report form called directly says nothing when there is nothing to write.
    EXPECT_EQ(jm_->ExportObjects(empty.get(), nullptr, file.string()), -1);
    EXPECT_EQ(ioError().second, "");
    // The missing information is reported although there are no records either, so it is checked
    // first. The calls that follow each remove one obstacle and meet the next.
    EXPECT_EQ(jm_->ExportObjects(nullptr, empty.get(), nullptr, nullptr), -1);
    EXPECT_EQ(ioError(), std::make_pair(1, std::string("导出信息没设置。")));
    EXPECT_EQ(jm_->ExportObjects(empty.get(), empty.get(), nullptr, info(file, 2).get()), -1);
    EXPECT_EQ(ioError(), std::make_pair(1, std::string("没有可供导出的记录。")));
    hold(p1.get(), "0101", 0, "1", {{"SXA031900783", "0005013001", "1"}});
    {
        // The block puts the report template back before the other one is moved, so each refusal
        // has a single cause.
        TemplateAside aside(kReportTemplate);
        EXPECT_EQ(jm_->ExportObjects(held(0).get(), nullptr, nullptr, info(file, 1).get()), -1);
        EXPECT_EQ(ioError(), std::make_pair(1, std::string("减免信息导出模板不存在")));
    }
    {
        TemplateAside aside(kImportTemplate);
        EXPECT_EQ(jm_->ExportObjects(held(0).get(), nullptr, nullptr, info(file, 2).get()), -1);
        EXPECT_EQ(ioError(), std::make_pair(1, std::string("减免信息导出模板不存在")));
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(JMExportTest, TheListExportImportsAgainToTheSameSummaries) {
    const std::string t = TypeName("201"), item = ItemName("0101");
    auto p1 = enrol("JME_P1", "甲一", "110101199001010011");
    auto p3 = enrol("JME_P3", "丙三", "110101199001010033");
    auto p6 = enrol("JME_P6", "己六", "110101199001010066");
    // The held amount equals the sum of the lines, 100 + 50.5, because the import at the end
    // refuses a summary whose lines do not add up to it.
    hold(p1.get(), "0101", 0, "150.5", {{"SXA031900783", "0005013001", "100"}, {"SXA031900783", "0005013002", "50.5"}});
    // Without lines this payee still gets a row in the list, its last three cells empty, and the
    // import refuses that row.
    hold(p6.get(), "0101", 0, "100");
    hold(p3.get(), "0101", 1, "10.01", {{"SXA031999998", "0005129999", "10.01"}});

    const fs::path file = dir_ / "清单.xls";
    ASSERT_EQ(jm_->ExportObjects(held(0).get(), held(1).get(), nullptr, info(file, 2).get()), 0)
        << ioError().second;
    const fs::path written = dir_ / "清单.xlsx";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(modeOf(written), 0600u);
    const json book = ReadWorkbook(written);
    // Not a skip: the import below needs no Python and is checked in either case.
    if (!book.is_discarded()) {
        EXPECT_EQ(rowOf(book, 0, 1, 0, 7),
                  json({"甲一", t, "110101199001010011", item, "减免税额", "SXA031900783", "0005013001", 100}));
        EXPECT_EQ(rowOf(book, 0, 2, 7, 7), json({50.5}));
        EXPECT_EQ(rowOf(book, 0, 3, 0, 7),
                  json({"己六", t, "110101199001010066", item, "减免税额", nullptr, nullptr, nullptr}));
        EXPECT_EQ(rowOf(book, 0, 4, 0, 7),
                  json({"丙三", t, "110101199001010033", item, "免税收入", "SXA031999998", "0005129999", 10.01}));
        EXPECT_EQ(CellOf(book, 1, 2, 2), "SXA031900042");  // the code sheet is filled too
    }

    ComPtr<IQWT_JMSummarys> again;
    ASSERT_EQ(jm_->ImportJMFromFile(written.string(), again, nullptr), 0) << ioError().second;
    // After a successful import the error information carries the path of the report, a GBK text,
    // instead of an error.
    ComPtr<IErrorInfo> e;
    jm_->GetErrorInfo(e);
    std::string reportFile;
    e->GetErrorMsg(reportFile);
    const std::string report = fromGbk(qwt::test::readFile(reportFile));
    // The report counts sheet rows from 1, so its row 4 is row index 3 above, the payee without
    // lines. The three good rows group into two summaries, one per payee and mode.
    EXPECT_NE(report.find("共读取[4]条信息，其中[3]条信息正确，可以导入。"), std::string::npos) << report;
    EXPECT_NE(report.find("行:4 【减免事项】项为空，无法导入，请检查。"), std::string::npos) << report;
    ASSERT_EQ(again->GetCount(), 2);
    for (std::int32_t jmfs : {0, 1}) {
        auto source = held(jmfs);
        ComPtr<IQWT_JMSummary> original;
        // The first summary held in each mode; in mode 0 that is the payee with two lines.
        source->GetItem(0, original);
        std::string nsrid;
        original->GetNSRID(nsrid);
        ComPtr<IQWT_JMSummary> copy;
        again->FindSummary(nsrid, "0101", jmfs, copy);
        ASSERT_TRUE(copy) << nsrid;
        EXPECT_EQ(copy->GetVerifyState(), original->GetVerifyState());
        ComPtr<IQWT_JMItems> a, b;
        original->GetJMItems(a);
        copy->GetJMItems(b);
        ASSERT_EQ(a->GetCount(), b->GetCount());
        // Compared by position, so the lines must also come back in their order.
        for (int i = 0; i < a->GetCount(); ++i) {
            ComPtr<IQWT_JMItem> x, y;
            a->GetItem(i, x);
            b->GetItem(i, y);
            std::string xs, ys, xz, yz;
            x->GetJMSX(xs);
            y->GetJMSX(ys);
            x->GetJMXZ(xz);
            y->GetJMXZ(yz);
            EXPECT_EQ(xs, ys);
            EXPECT_EQ(xz, yz);
            EXPECT_EQ(x->GetJMJE(), y->GetJMJE());
        }
    }
}

}  // namespace jm_export
}  // namespace qwt::wagetax::test
