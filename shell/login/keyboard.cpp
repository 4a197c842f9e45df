/*
 * Draws an on-screen keyboard with shuffled keys and types its characters into a line edit,
 * without taking the focus itself. Mouse events become a grid cell, KeyCell turns the cell into a
 * key index, and KeyChar turns the index into the character that PressChar applies on release.
 * Painting walks the same KeyCell mapping, so picture and hits agree. ShowFor picks the edit and
 * queues Place, which finds a free spot near it. One shared instance sits behind the free
 * functions; hiding shrinks it to nothing instead of closing it, so shown means visible and wide
 * enough.
 */
#include "shell/login/keyboard.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"

namespace qwt::shell::login {

namespace {

constexpr unsigned kKeyboardFrameColor = 14926731;
constexpr unsigned kKeyboardGridColor = 14935011;
constexpr unsigned kKeyboardHoverColor = 16641243;

// The entries follow the negative indices from KeyCell: index i is entry -i - 1, so -4 is entry 3,
// the close key. Reordering them would swap the keys.
struct KeyboardFunctionKey {
    const char* label;
    int ch;
};
// Index -1 is the first entry.
constexpr KeyboardFunctionKey kKeyboardFunctionKeys[] = {
    {"退格", TvirKeyboardForm::kBackspace},
    {"空格", TvirKeyboardForm::kSpace},
    {"切换大小写", TvirKeyboardForm::kSwitchCase},
    {"关闭", TvirKeyboardForm::kClose},
};

// The printable ASCII characters 33 to 126 are 94; without 52 letters and 10 digits, 32 symbols
// remain.
QString KeyboardSymbols() {
    QString s;
    for (char c = 33; c < 127; ++c)
        if (!QChar::isLetterOrNumber(static_cast<char16_t>(c))) s += QLatin1Char(c);
    return s;
}

// The QPointer empties itself when the keyboard is deleted, so the next GetVirKeyboard builds a
// new one instead of using a dead pointer.
QPointer<TvirKeyboardForm>& KeyboardSlot() {
    static QPointer<TvirKeyboardForm> keyboard;
    return keyboard;
}

}  // namespace

TvirKeyboardForm::TvirKeyboardForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      // The order of the keys must not be guessable: seeded from the system's random source,
      // never from the clock.
      random_(std::random_device{}()) {
    setObjectName("virKeyboardForm");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is down and keys would not light up under
    // the pointer.
    setMouseTracking(true);
    resize(kKeyboardWidth, kHeaderHeight + kBoardHeight);
    Shuffle();
}

// Draws without replacement, so each character appears exactly once. Groups are shuffled
// separately and keep their order: symbols at 0 to 31, letters at 32 to 57, digits at 58 to 67.
void TvirKeyboardForm::Shuffle() {
    keys_.clear();
    keys_.reserve(kKeyCount);
    const QString groups[] = {KeyboardSymbols(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                              QStringLiteral("0123456789")};
    for (QString group : groups) {
        while (!group.isEmpty()) {
            std::uniform_int_distribution<int> pick(0, static_cast<int>(group.size()) - 1);
            const int at = pick(random_);
            keys_.push_back(group.mid(at, 1));
            group.remove(at, 1);
        }
    }
}

// A keyboard that is not yet visible is shuffled even when reshuffle is false. One shrunk by
// HideKeyboard still counts as visible, so it skips the show branch and gets its size back in
// Place.
void TvirKeyboardForm::ShowFor(QLineEdit* edit, bool reshuffle) {
    placingOnly_ = true;
    if (reshuffle) {
        Shuffle();
        placingOnly_ = false;
    }
    target_ = edit;
    if (!isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        // The form holding the edit owns the keyboard before it shows, so that a window manager
        // keeps it above that form (set after showing, it may open behind it).
        if (edit && edit->window()) {
            // The native window must exist before a transient parent can be set on it.
            if (!windowHandle()) create();
            if (edit->window()->windowHandle()) windowHandle()->setTransientParent(edit->window()->windowHandle());
        }
        show();
        raise();
        Shuffle();
        // Showing a window can move the focus; the widget that had it gets it back.
        if (focused) focused->setFocus();
    }
    // Queued, so placing happens once control returns to the event loop, after the show and
    // pending changes.
    QMetaObject::invokeMethod(this, &TvirKeyboardForm::Place, Qt::QueuedConnection);
}

// Takes the first candidate that lies wholly on the screen and covers no button. If none
// qualifies, the place below the window is used without either test, only shifted sideways. An
// invalid screen rectangle switches off both the shift and the screen test.
QRect KeyboardPlacement(const QRect& edit, const QRect& window, const QList<QRect>& buttons, const QRect& screen,
                        const QSize& size) {
    const int left = edit.left() + edit.width() / 2 - size.width() / 2;
    const QPoint candidates[] = {
        {left, edit.bottom() + 1},                   // right under the edit
        {left, window.bottom() + 1},                 // below the window
        {left, window.top() - size.height()},        // above it
        {window.right() + 1, edit.top()},            // right of it
        {window.left() - size.width(), edit.top()},  // left of it
    };
    auto onScreen = [&](QRect r) {
        if (!screen.isValid()) return r;
        // On a screen from 0 to 1919, a 500 wide keyboard starting at 1600 moves to 1420. The
        // inner max keeps the upper bound from falling under the lower one, which std::clamp
        // forbids, when the screen is narrower than the keyboard.
        r.moveLeft(std::clamp(r.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - r.width())));
        return r;
    };
    for (const QPoint& at : candidates) {
        const QRect r = onScreen(QRect(at, size));
        if (screen.isValid() && !screen.contains(r)) continue;
        if (std::none_of(buttons.begin(), buttons.end(), [&](const QRect& b) { return b.intersects(r); })) return r;
    }
    return onScreen(QRect(candidates[1], size));
}

namespace {

// The buttons of a window, in screen coordinates: Qt's own and the kit's painted ones.
QList<QRect> ButtonsOf(QWidget* window) {
    QList<QRect> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // The kit's painted buttons need not derive from QAbstractButton, so the class name is
        // tested too.
        const bool button = qobject_cast<QAbstractButton*>(w) || QByteArray(w->metaObject()->className()).contains("Button");
        if (button) out.append(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    }
    return out;
}

}  // namespace

// Passes the full keyboard size rather than the current one, which is zero after HideKeyboard.
// When ShowFor was called without a reshuffle, the keyboard only moves and rises, leaving focus
// and picture alone.
void TvirKeyboardForm::Place() {
    QLineEdit* edit = target_;
    if (!edit) return;
    QWidget* window = edit->window();
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect placed = KeyboardPlacement(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()),
                                           window ? window->frameGeometry() : QRect(), window ? ButtonsOf(window) : QList<QRect>(),
                                           screen ? screen->availableGeometry() : QRect(),
                                           QSize(kKeyboardWidth, kHeaderHeight + kBoardHeight));
    setGeometry(placed);
    raise();
    if (!placingOnly_) {
        update();
        RestoreFocus();
    }
}

