// A month through the views' own widgets, as the agent goes: comprehensive income opened by the
// host's code and embedded in a container, three payees' wages in the month, step 2 calculates,
// step 4 declares against the tax-server stand-in and the feedback is fetched until the month is
// declared; a refusal of the servers shows their message and leaves the month editable.
// With QWT_VIEWS_SHOTS naming a folder, a picture of each step is saved there.
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "kernel/rtl/files.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewaccess.h"
#include "wagetax/views/viewentry.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace e2e_month_cases {

// Saves a picture of the widget when QWT_VIEWS_SHOTS names a folder (PNG, owner only).
void Shot(QWidget* widget, const char* name) {
    const char* folder = std::getenv("QWT_VIEWS_SHOTS");
    if (!folder || !*folder || !widget) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    widget->grab().save(&buffer, "PNG");
    SavePrivateFile(std::string(folder) + "/" + name + ".png", std::string_view(png.constData(), png.size()));
}

// The kit's speed button of a caption under root; none when there is none shown.
qwt::kit::TQWTSpeedButton* ButtonOf(QWidget* root, const QString& caption) {
    for (auto* b : root->findChildren<qwt::kit::TQWTSpeedButton*>())
        if (b->Caption() == caption && b->isVisible()) return b;
    return nullptr;
}

void Click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

constexpr const char* kMonth = "202001";

class MonthTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        if (HasFatalFailure()) return;
        // A month the tax servers take declarations for, the first of its year (no earlier months to
        // fetch).
        TestEnv::get().setMonths(kMonth, kMonth);
        clearDeclarations();
        categoryManager()->ReSet();
        // The month's staff: the register starts every test empty.
        AddWage("V0001", "张三", "110101199003070011", "12000.00");
        AddWage("V0002", "李四", "110101199003070038", "8000.50");
        AddWage("Z1", "孙八", "110101199003070054", "4500.00");
    }
    void TearDown() override {
        if (main_) delete main_.data();
        clearDeclarations();
        ViewsTest::TearDown();
    }
    // The agent's declaration records and payments, so that every test starts undeclared.
    static void clearDeclarations() {
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        for (const char* table : {"QWT_YKYJ_SBZB", "JKZB"})
            if (TestEnv::get().db()->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
    }

    // Opens comprehensive income as the host does: by its code, then embedded in the container.
    bool openMain() {
        const std::intptr_t h = InternalViewCenter(1, "06-01-00-00", "");
        if (h == -1) return false;
        main_ = win::WidgetOfHandle(h);
        if (!main_) return false;
        win::ViewSize size{container()->width(), container()->height()};
        win::SendWinMessage(h, win::msg::ViewEmbed, reinterpret_cast<std::intptr_t>(&size), win::HandleOf(container()));
        if (main_->parentWidget() != container()) main_->setParent(container());
        main_->resize(container()->size());
        main_->show();
        QApplication::processEvents();
        return true;
    }
    QWidget* step(const char* name) const { return main_ ? main_->findChild<QWidget*>(name) : nullptr; }
    // The declaration view's status label: the one showing a declaration status.
    QLabel* statusLabel() const {
        auto* view = LivingReportDeclareView();
        if (!view) return nullptr;
        for (auto* label : view->findChildren<QLabel*>()) {
            const QString t = label->text();
            if (t == QStringLiteral("待申报") || t.startsWith(QStringLiteral("申报成功")) ||
                t.startsWith(QStringLiteral("申报失败")) || t.startsWith(QStringLiteral("申报待")) ||
                t.endsWith(QStringLiteral("处理中")))
                return label;
        }
        return nullptr;
    }
    QString statusText() const {
        auto* label = statusLabel();
        return label ? label->text() : QString();
    }
    // Presses "立即获取" of the feedback wait as soon as it shows, for as long as the test runs.
    void fetchFeedbackAtOnce() {
        auto* timer = new QTimer(container());
        QObject::connect(timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    if (auto* b = ButtonOf(w, QStringLiteral("立即获取"))) Click(b);
        });
        timer->start(50);
    }

    QPointer<QWidget> main_;
};

TEST_F(MonthTest, AMonthIsCalculatedDeclaredAndItsFeedbackShown) {
    ASSERT_TRUE(openMain()) << "the main view does not open";
    Shot(container(), "1-income");
    ASSERT_TRUE(WaitFor([] { return LivingSelectSDXMView() != nullptr; })) << "step 1 opens at once";

    Click(step("btnTaxCalc"));
    ASSERT_TRUE(WaitFor([] { return LivingCalcTaxView() != nullptr; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !rows("SELECT NSRID FROM QWT_YKYJ_GZXJJSB WHERE KJYWRID = 12").empty(); }, 5000))
        << "the month is calculated when the calculation view shows: " << testing::PrintToString(ui().ops()) << " "
        << testing::PrintToString(ui().messages());
    Shot(container(), "2-calculated");

    // The servers accept at the first feedback.
    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    Click(step("btnSBBBS"));
    ASSERT_TRUE(WaitFor([] { return LivingReportDeclareView() != nullptr; }, 5000));
    EXPECT_EQ(statusText(), QStringLiteral("待申报"));
    Shot(container(), "4-to-declare");
    fetchFeedbackAtOnce();
    Click(ButtonOf(LivingReportDeclareView(), QStringLiteral("发送申报")));
    ASSERT_TRUE(WaitFor([&] { return statusText().startsWith(QStringLiteral("申报成功")); }, 10000))
        << statusText().toStdString() << " / " << testing::PrintToString(ui().ops()) << " "
        << testing::PrintToString(ui().messages());
    auto* label = statusLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), GetYKYJStatusColor(label->text().toStdString()));
    EXPECT_GE(TestNet::get().postCount("ND002"), 1);
    // 12000.00, 8000.50 and 4500.00 in January less 5000.00 each, at 3 %: 210.00 + 90.02 + 0.
    const auto tax = rows("SELECT YBTSE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 12 AND SBBZ = 2");
    ASSERT_EQ(tax.size(), 1u);
    EXPECT_EQ(tax[0].at("YBTSE"), "300.02");
    Shot(container(), "4-declared");
}

TEST_F(MonthTest, ARefusalShowsTheServersMessageAndTheMonthStaysEditable) {
    ASSERT_TRUE(openMain()) << "the main view does not open";
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "纳税人识别号不存在"));
    Click(step("btnTaxCalc"));
    ASSERT_TRUE(WaitFor([&] { return !rows("SELECT NSRID FROM QWT_YKYJ_GZXJJSB WHERE KJYWRID = 12").empty(); }, 5000))
        << testing::PrintToString(ui().messages());
    Click(step("btnSBBBS"));
    ASSERT_TRUE(WaitFor([] { return LivingReportDeclareView() != nullptr; }, 5000));
    fetchFeedbackAtOnce();
    Click(ButtonOf(LivingReportDeclareView(), QStringLiteral("发送申报")));
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& m : ui().messages())
            if (m.find("纳税人识别号不存在") != std::string::npos) return true;
        return false;
    }, 10000)) << testing::PrintToString(ui().ops()) << " " << testing::PrintToString(ui().messages());
    EXPECT_FALSE(statusText().startsWith(QStringLiteral("申报成功")));
    ComPtr<IYKYJDeclareManager> declare;
    categoryManager()->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    EXPECT_FALSE(declare->IsDeclared());
    Shot(container(), "4-refused");
}

}  // namespace e2e_month_cases
}  // namespace qwt::wagetax::views::test
