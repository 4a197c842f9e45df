// Placeholders until the message box lands.
#include "launcher/msgdlg.h"

namespace qwt::launcher {
int ShowMsgDlg(int, const QString&, const QString&) { return 3; }
void ShowWaitHint(const QString&) {}
void CloseWaitHint() {}
}  // namespace qwt::launcher
