// The platform pension records' files: the export workbook read back by a second reader, the
// print data set's fields and the printed PDF's text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/tests/support/passes.h"
#include "testing/support/checks.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/tests/schedules/sched_testsupport.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;

namespace {

// Feeds one two-record sample through the manager's three outputs: the exported workbook, the
// print data set and the printed PDF. Each test builds its own sample and compares what comes out
// with the values set here. The first record has its fields filled, to show how codes and amounts
// are turned into text, and the second stays bare, to show what an unset field gives.
class ZbxSyylbxFileTest : public ZbxSyylbxTest {
protected:
    // Two records: one of a staff member with all fields, one bare.
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> sample() {
        // Held in a variable because the record is built from its raw pointer. The document type
        // and deduction month are not set in this function, yet the tests expect 201 and 201901,
        // so they come with the record.
        auto p = payee("ZBX001", "张伟", "110101199003070011");
        auto first = record(p.get(), "300", "ZH001", "A1B2");
        first->SetGH("G01");
        first->SetGJ("156");
        first->SetNDBF(money("1234.5"));
        first->SetYDPJBF(money("12.34"));
        first->SetJFQQ("2019-01-01");
        first->SetJFQZ("2019-12-31");
        // Only the code is set; the outputs show its caption 已抵扣.
        first->SetDKZT("1");
        first->SetSJXGSJ("2019-01-05 10:20:30");
        auto second = record(payee("ZBX002", "李娜", "110101199003070022").get(), "0", "ZH002", "C3D4");
        // The local pointers end with this function, so the list must hold its own references for
        // the tests to read the records afterwards.
        return records({first.get(), second.get()});
    }
};

TEST_F(ZbxSyylbxFileTest, ExportWritesARecordPerRowBelowTheHeader) {
    const auto file = dir_ / "pension.xlsx";
    ASSERT_EQ(zbx_->ExportObjects(sample().get(), file.string(), nullptr), 0) << zbxError().second;
    const nlohmann::json sheets = ReadFirstSheets({file});
    // A missing reader skips the test rather than failing it. The check stands after the export,
    // so the export's return value is tested even without Python.
    if (sheets.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    ASSERT_TRUE(sheets.is_array() && sheets.size() == 1u) << sheets.dump();
    const auto& rowsRead = sheets[0];
    ASSERT_EQ(rowsRead.size(), 3u) << rowsRead.dump();
    EXPECT_EQ(rowsRead[0][5], "税延养老账户编码");
    // The workbook holds text for reading: the country, document type and deduction codes become
    // names, and amounts are padded to two decimals, so 1234.5 becomes "1234.50".
    EXPECT_EQ(rowsRead[1], (nlohmann::json{"G01", "张伟", ZbxCountryShortName("156"), ZbxDocumentTypeName("201"),
                                           "110101199003070011", "ZH001", "A1B2", "300.00", "1234.50", "12.34",
                                           "2019-01-01", "2019-12-31", "201901", "已抵扣", "2019-01-05 10:20:30"}));
    EXPECT_EQ(rowsRead[2][5], "ZH002");
    EXPECT_EQ(rowsRead[2][13], nullptr);  // no deduction state loaded, no caption
}

TEST_F(ZbxSyylbxFileTest, PrintDataSetHasTheLayoutsFieldsAndARowPerRecord) {
    ComPtr<IMemDataSet> data;
    ASSERT_TRUE(zbx_->DoCreatePrintDataSet(sample().get(), data)) << zbxError().second;
    std::vector<std::string> fields, row;
    // Folds each field into name:type:size, such as "YDBF:6:0", so one comparison covers the
    // layout and the field order.
    for (int f = 0; f < data->GetFieldCount(); ++f) {
        std::string name;
        data->GetFieldName(f, name);
        fields.push_back(name + ":" + std::to_string(data->GetFieldType(f)) + ":" + std::to_string(data->GetFieldSize(f)));
        std::string text;
        data->GetText(0, f, text);
        row.push_back(text);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"GH:1:80", "XM:1:100", "GJ:1:100", "ZZLX:1:100", "ZZHM:1:100",
                                                "SYYLZHBH:1:140", "BSJYM:1:100", "YDBF:6:0", "NDBF:6:0", "YDPJBF:6:0",
                                                "JFQQ:1:100", "JFQZ:1:100", "SBKCYF:1:100", "DKZT:1:100",
                                                "SJXGSJ:1:140"}));
    ASSERT_EQ(data->GetRecordCount(), 2);
    // The data set gives amounts unpadded, "300" where the workbook has "300.00". The PDF test
    // expects "300.00", so the padding comes after this step.
    EXPECT_EQ(row, (std::vector<std::string>{"G01", "张伟", ZbxCountryShortName("156"), ZbxDocumentTypeName("201"),
                                             "110101199003070011", "ZH001", "A1B2", "300", "1234.5", "12.34",
                                             "2019-01-01", "2019-12-31", "201901", "已抵扣", "2019-01-05 10:20:30"}));
}

TEST_F(ZbxSyylbxFileTest, PrintedReportHoldsTheNamesAndAmounts) {
    QWT_RELEASE_PASS_ONLY("the report printer is built with the GUI only");
    std::string temp;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(temp);
    ASSERT_FALSE(temp.empty());
    auto printed = [&] {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(temp, ec))
            if (e.path().filename().string().rfind("rpt_zbxsyylbx_", 0) == 0) found.push_back(e.path());
        return found;
    };
    // Clears reports left by earlier runs; otherwise the count of exactly one below would not
    // prove that this call printed the file.
    for (const auto& old : printed()) std::filesystem::remove(old);
    const std::int32_t result = zbx_->PrintObjects(sample().get());
    ASSERT_EQ(result, 0) << zbxError().second;
    const auto pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string txt = (dir_ / "report.txt").string();
    // The single quotes keep a path with spaces as one argument, and -layout keeps the text of a
    // table row together.
    const std::string command = "pdftotext -layout '" + pdfs[0].string() + "' '" + txt + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "pdftotext (scripts/deps installs it) did not read " << pdfs[0];
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(txt.c_str(), "rb"), &std::fclose);
    ASSERT_TRUE(in);
    std::string text;
    char buffer[4096];
    // The last block may be short, so only the n bytes read are appended.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) text.append(buffer, n);
    for (const char* expected : {"张伟", "李娜", "ZH001", "1234.50", "300.00", "12.34", "9600.00"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    std::filesystem::remove(pdfs[0]);
}

}  // namespace

}  // namespace qwt::wagetax::test
