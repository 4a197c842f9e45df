/*
 * Gives the payment views their context values (income month, agent id), two small display helpers
 * and the month's declaration records. The context getters answer an empty string or 0 when their
 * global object is absent, so callers need no null checks. The declaration loader walks a fixed
 * list of service names, gets each through the service factory and keeps what matches the month.
 */
#include "pay/views/payservices.h"

#include <QLabel>

#include "kernel/intf/gvconfig.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"

namespace qwt::pay::views {

void ShowInfoText(const std::string& text) {
    if (!text.empty()) GetUIService()->ShowInfo(text, 0);
}

std::string CurrentSDYF() {
    std::string sdyf;
    if (auto info = GetGlobalSystemBusinessInfo()) info->GetSDYF(sdyf);
    return sdyf;
}

std::int32_t CurrentAgentId() {
    auto agent = GetGlobalKjywrInfo();
    return agent ? agent->GetKJYWRID() : 0;
}

// "202403" becomes "2024年03月"; text shorter than six characters comes back unchanged, and anything
// after the sixth is dropped.
std::string MonthCaption(const std::string& yyyymm) {
    if (yyyymm.size() < 6) return yyyymm;
    return yyyymm.substr(0, 4) + "年" + yyyymm.substr(4, 2) + "月";
}

QLabel* PlainLabel(QWidget* parent, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace qwt::pay::views

#include "kernel/intf/paydeclare.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"

namespace qwt::pay::views {

namespace services_impl {

// Looks for a registered instance first; if there is none, it creates one and registers it under
// the same name, so that the next lookup can find it. An empty pointer means no factory, or a
// creation that failed.
ComPtr<IPayDeclareFamily> familyOf(const Guid& name) {
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> instance;
    factory->GetService(name, instance);
    if (!instance) {
        if (!factory->CreateService(name.toString(), IPayDeclareFamily::IID, instance) || !instance) return {};
        factory->RegisterService(name, instance.get());
    }
    return instance.as<IPayDeclareFamily>();
}

}  // namespace services_impl

std::vector<ComPtr<IQWT_DeclareInfo>> LoadMonthDeclarations(const std::string& sdyf) {
    std::vector<ComPtr<IQWT_DeclareInfo>> out;
    for (const Guid* name : {&PayFamilySB0701, &PayFamilySB0703, &PayFamilySB0702, &PayFamilySB0636}) {
        auto family = services_impl::familyOf(*name);
        if (!family) continue;
        ComPtr<IQWT_DeclareInfos> list;
        if (family->LoadDataList(0, list) != 0 || !list) {
            LogWarning("[LoadMonthDeclarations]" + LastMessage(family.get()));
            continue;
        }
        // The first record of the month wins and ends the search, so a family adds at most one
        // entry and the result holds four at most.
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            list->GetItem(i, info);
            std::string month;
            if (info) info->GetSDYF(month);
            if (info && month == sdyf) {
                out.push_back(info);
                break;
            }
        }
    }
    return out;
}

}  // namespace qwt::pay::views
