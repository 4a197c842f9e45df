// Hostile and damaged workbooks: each gives an error text, and the service stays usable.
#include <gtest/gtest.h>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/passes.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/tests/excel_support.h"

using namespace qwt;
using namespace excel_test;

namespace {

// Opens the bad file, expects a failure whose text holds `expect`, then shows that a good
// workbook still opens and reads.
void expectRejected(const fs::path& bad, const std::string& expect, const excel::Limits& limits = {}) {
    ComPtr<IExcelService> svc = NewExcelService(limits);
    EXPECT_FALSE(svc->Open(bad.string())) << bad;
    std::string err;
    svc->GetLastError(err);
    EXPECT_NE(err.find(expect), std::string::npos) << "error text: " << err;

    fs::path good = scratch("good.xlsx");
    writePackage(good, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"B1\"><v>7</v></c></row>")}});
    ASSERT_TRUE(svc->Open(good.string()));
    ComPtr<IExcelSheet> sheet;
    svc->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    std::string t;
    cells->GetText(1, 0, t);
    EXPECT_EQ(t, "7");
}

// Changes a field of an entry's local header (at `local` past its start) and of its central
// directory record (at `central`) alike, through `change`, in the archive's bytes.
template <class Change>
void patchEntryHeaders(std::string& bytes, const std::string& name, std::size_t local, std::size_t central,
                       Change&& change) {
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        const bool isCentral = bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
        ASSERT_TRUE(isCentral || bytes.compare(at - 30, 4, "PK\x03\x04") == 0);
        change(at - (isCentral ? 46 : 30) + (isCentral ? central : local));
    }
}

}  // namespace

