/*
 * Serves JSON descriptions of the program's live widgets over a local socket. installUiProbe
 * starts a ProbeServer when the environment asks for it; the server reads one request line per
 * connection and passes it to DumpWindows or WidgetAt. Both build on widgetJson, which picks the
 * fields by widget type and hands item views to addCells and headers to addSections. DumpWindows
 * reaches it through windowJson and the recursive addDescendants. Everything runs in the event
 * loop of the thread that installed the probe, so widgets are read without locks, but an answer
 * comes only while that loop runs.
 */
#include "platform/uiprobe/uiprobe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <unistd.h>

namespace qwt::uiprobe {
namespace {

// A window of a grid shows a few hundred cells; the cap keeps a runaway view from flooding the
// answer.
constexpr int kMaxCells = 3000;
// Counts the widgets of one window, not of the whole dump, because each window collects into its
// own array.
constexpr int kMaxWidgets = 5000;
// The only request is a short line.
constexpr qint64 kMaxRequest = 64;

QJsonArray rectJson(const QRect& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; }

// The widget's own area in screen coordinates; for a top-level window this excludes the title bar
// and borders, which frameGeometry includes.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A declared property of that name holding text, read without side effects.
QString textProperty(const QObject* o, const char* name) {
    // Looks only at properties declared in the class or its bases, and the name is case-sensitive,
    // so "text" and "Text" are separate lookups.
    const QMetaObject* mo = o->metaObject();
    const int i = mo->indexOfProperty(name);
    if (i < 0) return {};
    const QMetaProperty p = mo->property(i);
    // Anything but a QString counts as absent, so a property that happens to have the same name
    // but holds a number or an object is not converted to text.
    if (!p.isReadable() || p.metaType().id() != QMetaType::QString) return {};
    return p.read(o).toString();
}

// Cells of a view's visible rows, walked from the top row down while they show in the viewport.
void addCells(const QAbstractItemView* view, QJsonObject& out) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const QWidget* vp = view->viewport();
    const QRect area = vp->rect();
    QJsonArray cells;
    // Adds the cells of one row. The parent index is carried along because in a tree a row number
    // is only unique under its parent, and column count and siblings depend on that parent too.
    auto addRow = [&](const QModelIndex& first) {
        const int columns = model->columnCount(first.parent());
        for (int c = 0; c < columns && cells.size() < kMaxCells; ++c) {
            if (auto* tv = qobject_cast<const QTreeView*>(view); tv && tv->isColumnHidden(c)) continue;
            if (auto* tb = qobject_cast<const QTableView*>(view); tb && tb->isColumnHidden(c)) continue;
            const QModelIndex idx = model->index(first.row(), c, first.parent());
            // Clipped to the viewport, so a half-scrolled cell reports only the part that can be
            // seen: a cell at x -30 with width 100 gives x 0 and width 70. A cell wholly outside
            // becomes empty and is skipped.
            const QRect r = view->visualRect(idx).intersected(area);
            if (r.isEmpty()) continue;
            QJsonObject cell{{"row", idx.row()}, {"col", c}, {"text", idx.data(Qt::DisplayRole).toString()},
                             {"rect", rectJson(QRect(vp->mapToGlobal(r.topLeft()), r.size()))}};
            // Without a check state in the model the key is left out, which tells an item with no
            // check box from an unchecked one. A partially checked item is reported as false.
            const QVariant check = idx.data(Qt::CheckStateRole);
            if (check.isValid()) cell.insert("checked", check.toInt() == Qt::Checked);
            cells.append(cell);
        }
    };
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        // Starts at the item under the viewport's top left corner instead of at the model's first
        // row, so a long tree scrolled far down is not walked from its beginning. One pixel
        // inwards keeps the point within the viewport.
        QModelIndex row = tree->indexAt(QPoint(area.left() + 1, area.top() + 1));
        if (!row.isValid() && model->rowCount() > 0) row = model->index(0, 0);
        while (row.isValid() && cells.size() < kMaxCells) {
            // Goes back to column 0, because the index under the corner may belong to another
            // column when the view is scrolled sideways. addRow then goes through the columns
            // itself.
            row = row.sibling(row.row(), 0);
            if (tree->visualRect(row).top() > area.bottom()) break;
            addRow(row);
            // indexBelow follows the order on the screen: into the children of an expanded item,
            // past those of a collapsed one. It returns an invalid index after the last row, which
            // ends the loop.
            row = tree->indexBelow(row);
        }
    } else {
        const int rows = model->rowCount();
        for (int r = 0; r < rows && cells.size() < kMaxCells; ++r) {
            const QModelIndex idx = model->index(r, 0);
            const QRect vr = view->visualRect(idx);
            // Rows of other views are taken to run downwards, so the first one below the viewport
            // ends the walk. In a table the vertical header can show rows in another order, so a
            // later row may still be visible and the loop goes on.
            if (vr.top() > area.bottom() && !qobject_cast<const QTableView*>(view)) break;
            // The validity test matters for hidden items: their rectangle is the null QRect, whose
            // bottom is -1 and so lies above a viewport starting at 0. Such a row is not dropped
            // here but left to addRow, which decides for each column, as when only column 0 is
            // hidden.
            if (vr.bottom() < area.top() && vr.isValid()) continue;
            addRow(idx);
        }
    }
    out.insert("cells", cells);
}

