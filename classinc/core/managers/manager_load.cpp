// Loading of a classified-income item manager's records: the WHERE fragment of a condition, the
// statements built from the column set, the loading loop (whole or page by page), a payee's
// stored record and the in-memory query. Every value reaches SQL bound to a "?" placeholder.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "classinc/core/managers/manager.h"
#include "classinc/core/records/taxitems.h"
#include "kernel/bo/itemmgr/payeefilter.h"
#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// The type letter of a column's field type.
char fieldLetter(std::int32_t fieldType) {
    // boundOf picks the bound value's kind by this letter. Types 0, 4 and 5 all count as text; an
    // unlisted type gives 0, which boundOf treats as text as well.
    switch (fieldType) {
        case 0:
        case 4:
        case 5: return 's';
        case 1: return 'i';
        case 2: return 'f';
        case 3: return 'm';
        case 6: return 'd';
        case 7: return 't';
        case 8: return 'c';
        case 9: return 'b';
        case 10: return 'a';
        case 11: return 'o';
        default: return 0;
    }
}

// A property's text as the value of its placeholder.
BoundValue boundOf(char letter, const std::string& text) {
    // Stays 0 when the text is no whole number, so " 12 " binds 12 while an empty or malformed
    // text binds 0 rather than NULL.
    long long n = 0;
    switch (letter) {
        case 'i':
        case 'a': return std::int64_t{tryParseInt(trim(text), n) ? n : 0};
        // A flag is stored as 1 for "1" or TRUE; anything else, the empty text included, is stored
        // as 0.
        case 'o': return std::int64_t{text == "1" || sameText(text, "TRUE") ? 1 : 0};
        case 'f': {
            // An amount that does not parse is bound as zero and raises no error; the 'm' case
            // below does the same.
            const auto v = Currency::parse(text);
            return v ? v->toDouble() : 0.0;
        }
        case 'm': {
            const auto v = Currency::parse(text);
            return StoredMoney(v ? *v : Currency());
        }
        // Of all the letters only this one turns an empty text into NULL; the default case binds
        // an empty text as it stands.
        case 'b': return text.empty() ? BoundValue(nullptr) : BoundValue(text);
        default: return text;  // texts, and dates as "yyyy-MM-dd", the form the filters compare
    }
}

// Returns an empty text for a negative index, a null row or a value that cannot be fetched, so a
// caller may pass the -1 of a column the result lacks. It cannot tell that case from a stored
// empty value.
std::string textAt(IDBRecord* row, int index) {
    ComPtr<IDBValue> value;
    if (index < 0 || !row || !row->GetValueByIndex(index, value)) return {};
    return StoredText(value.get());
}

}  // namespace

// ---- statements ---------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::DoGetQuerySQL(std::string& where, BoundValues& values,
                                                     IQWT_FLSD_TaxQueryCondition* c, bool& joinPayees) {
    // Set before the null test so the caller gets a defined flag either way. A null condition adds
    // no restriction and leaves the fragment and its values as they came in.
    joinPayees = false;
    if (!c) return 0;
    // Number, name, documents and the flags (the collective payees by their ids), the payee, the
    // months and the period: the frame's restrictions, every value bound.
    ConditionWhere(c, where, values, joinPayees);
    return 0;
}

// The placeholders are positional, so the values must be appended in the order their marks stand
// in the text: the agent first, then the condition's values, then whatever SDXMFilter adds at the
// end. A restriction added elsewhere in the text needs its value at the matching place.
std::int32_t TQWT_FLSD_TaxItemManager::DoGetLoadSQL(SaveStatement& out, const std::string& params, bool totalsOnly,
                                                    IQWT_FLSD_TaxQueryCondition* condition) {
    out = {};
    std::string table;
    // Any non-empty SAVEBG switches to the other table; its value is not looked at. BuildSavePlans
    // makes the same choice through its backup argument.
    if (!ParamOf(params, "SAVEBG").empty())
        GetBGTableName(table);
    else
        GetTableName(table);
    std::string where;
    BoundValues filterValues;
    bool join = false;
    if (DoGetQuerySQL(where, filterValues, condition, join) == -1) return -1;
    // DoLoadObjects reads the two sums by position, 0 and 1, so their order here matters. Adding
    // 0.0 keeps the sums from coming back as integers.
    const std::string select =
        totalsOnly ? "SUM(SREHS)+0.0 AS TotalSRE, SUM(YBTSE)+0.0 as TotalYBTSE" : std::string("t.*");
    out.values.emplace_back(std::int64_t{RequiredAgentId()});
    out.values.insert(out.values.end(), filterValues.begin(), filterValues.end());
    // The payee table is joined only when the condition asked for it. A left join keeps the
    // records that have no payee row, as long as the condition itself does not test a payee
    // column.
    if (join)
        out.sql = Format("SELECT %s FROM %s t LEFT JOIN QWT_NSRJCXXZB n ON t.KJYWRID=n.KJYWRID and t.NSRID=n.NSRID "
                         "WHERE t.KJYWRID=? %s",
                         select, table, where);
    else
        out.sql = Format("SELECT %s FROM %s t  WHERE t.KJYWRID=? %s", select, table, where);
    // The family's own codes: the condition's item never narrows a family of several codes.
    if (!SDXM.empty()) out.sql += SDXMFilter(out.values, "t.");
    // Gives the rows a fixed order for the loading; the totals statement yields a single row and
    // needs none.
    if (!totalsOnly) out.sql += " order by t.rowid asc";
    LogInfo(Format("查询SQL:%s", out.sql));
    return 0;
}