TEST(ExcelBadInput, DamagedOrForeignFiles) {
    fs::path good = scratch("whole.xlsx");
    writePackage(good, {});
    std::string bytes = readFile(good);

    fs::path truncated = scratch("truncated.xlsx");
    writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    expectRejected(truncated, "文件格式不正确");

    fs::path text = scratch("notes.xlsx");
    writeFile(text, "姓名,收入\n张三,100\n");
    expectRejected(text, "文件格式不正确");

    fs::path empty = scratch("empty.xlsx");
    writeFile(empty, "");
    expectRejected(empty, "文件格式不正确");

    expectRejected(scratch("missing.xlsx"), "文件不存在");

    fs::path brokenXml = scratch("broken_xml.xlsx");
    writePackage(brokenXml, {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
    expectRejected(brokenXml, "文件格式不正确");

    fs::path badIndex = scratch("bad_sst.xlsx");
    writePackage(badIndex, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>")}});
    expectRejected(badIndex, "共享字符串");

    fs::path legacyJunk = scratch("junk.xls");
    writeFile(legacyJunk, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    expectRejected(legacyJunk, "文件格式不正确");

    // A compound file with a broken sector chain and the stream's opening record overwritten
    // (found by the fuzz target): refused by our reader before FreeXL, which read 64 KiB past a
    // stack buffer on it, ever sees the file.
    expectRejected(EXCEL_TEST_DATA "/broken_chain.xls", "文件格式不正确（复合文档扇区链异常）");

    // The fuzz target's find: a shared string said to hold 65,282 two-byte characters where three
    // bytes are left (FreeXL copied them all, 127 KiB past its buffer), refused first by our reader.
    expectRejected(EXCEL_TEST_DATA "/sst_overrun.xls", "文件格式不正确（字符串长度超出记录）");

    // The fuzz target's find: the root entry's name said to be 65,302 bytes long in a directory
    // entry of 128 (FreeXL converted 64 KiB off its stack), refused first by our reader.
    expectRejected(EXCEL_TEST_DATA "/dir_name_overrun.xls", "文件格式不正确（复合文档目录项名称过长）");
}

TEST(ExcelBadInput, EncryptedWorkbook) {
    // An encrypted workbook is an OLE container with an "EncryptionInfo" stream.
    std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ole += std::string(1024, '\0');
    for (char c : std::string("EncryptionInfo")) {
        ole += c;
        ole += '\0';
    }
    ole += std::string(2048, '\0');
    fs::path enc = scratch("secret.xlsx");
    writeFile(enc, ole);
    expectRejected(enc, "已加密");
}

TEST(ExcelBadInput, ZipBombAndUnsafeNames) {
    // 24 MB of one letter packs into a few hundred kB.
    fs::path bomb = scratch("bomb.xlsx");
    writePackage(bomb, {{"xl/media/filler.bin", std::string(24u << 20, 'a')}});
    excel::Limits small;
    small.maxPartBytes = 4u << 20;
    expectRejected(bomb, "文件过大", small);
    excel::Limits total;
    total.maxTotalBytes = 8u << 20;
    expectRejected(bomb, "文件过大", total);

    fs::path evil = scratch("evil.xlsx");
    writePackage(evil, {{"../../evil.xml", "<x/>"}});
    expectRejected(evil, "名称非法");

    fs::path escape = scratch("escape.xlsx");
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"../../../etc/passwd\"/></Relationships>";
    writePackage(escape, {{"xl/_rels/workbook.xml.rels", rels}});
    expectRejected(escape, "文件格式不正确");
}

// The first worksheet is unpacked beside the parts read before it: the caps still count what was
// unpacked before it, and its damage is told as when it was read in turn.
TEST(ExcelBadInput, TheFirstSheetReadAheadKeepsTheCapsAndTellsItsDamage) {
    // 3 MB of strings and a sheet of 3 MB: each within 5 MB, together past it.
    const std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                            std::string(3u << 20, 'x') + "</t></si></sst>";
    std::string rows;
    for (int r = 1; rows.size() < (3u << 20); ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c><c r=\"B" +
                std::to_string(r) + "\"><v>" + std::to_string(r) + ".25</v></c></row>";
    fs::path both = scratch("read_ahead.xlsx");
    writePackage(both, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}, {"xl/sharedStrings.xml", sst}, relsWithStrings()});
    excel::Limits total;
    total.maxTotalBytes = 5u << 20;
    expectRejected(both, "文件过大或压缩比异常", total);  // by the sizes the archive declares
    // The sheet's entry declaring 4 KB: found as it unpacks, after the strings, against what they left.
    std::string lying = readFile(both);
    patchEntryHeaders(lying, "xl/worksheets/sheet1.xml", 22, 24,
                      [&](std::size_t size) { lying.replace(size, 4, std::string("\x00\x10\x00\x00", 4)); });
    fs::path liar = scratch("read_ahead_lying.xlsx");
    writeFile(liar, lying);
    expectRejected(liar, "文件过大或压缩比异常，拒绝打开（xl/worksheets/sheet1.xml）", total);
    total.maxTotalBytes = 8u << 20;
    Svc svc(total);
    ASSERT_TRUE(svc.svc->Open(both.string()));
    ComPtr<IExcelCells> cells = svc.cells();
    std::string text;
    cells->GetText(1, 1000, text);
    EXPECT_EQ(text, "1001.25");
    cells->GetText(0, 0, text);
    EXPECT_EQ(text.size(), 3u << 20);

    // A byte of the sheet's packed data changed: its check sum no longer holds.
    std::string bytes = readFile(both);
    const std::size_t header = bytes.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(header, std::string::npos);
    bytes[header + 4096] = static_cast<char>(bytes[header + 4096] ^ 0x55);
    fs::path damaged = scratch("read_ahead_damaged.xlsx");
    writeFile(damaged, bytes);
    expectRejected(damaged, "压缩项已损坏：xl/worksheets/sheet1.xml");

    // The packed data whole but the check sum the headers give changed: the part unpacks, yet it
    // is not the part that was packed.
    std::string wrongSum = readFile(both);
    patchEntryHeaders(wrongSum, "xl/worksheets/sheet1.xml", 14, 16,
                      [&](std::size_t crc) { wrongSum[crc] = static_cast<char>(wrongSum[crc] ^ 0x01); });
    fs::path summed = scratch("read_ahead_wrong_sum.xlsx");
    writeFile(summed, wrongSum);
    expectRejected(summed, "压缩项已损坏：xl/worksheets/sheet1.xml");

    // Looking for the first worksheet early tells nothing early: with its relationship gone as
    // well, the broken shared strings, read before the sheets, are still what is told.
    fs::path twice = scratch("read_ahead_twice_broken.xlsx");
    writePackage(twice, {{"xl/sharedStrings.xml",
                          "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                              toGbk("张三") + "</t></si></sst>"},
                         relsWithStrings()});
    std::string workbook = entry(twice, "xl/workbook.xml");
    const std::size_t rid = workbook.find("\"rId1\"");
    ASSERT_NE(rid, std::string::npos);
    workbook.replace(rid, 6, "\"rId9\"");
    writePackage(twice, {{"xl/sharedStrings.xml", entry(twice, "xl/sharedStrings.xml")},
                         relsWithStrings(), {"xl/workbook.xml", workbook}});
    expectRejected(twice, "UTF-8");
}

TEST(ExcelBadInput, CellReferencesOutOfRange) {
    for (const char* ref : {"A1048577", "XFE1", "A0", "1A"}) {
        fs::path f = scratch("range.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml",
                          sheetXml(std::string("<row r=\"1\"><c r=\"") + ref + "\"><v>1</v></c></row>")}});
        expectRejected(f, "超出范围");
    }
    fs::path rowNo = scratch("rowno.xlsx");
    writePackage(rowNo, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"2000000\"/>")}});
    expectRejected(rowNo, "超出范围");

    // Writing outside the sheet sets the error and changes nothing.
    ComPtr<IExcelService> svc = NewExcelService();
    ComPtr<IExcelSheet> sheet;
    svc->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    cells->SetText(16384, 0, "x");
    cells->SetNumber(0, 1048576, 1);
    cells->SetText(-1, 0, "x");
    std::string err;
    svc->GetLastError(err);
    EXPECT_NE(err.find("超出范围"), std::string::npos);
    EXPECT_EQ(cells->RowCount(), 0);
    EXPECT_FALSE(sheet->MergeCells(0, 0, 20000, 1));
    EXPECT_FALSE(sheet->InsertRows(-1, 2));
    cells->SetText(0, 1048575, "last");
    EXPECT_FALSE(sheet->InsertRows(0, 1));  // the last row would fall off the sheet
    EXPECT_EQ(cells->RowCount(), 1048576);
}

