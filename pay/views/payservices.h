#pragma once
// How the payment views reach the payment core's four services and the agent's context. Each
// getter is guarded: a service that cannot be had leaves its tag and reason in the error log and
// answers none, and the Require form turns that absence into the failure the user is told of, so
// no view calls a service it did not get.
#include <stdexcept>
#include <vector>

class QLabel;
class QWidget;
#include <string>

#include "kernel/intf/pay.h"
#include "kernel/intf/paycert.h"
#include "kernel/intf/payrefund.h"
#include "kernel/intf/paythird.h"
#include "kernel/intf/payunion.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/viewservices.h"

namespace qwt::pay::views {

namespace svctext {
inline constexpr viewfw::GuardedServiceText TaxPayK7Manager{"创建协议缴款管理接口失败！", "[TaxPayK7Manager]"};
inline constexpr viewfw::GuardedServiceText TaxPayThirdManager{"创建第三方支付管理接口失败！",
                                                               "[TaxPayThirdManager]"};
inline constexpr viewfw::GuardedServiceText TaxPayYLManager{"创建银联缴款管理接口失败！", "[TaxPayYLManager]"};
inline constexpr viewfw::GuardedServiceText HdTfSxfManager{"创建退付手续费管理接口失败！", "[HdTfSxfManager]"};
}  // namespace svctext

inline ComPtr<ITaxPayK7Manager> GetTaxPayK7Manager() {
    return viewfw::GuardedService<ITaxPayK7Manager>(svctext::TaxPayK7Manager);
}
inline ComPtr<ITaxPayThirdManager> GetTaxPayThirdManager() {
    return viewfw::GuardedService<ITaxPayThirdManager>(svctext::TaxPayThirdManager);
}
inline ComPtr<ITaxPayYLManager> GetTaxPayYLManager() {
    return viewfw::GuardedService<ITaxPayYLManager>(svctext::TaxPayYLManager);
}
inline ComPtr<IHdTfSxfManager> GetHdTfSxfManager() {
    return viewfw::GuardedService<IHdTfSxfManager>(svctext::HdTfSxfManager);
}

// The service, or the getter's failure text raised (the caller's catch tells the user).
template <class I>
ComPtr<I> Require(ComPtr<I> service, const viewfw::GuardedServiceText& text) {
    if (!service) throw std::runtime_error(text.failure);
    return service;
}

// The prompt item of the views' choice lists.
inline constexpr const char* kSelectPrompt = "－请选择－";

// A fresh progress view of the UI service for one manager call.
inline ComPtr<IProgressView> NewProgress() { return widgets::NewProgressView(); }
// The message of a manager's last operation.
template <class M>
std::string LastMessage(M* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}
template <class M>
ComPtr<IErrorInfo> LastError(M* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    return error;
}
// Shows the message in an information box unless it is empty.
void ShowInfoText(const std::string& text);
// The current income month "yyyyMM" and the agent's id.
std::string CurrentSDYF();
std::int32_t CurrentAgentId();
// "yyyyMM" as "yyyy年MM月".
std::string MonthCaption(const std::string& yyyymm);
// A label that shows its text as it is (never as markup).
QLabel* PlainLabel(QWidget* parent, const char* text);

}  // namespace qwt::pay::views

namespace qwt {
struct IPayDeclareFamily;
struct IQWT_DeclareInfo;
}  // namespace qwt

namespace qwt::pay::views {
// The declaration records of the current income month of the four income families (withholding,
// non-resident, classified, restricted shares, in this order); a family that is not installed or
// fails to load is left out (its reason logged).
std::vector<ComPtr<IQWT_DeclareInfo>> LoadMonthDeclarations(const std::string& sdyf);
}  // namespace qwt::pay::views

#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::views {
// Shows every item of a list in the grid, in list order.
template <class Item, class List>
void FillRows(grid::TVSTGridViewer* grid, List* list) {
    grid->BeginUpdate();
    auto& rows = grid->DataList();
    rows.clear();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<Item> item;
        list->GetItem(i, item);
        if (item) rows.push_back(item.get());
    }
    grid->RefreshData();
    grid->EndUpdate();
}

// Empties the grid before the list it shows is refilled: its rows are not counted references, and
// it repaints while a progress window or a message runs its event loop.
inline void ClearRows(grid::TVSTGridViewer* grid) {
    grid->DataList().clear();
    grid->RefreshData();
}
}  // namespace qwt::pay::views
