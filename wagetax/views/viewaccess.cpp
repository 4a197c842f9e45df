/*
 * Turns a grid row and a field name into the text of a cell, and maps declaration texts to colours
 * through the shared view routines. Each GetValue queries the row for its record interface, builds
 * the text in a local string and moves it to the output as its last step. Codes of income items
 * and documents become names through dictionaries fetched at the time of the call. The record and
 * calculation accessors log a standard exception and swallow it, while the check-result accessor
 * lets it pass to the grid.
 */
#include "wagetax/views/viewaccess.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "viewfw/familyroutines.h"
#include "viewfw/viewroutines.h"

namespace qwt::wagetax::views {

namespace access_detail {  // named: the library's files compile in batches


// The name is built in its own string, so a caller may pass as code the same variable it assigns
// the result to. Without a dictionary the name is empty, not the code.
std::string NameOf(ComPtr<IBaseCodeDict> dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

ComPtr<IBaseCodeDict> ItemDict() { return GetCodeDict(&ICodeDictService::GetSDXMCodeDict); }
ComPtr<IBaseCodeDict> DocumentDict() { return GetCodeDict(&ICodeDictService::GetZZLXCodeDict); }

}  // namespace access_detail

QColor GetYKYJStatusColor(const std::string& status) { return viewfw::DeclareStateColor(status); }

QColor GetYKYJTypeColor(const std::string& kind) { return viewfw::DeclareKindColor(kind); }

void TTaxItemValueObject::GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) {
    try {
        auto record = row ? queryAs<IQWT_YKYJ_TaxItem>(row) : ComPtr<IQWT_YKYJ_TaxItem>();
        // Returning here leaves the output as the caller passed it; nothing clears it first,
        // unlike in the calculation accessor.
        if (!record || !manager_) return;
        std::string text;
        manager_->GetTextByPropName(record.get(), fieldName, text);
        out = std::move(text);
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell stays empty.
        LogError(std::string("[TTaxItemValueObject.GetValue]") + e.what());
    }
}

bool TTaxItemValueObject::ShowsPlainAmount(const std::string& fieldName) {
    ComPtr<IColumnInfos> columns;
    // Without a manager the column list stays null and is passed on like that.
    if (manager_) manager_->GetColumnInfos(columns);
    return viewfw::family::ShowsPlainAmountColumn(columns.get(), fieldName);
}

std::string TTaxItemBaseErrorValueObject::FormatErrorMsg(IQWT_YKYJ_TaxItem* record) {
    std::string json;
    record->GetErrorMsg(json);
    return viewfw::JoinCheckMessages(json, "[TTaxItemBaseErrorValueObject.FormatErrorMsg]");
}

void TTaxItemBaseErrorValueObject::GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) {
    // A row that is no record is the grid's fault: it reaches the grid.
    auto record = row ? queryAs<IQWT_YKYJ_TaxItem>(row) : ComPtr<IQWT_YKYJ_TaxItem>();
    if (!record) throw std::invalid_argument("表格行不是所得项目记录");
    std::string text;
    // The two code fields are read through their typed getters and then translated; any other name
    // goes to the record as a property name.
    if (fieldName == "ERRORMSG") {
        text = FormatErrorMsg(record.get());
    } else if (fieldName == "SDXM") {
        record->GetSDXM(text);
        text = access_detail::NameOf(access_detail::ItemDict(), text);
    } else if (fieldName == "ZZLX") {
        record->GetZZLX(text);
        text = access_detail::NameOf(access_detail::DocumentDict(), text);
    } else {
        record->GetPropValueByName(fieldName, text);
    }
    out = std::move(text);
}

void TTaxCalcItemValueObject::GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) {
    // Cleared before anything can throw, so a failed cell shows empty text and not a value left
    // from an earlier call.
    out = std::string();
    try {
        auto item = row ? queryAs<IYKYJCalcItem>(row) : ComPtr<IYKYJCalcItem>();
        if (!item) throw std::invalid_argument("表格行不是计税项目");
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        // An item that carries no payee is looked up by its NSRID; if that finds none either, the
        // branches below fall back to the item's own texts.
        if (!payee) {
            std::string nsrid;
            item->GetNSRID(nsrid);
            if (auto payees = TryGetTaxNsrManager()) payees->GetNsrItemByNsrid(nsrid, payee);
        }
        std::string text;
        if (fieldName == "SDXM") {
            std::string sdzm;
            item->GetSDZM(sdzm);
            item->GetSDXM(text);
            auto dict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
            std::string wageCode;
            dict->Get0100DM(wageCode);
            // SDZM takes precedence: when filled, it is named whatever SDXM holds. With SDZM
            // empty, an SDXM other than the code from Get0100DM is named by the dictionary, and
            // one equal to it gets its name from the wage manager.
            if (!sdzm.empty()) {
                text = access_detail::NameOf(dict, sdzm);
            } else if (text != wageCode) {
                text = access_detail::NameOf(dict, text);
            } else {
                ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
                if (auto category = GetYKYJCategoryManager()) category->GetGZXJManager(wages);
                if (!wages) throw std::runtime_error("创建正常工资薪金管理接口失败！");
                wages->GetSDXMMC(text);
            }
        } else if (fieldName == "GH") {
            // The staff number has no fallback on the item, so it stays empty without a payee.
            if (payee) payee->GetGH(text);
        } else if (fieldName == "XM") {
            payee ? payee->GetXM(text) : item->GetXM(text);
        } else if (fieldName == "ZZHM") {
            payee ? payee->GetZZHM(text) : item->GetZZHM(text);
        } else if (fieldName == "ZZLX") {
            payee ? payee->GetZZLX(text) : item->GetZZLX(text);
            if (!text.empty()) text = access_detail::NameOf(access_detail::DocumentDict(), text);
        } else {
            item->GetPropValueByName(fieldName, text);
        }
        out = std::move(text);
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell stays empty.
        LogError(std::string("[TTaxCalcItemValueObject.GetValue]") + e.what());
    }
}

}  // namespace qwt::wagetax::views