TEST(ExcelBadInput, AMillionEmptyRowsAreStoredSparsely) {
    QWT_RELEASE_PASS_ONLY("a sheet of a million rows");
    std::string rows;
    rows.reserve(30u << 20);
    for (int r = 1; r <= 1000000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        if (r == 3) rows += "<c r=\"C3\" t=\"inlineStr\"><is><t>值</t></is></c>";
        rows += "</row>";
    }
    fs::path f = scratch("million.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    ComPtr<IExcelService> svc = NewExcelService();
    ASSERT_TRUE(svc->Open(f.string()));
    ComPtr<IExcelSheet> sheet;
    svc->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    EXPECT_EQ(cells->RowCount(), 3);
    EXPECT_EQ(cells->GetColCount(), 3);
    EXPECT_TRUE(cells->IsEmptyRow(999999));
    std::string t;
    cells->GetText(2, 2, t);
    EXPECT_EQ(t, "值");
}

TEST(ExcelBadInput, CellsWithoutReferencesStopAtTheLastColumn) {
    // A row of 70,000 cells without references: cell 65,537 used to wrap onto A1, and saving
    // after an edit wrote past the column names. Such a row is refused exactly as a cell written
    // "XFE1" is.
    auto rowOf = [](int cells) {
        std::string r = "<row r=\"1\">";
        for (int i = 0; i < cells; ++i) r += "<c><v>1</v></c>";
        return r + "</row>";
    };
    fs::path named = scratch("xfe.xlsx");
    writePackage(named, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")}});
    Svc svc;
    ASSERT_FALSE(svc.svc->Open(named.string()));
    const std::string refusal = svc.error();
    EXPECT_NE(refusal.find("超出范围：XFE1"), std::string::npos) << refusal;
    for (int cells : {16385, 70000}) {
        fs::path f = scratch("long_row.xlsx");
        writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(rowOf(cells))}});
        EXPECT_FALSE(svc.svc->Open(f.string())) << cells;
        EXPECT_EQ(svc.error(), refusal) << cells;
    }

    // Up to the last column the cells stay where they are, and the workbook saves.
    fs::path full = scratch("full_row.xlsx");
    writePackage(full, {{"xl/worksheets/sheet1.xml", sheetXml(rowOf(16384))}});
    ASSERT_TRUE(svc.svc->Open(full.string())) << svc.error();
    EXPECT_EQ(svc.cells()->GetColCount(), 16384);
    svc.cells()->SetText(16383, 1, "末列");
    fs::path saved = scratch("full_row_saved.xlsx");
    ASSERT_TRUE(svc.svc->SaveAs(saved.string())) << svc.error();
    ASSERT_TRUE(svc.svc->Open(saved.string())) << svc.error();
    std::string t;
    svc.cells()->GetText(16383, 1, t);
    EXPECT_EQ(t, "末列");
    svc.cells()->GetText(0, 0, t);
    EXPECT_EQ(t, "1");

    // Rows without numbers likewise stop at the last row.
    std::string rows;
    rows.reserve(7u << 20);
    for (int i = 0; i < 1048576; ++i) rows += "<row/>";
    rows += "<row><c><v>1</v></c></row>";
    fs::path tall = scratch("tall.xlsx");
    writePackage(tall, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    expectRejected(tall, "行号超出范围");
}

