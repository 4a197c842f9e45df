// The main view's own behaviour beside the month's flow: the operation words of the report grid,
// clearing an item's month, the step messages of the other views, the reload on every other show,
// the announcement of a changed declaration state to other programs, and the list grids' cell
// editor (the decimals of its columns, an edit that recalculates and saves, one refused).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/win/sync.h"
#include "nonres/views/taxeditlink.h"
#include "nonres/views/tests/nrmonth.h"
#include "platform/win/winmsg.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::nonres::views::test {
namespace main_view_cases {

// Each byte counts as one unit of width, so a text is as wide as it is long and the expected
// boundaries can be worked out by hand. The pointer is the measure's context, which the test
// passes as null and the function ignores.
int OneAByte(const std::string& text, const void*) { return static_cast<int>(text.size()); }

TEST(NonresMainView, TheOperationWordUnderThePointer) {
    // "AB  CDEF" is 8 wide, centred in [100, 180): the boundary is 100 + 36 + 2 + 1 = 139.
    const struct {
        int x;
        const char* text;
        const char* word;
    } cases[] = {{120, "AB  CDEF", "AB"}, {138, "AB  CDEF", "AB"},   {139, "AB  CDEF", "CDEF"}, {179, "AB  CDEF", "CDEF"},
                 {100, "AB  CDEF", ""},   {180, "AB  CDEF", ""},     {150, "--", ""},           {150, "AB", "AB"}};
    // The cell spans 100 to 180 and neither edge counts as a hit: 100 and 180 give no word, 179
    // still does. Blank space beside the text belongs to the nearer word, so 120 answers "AB"
    // although the text starts at 136. A single word takes the whole cell: "AB" covers 139 to 141,
    // yet 150 hits it. A "--" has no word at all.
    for (const auto& c : cases)
        EXPECT_EQ(HitTestOperationWord(c.x, 100, 80, c.text, OneAByte, nullptr), c.word) << c.x << " " << c.text;
}

class MainViewTest : public NrMonthTest {
protected:
    // Walks the top rows and their direct children and returns the item of the first node that has
    // data and reads "1" in column 2, or an empty pointer when there is none. It finds the labour
    // row because the test stores exactly one labour record, so a test that stores more has to
    // change the text compared.
    static ComPtr<IQWT_FJM_ReportItem> LabourRow(TFrmFJMMgr* view) {
        auto* model = view->ReportGrid->Model();
        for (int i = 0; i < model->RootNodeCount(); ++i) {
            grid::TVSTNode* top = model->TopNode(i);
            // A node is initialised before its child count or data is read, so the search does not
            // depend on which rows the grid has already painted.
            model->InitNode(top);
            std::vector<grid::TVSTNode*> nodes{top};
            for (int c = 0; c < top->ChildCount(); ++c) {
                nodes.push_back(model->ChildNode(top, c));
                model->InitNode(nodes.back());
            }
            for (auto* n : nodes)
                if (view->ReportCellText(n, 2) == QStringLiteral("1") && n->Data())
                    return queryAs<IQWT_FJM_ReportItem>(n->Data());
        }
        return {};
    }
    // Counts the stored records straight from the table, so a grid that merely looks empty cannot
    // pass for a deletion.
    std::size_t labourRows() const { return rows("SELECT WYID FROM QWT_FJM_LDSDB").size(); }
};

TEST_F(MainViewTest, ClearingAnItemAsksFirstAndDeletesItsMonth) {
    ASSERT_FALSE(AddLabour("非居民丙", "10000.00").empty());
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    auto row = LabourRow(view);
    ASSERT_TRUE(row);
    // DoClearAction asks its question before it returns, so the scripted answer has to be queued
    // before the call.
    ui().answer(false);
    view->DoClearAction(row.get());
    EXPECT_EQ(labourRows(), 1u) << "the agent said no";
    ui().answer(true);
    // The same item serves both attempts; the smart pointer taken before the first one keeps it
    // alive while the grid refreshes.
    view->DoClearAction(row.get());
    EXPECT_EQ(labourRows(), 0u);
    EXPECT_FALSE(LabourRow(view)) << "the grid shows the item unfilled";
}

TEST_F(MainViewTest, ClickingAnItemsNameOpensItsListThroughTheHost) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    auto* model = view->ReportGrid->Model();
    grid::TVSTNode* row = nullptr;
    for (int i = 0; i < model->RootNodeCount() && !row; ++i) {
        grid::TVSTNode* top = model->TopNode(i);
        model->InitNode(top);
        // Only a top row that itself carries a report item will do; a category of several items
        // has its items one level down.
        if (top->Data() && queryAs<IQWT_FJM_ReportItem>(top->Data())) row = top;
    }
    ASSERT_TRUE(row) << "a category of one item shows as that item";
    // CellRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the grid widget.
    const QRect cell = view->ReportGrid->CellRect(row, 0);
    QTest::mouseClick(view->ReportGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(hostFunctions().requests.size(), 1u) << testing::PrintToString(ui().messages());
    const auto& request = hostFunctions().requests[0];
    std::string code, previous, handle;
    queryAs<IQWT_FJM_ReportItem>(row->Data())->GetNbFuncCode(code);
    // The first four characters of the item's code are cut off before the comparison, because only
    // the rest has to occur in the requested code. The code must have at least four characters, as
    // substr throws beyond the end.
    EXPECT_NE(request.code.find(code.substr(4)), std::string::npos) << request.code << " for " << code;
    GetBaseFuncs()->GetParamByKey(request.params, "PrevFuncCode", previous);
    GetBaseFuncs()->GetParamByKey(request.params, "Handle", handle);
    EXPECT_EQ(previous, "M9300-09-01-00-00");
    EXPECT_EQ(handle, std::to_string(win::HandleOf(view))) << "the list tells the main view of its changes";
}

TEST_F(MainViewTest, TheScheduleViewTakesTheAgentToStepThree) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    // A sent message is handled before the call returns, so the step can be checked on the next
    // line without processing events.
    win::SendWinMessage(win::HandleOf(view), win::msg::GotoDeclareStep, 2, 0);
    EXPECT_EQ(view->CurrentStep(), 1) << "only WParam 3 moves";
    win::SendWinMessage(win::HandleOf(view), win::msg::GotoDeclareStep, 3, 0);
    EXPECT_EQ(view->CurrentStep(), 3);
    EXPECT_TRUE(view->pnlSent->isVisible());
    EXPECT_FALSE(view->pnlMain->isVisible());
}

