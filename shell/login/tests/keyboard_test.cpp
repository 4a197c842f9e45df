// The on-screen keyboard: key map, cells, typing into the edit, case switch, backspace, placing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <set>

#include "shell/login/keyboard.h"
#include "shell/login/loginviewer.h"
#include "shell/login/loginparts.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {

namespace {

// A window with one password edit the keyboard serves.
struct L3KeyboardWindow {
    QWidget window;
    QLineEdit* edit;
    L3KeyboardWindow() {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.setGeometry(300, 200, 360, 120);
        window.show();
    }
};

// Clicks the board cell of a column and row.
void L3ClickCell(TvirKeyboardForm* k, int column, int row) {
    int index = 0;
    const QRect r = TvirKeyboardForm::KeyCell(column, row, index);
    QTest::mouseClick(k, Qt::LeftButton, {}, r.center() + QPoint(0, TvirKeyboardForm::kHeaderHeight));
}

// The column and row of the key that shows that text.
bool L3FindKey(TvirKeyboardForm* k, const QString& text, int& column, int& row) {
    for (row = 0; row < 5; ++row)
        for (column = 0; column < 15; ++column) {
            int index = 0;
            TvirKeyboardForm::KeyCell(column, row, index);
            if (index >= 0 && k->Keys()[index] == text) return true;
        }
    return false;
}

}  // namespace

class L3KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoginEnv::get();  // the application object
        FreeVirKeyboard();
    }
    void TearDown() override { FreeVirKeyboard(); }
};

TEST_F(L3KeyboardTest, KeysAreThreeShuffledGroupsInPlace) {
    TvirKeyboardForm* k = GetVirKeyboard();
    ASSERT_EQ(k->Keys().size(), 68u);
    std::set<QString> symbols, letters, digits;
    for (int i = 0; i < 32; ++i) symbols.insert(k->Keys()[i]);
    for (int i = 32; i < 58; ++i) letters.insert(k->Keys()[i]);
    for (int i = 58; i < 68; ++i) digits.insert(k->Keys()[i]);
    std::set<QString> wantSymbols, wantLetters, wantDigits;
    for (char c = 33; c < 127; ++c) {
        const QString s(QLatin1Char{c});
        if (c >= 'a' && c <= 'z') wantLetters.insert(s);
        else if (c >= '0' && c <= '9') wantDigits.insert(s);
        else if (!(c >= 'A' && c <= 'Z')) wantSymbols.insert(s);
    }
    EXPECT_EQ(symbols, wantSymbols);
    EXPECT_EQ(letters, wantLetters);
    EXPECT_EQ(digits, wantDigits);

    // Two attachments give two different orders (a repeat is a 1 in 32!·26!·10! chance).
    L3KeyboardWindow w;
    k->ShowFor(w.edit, true);
    const auto first = k->Keys();
    k->ShowFor(w.edit, true);
    EXPECT_NE(k->Keys(), first);
    // Placing only keeps the order.
    const auto second = k->Keys();
    k->ShowFor(w.edit, false);
    EXPECT_EQ(k->Keys(), second);
}

TEST_F(L3KeyboardTest, CellsAndKeyIndexes) {
    struct Case {
        int column, row, index, left, top, right, bottom;
    } const cases[] = {
        {0, 0, 0, 1, 1, 33, 33},         {13, 0, 13, 430, 1, 462, 33},    {13, 2, 41, 430, 67, 462, 99},
        {14, 0, -1, 463, 1, 593, 33},    {17, 1, -2, 463, 34, 593, 66},   {14, 2, -3, 463, 67, 593, 99},
        {0, 3, 42, 1, 100, 33, 132},     {12, 3, 54, 397, 100, 429, 132}, {0, 4, 55, 1, 133, 33, 164},
        {12, 4, 67, 397, 133, 429, 164}, {13, 3, -4, 430, 100, 593, 164}, {14, 4, -4, 430, 100, 593, 164},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        int index = 99;
        const QRect r = TvirKeyboardForm::KeyCell(c.column, c.row, index);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(r.left(), c.left);
        EXPECT_EQ(r.top(), c.top);
        EXPECT_EQ(r.left() + r.width(), c.right);
        EXPECT_EQ(r.top() + r.height(), c.bottom);
    }
    TvirKeyboardForm* k = GetVirKeyboard();
    const char* labels[] = {"退格", "空格", "切换大小写", "关闭"};
    const int chars[] = {8, 32, 10, 13};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k->KeyText(-(i + 1)), QString::fromUtf8(labels[i]));
        EXPECT_EQ(k->KeyChar(-(i + 1)), chars[i]);
    }
}

