// The import mapping's logic without widgets: the header hash, the mapping text, the remembered
// mapping found again for the same header only (in an owner-only settings file), and the records
// built from the template, a remembered mapping or the automatic match.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kernel/rtl/files.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "viewfw/dialogs/exceldataencode.h"
#include "viewfw/dialogs/importmapping.h"
#include "viewfw/tests/dialogs/mapping_support.h"

namespace g2mapping {

using namespace qwt;
using namespace qwt::viewfw;
using namespace g2test;

// Each GBK byte goes through value * 131 + byte, starting from 0, and no separator is hashed
// between cells. For "姓名": 208 * 131 + 213 = 27461, * 131 + 195 = 3597586, * 131 + 251 =
// 471284017. Remembered mappings are stored under this hash, so a changed formula would no longer
// find them.
TEST(ImportMapping, HeaderHashKnownAnswers) {
    struct Case {
        std::vector<std::string> cells;
        const char* hash;
    };
    const Case cases[] = {
        {{}, "0"},
        {{"A"}, "65"},
        {{"A", "B"}, "8581"},  // 65 * 131 + 66
        {{"姓名"}, "471284017"},  // over the GBK bytes D0 D5 C3 FB
        // Cells trimmed and "*" removed; past 2^31 the value wraps to negative.
        {{" *姓名 ", "证件号码*", "收入额"}, "-1403634213"},
        {{"姓名", "证件号码", "本期收入"}, "-1653410472"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeaderHash(c.cells), c.hash) << join(c.cells, "|");
    // Blanks inside a cell count; order counts.
    EXPECT_NE(HeaderHash({"姓 名"}), HeaderHash({"姓名"}));
    EXPECT_NE(HeaderHash({"证件号码", "姓名"}), HeaderHash({"姓名", "证件号码"}));
}

// The text holds four fields per entry (property name, Excel caption, caption, required flag),
// commas between fields and "|" between entries. The Excel index and the sample value are left
// out, as they belong to one sheet.
TEST(ImportMapping, MappingTextRoundTripsAnyCaption) {
    TExcelColumnMapping list(3);
    list[0] = {"XM", "员工 姓名", 3, "姓名", 1, "张三"};
    list[1] = {"SRE", "收入,\"元\"", 5, "收入额", 0, "100"};
    list[2] = {"BZ", "", -1, "备注", 0, ""};
    const std::string text = MappingText(list);
    // Quoting happens twice. The field 收入,"元" is quoted with its inner quotes doubled; the entry,
    // which now holds quotes, is then quoted again and each of them doubled once more, giving four
    // quotes before 元 and six after it. The blank in the first caption is enough to set this off,
    // while the BZ entry needs no quotes.
    EXPECT_EQ(text, "\"XM,\"\"员工 姓名\"\",姓名,1\"|\"SRE,\"\"收入,\"\"\"\"元\"\"\"\"\"\",收入额,0\"|BZ,,备注,0");
    const auto back = ParseMappingText(text);
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].PropName, list[i].PropName);
        EXPECT_EQ(back[i].ExcelCaption, list[i].ExcelCaption);
        EXPECT_EQ(back[i].Caption, list[i].Caption);
        EXPECT_EQ(back[i].IsMust, list[i].IsMust);
        EXPECT_EQ(back[i].ExcelIndex, -1);  // found again in the sheet, not stored
    }
    // An entry of other than four fields gives its property name only; IsMust not a number: 0.
    const auto odd = ParseMappingText("XM,姓名|SRE,收入,收入额,x");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0].PropName, "XM");
    EXPECT_EQ(odd[0].ExcelCaption, "");
    EXPECT_EQ(odd[1].IsMust, 0);
    EXPECT_EQ(odd[1].ExcelCaption, "收入");
}

