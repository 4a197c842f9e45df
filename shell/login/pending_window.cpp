// Placeholders until the login window lands; removed by it.
#include "shell/login/loginparts.h"

namespace qwt::shell::login {
ComPtr<IDKDJLoginView> CreateLoginView() { return {}; }
void MoveDataTool(const std::string&) {}
void ShowResetPassword(QWidget*) {}
}  // namespace qwt::shell::login
