/*
 * Feeds the shared set-aside dialog with this family's columns and with a cell reader that turns a
 * record's properties into display text. The entry function passes both to the dialog along with
 * the manager and the records, and its result is the dialog's own.
 */
#include "classinc/views/flsderrorlist.h"

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "viewfw/dialogs/itemeditbase.h"
#include "viewfw/dialogs/taxitemerrors.h"

namespace qwt::classinc::views {

namespace flsderr {

// The second string of an entry is the field name GetValue branches on, so a key changed here must
// change there too. The last flag is set for the two amount columns.
const std::vector<viewfw::TaxItemErrorColumn> kErrorColumns = {
    {"工号", "GH", 70, false},          {"姓名", "XM", 88, false},          {"证件类型", "ZZLX", 100, false},
    {"证件号码", "ZZHM", 100, false},   {"所得项目", "SDXM", 235, false},   {"收入", "SRE", 100, true},
    {"应补（退）税额", "YBTSE", 115, true}, {"错误信息", "ERRORMSG", 500, false},
};

}  // namespace flsderr

void TTaxItemBaseErrorValueObject::GetValue(grid::RowObject row, const std::string& fieldName,
                                            grid::GridValue& out) {
    auto record = row ? queryAs<IQWT_FLSD_TaxItem>(row) : ComPtr<IQWT_FLSD_TaxItem>();
    // A row that is no tax item leaves out untouched, while a field the record lacks still yields
    // an empty text.
    if (!record) return;
    std::string text;
    if (fieldName == "ERRORMSG") {
        ComPtr<IErrorInfo> info;
        record->GetErrorInfo(info);
        if (info) info->GetErrorMsg(text);
    } else if (fieldName == "SDXM") {
        record->GetSDXM(text);
        text = viewfw::ItemEditItemName(text);
    } else if (fieldName == "ZZLX") {
        record->GetZZLX(text);
        text = viewfw::ItemEditDocTypeName(text);
    } else if (record->HasProperty(fieldName)) {
        record->GetPropValueByName(fieldName, text);
    }
    out = std::move(text);
}

int ShowFLSDErrorList(const std::string& itemName, const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                      const ComPtr<IQWT_FLSD_TaxItems>& items) {
    return viewfw::ShowSetAsideRecords(itemName, flsderr::kErrorColumns, makeCom<TTaxItemBaseErrorValueObject>(),
                                       manager, items);
}

}  // namespace qwt::classinc::views
