// The import mapping dialog driven as the agent drives it: the automatic match shown, a column
// chosen, "下一步" refused while a required column has none, the mapping remembered and offered
// again for the same header, "重新设置", the template that needs no dialog, and the failures.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "kernel/rtl/text.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/exceldataencode.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/tests/dialogs/mapping_support.h"
#include "viewfw/tests/testapp.h"

#ifdef QWT_VIEWFW_SCRIPTED_UI
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"
#include "viewfw/tests/scripted_ui.h"

namespace g2dialog {

using namespace qwt;
using namespace qwt::viewfw;
using namespace g2test;

constexpr const char* kAuto =
    "系统检测到您导入的文件非系统导入模板，请先设置excel数据列与标准模板数据列之间的导入匹配关系";

host::TScriptedUIService& ui() { return test::ScriptedUI(); }

// Acts on the modal dialog of type T once it runs its loop.
template <class T>
void whenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start(5);
}

class MappingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        test::WidgetTestApp();
        ui().clear();
        dir = scratch.folder();
        file = dir + "wages.xlsx";
        templateFile = dir + "template.xlsx";
        writeSheet(templateFile, {{"*姓名", "*证件号码", "收入额"}});
        writeSheet(file, {{"员工姓名", "身份证号", "本期收入", "部门"}, {"张三", "1101", "100", "财务"}});
    }

    TImportRoleServices services(const std::string& matchFile = "match.xml") {
        auto d = dict;
        return {NewExcelService(), NewExcelService(),
                TImportRuleStore(
                    [this](const std::string& s, const std::string& n) {
                        auto it = settings.find({s, n});
                        return it == settings.end() ? std::string() : it->second;
                    },
                                 [this](const std::string& s, const std::string& n, const std::string& v) {
                                     settings[{s, n}] = v;
                                 }),
                [d] { return NewExcelDataEncode(NewExcelService(), d, "7"); }, dir + matchFile};
    }

    std::unique_ptr<TfrmImportExcelRole> open(TExcelColumnMapping& list, const std::string& matchFile = "match.xml") {
        auto dlg = std::make_unique<TfrmImportExcelRole>(services(matchFile));
        std::string error;
        EXPECT_TRUE(dlg->InitConfigForm(file, "GZXJ", cols.get(), list, error, nullptr, templateFile)) << error;
        return dlg;
    }

    // Clicks the "Excel数据列" cell of a row: the search box opens on it.
    kit::TIntelligentSearch* editRow(TfrmImportExcelRole& dlg, int row) {
        QTableView* view = dlg.VSTDataView;
        const QRect cell = view->visualRect(dlg.Model()->index(row, TImportRoleModel::colExcel));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        auto* link = dlg.VSTDataView->EditLink();
        return link ? qobject_cast<kit::TIntelligentSearch*>(link->Editor()) : nullptr;
    }

    // Picks an entry of the open box's list, as a click in its pop-up does.
    static void choose(kit::TIntelligentSearch* box, const QString& text) {
        box->DropDown();
        box->Popup()->SelectFromOutside(0, text);
        QApplication::processEvents();
    }

    qwt::test::TempFolder scratch{"qwt_g2_"};
    std::string dir, file, templateFile;
    ComPtr<FakeMatchDict> dict = wageDict();
    ComPtr<IColumnInfos> cols =
        columns({{"XM", "姓名", true}, {"ZZHM", "证件号码", true}, {"SRE", "收入额", false}});
    std::map<std::pair<std::string, std::string>, std::string> settings;
};

TEST_F(MappingDialog, ChooseColumnsRefuseMissingRequiredThenRemember) {
    TExcelColumnMapping list;
    auto dlg = open(list);
    QAbstractItemModelTester tester(dlg->Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_FALSE(dlg->IsTemplate());
    EXPECT_EQ(dlg->lblCaption->text().toStdString(), kAuto);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ExcelCaption, "员工姓名");
    EXPECT_EQ(list[1].ExcelCaption, "身份证号");
    EXPECT_EQ(list[2].ExcelCaption, "本期收入");
    EXPECT_EQ(dlg->Model()->index(0, 1).data().toString().toStdString(), "*姓名");
    EXPECT_EQ(dlg->Model()->index(2, 1).data().toString().toStdString(), "收入额");
    EXPECT_EQ(dlg->Model()->index(2, 3).data().toString().toStdString(), "100");

    dlg->show();
    EXPECT_FALSE(dlg->grab().isNull());  // the grid paints its rows and arrows
    // The required name column cleared by choosing "<空>" in its list.
    kit::TIntelligentSearch* box = editRow(*dlg, 0);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text().toStdString(), "员工姓名");
    choose(box, QStringLiteral("<空>"));
    EXPECT_EQ(list[0].ExcelCaption, "");
    EXPECT_EQ(list[0].ExcelIndex, -1);
    EXPECT_EQ(dlg->Model()->index(0, 2).data().toString().toStdString(), "<空>");
    // Also the income column: only required ones block.
    box = editRow(*dlg, 2);
    ASSERT_TRUE(box);
    choose(box, QStringLiteral("<空>"));

    QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->lblCaption->text().toStdString(), "如下系统必导项尚未关联Excel数据列，请先进行匹配");
    EXPECT_TRUE(dlg->lblMissing->isVisible());
    EXPECT_EQ(dlg->lblMissing->text().toStdString(), "【姓名】");
    EXPECT_TRUE(settings.empty());

    // The name column typed into the box and confirmed with Enter.
    box = editRow(*dlg, 0);
    ASSERT_TRUE(box);
    box->SetText(QStringLiteral("部门"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(list[0].ExcelCaption, "部门");
    EXPECT_EQ(list[0].ExcelIndex, 3);
    EXPECT_EQ(list[0].FirstValue, "财务");

    QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const std::string hash = HeaderHash({"员工姓名", "身份证号", "本期收入", "部门"});
    EXPECT_EQ((settings[{"GZXJ", "LastImportExcel"}]), hash);
    EXPECT_EQ((settings[{"DRXXGZ", hash}]), "XM,部门,姓名,1|ZZHM,身份证号,证件号码,1|SRE,,收入额,0");
}

TEST_F(MappingDialog, RememberedMappingOfferedForTheSameHeaderAndResetReplacesIt) {
    const std::string hash = HeaderHash({"员工姓名", "身份证号", "本期收入", "部门"});
    settings[{"GZXJ", "LastImportExcel"}] = hash;
    settings[{"DRXXGZ", hash}] = "XM,部门,姓名,1|ZZHM,身份证号,证件号码,1|SRE,工资,收入额,0";
    TExcelColumnMapping list;
    auto dlg = open(list);
    EXPECT_EQ(dlg->lblCaption->text().toStdString(), "系统已为您自动匹配，请确认");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ExcelCaption, "部门");
    EXPECT_EQ(list[0].ExcelIndex, 3);
    EXPECT_EQ(list[2].ExcelCaption, "工资");  // no such column any more: kept, without one
    EXPECT_EQ(list[2].ExcelIndex, -1);

    QTest::mouseClick(dlg->btnReSet, Qt::LeftButton);
    EXPECT_EQ(dlg->lblCaption->text().toStdString(), kAuto);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ExcelCaption, "员工姓名");
    EXPECT_EQ(list[2].ExcelCaption, "本期收入");
    EXPECT_EQ(dlg->Model()->rowCount(), 3);

    // Another header is not offered the mapping.
    writeSheet(file, {{"姓名", "身份证号", "本期收入"}, {"张三", "1101", "100"}});
    TExcelColumnMapping other;
    auto second = open(other);
    EXPECT_EQ(second->lblCaption->text().toStdString(), kAuto);
    EXPECT_EQ(other[0].ExcelCaption, "姓名");
}

