// Saving restricted-share records: statements generated from the column set "XSGZRSDB", every
// value bound by the column's field type, and the list save with its report shared with the other
// families' item managers.
#include <exception>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/managers/xsgmgr.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr int kByName = -2;  // a column's property read by its name (a dotted path)

// A default that starts with "%" names current values: each placeholder once, at its first place.
std::string defaultValue(const std::string& def) {
    if (def.empty() || def[0] != '%') return def;
    std::string out = def;
    auto put = [&](const char* key, const std::string& value) {
        const auto at = out.find(key);
        if (at != std::string::npos) out.replace(at, std::string(key).size(), value);
    };
    std::string code;
    if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRBM(code);
    put("%KJYWRID%", std::to_string(RequiredAgentId()));
    put("%KJYWRBM%", code);
    put("%SDYF%", XSGCurrentSDYF());
    put("%ZCYF%", XSGCurrentSDYF());
    put("%KJYF%", XSGCurrentKJYF());
    return out;
}

// The value a column stores, by its field type: whole numbers, floating values and amounts as
// numbers, everything else as text.
BoundValue storedValue(std::int32_t fieldType, const std::string& text) {
    switch (fieldType) {
        case 1:
        case 10: {
            long long v = 0;
            double d = 0.0;
            if (tryParseInt(trim(text), v)) return static_cast<std::int64_t>(v);
            if (tryParseFloat(trim(text), d)) return static_cast<std::int64_t>(d);
            return std::int64_t{0};
        }
        case 2: {
            double d = 0.0;
            return tryParseFloat(trim(text), d) ? d : 0.0;
        }
        case 3: {
            const auto money = Currency::parse(trim(text));
            return money ? money->toDouble() : 0.0;
        }
        default:
            return text;
    }
}

}  // namespace

const TQWT_FLSD_XSGMgr::SavePlan& TQWT_FLSD_XSGMgr::savePlanFor(bool backup) {
    // Kept only through one save: asked alone, a statement reads the column set as it stands.
    if (keepPlan_ && savePlan_.built && savePlan_.backup == backup) return savePlan_;
    SavePlan plan;
    plan.backup = backup;
    for (int i = 0; i < ColumnInfos->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(i, column);
        SaveColumn c;
        std::string tag;
        column->GetFieldName(c.field);
        column->GetPropName(c.prop);
        column->GetTag(tag);
        column->GetFieldDef(c.fieldDef);
        if (c.field.empty() || (sameText(tag, "BG") && !backup)) continue;
        if (c.prop.empty()) c.prop = c.field;
        c.fieldType = column->GetFieldType();
        c.skipped = c.fieldType == 10;
        c.key = column->GetFieldKey();
        if (!c.skipped) {
            plan.fields += c.field + ", ";
            plan.marks += "?, ";
        }
        if (c.key)
            plan.keys += " and " + c.field + "=?";
        else if (!c.skipped)
            plan.sets += c.field + "=?, ";
        plan.columns.push_back(std::move(c));
    }
    const std::string table = backup ? kXSGBackupTable : kXSGTable;
    auto cut = [](const std::string& list) { return list.substr(0, list.size() - 2); };  // the last ", "
    if (!plan.fields.empty())
        plan.insertSql = "INSERT INTO " + table + "(" + cut(plan.fields) + ") VALUES(" + cut(plan.marks) + ")";
    if (!plan.keys.empty()) {
        plan.deleteSql = "DELETE FROM " + table + " WHERE 1=1" + plan.keys;
        if (!plan.sets.empty()) plan.updateSql = "UPDATE " + table + " SET " + cut(plan.sets) + " WHERE 1=1" + plan.keys;
    }
    plan.built = true;
    savePlan_ = std::move(plan);
    return savePlan_;
}

