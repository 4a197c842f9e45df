// The column-set dialog driven with the mouse inside its modal loop: marks, header box, moves,
// reset, confirm and cancel, against a column-set service double and the scripted UI service.
#include <gtest/gtest.h>

#ifdef QWT_VIEWFW_SCRIPTED_UI
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "appsvc/columnset.h"
#include "kernel/info/columns.h"
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/columnsetdlg.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g3_columnset_dialog {

// The service double: items from the column infos (amount fields can be totalled), stored
// settings kept in memory, every save and apply counted.
class FakeColumnSetManager : public ComObject<IColumnSetManager> {
public:
    // What SaveColumnSetItems returns. 0 makes the dialog report success and apply the settings;
    // the failure test sets -1.
    std::int32_t saveResult = 0;
    int saves = 0, applies = 0;
    std::string savedGrid, savedOrder;  // "field:visible:sum,..." in list order of the save

    // The double outlives each test, so the fixture calls this to keep one test's counts and
    // failure result out of the next.
    void Reset() {
        saveResult = 0;
        saves = applies = 0;
        savedGrid.clear();
        savedOrder.clear();
    }
    void GetColumnSetItems(const std::string&, IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override {
        out = Build(columns);
    }
    // Records the save even when saveResult says it failed, so `saves` counts attempts.
    std::int32_t SaveColumnSetItems(const std::string& gridName, IColumnSetItems* items) override {
        ++saves;
        savedGrid = gridName;
        savedOrder.clear();
        // In the order of the order numbers, as the service keeps them.
        std::vector<std::pair<int, std::string>> rows;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IColumnSetItem> it;
            items->GetItem(i, it);
            std::string f;
            it->GetFieldName(f);
            // A shown column that cannot be totalled becomes "XM:1:-1"; a hidden one becomes
            // "BZ:0:-1". The order number serves only as the sort key and is not part of the text.
            rows.emplace_back(it->GetXH(), f + ":" + (it->GetIsVisible() ? "1" : "0") + ":" + std::to_string(it->GetIsSum()));
        }
        // Compares order numbers only. The stable sort keeps rows with equal numbers in list
        // order, so the recorded string is predictable.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& r : rows) savedOrder += (savedOrder.empty() ? "" : ",") + r.second;
        return saveResult;
    }
    // Only counts and leaves the column infos untouched, so a later Build() from the same columns
    // still gives the starting state.
    void ApplyColumnSet(const std::string&, IColumnInfos*) override { ++applies; }
    void LoadColumnSet(const std::string&, IColumnInfos*) override {}
    void GetDefaultColumnSetItems(IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override { out = Build(columns); }
    void GetSortColumn(std::int32_t& order, std::string& field) override {
        order = 0;
        field.clear();
    }
    void GetCurrentItems(ComPtr<IColumnSetItems>& out) override { out = nullptr; }

private:
    // Serves both the current and the default settings. The items are new objects on each call, so
    // edits made in the dialog do not reach the next set, which is what lets a reset bring back
    // the starting order and marks.
    static ComPtr<IColumnSetItems> Build(IColumnInfos* columns) {
        auto items = makeCom<appsvc::TColumnSetItems>();
        for (int i = 0; i < columns->GetCount(); ++i) {
            ComPtr<IColumnInfo> c;
            columns->GetColumn(i, c);
            auto it = makeCom<appsvc::TColumnSetItem>();
            c->GetPropName(it->fieldName);
            c->GetCaption(it->caption);
            // Order numbers follow the column positions 0, 1, 2 and so on, so the dialog opens in
            // the order the test wrote.
            it->xh = i;
            it->visible = c->GetVisible();
            it->fix = c->GetFix();
            it->must = c->GetIsMust();
            // Field type 2 is what Columns() gives an amount column. Such a column starts totalled
            // when visible (1) and not totalled when hidden (0); other types get -1 and cannot be
            // totalled.
            it->isSum = c->GetFieldType() == 2 ? (it->visible ? 1 : 0) : -1;
            items->Add(it.get());
        }
        return items;
    }
};

struct Services {
    host::TScriptedUIService* ui;
    FakeColumnSetManager* columnSets;
};

// Registers the doubles once, on first use, and returns the same pair afterwards. A test must
// therefore clear recorded calls and counts instead of expecting new objects.
Services& Doubles() {
    static Services s = [] {
        auto& h = test::TestHost::start();
        auto ui = makeCom<host::TScriptedUIService>();
        h.factory()->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui.get()));
        auto cs = makeCom<FakeColumnSetManager>();
        h.factory()->RegisterService(IColumnSetManager::IID, static_cast<IColumnSetManager*>(cs.get()));
        // detach() gives up the local pointers' ownership without releasing it. Otherwise both
        // objects would lose these references when the lambda ends, while the raw pointers in
        // Services are used by every later test.
        return Services{ui.detach(), cs.detach()};
    }();
    return s;
}

