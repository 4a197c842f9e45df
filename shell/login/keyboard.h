#pragma once
// The on-screen keyboard for password edits: a frameless tool window that opens when the user asks
// for it (the keyboard icon beside the edit), stays above the edit's window, never covers a button
// of that window and never takes the focus from the edit. Its keys are shuffled every time it is attached to an edit, so that
// where a click lands tells nothing about the character typed.
#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <random>
#include <vector>

#include "viewfw/controls/windowdrag.h"

namespace qwt::shell::login {

class TvirKeyboardForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeyboardWidth = 594;
    static constexpr int kHeaderHeight = 40;
    static constexpr int kBoardHeight = 165;
    static constexpr int kCell = 33;
    static constexpr int kKeyCount = 68;
    // Characters of the backspace, space, case-switch and close keys.
    static constexpr int kBackspace = 8;
    static constexpr int kSpace = 32;
    static constexpr int kSwitchCase = 10;
    static constexpr int kClose = 13;

    TvirKeyboardForm();

    // The three groups, each shuffled on its own: 32 symbols, 26 letters, 10 digits.
    void Shuffle();
    void ShowFor(QLineEdit* edit, bool reshuffle);
    // Keeps the window "shown" but without size.
    void HideKeyboard();
    bool IsKeyboardShown() const;

    // The cell of a column and row of the board (board coordinates) and the key it holds:
    // 0..67 the shuffled keys, -1..-4 backspace, space, case switch and close.
    static QRect KeyCell(int column, int row, int& keyIndex);
    QString KeyText(int keyIndex) const;
    // The font a key's text is drawn in (the function keys' smaller).
    static QFont KeyFont(int keyIndex);
    int KeyChar(int keyIndex) const;
    // What a click on a key with that character does.
    void PressChar(int ch);

    const std::vector<QString>& Keys() const { return keys_; }
    bool UpperCase() const { return upper_; }
    QLineEdit* Target() const { return target_; }
    std::function<void()> OnClose;  // called when the close key is used

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Place();
    void Hover(int column, int row);
    void RestoreFocus();

    QPointer<QLineEdit> target_;
    std::vector<QString> keys_;
    bool upper_ = false;
    int hoverColumn_ = -1;
    int hoverRow_ = -1;
    int hoverChar_ = 0;
    bool placingOnly_ = false;
    kit::TWindowDrag drag_{this};
    std::mt19937 random_;
};

// Where the keyboard of that size goes, in screen coordinates: right under the edit when it covers
// no button of the edit's window there, else below that window, above it, right or left of it,
// the first that lies on the screen and covers no button (below the window when none does).
QRect KeyboardPlacement(const QRect& edit, const QRect& window, const QList<QRect>& buttons, const QRect& screen,
                        const QSize& size);

// The keyboard of the library, made (and shuffled) on first use.
TvirKeyboardForm* GetVirKeyboard();
// The keyboard when one exists; none otherwise.
TvirKeyboardForm* ExistingVirKeyboard();

}  // namespace qwt::shell::login
