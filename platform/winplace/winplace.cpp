#include "platform/winplace/winplace.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMoveEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qwt {
namespace {

// A window the window manager places or reparents: pop-ups and tips bypass it.
bool managed(const QWindow& w) {
    const Qt::WindowType type = w.type();
    return !w.parent() && type != Qt::Popup && type != Qt::ToolTip &&
           !(w.flags() & Qt::X11BypassWindowManagerHint);
}

// Where the X server shows the window's client area, in Qt's coordinates; none off X.
std::optional<QPoint> shownOnX(const QWindow& w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (!setup) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(w.winId()), root, 0, 0), nullptr);
    if (!r) return std::nullopt;
    const double ratio = w.devicePixelRatio() > 0 ? w.devicePixelRatio() : 1.0;
    const QPoint p(static_cast<int>(std::lround(r->dst_x / ratio)), static_cast<int>(std::lround(r->dst_y / ratio)));
    std::free(r);
    return p;
}

class PlaceKeeper : public QObject {
public:
    explicit PlaceKeeper(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::Show && t != QEvent::Expose && t != QEvent::Hide && t != QEvent::Move) return false;
        auto* w = qobject_cast<QWindow*>(o);
        if (!w || !managed(*w)) return false;
        if (t == QEvent::Show) {
            if (!states_.contains(w)) connect(w, &QObject::destroyed, this, [this, w] { states_.remove(w); });
            states_[w] = State{};
            return false;
        }
        auto it = states_.find(w);
        if (it == states_.end()) return false;
        if (t == QEvent::Hide) {
            it->waiting = false;
        } else if (t == QEvent::Move && e->spontaneous()) {
            // Qt's belief as the window system told it (not a move the program asked for).
            it->told = static_cast<QMoveEvent*>(e)->pos();
        } else if (t == QEvent::Expose && it->waiting && w->isExposed()) {
            it->waiting = false;
            // After Qt's own handling of the exposure, in the same turn of the loop.
            QPointer<QWindow> guard(w);
            QMetaObject::invokeMethod(
                this, [this, guard] { if (guard && guard->isVisible()) correct(*guard); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    struct State {
        bool waiting = true;         // shown, not yet exposed
        std::optional<QPoint> told;  // the last place the window system reported since it was shown
    };

    void correct(QWindow& w) {
        auto it = states_.find(&w);
        if (it == states_.end() || !it->told) return;  // Qt still believes the place the program asked
        const QPoint believed = w.geometry().topLeft();
        // A move the program asked for since is the program's, and may still be on its way.
        if (believed != *it->told) return;
        const std::optional<QPoint> shown = shownOnX(w);
        if (!shown || *shown == believed) return;
        // Asking for the place the window already has moves nothing; the window manager answers the
        // request with that place, and Qt believes the true one from then on. Through the widget
        // when the window is one's, so that the widget's own position follows.
        if (QWidget* widget = QWidget::find(w.winId()); widget && widget->isWindow())
            widget->move(widget->pos() + (*shown - believed));
        else
            w.setPosition(*shown);
    }

    QHash<QWindow*, State> states_;
};

}  // namespace

void keepWindowPlacesTrue(QGuiApplication& app) {
    static QPointer<PlaceKeeper> keeper;
    if (keeper) return;
    keeper = new PlaceKeeper(&app);
    app.installEventFilter(keeper);
}

}  // namespace qwt
