#include "viewfw/formshadow.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>

namespace qwt::viewfw {

namespace {
constexpr int kMargin = 16;
// Premultiplies a colour channel by alpha: Table[i][j] = i * j div 255.
int premul(int c, int a) { return c * a / 255; }
}  // namespace

TFormShadow::TFormShadow(QWidget* ownerDialog) : QWidget(nullptr) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks fall through to what lies below
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        switch (job_) {
            case Job::Activate: ActivateTick(); break;
            case Job::Refresh: RefreshTick(); break;
            case Job::Watchdog: Watchdog(); break;
        }
    });
    // The shadow goes with its dialog even though it is a separate top-level window.
    if (ownerDialog) connect(ownerDialog, &QObject::destroyed, this, &QObject::deleteLater);
    hide();
}

TFormShadow::~TFormShadow() { SetForm(nullptr); }

void TFormShadow::SetForm(QWidget* form) {
    if (form == form_) return;
    if (form_) {
        form_->removeEventFilter(this);
        tracking_ = false;
        timer_.stop();
    }
    form_ = form;
    if (form) {
        form->installEventFilter(this);
        tracking_ = true;
    }
    dirty_ = true;
}

void TFormShadow::SetActive(bool active) {
    if (active == requested_) return;
    requested_ = active;
    if (active) {
        job_ = Job::Activate;
        timer_.start(20);
    } else {
        shown_ = false;
        timer_.stop();
        hide();
    }
}

void TFormShadow::SetOffset(int offset) {
    if (offset_ == offset) return;
    offset_ = offset;
    place();
}

void TFormShadow::SetShadowColor(std::uint32_t color) {
    if (shadowColor_ == color) return;
    shadowColor_ = color;
    update();
}

void TFormShadow::SetOwnerWindow(QWidget* owner) {
    // Both the shadow and its dialog stay with the owner (above it, minimised with it).
    QWindow* ownerWindow = owner ? owner->windowHandle() : nullptr;
    if (!ownerWindow) return;
    if (QWindow* w = windowHandle()) w->setTransientParent(ownerWindow);
    if (form_ && form_->isWindow())
        if (QWindow* f = form_->windowHandle(); f && f != ownerWindow) f->setTransientParent(ownerWindow);
}

void TFormShadow::ActivateTick() {
    timer_.stop();
    shown_ = requested_;
    if (form_ && form_->isVisible()) {
        if (shown_) {
            BuildRectShadow(form_->width(), form_->height());
            place();
            showBehindForm(true);
        } else {
            showBehindForm(false);
        }
    }
    startRefreshTimer();
}

void TFormShadow::startRefreshTimer() {
    job_ = Job::Refresh;
    timer_.start(200);
}

void TFormShadow::RefreshTick() {
    timer_.stop();
    composeFormImage();
    job_ = Job::Watchdog;
    timer_.start(5000);
}

void TFormShadow::Watchdog() {
    if (!tracking_) return;
    if (!form_ || !form_->isVisible()) {
        showBehindForm(false);
        tracking_ = false;
        return;
    }
    job_ = Job::Watchdog;
    timer_.start(5000);
}

void TFormShadow::showBehindForm(bool show) {
    if (!show) {
        hide();
        return;
    }
    if (!shown_ || !form_) return;
    QWidget::show();
    lower();
    form_->raise();
}

void TFormShadow::place() {
    if (!form_ || shadow_.isNull()) return;
    const QRect g = form_->frameGeometry();
    setGeometry(g.x() - kMargin + offset_, g.y() - kMargin + offset_, shadow_.width(), shadow_.height());
}

void TFormShadow::buildTemplate() {
    template_ = QImage(135, 135, QImage::Format_ARGB32_Premultiplied);
    template_.fill(QColor(0, 0, 0, 255));
    for (int y = 16; y < 119; ++y)
        for (int x = 16; x < 119; ++x) template_.setPixel(x, y, qRgba(255, 255, 255, 255));
    Blur(template_, blurPasses_);
    const int cr = shadowColor_ & 0xFF, cg = (shadowColor_ >> 8) & 0xFF, cb = (shadowColor_ >> 16) & 0xFF;
    for (int y = 0; y < 135; ++y)
        for (int x = 0; x < 135; ++x) {
            if (!(x < 16 || x >= 119 || y <= 16 || y >= 119)) continue;
            // The blurred brightness becomes the opacity: dense next to the dialog, fading outwards.
            const int v = qBlue(template_.pixel(x, y));
            template_.setPixel(x, y, qRgba(premul(cr, v), premul(cg, v), premul(cb, v), v));
        }
    dirty_ = true;
}

