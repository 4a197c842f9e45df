/*
 * Passes typed and input-method text through an optional per-character hook before the line edit
 * inserts it.
 */
#include "viewfw/controls/wideedit.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace qwt::kit {

TMoselEditW::TMoselEditW(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

void TMoselEditW::SetText(const QString& t) {
    if (text() != t) setText(t);
}

QString TMoselEditW::FilterTyped(const QString& typed) {
    if (!onKeyPress_) return typed;
    QString out;
    // Going through UCS-4 hands the hook whole code points, never half of a surrogate pair.
    for (char32_t ch : typed.toUcs4()) {
        onKeyPress_(this, ch);
        if (ch != 0) out += QString::fromUcs4(&ch, 1);
    }
    return out;
}

void TMoselEditW::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    // Editing keys, control characters and Ctrl or Alt combinations bypass the hook and keep their
    // normal handling.
    if (!onKeyPress_ || typed.isEmpty() || !typed.at(0).isPrint() ||
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString kept = FilterTyped(typed);
    if (!kept.isEmpty()) insert(kept);
    // Accepted even when everything was swallowed, so the key does not travel on to the parent.
    e->accept();
}

void TMoselEditW::inputMethodEvent(QInputMethodEvent* e) {
    if (!onKeyPress_ || e->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent filtered(e->preeditString(), e->attributes());
    // Only the committed text is filtered; the preedit text and replacement range pass unchanged.
    filtered.setCommitString(FilterTyped(e->commitString()), e->replacementStart(), e->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

int WideTextWidth(const QFont& font, const QString& s) { return QFontMetrics(font).horizontalAdvance(s); }

}  // namespace qwt::kit
