// Saving restricted-share records: statements generated from the column set "XSGZRSDB", every
// value bound by the column's field type, and the list save with its report shared with the other
// families' item managers.
#include <exception>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/hostfuncs.h"
#include "kernel/info/transaction.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/common/access.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/manager/xsgmgr.h"
#include "sharexfer/core/declare/schema.h"

namespace qwt::sharexfer {

namespace {

// A default that starts with "%" names current values: each placeholder once, at its first place.
std::string defaultValue(const std::string& def) {
    if (def.empty() || def[0] != '%') return def;
    std::string out = def;
    // A key the text does not hold leaves it untouched, so the calls below need no test of their
    // own. With agent id 12, "%KJYWRID%" becomes "12". The values are worked out for each default
    // that starts with "%", whichever placeholder it holds.
    auto put = [&](const char* key, const std::string& value) {
        const auto at = out.find(key);
        if (at != std::string::npos) out.replace(at, std::string(key).size(), value);
    };
    std::string code;
    // With no agent object, code stays empty and "%KJYWRBM%" is replaced by nothing.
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
            // The whole-number parse comes first so that long numbers do not pass through a double
            // and lose digits. Text that reads only as a float is cut toward zero, "12.7" giving
            // 12, and unreadable text is stored as 0, not as null.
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

// One pass over the column set gathers the pieces for all the statement kinds: field names, "?"
// marks, SET parts and key conditions, with their values in parallel lists. The record's SAVETYPE
// then decides which pieces are joined. Only table and column names go into the SQL text; the
// record's data is bound.
bool TQWT_FLSD_XSGMgr::SaveStatementOf(IQWT_FLSD_XSGItem* record, const std::string& params, std::string& sql,
                                       BoundValues& values) {
    std::string saveType;
    record->GetContentValue("SAVETYPE", saveType);
    // Having any text in SAVEBG selects the backup table; the text itself is not looked at, so "0"
    // counts as well.
    const bool backup = !ParamOf(params, "SAVEBG").empty();
    const std::string table = backup ? kXSGBackupTable : kXSGTable;
    std::string fields, marks, sets, keys;
    BoundValues setValues, keyValues;
    values.clear();
    for (int i = 0; i < ColumnInfos->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(i, column);
        std::string field, prop, tag, def;
        column->GetFieldName(field);
        column->GetPropName(prop);
        column->GetTag(tag);
        column->GetFieldDef(def);
        if (field.empty() || (sameText(tag, "BG") && !backup)) continue;
        if (prop.empty()) prop = field;
        std::string text;
        // The default stands in only for a property the record does not have. A property that
        // exists but is empty is stored as it is.
        if (record->HasProperty(prop)) record->GetPropValueByName(prop, text);
        else text = defaultValue(def);
        const BoundValue value = storedValue(column->GetFieldType(), text);
        // A column of type 10 is left out of the INSERT list and the SET list, but it can still
        // identify the row when it is marked as a key.
        const bool skipped = column->GetFieldType() == 10;
        if (!skipped) {
            fields += field + ", ";
            marks += "?, ";
            // Fields, marks and values must grow together: the n-th "?" takes the n-th value, so
            // adding to one without the others would shift the later columns.
            values.push_back(value);
        }
        // Key columns go into the WHERE part and not into SET, so an update cannot change the key
        // it searches by.
        if (column->GetFieldKey()) {
            keys += " and " + field + "=?";
            keyValues.push_back(value);
        } else if (!skipped) {
            sets += field + "=?, ";
            setValues.push_back(value);
        }
    }
    if (saveType == "INSERT") {
        // The test has to come before the cut below. "A, B, " loses its last two characters and
        // becomes "A, B", while on empty text size() - 2 would wrap round to a huge number.
        if (fields.empty()) {
            ErrorInfo->SetError(2002005, "组织新增数据的SQL出错：没有新增字段！");
            return false;
        }
        sql = "INSERT INTO " + table + "(" + fields.substr(0, fields.size() - 2) + ") VALUES(" +
              marks.substr(0, marks.size() - 2) + ")";
        return true;
    }
    if (saveType != "UPDATE" && saveType != "DELETE") {
        ErrorInfo->SetError(2002009, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return false;
    }
    // Without a key the statement would change every row of the table: it is refused.
    if (keys.empty()) {
        ErrorInfo->SetError(2002005, "组织保存数据的SQL出错：没有主键字段！");
        return false;
    }
    if (saveType == "DELETE") {
        // "1=1" lets each key piece start with " and ": a key K gives "WHERE 1=1 and K=?".
        sql = "DELETE FROM " + table + " WHERE 1=1" + keys;
        values = keyValues;
        return true;
    }
    if (sets.empty()) {
        ErrorInfo->SetError(2002005, "组织更新数据的SQL出错：没有更新字段！");
        return false;
    }
    sql = "UPDATE " + table + " SET " + sets.substr(0, sets.size() - 2) + " WHERE 1=1" + keys;
    // SET stands before WHERE in the text, so its values have to come first and the key values
    // after them.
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
    // SaveStatementOf reads SAVETYPE from each record. SAVERESULT is emptied so that a "1" left by
    // an earlier save is not counted below.
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_XSGItem> record;
        items->GetTaxItem(i, record);
        if (!record) continue;
        record->SetContentValue("SAVETYPE", saveType);
        record->SetContentValue("SAVERESULT", "");
    }
    // The statements read the save's parameters (SAVEBG) while the list is saved.
    struct ParamsScope {
        // The destructor empties saveParams_ on the early returns and on an exception too, so one
        // save's SAVEBG cannot reach the next.
        std::string& slot;
        ~ParamsScope() { slot.clear(); }
    } scope{saveParams_};
    saveParams_ = params;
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
    // A copy is needed because QueryTotalInfo resets ErrorInfo, which would wipe the save's report
    // before the caller reads it.
    ComPtr<IErrorInfo> report = CreateErrorInfo();
    report->Assign(ErrorInfo.get());
    if (!summarizeMonth()) return -1;
    QueryTotalInfo();
    ErrorInfo->Assign(report.get());
    return 0;
}

}  // namespace qwt::sharexfer
