// The category configuration and the category manager: the shipped document read back (groups,
// items in order, every row naming a known manager), the binding's rules, and the manager's lists
// built from a document with stand-in item managers registered under two of the GUIDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "nonres/core/access.h"
#include "nonres/core/category/category_manager.h"
#include "kernel/bo/categoryconfig.h"
#include "kernel/tests/support/folderwatch.h"
#include "nonres/core/tests/support/nrcategory.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace category_cases {  // named: batched compilation puts other files beside this one

// Flattens a group into one list, category by category and row by row in document order, so an
// index in the result is a row's place across the whole group. A category without rows adds
// nothing. The class texts are returned as read, which makes the comparisons below textual, braces
// and letter case included.
std::vector<std::string> reportClasses(const TXMLRepType& group) {
    std::vector<std::string> out;
    for (int c = 0; c < group.GetCount(); ++c)
        for (int r = 0; r < group.GetItem(c).GetCount(); ++r) out.push_back(group.GetItem(c).GetItem(r).GetCLASS());
    return out;
}

// The expected lists are exact, so a row added, dropped or moved in the shipped document has to be
// matched here.
TEST(CategoryConfig, TheShippedDocumentDeciphersAndListsEveryManagerOnce) {
    QWT_REQUIRE_NRENV();
    std::string configs;
    GetGlobalSubAppInfo()->GetConfigsPath(configs);
    const std::string shipped = configs + kFJMCategoryConfigFile;
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    // Read as the managers read it, deciphered in memory: no plain copy appears in the base
    // functions' temporary folder, not even for a moment.
    std::string probe;
    // The name is asked for only to learn which folder the base functions use; its parent is what
    // gets watched. Should asking have created the file, it is removed before the watch starts,
    // and removing a file that is not there does no harm.
    GetGlobalBaseFuncs()->GetTempFileName(".~tmp", probe);
    ASSERT_FALSE(probe.empty());
    std::filesystem::remove(probe);
    qwt::test::FolderWatch temp(std::filesystem::path(probe).parent_path().string());
    // Without this check, an empty list from a watch that never started would count as a pass.
    ASSERT_TRUE(temp.ok());
    CategoryConfigDocument doc = ReadCategoryConfig(shipped);
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    // A file it cannot decipher is refused with the message of before.
    const std::string damaged = TestEnv::get().programFolder() + "fjm_category_damaged.dat";
    ASSERT_TRUE(SavePrivateFile(damaged, "<Root/>"));
    // A try block rather than EXPECT_THROW, because the message text is compared as well.
    // ADD_FAILURE records the failure without throwing or returning, so the damaged file is still
    // removed afterwards.
    try {
        ReadCategoryConfig(damaged);
        ADD_FAILURE() << "a plain file was read as enciphered";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "系统异常，解密失败！");
    }
    std::filesystem::remove(damaged);

    // Fatal on a mismatch, since the lines below index both groups.
    ASSERT_EQ(doc.root.GetCount(), 2);
    EXPECT_EQ(doc.root.GetItem(0).GetTYPE(), 1);
    EXPECT_EQ(doc.root.GetItem(1).GetTYPE(), 2);
    // The thirteen income items in the order the agent sees them, then the schedules.
    const std::vector<std::string> items = reportClasses(doc.root.GetItem(0));
    const std::vector<std::string> expected = {
        "{01B335A8-6DC7-4238-9743-8894A91ABC23}", "{212A2EEB-2278-4341-8553-AA1FDF8E812A}",
        "{33640ED8-CACC-4628-A5CB-D6BFC6915335}", "{1950365F-9807-4470-A81C-B500F1539593}",
        "{E355C807-28EF-4C49-9341-19E904453424}", "{F90120C2-57D1-4F10-9836-E4862D3040DC}",
        "{F67DA4AB-BB58-4EC2-A601-63C61560CA11}", "{70143A2A-09CF-4BEE-823C-D814B7873275}",
        "{853EF1BA-B769-4F21-A187-424BF3986DD6}", "{5C41F2A3-5C1E-493F-B4D2-912026F678B5}",
        "{CEBBDFFB-1B6B-4577-B5B9-2240B769313A}", "{4496A602-2A59-426C-A743-289D97578C35}",
        "{4B879CEC-647C-42A7-B305-F5FD576DE4D1}"};
    EXPECT_EQ(items, expected);
    // Checks one direction only: a manager kind whose service GUID the document lacks fails here,
    // while a document row that matches no kind is caught by the exact comparison above.
    for (int k = 0; k < ManagerKindCount; ++k)
        EXPECT_NE(std::find(items.begin(), items.end(), ManagerServiceOf(static_cast<ManagerKind>(k)).iid.toString()),
                  items.end());
    const std::vector<std::string> schedules = reportClasses(doc.root.GetItem(1));
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_EQ(schedules[0], FJMJMXXManagerIID.toString());
    EXPECT_EQ(schedules[1], FJMGQZRFBManagerIID.toString());
    // The third row is recognised by its function code instead of its class. As the whole group
    // has three rows, a match at index 2 of the first category also means that this category holds
    // all of them.
    EXPECT_EQ(doc.root.GetItem(1).GetItem(0).GetItem(2).GetNbFuncCode(), kFJMHostFunctionRow);
}