// Only a default that begins with "%" is expanded. "%SDYF%" becomes the income month, while "0" or
// "A%SDYF%" comes back unchanged.
std::string TQWT_FLSD_TaxItemManager::ExpandFieldDef(const std::string& def) {
    if (def.empty() || def.front() != '%') return def;
    std::string text = def;
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    std::string code;
    // Without agent information the code stays empty, and its placeholder is then replaced by
    // nothing instead of being left in the text.
    if (agent) agent->GetKJYWRBM(code);
    text = replaceAll(text, "%KJYWRID%", std::to_string(RequiredAgentId()));
    text = replaceAll(text, "%KJYWRBM%", code);
    // Both month placeholders take the same income month.
    const std::string month = IncomeMonth();
    text = replaceAll(text, "%SDYF%", month);
    text = replaceAll(text, "%ZCYF%", month);
    std::string kjyf;
    // If there is no declaration manager, or it has no declaration, the KJYF placeholder is
    // replaced by an empty text.
    if (auto declare = DeclareManager()) {
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        if (info) info->GetKJYF(kjyf);
    }
    return replaceAll(text, "%KJYF%", kjyf);
}

// Walks the column set once and builds the three statements together with their bindings, one
// binding for each "?". Whatever changes a statement's text must change its binding list in step,
// since BindRecord only follows the list.
void TQWT_FLSD_TaxItemManager::BuildSavePlans(bool backup, SavePlans& out) {
    out = {};
    std::string table;
    if (backup)
        GetBGTableName(table);
    else
        GetTableName(table);
    std::string fields, marks, sets, keys;
    std::vector<StatementPlan::Binding> insertBindings, setBindings, keyBindings;
    // A sample record, made only to learn which properties the family's class has and at which
    // positions; nothing is stored from it.
    auto probe = family_.maker();
    for (int i = 0; i < ColumnInfos->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(i, column);
        if (!column) continue;
        std::string field, prop, tag, def;
        column->GetFieldName(field);
        column->GetPropName(prop);
        column->GetTag(tag);
        // Columns tagged BG are used only when the plans are built for the backup table.
        if (field.empty() || (tag == "BG" && !backup)) continue;
        if (prop.empty()) prop = field;
        const std::int32_t type = column->GetFieldType();
        StatementPlan::Binding binding;
        binding.letter = fieldLetter(type);
        // A column the record does not have takes its default, placeholders filled.
        if (probe->HasProperty(prop)) {
            // The position holds only for records laid out like the sample, which is why the name
            // is kept beside it and BindRecord checks before relying on the position.
            binding.prop = prop;
            binding.index = probe->IndexOfProp(prop);
        } else {
            // The default is expanded once, while the plan is built, so it carries the month and
            // agent of that moment. Plans kept over a change of either would write the old values;
            // DoSaveObjects rebuilds them before it saves a list.
            column->GetFieldDef(def);
            binding.fixed = ExpandFieldDef(def);
        }
        // A type 10 column is never written by an insert or an update, but it can still be a key
        // and appear in the WHERE part.
        if (type != 10) {
            fields += field + ", ";
            marks += "?, ";
            insertBindings.push_back(binding);
        }
        // Key columns go to the WHERE part and are left out of SET, so an update never changes the
        // key it finds the row by.
        if (column->GetFieldKey()) {
            keys += "and " + field + "=? ";
            keyBindings.push_back(binding);
        } else if (type != 10) {
            sets += field + "=?, ";
            setBindings.push_back(binding);
        }
    }
    // Drops the last two characters, the ", " left after the final column, and leaves an empty
    // list empty. The key text is not cut because each of its parts begins with "and " instead.
    auto cut = [](std::string& text) {
        if (text.size() >= 2) text.resize(text.size() - 2);
    };
    cut(fields);
    cut(marks);
    cut(sets);
    // BindRecord compares this count with a record's own to decide whether positions can be used.
    out.insert.propCount = out.update.propCount = out.remove.propCount = probe->GetPropCount();
    out.insert.sql = Format("INSERT INTO %s(%s) VALUES(%s)", table, fields, marks);
    out.insert.bindings = std::move(insertBindings);
    LogInfo(Format("新增SQL:%s", out.insert.sql));
    // Without a key column an update or delete would reach every row of the table: refused.
    if (keys.empty()) {
        // The insert plan is complete by now and stays usable. DoSaveObjects looks at this error
        // only for save types other than INSERT.
        out.error = "组织保存数据的SQL出错：列信息中没有主键字段！";
        return;
    }
    // The constant condition lets every key part start with "and": keys A and B give "WHERE 1=1
    // and A=? and B=?".
    out.remove.sql = Format("DELETE FROM %s WHERE 1=1 %s", table, keys);
    out.remove.bindings = keyBindings;
    LogInfo(Format("删除SQL:%s", out.remove.sql));
    if (sets.empty()) {
        out.error = "组织更新数据的SQL出错：没有更新字段！";
        return;
    }
    out.update.sql = Format("UPDATE %s SET %s WHERE 1=1 %s", table, sets, keys);
    out.update.bindings = std::move(setBindings);
    // The SET marks come before the WHERE marks in the text, so the key bindings go last. For "SET
    // A=?, B=? WHERE 1=1 and K=?" the values are A, B, K.
    out.update.bindings.insert(out.update.bindings.end(), keyBindings.begin(), keyBindings.end());
    LogInfo(Format("更新SQL:%s", out.update.sql));
}

