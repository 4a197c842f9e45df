/*
 * Turns a plain line edit into one that can hold a number. In a numeric style, changes of the text
 * are read back into the stored value, while a user's edit that leaves no number is replaced by
 * the last text that was one. Gaining the focus rewrites the text as the bare number, losing it as
 * the formatted one. Both go through the same text signal, so the value follows what is shown,
 * rounding included. The border is painted over the base class's drawing, in a colour picked from
 * the enabled, hover and focus state.
 */
#include "launcher/controls/moseledit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::launcher {

namespace {

const QString kMoselYuan = QStringLiteral("￥");
constexpr int kMoselTextCap = 255;

// The number a numeric edit's text stands for, its "%" or "￥" taken off; false when it is none.
bool MoselNumber(QString text, TInputStyle style, double& value) {
    text = text.left(kMoselTextCap).trimmed();
    if (style == TInputStyle::ISPercent && text.endsWith(QLatin1Char('%'))) text.chop(1);
    if (style == TInputStyle::IsCurrency && text.startsWith(kMoselYuan)) text.remove(0, kMoselYuan.size());
    // An emptied field, or a lone "%" or "￥", counts as 0, so deleting everything is not undone as
    // a bad edit.
    if (text.isEmpty()) text = QStringLiteral("0");
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

TMoselEdit::TMoselEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    setAttribute(Qt::WA_Hover);
    resize(120, sizeHint().height());
    connect(this, &QLineEdit::textChanged, this, &TMoselEdit::takeText);
    // textEdited is not raised by setText, so the restoring setText in refuseNonNumber cannot call
    // it again.
    connect(this, &QLineEdit::textEdited, this, &TMoselEdit::refuseNonNumber);
}

// With 12.34 and one decimal this gives "12.3" in focus; without it "12.3%" or "￥12.3". The
// percent is not scaled by 100.
QString TMoselEdit::FormatValue(bool focused) const {
    const QString n = QString::number(value_, 'f', decimals_);
    if (focused) return n;
    switch (inputStyle_) {
        case TInputStyle::ISPercent: return n + QLatin1Char('%');
        case TInputStyle::IsCurrency: return kMoselYuan + n;
        default: return n;
    }
}

// A changed text comes back through takeText: 2.718 with no decimals shows as "3", and value_
// becomes 3.
void TMoselEdit::showValue(bool focused) { setText(FormatValue(focused)); }

void TMoselEdit::SetInputStyle(TInputStyle s) {
    if (s == inputStyle_) return;
    // Stored before the text changes: for ISText, clear() then finds numeric() false and value_
    // survives for a later return to a numeric style.
    inputStyle_ = s;
    if (numeric())
        showValue(hasFocus());
    else
        clear();
}

void TMoselEdit::SetDecimalLength(int n) {
    if (n < 0) n = 0;
    if (n == decimals_) return;
    decimals_ = n;
    SetValue(value_);
}

void TMoselEdit::SetValue(double v) {
    if (!numeric()) return;
    value_ = v;
    showValue(hasFocus());
}

// Every text change of a numeric edit is read back into Value.
void TMoselEdit::takeText(const QString& text) {
    double v = 0;
    if (numeric() && MoselNumber(text, inputStyle_, v)) {
        value_ = v;
        lastNumber_ = text;
    }
}

// A paste or drop that leaves something other than a number is undone at once.
void TMoselEdit::refuseNonNumber(const QString& text) {
    double v = 0;
    if (!numeric() || MoselNumber(text, inputStyle_, v)) return;
    // Read before setText moves the cursor, and capped because the restored text may be shorter.
    const int pos = std::min<int>(cursorPosition(), static_cast<int>(lastNumber_.size()));
    setText(lastNumber_);
    setCursorPosition(pos);
}

void TMoselEdit::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && tabOnEnter_) {
        // Posted, so the Tab is handled after this key press; the event queue owns and deletes the
        // event.
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        e->accept();
        return;
    }
    // Backspace and shortcuts such as Ctrl+V skip the filter; pasted text is checked by
    // refuseNonNumber instead.
    if (numeric() && e->key() != Qt::Key_Backspace && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        const QString t = e->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool point = c == QLatin1Char('.') && !text().contains(QLatin1Char('.'));
            if (t.size() != 1 || !(digit || point)) {
                // Accepted, so that the refused key does not travel on to the parent.
                e->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TMoselEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (numeric()) showValue(true);
    hovered_ = true;
    // Arms the first left click after focus to select the whole text; later clicks just place the
    // cursor.
    selectOnClick_ = true;
    update();
}

void TMoselEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (numeric()) {
        if (text().isEmpty()) setText(QStringLiteral("0"));
        // "1.239" with two decimals is read as 1.239, then shown as "1.24" and read back as 1.24.
        takeText(text());
        showValue(false);
    }
    hovered_ = false;
    selectOnClick_ = false;
    update();
}

void TMoselEdit::enterEvent(QEnterEvent* e) {
    QLineEdit::enterEvent(e);
    hovered_ = true;
    update();
    emit MouseMoveIn();
}

void TMoselEdit::leaveEvent(QEvent* e) {
    QLineEdit::leaveEvent(e);
    if (!hasFocus()) hovered_ = false;
    update();
    emit MouseMoveOut();
}

void TMoselEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

void TMoselEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (numeric()) {
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

void TMoselEdit::SetBorderColor(kit::TColor c) {
    if (kit::StoreChanged(borderColor_, c)) update();
}
void TMoselEdit::SetUnfocusedColor(kit::TColor c) {
    if (kit::StoreChanged(unfocusedColor_, c)) update();
}
void TMoselEdit::SetDisableColor(kit::TColor c) {
    if (kit::StoreChanged(disableColor_, c)) update();
}
void TMoselEdit::SetSideLines(TSideLines s) {
    // Bits outside the four sides are dropped.
    sideLines_ = s & kAllSideLines;
    update();
}

kit::TColor TMoselEdit::CurrentBorderColor() const {
    if (!isEnabled()) return disableColor_;
    return hovered_ || hasFocus() ? borderColor_ : unfocusedColor_;
}

void TMoselEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    const int w = width(), h = height();
    const QColor own = palette().color(QPalette::Base);
    p.fillRect(0, 0, w, 1, kit::ToQColor(CurrentBorderColor()));
    p.fillRect(0, h - 1, w, 1, kit::ToQColor(CurrentBorderColor()));
    p.fillRect(0, 0, 1, h, kit::ToQColor(CurrentBorderColor()));
    p.fillRect(w - 1, 0, 1, h, kit::ToQColor(CurrentBorderColor()));
    // Sides switched off are painted over in the edit's own colour.
    if (!(sideLines_ & SL_LEFT)) p.fillRect(0, 1, 1, h - 2, own);
    // The side strips skip the corner pixels, which belong to the top and bottom lines.
    if (!(sideLines_ & SL_RIGHT)) p.fillRect(w - 1, 1, 1, h - 2, own);
    if (!(sideLines_ & SL_TOP)) p.fillRect(0, 0, w, 1, own);
    if (!(sideLines_ & SL_BUTTOM)) p.fillRect(0, h - 1, w, 1, own);
}

}  // namespace qwt::launcher
