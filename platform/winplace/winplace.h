#pragma once
// Where a window shows, as the program believes it. On X, Qt asks the server where a window just
// reparented by the window manager lies when the first configure event comes; a window manager
// that puts its frame in place only after that answer, and sends no event of its own because the
// window stays where the program asked, leaves Qt believing the frame's first place (the corner
// of the screen): pop-ups, menus and tips of that window then open away from it, and a click
// mapped through its position misses.
class QGuiApplication;

namespace qwt {

// Each time a top-level window is shown, at its first exposure (the window manager has placed and
// mapped its frame by then) asks the X server where the window lies and, when Qt believes
// another place, tells Qt the true one. Nothing on a platform other than X. Once per application.
void keepWindowPlacesTrue(QGuiApplication& app);

}  // namespace qwt