void addSections(const QHeaderView* header, QJsonObject& out) {
    const QAbstractItemModel* model = header->model();
    if (!model) return;
    QJsonArray sections;
    const QRect area = header->viewport()->rect();
    // Goes by logical index, which is also what headerData expects. Sections the user has moved
    // therefore come out in model order, and their place on the screen is told by the rectangle.
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        // The position already takes scrolling into account and may be negative. The section's
        // rectangle spans the full height of a horizontal header or the full width of a vertical
        // one, and is then clipped to the viewport.
        const int pos = header->sectionViewportPosition(i);
        const int size = header->sectionSize(i);
        const QRect r = (header->orientation() == Qt::Horizontal ? QRect(pos, 0, size, area.height())
                                                                 : QRect(0, pos, area.width(), size))
                            .intersected(area);
        if (r.isEmpty()) continue;
        sections.append(QJsonObject{
            {"index", i},
            {"text", model->headerData(i, header->orientation(), Qt::DisplayRole).toString()},
            {"rect", rectJson(QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size()))}});
    }
    out.insert("sections", sections);
}

// Describes one widget without its children. The casts are tried in order and the first match
// decides, so a subclass is handled like the base class listed here; a type matched by none of
// them falls through to the property lookup.
QJsonObject widgetJson(const QWidget* w) {
    QJsonObject o{{"class", QString::fromLatin1(w->metaObject()->className())},
                  {"name", w->objectName()},
                  {"rect", rectJson(globalRect(w))},
                  {"enabled", w->isEnabled()}};
    if (w->hasFocus()) o.insert("focus", true);
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        text = l->text();
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = b->text();
        if (b->isCheckable()) o.insert("checked", b->isChecked());
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        o.insert("placeholder", e->placeholderText());
        // What a password edit holds is never shown, not even to the probe.
        if (e->echoMode() == QLineEdit::Normal) text = e->text();
        else o.insert("password", true);
        o.insert("readOnly", e->isReadOnly());
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        text = c->currentText();
    } else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
        text = spin->text();
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        text = g->title();
        if (g->isCheckable()) o.insert("checked", g->isChecked());
    } else if (auto* t = qobject_cast<const QTextEdit*>(w)) {
        // Cut to 2000 characters so that a long document does not swell the answer.
        text = t->toPlainText().left(2000);
        o.insert("placeholder", t->placeholderText());
    } else if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) {
        text = p->toPlainText().left(2000);
        o.insert("placeholder", p->placeholderText());
    } else if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
        QJsonArray list;
        for (int i = 0; i < tabs->count(); ++i)
            list.append(QJsonObject{{"text", tabs->tabText(i)},
                                    {"rect", rectJson(QRect(tabs->mapToGlobal(tabs->tabRect(i).topLeft()),
                                                            tabs->tabRect(i).size()))},
                                    {"current", i == tabs->currentIndex()}});
        o.insert("tabs", list);
    } else {
        // The kit's own painted controls declare their caption or text as a property.
        for (const char* name : {"Caption", "caption", "text", "Text", "title"}) {
            text = textProperty(w, name);
            // The first name that yields text wins, so the order of the list is the order of
            // preference.
            if (!text.isEmpty()) break;
        }
        // A second text painted under the caption (a step's hint).
        const QString second = textProperty(w, "TextEx");
        if (!second.isEmpty()) o.insert("textEx", second);
        // QHeaderView is itself a QAbstractItemView, so it must be tested first; otherwise headers
        // would be treated as cell grids.
        if (auto* header = qobject_cast<const QHeaderView*>(w)) addSections(header, o);
        else if (auto* view = qobject_cast<const QAbstractItemView*>(w)) addCells(view, o);
    }
    // Falls back to the accessible name when no visible text was found. A password edit takes this
    // way too, since its text was left empty above.
    if (text.isEmpty()) text = w->accessibleName();
    if (!text.isEmpty()) o.insert("text", text);
    return o;
}

