/*
 * Converts colours between RGB and a 240-step hue/saturation/luminance scale, paints frames ring
 * by ring, and distributes one set of frame settings to registered widgets. Most frame painters
 * build on DrawSidesOnce: it draws one ring and hands back the smaller rectangle, which becomes
 * the input of the next ring, so the order of calls is the order from outside to inside. In the
 * controller a setter stores its field and calls UpdateControls, which goes through the live
 * widgets and leaves each to UpdateControl. Between BeginUpdate and EndUpdate the fields still
 * change, but UpdateControls sends nothing until the outermost EndUpdate sends everything.
 */
#include "viewfw/controls/vorncommon.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {
// Rounds halves to even, as the platform's Round does.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// The three results lie in 0..240. Pure red gives (0, 240, 120): its extremes are 1 and 0, so L is
// 0.5, S is 1 / (2 - 1) and H is 0.
void RgbToHsl240(TColor color, std::uint8_t& h, std::uint8_t& s, std::uint8_t& l) {
    // Resolves symbolic system colours to real RGB first, since the channel getters need actual
    // components.
    const TColor c = ColorToRGB(color);
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double H = 0, S = 0;
    const double L = (mx + mn) / 2;
    // A grey has equal channels, so hue and saturation stay 0; the test also keeps the divisions
    // below from dividing by zero.
    if (mx != mn) {
        const double d = mx - mn;
        S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (r == mx)
            H = (g - b) / d;
        else if (g == mx)
            H = 2 + (b - r) / d;
        else
            H = 4 + (r - g) / d;
        // H counts sixths of the colour circle up to here. Magenta (255, 0, 255) takes the red
        // branch with (0 - 1) / 1 = -1, becomes -1/6, and the wrap below turns it into 5/6, stored
        // as 200.
        H /= 6;
        if (H < 0) H += 1;
    }
    h = static_cast<std::uint8_t>(roundEven(H * 240));
    s = static_cast<std::uint8_t>(roundEven(S * 240));
    l = static_cast<std::uint8_t>(roundEven(L * 240));
}

// Rebuilds the channels from a low level m1 and a high level m2. The hue picks one of six sectors,
// in which one channel sits at m2, one at m1 and the third moves between them.
TColor Hsl240ToRgb(int hue, int saturation, int luminance) {
    const double h = hue / 239.0, s = saturation / 240.0, l = luminance / 240.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    // Zero luminance is black whatever the hue and saturation, so the rest can be skipped.
    if (m2 <= 0) return 0;
    const double m1 = 2 * l - m2;
    // k is the sector and f the position inside it, from 0 up to 1. Hue 240 divided by 239 lands
    // just past the circle with k = 6, which the default branch treats as the first sector again.
    const int k = static_cast<int>(std::trunc(6 * h));
    const double f = 6 * h - k;
    const double rising = m1 + (m2 - m1) * f, falling = m2 - (m2 - m1) * f;
    double r, g, b;
    switch (k) {
        case 1: r = falling; g = m2; b = m1; break;
        case 2: r = m1; g = m2; b = rising; break;
        case 3: r = m1; g = falling; b = m2; break;
        case 4: r = rising; g = m1; b = m2; break;
        case 5: r = m2; g = m1; b = falling; break;
        default: r = m2; g = rising; b = m1; break;
    }
    // The cap matters for luminance above 240, which LightenColorHSL can pass in: the levels then
    // exceed 1, and without the cap a channel would go past 255.
    auto comp = [](double v) { return roundEven(std::min(v, 1.0) * 255); };
    return RGB(comp(r), comp(g), comp(b));
}

// The amount is in luminance steps of the 240 scale, not in RGB units. Going below zero stops at
// black.
TColor DarkenColorHSL(TColor color, int amount) {
    std::uint8_t h, s, l;
    RgbToHsl240(color, h, s, l);
    return Hsl240ToRgb(h, s, std::max(l - amount, 0));
}

