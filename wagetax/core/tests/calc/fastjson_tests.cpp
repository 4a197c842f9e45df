// The name hash and the fast JSON row parser: hash values, tables of 10,000 records, names
// mapped through the hash, GBK and UTF-8 bytes, nested lists and objects, escapes, errors,
// the CSV output and the in-place buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "wagetax/core/calc/crc16.h"
#include "wagetax/core/calc/fastjson.h"

namespace qwt::wagetax::test {
namespace {

// ---- CRC-16 ----

TEST(Crc16, KnownValuesFoldingAndInit) {
    struct Case {
        const char* text;
        std::uint16_t init;
        bool fold;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"123456789", 0, false, 0xBB3D},  // the standard check value of the reflected 0x8005 CRC
        {"", 0, false, 0},
        {"", 0x00A7, true, 0x00A7},  // nothing to hash: the init comes back
        {"A", 0, false, 0x30C0},
        {"a", 0, false, 0xE8C1},
        {"A", 0, true, 0xE8C1},  // folded to "a"
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc_update(c.init, c.text, c.fold), c.expected) << '"' << c.text << "\" init " << c.init;
}

TEST(Crc16, FoldMakesAsciiCaseEqualButLeavesHighBytes) {
    for (std::uint16_t init : {0, 1, 200, 255}) {
        EXPECT_EQ(crc_update(init, "SRE", true), crc_update(init, "sre", true));
        EXPECT_EQ(crc_update(init, "NsRid_Lj", true), crc_update(init, "nsrid_lj", true));
        EXPECT_NE(crc_update(init, "SRE", false), crc_update(init, "sre", false));
        // 0xC1 + 32 = 0xE1: were high bytes folded like letters, these would be equal.
        EXPECT_NE(crc_update(init, "\xC1", true), crc_update(init, "\xE1", true));
        EXPECT_EQ(crc_update(init, "\xC1\xDA", true), crc_update(init, "\xC1\xDA", false));
    }
}

TEST(Crc16, ByteByByteEqualsWholeText) {
    const std::string text = "Ljsre\xD6\xD0Zz_09";
    for (bool fold : {false, true}) {
        std::uint16_t value = 77;
        for (char c : text) CrcUpdateByte(value, static_cast<unsigned char>(c), fold);
        EXPECT_EQ(value, crc_update(77, text.c_str(), fold));
        EXPECT_EQ(value, crc_update_bytes(77, text.data(), text.size(), fold));
    }
}

// ---- parser helpers ----

ComPtr<IFastJson> ParseText(std::string text, bool utf8 = true) {
    ComPtr<IFastJson> json;
    CreateFastJson(text, utf8, true, json);
    return json;
}

std::string Text(IFastJson* json, int row, const std::string& field) {
    ComPtr<IFastJsonRow> cursor;
    json->GetRow(row, cursor);
    std::string out;
    cursor->GetText(json->FieldIndex(field), out);
    return out;
}

std::string Raw(IFastJson* json, int row, const std::string& field) {
    ComPtr<IFastJsonRow> cursor;
    json->GetRow(row, cursor);
    return cursor->RawText(json->FieldIndex(field));
}

ComPtr<IFastJson> Child(IFastJson* json, int row, const std::string& field) {
    ComPtr<IFastJsonRow> cursor;
    json->GetRow(row, cursor);
    ComPtr<IFastJson> child;
    cursor->GetChild(json->FieldIndex(field), child);
    return child;
}

std::string ErrorOf(const std::string& text, bool utf8 = true) {
    try {
        ParseText(text, utf8);
    } catch (const FastJsonError& e) {
        return e.what();
    }
    return "<no error>";
}

std::string BigList(int records, int fields) {
    std::string text = "[";
    for (int r = 0; r < records; ++r) {
        text += r ? ",{" : "{";
        for (int f = 0; f < fields; ++f) {
            if (f) text += ',';
            text += "\"FIELD" + std::to_string(f) + "\":";
            // Alternate quoted texts and bare numbers, as the servers send them.
            if (f % 2)
                text += std::to_string(r * 100 + f);
            else
                text += "\"v" + std::to_string(r) + "_" + std::to_string(f) + "\"";
        }
        text += '}';
    }
    return text + "]";
}

// ---- tables ----

TEST(FastJson, TenThousandRecordsOfTwentyFields) {
    for (bool copy : {true, false}) {
        std::string text = BigList(10000, 20);
        const std::string original = text;
        ComPtr<IFastJson> json;
        CreateFastJson(text, true, copy, json);
        ASSERT_TRUE(json);
        EXPECT_EQ(json->RowCount(), 10000);
        EXPECT_EQ(json->FieldCount(), 20);
        for (int f = 0; f < 20; ++f) EXPECT_EQ(json->FieldIndex("FIELD" + std::to_string(f)), f);
        for (int r : {0, 1, 4999, 9999}) {
            EXPECT_EQ(Text(json.get(), r, "FIELD0"), "v" + std::to_string(r) + "_0");
            EXPECT_EQ(Text(json.get(), r, "FIELD18"), "v" + std::to_string(r) + "_18");
            EXPECT_EQ(Text(json.get(), r, "FIELD7"), std::to_string(r * 100 + 7));
            EXPECT_EQ(Text(json.get(), r, "FIELD19"), std::to_string(r * 100 + 19));
        }
        // A private copy leaves the caller's text alone; a shared one is written over in place.
        if (copy)
            EXPECT_EQ(text, original);
        else
            EXPECT_NE(text, original);
    }
}

TEST(FastJson, FieldNamesAndLookup) {
    auto json = ParseText(R"([{"nsrid":"1","SDXM":"0101","Bz":"x"}])");
    std::string names;
    json->FieldNames(names);
    EXPECT_EQ(names, "nsrid\r\nSDXM\r\nBz\r\n");
    std::string name;
    json->FieldName(2, name);
    EXPECT_EQ(name, "Bz");
    // Lookups ignore ASCII case, as the hash folds it.
    EXPECT_EQ(json->FieldIndex("NSRID"), 0);
    EXPECT_EQ(json->FieldIndex("sdxm"), 1);
    EXPECT_THROW(json->FieldName(3, name), std::out_of_range);
    try {
        json->FieldIndex("missing");
        ADD_FAILURE() << "no error";
    } catch (const FastJsonError& e) {
        EXPECT_STREQ(e.what(), "GetFieldIdx找不到目标字段！i=-1");
    }
}

TEST(FastJson, NamesDifferingInCaseShareTheirColumn) {
    auto json = ParseText(R"([{"sre":"1","Lj":"a"},{"SRE":"2","LJ":"b"},{"lJ":"c","Sre":"3"}])");
    ASSERT_EQ(json->FieldCount(), 2);
    const std::vector<std::pair<std::string, std::string>> expected = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Text(json.get(), r, "sre"), expected[static_cast<std::size_t>(r)].first);
        EXPECT_EQ(Text(json.get(), r, "lj"), expected[static_cast<std::size_t>(r)].second);
    }
}