// Shared strings in each form they come in read back whole: one piece, several runs joined,
// escapes decoded, none at all.
TEST(ExcelBadInput, SharedStringsOfOneOrSeveralPiecesReadWhole) {
    fs::path file = scratch("string_forms.xlsx");
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>居民身份证号码110101199000000001</t></si>"
        "<si><r><rPr><b/></rPr><t>ab</t></r><r><t xml:space=\"preserve\"> c</t></r><rPh><t>no</t></rPh></si>"
        "<si><t>_x0041_b</t></si><si/></sst>";
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < 4; ++i)
        row += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "1\" t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    writePackage(file, {{"xl/worksheets/sheet1.xml", sheetXml(row + "</row>")}, {"xl/sharedStrings.xml", sst},
                        relsWithStrings()});
    ComPtr<IExcelService> svc = NewExcelService();
    ASSERT_TRUE(svc->Open(file.string()));
    ComPtr<IExcelSheet> sheet;
    svc->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    const char* const expected[] = {"居民身份证号码110101199000000001", "ab c", "Ab", ""};
    for (int i = 0; i < 4; ++i) {
        std::string t;
        cells->GetText(i, 0, t);
        EXPECT_EQ(t, expected[i]) << i;
    }
}

TEST(ExcelBadInput, BytesThatAreNotUtf8InAFile) {
    // In a shared string: the file is damaged, and refused on opening.
    fs::path strings = scratch("gbk_strings.xlsx");
    writePackage(strings, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                           {"xl/sharedStrings.xml",
                            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                                toGbk("张三") + "</t></si></sst>"},
                           relsWithStrings()});
    expectRejected(strings, "UTF-8");
    // In an inline string and a formula's text result alike.
    for (const std::string& cell : {"<c r=\"A1\" t=\"inlineStr\"><is><t>" + toGbk("张三") + "</t></is></c>",
                                   "<c r=\"A1\" t=\"str\"><f>B1</f><v>" + toGbk("张三") + "</v></c>"}) {
        fs::path inlineText = scratch("gbk_inline.xlsx");
        writePackage(inlineText, {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\">" + cell + "</row>")}});
        expectRejected(inlineText, "UTF-8");
    }

    // Kept as written elsewhere in a sheet (a page header): the workbook reads, but once the sheet
    // is edited, saving would write the bytes into a part no reader accepts; nothing is written.
    fs::path header = scratch("gbk_header.xlsx");
    writePackage(header, {{"xl/worksheets/sheet1.xml",
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                           "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><headerFooter><oddHeader>" +
                               toGbk("工资表") + "</oddHeader></headerFooter></worksheet>"}});
    Svc svc;
    ASSERT_TRUE(svc.svc->Open(header.string())) << svc.error();
    svc.cells()->SetText(0, 1, "改动");
    fs::path out = scratch("gbk_header_saved.xlsx");
    EXPECT_FALSE(svc.svc->SaveAs(out.string()));
    EXPECT_NE(svc.error().find("UTF-8"), std::string::npos) << svc.error();
    EXPECT_FALSE(fs::exists(out));
}

