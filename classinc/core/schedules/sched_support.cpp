/*
 * Finds the layout file for a schedule editor and uses the loaded layout to tell which cell of a
 * row is still empty. LoadEditorLayout reports failure through its error object, while the two
 * lookups return an empty text when there is nothing to name.
 */
#include "classinc/core/schedules/sched_support.h"

#include <filesystem>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

bool LoadEditorLayout(const std::string& name, ComPtr<IColumnInfos>& out, IErrorInfo* error) {
    const std::string base = ColumnFileFolder() + name;
    std::string file = base + ".dat";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) && std::filesystem::is_regular_file(base + ".xml", ec))
        file = base + ".xml";
    // With neither file present the name still ends in ".dat", and that is the path the message
    // shows.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error->SetError(kItemMgrNoColumns, Format("%s文件不存在。", file));
        return false;
    }
    NewColumnInfos(out);
    if (!out || !out->Init(file)) {
        error->SetError(kItemMgrNoColumns, Format("%s文件加载失败。", file));
        return false;
    }
    return true;
}

std::string FirstUnfilledColumn(IColumnInfos* layout, IBusinessObject* row) {
    // A null layout or row ends the loop at once, which reads as nothing unfilled.
    for (int i = 0; layout && row && i < layout->GetCount(); ++i) {
        std::string prop;
        ComPtr<IColumnInfo> column = ColumnAt(layout, i, prop);
        if (!column || prop.empty() || sameText(prop, "XH") || sameText(prop, "CZ") || !row->HasProperty(prop))
            continue;
        const int kind = row->GetPropDataTypeByName(prop);
        std::string value;
        row->GetPropValueByName(prop, value);
        bool unfilled = false;
        if (kind == static_cast<int>(PropKind::Text)) {
            unfilled = value.empty();
        } else if (kind == static_cast<int>(PropKind::Currency)) {
            const auto amount = Currency::parse(value);
            // An amount that cannot be parsed counts as unfilled, just like zero; kinds other than
            // text and currency are never reported.
            unfilled = !amount || amount->isZero();
        }
        if (unfilled) {
            std::string caption;
            column->GetCaption(caption);
            return caption.empty() ? prop : caption;
        }
    }
    return {};
}

std::string LayoutCaption(IColumnInfos* layout, const std::string& prop) {
    std::string caption;
    const int at = ColumnIndexOf(layout, prop, false);
    std::string found;
    if (auto column = ColumnAt(layout, at, found)) column->GetCaption(caption);
    return caption;
}

}  // namespace qwt::classinc
