#pragma once
// How the classified-income views reach the core and what they share: the guarded getters of the
// root service (as the full category manager), the declaration manager, the four item managers
// and the three schedule managers (none, with the tag and the reason in the error log, when a
// service cannot be had: callers test before use, and an action the user started tells why
// through NeedService), the host-function call, the texts and colours of fill and declaration
// states, the money text, the error-info display and the grids' value accessor of income records.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/declareinfo.h"
#include "viewfw/familyroutines.h"
#include "viewfw/grid/vstcolumns.h"
#include "viewfw/viewservices.h"

namespace qwt::classinc::views {

// The four income items, in the order of the main view's report grid.
enum class FLSDItemKind { LGH, CCZL, CCZRSD, ORSD };

namespace svctext {
using viewfw::GuardedServiceText;
inline constexpr GuardedServiceText Category{"创建填写报表模式管理接口失败！", "[CategoryManager]"};
inline constexpr GuardedServiceText Declare{"创建申报管理接口失败！", "[QWT_FLSD_DeclareManager]"};
inline constexpr GuardedServiceText LGH{"创建利息股息红利管理接口失败！", "[QWT_FLSD_TaxItemManagerLGH]"};
inline constexpr GuardedServiceText CCZL{"创建其他财产租赁管理接口失败！", "[QWT_FLSD_TaxItemManagerCCZL]"};
inline constexpr GuardedServiceText ORSD{"创建偶然所得管理接口失败！", "[QWT_FLSD_TaxItemManagerORSD]"};
inline constexpr GuardedServiceText CCZRSD{"创建财产转让管理接口失败！", "[QWT_FLSD_TaxItemManagerCCZRSD]"};
inline constexpr GuardedServiceText JMXX{"创建减免信息管理接口失败！", "[QWT_FLSD_JMXXManager]"};
inline constexpr GuardedServiceText JZXX{"创建捐赠信息管理接口失败！", "[QWT_FLSD_JZXXManager]"};
inline constexpr GuardedServiceText GQZRFB{"创建分类所得股权转让附表管理接口失败！", "[FLSD_GQZRFB_Manager]"};
// The failure text of an item kind's getter.
const GuardedServiceText& ItemManagerText(FLSDItemKind kind);
}  // namespace svctext

// The root service in full: its categories, schedules and declaration manager.
ComPtr<IQWT_FLSD_CategoryManagerEx> GetFLSDCategoryManager();
// The declaration manager behind the root service; none when either cannot be had.
ComPtr<IQWT_DeclareManager> GetFLSDDeclareManager();
// The item manager of an income item, as the interface every item answers.
ComPtr<IQWT_FLSD_TaxItemManager> GetFLSDTaxItemManager(FLSDItemKind kind);
ComPtr<IQWT_FLSD_TaxItemManagerLGH> GetFLSDTaxItemManagerLGH();
ComPtr<IQWT_FLSD_TaxItemManagerCCZL> GetFLSDTaxItemManagerCCZL();
ComPtr<IQWT_FLSD_TaxItemManagerORSD> GetFLSDTaxItemManagerORSD();
ComPtr<IQWT_FLSD_TaxItemManagerCCZRSD> GetFLSDTaxItemManagerCCZRSD();
ComPtr<IQWT_FLSD_JMXXManager> GetFLSDJMXXManager();
ComPtr<IQWT_FLSD_JZXXManager> GetFLSDJZXXManager();
ComPtr<IFLSD_GQZRFB_Manager> GetFLSDGQZRFBManager();

// The desk's cleaning of the month's relief lines that match no summary any more
// (CleanDeskReliefOrphans), its note or its refusal told. False when the manager refused; true
// also when there was nothing to clear.
bool ClearReliefOrphans(IQWT_FLSD_JMXXManager* jm, const char* where);

// The host's services.
using viewfw::GetMenuManager;
using viewfw::GetScheduleManager;
using viewfw::GetColumnSetManager;

using viewfw::family::FormatMoney;
using viewfw::family::GetDeclareKindColor;
using viewfw::family::GetDeclareStateColor;
using viewfw::family::GetDefaultTextColor;
using viewfw::family::GetFillStateText;
using viewfw::family::IsDeclareSuccessText;
using viewfw::family::NeedService;
using viewfw::family::ShowErrorInfo;

// Opens a host function with the view's handle (viewfw/familyroutines.h). Never raises.
inline void CallFunc(const std::string& funcCode, const std::string& params, std::intptr_t handle) {
    viewfw::family::CallFunc("TFrmFLSDMgr.CallFunc", funcCode, params, handle);
}

// The list grids' cells of income records: the item manager's display text of the property.
// Writing changes nothing: records are edited through the editors and the grid edit links.
class TQWT_FLSD_TaxItemValueObject
    : public viewfw::family::TItemTextValue<IQWT_FLSD_TaxItem, IQWT_FLSD_TaxItemManager> {
public:
    explicit TQWT_FLSD_TaxItemValueObject(ComPtr<IQWT_FLSD_TaxItemManager> manager)
        : TItemTextValue(std::move(manager), &IQWT_FLSD_TaxItemManager::GetDisplayValueByProp,
                         "表格行不是分类所得记录") {}
};

}  // namespace qwt::classinc::views
