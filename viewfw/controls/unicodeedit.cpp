#include "viewfw/controls/unicodeedit.h"

#include <QKeyEvent>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

TQWTUnicodeEdit::TQWTUnicodeEdit(QWidget* parent) : QLineEdit(parent) { SetDefaultFont(this); }

void TQWTUnicodeEdit::keyPressEvent(QKeyEvent* e) {
    // Enter moves on like Tab, as in every edit of the kit; a grid's editor link sees the key first.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        focusNextChild();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

}  // namespace qwt::kit
