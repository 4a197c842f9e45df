// The spreadsheet service: values and texts, round trips through a second reader, templates
// kept intact, legacy workbooks.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/tests/excel_support.h"
#include "platform/hostsvc/excel/xlsx_util.h"

using namespace qwt;
using namespace excel_test;

// The text is a fixed decimal rounded to fifteen significant digits, with no exponent and no sign
// on zero. 0.1 + 0.2 is the double 0.30000000000000004 and comes out as 0.3; the eighteen digits
// of 110101199001011234 come out with the last three as zeros.
TEST(ExcelText, NumbersReadAsAPlainDecimal) {
    struct Case {
        double v;
        std::string text;
    } cases[] = {
        {0, "0"},        {-0.0, "0"},          {1, "1"},           {-12.5, "-12.5"},
        {0.1 + 0.2, "0.3"}, {1234567.891, "1234567.891"}, {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"}, {110101199001011234.0, "110101199001011000"}, {123456789012345.6, "123456789012346"},
        // Past fifteen digits: rounded there, a carry running through every nine, either sign.
        {-5040.710000000001, "-5040.71"}, {99999.99999999999, "100000"}, {-1.0000000000000002e-5, "-0.00001"},
        {1.2345678901234567e-300, "0." + std::string(299, '0') + "123456789012346"},
        {9.876543210987654e25, "98765432109876500000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(excel::plainNumberText(c.v), c.text) << c.v;
}

// Money, rates and counts as they are typed: the shortest decimal that reads back as the same
// number, the fixed form the standard library prints, whenever that has at most 15 digits (and
// is not a tiny number written out to dozens of places).
TEST(ExcelText, NumbersReadAsTheShortestDecimalThatReadsBack) {
    // Five series over 4,001 steps give values of both signs and very different sizes. Many of the
    // sevenths, 1/7 for one, need more than fifteen digits and drop out of the comparison below.
    std::vector<double> values;
    for (int i = -2000; i <= 2000; ++i) {
        values.push_back(i * 0.01);
        values.push_back(i * 1.25 + 0.1);
        values.push_back(i / 7.0);
        values.push_back(i * 1e-6);
        values.push_back(i * 123456789.123);
    }
    // These sit at the edges of the rule. 999999999999999 has fifteen digits and is compared, 1e15
    // has sixteen and is not. 0.3 - 1e-17 is the same double as 0.3, because doubles near there
    // lie about 5.5e-17 apart.
    for (double v : {0.1, 0.7, 1e-9, 5e-324, 999999999999999.0, 1e15, 4503599627370497.0, 0.3 - 1e-17, 2.675})
        values.push_back(v);
    int compared = 0;
    for (double v : values) {
        if (v == 0) continue;
        // The fixed form of 5e-324 is "0.", 323 zeros and a 5, which makes 326 characters, so a
        // shorter buffer could fail the conversion.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        ASSERT_EQ(r.ec, std::errc());
        std::string expected(buf, r.ptr);
        // Digits count from the first one that is not zero, later zeros included: "0.0012" has two
        // and "1000" has four. Zeros before that first digit give only the size.
        size_t sig = 0;
        bool leading = true;
        for (char ch : expected)
            if (ch >= '1' && ch <= '9') leading = false, ++sig;
            else if (ch == '0' && !leading) ++sig;
        if (sig > 15 || expected.size() >= 40) continue;
        ++compared;
        EXPECT_EQ(excel::plainNumberText(v), expected) << v;
    }
    // The loop skips what does not fit the rule, so this floor keeps the test from passing with
    // hardly anything compared.
    EXPECT_GT(compared, 10000);
}

// A cell's number is the double the standard conversion makes of its text, to the bit, whether
// it came the short way (a plain decimal) or the long one; what the conversion refuses stays text.
TEST(ExcelText, CellNumbersReadAsTheStandardConversionReadsThem) {
    // from_chars decides what counts as a number here. It refuses a leading plus or space, stops
    // after the 0 of "0x10", reports "-1e400" as out of range and accepts "inf" and "nan";
    // readNumber must agree on each. 9007199254740993 is 2^53 + 1, which no double holds, so its
    // rounding is compared too.
    std::vector<std::string> texts = {"0", "-0", "007", "5040.71", "5040.710000000001", "-0.25", "0.1", "0.3",
                                      "9007199254740991", "9007199254740993", "123456789012345678",
                                      "1234567890123456789", "0.0000000000000000000001", "0.00000000000000000000001",
                                      "2.675", "1e5", "1.5E3", "-1e400", "5.", ".5", "-", "", "1.2.3", "1,5",
                                      " 1", "1 ", "+1", "0x10", "inf", "nan", "--1", "1-"};
    // The series vary the number of digits on both sides of the point. For i = 13 they give
    // "2944.13" and "-13." followed by thirteen zeros and a 1.
    for (int i = 1; i < 3000; ++i) {
        texts.push_back(std::to_string(i * 7919 % 100003) + "." + std::to_string(i % 997));
        texts.push_back("-" + std::to_string(i) + "." + std::string(static_cast<std::size_t>(i % 20), '0') + "1");
    }
    for (const std::string& text : texts) {
        double expected = 0, got = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool standard = r.ec == std::errc() && r.ptr == text.data() + text.size();
        ASSERT_EQ(excel::readNumber(text, got), standard) << text;
        // Comparing the bytes tells -0 from 0, which == would not, and lets a NaN match itself.
        if (standard) EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " " << expected;
    }
}

// This rule is stricter than readNumber, since it decides whether a text handed to a cell may
// become a number at all. "0101" would lose its leading zero, and 110101199001011234 would be
// stored as 110101199001011232, as doubles of that size lie 16 apart.
TEST(ExcelText, OnlyPlainNumberTextsBecomeNumbers) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{"12", true},      {"-3.25", true}, {"0.5", true},   {"0101", false}, {"1e5", false},
                 {"", false},       {"1,000", false}, {" 1", false},  {"110101199001011234", false},
                 {"12.", false},    {"abc", false},  {"0", true}};
    for (const auto& c : cases) {
        double d = 0;
        EXPECT_EQ(excel::parsePlainNumber(c.text, d), c.number) << c.text;
    }
}

// The kinds are 0 for no date, 1 for a date, 2 for a date with a time and 3 for a time alone.
// Letters inside brackets or quotes do not count: the d of [Red] and of "days" leaves the format a
// plain number.
TEST(ExcelText, DateFormatsAreRecognised) {
    EXPECT_EQ(excel::dateKindOfFormat("yyyy-mm-dd"), 1);
    EXPECT_EQ(excel::dateKindOfFormat("yyyy\"年\"m\"月\"d\"日\""), 1);
    EXPECT_EQ(excel::dateKindOfFormat("yyyy-mm-dd hh:mm:ss"), 2);
    EXPECT_EQ(excel::dateKindOfFormat("[h]:mm"), 3);
    EXPECT_EQ(excel::dateKindOfFormat("#,##0.00"), 0);
    EXPECT_EQ(excel::dateKindOfFormat("[Red]0.00;\"days\""), 0);
    EXPECT_EQ(excel::dateKindOfFormat("General"), 0);
    EXPECT_EQ(excel::dateKindOfBuiltin(14), 1);
    EXPECT_EQ(excel::dateKindOfBuiltin(22), 2);
    EXPECT_EQ(excel::dateKindOfBuiltin(4), 0);
}

TEST(ExcelText, InsertedRowsShiftReferences) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SUM(D4:D9)", "SUM(D4:D12)"},          // range spanning the insertion grows
        {"A3+$B$10*2", "A3+$B$13*2"},           // only rows at or below move
        {"'申报表'!$A$8:$F$20", "'申报表'!$A$11:$F$23"},
        {"附表!A10", "附表!A10"},                // another sheet stays
        {"\"A10\"&B10", "\"A10\"&B13"},          // text literals stay
        {"LOG10(A10)", "LOG10(A13)"},
        {"'申报表'!$3:$12", "'申报表'!$3:$15"},
        {"A1:C1 A10:C10", "A1:C1 A13:C13"},
    };
    // The insertion point 4 is a zero-based row, so row 5 and the rows below it move down by 3:
    // A10 becomes A13 and A3 stays. The last argument is true as insertRows() passes it for a
    // sheet's own formulas, where a reference without a sheet name means this sheet.
    for (const auto& c : cases)
        EXPECT_EQ(excel::shiftRowRefs(c.in, 4, 3, "申报表", true), c.out) << c.in;
}

