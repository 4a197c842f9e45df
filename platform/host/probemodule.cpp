// The module hostprobe.so: the UI probe of the newcomer run, opened by the host only when the run
// asks for it (QWT_UI_PROBE), so that an ordinary start does not load Qt's network module.
#include "platform/uiprobe/uiprobe.h"

extern "C" __attribute__((visibility("default"))) void QwtInstallUiProbe() { qwt::uiprobe::installUiProbe(); }
