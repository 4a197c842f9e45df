#pragma once
// How the business-income payment views reach the host's services: the payment service and the
// declaration-feedback texts (both guarded: an absent service is logged and the view tells the
// user), the payee of an item, and the result window.
#include <string>

#include "kernel/intf/bizpay.h"
#include "kernel/intf/payees.h"
#include "viewfw/viewservices.h"

namespace qwt::pay::biz {

namespace svctext {
inline constexpr viewfw::GuardedServiceText ScjyTaxPayManager{"创建生产经营网上缴款接口失败！", "[ScjyTaxPayManager]"};
}  // namespace svctext

ComPtr<ISCJYTaxPayManager> GetScjyTaxPayManager();
// The manager, or its failure text raised.
ComPtr<ISCJYTaxPayManager> RequireScjyTaxPayManager();
// The texts of a report type and a declaration type: the declaration-feedback service's, or for
// the report type "预缴纳税申报" (1) and "年度汇算清缴" (2) when that service is not installed.
std::string ReportTypeText(std::int32_t bblb);
std::string DeclareTypeText(std::int32_t sblx);
// The payee of an item's NSRID in the staff register; none when absent.
ComPtr<INsrItem> PayeeOf(const std::string& nsrid);
// The identity-document dictionary's name of a code.
std::string DocumentTypeName(const std::string& zzlx);
// "%s[%s:%s]" of a person: the item's name, the payee's document type name and number.
std::string PersonText(const std::string& xm, INsrItem* payee);
// The result window: the text with "保存;确定", titled "提示信息".
void ShowResultWindow(const std::string& text);
std::string ManagerMessage(ISCJYTaxPayManager* manager);

}  // namespace qwt::pay::biz
