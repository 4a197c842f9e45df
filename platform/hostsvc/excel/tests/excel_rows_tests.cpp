// The rows of a sheet as XML writers write them, read in one pass: every form a well-formed part
// may take reads the same, and a part that is not well-formed is refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hostsvc/excel/tests/excel_support.h"

using namespace qwt;
using namespace excel_test;

TEST(ExcelRows, EveryWellFormedWayOfWritingACellReadsTheSame) {
    struct Case {
        const char* sheetData;
        int col, row;
        const char* text;
        int rows = 0;  // the rows the sheet holds, where it is checked
    } cases[] = {
        // Entities and character references in text and in attributes.
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b &lt;&#x4E2D;&#22269;&gt;</t></is></c></row>", 0, 0,
         "a&b <中国>"},
        {"<row r=\"1\"><c r=\"A1\" t=\"&#115;tr\"><v>w</v></c></row>", 0, 0, "w"},
        {"<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&nbsp;x&#0;</v></c></row>", 0, 0, "&nbsp;x&#0;"},
        // Decoded attributes and values beside plain ones, read while the cell's children are.
        {"<row r=\"1\"><c r=\"&#66;1\" t=\"&#115;tr\"><v>x&amp;y</v></c></row>", 1, 0, "x&y"},
        {"<row r=\"1\"><c r=\"&#67;1\"><v>&#49;2</v></c><c r=\"D1\" t=\"str\"><v>z</v></c></row>", 2, 0, "12"},
        {"<row r=\"1\"><c r=\"C1\"><v>7</v></c><c r=\"&#68;1\" t=\"str\"><v>z</v></c></row>", 3, 0, "z"},
        // CDATA, comments and processing instructions between and inside rows.
        {"<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[x<y&amp;]]></v></c></row>", 0, 0, "x<y&amp;"},
        {"<!-- a --><row r=\"1\"><?pi x?><c r=\"B1\"><!--<c r=\"A1\"><v>9</v></c>--><v>5</v></c></row>", 1, 0, "5"},
        // Single quotes, white space around '=', line breaks inside tags, empty elements.
        {"<row\n r = '2'\n><c r='C2' t = 'str'\t><v>q</v></c><c r=\"D2\"/></row>", 2, 1, "q"},
        // Rich inline text in runs; run properties are not text.
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"9\"/></rPr><t>ab</t></r>"
         "<r><t xml:space=\"preserve\"> c</t></r><rPh><t>no</t></rPh></is></c></row>",
         0, 0, "ab c"},
        // Elements the reader does not know, even holding cells, are passed over.
        {"<row r=\"1\"><extLst><ext><c r=\"A1\"><v>1</v></c></ext></extLst><c r=\"A1\"><v>2</v><extLst/></c></row>", 0,
         0, "2"},
        // Rows and cells without numbers follow the ones before them.
        {"<row r=\"3\"><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"B4\"><v>4</v></c></row>", 1, 3, "4"},
        {"<row r=\"3\"><c><v>1</v></c><c><v>2</v></c></row>", 1, 2, "2"},
        // A value split by a comment is one value.
        {"<row r=\"1\"><c r=\"A1\"><v>1<!-- -->5</v></c></row>", 0, 0, "15"},
        // The common forms are read straight from the text and everything else by the general
        // reader; what follows sits at the edge between the two.
        // Numbers: exponent, negative, past a double's range (kept as the text it is), leading '+'.
        {"<row r=\"1\"><c r=\"A1\"><v>1.5E3</v></c></row>", 0, 0, "1500"},
        {"<row r=\"1\"><c r=\"A1\"><v>-0.25</v></c></row>", 0, 0, "-0.25"},
        {"<row r=\"1\"><c r=\"A1\"><v>1e400</v></c></row>", 0, 0, "1e400"},
        {"<row r=\"1\"><c r=\"A1\" s=\"0\" t=\"n\"><v>7</v></c></row>", 0, 0, "7"},
        // A reference as the last thing of a value or an attribute.
        {"<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&amp;</v></c></row>", 0, 0, "a&"},
        {"<row r=\"1\"><c r=\"A1\" t=\"st&#114;\"><v>b</v></c></row>", 0, 0, "b"},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>c&gt;</t></is></c></row>", 0, 0, "c>"},
        // Tags broken over lines and white space before the end of end tags.
        {"<row r=\"1\"\n><c\tr=\"B1\"\r\nt=\"str\"\n><v>x</v\n></c\n></row\t>", 1, 0, "x"},
        // Empty and blank texts; an inline string keeping its spaces.
        {"<row r=\"1\"><c r=\"A1\" t=\"str\"><v></v></c><c r=\"B1\" t=\"str\"><v>y</v></c></row>", 1, 0, "y"},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a b </t></is></c></row>", 0, 0,
         " a b "},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t></t></is></c><c r=\"B1\"><v>2</v></c></row>", 1, 0, "2"},
        // Booleans, errors, a formula with its result.
        {"<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c></row>", 0, 0, "TRUE"},
        {"<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c></row>", 0, 0, "#DIV/0!"},
        {"<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row>", 0, 0, "2"},
        // A repeated attribute: the last one holds, in both readers.
        {"<row r=\"1\"><c r=\"A1\" r=\"C1\"><v>3</v></c></row>", 2, 0, "3"},
        // Text between rows and cells is no part of them.
        {" x <row r=\"2\"> y <c r=\"A2\"><v>5</v></c>\n</row> z ", 0, 1, "5", 2},
        // A row the fast reading gives back after some of its cells is read once, in place: the
        // rows without numbers after it keep their places.
        {"<row><c><v>1</v></c><c><v>&#50;</v></c></row><row><c><v>3</v></c></row>", 1, 0, "2", 2},
        {"<row><c><v>1</v></c><c><v>&#50;</v></c></row><row><c><v>3</v></c></row>", 0, 1, "3", 2},
        {"<row><c><v>1</v></c><!-- --><c><v>2</v></c></row><row><c><v>4</v></c></row>", 0, 1, "4", 2},
    };
    for (const auto& c : cases) {
        fs::path f = scratch("forms.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(c.sheetData)}});
        Svc s;
        ASSERT_TRUE(s.svc->Open(f.string())) << c.sheetData << ": " << s.error();
        std::string t;
        s.cells()->GetText(c.col, c.row, t);
        EXPECT_EQ(t, c.text) << c.sheetData;
        if (c.rows) EXPECT_EQ(s.cells()->GetRowCount(), c.rows) << c.sheetData;
    }

    // A worksheet whose elements all carry a prefix.
    fs::path prefixed = scratch("prefixed.xlsx");
    writePackage(prefixed, {{"xl/worksheets/sheet1.xml",
                             "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<x:sheetData><x:row r=\"2\"><x:c r=\"B2\" t=\"inlineStr\"><x:is><x:t>甲</x:t></x:is>"
                             "</x:c></x:row></x:sheetData></x:worksheet>"}});
    Svc s;
    ASSERT_TRUE(s.svc->Open(prefixed.string())) << s.error();
    std::string t;
    s.cells()->GetText(1, 1, t);
    EXPECT_EQ(t, "甲");
}

