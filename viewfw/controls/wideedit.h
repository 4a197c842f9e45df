#pragma once
// The single-line edit of the search pop-up: any Unicode text, and a key-press hook that sees each
// typed character (input-method characters one by one) and may replace it or swallow it.
#include <QLineEdit>
#include <functional>

namespace qwt::kit {

class TMoselEditW : public QLineEdit {
    Q_OBJECT
public:
    // The character typed; set it to 0 to swallow it, or to another character to type that one.
    using KeyPressHandler = std::function<void(TMoselEditW* sender, char32_t& ch)>;

    explicit TMoselEditW(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    // Sets the text; an unchanged text sends no change notice.
    void SetText(const QString& t);
    void SetOnKeyPress(KeyPressHandler h) { onKeyPress_ = std::move(h); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    // Runs the hook over the text; answers what is left to insert.
    QString FilterTyped(const QString& typed);

    KeyPressHandler onKeyPress_;
};

// Width of a text in a font, in pixels.
int WideTextWidth(const QFont& font, const QString& s);

}  // namespace qwt::kit