TEST(CategoryConfig, CollectionsCountOnlyTheirItemTagAndTypeMustBeAWholeNumber) {
    // Each level has a foreign tag mixed in. Root has four children but three RepType, the first
    // RepType has two children but one RepCategory, and the category has three children but two
    // Report, so its index 1 is "y" and not Hint.
    CategoryConfigDocument doc = LoadRootText(
        "<Root><Note/><RepType TYPE=\"1\"><Other/><RepCategory CODE=\"A\"><Report CLASS=\"x\"/><Hint/>"
        "<Report CLASS=\"y\"/></RepCategory></RepType><RepType/><RepType TYPE=\"two\"/></Root>");
    ASSERT_EQ(doc.root.GetCount(), 3);
    const TXMLRepType first = doc.root.GetItem(0);
    ASSERT_EQ(first.GetCount(), 1);
    EXPECT_EQ(first.GetItem(0).GetCount(), 2);
    EXPECT_EQ(first.GetItem(0).GetItem(1).GetCLASS(), "y");
    // The bound is the number of counted items, not of child elements: the group has two children,
    // yet index 1 is already out of range.
    EXPECT_THROW(first.GetItem(1), std::out_of_range);
    // The document loaded in spite of both groups; TYPE is converted when it is read, so a missing
    // or non-numeric value surfaces at GetTYPE and not at load.
    EXPECT_THROW(doc.root.GetItem(1).GetTYPE(), std::invalid_argument);  // absent: never 1 or 2
    EXPECT_THROW(doc.root.GetItem(2).GetTYPE(), std::invalid_argument);
    // Text that is not well formed and a well-formed document with another root element are both
    // refused with the same exception type.
    EXPECT_THROW(LoadRootText("<Root><RepType>"), std::runtime_error);
    EXPECT_THROW(LoadRootText("<Other/>"), std::runtime_error);
}

class CategoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        ASSERT_TRUE(RegisterFakeItemManagers());
    }
    // A manager over the document; the stand-ins answer for LGH and CCZRSD only.
    ComPtr<TQWT_FJM_CategoryManager> load(const std::string& xml) {
        // The document is kept in the fixture, so it outlives this call and the manager that a
        // test holds locally. A second load in the same test replaces it.
        doc_ = LoadRootText(xml);
        return makeCom<TQWT_FJM_CategoryManager>(doc_.root);
    }
    // Builds one Report element. The texts are pasted in unescaped, so a caption must not contain
    // quotes, ampersands or angle brackets.
    static std::string report(const Guid& cls, const char* caption, const char* enable,
                              const char* func = "300-19-06-01-00") {
        return "<Report CLASS=\"" + cls.toString() + "\" CAPTION=\"" + caption + "\" ENABLE=\"" + enable +
               "\" NbFuncCode=\"" + func + "\"/>";
    }
    CategoryConfigDocument doc_;
};

