#pragma once
// What the report fill tests share: the view opened through the host's entry with a main view
// window that counts the refresh messages, the special-deduction reminder kept quiet, and small
// helpers to read the UI double's calls.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/winmsg.h"
#include "wagetax/views/fill_view.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {

// Counts the refresh messages posted to the main view's window.
class FillRefreshCounter : public QObject {
public:
    int refreshes = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

class FillTest : public ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the view of an income item through InternalViewCenter and waits for its first load.
    TFrm_YKYJView_ReportFill* open(const std::string& sdxm, const std::string& funcCode = "06-02-01-00",
                                   const std::string& extra = "");
    // Marks the month declared (SBBZ 2) until the test ends.
    void declareMonth();
    // The texts of the boxes shown since the last clear, and whether one equals text.
    bool shown(const std::string& text) const;
    // The content of the last text file shown in the viewer; empty when none.
    std::string lastFileShown() const;
    // Adds a payee to the staff register without a record of the month.
    void addPayee(const std::string& nsrid, const std::string& name, const std::string& idNumber);
    int countWages() const;

    FillRefreshCounter refreshes;
    std::unique_ptr<QWidget> mainWindow;
};

}  // namespace qwt::wagetax::views::test