TEST(ExcelService, CellsOfANewWorkbook) {
    Svc s;
    // Cells are addressed by column first and then row, both from zero, so (5, 0) is F1 and (0, 3)
    // is A4. Those two set the counts of 6 columns and 4 rows expected below.
    auto c = s.cells();
    c->SetText(0, 0, "姓名");
    c->SetNumber(1, 0, 1234.5);
    c->SetInteger(2, 0, 42);
    c->SetNumberDecimals(3, 0, 2.345, 2);
    c->SetDateTime(4, 0, encodeDate(2024, 2, 29));
    c->SetDateTime(5, 0, encodeDateTime(2024, 2, 29, 13, 5, 9));
    c->SetCellText(0, 3, "末行");
    std::string t;
    c->GetText(0, 0, t);
    EXPECT_EQ(t, "姓名");
    c->GetCellText(1, 0, t);
    EXPECT_EQ(t, "1234.5");
    c->GetText(2, 0, t);
    EXPECT_EQ(t, "42");
    c->GetText(3, 0, t);
    EXPECT_EQ(t, "2.35");
    c->GetText(4, 0, t);
    EXPECT_EQ(t, "2024-02-29");
    c->GetText(5, 0, t);
    EXPECT_EQ(t, "2024-02-29 13:05:09");
    // The number comes from the cell itself and not from its text; a cell holding a text that is
    // no number gives 0.
    EXPECT_DOUBLE_EQ(c->GetNumber(1, 0), 1234.5);
    EXPECT_DOUBLE_EQ(c->GetNumber(0, 0), 0);
    EXPECT_EQ(c->RowCount(), 4);
    EXPECT_EQ(c->GetRowCount(), 4);
    EXPECT_EQ(c->GetColCount(), 6);
    EXPECT_FALSE(c->IsEmptyRow(0));
    // Row 1 lies between used rows but was never written. A row index outside the sheet is
    // answered as empty too, not as a failure.
    EXPECT_TRUE(c->IsEmptyRow(1));
    EXPECT_TRUE(c->IsEmptyRow(-5));
    // Clearing a cell gives the row back.
    c->SetText(0, 3, "");
    // The cleared cell no longer counts as a value, and rows 1 and 2 never held one, so the count
    // drops from 4 straight to 1.
    EXPECT_EQ(c->RowCount(), 1);

    ComPtr<IExcelCell> cell;
    c->GetCell(6, 1, cell);
    // SetValue chooses the type from the text: "12.75" becomes a number, "0101" stays a text
    // because of its leading zero. SetText makes no such choice and stores "99" as a text.
    cell->SetValue("12.75");
    EXPECT_DOUBLE_EQ(c->GetNumber(6, 1), 12.75);
    cell->SetValue("0101");
    cell->GetText(t);
    EXPECT_EQ(t, "0101");
    EXPECT_DOUBLE_EQ(c->GetNumber(6, 1), 101);  // a numeric text still reads as a number
    cell->SetText("99");
    c->GetText(6, 1, t);
    EXPECT_EQ(t, "99");
}

