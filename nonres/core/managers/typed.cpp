/*
 * Carries what the per-type managers share on top of TQWT_FJM_TaxItemManager. The layout of the
 * given kind sets the record class, the repeat check and the template name, and later supplies the
 * statements and the reading of a type's own columns. Exceptions in the statement, payee and
 * single-save methods are caught and passed to Fail, and the caller gets an empty statement or -1.
 * The payee rules, the treaty rate texts and the pick by code are helpers for derived managers.
 */
#include "nonres/core/managers/typed.h"

#include <exception>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/rules/itemrules.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

namespace {

constexpr const char* kNoTreatyText = "不享受";

std::string columnPropName(IColumnInfo* column) {
    std::string prop;
    if (column) column->GetPropName(prop);
    return prop;
}

}  // namespace

TFJMTypedManager::TFJMTypedManager(ManagerKind kind, ItemCodeReader code, const char* name)
    : layout_(LayoutOf(kind)), name_(name) {
    ItemClass = layout_.newRecord;
    CheckRepeatNsr = layout_.checkRepeatNsr;
    SDXM = ItemCode(code);
    TempletName = layout_.templateName;
}

void TFJMTypedManager::buildStatement(const char* operation, IQWT_FJM_TaxItem* item, SaveStatement& out,
                                      StatementFill fill) {
    try {
        // A null item fails this test too, so fill is not called with one.
        if (!layout_.isOwnRecord(item)) throw std::runtime_error("记录不是本所得项目的数据。");
        fill(layout_, item, out);
    } catch (const std::exception& e) {
        // Drops whatever fill had begun; an empty statement is how the caller learns of the
        // failure, and GetDeleteSQL derives its answer from it.
        out = {};
        Fail(operation, e.what());
    }
}

void TFJMTypedManager::GetInsertSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) {
    // Built in place: a list save hands the same statement over for every record.
    buildStatement("GetInsertSQL", item, out, &FillInsertStatement);
}

bool TFJMTypedManager::GetDeleteSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) {
    buildStatement("GetDeleteSQL", item, out,
                   [](const NonresItemLayout& l, IQWT_FJM_TaxItem* i, SaveStatement& s) { s = DeleteStatement(l, i); });
    return !out.empty();
}

void TFJMTypedManager::GetUpdateSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) {
    buildStatement("GetUpdateSQL", item, out,
                   [](const NonresItemLayout& l, IQWT_FJM_TaxItem* i, SaveStatement& s) { s = UpdateStatement(l, i); });
}

void TFJMTypedManager::DoReadItemField(const std::string& field, IDBValue* value, IQWT_FJM_TaxItem* item) {
    TQWT_FJM_TaxItemManager::DoReadItemField(field, value, item);
    // Runs after the base and passes over the common columns, so it does not overwrite what the
    // base has read from them.
    ReadOwnColumn(layout_, field, value, item);
}

// Two readers giving X and Y yield "X,Y" and 2. IsSupportSDXM draws on the same readers and falls
// back to the base in the same case, so the two must be changed together.
std::int32_t TFJMTypedManager::GetSDXMList(std::string& codes) {
    if (CodeReaders.empty()) return TQWT_FJM_TaxItemManager::GetSDXMList(codes);
    codes.clear();
    for (auto reader : CodeReaders) codes += (codes.empty() ? "" : ",") + ItemCode(reader);
    return static_cast<std::int32_t>(CodeReaders.size());
}

bool TFJMTypedManager::IsSupportSDXM(const std::string& sdxm) {
    if (CodeReaders.empty()) return TQWT_FJM_TaxItemManager::IsSupportSDXM(sdxm);
    for (auto reader : CodeReaders)
        if (sameText(sdxm, ItemCode(reader))) return true;
    return false;
}

