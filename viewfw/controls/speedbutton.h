#pragma once
// The push button of every dialog and view: a flat face with a two-pixel frame and rounded
// corners, a caption and an optional glyph strip, coloured by its kind (the blue default, the
// outlined cancel, the grey close, the orange next) and its state (normal, hot, disabled).
// Buttons of one GroupIndex on a parent are down one at a time.
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <cstdint>

#include "viewfw/controls/kittypes.h"

#include <QMenu>

class QPainter;

namespace qwt::kit {

enum class TModalButtonKind : std::uint8_t {
    mbkCustom, mbkNormal, mbkCancel, mbkOK, mbkYes, mbkNo, mbkIgnore, mbkSearch, mbkReset, mbkPrint, mbkPreview,
    mbkImport, mbkExport, mbkClose, mbkInsert, mbkDelete, mbkModify, mbkNext, mbGray
};
enum class TModalColorStyle : std::uint8_t { lcsCustom, lcsGold, lcsChrome, lcsBlue, lcsRed, lcsUltraFlat1, lcsUltraFlat2, lcsAqua };
enum class TQWTSpeedButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TQWTSpeedButtonStyle : std::uint8_t { bsNormal, bsEncarta, bsModern };
enum class TQWTSpeedButtonSize : std::uint8_t { bsCustom, bsSmall, bsMedium, bsLarge };

// Face, frame, text and corner colours of a button of a kind in a state.
struct SpeedButtonColors {
    TColor face, frame, text, corner;
};
SpeedButtonColors SpeedButtonColorsFor(TModalButtonKind kind, bool enabled, bool hot);
// The image of a glyph strip shown in a state.
int SpeedButtonImageIndex(int numGlyphs, bool enabled, bool hot, bool down);

class TQWTSpeedButton : public QWidget {
    Q_OBJECT
    // Read by the UI probe, which sees painted controls only through their properties.
    Q_PROPERTY(QString Caption READ Caption)
public:
    explicit TQWTSpeedButton(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    TQWTSpeedButtonLayout Layout() const { return layout_; }
    void SetLayout(TQWTSpeedButtonLayout l);
    TModalButtonKind ButtonKind() const { return kind_; }
    void SetButtonKind(TModalButtonKind k);
    // A width other than the three sizes reads as custom.
    TQWTSpeedButtonSize ButtonSize() const;
    void SetButtonSize(TQWTSpeedButtonSize s);
    TQWTSpeedButtonStyle Style() const { return style_; }
    void SetStyle(TQWTSpeedButtonStyle s);
    bool Down() const { return down_; }
    void SetDown(bool d);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // A strip of NumGlyphs images side by side (set from the width / height ratio).
    const QPixmap& Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& g);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    // Drawn in place of Glyph while it holds a picture.
    const QPixmap& GlyphNew() const { return glyphNew_; }
    void SetGlyphNew(const QPixmap& g);
    const QPixmap& GlyphArrow() const { return glyphArrow_; }
    void SetGlyphArrow(const QPixmap& g);
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* m) { popupMenu_ = m; }
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }

    // Stored with the form; the face does not read them. ColorStyle and SkinIndex set them.
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; }
    TColor ColorWhenDown() const { return colorWhenDown_; }
    void SetColorWhenDown(TColor c);
    TColor HotTrackColor() const { return hotTrackColor_; }
    void SetHotTrackColor(TColor c);
    TColor LightColor() const { return lightColor_; }
    void SetLightColor(TColor c);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor c);
    TColor BorderFocusColor() const { return borderFocusColor_; }
    void SetBorderFocusColor(TColor c);
    TColor DisableFontColor() const { return disableFontColor_; }
    void SetDisableFontColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool v);
    bool BoldFocusBorder() const { return boldFocusBorder_; }
    void SetBoldFocusBorder(bool v);
    // Always reads lcsCustom: a style only sets the colours once.
    TModalColorStyle ColorStyle() const { return TModalColorStyle::lcsCustom; }
    void SetColorStyle(TModalColorStyle s);
    int SkinIndex() const { return skinIndex_; }
    void SetSkinIndex(int i);

    bool Hot() const { return hot_; }
    // Presses the button as the keyboard does: down, click, up.
    void Click();

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The face and frame under the caption and glyph (down: pressed while enabled); this
    // button paints them from its kind.
    virtual void DrawFace(QPainter& p, int w, int h, bool down);
    virtual TColor CaptionColor() const;
    // Whether the hover look stays when the mouse leaves.
    virtual bool KeepsHotOnLeave() const { return false; }
    void redraw();

private:
    void doClick();
    void setHot(bool h, bool entered);
    void applySkin(int index);
    void storeNoSkin(TColor& field, TColor v);

    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TQWTSpeedButtonLayout layout_ = TQWTSpeedButtonLayout::blGlyphLeft;
    TModalButtonKind kind_ = TModalButtonKind::mbkNormal;
    TQWTSpeedButtonSize size_ = TQWTSpeedButtonSize::bsCustom;
    TQWTSpeedButtonStyle style_ = TQWTSpeedButtonStyle::bsModern;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool transparent_ = false;
    QPixmap glyph_, glyphNew_, glyphArrow_;
    int numGlyphs_ = 0;
    QPointer<QMenu> popupMenu_;
    QPointer<QShortcut> accelerator_;  // child, owned by Qt
    QString extraTag_;
    TColor color_ = 0xF48542, colorWhenDown_ = 0xDB7435, hotTrackColor_ = 0xF48542, lightColor_ = 0xFFFFFF,
           shadowColor_ = 0xBC8263, borderFocusColor_ = 0xEEC477, disableFontColor_ = 0x878787, fontColor_ = 0x333333;
    bool flat_ = false, hasBorder_ = true, boldFocusBorder_ = false;
    int skinIndex_ = -1;
    int savedSkin_ = -1;
    bool hot_ = false;
    bool suspended_ = false;
    bool settingSize_ = false;
};

// A text tab with a line under its caption, coloured while active; tabs of one Group above 0 on
// a parent are active one at a time. A click does not activate it: the form decides.
class TQWTTabControl : public QWidget {
    Q_OBJECT
    // Read by the UI probe, which sees painted controls only through their properties.
    Q_PROPERTY(QString Caption READ Caption)
public:
    explicit TQWTTabControl(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    bool Active() const { return active_; }
    void SetActive(bool a);
    TColor ActiveColor() const { return activeColor_; }
    void SetActiveColor(TColor c);
    int Group() const { return group_; }
    void SetGroup(int g);
    int LineOffsetHorz() const { return lineOffsetHorz_; }
    void SetLineOffsetHorz(int v);
    int LineOffsetVert() const { return lineOffsetVert_; }
    void SetLineOffsetVert(int v);
    int LineSize() const { return lineSize_; }
    void SetLineSize(int v);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Where the caption and the underline go, for the painting and its tests.
    QRect CaptionRect() const;
    int UnderlineY() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    bool active_ = false;
    TColor activeColor_ = 0xF48542;
    int group_ = 0;
    int lineOffsetHorz_ = 6, lineOffsetVert_ = 6, lineSize_ = 2;
    TColor color_ = clWhite;
};

}  // namespace qwt::kit
