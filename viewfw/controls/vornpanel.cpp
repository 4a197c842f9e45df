#include "viewfw/controls/vornpanel.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {
int styleInset(TFrameStyleEx s, int bevel) {
    switch (s) {
        case fsNone: return 0;
        case fsFlat: return 1;
        case fsStatus:
        case fsPopup: return bevel;
        default: return 2;
    }
}
}  // namespace

void FillGradient(QPainter& p, const TRect& r, TGradientDirection dir, TColor start, TColor stop) {
    const QRectF rect(r.Left, r.Top, r.Width(), r.Height());
    const QColor a = ToQColor(start), b = ToQColor(stop);
    if (start == stop) {
        p.fillRect(rect, a);
        return;
    }
    QGradient* g = nullptr;
    QLinearGradient lin;
    QRadialGradient rad(rect.center(), std::max(rect.width(), rect.height()) / 2);
    switch (dir) {
        case gdDiagonalUp: lin = QLinearGradient(rect.bottomLeft(), rect.topRight()); g = &lin; break;
        case gdDiagonalDown: lin = QLinearGradient(rect.topLeft(), rect.bottomRight()); g = &lin; break;
        case gdHorizontalEnd: lin = QLinearGradient(rect.topLeft(), rect.topRight()); g = &lin; break;
        case gdVerticalEnd: lin = QLinearGradient(rect.topLeft(), rect.bottomLeft()); g = &lin; break;
        case gdHorizontalCenter:
        case gdHorizontalBox:
            lin = QLinearGradient(rect.topLeft(), rect.topRight());
            lin.setColorAt(0.5, b);
            g = &lin;
            break;
        case gdVerticalCenter:
        case gdVerticalBox:
            lin = QLinearGradient(rect.topLeft(), rect.bottomLeft());
            lin.setColorAt(0.5, b);
            g = &lin;
            break;
        default: g = &rad; break;
    }
    g->setColorAt(0, a);
    g->setColorAt(1, dir == gdHorizontalCenter || dir == gdVerticalCenter || dir == gdHorizontalBox ||
                             dir == gdVerticalBox ? a : b);
    p.fillRect(rect, QBrush(*g));
}

TVornCustomPanel::TVornCustomPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover, true);
    refreshFrame();
}

TVornCustomPanel::~TVornCustomPanel() {
    if (frameController_) frameController_->RemoveControl(this);
}

TColor TVornCustomPanel::ParentColorValue() const {
    if (auto* pp = qobject_cast<TVornCustomPanel*>(parentWidget())) return pp->Color();
    return clBtnFace;
}

TRect TVornCustomPanel::AdjustRectForFrame(TRect r, bool includeBorderWidth) const {
    if (includeBorderWidth) {
        r.Left += borderWidth_;
        r.Top += borderWidth_;
        r.Right -= borderWidth_;
        r.Bottom -= borderWidth_;
    }
    for (auto s : {borderOuter_, borderInner_}) {
        const int d = styleInset(s, bevelWidth_);
        if (borderSides_ & sdLeft) r.Left += d;
        if (borderSides_ & sdTop) r.Top += d;
        if (borderSides_ & sdRight) r.Right -= d;
        if (borderSides_ & sdBottom) r.Bottom -= d;
    }
    return r;
}

void TVornCustomPanel::refreshFrame() {
    // The frame and the border width inset the client area, as the non-client area does.
    const TRect in = AdjustRectForFrame({0, 0, 1000, 1000}, true);
    setContentsMargins(in.Left, in.Top, 1000 - in.Right, 1000 - in.Bottom);
    update();
}

void TVornCustomPanel::SetBoundsKeepingEdge(int left, int top, int w, int h) {
    if (align_ == Align::Bottom && h != height()) top = top + height() - h;
    if (align_ == Align::Right && w != width()) left = left + width() - w;
    setGeometry(left, top, w, h);
}

