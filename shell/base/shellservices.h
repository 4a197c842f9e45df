#pragma once
// How every part of the main view library reaches its services. The named host services, the
// global-variables and code-dictionary services, the company, identity, declaration-password and
// category and previous-tax managers and the accessors through the global-variables service are
// the kernel's (kernel/getters.h); the menu and special-deduction managers are the view
// framework's (viewfw/viewservices.h) and the message centre its dialogs' (viewfw/dialogs/
// invitedlg.h). This header adds the operator manager, the one getter only this library asks for.
#include "kernel/intf/notice.h"
#include "kernel/intf/operator.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/viewservices.h"

namespace qwt::shell {

using viewfw::GetMenuManager;
using viewfw::GetModuleTracker;
using viewfw::GetNoticeManager;
using viewfw::GetZXFJKCCategoryManager;

// The operator register; none (and "[ICZYManager]" with the reason in the error log) when it
// cannot be had.
ComPtr<ICZYManager> GetCZYManager();

}  // namespace qwt::shell
