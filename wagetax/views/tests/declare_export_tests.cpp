// The declaration view's exports: the standard form's file name (the workbook extension is added
// only when missing) and the workbook written through the export pop-up, read back by openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QTest>

#include "kernel/rtl/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/python.h"
#include "viewfw/controls/popmenu.h"
#include "wagetax/views/tests/declare_fixture.h"

namespace qwt::wagetax::views::test {
namespace declare_export_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RunPythonScript;

TEST(DeclareExportName, TheWorkbookExtensionIsAddedOnlyWhenMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/月报", "/tmp/月报.xlsx"},
        {"/tmp/月报.xlsx", "/tmp/月报.xlsx"},
        {"  /tmp/月报.XLSX  ", "/tmp/月报.XLSX"},
        {"/tmp/月报.xls", "/tmp/月报.xls.xlsx"},
        {"/tmp/xlsx", "/tmp/xlsx.xlsx"},
    };
    for (const auto& [chosen, written] : cases) EXPECT_EQ(StandardReportFileName(chosen), written) << chosen;
}

class DeclareExportTest : public DeclareViewTest {
protected:
    void SetUp() override {
        DeclareViewTest::SetUp();
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DeclareViewTest::TearDown();
    }
    // Chooses "标准表样" in the export pop-up as a user does.
    static void chooseStandard(Tfrm_YKYJReportDeclare* view) {
        auto* pop = view->ExportPop();
        ASSERT_NE(pop, nullptr);
        pop->DropDownToggle();
        ASSERT_TRUE(pop->Menu()->isVisible());
        pop->Menu()->ChooseRow(0);
    }
    qwt::test::TempFolder tmp_{"declare_export_"};
    fs::path dir_ = tmp_.path();
};

TEST_F(DeclareExportTest, TheStandardFormIsWrittenOnceUnderTheWorkbookName) {
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is needed to read the workbook";
    fillMonth();
    storeRecord([](IQWT_DeclareInfo* r) {
        r->SetSBBZ(2);
        r->SetSBFKBZ(3);
        r->SetKKFKBZ(0);
    });
    auto* view = openView();
    ASSERT_NE(view, nullptr);

    ui().answerFile((dir_ / "月报").string());
    chooseStandard(view);
    const fs::path written = dir_ / "月报.xlsx";
    ASSERT_TRUE(fs::exists(written)) << ::testing::PrintToString(ui().messages());
    EXPECT_EQ(ui().messages().back(), "导出申报表成功！");
    EXPECT_EQ(fs::status(written).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string sheets = RunPythonScript(python, dir_,
                                               "import sys, openpyxl\n"
                                               "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                               "print(len(wb.sheetnames) > 0)\n",
                                               "'" + written.string() + "'");
    EXPECT_EQ(sheets, "True\n");

    // The same name chosen with its extension replaces the file instead of adding a second one.
    ui().clear();
    ui().answerFile(written.string());
    ui().answer(true);
    chooseStandard(view);
    EXPECT_EQ(ui().messages().front(), "月报.xlsx文件已存在。\n要替换它吗？");
    EXPECT_EQ(ui().messages().back(), "导出申报表成功！");
    EXPECT_FALSE(fs::exists(dir_ / "月报.xlsx.xlsx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(DeclareExportTest, TheMessageAreaIsSavedAsText) {
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->MemoLines().size(), 2u);
    const fs::path target = dir_ / "结果.txt";
    ui().answerFile(target.string());
    QTest::mouseClick(view->pnlStreamInfo, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(LoadFileToString(target.string()), "【综合所得预扣预缴表】校验结果：\r\n当前月份申报数据未填写！\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ui().messages().back(), "文件保存成功。");
    // The folder opens in the desktop's file manager, its path as one address.
    EXPECT_EQ(desktopOpens(), (std::vector<std::string>{dir_.string()}));

    // A folder that is not there: the reason is told and nothing is opened.
    ui().answerFile((dir_ / "无此目录" / "结果.txt").string());
    QTest::mouseClick(view->pnlStreamInfo, Qt::LeftButton);
    EXPECT_EQ(ui().messages().back().rfind("保存文件出错：", 0), 0u) << ui().messages().back();
    EXPECT_EQ(desktopOpens().size(), 1u);
}

}  // namespace declare_export_cases
}  // namespace qwt::wagetax::views::test