#define QWT_PANEL_SETTER(Name, field, Type, after) \
    void TVornCustomPanel::Set##Name(Type v) {     \
        if (field == v) return;                    \
        field = v;                                 \
        after;                                     \
    }
QWT_PANEL_SETTER(Color, color_, TColor, update())
QWT_PANEL_SETTER(AlignmentVertical, alignmentVertical_, TAlignmentVertical, update())
QWT_PANEL_SETTER(BevelWidth, bevelWidth_, int, refreshFrame())
QWT_PANEL_SETTER(BorderWidth, borderWidth_, int, refreshFrame())
QWT_PANEL_SETTER(BorderSides, borderSides_, TSides, refreshFrame())
QWT_PANEL_SETTER(BorderOuter, borderOuter_, TFrameStyleEx, refreshFrame())
QWT_PANEL_SETTER(BorderInner, borderInner_, TFrameStyleEx, refreshFrame())
QWT_PANEL_SETTER(BorderColor, borderColor_, TColor, update())
QWT_PANEL_SETTER(BorderHighlight, borderHighlight_, TColor, update())
QWT_PANEL_SETTER(BorderShadow, borderShadow_, TColor, update())
QWT_PANEL_SETTER(FlatColor, flatColor_, TColor, update())
QWT_PANEL_SETTER(FlatColorAdjustment, flatColorAdjustment_, int, update())
QWT_PANEL_SETTER(ShowGrid, showGrid_, bool, update())
QWT_PANEL_SETTER(GridColor, gridColor_, TColor, update())
QWT_PANEL_SETTER(GridStyle, gridStyle_, TVornGridStyle, update())
QWT_PANEL_SETTER(GridXSize, gridXSize_, int, update())
QWT_PANEL_SETTER(GridYSize, gridYSize_, int, update())
QWT_PANEL_SETTER(GradientColorStart, gradientStart_, TColor, update())
QWT_PANEL_SETTER(GradientColorStop, gradientStop_, TColor, update())
QWT_PANEL_SETTER(GradientDirection, gradientDirection_, TGradientDirection, update())
QWT_PANEL_SETTER(UseGradients, useGradients_, bool, update())
QWT_PANEL_SETTER(BackgroundStretch, backgroundStretch_, bool, update())
#undef QWT_PANEL_SETTER

void TVornCustomPanel::SetCaption(const QString& c) {
    caption_ = c;
    update();
}

void TVornCustomPanel::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}

void TVornCustomPanel::SetTransparent(bool v) {
    if (transparent_ == v) return;
    transparent_ = v;
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    update();
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

void TVornCustomPanel::SetFrameController(TVornFrameController* c) {
    if (frameController_) frameController_->RemoveControl(this);
    frameController_ = c;
    if (c) c->AddControl(this);
}

void TVornCustomPanel::SetBackgroundPicture(const QPixmap& p) {
    background_ = p;
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    update();
}

void TVornCustomPanel::paintEvent(QPaintEvent*) {
    // The whole face is composed off-screen and copied in one step.
    QPixmap face(size());
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        const TRect all = GetControlRect();
        PanelFrameArgs a;
        a.outerStyle = borderOuter_;
        a.innerStyle = borderInner_;
        a.transparent = !IsOpaque();
        a.parentColor = ParentColorValue();
        a.ownColor = color_;
        a.flatColorAdjustment = flatColorAdjustment_;
        a.flatColor = flatColor_;
        a.borderShadow = borderShadow_;
        a.borderHighlight = borderHighlight_;
        a.borderColor = borderColor_;
        a.bevelWidth = bevelWidth_;
        a.sides = borderSides_;
        a.borderWidth = borderWidth_;
        const TRect client = AdjustRectForFrame(all, true);
        const QRect qc(client.Left, client.Top, client.Width(), client.Height());
        if (!background_.isNull()) {
            if (backgroundStretch_)
                p.drawPixmap(qc, background_);
            else {
                if (!transparent_) p.fillRect(qc, Qt::white);
                p.drawPixmap(qc.topLeft(), background_);
            }
        } else if (!transparent_) {
            if (useGradients_)
                FillGradient(p, client, gradientDirection_, gradientStart_, gradientStop_);
            else
                p.fillRect(qc, ToQColor(color_));
        }
        if (showGrid_) DrawGrid(p, client);
        DrawCaption(p, client);
        DrawPanelFrame(p, all, a);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, face);
    emit painted();
}

