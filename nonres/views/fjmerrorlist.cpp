#include "nonres/views/fjmerrorlist.h"

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/dialogs/taxitemerrors.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::nonres::views {

namespace fjmerr {

const std::vector<viewfw::TaxItemErrorColumn> kErrorColumns = {
    {"工号", "GH", 70, false},          {"姓名", "XM", 88, false},          {"证件类型", "ZZLX", 100, false},
    {"证件号码", "ZZHM", 100, false},   {"所得项目", "SDXM", 235, false},   {"收入", "SRE", 100, true},
    {"应补（退）税额", "YBTSE", 115, true}, {"错误信息", "ERRORMSG", 300, false},
};

// The record's findings, one message a line.
std::string JoinedErrors(IQWT_FJM_TaxItem* record) {
    std::string text;
    record->GetErrorMsg(text);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array()) return text;
    std::string joined;
    for (const auto& element : parsed) {
        if (!element.is_object() || !element.contains("ErrorMsg") || !element["ErrorMsg"].is_string()) continue;
        if (!joined.empty()) joined += "\r\n";
        joined += element["ErrorMsg"].get<std::string>();
    }
    return joined;
}

// The cells: the manager's display texts (document type and income item by name), the findings
// joined.
class ErrorCells : public ComObject<grid::IPropValue> {
public:
    explicit ErrorCells(ComPtr<IQWT_FJM_TaxItemManager> manager) : manager_(std::move(manager)) {}
    void GetValue(grid::RowObject row, const std::string& field, grid::GridValue& out) override {
        try {
            auto record = row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
            if (!record) return;
            if (field == "ERRORMSG") {
                out = JoinedErrors(record.get());
                return;
            }
            std::string text;
            manager_->GetTextByPropName(record.get(), field, text);
            out = text;
        } catch (const std::exception& e) {
            LogError(std::string("[Tfrm_ErrorTaxItemList.OnGetText]") + e.what());
        }
    }
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}

private:
    ComPtr<IQWT_FJM_TaxItemManager> manager_;
};

}  // namespace fjmerr

int ShowFJMErrorTaxItemList(const std::string& caption, const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                            const ComPtr<IQWT_FJM_TaxItems>& items) {
    if (!items || !manager || items->GetCount() == 0) return 0;
    std::vector<ComPtr<IInterface>> rows;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IInterface> row;
        items->GetItem(i, row);
        if (row) rows.push_back(row);
    }
    auto clear = [manager, items](ComPtr<IErrorInfo>& info) {
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        std::string options = "SAVETYPE=DELETE;";
        const std::int32_t result = manager->SaveObjects(items.get(), options, progress.get());
        manager->GetErrorInfo(info);
        if (result != 0) return result;
        // The month's declaration record and schedules follow the deleted records.
        if (auto category = GetFJMCategoryManager()) {
            ComPtr<IFJMDeclareManager> declare;
            category->GetDeclareManager(declare);
            if (declare) declare->ResetDeclareInfo();
        }
        return result;
    };
    return viewfw::ShowTaxItemErrorList(caption, fjmerr::kErrorColumns, makeCom<fjmerr::ErrorCells>(manager),
                                        std::move(rows), clear);
}

}  // namespace qwt::nonres::views