// A column as a dialog test writes it. The defaults describe a plain visible column that cannot be
// totalled, so {"XM"} is enough, and {"SRE", true, true} is a visible amount column.
struct ColDef {
    const char* prop;
    bool visible = true;
    bool amount = false;
    bool fix = false;
    bool must = false;
};

ComPtr<IColumnInfos> Columns(std::initializer_list<ColDef> defs) {
    auto list = makeCom<TColumnInfos>();
    for (const auto& d : defs) {
        auto c = makeCom<TColumnInfo>();
        c->SetPropName(d.prop);
        // The prefix makes caption and field name differ, so a check on "列XM" shows that the
        // caption column displays captions and not property names.
        c->SetCaption(std::string("列") + d.prop);
        c->SetVisible(d.visible);
        c->SetFieldType(d.amount ? 2 : 1);
        c->SetFix(d.fix);
        c->SetIsMust(d.must);
        list->Add(c.get());
    }
    return list;
}

// Fixture for driving the real dialog with mouse clicks. Its constructor makes sure the
// application exists before a widget is built, then empties the shared doubles. Tests hand their
// clicks to Run() as a function and check the services after it returns.
class ColumnSetDialog : public ::testing::Test {
protected:
    ColumnSetDialog() {
        test::WidgetTestApp();
        Doubles().ui->clear();
        Doubles().columnSets->Reset();
    }

