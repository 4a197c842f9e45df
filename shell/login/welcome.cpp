/*
 * Shows a frameless modal window after login for a little over two seconds, then closes it without
 * any input. The callback at the end opens the dialog with exec(); the resulting show event places
 * the window, picks its picture, takes the splash down and holds the thread briefly. Only then
 * does a timer start, and its ticks advance a counter until the last one ends the modal loop.
 */
#include "shell/login/welcome.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/host/anchorage.h"
#include "shell/login/lazyform.h"
#include "shell/login/loginparts.h"

namespace qwt::shell::login {

namespace welcome_detail {
// The shortest stay is the delay plus the ticks: 500 + 180 * 10 = 2300 ms. Late ticks lengthen it,
// since ticks are counted, not time.
constexpr int kTicks = 180;
constexpr int kTickMs = 10;
constexpr int kShowDelayMs = 500;
}  // namespace welcome_detail

// Drawn in code at the dialog's fixed size, so the window has a picture even when no image file
// can be loaded.
QPixmap DefaultWelcomePicture() {
    QPixmap pm(799, 492);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    g.setColorAt(1, QColor(0x1E, 0x4E, 0x9A));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(36);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("欢迎使用"));
    return pm;
}

TfrmDozaWelcome::TfrmDozaWelcome(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDozaWelcome"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(799, 492);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(DefaultWelcomePicture());
    pnlPosition = new QWidget(this);
    pnlPosition->setObjectName(QStringLiteral("pnlPosition"));
    auto* row = new QHBoxLayout(pnlPosition);
    lblPosition = new QLabel(pnlPosition);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    row->addWidget(lblPosition);
    row->addWidget(new QLabel(QStringLiteral("%"), pnlPosition));
    pnlPosition->hide();
    // The picture fills the window (which has its size); the loading figure lies on its foot.
    auto* cell = new QGridLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(Image1, 0, 0);
    cell->addWidget(pnlPosition, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    tmShow = new QTimer(this);
    tmShow->setObjectName(QStringLiteral("tmShow"));
    tmShow->setInterval(welcome_detail::kTickMs);
    connect(tmShow, &QTimer::timeout, this, [this] { tmShowTimer(); });
}

void TfrmDozaWelcome::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; running FormShow for them would restart the count and block again.
    if (!e->spontaneous()) FormShow();
}

void TfrmDozaWelcome::FormShow() {
    try {
        if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
        std::string code;
        if (auto pm = GetPlatformManager()) pm->GetPlatformCode(code);
        if (code == "M7") {
            std::string path;
            if (auto app = GetGlobalSubAppInfo()) app->GetPath(path);
            // The file name is appended directly, so the path has to end with a separator.
            const QString file =
                QString::fromStdString(replaceAll(path, "RAZERO", "VUDOZ") + "Images/login/login_welcome.png");
            QPixmap picture;
            // A missing or unreadable file leaves the drawn picture in place.
            if (QFile::exists(file) && picture.load(file)) Image1->setPixmap(picture);
        }
    } catch (const std::exception& e) {
        // Placing and decorating the welcome window: it works without either, so only the log
        // hears of it.
        LogError(std::string("[TfrmDozaWelcome.FormShow]") + e.what());
    }
    // Starts from zero on each show, so a window shown again runs its full count.
    counter_ = 0;
    // The start's splash stays on top of every window: it goes, and the welcome is painted and
    // on the screen before the thread is held, so the wait after the login shows the welcome.
    CloseSplash();
    raise();
    // repaint() draws at once; an update() would wait for the event loop, which the sleep below
    // blocks.
    repaint();
    QGuiApplication::sync();
    QThread::msleep(welcome_detail::kShowDelayMs);
    tmShow->start();
}

void TfrmDozaWelcome::tmShowTimer() {
    // The value before the increment is tested: the 180th tick reads 179, shows 180 / 10 = 18 and
    // closes.
    const int read = counter_++;
    lblPosition->setText(QStringLiteral("已加载 %1 %").arg(counter_ / 10));
    if (read == welcome_detail::kTicks - 1) {
        tmShow->stop();
        // Makes exec() return 0, the same answer ShowModal gives when there is no window.
        reject();
        return;
    }
    QApplication::processEvents();
}

int TfrmDozaWelcome::ShowModalWelcome() { return exec(); }

namespace {

class TWelcomeViewCallback : public ComObject<IDKDJWelcomeView> {
public:
    std::int32_t ShowModal() override {
        auto* view = view_.get();
        return view ? view->ShowModalWelcome() : 0;
    }

private:
    LazyForm<TfrmDozaWelcome> view_;
};

}  // namespace

ComPtr<IDKDJWelcomeView> CreateWelcomeView() { return makeCom<TWelcomeViewCallback>(); }

}  // namespace qwt::shell::login