// Two names of one length whose hashes agree under every seed (the hash is linear in the bytes, so
// no seed parts them): each keeps its own column, in the list and in a lone record.
TEST(FastJson, TwoNamesOfOneHashUnderEverySeedKeepTheirOwnColumns) {
    const std::string cr = "]]\r]]a", plain = "]]]]aa";
    for (std::uint16_t seed : {0, 1, 77, 255})
        ASSERT_EQ(crc_update(seed, cr.c_str(), true) % 1000, crc_update(seed, plain.c_str(), true) % 1000) << seed;
    auto list = ParseText(R"([{"]]\r]]a":1,"]]]]aa":2},{"]]]]aa":3,"]]\r]]a":4}])");
    ASSERT_EQ(list->FieldCount(), 2);
    EXPECT_EQ(Text(list.get(), 0, cr), "1");
    EXPECT_EQ(Text(list.get(), 0, plain), "2");
    EXPECT_EQ(Text(list.get(), 1, cr), "4");
    EXPECT_EQ(Text(list.get(), 1, plain), "3");
    auto record = ParseText(R"({"]]\r]]a":1,"]]]]aa":2})");
    ASSERT_EQ(record->FieldCount(), 2);
    EXPECT_EQ(Text(record.get(), 0, cr), "1");
    EXPECT_EQ(Text(record.get(), 0, plain), "2");
}

