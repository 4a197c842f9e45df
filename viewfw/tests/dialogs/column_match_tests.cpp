// The column mapping of a spreadsheet that is not the system's template: header search, data
// bounds, the match levels of the caller's pairs and the dictionary, conflicts between columns,
// the bounds on what a sheet may bring, and the header line of delimited text files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "kernel/rtl/files.h"
#include "viewfw/dialogs/exceldataencode.h"
#include "viewfw/tests/dialogs/mapping_support.h"

namespace g2encode {

using namespace qwt;
using namespace qwt::viewfw;
using namespace g2test;

constexpr const char* kPairs = "姓名=XM,证件号码=ZZHM,收入额=SRE";

struct Loaded {
    ComPtr<FakeMatchDict> dict = wageDict();
    ComPtr<TExcelDataEncode> impl = makeCom<TExcelDataEncode>(NewExcelService(), dict, "42");
    ComPtr<IExcelDataEncode> encoder = impl;  // as callers hold it

    std::string lastError() const {
        std::string out;
        encoder->GetLastError(out);
        return out;
    }

    ComPtr<IExcelColumnInfoItem> at(int column) const {
        ComPtr<IExcelColumnInfoItems> items;
        encoder->GetItems(items);
        return FindColumnInfoItem(items.get(), "ColumnIndex", std::to_string(column));
    }
    std::string fieldAt(int column) const {
        auto item = at(column);
        return item ? prop(item, "ZDM") : "<none>";
    }
    static std::string prop(const ComPtr<IExcelColumnInfoItem>& item, const char* name) {
        std::string out;
        item->GetPropValueByName(name, out);
        return out;
    }
};

TEST(ExcelDataEncode, MatchLevelsAndConflictsDecideEachColumn) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<std::string> fields;  // ZDM per column
    };
    const Case cases[] = {
        // A caller pair maps at level 1 and is never looked up: "员工姓名" (level 3) cannot take XM.
        {"pair beats dictionary", {"姓名", "证件号码", "员工姓名"}, {"XM", "ZZHM", ""}},
        // Level 3 ("本期收入") beats level 4 ("本月工资") whichever comes first.
        {"better later", {"姓名", "证件号码", "本月工资", "本期收入"}, {"XM", "ZZHM", "", "SRE"}},
        {"better first", {"姓名", "证件号码", "本期收入", "本月工资"}, {"XM", "ZZHM", "SRE", ""}},
        // Equal levels keep the first.
        {"equal", {"姓名", "证件号码", "本期收入", "工资"}, {"XM", "ZZHM", "SRE", ""}},
        // Nothing matches: unmapped.
        {"unknown", {"姓名", "证件号码", "部门"}, {"XM", "ZZHM", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir + "sheet.xlsx";
        std::vector<std::string> data(c.header.size(), "1");
        data[0] = "张三";
        writeSheet(file, {c.header, data});
        Loaded l;
        ASSERT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
        EXPECT_EQ(l.impl->GetHeaderRow(), 0);
        EXPECT_EQ(l.encoder->GetFirstDataRow(), 1);
        for (std::size_t col = 0; col < c.fields.size(); ++col)
            EXPECT_EQ(l.fieldAt(static_cast<int>(col)), c.fields[col]) << c.header[col];
    }
}

TEST(ExcelDataEncode, ItemsCarryScoreStateAndLetters) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "sheet.xlsx";
    writeSheet(file, {{"2026年12月明细表"},
                      {"序号", "姓名", "证件号码", "本期收入", "备注说明"},
                      {"1", "张三", "110101199001011234", "100", "x"}});
    Loaded l;
    ASSERT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
    // The keyword line "证件号码姓名" is no cell; the dictionary's captions find "姓名".
    EXPECT_EQ(l.impl->GetKeyColumn(), 1);
    EXPECT_EQ(l.impl->GetHeaderRow(), 1);
    EXPECT_EQ(l.encoder->GetFirstDataRow(), 2);
    EXPECT_EQ(l.encoder->GetFirstColumn(), 0);  // the title counts
    EXPECT_EQ(l.encoder->GetLastColumn(), 4);
    EXPECT_EQ(l.dict->section, "DRXX42");  // the agent's own taught captions

    EXPECT_EQ(l.impl->ScoreOf("XM"), 1);
    EXPECT_EQ(l.impl->ScoreOf("SRE"), 3);
    EXPECT_EQ(l.impl->ScoreOf("BZ"), 4);
    auto income = l.at(3);
    ASSERT_TRUE(income);
    EXPECT_EQ(Loaded::prop(income, "Caption"), "本期收入");
    EXPECT_EQ(Loaded::prop(income, "ExcelCaption"), "D");
    EXPECT_EQ(Loaded::prop(income, "XTSBX"), "收入额");
    EXPECT_EQ(income->GetColumnState(), TColumnState::csMatch);
    EXPECT_EQ(Loaded::prop(income, "ImageState"), "isMatch");
    EXPECT_EQ(income->GetColumnStyle(), TColumnStyle::csCombobox);
    // Mapped, but not a field the caller imports.
    auto note = l.at(4);
    ASSERT_TRUE(note);
    EXPECT_EQ(Loaded::prop(note, "ZDM"), "BZ");
    EXPECT_EQ(Loaded::prop(note, "XTSBX"), "");
    EXPECT_EQ(Loaded::prop(note, "ColumnState"), "csNotImport");
    auto seq = l.at(0);
    ASSERT_TRUE(seq);
    EXPECT_EQ(Loaded::prop(seq, "ZDM"), "");
    EXPECT_EQ(seq->GetImageState(), TImageState::isNone);
}

