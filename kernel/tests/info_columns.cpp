/*
 * Checks a single column's values, a set of columns that finds its members by caption, property
 * name or field name, and the filling of such a set from an enciphered XML file. Most set cases
 * build their columns with one helper and read texts back with another, because the getters fill a
 * string instead of returning it. Look-ups and changes alternate, so a look-up index that outlived
 * a change would give a wrong position. The file cases write their document into the fixture's
 * temporary folder first and then call Init on a new set. The last two cases obtain objects
 * through the factory and the service class list instead of makeCom.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kernel/info/columns.h"
#include "kernel/info/commonunit.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/info_env.h"
#include "kernel/tests/support/folderwatch.h"

namespace qwt {
namespace {

using test::InfoEnv;
using test::FolderWatch;
using test::TempFolder;

// The getter is passed as a member of the interface, so the call still reaches the object's own
// override. The result starts empty, so a getter that writes nothing reads as "".
std::string text(IColumnInfo* c, void (IColumnInfo::*get)(std::string&)) {
    std::string out;
    (c->*get)(out);
    return out;
}

// Goes through Setup, so the names are trimmed as in real use. Width is 80, not the cleared 100,
// which lets a later case tell a copied column from a merely new one. The returned pointer holds
// its own reference and keeps the column alive after the local one ends.
ComPtr<IColumnInfo> column(const std::string& caption, const std::string& propName, const std::string& fieldName) {
    auto c = makeCom<TColumnInfo>();
    ComPtr<IColumnInfo> self;
    c->Setup(caption, true, false, false, false, false, 0, propName, fieldName, 0, "", 0, false, 80, true, "", self);
    return self;
}

TEST(ColumnInfo, NewColumnHasTheClearedValues) {
    auto c = makeCom<TColumnInfo>();
    EXPECT_EQ(c->GetWidth(), 100);
    EXPECT_TRUE(c->GetEnable());
    EXPECT_FALSE(c->GetVisible());
    EXPECT_FALSE(c->GetFix());
    EXPECT_FALSE(c->GetIsMust());
    EXPECT_FALSE(c->GetIsImport());
    EXPECT_FALSE(c->GetIsExport());
    EXPECT_FALSE(c->GetFieldKey());
    EXPECT_FALSE(c->GetEditable());
    EXPECT_EQ(c->GetColumnType(), 0);
    EXPECT_EQ(c->GetFieldType(), 0);
    EXPECT_EQ(c->GetFieldWidth(), 0);
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetFieldDef), "");

    // Each value is moved off its cleared state first; otherwise the checks after Clear would pass
    // even if Clear did nothing.
    c->SetWidth(7);
    c->SetEnable(false);
    c->SetEditable(true);
    c->SetCaption("x");
    c->Clear();
    EXPECT_EQ(c->GetWidth(), 100);
    EXPECT_TRUE(c->GetEnable());
    EXPECT_FALSE(c->GetEditable());
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "");
}

TEST(ColumnInfo, SetupTrimsNamesKeepsTagAndEditable) {
    auto c = makeCom<TColumnInfo>();
    // Setup has no argument for Editable, so the value set here must survive the call.
    c->SetEditable(true);
    ComPtr<IColumnInfo> out;
    // The arguments go by position, and neighbours share types: 3 is the column type, 4 the field
    // type, 30 the field width, and 120 the display width. The true before 120 is the field key
    // flag, the false after it is Enable.
    c->Setup("  姓名 ", true, true, true, true, true, 3, " XM\t", " XM ", 4, " 默认 ", 30, true, 120, false, " tag ",
             out);
    EXPECT_EQ(out.get(), static_cast<IColumnInfo*>(c.get()));
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "姓名");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetPropName), "XM");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetFieldName), "XM");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetTag), " tag ");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetFieldDef), " 默认 ");
    EXPECT_TRUE(c->GetEditable());
    EXPECT_TRUE(c->GetVisible() && c->GetFix() && c->GetIsMust() && c->GetIsImport() && c->GetIsExport());
    EXPECT_TRUE(c->GetFieldKey());
    EXPECT_FALSE(c->GetEnable());
    EXPECT_EQ(c->GetColumnType(), 3);
    EXPECT_EQ(c->GetFieldType(), 4);
    EXPECT_EQ(c->GetFieldWidth(), 30);
    EXPECT_EQ(c->GetWidth(), 120);

    // The copy is compared by property index, so whatever the property list holds is covered
    // without naming it here.
    auto copy = makeCom<TColumnInfo>();
    copy->Assign(c.get());
    for (int i = 0; i < c->GetPropCount(); ++i) {
        std::string name, a, b;
        c->GetPropName(i, name);
        c->GetPropValue(i, a);
        copy->GetPropValue(i, b);
        EXPECT_EQ(a, b) << name;
    }
}

TEST(ColumnInfos, IndexesFollowEveryChange) {
    auto set = makeCom<TColumnInfos>();
    // The temporary pointer is gone at the end of the statement, so the set has to take its own
    // reference to the column.
    set->Add(column("姓名", "XM", "F_XM").get());
    EXPECT_EQ(set->IndexOfCaption("姓名"), 0);
    EXPECT_EQ(set->IndexOfCaption("工号"), -1);
    // Added after the last look-up: the change must invalidate the index.
    EXPECT_EQ(set->Add(column("工号", "GH", "F_GH").get()), 1);
    EXPECT_EQ(set->IndexOfCaption("工号"), 1);
    EXPECT_EQ(set->IndexOfFieldName("F_GH"), 1);

    // The order is now ZZHM, XM, GH. Exchange(0, 2) makes it GH, XM, ZZHM, and Delete(0) leaves
    // XM, ZZHM, hence the position 1 expected for ZZHM.
    set->Insert(0, column("证照号码", "ZZHM", "F_ZZHM").get());
    EXPECT_EQ(set->IndexOfPropName("GH"), 2);
    set->Exchange(0, 2);
    EXPECT_EQ(set->IndexOfPropName("GH"), 0);
    EXPECT_EQ(set->IndexOfPropName("ZZHM"), 2);
    set->Delete(0);
    EXPECT_EQ(set->IndexOfPropName("GH"), -1);
    EXPECT_EQ(set->IndexOfPropName("ZZHM"), 1);
    // Keeps the column alive after the set drops it, so the second Remove asks with a valid object
    // and gets -1, while the first answers the position it was removed from.
    ComPtr<IColumnInfo> first;
    set->First(first);
    EXPECT_EQ(set->Remove(first.get()), 0);
    EXPECT_EQ(set->IndexOfCaption("姓名"), -1);
    EXPECT_EQ(set->IndexOfCaption("证照号码"), 0);
    EXPECT_EQ(set->Remove(first.get()), -1);

    set->SetColumn(0, column("国籍", "GJ", "F_GJ").get());
    EXPECT_EQ(set->IndexOfCaption("证照号码"), -1);
    EXPECT_EQ(set->IndexOfCaption("国籍"), 0);
    set->Clear();
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_EQ(set->IndexOfCaption("国籍"), -1);
}

TEST(ColumnInfos, LaterDuplicateWinsAndKeysAreExact) {
    auto set = makeCom<TColumnInfos>();
    set->Add(column("所得项目", "SDXM", "F1").get());
    set->Add(column("收入额", "SRE", "F2").get());
    set->Add(column("本期收入", "SDXM", "F3").get());
    // SDXM stands at positions 0 and 2, and the later one answers.
    EXPECT_EQ(set->IndexOfPropName("SDXM"), 2);
    EXPECT_EQ(set->IndexOfPropName("sdxm"), -1);

    struct Case {
        void (IColumnInfos::*op)(const std::string&, std::string&);
        const char* key;
        const char* expected;
    };
    // A column hidden under a repeated property name can still be found by its other keys: SDXM
    // leads to F3, yet the first column's own caption still leads to F1.
    const Case cases[] = {
        {&IColumnInfos::GetCaptionByPropName, "SDXM", "本期收入"},
        {&IColumnInfos::GetFieldNameByPropName, "SDXM", "F3"},
        {&IColumnInfos::GetPropNameByCaption, "收入额", "SRE"},
        {&IColumnInfos::GetFieldNameByCaption, "所得项目", "F1"},
        {&IColumnInfos::GetPropNameByFieldName, "F2", "SRE"},
        {&IColumnInfos::GetCaptionByFieldName, "F1", "所得项目"},
        {&IColumnInfos::GetCaptionByPropName, "NONE", ""},
        {&IColumnInfos::GetCaptionByFieldName, "f1", ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a key not found must empty the text, not just leave it alone.
        std::string out = "stale";
        (set.get()->*c.op)(c.key, out);
        EXPECT_EQ(out, c.expected) << c.key;
    }
}

TEST(ColumnInfos, BadPositionsChangeNothing) {
    auto set = makeCom<TColumnInfos>();
    ComPtr<IColumnInfo> c;
    set->First(c);
    EXPECT_FALSE(c);
    set->Last(c);
    EXPECT_FALSE(c);
    set->Add(column("a", "A", "FA").get());
    set->GetColumn(1, c);
    EXPECT_FALSE(c);
    set->GetColumn(-1, c);
    EXPECT_FALSE(c);
    set->Delete(5);
    set->Exchange(0, 3);
    set->SetColumn(-1, column("b", "B", "FB").get());
    // Insert accepts 0 up to the count, one more than the other calls. With one column in the set,
    // 2 is ignored and 1 appends.
    set->Insert(2, column("b", "B", "FB").get());
    EXPECT_EQ(set->GetCount(), 1);
    set->Insert(1, column("c", "C", "FC").get());  // at the end
    set->Last(c);
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "c");
}

TEST(ColumnInfos, AssignCopiesColumns) {
    auto src = makeCom<TColumnInfos>();
    src->Add(column("姓名", "XM", "F_XM").get());
    src->Add(column("工号", "GH", "F_GH").get());
    auto dst = makeCom<TColumnInfos>();
    // An old column in the target shows that Assign replaces the content and does not append to
    // it.
    dst->Add(column("旧", "OLD", "F_OLD").get());
    dst->Assign(src.get());
    ASSERT_EQ(dst->GetCount(), 2);
    EXPECT_EQ(dst->IndexOfCaption("旧"), -1);
    ComPtr<IColumnInfo> a, b;
    src->GetColumn(1, a);
    dst->GetColumn(1, b);
    EXPECT_NE(a.get(), b.get());  // copies, not shared columns
    EXPECT_EQ(text(b.get(), &IColumnInfo::GetPropName), "GH");
    EXPECT_EQ(b->GetWidth(), 80);
    // Assigning a set to itself keeps its columns.
    dst->Assign(dst.get());
    // Clearing the target before reading the source would leave 0 columns here, since both are the
    // same set.
    EXPECT_EQ(dst->GetCount(), 2);
    EXPECT_EQ(dst->IndexOfFieldName("F_XM"), 0);
}

// ---- loading column files --------------------------------------------------------------------

class ColumnFile : public ::testing::Test {
protected:
    void SetUp() override { env_ = &InfoEnv::get(); }
    std::string enciphered(const std::string& name, const std::string& xml) {
        std::string path = (dir_ / name).string();
        InfoEnv::writeEnciphered(path, xml);
        return path;
    }

    InfoEnv* env_ = nullptr;
    // GoogleTest builds a new fixture object for each case, so every case gets its own folder
    // object.
    TempFolder dir_{"qwt_info_test_"};
};

// Element names play no part: the root may have any name, and Other yields a column just as Column
// does. Flags accept "TRUE" in capitals and numbers other than 0, such as 2.5; "abc", "no" and an
// empty text give false.
TEST_F(ColumnFile, ReadsColumnsInDocumentOrderWithAttributeConversion) {
    std::string path = enciphered("cols.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<AnyRoot>
  <Column Caption=" 姓名 " PropName="XM" FieldName="F_XM" Visible="TRUE" Fix="1" IsMust="2.5" IsImport="true"
          IsExport="0" Enable="abc" Width="120" ColumnType="3" FieldType="x" FieldWidth="-5" FieldKey="False"
          FieldDef="0.00" Tag=" 标记 " Editable="true"/>
  <!-- a comment between columns is no column -->
  <Other Caption="工号" PropName="GH"/>
  <Column Caption="收入额" Width=" 99 " Editable="0" Visible="" Fix="no"/>
</AnyRoot>)");
    // Deciphered in memory: no plain copy appears, in the temporary folder or beside the file.
    FolderWatch temp(InfoEnv::tempFolder()), beside(dir_.folder());
    // The watches start after the enciphered file is written, so that file is not counted. A watch
    // that failed to start could report nothing and make the later checks meaningless, so the case
    // stops here.
    ASSERT_TRUE(temp.ok() && beside.ok());
    auto set = makeCom<TColumnInfos>();
    ASSERT_TRUE(set->Init(path));
    ASSERT_EQ(set->GetCount(), 3);
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    EXPECT_EQ(beside.made(), std::vector<std::string>{});

    ComPtr<IColumnInfo> c;
    set->GetColumn(0, c);
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "姓名");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetPropName), "XM");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetFieldName), "F_XM");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetTag), " 标记 ");
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetFieldDef), "0.00");
    EXPECT_TRUE(c->GetVisible());
    EXPECT_TRUE(c->GetFix());
    EXPECT_TRUE(c->GetIsMust());
    EXPECT_TRUE(c->GetIsImport());
    EXPECT_FALSE(c->GetIsExport());
    EXPECT_FALSE(c->GetEnable());  // not convertible: false, not the default true
    EXPECT_FALSE(c->GetFieldKey());
    EXPECT_TRUE(c->GetEditable());
    EXPECT_EQ(c->GetWidth(), 120);
    EXPECT_EQ(c->GetColumnType(), 3);
    // "x" is no number and gives 0, while the -5 of FieldWidth is kept as it stands.
    EXPECT_EQ(c->GetFieldType(), 0);
    EXPECT_EQ(c->GetFieldWidth(), -5);

    // Every attribute missing: texts empty, flags false, numbers 0 (Width too, not 100).
    set->GetColumn(1, c);
    EXPECT_EQ(text(c.get(), &IColumnInfo::GetCaption), "工号");
    EXPECT_EQ(c->GetWidth(), 0);
    EXPECT_FALSE(c->GetEnable());
    EXPECT_FALSE(c->GetEditable());

    set->GetColumn(2, c);
    // Spaces around a number do not spoil it: " 99 " reads as 99.
    EXPECT_EQ(c->GetWidth(), 99);
    EXPECT_FALSE(c->GetVisible());
    EXPECT_FALSE(c->GetFix());
    EXPECT_FALSE(c->GetEditable());
    EXPECT_EQ(set->IndexOfPropName("GH"), 1);

}

TEST_F(ColumnFile, ReadsADocumentDeclaredInGbk) {
    std::string xml = R"(<?xml version="1.0" encoding="GBK"?><Columns><C Caption="纳税人识别号" Width="150"/></Columns>)";
    // The bytes really are GBK, matching the declaration. The look-up below uses a UTF-8 key, so
    // it succeeds only if the caption was converted while reading.
    std::string path = enciphered("gbk.xml", toGbk(xml));
    auto set = makeCom<TColumnInfos>();
    ASSERT_TRUE(set->Init(path));
    EXPECT_EQ(set->IndexOfCaption("纳税人识别号"), 0);
}

TEST_F(ColumnFile, FailuresLeaveTheSetEmptyAndReturnFalse) {
    std::string plain = (dir_ / "plain.xml").string();
    InfoEnv::writePlain(plain, "<Columns><C Caption=\"a\"/></Columns>");  // not enciphered
    // Enciphered properly, so it gets past deciphering and fails only in the parser, on the C
    // element that is never closed.
    std::string broken = enciphered("broken.xml", "<Columns><C Caption=\"a\"></Columns>");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"cannot be deciphered", plain},
        {"does not exist", (dir_ / "missing.xml").string()},
        {"is no XML", broken},
    };
    FolderWatch temp(InfoEnv::tempFolder());
    ASSERT_TRUE(temp.ok());
    for (const auto& c : cases) {
        auto set = makeCom<TColumnInfos>();
        // Gives the set something to lose: a failed Init must also drop the columns held before.
        set->Add(column("旧", "OLD", "F").get());
        EXPECT_FALSE(set->Init(c.path)) << c.name;
        EXPECT_EQ(set->GetCount(), 0) << c.name;
        EXPECT_EQ(temp.made(), std::vector<std::string>{}) << c.name;
    }
}

// ---- through the factory ---------------------------------------------------------------------

TEST(ColumnInfoFactory, NewColumnFromGlobalsvcIsCleared) {
    auto& env = InfoEnv::get();
    ASSERT_TRUE(env.loadGlobalSvc());
    ComPtr<IColumnInfo> c;
    NewColumnInfo(c);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetWidth(), 100);
    EXPECT_TRUE(c->GetEnable());
}

TEST(CommonInfoUnit, RegistersTheSixClassesInOrderAndRemovesThem) {
    InfoEnv::get();
    RegisterCommonInfoClasses();
    auto list = GetServiceClassList();
    ASSERT_TRUE(list);
    struct Row {
        Guid name;
        Guid iid;
    };
    // Name and interface differ in one row: the column set is listed under the IItems identifier
    // but must answer for IColumnInfos.
    const Row rows[] = {
        {IErrorInfo::IID, IErrorInfo::IID},   {IColumnInfo::IID, IColumnInfo::IID},
        {IItems::IID, IColumnInfos::IID},      {IPageInfo::IID, IPageInfo::IID},
        {IImportInfo::IID, IImportInfo::IID}, {IExportInfo::IID, IExportInfo::IID},
    };
    // Starting at -1 lets one comparison check both presence and order: a missing class has a
    // negative index and fails, and each later row must stand further on. Other classes may lie
    // between them.
    int previous = -1;
    for (const auto& row : rows) {
        int index = list->IndexOf(row.name.toString());
        ASSERT_GT(index, previous) << row.name.toString();
        previous = index;
        auto instance = list->GetClass(index)->create();
        ASSERT_TRUE(instance);
        // The answer is a pointer of the interface asked for, not of IInterface: the reference
        // it carries is given back through the instance.
        void* typed = nullptr;
        EXPECT_EQ(instance->QueryInterface(row.iid, &typed), S_OK) << list->GetClass(index)->className;
        if (typed) instance->Release();
    }
    UnregisterCommonInfoClasses();
    // The list fetched before the removal is asked again, so the classes must vanish from that
    // same object.
    for (const auto& row : rows) EXPECT_LT(list->IndexOf(row.name.toString()), 0);
}

}  // namespace
}  // namespace qwt
