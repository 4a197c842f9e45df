#pragma once
// The launcher's own control base and push button. TQvGraphicControl is the windowless base of
// its picture controls: margins kept around it when anchored, bounds changes batched between
// BeginUpdate and EndUpdate, a skin group whose skin changes it follows, a hover flag and a hit
// test that a handler may decide. TModalSpeedButton is the kit's speed button painting its face
// from its own colour properties and keeping the hover look while it has the focus.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "viewfw/controls/speedbutton.h"

namespace qwt::launcher {

using kit::TColor;

// Space kept around a control when it is aligned and anchored; each side 0 or more.
class TQvMargins {
public:
    TQvMargins() = default;
    explicit TQvMargins(QWidget* owner) : owner_(owner) {}
    TQvMargins(const TQvMargins& other) : left_(other.left_), top_(other.top_), right_(other.right_), bottom_(other.bottom_) {}
    // Copies the four sides and signals one change; owner and handler stay.
    TQvMargins& operator=(const TQvMargins& other);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    // A side signals a change only when it differs; a negative value is stored as 0.
    void SetLeft(int v) { setSide(left_, v); }
    void SetTop(int v) { setSide(top_, v); }
    void SetRight(int v) { setSide(right_, v); }
    void SetBottom(int v) { setSide(bottom_, v); }
    QWidget* Owner() const { return owner_; }

    // Called after every change (before the owner's parent is asked to realign).
    std::function<void()> OnChange;

private:
    void setSide(int& side, int v);
    void changed();

    QWidget* owner_ = nullptr;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

enum TQvAnchor : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TQvAnchors = std::uint8_t;

class TQvGraphicControl : public QWidget {
    Q_OBJECT
public:
    explicit TQvGraphicControl(QWidget* parent = nullptr);
    ~TQvGraphicControl() override;

    TQvMargins& Margins() { return margins_; }
    const TQvMargins& Margins() const { return margins_; }
    virtual void SetMargins(const TQvMargins& m);

    // While an update is open these read and write the remembered bounds only.
    virtual int GetLeft() const;
    virtual int GetTop() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual void SetLeft(int v);
    virtual void SetTop(int v);
    virtual void SetWidth(int v);
    virtual void SetHeight(int v);
    // Acts only when a value differs from the current (or remembered) one.
    void SetBounds(int left, int top, int width, int height);

    virtual void BeginUpdate();
    // Applies the remembered bounds with one SetBounds when the last update closes.
    virtual void EndUpdate();
    // Closes an update without applying its bounds.
    virtual void CancelUpdate();
    int UpdateDepth() const { return updateDepth_; }

    QString SkinGroup() const { return skinGroup_; }
    virtual void SetSkinGroup(const QString& group);
    // A skin change of a group: followed when the group is this control's (letter case aside).
    virtual void SkinChanged(int index, const QString& group);

    TQvAnchors Anchors() const { return anchors_; }
    void SetAnchors(TQvAnchors a);
    // The anchoring data taken from the bounds widened by the margins: the centre of that
    // rectangle and the parent's size then (empty with only the left and top anchors).
    QPoint AnchorOrigin() const { return anchorOrigin_; }
    QSize ReferenceParentSize() const { return parentSize_; }
    // The bounds widened by the margins.
    QRect MarginRect() const;

    bool Hovered() const { return hovered_; }

    // May decide whether a point (control coordinates) hits the control: set hit and done;
    // without a decision the whole rectangle hits. A point that misses leaves the mouse event
    // to the parent.
    std::function<void(QPoint pos, bool& hit, bool& done)> OnHitTest;
    bool HitTest(QPoint pos) const;

signals:
    void MouseEnter();
    void MouseLeave();
    void Changed();

protected:
    virtual void ApplySkin(int index);
    virtual void UpdateAnchorRules();
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // A press or release that hits the control stays with it.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void watchParent();
    void followParent(QSize newSize);

    TQvMargins margins_{this};
    QString skinGroup_ = QStringLiteral("DefSkinGroup");
    int updateDepth_ = 0;
    QRect saved_;
    bool hovered_ = false;
    TQvAnchors anchors_ = akLeft | akTop;
    QPoint anchorOrigin_;
    QSize parentSize_;
    QWidget* watched_ = nullptr;
    bool anchorMove_ = false;
};

using kit::TModalColorStyle;
using kit::TQWTSpeedButtonStyle;

// The message box's push button: the kit's speed button (keyboard, mouse, groups, glyph strip,
// accelerator, skins) with a face of its own colours: Color, HotTrackColor while hovered and
// ColorWhenDown while pressed (each unless clNone), gradients towards LightColor in the modern
// style, light and shadow edges in the others. 67 x 22 at creation.
class TModalSpeedButton : public kit::TQWTSpeedButton {
    Q_OBJECT
public:
    explicit TModalSpeedButton(QWidget* parent = nullptr);

    // Unlike the kit's, a new face colour ends the skin.
    void SetColor(TColor c);
    // The style keeps reading what was set; lcsCustom changes nothing.
    TModalColorStyle ColorStyle() const { return colorStyle_; }
    void SetColorStyle(TModalColorStyle s);

    // The face colour now: pressed beats hovered beats the plain colour.
    TColor FaceColor() const;
    // The frame of the glyph strip on show.
    int GlyphFrame() const;

protected:
    void DrawFace(QPainter& p, int w, int h, bool down) override;
    TColor CaptionColor() const override;
    bool KeepsHotOnLeave() const override { return hasFocus(); }

private:
    TModalColorStyle colorStyle_ = TModalColorStyle::lcsCustom;
};

}  // namespace qwt::launcher
