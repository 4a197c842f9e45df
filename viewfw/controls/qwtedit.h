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

// Why a typed amount is not taken, in the clerk's words ("【收入】：[abc]不是正确的金额数据格式。";
// no "【】" part without a name): empty when it is a plain decimal of at most `decimals` decimals and
// `limit` characters within the range of money, negative only when allowed. Empty text is taken.
QString AmountRefusal(const QString& text, const QString& name, int decimals, bool allowNegative,
                      int limit = 32767);

// Why a text is not taken by a field of at most `limit` characters, naming the field and not
// repeating the text ("【备注】：内容过长：最多256个字符，已填写300个。"): empty within the limit.
QString LengthRefusal(const QString& text, const QString& name, int limit);

// Moves the focus on as Tab would: the kit's answer to Enter.
void FocusNextLikeTab(QWidget* w);

class TQWTEdit;
// A field of a plain form or search line: Enter stays the line's own (its search, the dialog's
// default button), and a text past `maxLength` is kept whole and refused naming the field after
// its label `caption`, for the action to refuse (viewfw::RefuseTypedText) instead of cutting it.
TQWTEdit* NewPlainEdit(QWidget* parent, const char* name, int maxLength, const QString& caption);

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

    // Every field takes every character typed, pasted or dropped and cuts nothing: a text past
    // the field's limit (SetMaxLength) is kept as typed, for correction, with the refusal naming
    // the field as its error hint, and TypedRefusal and Amount tell it. The name is the one its
    // refusals give it, from the field's label as the screen shows it ("*转让股数：" names
    // 转让股数: the required mark and the colon dropped).
    void SetFieldName(const QString& caption);
    QString FieldName() const { return fieldName_; }
    // A checked field (the editors' amount and count fields, the grids' amount cells) also keeps a
    // text that is no amount the field can hold, with its refusal, and Amount() has none.
    void SetCheckedField(const QString& caption);
    bool CheckedField() const { return checked_; }
    // Whether the field takes a minus: by default the signed-decimal style's.
    void SetAllowNegative(bool v);
    bool AllowNegative() const;
    // The characters the field may hold, a longer text refused naming the field. QLineEdit's own
    // setter is hidden: it would cut what the clerk typed.
    void SetMaxLength(int n);
    int MaxLength() const { return limit_; }
    // Why the field's text is not taken, in the clerk's words and naming the field (the name
    // given, else the field's own): empty when it is taken.
    QString TypedRefusal(const QString& name = {}) const;
    // For a cell editor's end: whether the text is refused, the focus then back on the field (its
    // balloon shows why) for correction.
    bool KeepsRefusedText();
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
    void renewRefusalHint();
    QString decorated(const QString& fixed) const;
    QString fixedText(const QString& number) const;
    void formatForEditing();
    void formatForDisplay();
    void updateColors();
    void showBalloon();
    void releaseBalloon();

    using QLineEdit::maxLength;
    using QLineEdit::setMaxLength;

    TInputStyle inputStyle_ = TInputStyle::ISText;
    int decimalLength_ = 0;
    bool checked_ = false;
    QString fieldName_;
    int allowNegative_ = -1;  // -1: as the style says
    static constexpr int kWidestText = 32767;  // the line edit's own limit, never lowered
    int limit_ = kWidestText;
    QString shownRefusal_;  // the refusal this field put up as its error hint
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