TEST_F(MappingDialog, TemplateSheetMapsWithoutDialogOrRememberedMapping) {
    writeSheet(file, {{" 姓名 ", "证件号码*", "收入额"}, {"张三", "1101", "100"}});
    // A dialog that came up would be closed by the guard (which goes with the test).
    bool dialogShown = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialogShown = true;
            w->close();
        }
    });
    guard.start(0);
    TExcelColumnMapping list;
    std::string error;
    EXPECT_TRUE(GetExcelRoleText(services(), file, "GZXJ", cols.get(), list, error, nullptr, templateFile));
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].PropName, "ZZHM");
    EXPECT_EQ(list[1].ExcelCaption, "证件号码*");
    EXPECT_EQ(list[2].FirstValue, "100");
    EXPECT_TRUE(settings.empty());
}

TEST_F(MappingDialog, ModalRunGivesTheMappingOnNextAndNothingOnClose) {
    for (const bool next : {true, false}) {
        whenModal<TfrmImportExcelRole>([next](TfrmImportExcelRole* dlg) {
            if (next)
                QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
            else
                dlg->close();
        });
        TExcelColumnMapping list;
        std::string error;
        EXPECT_EQ(GetExcelRoleText(services(), file, "GZXJ", cols.get(), list, error, nullptr, templateFile), next);
        EXPECT_EQ(list.size(), 3u) << error;  // built either way
        settings.clear();
    }
}

TEST_F(MappingDialog, FailuresGiveTheReasonOrAWarning) {
    TExcelColumnMapping list;
    std::string error;
    writeSheet(file, {{"工号", "部门"}, {"1", "财务"}});
    EXPECT_FALSE(GetExcelRoleText(services(), file, "GZXJ", cols.get(), list, error, nullptr, templateFile));
    EXPECT_EQ(error, "所选文件缺少[姓名]列或无数据行，请确认导入文件是否采用了系统内置模板！");
    EXPECT_TRUE(ui().calls().empty());

    // The rows are there but the automatic match cannot run: a warning through the UI service.
    writeSheet(file, {{"姓名", "身份证号"}, {"张三", "1101"}});
    TfrmImportExcelRole dlg(services("missing.xml"));
    error.clear();
    auto& progress = ui().progress();
    EXPECT_FALSE(dlg.InitConfigForm(file, "GZXJ", cols.get(), list, error, &progress, templateFile));
    // The progress shown while the match ran is gone before the warning.
    std::string text, caption;
    progress.GetText(text);
    progress.GetCaption(caption);
    EXPECT_EQ(text, "正在处理文件，请稍等");
    EXPECT_EQ(caption, "进度");
    EXPECT_FALSE(progress.IsVisible());
    EXPECT_EQ(ui().ops(), (std::vector<std::string>{"ShowWarning"}));
    EXPECT_EQ(ui().messages(),
              (std::vector<std::string>{"所选文件中缺少 [证件号码]列或无数据行，请确认导入文件是否采用了系统内置模板！"}));

    // A title above the header past the bound of a cell: the sheet's header row passes, the match
    // refuses, and the warning says why.
    std::string title;
    for (int i = 0; i <= 4000; ++i) title += "字";
    writeSheet(file, {{title}, {"姓名", "身份证号"}, {"张三", "1101"}});
    ui().clear();
    TfrmImportExcelRole bounded(services());
    error.clear();
    EXPECT_FALSE(bounded.InitConfigForm(file, "GZXJ", cols.get(), list, error, nullptr, templateFile));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"所选文件第1行第1列的内容超过4000个字符，请检查文件内容！"}));
}

}  // namespace g2dialog
#endif