// Black lightened by 30 gets luminance 30, and 30 / 240 * 255 = 31.875 rounds to a grey of 32.
// Sums from 240 upwards all come out white, because the conversion back caps the channels.
TColor LightenColorHSL(TColor color, int amount) {
    std::uint8_t h, s, l;
    RgbToHsl240(color, h, s, l);
    return Hsl240ToRgb(h, s, std::min(l + amount, 255));
}

// Zero returns the colour untouched, so a symbolic system colour stays symbolic; the other two
// paths return a resolved RGB value.
TColor ShiftColorHSL(TColor color, int adjustment) {
    if (adjustment < 0) return DarkenColorHSL(color, -adjustment);
    if (adjustment == 0) return color;
    return LightenColorHSL(color, adjustment);
}

// Right and Bottom are exclusive, hence the - 1 on the far sides. The far sides are painted
// second, so lr wins the top-right and bottom-left corners where both colours meet.
TRect DrawSidesOnce(QPainter& p, TRect r, TColor ul, TColor lr, TSides sides) {
    if (ul != clNone) {
        if (sides & sdLeft) DrawLine(p, r.Left, r.Top, r.Left, r.Bottom, ul);
        if (sides & sdTop) DrawLine(p, r.Left, r.Top, r.Right, r.Top, ul);
    }
    if (lr != clNone) {
        if (sides & sdRight) DrawLine(p, r.Right - 1, r.Top, r.Right - 1, r.Bottom, lr);
        if (sides & sdBottom) DrawLine(p, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, lr);
    }
    // The rectangle shrinks for each requested side even when its colour is clNone, so clNone
    // reserves the pixel without painting it. A side not requested keeps its edge, and later rings
    // run right up to it.
    if (sides & sdLeft) ++r.Left;
    if (sides & sdTop) ++r.Top;
    if (sides & sdRight) --r.Right;
    if (sides & sdBottom) --r.Bottom;
    return r;
}

// Draws count rings, each inside the last; a count of zero or less paints nothing and returns r as
// it came.
TRect DrawSides(QPainter& p, TRect r, TColor ul, TColor lr, int count, TSides sides) {
    for (int i = 0; i < count; ++i) r = DrawSidesOnce(p, r, ul, lr, sides);
    return r;
}

// Two rings, so each requested side takes two pixels. Lowered puts the dark colours at the upper
// left, raised puts them at the lower right.
TRect DrawBevelSides(QPainter& p, TRect r, bool lowered, TSides sides) {
    if (lowered) {
        r = DrawSidesOnce(p, r, clBtnShadow, clBtnHighlight, sides);
        return DrawSidesOnce(p, r, cl3DDkShadow, cl3DLight, sides);
    }
    r = DrawSidesOnce(p, r, cl3DLight, cl3DDkShadow, sides);
    return DrawSidesOnce(p, r, clBtnHighlight, clBtnShadow, sides);
}

// Differs from the bevel when down: both rings have one colour all round, so the button looks
// pressed flat instead of sunken.
TRect DrawButtonSides(QPainter& p, TRect r, bool down, TSides sides) {
    if (down) {
        r = DrawSidesOnce(p, r, clBtnText, clBtnText, sides);
        return DrawSidesOnce(p, r, clBtnShadow, clBtnShadow, sides);
    }
    r = DrawSidesOnce(p, r, clBtnHighlight, cl3DDkShadow, sides);
    return DrawSidesOnce(p, r, cl3DLight, clBtnShadow, sides);
}

