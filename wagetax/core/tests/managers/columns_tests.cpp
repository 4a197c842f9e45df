// The column files of the item managers as the program folder ships them: enciphered, read by
// the kernel's column list, and naming only properties their item's records publish.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kernel/info/columns.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem_gcsd.h"
#include "wagetax/core/records/taxitem_gqjl.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/records/taxitem_lwbc.h"
#include "wagetax/core/records/taxitem_njlq.h"
#include "wagetax/core/records/taxitem_others.h"
#include "wagetax/core/records/taxitem_qnj.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace columns_files {

// One sampled column, addressed by its zero-based position in the file. Property path and field
// name are compared separately because they can differ: position 15 of the wage file has the path
// LJZXFJKC.ZNJYZC but the field ZNJYZCLJ.
struct Spot {
    int index;
    const char* caption;
    const char* propName;
    const char* fieldName;
    std::int32_t columnType;
};

// What one column file must hold. The name is the file name without its .dat ending and also
// labels failures; the count covers the whole list, while the spots sample a few positions.
struct FileCase {
    const char* name;
    std::function<ComPtr<IBusinessObject>()> newRecord;
    int count;
    std::vector<Spot> spots;
};

// Returns a factory rather than a record, so building the case table creates no records. The test
// calls it once per file, after SetUp has checked the environment.
template <class T>
std::function<ComPtr<IBusinessObject>()> recordOf() {
    // The cast selects the IBusinessObject base, through which the test asks HasProperty. The
    // temporary from makeCom lives until the return statement ends, so the object still exists
    // when the result is built from its raw pointer.
    return [] { return ComPtr<IBusinessObject>(static_cast<IBusinessObject*>(makeCom<T>().get())); };
}

std::string folder() { return TestEnv::get().programFolder() + "AppModules/RAZERO/Configs/ColumnInfos/"; }

// Takes the getter as a member pointer and turns its out parameter into a return value, so
// captions, property names and field names can all be read inside an expectation.
std::string text(IColumnInfo* c, void (IColumnInfo::*get)(std::string&)) {
    std::string out;
    (c->*get)(out);
    return out;
}

const std::vector<FileCase>& cases() {
    // The last position is the count minus 1: the wage file has 37 columns and its 备注 column is
    // spot 36. A column added to or removed from a shipped file changes the count and shifts each
    // spot behind it.
    static const std::vector<FileCase> all = {
        {"QWT_YKYJ_GZXJMXB", recordOf<TQWT_YKYJ_TaxItemGZXJ>(), 37,
         {{0, "工号", "GH", "GH", 0},
          {6, "所得期间起", "QSRQ", "QSRQ", 6},
          {8, "本期收入", "SRE", "SRE", 2},
          {15, "累计子女教育", "LJZXFJKC.ZNJYZC", "ZNJYZCLJ", 2},
          {24, "税延养老保险", "BQQTKC.SYYLBX", "SYYLBX", 2},
          {31, "适用公式", "SYGS", "SYGS", 0},
          {36, "备注", "BZ", "BZ", 0}}},
        {"QWT_YKYJ_LWBCMXB", recordOf<TQWT_YKYJ_TaxItemLWBC>(), 19,
         {{5, "所得项目", "SDXM", "SDXM", 0}, {9, "费用", "FY", "FY", 2}, {13, "允许扣除的税费", "BQQTKC.YXKCDSF", "YXKCDSF", 2}}},
        {"QWT_YKYJ_LWBCAccumulateMXB", recordOf<TQWT_YKYJ_TaxItemLWBC>(), 22,
         {{11, "展业成本", "BQQTKC.ZYCB", "ZYCB", 2}, {17, "基本减除费用", "JCFY", "JCFY", 2}}},
        {"QWT_YKYJ_GCSDMXB", recordOf<TQWT_YKYJ_TaxItemGCSD>(), 18, {{8, "本期收入", "SRE", "SRE", 2}}},
        {"QWT_YKYJ_TXQSYFMXB", recordOf<TQWT_YKYJ_TaxItemTXQSYFSD>(), 18, {{9, "费用", "FY", "FY", 2}}},
        {"QWT_YKYJ_QNJMXB", recordOf<TQWT_YKYJ_TaxItemQNJ>(), 15, {{8, "全年一次性奖金额", "SRE", "SRE", 2}}},
        {"QWT_YKYJ_NJLQMXB", recordOf<TQWT_YKYJ_TaxItemNJLQ>(), 21,
         {{8, "是否一次性领取", "SFYCXLQ", "SFYCXLQ", 11}, {9, "领取方式", "LQFS", "LQFS", 0},
          {14, "分摊月份数", "FTYFS", "FTYFS", 1}}},
        {"QWT_YKYJ_GRGQJLSRMXB", recordOf<TQWT_YKYJ_TaxItemGQJL>(), 21,
         {{9, "本年累计收入", "LJSRE", "LJSRE", 2}, {11, "其他扣除", "QT", "QT", 2}}},
        {"QWT_YKYJ_JCLDHTYCXBC", recordOf<TQWT_YKYJ_TaxItemJCLDHTYCXBC>(), 18,
         {{10, "商业健康保险", "BQQTKC.SYJKBX", "SYJKBX", 2}}},
        {"QWT_YKYJ_TQTXMXB", recordOf<TQWT_YKYJ_TaxItemTQTX>(), 17, {{10, "分摊年度数", "YearNum", "YearNum", 1}}},
        {"QWT_YKYJ_YQFZRSRMXB", recordOf<TQWT_YKYJ_TaxItemYQFZRSR>(), 18, {{8, "本期收入", "SRE", "SRE", 2}}},
        {"QWT_YKYJ_DWDJXZGSFMXB", recordOf<TQWT_YKYJ_TaxItemDWDJXZGSF>(), 15, {{10, "其他", "BQQTKC.QT", "QT", 2}}},
        {"QWT_YKYJ_NTBCMXB", recordOf<TQWT_YKYJ_TaxItemNTBC>(), 17, {{9, "分摊月份数", "FTYFS", "FTYFS", 1}}},
        {"QWT_YKYJ_SSDYXSYYLJMXB", recordOf<TQWT_YKYJ_TaxItemSSDYXSYYLJ>(), 15,
         {{14, "备注", "BZ", "BZ", 0}}},
    };
    return all;
}

