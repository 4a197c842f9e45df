// Hands the login windows to the rest of the library when it loads: ExtraInit registers them with
// the company manager, the CheckAuth export asks the company check of the declaration password.
#include "kernel/log.h"
#include "shell/base/shellstate.h"
#include "shell/login/loginparts.h"

namespace qwt::shell::login {

namespace {

// The callbacks live as long as the library: the company manager keeps them for the whole run and
// every login shows the same windows again.
struct LoginViews {
    ComPtr<IDKDJLoginView> login;
    ComPtr<IDKDJRegisteView> registe;
    ComPtr<IDKDJMutilSelector> selector;
    ComPtr<IDKDJCompanyPicker> picker;
    ComPtr<IDKDJBranchSetter> branchSetter;
    ComPtr<IDKDJBranchSelector> branchSelector;
    ComPtr<IDKDJOperatorCollector> collector;
    ComPtr<IDKDJWelcomeView> welcome;
};

LoginViews& Views() {
    static LoginViews* views = new LoginViews();  // the windows outlive any static teardown order
    return *views;
}

}  // namespace

void RegisterLoginViews(IDKDJCompanyManager* cm) {
    auto& v = Views();
    if (!v.login) v.login = CreateLoginView();
    if (!v.registe) v.registe = CreateRegisteView();
    if (!v.selector) v.selector = CreateMutilSelector();
    if (!v.picker) v.picker = CreateCompanyPicker();
    if (!v.branchSetter) v.branchSetter = CreateBranchSetter();
    if (!v.branchSelector) v.branchSelector = CreateBranchSelector();
    if (!v.collector) v.collector = CreateOperatorCollector();
    if (!v.welcome) v.welcome = CreateWelcomeView();
    if (!cm) return;
    cm->SetLoginView(v.login.get());
    cm->SetRegisteView(v.registe.get());
    cm->SetMutilSelector(v.selector.get());
    cm->SetCompanyPicker(v.picker.get());
    cm->SetBranchSetter(v.branchSetter.get());
    cm->SetBranchSelector(v.branchSelector.get());
    cm->SetOperatorCollector(v.collector.get());
    cm->SetWelcomeView(v.welcome.get());
}

namespace {

struct Wiring {
    Wiring() {
        State().registerLoginViews = &RegisterLoginViews;
        State().loginAuth = [](IKjywrInfo* company, std::string& message) {
            std::string authText;
            const bool passed = LoginAuth(nullptr, company, authText);
            WipeText(authText);  // it holds the password
            message.clear();
            return passed;
        };
        State().showSetBMBH = &ShowSetBMBH;
        State().showRegistrationEarly = &ShowRegistrationEarly;
        State().dropEarlyRegistration = &DropEarlyRegistration;
    }
};
const Wiring wiring;

}  // namespace

}  // namespace qwt::shell::login
