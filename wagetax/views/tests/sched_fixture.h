#pragma once
// The schedule views' tests: payees whose wage of the month states a health premium, a pension
// amount or a reduced tax (so that the schedule managers list them), the views opened through the
// library's exports and loaded, the month marked declared, cells edited through the grid's editors,
// and a stand-in main view window that counts the refresh messages it receives.
#include <QWidget>

#include <string>

#include "platform/win/winmsg.h"
#include "viewfw/grid/vsttree.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {

// A window standing for the main view: counts the refresh messages posted to it.
class MainViewProbe : public QWidget {
public:
    int refreshes = 0;

protected:
    bool event(QEvent* e) override;
};

class ScheduleTest : public ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A payee with a wage of the month whose column (SYJKBX, SYYLBX, JMSE or MSSD) holds amount;
    // its NSRID.
    std::string AddPayeeWith(const std::string& name, const char* column, const char* amount);
    // The current month's declaration record marked declared (the views read it when made).
    void DeclareMonth();
    // The view of the export answered as a top-level, loaded; none when none was made.
    template <class View>
    View* OpenLoaded(std::intptr_t handle) {
        auto* view = dynamic_cast<View*>(win::WidgetOfHandle(handle));
        if (!view) return nullptr;
        WaitFor([view] { return !view->tmrInit->isActive(); });
        QApplication::processEvents();
        return view;
    }
    // The exports' parameter text naming the probe as the main view.
    std::string MainViewParams() const;
    MainViewProbe& probe() { return *probe_; }

    // Edits a cell as the user does: its editor opened, the text put in, the edit ended.
    static bool EditCell(grid::TVSTTree* tree, int row, int column, const QString& text);
    static QString CellText(grid::TVSTTree* tree, int row, int column);
    // Focuses and selects the row whose name column reads name; false when there is none.
    static bool SelectRow(grid::TVSTTree* tree, const QString& name);
    // Texts of the information boxes shown since the test began.
    std::vector<std::string> infoTexts() const;
    bool Shown(const std::string& text) const;

private:
    std::unique_ptr<MainViewProbe> probe_;
};

}  // namespace qwt::wagetax::views::test