// A caption over a column nobody filled in (the staff numbers) keys no rows: the next caption does,
// and the document numbers are found.
TEST(ExcelDataEncode, AnEmptyColumnUnderAKnownCaptionDoesNotKeyTheRows) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "sheet.xlsx";
    writeSheet(file, {{"工号", "姓名", "证件号码", "本期收入"},
                      {"", "张三", "110101199001011234", "100"},
                      {"", "李四", "110101199001015678", "200"}});
    Loaded l;
    l.dict->add("GH", "工号");
    ASSERT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0) << l.lastError();
    EXPECT_EQ(l.impl->GetKeyColumn(), 1);
    EXPECT_EQ(l.encoder->GetFirstDataRow(), 1);
    EXPECT_EQ(l.encoder->GetLastDataRow(), 2);
    EXPECT_EQ(l.fieldAt(2), "ZZHM");
}

TEST(ExcelDataEncode, BoundsOfHeaderDataAndColumns) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "sheet.xlsx";
    // Column 57 has no letter: never mapped. Three empty key cells in all end the data.
    std::vector<std::string> header(58);
    header[0] = "姓名";
    header[1] = "证件号码";
    header[57] = "本期收入";
    writeSheet(file, {header, {"甲", "1"}, {"", "1"}, {"乙", "1"}, {"", "1"}, {"", "1"}, {"丙", "1"}});
    Loaded l;
    ASSERT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
    EXPECT_EQ(l.encoder->GetLastColumn(), 57);
    EXPECT_EQ(l.encoder->GetLastDataRow(), 3);
    EXPECT_EQ(l.at(57), nullptr);
    EXPECT_EQ(l.impl->ScoreOf("SRE"), kUnmappedScore);
    EXPECT_EQ(TExcelDataEncode::ColumnLetter(0), "A");
    EXPECT_EQ(TExcelDataEncode::ColumnLetter(26), "AA");
    EXPECT_EQ(TExcelDataEncode::ColumnLetter(55), "BD");
    EXPECT_EQ(TExcelDataEncode::ColumnLetter(56), "");

    // A header row below row 9 is not found.
    std::vector<std::vector<std::string>> low(10, std::vector<std::string>{"说明"});
    low.push_back({"姓名", "证件号码"});
    low.push_back({"甲", "1"});
    writeSheet(file, low);
    Loaded deep;
    EXPECT_EQ(deep.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), -1);
    // A missing match file fails the load before the workbook is read.
    EXPECT_EQ(deep.encoder->LoadExcel(file, dir + "other.xml;DRXX", kPairs), -1);
}

