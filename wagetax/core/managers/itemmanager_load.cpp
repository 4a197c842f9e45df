// Loading of an item manager's records: the WHERE fragment of a condition, the statement, the
// loading loop, the in-memory query and the look-up of a payee's stored record.
//
// Every value of a condition reaches SQL bound to a "?" placeholder; searched texts go through
// LIKE with their own "%" and "_" taken literally.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr std::uint8_t kNoTriFilter = 255;

ComPtr<IZZLXCodeDict> zzlxDict() {
    auto service = GetCodeDictService();
    ComPtr<IZZLXCodeDict> dict;
    if (service) service->GetZZLXCodeDict(dict);
    if (!dict) throw ServiceError("创建编码字典访问接口失败！");
    return dict;
}

std::string dictText(IZZLXCodeDict* dict, void (IZZLXCodeDict::*reader)(std::string&)) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

// A list the dictionary gives as one text, split at ","; blanks dropped.
std::vector<std::string> splitCodes(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& piece : split(text, ",", true))
        if (!trim(piece).empty()) out.push_back(trim(piece));
    return out;
}

// " (?,?,?)" for the values, which are appended to the bound list.
std::string inList(const std::vector<std::string>& values, BoundValues& bound) {
    std::string sql = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += i ? ",?" : "?";
        bound.emplace_back(values[i]);
    }
    // An empty list must match nothing rather than fail the statement.
    if (values.empty()) sql += "NULL";
    return sql + ")";
}

// The text of a condition field through one of its getters.
std::string textOf(IQWT_YKYJ_TaxQueryCondition* c, void (IQueryCondition::*getter)(std::string&)) {
    std::string out;
    (c->*getter)(out);
    return out;
}

// The in-memory text match of the query: an empty wanted value matches, a precise one must equal
// the value ignoring case, any other must occur in it (ignoring case).
bool textMatches(const std::string& wanted, const std::string& have, bool precise) {
    if (wanted.empty()) return true;
    if (precise) return sameText(wanted, have);
    return upperCase(have).find(upperCase(wanted)) != std::string::npos;
}

// The count of the rows a load statement gives.
std::string countStatement(const std::string& sql) {
    static const std::string head = "SELECT t.* FROM ";
    static const std::string tail = " order by t.rowid asc";
    if (sql.compare(0, head.size(), head) == 0 && sql.size() >= head.size() + tail.size() &&
        sql.compare(sql.size() - tail.size(), tail.size(), tail) == 0)
        return "SELECT count(*) FROM " + sql.substr(head.size(), sql.size() - head.size() - tail.size());
    return "SELECT count(*) FROM (" + sql + ")";
}

int ageInYears(TDateTime birth, TDateTime at) {
    const DateParts b = decodeDateTime(birth);
    const DateParts n = decodeDateTime(at);
    int age = n.year - b.year;
    if (n.month < b.month || (n.month == b.month && n.day < b.day)) --age;
    return age;
}

}  // namespace

