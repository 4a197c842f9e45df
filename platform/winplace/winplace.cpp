#include "platform/winplace/winplace.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qwt {
namespace {

// A window the window manager places or reparents: pop-ups and tips bypass it.
bool managed(const QWindow& w) {
    const Qt::WindowType type = w.type();
    return !w.parent() && type != Qt::Popup && type != Qt::ToolTip &&
           !(w.flags() & Qt::X11BypassWindowManagerHint);
}

// Asks the X server where the window lies and, when Qt believes another place, tells Qt the
// server's answer as the window manager would have: a configure event sent to the window, which
// Qt takes as it stands. No request moves the window, so a move the program asked for meanwhile
// still comes, and its own event after this one.
void tellTruePlace(QWindow& w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (!setup) return;
    const xcb_window_t id = static_cast<xcb_window_t>(w.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (at && size) {
        const double ratio = w.devicePixelRatio() > 0 ? w.devicePixelRatio() : 1.0;
        const QPoint shown(static_cast<int>(std::lround(at->dst_x / ratio)), static_cast<int>(std::lround(at->dst_y / ratio)));
        if (shown != w.geometry().topLeft()) {
            xcb_configure_notify_event_t e;
            std::memset(&e, 0, sizeof e);
            e.response_type = XCB_CONFIGURE_NOTIFY;
            e.event = id;
            e.window = id;
            e.above_sibling = XCB_NONE;
            e.x = at->dst_x;
            e.y = at->dst_y;
            e.width = size->width;
            e.height = size->height;
            e.border_width = size->border_width;
            xcb_send_event(c, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
            xcb_flush(c);
        }
    }
    std::free(at);
    std::free(size);
}

class PlaceKeeper : public QObject {
public:
    explicit PlaceKeeper(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::Show && t != QEvent::Expose) return false;
        auto* w = qobject_cast<QWindow*>(o);
        if (!w || !managed(*w)) return false;
        if (t == QEvent::Show) {
            if (!waiting_.contains(w)) connect(w, &QObject::destroyed, this, [this, w] { waiting_.remove(w); });
            waiting_.insert(w, true);
        } else if (waiting_.value(w) && w->isExposed()) {
            waiting_.insert(w, false);
            // After Qt's own handling of the exposure, in the same turn of the loop.
            QPointer<QWindow> guard(w);
            QMetaObject::invokeMethod(
                this, [guard] { if (guard && guard->isVisible()) tellTruePlace(*guard); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QHash<QWindow*, bool> waiting_;  // shown and not yet exposed since
};

}  // namespace

void keepWindowPlacesTrue(QGuiApplication& app) {
    static QPointer<PlaceKeeper> keeper;
    if (keeper) return;
    keeper = new PlaceKeeper(&app);
    app.installEventFilter(keeper);
}

}  // namespace qwt
