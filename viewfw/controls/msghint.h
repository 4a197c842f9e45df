#pragma once
// The red-text balloon with a pointing arrow that the kit's input controls show beside themselves
// while the view has marked their input as wrong. A frameless, translucent tool window that never
// takes the focus; it sits below the control (arrow on top) or above it (arrow at the bottom) and
// can follow a widget that moves.
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QPainterPath>
#include <QWidget>
#include <cstdint>

#include "viewfw/controls/kittypes.h"

class QFontMetricsF;

namespace qwt::kit {

enum class TArrowDirection : std::uint8_t { adDefault, adTop, adBottom, adLeft, adRight };
enum class THintType : std::uint8_t { htNull, htErr };

// The hint state every kit input control carries: a non-empty text marks the control as in error.
struct ErrorHintState {
    THintType type = THintType::htErr;
    QString text;
    TArrowDirection fixHint = TArrowDirection::adDefault;
    bool changed = false;  // text or type changed since a balloon was made
    bool InError() const { return type == THintType::htErr && !text.isEmpty(); }
    bool Showable() const { return type != THintType::htNull && !text.isEmpty(); }
    // Returns whether the control must repaint: the hint came or went (texts compare without case).
    bool SetText(const QString& t);
    bool SetType(THintType t);
};

// Breaks a message into lines no wider than lineWidth, character by character (a surrogate pair
// is one character). The first character that does not fit on an empty line ends the breaking.
QStringList BreakHintLines(const QString& text, const QFontMetricsF& fm, double lineWidth);

class TControlMsgHint;

// The balloon of a control in error, made anew when the hint changed since the last one; none
// when the hint is not showable. The owner decides where it is shown.
TControlMsgHint* RenewBalloon(QPointer<TControlMsgHint>& balloon, ErrorHintState& hint, QWidget* owner);
// Hides and releases a control's balloon.
void ReleaseBalloon(QPointer<TControlMsgHint>& balloon);

// A pop-up window of a box (search list, level list) belongs to the box's window, so that a
// modal dialog holding the box does not block it; one a host made a child widget stays one.
void AttachPopupToWindowOf(QWidget* popup, QWidget* box);

class TControlMsgHint : public QWidget {
    Q_OBJECT
    // What the balloon says, for the read-only UI probe: it paints its lines and has no label.
    Q_PROPERTY(QString text READ Text)
public:
    explicit TControlMsgHint(QWidget* owner = nullptr);
    ~TControlMsgHint() override;

    TColor BKColor() const { return bkColor_; }
    void SetBKColor(TColor c) { bkColor_ = c; }
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c) { fontColor_ = c; }
    unsigned FoneSize() const { return foneSize_; }
    void SetFoneSize(unsigned px) { foneSize_ = px; }

    // rect: the control's screen rectangle; offsets: low byte the horizontal offset (pixels the
    // balloon moves left), high byte the gap between the control and the arrow tip.
    void ShowAt(const QRect& rect, const QString& text, TArrowDirection direction, std::uint16_t offsets);
    // As ShowAt for the widget's screen rectangle; with a fixed direction the balloon follows the
    // widget while it moves (checked every 100 ms while the widget is enabled).
    void ShowForWindow(const QString& text, QWidget* target, TArrowDirection direction, std::uint16_t offsets);
    // Places the balloon again for the widget's current screen rectangle, when it moved.
    void Replace(QWidget* target);

    // The computed layout, for the controls and their tests.
    bool PlacedAbove() const { return above_; }
    int BodyHeight() const { return bodyHeight_; }
    int TotalHeight() const { return arrowHeight_ + bodyHeight_; }
    const QStringList& Lines() const { return lines_; }
    QString Text() const { return message_; }
    QRect Anchor() const { return anchor_; }
    // The tip of the arrow in balloon coordinates.
    QPointF ArrowTip() const;

    static constexpr int kArrowWidth = 11, kArrowHeight = 7, kArrowLeft = 16, kMarginH = 12, kMarginV = 6,
                         kDefaultWidth = 292, kLineSpacing = 4;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void render();
    // The balloon and its arrow: what is painted and what the window is shaped to.
    QPainterPath ShapePath() const;
    QPoint placeFor(const QRect& anchor) const;
    void checkTarget();

    TColor bkColor_ = 0xEFF0FE;
    TColor fontColor_ = 0x4155FC;
    unsigned foneSize_ = 14;
    int arrowHeight_ = kArrowHeight;
    int balloonWidth_ = kDefaultWidth;
    QString message_;
    QStringList lines_;
    double lineHeight_ = 0;
    int bodyHeight_ = 0;
    QRect anchor_;
    bool above_ = false;
    bool fixed_ = false;
    TArrowDirection direction_ = TArrowDirection::adDefault;
    int gap_ = 0, offset_ = 0;
    QPointer<QWidget> target_;
    QTimer follow_;
};

// Mixed into a kit input control: its error hint, where the balloon points and the balloon itself.
// The setters repaint the control when the hint comes or goes.
class TErrorHintOwner {
public:
    THintType CustomedHintType() const { return hint_.type; }
    void SetCustomedHintType(THintType t);
    QString CustomedHintText() const { return hint_.text; }
    void SetCustomedHintText(const QString& t);
    TArrowDirection FixHint() const { return hint_.fixHint; }
    void SetFixHint(TArrowDirection d) { hint_.fixHint = d; }
    TControlMsgHint* Balloon() const { return balloon_; }

protected:
    explicit TErrorHintOwner(QWidget* control) : control_(control) {}
    ~TErrorHintOwner() = default;
    TErrorHintOwner(const TErrorHintOwner&) = delete;
    TErrorHintOwner& operator=(const TErrorHintOwner&) = delete;

    ErrorHintState hint_;
    QPointer<TControlMsgHint> balloon_;  // a child of the control while shown

private:
    QWidget* control_;
};

}  // namespace qwt::kit