// Clicks type into the edit; the case key turns letters (only) upper case; backspace at the start
// does nothing; the close key hides the keyboard.
// Every key's text, in either case, fits its cell at the font it is drawn in.
TEST_F(L3KeyboardTest, EveryKeyTextFitsItsCell) {
    TvirKeyboardForm k;
    for (const bool upper : {false, true}) {
        if (k.UpperCase() != upper) k.PressChar(TvirKeyboardForm::kSwitchCase);
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 15; ++column) {
                int index = 0;
                const QRect cell = TvirKeyboardForm::KeyCell(column, row, index);
                const QString text = k.KeyText(index);
                const QFontMetrics fm(TvirKeyboardForm::KeyFont(index));
                EXPECT_LE(fm.horizontalAdvance(text), cell.width()) << text.toStdString();
                EXPECT_LE(fm.height(), cell.height()) << text.toStdString();
            }
    }
}

TEST_F(L3KeyboardTest, ClicksTypeIntoTheEdit) {
    L3KeyboardWindow w;
    ShowVirKeyboardFor(w.edit, true);
    TvirKeyboardForm* k = ExistingVirKeyboard();
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(k->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(k->testAttribute(Qt::WA_ShowWithoutActivating));
    // The placing runs queued after the call.
    const QPoint at = w.edit->mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsVirKeyboardShown() && k->y() == at.y() + w.edit->height(); }, 30000));
    // Right under the edit, centred on it.
    EXPECT_EQ(k->x(), at.x() + w.edit->width() / 2 - 297);
    EXPECT_EQ(k->y(), at.y() + w.edit->height());
    EXPECT_EQ(k->width(), 594);
    EXPECT_EQ(k->height(), 205);

    int column = 0, row = 0;
    ASSERT_TRUE(L3FindKey(k, "a", column, row));
    L3ClickCell(k, column, row);
    EXPECT_EQ(w.edit->text(), "a");
    L3ClickCell(k, 14, 2);  // case switch
    EXPECT_TRUE(k->UpperCase());
    int ci = 0;
    TvirKeyboardForm::KeyCell(column, row, ci);
    EXPECT_EQ(k->KeyText(ci), "A");
    L3ClickCell(k, column, row);
    int dc = 0, dr = 0;
    ASSERT_TRUE(L3FindKey(k, "5", dc, dr));
    L3ClickCell(k, dc, dr);
    int sc = 0, sr = 0;
    ASSERT_TRUE(L3FindKey(k, "#", sc, sr));
    L3ClickCell(k, sc, sr);
    L3ClickCell(k, 17, 1);  // space
    EXPECT_EQ(w.edit->text(), "aA5# ");

    w.edit->setCursorPosition(0);
    L3ClickCell(k, 14, 0);  // backspace at the start
    EXPECT_EQ(w.edit->text(), "aA5# ");
    w.edit->setSelection(0, 2);
    L3ClickCell(k, 14, 0);  // a selection from the start stays too
    EXPECT_EQ(w.edit->text(), "aA5# ");
    w.edit->setCursorPosition(3);
    L3ClickCell(k, 14, 0);
    EXPECT_EQ(w.edit->text(), "aA# ");
    EXPECT_EQ(w.edit->cursorPosition(), 2);
    w.edit->setSelection(1, 2);
    L3ClickCell(k, 14, 0);
    EXPECT_EQ(w.edit->text(), "a ");

    L3ClickCell(k, 13, 4);  // close
    EXPECT_FALSE(IsVirKeyboardShown());
    EXPECT_TRUE(k->isVisible());
}

