// The staff collection screen: opened by its function code, its payee list (the grid's model under
// QAbstractItemModelTester) and search, the editor's add and refusal, the refused deletion, the
// template download, the import of a filled template, and report and feedback reaching the
// list's states against the stand-in.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <filesystem>
#include <sys/stat.h>

#include "kernel/getters.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/win/winmsg.h"
#include "payees/core/tests/collected.h"
#include "platform/hostsvc/excel/workbook.h"
#include "payees/views/payeeaccess.h"
#include "payees/views/payeeedit.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/controls/dateedit.h"
#include "payees/views/payeeview.h"
#include "payees/views/viewentry.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::payees::views::test {
namespace {

using testsupport::ViewsTest;
using testsupport::WhenModal;
using testsupport::TestEnv;
using testsupport::TestNet;

// Drives the screen through its own buttons and reads results back from the grid and the recorded
// messages. rows(), column's users and cell() go through view_, so a test calls open() first.
class PayeeViewTest : public ViewsTest {
protected:
    // The view goes before the base fixture is torn down. Where no view was opened view_ is still
    // null, and deleting null does nothing.
    void TearDown() override {
        delete view_;
        ViewsTest::TearDown();
    }

    // Goes through the exported entry point rather than the constructor, so every test that opens
    // the screen also exercises the function code.
    TFrm_PayeeCollect* open() {
        view_ = openEmbedded<TFrm_PayeeCollect>(&InternalViewCenter, "02-01-00-00", "");
        return view_;
    }

    int rows() const { return view_->Grid()->MainTree()->RootNodeCount(); }
    // The position in kPayeeColumns serves directly as the grid's column number, so both must keep
    // the same order. An unknown field gives -1.
    int column(const char* field) const {
        for (int i = 0; i < kPayeeColumnCount; ++i)
            if (std::string(kPayeeColumns[i].field) == field) return i;
        return -1;
    }
    // The text the grid shows in a column of the row whose name is xm; "<none>" without that row.
    std::string cell(const std::string& xm, const char* field) const {
        auto* tree = view_->Grid()->MainTree();
        for (int i = 0; i < tree->RootNodeCount(); ++i) {
            auto* node = tree->Model()->TopNode(i);
            if (tree->NodeText(node, column("XM")).toStdString() == xm)
                return tree->NodeText(node, column(field)).toStdString();
        }
        return "<none>";
    }
    // Looks through all messages held so far, not just the last; a test that needs only the newest
    // clears them first.
    bool said(const std::string& part) const {
        for (const auto& m : ui().messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    TFrm_PayeeCollect* view_ = nullptr;
};

TEST_F(PayeeViewTest, OpensByItsFunctionCodeOnlyWithEveryControlNamedAndListsThePayees) {
    QWT_REQUIRE_VIEWSENV();
    // The near misses cover a trailing blank, a shortened code, another code, the menu's prefixed
    // form and no text; a prefix or trimmed comparison would let some of them through.
    for (const char* code : {"02-01-00-00 ", "02-01-00", "06-01-00-00", "300-02-01-00-00", ""})
        EXPECT_EQ(InternalViewCenter(1, code, ""), -1) << code;
    EXPECT_EQ(InternalViewCenter(1, nullptr, ""), -1);

    // Added before the screen opens, so both rows must be listed without any search being clicked.
    AddPayee(NewNsrid(), "张三丰", NewIdNumber());
    AddPayee(NewNsrid(), "李四", NewIdNumber());
    ASSERT_TRUE(open());
    // Opened again: the same screen comes forward.
    EXPECT_EQ(win::WidgetOfHandle(InternalViewCenter(1, "02-01-00-00", "")), view_);

    // findChild goes by the Qt object name, so each button needs that name set at run time as well
    // as its member name.
    const std::pair<const char*, const char*> named[] = {
        {"btnAdd", "添加"},         {"btnEdit", "修改"},   {"btnDelete", "删除"},       {"btnImport", "导入"},
        {"btnTemplate", "下载模板"}, {"btnReport", "报送"}, {"btnFeedback", "获取反馈"}, {"btnSearch", "查询"}};
    for (const auto& [name, text] : named) {
        auto* b = view_->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->text().toStdString(), text);
    }
    EXPECT_TRUE(view_->findChild<QLineEdit*>(QStringLiteral("edtSearch")));
    EXPECT_TRUE(view_->findChild<QWidget*>(QStringLiteral("gridPayees")));
    EXPECT_EQ(view_->lblTitle->text().toStdString(), "人员信息采集");

    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(cell("李四", "ZZLX"), "居民身份证");
    EXPECT_EQ(cell("李四", "SBZT"), "报送成功");
    EXPECT_EQ(cell("李四", "RZSGLX"), "雇员");
}

TEST_F(PayeeViewTest, ALatinNameOfTwentyLettersShowsWholeInTheNameColumn) {
    QWT_REQUIRE_VIEWSENV();
    const std::string name = "CHRISTOPHER ANDERSON";
    AddPayee(NewNsrid(), name, NewIdNumber());
    ASSERT_TRUE(open());
    ASSERT_EQ(cell(name, "XM"), name);
    auto* tree = view_->Grid()->MainTree();
    EXPECT_FALSE(tree->TextCutInColumn(column("XM"), QString::fromStdString(name)));
    // Nor in the font the cells are painted in.
    QFont painted(QStringLiteral("微软雅黑"));
    // A size in pixels does not vary with the screen's resolution. The column must hold the text
    // and 8 pixels more: a text 150 wide needs at least 158.
    painted.setPixelSize(14);
    EXPECT_LE(QFontMetrics(painted).horizontalAdvance(QString::fromStdString(name)) + 8,
              tree->columnWidth(column("XM")));
}

TEST_F(PayeeViewTest, TheListModelStaysSoundWhileSearchingByNameInitialsAndDocumentNumber) {
    QWT_REQUIRE_VIEWSENV();
    const std::string id = NewIdNumber();
    AddPayee(NewNsrid(), "张三丰", NewIdNumber());
    AddPayee(NewNsrid(), "李四", id);
    AddPayee(NewNsrid(), "王五", NewIdNumber());
    ASSERT_TRUE(open());
    // Fatal ends the run at the first broken model rule. The tester watches the one model it is
    // given, so it covers the searches below only while the grid keeps that model.
    QAbstractItemModelTester tester(view_->Grid()->MainTree()->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        const char* text;
        int rows;
    };
    // "zsf" are the pinyin initials of 张三丰. The empty text comes once after a hit and once after
    // no hit, and must bring all three rows back both times.
    const Case cases[] = {{"张", 1}, {"zsf", 1}, {"", 3}, {"不存在的人", 0}, {"", 3}};
    for (const auto& c : cases) {
        view_->edtSearch->setText(QString::fromUtf8(c.text));
        view_->btnSearch->click();
        EXPECT_EQ(rows(), c.rows) << c.text;
    }
    view_->edtSearch->setText(QString::fromStdString(id));
    view_->btnSearch->click();
    EXPECT_EQ(rows(), 1);
    // Shows that the single row found is 李四's, the owner of the number searched for.
    EXPECT_NE(cell("李四", "ZZHM"), "<none>");
    // A text past the search field tells why instead of finding nothing; the list and the text stay.
    const QString tooLong = QStringLiteral("张").repeated(61);
    // Cleared so that the comparison below can demand exactly one message. The 61 is a count of
    // characters: in UTF-8 the same text takes 183 bytes.
    ui().clear();
    view_->edtSearch->setText(tooLong);
    view_->btnSearch->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"【姓名/证件号码】：内容过长：最多60个字符，已填写61个。"});
    EXPECT_EQ(view_->edtSearch->text(), tooLong);
    // Still the one row of the number search; had the long text been searched for, the list would
    // be empty.
    EXPECT_EQ(rows(), 1);
}

