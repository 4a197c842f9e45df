/*
 * Prepares the schedule managers for a test and puts the main view into the test's container.
 * SetUp runs the shared fixture first and continues only if that succeeded. OpenMain turns the
 * entry function's handle into a widget, sends the embed message, then settles parent, size and
 * visibility and processes the pending events, so a test gets a view that is already shown.
 */
#include "nonres/views/tests/nrfixture.h"

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::nonres::views::test {

void NrViewsTest::SetUp() {
    FamilyViewsTest::SetUp();
    if (HasFatalFailure()) return;
    auto reliefs = GetFJMJMXXManager();
    auto equity = GetFJMGQZRFBManager();
    ASSERT_TRUE(reliefs && equity);
    ASSERT_EQ(reliefs->Init(kMonth, "FORCEUPDATE"), 0);  // makes the family's tables too
    equity->Clear();
}

TFrmFJMMgr* NrViewsTest::OpenMain() {
    const std::intptr_t h = ViewCenter(1, "09-01-00-00", "Handle=7;");
    EXPECT_NE(h, -1);
    main_ = qobject_cast<TFrmFJMMgr*>(win::WidgetOfHandle(h));
    EXPECT_TRUE(main_);
    if (!main_) return nullptr;
    win::ViewSize size{container()->width(), container()->height()};
    win::SendWinMessage(h, win::msg::ViewEmbed, reinterpret_cast<std::intptr_t>(&size), win::HandleOf(container()));
    // The view may have taken the container as its parent on the embed message; it is set here
    // only if not, because setParent hides a widget.
    if (main_->parentWidget() != container()) main_->setParent(container());
    main_->resize(container()->size());
    main_->show();
    QApplication::processEvents();
    return main_;
}

QWidget* NrViewsTest::ButtonOf(QWidget* root, const QString& caption) {
    for (auto* b : root->findChildren<kit::TQWTSpeedButton*>())
        if (b->Caption() == caption && b->isVisible()) return b;
    return nullptr;
}

}  // namespace qwt::nonres::views::test