void TvirKeyboardForm::RestoreFocus() {
    if (!target_) return;
    if (QWidget* w = target_->window()) w->activateWindow();
    target_->setFocus();
}

void TvirKeyboardForm::HideKeyboard() { setGeometry(0, 0, 0, 0); }

// The width test tells a real keyboard from one shrunk by HideKeyboard, which stays visible to Qt.
bool TvirKeyboardForm::IsKeyboardShown() const { return isVisible() && width() > 100; }

// Maps a grid cell to its rectangle, in board coordinates below the header, and its key index.
// Rows 0 to 2 hold 14 characters each and one function key; rows 3 and 4 hold 13 each beside the
// close key, which spans both rows. Row 3, column 0 gives 0 + 39 + 3 = 42, right after the 42 keys
// above, and row 4, column 12 gives 67, the last key.
QRect TvirKeyboardForm::KeyCell(int column, int row, int& keyIndex) {
    auto cell = [](int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); };
    if (row <= 2) {
        if (column > 13) {
            keyIndex = -(row + 1);
            return cell(463, row * kCell + 1, kKeyboardWidth - 1, row * kCell + kCell);
        }
        keyIndex = column + row * 14;
        return cell(column * kCell + 1, row * kCell + 1, column * kCell + kCell, row * kCell + kCell);
    }
    if (column > 12) {
        keyIndex = -4;
        return cell(430, 100, kKeyboardWidth - 1, kBoardHeight - 1);
    }
    keyIndex = column + row * 13 + 3;
    // The last row ends one pixel early to spare the board's frame.
    const int bottom = row * kCell + kCell - (row == 4 ? 1 : 0);
    return cell(column * kCell + 1, row * kCell + 1, column * kCell + kCell, bottom);
}