TEST_F(PayeeViewTest, AddingThroughTheEditorShowsTheNewRowAndARefusalKeepsTheEditorOpen) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(open());
    ASSERT_EQ(rows(), 0);
    const std::string id = NewIdNumber();
    // Starts false, so the test also fails if the editor never opens and the steps below never
    // run.
    bool refusedStayedOpen = false;
    // Registered before the click on btnAdd, because that click opens the modal editor and these
    // steps run while it is up.
    WhenModal<TFrm_PayeeEdit>([&](TFrm_PayeeEdit& e) {
        e.edtXM->setText(QStringLiteral("陈七"));
        // The weighted sum of the first 17 digits is 126, which leaves 5 on division by 11 and
        // calls for the check digit 7, not 4.
        e.edtZZHM->setText(QStringLiteral("110101199001011234"));  // wrong check digit
        e.btnSave->click();
        refusedStayedOpen = e.isVisible() && !e.Saved();
        // Only the number is replaced. The name is not typed again, so finding 陈七 in the list
        // later shows that the refusal kept the other input.
        e.edtZZHM->setText(QString::fromStdString(id));
        e.edtLXDH->setText(QStringLiteral("13900139000"));
        // Every document type reads whole in its list: none is cut to "…".
        const QFontMetrics metrics(e.cbZZLX->font());
        for (int i = 0; i < e.cbZZLX->count(); ++i)
            EXPECT_GE(e.cbZZLX->width(), metrics.horizontalAdvance(e.cbZZLX->itemText(i))) << i;
        // The hiring date typed as a clerk types it: the field selected, digits only.
        QLineEdit* hired = e.dtRZSGRQ->EditControl();
        // With everything selected the typed digits replace the old content. Real key presses pass
        // through the field's input handling, which must turn 20200101 into 2020-01-01.
        hired->setFocus();
        hired->selectAll();
        QTest::keyClicks(hired, QStringLiteral("20200101"));
        e.btnSave->click();
    });
    view_->btnAdd->click();
    EXPECT_TRUE(refusedStayedOpen);
    EXPECT_TRUE(said("居民身份证号码不正确"));
    // One row, not two: the refused attempt stored nothing.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell("陈七", "SBZT"), "待报送");
    EXPECT_EQ(cell("陈七", "LXDH"), "13900139000");
    EXPECT_NE(cell("陈七", "CSNY"), "");  // taken from the identity card
    EXPECT_EQ(cell("陈七", "RZSGRQ"), "2020-01-01");
}

