/*
 * Keeps the text, the refusal and the look of a line edit in step, for plain and numeric fields.
 * An unchecked numeric field filters insertions through acceptsInsertion, while a checked one lets
 * them in and judges the result with TypedRefusal. The textChanged signal drives the rest: the
 * refusal hint is renewed, then the colours, then changed() goes out unless silent_ is set.
 * Gaining the focus strips a taken text to its bare number and losing it puts the sign back, so
 * the number is read through NumberText, which copes with both forms.
 */
#include "viewfw/controls/qwtedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {
constexpr TColor kEditGreyFace = 0xF5F2F0;
constexpr TColor kEditHintGrey = 0xCDC6C4;
constexpr TColor kEditTextColor = 0x333333;
// The fullwidth sign U+FFE5. The narrow U+00A5 is another character, and NumberText does not take
// it off.
const QString kYuan = QStringLiteral("￥");

// ASCII digits only. QChar::isDigit would also pass fullwidth digits, which an input method can
// produce.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The number in a text, 0 when it is not one.
double NumberOr0(const QString& t, bool* ok = nullptr) {
    bool good = false;
    const double v = t.toDouble(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}
}  // namespace

// Counts characters and ignores their places, so half-typed texts such as "-" or "." pass. "%" and
// "￥" fail, so the filter works on the bare number that formatForEditing leaves.
bool NumericTextAllowed(TInputStyle style, const QString& resulting) {
    if (style == TInputStyle::ISText) return true;
    int dots = 0, minus = 0;
    for (QChar c : resulting) {
        if (IsDigit(c)) continue;
        if (c == QLatin1Char('.')) {
            ++dots;
        } else if (c == QLatin1Char('-') && style == TInputStyle::IsFloat) {
            ++minus;
        } else {
            return false;
        }
    }
    return dots <= 1 && minus <= 1;
}

// The key press is sent, not posted, so the event may live on the stack. QWidget's own Tab
// handling then moves the focus.
void FocusNextLikeTab(QWidget* w) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
}

// The parent owns the new edit; with a null parent the caller must delete it. The field stays in
// ISText and unchecked, so length is its one ground for refusal.
TQWTEdit* NewPlainEdit(QWidget* parent, const char* name, int maxLength, const QString& caption) {
    auto* e = new TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->SetMaxLength(maxLength);
    e->SetFieldName(caption);
    e->SetTabOnEnter(false);
    return e;
}

TQWTEdit::TQWTEdit(QWidget* parent) : QLineEdit(parent), TErrorHintOwner(this) {
    setFrame(false);
    resize(120, 32);
    SetDefaultFont(this);
    setTextMargins(8, 0, 8, 0);
    setAttribute(Qt::WA_Hover);
    // The hint and the colours are brought up to date before changed() goes out, so a slot that
    // asks for TypedRefusal or Hint sees the state of the new text. silent_ holds back the signal
    // alone, not the two updates.
    connect(this, &QLineEdit::textChanged, this, [this] {
        renewRefusalHint();
        updateColors();
        if (!silent_) emit changed();
    });
    updateColors();
}

TQWTEdit::~TQWTEdit() { releaseBalloon(); }

void TQWTEdit::SetInputStyle(TInputStyle s) {
    if (s == inputStyle_) return;
    // Set before the text is read again, because NumberText and decorated both go by the current
    // style. Going to ISText empties the field instead.
    inputStyle_ = s;
    if (s == TInputStyle::ISText)
        clear();
    else
        setText(decorated(fixedText(NumberText())));
    renewRefusalHint();
}

void TQWTEdit::SetDecimalLength(int n) {
    if (n == decimalLength_) return;
    decimalLength_ = n;
    // The refusal is judged with the new length. At 0 decimals a checked field holding "1.25"
    // refuses it and keeps it, while an unchecked one rewrites it as "1".
    if (numeric() && TypedRefusal().isEmpty()) setText(decorated(fixedText(NumberText())));
    renewRefusalHint();
}

double TQWTEdit::Value() const { return NumberOr0(NumberText()); }

