#pragma once
// The kit's container panels: a frame drawn on chosen sides (the frame takes the place of the
// platform's non-client area, so the contents margins follow it), a colour, gradient or picture
// face, an optional dot or line grid, a caption aligned both ways, transparency, and children
// that keep their own disabled state across a disable / enable of the panel.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "viewfw/controls/vorncommon.h"
#include "viewfw/controls/vorncontrols.h"
#include "viewfw/controls/vorngrafx.h"

namespace qwt::kit {

enum TAlignmentVertical : std::uint8_t { avTop, avCenter, avBottom };
enum TVornGridStyle : std::uint8_t { gsDots, gsDottedLines, gsSolidLines };

// The panels' shared painting: how far a frame style reaches in, the rectangle a frame leaves
// (and BorderWidth on all sides when asked), the dot or line grid, and the caption (one pixel in
// from the left, word-wrapped, engraved when disabled; plain text, never markup).
int FrameStyleInset(TFrameStyleEx s, int bevel);
TRect AdjustPanelFrameRect(TRect r, const PanelFrameArgs& a, bool includeBorderWidth);
void DrawPanelGrid(QPainter& p, TRect r, TVornGridStyle style, TColor color, int xSize, int ySize);
void DrawPanelCaption(QPainter& p, TRect r, const QString& caption, Qt::Alignment alignment,
                      TAlignmentVertical vertical, bool enabled, const QColor& textColor);
// Called on a panel's enabled change: disabling records each child's own state and disables it;
// enabling gives each child back the state it had (enabled when unrecorded).
void KeepChildEnabledStates(QWidget* panel, std::map<QWidget*, bool>& states, bool& wasEnabled);

class TVornCustomPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    explicit TVornCustomPanel(QWidget* parent = nullptr);
    ~TVornCustomPanel() override;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor ParentColorValue() const;
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    TAlignmentVertical AlignmentVertical() const { return alignmentVertical_; }
    void SetAlignmentVertical(TAlignmentVertical a);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    TSides BorderSides() const { return borderSides_; }
    void SetBorderSides(TSides s);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    TColor BorderHighlight() const { return borderHighlight_; }
    void SetBorderHighlight(TColor c);
    TColor BorderShadow() const { return borderShadow_; }
    void SetBorderShadow(TColor c);
    TFrameStyleEx BorderOuter() const { return borderOuter_; }
    void SetBorderOuter(TFrameStyleEx s);
    TFrameStyleEx BorderInner() const { return borderInner_; }
    void SetBorderInner(TFrameStyleEx s);
    TColor FlatColor() const { return flatColor_; }
    void SetFlatColor(TColor c);
    int FlatColorAdjustment() const { return flatColorAdjustment_; }
    void SetFlatColorAdjustment(int a);
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool v);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor c);
    TVornGridStyle GridStyle() const { return gridStyle_; }
    void SetGridStyle(TVornGridStyle s);
    int GridXSize() const { return gridXSize_; }
    void SetGridXSize(int v);
    int GridYSize() const { return gridYSize_; }
    void SetGridYSize(int v);
    TColor GradientColorStart() const { return gradientStart_; }
    void SetGradientColorStart(TColor c);
    TColor GradientColorStop() const { return gradientStop_; }
    void SetGradientColorStop(TColor c);
    TGradientDirection GradientDirection() const { return gradientDirection_; }
    void SetGradientDirection(TGradientDirection d);
    bool UseGradients() const { return useGradients_; }
    void SetUseGradients(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool Locked() const { return locked_; }
    void SetLocked(bool v) { locked_ = v; }
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool v) { fullRepaint_ = v; }
    TVornFrameController* FrameController() const { return frameController_; }
    void SetFrameController(TVornFrameController* c);
    const QPixmap& BackgroundPicture() const { return background_; }
    void SetBackgroundPicture(const QPixmap& p);
    bool BackgroundStretch() const { return backgroundStretch_; }
    void SetBackgroundStretch(bool v);
    bool IsOpaque() const { return !transparent_ && background_.isNull(); }

    // The rectangle reduced by the frame on its sides (and by BorderWidth on all sides when asked).
    TRect AdjustRectForFrame(TRect r, bool includeBorderWidth) const;
    TRect GetControlRect() const { return {0, 0, width(), height()}; }
    // A bottom-aligned panel keeps its bottom edge, a right-aligned one its right edge.
    enum class Align { None, Top, Bottom, Left, Right, Client };
    void SetAlign(Align a) { align_ = a; }
    Align GetAlign() const { return align_; }
    void SetBoundsKeepingEdge(int left, int top, int width, int height);

signals:
    void clicked();
    void doubleClicked();
    void mousePressed(QMouseEvent* event);
    void mouseEntered();
    void mouseLeft();
    void painted();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    virtual void DrawCaption(QPainter& p, TRect r);
    virtual void DrawGrid(QPainter& p, TRect r);
    // Sets the contents margins from the frame (the client area of the platform's panel).
    virtual void UpdateNonClient();
    // The margins the frame and border width take.
    QMargins FrameMargins() const;
    void refreshFrame();