// Uses fixed system colours and widths. DrawPanelFrame treats flat, status and popup styles itself
// with the caller's colours and sends only the remaining styles here.
TRect DrawFrameStyleSides(QPainter& p, TRect r, TFrameStyle style, TSides sides) {
    switch (style) {
        case fsNone: return r;
        case fsFlat: return DrawSidesOnce(p, r, cl3DDkShadow, cl3DDkShadow, sides);
        case fsStatus: return DrawSidesOnce(p, r, clBtnShadow, clBtnHighlight, sides);
        case fsPopup: return DrawSidesOnce(p, r, clBtnHighlight, clBtnShadow, sides);
        case fsLowered: return DrawBevelSides(p, r, true, sides);
        case fsRaised: return DrawBevelSides(p, r, false, sides);
        case fsButtonDown: return DrawButtonSides(p, r, true, sides);
        case fsButtonUp: return DrawButtonSides(p, r, false, sides);
        case fsFlatBold: return DrawSides(p, r, clBtnShadow, clBtnShadow, 2, sides);
        case fsGroove:
        case fsBump: {
            // Groove and bump are the same drawing with the two colours swapped: a is the ring
            // shifted to the upper left, b the ring shifted to the lower right.
            const TColor a = style == fsGroove ? clBtnShadow : clBtnHighlight;
            const TColor b = style == fsGroove ? clBtnHighlight : clBtnShadow;
            const bool L = sides & sdLeft, T = sides & sdTop, R = sides & sdRight, B = sides & sdBottom;
            // The two shifted rings below miss the top-right and bottom-left corner pixels: one
            // ring starts at Top + 1, the other ends before Right - 1. These pixels fill them.
            if (R) DrawPixel(p, r.Right - 1, r.Top, b);
            else if (T) DrawPixel(p, r.Right - 1, r.Top, a);
            if (B) DrawPixel(p, r.Left, r.Bottom - 1, b);
            else if (L) DrawPixel(p, r.Left, r.Bottom - 1, a);
            // Where a side is left out its neighbour should run to the edge, but one of the
            // shifted rings stops a pixel short there. These four cases add the missing end pixel.
            if (T && !L) DrawPixel(p, r.Left, r.Top + 1, b);
            if (L && !T) DrawPixel(p, r.Left + 1, r.Top, b);
            if (B && !R) DrawPixel(p, r.Right - 1, r.Bottom - 2, a);
            if (R && !B) DrawPixel(p, r.Right - 2, r.Bottom - 1, a);
            // The rings overlap and a must come last, so that it covers b where they cross. Their
            // returned rectangles are ignored, because together they take two pixels per side,
            // which is subtracted below.
            DrawSidesOnce(p, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, b, b, sides);
            DrawSidesOnce(p, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, a, a, sides);
            if (L) r.Left += 2;
            if (T) r.Top += 2;
            if (R) r.Right -= 2;
            if (B) r.Bottom -= 2;
            return r;
        }
        // fsFlatRounded ends here and draws nothing; DrawRoundedFlatFrame needs a colour that this
        // function does not receive.
        default: return r;
    }
}

// Lines stop two pixels short of the corners and one diagonal pixel joins them. For (0, 0, 10, 10)
// with all sides the top line runs from x = 2 to 8, the left line from y = 2 to 8, and the pixel
// at (1, 1) links them.
TRect DrawRoundedFlatFrame(QPainter& p, TRect r, TColor color, TSides sides) {
    const bool L = sides & sdLeft, T = sides & sdTop, R = sides & sdRight, B = sides & sdBottom;
    // One horizontal side is enough to inset both top and bottom by two, and likewise one vertical
    // side for left and right. These values are also the returned rectangle.
    const int top2 = (T || B) ? r.Top + 2 : r.Top, bottom2 = (T || B) ? r.Bottom - 2 : r.Bottom;
    const int left2 = (L || R) ? r.Left + 2 : r.Left, right2 = (L || R) ? r.Right - 2 : r.Right;
    if (L) DrawLine(p, r.Left, top2, r.Left, bottom2, color);
    if (T) DrawLine(p, left2, r.Top, right2, r.Top, color);
    if (R) DrawLine(p, r.Right - 1, top2, r.Right - 1, bottom2, color);
    if (B) DrawLine(p, left2, r.Bottom - 1, right2, r.Bottom - 1, color);
    if (L && T) DrawPixel(p, r.Left + 1, r.Top + 1, color);
    if (R && T) DrawPixel(p, r.Right - 2, r.Top + 1, color);
    if (R && B) DrawPixel(p, r.Right - 2, r.Bottom - 2, color);
    if (L && B) DrawPixel(p, r.Left + 1, r.Bottom - 2, color);
    return {left2, top2, right2, bottom2};
}

