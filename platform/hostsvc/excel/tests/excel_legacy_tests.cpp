// Legacy binary workbooks: cached formula results, booleans and number formats read as the same
// cells of an .xlsx workbook; hand-made records; damaged and hostile containers.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/rtl/text.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/tests/excel_support.h"
#include "platform/hostsvc/excel/xls_reader.h"

using namespace qwt;
using namespace excel_test;

namespace {

std::string u16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string f64(double d) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &d, 8);
    return out;
}
std::string record(unsigned type, const std::string& data) {
    return u16(type) + u16(static_cast<unsigned>(data.size())) + data;
}

// A compound file of version 3 (512-byte sectors) holding one stream; a stream under 4096 bytes
// goes into the root's mini stream, as writers do. Sector 0 holds the allocation table, sector 1
// the directory.
std::string compoundFile(const std::string& stream, const std::string& name = "Workbook") {
    const std::uint32_t end = 0xFFFFFFFE, free = 0xFFFFFFFF;
    auto pad = [](std::string s, size_t unit) {
        s.resize((s.size() + unit - 1) / unit * unit, '\0');
        return s;
    };
    bool mini = stream.size() < 4096;
    std::vector<std::uint32_t> fat(128, free);
    fat[0] = 0xFFFFFFFD;
    fat[1] = end;
    std::string body;  // sectors from 2 on
    auto chainOf = [&](const std::string& bytes) {
        std::uint32_t first = 2 + static_cast<std::uint32_t>(body.size() / 512);
        std::string padded = pad(bytes, 512);
        size_t n = padded.size() / 512;
        for (size_t i = 0; i < n; ++i) fat.at(first + i) = i + 1 < n ? first + static_cast<std::uint32_t>(i) + 1 : end;
        body += padded;
        return first;
    };
    std::uint32_t streamStart, miniFatStart = end, rootStart = end, rootSize = 0;
    if (mini) {
        std::string miniFat;
        size_t pieces = (stream.size() + 63) / 64;
        for (size_t i = 0; i < 128; ++i)
            miniFat += u32(i + 1 < pieces ? static_cast<std::uint32_t>(i) + 1 : i + 1 == pieces ? end : free);
        miniFatStart = chainOf(miniFat);
        std::string container = pad(stream, 64);
        rootSize = static_cast<std::uint32_t>(container.size());
        rootStart = chainOf(container);
        streamStart = 0;
    } else {
        streamStart = chainOf(stream);
    }
    auto entry = [](const std::string& nm, int type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        std::string e(128, '\0');
        for (size_t i = 0; i < nm.size(); ++i) e[2 * i] = nm[i];
        std::string len = u16(static_cast<unsigned>(2 * nm.size() + 2));
        e.replace(0x40, 2, len);
        e[0x42] = static_cast<char>(type);
        e.replace(0x44, 4, u32(0xFFFFFFFF));
        e.replace(0x48, 4, u32(0xFFFFFFFF));
        e.replace(0x4C, 4, u32(child));
        e.replace(0x74, 4, u32(start));
        e.replace(0x78, 4, u32(size));
        return e;
    };
    std::string dir = entry("Root Entry", 5, 1, rootStart, rootSize) +
                      entry(name, 2, 0xFFFFFFFF, streamStart, static_cast<std::uint32_t>(stream.size())) +
                      entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
    std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') + u16(0x3E) +
                         u16(3) + u16(0xFFFE) + u16(9) + u16(6) + std::string(6, '\0') + u32(0) + u32(1) + u32(1) +
                         u32(0) + u32(4096) + u32(miniFatStart) + u32(mini ? 1 : 0) + u32(end) + u32(0) + u32(0);
    for (int i = 1; i < 109; ++i) header += u32(free);
    std::string fatBytes;
    for (std::uint32_t v : fat) fatBytes += u32(v);
    return header + fatBytes + dir + body;
}

// A BIFF8 string: character count, option byte, characters (one byte each or UTF-16).
std::string biffString(const std::u16string& text, bool wide) {
    std::string out = u16(static_cast<unsigned>(text.size())) + std::string(1, wide ? '\x01' : '\x00');
    for (char16_t c : text) out += wide ? u16(c) : std::string(1, static_cast<char>(c));
    return out;
}