// Does nothing in the text style, and the same holds for SetAmount.
void TQWTEdit::SetValue(double v) {
    if (!numeric()) return;
    setText(decorated(QString::number(v, 'f', decimalLength_)));  // read back: ends rounded to the decimals shown
}

// Read from the text each time, never from a copy kept by the change signal: a view that writes
// the text with the signals blocked would otherwise leave the number of the record shown before.
QString TQWTEdit::NumberText() const {
    // Blanks go first so that a trailing "%" or leading "￥" is found at the very end or start. One
    // sign is taken off, and only that of the current style.
    QString t = text().left(254).trimmed();
    if (inputStyle_ == TInputStyle::ISPercent && t.endsWith(QLatin1Char('%'))) t.chop(1);
    if (inputStyle_ == TInputStyle::IsCurrency && t.startsWith(kYuan)) t.remove(0, kYuan.size());
    return t.isEmpty() ? QStringLiteral("0") : t;
}

std::optional<Currency> TQWTEdit::Amount() const {
    // An emptied field passes and gives zero, since NumberText turns it into "0". A text over the
    // limit gives none even if it is a good number.
    if (!TypedRefusal().isEmpty()) return std::nullopt;
    return Currency::parse(NumberText().toStdString(), RoundMode::HalfUp);
}

Currency TQWTEdit::RequireAmount() const {
    if (auto amount = Amount()) return *amount;
    // A refusal names the field, so it is the message of choice. The general message below is for
    // an unchecked field, where TypedRefusal looks at length alone and a text that Currency cannot
    // parse gets this far.
    if (const QString refusal = TypedRefusal(); !refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
    throw std::runtime_error("填写的数值“" + NumberText().toStdString() + "”不是有效的金额，请检查。");
}

// A label as the screen shows it names its field: without the required mark and the colon.
void TQWTEdit::SetFieldName(const QString& caption) {
    QString name = caption.trimmed();
    while (name.startsWith(QLatin1Char('*'))) name.remove(0, 1);
    while (name.endsWith(QStringLiteral("：")) || name.endsWith(QLatin1Char(':'))) name.chop(1);
    // The second trim takes the blanks that stood between mark, name and colon: "* 股数 ：" becomes "
    // 股数 " after the loops and "股数" here.
    fieldName_ = name.trimmed();
    renewRefusalHint();
}

void TQWTEdit::SetCheckedField(const QString& caption) {
    // Must come before SetFieldName, which renews the hint and judges the text by checked_.
    checked_ = true;
    SetFieldName(caption);
}

void TQWTEdit::SetAllowNegative(bool v) {
    // Either value replaces the style's default for good; no setter brings -1 back.
    allowNegative_ = v ? 1 : 0;
    renewRefusalHint();
}

bool TQWTEdit::AllowNegative() const {
    // Takes effect through TypedRefusal on checked fields. The filter of unchecked fields goes by
    // the style alone.
    return allowNegative_ < 0 ? inputStyle_ == TInputStyle::IsFloat : allowNegative_ == 1;
}

// The line edit's own limit stays at its widest: it would cut what the clerk typed or pasted.
void TQWTEdit::SetMaxLength(int n) {
    // A limit of 0 refuses any text that is not empty.
    limit_ = std::clamp(n, 0, kWidestText);
    renewRefusalHint();
}

// The checks run from shape to range, and the first that fails words the message: "-1.234" with
// two decimals and no minus allowed is told about the minus, not the decimals.
QString AmountRefusal(const QString& typed, const QString& name, int decimals, bool allowNegative, int limit) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return {};
    const QString head = (name.isEmpty() ? QString() : QStringLiteral("【%1】：").arg(name)) + QStringLiteral("[%1]").arg(t);
    const QString kind = decimals > 0 ? QStringLiteral("金额") : QStringLiteral("数值");
    const QString badShape = head + QStringLiteral("不是正确的%1数据格式").arg(kind);
    // Takes "12", "12.", ".5" and "-3.0"; refuses ".", "-", "+5" and "1e3". Static, so the pattern
    // is compiled once.
    static const QRegularExpression shape(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!shape.match(t).hasMatch()) return badShape + QStringLiteral("。");
    if (t.startsWith(QLatin1Char('-')) && !allowNegative) return badShape + QStringLiteral("：不能为负数。");
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // For "12.345" the point is at 2 and the size is 6, so 6 - 2 - 1 = 3 places, too many for two
    // decimals. "12." gives 0 and passes.
    const qsizetype places = dot < 0 ? 0 : t.size() - dot - 1;
    if (places > std::max(decimals, 0)) {
        if (decimals <= 0) return badShape + QStringLiteral("：只能填写整数。");
        return badShape + QStringLiteral("：最多%1位小数。").arg(decimals);
    }
    // The minus and the point count towards the limit: "-1.5" is four characters.
    if (t.size() > limit) return head + QStringLiteral("数据过大或者过小：最多%1位。").arg(limit);
    // The shape is known to be good here, so a failed parse is reported as a matter of size.
    if (!Currency::parse(t.toStdString(), RoundMode::HalfUp)) return head + QStringLiteral("数据过大或者过小。");
    return {};
}