// ---- statements ---------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::DoGetFilterSQL(std::string& where, BoundValues& values, const std::string&,
                                                      IQWT_YKYJ_TaxQueryCondition* c, bool& joinPayees) {
    joinPayees = false;
    if (!c) return 0;
    const bool precise = c->GetPreciseQuery();
    auto add = [&](const std::string& sql, std::initializer_list<BoundValue> bound, bool join) {
        where += sql;
        values.insert(values.end(), bound.begin(), bound.end());
        if (join) joinPayees = true;
    };
    // "n.F=?" or "n.F LIKE ? ESCAPE '\'" with the value to bind.
    auto match = [&](const char* column, const std::string& value) -> std::pair<std::string, BoundValue> {
        if (precise) return {std::string(column) + "=?", value};
        return {std::string(column) + " LIKE ? ESCAPE '\\'", LikeContainsPattern(value)};
    };

    const std::string gh = textOf(c, &IQueryCondition::GetGH);
    const std::string xm = textOf(c, &IQueryCondition::GetXM);
    const std::string zzlx = textOf(c, &IQueryCondition::GetZZLX);
    const std::string zzhm = textOf(c, &IQueryCondition::GetZZHM);
    const std::string gj = textOf(c, &IQueryCondition::GetGJ);
    ComPtr<IZZLXCodeDict> dict;
    if (!xm.empty() || !zzlx.empty() || !zzhm.empty() || c->GetTriFilter4() != kNoTriFilter) dict = zzlxDict();

    if (!gh.empty()) {
        auto [sql, v] = match("n.GH", gh);
        add(" AND " + sql, {v}, true);
    }
    if (!xm.empty()) {
        const std::string agentName = dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZMC);
        const std::string noDocName = dictText(dict.get(), &IZZLXCodeDict::GetNCXYSMC);
        auto [sql, v] = match("n.XM", xm);
        if (agentName.find(xm) != std::string::npos)
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)}, true);
        else if (noDocName.find(xm) != std::string::npos)
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey)}, true);
        else
            add(" AND " + sql, {v}, true);
    }
    if (!zzlx.empty()) {
        if (sameText(zzlx, dictText(dict.get(), &IZZLXCodeDict::GetTSZJDM)))
            add(" AND ((n.ZZLX=?) OR (t.NSRID=?) OR (t.NSRID=?))",
                {zzlx, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey),
                 dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)},
                true);
        else
            add(" AND n.ZZLX=?", {zzlx}, true);
    }
    if (!zzhm.empty()) {
        auto [sql, v] = match("n.ZZHM", zzhm);
        if (sameText(zzhm, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSZJHM)))
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey)}, true);
        else if (sameText(zzhm, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZZJHM)))
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)},
                true);
        else
            add(" AND " + sql, {v}, true);
    }
    if (c->GetTriFilter1() != kNoTriFilter) {
        if (c->GetTriFilter1() == 1)
            add(" AND (n.SFCJ=1 OR n.SFGL=1 OR n.SFLS=1) ", {}, true);
        else
            add(" AND n.SFCJ=0 AND n.SFGL=0 AND n.SFLS=0 ", {}, true);
    }
    if (c->GetTriFilter4() != kNoTriFilter) {
        std::string text;
        BoundValues codes;
        if (c->GetTriFilter4() == 1) {
            dict->GetFSFZZZLXDMText(",", "", text);
            const std::string list = inList(splitCodes(text), codes);
            where += " AND n.ZZLX in " + list + " ";
        } else {
            dict->GetJMSFZDMText(",", "", text);
            const std::string list = inList(splitCodes(text), codes);
            where += " AND ((n.ZZLX in " + list + ") or (t.NSRID like ? ESCAPE '\\'))";
            std::string prefix = LikeContainsPattern(dictText(dict.get(), &IZZLXCodeDict::GetTSZJDM) + "_");
            codes.emplace_back(prefix.substr(1));  // "<code>\_%": starts with the code and "_"
        }
        values.insert(values.end(), codes.begin(), codes.end());
        joinPayees = true;
    }
    if (!gj.empty()) add(" AND n.GJ=?", {gj}, true);

    std::string text;
    c->GetNSRID(text);
    if (!text.empty()) add(" AND t.NSRID=?", {text}, false);
    c->GetSDYF_Q(text);
    if (!text.empty()) add(" AND t.SDYF>=? ", {text}, false);
    c->GetSDYF_Z(text);
    if (!text.empty()) add(" AND t.SDYF<=? ", {text}, false);
    if (c->GetQSRQ() != MinDateTime) add(" AND t.QSRQ>=? ", {dateToStr(c->GetQSRQ())}, false);
    if (c->GetZZRQ() != MinDateTime) add(" AND t.ZZRQ<=? ", {dateToStr(c->GetZZRQ())}, false);
    c->GetSDXM(text);
    if (!text.empty()) {
        add(" AND SDXM = ?", {text}, false);
    } else {
        std::string own;
        GetSDXMCondition(own, values);
        where += " " + own;
    }
    c->GetWYID(text);
    if (!NoWYID && !text.empty()) add(" AND t.WYID = ?", {text}, false);
    return 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoGetLoadSQL(std::string& sql, BoundValues& values, const std::string& options,
                                                    IQWT_YKYJ_TaxQueryCondition* condition) {
    sql.clear();
    std::string table;
    GetTableName(table);
    std::string where;
    BoundValues filterValues;
    bool join = false;
    if (DoGetFilterSQL(where, filterValues, options, condition, join) == -1) return -1;
    values.clear();
    values.emplace_back(std::int64_t{RequiredAgentId()});
    values.insert(values.end(), filterValues.begin(), filterValues.end());
    if (join)
        sql = Format("SELECT %s FROM %s t LEFT JOIN QWT_NSRJCXXZB n ON t.KJYWRID=n.KJYWRID and t.NSRID=n.NSRID "
                     "WHERE t.KJYWRID=? %s",
                     "t.*", table, where);
    else
        sql = Format("SELECT %s FROM %s t  WHERE t.KJYWRID=? %s", "t.*", table, where);
    sql += " order by t.rowid asc";
    LogInfo(Format("查询SQL:%s", sql));
    return 0;
}