// A time of day is rounded to the whole second when the cell is read as text. Half a second goes
// up and 499 milliseconds go down, and a time that reaches midnight must carry into the day, the
// month and the year.
TEST(ExcelService, DateTimesNearMidnightReadAsTheRoundedValue) {
    Svc s;
    auto c = s.cells();
    struct Case { TDateTime at; const char* want; };
    const Case cases[] = {
        {encodeDateTime(2024, 2, 29, 23, 59, 59, 991), "2024-03-01"},  // rounds to midnight: the next day
        {encodeDateTime(2023, 12, 31, 23, 59, 59, 500), "2024-01-01"},
        {encodeDateTime(2024, 2, 29, 23, 59, 59, 499), "2024-02-29 23:59:59"},
        {encodeDateTime(2024, 2, 29, 0, 0, 0, 400), "2024-02-29"},
        {encodeDateTime(2024, 2, 29, 12, 0, 0, 600), "2024-02-29 12:00:01"},
    };
    int row = 0;
    for (const Case& k : cases) {
        c->SetDateTime(0, row, k.at);
        std::string t;
        c->GetText(0, row, t);
        EXPECT_EQ(t, k.want) << k.at.value;
        ++row;
    }
}

TEST(ExcelService, CloseStartsAFreshWorkbook) {
    Svc s;
    s.cells()->SetText(0, 0, "x");
    // The workbook and its cells are fetched again after closing, because the objects handed out
    // earlier belong to the workbook that was dropped.
    s.svc->CloseWorkBook();
    ComPtr<IExcelWorkBook> wb;
    s.svc->GetWorkBook(wb);
    ComPtr<IExcelCells> c;
    wb->GetCells(c);
    EXPECT_EQ(c->GetRowCount(), 0);
    ComPtr<IExcelSheets> sheets;
    s.svc->GetSheets(sheets);
    EXPECT_EQ(sheets->Count(), 1);
    EXPECT_EQ(sheets->GetCount(), 1);
    // A fresh workbook has one sheet, so index 3 is refused. The call returns false and leaves its
    // reason in the service's error text.
    EXPECT_FALSE(s.svc->SetActiveSheet(3));
    EXPECT_FALSE(s.error().empty());
}

