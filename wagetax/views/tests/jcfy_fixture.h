#pragma once
// The basic-deduction dialogs' tests: the income month January 2021, the system's current month
// set per test (and put back after it), the agent's done marks and stored list emptied, payees of
// the staff register, the tax servers' list of the year, and a window standing for the main view
// that counts the refreshes posted to it.
#include <QDialog>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/winmsg.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {

class RefreshCounter : public QWidget {
public:
    int refreshes = 0;

protected:
    bool event(QEvent* e) override;
};

// Ends a dialog's modal loop without its own closing checks.
inline void EndModal(QDialog& d) { d.done(QDialog::Rejected); }

class JcfyTest : public ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The system's current month ("yyyyMM").
    static void SetCurrentMonth(const std::string& month);
    // A payee of the register (employed since 2018, takes the basic deduction); its NSRID.
    std::string Payee(const std::string& name);
    // The servers' list of 2021: payee id and the choice ("Y", "N", or "" for an open one).
    static void ServerList(const std::vector<std::pair<std::string, std::string>>& entries);
    // The stored list of 2021: payee id to SFKC.
    std::map<std::string, std::string> Stored() const;
    // The agent's registration number on the channel.
    static std::string Djxh();
    // Texts of the information boxes shown so far.
    std::vector<std::string> infos() const;
    win::WinHandle mainWindow() { return win::HandleOf(main_.get()); }
    int refreshes() const { return main_ ? main_->refreshes : 0; }

    std::unique_ptr<RefreshCounter> main_;  // made in SetUp, once the application exists

private:
    std::string savedMonth_;
};

}  // namespace qwt::wagetax::views::test
