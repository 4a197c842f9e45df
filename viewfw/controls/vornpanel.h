#pragma once
// The kit's container panels: a frame drawn on chosen sides (the frame takes the place of the
// platform's non-client area, so the contents margins follow it), a colour, gradient or picture
// face, an optional dot or line grid, a caption aligned both ways, transparency, and children
// that keep their own disabled state across a disable / enable of the panel.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>

#include "viewfw/controls/vorncommon.h"

namespace qwt::kit {

enum TAlignmentVertical : std::uint8_t { avTop, avCenter, avBottom };
enum TVornGridStyle : std::uint8_t { gsDots, gsDottedLines, gsSolidLines };
enum TGradientDirection : std::uint8_t {
    gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox, gdVerticalEnd,
    gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};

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

private:
    void refreshFrame();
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

// Two-colour gradient over a rectangle (equal colours give a solid fill).
void FillGradient(QPainter& p, const TRect& r, TGradientDirection dir, TColor start, TColor stop);

}  // namespace qwt::kit
