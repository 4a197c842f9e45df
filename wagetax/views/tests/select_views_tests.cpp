// The income-item and schedule choice views: their rows and fill states for a month, and the
// clearing of an item's data from the operation column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "platform/win/winmsg.h"
#include "viewfw/grid/vsttree.h"
#include "wagetax/views/selectviews.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace selectviewtests {

// Stands where the main view is: the choice views post their refresh to their panel's parent.
class MainStandIn : public QWidget {
public:
    // The panel is a child of this window, so a message posted to the panel's parent arrives here.
    // The window gets a size and is shown because the tests click at positions taken from the
    // grid's cells.
    MainStandIn() {
        resize(1000, 700);
        panel = new QWidget(this);
        panel->setGeometry(0, 0, 1000, 700);
        show();
    }
    QWidget* panel;
    int refreshes = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == win::WinMessageEvent::kType &&
            static_cast<win::WinMessageEvent*>(e)->message == win::msg::Msg35225) {
            ++refreshes;
            // The message is used up here and goes no further.
            return true;
        }
        return QWidget::event(e);
    }
};

class SelectViewsTest : public ViewsTest {
protected:
    void TearDown() override {
        // The window and its panel go before the base tears down what the views were working with.
        main_.reset();
        ViewsTest::TearDown();
    }
    Tfrm_SelectSDXM* openItems() {
        main_ = std::make_unique<MainStandIn>();
        const win::WinHandle h = ShowSelectSDXMView(3, main_->panel);
        // Lets pending events run, so the view is ready when its cells are read.
        QApplication::processEvents();
        return qobject_cast<Tfrm_SelectSDXM*>(win::WidgetOfHandle(h));
    }
    static QString cell(TChoiceView* v, int row, int column) {
        return v->VSTMain->NodeText(v->VSTMain->Model()->TopNode(row), column);
    }
    std::unique_ptr<MainStandIn> main_;
};

// Two wages of 8000 and 1234.5 make 2 persons and 9234.50 in the first row. The other thirteen
// rows have no data and show zeros, and their operation column offers filling in but no clearing.
TEST_F(SelectViewsTest, ItemRowsShowPersonsIncomeAndFillState) {
    AddWage(NewNsrid(), "赵一", NewIdNumber(), "8000");
    AddWage(NewNsrid(), "钱二", NewIdNumber(), "1234.5");
    auto* v = openItems();
    ASSERT_TRUE(v);
    EXPECT_EQ(LivingSelectSDXMView(), v);
    EXPECT_EQ(v->ModuleCode, "frmZHSDSB");
    ASSERT_EQ(v->Items().size(), 14u);
    ASSERT_EQ(v->VSTMain->RootNodeCount(), 14);
    EXPECT_EQ(v->Items()[0].FuncCode, "06-02-01-00");
    EXPECT_EQ(cell(v, 0, 1), QStringLiteral("2"));
    EXPECT_EQ(cell(v, 0, 2), QStringLiteral("9234.50"));
    EXPECT_EQ(cell(v, 0, 3), QStringLiteral("已填写"));
    EXPECT_EQ(cell(v, 0, 4), QStringLiteral("填写  清除数据"));
    for (int row = 1; row < 14; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(v, row, 1), QStringLiteral("0"));
        EXPECT_EQ(cell(v, row, 2), QStringLiteral("0.00"));
        EXPECT_EQ(cell(v, row, 3), QStringLiteral("未填写"));
        // Blanks stand in the place of the clearing words, so the text keeps its first word and
        // some width when there is nothing to clear.
        EXPECT_EQ(cell(v, row, 4), QStringLiteral("填写") + QString(15, ' '));
    }
    // Labour remuneration is two rows of one item with their own managers and names.
    EXPECT_EQ(v->Items()[7].ItemCode, v->Items()[8].ItemCode);
    EXPECT_NE(v->Items()[7].Name, v->Items()[8].Name);
    EXPECT_NE(v->Items()[7].Manager.get(), v->Items()[8].Manager.get());
    EXPECT_EQ(v->lbl_NY->text(), QStringLiteral("2019年01月"));

    // Opening again frees the first instance.
    const win::WinHandle again = ShowSelectSDXMView(3, main_->panel);
    EXPECT_NE(win::WidgetOfHandle(again), nullptr);
    EXPECT_EQ(LivingSelectSDXMView(), win::WidgetOfHandle(again));
}