TEST(ExcelRows, FormulasAndRowAttributesKeepTheirDecodedTextThroughASave) {
    fs::path f = scratch("formulas_kept.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml",
                      sheetXml("<row r=\"1\" ht=\"20\" customHeight=\"1\" spans=\"1:2\">"
                               "<c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1&amp;\"&lt;\"</f><v>7</v></c>"
                               "<c r=\"B1\"><f>SUM(1,2)</f></c></row>"
                               "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>8</v></c></row>")}});
    Svc s;
    ASSERT_TRUE(s.svc->Open(f.string())) << s.error();
    std::string t;
    s.cells()->GetText(0, 0, t);
    EXPECT_EQ(t, "7");
    s.cells()->GetText(0, 1, t);
    EXPECT_EQ(t, "8");
    s.cells()->GetCellProblem(1, 0, t);
    EXPECT_NE(t.find("B1"), std::string::npos) << "a formula without its result is named";

    s.cells()->SetText(3, 3, "changed");  // the sheet is written anew
    fs::path saved = scratch("formulas_saved.xlsx");
    ASSERT_TRUE(s.svc->SaveAs(saved.string())) << s.error();
    const std::string xml = entry(saved, "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("B1&amp;\"&lt;\"</f>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("ref=\"A1:A2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("ht=\"20\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("spans="), std::string::npos) << xml;
}

