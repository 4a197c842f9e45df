#pragma once
// The settings behind each scroll bar of a scroll panel: the range computed from the panel's
// children, the panel's own flat bar driven from it, the children moved when the position
// changes, and line, page, thumb and smooth scrolling. Not a window itself.
#include <QWidget>
#include <cstdint>

#include "viewfw/controls/flatscrollbar.h"
#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

class TVornScrollPanel;

enum TScrollBarStyle : std::uint8_t { ssRegular, ssFlat, ssHotTrack };

// Alignment and anchors of a child control. Kit panels answer their own Align; other widgets
// carry them as the dynamic properties "Align" (a TAlign) and "Anchors" (a set of TAnchorKind).
// alCustom children are ordered and placed by their container's custom-alignment hooks.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;
TAlign ControlAlign(const QWidget* control);
TAnchors ControlAnchors(const QWidget* control);  // akLeft | akTop unless set

// The colour a scroll bar starts with and takes back with ParentColor.
inline constexpr TColor clVornScrollBar = 0xE0C9A1;

class TVornScrollBar {
public:
    TVornScrollBar(TVornScrollPanel* owner, TScrollBarKind kind);
    TVornScrollBar(const TVornScrollBar&) = delete;
    TVornScrollBar& operator=(const TVornScrollBar&) = delete;

    // Visible and Position through their setters, then Increment.
    void Assign(const TVornScrollBar& source);

    TScrollBarKind Kind() const { return kind_; }
    std::uint16_t Increment() const { return increment_; }
    void SetIncrement(std::uint16_t v) { increment_ = v; }
    std::uint16_t PageIncrement() const { return pageIncrement_; }
    int Position() const { return position_; }
    void SetPosition(int v);
    int Range() const { return range_; }
    void SetRange(int v);
    int ScrollableExcess() const { return calcRange_; }
    std::uint16_t Margin() const { return margin_; }
    void SetMargin(std::uint16_t v) { margin_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Tracking() const { return tracking_; }
    void SetTracking(bool v) { tracking_ = v; }
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool v) { smooth_ = v; }
    // Milliseconds between smooth steps (10); 0 lets the steps follow at once.
    int SmoothDelay() const { return smoothDelay_; }
    void SetSmoothDelay(int ms) { smoothDelay_ = ms < 0 ? 0 : ms; }
    int ButtonSize() const { return buttonSize_; }
    void SetButtonSize(int v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    int Size() const { return size_; }
    void SetSize(int v);
    TScrollBarStyle Style() const { return style_; }
    void SetStyle(TScrollBarStyle v);
    int ThumbSize() const { return thumbSize_; }
    void SetThumbSize(int v);
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool v);

    // For the panel.
    void RecalcRange();
    void Refresh();
    void ApplyAutoScroll(bool v);
    // A scroll message of this bar's kind: a scroll code and the thumb position.
    void HandleScroll(int code, int pos);
    void ResetBiDiPosition();
    bool IsBarShown() const;
    // The panel's client extent along this bar, adjusted for the other bar (see the two flags).
    int VisibleExtent(bool controlBar, bool assumeBar) const;
    bool NeedsBar() const;

private:
    void ApplyRange(int v);
    void UpdateBar(bool controlBar, bool assumeBar);
    void ScrollBy(int delta);
    TFlatScrollBar* bar() const;

    TVornScrollPanel* owner_;  // not owned: the panel that owns this object
    TScrollBarKind kind_;
    std::uint16_t increment_ = 8;
    std::uint16_t pageIncrement_ = 80;
    int position_ = 0;
    int range_ = 0;
    int calcRange_ = 0;
    std::uint16_t margin_ = 0;
    bool visible_ = true;
    bool tracking_ = false;
    bool smooth_ = false;
    int smoothDelay_ = 10;
    int buttonSize_ = 0;
    TColor color_ = clVornScrollBar;
    int size_ = 0;
    TScrollBarStyle style_ = ssRegular;
    int thumbSize_ = 0;
    int pageSteps_ = 12;
    int lineSteps_ = 4;
    bool appearanceChanged_ = true;
    bool parentColor_ = false;
    bool autoScroll_ = false;
};

}  // namespace qwt::kit
