// Column information and cell texts of the item managers: the column list read from the item's
// column file (with the summary declaration's columns where the item is declared in summary),
// how a stored value is shown and how an entered or imported text is stored.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kernel/getters.h"
#include "kernel/info/columns.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// This name already ends in ".dat", whereas DoInitColumnInfos appends the extension to the item's
// own file name; both are looked up in the same folder.
constexpr const char* kSummaryColumnFile = "QWT_YKYJ_HZSBMXB.dat";
// The column folder and file reader are the item managers' shared support.
std::string columnFolder() { return ColumnFileFolder(); }
bool loadColumnFile(IColumnInfos* columns, const std::string& file, const std::string& itemName, IErrorInfo* error) {
    return LoadColumnFile(columns, file, itemName, error);
}

// Turns a getter that fills an out parameter into a returned string, so a name can be tested
// inside a condition. The column is dereferenced unchecked, so callers must rule out null first.
std::string textOf(IColumnInfo* column, void (IColumnInfo::*getter)(std::string&)) {
    std::string out;
    (column->*getter)(out);
    return out;
}

}  // namespace

// True only for the item whose code Get0101DM yields, and only when the current declaration has
// SBLX 1 and IsDeclaredNextSDYF answers exactly 1. A missing manager or declaration counts as not
// frozen. Other items return before the manager is fetched.
bool WageDeductionsFrozen(const std::string& sdxm) {
    if (sdxm != ItemCode(&ISDXMCodeDict::Get0101DM)) return false;
    ComPtr<IYKYJDeclareManager> declare = ItemDeclareManager();
    if (!declare) return false;
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    return info && info->GetSBLX() == 1 && declare->IsDeclaredNextSDYF(info.get()) == 1;
}

// Rebuilds ColumnInfos from empty, so a repeated call does not build on earlier columns. The order
// is the item's own file, then the locks on its columns, then the summary columns. A failed load
// or an exception returns -1, and the previous list is already gone by then.
std::int32_t TQWT_YKYJ_TaxItemManager::DoInitColumnInfos() {
    TraceScope trace(TraceName("DoInitColumnInfos"));
    try {
        ColumnInfos->Clear();
        std::string name, itemName;
        GetColumnInfoName(name);
        GetSDXMMC(itemName);
        if (!loadColumnFile(ColumnInfos.get(), columnFolder() + name + ".dat", itemName, ErrorInfo.get())) return -1;

        // The freeze and the configuration are read once, before the loop, since they hold for the
        // whole list. Without a configuration, SYYLBX counts as not usable.
        const bool frozen = WageDeductionsFrozen(SDXM);
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        const bool syylbxUsable = config && config->GetCanSyylbxUse();
        for (int i = 0, n = ColumnInfos->GetCount(); i < n; ++i) {
            ComPtr<IColumnInfo> column;
            ColumnInfos->GetColumn(i, column);
            if (!column) continue;
            // The tax-deferred pension deduction is typed in only where its schedule is in use;
            // the freeze leaves that column alone.
            if (textOf(column.get(), &IColumnInfo::GetFieldName) == "SYYLBX" && !syylbxUsable) {
                // The import flag stays as loaded, because the continue skips the freeze test
                // below.
                column->SetEditable(false);
                continue;
            }
            // The trailing dot limits the match to properties inside the sub-object: "LJZXFJKC.X"
            // is locked, a plain "LJZXFJKC" is not.
            if (frozen && textOf(column.get(), &IColumnInfo::GetPropName).find("LJZXFJKC.") != std::string::npos) {
                column->SetEditable(false);
                column->SetIsImport(false);
            }
        }
        // Called after the loop, so the columns it appends keep the flags of their own file and
        // are not touched by the locks above.
        DoInitColumnInfos_HZXM();
        return 0;
    } catch (const std::exception& e) {
        Fail("DoInitColumnInfos", e.what());
        return -1;
    }
}

// Returns 0 on every path: when the summary columns cannot be added, the item's own columns remain
// usable and initialization still succeeds.
std::int32_t TQWT_YKYJ_TaxItemManager::DoInitColumnInfos_HZXM() {
    try {
        ComPtr<IHZSBKTXXCodeDict> summary = GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict);
        if (SDXM.empty() || !summary->IsSummaryOpened(SDXM)) return 0;
        ComPtr<IColumnInfos> extra;
        NewColumnInfos(extra);
        if (!extra) extra = makeCom<TColumnInfos>();
        std::string itemName;
        GetSDXMMC(itemName);
        if (!loadColumnFile(extra.get(), columnFolder() + kSummaryColumnFile, itemName, ErrorInfo.get())) return 0;
        for (int i = 0, n = extra->GetCount(); i < n; ++i) {
            ComPtr<IColumnInfo> column;
            extra->GetColumn(i, column);
            // The test runs against the growing list, so the item's own column wins over a summary
            // column of the same property, and a property repeated within the summary file is
            // added once.
            if (!column || ColumnInfos->IndexOfPropName(textOf(column.get(), &IColumnInfo::GetPropName)) >= 0)
                continue;
            // ColumnInfos receives a separate object filled from the summary column, not the one
            // held by the temporary list.
            auto copy = NewColumnOrLocal();
            copy->Assign(column.get());
            ColumnInfos->Add(copy.get());
        }
    } catch (const std::exception& e) {
        Fail("DoInitColumnInfos_HZXM", e.what());
    }
    return 0;
}