TEST(ExcelRoundTrip, SecondReaderSeesValuesMergesAndNames) {
    REQUIRE_PYTHON();
    auto wb = excel::Workbook::createEmpty();
    wb->renameSheet(0, "人员名单");
    auto s0 = wb->sheet(0);
    // The ampersand and the angle brackets must be escaped in the shared strings, or the second
    // reader could not parse that part.
    wb->setText(*s0, 0, 0, "标题 & <说明>");
    // The range runs first column, first row, last column, last row, so it covers A1 to D1.
    wb->merge(*s0, {0, 0, 3, 0});
    // Outer spaces survive only if the string is written with xml:space="preserve", which
    // writeStrings() adds for texts that begin or end with a space or line break.
    wb->setText(*s0, 0, 1, "  前后空格  ");
    wb->setNumber(*s0, 1, 1, -0.125);
    // The value is rounded as well as formatted: the file holds 3.1416 with the format 0.0000, not
    // 3.14159 with a format that hides the last digit.
    wb->setNumberDecimals(*s0, 2, 1, 3.14159, 4);
    wb->setDateTime(*s0, 3, 1, encodeDate(2023, 12, 31).value);
    wb->setText(*s0, 0, 2, "换行\n第二行");
    wb->fitColumn(*s0, 0);
    auto s1 = wb->addSheet("Sheet2");
    wb->setText(*s1, 2, 4, "第二张");
    fs::path out = scratch("roundtrip.xlsx");
    wb->saveAs(out.string());

    auto j = dump(out);
    ASSERT_EQ(j["sheets"].size(), 2u);
    auto& a = j["sheets"][0];
    EXPECT_EQ(a["name"], "人员名单");
    EXPECT_EQ(a["cells"]["A1"]["v"], "标题 & <说明>");
    EXPECT_EQ(a["cells"]["A2"]["v"], "  前后空格  ");
    EXPECT_EQ(a["cells"]["B2"]["v"], "-0.125");
    EXPECT_EQ(a["cells"]["C2"]["v"], "3.1416");
    EXPECT_EQ(a["cells"]["C2"]["fmt"], "0.0000");
    EXPECT_EQ(a["cells"]["D2"]["v"], "2023-12-31 00:00:00");
    EXPECT_EQ(a["cells"]["A3"]["v"], "换行\n第二行");
    EXPECT_EQ(a["merges"], nlohmann::json::array({"A1:D1"}));
    EXPECT_TRUE(a["widths"].contains("A"));
    EXPECT_EQ(j["sheets"][1]["name"], "Sheet2");
    EXPECT_EQ(j["sheets"][1]["cells"]["C5"]["v"], "第二张");

    // And the engine reads back what it wrote.
    Svc s;
    ASSERT_TRUE(s.svc->Open(out.string())) << s.error();
    std::string t;
    // The second reader reports midnight with the date, while the engine leaves the time away when
    // it is zero.
    s.cells()->GetText(3, 1, t);
    EXPECT_EQ(t, "2023-12-31");
    s.cells()->GetText(0, 2, t);
    EXPECT_EQ(t, "换行\n第二行");
}

TEST(ExcelTemplate, FilledTemplateKeepsWhatWasNotTouched) {
    REQUIRE_PYTHON();
    fs::path tpl = scratch("template.xlsx");
    tool("template", tpl);
    auto before = entries(tpl);

    Svc s;
    ASSERT_TRUE(s.svc->Open(tpl.string())) << s.error();
    ComPtr<IExcelSheets> sheets;
    s.svc->GetSheets(sheets);
    ASSERT_EQ(sheets->Count(), 2);
    EXPECT_EQ(sheets->IndexOf("附表"), 1);
    ComPtr<IExcelSheet> form;
    sheets->GetSheet(0, form);
    std::string name;
    form->GetName(name);
    EXPECT_EQ(name, "申报表");
    ComPtr<IExcelCells> c;
    form->GetCells(c);
    std::string t;
    c->GetText(0, 0, t);
    EXPECT_EQ(t, "扣缴个人所得税报告表");
    // Eight payees: the five template rows plus three inserted above the totals row.
    ASSERT_TRUE(form->InsertRows(8, 3));
    for (int i = 0; i < 8; ++i) {
        c->SetInteger(0, 3 + i, i + 1);
        c->SetText(1, 3 + i, "员工" + std::to_string(i + 1));
        // Seventeen digits and a final one make an eighteen-digit number, which must go in as
        // text: as a double it could not keep its last digits.
        c->SetText(2, 3 + i, "11010119900101123" + std::to_string(i));
        c->SetNumber(3, 3 + i, 1000.5 * (i + 1));
    }
    // The name asks for .xls, but the workbook is written as .xlsx beside it, and no file may
    // appear under the name asked for.
    fs::path out = scratch("filled.xls");
    ASSERT_TRUE(s.svc->SaveAs(out.string())) << s.error();
    fs::path written = scratch("filled.xlsx");
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(out));

    auto after = entries(written);
    // These parts are compared byte for byte. The second sheet was not written to and the values
    // put into the first need no new cell format, so both must come out of the package as they
    // went in.
    for (const char* keep : {"xl/worksheets/sheet2.xml", "xl/styles.xml"}) {
        std::string a, b;
        for (auto& [n, d] : before)
            if (n == keep) a = d;
        for (auto& [n, d] : after)
            if (n == keep) b = d;
        EXPECT_FALSE(a.empty()) << keep;
        EXPECT_EQ(a, b) << keep << " changed";
    }

    auto j = dump(written);
    auto& f = j["sheets"][0];
    EXPECT_EQ(f["merges"], nlohmann::json::array({"A13:C13", "A1:F1"}));  // sorted as text
    EXPECT_EQ(f["cells"]["A13"]["v"], "合计");
    EXPECT_EQ(f["cells"]["D13"]["v"], "=SUM(D4:D12)");
    EXPECT_EQ(f["cells"]["D11"]["v"], "8004.0");
    EXPECT_EQ(f["cells"]["D11"]["fmt"], "#,##0.00");  // inserted rows look like the row above
    EXPECT_EQ(f["cells"]["B11"]["v"], "员工8");
    EXPECT_EQ(j["sheets"][1]["name"], "附表");
    EXPECT_EQ(j["sheets"][1]["cells"]["B2"]["v"], "2024-03-15 00:00:00");

    // The untouched sheet still reads its date and number.
    ASSERT_TRUE(s.svc->Open(written.string())) << s.error();
    s.cells(1)->GetText(1, 1, t);
    EXPECT_EQ(t, "2024-03-15");
    s.cells(1)->GetText(0, 1, t);
    EXPECT_EQ(t, "42");
    EXPECT_EQ(s.cells(0)->RowCount(), 13);
}

