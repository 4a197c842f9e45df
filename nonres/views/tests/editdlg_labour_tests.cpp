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
        // No rate before a sub-item is chosen.
        EXPECT_EQ(d.cbbEdtSL->currentText(), QString());
        Pick(d.edtXM, QStringLiteral("劳务甲"));
        EXPECT_EQ(d.edtZZHM->Text().isEmpty(), false);
        EXPECT_FALSE(d.edtEdtZZLX->text().isEmpty());
        // After the payee the sub-item is chosen anew; an employee of type "other" has two.
        EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
        EXPECT_EQ(Items(d.cbbEdtSDXM), (QStringList{QStringLiteral("－请选择－"), QStringLiteral("一般劳务报酬所得"),
                                                    QStringLiteral("其他非连续劳务报酬")}));
        EXPECT_EQ(d.cbbEdtSL->currentText(), QString());
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("一般劳务报酬所得")));
        EXPECT_FALSE(d.cbbEdtSL->currentText().isEmpty());
        Type(d.edtEdtSRE, "10000");
        EXPECT_EQ(d.edtEdtFY->text(), QStringLiteral("2000.00"));
        EXPECT_EQ(d.edtEdtYNSSDE->text(), QStringLiteral("8000.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("590.00"));
        EXPECT_EQ(d.edtEdtSJYNSE->text(), QStringLiteral("590.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        // Ready for the next payee: nothing typed, so closing asks nothing.
        EXPECT_TRUE(d.edtXM->Text().isEmpty());
        EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
        EXPECT_EQ(d.cbbEdtSL->currentText(), QString());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd, [&saves](bool update) { saves += update ? 100 : 1; }));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(Said("新增成功！"));
    EXPECT_EQ(Count("MessageDlg"), 0);
    const auto stored = rows("SELECT SDXM, SRE, SL, SSKCS, YNSE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("SDXM"), "0401");
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("YNSE")), 590.0);
    // The rate and quick deduction the tax was computed with are stored with it.
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SL")), 10.0);
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SSKCS")), 210.0);
}

TEST_F(NrLabourTest, SubItemsFollowThePayeesEmployment) {
    QWT_REQUIRE_VIEWSENV();
    // Insurance salesperson, broker, intern student: their own commission first, the intern all four.
    struct Case {
        const char* name;
        std::int32_t employment;
        QStringList items;
    } cases[] = {
        {"营销甲", 21, {"保险营销员佣金收入", "一般劳务报酬所得", "其他非连续劳务报酬"}},
        {"经纪乙", 22, {"证券经纪人佣金收入", "一般劳务报酬所得", "其他非连续劳务报酬"}},
        {"实习丙", 23, {"保险营销员佣金收入", "证券经纪人佣金收入", "一般劳务报酬所得", "其他非连续劳务报酬"}},
    };
    for (const auto& c : cases) ASSERT_TRUE(AddForeigner(c.name, c.employment));
    auto m = Manager<IQWT_FJM_TaxItemManagerLWBC>();
    WhenModal<TfrmEditLWBC>([&cases](TfrmEditLWBC& d) {
        CloseWhenDone closer{d};
        for (const auto& c : cases) {
            Pick(d.edtXM, QString::fromUtf8(c.name));
            EXPECT_EQ(Items(d.cbbEdtSDXM), QStringList{QStringLiteral("－请选择－")} + c.items) << c.name;
            EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－")) << c.name;
        }
        Dismiss(d);
    });
    ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd);
}

TEST_F(NrLabourTest, WithoutASubItemNothingRecalculatesAndNothingSaves) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("未选乙"));
    auto m = Manager<IQWT_FJM_TaxItemManagerLWBC>();
    ui().answer(2);  // "不保存" when closing
    WhenModal<TfrmEditLWBC>([this](TfrmEditLWBC& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("未选乙"));
        Type(d.edtEdtSRE, "5000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("0.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("请选择一个所得项目！"));
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd));
    EXPECT_EQ(rows("SELECT SDXM FROM QWT_FJM_LDSDB").size(), 0u);
}