TEST(FastJson, NamesTheFirstRecordLacksAreSkippedNeverStoredInAnotherColumn) {
    // A payee row, then the same payee with 20,000 extra names; many of them share a slot with a
    // column under any seed, and every one carries a value that must not land anywhere.
    const std::vector<std::string> columns = {"nsrid", "xm", "sre", "ljsre", "sdxm"};
    std::string text = R"([{"nsrid":"P1","xm":"张三","sre":"200.00","ljsre":"2400.00","sdxm":"0101"},{"nsrid":"P2",)";
    std::vector<std::string> unknown;
    for (int k = 0; k < 20000; ++k) {
        unknown.push_back("u" + std::to_string(k));
        text += "\"" + unknown.back() + "\":\"999999.99\",";
        if (k == 10000) text += R"("sre":"200.00",)";
    }
    text += R"("xm":"李四","ljsre":"4800.00","sdxm":"0101"},{"zzz":"1"},{"nsrid":"P3","extra":{"sre":"5"},"sre":"7"}])";

    for (int seed = 0; seed <= 255; ++seed) {
        std::vector<int> slots;
        for (const auto& c : columns) slots.push_back(crc_update(static_cast<std::uint16_t>(seed), c.c_str(), true) % 1000);
        int shared = 0;
        for (std::size_t k = 0; k < unknown.size() && shared < 10; ++k)
            for (int slot : slots)
                shared += (crc_update(static_cast<std::uint16_t>(seed), unknown[k].c_str(), true) % 1000) == slot;
        ASSERT_GE(shared, 10) << "seed " << seed;
    }

    auto json = ParseText(text);
    ASSERT_EQ(json->FieldCount(), 5);
    ASSERT_EQ(json->RowCount(), 4);
    const std::vector<std::vector<std::string>> expected = {
        {"P1", "张三", "200.00", "2400.00", "0101"},
        {"P2", "李四", "200.00", "4800.00", "0101"},
        {"", "", "", "", ""},  // a record of unknown names alone is an empty row
        {"P3", "", "7", "", ""},  // a nested value under an unknown name is dropped with it
    };
    for (int r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ(Text(json.get(), r, columns[c]), expected[static_cast<std::size_t>(r)][c]) << r << ' ' << columns[c];
        ComPtr<IFastJsonRow> row;
        json->GetRow(r, row);
        for (int c = 0; c < 5; ++c) EXPECT_FALSE(row->IsNested(c)) << r << ' ' << c;
    }
}

TEST(FastJson, NullAndAbsentFieldsReadEmpty) {
    auto json = ParseText(R"([{"a":"1","b":"x","c":7},{"a":null,"b":"y"},{"c":null}])");
    ASSERT_EQ(json->RowCount(), 3);
    struct Case {
        int row;
        const char* field;
        const char* expected;
    };
    const Case cases[] = {{0, "a", "1"}, {0, "c", "7"}, {1, "a", ""}, {1, "b", "y"}, {1, "c", ""},
                          {2, "a", ""}, {2, "b", ""}, {2, "c", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text(json.get(), c.row, c.field), c.expected) << c.row << ' ' << c.field;
        EXPECT_STREQ(Raw(json.get(), c.row, c.field).c_str(), c.expected);
    }
}

TEST(FastJson, BareValuesAndSpaces) {
    auto json = ParseText(R"({"n":123,"f":-1.50,"t":true,"s":"a b , : } ] { [","e":"","w": 42 })");
    ASSERT_EQ(json->RowCount(), 1);
    EXPECT_EQ(Text(json.get(), 0, "n"), "123");
    EXPECT_EQ(Text(json.get(), 0, "f"), "-1.50");
    EXPECT_EQ(Text(json.get(), 0, "t"), "true");
    EXPECT_EQ(Text(json.get(), 0, "s"), "a b , : } ] { [");
    EXPECT_EQ(Text(json.get(), 0, "e"), "");
    EXPECT_EQ(Text(json.get(), 0, "w"), "42");
}

