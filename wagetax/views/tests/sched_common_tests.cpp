// The schedules' shared routines and the export options dialog.
#include <QApplication>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/tests/support/tempfolder.h"
#include "viewfw/controls/qwtradio.h"
#include "wagetax/views/sched_common.h"
#include "wagetax/views/sched_exportopt.h"
#include "wagetax/views/tests/sched_fixture.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views::test {
namespace sched_common_cases {

namespace fs = std::filesystem;

// Checks the schedules' helpers for locating a faulty cell, comparing cells and completing a file
// name by calling them directly, and the export options dialog by running it modally. The dialog
// tests queue the answer to the file dialog first, then press the buttons from a WhenModal
// callback, and finally read the result from the IExportInfo they passed in. Rows are zero-based
// while the lines in names and messages start at 1, so YDBF2 gives row 1 and field YDBF.
TEST(ScheduleRoutines, TheLineInErrorComesFromTheFieldNameOrTheMessage) {
    struct Case {
        const char* field;
        const char* message;
        int row;
        const char* name;
    };
    for (const Case& c : {
             Case{"YDBF2", "月度保费不能大于年度保费，请修改。", 1, "YDBF"},  // health: the line in the name
             Case{"SBKCYF_Q", "【行3】申报扣除月份不能为空。", 2, "SBKCYF_Q"},  // pension: the line in the text
             Case{"SYYLZHBH+BSJYM", "【行12】税延养老账户编号/报税校验码【1,2】已存在", 11, "SYYLZHBH+BSJYM"},
             Case{"BQKCJE", "总商业健康保险费与本期扣除总金额不一致", -1, "BQKCJE"},
             Case{"", "【行】", -1, ""},
         }) {
        SCOPED_TRACE(c.field);
        const sched::TErrorCell cell = sched::LocateErrorCell(c.field, c.message);
        EXPECT_EQ(cell.Row, c.row);
        EXPECT_EQ(cell.Field, c.name);
    }
}

// The flag decides the order: as amounts 99.00 is below 200.00, but as text it comes after,
// because 9 sorts after 2.
TEST(ScheduleRoutines, AmountsCompareAsDecimalsOtherCellsAsTextIgnoringCase) {
    EXPECT_LT(sched::CompareScheduleCells("99.00", "200.00", true), 0);
    EXPECT_GT(sched::CompareScheduleCells("1000.50", "1000.49", true), 0);
    EXPECT_EQ(sched::CompareScheduleCells("0.00", "0", true), 0);
    EXPECT_LT(sched::CompareScheduleCells("", "0.00", true), 0);  // no amount before any amount
    EXPECT_GT(sched::CompareScheduleCells("99.00", "200.00", false), 0);
    EXPECT_EQ(sched::CompareScheduleCells("abc", "ABC", false), 0);
}

TEST(ScheduleRoutines, OnlyAnXlsExtensionInAnyCaseIsKept) {
    EXPECT_EQ(sched::WithXlsExtension("/t/a"), "/t/a.xls");
    EXPECT_EQ(sched::WithXlsExtension("/t/a.XLS"), "/t/a.XLS");
    // An .xlsx name is not taken as .xls, so it gets a second extension instead of being kept or
    // cut.
    EXPECT_EQ(sched::WithXlsExtension("/t/a.xlsx"), "/t/a.xlsx.xls");
}

class ExportOptions : public ScheduleTest {
protected:
    void SetUp() override {
        ScheduleTest::SetUp();
    }
    void TearDown() override {
        ScheduleTest::TearDown();
    }
    // Must stay declared before folder_, whose initialiser reads its path; members are initialised
    // in declaration order.
    qwt::test::TempFolder tmp_{"sched_export_"};
    fs::path folder_ = tmp_.path();
};

TEST_F(ExportOptions, TheChosenLayoutAndFileFillTheExportInformation) {
    struct Case {
        bool standard;
        std::string chosen, expected;
        int mode;
    };
    for (const Case& c : {Case{false, "list", "list.xls", 0}, Case{true, "form.XLS", "form.XLS", 1}}) {
        SCOPED_TRACE(c.chosen);
        ComPtr<IExportInfo> info = support::NewFactoryObject<IExportInfo>();
        ASSERT_TRUE(info);
        info->SetFileName("proposed");
        // Queued before the dialog opens, because btnOkClick asks for the file while the callback
        // is running.
        ui().answerFile((folder_ / c.chosen).string());
        WhenModal<Tfrm_ExportFBInfo>([&](Tfrm_ExportFBInfo& d) {
            // The list layout is preselected, so the first case changes nothing and expects mode
            // 0; the second picks the standard layout and expects 1.
            EXPECT_TRUE(d.RBtnListExport->isChecked());
            if (c.standard) d.RBtnStandExport->setChecked(true);
            d.btnOkClick();
        });
        EXPECT_EQ(ShowExportFBOption("保存", info, "导出EXCEL文件（*.xls）|*.xls"), 0);
        std::string name;
        info->GetFileName(name);
        EXPECT_EQ(name, (folder_ / c.expected).string());
        EXPECT_EQ(info->GetExportMode(), c.mode);
        ASSERT_FALSE(ui().calls().empty());
        EXPECT_EQ(ui().calls().back().op, "SaveFileDialog");
    }
}

TEST_F(ExportOptions, ACancelledSaveKeepsTheOptionsOpenAndCancelLeavesTheInformationAlone) {
    ComPtr<IExportInfo> info = support::NewFactoryObject<IExportInfo>();
    info->SetFileName("proposed");
    // Kept to show afterwards that info still points to the same object and was not replaced by a
    // new one.
    IExportInfo* given = info.get();
    const std::int32_t mode = info->GetExportMode();
    bool stayedOpen = false;
    ui().answerCancel();
    WhenModal<Tfrm_ExportFBInfo>([&](Tfrm_ExportFBInfo& d) {
        d.btnOkClick();
        // Read between the two clicks: the cancelled file dialog must leave the options open, and
        // only btnCancelClick closes them, giving -1.
        stayedOpen = d.isVisible();
        d.btnCancelClick();
    });
    EXPECT_EQ(ShowExportFBOption("保存", info, "导出EXCEL文件（*.xls）|*.xls"), -1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(info.get(), given);
    std::string name;
    info->GetFileName(name);
    EXPECT_EQ(name, "proposed");
    EXPECT_EQ(info->GetExportMode(), mode);
}

}  // namespace sched_common_cases
}  // namespace qwt::wagetax::views::test
