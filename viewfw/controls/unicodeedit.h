#pragma once
// The kit's edit as the record editors' grids use it for any Unicode text: its hint is a Unicode
// text too, and selections count UTF-16 units as the rest of the program does.
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {

class TQWTUnicodeEdit : public TQWTEdit {
    Q_OBJECT
public:
    explicit TQWTUnicodeEdit(QWidget* parent = nullptr);

    QString Hint() const { return toolTip(); }
    void SetHint(const QString& h) { setToolTip(h); }
    int SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
    int SelLength() const { return static_cast<int>(selectedText().size()); }
    QString SelText() const { return selectedText(); }
    // A password character hides the text; 0 shows it.
    void SetPasswordChar(QChar c) { setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password); }
};

}  // namespace qwt::kit
