// The column-set dialog driven with the mouse inside its modal loop: marks, header box, moves,
// reset, confirm and cancel, against a column-set service double and the scripted UI service.
#include <gtest/gtest.h>

#ifdef QWT_VIEWFW_SCRIPTED_UI
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "appsvc/columnset.h"
#include "kernel/info/columns.h"
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/columnsetdlg.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g3_columnset_dialog {

// The service double: items from the column infos (amount fields can be totalled), stored
// settings kept in memory, every save and apply counted.
class FakeColumnSetManager : public ComObject<IColumnSetManager> {
public:
    // Handed back by SaveColumnSetItems. With 0 the dialog reports success and applies the set;
    // the failure test uses -1.
    std::int32_t saveResult = 0;
    // A save is counted even when it is set up to fail, so the tests can tell a failed save from
    // one that was not attempted.
    int saves = 0, applies = 0;
    std::string savedGrid, savedOrder;  // "field:visible:sum,..." in list order of the save

    // The double lives as long as the process, so without this a failing saveResult or an old
    // count would leak into the next test.
    void Reset() {
        saveResult = 0;
        saves = applies = 0;
        savedGrid.clear();
        savedOrder.clear();
    }
    // Builds a fresh list from the column infos at each call and ignores what was saved before, so
    // a dialog opens on the state its test described.
    void GetColumnSetItems(const std::string&, IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override {
        out = Build(columns);
    }
    // Writes the items down as one string that a test can compare in a single step, covering
    // order, visibility and totals together.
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
            // "SRE:1:1" is a shown and totalled column, "YNSE:1:0" a shown one whose total is off,
            // and -1 in the last place marks a column that cannot be totalled.
            rows.emplace_back(it->GetXH(), f + ":" + (it->GetIsVisible() ? "1" : "0") + ":" + std::to_string(it->GetIsSum()));
        }
        // A move shows up here through the order numbers. The stable sort keeps list order for
        // equal numbers, so the string stays predictable.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& r : rows) savedOrder += (savedOrder.empty() ? "" : ",") + r.second;
        return saveResult;
    }
    // Counts the call and leaves the column infos alone; the tests check whether the dialog
    // applies, not what applying does.
    void ApplyColumnSet(const std::string&, IColumnInfos*) override { ++applies; }
    void LoadColumnSet(const std::string&, IColumnInfos*) override {}
    // The same construction as for opening, so a reset is expected to bring back the rows the
    // dialog started with.
    void GetDefaultColumnSetItems(IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override { out = Build(columns); }
    void GetSortColumn(std::int32_t& order, std::string& field) override {
        order = 0;
        field.clear();
    }
    void GetCurrentItems(ComPtr<IColumnSetItems>& out) override { out = nullptr; }

private:
    // Turns column infos into items in the order given, numbering them from 0; the dialog shows
    // these numbers from 1.
    static ComPtr<IColumnSetItems> Build(IColumnInfos* columns) {
        auto items = makeCom<appsvc::TColumnSetItems>();
        for (int i = 0; i < columns->GetCount(); ++i) {
            ComPtr<IColumnInfo> c;
            columns->GetColumn(i, c);
            auto it = makeCom<appsvc::TColumnSetItem>();
            c->GetPropName(it->fieldName);
            c->GetCaption(it->caption);
            it->xh = i;
            it->visible = c->GetVisible();
            it->fix = c->GetFix();
            it->must = c->GetIsMust();
            // Field type 2 is the amount type that Columns sets. A visible amount starts totalled
            // (1), a hidden one starts untotalled (0), and any other type gets -1, which a click
            // cannot turn into a total.
            it->isSum = c->GetFieldType() == 2 ? (it->visible ? 1 : 0) : -1;
            items->Add(it.get());
        }
        return items;
    }
};

// Plain pointers without ownership; Doubles keeps the objects alive.
struct Services {
    host::TScriptedUIService* ui;
    FakeColumnSetManager* columnSets;
};

Services& Doubles() {
    // A function-local static, so the host is started and both services registered once, at the
    // first use, however many tests run.
    static Services s = [] {
        auto& h = test::TestHost::start();
        auto ui = makeCom<host::TScriptedUIService>();
        h.factory()->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui.get()));
        auto cs = makeCom<FakeColumnSetManager>();
        h.factory()->RegisterService(IColumnSetManager::IID, static_cast<IColumnSetManager*>(cs.get()));
        // detach gives up the references without releasing them, so the pointers stay valid until
        // the process ends and do not depend on the order in which statics are destroyed.
        return Services{ui.detach(), cs.detach()};
    }();
    return s;
}