TEST(FastJson, Escapes) {
    struct Case {
        const char* json;  // the value as written between the quotes
        std::string expected;
    };
    const Case cases[] = {
        {R"(say \"hi\")", "say \"hi\""},
        {R"(a\/b\\c)", "a/b\\c"},
        {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {R"(ab\u0000cd)", "ab"},         // a zero character ends the text
        {R"(\u4e2d\u6587)", "\\u4e2d\\u6587"},  // other \u sequences stay as written
        {R"(\q\')", "q'"},
    };
    for (const auto& c : cases) {
        auto json = ParseText(std::string(R"([{"v":")") + c.json + R"(","after":"z"}])");
        ASSERT_EQ(json->RowCount(), 1) << c.json;
        EXPECT_EQ(Raw(json.get(), 0, "v"), c.expected) << c.json;
        EXPECT_EQ(Raw(json.get(), 0, "after"), "z") << c.json;
    }
}

// Quoted texts are copied in runs of bytes up to the next quote or backslash: an escape, a
// character above 127, a zero character and the closing quote at every offset of a run, in
// values and in the names of later records, must read as they would byte by byte.
TEST(FastJson, EscapesAndWideCharactersAtEveryOffsetOfARun) {
    const std::string longName = "a/name_longer_than_sixteen_bytes";
    for (std::size_t at = 0; at <= 40; ++at) {
        const std::string lead(at, 'x');
        struct Case {
            std::string json, raw, text;  // the value as written, its bytes, its text
        };
        const Case cases[] = {
            {lead, lead, lead},
            {lead + R"(\t)" + lead, lead + "\t" + lead, lead + "\t" + lead},
            {lead + "中" + lead, lead + "中" + lead, lead + "中" + lead},
            {lead + R"(\"中)", lead + "\"中", lead + "\"中"},
            {R"(\\)" + lead + "文", "\\" + lead + "文", "\\" + lead + "文"},
            {lead + R"(\u0000)" + lead + "中", lead, lead},  // a zero character ends the text
        };
        for (const auto& c : cases) {
            // The first record escapes the name, the second writes it plainly, the third shifts
            // it by an escape of its own: all three are one column.
            const std::string text = R"([{"a\/name_longer_than_sixteen_bytes":")" + c.json + R"(","z":"1"},)"
                                     R"({"z":"2","a/name_longer_than_sixteen_bytes":")" + c.json + R"("},)"
                                     R"({"\u0061\/name_longer_than_sixteen_bytes":"-","A\/NAME_longer_than_sixteen_bytes":")" +
                                     c.json + R"(","z":"3"}])";
            auto json = ParseText(text);
            ASSERT_EQ(json->FieldCount(), 2) << at << ' ' << c.json;
            ASSERT_EQ(json->RowCount(), 3) << at << ' ' << c.json;
            for (int r = 0; r < 3; ++r) {
                EXPECT_EQ(Raw(json.get(), r, longName), c.raw) << at << ' ' << c.json << ' ' << r;
                EXPECT_EQ(Text(json.get(), r, longName), c.text) << at << ' ' << c.json << ' ' << r;
                EXPECT_EQ(Raw(json.get(), r, "z"), std::to_string(r + 1)) << at << ' ' << c.json;
            }
        }
    }
}