TEST_F(MainViewTest, EveryOtherShowReloadsTheView) {
    auto* view = OpenMain();  // the first show loads
    ASSERT_TRUE(view);
    ASSERT_EQ(view->CurrentStep(), 1);
    // A show that loads puts the view back at step 1; one that does not leaves it where it was.
    const struct {
        // Counts from the show inside OpenMain as number 1, so the loop starts at 2 and the odd
        // shows are the ones that load.
        int show;
        bool loads;
    } shows[] = {{2, false}, {3, true}, {4, false}, {5, true}};
    for (const auto& s : shows) {
        // Step 2 is the marker: a load resets the view to step 1, so a view still at step 2 has
        // not loaded. Left at step 1, both outcomes would look the same.
        view->SwitchStep(2);
        // The view has to be hidden first, since show() on a visible widget brings no new show
        // event.
        view->hide();
        view->show();
        QApplication::processEvents();
        EXPECT_EQ(view->CurrentStep(), s.loads ? 1 : 2) << "show " << s.show;
    }
}

TEST_F(MainViewTest, AChangedDeclarationStateIsAnnouncedToOtherProgramsOnce) {
    const char* name = "DS_SB_STATUS_CHANGED_FJM_2021";
    win::NamedEvent event(name);
    ASSERT_TRUE(event.valid());
    // Clears a signal that may be left under this name, which would make the checks below see an
    // announcement that this test did not cause.
    event.reset();
    ComPtr<IQWT_DeclareInfo> record;
    GetFJMDeclareManager()->GetDeclareInfo(record);
    ASSERT_TRUE(record);
    // These two values give the status text 申报处理中 asserted below; the change to be announced
    // starts from that state.
    record->SetSBBZ(2);
    record->SetSBFKBZ(5);
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    Click(view->btnSBBBS);
    view->tmrFK->stop();  // the automatic fetch is not this test's
    ASSERT_EQ(view->lblStatus->text(), QStringLiteral("申报处理中"));
    EXPECT_FALSE(event.wait(0)) << "opening the view and its step 3 announce nothing";

    // Another program waits for the event by its name.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The child opens the event anew by its name, as an unrelated program would, instead of
        // using the object copied by fork.
        win::NamedEvent waiting(name);
        // _exit leaves the copied process without running the test framework's or Qt's cleanup a
        // second time. The wait is limited, so the parent's waitpid ends even if no announcement
        // comes, and the exit code 0 means that the event was heard.
        _exit(waiting.wait(30000) ? 0 : 1);
    }
    record->SetSBFKBZ(3);
    record->SetKKFKBZ(0);
    view->RefreshSentPanel(false);
    EXPECT_TRUE(view->lblStatus->text().startsWith(QStringLiteral("申报成功"))) << view->lblStatus->text().toStdString();
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    // WEXITSTATUS has a meaning only for a process that ended normally, so this is asserted before
    // the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other program heard of the change";
    EXPECT_FALSE(event.wait(0)) << "one change, one announcement";
    view->RefreshSentPanel(false);
    EXPECT_FALSE(event.wait(0)) << "an unchanged state announces nothing";
}