// The defaults describe a plain shown column, so {"XM"} is enough for one. The flags follow in the
// order visible, amount, fixed, required: {"GH", true, false, true} is a fixed column.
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
        // The prefix makes the caption differ from the property name, so a test that reads "列XM"
        // knows it sees the caption.
        c->SetCaption(std::string("列") + d.prop);
        c->SetVisible(d.visible);
        // Type 2 is what the service double recognises as an amount; the two places must agree.
        c->SetFieldType(d.amount ? 2 : 1);
        c->SetFix(d.fix);
        c->SetIsMust(d.must);
        list->Add(c.get());
    }
    return list;
}

// Starts each test with the application in place and both doubles emptied. Run opens the dialog,
// and the helpers below turn rows and columns into mouse positions.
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
        // Checks the model's consistency on each change the steps cause. In Fatal mode a broken
        // rule, such as a move signalled wrongly, aborts the run at that point.
        QAbstractItemModelTester tester(dlg.VSTColumnSet->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The timer is queued before Execute blocks and fires once the modal loop handles events.
        // With the dialog as context it cannot fire after the dialog is gone.
        QTimer::singleShot(0, &dlg, [&] {
            steps(dlg);
            // Without this a test whose steps do not close the dialog would hang in the modal
            // loop.
            if (dlg.isVisible()) dlg.reject();  // a step that left it open
        });
        return dlg.Execute(columns, "GRID_TEST", columns, showSum);
    }

    static grid::TVSTNode* Node(Tfrm_ColumnSet& d, int row) { return d.VSTColumnSet->Model()->TopNode(row); }
    static QRect CellOf(Tfrm_ColumnSet& d, int row, int column) { return d.VSTColumnSet->CellRect(Node(d, row), column); }
    // Asks the dialog itself for the place of the mark, so the clicks follow its layout instead of
    // repeating pixel numbers.
    static QRect MarkOf(Tfrm_ColumnSet& d, int row, int column) { return Tfrm_ColumnSet::MarkRect(CellOf(d, row, column)); }
    static void ClickMark(Tfrm_ColumnSet& d, int row, int column) {
        QTest::mouseClick(d.VSTColumnSet->viewport(), Qt::LeftButton, {}, MarkOf(d, row, column).center());
    }
    // Scrolls first, because the cell of a row outside the page has no clickable place in the
    // viewport. The click goes to the caption column, where it selects without toggling a mark.
    static void SelectRow(Tfrm_ColumnSet& d, int row) {
        d.VSTColumnSet->ScrollIntoView(Node(d, row));
        QTest::mouseClick(d.VSTColumnSet->viewport(), Qt::LeftButton, {}, CellOf(d, row, Tfrm_ColumnSet::colCaption).center());
    }
    // Gives -1 when nothing is selected.
    static int SelectedRow(Tfrm_ColumnSet& d) {
        const auto nodes = d.VSTColumnSet->SelectedNodes();
        return nodes.empty() ? -1 : nodes.front()->Index();
    }
    // The mark a cell shows, as the rules give it to the painting (the painting itself is
    // checked against the pictures below).
    static bool Mark(Tfrm_ColumnSet& d, int row, int column) {
        // Any column other than colVisible is answered from the totals, so callers should pass
        // colVisible or colSum.
        return column == Tfrm_ColumnSet::colVisible ? d.Rules().IsVisible(row) : d.Rules().IsSummed(row);
    }
    static QString TextAt(Tfrm_ColumnSet& d, int row, int column) { return d.VSTColumnSet->NodeText(Node(d, row), column); }
    static QString CaptionAt(Tfrm_ColumnSet& d, int row) { return TextAt(d, row, Tfrm_ColumnSet::colCaption); }
    static void Click(kit::TQWTSpeedButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    host::TScriptedUIService& ui() { return *Doubles().ui; }
    FakeColumnSetManager& service() { return *Doubles().columnSets; }
};