TEST(ExcelDataEncode, SheetsPastTheBoundsAreRefusedWithAMessage) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "sheet.xlsx";
    std::vector<std::string> wide{"姓名", "证件号码"};
    wide.resize(kMappingMaxSheetColumns + 1);
    wide.back() = "x";
    writeSheet(file, {wide, {"甲", "1"}});
    Loaded l;
    EXPECT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), -1);
    EXPECT_EQ(l.lastError(), "所选文件的工作表超过1000列，请检查文件内容！");

    std::string longText;
    for (std::size_t i = 0; i <= kMappingMaxHeaderChars; ++i) longText += "字";
    writeSheet(file, {{"姓名", "证件号码", longText}, {"甲", "1"}});
    EXPECT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), -1);
    EXPECT_EQ(l.lastError(), "所选文件第1行第3列的内容超过4000个字符，请检查文件内容！");
    // A load within the bounds clears the message.
    writeSheet(file, {{"姓名", "证件号码"}, {"甲", "1"}});
    EXPECT_EQ(l.encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
    EXPECT_EQ(l.lastError(), "");
}

TEST(ExcelDataEncode, TextFileHeaderLine) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "rows.txt";
    // "~~" separators are turned into tabs in the file itself, rewritten with the mode of every
    // file we write (the user's read-only file becomes 0600).
    std::ofstream(file) << "\n姓名~~证件号码~~本期收入~~工号\n张三~~1101~~100~~7\n";
    ::chmod(file.c_str(), 0400);
    Loaded l;
    l.dict->add("GH", "");
    ASSERT_EQ(l.encoder->LoadText(file, dir + "match.xml;DRXX", std::string(kPairs) + ",工号=GH"), 0);
    EXPECT_EQ(LoadFileToString(file), "\n姓名\t证件号码\t本期收入\t工号\n张三\t1101\t100\t7\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(l.fieldAt(0), "XM");
    EXPECT_EQ(l.fieldAt(2), "SRE");
    // The dictionary's field without a caption learnt the caller's and is found by it.
    EXPECT_EQ(l.fieldAt(3), "GH");
    EXPECT_GE(l.dict->saves, 1);

    // A comma header line; blanks outside quotes separate too.
    std::ofstream(file, std::ios::trunc) << "\"员工 姓名\",证件号码 备注\n";
    Loaded c;
    ASSERT_EQ(c.encoder->LoadText(file, dir + "match.xml;DRXX", kPairs), 0);
    EXPECT_EQ(c.fieldAt(0), "XM");  // blanks removed: "员工姓名"
    EXPECT_EQ(c.fieldAt(1), "ZZHM");
    EXPECT_EQ(c.fieldAt(2), "BZ");

    // A header of one field, or one with a field past the lettered columns, fails.
    std::ofstream(file, std::ios::trunc) << "姓名\n张三\n";
    EXPECT_EQ(c.encoder->LoadText(file, dir + "match.xml;DRXX", kPairs), -1);
    std::string many;
    for (int i = 0; i <= kMappingColumnLetters; ++i) many += "c" + std::to_string(i) + ",";
    std::ofstream(file, std::ios::trunc) << many << "\n";
    EXPECT_EQ(c.encoder->LoadText(file, dir + "match.xml;DRXX", kPairs), -1);
    EXPECT_EQ(c.encoder->LoadText(dir + "missing.txt", dir + "match.xml;DRXX", kPairs), -1);
}