// Later records are read a plain field at a time; they must read as the first record, which is
// read byte by byte: a quoted "null", empty and wide texts, punctuation inside the quotes, a name
// in other capitals, an unknown name, and spaces around the colon.
TEST(FastJson, PlainFieldsOfLaterRecordsReadAsTheFirst) {
    struct Case {
        std::string json, raw, text;  // the value as written between the quotes, its bytes, its text
    };
    const Case cases[] = {
        {"null", "", ""}, {"", "", ""}, {"中文", "中文", "中文"},
        {"a:b,c{d}[e]", "a:b,c{d}[e]", "a:b,c{d}[e]"}, {"x y", "x y", "x y"}, {R"(\"q\")", "\"q\"", "\"q\""},
    };
    for (const auto& c : cases) {
        const std::string v = "\"" + c.json + "\"";
        const std::string text = R"([{"v":)" + v + R"(,"w":"1"},{"v":)" + v + R"(,"w":"2"},{"V":)" + v +
                                 R"(,"u":"9","w":"3"},{"w" : "4","zz":"0", "v" :)" + v + "}]";
        auto json = ParseText(text);
        ASSERT_EQ(json->FieldCount(), 2) << c.json;
        ASSERT_EQ(json->RowCount(), 4) << c.json;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(Raw(json.get(), r, "v"), c.raw) << c.json << ' ' << r;
            EXPECT_EQ(Text(json.get(), r, "v"), c.text) << c.json << ' ' << r;
            EXPECT_EQ(Raw(json.get(), r, "w"), std::to_string(r + 1)) << c.json << ' ' << r;
        }
    }
}

TEST(FastJson, GbkSecondByteBackslashIsKeptButStartsAnEscapeInUtf8) {
    const std::string gbk = toGbk("淺");
    ASSERT_EQ(gbk.size(), 2u);
    ASSERT_EQ(gbk[1], '\\');
    // GBK: the pair is one character; the 'n' after it is a plain letter.
    const std::string text = "[{\"xm\":\"" + gbk + "n\",\"b\":\"" + gbk + "\"}]";
    auto asGbk = ParseText(text, false);
    EXPECT_EQ(Raw(asGbk.get(), 0, "xm"), gbk + "n");
    EXPECT_EQ(Text(asGbk.get(), 0, "xm"), "淺n");
    EXPECT_EQ(Text(asGbk.get(), 0, "b"), "淺");  // the quote after the pair closes the value
    // UTF-8: the same 0x5C escapes the 'n'.
    auto asUtf8 = ParseText("[{\"xm\":\"" + gbk + "n\"}]", true);
    EXPECT_EQ(Raw(asUtf8.get(), 0, "xm"), gbk.substr(0, 1) + "\n");
}

TEST(FastJson, TextIsUtf8FromEitherEncoding) {
    auto utf8 = ParseText(R"([{"xm":"张三","zzhm":"110"}])", true);
    EXPECT_EQ(Text(utf8.get(), 0, "xm"), "张三");
    EXPECT_EQ(Text(utf8.get(), 0, "zzhm"), "110");
    auto gbk = ParseText(toGbk(R"([{"xm":"张三","zzhm":"110"}])"), false);
    EXPECT_EQ(Raw(gbk.get(), 0, "xm"), toGbk("张三"));
    EXPECT_EQ(Text(gbk.get(), 0, "xm"), "张三");
}

// ---- nesting ----

