// The classified-income editors through their widgets: the three modes, the payee search, the
// closing question, the income limit, the income item chosen after amounts were typed, the wholly
// exempt items, the reduced taxable ratio, the property-transfer certificate and the summary
// declaration.
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

#include "classinc/views/flsdedits.h"
#include "classinc/views/tests/flsdfixture.h"
#include "kernel/intf/dicts_match.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::classinc::views::test {
namespace flsdedittests {

// Each test here follows one pattern: register a payee where one is needed, open an editor through
// Run, drive its widgets inside the modal call, then check the stored rows or the scripted
// messages once the dialog has gone.
class FLSDEdit : public FLSDViewsTest {
protected:
    // Goes from the dictionary's reader to the item code and from there to the text the item combo
    // is chosen by, so the tests depend on neither codes nor captions.
    static std::string ItemName(SDXMReader reader) { return viewfw::ItemEditItemName(FLSDItemCode(reader)); }
    // Opens the editor of the kind and runs act on it; the result is what ExecuteFLSDEditor
    // returns. Editor must be the dialog class that belongs to the kind, for example
    // TfrmQTCCZLEdit for CCZL. A null record goes with iemAdd, a stored one with iemModify and
    // iemView.
    template <class Editor>
    bool Run(FLSDItemKind kind, const ComPtr<IQWT_FLSD_TaxItem>& record, std::int32_t mode,
             std::function<void(Editor&)> act) {
        // Registered before the editor is executed, because the code after that call runs only
        // when it has returned. The act is held by reference, which holds good as long as it runs
        // within this call.
        WhenModal<Editor>([&act](Editor& d) {
            // Declared before act is called, so it goes out of scope after it. A failing ASSERT
            // inside act returns from act alone, and the closer's end is still reached on that
            // path.
            CloseWhenDone closer{d};
            act(d);
        });
        return ExecuteFLSDEditor(kind, Manager(kind), record, mode, {}, nullptr);
    }
};

// The limit itself counts as over: 10000000000000 is refused, while anything smaller passes, down
// to the fourth decimal.
TEST(FLSDIncomeLimit, TenToTheThirteenthIsPastTheLimitAndItsLargestAmountBelowIsNot) {
    struct Case {
        const char* text;
        bool over;
    };
    // 9999999999999.9999 guards the comparison's precision: rounded to two decimals, or held in a
    // double, it would become 10000000000000 and be taken for over. The seventeen nines no longer
    // fit 64 bits once scaled by 10,000, yet must still count as over. An empty text is no amount
    // and passes.
    for (const Case& c : {Case{"10000000000000", true}, Case{"10000000000000.00", true},
                          Case{"9999999999999.9999", false}, Case{"9999999999999.99", false},
                          Case{"99999999999999999", true}, Case{"", false}, Case{"0.00", false}})
        EXPECT_EQ(FLSDIncomeOverLimit(c.text), c.over) << c.text;
}

TEST_F(FLSDEdit, TheIncomeLimitIsToldWhenTheKeyIsReleased) {
    AddResident("上限");
    Run<TfrmORSDEdit>(FLSDItemKind::ORSD, nullptr, viewfw::iemAdd, [this](TfrmORSDEdit& d) {
        Type(d.edtEdtSRE, "9999999999999.99");
        // Checked before the larger amount is typed, since the messages collect until cleared; the
        // partial text catches the warning whatever figure follows it.
        EXPECT_FALSE(Said("超过最大值"));
        Type(d.edtEdtSRE, "10000000000000");
        EXPECT_TRUE(SaidExactly("超过最大值:10000000000000"));
    });
}

// Amounts typed before the income item were read into the record only when the item was chosen,
// and that choice started a fresh record: the amounts are kept now.
TEST_F(FLSDEdit, AmountsTypedBeforeTheItemAreKeptWhenItIsChosen) {
    const std::string name = "先填金额";
    AddResident(name);
    // The null record makes this an addition, so the typed amount has no stored record behind it
    // when the item is chosen.
    Run<TfrmLGHEdit>(FLSDItemKind::LGH, nullptr, viewfw::iemAdd, [&](TfrmLGHEdit& d) {
        Pick(d.edtXM, QString::fromStdString(name));
        Type(d.edtEdtSRE, "5000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("0.00")) << "nothing is computed before the item";
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0707DM))));
        EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("5000.00"));
        // 5000.00 at 20 % gives 1000.00: choosing the item must both keep the income and start the
        // calculation that was held back until then.
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("1000.00"));
    });
}