std::string bof(unsigned version, unsigned kind) {
    return record(0x0809, u16(version) + u16(kind) + std::string(12, '\0'));
}
std::string eof() { return record(0x000A, ""); }
std::string xf(unsigned fmt) { return record(0x00E0, u16(0) + u16(fmt) + std::string(16, '\0')); }
std::string cell(unsigned row, unsigned col, unsigned xfIndex) { return u16(row) + u16(col) + u16(xfIndex); }
std::string number(unsigned row, unsigned col, unsigned xfIndex, double v) {
    return record(0x0203, cell(row, col, xfIndex) + f64(v));
}
// A formula whose cached result is the 8 bytes given; the parsed formula itself is never read.
std::string formula(unsigned row, unsigned col, unsigned xfIndex, const std::string& result) {
    return record(0x0006, cell(row, col, xfIndex) + result + u16(0) + u32(0) + u16(1) + "\x1E");
}
std::string special(int kind, int value) {
    return std::string(1, static_cast<char>(kind)) + '\0' + static_cast<char>(value) + std::string(3, '\0') +
           u16(0xFFFF);
}

// Workbook globals with the given records, a sheet list and the sheets after them; the list
// names each sheet once unless `list` gives the sheets' positions.
std::string workbookStream(unsigned version, const std::string& extra, const std::vector<std::string>& sheets,
                           std::vector<size_t> list = {}) {
    if (list.empty())
        for (size_t i = 0; i < sheets.size(); ++i) list.push_back(i);
    auto globals = [&](const std::vector<std::uint32_t>& offsets) {
        std::string g = bof(version, 0x0005) + extra;
        for (size_t i : list)
            g += record(0x0085, u32(offsets[i]) + u16(0) + "\x05" + (version == 0x0600 ? std::string(1, '\0') : "") +
                                    "Sheet");
        return g + eof();
    };
    std::vector<std::uint32_t> offsets(sheets.size(), 0);
    size_t at = globals(offsets).size();
    for (size_t i = 0; i < sheets.size(); ++i) {
        offsets[i] = static_cast<std::uint32_t>(at);
        at += sheets[i].size();
    }
    std::string out = globals(offsets);
    for (const auto& s : sheets) out += s;
    return out;
}

std::string textOf(const excel::Workbook& wb, int sheet, int col, int row) {
    return wb.text(*wb.sheet(sheet), col, row);
}

}  // namespace

TEST(ExcelLegacy, FormulaResultsReadAsTheSameCellsOfXlsx) {
    // One workbook saved by LibreOffice as .xls and, from that, as .xlsx: "=B1+B2" cached as
    // 12345.68, "=IF(B3>10000,"是","否")", a boolean, "=1/0", a percentage 0.03 shown "0.00%",
    // "=DATE(2024,2,29)", a 5,000-character result (its STRING record goes on in CONTINUE
    // records), a second sheet's formulas over the first.
    struct Case {
        int sheet, col, row;
        std::string text;
        bool sameInXlsx;
    } cases[] = {
        {0, 1, 2, "12345.68", true},  {0, 1, 3, "是", true},       {0, 1, 4, "TRUE", true},
        {0, 1, 6, "#DIV/0!", true},   {0, 1, 7, "3%", true},       {0, 1, 8, "6%", true},
        {0, 1, 9, "2024-02-29", true}, {0, 1, 11, "", true},        {0, 1, 12, "1234.5", true},
        {0, 1, 13, "2023-03-15 12:00:00", true}, {0, 1, 14, "普通文本", true}, {0, 1, 15, "AB", true},
        {0, 1, 16, "88", true},       {0, 1, 18, "#N/A", true},    {1, 0, 0, "24691.36", true},
        {1, 0, 1, "是的", true},
        // "=B1>B2" and "=B1<B2" are boolean results in the .xls; LibreOffice writes them into its
        // .xlsx as the numbers 1 and 0, so there the cells hold something else.
        {0, 1, 5, "TRUE", false},     {0, 1, 17, "FALSE", false},
    };
    Svc xls, xlsx;
    ASSERT_TRUE(xls.svc->Open(EXCEL_TEST_DATA "/formulas.xls")) << xls.error();
    ASSERT_TRUE(xlsx.svc->Open(EXCEL_TEST_DATA "/formulas.xlsx")) << xlsx.error();
    for (const auto& k : cases) {
        std::string a, b;
        xls.cells(k.sheet)->GetText(k.col, k.row, a);
        xlsx.cells(k.sheet)->GetText(k.col, k.row, b);
        EXPECT_EQ(a, k.text) << k.sheet << ":" << excel::cellRef(k.col, k.row);
        if (k.sameInXlsx) {
            EXPECT_EQ(b, k.text) << k.sheet << ":" << excel::cellRef(k.col, k.row) << " in .xlsx";
        }
    }
    std::string longText;
    xls.cells(0)->GetText(1, 10, longText);
    EXPECT_EQ(u8Length(longText), 5000u);
    EXPECT_EQ(longText.find_first_not_of("长"), std::string::npos);
    EXPECT_DOUBLE_EQ(xls.cells(0)->GetNumber(1, 2), 12345.68);
    EXPECT_DOUBLE_EQ(xls.cells(0)->GetNumber(1, 7), 0.03);

    // Saved as .xlsx, the values and their formats reach the second reader.
    fs::path out = scratch("formulas_out.xlsx");
    ASSERT_TRUE(xls.svc->SaveAs(out.string())) << xls.error();
    if (python().empty()) return;
    auto j = dump(out);
    auto& c = j["sheets"][0]["cells"];
    EXPECT_EQ(c["B3"]["v"], "12345.68");
    EXPECT_EQ(c["B4"]["v"], "是");
    EXPECT_EQ(c["B5"]["v"], "TRUE");
    EXPECT_EQ(c["B8"]["v"], "0.03");
    EXPECT_EQ(c["B8"]["fmt"], "0.00%");
    EXPECT_EQ(c["B10"]["v"], "2024-02-29 00:00:00");
    EXPECT_EQ(j["sheets"][1]["cells"]["A2"]["v"], "是的");
}

