// The rows of a sheet as XML writers write them, read in one pass: every form a well-formed part
// may take reads the same, and a part that is not well-formed is refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/hostsvc/excel/tests/excel_support.h"

using namespace qwt;
using namespace excel_test;

TEST(ExcelRows, EveryWellFormedWayOfWritingACellReadsTheSame) {
    struct Case {
        const char* sheetData;
        int col, row;
        const char* text;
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
    };
    for (const auto& c : cases) {
        fs::path f = scratch("forms.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(c.sheetData)}});
        Svc s;
        ASSERT_TRUE(s.svc->Open(f.string())) << c.sheetData << ": " << s.error();
        std::string t;
        s.cells()->GetText(c.col, c.row, t);
        EXPECT_EQ(t, c.text) << c.sheetData;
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
    };
    for (const char* c : cases) {
        fs::path f = scratch("malformed.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(c)}});
        Svc s;
        EXPECT_FALSE(s.svc->Open(f.string())) << c;
        EXPECT_NE(s.error().find("文件格式不正确（无法解析工作表"), std::string::npos) << c << ": " << s.error();
    }
}