TEST_F(FLSDEdit, WhollyExemptItemsTakeTheIncomeAsExemptIncome) {
    struct Case {
        FLSDItemKind kind;
        SDXMReader item;
        bool exempt;
    };
    // Each kind has one item that is not exempt (0707 and 1006) as the counter-case; without them
    // an editor that copied the income for every item would pass.
    const Case cases[] = {
        {FLSDItemKind::LGH, &ISDXMCodeDict::Get0704DM, true},   {FLSDItemKind::LGH, &ISDXMCodeDict::Get0705DM, true},
        {FLSDItemKind::LGH, &ISDXMCodeDict::Get0706DM, true},   {FLSDItemKind::LGH, &ISDXMCodeDict::Get0707DM, false},
        {FLSDItemKind::ORSD, &ISDXMCodeDict::Get1001DM, true},  {FLSDItemKind::ORSD, &ISDXMCodeDict::Get1002DM, true},
        {FLSDItemKind::ORSD, &ISDXMCodeDict::Get1003DM, true},  {FLSDItemKind::ORSD, &ISDXMCodeDict::Get1004DM, true},
        {FLSDItemKind::ORSD, &ISDXMCodeDict::Get1006DM, false},
    };
    // Numbers the payees 免税1, 免税2 and so on. The register is not emptied between the rounds of one
    // test, so a repeated name would leave the search with several matches.
    int n = 0;
    for (const Case& c : cases) {
        const std::string item = ItemName(c.item);
        SCOPED_TRACE(item);
        const std::string name = "免税" + std::to_string(++n);
        AddResident(name);
        // Takes the common base class, so the same steps serve both editors: a std::function over
        // the derived editor accepts a callable that takes its base.
        auto act = [&](TfrmFLSDEditBase& d) {
            Pick(d.edtXM, QString::fromStdString(name));
            Type(d.edtEdtSRE, "1000");
            // The item is chosen after the income, so the exempt amount has to be filled from an
            // income already typed; the second income below covers the opposite order.
            ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(item)));
            EXPECT_EQ(d.edtEdtMSSD->text(), c.exempt ? QStringLiteral("1000.00") : QStringLiteral("0.00"));
            // A new income keeps the exempt income equal to it.
            Type(d.edtEdtSRE, "1500");
            EXPECT_EQ(d.edtEdtMSSD->text(), c.exempt ? QStringLiteral("1500.00") : QStringLiteral("0.00"));
            // The tax is checked for exempt items alone, where income and exempt income cancel
            // out: 1500.00 less 1500.00 leaves nothing to tax.
            if (c.exempt) {
                EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("0.00"));
            }
        };
        // The editor class is a template argument and has to be known at compile time, so the kind
        // is turned into a type by this branch. A new kind in the table needs its own branch here.
        if (c.kind == FLSDItemKind::LGH)
            Run<TfrmLGHEdit>(c.kind, nullptr, viewfw::iemAdd, act);
        else
            Run<TfrmORSDEdit>(c.kind, nullptr, viewfw::iemAdd, act);
    }
}