class ColumnFilesTest : public ::testing::Test {
protected:
    // The check belongs in SetUp because a skip or fatal failure there keeps gtest from running
    // the test body, which reads from the program folder.
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
};

TEST_F(ColumnFilesTest, EveryItemFileIsEncipheredAndReadsWithItsColumns) {
    // The summary declaration's columns join an item's list by property name, and the import
    // finds a column by its caption: a caption both files use must name the same property.
    auto summary = makeCom<TColumnInfos>();
    // Loaded once, before the loop, as the reference for the shared captions of each item file.
    ASSERT_TRUE(summary->Init(folder() + "QWT_YKYJ_HZSBMXB.dat"));
    for (const FileCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = folder() + c.name + ".dat";
        {
            std::ifstream in(file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The raw bytes are searched before the kernel reads the file: a plain XML file would
            // show its column tag here, whatever Init made of it.
            EXPECT_EQ(bytes.find("<Column"), std::string::npos) << "stored in the clear";
        }
        auto columns = makeCom<TColumnInfos>();
        ASSERT_TRUE(columns->Init(file));
        // Fatal, because the spots below are addressed by position and would compare the wrong
        // columns if the list had another length.
        ASSERT_EQ(columns->GetCount(), c.count);

        for (const Spot& s : c.spots) {
            ComPtr<IColumnInfo> col;
            columns->GetColumn(s.index, col);
            ASSERT_TRUE(col);
            EXPECT_EQ(text(col.get(), &IColumnInfo::GetCaption), s.caption) << s.index;
            EXPECT_EQ(text(col.get(), &IColumnInfo::GetPropName), s.propName) << s.index;
            EXPECT_EQ(text(col.get(), &IColumnInfo::GetFieldName), s.fieldName) << s.index;
            EXPECT_EQ(col->GetColumnType(), s.columnType) << s.index;
        }

        // Every column names a property of the item's record, captions and property names are
        // unique (the look-ups by either find that column), and the identity columns lead and
        // are required for the import.
        auto record = c.newRecord();
        // The column types an item file may use; a file with a type outside this set fails here
        // and the type has to be added on purpose.
        const std::set<std::int32_t> types = {0, 1, 2, 3, 6, 10, 11};
        for (int i = 0; i < columns->GetCount(); ++i) {
            ComPtr<IColumnInfo> col;
            columns->GetColumn(i, col);
            const std::string prop = text(col.get(), &IColumnInfo::GetPropName);
            EXPECT_TRUE(record->HasProperty(prop)) << prop;
            // Looking up a column's own caption must lead back to its own index. If positions 3
            // and 7 shared a caption, the look-up could return only one of them and the other
            // would fail.
            EXPECT_EQ(columns->IndexOfCaption(text(col.get(), &IColumnInfo::GetCaption)), i) << prop;
            EXPECT_EQ(columns->IndexOfPropName(prop), i) << prop;
            EXPECT_TRUE(types.count(col->GetColumnType())) << prop;
            EXPECT_TRUE(col->GetVisible()) << prop;
            EXPECT_TRUE(col->GetIsExport()) << prop;
            std::string sameCaption;
            // The string is new for each column, so it stays empty when the summary file lacks the
            // caption and no earlier answer carries over. Only a caption found in both files is
            // compared.
            summary->GetPropNameByCaption(text(col.get(), &IColumnInfo::GetCaption), sameCaption);
            if (!sameCaption.empty()) {
                EXPECT_EQ(sameCaption, prop) << "caption shared with the summary file";
            }
            // What the record computes is neither typed in nor imported.
            if (prop == "FY" || prop.find("HJ") != std::string::npos) {
                // Reached for FY and for a path with HJ anywhere in it, including the part before
                // a dot, so the rule also covers nested properties.
                EXPECT_FALSE(col->GetIsImport()) << prop;
                EXPECT_FALSE(col->GetEditable()) << prop;
            }
        }
        for (const char* must : {"XM", "ZZLX", "ZZHM", "SRE"}) {
            ComPtr<IColumnInfo> col;
            // These four are found by property name, not by position, because their places may
            // differ between the item files.
            columns->GetColumn(columns->IndexOfPropName(must), col);
            ASSERT_TRUE(col) << must;
            // Required and importable are tested together: a column that must be filled but cannot
            // be imported would leave an import no way to supply it.
            EXPECT_TRUE(col->GetIsMust() && col->GetIsImport()) << must;
        }
    }
}

}  // namespace columns_files
}  // namespace qwt::wagetax::test