// Recall depends on two settings: the header hash last remembered for the import key, and the
// mapping text stored under that hash. Both must fit before a mapping is offered.
TEST(ImportMapping, RememberedMappingFoundForTheSameHeaderOnly) {
    const qwt::test::TempFolder scratch("qwt_g2_");
    const std::string dir = scratch.folder();
    auto funcs = makeCom<hostsvc::TBaseFuncs>(dir);
    const std::string ini = dir + "User/user.ini";
    ASSERT_TRUE(MakePrivateFolder(dir + "User"));
    // The store reaches the settings only through these two callbacks. They capture funcs and ini
    // by reference, so both have to outlive the store. A missing entry reads as the empty default.
    TImportRuleStore store(
        [&](const std::string& section, const std::string& name) {
            std::string out;
            funcs->ReadIniString(ini, section, name, "", out);
            return out;
        },
        [&](const std::string& section, const std::string& name, const std::string& value) {
            funcs->WriteIniString(ini, section, name, value);
        });
    const std::string hash = HeaderHash({"工号", "姓名", "证件号码"});
    std::string text;
    EXPECT_FALSE(store.Recall("GZXJ", hash, text));
    store.Remember("GZXJ", hash, "XM,姓名,姓名,1|GH,工号,工号,0");
    ASSERT_TRUE(store.Recall("GZXJ", hash, text));
    EXPECT_EQ(text, "XM,姓名,姓名,1|GH,工号,工号,0");
    // Another header, or another key, finds nothing.
    EXPECT_FALSE(store.Recall("GZXJ", HeaderHash({"姓名", "证件号码"}), text));
    // A failed recall also empties the output, so the text found just before does not linger.
    EXPECT_EQ(text, "");
    // The mapping text for this hash does exist, but it is shared between import keys; LWBC has no
    // last hash of its own, and that is what refuses it.
    EXPECT_FALSE(store.Recall("LWBC", hash, text));
    // Stored where the per-user settings keep it, owner-only.
    std::string stored;
    // Read past the store, to pin down the section and entry names that existing settings files
    // depend on.
    funcs->ReadIniString(ini, "DRXXGZ", hash, "", stored);
    EXPECT_EQ(stored, "XM,姓名,姓名,1|GH,工号,工号,0");
    funcs->ReadIniString(ini, "GZXJ", "LastImportExcel", "", stored);
    EXPECT_EQ(stored, hash);
    // The word struct is needed because the function stat has the same name.
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A mapping text past the bounds (the settings file is the user's to edit) is not offered.
    std::string huge;
    // As many separators as the entry bound, so splitting gives one piece more than the bound, the
    // last one empty.
    for (std::size_t i = 0; i < kMaxMappingEntries; ++i) huge += "P" + std::to_string(i) + "|";
    store.Remember("GZXJ", hash, huge);
    // The key and hash are those recalled successfully above, so only the oversized text can be
    // the reason for the refusal.
    EXPECT_FALSE(store.Recall("GZXJ", hash, text));
}

// Of the four records, ZZHM is required but has a column and SRE has none but is optional, so
// neither is listed. The captions come back in the order of the records.
TEST(ImportMapping, MissingRequiredColumnsAreListed) {
    TExcelColumnMapping list(4);
    list[0] = {"XM", "", -1, "姓名", 1, ""};
    list[1] = {"ZZHM", "身份证", 2, "证件号码", 1, ""};
    list[2] = {"SRE", "", -1, "收入额", 0, ""};
    list[3] = {"ZZLX", "", -1, "证件类型", 1, ""};
    const auto missing = MissingRequired(list);
    EXPECT_EQ(missing, (std::vector<std::string>{"姓名", "证件类型"}));
    EXPECT_EQ(MissingCaptionsText(missing), "【姓名】，【证件类型】");
    EXPECT_EQ(MissingCaptionsText({"姓名"}), "【姓名】");
}

// Each test writes its own workbook to the same path in a fresh scratch folder and reads it back
// through the real spreadsheet service.
class ImportSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch.folder();
        file = dir + "sheet.xlsx";
    }
    // Writes the rows and loads them into the shared sheet object; a test may call it repeatedly,
    // each call replacing the workbook.
    bool load(const std::vector<std::vector<std::string>>& rows, std::string& error) {
        writeSheet(file, rows);
        return sheet.Load(excel.get(), file, error);
    }
    qwt::test::TempFolder scratch{"qwt_g2_"};
    std::string dir, file;
    ComPtr<IExcelService> excel = NewExcelService();
    TImportSheet sheet;
    // NB has its import flag off, so it must not turn up among the records or the import pairs.
    ComPtr<IColumnInfos> cols = columns({{"XM", "姓名", true},
                                         {"ZZLX", "证件类型", true},
                                         {"ZZHM", "证件号码", true},
                                         {"SRE", "收入额", false},
                                         {"NB", "内部号", false, false}});
};

TEST_F(ImportSheetTest, HeaderAndDataRowsOrTheReason) {
    std::string error;
    ASSERT_TRUE(load({{"工资表"}, {}, {"*姓名", " 证照类型 ", "证照号码", "收入额"}, {}, {"张三", "居民身份证", "1101", " 100 "}},
                     error));
    // Row numbers count from 0 and include the empty rows: title 0, blank 1, header 2, blank 3,
    // data 4. The blank below the header is skipped when looking for data.
    EXPECT_EQ(sheet.HeaderRow(), 2);
    EXPECT_EQ(sheet.FirstDataRow(), 4);
    EXPECT_EQ(sheet.ColumnOf("姓名"), 0);
    EXPECT_EQ(sheet.Sample(3), "100");
    EXPECT_EQ(sheet.ChoiceList(), (std::vector<std::string>{"<空>", "姓名", "证照类型", "证照号码", "收入额"}));

    // Ten filler rows push the header to row index 10, beyond the rows searched. A data row
    // follows it, so the position of the header alone causes the failure.
    const std::vector<std::vector<std::string>> lowHeader = [] {
        std::vector<std::vector<std::string>> rows(10, std::vector<std::string>{"说明"});
        rows.push_back({"姓名"});
        rows.push_back({"张三"});
        return rows;
    }();
    EXPECT_FALSE(load(lowHeader, error));
    EXPECT_EQ(error, "所选文件缺少[姓名]列或无数据行，请确认导入文件是否采用了系统内置模板！");
    // Here the header is found but no data follows, and the reason names the other identity column
    // instead of the name.
    EXPECT_FALSE(load({{"姓名", "证件号码"}}, error));
    EXPECT_EQ(error, "所选文件缺少[证件号码]列或无数据行，请确认导入文件是否采用了系统内置模板！");
    EXPECT_FALSE(sheet.Load(excel.get(), dir + "none.xlsx", error));
}