// Appends the widgets below parent depth first, each one before its own children. The same array
// is passed down the recursion, so the cap holds for the whole tree of a window.
void addDescendants(const QWidget* parent, QJsonArray& out) {
    for (const QObject* child : parent->children()) {
        if (out.size() >= kMaxWidgets) return;
        if (!child->isWidgetType()) continue;
        auto* w = static_cast<const QWidget*>(child);
        // A child that is a window of its own, such as a dialog with a parent, is left out here
        // because DumpWindows lists it as a top-level window. Skipping an invisible widget also
        // skips what is inside it.
        if (w->isWindow() || !w->isVisible()) continue;
        out.append(widgetJson(w));
        addDescendants(w, out);
    }
}

QJsonObject windowJson(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    // internalWinId only reads the id and gives 0 where there is none; winId would create a native
    // window as a side effect.
    QJsonObject o{{"wid", static_cast<qint64>(w->internalWinId())},
                  {"class", QString::fromLatin1(w->metaObject()->className())},
                  {"name", w->objectName()},
                  {"title", w->windowTitle()},
                  {"frame", rectJson(w->frameGeometry())},
                  {"rect", rectJson(globalRect(w))},
                  {"active", w->isActiveWindow()},
                  {"modal", w->isModal()},
                  {"activeModal", QApplication::activeModalWidget() == w},
                  {"dialog", qobject_cast<const QDialog*>(w) != nullptr},
                  {"popup", type == Qt::Popup},
                  {"tool", type == Qt::Tool || type == Qt::ToolTip},
                  {"enabled", w->isEnabled()}};
    QJsonArray widgets;
    addDescendants(w, widgets);
    o.insert("widgets", widgets);
    return o;
}

// Answers the one request of each connection and closes it.
class ProbeServer : public QLocalServer {
public:
    explicit ProbeServer(QObject* parent) : QLocalServer(parent) {
        connect(this, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QLocalSocket* s = nextPendingConnection()) {
                // Frees the socket once the connection ends; otherwise it would stay until the
                // server is destroyed, since the server is its parent.
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, s, [s] { answer(s); });
                // The request may have arrived before readyRead was connected. No further signal
                // need come for those bytes, so they are handled at once.
                if (s->bytesAvailable() > 0) answer(s);
            }
        });
    }

