/*
 * The painters take a rectangle and give back what is left of it, so frames can be stacked by
 * passing each result on. The controller keeps its settings as plain fields and reaches widgets
 * either through IVornFrameControllerNotify or through named properties. Code that changes several
 * settings should wrap them in BeginUpdate and EndUpdate, which may nest, to send them once.
 */
#pragma once
// Colour arithmetic in hue/saturation/luminance (scale 0..240), frame drawing on any subset of a
// rectangle's sides, and the frame controller that pushes one set of frame settings to every
// control registered with it.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "viewfw/controls/kittypes.h"

class QPainter;
class QWidget;

namespace qwt::kit {

enum TFrameStyleEx : std::uint8_t {
    // The numbers reach controls as plain integers (fsFlat is 1, fsStatus 8), so inserting a style
    // in the middle changes what those properties mean.
    fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup,
    fsFlatBold, fsFlatRounded
};
using TFrameStyle = TFrameStyleEx;  // fsNone..fsFlatBold
enum TFramingPreference : std::uint8_t { fpCustomFraming, fpXPThemes };
// These are single values, not flags to combine. A new one needs its own case in UpdateControl
// and, to be part of a full push, a place in the list there.
enum TVornFrameChange : std::uint8_t {
    fchAll, fchColor, fchFocusColor, fchDisabledColor, fchParentColor, fchFlatButtonColor, fchFlatButtons,
    fchFrameColor, fchFrameHotColor, fchFrameHotTrack, fchFrameHotStyle, fchFrameSides, fchFrameStyle,
    fchFrameVisible, fchFramingPreference
};

// All three outputs use 0..240; greys report hue and saturation 0.
void RgbToHsl240(TColor color, std::uint8_t& h, std::uint8_t& s, std::uint8_t& l);
// Hue is divided by 239, the other two by 240. Luminance over 240 is accepted and gives white.
TColor Hsl240ToRgb(int hue, int saturation, int luminance);
TColor DarkenColorHSL(TColor color, int amount);
TColor LightenColorHSL(TColor color, int amount);
// Negative darkens, positive lightens, zero returns the colour unchanged.
TColor ShiftColorHSL(TColor color, int adjustment);
inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }

// Each returns the rectangle left inside what it drew.
TRect DrawSidesOnce(QPainter& p, TRect bounds, TColor ulColor, TColor lrColor, TSides sides);
TRect DrawSides(QPainter& p, TRect bounds, TColor ulColor, TColor lrColor, int count, TSides sides);
TRect DrawBevelSides(QPainter& p, TRect bounds, bool lowered, TSides sides);
TRect DrawButtonSides(QPainter& p, TRect bounds, bool down, TSides sides);
TRect DrawFrameStyleSides(QPainter& p, TRect bounds, TFrameStyle style, TSides sides);
TRect DrawRoundedFlatFrame(QPainter& p, TRect bounds, TColor color, TSides sides);
// The defaults draw nothing: both styles are fsNone and the border has no width.
struct PanelFrameArgs {
    TFrameStyleEx outerStyle = fsNone, innerStyle = fsNone;
    // Affects only the rounded styles, where it stops the corner fills that would hide the
    // background.
    bool transparent = false;
    TColor parentColor = clBtnFace, ownColor = clBtnFace;
    // Signed luminance steps applied to flatColor alone; 30 lightens it by an eighth of the scale.
    int flatColorAdjustment = 30;
    TColor flatColor = clBtnShadow, borderShadow = clBtnShadow, borderHighlight = clBtnHighlight, borderColor = 0x8E8E8E;
    // Number of rings for fsStatus and fsPopup, outer and inner; other styles have fixed widths.
    int bevelWidth = 1;
    TSides sides = AllSides;
    // Rings in borderColor between the outer and inner frame. A positive width or an inner style
    // also makes the outer rounded frame use borderColor under its line.
    int borderWidth = 0;
};
TRect DrawPanelFrame(QPainter& p, TRect bounds, const PanelFrameArgs& a);

// A control told of every controller change instead of having its properties written.
class IVornFrameControllerNotify {
public:
    virtual void ControllerChanged() = 0;

protected:
    // Protected and not virtual: nobody can delete a control through this interface, so ownership
    // stays with the widget side.
    ~IVornFrameControllerNotify() = default;
};

// Pushes its settings to registered controls through their Qt properties of the same names
// (colours and styles as integers); a control without such a property gets nothing.
class TVornFrameController : public QObject {
    Q_OBJECT
public:
    // The owner becomes the QObject parent and deletes the controller; the registered widgets
    // belong to others.
    explicit TVornFrameController(QObject* owner = nullptr);

    void AddControl(QWidget* control);
    void RemoveControl(QWidget* control);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Sends to one widget without looking at the update counter, unlike UpdateControls.
    virtual void UpdateControl(QWidget* control, TVornFrameChange change);
    virtual void UpdateControls(TVornFrameChange change);
    void Assign(const TVornFrameController& other);
    // Counts destroyed widgets too until the next RemoveControl drops them.
    int ControlCount() const { return static_cast<int>(controls_.size()); }

    TColor Color() const { return color_; }
    void SetColor(TColor v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TColor FlatButtonColor() const { return flatButtonColor_; }
    void SetFlatButtonColor(TColor v);
    bool FlatButtons() const { return flatButtons_; }
    void SetFlatButtons(bool v);
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor v);
    TColor FocusColor() const { return focusColor_; }
    void SetFocusColor(TColor v);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor v);
    TColor FrameHotColor() const { return frameHotColor_; }
    void SetFrameHotColor(TColor v);
    bool FrameHotTrack() const { return frameHotTrack_; }
    void SetFrameHotTrack(bool v);
    TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
    void SetFrameHotStyle(TFrameStyle v);
    TSides FrameSides() const { return frameSides_; }
    void SetFrameSides(TSides v);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    void SetFrameStyle(TFrameStyle v);
    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool v);
    TFramingPreference FramingPreference() const { return framingPreference_; }
    void SetFramingPreference(TFramingPreference v);

private:
    // Defined in the source file, so it can be used only there.
    template <class T>
    void store(T& field, T value, TVornFrameChange change);

    // QPointer turns null when its widget dies, so widgets need not unregister before they are
    // destroyed.
    std::vector<QPointer<QWidget>> controls_;  // not owned, in registration order
    int updateCount_ = 0;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    TColor flatButtonColor_ = clBtnFace;
    bool flatButtons_ = true;
    TColor disabledColor_ = clBtnFace;
    // Starts equal to color_, so it follows SetColor until it is given a value of its own.
    TColor focusColor_ = clWindow;
    TColor frameColor_ = clBtnShadow;
    TColor frameHotColor_ = clBtnShadow;
    bool frameHotTrack_ = false;
    TFrameStyle frameHotStyle_ = fsFlatBold;
    TSides frameSides_ = AllSides;
    TFrameStyle frameStyle_ = fsFlat;
    bool frameVisible_ = false;
    TFramingPreference framingPreference_ = fpXPThemes;
};

}  // namespace qwt::kit