private:
    void enabledChanged();

    TColor color_ = clBtnFace;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TAlignmentVertical alignmentVertical_ = avCenter;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TSides borderSides_ = AllSides;
    TColor borderColor_ = 0x8E8E8E;
    TColor borderHighlight_ = clBtnHighlight;
    TColor borderShadow_ = clBtnShadow;
    TFrameStyleEx borderOuter_ = fsNone;
    TFrameStyleEx borderInner_ = fsNone;
    TColor flatColor_ = clBtnShadow;
    int flatColorAdjustment_ = 30;
    bool showGrid_ = false;
    TColor gridColor_ = clBtnShadow;
    TVornGridStyle gridStyle_ = gsDots;
    int gridXSize_ = 8, gridYSize_ = 8;
    TColor gradientStart_ = clWhite;
    TColor gradientStop_ = clBtnFace;
    TGradientDirection gradientDirection_ = gdHorizontalEnd;
    bool useGradients_ = false;
    bool transparent_ = false;
    bool locked_ = false;
    bool fullRepaint_ = true;
    bool backgroundStretch_ = false;
    bool pressed_ = false;
    Align align_ = Align::None;
    QPointer<TVornFrameController> frameController_;  // not owned
    QPixmap background_;
    std::map<QWidget*, bool> childEnabled_;  // children's own states while the panel is disabled
    bool wasEnabled_ = true;
};

class TVornPanel : public TVornCustomPanel {
    Q_OBJECT
public:
    using TVornCustomPanel::TVornCustomPanel;
};

// A panel that scrolls its children with its own flat scroll bars: the ranges follow the
// children, the bars sit inside the frame at the right and bottom edges, and the user's scroll
// actions reach the bars' settings as scroll messages.
class TVornScrollPanel : public TVornPanel {
    Q_OBJECT
public:
    explicit TVornScrollPanel(QWidget* parent = nullptr);
    ~TVornScrollPanel() override;

    TVornScrollBar& HorzScrollBar() { return *horz_; }
    const TVornScrollBar& HorzScrollBar() const { return *horz_; }
    void SetHorzScrollBar(const TVornScrollBar& v) { horz_->Assign(v); }
    TVornScrollBar& VertScrollBar() { return *vert_; }
    const TVornScrollBar& VertScrollBar() const { return *vert_; }
    void SetVertScrollBar(const TVornScrollBar& v) { vert_->Assign(v); }
    TVornScrollBar& ScrollBar(TScrollBarKind kind) { return kind == TScrollBarKind::sbHorizontal ? *horz_ : *vert_; }
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool v);

    void RecalcRanges();
    void SyncScrollBars();
    // The scrolled area: at (-horizontal position, -vertical position), at least the client size.
    TRect AdjustClientRect() const;
    virtual void ScrollControlIntoView(QWidget* control);
    // 0 restored, 1 minimised, 2 maximised.
    virtual void SizeStateChanged(int state) {}
    // A horizontal or vertical scroll message; those of a scroll-bar control are not the panel's.
    void ScrollMessage(TScrollBarKind kind, int code, int pos, bool fromScrollBarControl = false);
    // Mirrors the children for right-to-left reading.
    void FlipChildren();

    // For the bars: the client area, the window's own bars and the scrolled children.
    int ClientWidth() const { return contentsRect().width(); }
    int ClientHeight() const { return contentsRect().height(); }
    bool HasWindowBorder() const { return false; }
    bool WindowBarShown(TScrollBarKind kind) const;
    TFlatScrollBar* FlatBar(TScrollBarKind kind) const;
    std::vector<QWidget*> ScrollChildren() const;
    // A child's bounds in client coordinates (the client area's top left is 0, 0).
    QRect ChildBounds(const QWidget* child) const;
    void MoveScrollChildren(int dx, int dy);
    void ScrollBarVisibilityChanged(TScrollBarKind kind);
    // While disabled, child moves do not recompute the ranges; enabling recomputes them once.
    void DisableAlign() { ++alignLevel_; }
    void EnableAlign();

protected:
    void UpdateNonClient() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void childEvent(QChildEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void AlignControls();
    void SizeChanged();

    TFlatScrollBar* hbar_ = nullptr;  // the window's own bars: children, owned by Qt
    TFlatScrollBar* vbar_ = nullptr;
    std::unique_ptr<TVornScrollBar> horz_;  // owned
    std::unique_ptr<TVornScrollBar> vert_;  // owned
    bool autoScroll_ = true;
    int autoRangeCount_ = 0;
    bool updatingScrollBars_ = false;
    int alignLevel_ = 0;
    bool alignNeeded_ = false;
    bool dying_ = false;
};

}  // namespace qwt::kit
