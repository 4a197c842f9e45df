// The notice centre's pages: the host entry's routing (the arrival answered without a page, the
// list page's handle, a notice's dialog), the list page over the message centre's notices fetched
// from the stand-in (cells, the type filter, open by double click and by "查看"), and the detail
// dialog over the main window with its "关闭".
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kernel/rtl/shellparams.h"
#include "notice/views/noticedetail.h"
#include "notice/views/noticelist.h"
#include "notice/views/viewentry.h"
#include "platform/win/winmsg.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::notice::views::test {
namespace {

using testsupport::ViewsTest;

constexpr const char* kRiskTitle = "个人所得税扣缴申报风险提示";
constexpr const char* kAskTitle = "扣缴申报线上询证";

// The shown detail dialogs.
std::vector<TFrm_NoticeDetail*> shownDetails() {
    std::vector<TFrm_NoticeDetail*> out;
    // A dialog with a parent is still a window of its own and so is listed here. The visibility
    // check leaves out those already closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrm_NoticeDetail*>(w); d && d->isVisible()) out.push_back(d);
    return out;
}

class NoticeViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        auto manager = viewfw::GetNoticeManager();
        ASSERT_TRUE(manager);
        // The list page loads what the manager keeps and does not fetch, so the notices have to be
        // there before a test opens it.
        manager->FetchNotices(0);  // the stand-in's two notices of the test company
        ASSERT_EQ(manager->GetMessageCount(), 2);
    }
    void TearDown() override {
        // shownDetails() returns a list of its own, so deleting the dialogs does not disturb the
        // loop.
        for (auto* d : shownDetails()) delete d;
        // Harmless when the page is already gone, as the QPointer is then null. Deleting the page
        // also clears the one ShowNoticeList remembers, so the next test opens its own.
        delete view_;
        ViewsTest::TearDown();
    }

    TFrm_NoticeList* open(const std::string& types) {
        // The types are joined by ";" and must be escaped to travel as one value, as in a request
        // from the home page.
        const std::string params = "xxlx=" + shell::EncodeParamValue(types) + ";HomePageCall=1;";
        view_ = openEmbedded<TFrm_NoticeList>(&InternalViewCenter, "12-01-02-00", params);
        return view_;
    }
    int rows() const { return view_->Grid()->MainTree()->RootNodeCount(); }
    // Reads the text the tree would draw, not the item behind it, so the column setup and the cell
    // callback are tested too.
    std::string cell(int row, int column) const {
        auto* tree = view_->Grid()->MainTree();
        return tree->NodeText(tree->Model()->TopNode(row), column).toStdString();
    }
    // visualRect answers in viewport coordinates, so the clicks below go to the viewport and not
    // to the tree itself.
    QRect cellRect(int row, int column) const {
        auto* tree = view_->Grid()->MainTree();
        return tree->visualRect(tree->model()->index(row, column));
    }

    QPointer<TFrm_NoticeList> view_;
};

