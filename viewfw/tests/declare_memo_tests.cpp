// The declaration page's result area: the export link stands in a strip of its own, so that no
// line the server sent is hidden under it, however wide the page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "viewfw/declarehead.h"
#include "viewfw/tests/testapp.h"

namespace declare_memo_cases {

TEST(DeclareMemo, TheExportLinkNeverCoversTheResultText) {
    qwt::test::WidgetTestApp();
    for (int width : {320, 1024, 1600}) {
        QWidget page;
        qwt::viewfw::TDeclareMemo memo = qwt::viewfw::BuildDeclareMemo(&page, nullptr);
        memo.mmoInfo->setPlainText(QString(200, QChar(0x7533)));  // one long line of 申
        memo.panel->resize(width, 160);
        page.resize(width, 160);
        page.show();
        memo.panel->layout()->activate();
        const QRect link = memo.pnlStreamInfo->geometry();
        const QRect text = memo.mmoInfo->geometry();
        EXPECT_TRUE(memo.pnlStreamInfo->isVisibleTo(&page)) << width;
        EXPECT_FALSE(link.intersects(text)) << "at " << width << " pixels the link lies over the text";
        EXPECT_LE(link.right(), memo.panel->width()) << width;
    }
}

// The standard layout is an .xlsx workbook: the name chosen with the dialog's suffix is the file
// written, not "….xls.xlsx".
TEST(DeclareFormExport, TheFileWrittenIsTheNameChosen) {
    using qwt::viewfw::DeclareFormPath;
    EXPECT_EQ(DeclareFormPath("/t/单位_综合所得申报_202601.xlsx", false), "/t/单位_综合所得申报_202601.xlsx");
    EXPECT_EQ(DeclareFormPath("/t/单位_202601.XLSX", false), "/t/单位_202601.XLSX");
    EXPECT_EQ(DeclareFormPath("/t/单位_202601", false), "/t/单位_202601.xlsx");
    EXPECT_EQ(DeclareFormPath("/t/单位_202601.xls", false), "/t/单位_202601.xls.xlsx");
    EXPECT_EQ(DeclareFormPath("/t/大厅_202601.zip", true), "/t/大厅_202601.zip");
    EXPECT_EQ(DeclareFormPath("/t/大厅_202601", true), "/t/大厅_202601.zip");
}

}  // namespace declare_memo_cases
