#pragma once
// The flat scroll bar of a window, as the platform's common controls offer it: the window's own
// bar of one kind that takes a range, a page, a position, a style, sizes and a background colour,
// and reports the user's actions as scroll codes to its window. Its numbers (property
// identifiers, styles, scroll codes, metric indices) are the platform's.
#include <QScrollBar>
#include <functional>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

// Flat scroll bar property identifiers.
inline constexpr int WSB_PROP_CYVSCROLL = 0x1;
inline constexpr int WSB_PROP_CXHSCROLL = 0x2;
inline constexpr int WSB_PROP_CYHSCROLL = 0x4;
inline constexpr int WSB_PROP_CXVSCROLL = 0x8;
inline constexpr int WSB_PROP_CXHTHUMB = 0x10;
inline constexpr int WSB_PROP_CYVTHUMB = 0x20;
inline constexpr int WSB_PROP_VBKGCOLOR = 0x40;
inline constexpr int WSB_PROP_HBKGCOLOR = 0x80;
inline constexpr int WSB_PROP_VSTYLE = 0x100;
inline constexpr int WSB_PROP_HSTYLE = 0x200;

// Flat scroll bar modes.
inline constexpr int FSB_REGULAR_MODE = 0;
inline constexpr int FSB_ENCARTA_MODE = 1;
inline constexpr int FSB_FLAT_MODE = 2;

// System metric indices of the scroll bar sizes.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
// The classic desktop's scroll bar metrics (17 pixels), the same on every machine; 0 for others.
int GetSystemMetrics(int index);

// Scroll codes of the horizontal and vertical scroll messages.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

enum class TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

// The scroll information of a bar: range Min..Max, Page items visible, the position and, while
// the thumb is dragged, the tracking position.
struct TFlatScrollInfo {
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    int TrackPos = 0;
    friend bool operator==(const TFlatScrollInfo&, const TFlatScrollInfo&) = default;
};

// The bar itself. Its value and range are driven only through SetScrollInfo / SetScrollPos: what
// the user does with it is reported through OnScroll (code, position) and the owner decides.
class TFlatScrollBar : public QScrollBar {
    Q_OBJECT
public:
    TFlatScrollBar(TScrollBarKind kind, QWidget* parent);

    TScrollBarKind Kind() const { return kind_; }
    // Positions are clamped to Min..Max − (Page − 1); with disableNoScroll a bar that cannot
    // scroll (Page above Max − Min) is disabled instead of left active.
    void SetScrollInfo(int min, int max, int page, int pos, bool disableNoScroll, bool redraw);
    const TFlatScrollInfo& ScrollInfo() const { return info_; }
    // The previous position.
    int SetScrollPos(int pos, bool redraw);
    int ScrollPos() const { return info_.Pos; }
    // False for an identifier of the other kind or an unknown one.
    bool SetScrollProp(int index, int value, bool redraw);
    int ScrollProp(int index) const;
    bool CanScroll() const { return canScroll_; }

    int Mode() const { return mode_; }
    // The bar's thickness: the written bar size, else the system metric.
    int Thickness() const;

    // The scroll message to the owner window.
    std::function<void(int code, int pos)> OnScroll;

signals:
    // The bar size changed: the owner lays its bars out again.
    void ThicknessChanged();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void actionTriggered(int action);
    void apply(bool redraw);
    int maxPos() const;

    TScrollBarKind kind_;
    TFlatScrollInfo info_;
    bool disableNoScroll_ = false;
    bool canScroll_ = false;
    int mode_ = FSB_REGULAR_MODE;
    int buttonSize_ = 0;  // 0: the style's
    int thumbSize_ = 0;   // 0: the style's
    int barSize_ = 0;     // 0: the system metric
    TColor background_ = clScrollBar;
};

}  // namespace qwt::kit
