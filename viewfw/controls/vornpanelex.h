#pragma once
// The extended panel: the kit panel's look (frame per side, colour, gradient, grid, picture,
// caption) on the margin-aware control base, composed through two off-screen images - what lies
// under the panel, and the finished panel - so that it can be truly transparent or translucent,
// and linked to one horizontal and one vertical scroll-bar view that scroll its children.
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <map>

#include "viewfw/controls/vornbase.h"
#include "viewfw/controls/vorncommon.h"
#include "viewfw/controls/vorngrafx.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/controls/vornsclbar.h"

namespace qwt::kit {

enum TVornPictureOption : std::uint8_t {
    poProportional = 1, poTile = 2, poStretch = 4, poCenter = 8, poTransparent = 16, poAutoSize = 32
};
using TVornPictureOptions = std::uint8_t;

// Where a picture goes inside target: its own size, or (stretch, tile, or proportional when it is
// larger than the target) the target's size, proportional keeping the aspect ratio; centred in
// the target with poCenter.
QRect CalcPictureRect(QSize picture, TVornPictureOptions options, const QRect& target);

class TVornCustomPanelEx : public TVornCustomControl {
    Q_OBJECT
public:
    explicit TVornCustomPanelEx(QWidget* parent = nullptr);
    ~TVornCustomPanelEx() override;