TEST(ExcelRows, RowsThatAreNotWellFormedAreRefused) {
    const char* cases[] = {
        "<row r=\"1\"><c r=\"A1\"><v>1</v></row>",                   // crossed elements
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c>",                      // a row left open
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></row>",          // an end tag too many
        "<row r=1><c r=\"A1\"><v>1</v></c></row>",                    // an unquoted value
        "<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>",               // '<' in a value
        "<row r=\"1\"><c r=\"A1\"t=\"n\"><v>1</v></c></row>",         // attributes run together
        "<row r=\"1\"><c r=\"A1\" t><v>1</v></c></row>",              // an attribute without a value
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><!-- open",       // an unterminated comment
        "<row r=\"1\"><c r=\"A1\"><v><![CDATA[1</v></c></row>",       // an unterminated CDATA
        "<!DOCTYPE x><row r=\"1\"/>",                                 // a document type
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><",               // a lone '<'
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" /",  // a broken empty tag
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row",                // an end tag cut off
        "<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>",               // crossed inside a cell
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</is></t></c></row>",  // crossed in a text
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"",              // a cell cut off
    };
    for (const char* c : cases) {
        fs::path f = scratch("malformed.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(c)}});
        Svc s;
        EXPECT_FALSE(s.svc->Open(f.string())) << c;
        EXPECT_NE(s.error().find("文件格式不正确（无法解析工作表"), std::string::npos) << c << ": " << s.error();
    }
}

// A formula without its result is told from an empty cell, whichever way its row is read.
TEST(ExcelRows, AFormulaWithoutItsResultIsToldOnEitherWayOfReading) {
    for (const char* form : {"<row r=\"1\"><c r=\"A1\"><f>1+1</f></c></row>",
                             "<row r=\"1\"><c r=\"A1\"><f t=\"normal\">1+1</f></c></row>"}) {
        fs::path f = scratch("no_result.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(form)}});
        Svc s;
        ASSERT_TRUE(s.svc->Open(f.string())) << form << ": " << s.error();
        EXPECT_TRUE(s.cells()->HasCellProblem(0, 0)) << form;
    }
}

// Shared strings are taken straight from the text when they are one plain text and through the
// tree parser otherwise; in any mix they keep their order.
TEST(ExcelRows, SharedStringsInAnyMixOfFormsKeepTheirOrder) {
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>a</t></si>"
        "<si><t xml:space=\"preserve\"> b </t></si>"
        "<si><t>c&amp;d</t></si>"
        "<si><r><t>e</t></r><r><t>f</t></r></si>"
        "\n<si><t>g</t ></si>"
        "<si><t>i</t></si>"
        "<si><t></t></si>"
        // Pieces that cannot be cut out alone: the rest goes through the tree parser.
        "<!-- <si><t>not a string</t></si> -->"
        "<si><t><![CDATA[<si>h]]></t></si>"
        "<si><t>j</t></si></sst>";
    const char* const expected[] = {"a", " b ", "c&d", "ef", "g", "i", "", "<si>h", "j"};
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < 9; ++i)
        row += "<c r=\"" + excel::cellRef(i, 0) + "\" t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    fs::path file = scratch("mixed_strings.xlsx");
    writePackage(file, {{"xl/worksheets/sheet1.xml", sheetXml(row + "</row>")}, {"xl/sharedStrings.xml", sst},
                        relsWithStrings()});
    Svc s;
    ASSERT_TRUE(s.svc->Open(file.string())) << s.error();
    for (int i = 0; i < 9; ++i) {
        std::string t;
        s.cells()->GetText(i, 0, t);
        EXPECT_EQ(t, expected[i]) << i;
    }

    // A string index past the last string is refused, as before.
    fs::path past = scratch("past_strings.xlsx");
    writePackage(past, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row>")},
                        {"xl/sharedStrings.xml", sst}, relsWithStrings()});
    Svc refused;
    EXPECT_FALSE(refused.svc->Open(past.string()));
    EXPECT_NE(refused.error().find("共享字符串索引越界"), std::string::npos) << refused.error();
}