// QString::size counts UTF-16 units, so a character outside the basic plane, such as many emoji,
// counts as two.
QString LengthRefusal(const QString& text, const QString& name, int limit) {
    if (text.size() <= limit) return {};
    // The text itself is left out: the field may be a password.
    return (name.isEmpty() ? QString() : QStringLiteral("【%1】：").arg(name)) +
           QStringLiteral("内容过长：最多%1个字符，已填写%2个。").arg(limit).arg(text.size());
}

// An emptied field counts as 0, as every numeric field does, and shows 0 when left.
QString TQWTEdit::TypedRefusal(const QString& name) const {
    const QString& named = name.isEmpty() ? fieldName_ : name;
    // Unchecked and text fields are measured on the raw text, sign included. Below, the sign goes
    // first, so "12.5%" counts as four characters in a checked percent field.
    if (!checked_ || !numeric()) return LengthRefusal(text(), named, limit_);
    QString t = text().trimmed();
    if (inputStyle_ == TInputStyle::ISPercent && t.endsWith(QLatin1Char('%'))) t.chop(1);
    if (inputStyle_ == TInputStyle::IsCurrency && t.startsWith(kYuan)) t.remove(0, kYuan.size());
    return AmountRefusal(t, named, decimalLength_, AllowNegative(), limit_);
}

bool TQWTEdit::KeepsRefusedText() {
    if (TypedRefusal().isEmpty()) return false;
    // focusInEvent then shows the balloon with the refusal.
    setFocus();
    return true;
}

// A field shows its refusal while it stands, and takes back only the hint it put up: a check's
// message set on the field meanwhile stays. A read-only field shows none: its text is not typed.
void TQWTEdit::renewRefusalHint() {
    const QString refusal = isReadOnly() ? QString() : TypedRefusal();
    if (refusal == shownRefusal_) return;
    // Must be worked out before shownRefusal_ is overwritten, as it tells this field's own hint
    // from one set by somebody else. A new refusal replaces either kind; only the field's own is
    // cleared.
    const bool ours = hint_.text == shownRefusal_;
    shownRefusal_ = refusal;
    if (!refusal.isEmpty()) SetCustomedHintText(refusal);
    else if (ours) SetCustomedHintText({});
    // A balloon already open carries the old text, so it is released and made anew.
    if (hasFocus()) {
        releaseBalloon();
        showBalloon();
    }
    update();
}

void TQWTEdit::SetAmount(Currency v) {
    if (!numeric()) return;
    setText(decorated(QString::fromStdString(v.toString(decimalLength_))));
}

// The counterpart of the sign stripping in NumberText: a sign added here must be taken off there,
// or the number reads as 0.
QString TQWTEdit::decorated(const QString& fixed) const {
    switch (inputStyle_) {
        case TInputStyle::ISPercent: return fixed + QLatin1Char('%');
        case TInputStyle::IsCurrency: return kYuan + fixed;
        default: return fixed;
    }
}