// Works from outside to inside: outer style, then the plain border of borderWidth, then inner
// style, each starting from the rectangle the last one left.
TRect DrawPanelFrame(QPainter& p, TRect r, const PanelFrameArgs& a) {
    // The flat colour is the given one lightened or darkened by the signed adjustment; it serves
    // the flat, bold and rounded styles of both frames.
    const TColor flat = ShiftColorHSL(a.flatColor, a.flatColorAdjustment);
    const bool bordered = a.borderWidth > 0 || a.innerStyle != fsNone;
    switch (a.outerStyle) {
        case fsFlat: r = DrawSides(p, r, flat, flat, 1, a.sides); break;
        case fsFlatBold: r = DrawSides(p, r, flat, flat, 2, a.sides); break;
        case fsFlatRounded: {
            // The rounded line leaves corner pixels uncovered. The outer ring is filled with the
            // parent's colour so the corners seem cut away, and the second with whatever lies
            // inside, the border or the panel's own colour.
            if (!a.transparent) {
                TRect in = DrawSidesOnce(p, r, a.parentColor, a.parentColor, a.sides);
                const TColor second = bordered ? a.borderColor : a.ownColor;
                DrawSidesOnce(p, in, second, second, a.sides);
            } else if (bordered) {
                // A transparent panel leaves the outer ring unpainted so that the background shows
                // at the corners. The rectangle is stepped in by hand, and only the
                // border-coloured ring is drawn.
                TRect in = r;
                if (a.sides & sdLeft) ++in.Left;
                if (a.sides & sdTop) ++in.Top;
                if (a.sides & sdRight) --in.Right;
                if (a.sides & sdBottom) --in.Bottom;
                DrawSidesOnce(p, in, a.borderColor, a.borderColor, a.sides);
            }
            // Must follow the fills, which would otherwise paint over the line. It starts again
            // from the full r, because the fills used up the same two pixels.
            r = DrawRoundedFlatFrame(p, r, flat, a.sides);
            break;
        }
        case fsPopup: r = DrawSides(p, r, a.borderHighlight, a.borderShadow, a.bevelWidth, a.sides); break;
        case fsStatus: r = DrawSides(p, r, a.borderShadow, a.borderHighlight, a.bevelWidth, a.sides); break;
        default: r = DrawFrameStyleSides(p, r, a.outerStyle, a.sides); break;
    }
    if (a.borderWidth > 0) r = DrawSides(p, r, a.borderColor, a.borderColor, a.borderWidth, a.sides);
    switch (a.innerStyle) {
        case fsFlat: r = DrawSides(p, r, flat, flat, 1, a.sides); break;
        case fsFlatBold: r = DrawSides(p, r, flat, flat, 2, a.sides); break;
        case fsFlatRounded: {
            // Outside the inner frame lies the border, so its corners take the border colour
            // instead of the parent's.
            TRect in = DrawSidesOnce(p, r, a.borderColor, a.borderColor, a.sides);
            if (!a.transparent) DrawSidesOnce(p, in, a.ownColor, a.ownColor, a.sides);
            r = DrawRoundedFlatFrame(p, r, flat, a.sides);
            break;
        }
        case fsStatus: r = DrawSides(p, r, a.borderShadow, a.borderHighlight, a.bevelWidth, a.sides); break;
        case fsPopup: r = DrawSides(p, r, a.borderHighlight, a.borderShadow, a.bevelWidth, a.sides); break;
        default: r = DrawFrameStyleSides(p, r, a.innerStyle, a.sides); break;
    }
    return r;
}