// The confirm button alone is no reason to write: the untouched set must lead to no save, no apply
// and no message, and the caller is told that nothing changed.
TEST_F(ColumnSetDialog, ConfirmingWithoutAChangeWritesNothing) {
    auto cols = Columns({{"XM"}, {"SRE", true, true}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        EXPECT_EQ(d.VSTColumnSet->RootNodeCount(), 2);
        EXPECT_EQ(TextAt(d, 1, Tfrm_ColumnSet::colNo), "2");
        EXPECT_EQ(CaptionAt(d, 0), "列XM");
        Click(d.btnOK);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(service().saves, 0);
    EXPECT_EQ(service().applies, 0);
    EXPECT_TRUE(ui().calls().empty());
}

TEST_F(ColumnSetDialog, HideMoveAndTotalThenConfirmSavesAndApplies) {
    // One column for each rule: GH is fixed, XM required, BZ plain, SRE and YNSE are amounts. All
    // five start visible.
    auto cols = Columns({{"GH", true, false, true}, {"XM", true, false, false, true}, {"BZ"}, {"SRE", true, true},
                         {"YNSE", true, true}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        // Fixed GH and required XM keep their marks; BZ hides.
        ClickMark(d, 0, Tfrm_ColumnSet::colVisible);
        ClickMark(d, 1, Tfrm_ColumnSet::colVisible);
        ClickMark(d, 2, Tfrm_ColumnSet::colVisible);
        EXPECT_TRUE(Mark(d, 0, Tfrm_ColumnSet::colVisible));
        EXPECT_TRUE(Mark(d, 1, Tfrm_ColumnSet::colVisible));
        EXPECT_FALSE(Mark(d, 2, Tfrm_ColumnSet::colVisible));
        // The header box stands for all columns being shown, so hiding BZ alone is enough to clear
        // it.
        EXPECT_FALSE(d.chkSFXS->isChecked());
        // YNSE is no longer totalled; SRE moves up above BZ.
        ClickMark(d, 4, Tfrm_ColumnSet::colSum);
        EXPECT_FALSE(Mark(d, 4, Tfrm_ColumnSet::colSum));
        SelectRow(d, 3);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        // SRE was row 3 and is now row 2, which pushes BZ down to row 3.
        EXPECT_EQ(CaptionAt(d, 2), "列SRE");
        EXPECT_EQ(SelectedRow(d), 2) << "the moved row stays selected";
        // A row next to the fixed first one cannot cross it.
        SelectRow(d, 1);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        EXPECT_EQ(CaptionAt(d, 1), "列XM");
        Click(d.btnOK);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(service().saves, 1);
    EXPECT_EQ(service().savedGrid, "GRID_TEST");
    // GH and XM are unchanged, SRE stands before BZ after the move, BZ is hidden, and YNSE is
    // still shown with its total off. The -1 entries confirm that text columns did not pick up a
    // total.
    EXPECT_EQ(service().savedOrder, "GH:1:-1,XM:1:-1,SRE:1:1,BZ:0:-1,YNSE:1:0");
    EXPECT_EQ(service().applies, 1);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"显示列设定保存成功。"}));
}

TEST_F(ColumnSetDialog, HeaderBoxHidesAllButFixedAndRequiredAndClearsTotals) {
    // Two columns that resist hiding and two that do not, one of them an amount, so that clearing
    // the totals can be told apart from having none.
    auto cols = Columns({{"GH", true, false, true}, {"XM", true, false, false, true}, {"SRE", true, true}, {"BZ"}});
    Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        EXPECT_TRUE(d.chkSFXS->isChecked()) << "every column is shown";
        QTest::mouseClick(d.chkSFXS, Qt::LeftButton);
        EXPECT_FALSE(d.chkSFXS->isChecked());
        EXPECT_TRUE(Mark(d, 0, Tfrm_ColumnSet::colVisible));
        EXPECT_TRUE(Mark(d, 1, Tfrm_ColumnSet::colVisible));
        EXPECT_FALSE(Mark(d, 2, Tfrm_ColumnSet::colVisible));
        EXPECT_FALSE(Mark(d, 3, Tfrm_ColumnSet::colVisible));
        // Hiding takes the total from 1 to 0 for the amount, while BZ keeps -1: the clearing must
        // not turn a column that cannot be totalled into one that can.
        EXPECT_EQ(d.Rules().Row(2)->GetIsSum(), 0);
        EXPECT_EQ(d.Rules().Row(3)->GetIsSum(), -1);
        // A hidden column cannot be totalled.
        ClickMark(d, 2, Tfrm_ColumnSet::colSum);
        EXPECT_FALSE(Mark(d, 2, Tfrm_ColumnSet::colSum));
        // The second click works the other way and shows the hidden columns again. The steps end
        // with the dialog open, and Run rejects it.
        QTest::mouseClick(d.chkSFXS, Qt::LeftButton);
        EXPECT_TRUE(d.chkSFXS->isChecked());
        EXPECT_TRUE(Mark(d, 3, Tfrm_ColumnSet::colVisible));
    });
}

