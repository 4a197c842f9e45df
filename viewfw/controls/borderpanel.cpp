/*
 * Paints a panel whose top edge is lowered to make room for a triangular notch, and keeps a
 * horizontal scroll bar along its bottom. The setters store one value each and ask for a repaint;
 * paintEvent works the whole shape out afresh from those values and the current size. The bar
 * follows the panel through placeBar and its own range signal.
 */
#include "viewfw/controls/borderpanel.h"

#include <QPainter>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

TQWTPanelBorderEx::TQWTPanelBorderEx(QWidget* parent) : TVornCustomPanel(parent), hbar_(new QScrollBar(Qt::Horizontal, this)) {
    SetDefaultFont(this);
    SetColor(0xFDFBF9);
    SetBorderColor(0xE4E0DE);
    SetBorderWidth(0);
    SetBorderSides(sdTop);
    resize(200, 180);
    hbar_->setRange(0, 0);
    hbar_->hide();
    // Auto-hiding: the bar shows only while there is something to scroll.
    connect(hbar_, &QScrollBar::rangeChanged, this, [this](int lo, int hi) { hbar_->setVisible(hi > lo); });
    // A hidden widget gets its resize event only when it is shown, so the resize above has not
    // placed the bar yet.
    placeBar();
}

void TQWTPanelBorderEx::SetSharpCornersSides(TSharpCornersSides s) {
    sides_ = s;
    update();
}
void TQWTPanelBorderEx::SetSharpCornersHeight(int h) {
    height_ = h;
    update();
}
void TQWTPanelBorderEx::SetSharpCornersLen(int l) {
    len_ = l;
    update();
}
void TQWTPanelBorderEx::SetSharpCornersOffset(int o) {
    offset_ = o;
    update();
}
void TQWTPanelBorderEx::SetSharpCornersOutSideColor(TColor c) {
    outside_ = c;
    update();
}

// With the constructor's width of 200 and the default offset of 86 the tip lies at 200 - 86 = 114.
int TQWTPanelBorderEx::NotchTipX() const { return sides_ == TSharpCornersSides::scsLeft ? offset_ : width() - offset_; }

void TQWTPanelBorderEx::placeBar() {
    const int h = hbar_->sizeHint().height();
    hbar_->setGeometry(0, height() - h, width(), h);
}

void TQWTPanelBorderEx::resizeEvent(QResizeEvent* e) {
    TVornCustomPanel::resizeEvent(e);
    placeBar();
}

void TQWTPanelBorderEx::paintEvent(QPaintEvent* e) {
    TVornCustomPanel::paintEvent(e);
    if (sides_ == TSharpCornersSides::scsNone) return;
    const int W = width(), H = height(), h = height_;
    QPainter p(this);
    p.fillRect(QRect(0, 0, W, h - 1), ToQColor(outside_));
    p.fillRect(QRect(0, h, W, H - 1 - h), ToQColor(Color()));
    const TColor border = BorderColor();
    DrawLine(p, 0, h, W, h, border);
    const TSides s = BorderSides();
    if (s & sdLeft) DrawLine(p, 0, h, 0, H - h - 1, border);
    if (s & sdRight) DrawLine(p, W - 1, h, W - 1, H - h - 1, border);
    if (s & sdBottom) DrawLine(p, 0, H - h - 1, W, H - h - 1, border);
    const int x = NotchTipX(), half = len_ / 2;
    p.setPen(ToQColor(border));
    p.setBrush(ToQColor(Color()));
    // With a length of 26, half is 13: a tip at 114 has its base from 101 to 127, and the last
    // line goes over the border from 102 to 126.
    const QPoint tri[3] = {QPoint(x, 0), QPoint(x - half, h), QPoint(x + half, h)};
    p.drawPolygon(tri, 3);
    DrawLine(p, x - half + 1, h, x + half - 1, h, Color());  // opens the notch into the body
}

}  // namespace qwt::kit
