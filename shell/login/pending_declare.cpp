// Placeholders until the declaration-password dialogs land; removed by them.
#include "shell/login/loginparts.h"

namespace qwt::shell::login {
// Gives no page; EnterDeclarePage takes that null and leaves it untouched.
TDeclarePage* NewDeclarePage(ILoginWindowHost*, QWidget*) { return nullptr; }
void EnterDeclarePage(TDeclarePage*) {}
// Empties authText along with the false result, so text left in the string can't pass for an
// authorisation.
bool LoginAuth(QWidget*, IKjywrInfo*, std::string& authText) {
    authText.clear();
    return false;
}
bool ModifyDeclareCode(IKjywrInfo*, QWidget*) { return false; }
void ShowVirKeyboardFor(QLineEdit*, bool) {}
void HideVirKeyboard() {}
bool IsVirKeyboardShown() { return false; }
void FreeVirKeyboard() {}
void FollowVirKeyboard() {}
}  // namespace qwt::shell::login