TEST_F(ColumnSetDialog, TotalColumnShownOnlyWhenAskedAndSomethingCanBeTotalled) {
    struct Case {
        // The total column is hidden unless both conditions hold; the rows cover both true and
        // each one false alone.
        bool showSum, anyAmount, hidden;
    } const cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        auto cols = c.anyAmount ? Columns({{"XM"}, {"SRE", true, true}}) : Columns({{"XM"}, {"BZ"}});
        Run(cols.get(), c.showSum, [&](Tfrm_ColumnSet& d) {
            EXPECT_EQ(d.VSTColumnSet->isColumnHidden(Tfrm_ColumnSet::colSum), c.hidden) << c.showSum << c.anyAmount;
        });
    }
}

TEST_F(ColumnSetDialog, MovingNeedsASelectedRowAndStopsAtTheEnds) {
    auto cols = Columns({{"A"}, {"B"}});
    const bool result = Run(cols.get(), true, [this](Tfrm_ColumnSet& d) {
        // Nothing is selected when the dialog opens, so both buttons answer with a message, each
        // with its own wording.
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        QTest::mouseClick(d.BtnDown, Qt::LeftButton);
        EXPECT_EQ(ui().messages(), (std::vector<std::string>{"请选择需要上移的可选信息", "请选择需要下移的可选信息"}));
        // With a row selected, a move beyond the first or last place does nothing and adds no
        // message.
        SelectRow(d, 0);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        SelectRow(d, 1);
        QTest::mouseClick(d.BtnDown, Qt::LeftButton);
        EXPECT_EQ(CaptionAt(d, 0), "列A");
        // A move without effect must not count as a change; otherwise confirming would save an
        // unchanged list and return true.
        EXPECT_FALSE(d.Rules().Modified());
        Click(d.btnOK);
    });
    EXPECT_FALSE(result);
}

TEST_F(ColumnSetDialog, CancelAsksToSaveAChange) {
    for (bool yes : {false, true}) {
        service().Reset();
        ui().clear();
        auto cols = Columns({{"XM"}, {"BZ"}});
        // The answer is set before the dialog runs, since the question comes up inside its modal
        // loop.
        ui().answer(yes);
        const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
            ClickMark(d, 1, Tfrm_ColumnSet::colVisible);
            Click(d.btnCancel);
        });
        // Answering yes to the question has the same outcome as confirming, one save and a true
        // result. Answering no drops the change.
        EXPECT_EQ(result, yes);
        EXPECT_EQ(service().saves, yes ? 1 : 0);
        // Stops here if no question was asked, as the next lines read the first call. With yes,
        // further calls may follow it, so the total is not checked.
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