// A move of the window brings the keyboard along under the same edit, keys unchanged.
TEST_F(L3KeyboardTest, FollowsTheWindowWithoutReshuffling) {
    L3KeyboardWindow w;
    ShowVirKeyboardFor(w.edit, true);
    TvirKeyboardForm* k = ExistingVirKeyboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsVirKeyboardShown(); }, 30000));
    const auto keys = k->Keys();
    w.window.move(w.window.x() + 40, w.window.y() + 30);
    const QPoint at = w.edit->mapToGlobal(QPoint(0, 0));
    FollowVirKeyboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->y() == at.y() + w.edit->height(); }, 30000));
    // Centred under the edit as far as the screen lets it: never past its right edge.
    const QRect screen = w.window.screen()->availableGeometry();
    EXPECT_EQ(k->x(), std::min(at.x() + w.edit->width() / 2 - 297, screen.right() + 1 - 594));
    EXPECT_EQ(k->Keys(), keys);

    // The header drags the keyboard; the keys stay where they are.
    const QPoint before = k->pos();
    QTest::mousePress(k, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(k, QPoint(150, 50));
    QTest::mouseRelease(k, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(k->pos(), before + QPoint(50, 30));
    EXPECT_EQ(k->Keys(), keys);

    HideVirKeyboard();
    EXPECT_FALSE(IsVirKeyboardShown());
    FollowVirKeyboard();  // a hidden keyboard stays hidden
    QCoreApplication::processEvents();  // runs the queued placing
    EXPECT_FALSE(IsVirKeyboardShown());
    FreeVirKeyboard();
    EXPECT_EQ(ExistingVirKeyboard(), nullptr);
}

}  // namespace qwt::shell::login::test

namespace qwt::shell::login::test {

// Where the keyboard goes: under the edit when that covers no button, else off the window.
TEST(L3KeyboardPlace, NeverOverAButtonOfTheWindow) {
    const QSize size(594, 205);
    const QRect window(300, 200, 400, 300), edit(350, 300, 300, 30), login(350, 340, 300, 40);
    struct Case {
        const char* what;
        QList<QRect> buttons;
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        {"no button under the edit", {}, QRect(0, 0, 1920, 1080), QRect(203, 330, 594, 205)},
        {"the login button under the edit", {login}, QRect(0, 0, 1920, 1080), QRect(203, 500, 594, 205)},
        {"no room below the window", {login}, QRect(0, -10, 1920, 660), QRect(203, -5, 594, 205)},
        {"no room below or above", {login}, QRect(0, 100, 1920, 500), QRect(700, 300, 594, 205)},
        {"kept on the screen at its left", {login}, QRect(250, 0, 1000, 1080), QRect(250, 500, 594, 205)},
    };
    for (const Case& c : cases) {
        const QRect r = KeyboardPlacement(edit, window, c.buttons, c.screen, size);
        EXPECT_EQ(r, c.expected) << c.what;
        for (const QRect& b : c.buttons) EXPECT_FALSE(r.intersects(b)) << c.what;
    }
}

// The login window: the keyboard waits for its icon, then opens over no button of the window.
TEST_F(L3KeyboardTest, OpensFromItsIconOnlyAndCoversNoButtonOfTheLoginWindow) {
    Tfrm_LoginViewer login;
    login.pgLogin->setCurrentWidget(login.spQWTOnline);
    login.pgCtl_login->setCurrentWidget(login.spAccount);
    login.show();
    login.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    login.edtPassword->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsVirKeyboardShown());  // the focus alone opens nothing

    login.imgAccVirClick();
    TvirKeyboardForm* k = ExistingVirKeyboard();
    ASSERT_TRUE(k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsVirKeyboardShown(); }, 30000));
    QCoreApplication::processEvents();  // the queued placing
    const QRect board = k->geometry();
    int buttons = 0;
    for (QWidget* w : login.findChildren<QWidget*>()) {
        if (!w->isVisible() || !QByteArray(w->metaObject()->className()).contains("Button")) continue;
        ++buttons;
        EXPECT_FALSE(board.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
    }
    EXPECT_GT(buttons, 0);  // 登 录 among them
    // Above its window: the login window owns it.
    ASSERT_TRUE(k->windowHandle());
    EXPECT_EQ(k->windowHandle()->transientParent(), login.windowHandle());

    login.imgAccVirClick();  // the icon again closes it
    EXPECT_FALSE(IsVirKeyboardShown());
}

}  // namespace qwt::shell::login::test