TEST(ExcelLegacyRecords, HandMadeRecordsOfBiff8) {
    const std::string globals =
        record(0x0042, u16(1200)) + record(0x0022, u16(1)) +  // the 1904 date system
        record(0x041E, u16(164) + biffString(u"yyyy-mm-dd", false)) +
        record(0x041E, u16(165) + biffString(u"0.0%", false)) +
        xf(0) + xf(164) + xf(165) + xf(10) + xf(14);
    std::string sheet =
        bof(0x0600, 0x0010) + number(0, 0, 0, 12345.68) +
        record(0x027E, cell(0, 1, 0) + u32((88u << 2) | 2)) +              // an integer
        record(0x027E, cell(0, 2, 0) + u32((12345u << 2) | 3)) +           // an integer in hundredths
        record(0x027E, cell(0, 3, 0) + u32(0x3FE00000u)) +                 // the high half of 0.5
        record(0x00BD, u16(1) + u16(0) + u16(3) + u32((3u << 2) | 3) + u16(2) + u32((125u << 2) | 3) + u16(0) +
                           u32((7u << 2) | 2) + u16(2)) +
        number(2, 0, 1, 43889) +  // 2024-02-29 counted from 1904
        number(2, 1, 4, 43889) +
        // A text result whose characters go on in two CONTINUE records, one byte and two bytes
        // each, after a shared-formula record.
        formula(3, 0, 0, special(0, 0)) + record(0x04BC, std::string(8, '\0')) +
        record(0x0207, u16(10) + std::string("\x00", 1) + "abcd") +
        record(0x003C, "\x01" + u16(u'长') + u16(u'长') + u16(u'长')) +
        record(0x003C, std::string("\x00", 1) + "xyz") +
        formula(3, 1, 0, special(1, 1)) + formula(3, 2, 0, special(2, 0x07)) + formula(3, 3, 0, special(3, 0)) +
        formula(3, 4, 3, f64(6)) +
        number(4, 0, 0, 1) + record(0x0207, biffString(u"junk", false)) +  // a text with no formula before it
        bof(0x0600, 0x0020) + number(5, 0, 0, 99) + eof() +                 // an embedded chart
        number(6, 0, 0, 2) + record(0x0205, cell(7, 0, 0) + std::string(2, '\0')) +
        record(0x0205, cell(7, 1, 0) + "\x2A\x01") +
        formula(8, 0, 0, special(0, 0)) + record(0x0207, biffString(u"\U0001F600", true)) + eof();
    std::string chart = bof(0x0600, 0x0020) + number(0, 0, 0, 5) + eof();
    std::string stream = workbookStream(0x0600, globals, {sheet, chart});

    struct Case {
        int col, row;
        const char* text;
    } cases[] = {
        {0, 0, "12345.68"}, {1, 0, "88"}, {2, 0, "123.45"}, {3, 0, "0.5"}, {0, 1, "3%"}, {1, 1, "125%"},
        {2, 1, "7"}, {0, 2, "2024-02-29"}, {1, 2, "2024-02-29"}, {0, 3, "abcd长长长xyz"}, {1, 3, "TRUE"},
        {2, 3, "#DIV/0!"}, {3, 3, ""}, {4, 3, "600%"}, {0, 4, "1"}, {1, 4, ""}, {0, 5, ""}, {0, 6, "2"},
        {0, 7, "FALSE"}, {1, 7, "#N/A"}, {0, 8, "\xF0\x9F\x98\x80"},
    };
    // Once in the mini stream, once in sectors of its own.
    for (size_t padTo : {size_t{0}, size_t{6000}}) {
        std::string s = stream;
        if (s.size() < padTo) s.resize(padTo, '\0');
        auto wb = excel::Workbook::createEmpty();
        wb->addSheet("图表");
        ASSERT_NO_THROW(excel::readBiffCells(*wb, compoundFile(s))) << padTo;
        for (const auto& k : cases) EXPECT_EQ(textOf(*wb, 0, k.col, k.row), k.text) << excel::cellRef(k.col, k.row);
        EXPECT_EQ(wb->usedRows(*wb->sheet(0)), 9);
        EXPECT_EQ(wb->usedRows(*wb->sheet(1)), 0);  // a chart sheet has no cells
    }
}