QString TvirKeyboardForm::KeyText(int keyIndex) const {
    if (keyIndex >= 0) {
        // An index past the keys yields empty text, which KeyChar turns into 0 and PressChar
        // ignores.
        if (keyIndex >= static_cast<int>(keys_.size())) return {};
        return upper_ ? keys_[keyIndex].toUpper() : keys_[keyIndex];
    }
    if (keyIndex < -4) return {};
    return QString::fromUtf8(kKeyboardFunctionKeys[-keyIndex - 1].label);
}

QFont TvirKeyboardForm::KeyFont(int keyIndex) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(keyIndex < 0 ? 12 : 16);
    return f;
}

// Built on KeyText, so the typed character follows the current case just as the painted one does.
int TvirKeyboardForm::KeyChar(int keyIndex) const {
    if (keyIndex >= 0) {
        const QString t = KeyText(keyIndex);
        return t.isEmpty() ? 0 : t.at(0).unicode();
    }
    if (keyIndex < -4) return 0;
    return kKeyboardFunctionKeys[-keyIndex - 1].ch;
}

void TvirKeyboardForm::PressChar(int ch) {
    if (ch == 0) return;
    if (ch == kClose) {
        if (OnClose) OnClose();
        HideKeyboard();
        return;
    }
    if (ch == kSwitchCase) {
        upper_ = !upper_;
        update();
        return;
    }
    QLineEdit* edit = target_;
    if (!edit) return;
    if (ch != kBackspace) {
        // Inserting replaces a selection and obeys the edit's own length limit and validator. The
        // space key comes through here as well.
        edit->insert(QString(QChar(ch)));
        return;
    }
    // Backspace acts only when the caret (or the selection) starts after the first character.
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (start > 0) edit->backspace();
}

void TvirKeyboardForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor frame(ColorName(kKeyboardFrameColor));
    p.fillRect(0, 0, width(), kHeaderHeight, frame);
    QFont title(QStringLiteral("宋体"));
    title.setPointSize(12);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(15, 10, width() - 15, kHeaderHeight - 10), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("虚拟键盘 - 密码输入器"));

    // From here on, coordinates count from the board's top, as KeyCell's do.
    p.translate(0, kHeaderHeight);
    p.fillRect(0, 0, width(), kBoardHeight, Qt::white);
    p.setPen(frame);
    p.drawRect(0, 0, width() - 1, kBoardHeight - 1);
    p.setPen(QColor(ColorName(kKeyboardGridColor)));
    // The fourth line stops at 429 and the vertical one at 462 stops 66 pixels short of the
    // board's end, so no line crosses the close key.
    for (int i = 1; i <= 4; ++i) p.drawLine(1, i * kCell, i == 4 ? 429 : width() - 2, i * kCell);
    for (int i = 1; i <= 14; ++i) {
        const int x = i * kCell;
        p.drawLine(x, 1, x, x == 462 ? kBoardHeight - 66 : kBoardHeight - 2);
    }
    // The close key comes up for four grid positions, and its text is drawn after any highlight,
    // so the fill cannot hide it.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 15; ++column) {
            int index = 0;
            const QRect r = KeyCell(column, row, index);
            if (row == hoverRow_ && column == hoverColumn_) p.fillRect(r, QColor(ColorName(kKeyboardHoverColor)));
            p.setFont(KeyFont(index));
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter, KeyText(index));
        }
}