    // Runs the dialog; steps run inside its modal loop, once it is shown.
    bool Run(IColumnInfos* columns, bool showSum, std::function<void(Tfrm_ColumnSet&)> steps) {
        Tfrm_ColumnSet dlg;
        // Watches the model from before Execute() loads it and aborts the program on an
        // inconsistent row, index or signal, so loads, moves and resets are checked in each test
        // without extra code.
        QAbstractItemModelTester tester(dlg.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Queued before Execute() blocks, so it fires once the modal loop handles events.
        // Capturing by reference works because Execute() returns before `dlg` and `steps` go away.
        QTimer::singleShot(0, &dlg, [&] {
            steps(dlg);
            // Without this, steps that do not press OK or cancel would leave Execute() waiting
            // forever.
            if (dlg.isVisible()) dlg.reject();  // a step that left it open
        });
        return dlg.Execute(columns, "GRID_TEST", columns, showSum);
    }

    // Asks the delegate for the mark's rectangle inside the cell, so clicks land on the mark even
    // if its size or place in the cell changes.
    static QRect MarkOf(Tfrm_ColumnSet& d, int row, int column) {
        return TColumnSetDelegate::MarkRect(d.VSTColumnSet->visualRect(d.Model()->index(row, column)));
    }
    // Sent to the viewport because an item view receives its mouse events there, and visualRect()
    // is given in viewport coordinates.
    static void ClickMark(Tfrm_ColumnSet& d, int row, int column) {
        QTest::mouseClick(d.VSTColumnSet->viewport(), Qt::LeftButton, {}, MarkOf(d, row, column).center());
    }
    // Clicks the caption cell, so the row is selected without switching one of its marks.
    static void SelectRow(Tfrm_ColumnSet& d, int row) {
        QTest::mouseClick(d.VSTColumnSet->viewport(), Qt::LeftButton, {},
                          d.VSTColumnSet->visualRect(d.Model()->index(row, TColumnSetModel::colCaption)).center());
    }
    // Reads the mark from the model and not from pixels, so it shows what the click changed in the
    // data.
    static bool Mark(Tfrm_ColumnSet& d, int row, int column) {
        return d.Model()->index(row, column).data(TColumnSetModel::CheckMarkRole).toBool();
    }
    static QString CaptionAt(Tfrm_ColumnSet& d, int row) {
        return d.Model()->index(row, TColumnSetModel::colCaption).data().toString();
    }
    static void Click(kit::TQWTSpeedButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    host::TScriptedUIService& ui() { return *Doubles().ui; }
    FakeColumnSetManager& service() { return *Doubles().columnSets; }
};

// OK on an unchanged list returns false, the same as leaving without saving, and shows no message.
// The number column counts from 1, so row 1 shows 2.
TEST_F(ColumnSetDialog, ConfirmingWithoutAChangeWritesNothing) {
    auto cols = Columns({{"XM"}, {"SRE", true, true}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        EXPECT_EQ(d.Model()->rowCount(), 2);
        EXPECT_EQ(d.Model()->index(1, TColumnSetModel::colNo).data().toInt(), 2);
        EXPECT_EQ(CaptionAt(d, 0), "列XM");
        Click(d.btnOK);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(service().saves, 0);
    EXPECT_EQ(service().applies, 0);
    EXPECT_TRUE(ui().calls().empty());
}

// Starts as GH, XM, BZ, SRE, YNSE with totals -1, -1, -1, 1, 1. Hiding BZ, clearing YNSE's total
// and moving SRE from row 3 to row 2 gives GH, XM, SRE, BZ, YNSE, which is the saved string
// checked at the end.
TEST_F(ColumnSetDialog, HideMoveAndTotalThenConfirmSavesAndApplies) {
    auto cols = Columns({{"GH", true, false, true}, {"XM", true, false, false, true}, {"BZ"}, {"SRE", true, true},
                         {"YNSE", true, true}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        // Fixed GH and required XM keep their marks; BZ hides.
        ClickMark(d, 0, TColumnSetModel::colVisible);
        ClickMark(d, 1, TColumnSetModel::colVisible);
        ClickMark(d, 2, TColumnSetModel::colVisible);
        EXPECT_TRUE(Mark(d, 0, TColumnSetModel::colVisible));
        EXPECT_TRUE(Mark(d, 1, TColumnSetModel::colVisible));
        EXPECT_FALSE(Mark(d, 2, TColumnSetModel::colVisible));
        // One hidden column is enough to clear the header box.
        EXPECT_FALSE(d.chkSFXS->isChecked());
        // YNSE is no longer totalled; SRE moves up above BZ.
        ClickMark(d, 4, TColumnSetModel::colSum);
        EXPECT_FALSE(Mark(d, 4, TColumnSetModel::colSum));
        SelectRow(d, 3);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        EXPECT_EQ(CaptionAt(d, 2), "列SRE");
        // The selection has to follow the row to its new index, so that pressing the button again
        // moves the same column.
        EXPECT_EQ(d.VSTColumnSet->selectionModel()->selectedRows().value(0).row(), 2) << "the moved row stays selected";
        // A row next to the fixed first one cannot cross it.
        SelectRow(d, 1);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        EXPECT_EQ(CaptionAt(d, 1), "列XM");
        Click(d.btnOK);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(service().saves, 1);
    EXPECT_EQ(service().savedGrid, "GRID_TEST");
    // GH and XM keep 1 for visible because their clicks were refused. BZ shows 0 after its hide,
    // and YNSE stays visible with its total at 0.
    EXPECT_EQ(service().savedOrder, "GH:1:-1,XM:1:-1,SRE:1:1,BZ:0:-1,YNSE:1:0");
    EXPECT_EQ(service().applies, 1);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"显示列设定保存成功。"}));
}

// Runs the header box both ways. Clearing it hides SRE and BZ but leaves GH and XM, so the box
// reads unchecked although some columns are still shown. Ticking it again shows everything.
TEST_F(ColumnSetDialog, HeaderBoxHidesAllButFixedAndRequiredAndClearsTotals) {
    auto cols = Columns({{"GH", true, false, true}, {"XM", true, false, false, true}, {"SRE", true, true}, {"BZ"}});
    Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        EXPECT_TRUE(d.chkSFXS->isChecked()) << "every column is shown";
        QTest::mouseClick(d.chkSFXS, Qt::LeftButton);
        EXPECT_FALSE(d.chkSFXS->isChecked());
        EXPECT_TRUE(Mark(d, 0, TColumnSetModel::colVisible));
        EXPECT_TRUE(Mark(d, 1, TColumnSetModel::colVisible));
        EXPECT_FALSE(Mark(d, 2, TColumnSetModel::colVisible));
        EXPECT_FALSE(Mark(d, 3, TColumnSetModel::colVisible));
        // SRE drops from 1 to 0 and can be totalled again later, while BZ stays at -1 because it
        // never could be.
        EXPECT_EQ(d.Rules().Row(2)->GetIsSum(), 0);
        EXPECT_EQ(d.Rules().Row(3)->GetIsSum(), -1);
        // A hidden column cannot be totalled.
        ClickMark(d, 2, TColumnSetModel::colSum);
        EXPECT_FALSE(Mark(d, 2, TColumnSetModel::colSum));
        QTest::mouseClick(d.chkSFXS, Qt::LeftButton);
        EXPECT_TRUE(d.chkSFXS->isChecked());
        EXPECT_TRUE(Mark(d, 3, TColumnSetModel::colVisible));
    });
}

// Both conditions must hold: the caller asks for totals and at least one column is an amount.
// Dropping either one hides the column.
TEST_F(ColumnSetDialog, TotalColumnShownOnlyWhenAskedAndSomethingCanBeTotalled) {
    struct Case {
        bool showSum, anyAmount, hidden;
    } const cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        auto cols = c.anyAmount ? Columns({{"XM"}, {"SRE", true, true}}) : Columns({{"XM"}, {"BZ"}});
        Run(cols.get(), c.showSum, [&](Tfrm_ColumnSet& d) {
            EXPECT_EQ(d.VSTColumnSet->isColumnHidden(TColumnSetModel::colSum), c.hidden) << c.showSum << c.anyAmount;
        });
    }
}