// ---- loading ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                   IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                   IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    TraceScope trace(TraceName("LoadObjects"));
    try {
        ErrorInfo->Reset();
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        if (!items) NewTaxItems(items);
        return DoLoadObjects(items, clear, rejected, view.get(), condition, checkPayees) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("LoadObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoLoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                     IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                     IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    TraceScope trace(TraceName("DoLoadObjects"));
    ProgressRun run(progress);
    try {
        if (clear) items->Clear();
        ComPtr<IQWT_YKYJ_TaxQueryCondition> standing(condition);
        if (!standing) NewQueryCondition(standing);
        std::string caption;
        GetSDXMMC(caption);
        run.start("正在查询[" + caption + "]数据，请稍等", 100, "进度");

        std::string sql;
        BoundValues values;
        if (DoGetLoadSQL(sql, values, "", standing.get()) != 0) return -1;

        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        // The row count first, for the progress view's maximum: without the order and the columns,
        // so that the month's index answers it.
        std::int64_t total = 0;
        if (query && OpenQuery(query.get(), countStatement(sql), values, reason)) {
            ComPtr<IDBRecord> countRow;
            query->GetRecord(countRow);
            ComPtr<IDBValue> v;
            if (countRow && !query->Eof() && countRow->GetValueByIndex(0, v) && v) total = v->AsInt64();
            query->Close();
        }
        if (!query || !OpenQuery(query.get(), sql, values, reason)) {
            LogError("[" + TraceName("DoLoadObjects") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        if (query->Eof()) {
            query->Close();
            return 0;
        }

        NewItemDefaults defaults(*this);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const int fields = row ? row->GetFieldCount() : 0;
        std::vector<std::string> names(static_cast<std::size_t>(fields));
        int sdxmAt = -1, nsridAt = -1;
        for (int f = 0; f < fields; ++f) {
            row->GetFieldName(f, names[static_cast<std::size_t>(f)]);
            if (sameText(names[static_cast<std::size_t>(f)], "SDXM")) sdxmAt = f;
            if (sameText(names[static_cast<std::size_t>(f)], "NSRID")) nsridAt = f;
        }
        // The register's loaded payees, searched by their hash of ids (an id it lacks is no error).
        ComPtr<INsrItems> payees;
        ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
        if (register_ && register_->IsInitialized()) register_->GetNsrItems(payees);
        progress->SetMax(static_cast<std::int32_t>(total) - 1);
        std::int32_t i = 0;
        for (; !query->Eof(); query->Next(), ++i) {
            progress->SetPosition(i);
            progress->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等", caption, i + 1, total));
            progress->ProcessMessages();

            std::string sdxm;
            ComPtr<IDBValue> value;
            if (sdxmAt >= 0 && row->GetValueByIndex(sdxmAt, value) && value) value->AsText(sdxm);
            if (sdxm.empty()) {
                LogError("[" + TraceName("DoLoadObjects") + "]所得项目为空的数据已跳过。");
                continue;
            }
            ComPtr<IQWT_YKYJ_TaxItem> record;
            if (MakeTaxItem(record, sdxm) != 0) {
                std::string text;
                ErrorInfo->GetErrorMsg(text);
                LogError("[" + TraceName("DoLoadObjects") + "]" + text);
                continue;
            }
            if (!record) {
                ErrorInfo->SetError(kItemMgrNoRecord, "未成功创建数据对象！");
                return -1;
            }
            bool refused = false;
            for (int f = 0; f < fields; ++f) {
                const std::string& name = names[static_cast<std::size_t>(f)];
                if (!row->GetValueByIndex(f, value) || !value) continue;
                if (f != nsridAt) {
                    DoReadField(name, value.get(), record.get());
                    continue;
                }
                std::string nsrid;
                value->AsText(nsrid);
                if (checkPayees) {
                    if (DoUpdateNsrInfo(nsrid, record.get(), -1, 0, true) != 0) {
                        refused = true;
                        if (rejected) rejected->AddTaxItem(record.get());
                    }
                } else {
                    record->SetNSRID(nsrid);
                    ComPtr<INsrItem> payee;
                    const int at = payees ? payees->IndexOfNSRID(nsrid) : -1;
                    if (at >= 0) payees->GetNsrItem(at, payee);
                    record->SetNsrItem(payee.get());
                }
            }
            if (!refused) items->AddTaxItem(record.get());
        }
        query->Close();
        run.finish();
        progress->ProcessMessages();
        return 0;
    } catch (const std::exception& e) {
        Fail("DoLoadObjects", e.what());
        return -1;
    }
}

// ---- the in-memory query ---------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>& result, IQWT_YKYJ_TaxItems* source,
                                                    IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                                                    bool, bool) {
    TraceScope trace(TraceName("QueryObjects"));
    try {
        ErrorInfo->Reset();
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        if (!result) NewTaxItems(result);
        return DoQueryObjects(result.get(), source, view.get(), condition);
    } catch (const std::exception& e) {
        Fail("QueryObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoQueryObjects(IQWT_YKYJ_TaxItems* result, IQWT_YKYJ_TaxItems* source,
                                                      IProgressView*, IQWT_YKYJ_TaxQueryCondition* c) {
    try {
        if (!source || !c) return 0;
        const bool precise = c->GetPreciseQuery();
        const std::string gh = textOf(c, &IQueryCondition::GetGH);
        const std::string xm = textOf(c, &IQueryCondition::GetXM);
        const std::string zzhm = textOf(c, &IQueryCondition::GetZZHM);
        const std::string zzlx = textOf(c, &IQueryCondition::GetZZLX);
        const std::string gj = textOf(c, &IQueryCondition::GetGJ);
        std::string sdxm, sdyfQ, sdyfZ, nsrid;
        c->GetSDXM(sdxm);
        c->GetSDYF_Q(sdyfQ);
        c->GetSDYF_Z(sdyfZ);
        c->GetNSRID(nsrid);
        const Currency none = Currency::fromInt(-1);
        const bool payeeTests = c->GetNSRZT() != -1 || c->GetTriFilter1() != kNoTriFilter || c->GetSFGY() != -1 ||
                                c->GetTriFilter4() != kNoTriFilter || c->GetXB() != -1 || c->GetAGE_Q() > 0 ||
                                c->GetAGE_Z() < 300;
        const TDateTime now = today();

        const int count = source->GetCount();
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> r;
            source->GetTaxItem(i, r);
            if (!r) continue;
            std::string v;
            r->GetGH(v);
            if (!textMatches(gh, v, precise)) continue;
            r->GetXM(v);
            if (!textMatches(xm, v, precise)) continue;
            r->GetZZHM(v);
            if (!textMatches(zzhm, v, precise)) continue;
            r->GetZZLX(v);
            if (!zzlx.empty() && zzlx != v) continue;
            r->GetGJ(v);
            if (!gj.empty() && gj != v) continue;
            if (payeeTests) {
                // A record without a payee cannot pass a payee test: it is left out, the query goes on.
                ComPtr<INsrItem> payee;
                r->GetNsrItem(payee);
                if (!payee) continue;
                if (c->GetNSRZT() != -1 && c->GetNSRZT() != payee->GetNSRZT()) continue;
                if (c->GetTriFilter1() != kNoTriFilter) {
                    const bool any = payee->GetSFCJ() == 1 || payee->GetSFGL() == 1 || payee->GetSFLS() == 1;
                    if (any != (c->GetTriFilter1() == 1)) continue;
                }
                if (c->GetSFGY() != -1 && c->GetSFGY() != payee->GetRZSGLX()) continue;
                if (c->GetTriFilter4() != kNoTriFilter && payee->IsJWRY() != (c->GetTriFilter4() == 1)) continue;
                if (c->GetXB() != -1) {
                    payee->GetXB(v);
                    if (v != std::to_string(c->GetXB())) continue;
                }
                const int age = ageInYears(payee->GetCSNY(), now);
                if (age < c->GetAGE_Q() || age > c->GetAGE_Z()) continue;
            }
            r->GetSDXM(v);
            if (!sdxm.empty() && sdxm != v) continue;
            if (c->GetQSRQ() != MinDateTime && c->GetQSRQ() != r->GetQSRQ()) continue;
            if (c->GetZZRQ() != MinDateTime && c->GetZZRQ() != r->GetZZRQ()) continue;
            r->GetSDYF(v);
            if (!sdyfQ.empty() && sdyfQ > v) continue;
            if (!sdyfZ.empty() && sdyfZ < v) continue;
            r->GetNSRID(v);
            if (!nsrid.empty() && nsrid != v) continue;
            if (c->GetSRE_Q() != none && c->GetSRE_Q() > r->GetSRE()) continue;
            if (c->GetSRE_Z() != none && c->GetSRE_Z() < r->GetSRE()) continue;
            result->AddTaxItem(r.get());
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoQueryObjects", e.what());
        return -1;
    }
}

// ---- one payee's stored record --------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) {
    TraceScope trace(TraceName("LoadExistData"));
    found = false;
    try {
        if (!item) return -1;
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        NewQueryCondition(condition);
        std::string text;
        item->GetNSRID(text);
        condition->SetNSRID(text);
        item->GetSDXM(text);
        condition->SetSDXM(text);
        condition->SetPreciseQuery(true);
        item->GetWYID(text);
        condition->SetWYID(text);
        ComPtr<IQWT_YKYJ_TaxItems> stored;
        NewTaxItems(stored);
        if (LoadObjects(stored, true, nullptr, nullptr, condition.get(), false) != 0) {
            std::string xm, zzhm, caption;
            item->GetXM(xm);
            item->GetZZHM(zzhm);
            GetSDXMMC(caption);
            ErrorInfo->SetError(kItemMgrExistFailed,
                                Format("查询纳税人[%s]证件号码[%s]的[%s]相关信息出错。", xm, zzhm, caption));
            return -1;
        }
        if (stored->GetCount() > 0) {
            ComPtr<IQWT_YKYJ_TaxItem> first;
            stored->GetTaxItem(0, first);
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            first->SetNsrItem(payee.get());
            item->CopyFrom(first.get());
            found = true;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("LoadExistData", e.what());
        return -1;
    }
}

Currency TQWT_YKYJ_TaxItemManager::FirstAmount(const char* operation, const std::string& sql,
                                                     const BoundValues& values) {
    try {
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            LogError("[" + TraceName(operation) + "]" + reason, sql);
            return {};
        }
        Currency total;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> value;
        if (row && !query->Eof() && row->GetValueByIndex(0, value) && value) total = StoredAmount(value.get());
        query->Close();
        return total;
    } catch (const std::exception& e) {
        LogError("[" + TraceName(operation) + "]" + e.what());
        return {};
    }
}

}  // namespace qwt::wagetax