TEST_F(CategoryManagerTest, RowsWithoutAnEnabledKnownManagerAndEmptyCategoriesAreLeftOut) {
    const Guid lgh = ManagerServiceOf(ManagerKind::LGH).iid;
    const Guid cczrsd = ManagerServiceOf(ManagerKind::CCZRSD).iid;
    const Guid unknown = Guid::parse("{11111111-2222-3333-4444-555555555555}");
    // What should survive: the TYPE 3 group belongs to neither list and is skipped. In QTSD the
    // rows with "True" and "true" stay, the unknown class goes for want of a manager, and "1" does
    // not count as enabled. In OFF, "YES" is not enabled either and the other row is unknown, so
    // the category ends up empty and is dropped. In the TYPE 2 group the row with an empty class
    // stays and the unknown one goes.
    auto manager = load("<Root><RepType TYPE=\"3\"><RepCategory CODE=\"X\" CAPTION=\"skipped\">" +
                        report(lgh, "利息", "TRUE") + "</RepCategory></RepType>"
                        "<RepType TYPE=\"1\">"
                        "<RepCategory CODE=\"QTSD\" CAPTION=\"其他所得\">" +
                        report(lgh, "利息", "True") + report(unknown, "无", "TRUE") + report(cczrsd, "转让", "1") +
                        report(cczrsd, "转让2", "true") + "</RepCategory>"
                        "<RepCategory CODE=\"OFF\" CAPTION=\"全停用\">" +
                        report(lgh, "停用", "YES") + report(unknown, "无", "TRUE") + "</RepCategory>"
                        "</RepType>"
                        "<RepType TYPE=\"2\"><RepCategory CODE=\"FB\" CAPTION=\"附表\">"
                        "<Report CLASS=\"\" CAPTION=\"申报表\" ENABLE=\"FALSE\" NbFuncCode=\"300-19-01-00-00\"/>" +
                        report(unknown, "未知附表", "TRUE", "300-19-07-01-00") + "</RepCategory></RepType></Root>");
    ComPtr<IQWT_FJM_CategoryItems> categories, schedules;
    manager->GetCategoryItems(categories);
    manager->GetFBCategoryItems(schedules);
    ASSERT_EQ(categories->GetCount(), 1);
    ComPtr<IQWT_FJM_CategoryItem> other;
    categories->GetItem(0, other);
    ComPtr<IQWT_FJM_ReportItems> rows;
    other->GetReportItems(rows);
    ASSERT_EQ(rows->GetCount(), 2);
    std::string name;
    ComPtr<IQWT_FJM_ReportItem> first, second;
    rows->GetItem(0, first);
    rows->GetItem(1, second);
    first->GetName(name);
    EXPECT_EQ(name, "利息");
    second->GetName(name);
    // Both CCZRSD rows name the same class, so only the ENABLE text decides that this one stays
    // and the "1" row does not.
    EXPECT_EQ(name, "转让2");

    // The host's function row stays listed, disabled and without a manager, and keeps its category.
    ASSERT_EQ(schedules->GetCount(), 1);
    ComPtr<IQWT_FJM_CategoryItem> fb;
    schedules->GetItem(0, fb);
    fb->GetReportItems(rows);
    ASSERT_EQ(rows->GetCount(), 1);
    ComPtr<IQWT_FJM_ReportItem> host;
    rows->GetItem(0, host);
    EXPECT_FALSE(host->GetEnable());
    // The category's state follows its rows: its single row is disabled, so it is listed but not
    // enabled.
    EXPECT_FALSE(fb->GetEnable());
    ComPtr<IBusinessObject> none;
    // Asking a row without a manager for one raises instead of handing back null, so callers have
    // to look at GetEnable first or be ready to catch.
    EXPECT_THROW(host->GetManager(none), std::exception);
}

TEST_F(CategoryManagerTest, RowsOfOneManagerShareItAndLookupsFollowTheirCaseRules) {
    const Guid lgh = ManagerServiceOf(ManagerKind::LGH).iid;
    auto manager = load("<Root><RepType TYPE=\"1\">"
                        "<RepCategory CODE=\"ABC\" CAPTION=\"甲\">" + report(lgh, "利息一", "TRUE") + "</RepCategory>"
                        "<RepCategory CODE=\"DEF\" CAPTION=\"乙\">" + report(lgh, "利息二", "TRUE") + "</RepCategory>"
                        "</RepType></Root>");
    ComPtr<IQWT_FJM_CategoryItems> categories;
    manager->GetCategoryItems(categories);
    ASSERT_EQ(categories->GetCount(), 2);
    // Category codes are found regardless of case, "def" matching "DEF"; the row lookup further
    // down is strict about it.
    EXPECT_EQ(categories->IndexOfCode("def"), 1);
    EXPECT_EQ(categories->IndexOfName("乙"), 1);
    ComPtr<IQWT_FJM_CategoryItem> a, b;
    categories->GetItem(0, a);
    categories->GetItem(1, b);
    ComPtr<IQWT_FJM_ReportItems> rowsA, rowsB;
    a->GetReportItems(rowsA);
    b->GetReportItems(rowsB);
    ComPtr<IQWT_FJM_ReportItem> rowA, rowB;
    rowsA->GetItem(0, rowA);
    rowsB->GetItem(0, rowB);
    ComPtr<IBusinessObject> managerA, managerB;
    rowA->GetManager(managerA);
    rowB->GetManager(managerB);
    // Compared by address: two rows naming one class get the same manager object, even across
    // categories, so state held in it is common to both.
    EXPECT_EQ(managerA.get(), managerB.get());
    EXPECT_EQ(rowsA->IndexOfCode(lgh.toString()), 0);
    std::string lower = lgh.toString();
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(rowsA->IndexOfCode(lower), -1);
    EXPECT_EQ(rowsA->IndexOf(rowA.get()), 0);
    // Rows are looked up by identity. rowB names the same class as rowA but is another object, so
    // it is not found, and null gives -1 rather than an error.
    EXPECT_EQ(rowsA->IndexOf(rowB.get()), -1);
    EXPECT_EQ(rowsA->IndexOf(nullptr), -1);

    // A category whose last enabled row is switched off is no longer enabled.
    EXPECT_TRUE(a->GetEnable());
    // The category has just this one row. Its state is expected to change after the load, so it
    // cannot be a value fixed while loading.
    rowA->SetEnable(false);
    EXPECT_FALSE(a->GetEnable());

    // A copied category takes copies of the rows, with their resolved manager.
    ComPtr<IQWT_FJM_CategoryItem> copy;
    categories->Add(copy);
    copy->CopyFrom(b.get());
    ComPtr<IQWT_FJM_ReportItems> copied;
    copy->GetReportItems(copied);
    ASSERT_EQ(copied->GetCount(), 1);
    ComPtr<IQWT_FJM_ReportItem> copiedRow;
    copied->GetItem(0, copiedRow);
    ComPtr<IBusinessObject> copiedManager;
    copiedRow->GetManager(copiedManager);
    // The copy shares the manager but has row objects of its own.
    EXPECT_EQ(copiedManager.get(), managerB.get());
    EXPECT_NE(copiedRow.get(), rowB.get());
}