TEST(ExcelLegacyRecords, Biff5TextsInTheWorkbookCodePage) {
    std::string gbk = toGbk("是");
    std::string globals = record(0x0042, u16(936)) + record(0x041E, u16(164) + "\x0A" + "yyyy-mm-dd") + xf(0) + xf(164);
    std::string sheet = bof(0x0500, 0x0010) + formula(0, 0, 0, special(0, 0)) +
                        record(0x0207, u16(static_cast<unsigned>(gbk.size())) + gbk) + number(0, 1, 1, 45351) + eof();
    auto wb = excel::Workbook::createEmpty();
    excel::readBiffCells(*wb, compoundFile(workbookStream(0x0500, globals, {sheet}), "Book"));
    EXPECT_EQ(textOf(*wb, 0, 0, 0), "是");
    EXPECT_EQ(textOf(*wb, 0, 1, 0), "2024-02-29");
}

TEST(ExcelLegacyRecords, DamagedAndHostileContainersAreRefused) {
    std::string sheet = bof(0x0600, 0x0010) + number(0, 0, 0, 1) + eof();
    std::string stream = workbookStream(0x0600, xf(0), {sheet});
    stream.resize(6000, '\0');  // in sectors of its own: sectors 2 to 13
    const std::string good = compoundFile(stream);
    auto patched = [&](size_t at, std::uint32_t v) {
        std::string f = good;
        f.replace(at, 4, u32(v));
        return f;
    };
    const size_t fat = 512, dir = 1024, entry1 = dir + 128;
    struct Case {
        const char* what;
        std::string file;
        const char* error;
    } cases[] = {
        {"sector size", [&] { std::string f = good; f.replace(0x1E, 2, u16(20)); return f; }(), "扇区大小"},
        {"more table sectors than the file has", patched(0x2C, 0xFFFFFFFF), "分配表"},
        {"a table sector past the end", patched(0x4C, 5000), "分配表"},
        {"a chain that loops", patched(fat + 4 * 5, 5), "扇区链"},
        {"a chain into nowhere", patched(fat + 4 * 5, 70000), "扇区链"},
        {"a chain cut short", patched(fat + 4 * 5, 0xFFFFFFFE), "不完整"},
        {"a stream larger than the file", patched(entry1 + 0x78, 0x7FFFFFFF), "长度"},
        {"a directory that loops", [&] {
             std::string f = patched(entry1 + 0x44, 1);
             f[entry1] = 'X';  // no longer the stream looked for
             return f;
         }(), "目录"},
        {"no workbook stream", [&] { std::string f = good; f[entry1] = 'X'; return f; }(), "找不到"},
        {"cut in the header", good.substr(0, 300), "不是OLE"},
    };
    for (const auto& k : cases) {
        auto wb = excel::Workbook::createEmpty();
        try {
            excel::readBiffCells(*wb, k.file);
            ADD_FAILURE() << k.what << ": accepted";
        } catch (const excel::ExcelError& e) {
            EXPECT_NE(std::string(e.what()).find(k.error), std::string::npos) << k.what << ": " << e.what();
        }
    }

    // Sheet entries that all point at the same records, which never end, are read over and over
    // only until the walk passes what a sane file needs.
    std::string endless = bof(0x0600, 0x0010);
    for (unsigned i = 0; i < 1000; ++i) endless += number(i, 0, 0, i);
    auto wb = excel::Workbook::createEmpty();
    for (const char* name : {"b", "c", "d"}) wb->addSheet(name);
    try {
        excel::readBiffCells(*wb, compoundFile(workbookStream(0x0600, xf(0), {endless}, {0, 0, 0, 0})));
        ADD_FAILURE() << "repeated sheet list accepted";
    } catch (const excel::ExcelError& e) {
        EXPECT_NE(std::string(e.what()).find("记录结构异常"), std::string::npos) << e.what();
    }
}