// The number with DecimalLength decimals. Up to four decimals through money, digit for digit (a
// double keeps fifteen): below four the fifth and later digits are cut first, since halving away
// from zero looks only at the first digit dropped. More decimals (a price of six) through the double,
// in its shortest general form as the field has always rounded; a text that is no number gives 0.
QString TQWTEdit::fixedText(const QString& number) const {
    if (decimalLength_ >= 0 && decimalLength_ <= 4) {
        // Without the cut a number would be rounded twice: "1.23449" at three decimals would
        // become 1.2345 and then 1.235. Cut to 1.2344 first, it gives 1.234.
        const RoundMode cut = decimalLength_ == 4 ? RoundMode::HalfUp : RoundMode::Down;
        if (auto amount = Currency::parse(number.toStdString(), cut))
            return QString::fromStdString(amount->toString(decimalLength_));
    }
    // Also reached at four decimals or fewer when Currency cannot parse the text.
    const double shortest = QString::number(NumberOr0(number), 'g', 15).toDouble();
    return QString::number(shortest, 'f', decimalLength_);
}

// A refused text stays as typed, for correction, in both steps.
void TQWTEdit::formatForEditing() {
    // Not silenced, unlike formatForDisplay: when "12%" turns into "12" on gaining the focus,
    // changed() goes out.
    if (numeric() && TypedRefusal().isEmpty()) setText(fixedText(NumberText()));
}

void TQWTEdit::formatForDisplay() {
    if (!numeric() || !TypedRefusal().isEmpty()) return;
    // Saved and put back rather than set to false, so that a silence already in force outlasts
    // this call.
    const bool wasSilent = silent_;
    silent_ = true;
    if (text().isEmpty()) setText(QStringLiteral("0"));
    if (inputStyle_ == TInputStyle::ISPercent || inputStyle_ == TInputStyle::IsCurrency) {
        // In these two styles a taken text that is no number becomes a decorated 0, through
        // fixedText.
        setText(decorated(fixedText(NumberText())));
    } else {
        bool ok = false;
        NumberOr0(NumberText(), &ok);
        if (ok) setText(fixedText(NumberText()));  // else the text stays as typed (Value is 0)
    }
    silent_ = wasSilent;
}

void TQWTEdit::SetSideLines(TSideLines s) {
    sideLines_ = s;
    update();
}

void TQWTEdit::SetUseSetColor(bool v) {
    useSetColor_ = v;
    updateColors();
}

void TQWTEdit::SetInputHintText(const QString& t) {
    inputHintText_ = t;
    // The hint is not drawn as a placeholder: updateColors greys the text when it equals the hint,
    // so a new hint can change the colour.
    updateColors();
}

void TQWTEdit::SetFontColor(TColor c) {
    fontColor_ = c;
    updateColors();
}

void TQWTEdit::SetBorderColor(TColor c) {
    borderColor_ = c;
    update();
}

void TQWTEdit::SetDisableColor(TColor c) {
    disableColor_ = c;
    update();
}

void TQWTEdit::SetUnfocusedColor(TColor c) {
    unfocusedColor_ = c;
    update();
}

void TQWTEdit::updateColors() {
    QPalette pal = palette();
    const bool grey = !isEnabled() || isReadOnly();
    pal.setColor(QPalette::Base, ToQColor(grey ? kEditGreyFace : clWhite));
    TColor textColor = kEditTextColor;
    // The set colour wins over the grey of the hint text.
    if (useSetColor_)
        textColor = fontColor_;
    else if (text() == inputHintText_)
        textColor = kEditHintGrey;
    // The Disabled group keeps its own text colour; the Base colour above goes to all groups.
    pal.setColor(QPalette::Active, QPalette::Text, ToQColor(textColor));
    pal.setColor(QPalette::Inactive, QPalette::Text, ToQColor(textColor));
    setPalette(pal);
}