TEST_F(ColumnSetDialog, FailedSaveStillEndsWithOkButAppliesNothing) {
    service().saveResult = -1;
    auto cols = Columns({{"XM"}, {"BZ"}});
    const bool result = Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        ClickMark(d, 1, Tfrm_ColumnSet::colVisible);
        Click(d.btnOK);
    });
    // The result says that a changed set was confirmed, not that it was stored. The message and
    // the missing apply tell the failure.
    EXPECT_TRUE(result);
    EXPECT_EQ(service().applies, 0);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"显示列设定保存失败。"}));
}

TEST_F(ColumnSetDialog, ResetRebuildsTheDefaultsAfterConfirmation) {
    auto cols = Columns({{"XM"}, {"BZ"}, {"SRE", true, true}});
    const bool result = Run(cols.get(), true, [this](Tfrm_ColumnSet& d) {
        // Hides BZ and moves SRE above it, so the reset has both a mark and an order to restore.
        ClickMark(d, 1, Tfrm_ColumnSet::colVisible);
        SelectRow(d, 2);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        // The refused question comes first, to show that the changes survive it; the same button
        // then resets with the next answer.
        ui().answer(false);
        Click(d.btnReSet);
        EXPECT_EQ(CaptionAt(d, 1), "列SRE") << "refused: nothing reset";
        ui().answer(true);
        Click(d.btnReSet);
        EXPECT_EQ(CaptionAt(d, 1), "列BZ");
        EXPECT_TRUE(Mark(d, 1, Tfrm_ColumnSet::colVisible));
        // The rows now equal those at opening, yet the reset counts as a change, because the
        // stored settings may differ from the defaults. Confirming therefore saves them.
        EXPECT_TRUE(d.Rules().Modified());
        Click(d.btnOK);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(service().savedOrder, "XM:1:-1,BZ:1:-1,SRE:1:1");
}

// What the grid paints: the common style's heights, the dialog's header, row colours, selected
// row and check pictures that follow the clicks.
TEST_F(ColumnSetDialog, TreePaintsRowsMarksAndHeaderInTheCommonStyle) {
    auto cols = Columns({{"XM"}, {"SRE", true, true}, {"BZ"}});
    Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        grid::TVSTTree* tree = d.VSTColumnSet;
        EXPECT_EQ(tree->HeaderHeight(), 44);
        EXPECT_EQ(tree->DefaultNodeHeight(), 40);
        EXPECT_EQ(CellOf(d, 0, Tfrm_ColumnSet::colNo).height(), 40);
        // Samples one pixel at mid-height, 10 pixels in from the right edge of the caption cell,
        // where these short captions leave the background free.
        auto background = [&](int row) {
            const QRect cell = CellOf(d, row, Tfrm_ColumnSet::colCaption);
            return QColor(tree->viewport()->grab().toImage().pixel(cell.right() - 10, cell.center().y()));
        };
        // Cuts the mark's picture out of a fresh grab, so two marks can be compared without naming
        // the pictures.
        auto mark = [&](int row, int column) { return tree->viewport()->grab().toImage().copy(MarkOf(d, row, column)); };
        EXPECT_EQ(background(0), QColor(Qt::white));
        EXPECT_EQ(background(1), kit::ToQColor(0xFAFAFA));
        // Built from the header's own geometry, because the header paints on a viewport separate
        // from that of the rows.
        const QRect section(tree->header()->sectionViewportPosition(Tfrm_ColumnSet::colCaption), 0,
                            tree->header()->sectionSize(Tfrm_ColumnSet::colCaption), tree->header()->height());
        EXPECT_EQ(QColor(tree->header()->viewport()->grab().toImage().pixel(section.right() - 10, section.center().y())),
                  kit::ToQColor(0xF5F5F5));
        // The check columns' captions start 24 pixels in, clear of the header box's place.
        const QImage header = tree->header()->viewport()->grab().toImage();
        const int sumLeft = tree->header()->sectionViewportPosition(Tfrm_ColumnSet::colSum);
        // Reports whether any pixel differs from the header colour in the 13 lines around the
        // middle, from the first x up to but not including the second.
        auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = header.height() / 2 - 6; y <= header.height() / 2 + 6; ++y)
                    if (QColor(header.pixel(x, y)) != kit::ToQColor(0xF5F5F5)) return true;
            return false;
        };
        // Offsets 3 to 23 must be empty and 24 to 83 must hold some of the caption.
        EXPECT_FALSE(inked(sumLeft + 3, sumLeft + 24));
        EXPECT_TRUE(inked(sumLeft + 24, sumLeft + 84));
        // XM is shown and cannot be totalled: a ticked and a blank picture in one row; hiding it
        // blanks the first.
        EXPECT_NE(mark(0, Tfrm_ColumnSet::colVisible), mark(0, Tfrm_ColumnSet::colSum));
        EXPECT_EQ(mark(1, Tfrm_ColumnSet::colVisible), mark(1, Tfrm_ColumnSet::colSum)) << "SRE: both ticked";
        // Once XM is hidden its mark turns blank like the one in the total column, so the two
        // pictures that differed above become equal.
        ClickMark(d, 0, Tfrm_ColumnSet::colVisible);
        EXPECT_EQ(mark(0, Tfrm_ColumnSet::colVisible), mark(0, Tfrm_ColumnSet::colSum));
        SelectRow(d, 2);
        // Unselected, row 2 would follow the alternation and be white like row 0, so this colour
        // comes from the selection.
        EXPECT_EQ(background(2), kit::ToQColor(0xD5EAD0));
        EXPECT_NE(d.BtnUP->grab().toImage(), d.BtnDown->grab().toImage()) << "the buttons draw their arrows";
    });
}