TEST_F(ImportSheetTest, RecordsFromTemplateRememberedAndChoice) {
    std::string error;
    ASSERT_TRUE(load({{"*姓名", "证照类型", "证照号码", "收入额", "部门"}, {"张三", "居民身份证", "1101", "100", "财务"}}, error));
    // Template captions, with the two older captions of the identity columns.
    auto list = sheet.FromTemplate(cols.get());
    // The sheet's 部门 column matches no caption in the set and gives no record.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].PropName, "XM");
    // Matching ignores the "*", but the record keeps the header cell as it was written.
    EXPECT_EQ(list[0].ExcelCaption, "*姓名");
    EXPECT_EQ(list[0].IsMust, 1);
    EXPECT_EQ(list[1].PropName, "ZZLX");
    EXPECT_EQ(list[2].PropName, "ZZHM");
    EXPECT_EQ(list[2].ExcelIndex, 2);
    EXPECT_EQ(list[2].FirstValue, "1101");

    // A remembered caption no header holds keeps its text without a column.
    list = sheet.FromRemembered("XM,姓名,姓名,1|SRE,工资,收入额,0");
    ASSERT_EQ(list.size(), 2u);
    // The stored 姓名 finds the cell "*姓名" at index 0, since the lookup compares cleaned captions.
    EXPECT_EQ(list[0].ExcelIndex, 0);
    EXPECT_EQ(list[0].FirstValue, "张三");
    EXPECT_EQ(list[1].ExcelCaption, "工资");
    EXPECT_EQ(list[1].ExcelIndex, -1);

    // Choosing a column, then "<空>".
    sheet.SetColumn(list[1], "收入额");
    EXPECT_EQ(list[1].ExcelCaption, "收入额");
    EXPECT_EQ(list[1].ExcelIndex, 3);
    EXPECT_EQ(list[1].FirstValue, "100");
    // An unknown caption is treated like "<空>": unlike a remembered one, it is not kept as text.
    for (const char* none : {"<空>", "", "不存在"}) {
        sheet.SetColumn(list[1], none);
        EXPECT_EQ(list[1].ExcelCaption, "");
        EXPECT_EQ(list[1].ExcelIndex, -1);
        EXPECT_EQ(list[1].FirstValue, "");
    }
}

TEST_F(ImportSheetTest, RecordsFromTheAutomaticMatch) {
    // Written without load, because the encoder opens the file itself and the records come from
    // static methods; the fixture's sheet object takes no part.
    writeSheet(file, {{"员工姓名", "身份证号", "本期收入", "内部号"}, {"张三", "1101", "100", "9"}});
    auto dict = wageDict();
    auto encoder = NewExcelDataEncode(NewExcelService(), dict, "1");
    // Pairs are caption=property in column order. NB is absent, although the workbook has a column
    // with its caption.
    EXPECT_EQ(TImportSheet::ImportPairs(cols.get()), "姓名=XM,证件类型=ZZLX,证件号码=ZZHM,收入额=SRE");
    ASSERT_EQ(encoder->LoadExcel(file, dir + "match.xml;", TImportSheet::ImportPairs(cols.get())), 0);
    const auto list = TImportSheet::FromEncoder(cols.get(), encoder.get());
    // One record per imported column, in the column set's order.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].PropName, "XM");
    EXPECT_EQ(list[0].ExcelCaption, "员工姓名");
    EXPECT_EQ(list[0].FirstValue, "张三");
    EXPECT_EQ(list[1].PropName, "ZZLX");
    // No header matched the identity type, yet its record stays, with index -1, so the user can
    // still choose a column for it.
    EXPECT_EQ(list[1].ExcelIndex, -1);
    EXPECT_EQ(list[2].ExcelCaption, "身份证号");
    EXPECT_EQ(list[3].ExcelIndex, 2);
    EXPECT_EQ(list[3].FirstValue, "100");
}

}  // namespace g2mapping