TEST_F(PayeeViewTest, ReportAndFeedbackBringTheStatesAndTheRefusalReasonIntoTheList) {
    QWT_REQUIRE_VIEWSENV();
    auto m = GetTaxNsrManager();
    // 李四's number has a valid check digit (sum 156, remainder 2, hence X), so saving accepts it
    // and the refusal can come only with the feedback.
    for (const auto& [xm, zzhm] : {std::pair<std::string, std::string>{"周八", NewIdNumber()},
                                   std::pair<std::string, std::string>{"李四", "11010119900307002X"}}) {
        auto p = payees::test::NewCollectedPayee(m.get(), xm, zzhm);
        ASSERT_EQ(m->SaveCollectedNsrItem(p.get()), 0);
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(cell("周八", "SBZT"), "待报送");
    view_->btnReport->click();
    EXPECT_TRUE(said("已报送2人"));
    EXPECT_EQ(cell("周八", "SBZT"), "报送中");
    view_->btnFeedback->click();
    EXPECT_TRUE(said("报送成功1人，报送失败1人"));
    EXPECT_EQ(cell("周八", "SBZT"), "报送成功");
    EXPECT_EQ(cell("李四", "SBZT"), "报送失败");
    EXPECT_NE(cell("李四", "FKXX").find("姓名与证件号码不一致"), std::string::npos);

    // A payee reported successfully is not deleted.
    auto* tree = view_->Grid()->MainTree();
    // Finds the row by name, so the test does not depend on the list's order, and focuses it as
    // the one to delete.
    for (int i = 0; i < tree->RootNodeCount(); ++i)
        if (tree->NodeText(tree->Model()->TopNode(i), column("XM")) == QStringLiteral("周八"))
            tree->SetFocusedNode(tree->Model()->TopNode(i), 0);
    // Answers yes to any confirmation, so that only the payee's reported state can stop the
    // deletion.
    ui().answer(true);
    view_->btnDelete->click();
    EXPECT_TRUE(said("已报送成功，不允许删除"));
    EXPECT_EQ(rows(), 2);
}

TEST_F(PayeeViewTest, TheTemplateIsSavedPrivatelyIntoTheChosenFolder) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(open());
    namespace fs = std::filesystem;
    const qwt::test::TempFolder tmp("payeetpl_");
    const auto& folder = tmp.path();
    ui().answerFile(folder.string());
    view_->btnTemplate->click();
    const fs::path file = folder / "人员信息采集导入模板.xlsx";
    ASSERT_TRUE(fs::exists(file)) << (ui().messages().empty() ? "" : ui().messages().back());
    // The mask drops the file type bits and leaves the permissions: 0600 lets the owner alone read
    // and write, and a usual 0644 would fail.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(said("模板下载成功"));
}

TEST_F(PayeeViewTest, AFilledTemplateImportsItsGoodRowsAndListsTheRefusedOnes) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(open());
    namespace fs = std::filesystem;
    // Fills the template the program ships, so the import meets the same layout a clerk's file
    // has.
    const std::string shipped =
        TestEnv::get().programFolder() + "AppModules/RAZERO/Misc/Template/人员信息采集导入模板.xlsx";
    auto wb = excel::Workbook::open(shipped, excel::Limits{});
    auto sheet = wb->sheet(0);
    const std::string good = NewIdNumber();
    // The two rows differ in name and number only, and "123" is no identity number. The local name
    // hides the rows() helper here.
    const std::vector<std::vector<std::string>> rows = {{"", "吴九", "居民身份证", good, "156"},
                                                        {"", "郑十", "居民身份证", "123", "156"}};
    // Sheet rows count from 0 and row 0 is left as it is, so r = 1 lands in index 2, the third row
    // on screen, which is why the refusal names 第3行.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            wb->setText(*sheet, static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
    const qwt::test::TempFolder tmp("payeeimp_");
    const auto file = tmp / "payeeimp.xlsx";
    wb->saveAs(file.string());

    ui().answerFile(file.string());
    view_->btnImport->click();
    EXPECT_TRUE(said("导入完成：成功1人，失败1人。")) << (ui().messages().empty() ? "" : ui().messages().back());
    EXPECT_TRUE(said("第3行：居民身份证号码不正确"));
    // The good row stays imported although the one after it was refused, and waits to be reported
    // like one added in the editor.
    EXPECT_EQ(cell("吴九", "SBZT"), "待报送");
    EXPECT_EQ(cell("郑十", "SBZT"), "<none>");
}

}  // namespace
}  // namespace qwt::payees::views::test