TVornFrameController::TVornFrameController(QObject* owner) : QObject(owner) {}

// Null and already registered widgets are ignored. A new widget gets all settings at once, even
// inside BeginUpdate, since only UpdateControls looks at the counter.
void TVornFrameController::AddControl(QWidget* control) {
    if (!control) return;
    for (const auto& c : controls_)
        if (c == control) return;
    controls_.emplace_back(control);
    UpdateControl(control, fchAll);
}

// Also drops entries whose widget has been destroyed, so a call with null just tidies the list.
void TVornFrameController::RemoveControl(QWidget* control) {
    controls_.erase(std::remove_if(controls_.begin(), controls_.end(),
                                   [control](const QPointer<QWidget>& c) { return c.isNull() || c == control; }),
                    controls_.end());
}

void TVornFrameController::EndUpdate() {
    // An EndUpdate without its BeginUpdate is brought back to zero and still sends everything; a
    // negative count would upset the next pair.
    if (--updateCount_ <= 0) {
        updateCount_ = 0;
        UpdateControls(fchAll);
    }
}

void TVornFrameController::UpdateControl(QWidget* control, TVornFrameChange change) {
    if (!control) return;
    // The interface is unrelated to QWidget, so a dynamic_cast has to look for it across the
    // object's bases. Such a control is not told which setting changed and reads the controller
    // itself.
    if (auto* n = dynamic_cast<IVornFrameControllerNotify*>(control)) {
        n->ControllerChanged();
        return;
    }
    auto put = [control](const char* name, const QVariant& v) {
        // Qt's setProperty would create a dynamic property for an unknown name, so the metaobject
        // is asked first.
        if (control->metaObject()->indexOfProperty(name) >= 0) control->setProperty(name, v);
    };
    auto one = [&](TVornFrameChange k) {
        switch (k) {
            case fchColor: put("Color", color_); break;
            case fchParentColor: put("ParentColor", parentColor_); break;
            case fchDisabledColor: put("DisabledColor", disabledColor_); break;
            case fchFocusColor: put("FocusColor", focusColor_); break;
            case fchFlatButtonColor: put("FlatButtonColor", flatButtonColor_); break;
            case fchFlatButtons: put("FlatButtons", flatButtons_); break;
            case fchFrameColor: put("FrameColor", frameColor_); break;
            case fchFrameHotColor: put("FrameHotColor", frameHotColor_); break;
            case fchFrameHotTrack: put("FrameHotTrack", frameHotTrack_); break;
            case fchFrameHotStyle: put("FrameHotStyle", static_cast<int>(frameHotStyle_)); break;
            case fchFrameSides: put("FrameSides", static_cast<int>(frameSides_)); break;
            case fchFrameStyle: put("FrameStyle", static_cast<int>(frameStyle_)); break;
            case fchFrameVisible: put("FrameVisible", frameVisible_); break;
            case fchFramingPreference: put("FramingPreference", static_cast<int>(framingPreference_)); break;
            case fchAll: break;
        }
    };
    if (change != fchAll) {
        one(change);
        return;
    }
    // A full push sends the parent flag first and leaves Color out while the flag is set, so the
    // controller's colour does not compete with the parent's.
    one(fchParentColor);
    if (!parentColor_) one(fchColor);
    for (auto k : {fchDisabledColor, fchFocusColor, fchFlatButtonColor, fchFlatButtons, fchFrameColor,
                   fchFrameHotColor, fchFrameHotTrack, fchFrameHotStyle, fchFrameSides, fchFrameStyle,
                   fchFrameVisible, fchFramingPreference})
        one(k);
}

void TVornFrameController::UpdateControls(TVornFrameChange change) {
    if (updateCount_ > 0) return;
    const auto snapshot = controls_;  // a pushed control may unregister itself
    // The snapshot holds guarded pointers, so a widget destroyed during the loop reads as null and
    // is skipped. One that is merely unregistered still gets this push.
    for (const auto& c : snapshot)
        if (c) UpdateControl(c, change);
}