// Starts from the stored value, so a null column or a property without a rule shows it unchanged.
// Each branch replaces the text only after its lookup has returned, so an exception also leaves
// the stored value on display.
void TQWT_YKYJ_TaxItemManager::DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) {
    out = value;
    if (!column) return;
    try {
        const std::string prop = textOf(column, &IColumnInfo::GetPropName);
        std::string shown;
        if (sameText(prop, "ZZHM")) {
            GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetHZSBZJHM(shown);
            // The one document number the dictionary supplies here is shown as blank; any other
            // number appears as stored.
            if (value == shown) out.clear();
        } else if (sameText(prop, "ZZLX")) {
            GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(value, shown);
            // If the lookup leaves the name unfilled, the cell is blank instead of showing the raw
            // code. The other dictionary branches work the same way.
            out = shown;
        } else if (sameText(prop, "SDYF") || sameText(prop, "KJYF")) {
            out = MonthCaption(value);
        } else if (sameText(prop, "SDXM")) {
            IncomeItemDict()->GetNameByCode(value, shown);
            out = shown;
        } else if (sameText(prop, "GJ")) {
            GetCodeDict(&ICodeDictService::GetGJDQCodeDict)->GetAliasByCode(value, shown);
            out = shown;
        } else if (sameText(prop, "SYGS")) {
            GetCodeDict(&ICodeDictService::GetSYGSCodeDict)->GetNameByCode(value, shown);
            out = shown;
        } else if (column->GetColumnType() == kColumnYesNo) {
            out = YesNoShown(value);
        }
    } catch (const std::exception& e) {
        LogError("[" + TraceName("DoGetTextByColumn") + "]" + e.what());
    }
}

// Returns true once a value has been handed to the item, and false for a null argument or a text
// the column type refuses, in which case the item is not changed. Exceptions are not caught here
// and reach the caller.
bool TQWT_YKYJ_TaxItemManager::DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column,
                                                 const std::string& text) {
    if (!item || !column) return false;
    // Kept from call to call: an import sets every cell here, and a sub-object's property name
    // is longer than a string holds in place.
    thread_local std::string prop;
    // Must come before the first comparison, because on entry the string still holds the name from
    // this thread's previous call.
    column->GetPropName(prop);
    std::string code;
    if (sameText(prop, "ZZLX")) {
        item->SetPropValueByName("ZZLX", DocumentTypeOfText(text));
        return true;
    }
    if (sameText(prop, "SDYF")) {
        item->SetPropValueByName("SDYF", MonthOfCaption(text));
        return true;
    }
    if (sameText(prop, "SDXM")) {
        item->SetPropValueByName("SDXM", IncomeItemOfText(text));
        return true;
    }
    if (sameText(prop, "GJ")) {
        // The result is stored without checking whether the name was found, so true means the
        // column was handled, not that the text was recognized.
        GetCodeDict(&ICodeDictService::GetGJDQCodeDict)->GetCodeByNameEx(text, code);
        item->SetPropValueByName("GJ", code);
        return true;
    }
    if (sameText(prop, "SYGS")) {
        GetCodeDict(&ICodeDictService::GetSYGSCodeDict)->GetCodeByName(text, code);
        item->SetPropValueByName("SYGS", code);
        return true;
    }
    // Properties without a rule of their own are converted by column type. An empty result means
    // refusal, and the item keeps its earlier value.
    auto stored = StoredByColumnType(column->GetColumnType(), text);
    if (!stored) return false;
    item->SetPropValueByName(prop, *stored);
    return true;
}

// The output is cleared first, so a null item, an index out of range or a missing column gives an
// empty text.
void TQWT_YKYJ_TaxItemManager::GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) {
    out.clear();
    try {
        if (!item || !ColumnInfos || index < 0 || index >= ColumnInfos->GetCount()) return;
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(index, column);
        if (!column) return;
        const std::string prop = textOf(column.get(), &IColumnInfo::GetPropName);
        if (item->HasProperty(prop)) {
            std::string value;
            item->GetPropValueByName(prop, value);
            DoGetTextByColumn(value, column.get(), out);
            return;
        }
        // A column need not match a property of the record; its text is then derived from the item
        // and the column type, bypassing DoGetTextByColumn.
        out = StandInText(item, prop, column->GetColumnType());
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetTextByColumn") + "]" + e.what());
    }
}

void TQWT_YKYJ_TaxItemManager::GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName,
                                                 std::string& out) {
    out.clear();
    try {
        if (!item || propName.empty() || !ColumnInfos) return;
        // An unknown name needs no check here: its negative index is rejected by the range test in
        // GetTextByColumn, leaving the text empty.
        GetTextByColumn(item, ColumnInfos->IndexOfPropName(propName), out);
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetTextByPropName") + "]" + e.what());
    }
}

}  // namespace qwt::wagetax
