#pragma once
// The launcher's message box and its wait hint.
#include <QString>

namespace qwt::launcher {

// Kind 0 information, 1 error, 2 warning, 3..5 confirmations; answers 1, 2 or 3.
int ShowMsgDlg(int kind, const QString& text, const QString& details = QString());
// The one wait hint of the process: made on first use, its text set, shown.
void ShowWaitHint(const QString& text);
void CloseWaitHint();

}  // namespace qwt::launcher
