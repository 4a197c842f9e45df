#pragma once
// A read-only look at the program's windows for the newcomer run, which drives the program only
// through the X server and needs to know where the controls are. When the environment variable
// QWT_UI_PROBE names a path, the program listens on the local socket "<path>.<pid>" (owner-only)
// and answers the request line "dump" with one line of JSON: every visible top-level window (native
// window id, class, object name, title, frame and client rectangles on the screen, active, modal)
// with its visible widgets (class, object name, texts, rectangle on the screen, enabled, checked)
// and the visible cells and header sections of item views; "at X Y" names the widget a click at
// that point would reach, "at X Y WID" the widget at that point of that window. It reads; it never changes a widget.
// Without the variable it does nothing.

class QString;
class QWidget;

namespace qwt::uiprobe {

// Call once, after the QApplication is made.
void installUiProbe();

// The JSON text of the visible top-level windows, as a "dump" answers it.
QString DumpWindows();
// The JSON text of the widget a click at that point of the screen (Qt's coordinates) would reach,
// as "at X Y" answers it; an empty object where no widget of the program is. With a native window
// id, the widget at that point of that window only.
QString WidgetAt(int x, int y, long long window = 0);

}  // namespace qwt::uiprobe
