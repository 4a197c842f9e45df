// The per-person record editor: sections and bindings by item, recalculation while typing, the
// saves of the add and modify modes, the unsaved-change question, stepping, the view mode and the
// item rules the agent meets while typing.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/ykyjitems.h"
#include "testing/support/checks.h"
#include "wagetax/views/tests/redit_fixture.h"

namespace qwt::wagetax::views::test {
namespace redittests {

using qwt::testsupport::money;
using Cat = IQWT_YKYJ_CategoryManager;

// One row of the layout table: what to open, and which controls must then show, stay hidden or be
// bound. Controls are given by object name, so renaming one in the editor breaks its row at run
// time, not at compile time.
struct LayoutCase {
    const char* item;
    // Fetches the manager only when the loop reaches the row, from the running fixture. This also
    // lets rows hold getters of different manager interfaces in one field type.
    std::function<ComPtr<IQWT_YKYJ_TaxItemManager>(ReditTest&)> manager;
    const char* funcCode;
    TReportItemKind kind;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    // A property may be a path into a part of the record, as "BQQTKC.JCFY", which the wages row
    // expects on cbxJCFY.
    std::vector<std::pair<const char*, const char*>> bindings;  // property, control
};

class ReditLayoutTest : public ReditTest {
public:
    // Turns a category getter for any manager type M into the common function type of LayoutCase,
    // so that the rows can be written as By(&Cat::GetQNJManager) and the like.
    template <class M>
    static std::function<ComPtr<IQWT_YKYJ_TaxItemManager>(ReditTest&)> By(void (Cat::*getter)(ComPtr<M>&)) {
        // The getter is captured by value, since the returned function outlives this call. The
        // downcast holds only if the function is run on a ReditLayoutTest, as the table test does
        // with *this.
        return [getter](ReditTest& t) { return static_cast<ReditLayoutTest&>(t).manager(getter); };
    }
};

// Opens the editor for ten income items in add mode without a record, so the sections and bindings
// can come only from the manager and the function code.
TEST_F(ReditLayoutTest, SectionsAndBindingsFollowTheItem) {
    QWT_REQUIRE_VIEWSENV();
    // The same property lands on different controls by item: SRE is on edtSRE_GZXJ for wages,
    // edtSRE for general labour, edtNJLQ_SRE for the annuity and edtSRE_GQJL for equity. A change
    // to a shared panel therefore has to be checked against several rows. The two labour rows also
    // differ by function code: edtZYCB and cbxJCFY1 show for the continuous one and are hidden for
    // the general one.
    const std::vector<LayoutCase> cases = {
        {"wages", By(&Cat::GetGZXJManager), "", TReportItemKind::Wage,
         {"pnlQT_GZXJ", "pnlSRMS_GZXJ", "pnlZXKC", "pnlZXFJKC", "cbxSYGS_GZXJ"},
         {"pnlSDXM", "pnlSRMS", "pnlQT_LWBC", "pnlQT_GSSD_TXQSYF"},
         {{"SRE", "edtSRE_GZXJ"}, {"BQQTKC.JCFY", "cbxJCFY"}, {"LJZXFJKC.SYLRZC", "edtSYLRZCLJ"}, {"SYGS", "cbxSYGS_GZXJ"}}},
        {"general labour", By(&Cat::GetLWBCManager), "06-02-02-00", TReportItemKind::LaborGeneral,
         {"pnlSDXM", "pnlSRMS", "pnlQT_LWBC", "edtYXKCDSF", "edtFY"},
         {"edtZYCB", "cbxJCFY1", "pnlQT_GZXJ", "lblHint", "edtZYKCDJZE2"},
         {{"SRE", "edtSRE"}, {"FY", "edtFY"}, {"BQQTKC.YXKCDSF", "edtYXKCDSF"}, {"BZ", "edtBZ3"}}},
        {"continuous labour", By(&Cat::GetAccumulateLWBCManager), "06-02-06-00", TReportItemKind::LaborAccumulate,
         {"pnlSDXM", "pnlQT_LWBC", "edtZYCB", "cbxJCFY1"},
         {"pnlQT_GZXJ", "lblHint"},
         {{"BQQTKC.ZYCB", "edtZYCB"}, {"JCFY", "cbxJCFY1"}}},
        {"author", By(&Cat::GetGCSDManager), "", TReportItemKind::Author,
         {"pnlSRMS", "pnlQT_GSSD_TXQSYF", "edtFY"},
         {"pnlSDXM", "edtZYKCDJZE3", "pnlQT_GZXJ"},
         {{"BQQTKC.QT", "edtQT1"}, {"FY", "edtFY"}, {"ZYKCDJZE", "edtZYKCDJZE3"}}},
        {"annual bonus", By(&Cat::GetQNJManager), "", TReportItemKind::AnnualBonus,
         {"pnlSRMS", "pnlQT_GZXJ", "pnlQTKC", "edtQT"},
         {"pnlSDXM", "pnlSRMS_GZXJ", "pnlZXKC", "pnlZXFJKC", "edtNJ", "edtSYJKBX", "cbxJCFY", "edtFY"},
         {{"SRE", "edtSRE"}, {"YGZXJSDYJCFYECE", "edtYGZXJYJCFYBZCE"}}},
        {"annuity", By(&Cat::GetNJLQManager), "", TReportItemKind::Annuity,
         {"pnlQT_NJLQ", "cbxSFYCXLQ"},
         {"pnlSRMS", "pnlQT_GZXJ", "pnlSDXM"},
         {{"SRE", "edtNJLQ_SRE"}, {"SFYCXLQ", "cbxSFYCXLQ"}, {"LQYY", "cbb_LQYY"}}},
        {"early retirement", By(&Cat::GetTQTXManager), "", TReportItemKind::EarlyRetire,
         {"pnlSRMS", "pnlTQTX", "pnlTQTX_KC"},
         {"pnlSDXM", "edtFY", "pnlQT_GZXJ"},
         {{"YEARNUM", "edtTQTX_YearNum"}, {"JCFY", "edtTQTX_JCFY"}}},
        {"equity", By(&Cat::GetGQJLManager), "", TReportItemKind::Equity,
         {"pnlGQJL", "cbxSYGS_GQJL"},
         {"pnlSRMS", "pnlSDXM"},
         {{"SRE", "edtSRE_GQJL"}, {"LJSRE", "edtLJSRE_GQJL"}}},
        {"internal retirement", By(&Cat::GetNTBCManager), "", TReportItemKind::InternalRetire,
         {"pnlNTBC"},
         {"pnlSRMS", "pnlSDXM"},
         {{"FTYFS", "edtNTBC_FTYFS"}, {"BQQTKC.JCFY", "edtNTBC_JCFY"}}},
        {"termination", By(&Cat::GetJCLDHTYCXBCManager), "", TReportItemKind::Termination,
         {"pnlSRMS", "pnlQT_GSSD_TXQSYF"},
         {"pnlZXKC", "edtFY", "pnlSDXM"},
         {{"BQQTKC.QT", "edtQT1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto d = Open(c.manager(*this), nullptr, remAdd, c.funcCode);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Kind(), c.kind);
        for (const char* name : c.shown) {
            // The assertion on the pointer tells a control that no longer exists from one that is
            // merely hidden.
            auto* w = Ctl<QWidget>(*d, name);
            ASSERT_TRUE(w) << name;
            // isVisibleTo asks whether the control would show once the dialog does, so the check
            // also works on a dialog that is not on screen, where isVisible would be false
            // throughout.
            EXPECT_TRUE(w->isVisibleTo(d.get())) << name << " should show";
        }
        for (const char* name : c.hidden) {
            auto* w = Ctl<QWidget>(*d, name);
            ASSERT_TRUE(w) << name;
            // A control also counts as hidden when a panel between it and the dialog is hidden, so
            // its own flag need not be off.
            EXPECT_FALSE(w->isVisibleTo(d.get())) << name << " should be hidden";
        }
        // Binding does not depend on display: the author row lists edtZYKCDJZE3 as hidden and
        // still expects ZYKCDJZE to be bound to it.
        for (const auto& [prop, control] : c.bindings) {
            QWidget* bound = d->BoundControl(prop);
            ASSERT_TRUE(bound) << prop;
            EXPECT_EQ(bound->objectName().toStdString(), control) << prop;
        }
    }
}

// Checks what the combos offer at opening: the two labour function codes give different item
// lists, and the standard deduction is a single fixed amount.
TEST_F(ReditLayoutTest, CombosOfTheLabourItemsAndTheWages) {
    QWT_REQUIRE_VIEWSENV();
    auto general = Open(manager(&Cat::GetLWBCManager), nullptr, remAdd, "06-02-02-00");
    ASSERT_TRUE(general);
    QStringList names;
    for (int i = 0; i < general->cbxSDXM->count(); ++i) names << general->cbxSDXM->itemText(i);
    // The order counts too: the placeholder comes first, then the items.
    EXPECT_EQ(names, (QStringList{QStringLiteral("－请选择－"), QStringLiteral("一般劳务报酬所得"),
                                  QStringLiteral("其他非连续劳务报酬")}));
    EXPECT_TRUE(general->cbxSDXM->isEnabled());
    // The function code preselects an item although the combo stays open to change, so the agent
    // does not start on the placeholder.
    EXPECT_EQ(general->CurrentCode(), "0401");

    // Before July 2020 the continuous items have no intern item.
    auto continuous = Open(manager(&Cat::GetAccumulateLWBCManager), nullptr, remAdd, "06-02-06-00");
    ASSERT_TRUE(continuous);
    // The empty code stands for the placeholder entry, so the codes run parallel to the combo's
    // entries.
    EXPECT_EQ(continuous->SDXMCodes(), (std::vector<std::string>{"", "0402", "0403"}));
    auto* standard1 = Ctl<kit::TQWTComboBox>(*continuous, "cbxJCFY1");
    EXPECT_EQ(standard1->currentText(), QStringLiteral("5000.00"));
    EXPECT_FALSE(standard1->isEnabled());

    auto wage = Open(wages(), nullptr, remAdd);
    ASSERT_TRUE(wage);
    auto* standard = Ctl<kit::TQWTComboBox>(*wage, "cbxJCFY");
    EXPECT_EQ(standard->count(), 1);
    EXPECT_EQ(standard->itemText(0), QStringLiteral("5000.00"));
    EXPECT_FALSE(standard->isEnabled());
    // Three characters, because the blank before the mode word is part of the expected ending.
    EXPECT_EQ(wage->lblSysTitle->text().right(3), QStringLiteral(" 新增"));
    EXPECT_FALSE(wage->btnBtnNext->isVisibleTo(wage.get()));
}

// ---- typing, saving, closing --------------------------------------------------------------------

class ReditEditTest : public ReditTest {};

// Covers typing and leaving without a save: totals move with the keys, yet neither the table nor
// the return value shows a change.
TEST_F(ReditEditTest, TypingRecomputesAtOnceAndDontSaveLeavesTheRecord) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = AddWage(NewNsrid(), "钱一", NewIdNumber(), "8000");
    auto m = wages();
    auto record = Loaded(m.get(), nsrid);
    ASSERT_TRUE(record);
    // The answer is queued and the dialog steps are registered before the editor opens, because
    // ShowYKYJReportEdit does not return until the dialog has closed.
    ui().answer(2);  // "不保存" when closing
    WhenModal<TFrm_YJYKReportEdit>([](TFrm_YJYKReportEdit& d) {
        // Declared first, so that it is destroyed last, even when a failed ASSERT leaves the
        // lambda early.
        CloseWhenDone closer{d};
        Activate(d);
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("钱一"));
        auto* pension = Ctl<kit::TQWTEdit>(d, "edtJBYLAOBXF");
        auto* medical = Ctl<kit::TQWTEdit>(d, "edtJBYLBXF");
        Type(pension, "300");
        Type(medical, "50");
        // The subtotal follows each key while the edit being typed keeps its own text.
        EXPECT_EQ(Ctl<kit::TQWTEdit>(d, "edtBQZXKCHJ")->text(), QStringLiteral("350.00"));
        EXPECT_EQ(medical->text(), QStringLiteral("50"));
        EXPECT_TRUE(medical->hasFocus());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    // The result is -1 when the editor closes with nothing saved, and 0 once a save has succeeded,
    // as the next test shows.
    EXPECT_EQ(ShowYKYJReportEdit(m, record, remModify, "", {}, {}), -1);
    ASSERT_EQ(Count("MessageDlg"), 1);
    // The order of the buttons explains the numbers queued in these tests: 1 saves, 2 discards, 3
    // cancels the closing.
    EXPECT_EQ(ui().calls().back().args, (std::vector<std::string>{"提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消"}));
    // The subtotal of 350 existed only in the editor, so no row of this payee may carry a subtotal
    // other than zero.
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "' AND BQZXKCHJ <> 0").size(), 0u);
}

// Follows one changed amount to the four places that must agree after a save: the message, the
// change callback, the caller's record and the table.
TEST_F(ReditEditTest, ModifySavesInPlaceAndAsksNothingAfterwards) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = AddWage(NewNsrid(), "孙二", NewIdNumber(), "8000");
    auto m = wages();
    auto record = Loaded(m.get(), nsrid);
    ASSERT_TRUE(record);
    std::vector<std::int32_t> changes;
    WhenModal<TFrm_YJYKReportEdit>([](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        Type(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ"), "9500");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());  // a save leaves the editor open
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // Returns 0 although the dialog is left by the cancel button, because the save before it
    // succeeded. The save also resets the unsaved state, hence no question on the way out.
    EXPECT_EQ(ShowYKYJReportEdit(m, record, remModify, "", [&](std::int32_t f) { changes.push_back(f); }, {}), 0);
    EXPECT_TRUE(Said("修改成功！"));
    EXPECT_EQ(Count("MessageDlg"), 0);
    // The callback gets 1 for an update and 0 for an insert, and it runs once per successful save.
    EXPECT_EQ(changes, std::vector<std::int32_t>{1});
    EXPECT_EQ(record->GetSRE(), money("9500"));  // the grid's record follows
    const auto stored = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    // Compared as amounts, so the way the database writes the number does not matter.
    EXPECT_EQ(Currency::parse(stored[0].at("SRE")), money("9500"));
}

// Unlike a modify, a saved add clears the form for the next payee. The test checks both the
// cleared form and the stored row.
TEST_F(ReditEditTest, AddInsertsForTheChosenPayeeAndStartsAnEmptyRecord) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = NewNsrid(), id = NewIdNumber();
    ASSERT_TRUE(AddPayee(nsrid, "李三", id));
    auto m = wages();
    ASSERT_TRUE(Loaded(m.get(), "none") == nullptr);  // the month is loaded, as the fill view has it
    std::vector<std::int32_t> changes;
    WhenModal<TFrm_YJYKReportEdit>([id](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        // The payee is chosen by certificate number; the name and the certificate type must then
        // fill in by themselves.
        Pick(d.edtZZHM, QString::fromStdString(id));
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("李三"));
        EXPECT_FALSE(d.edtZZLX->text().isEmpty());
        Type(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ"), "7000");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        // Ready for the next payee: empty payee fields and income.
        EXPECT_TRUE(d.edtXM->Text().isEmpty());
        EXPECT_EQ(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ")->text(), QStringLiteral("0.00"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ShowYKYJReportEdit(m, nullptr, remAdd, "", [&](std::int32_t f) { changes.push_back(f); }, {}), 0);
    EXPECT_TRUE(Said("新增成功！"));
    // The empty record begun after the save must not count as an unsaved change, or every add
    // would end with a needless question.
    EXPECT_EQ(Count("MessageDlg"), 0);
    EXPECT_EQ(changes, std::vector<std::int32_t>{0});
    const auto stored = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Currency::parse(stored[0].at("SRE")), money("7000"));
    ComPtr<IQWT_YKYJ_TaxItems> all;
    m->GetAllTaxItems(all);
    EXPECT_GE(all->IndexOfNSRID(nsrid), 0);  // the grid's list holds the new record
}

// An amount past the field's decimals is refused naming the field, not rounded; after a save the
// cleared income holds nothing of the record before, whatever is typed next.
TEST_F(ReditEditTest, AnAmountIsStoredAsTypedAndTheNextRecordStartsEmpty) {
    // Two refused saves and one good one run in the same dialog, so the single row found at the
    // end also shows that the refused ones stored nothing.
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = NewNsrid(), id = NewIdNumber();
    ASSERT_TRUE(AddPayee(nsrid, "李七", id));
    auto m = wages();
    ASSERT_TRUE(Loaded(m.get(), "none") == nullptr);
    WhenModal<TFrm_YJYKReportEdit>([this, id](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        Pick(d.edtZZHM, QString::fromStdString(id));
        auto* income = Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ");
        // "1234.567" is a number with three decimals and gets the message about two decimals;
        // "abc" is no number and gets the shorter message.
        for (const auto& [typed, refusal] :
             {std::pair{"1234.567", "【本期收入】：[1234.567]不是正确的金额数据格式：最多2位小数。"},
              std::pair{"abc", "【本期收入】：[abc]不是正确的金额数据格式。"}}) {
            SCOPED_TRACE(typed);
            Type(income, typed);
            // Drops earlier messages, so the comparison below proves that this save gave exactly
            // one.
            ui().clear();
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            EXPECT_EQ(ui().messages(), std::vector<std::string>{refusal});
            // The refused text stays in the field for the agent to correct.
            EXPECT_EQ(income->text().toStdString(), typed);
        }
        Type(income, "10000");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_EQ(income->text(), QStringLiteral("0.00"));
        // Entering and leaving the cleared field makes it format its value again. An amount
        // remembered from the saved record would come back here as 10000.00 and could be saved for
        // the next payee.
        income->setFocus();
        QTest::keyClick(income, Qt::Key_Tab);
        EXPECT_EQ(income->text(), QStringLiteral("0.00")) << "nothing of the record before";
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJReportEdit(m, nullptr, remAdd, "", [](std::int32_t) {}, {});
    const auto stored = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Currency::parse(stored[0].at("SRE")), money("10000"));
}

// Add mode turns into an update when the chosen payee already has a record this month; a second
// row for the same payee would be wrong.
TEST_F(ReditEditTest, AddingForAPayeeWithARecordLoadsItAndUpdates) {
    QWT_REQUIRE_VIEWSENV();
    const std::string id = NewIdNumber();
    const std::string nsrid = AddWage(NewNsrid(), "周四", id, "6100");
    auto m = wages();
    std::vector<std::int32_t> changes;
    WhenModal<TFrm_YJYKReportEdit>([id](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        Pick(d.edtZZHM, QString::fromStdString(id));
        auto* income = Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ");
        // Picking the payee brings in the stored 6100.00, and the income item is locked because
        // the loaded record already has one.
        EXPECT_EQ(income->text(), QStringLiteral("6100.00"));
        EXPECT_FALSE(d.cbxSDXM->isEnabled());
        Type(income, "6200");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ShowYKYJReportEdit(m, nullptr, remAdd, "", [&](std::int32_t f) { changes.push_back(f); }, {}), 0);
    EXPECT_TRUE(Said("修改成功！"));
    // 1, not 0: the caller is told of an update although the editor was opened with remAdd.
    EXPECT_EQ(changes, std::vector<std::int32_t>{1});
    const auto stored = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Currency::parse(stored[0].at("SRE")), money("6200"));
}

// Runs the three answers to the closing question against the stored amount: 8000 is on file, 8800
// is typed, and only "save" may change the row.
TEST_F(ReditEditTest, TheUnsavedQuestionOnClosing) {
    QWT_REQUIRE_VIEWSENV();
    struct Case {
        const char* name;
        std::int32_t answer;
        bool closes;
        const char* stored;
    };
    // Every case adds its own payee, so a row saved by one case cannot satisfy the next.
    for (const Case& c : {Case{"save", 1, true, "8800"}, Case{"don't save", 2, true, "8000"},
                          Case{"cancel", 3, false, "8000"}}) {
        SCOPED_TRACE(c.name);
        ui().clear();
        const std::string nsrid = AddWage(NewNsrid(), "吴五", NewIdNumber(), "8000");
        auto m = wages();
        auto record = Loaded(m.get(), nsrid);
        ASSERT_TRUE(record);
        ui().answer(c.answer);
        WhenModal<TFrm_YJYKReportEdit>([&c, this](TFrm_YJYKReportEdit& d) {
            Activate(d);
            Type(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ"), "8800");
            // close() puts the question and handles the answer before it returns, so the
            // visibility can be checked on the next line.
            d.close();
            EXPECT_EQ(d.isVisible(), !c.closes);
            if (d.isVisible()) {
                // After "cancel" the dialog is still modal. It has to be closed again with "don't
                // save", or ShowYKYJReportEdit would not return.
                ui().answer(2);
                d.close();
            }
        });
        ShowYKYJReportEdit(m, record, remModify, "", {}, {});
        const auto stored = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(Currency::parse(stored[0].at("SRE")), money(c.stored));
    }
}

// Steps forward to a normal record and back to a summary record, with a stand-alone callback
// playing the grid.
TEST_F(ReditEditTest, SteppingShowsTheNextRecordAndStopsAtSummaryRecords) {
    QWT_REQUIRE_VIEWSENV();
    auto m = wages();
    const std::string first = AddWage(NewNsrid(), "郑六", NewIdNumber(), "5100");
    const std::string second = AddWage(NewNsrid(), "王七", NewIdNumber(), "5200");
    auto a = Loaded(m.get(), first), b = Loaded(m.get(), second);
    ASSERT_TRUE(a && b);
    EnableSummaryItems();
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summaries;
    categoryManager()->GetHZXMManager(summaries);
    if (summaries && !summaries->IsInitialized()) summaries->Init();
    ComPtr<IQWT_YKYJ_TaxItem> summary;
    ASSERT_TRUE(summaries && summaries->NewTaxItem(summary, "0401") == 0 && summary);

    std::vector<bool> asked;
    // Forward answers the second record and says it is the last; backward answers a summary record
    // and claims neither end. Each call is logged, so the test can tell which clicks reached the
    // grid.
    auto navigate = [&](bool forward) {
        asked.push_back(forward);
        EditorNavigation n;
        n.record = forward ? b : summary;
        n.atEnd = forward;
        n.atStart = false;
        return n;
    };
    WhenModal<TFrm_YJYKReportEdit>([this](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        EXPECT_TRUE(d.btnBtnNext->isVisible());
        // A change answered with cancel keeps the record and asks the grid nothing.
        Type(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ"), "5150");
        // Cancel must stop the step before the callback runs. The log at the end therefore holds
        // one forward call although the button was clicked twice.
        ui().answer(3);
        QTest::mouseClick(d.btnBtnNext, Qt::LeftButton);
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("郑六"));
        ui().answer(2);
        QTest::mouseClick(d.btnBtnNext, Qt::LeftButton);
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("王七"));
        EXPECT_EQ(Ctl<kit::TQWTEdit>(d, "edtSRE_GZXJ")->text(), QStringLiteral("5200.00"));
        // Follows from atEnd being true in the forward answer.
        EXPECT_FALSE(d.btnBtnNext->isEnabled());
        EXPECT_TRUE(d.btnBtnPrev->isEnabled());
        // Backward the grid answers a summary record: the editor stays where it is.
        QTest::mouseClick(d.btnBtnPrev, Qt::LeftButton);
        // The summary record is refused, so the editor stays on 王七. The backward button goes off
        // although atStart was false: the refusal itself closes that direction, while forward
        // opens again.
        EXPECT_EQ(d.edtXM->Text(), QStringLiteral("王七"));
        EXPECT_FALSE(d.btnBtnPrev->isEnabled());
        EXPECT_TRUE(d.btnBtnNext->isEnabled());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ShowYKYJReportEdit(m, a, remModify, "", {}, navigate), -1);
    // Three clicks, two calls: the cancelled one is absent.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Said("上一条数据是汇总申报明细，不能在本页面编辑。"));
    // Both questions belong to the edit of the first record. The second record was not changed, so
    // neither the step back nor the closing asks.
    EXPECT_EQ(Count("MessageDlg"), 2);
}

// View mode must lock the fields while stepping stays possible.
TEST_F(ReditEditTest, ViewModeLocksEveryFieldButStillSteps) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = AddWage(NewNsrid(), "冯八", NewIdNumber(), "5300");
    auto m = wages();
    auto d = Open(m, Loaded(m.get(), nsrid), remView);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->btnSave->isEnabled());
    EXPECT_TRUE(d->btnBtnNext->isVisibleTo(d.get()));
    EXPECT_TRUE(d->btnBtnNext->isEnabled());
    // The search goes through the whole dialog, hidden sections included, so an edit or combo
    // added later is covered too. Edits are read-only, which still allows selecting text; combos
    // have to be disabled.
    for (auto* e : d->findChildren<kit::TQWTEdit*>()) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    for (auto* c : d->findChildren<kit::TQWTComboBox*>()) EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(d->edtGH->isEnabled());
    EXPECT_EQ(d->lblSysTitle->text().right(3), QStringLiteral(" 浏览"));
}

// Three bad calls must be refused before any dialog opens: a record with an unknown item code, no
// manager, and a modify without a record. No dialog steps are registered, so an editor that did
// open would block the test.
TEST_F(ReditEditTest, BadBaseDataRefusesToOpen) {
    QWT_REQUIRE_VIEWSENV();
    auto m = wages();
    ComPtr<IQWT_YKYJ_TaxItem> odd;
    ASSERT_EQ(m->NewTaxItem(odd, "0101"), 0);
    // The record is created with a code the manager accepts and spoiled afterwards, so creation
    // succeeds and the editor is what meets the bad code.
    odd->SetSDXM("9X9X");
    EXPECT_EQ(ShowYKYJReportEdit(m, odd, remModify, "", {}, {}), -1);
    EXPECT_EQ(ShowYKYJReportEdit(nullptr, nullptr, remAdd, "", {}, {}), -1);
    EXPECT_EQ(ShowYKYJReportEdit(m, nullptr, remModify, "", {}, {}), -1);
    EXPECT_EQ(ui().messages(), std::vector<std::string>(3, "所得项目基础数据有问题：所得项目为空，请联系主管税务机关！"));
}

// Changing a special additional deduction needs a confirmation on saving; a refusal must leave the
// dialog open with the typed amount, so that the second save can store it.
TEST_F(ReditEditTest, AChangedSpecialDeductionAsksBeforeSaving) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = AddWage(NewNsrid(), "陈九", NewIdNumber(), "9000");
    auto m = wages();
    auto record = Loaded(m.get(), nsrid);
    ASSERT_TRUE(record);
    WhenModal<TFrm_YJYKReportEdit>([this](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        auto* children = Ctl<kit::TQWTEdit>(d, "edtZNJYZCLJ");
        ASSERT_TRUE(children->isEnabled());
        Type(children, "1000");
        // Refused first: the question has been put once and no success message may appear.
        ui().answer(false);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_EQ(Count("Confirm"), 1);
        EXPECT_FALSE(Said("修改成功！"));
        ui().answer(true);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("修改成功！"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ShowYKYJReportEdit(m, record, remModify, "", {}, {}), 0);
    const auto stored = rows("SELECT ZNJYZCLJ FROM QWT_YKYJ_GZXJB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Currency::parse(stored[0].at("ZNJYZCLJ")), money("1000"));
}

// ---- item rules while typing ------------------------------------------------------------------------

TEST_F(ReditEditTest, AuthorsTaxFreeIncomeFollowsTheIncomeAndCannotFallBelowIt) {
    // The tax-free part is set when the focus leaves a field, not while typing, and an entry below
    // the computed amount is put back.
    QWT_REQUIRE_VIEWSENV();
    auto m = manager(&Cat::GetGCSDManager);
    ui().answer(2);
    WhenModal<TFrm_YJYKReportEdit>([](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        auto* income = Ctl<kit::TQWTEdit>(d, "edtSRE");
        auto* free = Ctl<kit::TQWTEdit>(d, "edtMSSD");
        Type(income, "10000");
        free->setFocus();  // leaving the income
        // 10000 less 20% for expenses is 8000, and 30% of that is 2400.00. The wait allows for a
        // recalculation that runs after the focus change has been processed.
        EXPECT_TRUE(WaitFor([&] { return free->text() == QStringLiteral("2400.00"); })) << free->text().toStdString();
        // 1000 lies below 2400, so leaving the field restores 2400.00.
        Type(free, "1000");
        income->setFocus();
        EXPECT_TRUE(WaitFor([&] { return free->text() == QStringLiteral("2400.00"); })) << free->text().toStdString();
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJReportEdit(m, nullptr, remAdd, "", {}, {});
}

// Checks both bounds of the number of years and the deduction derived from it.
TEST_F(ReditEditTest, EarlyRetirementSplitYears) {
    QWT_REQUIRE_VIEWSENV();
    auto m = manager(&Cat::GetTQTXManager);
    ui().answer(2);
    WhenModal<TFrm_YJYKReportEdit>([this](TFrm_YJYKReportEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        // This is the record the dialog itself works on, so the yearly deduction set below enters
        // its calculation.
        auto early = ComPtr<IQWT_YKYJ_TaxItem>(d.EditedRecord()).as<IQWT_YKYJ_TaxItemTQTX>();
        ASSERT_TRUE(early);
        early->SetNJJCFY(money("60000"));
        auto* years = Ctl<kit::TQWTEdit>(d, "edtTQTX_YearNum");
        auto* other = Ctl<kit::TQWTEdit>(d, "edtTQTX_QT");
        // The nearest values outside the accepted range of 1 to 99.
        for (const char* refused : {"0", "100"}) {
            SCOPED_TRACE(refused);
            // Warnings add up over the loop, so each pass compares with the count before its own
            // entry.
            const int warnings = Count("ShowWarning");
            Type(years, refused);
            other->setFocus();
            EXPECT_TRUE(WaitFor([&] { return Count("ShowWarning") == warnings + 1; }));
            // The focus must return to the refused field, so the agent cannot move on with a bad
            // number.
            EXPECT_TRUE(WaitFor([&] { return years->hasFocus(); }));
        }
        Type(years, "3");
        other->setFocus();
        // 3 years at 60000 each give 180000.00, in the field and in the record.
        EXPECT_TRUE(WaitFor([&] { return Ctl<kit::TQWTEdit>(d, "edtTQTX_JCFY")->text() == QStringLiteral("180000.00"); }));
        EXPECT_EQ(early->GetJCFY(), money("180000"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJReportEdit(m, nullptr, remAdd, "", {}, {});
    EXPECT_TRUE(Said("分摊年度数不能小于等于0或大于99"));
}

// Manner and reason exclude each other: a lump sum needs a reason and has no manner, and any other
// payment the reverse. Switching there and back shows that neither stays locked.
TEST_F(ReditEditTest, AnnuityLumpSumChoiceSwitchesMannerAndReason) {
    QWT_REQUIRE_VIEWSENV();
    auto d = Open(manager(&Cat::GetNJLQManager), nullptr, remAdd);
    ASSERT_TRUE(d);
    auto* lump = Ctl<kit::TQWTComboBox>(*d, "cbxSFYCXLQ");
    auto* manner = Ctl<kit::TQWTComboBox>(*d, "cbxLQFS");
    auto* reason = Ctl<kit::TQWTComboBox>(*d, "cbb_LQYY");
    EXPECT_EQ(manner->count(), 4);
    EXPECT_EQ(reason->count(), 3);
    // Chosen by text, so the test does not depend on the order of the entries.
    lump->setCurrentIndex(lump->findText(QStringLiteral("是")));
    EXPECT_FALSE(manner->isEnabled());
    EXPECT_TRUE(reason->isEnabled());
    lump->setCurrentIndex(lump->findText(QStringLiteral("否")));
    EXPECT_TRUE(manner->isEnabled());
    EXPECT_FALSE(reason->isEnabled());
}

// The formula combo follows the payee's certificate: it is disabled for a resident card and usable
// for the foreign payee set on the same record further down.
TEST_F(ReditEditTest, AResidentCardHasNoFormulaAndAFormulaLocksTheIncome) {
    QWT_REQUIRE_VIEWSENV();
    const std::string nsrid = AddWage(NewNsrid(), "褚十", NewIdNumber(), "5000");
    auto m = wages();
    auto record = Loaded(m.get(), nsrid);
    ASSERT_TRUE(record);
    auto d = Open(m, record, remModify);
    ASSERT_TRUE(d);
    auto* formula = Ctl<kit::TQWTComboBox>(*d, "cbxSYGS_GZXJ");
    EXPECT_FALSE(formula->isEnabled());
    EXPECT_EQ(formula->currentText(), QStringLiteral("-请选择-"));
    EXPECT_FALSE(Ctl<QWidget>(*d, "btnLLMX_GZXJ")->isEnabled());

    // A foreign payee with a formula that apportions the income: only the details change it.
    auto passport = qwt::testsupport::NewPayee(nsrid, "褚十", "", "208", "E12345678");
    record->SetNsrItem(passport.get());
    // Set by its display text before the second editor opens, so the test sees how an existing
    // formula is loaded.
    m->SetTextByPropName(record.get(), "SYGS", "公式(1) 不超过90天(非高管)");
    auto foreign = Open(m, record, remModify);
    ASSERT_TRUE(foreign);
    auto* formula2 = Ctl<kit::TQWTComboBox>(*foreign, "cbxSYGS_GZXJ");
    EXPECT_TRUE(formula2->isEnabled());
    EXPECT_EQ(formula2->currentText(), QStringLiteral("公式(1) 不超过90天(非高管)"));
    EXPECT_TRUE(Ctl<QWidget>(*foreign, "btnLLMX_GZXJ")->isEnabled());
    // A hidden widget cannot take the keyboard focus. Without this the text might stay unchanged
    // merely because no key arrived, and the check would prove nothing.
    foreign->show();
    auto* income = Ctl<kit::TQWTEdit>(*foreign, "edtSRE_GZXJ");
    const QString before = income->text();
    Type(income, "9");
    EXPECT_EQ(income->text(), before);
    foreign->hide();
}

// The same payee is tried on both sides of the July 2020 change: in 202006 the agent must choose
// the item, in 202007 the editor fixes it.
TEST_F(ReditEditTest, ContinuousLabourCodeFollowsTheInternAndTheMonth) {
    QWT_REQUIRE_VIEWSENV();
    const std::string id = NewIdNumber();
    ASSERT_TRUE(AddPayee(NewNsrid(), "实习生", id, 23));
    // Restores the months in its destructor, so a failed ASSERT cannot leave later tests in
    // another month. The defaults come back first and the managers are reset after them, the same
    // order as in the loop.
    struct MonthsBack {
        ComPtr<IQWT_YKYJ_CategoryManager> category;
        ~MonthsBack() {
            TestEnv::get().resetDefaults();
            if (category) category->ReSet();
        }
    } back{categoryManager()};
    struct Case {
        const char* month;
        bool comboEnabled;
        const char* shown;
    };
    for (const Case& c : {Case{"202006", true, "－请选择－"}, Case{"202007", false, "其他连续劳务报酬"}}) {
        SCOPED_TRACE(c.month);
        TestEnv::get().setMonths(c.month, c.month);
        // The managers are reset after the month changes, so that the editor opened next works
        // with the new month.
        categoryManager()->ReSet();
        auto d = Open(manager(&Cat::GetAccumulateLWBCManager), nullptr, remAdd, "06-02-06-00");
        ASSERT_TRUE(d);
        Pick(d->edtZZHM, QString::fromStdString(id));
        EXPECT_EQ(d->cbxSDXM->isEnabled(), c.comboEnabled);
        EXPECT_EQ(d->cbxSDXM->currentText(), QString::fromUtf8(c.shown));
        if (c.comboEnabled) {
            ui().clear();
            // With the placeholder still selected the save has to stop and ask for an item.
            d->btnSaveClick();
            EXPECT_TRUE(Said("请选择一个所得项目！"));
        }
    }
}

}  // namespace redittests
}  // namespace qwt::wagetax::views::test

namespace qwt::wagetax::views::test {
namespace redittests {

// The verification display of the editors, reached as the save reaches it.
class VerifyProbe : public TFrm_YJYKReportEdit {
public:
    using TReportEditBase::DoSetVerifyInfos;
};

// The rules in the table: an empty list fails, any error fails even beside a hint or on an unknown
// property, a plain hint passes, and a hint to be confirmed passes only when the agent agrees.
TEST_F(ReditEditTest, VerificationEntriesMarkFieldsAndOnlyConfirmedHintsPass) {
    QWT_REQUIRE_VIEWSENV();
    // With hint false the entry is an error; confirm is set only on hints.
    struct Entry {
        const char* prop;
        bool hint, confirm;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<bool> answers;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"nothing written", {}, {}, false},
        {"an error", {{"SRE", false, false}}, {}, false},
        {"an error on no field", {{"XYZ", false, false}}, {}, false},
        {"a plain hint", {{"SRE", true, false}}, {}, true},
        {"a confirmed hint", {{"SRE", true, true}}, {true}, true},
        {"a refused hint", {{"SRE", true, true}}, {false}, false},
        {"hints and an error", {{"BZ", true, false}, {"BQZXKC.ZFGJJ", false, false}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui().clear();
        // Answers left over from one case would otherwise be used up by the next and change its
        // result.
        ui().clearAnswers();
        VerifyProbe d;
        d.Setup(wages(), nullptr, remAdd, "", {}, {});
        // The form is set up only if the record could be prepared; && keeps that order and stops
        // at the first failure.
        ASSERT_TRUE(d.InitObj() && d.InitForm());
        IQWT_YKYJ_TaxItem* record = d.EditedRecord();
        record->SetErrorMsg("");
        // The text carries the property name, as "问题：SRE", so the mark found on a field shows
        // which entry put it there.
        for (const Entry& e : c.entries) record->AddError(e.prop, std::string("问题：") + e.prop, "", e.hint, e.confirm);
        for (bool a : c.answers) ui().answer(a);
        EXPECT_EQ(d.DoSetVerifyInfos(record, true), c.passes);
        for (const Entry& e : c.entries) {
            // Hints are not checked for a mark, and an error on "XYZ" has no control to carry one;
            // it still makes the case fail.
            if (e.hint || !d.BoundControl(e.prop)) continue;
            auto* field = qobject_cast<kit::TQWTEdit*>(d.BoundControl(e.prop));
            ASSERT_TRUE(field);
            EXPECT_EQ(field->CustomedHintText().toStdString(), std::string("问题：") + e.prop);
        }
        // A failed check that names no problem has a message of its own, so the agent is not left
        // without an explanation.
        if (c.entries.empty()) EXPECT_TRUE(Said("错误信息不明确，请确认！"));
    }
}

}  // namespace redittests
}  // namespace qwt::wagetax::views::test