// The cells of a row wait until the row ends: a row repeating its one column without end is
// counted against the cap while it is read, not only once it ends.
TEST(ExcelRows, ARowRepeatingItsColumnMeetsTheCapWhileItIsRead) {
    excel::Limits small;
    small.maxHeldBytes = 16u << 20;
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < 300000; ++i) row += "<c r=\"A1\" s=\"1\"/>";
    fs::path f = scratch("repeated_column.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(row + "</row>")}});
    Svc s(small);
    EXPECT_FALSE(s.svc->Open(f.string()));
    EXPECT_NE(s.error().find("工作簿过大"), std::string::npos) << s.error();
}

// A cell is looked for first where the last one was found: any order of reading finds each cell,
// and a column a row lacks stays empty, however the rows before it were read.
TEST(ExcelRows, CellsReadInAnyOrderAreFoundWhereTheyStand) {
    const std::vector<std::vector<int>> columns = {{0, 1, 2, 5}, {1, 2}, {}, {0, 3, 4, 5}, {5}};
    std::string rows;
    for (std::size_t r = 0; r < columns.size(); ++r) {
        rows += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (int c : columns[r])
            rows += "<c r=\"" + qwt::excel::cellRef(c, static_cast<int>(r)) + "\"><v>" +
                    std::to_string(10 * static_cast<int>(r) + c) + "</v></c>";
        rows += "</row>";
    }
    fs::path file = scratch("any_order.xlsx");
    writePackage(file, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    Svc svc;
    ASSERT_TRUE(svc.svc->Open(file.string()));
    ComPtr<IExcelCells> cells = svc.cells();
    auto expected = [&](int c, int r) {
        const auto& row = columns[static_cast<std::size_t>(r)];
        return std::find(row.begin(), row.end(), c) != row.end() ? std::to_string(10 * r + c) : std::string();
    };
    std::vector<std::pair<int, int>> byRow, byColumn;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) byRow.emplace_back(c, r);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r) byColumn.emplace_back(c, r);
    std::vector<std::pair<int, int>> backwards(byRow.rbegin(), byRow.rend());
    for (const auto* order : {&byRow, &byColumn, &backwards})
        for (const auto& [c, r] : *order) {
            std::string text = "unread";
            cells->GetText(c, r, text);
            EXPECT_EQ(text, expected(c, r)) << qwt::excel::cellRef(c, r);
        }
}

