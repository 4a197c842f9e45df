// Placeholders until the registration wizard and company dialogs land; removed by them.
#include "shell/login/loginparts.h"

namespace qwt::shell::login {
ComPtr<IDKDJRegisteView> CreateRegisteView() { return {}; }
ComPtr<IDKDJBranchSetter> CreateBranchSetter() { return {}; }
bool ShowNewCompany(QWidget*) { return false; }
void ShowSetBMBH() {}
}  // namespace qwt::shell::login