TEST(ExcelDataEncode, CallerPairFoundLateTeachesTheDictionary) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "rows.txt";
    // "本期收入" is taken by the dictionary's level 3 for SRE first; the later "收入额" column, a
    // caller caption the dictionary matches at level 2, wins; "工号" is no dictionary field.
    std::ofstream(file) << "姓名,本期收入,收入额,工号\n";
    Loaded l;
    ASSERT_EQ(l.encoder->LoadText(file, dir + "match.xml;DRXX", std::string(kPairs) + ",工号=GH"), 0);
    EXPECT_EQ(l.fieldAt(1), "");
    EXPECT_EQ(l.fieldAt(2), "SRE");
    EXPECT_EQ(l.fieldAt(3), "GH");
    EXPECT_EQ(l.dict->taught, (std::vector<std::string>{"工号=工号:GH"}));
    ComPtr<IExcelColumnInfoItems> handed;
    EXPECT_EQ(l.encoder->GetItemsIfAny(handed), 0);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->GetCount(), 4);
    // An empty result hands out nothing.
    Loaded empty;
    ComPtr<IExcelColumnInfoItems> none;
    EXPECT_EQ(empty.encoder->GetItemsIfAny(none), 0);
    EXPECT_FALSE(none);
}

// What a caller reaches through the interface alone: the encoder's identity, nothing found
// before a load, keywords that replace the header search, both cell-text slots, and a list
// handed out only when it has items.
TEST(ExcelDataEncode, InterfaceAsCallersHoldIt) {
    EXPECT_EQ(IExcelDataEncode::IID.toString(), "{C7594D22-C597-4E6C-AE63-E975F26B8A0C}");
    auto dict = wageDict();
    try {
        NewExcelDataEncode(nullptr, dict, "1");
        ADD_FAILURE() << "an encoder without a spreadsheet service";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "创建Excel访问接口失败！");
    }
    ComPtr<IExcelDataEncode> encoder = NewExcelDataEncode(NewExcelService(), dict, "1");
    ASSERT_TRUE(encoder);
    // A business object that answers its own interface from any of its others.
    auto object = encoder.as<IBusinessObject>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object.as<IExcelDataEncode>().get(), encoder.get());
    ComPtr<IInterLigentMatchDict> handedDict;
    encoder->GetMatchDict(handedDict);
    EXPECT_EQ(handedDict.get(), static_cast<IInterLigentMatchDict*>(dict.get()));

    for (int bound : {encoder->GetFirstDataRow(), encoder->GetFirstColumn(), encoder->GetLastColumn(),
                      encoder->GetLastDataRow()})
        EXPECT_EQ(bound, -1);
    std::string text = "old";
    encoder->GetCellText(0, 0, text);
    EXPECT_EQ(text, "");
    // An empty result leaves the caller's list as it was.
    ComPtr<IExcelColumnInfoItems> held = NewExcelColumnInfoItems();
    const ComPtr<IExcelColumnInfoItems> callers = held;
    EXPECT_EQ(encoder->GetItemsIfAny(held), 0);
    EXPECT_EQ(held.get(), callers.get());
    encoder->Reserved1();
    encoder->Reserved2();

    // The key column decides where the data rows end: by default the dictionary's captions find
    // "姓名"; the keywords "工号" put it on a column whose three empty cells end the data.
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    const std::string file = dir + "sheet.xlsx";
    writeSheet(file, {{"姓名", "证件号码", "工号"}, {"甲", "1", "7"}, {"乙", "2"}, {"丙", "3"}, {"丁", "4"}});
    ASSERT_EQ(encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
    EXPECT_EQ(encoder->GetLastDataRow(), 4);
    encoder->SetHeaderKeywords("工号");
    encoder->GetHeaderKeywords(text);
    EXPECT_EQ(text, "工号");
    ASSERT_EQ(encoder->LoadExcel(file, dir + "match.xml;DRXX", kPairs), 0);
    EXPECT_EQ(encoder->GetFirstDataRow(), 1);
    EXPECT_EQ(encoder->GetLastDataRow(), 1);
    EXPECT_EQ(encoder->GetLastColumn(), 2);

    struct Cell {
        int column, row;
        const char* text;
    };
    for (const Cell& c : {Cell{0, 1, "甲"}, Cell{2, 1, "7"}, Cell{1, 4, "4"}, Cell{3, 0, ""}, Cell{0, 5, ""}}) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        std::string first, second = "old";
        encoder->GetCellText(c.column, c.row, first);
        encoder->GetCellText2(c.column, c.row, second);
        EXPECT_EQ(first, c.text);
        EXPECT_EQ(second, c.text);
    }
    ComPtr<IExcelColumnInfoItems> items;
    encoder->GetItems(items);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 3);
    EXPECT_EQ(encoder->GetItemsIfAny(held), 0);
    EXPECT_EQ(held.get(), items.get());
}

