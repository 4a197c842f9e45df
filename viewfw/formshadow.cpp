#include "viewfw/formshadow.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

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
    if (!shadow_.isNull()) BuildRectShadow(shadow_.width(), shadow_.height());
}

void TFormShadow::BuildRectShadow(int w, int h) {
    shadow_ = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    shadow_.fill(Qt::transparent);
    const int r = shadowColor_ & 0xFF, g = (shadowColor_ >> 8) & 0xFF, b = (shadowColor_ >> 16) & 0xFF;
    for (int y = 0; y < shadow_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow_.scanLine(y));
        const int dy = std::min(y, shadow_.height() - 1 - y);
        for (int x = 0; x < shadow_.width(); ++x) {
            const int d = std::min({dy, x, shadow_.width() - 1 - x});
            if (d >= kBand) {
                x = std::max(x, shadow_.width() - 1 - kBand);  // skip the inside of the row
                continue;
            }
            const int a = kBandAlpha[d];
            line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
        }
    }
    update();
}

void TFormShadow::follow() {
    // A maximised or minimised dialog has no edge to shade.
    const bool wanted = shown_ && form_ && form_->windowState() == Qt::WindowNoState;
    if (!wanted) {
        hide();
        return;
    }
    const QRect area = form_->rect();
    if (shadow_.size() != area.size()) BuildRectShadow(area.width(), area.height());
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
    QPainter p(this);
    p.drawImage(0, 0, shadow_);
}

}  // namespace qwt::viewfw
