#include "classinc/core/schedules/sched_support.h"

#include <filesystem>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/info/storedvalues.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

bool LoadEditorLayout(const std::string& name, ComPtr<IColumnInfos>& out, IErrorInfo* error) {
    const std::string base = ColumnFileFolder() + name;
    std::string file = base + ".dat";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) && std::filesystem::is_regular_file(base + ".xml", ec))
        file = base + ".xml";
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

namespace {

bool contains(const std::string& haystack, const std::string& needle) {
    return needle.empty() || haystack.find(needle) != std::string::npos;
}

}  // namespace

bool PayeeMatches(IQueryCondition* condition, INsrItem* payee, bool typeIgnoringCase) {
    if (!condition) return true;
    std::string gh, xm, zzlx, zzhm;
    condition->GetGH(gh);
    condition->GetXM(xm);
    condition->GetZZLX(zzlx);
    condition->GetZZHM(zzhm);
    if (gh.empty() && xm.empty() && zzlx.empty() && zzhm.empty()) return true;
    if (!payee) return false;
    std::string pgh, pxm, pzzlx, pzzhm;
    payee->GetGH(pgh);
    payee->GetXM(pxm);
    payee->GetZZLX(pzzlx);
    payee->GetZZHM(pzzhm);
    const bool typeOk = zzlx.empty() || (typeIgnoringCase ? sameText(zzlx, pzzlx) : zzlx == pzzlx);
    return contains(pgh, gh) && contains(pxm, xm) && typeOk && contains(pzzhm, zzhm);
}

std::string RowText(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> value;
    row->GetValueByName(field, value);
    return StoredText(value.get());
}

Currency RowAmount(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> value;
    row->GetValueByName(field, value);
    return StoredAmount(value.get());
}

std::int32_t RowInteger(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> value;
    row->GetValueByName(field, value);
    return StoredInteger(value.get());
}

}  // namespace qwt::classinc