// The ratio is open for listed dividends only, and once open it takes part in the recalculation.
TEST_F(FLSDEdit, TheReducedRatioOpensForListedDividendsAndRecalculates) {
    const std::string name = "股息";
    AddResident(name);
    Run<TfrmLGHEdit>(FLSDItemKind::LGH, nullptr, viewfw::iemAdd, [&](TfrmLGHEdit& d) {
        Pick(d.edtXM, QString::fromStdString(name));
        EXPECT_FALSE(d.cbbEdtJJBL->isEnabled());
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0701DM))));
        EXPECT_TRUE(d.cbbEdtJJBL->isEnabled());
        EXPECT_EQ(d.cbbEdtJJBL->currentText(), QStringLiteral("100"));
        Type(d.edtEdtSRE, "10000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("2000.00"));
        ASSERT_TRUE(Choose(d.cbbEdtJJBL, QStringLiteral("50")));
        // The ratio reduces the taxable amount, not the rate: 50 % of 10000 is 5000.00, and 20 %
        // of that is 1000.00.
        EXPECT_EQ(d.edtEdtYNSSDE->text(), QStringLiteral("5000.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("1000.00"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0703DM))));
        EXPECT_FALSE(d.cbbEdtJJBL->isEnabled());
        // Leaving the listed dividends must put the ratio back to 100. Were the 50 to stay in the
        // disabled combo, the tax would remain at 1000.00 with no way for the user to correct it.
        EXPECT_EQ(d.cbbEdtJJBL->currentText(), QStringLiteral("100"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("2000.00"));
    });
}

TEST_F(FLSDEdit, TheAuctionCertificateDecidesRatesAndDeductions) {
    const std::string name = "拍卖";
    AddResident(name);
    Run<TfrmCCZRSDEdit>(FLSDItemKind::CCZRSD, nullptr, viewfw::iemAdd, [&](TfrmCCZRSDEdit& d) {
        Pick(d.edtXM, QString::fromStdString(name));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0904DM))));
        EXPECT_TRUE(d.rbNO->isChecked());
        // The order matters: the first rate is the one in force without a further choice, as the
        // 300.00 on 10000 below shows.
        EXPECT_EQ(Items(d.cbbEdtSL), (QStringList{QStringLiteral("3.00"), QStringLiteral("2.00")}));
        EXPECT_FALSE(d.edtEdtCCYZ->isEnabled());
        Type(d.edtEdtSRE, "10000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("300.00"));
        // With the certificate: 20 % of the income less the cost, which is typed and recalculated.
        QTest::mouseClick(d.rbYES, Qt::LeftButton, {}, d.rbYES->rect().center());
        EXPECT_EQ(Items(d.cbbEdtSL), (QStringList{QStringLiteral("20.00")}));
        EXPECT_FALSE(d.cbbEdtSL->isEnabled());
        ASSERT_TRUE(d.edtEdtCCYZ->isEnabled());
        Type(d.edtEdtCCYZ, "5000");
        // The cost comes off before the rate applies: (10000 - 5000) at 20 % is 1000.00.
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("1000.00"));
        // Back without it: the cost goes, the 3 % rate comes back.
        QTest::mouseClick(d.rbNO, Qt::LeftButton, {}, d.rbNO->rect().center());
        EXPECT_EQ(d.edtEdtCCYZ->text(), QStringLiteral("0.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("300.00"));
        // Equity: the certificate counts as given, the investment offset opens.
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0905DM))));
        EXPECT_FALSE(d.rbNO->isVisible());
        EXPECT_TRUE(d.rbYES->isChecked());
        EXPECT_TRUE(d.edtEdtTZDK->isEnabled());
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0999DM))));
        EXPECT_FALSE(d.edtEdtTZDK->isEnabled());
    });
}

TEST_F(FLSDEdit, TheModesLockWhatTheyMust) {
    const std::string nsrid = AddResident("模式");
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get1006DM(code);
    // Stored first, so that the editor changes an existing row and the row count afterwards can
    // tell an update from an insertion.
    auto record = AddRecord(FLSDItemKind::ORSD, nsrid, code, "2000.00");
    ASSERT_TRUE(record);
    // Edit: payee and item fixed, amounts open, the change saves as an update.
    EXPECT_TRUE(Run<TfrmORSDEdit>(FLSDItemKind::ORSD, record, viewfw::iemModify, [this](TfrmORSDEdit& d) {
        EXPECT_FALSE(d.edtXM->isEnabled());
        EXPECT_FALSE(d.cbbEdtSDXM->isEnabled());
        EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("2000.00"));
        Type(d.edtEdtSRE, "3000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("600.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("修改成功！"));
    }));
    const auto stored = rows("SELECT SRE FROM QWT_FLSD_MXB");
    ASSERT_EQ(stored.size(), 1u) << "updated, not inserted";
    // Compared as a number, because the text the database returns for the amount need not carry a
    // fixed count of decimals.
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SRE")), 3000.0);
    // Browse: no save, nothing to type, closing asks nothing.
    ui().clear();
    // Run answers true after the saved change above and false here, so a caller can tell whether
    // anything was stored.
    EXPECT_FALSE(Run<TfrmORSDEdit>(FLSDItemKind::ORSD, record, viewfw::iemView, [](TfrmORSDEdit& d) {
        EXPECT_FALSE(d.btnSave->isVisible());
        EXPECT_FALSE(d.edtEdtSRE->isEnabled());
        EXPECT_TRUE(d.lblSysTitleText()->text().endsWith(QStringLiteral(" 浏览")));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(ui().messages().size(), 0u);
}

// A remark pasted past its 256 characters is kept whole and the save refuses it naming the field;
// at 256 it is stored as pasted.
TEST_F(FLSDEdit, ARemarkPastItsLengthIsRefusedOnSavingNotCut) {
    const std::string nsrid = AddResident("备注");
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get1006DM(code);
    auto record = AddRecord(FLSDItemKind::ORSD, nsrid, code, "2000.00");
    ASSERT_TRUE(record);
    const QString remark = QStringLiteral("备").repeated(256);
    Run<TfrmORSDEdit>(FLSDItemKind::ORSD, record, viewfw::iemModify, [&](TfrmORSDEdit& d) {
        d.edtEdtBZ->setFocus();
        // Pasting brings all 257 characters in at once, the way an over-long remark really
        // arrives; a length limit on the field itself would cut it silently.
        QApplication::clipboard()->setText(remark + QStringLiteral("注"));
        QTest::keyClick(d.edtEdtBZ, Qt::Key_V, Qt::ControlModifier);
        ui().clear();
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("【备注】：内容过长：最多256个字符，已填写257个。"))
            << testing::PrintToString(ui().messages());
        EXPECT_EQ(d.edtEdtBZ->text().size(), 257) << "kept whole for correction";
        EXPECT_EQ(d.focusWidget(), d.edtEdtBZ);
        // The cursor stands behind the pasted text, so one Backspace removes the added 注 and
        // leaves exactly the 256 characters that may be stored.
        QTest::keyClick(d.edtEdtBZ, Qt::Key_Backspace);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("修改成功！")) << testing::PrintToString(ui().messages());
    });
    const auto stored = rows("SELECT BZ FROM QWT_FLSD_MXB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("BZ"), remark.toStdString());
}

TEST_F(FLSDEdit, SavingAsksForAPayeeAndAnItemAndClosingAsksAboutChanges) {
    const std::string name = "问答";
    AddResident(name);
    Run<TfrmQTCCZLEdit>(FLSDItemKind::CCZL, nullptr, viewfw::iemAdd, [&](TfrmQTCCZLEdit& d) {
        // The checks run in order, payee before item: with both missing the payee is asked for,
        // and the item's message comes once a payee is picked.
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("纳税人信息不全，系统不能进行保存，请检查！"));
        Pick(d.edtXM, QString::fromStdString(name));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("请选择一个所得项目！"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get0801DM))));
        EXPECT_EQ(Items(d.cbbEdtSL), (QStringList{QStringLiteral("10.00"), QStringLiteral("20.00")}));
        Type(d.edtEdtSRE, "3000");
        EXPECT_EQ(d.edtEdtFYKCBZ->text(), QStringLiteral("800.00"));
        // "取消" keeps the editor open, "不保存" closes it with nothing stored.
        ui().answer(3);
        // The answer is queued before closing, since the question is asked within close() itself
        // and is answered from the script.
        d.close();
        EXPECT_TRUE(d.isVisible());
        ui().answer(2);
        d.close();
        EXPECT_FALSE(d.isVisible());
    });
    // Covers the two refused saves as well as the discarded change: none of them may leave a row.
    EXPECT_TRUE(rows("SELECT SRE FROM QWT_FLSD_MXB").empty());
}