TEST(ExcelTemplate, DeletingASheetByName) {
    REQUIRE_PYTHON();
    fs::path tpl = scratch("template_del.xlsx");
    tool("template", tpl);
    Svc s;
    ASSERT_TRUE(s.svc->Open(tpl.string())) << s.error();
    ComPtr<IExcelSheets> sheets;
    s.svc->GetSheets(sheets);
    // An unknown name returns false and changes nothing, so the deletion after it still finds both
    // sheets.
    EXPECT_FALSE(sheets->DeleteByName("不存在"));
    ASSERT_TRUE(sheets->DeleteByName("申报表")) << s.error();
    EXPECT_EQ(sheets->Count(), 1);
    EXPECT_FALSE(sheets->Delete(0));  // the last sheet stays
    fs::path out = scratch("deleted.xlsx");
    ASSERT_TRUE(s.svc->SaveAs(out.string())) << s.error();
    auto j = dump(out);
    ASSERT_EQ(j["sheets"].size(), 1u);
    EXPECT_EQ(j["sheets"][0]["name"], "附表");
}

// A workbook in the old binary format is read into the same model as an .xlsx one, so dates,
// percentages and truth values get the same texts. Saving writes the new format, under
// people_out.xlsx although people_out.xls was asked for.
TEST(ExcelLegacy, XlsWorkbooksAreReadAndSavedAsXlsx) {
    REQUIRE_PYTHON();
    fs::path xls = scratch("people.xls");
    tool("xls", xls);
    Svc s;
    ASSERT_TRUE(s.svc->Open(xls.string())) << s.error();
    ComPtr<IExcelSheets> sheets;
    s.svc->GetSheets(sheets);
    ASSERT_EQ(sheets->Count(), 2);
    ComPtr<IExcelSheet> first;
    sheets->GetSheet(0, first);
    std::string t;
    first->GetName(t);
    EXPECT_EQ(t, "人员信息");
    auto c = s.cells(0);
    struct Case {
        int col, row;
        const char* text;
    } cases[] = {{0, 0, "姓名"}, {0, 1, "张三"}, {1, 1, "1234.5"}, {2, 1, "2024-01-15"},
                 {3, 1, "110101199001011234"}, {1, 2, "88"}, {2, 2, "2023-12-31"},
                 {4, 1, "TRUE"}, {5, 1, "3%"},  // read as the same cells of an .xlsx workbook
                 {6, 1, ""}};                   // xlwt stores no result for its formulas
    for (const auto& k : cases) {
        c->GetText(k.col, k.row, t);
        EXPECT_EQ(t, k.text) << k.col << "," << k.row;
    }
    EXPECT_EQ(c->RowCount(), 3);
    s.cells(1)->GetText(0, 0, t);
    EXPECT_EQ(t, "0.1");

    fs::path out = scratch("people_out.xls");
    ASSERT_TRUE(s.svc->SaveAs(out.string())) << s.error();
    auto j = dump(scratch("people_out.xlsx"));
    EXPECT_EQ(j["sheets"][0]["name"], "人员信息");
    EXPECT_EQ(j["sheets"][0]["cells"]["C2"]["v"], "2024-01-15 00:00:00");
    EXPECT_EQ(j["sheets"][0]["cells"]["B2"]["v"], "1234.5");
}