TEST_F(ColumnSetDialog, MovingNeedsASelectedRowAndStopsAtTheEnds) {
    auto cols = Columns({{"A"}, {"B"}});
    const bool result = Run(cols.get(), true, [this](Tfrm_ColumnSet& d) {
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        QTest::mouseClick(d.BtnDown, Qt::LeftButton);
        // Both clicks happen with no row selected, and each button has its own wording, so the
        // order of the messages shows which button sent which.
        EXPECT_EQ(ui().messages(), (std::vector<std::string>{"请选择需要上移的可选信息", "请选择需要下移的可选信息"}));
        SelectRow(d, 0);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        SelectRow(d, 1);
        QTest::mouseClick(d.BtnDown, Qt::LeftButton);
        EXPECT_EQ(CaptionAt(d, 0), "列A");
        // Moves refused at the ends leave the list unmodified, which is why OK then returns false.
        EXPECT_FALSE(d.Rules().Modified());
        Click(d.btnOK);
    });
    EXPECT_FALSE(result);
}

// Answering yes saves and returns true; answering no discards the change and returns false.
TEST_F(ColumnSetDialog, CancelAsksToSaveAChange) {
    for (bool yes : {false, true}) {
        // The fixture resets the doubles once per test, not per pass, so without this the second
        // pass would still carry the first one's calls and counts.
        service().Reset();
        ui().clear();
        auto cols = Columns({{"XM"}, {"BZ"}});
        // Set before Run() because the question comes up inside the modal loop, while this
        // function is blocked.
        ui().answer(yes);
        const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
            ClickMark(d, 1, TColumnSetModel::colVisible);
            Click(d.btnCancel);
        });
        EXPECT_EQ(result, yes);
        EXPECT_EQ(service().saves, yes ? 1 : 0);
        // Stops here when no question was asked, because the next lines index the first call.
        ASSERT_FALSE(ui().calls().empty());
        EXPECT_EQ(ui().calls()[0].op, "Confirm");
        EXPECT_EQ(ui().calls()[0].args[0], "是否保存当前修改？");
    }
    // Nothing changed: no question.
    ui().clear();
    auto cols = Columns({{"XM"}});
    EXPECT_FALSE(Run(cols.get(), true, [](Tfrm_ColumnSet& d) { Click(d.btnCancel); }));
    EXPECT_TRUE(ui().calls().empty());
}

// The return value says that a change was confirmed, not that it was stored. A caller that needs
// to know about the failure cannot learn it from `true`.
TEST_F(ColumnSetDialog, FailedSaveStillEndsWithOkButAppliesNothing) {
    service().saveResult = -1;
    auto cols = Columns({{"XM"}, {"BZ"}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        ClickMark(d, 1, TColumnSetModel::colVisible);
        Click(d.btnOK);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(service().applies, 0);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"显示列设定保存失败。"}));
}

// Hiding BZ and moving SRE up turns XM, BZ, SRE into XM, SRE, BZ. Refusing the question keeps that
// order; accepting it brings back the first order with BZ shown.
TEST_F(ColumnSetDialog, ResetRebuildsTheDefaultsAfterConfirmation) {
    auto cols = Columns({{"XM"}, {"BZ"}, {"SRE", true, true}});
    const bool result = Run(cols.get(), true, [this](Tfrm_ColumnSet& d) {
        ClickMark(d, 1, TColumnSetModel::colVisible);
        SelectRow(d, 2);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        // Each answer is set just before the click that uses it, so the refused and the accepted
        // reset run within one dialog.
        ui().answer(false);
        Click(d.btnReSet);
        EXPECT_EQ(CaptionAt(d, 1), "列SRE") << "refused: nothing reset";
        ui().answer(true);
        Click(d.btnReSet);
        EXPECT_EQ(CaptionAt(d, 1), "列BZ");
        EXPECT_TRUE(Mark(d, 1, TColumnSetModel::colVisible));
        // A reset counts as a change even though the list now equals its starting state. Without
        // that, OK would skip the save and settings stored earlier would stay in force.
        EXPECT_TRUE(d.Rules().Modified());
        Click(d.btnOK);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(service().savedOrder, "XM:1:-1,BZ:1:-1,SRE:1:1");
}

}  // namespace g3_columnset_dialog
#endif