void TFormShadow::Blur(QImage& b, int passes) {
    const int w = b.width(), h = b.height();
    auto at = [&](int x, int y) { return b.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); };
    for (int i = 1; i <= passes; ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p1 = at(x - i, y - i), p2 = at(x + i, y - i), p3 = at(x - i, y + i), p4 = at(x + i, y + i);
                const int r = (qRed(p1) + qRed(p2) + qRed(p3) + qRed(p4)) >> 2;
                const int g = (qGreen(p1) + qGreen(p2) + qGreen(p3) + qGreen(p4)) >> 2;
                const int bl = (qBlue(p1) + qBlue(p2) + qBlue(p3) + qBlue(p4)) >> 2;
                b.setPixel(x, y, qRgba(r, g, bl, qAlpha(b.pixel(x, y))));
            }
}

void TFormShadow::BuildRectShadow(int w, int h) {
    if (template_.isNull()) buildTemplate();
    if (!shown_ || !form_ || form_->parentWidget()) return;
    const int W2 = w + 32, H2 = h + 32;
    if (shadow_.width() != W2 || shadow_.height() != H2) {
        dirty_ = true;
        shadow_ = QImage(W2, H2, QImage::Format_ARGB32_Premultiplied);
    }
    if (!dirty_) return;
    dirty_ = false;
    builtWidth_ = w;
    builtHeight_ = h;
    shadow_.fill(Qt::transparent);
    auto copyBlock = [&](int dx, int dy, int sx, int sy) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (dx + x >= 0 && dx + x < W2 && dy + y >= 0 && dy + y < H2)
                    shadow_.setPixel(dx + x, dy + y, template_.pixel(sx + x, sy + y));
    };
    copyBlock(0, 0, 0, 0);
    copyBlock(W2 - 32, 0, 103, 0);
    copyBlock(0, H2 - 32, 0, 103);
    copyBlock(W2 - 32, H2 - 32, 103, 103);
    if (W2 > 63) {
        for (int row = 0; row <= 16; ++row)
            for (int x = 31; x <= W2 - 33; ++x) shadow_.setPixel(x, row, template_.pixel(65, row));
        for (int row = H2 - 17; row <= H2 - 1; ++row)
            for (int x = 31; x <= W2 - 33; ++x) shadow_.setPixel(x, row, template_.pixel(65, row + 135 - H2));
    }
    if (H2 > 62)
        for (int y = 30; y <= H2 - 33; ++y)
            for (int x = 0; x <= 15; ++x) shadow_.setPixel(x, y, template_.pixel(x, 65));
    if (H2 > 63)
        for (int y = 31; y <= H2 - 33; ++y)
            for (int x = 0; x <= 16; ++x) shadow_.setPixel(W2 - 17 + x, y, template_.pixel(118 + x, 65));
    update();
}

void TFormShadow::composeFormImage() {
    if (!form_ || shadow_.isNull()) return;
    if (form_->width() + 17 >= shadow_.width() || form_->height() + 17 >= shadow_.height()) return;
    // The dialog's own picture under it, opaque, so nothing shows through its edges.
    const QImage img = form_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shadow_);
    p.drawImage(kMargin, kMargin, img);
    update();
}

bool TFormShadow::eventFilter(QObject* watched, QEvent* e) {
    if (watched != form_ || !shown_) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
        case QEvent::Destroy:
        case QEvent::Hide:
        case QEvent::Close: showBehindForm(false); break;
        case QEvent::Resize:
            if (form_->isVisible() && form_->windowState() == Qt::WindowNoState) {
                if (form_->width() != builtWidth_ || form_->height() != builtHeight_)
                    BuildRectShadow(form_->width(), form_->height());
                place();
                startRefreshTimer();
                tracking_ = true;
            }
            break;
        case QEvent::Move: place(); break;
        case QEvent::WindowStateChange:
            showBehindForm(form_->windowState() == Qt::WindowNoState && form_->isVisible());
            break;
        case QEvent::Show:
        case QEvent::WindowActivate: showBehindForm(form_->windowState() == Qt::WindowNoState); break;
        default: break;
    }
    return QWidget::eventFilter(watched, e);
}

void TFormShadow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, shadow_);
}

}  // namespace qwt::viewfw