// A percent sign counts only where it acts as one. In quotes, after a backslash or inside brackets
// it is plain decoration, and the stored number is then not multiplied by 100 for display.
TEST(ExcelText, PercentFormatsAreRecognised) {
    struct Case {
        const char* code;
        bool percent;
    } cases[] = {{"0%", true},          {"0.00%;[Red]-0.00%", true}, {"0.00\"%\"", false},
                 {"0.00\\%", false},    {"[$%-804]0.00", false},     {"#,##0.00", false},
                 {"yyyy-mm-dd", false}, {"General", false}};
    for (const auto& c : cases) EXPECT_EQ(excel::isPercentFormat(c.code), c.percent) << c.code;
    EXPECT_TRUE(excel::isPercentBuiltin(9));
    EXPECT_TRUE(excel::isPercentBuiltin(10));
    EXPECT_FALSE(excel::isPercentBuiltin(2));
}

TEST(ExcelService, PercentCellsReadAsShown) {
    // Style 1: built-in "0.00%"; style 2: a custom percentage; style 3: a plain two-decimal amount.
    std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0%\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
        "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
        "<borders count=\"1\"><border/></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"10\"/><xf numFmtId=\"170\"/><xf numFmtId=\"2\"/></cellXfs>"
        "</styleSheet>";
    fs::path f = scratch("percent.xlsx");
    writePackage(f, {{"xl/styles.xml", styles},
                     {"xl/worksheets/sheet1.xml",
                      sheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.125</v></c><c r=\"B1\" s=\"2\"><v>0.07</v></c>"
                               "<c r=\"C1\" s=\"3\"><v>0.125</v></c><c r=\"D1\" s=\"1\" t=\"s\"><v>0</v></c></row>")},
                     {"xl/sharedStrings.xml",
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>3%</t></si></sst>"},
                     relsWithStrings()});
    Svc s;
    ASSERT_TRUE(s.svc->Open(f.string())) << s.error();
    auto c = s.cells();
    struct Case {
        int col;
        const char* text;
        double number;
    } cases[] = {{0, "12.5%", 0.125}, {1, "7%", 0.07}, {2, "0.125", 0.125}, {3, "3%", 0}};
    // The text follows the percentage format and the number does not: A1 reads "12.5%" and still
    // gives 0.125. C1 shows its stored 0.125 although its format has two decimals. D1 is the text
    // "3%", which does not read as a number and gives 0.
    for (const auto& k : cases) {
        std::string t;
        c->GetText(k.col, 0, t);
        EXPECT_EQ(t, k.text) << k.col;
        EXPECT_DOUBLE_EQ(c->GetNumber(k.col, 0), k.number) << k.col;
    }
    // A number written with decimals over a percentage cell takes a plain decimal format.
    c->SetNumberDecimals(0, 0, 0.12345, 4);
    std::string t;
    c->GetText(0, 0, t);
    EXPECT_EQ(t, "0.1235");
}

TEST(ExcelService, SheetGridCellObjectsAndIdentities) {
    // The identities are compared as literal text, so a change to any of these four fails here.
    EXPECT_EQ(IExcelSheet::IID.toString(), "{A92E78A8-2BE7-43DF-BE62-EAF7939B2701}");
    EXPECT_EQ(IFileCells::IID.toString(), "{1DFE8553-49BF-43C4-96D4-A406397F00CC}");
    EXPECT_EQ(IExcelSheets::IID.toString(), "{F03DEB83-194F-45EB-AE07-B60F2E5BEDEE}");
    EXPECT_EQ(IExcelService::IID.toString(), "{580C2705-B3F5-4ACA-9D8E-9A870658781E}");

    Svc s;
    auto sheet = s.active();
    auto c = s.cells();
    ComPtr<IExcelCell> cell;
    c->GetCell(1, 2, cell);
    cell->SetNumber(12.5);
    c->GetCell(2, 2, cell);
    cell->SetInteger(7);
    c->GetCell(3, 2, cell);
    cell->SetDateTime(encodeDate(2024, 3, 1));
    c->GetCell(0, 4, cell);
    cell->SetValue("合计");

    ComPtr<IFileCells> grid;
    sheet->GetFileCells(grid);
    ASSERT_TRUE(grid);
    // The counts reach from the first row and column to the last value: D3 sets four columns and
    // A5 sets five rows. Row 3 between them stays empty.
    EXPECT_EQ(grid->GetColCount(), 4);
    EXPECT_EQ(grid->GetRowCount(), 5);
    EXPECT_EQ(sheet->GetRowCount(), 5);
    EXPECT_EQ(sheet->GetColCount(), 4);
    EXPECT_TRUE(grid->IsEmptyRow(3));
    EXPECT_FALSE(grid->IsEmptyRow(2));
    struct Case {
        int col, row;
        const char* text;
    } cases[] = {{1, 2, "12.5"}, {2, 2, "7"}, {3, 2, "2024-03-01"}, {0, 4, "合计"}, {9, 9, ""}};
    for (const auto& k : cases) {
        ComPtr<IExcelCell> g;
        grid->GetCell(k.col, k.row, g);
        std::string t;
        g->GetText(t);
        EXPECT_EQ(t, k.text) << k.col << "," << k.row;
    }
    EXPECT_DOUBLE_EQ(c->GetNumber(2, 2), 7);
    // The cells object answers both interfaces.
    EXPECT_TRUE(c.as<IFileCells>());
    EXPECT_TRUE(grid.as<IExcelCells>());

    // Inserting no rows is no failure; a negative count is.
    EXPECT_TRUE(sheet->InsertRows(1, 0));
    EXPECT_EQ(sheet->GetRowCount(), 5);
    EXPECT_FALSE(sheet->InsertRows(1, -1));
}

