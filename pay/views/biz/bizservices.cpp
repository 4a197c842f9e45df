/*
 * Wraps the lookups of host services so that the payment views can ask for a text, a payee or a
 * manager in one call. Most lookups answer an absent service with an empty value, while
 * RequireScjyTaxPayManager throws instead, for callers that cannot work without it.
 */
#include "pay/views/biz/bizservices.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"

namespace qwt::pay::biz {

ComPtr<ISCJYTaxPayManager> GetScjyTaxPayManager() {
    return viewfw::GuardedService<ISCJYTaxPayManager>(svctext::ScjyTaxPayManager);
}

ComPtr<ISCJYTaxPayManager> RequireScjyTaxPayManager() {
    auto manager = GetScjyTaxPayManager();
    if (!manager) throw std::runtime_error(svctext::ScjyTaxPayManager.failure);
    return manager;
}

namespace services_impl {

ComPtr<IScjyDeclareTexts> declareTexts() {
    auto factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> service;
    factory->GetService(ScjyDeclareFeedbackName, service);
    return service ? service.as<IScjyDeclareTexts>() : ComPtr<IScjyDeclareTexts>();
}

}  // namespace services_impl

// The built-in texts are used only when the service is absent; 1 and 2 have one and another number
// gives an empty text. An installed service's answer is taken as it is, even when empty.
std::string ReportTypeText(std::int32_t bblb) {
    std::string text;
    if (auto texts = services_impl::declareTexts()) texts->GetBBLBText(bblb, text);
    else text = bblb == 1 ? "预缴纳税申报" : bblb == 2 ? "年度汇算清缴" : "";
    return text;
}

std::string DeclareTypeText(std::int32_t sblx) {
    std::string text;
    if (auto texts = services_impl::declareTexts()) texts->GetSBLXText(sblx, text);
    return text;
}

// An empty id is answered with no payee before the register is asked. Callers must test the
// result, as it is also empty when the register is absent.
ComPtr<INsrItem> PayeeOf(const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    if (nsrid.empty()) return payee;
    if (auto register_ = TryGetTaxNsrManager()) register_->GetNsrItemByNsrid(nsrid, payee);
    return payee;
}

std::string DocumentTypeName(const std::string& zzlx) {
    std::string name;
    if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(zzlx, name);
    return name;
}

// Without a payee the type code and number stay empty, but the brackets and the colon are still
// written, so the shape of the text does not change.
std::string PersonText(const std::string& xm, INsrItem* payee) {
    std::string zzlx, zzhm;
    if (payee) {
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
    }
    return xm + "[" + DocumentTypeName(zzlx) + ":" + zzhm + "]";
}

void ShowResultWindow(const std::string& text) { GetUIService()->ShowResultText(text, "保存;确定", "提示信息"); }

// Gives "" for a null manager or when no error object is handed back, so callers can join the
// result to other text without a test.
std::string ManagerMessage(ISCJYTaxPayManager* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

}  // namespace qwt::pay::biz
