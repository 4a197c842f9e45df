// Placeholders until the multi-company manager and the pickers land; removed by them.
#include "shell/login/loginparts.h"

namespace qwt::shell::login {
ComPtr<IDKDJMutilSelector> CreateMutilSelector() { return {}; }
ComPtr<IDKDJCompanyPicker> CreateCompanyPicker() { return {}; }
ComPtr<IDKDJBranchSelector> CreateBranchSelector() { return {}; }
ComPtr<IDKDJOperatorCollector> CreateOperatorCollector() { return {}; }
ComPtr<IDKDJWelcomeView> CreateWelcomeView() { return {}; }
bool CheckCompanyAuth(QWidget*, TIdentifyMethod, IKjywrInfo*) { return false; }
}  // namespace qwt::shell::login