TEST_F(FLSDEdit, ASummaryDeclarationNeedsNoPayee) {
    auto dict = viewfw::GetHZSBKTXXCodeDict();
    ASSERT_TRUE(dict);
    // Whether summary declaration is open comes from the dictionary, so the test reads it first
    // and expects the matching state instead of assuming one.
    const bool opened = dict->IsSummaryOpened("1000");
    Run<TfrmORSDEdit>(FLSDItemKind::ORSD, nullptr, viewfw::iemAdd, [&](TfrmORSDEdit& d) {
        EXPECT_EQ(d.rbSummary->isEnabled(), opened);
        EXPECT_EQ(d.lbl_sumHint->isVisibleTo(&d), !opened);
        // "明细申报" is painted whole, within its own button and clear of "汇总申报" beside it.
        const QFontMetrics fm(d.rbDetail->font());
        // Adds up what is painted from the left edge: the thumb, one pixel, the icon space and the
        // caption's width in the button's own font. The sum must stay inside the button.
        const int captionEnd = d.rbDetail->x() + d.rbDetail->ThumbWidth() + 1 + d.rbDetail->IconSpace() +
                               fm.horizontalAdvance(d.rbDetail->text());
        EXPECT_LE(captionEnd + 3, d.rbDetail->x() + d.rbDetail->width());
        EXPECT_LE(d.rbDetail->x() + d.rbDetail->width(), d.rbSummary->x());
        // Leaves the lambda only; the check after Run therefore repeats the condition.
        if (!opened) return;
        QTest::mouseClick(d.rbSummary, Qt::LeftButton, {}, d.rbSummary->rect().center());
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("汇总申报"));
        EXPECT_FALSE(d.edtXM->isEnabled());
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromStdString(ItemName(&ISDXMCodeDict::Get1006DM))));
        Type(d.edtEdtSRE, "100");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("新增成功！")) << testing::PrintToString(ui().messages());
    });
    // No payee was registered in this test, so the single row shows that the summary record was
    // stored without one.
    if (opened) EXPECT_EQ(rows("SELECT NSRID FROM QWT_FLSD_MXB").size(), 1u);
}

}  // namespace flsdedittests
}  // namespace qwt::classinc::views::test