void TVornCustomPanel::DrawGrid(QPainter& p, TRect r) {
    const int cols = gridXSize_ > 0 ? r.Width() / gridXSize_ : 0;
    const int rows = gridYSize_ > 0 ? r.Height() / gridYSize_ : 0;
    for (int i = 1; i <= cols; ++i) {
        const int x = r.Left + i * gridXSize_ - 1;
        if (gridStyle_ == gsDots) {
            for (int j = 1; j <= rows; ++j) DrawPixel(p, x, r.Top + j * gridYSize_ - 1, gridColor_);
        } else if (gridStyle_ == gsSolidLines) {
            DrawLine(p, x, r.Top, x, r.Bottom, gridColor_);
        } else {
            for (int y = r.Top + 1; y < r.Bottom; y += 2) DrawPixel(p, x, y, gridColor_);
        }
    }
    if (gridStyle_ == gsDots) return;
    for (int j = 1; j <= rows; ++j) {
        const int y = r.Top + j * gridYSize_ - 1;
        if (gridStyle_ == gsSolidLines)
            DrawLine(p, r.Left, y, r.Right, y, gridColor_);
        else
            for (int x = r.Left + 1; x < r.Right; x += 2) DrawPixel(p, x, y, gridColor_);
    }
}

void TVornCustomPanel::DrawCaption(QPainter& p, TRect r) {
    if (caption_.isEmpty()) return;
    p.setFont(font());
    QRect rect(r.Left + 1, r.Top, r.Width() - 1, r.Height());
    const int flags = static_cast<int>(alignment_ & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap | Qt::TextExpandTabs;
    const int h = p.boundingRect(rect, flags, caption_).height();
    if (alignmentVertical_ == avCenter) {
        rect.setTop((r.Top + r.Bottom - h) / 2);
        rect.setHeight(h);
    } else if (alignmentVertical_ == avBottom) {
        rect.setTop(r.Bottom - h - 1);
        rect.setHeight(h);
    }
    const int drawFlags = flags | Qt::AlignVCenter;
    if (!isEnabled()) {
        p.setPen(ToQColor(clBtnHighlight));
        p.drawText(rect.translated(1, 1), drawFlags, caption_);
        p.setPen(ToQColor(clBtnShadow));
    } else {
        p.setPen(palette().color(QPalette::WindowText));
    }
    p.drawText(rect, drawFlags, caption_);
}

void TVornCustomPanel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) enabledChanged();
}

void TVornCustomPanel::enabledChanged() {
    // Qt disables children with the parent by itself; what the panel must keep is each child's
    // own state, so that a child disabled beforehand stays disabled after re-enabling.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (!isEnabled() && wasEnabled_) {
        childEnabled_.clear();
        for (auto* c : children) {
            childEnabled_[c] = !c->testAttribute(Qt::WA_ForceDisabled);
            c->setEnabled(false);
        }
    } else if (isEnabled() && !wasEnabled_) {
        for (auto* c : children) {
            auto it = childEnabled_.find(c);
            c->setEnabled(it == childEnabled_.end() || it->second);
        }
    }
    wasEnabled_ = isEnabled();
    update();
}

void TVornCustomPanel::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    emit mousePressed(e);
    QWidget::mousePressEvent(e);
}

void TVornCustomPanel::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(e);
    if (click) emit clicked();
}

void TVornCustomPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

void TVornCustomPanel::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    emit mouseEntered();
}

void TVornCustomPanel::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    emit mouseLeft();
}

}  // namespace qwt::kit