// The income typed stays when the sub-item is chosen or changed, and the fee and tax follow it.
TEST_F(NrLabourTest, ChangingTheSubItemKeepsTheTypedIncome) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("劳务戊", 29));
    auto m = Manager<IQWT_FJM_TaxItemManagerLWBC>();
    ui().answer(2);  // "不保存" when closing
    WhenModal<TfrmEditLWBC>([](TfrmEditLWBC& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("劳务戊"));
        Type(d.edtEdtSRE, "10000");
        for (const char* item : {"一般劳务报酬所得", "其他非连续劳务报酬", "一般劳务报酬所得"}) {
            ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromUtf8(item)));
            EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("10000.00")) << item;
            EXPECT_EQ(d.edtEdtFY->text(), QStringLiteral("2000.00")) << item;
            EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("590.00")) << item;
        }
        // Typed again after the change, the fee (20 % for non-residents) and the tax follow it.
        Type(d.edtEdtSRE, "3000");
        EXPECT_EQ(d.edtEdtFY->text(), QStringLiteral("600.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("72.00"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd));
}

// The payee's stored record of the sub-item comes back in the dialog; saving it again updates it.
TEST_F(NrLabourTest, AStoredSubItemRecordLoadsAndSavesAsAnUpdate) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("佣金丁", 21));
    auto m = Manager<IQWT_FJM_TaxItemManagerLWBC>();
    auto enter = [m](const char* income) {
        WhenModal<TfrmEditLWBC>([income](TfrmEditLWBC& d) {
            CloseWhenDone closer{d};
            Pick(d.edtXM, QStringLiteral("佣金丁"));
            ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("保险营销员佣金收入")));
            if (std::string(income) == "7000") EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("3000.00"));
            Type(d.edtEdtSRE, income);
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            Dismiss(d);
        });
        return ExecuteFJMEditDialog("LWBC", m, nullptr, femAdd);
    };
    EXPECT_TRUE(enter("3000"));
    EXPECT_TRUE(enter("7000"));
    EXPECT_TRUE(Said("修改成功！"));
    const auto stored = rows("SELECT SDXM, SRE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SRE")), 7000.0);
}

// Closing with unsaved changes: cancel stays, don't save closes and stores nothing, save stores.
TEST_F(NrLabourTest, TheUnsavedQuestionOnClosing) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("稿酬戊", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerGCSD>();
    struct Case {
        int answer;
        bool saved;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        ui().answer(3);  // "取消" first: the dialog stays
        ui().answer(c.answer);
        WhenModal<TfrmEditGCSD>([](TfrmEditGCSD& d) {
            CloseWhenDone closer{d};
            Pick(d.edtXM, QStringLiteral("稿酬戊"));
            Type(d.edtEdtSRE, "10000");
            // Author's remuneration: a fifth off, then 70 % of it taxed.
            EXPECT_EQ(d.edtEdtFY->text(), QStringLiteral("2000.00"));
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(ExecuteFJMEditDialog("GCSD", m, nullptr, femAdd), c.saved) << c.answer;
        EXPECT_EQ(rows("SELECT SDXM FROM QWT_FJM_LDSDB").size(), c.saved ? 1u : 0u) << c.answer;
        EXPECT_EQ(ui().pendingAnswers(), 0u);
    }
}

// Author's remuneration and royalties store the rate of the monthly table their tax was computed with.
TEST_F(NrLabourTest, TheOtherRemunerationsStoreTheirComputedRate) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("稿酬庚", 10));
    auto enter = [](auto& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("稿酬庚"));
        Type(d.edtEdtSRE, "10000");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        Dismiss(d);
    };
    WhenModal<TfrmEditGCSD>(enter);
    EXPECT_TRUE(ExecuteFJMEditDialog("GCSD", Manager<IQWT_FJM_TaxItemManagerGCSD>(), nullptr, femAdd));
    WhenModal<TfrmEditTXQSYFSD>(enter);
    EXPECT_TRUE(ExecuteFJMEditDialog("TXQSYFSD", Manager<IQWT_FJM_TaxItemManagerTXQSYFSD>(), nullptr, femAdd));
    const auto stored = rows("SELECT SDXM, SL, YNSE FROM QWT_FJM_LDSDB ORDER BY SDXM");
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& r : stored) {
        EXPECT_DOUBLE_EQ(std::stod(r.at("SL")), 10.0) << r.at("SDXM");
        EXPECT_GT(std::stod(r.at("YNSE")), 0.0) << r.at("SDXM");
    }
}

TEST_F(NrLabourTest, RoyaltyTreatyRateRecalculatesTheTax) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("特许己", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerTXQSYFSD>();
    WhenModal<TfrmEditTXQSYFSD>([](TfrmEditTXQSYFSD& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("特许己"));
        Type(d.edtEdtSRE, "10000");
        const QString before = d.edtEdtYNSE->text();
        EXPECT_NE(before, QStringLiteral("0.00"));
        EXPECT_EQ(d.cbbXDSL->itemText(0), QStringLiteral("不享受"));
        EXPECT_FALSE(d.edtEdtXDJM->isEnabled());
        // A treaty rate that leaves less tax than the rate gives a treaty relief.
        ASSERT_TRUE(Choose(d.cbbXDSL, QStringLiteral("5.00")));
        EXPECT_NE(d.edtEdtXDJM->text(), QStringLiteral("0.00"));
        EXPECT_EQ(d.edtEdtYingKJSE->text().toDouble(), d.edtEdtYNSE->text().toDouble() - d.edtEdtXDJM->text().toDouble());
        Dismiss(d);
    });
    ExecuteFJMEditDialog("TXQSYFSD", m, nullptr, femAdd);
}

}  // namespace
}  // namespace qwt::nonres::views::test
