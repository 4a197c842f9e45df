// The remuneration dialogs: labour remuneration per sub-item, author's remuneration, royalties.
#include <QApplication>

#include "kernel/intf/nonresincome.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/editdlg_labour.h"
#include "nonres/views/tests/editdlg_fixture.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::nonres::views::test {
namespace {

class NrLabourTest : public NrEditTest {};

TEST_F(NrLabourTest, PayeeItemAndIncomeGiveTheTaxAndSaveOnce) {
    QWT_REQUIRE_VIEWSENV();
    auto payee = AddForeigner("劳务甲", 29, "L001");
    ASSERT_TRUE(payee);
    auto m = Manager<IQWT_FJM_TaxItemManagerLWBC>();
    ASSERT_TRUE(m);
    int saves = 0;
    WhenModal<TfrmEditLWBC>([](TfrmEditLWBC& d) {
        CloseWhenDone closer{d};
        EXPECT_EQ(d.lblSysTitleText()->text(), QStringLiteral("劳务报酬所得 新增"));
        // Before a payee: every sub-item the manager takes, the continuous-labour item never.
        EXPECT_EQ(Items(d.cbbEdtSDXM), (QStringList{QStringLiteral("－请选择－"), QStringLiteral("保险营销员佣金收入"),
                                                    QStringLiteral("证券经纪人佣金收入"), QStringLiteral("一般劳务报酬所得"),
                                                    QStringLiteral("其他非连续劳务报酬")}));
        ASSERT_EQ(d.Candidates().size(), 1u);
        Pick(d.edtXM, QStringLiteral("劳务甲"));
        EXPECT_EQ(d.edtZZHM->Text().isEmpty(), false);
        EXPECT_FALSE(d.edtEdtZZLX->text().isEmpty());
        // After the payee the sub-item is chosen anew; an employee of type "other" has two.
        EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
        EXPECT_EQ(Items(d.cbbEdtSDXM), (QStringList{QStringLiteral("－请选择－"), QStringLiteral("一般劳务报酬所得"),
                                                    QStringLiteral("其他非连续劳务报酬")}));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("一般劳务报酬所得")));
        Type(d.edtEdtSRE, "10000");
        EXPECT_EQ(d.edtEdtFY->text(), QStringLiteral("2000.00"));
        EXPECT_EQ(d.edtEdtYNSSDE->text(), QStringLiteral("8000.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("590.00"));
        EXPECT_EQ(d.edtEdtSJYNSE->text(), QStringLiteral("590.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        // Ready for the next payee: nothing typed, so closing asks nothing.
        EXPECT_TRUE(d.edtXM->Text().isEmpty());
        EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd, [&saves](bool update) { saves += update ? 100 : 1; }));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(Said("新增成功！"));
    EXPECT_EQ(Count("MessageDlg"), 0);
    const auto stored = rows("SELECT SDXM, SRE, YNSE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("SDXM"), "0401");
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("YNSE")), 590.0);
}

}  // namespace
}  // namespace qwt::nonres::views::test
