/*
 * Collects the tax records into plain rows for the shared error list and gives it a clear action
 * that deletes the whole item list through the manager. Without a manager or items nothing is
 * shown.
 */
#include "wagetax/views/fill_errorlist.h"

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "wagetax/views/viewaccess.h"

namespace qwt::wagetax::views {

namespace fillerr {

const std::vector<viewfw::TaxItemErrorColumn> kErrorColumns = {
    {"工号", "GH", 70, false},        {"姓名", "XM", 100, false},       {"证件类型", "ZZLX", 100, false},
    {"证件号码", "ZZHM", 100, false}, {"所得项目", "SDXM", 100, false}, {"收入", "SRE", 100, true},
    {"错误信息", "ERRORMSG", 550, false},
};

}  // namespace fillerr

void ShowErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                          ComPtr<IQWT_YKYJ_TaxItems> items) {
    if (!items || !manager) return;
    std::vector<ComPtr<IInterface>> rows;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IInterface> row;
        items->GetItem(i, row);
        if (row) rows.push_back(row);
    }
    // Both pointers are captured by value, so manager and items stay alive as long as the action
    // does. The save result is returned, and the manager's error info is read right after the
    // delete so that it tells that outcome.
    auto clear = [manager, items](ComPtr<IErrorInfo>& info) {
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        const std::int32_t result = manager->SaveObjects(items.get(), "SAVETYPE=DELETE;", progress.get());
        if (progress) progress->Finish();
        manager->GetErrorInfo(info);
        return result;
    };
    viewfw::ShowTaxItemErrorList(caption, fillerr::kErrorColumns, makeCom<TTaxItemBaseErrorValueObject>(manager),
                                 std::move(rows), clear);
}

}  // namespace qwt::wagetax::views