TEST(ExcelBadInput, ManyTinyStringsOrCellsMeetTheMemoryCap) {
    // A small file of many tiny shared strings (a 161 KiB workbook can hold about four
    // million) is judged by the memory it would take before any of it is built. With a cap of
    // 16 MiB: a million are refused, a hundred thousand open.
    excel::Limits small;
    small.maxHeldBytes = 16u << 20;
    auto tinyStrings = [](int n) {
        std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (int i = 0; i < n; ++i) sst += "<si><t>1</t></si>";
        return sst + "</sst>";
    };
    const std::string oneCell = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    fs::path many = scratch("tiny_strings.xlsx");
    writePackage(many, {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", tinyStrings(1000000)}, relsWithStrings()});
    EXPECT_LT(fs::file_size(many), 64u << 10);
    expectRejected(many, "工作簿过大", small);
    fs::path fewer = scratch("fewer_strings.xlsx");
    writePackage(fewer, {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", tinyStrings(100000)}, relsWithStrings()});
    Svc capped(small);
    EXPECT_TRUE(capped.svc->Open(fewer.string())) << capped.error();

    // A million formatted empty cells likewise.
    std::string rows;
    for (int r = 1; r <= 2000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 500; ++c) rows += "<c s=\"1\"/>";
        rows += "</row>";
    }
    fs::path cells = scratch("tiny_cells.xlsx");
    writePackage(cells, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    expectRejected(cells, "工作簿过大", small);

    // Cells written one by one stop at the cap with the same message; the rest stays usable.
    excel::Limits tiny;
    tiny.maxHeldBytes = 1u << 20;
    Svc writer(tiny);
    auto c = writer.cells();
    int written = 0;
    while (written < 100000 && writer.error().empty()) c->SetNumber(0, written++, 1.5);
    EXPECT_NE(writer.error().find("工作簿过大"), std::string::npos) << writer.error();
    EXPECT_LT(c->RowCount(), 100000);
    EXPECT_GT(c->RowCount(), 1000);
}

TEST(ExcelBadInput, APartPackedFarTighterThanWorkbooksIsRefusedBeforeItIsUnpacked) {
    // A 600 KiB file of fifteen million tiny strings once took 769 MiB to open. The packing
    // ratio gives such a part away from the archive's directory; ordinary parts pack about ten
    // to one and open under the same caps.
    excel::Limits limits;
    limits.ratioFloorBytes = 1u << 20;
    std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < 200000; ++i) sst += "<si><t>1</t></si>";
    sst += "</sst>";
    const std::string oneCell = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    fs::path bomb = scratch("tight_strings.xlsx");
    writePackage(bomb, {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", sst}, relsWithStrings()});
    expectRejected(bomb, "压缩比异常", limits);

    std::string rows;
    for (int r = 1; r <= 20000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r * 7919 % 100003) + "." + std::to_string(r % 97) + "</v></c><c r=\"B" +
                std::to_string(r) + "\" t=\"inlineStr\"><is><t>员工" + std::to_string(r * 31) + "</t></is></c></row>";
    fs::path plain = scratch("plain_rows.xlsx");
    writePackage(plain, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    ASSERT_GT(rows.size(), limits.ratioFloorBytes);
    Svc s(limits);
    ASSERT_TRUE(s.svc->Open(plain.string())) << s.error();
    std::string t;
    s.cells()->GetText(1, 19999, t);
    EXPECT_EQ(t, "员工620000");
}

TEST(ExcelBadInput, StringsCellsAndFormulasAreCountedAtTheirCompactSize) {
    // Held strings take their characters and a four-byte offset, not an object each; formulas
    // likewise; rows hold their cells at exact size. The count is the reader's own, and it is
    // what the cap is checked against.
    constexpr int kRows = 20000, kCols = 10;
    std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    std::uint64_t chars = 0;
    for (int i = 0; i < kRows * kCols; ++i) {
        std::string text = "s" + std::to_string(i);
        chars += text.size();
        sst += "<si><t>" + text + "</t></si>";
    }
    sst += "</sst>";
    std::string rows;
    std::uint64_t formulaChars = 0;
    for (int r = 0; r < kRows; ++r) {
        std::string no = std::to_string(r + 1);
        rows += "<row r=\"" + no + "\">";
        for (int c = 0; c < kCols; ++c)
            rows += "<c r=\"" + excel::cellRef(c, r) + "\" t=\"s\"><v>" + std::to_string(r * kCols + c) + "</v></c>";
        std::string f = "A" + no + "*2";
        formulaChars += f.size();
        rows += "<c r=\"" + excel::cellRef(kCols, r) + "\"><f>" + f + "</f><v>1</v></c></row>";
    }
    fs::path f = scratch("counted.xlsx");
    writePackage(f, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}, {"xl/sharedStrings.xml", sst}, relsWithStrings()});
    auto wb = excel::Workbook::open(f.string(), {});
    ASSERT_EQ(wb->usedRows(*wb->sheet(0)), kRows);
    EXPECT_EQ(wb->text(*wb->sheet(0), kCols - 1, kRows - 1), "s" + std::to_string(kRows * kCols - 1));

    const std::uint64_t strings = kRows * kCols, cells = kRows * (kCols + 1);
    const std::uint64_t payload = strings * 4 + chars + cells * sizeof(excel::Cell) + kRows * sizeof(excel::Row) +
                                  kRows * (sizeof(excel::Formula) + 3 * 4) + formulaChars;
    EXPECT_GE(wb->heldBytes(), payload);
    // Growth by half leaves at most that much unused; an object per string alone would be
    // strings * 32 bytes more.
    EXPECT_LE(wb->heldBytes(), payload + (strings * 4 + chars + kRows * 28 + formulaChars) / 2 + 4096)
        << "held " << wb->heldBytes() << " payload " << payload;
}