// Common path of the plain setters: an equal value causes no traffic, and the field is stored
// before the push because UpdateControl reads the fields.
template <class T>
void TVornFrameController::store(T& field, T value, TVornFrameChange change) {
    if (field == value) return;
    field = value;
    UpdateControls(change);
}

void TVornFrameController::SetColor(TColor v) {
    if (color_ == v) return;
    // A focus colour equal to the normal colour moves along with it; one set apart stays. The
    // comparison has to happen before color_ is overwritten.
    if (focusColor_ == color_) focusColor_ = v;
    color_ = v;
    parentColor_ = false;
    UpdateControls(fchColor);
}
void TVornFrameController::SetParentColor(bool v) {
    if (parentColor_ == v) return;
    parentColor_ = v;
    UpdateControls(fchParentColor);
    // Widgets that stop following their parent need the controller's own colour again, so it is
    // sent after the flag.
    if (!v) UpdateControls(fchColor);
}
void TVornFrameController::SetFlatButtonColor(TColor v) { store(flatButtonColor_, v, fchFlatButtonColor); }
void TVornFrameController::SetFlatButtons(bool v) { store(flatButtons_, v, fchFlatButtons); }
void TVornFrameController::SetDisabledColor(TColor v) { store(disabledColor_, v, fchDisabledColor); }
void TVornFrameController::SetFocusColor(TColor v) { store(focusColor_, v, fchFocusColor); }
void TVornFrameController::SetFrameColor(TColor v) { store(frameColor_, v, fchFrameColor); }
void TVornFrameController::SetFrameHotColor(TColor v) { store(frameHotColor_, v, fchFrameHotColor); }
void TVornFrameController::SetFrameHotTrack(bool v) {
    if (frameHotTrack_ == v) return;
    frameHotTrack_ = v;
    // Hot tracking forces a visible frame with all sides. Turning it off leaves both as they are.
    if (v) {
        SetFrameVisible(true);
        frameSides_ = AllSides;
    }
    UpdateControls(fchFrameHotTrack);
}
void TVornFrameController::SetFrameHotStyle(TFrameStyle v) { store(frameHotStyle_, v, fchFrameHotStyle); }
void TVornFrameController::SetFrameSides(TSides v) { store(frameSides_, v, fchFrameSides); }
void TVornFrameController::SetFrameStyle(TFrameStyle v) { store(frameStyle_, v, fchFrameStyle); }
void TVornFrameController::SetFrameVisible(bool v) { store(frameVisible_, v, fchFrameVisible); }
void TVornFrameController::SetFramingPreference(TFramingPreference v) {
    store(framingPreference_, v, fchFramingPreference);
}

// Copies the settings but not the list of widgets, and sends them in one push at the end, or later
// if an outer update is still open.
void TVornFrameController::Assign(const TVornFrameController& o) {
    BeginUpdate();
    // Comes before SetFocusColor, because it can drag the focus colour along, and before
    // SetParentColor, because it clears that flag.
    SetColor(o.color_);
    SetDisabledColor(o.disabledColor_);
    SetFlatButtonColor(o.flatButtonColor_);
    SetFlatButtons(o.flatButtons_);
    SetFocusColor(o.focusColor_);
    SetFrameColor(o.frameColor_);
    SetFrameHotColor(o.frameHotColor_);
    SetFrameHotStyle(o.frameHotStyle_);
    // Comes before the sides and visibility, which it may force. A source with hot tracking on and
    // the frame hidden first makes the frame visible here, then SetFrameVisible(false) restores
    // the copy.
    SetFrameHotTrack(o.frameHotTrack_);
    SetFrameSides(o.frameSides_);
    SetFrameStyle(o.frameStyle_);
    SetFrameVisible(o.frameVisible_);
    SetFramingPreference(o.framingPreference_);
    SetParentColor(o.parentColor_);
    EndUpdate();
}

}  // namespace qwt::kit