TEST(FastJson, NestedListsAndObjectsBecomeChildParsers) {
    const std::string text =
        R"({"type":"SUCCESS","errorCode":null,"data":[)"
        R"({"nsrid":"1","mx":[],"hz":{"sre":"10.00","se":"1.00"}},)"
        R"({"nsrid":"2","mx":[{"sdxm":"0101","je":"5"},{"sdxm":"0400","je":"6"}],"hz":{"sre":"20.00"}}]})";
    // Children read the parent's buffer, private or the caller's.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copied" : "shared");
        std::string buffer = text;
        ComPtr<IFastJson> top;
        CreateFastJson(buffer, true, copy, top);
        ASSERT_EQ(top->RowCount(), 1);
        EXPECT_EQ(Text(top.get(), 0, "type"), "SUCCESS");
        EXPECT_EQ(Text(top.get(), 0, "errorCode"), "");

        ComPtr<IFastJson> data;
        top->SubJson("data", data);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->RowCount(), 2);
        EXPECT_EQ(Text(data.get(), 1, "nsrid"), "2");

        ComPtr<IFastJsonRow> row;
        data->GetRow(0, row);
        const int mx = data->FieldIndex("mx");
        // The empty list leaves its cell empty, not nested.
        EXPECT_FALSE(row->IsNested(mx));
        EXPECT_STREQ(row->RawText(mx), "");
        ComPtr<IFastJson> none;
        row->GetChild(mx, none);
        EXPECT_FALSE(none);
        data->SubJson("mx", none);
        EXPECT_FALSE(none);

        auto list = Child(data.get(), 1, "mx");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->RowCount(), 2);
        EXPECT_EQ(Text(list.get(), 0, "sdxm"), "0101");
        EXPECT_EQ(Text(list.get(), 1, "sdxm"), "0400");
        EXPECT_EQ(Text(list.get(), 1, "je"), "6");

        ComPtr<IFastJson> hz;
        data->SubJson("hz", hz);
        ASSERT_TRUE(hz);
        ASSERT_EQ(hz->RowCount(), 1);
        EXPECT_EQ(Text(hz.get(), 0, "se"), "1.00");
        EXPECT_EQ(Text(Child(data.get(), 1, "hz").get(), 0, "sre"), "20.00");
        data->GetRow(1, row);
        EXPECT_TRUE(row->IsNested(data->FieldIndex("hz")));
        EXPECT_STREQ(row->RawText(data->FieldIndex("hz")), "");

        ComPtr<IFastJson> unknown;
        top->SubJson("nothing", unknown);
        EXPECT_FALSE(unknown);
    }
}

TEST(FastJson, DeepNesting) {
    auto nested = [](int depth) {
        std::string text;
        for (int d = 0; d < depth; ++d) text += "{\"a\":";
        text += "\"end\"";
        text.append(static_cast<std::size_t>(depth), '}');
        return text;
    };
    ComPtr<IFastJson> json = ParseText(nested(50));
    for (int d = 1; d < 50; ++d) {
        ComPtr<IFastJson> child;
        json->SubJson("a", child);
        ASSERT_TRUE(child) << d;
        json = child;
    }
    EXPECT_EQ(Text(json.get(), 0, "a"), "end");
    // Hostile depth is refused, not followed until the stack runs out.
    EXPECT_EQ(ErrorOf(nested(100000)).rfind("解析出现异常[", 0), 0u);
}

TEST(FastJson, ChildrenAndCursorOutliveTheirHolders) {
    ComPtr<IFastJson> list;
    ComPtr<IFastJsonRow> cursor;
    {
        auto top = ParseText(R"({"data":[{"a":"x1"},{"a":"x2"}]})");
        top->SubJson("data", list);
        ComPtr<IFastJsonRow> second;
        list->GetRow(0, cursor);
        list->GetRow(1, second);
        EXPECT_EQ(cursor.get(), second.get());  // one cursor, moved
    }
    list = nullptr;
    // The cursor alone keeps the child and its text alive.
    std::string text;
    cursor->GetText(0, text);
    EXPECT_EQ(text, "x2");
    EXPECT_EQ(cursor->FieldCount(), 1);
}

// ---- errors ----

TEST(FastJson, MoreThanThirtyTwoFieldsRaise) {
    std::string text = "{";
    std::string names;
    for (int f = 0; f < 33; ++f) {
        text += (f ? ",\"f" : "\"f") + std::to_string(f) + "\":\"1\"";
        if (f < 32) names += "f" + std::to_string(f) + "\r\n";
    }
    text += "}";
    const std::size_t colon = text.find("\"f32\":") + 5;
    EXPECT_EQ(ErrorOf(text), "解析出现异常[" + std::to_string(colon) + "]：\r\n" + names);
    // Thirty-two are fine.
    EXPECT_EQ(ParseText(BigList(2, 32))->FieldCount(), 32);
}

TEST(FastJson, RowIndexOutsideRaises) {
    auto json = ParseText(BigList(3, 2));
    ComPtr<IFastJsonRow> row;
    EXPECT_THROW(json->GetRow(-1, row), std::out_of_range);
    EXPECT_THROW(json->GetRow(3, row), std::out_of_range);
    json->GetRow(2, row);
    EXPECT_THROW(row->RawText(2), std::out_of_range);
}

