#pragma once
// The edit of the record editors' grids that holds any Unicode text; its hint is a Unicode text
// too, and selections count UTF-16 units as the rest of the program does.
#include <QLineEdit>

namespace qwt::kit {

class TQWTUnicodeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQWTUnicodeEdit(QWidget* parent = nullptr);

    QString Hint() const { return toolTip(); }
    void SetHint(const QString& h) { setToolTip(h); }
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }
    int SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
    int SelLength() const { return static_cast<int>(selectedText().size()); }
    QString SelText() const { return selectedText(); }
    // A password character hides the text; 0 shows it.
    void SetPasswordChar(QChar c) { setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString extraTag_;
};

}  // namespace qwt::kit