namespace {

// Everything a reading of a workbook holds, to compare two readings: every row with its number,
// attributes and cells (column, type, style, formula, text), the sheet's row attributes and
// formulas in order, and the bytes held; or the reason the file was refused.
std::string readingOf(const fs::path& file, const excel::Limits& limits, int* piecesTaken = nullptr) {
    try {
        auto wb = excel::Workbook::open(file.string(), limits);
        if (piecesTaken) *piecesTaken += wb->rowPiecesTaken();
        std::string out = "held " + std::to_string(wb->heldBytes()) + "\n";
        for (int i = 0; i < wb->sheetCount(); ++i) {
            const auto s = wb->sheet(i);
            for (const excel::Row& row : s->rows) {
                out += "row " + std::to_string(row.r) + " [" + s->rowAttrs.at(row.attrs) + "]";
                for (const excel::Cell& c : row.cells)
                    out += " " + std::to_string(c.col) + "/" + std::to_string(static_cast<int>(c.type)) + "/" +
                           std::to_string(c.style) + "/" + std::to_string(c.formula) + "=" +
                           wb->text(*s, c.col, static_cast<int>(row.r));
                out += "\n";
            }
            for (const std::string& a : s->rowAttrs) out += "attrs [" + a + "]\n";
            for (const excel::Formula& f : s->formulas)
                out += "formula " + std::string(s->formulaTexts[f.text]) + " " + std::string(s->formulaTexts[f.ref]) +
                       " " + std::string(s->formulaTexts[f.attrs]) + "\n";
        }
        return out;
    } catch (const excel::ExcelError& e) {
        return std::string("refused: ") + e.what();
    }
}

excel::Limits inTurn() {
    excel::Limits l;
    l.rowPieceBytes = ~std::uint64_t{0};
    return l;
}

excel::Limits inPieces() {
    excel::Limits l;
    l.rowPieceBytes = 1;
    return l;
}

std::string numberedRows(int from, int to, const std::string& attrs = "") {
    std::string rows;
    for (int r = from; r <= to; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"" + (r % 3 == 0 ? attrs : "") + " spans=\"1:3\"><c r=\"A" + n + "\" t=\"s\"><v>" +
                std::to_string(r % 3) + "</v></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c><c r=\"C" + n +
                "\" s=\"1\"/></row>";
    }
    return rows;
}

void writeSheetWithStrings(const fs::path& file, const std::string& sheetData) {
    writePackage(file, {{"xl/worksheets/sheet1.xml", sheetXml(sheetData)},
                        {"xl/sharedStrings.xml",
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<si><t>甲</t></si><si><t>乙</t></si><si><t>丙</t></si></sst>"},
                        relsWithStrings()});
}

}  // namespace

// A large sheet's rows are read in pieces at once; wherever the pieces are cut, the workbook read
// is the one read row after row: the same rows, cells, attributes, formulas, bytes held, and the
// same first reason to refuse a file.
TEST(ExcelRows, RowsReadInPiecesReadAsRowAfterRow) {
    const std::string attrs = " ht=\"20\" customHeight=\"1\"";
    struct Case {
        const char* what;
        std::string rows;
    } cases[] = {
        {"plain rows, some with attributes", numberedRows(1, 24, attrs)},
        {"attributes that differ from piece to piece",
         numberedRows(1, 8, attrs) + numberedRows(9, 16, " ht=\"30\"") + numberedRows(17, 24, attrs)},
        {"rows without cells, then rows without numbers",
         [] {
             std::string rows;
             for (int i = 0; i < 24; ++i) rows += "<row/>";
             for (int i = 0; i < 10; ++i) rows += "<row><c><v>" + std::to_string(i) + "</v></c></row>";
             return rows;
         }()},
        {"rows without numbers after numbered ones", [] {
             std::string rows;
             for (int r = 1; r <= 30; ++r)
                 rows += r % 3 ? numberedRows(r, r) : "<row><c r=\"B" + std::to_string(r) + "\"><v>2</v></c></row>";
             return rows + "<row><c t=\"s\"><v>2</v></c></row><row/><row><c><v>3</v></c></row>";
         }()},
        {"rows out of order and twice", numberedRows(10, 16) + numberedRows(3, 8) +
                                            "<row r=\"12\"><c r=\"E12\"><v>9</v></c><c r=\"B12\"><v>8</v></c></row>" +
                                            numberedRows(20, 26)},
        {"cells out of order and twice in a row",
         numberedRows(1, 8) + "<row r=\"9\"><c r=\"D9\"><v>1</v></c><c r=\"B9\"><v>2</v></c><c r=\"D9\"><v>3</v></c>"
                              "</row>" +
             numberedRows(10, 20)},
        {"formulas, inline and other texts among the rows",
         numberedRows(1, 6) + "<row r=\"7\" ht=\"7\"><c r=\"A7\"><f>1+1</f><v>2</v></c></row>" +
             numberedRows(8, 12) + "<row r=\"13\" ht=\"13\"><c r=\"A13\" t=\"inlineStr\"><is><t>丁</t></is></c><c r=\"B13\" t=\"str\"><v>x</v></c>"
             "<c r=\"C13\" t=\"e\"><v>#N/A</v></c><c r=\"D13\" t=\"b\"><v>1</v></c><c r=\"E13\"><v>a</v></c></row>" +
             numberedRows(14, 22)},
        {"rows inside a comment, a processing instruction and text between rows",
         numberedRows(1, 5) + "<!-- " + numberedRows(30, 36) + "<row r=\"37\"><c><f>1</f></c></row> -->" +
             numberedRows(6, 16) + "<?pi " + numberedRows(40, 44) + "<row r=\"45\"><c><f>1</f></c></row>?> text " +
             numberedRows(17, 24)},
        {"rows the fast reader gives back",
         numberedRows(1, 8) + "<row r=\"9\"><c r=\"A9\"><v>&#49;</v></c></row>" + numberedRows(10, 20)},
        {"a row number past the last row late", numberedRows(1, 20) + "<row r=\"1048577\"><c><v>1</v></c></row>"},
        {"a cell past the last column in the middle",
         numberedRows(1, 10) + "<row r=\"11\"><c r=\"XFE11\"><v>1</v></c></row>" + numberedRows(12, 20)},
        {"two faults: the first one is told",
         numberedRows(1, 4) + "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>7</v></c></row>" + numberedRows(6, 18) +
             "<row r=\"0\"/>" + numberedRows(20, 22)},
        {"a row not well formed late", numberedRows(1, 20) + "<row r=\"21\"><c r=\"A21\"><v>1</c></v></row>"},
    };
    int taken = 0;
    for (const Case& c : cases) {
        // The pieces are cut at even shares of the text: a growing lead moves the cuts over every
        // place in a row.
        for (std::size_t lead = 0; lead < 160; lead += 9) {
            fs::path file = scratch("pieces.xlsx");
            writeSheetWithStrings(file, std::string(lead, ' ') + c.rows);
            const std::string expected = readingOf(file, inTurn());
            ASSERT_EQ(readingOf(file, inPieces(), &taken), expected) << c.what << ", lead " << lead;
        }
    }
    EXPECT_GT(taken, 0) << "no piece was ever taken";
}

// The cap on what a workbook holds refuses a file read in pieces exactly where it refuses it read
// row after row, however much room the pieces found when they began and the rows before them took.
TEST(ExcelRows, RowsReadInPiecesMeetTheCapWhereRowAfterRowWould) {
    // Rows of many cells first, so that the first piece takes more than its share of the room.
    std::string wide;
    for (int r = 1; r <= 6; ++r) {
        wide += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 40; ++c) wide += "<c r=\"" + excel::cellRef(c, r - 1) + "\"><v>1</v></c>";
        wide += "</row>";
    }
    int taken = 0;
    // Short rows of dense cells first, then a row of many cells last, which asks more of the cap
    // while it is read than it holds after, and text after it: the last piece has more room than
    // the rows before it leave.
    std::string wideLate;
    for (int r = 1; r <= 60; ++r)
        wideLate += "<row r=\"" + std::to_string(r) + "\"><c s=\"1\"/><c s=\"1\"/><c s=\"1\"/></row>";
    wideLate += "<row r=\"61\">";
    for (int c = 0; c < 33; ++c) wideLate += "<c r=\"" + excel::cellRef(c, 60) + "\"><v>1</v></c>";
    wideLate += "</row>" + std::string(3000, ' ');
    for (const std::string& rows : {numberedRows(1, 30, " ht=\"20\""), wide + numberedRows(7, 30), wideLate}) {
        fs::path file = scratch("pieces_cap.xlsx");
        writeSheetWithStrings(file, rows);
        // The least cap that takes the file read row after row, and caps around it.
        auto refusedUnder = [&](std::uint64_t cap, const excel::Limits& how, int* piecesTaken = nullptr) {
            excel::Limits l = how;
            l.maxHeldBytes = cap;
            return readingOf(file, l, piecesTaken);
        };
        std::uint64_t low = 0, high = 64u << 20;
        while (low + 1 < high) {
            const std::uint64_t mid = (low + high) / 2;
            (refusedUnder(mid, inTurn()).rfind("refused", 0) == 0 ? low : high) = mid;
        }
        std::set<bool> refused;
        for (std::uint64_t cap = high / 2; cap <= high + 30; cap += (cap + 640 < high ? 97 : 5)) {
            const std::string expected = refusedUnder(cap, inTurn());
            ASSERT_EQ(refusedUnder(cap, inPieces(), &taken), expected) << "cap " << cap << ", least " << high;
            refused.insert(expected.rfind("refused", 0) == 0);
        }
        EXPECT_EQ(refused.size(), 2u) << "the caps tried were all met or all refused";
    }
    EXPECT_GT(taken, 0);
}
