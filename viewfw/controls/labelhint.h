#pragma once
// Hover help on the field labels of a form: the manager derives a key for each label from its
// name or caption, reduces it to pinyin initials, looks the explanation up in the follow-help
// dictionary (through the lookup the view gives it) and shows it in a speech bubble next to the
// mouse when the pointer rests on the label.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "viewfw/controls/kittypes.h"

class QLabel;

namespace qwt::kit {

// The dictionary key of a label: from its name when it holds the prefix (the name upper-cased
// without its first four characters), else from the first known word of the caption, else the
// caption itself.
QString HintKeyOf(const QString& name, const QString& caption, const QString& prefix = QStringLiteral("lbl_"));
// The key reduced to initials: each Chinese character by the initial of its pinyin (nothing when
// it has none), digits, Latin letters and "|" kept, everything else dropped.
QString HintInitials(const QString& key);

// The lines of a hint text, as the bubble lays them out: the letter "A" breaks a line and is not
// drawn; lines hold at most 54 bytes (27 Chinese characters), and a text of more than 53 bytes
// or with breaks is 27 to 27.5 character widths wide.
struct HintTextLayout {
    QStringList lines;
    int width = 0;
    int height = 0;
    int lineHeight = 0;
};
HintTextLayout LayoutHintText(const QString& text, const QFont& font);

// The bubble window: a rounded outline with a tail pointing at the mouse, above or below it.
class TCustomHint : public QWidget {
    Q_OBJECT
public:
    explicit TCustomHint(QWidget* parent = nullptr);

    // rect: where the mouse is, in screen coordinates; the bubble is centred under it, or above
    // it with the tail down when it would pass the bottom of the desktop.
    void ActivateHint(const QRect& rect, const QString& text, bool alternateColors);
    bool TailOnTop() const { return tailTop_; }
    const HintTextLayout& Layout() const { return layout_; }
    TColor BorderColor() const { return border_; }
    TColor FillColor() const { return fill_; }
    TColor TextColor() const { return text_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The bubble and its tail: what is painted and what the window is shaped to.
    QPainterPath ShapePath() const;

    HintTextLayout layout_;
    bool tailTop_ = true;
    int textTop_ = 24;
    TColor border_ = 0xE8E4E3, fill_ = 0xFFFFFF, text_ = 0x333333;
};

class TQXDKDJHintMgr : public QObject {
    Q_OBJECT
public:
    // The follow-help text of a key in a section (empty when there is none).
    using Lookup = std::function<QString(const QString& key, const QString& section)>;
    // Whether the sub-application asks for the alternate bubble colours.
    using AlternateColors = std::function<bool()>;

    explicit TQXDKDJHintMgr(Lookup lookup, AlternateColors alternate = {}, QObject* parent = nullptr);
    ~TQXDKDJHintMgr() override;

    // Binds the form's labels, except those whose "Tag" property is 1.
    void AttachToForm(const QString& section, QWidget* form) { AttachLabels(section, form, false); }
    void AttachLabels(const QString& section, QWidget* form, bool allLabels);
    void ExchangeControl(QLabel* label);

    QString Section() const { return section_; }
    // The text bound to a label (empty when the lookup found none).
    static QString HintOf(const QLabel* label);
    TCustomHint* HintWindow() const { return bubble_; }
    // Milliseconds before a hint shows and before it hides again.
    int HintPause() const { return hintPause_; }
    int HintHidePause() const { return hidePause_; }
    // Shows a label's hint at once, as resting the mouse on it does.
    void ShowHintFor(QLabel* label, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Lookup lookup_;
    AlternateColors alternate_;
    QString section_;
    QString prefix_;
    int hintPause_ = 100, hidePause_ = 600000;
    QTimer showTimer_, hideTimer_;
    QPointer<QLabel> pending_;
    QPointer<TCustomHint> bubble_;
};

}  // namespace qwt::kit