// Builds the text the insertion would leave and tests that as a whole. With `at` below 0 it
// replaces the selection, or inserts at the cursor, as typing does. With "2.5" selected in "12.5",
// inserting ".7" is tested as "1.7" and passes.
bool TQWTEdit::acceptsInsertion(const QString& inserted, int at) const {
    if (!numeric() || checked_) return true;
    QString t = text();
    if (at >= 0) {
        // QString::insert past the end pads with spaces, which the filter would then refuse.
        t.insert(std::min<int>(at, static_cast<int>(t.size())), inserted);
    } else if (hasSelectedText()) {
        t.replace(selectionStart(), static_cast<int>(selectedText().size()), inserted);
    } else {
        t.insert(cursorPosition(), inserted);
    }
    return NumericTextAllowed(inputStyle_, t);
}

// Enter is settled first, for every style. Text and checked fields then go straight to QLineEdit;
// the rest of the method filters the unchecked numeric ones.
void TQWTEdit::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && tabOnEnter_) {
        // Accepted so that Enter does not travel up to the parent, where it could press a dialog's
        // default button.
        e->accept();
        FocusNextLikeTab(this);
        return;
    }
    if (!numeric() || checked_ || e->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        QClipboard* cb = QApplication::clipboard();
        const QString clip = cb->text();
        if (clip.isEmpty()) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        if (inputStyle_ == TInputStyle::IsFloat) {
            const QString t = text();
            if (t.contains(QLatin1Char('-')) && clip.contains(QLatin1Char('-'))) return;
            if (t.contains(QLatin1Char('.')) && clip.contains(QLatin1Char('.'))) return;
            // One character outside digits, "-" and "." drops the paste and empties the clipboard
            // as well.
            for (QChar c : clip) {
                if (!IsDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('.')) {
                    cb->clear();
                    return;
                }
            }
        }
        // Whatever typing would refuse stays out when pasted too.
        if (!acceptsInsertion(clip)) return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        // Of the filtered styles only IsFloat cuts; the others swallow the shortcut.
        if (inputStyle_ == TInputStyle::IsFloat) QLineEdit::keyPressEvent(e);
        return;
    }
    const QString typed = e->text();
    // Only printable characters are filtered. Backspace (8), Enter (13), Delete (127) and keys
    // without text go on to QLineEdit below, which edits and navigates as usual.
    if (typed.size() == 1 && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127) {
        const QChar c = typed.at(0);
        const QString t = text();
        bool pass = IsDigit(c);
        if (c == QLatin1Char('.')) pass = !t.contains(QLatin1Char('.'));
        if (c == QLatin1Char('-') && inputStyle_ == TInputStyle::IsFloat) pass = !t.contains(QLatin1Char('-'));
        if (pass && acceptsInsertion(typed)) QLineEdit::keyPressEvent(e);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TQWTEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (numeric() && !e->commitString().isEmpty() && !acceptsInsertion(e->commitString())) {
        // Only the commit string is left out. The preedit text and attributes still reach
        // QLineEdit, so its composition state follows the input method.
        QInputMethodEvent without(e->preeditString(), e->attributes());
        QLineEdit::inputMethodEvent(&without);
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void TQWTEdit::dropEvent(QDropEvent* e) {
    if (numeric()) {
        const QString dropped = e->mimeData() ? e->mimeData()->text() : QString();
        // A drop lands under the pointer, not at the cursor, so it is tested at that position.
        const int at = cursorPositionAt(e->position().toPoint());
        if (dropped.isEmpty() || !acceptsInsertion(dropped, at)) {
            e->ignore();
            return;
        }
    }
    QLineEdit::dropEvent(e);
}

void TQWTEdit::mouseReleaseEvent(QMouseEvent* e) {
    // The selection clipboard's middle-click paste goes through the same filter.
    if (e->button() == Qt::MiddleButton && numeric()) {
        const QString sel = QApplication::clipboard()->text(QClipboard::Selection);
        // Returning before the base call is what stops the paste.
        if (!sel.isEmpty() && !acceptsInsertion(sel, cursorPositionAt(e->position().toPoint()))) return;
    }
    QLineEdit::mouseReleaseEvent(e);
    // The first left click after the field was entered selects the whole text; later ones place
    // the cursor until focusOutEvent arms it again.
    if (e->button() == Qt::LeftButton && selectAllArmed_) {
        selectAllArmed_ = false;
        selectAll();
    }
}

void TQWTEdit::focusInEvent(QFocusEvent* e) {
    // Must precede the base call: QLineEdit selects the text when Tab brings the focus, and a
    // later setText would drop that selection.
    formatForEditing();
    hot_ = true;
    QLineEdit::focusInEvent(e);
    update();
    showBalloon();
}

void TQWTEdit::focusOutEvent(QFocusEvent* e) {
    // Must precede the base call, which emits editingFinished: its slots then see the formatted
    // text.
    formatForDisplay();
    hot_ = false;
    // Coming back from another window or a popup menu is not a new entry, so the next click keeps
    // its cursor place.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) selectAllArmed_ = true;
    QLineEdit::focusOutEvent(e);
    update();
    releaseBalloon();
}

void TQWTEdit::enterEvent(QEnterEvent* e) {
    hot_ = true;
    QLineEdit::enterEvent(e);
    update();
    emit mouseMoveIn();
}

void TQWTEdit::leaveEvent(QEvent* e) {
    // The focus keeps the frame lit after the pointer has gone.
    if (!hasFocus()) hot_ = false;
    QLineEdit::leaveEvent(e);
    update();
    emit mouseMoveOut();
}

std::pair<TColor, TColor> TQWTEdit::FrameColors() const {
    // A disabled or read-only field shows neither error nor highlight, even with an error text
    // set.
    const bool live = isEnabled() && !isReadOnly();
    return InputFrameColors(live && hint_.InError(), live && hot_);
}

// QLineEdit paints first and the frame goes over it. With all four sides the rounded frame is
// used; otherwise a plain rectangle is drawn and the sides left out are painted over in white, so
// the rectangle has to come first.
void TQWTEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    const int w = width(), h = height();
    if (sideLines_ == AllSideLines) {
        const auto [inner, outer] = FrameColors();
        DrawRoundCornerFrame(p, TRect{0, 0, w, h}, inner, outer);
        return;
    }
    p.setBrush(Qt::NoBrush);
    if (!isEnabled()) {
        p.setPen(ToQColor(clWhite));
        p.drawRect(0, 0, w - 1, h - 1);
        return;
    }
    p.setPen(ToQColor(FrameColors().first));
    p.drawRect(0, 0, w - 1, h - 1);
    if (!(sideLines_ & SL_LEFT)) DrawLine(p, 0, 1, 0, h - 1, clWhite);
    if (!(sideLines_ & SL_RIGHT)) DrawLine(p, w - 1, 1, w - 1, h - 1, clWhite);
    if (!(sideLines_ & SL_TOP)) DrawLine(p, 0, 0, w, 0, clWhite);
    if (!(sideLines_ & SL_BUTTOM)) DrawLine(p, 0, h - 1, w, h - 1, clWhite);
}

void TQWTEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (numeric()) {
        // Accepted without a menu, so no parent opens its own and the menu's paste cannot go round
        // the filter. This holds for checked fields too.
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

void TQWTEdit::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ReadOnlyChange) {
        // renewRefusalHint depends on isReadOnly, not on isEnabled, so only this change renews it.
        // The setPalette in updateColors sends another change event, but of a type not handled
        // here, so there is no loop.
        if (e->type() == QEvent::ReadOnlyChange) renewRefusalHint();
        updateColors();
        update();
    }
}

void TQWTEdit::showBalloon() {
    // The rectangle is in screen coordinates. Nothing is shown when RenewBalloon gives null.
    if (TControlMsgHint* b = RenewBalloon(balloon_, hint_, this))
        b->ShowAt(QRect(mapToGlobal(QPoint(0, 0)), size()), hint_.text, hint_.fixHint, 0);
}

void TQWTEdit::releaseBalloon() { ReleaseBalloon(balloon_); }

}  // namespace qwt::kit
