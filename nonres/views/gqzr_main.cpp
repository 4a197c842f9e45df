// The equity-transfer schedule list of non-resident income.
#include "nonres/views/gqzr_main.h"

#include "kernel/intf/nonresdeclare.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/schedviews.h"

namespace qwt::nonres::views {

// Built on the first call and shared by list and editor. The entries are functions, so the
// managers are fetched anew on each use.
const viewfw::sched::TGQZRFamily& NonresEquityFamily() {
    static const viewfw::sched::TGQZRFamily family{
        [] { return ComPtr<IGQZRFB_Manager>(GetFJMGQZRFBManager()); },
        [](std::string& sdyf) {
            // Without a declaration manager the month text is left untouched and the answer is
            // "not declared".
            auto declare = GetFJMDeclareManager();
            if (!declare) return false;
            declare->GetSDYF(sdyf);
            return declare->IsDeclared();
        },
        "创建股权转让附表管理接口失败！", "300-09-02-16-00", true};
    return family;
}

Tfrm_GQZRFBMain::Tfrm_GQZRFBMain(QWidget* parent) : viewfw::sched::TGQZRListBase(NonresEquityFamily(), parent) {}

// The caller's handle is not used; the view has no parent, so the caller must take ownership.
QWidget* CreateGQZRFBMain(std::intptr_t) { return new Tfrm_GQZRFBMain(nullptr); }

}  // namespace qwt::nonres::views