TEST(ExcelLegacyRecords, DamagedCopiesOfARealFileNeverCrash) {
    // Bytes of a LibreOffice file changed at random (container and records alike) or cut short:
    // each copy is read or refused with the engine's error, never read out of bounds.
    const std::string original = readFile(EXCEL_TEST_DATA "/formulas.xls");
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int refused = 0;
    std::unique_ptr<excel::Workbook> wb;
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 0) {
            wb = excel::Workbook::createEmpty();
            wb->addSheet("second");
        }
        std::string bytes = original;
        int changes = 1 + static_cast<int>(next() % 6);
        for (int k = 0; k < changes; ++k) {
            // Half of the changes fall into the header, allocation table and directory.
            size_t span = next() % 2 ? 2048 : bytes.size();
            bytes[next() % span] = static_cast<char>(next());
        }
        if (next() % 10 == 0) bytes.resize(next() % bytes.size());
        try {
            excel::readBiffCells(*wb, bytes);
        } catch (const excel::ExcelError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// Every string the sheets' and texts' library reads must lie within its records: a shared string
// whose characters go on in CONTINUE records (each with its option byte) and whose formatting runs
// follow is read whole; one byte fewer, a count of strings one more than the table holds, or a
// sheet name, format code or text cell longer than its record, and the file is refused first.
TEST(ExcelLegacyRecords, StringsRunningPastTheirRecordsAreRefusedBeforeTheLibraryReadsThem) {
    // A wide string of two characters; a narrow one of ten with one formatting run, its first four
    // characters in the table's record, the other six (wide) and the run in a CONTINUE record.
    const std::string first = biffString(u"甲乙", true);
    const std::string secondHead = u16(10) + "\x08" + u16(1) + "abcd";
    auto sst = [&](unsigned unique, size_t cut) {
        std::string rest = "\x01";
        for (char16_t c : std::u16string(u"长长长xyz")) rest += u16(c);
        rest += u16(0) + u16(0);
        rest.resize(rest.size() - cut);
        return record(0x00FC, u32(2) + u32(unique) + first + secondHead) + record(0x003C, rest);
    };
    auto labelSst = [](unsigned col, unsigned index) { return record(0x00FD, cell(0, col, 0) + u32(index)); };
    const std::string cells = labelSst(0, 0) + labelSst(1, 1);
    auto book = [&](const std::string& globals, const std::string& sheetRecords) {
        return compoundFile(workbookStream(0x0600, xf(0) + globals, {bof(0x0600, 0x0010) + sheetRecords + eof()}));
    };
    auto open = [](const std::string& name, const std::string& bytes) {
        const fs::path path = scratch(name);
        writeFile(path, bytes);
        return excel::Workbook::open(path.string(), {});
    };

    auto wb = open("strings_fit.xls", book(sst(2, 0), cells));
    EXPECT_EQ(textOf(*wb, 0, 0, 0), "甲乙");
    EXPECT_EQ(textOf(*wb, 0, 1, 0), "abcd长长长xyz");

    const struct {
        const char* what;
        std::string file;
    } refused[] = {
        {"the formatting run one byte short", book(sst(2, 1), cells)},
        {"a string more than the table holds", book(sst(3, 0), cells)},
        {"a format code past its record", book(record(0x041E, u16(164) + u16(40) + "\x00" + "0.00"), "")},
        {"a text cell past its record", book(sst(2, 0), record(0x0204, cell(0, 0, 0) + u16(300) + "\x01" + u16(u'甲')))},
        {"a sheet name past its record",
         [&] {
             std::string f = book("", "");
             const std::string name = std::string("\x05\x00", 2) + "Sheet";
             const size_t at = f.find(name);
             f[at] = '\x09';  // nine characters said, five there
             return f;
         }()},
    };
    for (const auto& k : refused) {
        try {
            open("strings_past.xls", k.file);
            ADD_FAILURE() << k.what << ": accepted";
        } catch (const excel::ExcelError& e) {
            EXPECT_NE(std::string(e.what()).find("文件格式不正确（字符串长度超出记录）"), std::string::npos)
                << k.what << ": " << e.what();
        }
    }
}

// The library reads the bytes our reader checked, not the file again: with no file behind them
// the sheets' names and texts still read.
TEST(ExcelLegacyRecords, TheSheetsAndTextsComeFromTheBytesChecked) {
    const std::string sst = record(0x00FC, u32(1) + u32(1) + biffString(u"工资表", true));
    const std::string sheet = bof(0x0600, 0x0010) + record(0x00FD, cell(0, 0, 0) + u32(0)) + number(0, 1, 0, 8) + eof();
    auto wb = excel::Workbook::createEmpty();
    excel::loadLegacyWorkbook(*wb, compoundFile(workbookStream(0x0600, xf(0) + sst, {sheet})));
    EXPECT_EQ(wb->sheet(0)->name, "Sheet");
    EXPECT_EQ(textOf(*wb, 0, 0, 0), "工资表");
    EXPECT_EQ(textOf(*wb, 0, 1, 0), "8");
}

// A sheet's extent may give no more rows and columns than the format holds, and a directory
// entry no name longer than 64 bytes: the library trusts both (a second extent of 2^24 rows made
// it read past its cells, a root name of 65,302 bytes past its stack). Each edge is read on its
// side and refused past it, in both versions of the records. (The library drops the cells of a
// first extent when a second comes, so the files it reads here have one.)
TEST(ExcelLegacyRecords, ExtentsAndNamesPastTheFormatAreRefusedBeforeTheLibraryReadsThem) {
    auto extent8 = [](std::uint32_t rows, unsigned cols) {
        return record(0x0200, u32(0) + u32(rows) + u16(0) + u16(cols) + u16(0));
    };
    auto extent5 = [](unsigned rows, unsigned cols) { return record(0x0200, u16(0) + u16(rows) + u16(0) + u16(cols) + u16(0)); };
    auto book = [](unsigned version, const std::string& extents) {
        const std::string sheet = bof(version, 0x0010) + extents + number(0, 0, 0, 7) + eof();
        return compoundFile(workbookStream(version, record(0x0042, u16(1252)) + xf(0), {sheet}),
                            version == 0x0600 ? "Workbook" : "Book");
    };
    auto rootNamed = [](std::string f, unsigned bytes) {
        f.replace(1024 + 0x40, 2, u16(bytes));  // the directory is sector 1
        return f;
    };
    const std::string first8 = extent8(5, 2), first5 = extent5(5, 2);
    const struct {
        const char* what;
        std::string file;
        const char* error;  // nullptr: read
    } cases[] = {
        {"an extent of 65,536 rows and 256 columns", book(0x0600, extent8(65536, 256)), nullptr},
        {"an extent of 65,537 rows", book(0x0600, extent8(65537, 2)), "工作表范围超出格式"},
        {"a second extent of 2^24 rows", book(0x0600, first8 + extent8(1u << 24, 2)), "工作表范围超出格式"},
        {"a second extent of 257 columns", book(0x0600, first8 + extent8(5, 257)), "工作表范围超出格式"},
        {"an extent cut short", book(0x0600, record(0x0200, u32(0) + u32(5))), "工作表范围超出格式"},
        {"a BIFF5 extent of 256 columns", book(0x0500, extent5(65535, 256)), nullptr},
        {"a BIFF5 extent of 257 columns", book(0x0500, first5 + extent5(5, 257)), "工作表范围超出格式"},
        {"a root name of 64 bytes", rootNamed(book(0x0600, first8), 64), nullptr},
        {"a root name of 66 bytes", rootNamed(book(0x0600, first8), 66), "复合文档目录项名称过长"},
        {"a root name of 65,302 bytes", rootNamed(book(0x0600, first8), 65302), "复合文档目录项名称过长"},
    };
    for (const auto& k : cases) {
        const fs::path path = scratch("extent.xls");
        writeFile(path, k.file);
        try {
            auto wb = excel::Workbook::open(path.string(), {});
            EXPECT_EQ(k.error, nullptr) << k.what << ": accepted";
            if (!k.error) EXPECT_EQ(textOf(*wb, 0, 0, 0), "7") << k.what;
        } catch (const excel::ExcelError& e) {
            ASSERT_NE(k.error, nullptr) << k.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(k.error), std::string::npos) << k.what << ": " << e.what();
        }
    }
}
