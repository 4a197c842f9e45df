#include "viewfw/formshadow.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace qwt::viewfw {

namespace {
// Opacity of the band's rows from the edge inwards: dense at the edge, gone after the band.
constexpr int kBandAlpha[TFormShadow::kBand] = {128, 64, 32, 14};
}  // namespace

TFormShadow::TFormShadow(QWidget* ownerDialog) : QWidget(ownerDialog) {
    setObjectName(QStringLiteral("FormShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks reach the dialog's controls
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);  // a child: blended over the dialog, no compositor needed
    setFocusPolicy(Qt::NoFocus);
    hide();
}

TFormShadow::~TFormShadow() { SetForm(nullptr); }

void TFormShadow::SetForm(QWidget* form) {
    if (form == form_) return;
    if (form_) form_->removeEventFilter(this);
    form_ = form;
    if (!form) return;
    if (parentWidget() != form) setParent(form);
    form->installEventFilter(this);
    follow();
}

void TFormShadow::SetActive(bool active) {
    shown_ = active;
    follow();
}

void TFormShadow::SetShadowColor(std::uint32_t color) {
    if (shadowColor_ == color) return;
    shadowColor_ = color;
    update();
}

void TFormShadow::PaintBand(QPainter& painter, QSize size) const {
    const int r = shadowColor_ & 0xFF, g = (shadowColor_ >> 8) & 0xFF, b = (shadowColor_ >> 16) & 0xFF;
    const int w = size.width(), h = size.height();
    // Ring d is the pixels d from the nearest edge: its top and bottom rows, then its sides between.
    for (int d = 0; d < kBand && 2 * d < w && 2 * d < h; ++d) {
        const QColor colour(r, g, b, kBandAlpha[d]);
        painter.fillRect(d, d, w - 2 * d, 1, colour);
        if (h - 1 - d > d) painter.fillRect(d, h - 1 - d, w - 2 * d, 1, colour);
        const int side = h - 2 * d - 2;
        if (side <= 0) continue;
        painter.fillRect(d, d + 1, 1, side, colour);
        if (w - 1 - d > d) painter.fillRect(w - 1 - d, d + 1, 1, side, colour);
    }
}

void TFormShadow::follow() {
    // A maximised or minimised dialog has no edge to shade.
    const bool wanted = shown_ && form_ && form_->windowState() == Qt::WindowNoState;
    if (!wanted) {
        hide();
        return;
    }
    const QRect area = form_->rect();
    setGeometry(area);
    // Only the band is painted: the controls inside repaint without the shadow in the way.
    setMask(QRegion(area).subtracted(QRegion(area.adjusted(kBand, kBand, -kBand, -kBand))));
    raise();
    show();
}

bool TFormShadow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == form_) {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::WindowStateChange: follow(); break;
            case QEvent::ChildAdded:
                // A control added later would cover the band: the shadow stays the topmost child.
                if (static_cast<QChildEvent*>(e)->child() != this && shown_ && isVisible()) raise();
                break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFormShadow::paintEvent(QPaintEvent*) {
    // Painted straight along the band: a picture of the form's size would cost more than the
    // band itself (a 760 x 560 dialog's picture took 5 ms to make before its first showing).
    QPainter p(this);
    PaintBand(p, size());
}

}  // namespace qwt::viewfw