bool TQWT_FLSD_XSGMgr::SaveStatementOf(IQWT_FLSD_XSGItem* record, const std::string& params, std::string& sql,
                                       BoundValues& values) {
    std::string saveType;
    record->GetContentValue("SAVETYPE", saveType);
    const bool backup = !ParamOf(params, "SAVEBG").empty();
    const SavePlan& plan = savePlanFor(backup);
    BoundValues setValues, keyValues;
    const bool insert = saveType == "INSERT";
    values.clear();
    values.reserve(plan.columns.size());
    std::string text;
    // The columns' places in the record class's properties, found at the save's first record of
    // the class: a plain name is read through its place, a dotted one by name.
    TBusinessObject* object = record->GetObject();
    const PropTable* table = object ? &object->props() : nullptr;
    if (table && savePlan_.placesOf != table) {
        savePlan_.places.clear();
        for (const SaveColumn& c : plan.columns)
            savePlan_.places.push_back(c.prop.find('.') == std::string::npos ? table->indexOf(c.prop) : kByName);
        savePlan_.placesOf = table;
    }
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        const SaveColumn& column = plan.columns[i];
        const int place = table ? savePlan_.places[i] : kByName;
        bool has = place >= 0;
        if (place >= 0) {
            const PropInfo& info = table->at(place);
            text = info.readable() ? propValueToText(info, info.get(*object)) : std::string();
        } else if (place == kByName && record->HasProperty(column.prop)) {
            record->GetPropValueByName(column.prop, text);
            has = true;
        }
        if (!has) {
            // A default names the agent or the months: read once a save, when a record needs it.
            auto& known = savePlan_.defaults;
            if (known.size() != plan.columns.size()) known.resize(plan.columns.size());
            if (!known[i]) known[i] = defaultValue(column.fieldDef);
            text = *known[i];
        }
        BoundValue value = storedValue(column.fieldType, text);
        if (insert) {
            if (!column.skipped) values.push_back(std::move(value));
            continue;
        }
        if (!column.skipped) values.push_back(value);
        if (column.key)
            keyValues.push_back(std::move(value));
        else if (!column.skipped)
            setValues.push_back(std::move(value));
    }
    if (insert) {
        if (plan.insertSql.empty()) {
            ErrorInfo->SetError(2002005, "组织新增数据的SQL出错：没有新增字段！");
            return false;
        }
        sql = plan.insertSql;
        return true;
    }
    if (saveType != "UPDATE" && saveType != "DELETE") {
        ErrorInfo->SetError(2002009, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return false;
    }
    // Without a key the statement would change every row of the table: it is refused.
    if (plan.keys.empty()) {
        ErrorInfo->SetError(2002005, "组织保存数据的SQL出错：没有主键字段！");
        return false;
    }
    if (saveType == "DELETE") {
        sql = plan.deleteSql;
        values = keyValues;
        return true;
    }
    if (plan.updateSql.empty()) {
        ErrorInfo->SetError(2002005, "组织更新数据的SQL出错：没有更新字段！");
        return false;
    }
    sql = plan.updateSql;
    values = setValues;
    values.insert(values.end(), keyValues.begin(), keyValues.end());
    return true;
}

std::int32_t TQWT_FLSD_XSGMgr::SaveObjects(IQWT_FLSD_XSGItems* items, const std::string& params,
                                           IProgressView* progress) {
    const std::string options = params;
    return SaveObjectsFrame(items, options, progress, [](IProgressView*) {
        GetXSGDeclareManager()->ResetDeclareInfo();
        return 0;
    });
}

std::int32_t TQWT_FLSD_XSGMgr::DoSaveObjects(IQWT_FLSD_XSGItems* items, const std::string& params,
                                             IProgressView* progress) {
    const std::string saveType = ParamOf(params, "SAVETYPE");
    if (saveType != "INSERT" && saveType != "UPDATE") {
        ErrorInfo->SetError(kItemMgrBadSaveType, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return -1;
    }
    if (!items || items->GetCount() == 0) {
        ErrorInfo->SetError(kItemMgrNothingToSave, "没有可处理的数据！");
        return kItemMgrNothingDone;
    }
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_XSGItem> record;
        items->GetTaxItem(i, record);
        if (!record) continue;
        record->SetContentValue("SAVETYPE", saveType);
        record->SetContentValue("SAVERESULT", "");
    }
    // The statements read the save's parameters (SAVEBG) while the list is saved.
    struct ParamsScope {
        std::string& slot;
        SavePlan& plan;
        bool& keep;
        ~ParamsScope() {
            slot.clear();
            plan = {};
            keep = false;
        }
    } scope{saveParams_, savePlan_, keepPlan_};
    saveParams_ = params;
    savePlan_ = {};  // the column set and the defaults as they stand for this save
    keepPlan_ = true;
    const std::int32_t listed = SaveList(items, params, progress);
    if (listed != 0) return listed;
    int saved = 0;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_XSGItem> record;
        items->GetTaxItem(i, record);
        std::string result;
        if (record) record->GetContentValue("SAVERESULT", result);
        if (result == "1") ++saved;
    }
    // The report stays in the error information (code 2) for the caller to show either way.
    if (saved == 0) return -1;
    ComPtr<IErrorInfo> report = CreateErrorInfo();
    report->Assign(ErrorInfo.get());
    if (!summarizeMonth()) return -1;
    QueryTotalInfo();
    ErrorInfo->Assign(report.get());
    return 0;
}

}  // namespace qwt::sharexfer