// Yields one value per placeholder in the plan's order, ready to be bound to that plan's statement
// and no other.
BoundValues TQWT_FLSD_TaxItemManager::BindRecord(const StatementPlan& plan, IQWT_FLSD_TaxItem* item) {
    BoundValues values;
    values.reserve(plan.bindings.size());
    std::string text;
    // A record of the family's class is read by position, any other by name.
    bool byIndex = item->GetPropCount() == plan.propCount;
    // An equal property count does not prove an equal layout, so the first positioned binding is
    // tried as a sample: the record's name at that position must be the expected one. If it
    // differs, every property is read by name.
    for (const auto& b : plan.bindings)
        if (byIndex && b.index >= 0) {
            item->GetPropName(b.index, text);
            byIndex = text == b.prop;
            break;
        }
    for (const auto& b : plan.bindings) {
        // A binding without a property carries the column's expanded default, the same for each
        // record.
        if (b.prop.empty()) {
            values.push_back(boundOf(b.letter, b.fixed));
            continue;
        }
        if (byIndex && b.index >= 0)
            item->GetPropValue(b.index, text);
        else
            item->GetPropValueByName(b.prop, text);
        values.push_back(boundOf(b.letter, text));
    }
    return values;
}

// ---- loading --------------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::LoadObjects(ComPtr<IQWT_FLSD_TaxItems>& items, bool clear, bool updateNsr,
                                                   IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress,
                                                   IQWT_FLSD_TaxItems* errors) {
    TraceScope trace(TraceName("LoadObjects"));
    // Clears what an earlier operation left, so an error found after the call belongs to this
    // load.
    ErrorInfo->Reset();
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "LoadObjects",
                            [&](IProgressView* view) -> std::int32_t {
                                if (!items) NewTaxItems(items);
                                return DoLoadObjects(items, clear, updateNsr, condition, view, errors);
                            });
}