TEST(NonresCellEditor, TheDecimalsOfAColumn) {
    // Decimals depend on the type as well as on the property: SRE has 0 under type 1 but 2 under
    // type 3, and three other properties of type 3 have 4. The result -1 marks columns such as XM
    // or SDYF that have no number of decimals.
    const struct {
        std::int32_t type;
        const char* prop;
        int decimals;
    } cases[] = {{1, "SRE", 0},          {12, "RS", 0},          {1, "ZZHM", -1},         {12, "GH", -1},
                 {3, "SRE", 2},          {3, "MGJSJG", 4},       {3, "GPQQXQGPMGJG", 4}, {3, "XZXGPJJZJG", 4},
                 {0, "XM", -1},          {2, "SDYF", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TPropertyEditLink_TaxBase::DecimalsOf(c.type, c.prop), c.decimals) << c.type << " " << c.prop;
}

class CellEditorTest : public NrMonthTest {
protected:
    // A one-row grid over the stored labour record, with the manager's caption of `prop` as its
    // only column and the cell editor of the lists.
    void SetUpGrid(const char* prop) {
        // The record has to be stored before LoadObjects runs below, which must then find exactly
        // this one.
        ASSERT_FALSE(AddLabour("非居民丁", "10000.00").empty());
        manager_ = GetFJMTaxItemManager(FJMItemKind::LWBC);
        ASSERT_TRUE(manager_);
        ASSERT_EQ(manager_->LoadObjects(items_, true, nullptr, nullptr, nullptr, false), 0);
        ASSERT_TRUE(items_ && items_->GetCount() == 1);
        items_->GetTaxItem(0, item_);
        ComPtr<IColumnInfos> infos;
        manager_->GetColumnInfos(infos);
        ASSERT_TRUE(infos);
        for (int i = 0; i < infos->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            infos->GetColumn(i, info);
            std::string name, caption;
            info->GetPropName(name);
            info->GetCaption(caption);
            if (name == prop) caption_ = caption;
        }
        // caption_ stays empty when no column has the property name asked for, so a misspelt name
        // fails here and not later as an empty cell.
        ASSERT_FALSE(caption_.empty());
        tree_ = std::make_unique<grid::TVSTTree>();  // its own top-level: the test owns it
        grid::TVSTHeaderColumn column;
        column.Text = QString::fromStdString(caption_);
        column.Width = 200;
        tree_->SetHeaderColumns({column}, 0);
        // The node gets a bare pointer; item_ holds the reference that keeps the record alive for
        // as long as the grid shows it.
        tree_->OnInitNode = [this](grid::TVSTNode* node) { node->SetData(item_.get()); };
        // The text is read from the record each time it is asked for, so a recalculated value
        // shows without loading again.
        tree_->OnGetText = [this](grid::TVSTNode*, int, QString& text) {
            std::string t;
            manager_->GetTextByCaption(item_.get(), caption_, t);
            text = QString::fromStdString(t);
        };
        // The editor's callback adds its bool to saved_, so the counter rises by one for a save
        // and stays as it is for an edit that ends without one.
        tree_->OnCreateEditor = [this](grid::TVSTNode*, int, std::shared_ptr<kit::IVTEditLink>& link) {
            link = std::make_shared<TPropertyEditLink_TaxBase>(manager_, nullptr, [this](bool saved) { saved_ += saved; });
        };
        tree_->SetEditable(true);
        // The row is created only after the callbacks are in place, so that they serve it from the
        // start.
        tree_->SetRootNodeCount(1);
        tree_->resize(400, 200);
        tree_->show();
    }
    // Types text into the cell and ends the edit; whether it ended.
    bool Edit(const QString& text) {
        // False can mean three things: the cell did not open, its editor is no line edit, or
        // EndEdit refused the text. The refusal test tells the last one apart by checking that the
        // grid is still editing.
        grid::TVSTNode* node = tree_->Model()->TopNode(0);
        if (!tree_->EditNode(node, 0)) return false;
        auto* editor = tree_->viewport()->findChild<QLineEdit*>();
        if (!editor) return false;
        editor->setText(text);
        return tree_->EndEdit();
    }

    ComPtr<IQWT_FJM_TaxItemManager> manager_;
    ComPtr<IQWT_FJM_TaxItems> items_;
    ComPtr<IQWT_FJM_TaxItem> item_;
    std::string caption_;
    // Declared after the manager and the record, so it is destroyed before them: the grid's
    // callbacks reach both through this fixture.
    std::unique_ptr<grid::TVSTTree> tree_;
    int saved_ = 0;
};

TEST_F(CellEditorTest, AChangedIncomeIsRecalculatedAndSavedAnUnchangedOneSavesNothing) {
    SetUpGrid("SRE");
    // Types back exactly the text the cell shows, so the edit ends normally with nothing to save.
    ASSERT_TRUE(Edit(QString::fromStdString([this] {
        std::string t;
        manager_->GetTextByCaption(item_.get(), caption_, t);
        return t;
    }())));
    EXPECT_EQ(saved_, 0) << "nothing changed";
    ASSERT_TRUE(Edit(QStringLiteral("20000"))) << testing::PrintToString(ui().messages());
    EXPECT_EQ(saved_, 1);
    // 20,000 less 20 % is 16,000, at 20 % less 1,410.
    EXPECT_EQ(item_->GetYNSE(), *Currency::parse("1790.00"));
    const auto stored = rows("SELECT SRE, YNSE FROM QWT_FJM_LDSDB");
    ASSERT_EQ(stored.size(), 1u);
    // Both sides are parsed as amounts, so "1790" and "1790.00" count as equal whatever form the
    // database returns.
    EXPECT_EQ(Currency::parse(stored[0].at("YNSE")), Currency::parse("1790"));
}

TEST_F(CellEditorTest, ARefusedIncomeKeepsTheEditorOpenAndTheRowUnchanged) {
    SetUpGrid("SRE");
    EXPECT_FALSE(Edit(QStringLiteral("-5"))) << "a negative income is refused";
    EXPECT_TRUE(tree_->IsEditing());
    EXPECT_EQ(item_->GetSRE(), *Currency::parse("10000"));
    EXPECT_EQ(saved_, 0);
    // The refused editor is still open, so it is cancelled here and not left to the destruction of
    // the grid.
    tree_->CancelEditNode();
}

}  // namespace main_view_cases
}  // namespace qwt::nonres::views::test
