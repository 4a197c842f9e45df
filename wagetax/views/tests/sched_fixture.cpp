/*
 * Prepares a month for the schedule views and works their grids as a user would. Set-up empties
 * the detail tables and makes a probe window, whose handle goes to the views as their main view
 * and which counts the refresh messages they send. Payees get a wage first, and then the one
 * column that puts them on a schedule. Cells are edited through the grid's real editors, so a
 * refused text shows up as a false result. Tear-down deletes the views before the probe they refer
 * to.
 */
#include "wagetax/views/tests/sched_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "kernel/intf/db.h"
#include "viewfw/controls/dateedit.h"
#include "wagetax/views/sched_bxview.h"
#include "wagetax/views/sched_jmview.h"

namespace qwt::wagetax::views::test {

bool MainViewProbe::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType &&
        static_cast<win::WinMessageEvent*>(e)->message == win::msg::Msg35225)
        ++refreshes;
    // Counted messages are still passed on, so the probe otherwise behaves as a plain widget.
    return QWidget::event(e);
}

void ScheduleTest::SetUp() {
    ViewsTest::SetUp();
    probe_ = std::make_unique<MainViewProbe>();
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    for (const char* table : {"QWT_YKYJ_SYJKBXMXB", "QWT_YKYJ_SYYLBXMXB", "QWT_YKYJ_JMMXB"})
        if (TestEnv::get().db()->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
}

void ScheduleTest::TearDown() {
    // Collected first: a view's own pop-up windows are top-levels that go with it.
    std::vector<QPointer<QWidget>> views;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TInsuranceScheduleView*>(w) || qobject_cast<Tfrm_YKYJFuBFill_JMSE*>(w)) views.emplace_back(w);
    // Deleting one view may take another with it; its QPointer is null by then, and deleting null
    // does nothing.
    for (const QPointer<QWidget>& view : views) delete view.data();
    probe_.reset();
    ViewsTest::TearDown();
}

std::string ScheduleTest::AddPayeeWith(const std::string& name, const char* column, const char* amount) {
    const std::string nsrid = AddWage(NewNsrid(), name, NewIdNumber(), "9000.00");
    // The schedules list payees declared item by item only.
    auto payees = TestEnv::get().payees();
    ComPtr<INsrItem> payee;
    payees->GetNsrItemByNsrid(nsrid, payee);
    if (payee) {
        payee->SetSBFS(1);
        // The function returns a value, so a fatal assertion can't be used; the failure is
        // recorded and the set-up goes on.
        if (payees->SaveNsrItem(payee.get()) != 0) ADD_FAILURE() << "payee " << nsrid << " not itemised";
    }
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    // The amount is written into the SQL as it stands, e.g. "SET JMSE = 100.00", so it must be a
    // plain number.
    cmd->ExecSQL(std::string("UPDATE QWT_YKYJ_GZXJB SET ") + column + " = " + amount + " WHERE NSRID = '" + nsrid + "'");
    return nsrid;
}

void ScheduleTest::DeclareMonth() { MarkMonth(2); }

std::string ScheduleTest::MainViewParams() const {
    return "FYKYJMainForm=" + std::to_string(win::HandleOf(probe_.get())) + ";";
}

namespace {
template <class W>
W* shownChild(QWidget* parent) {
    // isHidden() tells whether the editor itself was hidden, whatever the state of its parents, so
    // editors left over from earlier cells are skipped.
    for (W* w : parent->findChildren<W*>())
        if (!w->isHidden()) return w;
    return nullptr;
}
}  // namespace

bool ScheduleTest::EditCell(grid::TVSTTree* tree, int row, int column, const QString& text) {
    grid::TVSTNode* node = tree->Model()->TopNode(row);
    if (!node) return false;
    tree->SetFocusedNode(node, column);
    if (!tree->EditNode(node, column)) return false;
    QWidget* area = tree->viewport();
    // The combo box is tried before the line edit because an editable one contains a line edit
    // that the last search would find. A text the combo doesn't list gives index -1, which selects
    // nothing.
    if (auto* combo = shownChild<QComboBox>(area)) combo->setCurrentIndex(combo->findText(text));
    else if (auto* date = shownChild<kit::TqxMosselDateEdit>(area)) date->SetText(text);
    else if (auto* line = shownChild<QLineEdit>(area)) line->setText(text);
    else return false;
    return tree->EndEdit();
}

QString ScheduleTest::CellText(grid::TVSTTree* tree, int row, int column) {
    return tree->NodeText(tree->Model()->TopNode(row), column);
}

bool ScheduleTest::SelectRow(grid::TVSTTree* tree, const QString& name) {
    for (int row = 0; row < tree->RootNodeCount(); ++row) {
        if (CellText(tree, row, 1) != name) continue;
        grid::TVSTNode* node = tree->Model()->TopNode(row);
        // Drops earlier selections, so the row found is the only one selected.
        tree->ClearSelection();
        tree->SetFocusedNode(node, 0);
        tree->SetSelected(node, true);
        return true;
    }
    return false;
}

std::vector<std::string> ScheduleTest::infoTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : ui().calls())
        if (call.op == "ShowInfo" && !call.args.empty()) texts.push_back(call.args[0]);
    return texts;
}

bool ScheduleTest::Shown(const std::string& text) const {
    const auto texts = infoTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace qwt::wagetax::views::test