// The record of a sheet column and its list are business objects: reached by interface and by
// property name, with the enumerations as their names.
TEST(ExcelColumnInfoItems, PropertiesInterfacesAndTypedList) {
    ComPtr<IExcelColumnInfoItems> items = NewExcelColumnInfoItems();
    ASSERT_TRUE(items.as<IItems>());
    ComPtr<IExcelColumnInfoItem> item;
    items->NewItem(item);
    ASSERT_TRUE(item);
    EXPECT_EQ(items->GetCount(), 0);  // a new item is not added
    ASSERT_TRUE(item.as<IBusinessObject>());

    struct Case {
        const char* prop;
        const char* text;
    };
    const Case cases[] = {{"Caption", "收入额"}, {"ExcelCaption", "BD"},      {"ColumnIndex", "55"},
                          {"ZDM", "SRE"},       {"XTSBX", "本期收入"},      {"ColumnState", "csNew"},
                          {"ImageState", "isNew"}, {"ColumnStyle", "csText"}, {"JSGS", "[SRE]*2"},
                          {"ColumnValueType", "fdtCurrency"}};
    EXPECT_EQ(item->GetPropCount(), static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prop);
        item->SetPropValueByName(c.prop, c.text);
        EXPECT_EQ(Loaded::prop(item, c.prop), c.text);
    }
    // The interface reads what the properties wrote.
    std::string text;
    item->GetXTSBX(text);
    EXPECT_EQ(text, "本期收入");
    EXPECT_EQ(item->GetColumnIndex(), 55);
    EXPECT_EQ(item->GetColumnState(), TColumnState::csNew);
    EXPECT_EQ(item->GetColumnValueType(), TFieldDataType::fdtCurrency);
    // An enumeration name the type does not have is refused and the value stays.
    EXPECT_THROW(item->SetPropValueByName("ColumnStyle", "csMemo"), std::exception);
    EXPECT_EQ(item->GetColumnStyle(), TColumnStyle::csText);

    // Typed access, replacement, copying by properties.
    items->Add(item.get());
    ComPtr<IExcelColumnInfoItem> other;
    items->NewItem(other);
    other->CopyFrom(item.as<IBusinessObject>().get());
    other->SetZDM("XM");
    items->Add(other.get());
    items->Reserved();
    ComPtr<IExcelColumnInfoItem> got;
    items->GetItem(1, got);
    ASSERT_TRUE(got);
    got->GetCaption(text);
    EXPECT_EQ(text, "收入额");
    EXPECT_EQ(FindColumnInfoItem(items.get(), "ZDM", "XM").get(), other.get());
    items->SetItem(0, other.get());
    items->GetItem(0, got);
    EXPECT_EQ(got.get(), other.get());
    items->GetItem(2, got);
    EXPECT_FALSE(got);
    EXPECT_FALSE(FindColumnInfoItem(items.get(), "ZDM", "SRE"));
}

}  // namespace g2encode