TEST_F(ColumnSetDialog, LongListScrollsAndAMoveKeepsThePlace) {
    auto cols = Columns({{"C00"}, {"C01"}, {"C02"}, {"C03"}, {"C04"}, {"C05"}, {"C06"}, {"C07"}, {"C08"}, {"C09"},
                         {"C10"}, {"C11"}, {"C12"}, {"C13"}, {"C14"}, {"C15"}, {"C16"}, {"C17"}, {"C18"}, {"C19"}});
    Run(cols.get(), true, [](Tfrm_ColumnSet& d) {
        // The frame has its own scroll bars beside those of the tree, which is why the positions
        // of both are checked below.
        grid::TVSTFrame* frame = d.Grid()->Frame();
        EXPECT_FALSE(frame->RangeBar1()->isHidden()) << "twenty rows do not fit";
        EXPECT_TRUE(frame->RangeBar2()->isHidden()) << "the columns fit beside the bar";
        // Scrolled to the end, the selected row in the middle of the page.
        SelectRow(d, 15);
        // Comes after the selection, because SelectRow scrolls by itself and would change the
        // position to be kept.
        frame->RangeBar1()->setValue(frame->RangeBar1()->maximum());
        const int scroll = d.VSTColumnSet->verticalScrollBar()->value();
        EXPECT_GT(scroll, 0);
        QTest::mouseClick(d.BtnUP, Qt::LeftButton);
        // Row 15 moved to index 14, and its number column reads "15" since the numbers shown start
        // at 1.
        EXPECT_EQ(CaptionAt(d, 14), "列C15");
        EXPECT_EQ(TextAt(d, 14, Tfrm_ColumnSet::colNo), "15");
        EXPECT_EQ(SelectedRow(d), 14);
        // The move must not send the list back to the top or scroll to the row, as the user may
        // press the button several times in a row.
        EXPECT_EQ(d.VSTColumnSet->verticalScrollBar()->value(), scroll);
        EXPECT_EQ(frame->RangeBar1()->value(), scroll) << "the frame's bar follows";
    });
}

}  // namespace g3_columnset_dialog
#endif