TEST(ExcelService, TheClassMakesANewServicePerCreation) {
    const ServiceClass* cls = ExcelServiceClass();
    ASSERT_TRUE(cls);
    // The class is named by the text of IExcelService's own identity, the one checked in the test
    // above.
    EXPECT_STREQ(cls->className, "{580C2705-B3F5-4ACA-9D8E-9A870658781E}");
    ComPtr<IExcelService> a = cls->create().as<IExcelService>();
    ComPtr<IExcelService> b = cls->create().as<IExcelService>();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    ComPtr<IExcelSheet> sa, sb;
    a->GetActiveSheet(sa);
    b->GetActiveSheet(sb);
    ComPtr<IExcelCells> ca, cb;
    sa->GetCells(ca);
    sb->GetCells(cb);
    ca->SetText(0, 0, "甲");
    EXPECT_EQ(cb->RowCount(), 0);  // each holds its own workbook
}

TEST(ExcelService, TextThatIsNotUtf8IsRefusedAndTheSavedFileStaysReadable) {
    REQUIRE_PYTHON();
    // GBK bytes through SetText: the cell is refused and keeps what it held; the strings
    // written after it reach the file.
    Svc s;
    auto c = s.cells();
    c->SetText(0, 0, "张三");
    // The refusal comes before the cell is created, so B1 must be absent from the saved file
    // rather than present and empty.
    c->SetText(1, 0, toGbk("李四"));
    EXPECT_NE(s.error().find("UTF-8"), std::string::npos) << s.error();
    ComPtr<IExcelCell> cell;
    c->GetCell(0, 0, cell);
    // SetValue falls back to storing a text when the bytes are no plain number, so it has to
    // refuse them in the same way as SetText.
    cell->SetValue(toGbk("王五"));
    c->SetText(2, 0, "后面的文字");
    // Valid UTF-8 that is no XML character is kept, escaped, and the file stays readable.
    const std::string nonCharacters = "甲\xEF\xBF\xBE乙\xEF\xBF\xBF丙";
    c->SetText(3, 0, nonCharacters);
    std::string t;
    c->GetText(0, 0, t);
    EXPECT_EQ(t, "张三");
    c->GetText(1, 0, t);
    EXPECT_EQ(t, "");
    fs::path out = scratch("utf8_only.xlsx");
    ASSERT_TRUE(s.svc->SaveAs(out.string())) << s.error();
    auto j = dump(out);
    auto& cells = j["sheets"][0]["cells"];
    EXPECT_EQ(cells["A1"]["v"], "张三");
    EXPECT_EQ(cells["C1"]["v"], "后面的文字");
    EXPECT_FALSE(cells.contains("B1"));
    // The second reader is asked only whether D1 is there; the exact text is checked below by
    // reading the file back with the engine.
    EXPECT_TRUE(cells.contains("D1"));
    Svc again;
    ASSERT_TRUE(again.svc->Open(out.string())) << again.error();
    again.cells()->GetText(3, 0, t);
    EXPECT_EQ(t, nonCharacters);
}