// Remembers the cell and the character a release would type; -1, -1 clears both. An unchanged cell
// returns early to spare a repaint on each small move.
void TvirKeyboardForm::Hover(int column, int row) {
    if (column == hoverColumn_ && row == hoverRow_) return;
    hoverColumn_ = column;
    hoverRow_ = row;
    hoverChar_ = 0;
    if (column >= 0 && row >= 0) {
        int index = 0;
        KeyCell(column, row, index);
        hoverChar_ = KeyChar(index);
    }
    update();
}

void TvirKeyboardForm::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (drag_.Follow(e->globalPosition().toPoint())) return;
    const int y = pos.y() - kHeaderHeight;
    // Negative offsets must be caught before dividing: integer division rounds toward zero, so a
    // point just above the board would land in row 0.
    if (y < 0 || y >= kBoardHeight || pos.x() < 0 || pos.x() >= width())
        Hover(-1, -1);
    else
        Hover(pos.x() / kCell, y / kCell);
}

void TvirKeyboardForm::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (pos.y() < kHeaderHeight) {
        if (e->button() == Qt::RightButton) return;
        // The header moves the window; the system's move when it offers one.
        drag_.Begin(e->globalPosition().toPoint());
        RestoreFocus();
        return;
    }
    // The press point counts as hovered even when no move came before it.
    const int y = pos.y() - kHeaderHeight;
    if (y < kBoardHeight && pos.x() >= 0 && pos.x() < width()) Hover(pos.x() / kCell, y / kCell);
}

void TvirKeyboardForm::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_.End()) {
        RestoreFocus();
        return;
    }
    // The key under the pointer at release counts, not the one pressed. Sliding off the board
    // first clears hoverChar_ and types nothing.
    if (e->position().y() >= kHeaderHeight) PressChar(hoverChar_);
}

void TvirKeyboardForm::leaveEvent(QEvent*) { Hover(-1, -1); }

TvirKeyboardForm* GetVirKeyboard() {
    auto& slot = KeyboardSlot();
    if (!slot) slot = new TvirKeyboardForm();  // freed by FreeVirKeyboard
    return slot;
}

// Null when no keyboard exists; unlike GetVirKeyboard it creates none, so hiding or asking about
// one stays cheap.
TvirKeyboardForm* ExistingVirKeyboard() { return KeyboardSlot(); }

void ShowVirKeyboardFor(QLineEdit* edit, bool reshuffle) { GetVirKeyboard()->ShowFor(edit, reshuffle); }

void HideVirKeyboard() {
    if (auto* k = ExistingVirKeyboard()) k->HideKeyboard();
}

bool IsVirKeyboardShown() {
    auto* k = ExistingVirKeyboard();
    return k && k->IsKeyboardShown();
}

void ToggleVirKeyboardFor(QLineEdit* edit) {
    if (IsVirKeyboardShown())
        HideVirKeyboard();
    else
        ShowVirKeyboardFor(edit, true);
}

void FreeVirKeyboard() { delete KeyboardSlot().data(); }

// Re-places a shown keyboard beside its edit, for instance after the window moved. Passing false
// keeps the key order the user is reading and leaves the focus where it is.
void FollowVirKeyboard() {
    auto* k = ExistingVirKeyboard();
    if (k && k->IsKeyboardShown() && k->Target()) k->ShowFor(k->Target(), false);
}

}  // namespace qwt::shell::login