std::int32_t TFJMTypedManager::PayeeRuleFromWithholdingMonth(INsrItem* payee, std::string& propName,
                                                              IQWT_FJM_TaxItem* item,
                                                              const std::function<std::int32_t(std::int32_t)>& rule) {
    TraceScope trace(ClassName(), "DoFilterNsr");
    try {
        if (TQWT_FJM_TaxItemManager::DoFilterNsr(payee, propName, item) != 0) return -1;
        std::string sdyf, kjyf;
        // The months are compared as texts, which follows time only while both have the same fixed
        // width with the year first: 202401 sorts before 202403, and the rule is then not asked.
        SystemMonths(sdyf, kjyf);
        // A month declared late keeps whoever had income in it.
        if (sdyf < kjyf) return 0;
        // A missing payee reaches the rule as type 0.
        return rule(payee ? payee->GetRZSGLX() : 0);
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

// Accepts employees and interns. On refusal propName names the property at fault and the error is
// set, so a caller can point to both.
std::int32_t TFJMTypedManager::EmployeeRule(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) {
    return PayeeRuleFromWithholdingMonth(payee, propName, item, [&](std::int32_t type) {
        if (type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode) ||
            type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode))
            return 0;
        propName = "SFGY";
        ErrorInfo->SetError(kItemMgrPayeeRefused, "纳税人需为[雇员]。");
        return -1;
    });
}

// A formula left in SYGS would no longer match an income typed in by hand.
void TFJMTypedManager::ClearFormulaOnIncomeEdit(IQWT_FJM_TaxItem* item, const std::string& field) {
    if (field == "SRE" && layout_.isOwnRecord(item)) item->SetPropValueByName("SYGS", "");
}

std::int32_t TFJMTypedManager::SaveThroughList(IQWT_FJM_TaxItem* item, std::string& command) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        ComPtr<IQWT_FJM_TaxItems> items;
        NewTaxItems(items);
        items->AddTaxItem(item);
        // The temporary progress view lives until this call returns, which is as long as the raw
        // pointer is needed.
        return SaveObjects(items.get(), command, DefaultProgressView().get());
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// Both "-1" and " -1.00 " give the treaty text. For another column, another rate or a text that is
// no number, it answers false and leaves out untouched.
bool TFJMTypedManager::TreatyRateText(const std::string& value, IColumnInfo* column, std::string& out) {
    if (!sameText(columnPropName(column), "XDSL")) return false;
    const auto rate = Currency::parse(trim(value));
    if (!rate || *rate != Currency::fromInt(-1)) return false;
    out = kNoTreatyText;
    return true;
}

// The reverse of TreatyRateText: the words become -1 again, and other input leaves the item
// unchanged and answers false.
bool TFJMTypedManager::TreatyRateFromText(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text) {
    const std::string prop = columnPropName(column);
    if (!sameText(prop, "XDSL") || !sameText(trim(text), kNoTreatyText)) return false;
    item->SetPropValueByName(prop, "-1");
    return true;
}

std::int32_t TFJMTypedManager::PickLoadedByCode(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found,
                                                const char* what) {
    found = false;
    // Nothing loaded counts as success with found false, even when item is null or its code is
    // invalid.
    if (!loaded || loaded->GetCount() == 0) return 0;
    if (!item) {
        ErrorInfo->SetError(1, "未指定待查询数据的所得项目代码。");
        return -1;
    }
    std::string sdxm;
    item->GetSDXM(sdxm);
    if (!IsSupportSDXM(sdxm)) {
        ErrorInfo->SetError(1, Format("【%s】不是有效的%s代码。", sdxm, what));
        return -1;
    }
    for (int i = 0; i < loaded->GetCount(); ++i) {
        ComPtr<IQWT_FJM_TaxItem> candidate;
        loaded->GetTaxItem(i, candidate);
        std::string code;
        if (candidate) candidate->GetSDXM(code);
        if (candidate && sameText(code, sdxm)) {
            // The first record with the same code wins, and its contents replace those of item.
            item->CopyFrom(candidate.get());
            found = true;
            return 0;
        }
    }
    return 0;
}

}  // namespace qwt::nonres