TEST_F(CategoryManagerTest, AMalformedClassEndsTheLoadKeepingWhatWasRead) {
    const Guid lgh = ManagerServiceOf(ManagerKind::LGH).iid;
    // Unlike a well-formed GUID that nobody registered, which merely costs its row, a class text
    // that cannot be parsed stops the whole load.
    doc_ = LoadRootText("<Root><RepType TYPE=\"1\"><RepCategory CODE=\"A\" CAPTION=\"甲\">" + report(lgh, "利息", "TRUE") +
                        "</RepCategory><RepCategory CODE=\"B\" CAPTION=\"乙\"><Report CLASS=\"not-a-guid\" "
                        "ENABLE=\"TRUE\"/></RepCategory></RepType></Root>");
    auto manager = makeCom<TQWT_FJM_CategoryManager>(doc_.root);
    // The constructor has already loaded this root once without throwing. The second load reports
    // the failure as false and appends to what is there instead of replacing it, so two categories
    // from each pass make the four below.
    EXPECT_FALSE(manager->LoadItemsFromRoot(doc_.root));
    ComPtr<IQWT_FJM_CategoryItems> categories;
    manager->GetCategoryItems(categories);
    // Each load kept its first category and the one being filled, empty, when the error came.
    ASSERT_EQ(categories->GetCount(), 4);
    // Index 1 is category B of the first pass. It has no rows and therefore is not enabled, yet it
    // remains because the load ended before empty categories were weeded out.
    ComPtr<IQWT_FJM_CategoryItem> stopped;
    categories->GetItem(1, stopped);
    EXPECT_FALSE(stopped->GetEnable());
}

TEST_F(CategoryManagerTest, ReSetDropsEveryRowsDataAndTheCachedDeclarationRecord) {
    const Guid lgh = ManagerServiceOf(ManagerKind::LGH).iid;
    const Guid cczrsd = ManagerServiceOf(ManagerKind::CCZRSD).iid;
    auto manager = load("<Root><RepType TYPE=\"1\"><RepCategory CODE=\"A\" CAPTION=\"甲\">" + report(lgh, "利息", "TRUE") +
                        report(cczrsd, "转让", "TRUE") + "</RepCategory></RepType></Root>");
    const int lghResets = FakeItemManagerResets(ManagerKind::LGH);
    const int cczrsdResets = FakeItemManagerResets(ManagerKind::CCZRSD);
    // ReSet before any declaration manager exists makes one.
    EXPECT_EQ(manager->ReSet(), 0);
    EXPECT_EQ(FakeItemManagerResets(ManagerKind::LGH), lghResets + 1);
    EXPECT_EQ(FakeItemManagerResets(ManagerKind::CCZRSD), cczrsdResets + 1);
    ComPtr<IFJMDeclareManager> declare, again;
    manager->GetDeclareManager(declare);
    manager->GetDeclareManager(again);
    // Checked first because two null pointers would also compare equal.
    ASSERT_TRUE(declare);
    EXPECT_EQ(declare.get(), again.get());
}

}  // namespace category_cases
}  // namespace qwt::nonres::test