// An escape is _x, four hex digits and an underscore. _x005F_ stands for the underscore itself and
// its result is not decoded a second time, so "_x005F_x0041_" gives the text "_x0041_" and not an
// A. What is not hexadecimal stays as written.
TEST(ExcelText, EscapesOfStoredStrings) {
    struct Case {
        const char* stored;
        const char* text;
    } cases[] = {
        {"a_x000D_b", "a\rb"},
        {"_x5F20_三", "张三"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a character past U+FFFF as its two halves
        {"_xD83D_x", "\xEF\xBF\xBD" "x"},         // a lone half is no character
        {"_x005F_x0041_", "_x0041_"},
        {"_xZZZZ_", "_xZZZZ_"},
    };
    for (const auto& k : cases) EXPECT_EQ(excel::decodeOoxmlEscapes(k.stored), k.text) << k.stored;
}

// The cheap readers of many cells say what GetCellText and GetCellProblem say, cell for cell.
TEST(ExcelService, CellTextByViewAndTheProblemFlagAgreeWithTheirTextForms) {
    fs::path f = scratch("views.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml",
                      sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>甲乙</t></is></c><c r=\"B1\"><v>12.5</v></c>"
                               "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c>"
                               "<c r=\"E1\" t=\"str\"><f>\"x\"</f><v>x</v></c><c r=\"F1\"><f>A1*2</f></c></row>")}});
    Svc s;
    ASSERT_TRUE(s.svc->Open(f.string())) << s.error();
    auto c = s.cells();
    c->SetDateTime(0, 1, encodeDateTime(2024, 2, 29, 13, 5, 9));
    c->SetNumberDecimals(1, 1, 2.345, 2);
    c->SetText(2, 1, "一段较长的文字，超过短字符串的长度");
    // The loops go one step or more past the used cells on each side, so negative and unused
    // positions must agree as well.
    for (int row = -1; row <= 3; ++row)
        for (int col = -1; col <= 7; ++col) {
            std::string text, problem;
            std::string_view view;
            c->GetCellText(col, row, text);
            c->GetCellTextView(col, row, view);
            EXPECT_EQ(view, text) << col << "," << row;
            c->GetCellProblem(col, row, problem);
            EXPECT_EQ(c->HasCellProblem(col, row), !problem.empty()) << col << "," << row;
        }
    // F1 holds a formula with no result. Without this line the comparison above would also pass if
    // both readers reported no problem anywhere.
    EXPECT_TRUE(c->HasCellProblem(5, 0));
}

TEST(ExcelService, FormulasWithoutAStoredResultAreNamedNotReadAsZero) {
    // Programs that do not calculate write formulas without results; a result that is there,
    // even an empty text, reads as stored.
    fs::path f = scratch("uncalculated.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml",
                      sheetXml("<row r=\"7\"><c r=\"A7\"><v>5</v></c><c r=\"B7\"><f>A7*2</f><v>10</v></c>"
                               "<c r=\"C7\"><f>A7*3</f></c><c r=\"D7\" t=\"str\"><f>\"a\"&amp;A7</f></c>"
                               "<c r=\"E7\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"F7\" t=\"b\"><f>A7&gt;1</f></c>"
                               "<c r=\"G7\"><f>A7*4</f><v></v></c></row>")}});
    Svc s;
    ASSERT_TRUE(s.svc->Open(f.string())) << s.error();
    auto c = s.cells();
    struct Case {
        int col;
        const char* text;
        // E7 and G7 both hold an empty value element. E7 is typed as text, so the empty text is
        // its result; G7 is a number, for which an empty value is no result.
        bool lacks;
    } cases[] = {{0, "5", false}, {1, "10", false}, {2, "", true}, {3, "", true},
                 {4, "", false},  {5, "", true},    {6, "", true}, {7, "", false}};
    auto check = [&](const char* when) {
        for (const auto& k : cases) {
            std::string t, problem;
            c->GetText(k.col, 6, t);
            EXPECT_EQ(t, k.text) << when << " col " << k.col;
            // A cell without its result gives 0 as a number, which looks like a real zero; the
            // problem text checked next is what tells the two apart.
            EXPECT_EQ(c->GetNumber(k.col, 6), k.lacks ? 0 : std::atof(k.text)) << when << " col " << k.col;
            c->GetCellProblem(k.col, 6, problem);
            if (!k.lacks) {
                EXPECT_EQ(problem, "") << when << " col " << k.col;
                continue;
            }
            std::string ref = excel::cellRef(k.col, 6);
            EXPECT_NE(problem.find("单元格" + ref + "是公式"), std::string::npos) << when << ": " << problem;
        }
    };
    check("as read");
    std::string problem;
    c->GetCellProblem(-1, 6, problem);
    EXPECT_EQ(problem, "");

    // Written anew and read again the formulas are still there, still without results.
    c->SetText(0, 0, "改过");
    fs::path out = scratch("uncalculated_out.xlsx");
    ASSERT_TRUE(s.svc->SaveAs(out.string())) << s.error();
    std::string xml = entry(out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<c r=\"C7\"><f>A7*3</f></c>"), std::string::npos) << xml;
    ASSERT_TRUE(s.svc->Open(out.string())) << s.error();
    // Opening replaced the workbook, and the lambda holds c by reference, so the second check
    // reads the saved file through the new cells.
    c = s.cells();
    check("saved");
}