    TColor Color() const { return color_; }
    void SetColor(TColor c) { setValue(color_, c); }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    TAlignmentVertical AlignmentVertical() const { return alignmentVertical_; }
    void SetAlignmentVertical(TAlignmentVertical a) { setFrameValue(alignmentVertical_, a); }
    int BevelWidth() const { return frame_.bevelWidth; }
    void SetBevelWidth(int w) { setFrameValue(frame_.bevelWidth, w); }
    int BorderWidth() const { return frame_.borderWidth; }
    void SetBorderWidth(int w) { setFrameValue(frame_.borderWidth, w); }
    TSides BorderSides() const { return frame_.sides; }
    void SetBorderSides(TSides s) { setFrameValue(frame_.sides, s); }
    TFrameStyleEx BorderOuter() const { return frame_.outerStyle; }
    void SetBorderOuter(TFrameStyleEx s) { setFrameValue(frame_.outerStyle, s); }
    TFrameStyleEx BorderInner() const { return frame_.innerStyle; }
    void SetBorderInner(TFrameStyleEx s) { setFrameValue(frame_.innerStyle, s); }
    TColor BorderColor() const { return frame_.borderColor; }
    void SetBorderColor(TColor c) { setValue(frame_.borderColor, c); }
    TColor BorderHighlight() const { return frame_.borderHighlight; }
    void SetBorderHighlight(TColor c) { setValue(frame_.borderHighlight, c); }
    TColor BorderShadow() const { return frame_.borderShadow; }
    void SetBorderShadow(TColor c) { setValue(frame_.borderShadow, c); }
    TColor FlatColor() const { return frame_.flatColor; }
    void SetFlatColor(TColor c) { setValue(frame_.flatColor, c); }
    int FlatColorAdjustment() const { return frame_.flatColorAdjustment; }
    void SetFlatColorAdjustment(int a) { setValue(frame_.flatColorAdjustment, a); }
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool v) { setValue(showGrid_, v); }
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor c) { setValue(gridColor_, c); }
    TVornGridStyle GridStyle() const { return gridStyle_; }
    void SetGridStyle(TVornGridStyle s) { setValue(gridStyle_, s); }
    int GridXSize() const { return gridXSize_; }
    void SetGridXSize(int v) { setValue(gridXSize_, v); }
    int GridYSize() const { return gridYSize_; }
    void SetGridYSize(int v) { setValue(gridYSize_, v); }
    TColor GradientColorStart() const { return gradientStart_; }
    void SetGradientColorStart(TColor c) { setValue(gradientStart_, c); }
    TColor GradientColorStop() const { return gradientStop_; }
    void SetGradientColorStop(TColor c) { setValue(gradientStop_, c); }
    TGradientDirection GradientDirection() const { return gradientDirection_; }
    void SetGradientDirection(TGradientDirection d) { setValue(gradientDirection_, d); }
    bool UseGradients() const { return useGradients_; }
    void SetUseGradients(bool v) { setValue(useGradients_, v); }
    // Kept for the views; this platform has no themes, so the gradient always uses its own colours.
    bool ThemeAware() const { return themeAware_; }
    void SetThemeAware(bool v) { setValue(themeAware_, v); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // Opacity of the panel's own painting while Transparent: 255 paints nothing of its own.
    int TransparentValue() const { return transparentValue_; }
    void SetTransparentValue(int v);
    bool Locked() const { return locked_; }
    void SetLocked(bool v) { locked_ = v; }
    const QPixmap& BackgroundPicture() const { return picture_; }
    void SetBackgroundPicture(const QPixmap& p);
    TVornPictureOptions BackgroundOptions() const { return pictureOptions_; }
    void SetBackgroundOptions(TVornPictureOptions o);

    // Linked scroll bars (not owned): shown while the children outgrow the client area.
    TVornScrollBarView* HScrollBar() const { return hbar_; }
    void SetHScrollBar(TVornScrollBarView* bar);
    TVornScrollBarView* VScrollBar() const { return vbar_; }
    void SetVScrollBar(TVornScrollBarView* bar);
    void UpdateHScrollBar() { updateScrollBar(true); }
    void UpdateVScrollBar() { updateScrollBar(false); }
    void UpdateScrollBars();

    // The rectangle less the frame on its sides (and BorderWidth on all sides when asked).
    QRect AdjustBorderRect(QRect r, bool includeBorderWidth) const;
    // The area the children live in: inside the frame and the border width.
    QRect ClientRect() const { return AdjustBorderRect(rect(), true); }
    // The client rectangle as the children are laid out in it: shifted and lengthened by the
    // linked bars, then less the padding.
    QRect AdjustClientRectEx(QRect r) const;
    // Marks the captured background stale; transparent child panels follow.
    void InvalidateBackground(bool childrenOnly);
    bool BackgroundDirty() const { return backgroundDirty_; }
    // The finished panel as last composed (the whole widget's size).
    const QImage& PaintBitmap() const { return paintBitmap_; }
    const QImage& BackgroundBitmap() const { return backgroundBitmap_; }
    // Composes both images now.
    void PaintToBitmaps();
    void AlignControls() override;
    // A bottom-aligned panel keeps its bottom edge when its height changes, a right-aligned one
    // its right edge.
    void SetBounds(int left, int top, int width, int height);

signals:
    void mouseEntered();
    void mouseLeft();
    void painted();

protected:
    // The children live inside the frame and the border width.
    QRect ChildArea() const override { return ClientRect(); }
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // Paints what lies over the face and under the frame: the grid panel's cells and lines.
    virtual void PaintContents(QPainter& p) { Q_UNUSED(p); }
    virtual void DrawCaption(QPainter& p, const QRect& r);
    virtual void DrawGrid(QPainter& p, const QRect& r);
    void CaptureParentBackground();
    void PictureChanged();
    PanelFrameArgs FrameArgs() const;

private:
    template <class T>
    void setValue(T& field, T v) {
        if (field == v) return;
        field = v;
        update();
    }
    template <class T>
    void setFrameValue(T& field, T v) {
        if (field == v) return;
        field = v;
        AlignControls();
        update();
    }
    void updateScrollBar(bool horizontal);
    void linkBar(QPointer<TVornScrollBarView>& slot, TVornScrollBarView* bar, bool horizontal);
    void scrollBy(bool horizontal);
    void enabledChanged();

    TColor color_ = clBtnFace;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TAlignmentVertical alignmentVertical_ = avCenter;
    PanelFrameArgs frame_;  // the frame settings; its colour, parent colour and transparency are filled in when drawn
    bool showGrid_ = false;
    TColor gridColor_ = clBtnShadow;
    TVornGridStyle gridStyle_ = gsDots;
    int gridXSize_ = 8, gridYSize_ = 8;
    TColor gradientStart_ = clWhite;
    TColor gradientStop_ = clBtnFace;
    TGradientDirection gradientDirection_ = gdHorizontalEnd;
    bool useGradients_ = false;
    bool themeAware_ = true;
    bool transparent_ = false;
    int transparentValue_ = 255;
    bool locked_ = false;
    QPixmap picture_;
    TVornPictureOptions pictureOptions_ = 0;

    QImage backgroundBitmap_;  // what lies under the panel
    QImage paintBitmap_;       // the finished panel
    QRect cachedBounds_;       // the bounds the background was captured for
    bool backgroundDirty_ = true;
    bool painting_ = false;
    int hGrowth_ = 0, vGrowth_ = 0;
    int lastHPos_ = 0, lastVPos_ = 0;
    bool updatingScrollBars_ = false;
    QPointer<TVornScrollBarView> hbar_, vbar_;  // not owned
    std::map<QWidget*, bool> childEnabled_;     // children's own states while the panel is disabled
    bool wasEnabled_ = true;
};

}  // namespace qwt::kit