TEST_F(NoticeViewTest, TheEntryAnswersTheArrivalWithoutAPageTheListWithItsViewAndOnlyItsCodes) {
    QWT_REQUIRE_VIEWSENV();
    // 0 means handled with no page to embed, while -1 below means the code is not served. A host
    // can tell the two apart only by this value.
    EXPECT_EQ(InternalViewCenter(1, "12-01-01-00", ""), 0);
    EXPECT_TRUE(shownDetails().empty());
    for (const char* code : {"12-01-03-00", "300-12-01-02-00", "02-01-00-00", ""})
        EXPECT_EQ(InternalViewCenter(1, code, ""), -1) << code;
    // A null code must be turned away like an unknown one, without being read as text.
    EXPECT_EQ(InternalViewCenter(1, nullptr, ""), -1);

    ASSERT_TRUE(open("ZYSS;FXTS;XSXZ;QYSDSHC;ZYSSFX;QYSDSXSXZ"));
    EXPECT_EQ(rows(), 2);
    // A second request reuses the open page with its own types.
    const std::string onlyRisks = "xxlx=FXTS;";
    // The same handle shows that the page was reused, and the drop from two rows to one that it
    // took the new types.
    EXPECT_EQ(InternalViewCenter(1, "12-01-02-00", onlyRisks.c_str()), win::HandleOf(view_.data()));
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(NoticeViewTest, TheListShowsTypeTitleAndTimeNewestFirstAndOpensARowByDoubleClick) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(open("ZYSS;FXTS;XSXZ;QYSDSHC;ZYSSFX;QYSDSXSXZ"));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), "线上询证");
    EXPECT_EQ(cell(0, 1), kAskTitle);
    EXPECT_EQ(cell(0, 2), "2026-01-06 14:00:00");
    EXPECT_EQ(cell(1, 0), "风险提示");
    EXPECT_EQ(cell(1, 1), kRiskTitle);
    EXPECT_EQ(view_->lblCount->text().toStdString(), "共2条消息");
    EXPECT_EQ(view_->Grid()->MainTree()->objectName(), "gridNotices");

    auto* tree = view_->Grid()->MainTree();
    // Row 1 is the older risk notice, so a dialog with its title proves that the clicked row
    // opened and not simply the first.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
    QTRY_COMPARE_WITH_TIMEOUT(shownDetails().size(), std::size_t(1), 30000);
    TFrm_NoticeDetail* detail = shownDetails().front();
    EXPECT_EQ(detail->lblTitle->text().toStdString(), kRiskTitle);
    EXPECT_EQ(detail->lblType->text().toStdString(), "风险提示");
    EXPECT_EQ(detail->lblTime->text().toStdString(), "2026-01-05 09:30:00");
    // The content is not a column of the list, so finding it here shows that it was read from the
    // item when the dialog opened.
    EXPECT_NE(detail->memContent->toPlainText().toStdString().find("漏报人员"), std::string::npos);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(NoticeViewTest, OpenWithoutAFocusedRowSaysSoAndAnEmptyListCannotOpen) {
    QWT_REQUIRE_VIEWSENV();
    // Neither notice has this type, so the page opens empty and stays usable.
    ASSERT_TRUE(open("QYSDSHC"));
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(view_->btnOpen->isEnabled());
    EXPECT_EQ(view_->lblCount->text().toStdString(), "共0条消息");
    // Called directly because the button is disabled and would swallow a click; the method must
    // cope with no row by itself.
    view_->OpenFocused();
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "请先选择要查看的消息。");
    EXPECT_TRUE(shownDetails().empty());

    // "查看" opens the focused row.
    view_->SetTypes({"XSXZ"});
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(view_->btnOpen->isEnabled());
    // A single click gives the row the focus that OpenFocused looks for; the button then opens
    // that row.
    QTest::mouseClick(view_->Grid()->MainTree()->viewport(), Qt::LeftButton, {}, cellRect(0, 1).center());
    QTest::mouseClick(view_->btnOpen, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownDetails().size(), std::size_t(1), 30000);
    EXPECT_EQ(shownDetails().front()->lblTitle->text().toStdString(), kAskTitle);
}

TEST_F(NoticeViewTest, TheDetailOfARequestStandsOverTheMainWindowAndCloses) {
    QWT_REQUIRE_VIEWSENV();
    // Becomes the dialog's parent, so if the test stops early, its destructor takes the dialog
    // with it.
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    // The title mixes markup with "=", to check both the escaping and the plain display. The
    // dialog has no use for id and Handle, which must do no harm.
    const std::string params = "bt=" + shell::EncodeParamValue("<b>标题</b>=1") + ";sj=2026-01-05 09:30:00;id=1001;" +
                               "xxlx=FXTS;xxnr=" + shell::EncodeParamValue("第一行\n第二行") + ";;Handle=3;";
    EXPECT_EQ(InternalViewCenter(1, "12-01-04-00", params.c_str()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shownDetails().size(), std::size_t(1), 30000);
    // A QPointer because the dialog deletes itself below; a plain pointer could not show that and
    // would be left dangling.
    QPointer<TFrm_NoticeDetail> detail = shownDetails().front();
    EXPECT_EQ(detail->parentWidget(), &main);
    EXPECT_TRUE(detail->isModal());
    EXPECT_EQ(detail->lblTitle->text().toStdString(), "<b>标题</b>=1");  // shown as it is, never as markup
    EXPECT_EQ(detail->lblTitle->textFormat(), Qt::PlainText);
    EXPECT_EQ(detail->memContent->toPlainText().toStdString(), "第一行\n第二行");
    EXPECT_EQ(detail->btnClose->text().toStdString(), "关闭");

    QSignalSpy finished(detail.data(), &QDialog::finished);
    QTest::mouseClick(detail->btnClose, Qt::LeftButton);
    // Two waits, as closing emits finished at once while the deletion is left to the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(detail.isNull(), 30000);  // it frees itself
}

}  // namespace
}  // namespace qwt::notice::views::test
