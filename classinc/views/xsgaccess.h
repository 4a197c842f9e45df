#pragma once
// How the restricted-share views reach their managers. The classified desk lists the transfers as
// one of its report rows: the category configuration names the item manager by its GUID, and the
// row carries the manager the core resolved, so no view names that GUID. The declaration manager
// is the family's service; none of these is had when sharexfer.so is not installed.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/sharexfer.h"
#include "viewfw/viewservices.h"

namespace qwt::classinc::views {

namespace svctext {
inline constexpr viewfw::GuardedServiceText XSGDeclare{"创建限售股转让所得申报管理接口失败！",
                                                      "[QWT_XSGZR_DeclareManager]"};
}  // namespace svctext

// The restricted-share item manager of the desk's report rows; none (logged) without one.
ComPtr<IQWT_FLSD_XSGMgr> GetFLSDXSGMgr();
// The restricted-share declaration manager; none (logged) when it cannot be had.
ComPtr<IQWT_DeclareManager> GetXSGDeclareManager();
// The row's manager as the restricted-share item manager; none for the classified items' rows.
ComPtr<IQWT_FLSD_XSGMgr> XSGMgrOfRow(IQWT_FLSD_ReportItem* row);

// The last error's text of the item manager (empty for none).
std::string XSGErrorText(IQWT_FLSD_XSGMgr* manager);

}  // namespace qwt::classinc::views
