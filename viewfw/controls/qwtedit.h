#pragma once
// The single-line edit of the view forms: plain text, or a numeric field for percentages, plain
// numbers, money with the "￥" sign and signed decimals. Numeric styles filter what gets in (typed,
// pasted, dropped or composed alike), keep a Value beside the text, show the bare number while
// edited and the formatted one otherwise. Amounts are read from the text as typed, never through a
// double, so that every digit shown is the digit handed over. The flat frame turns red with an
// error text, whose balloon shows while the edit has the focus.
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "kernel/rtl/currency.h"

#include "viewfw/controls/kittypes.h"
#include "viewfw/controls/msghint.h"

namespace qwt::kit {

enum class TInputStyle : std::uint8_t { ISText, ISPercent, ISNumber, IsCurrency, IsFloat };
enum TSideLine : std::uint8_t { SL_LEFT = 1, SL_RIGHT = 2, SL_TOP = 4, SL_BUTTOM = 8 };
using TSideLines = std::uint8_t;
inline constexpr TSideLines AllSideLines = SL_LEFT | SL_RIGHT | SL_TOP | SL_BUTTOM;

// Whether a numeric style may hold the text an insertion would leave: the characters of the style
// only (digits and "."; signed decimals also "-"), at most one "." and at most one "-".
bool NumericTextAllowed(TInputStyle style, const QString& resulting);

// Moves the focus on as Tab would: the kit's answer to Enter.
void FocusNextLikeTab(QWidget* w);

class TQWTEdit : public QLineEdit, public TErrorHintOwner {
    Q_OBJECT
public:
    explicit TQWTEdit(QWidget* parent = nullptr);
    ~TQWTEdit() override;

    TInputStyle InputStyle() const { return inputStyle_; }
    void SetInputStyle(TInputStyle s);
    int DecimalLength() const { return decimalLength_; }
    void SetDecimalLength(int n);
    // The number behind the text as a double: for figures that are no money (rates, counts, sizes).
    double Value() const;
    void SetValue(double v);
    // The bare number of the text ("￥" and "%" dropped, blanks trimmed, empty counted as "0").
    QString NumberText() const;
    // The amount the text holds, read exactly (more than four decimals halve away from zero); none
    // when the text is no number or past the range of money.
    std::optional<Currency> Amount() const;
    // As Amount; a text that is no amount raises std::runtime_error with the clerk's message.
    Currency RequireAmount() const;
    // Shows an amount with DecimalLength decimals, exactly (halves away from zero past them).
    void SetAmount(Currency v);
    Qt::Alignment TextAlignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    TSideLines SideLines() const { return sideLines_; }
    void SetSideLines(TSideLines s);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }
    bool UseSetColor() const { return useSetColor_; }
    void SetUseSetColor(bool v);
    QString InputHintText() const { return inputHintText_; }
    void SetInputHintText(const QString& t);
    // The font colour (the text colour with UseSetColor).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(TColor c);
    TColor UnfocusedColor() const { return unfocusedColor_; }
    void SetUnfocusedColor(TColor c);

    bool Hot() const { return hot_; }
    // The frame colours (inner, outer) for the current state, as painted.
    std::pair<TColor, TColor> FrameColors() const;

signals:
    // The text changed; silent while the field formats itself on losing the focus.
    void changed();
    void mouseMoveIn();
    void mouseMoveOut();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool numeric() const { return inputStyle_ != TInputStyle::ISText; }
    bool acceptsInsertion(const QString& inserted, int at = -1) const;
    void textToValue();
    QString decorated(const QString& fixed) const;
    QString fixedText(const QString& number) const;
    void formatForEditing();
    void formatForDisplay();
    void updateColors();
    void showBalloon();
    void releaseBalloon();

    TInputStyle inputStyle_ = TInputStyle::ISText;
    int decimalLength_ = 0;
    QString number_ = QStringLiteral("0");  // the bare number of the text: the value behind it, as typed
    TSideLines sideLines_ = AllSideLines;
    bool tabOnEnter_ = true;
    QString extraTag_;
    bool useSetColor_ = false;
    QString inputHintText_;
    TColor fontColor_ = 0x333333;
    TColor borderColor_ = 0xCDC6C4, disableColor_ = 0xCDC6C4, unfocusedColor_ = 0xCDC6C4;
    bool hot_ = false;
    bool selectAllArmed_ = true;
    bool silent_ = false;
};

}  // namespace qwt::kit
