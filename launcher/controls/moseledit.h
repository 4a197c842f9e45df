#pragma once
// A single-line edit with a thin coloured border whose sides can be switched off, a hover and
// focus colour, Enter acting as Tab, and four input styles. In a numeric style it takes only
// digits and one decimal point, keeps a floating-point Value, shows the bare number while it has
// the focus and the formatted one ("%" after it, "￥" before it) when it loses the focus.
#include <QLineEdit>
#include <cstdint>

#include "viewfw/controls/kittypes.h"

namespace qwt::launcher {

enum class TInputStyle : std::uint8_t { ISText, ISPercent, ISNumber, IsCurrency };

enum TSideLine : std::uint8_t { SL_LEFT = 1, SL_RIGHT = 2, SL_TOP = 4, SL_BUTTOM = 8 };
using TSideLines = std::uint8_t;
inline constexpr TSideLines kAllSideLines = SL_LEFT | SL_RIGHT | SL_TOP | SL_BUTTOM;

// The desktop's system colour, the edit's border when neither hovered nor focused.
inline constexpr kit::TColor clDesktop = static_cast<kit::TColor>(0xFF000001u);

class TMoselEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMoselEdit(QWidget* parent = nullptr);

    TInputStyle InputStyle() const { return inputStyle_; }
    // ISText clears the text; a numeric style shows Value in its format.
    void SetInputStyle(TInputStyle s);
    int DecimalLength() const { return decimals_; }
    void SetDecimalLength(int n);
    double Value() const { return value_; }
    // Ignored in ISText.
    void SetValue(double v);
    // Value in the style's format: with the focus the bare number, else with "%" or "￥".
    QString FormatValue(bool focused) const;

    kit::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(kit::TColor c);
    kit::TColor UnfocusedColor() const { return unfocusedColor_; }
    void SetUnfocusedColor(kit::TColor c);
    kit::TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(kit::TColor c);
    TSideLines SideLines() const { return sideLines_; }
    void SetSideLines(TSideLines s);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    bool Hovered() const { return hovered_; }
    // The colour the border is drawn in now.
    kit::TColor CurrentBorderColor() const;

signals:
    void MouseMoveIn();
    void MouseMoveOut();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool numeric() const { return inputStyle_ != TInputStyle::ISText; }
    void showValue(bool focused);
    void takeText(const QString& text);
    void refuseNonNumber(const QString& text);

    TInputStyle inputStyle_ = TInputStyle::ISText;
    int decimals_ = 0;
    double value_ = 0;
    kit::TColor borderColor_ = 0x008080;
    kit::TColor unfocusedColor_ = clDesktop;
    kit::TColor disableColor_ = clDesktop;
    TSideLines sideLines_ = kAllSideLines;
    bool tabOnEnter_ = true;
    bool hovered_ = false;
    bool selectOnClick_ = false;
    QString lastNumber_;  // the last text that read as a number, restored when an edit spoils it
};

}  // namespace qwt::launcher