std::int32_t TQWT_FLSD_TaxItemManager::DoLoadObjects(ComPtr<IQWT_FLSD_TaxItems>& items, bool clear, bool updateNsr,
                                                     IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress,
                                                     IQWT_FLSD_TaxItems* errors) {
    if (clear) items->Clear();
    ComPtr<IQWT_FLSD_TaxQueryCondition> own;
    // The default condition is owned by this local, and the plain pointer borrows it until the
    // method returns, so it also serves the totals statement further down.
    if (!condition) {
        NewQueryCondition(0, own);
        condition = own.get();
    }
    ProgressRun run(progress);
    std::string name;
    GetSDXMName(name);
    run.start("正在查询[" + name + "]数据，请稍等", 100, "进度");
    SaveStatement load;
    if (DoGetLoadSQL(load, "", false, condition) != 0) return -1;
    auto db = ClassincDatabase();
    std::int64_t total = 0;
    std::string reason;
    ComPtr<IDBQuery> query = OpenLoadQuery(db.get(), load.sql, load.values, total, reason);
    if (!query) {
        LogError("[" + TraceName("DoLoadObjects") + "]" + reason, load.sql);
        ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
        return -1;
    }
    // An empty selection is a success. The list stays as the clear flag left it, and a paged list
    // is given neither a query nor totals.
    if (query->Eof()) {
        query->Close();
        return 0;
    }
    // Paging is used only when the caller wants no list of refused records, since collecting those
    // means going through every row now. On this path updateNsr is not consulted here.
    auto paged = items.as<IQWT_FLSD_QueryTaxItems>();
    if (paged && !errors) {
        // The records are made a page at a time as the grid reaches them; the footer's totals
        // are the whole selection's.
        paged->SetQuery(query.get(), static_cast<int>(total));
        SaveStatement totals;
        // Built from the same condition as the rows, so the totals cover exactly the selection
        // being paged.
        if (DoGetLoadSQL(totals, "", true, condition) != 0) return -1;
        ComPtr<IDBQuery> sums;
        db->NewQuery(0, sums);
        if (!sums || !OpenQuery(sums.get(), totals.sql, totals.values, reason)) {
            LogError("[" + TraceName("DoLoadObjects") + "]" + reason, totals.sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        ComPtr<IDBRecord> row;
        sums->GetRecord(row);
        // A sum that is missing or does not parse shows as zero.
        const auto money = [&](int i) {
            return Currency::parse(textAt(row.get(), i)).value_or(Currency());
        };
        paged->SetTotals(money(0), money(1));
        sums->Close();
        return 0;
    }
    // The whole selection at once: each result column mapped to its property once.
    ComPtr<IDBRecord> row;
    // The row is fetched once and read again after each Next, so it follows the query's position.
    // It must not be used after the query is closed.
    query->GetRecord(row);
    // -1 means the column is not in the result, so no loop index ever equals it.
    int sdxmAt = -1, nsridAt = -1, jzlxAt = -1;
    std::vector<std::string> props;
    for (int i = 0; row && i < row->GetFieldCount(); ++i) {
        std::string field;
        row->GetFieldName(i, field);
        const std::string upper = upperCase(field);
        std::string prop;
        if (upper == "NSRID") {
            // NSRID and JZLX are set through their own setters, so their property name stays
            // empty. An entry is still pushed for them, which keeps props aligned with the
            // result's columns.
            nsridAt = i;
        } else if (upper == "JZLX") {
            jzlxAt = i;
        } else {
            if (upper == "SDXM") sdxmAt = i;
            ColumnInfos->GetPropNameByFieldName(field, prop);
        }
        props.push_back(prop);
    }
    // Positions count from 0, so 250 rows run from 0 to 249. A total of zero or less gives a
    // maximum of 0.
    run->SetMax(static_cast<std::int32_t>(total > 0 ? total - 1 : 0));
    // Builds the payee id that marks a collective declaration, the dictionary's code followed by a
    // fixed suffix; the loop compares each record's payee with it.
    std::string hzsb;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetTSZJDM(hzsb);
    hzsb += "_HZSB0000000000";
    ComPtr<IQWT_FLSD_TaxItem> record;
    PassHold hold(*this);
    for (int n = 0; !query->Eof(); query->Next(), ++n) {
        run->SetPosition(n);
        // The text is refreshed and messages are handled on rows 0, 100, 200 and so on, to keep
        // the cost per row low.
        if (n % 100 == 0) {
            run->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等", name, n + 1, static_cast<int>(total)));
            run->ProcessMessages();
        }
        // A row without an item code is skipped without an error, and the same happens to every
        // row if the result has no SDXM column.
        if (textAt(row.get(), sdxmAt).empty()) continue;
        // A record that cannot be made costs only its own row, which is logged and passed over.
        // Success without a record, tested next, ends the whole load.
        if (NewTaxItem(record) != 0) {
            LogInfo(ErrorTextOf(ErrorInfo.get()));
            continue;
        }
        if (!record) {
            ErrorInfo->SetError(kItemMgrNoRecord, "未成功创建数据对象！");
            return -1;
        }
        bool refused = false;
        for (int i = 0; i < static_cast<int>(props.size()); ++i) {
            const std::string value = textAt(row.get(), i);
            if (i == nsridAt) {
                if (updateNsr) {
                    // A payee that cannot be resolved keeps the record out of the result and puts
                    // it in the error list if there is one. The remaining columns are still read
                    // into it.
                    if (DoUpdateNsrInfo(value, record.get(), true, -1) != 0) {
                        if (errors) errors->AddTaxItem(record.get());
                        refused = true;
                    }
                } else {
                    record->SetNSRID(value);
                }
            } else if (i == jzlxAt) {
                long long jzlx = 0;
                // An empty or non-numeric JZLX falls back to 2.
                record->SetJZLX(tryParseInt(trim(value), jzlx) ? static_cast<std::int32_t>(jzlx) : 2);
            } else if (!props[static_cast<std::size_t>(i)].empty()) {
                record->SetPropValueByName(props[static_cast<std::size_t>(i)], value);
            }
        }
        std::string nsrid;
        record->GetNSRID(nsrid);
        if (sameText(nsrid, hzsb)) {
            // The collective payee is shown under a fixed name, set both on the record and on its
            // payee object so that the two agree.
            record->SetXM("汇总申报");
            ComPtr<INsrItem> payee;
            record->GetNsrItem(payee);
            if (payee) payee->SetXM("汇总申报");
        }
        if (!refused) items->AddTaxItem(record.get());
    }
    query->Close();
    return 0;
}

// Tells apart three outcomes: -1 for a failed query, 0 with found false when nothing is stored,
// and 0 with found true once the stored record has been copied over the item.
std::int32_t TQWT_FLSD_TaxItemManager::LoadExistData(IQWT_FLSD_TaxItem* item, bool& found) {
    found = false;
    try {
        if (!item) return -1;
        ComPtr<IQWT_FLSD_TaxQueryCondition> condition;
        NewQueryCondition(0, condition);
        std::string nsrid, sdxm;
        item->GetNSRID(nsrid);
        item->GetSDXM(sdxm);
        condition->SetNSRID(nsrid);
        condition->SetSDXM(sdxm);
        condition->SetPreciseQuery(true);
        ComPtr<IQWT_FLSD_TaxItems> loaded;
        NewTaxItems(loaded);
        if (LoadObjects(loaded, true, false, condition.get(), nullptr, nullptr) != 0) {
            std::string xm, zzhm, name;
            item->GetXM(xm);
            item->GetZZHM(zzhm);
            GetSDXMName(name);
            // Replaces the load's own error text with one that names the payee, the document
            // number and the item.
            ErrorInfo->SetError(kItemMgrExistFailed, Format("查询纳税人[%s]证件号码[%s]的[%s]相关信息出错。", xm, zzhm, name));
            return -1;
        }
        for (int i = 0; i < loaded->GetCount(); ++i) {
            auto stored = FLSDRecordAt(loaded.get(), i);
            std::string code;
            if (stored) stored->GetSDXM(code);
            // The statement does not narrow by item when the family has several codes, so the item
            // is compared again here. The first match wins.
            if (stored && sameText(code, sdxm)) {
                item->CopyFrom(stored.get());
                found = true;
                break;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("LoadExistData", e.what());
        return -1;
    }
}

// ---- the in-memory query ----------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::QueryObjects(ComPtr<IQWT_FLSD_TaxItems>& found, IQWT_FLSD_TaxItems* source,
                                                    bool, bool, IQWT_FLSD_TaxQueryCondition* c,
                                                    IProgressView* progress) {
    TraceScope trace(TraceName("QueryObjects"));
    ErrorInfo->Reset();
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress,
        [&](const char*, const char* what) {
            LogError("[" + TraceName("DoQueryObjects") + "]" + what);
            ErrorInfo->SetError(kItemMgrCaught, TraceName("DoQueryObjects") + what);
        },
        "QueryObjects", [&](IProgressView*) -> std::int32_t {
            if (!found) NewTaxItems(found);
            // -1 stands for a bound that is not set, and without a condition both bounds are open.
            // With a lower bound of 100 and an upper of -1, a tax of 250 passes and 99.99 does
            // not; both bounds are inclusive.
            const Currency open = Currency::fromInt(-1);
            const Currency seQ = c ? c->GetSE_Q() : open, seZ = c ? c->GetSE_Z() : open;
            // The tax bounds are this family's own; the rest is the frame's query.
            QueryRecords(found.get(), source, c, [](IQWT_FLSD_TaxItem*) { return false; },
                         [&](IQWT_FLSD_TaxItem* r) {
                             return (seQ == open || r->GetYBTSE() >= seQ) && (seZ == open || r->GetYBTSE() <= seZ);
                         });
            return 0;
        });
}

}  // namespace qwt::classinc