private:
    static void answer(QLocalSocket* s) {
        // Part of a line is left in the buffer until the next readyRead. If more than 64 bytes
        // have come without a line end, the connection is closed without an answer, so a client
        // cannot make the buffer grow on and on.
        if (!s->canReadLine()) {
            if (s->bytesAvailable() > kMaxRequest) s->disconnectFromServer();
            return;
        }
        const QByteArray line = s->readLine(kMaxRequest + 1).trimmed();
        QByteArray reply;
        if (line == "dump") {
            reply = DumpWindows().toUtf8();
        } else if (line.startsWith("at ")) {
            const QList<QByteArray> parts = line.split(' ');
            bool okX = false, okY = false, okW = true;
            // "at 12 34" splits into three parts and leaves window at 0, meaning no particular
            // window; "at 12 34 99" has four. Any other count leaves okX and okY false and gives
            // the usage error, as does a part that is not a number, such as the empty one made by
            // a double space.
            const bool sized = parts.size() == 3 || parts.size() == 4;
            const int x = sized ? parts[1].toInt(&okX) : 0;
            const int y = sized ? parts[2].toInt(&okY) : 0;
            const qint64 window = parts.size() == 4 ? parts[3].toLongLong(&okW) : 0;
            reply = okX && okY && okW ? WidgetAt(x, y, window).toUtf8() : QByteArray(R"({"error":"at X Y [WID]"})");
        } else {
            reply = R"({"error":"unknown request"})";
        }
        // Compact JSON holds no raw line breaks, as those inside strings are escaped, so the
        // newline reliably marks the end of the answer.
        s->write(reply + '\n');
        s->flush();
        // Closes only after pending data has been written, so a large dump is not cut off.
        s->disconnectFromServer();
    }
};

}  // namespace

QString DumpWindows() {
    QJsonArray windows;
    // Qt's list includes hidden top-level widgets too, hence the test. focusWindow is 0 when no
    // widget has the focus, while activePopup and activeWindow are left out when there is none.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) windows.append(windowJson(w));
    const QWidget* focus = QApplication::focusWidget();
    QJsonObject root{{"pid", static_cast<qint64>(::getpid())},
                     {"app", QCoreApplication::applicationName()},
                     {"windows", windows},
                     {"focusWindow", focus ? static_cast<qint64>(focus->window()->internalWinId()) : 0}};
    // An open pop-up holds the keyboard and the activation; one left open by mistake starves both.
    if (const QWidget* popup = QApplication::activePopupWidget())
        root.insert("activePopup", QString::fromLatin1(popup->metaObject()->className()) + QLatin1Char(' ') +
                                       popup->objectName() + (popup->isVisible() ? QString() : QStringLiteral(" (hidden)")));
    if (const QWidget* active = QApplication::activeWindow())
        root.insert("activeWindow", static_cast<qint64>(active->internalWinId()));
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QString WidgetAt(int x, int y, long long window) {
    const QWidget* w = nullptr;
    // 0 means that no window was named: Qt then looks for the topmost of the program's widgets at
    // the screen point.
    if (window == 0) {
        w = QApplication::widgetAt(QPoint(x, y));
    } else {
        // Within one window: two windows that both believe they sit at the same place (a window
        // manager moved them and Qt never heard) would otherwise hide each other.
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || static_cast<qint64>(top->internalWinId()) != window) continue;
            const QPoint local = top->mapFromGlobal(QPoint(x, y));
            if (top->rect().contains(local)) {
                // childAt finds the deepest visible child and gives null where the window's bare
                // background shows; the window itself is then the answer. A point outside the
                // window leaves w null and yields an empty object.
                w = top->childAt(local);
                if (!w) w = top;
            }
            break;
        }
    }
    QJsonObject o;
    if (w) {
        o = widgetJson(w);
        o.insert("window", static_cast<qint64>(w->window()->internalWinId()));
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void installUiProbe() {
    const QByteArray base = qgetenv("QWT_UI_PROBE");
    if (base.isEmpty() || !qApp) return;
    // The server belongs to the application and is deleted with it; the QPointer then becomes null
    // by itself instead of dangling. While the server lives, further calls do nothing.
    static QPointer<ProbeServer> server;
    if (server) return;
    server = new ProbeServer(qApp);
    // Must be set before listen, which applies the access rights when it creates the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromLocal8Bit(base) + QStringLiteral(".%1").arg(::getpid());
    // Removes a socket file left behind by an earlier process that had the same id and did not
    // shut down properly; listen would fail on it.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        qWarning("UI probe: cannot listen on %s: %s", qPrintable(path), qPrintable(server->errorString()));
        // Also clears the QPointer, so a later call can try again. The program itself goes on
        // without the probe.
        delete server;
    }
}

}  // namespace qwt::uiprobe