TEST(FastJson, EmptyAndCutShortTexts) {
    for (const char* empty : {"", "[]", " [ ] ", "\xEF\xBB\xBF[]"}) {
        auto json = ParseText(empty);
        EXPECT_EQ(json->RowCount(), 0) << empty;
        EXPECT_EQ(json->FieldCount(), 0) << empty;
        ComPtr<IFastJson> sub;
        json->SubJson("data", sub);
        EXPECT_FALSE(sub);
    }
    // A byte-order mark before the list does not hide its records.
    EXPECT_EQ(ParseText("\xEF\xBB\xBF" + BigList(2, 3))->RowCount(), 2);
    // A text that stops inside a record is not read as a shorter list.
    const std::string full = BigList(3, 4);
    for (std::size_t cut : {full.size() - 5, full.size() / 2, std::size_t{10}})
        EXPECT_EQ(ErrorOf(full.substr(0, cut)).rfind("解析出现异常[" + std::to_string(cut) + "]：\r\n", 0), 0u) << cut;
}

// ---- output ----

class CountingGauge : public TDefaultProgressView {
public:
    std::int32_t GetPosition() override { return position; }
    void SetPosition(std::int32_t p) override { position = p; }
    std::int32_t position = 0;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FastJson, SaveToCsvWritesGbkLines) {
    const qwt::test::TempFolder tmp("fastjson_csv_");
    const auto& dir = tmp.path();
    const auto file = dir / "表.csv";
    {
        std::ofstream old(file);
        old << "older and longer content that must go away";
    }
    auto json = ParseText(R"([{"xm":"张三","je":"1.00","mx":[{"a":"1"}]},{"xm":"Li","je":null,"mx":[]}])");
    auto gauge = makeCom<CountingGauge>();
    json->SaveToCsv(file.string(), gauge.get());
    EXPECT_EQ(gauge->position, 2);
    EXPECT_EQ(ReadFile(file), toGbk("xm,je,mx\r\n张三,1.00,\r\nLi,,\r\n"));
    EXPECT_EQ(qwt::test::fileMode(file), 0600) << "the payees' amounts are the user's alone";

    // A GBK parser writes its bytes as they are; no gauge is fine.
    auto gbk = ParseText(toGbk(R"([{"xm":"王五"}])"), false);
    gbk->SaveToCsv(file.string(), nullptr);
    EXPECT_EQ(ReadFile(file), toGbk("xm\r\n王五\r\n"));

    EXPECT_THROW(gbk->SaveToCsv((dir / "no" / "such.csv").string(), nullptr), FastJsonError);
}

TEST(FastJson, TruncateColumnsCutsRowsNotCutBefore) {
    ComPtr<IFastJson> json;
    std::string first = R"([{"ssq":"2019-01-31","mc":"一二三四五六七八九","n":"123456789"}])";
    CreateFastJson(first, true, true, json);
    EXPECT_FALSE(json->TruncateColumns({0, 1, 7, -1}));
    EXPECT_EQ(Text(json.get(), 0, "ssq"), "2019-01");
    EXPECT_EQ(Text(json.get(), 0, "mc"), "一二三四五六七");  // characters, not bytes
    EXPECT_EQ(Text(json.get(), 0, "n"), "123456789");

    // Records of a later text join the table; a second cut handles only them.
    std::string more = R"([{"ssq":"2019-02-28","mc":"x","n":"987654321"}])";
    json->Parse(more, true, true);
    ASSERT_EQ(json->RowCount(), 2);
    EXPECT_FALSE(json->TruncateColumns({2}));
    EXPECT_EQ(Text(json.get(), 1, "n"), "9876543");
    EXPECT_EQ(Text(json.get(), 1, "ssq"), "2019-02-28");
    EXPECT_EQ(Text(json.get(), 0, "n"), "123456789");

    auto gbk = ParseText(toGbk(R"([{"mc":"一二三四五六七八九"}])"), false);
    gbk->TruncateColumns({0});
    EXPECT_EQ(Text(gbk.get(), 0, "mc"), "一二三四五六七");
}

}  // namespace
}  // namespace qwt::wagetax::test