// The same spot is clicked three times: answered no, nothing changes; answered yes, the wage is
// deleted and the main view is told once; with the row empty, the click does nothing.
TEST_F(SelectViewsTest, ClearingAnItemsDataAsksDeletesAndTellsTheMainView) {
    AddWage(NewNsrid(), "孙三", NewIdNumber(), "5000");
    auto* v = openItems();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Items()[0].Persons, 1);
    const QRect cellRect = v->VSTMain->CellRect(v->VSTMain->Model()->TopNode(0), 4);
    // The right word of "填写  清除数据" lies right of the cell's middle.
    QPoint clearPoint(cellRect.center().x() + 20, cellRect.center().y());
    // Makes sure the chosen point really hits the clearing word, so that a change of layout fails
    // here and not as a missing question later.
    ASSERT_EQ(v->GetClickCzText(0, clearPoint.x()), "清除数据");

    // The answer is set before the click, as the question is asked while the click is handled.
    ui().answer(false);  // "确定删除该所得项目数据吗？" - no
    QTest::mouseClick(v->VSTMain->viewport(), Qt::LeftButton, {}, clearPoint);
    EXPECT_EQ(ui().messages().back(), "确定删除该所得项目数据吗？");
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12").size(), 1u);
    EXPECT_EQ(main_->refreshes, 0);

    ui().answer(true);
    QTest::mouseClick(v->VSTMain->viewport(), Qt::LeftButton, {}, clearPoint);
    EXPECT_TRUE(rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12").empty());
    // The refresh is posted, so it is waited for; exactly one is expected.
    EXPECT_TRUE(WaitFor([&] { return main_->refreshes == 1; }));
    EXPECT_EQ(cell(v, 0, 3), QStringLiteral("未填写"));
    EXPECT_EQ(cell(v, 0, 1), QStringLiteral("0"));

    // A row without persons offers no clearing where the word would be.
    ui().clear();
    QTest::mouseClick(v->VSTMain->viewport(), Qt::LeftButton, {}, clearPoint);
    EXPECT_TRUE(ui().messages().empty());
}

// The click that would otherwise ask for confirmation meets the refusal as its last message; the
// wage stays and the main view is not told.
TEST_F(SelectViewsTest, ClearingIsRefusedInADeclaredMonth) {
    AddWage(NewNsrid(), "李四", NewIdNumber(), "5000");
    ComPtr<IYKYJDeclareManager> declare;
    categoryManager()->GetDeclareManager(declare);
    ComPtr<IQWT_DeclareInfo> info = MarkMonth(2);
    ASSERT_TRUE(info);
    // The record returned by MarkMonth() is saved before the view is opened, so the view meets a
    // declared month.
    ASSERT_EQ(declare->SaveDeclareInfo(info.get()), 0);
    auto* v = openItems();
    ASSERT_TRUE(v);
    const QRect cellRect = v->VSTMain->CellRect(v->VSTMain->Model()->TopNode(0), 4);
    QTest::mouseClick(v->VSTMain->viewport(), Qt::LeftButton, {},
                      QPoint(cellRect.center().x() + 20, cellRect.center().y()));
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "您本月[201901]数据已经申报，不能删除数据！");
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12").size(), 1u);
    EXPECT_EQ(main_->refreshes, 0);
    // Takes the mark back and saves it, so the month does not stay declared after the test.
    info->SetSBBZ(0);
    declare->SaveDeclareInfo(info.get());
}

// No payee is added, so the four schedules show zeros and need no filling in, where an empty
// income item would read as not filled in.
TEST_F(SelectViewsTest, ScheduleRowsOfAMonthWithoutSchedules) {
    main_ = std::make_unique<MainStandIn>();
    const win::WinHandle h = ShowSelectFuBView(3, main_->panel, "Code=06-03-00-00;MainTableStatus=1;");
    QApplication::processEvents();
    auto* v = qobject_cast<Tfrm_SelectFuB*>(win::WidgetOfHandle(h));
    ASSERT_TRUE(v);
    EXPECT_EQ(LivingSelectFuBView(), v);
    // Fatal, as the rows are read by index in the loop below.
    ASSERT_EQ(v->Items().size(), 4u);
    const char* codes[] = {"06-03-01-00", "06-03-02-00", "06-03-03-00", "19-01-00-00"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(v->Items()[row].Code, codes[row]);
        EXPECT_EQ(cell(v, row, 1), QStringLiteral("0"));
        EXPECT_EQ(cell(v, row, 2), QStringLiteral("0.00"));
        EXPECT_EQ(cell(v, row, 3), QStringLiteral("无需填写"));
        // Only the filling word is expected here, without the blanks that follow it in the
        // income-item view.
        EXPECT_EQ(cell(v, row, 4), QStringLiteral("填写"));
    }
}

}  // namespace selectviewtests
}  // namespace qwt::wagetax::views::test
