// The restricted-share item manager: set-up, new records, payees, loading, totals, verify, delete.
#include "sharexfer/manager/xsgmgr.h"

#include <exception>
#include <set>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/collectivepayee.h"
#include "kernel/info/hostfuncs.h"
#include "kernel/info/itemrules.h"
#include "kernel/info/progress.h"
#include "kernel/info/transaction.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/access.h"
#include "sharexfer/declare/declaremanager.h"
#include "sharexfer/manager/exportmgr.h"
#include "sharexfer/records/xsgitem.h"
#include "sharexfer/records/xsgitems.h"
#include "sharexfer/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kMgrTag = "TQWT_FLSD_XSGMgr.";

ComPtr<IZZLXCodeDict> zzlxDict() { return GetCodeDict(&ICodeDictService::GetZZLXCodeDict); }

// Takes the dictionary getter as a member pointer, so a caller can use the text directly in an
// expression.
std::string dictText(void (IZZLXCodeDict::*reader)(std::string&)) {
    std::string out;
    (zzlxDict().get()->*reader)(out);
    return out;
}

// Reads one field as text. A failed read, a missing value and a database NULL all give empty text
// with isNull true, so a caller can tell NULL from a stored empty string.
std::string fieldText(IDBRecord* row, int index, bool& isNull) {
    ComPtr<IDBValue> value;
    isNull = true;
    if (!row->GetValueByIndex(index, value) || !value || value->IsNull()) return {};
    isNull = false;
    std::string text;
    value->AsText(text);
    return text;
}

}  // namespace

TQWT_FLSD_XSGMgr::TQWT_FLSD_XSGMgr() {
    NewColumnInfos(columns_);
    error_ = CreateErrorInfo();
    try {
        sdxm_ = ItemCode(&ISDXMCodeDict::Get0904DM);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGMgr.Create]") + e.what());
        sdxm_ = "0904";
    }
}

// Shared end of the catch blocks: logs the text, stores it under kItemMgrCaught and returns -1, so
// a handler can return its result directly.
std::int32_t TQWT_FLSD_XSGMgr::caught(const char* operation, const std::exception& e) {
    const std::string text = std::string("[") + kMgrTag + operation + "]" + e.what();
    LogError(text);
    error_->SetError(kItemMgrCaught, text);
    return -1;
}

// Clears the payee count and the three sums. recordCount_ is not touched; doLoad sets it when a
// load ends.
void TQWT_FLSD_XSGMgr::zeroTotals() {
    sbzrs_ = 0;
    srzehz_ = ykjsehz_ = ynsehz_ = Currency();
}

void TQWT_FLSD_XSGMgr::Getsdyf(std::string& out) { out = XSGCurrentSDYF(); }
void TQWT_FLSD_XSGMgr::Getkjyf(std::string& out) { out = XSGCurrentKJYF(); }
void TQWT_FLSD_XSGMgr::GetTempletMC(std::string& out) { out = kXSGCaption; }
void TQWT_FLSD_XSGMgr::GetDBTable(std::string& out) { out = kXSGTable; }

// Rebuilds the column set and clears the totals, so a caller that still needs the totals must
// query them again, as DeleteObjects does.
std::int32_t TQWT_FLSD_XSGMgr::Init() {
    TraceScope trace(std::string(kMgrTag) + "Init");
    try {
        error_->Reset();
        // Cleared before the work begins, so that a failure in the column file or the schema
        // leaves the manager marked as not ready.
        initialized_ = false;
        if (!columns_) throw std::runtime_error("创建列信息接口失败！");
        columns_->Clear();
        if (!LoadColumnFile(columns_.get(), ColumnFileFolder() + kXSGColumnFile + ".dat", kXSGCaption, error_.get()))
            return -1;
        // The MSXMHJ column stays in the set but is neither shown, imported nor exported; a column
        // file without it is accepted.
        ComPtr<IColumnInfo> msxmhj;
        columns_->GetColumn(columns_->IndexOfPropName("MSXMHJ"), msxmhj);
        if (msxmhj) {
            msxmhj->SetVisible(false);
            msxmhj->SetIsImport(false);
            msxmhj->SetIsExport(false);
        }
        pageSize_ = ConfiguredPageSize();
        EnsureShareXferSchema(GetGlobalDBMechanism().get());
        zeroTotals();
        initialized_ = true;
        GetXSGDeclareManager()->Init();
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e);
    }
}

void TQWT_FLSD_XSGMgr::NewTaxItems(ComPtr<IQWT_FLSD_XSGItems>& out) { out = makeCom<TQWT_FLSD_XSGItems>(); }

// The default condition covers the current income month with "contains" matching. doLoad uses it
// when the caller passes no condition.
void TQWT_FLSD_XSGMgr::NewQueryCondition(ComPtr<IQWT_FLSD_XSGZRQueryCondition>& out) {
    auto c = makeCom<TQWT_FLSD_XSGZRQueryCondition>();
    c->SetSDYF(XSGCurrentSDYF());
    c->SetPreciseQuery(false);
    out = c;
}

// Builds a record with its defaults: agent, item code, months, period and tax rate. doLoad also
// starts each row from such a record, so a column that is NULL in the database keeps the default
// set here. On failure out stays null and the result is -1.
std::int32_t TQWT_FLSD_XSGMgr::NewTaxItem(ComPtr<IQWT_FLSD_XSGItem>& out) {
    out = nullptr;
    try {
        error_->Reset();
        auto record = makeCom<TQWT_FLSD_XSGItem>();
        record->SetPropValueByName("KJYWRID", std::to_string(RequiredAgentId()));
        record->SetPropValueByName("SDXM", sdxm_);
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        record->SetPropValueByName("SDYF", sdyf);
        record->SetPropValueByName("KJYF", kjyf);
        // Gives the record the same payee loader that this manager calls for collective payees.
        record->SetOnLoadNsr(&LoadXSGPayee);
        // The period runs over the income month itself, from the first date MonthPeriod gives to
        // the last.
        TDateTime first, last;
        MonthPeriod(sdyf, first, last);
        record->SetPropValueByName("QSRQ", dateToStr(first));
        record->SetPropValueByName("ZZRQ", dateToStr(last));
        const Currency rate =
            GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(sdxm_, sdyf);  // a fraction
        // The record holds the rate as a percentage: a fraction of 0.2 becomes 20.
        record->SetPropValueByName("SL", rate.mulInt(100).toString(4));
        std::string content;
        SetParam(content, "STATE", "1");
        SetParam(content, "EDITSTATE", "0");
        record->SetExcelContent(content);
        out = record;
        return 0;
    } catch (const std::exception& e) {
        return caught("DoNewTaxItem", e);
    }
}

// ---- payees ---------------------------------------------------------------------------------

bool TQWT_FLSD_XSGMgr::filterNsr(INsrItem* payee, std::string& fieldName) {
    std::string sdyf, kjyf;
    SystemMonths(sdyf, kjyf);
    // The payee's state counts only when sdyf is not earlier than kjyf. For an earlier income
    // month a payee with a state other than 0 still passes. The months are compared as text.
    if (sdyf >= kjyf && payee->GetNSRZT() != 0) {
        fieldName = "NSRZT";
        error_->SetError(kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
        return false;
    }
    return true;
}

// Finds the payee by NSRID or by document and attaches it to the record. Loading and totals call
// it with keyIsNsrId true. It clears the manager's error first, so after a loop of calls error_
// reflects just the last one.
std::int32_t TQWT_FLSD_XSGMgr::UpdateNsrInfo(const std::string& key, IQWT_FLSD_XSGItem* record, bool keyIsNsrId) {
    try {
        error_->Reset();
        ComPtr<IErrorInfo> recordError;
        record->GetErrorInfo(recordError);
        // Puts the same reason into the manager's and the record's error information, so a record
        // placed in a refused list carries its own explanation.
        auto refuse = [&](std::int32_t code, const std::string& text) {
            error_->SetError(code, text);
            if (recordError) recordError->Assign(error_.get());
            return -1;
        };
        // The collective payees stand for parties outside the staff register.
        if (IsCollectivePayeeId(key, true)) {
            // A collective payee is loaded without the register and returns before filterNsr, so
            // its state is not checked. If it cannot be loaded, the search goes on in the
            // register.
            ComPtr<INsrItem> payee;
            LoadXSGPayee(key, payee);
            if (payee) {
                record->SetNsrItem(payee.get());
                return 0;
            }
        }
        auto register_ = TryGetTaxNsrManager();
        ComPtr<INsrItems> payees;
        if (register_) register_->GetNsrItems(payees);
        ComPtr<INsrItem> payee;
        std::string number = key;
        if (keyIsNsrId) {
            if (payees) payees->GetNsrItemByNSRID(key, payee);
        } else {
            // The key is cut at the first underscore: "1_AB_2" gives type "1" and number "AB_2". A
            // key with no underscore leaves both parts empty and is refused, as is one that begins
            // or ends with its only underscore.
            const auto cut = key.find('_');
            const std::string type = cut == std::string::npos ? std::string() : key.substr(0, cut);
            number = cut == std::string::npos ? std::string() : key.substr(cut + 1);
            if (type.empty() || number.empty()) return refuse(2002046, "证件类型[或证件号码]不符合校验规则，请检查。");
            if (payees) {
                const int at = payees->IndexOfDocument(type, number);
                if (at >= 0) payees->GetNsrItem(at, payee);
            }
        }
        // An unavailable register, an unknown NSRID and an unknown document all end here, because
        // each leaves payee null.
        if (!payee) return refuse(kItemMgrPayeeUnknown, Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number));
        // Attached before the state check, so a record refused by filterNsr still shows whose it
        // is.
        record->SetNsrItem(payee.get());
        std::string field;
        if (!filterNsr(payee.get(), field)) {
            if (recordError) recordError->Assign(error_.get());
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("UpdateNsrInfo", e);
    }
}

// ---- loading --------------------------------------------------------------------------------

void TQWT_FLSD_XSGMgr::ConditionClauses(IQWT_FLSD_XSGZRQueryCondition* c, std::string& clauses, BoundValues& values,
                                        bool& joinStaff) {
    // Appends one clause for each filled field of the condition and its values in the order of the
    // question marks. Empty fields add nothing. The aliases n (staff) and t (transfers) must match
    // those in doLoad's statement.
    const bool precise = c->GetPreciseQuery();
    // Every value of the condition is bound: "=" for a precise query, else "contains".
    auto match = [&](const std::string& column, const std::string& value) {
        if (precise) {
            clauses += " AND " + column + "=?";
            values.emplace_back(value);
        } else {
            clauses += " AND " + column + " LIKE ? ESCAPE '\\'";
            values.emplace_back(LikeContainsPattern(value));
        }
    };
    // Collective payees may have no row in the staff table, so a test on a staff column alone
    // would miss them. The added test on t.NSRID finds them by their fixed id. The searched value
    // is bound first, the id second.
    auto matchOrVirtual = [&](const std::string& column, const std::string& value, const std::string& nsrid) {
        if (precise) {
            clauses += " AND ((" + column + "=?) OR (t.NSRID=?))";
            values.emplace_back(value);
        } else {
            clauses += " AND ((" + column + " LIKE ? ESCAPE '\\') OR (t.NSRID=?))";
            values.emplace_back(LikeContainsPattern(value));
        }
        values.emplace_back(nsrid);
    };
    std::string gh, xm, zzlx, zzhm, gj, zqzh, sdyf;
    c->GetGH(gh);
    c->GetXM(xm);
    c->GetZZLX(zzlx);
    c->GetZZHM(zzhm);
    c->GetGJ(gj);
    c->GetZQZH(zqzh);
    c->GetSDYF(sdyf);
    const std::string groupId = dictText(&IZZLXCodeDict::GetSSGSGDZKey);
    const std::string coopId = dictText(&IZZLXCodeDict::GetNCXYSKey);
    if (!gh.empty()) {
        match("n.GH", gh);
        joinStaff = true;
    }
    if (!xm.empty()) {
        // The typed name is looked for inside the collective payee's name, so a part of that name
        // is enough. Any other name is matched against the staff column alone.
        if (dictText(&IZZLXCodeDict::GetSSGSGDZMC).find(xm) != std::string::npos)
            matchOrVirtual("n.XM", xm, groupId);
        else if (dictText(&IZZLXCodeDict::GetNCXYSMC).find(xm) != std::string::npos)
            matchOrVirtual("n.XM", xm, coopId);
        else
            match("n.XM", xm);
        joinStaff = true;
    }
    if (!zzlx.empty()) {
        std::string special;
        zzlxDict()->GetTSZJDM(special);
        // The special document type covers both collective payees, so both ids are accepted beside
        // staff rows of that type. The three values follow the order of the three placeholders.
        if (sameText(zzlx, special)) {
            clauses += " AND ((n.ZZLX=?) OR (t.NSRID=?) OR (t.NSRID=?))";
            values.emplace_back(zzlx);
            values.emplace_back(coopId);
            values.emplace_back(groupId);
        } else {
            clauses += " AND n.ZZLX=?";
            values.emplace_back(zzlx);
        }
        joinStaff = true;
    }
    if (!zzhm.empty()) {
        // Unlike the name, a document number must equal the collective payee's whole number before
        // its id is added to the clause.
        if (sameText(zzhm, dictText(&IZZLXCodeDict::GetNCXYSZJHM)))
            matchOrVirtual("n.ZZHM", zzhm, coopId);
        else if (sameText(zzhm, dictText(&IZZLXCodeDict::GetSSGSGDZZJHM)))
            matchOrVirtual("n.ZZHM", zzhm, groupId);
        else
            match("n.ZZHM", zzhm);
        joinStaff = true;
    }
    if (!gj.empty()) {
        clauses += " AND n.GJ=?";
        values.emplace_back(gj);
        joinStaff = true;
    }
    if (!zqzh.empty()) match("t.ZQZH", zqzh);
    // With no month given, the records of all months match.
    if (!sdyf.empty()) {
        clauses += " AND t.SDYF=?";
        values.emplace_back(sdyf);
    }
}

// Runs doLoad with the caller's own choices for payee checks and clearing, and creates the list if
// none is passed.
std::int32_t TQWT_FLSD_XSGMgr::LoadObjects(IQWT_FLSD_XSGZRQueryCondition* condition,
                                           ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGItems* refused,
                                           IProgressView* progress, const std::string& options, bool checkNsr,
                                           bool clear) {
    TraceScope trace(std::string(kMgrTag) + "LoadObjects");
    return RunItemOperation(
        initialized_, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "LoadObjects", [&](IProgressView* view) {
            error_->Reset();
            if (!items) NewTaxItems(items);
            return doLoad(items, condition, options, view, refused, checkNsr, clear);
        });
}

// Loads for display: the list and the totals are cleared first, and the paging set by SetQueryPage
// applies because no options are passed.
std::int32_t TQWT_FLSD_XSGMgr::QueryObjects(IQWT_FLSD_XSGZRQueryCondition* condition,
                                            ComPtr<IQWT_FLSD_XSGItems>& items, IProgressView* progress,
                                            IQWT_FLSD_XSGItems* refused) {
    TraceScope trace(std::string(kMgrTag) + "QueryObjects");
    return RunItemOperation(
        initialized_, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "QueryObjects", [&](IProgressView* view) {
            if (!items) NewTaxItems(items);
            auto declare = GetXSGDeclareManager();
            ComPtr<IQWT_DeclareInfo> info;
            declare->GetDeclareInfo(info);
            // A declared month is shown as it was declared, without checking its payees again.
            const bool declared = declare->IsDeclared();
            return doLoad(items, condition, "", view, refused, !declared, true);
        });
}

// Runs the query and turns its rows into records. Payees are checked before paging, so refused
// rows do not take up places on a page. recordCount_ covers the accepted records of all pages,
// while the totals grow only by the records added to items.
std::int32_t TQWT_FLSD_XSGMgr::doLoad(ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGZRQueryCondition* condition,
                                      const std::string& options, IProgressView* progress,
                                      IQWT_FLSD_XSGItems* refused, bool checkNsr, bool clear) {
    // Without clear, new records and their amounts are added to what the list and the totals
    // already hold.
    if (clear) {
        items->Clear();
        zeroTotals();
    }
    ComPtr<IQWT_FLSD_XSGZRQueryCondition> cond(condition);
    if (!cond) NewQueryCondition(cond);
    ProgressRun run(progress);
    run.start(std::string("正在查询[") + kXSGCaption + "]数据，请稍等", 100, "进度");

    std::string clauses;
    // Values are bound by position: the agent for the first placeholder, then those of the
    // clauses, then the item code. A new clause must keep its value in the same place.
    BoundValues values{std::int64_t{RequiredAgentId()}};
    bool joinStaff = true;
    ConditionClauses(cond.get(), clauses, values, joinStaff);
    // The left join keeps transfers whose payee has no staff row; an inner join would drop them
    // before the clauses could match them by t.NSRID.
    std::string sql = std::string("SELECT t.* FROM ") + kXSGTable +
                      " t LEFT JOIN QWT_NSRJCXXZB n ON t.KJYWRID=n.KJYWRID and t.NSRID=n.NSRID WHERE t.KJYWRID=?" +
                      clauses;
    if (!sdxm_.empty()) {
        sql += " and t.SDXM = ?";
        values.emplace_back(sdxm_);
    }
    // A fixed order keeps the pages consistent, since each page is cut out by counting rows from
    // the start of the result.
    sql += " order by t.rowid asc";
    LogInfo("查询SQL:" + sql);  // the statement only: its values stay out of the log

    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, values, reason)) {
        LogError(std::string("[") + kMgrTag + "DoLoadObjects]" + reason);
        error_->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
        return -1;
    }
    // The columns the rows fill, by their upper-cased names.
    ComPtr<IDBRecord> row;
    // The record is fetched once and read again after each Next, so the column indexes found here
    // hold for the whole loop.
    query->GetRecord(row);
    const int fields = row ? row->GetFieldCount() : 0;
    int sdxmField = -1, nsridField = -1;
    std::vector<std::string> props(static_cast<std::size_t>(fields));
    for (int f = 0; f < fields; ++f) {
        std::string name;
        row->GetFieldName(f, name);
        name = upperCase(name);
        // SDXM and NSRID are left out of props: the first is already set by NewTaxItem, the second
        // needs the payee handling below. Columns unknown to the column set keep an empty name and
        // are skipped.
        if (name == "SDXM") sdxmField = f;
        else if (name == "NSRID") nsridField = f;
        else {
            const int at = columns_->IndexOfFieldName(name);
            if (at >= 0) {
                ComPtr<IColumnInfo> column;
                columns_->GetColumn(at, column);
                column->GetPropName(props[static_cast<std::size_t>(f)]);
            }
        }
    }
    std::int32_t first = 1, limit = 0;
    // With "all" neither page check can drop a record: first is 0 and the limit is the largest
    // 32-bit value.
    if (ParamOf(options, "option") == "all") {
        first = 0;
        limit = INT32_MAX;
    } else {
        // A page below 1 counts as page 1, and a limit of 0 or less means the configured page
        // size. With a pageSize_ of 1000, page 3 starts at record 1000 x 2 + 1 = 2001.
        const std::int32_t page = queryPage_ < 1 ? 1 : queryPage_;
        limit = queryLimit_ > 0 ? queryLimit_ : pageSize_;
        first = pageSize_ * (page - 1) + 1;
    }
    std::int32_t counted = 0, taken = 0, rowNo = 0;
    std::set<std::string> payeesSeen;
    for (; !query->Eof(); query->Next()) {
        ++rowNo;
        run->SetPosition(rowNo);
        // Lets the progress view handle its messages at rows 1, 101, 201 and so on rather than at
        // every row.
        if (rowNo % 100 == 1) run->ProcessMessages();
        bool isNull = false;
        // A row without an item code is passed over and not counted.
        if (sdxmField < 0 || fieldText(row.get(), sdxmField, isNull).empty()) continue;
        ComPtr<IQWT_FLSD_XSGItem> record;
        if (NewTaxItem(record) != 0) continue;
        if (!record) {
            error_->SetError(kItemMgrNoRecord, "未成功创建数据对象！");
            return -1;
        }
        bool left = false;
        for (int f = 0; f < fields && !left; ++f) {
            const std::string text = fieldText(row.get(), f, isNull);
            if (f == nsridField) {
                // When payees are checked, a refused one sends the record to the refused list, if
                // there is one, and out of the count. Otherwise the stored NSRID is kept as it is,
                // and the payee is attached only if it can be loaded.
                if (checkNsr) {
                    if (UpdateNsrInfo(text, record.get(), true) != 0) {
                        if (refused) refused->AddTaxItem(record.get());
                        left = true;
                    }
                } else {
                    record->SetPropValueByName("NSRID", text);
                    ComPtr<INsrItem> payee;
                    LoadXSGPayee(text, payee);
                    if (payee) record->SetNsrItem(payee.get());
                }
            } else if (!isNull && !props[static_cast<std::size_t>(f)].empty()) {
                record->SetPropValueByName(props[static_cast<std::size_t>(f)], text);
            }
        }
        if (left) continue;
        ++counted;
        if (counted < first) continue;
        ++taken;
        // The loop goes on past a full page instead of stopping, because the remaining rows still
        // have to be counted for recordCount_.
        if (taken > limit) continue;
        items->AddTaxItem(record.get());
        std::string nsrid;
        record->GetNSRID(nsrid);
        // The payee count grows only on the first record of an NSRID, while the amounts are summed
        // for each record: three records of one payee add 1 to sbzrs_ and three amounts to each
        // sum.
        if (payeesSeen.insert(nsrid).second) ++sbzrs_;
        srzehz_ += record->GetSRE();
        ynsehz_ += record->GetYNSE();
        ykjsehz_ += record->GetSJYNSE();
    }
    // Refused payees leave their reason in error_; a load that reaches its end counts as
    // successful, so it is cleared.
    error_->Reset();
    recordCount_ = counted;
    query->Close();
    return 0;
}

// Computes the totals of the whole current month, independent of paging and of any query
// condition. They are cleared first, so a failed query leaves them at zero.
std::int32_t TQWT_FLSD_XSGMgr::QueryTotalInfo() {
    TraceScope trace(std::string(kMgrTag) + "QueryTotalInfo");
    try {
        zeroTotals();
        ComPtr<IDBQuery> query;
        GetGlobalDBMechanism()->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(),
                                 std::string("SELECT NSRID,SRE,YNSE,SJYNSE from ") + kXSGTable +
                                     " where KJYWRID=? and SDYF=? and SDXM=?",
                                 {std::int64_t{RequiredAgentId()}, XSGCurrentSDYF(), sdxm_}, reason)) {
            LogError(std::string("[") + kMgrTag + "QueryTotalInfo]" + reason);
            error_->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        std::set<std::string> seen;
        for (; !query->Eof(); query->Next()) {
            bool isNull = false;
            // A temporary record takes the amounts as text and returns them as Currency, and gives
            // UpdateNsrInfo something to attach the payee to. The indexes 0 to 3 follow the column
            // order of the SELECT.
            auto record = makeCom<TQWT_FLSD_XSGItem>();
            const std::string nsrid = fieldText(row.get(), 0, isNull);
            record->SetPropValueByName("SRE", fieldText(row.get(), 1, isNull));
            record->SetPropValueByName("YNSE", fieldText(row.get(), 2, isNull));
            record->SetPropValueByName("SJYNSE", fieldText(row.get(), 3, isNull));
            // Rows whose payee is refused are left out of the sums as well as the count, in line
            // with a load that checks payees.
            if (UpdateNsrInfo(nsrid, record.get(), true) != 0) continue;
            if (seen.insert(nsrid).second) ++sbzrs_;
            srzehz_ += record->GetSRE();
            ynsehz_ += record->GetYNSE();
            ykjsehz_ += record->GetSJYNSE();
        }
        error_->Reset();
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("QueryTotalInfo", e);
    }
}

// Lets the record verify itself, then translates the failing property name into the column caption
// the user knows. A nonzero result of the record is passed on unchanged; fieldCaption stays empty
// if no field was named.
std::int32_t TQWT_FLSD_XSGMgr::VerifyObject(IQWT_FLSD_XSGItem* record, std::string& fieldCaption) {
    TraceScope trace(std::string(kMgrTag) + "VerifyObject");
    try {
        // The caption lookup needs the column set, so the manager is initialised first if
        // necessary.
        if (!initialized_ && Init() != 0) return -1;
        error_->Reset();
        fieldCaption.clear();
        if (!record) {
            error_->SetError(1, "参数异常。");
            return -1;
        }
        std::string field;
        const std::int32_t result = record->Verify(field);
        if (result == 0) return 0;
        if (!field.empty()) columns_->GetCaptionByPropName(field, fieldCaption);
        ComPtr<IErrorInfo> recordError;
        record->GetErrorInfo(recordError);
        error_->Assign(recordError.get());
        return result;
    } catch (const std::exception& e) {
        return caught("VerifyObject", e);
    }
}

// Summarises the month again after records were deleted. The declare information is reset first so
// that it is asked for anew rather than reused from before the change.
bool TQWT_FLSD_XSGMgr::summarizeMonth() {
    auto declare = GetXSGDeclareManager();
    declare->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    if (!info) {
        // A month whose every record went has nothing to summarise.
        ComPtr<IErrorInfo> e;
        declare->GetErrorInfo(e);
        // Code 1000003 stands for a month left without records and counts as success, so that
        // deleting the last record can still be committed.
        if (e && e->GetErrorCode() == 1000003) return true;
        if (e) error_->Assign(e.get());
        return false;
    }
    return Summarize(info.get(), error_.get());
}

// Deletes the records by WYID for the current agent and summarises the month in the same
// transaction. Each failure returns -1 before the commit. An empty list deletes nothing but still
// runs the summary.
std::int32_t TQWT_FLSD_XSGMgr::DeleteObjects(const std::vector<std::string>& wyids, IProgressView* progress) {
    TraceScope trace(std::string(kMgrTag) + "DeleteObjects");
    return RunItemOperation(
        initialized_, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "DeleteObjects", [&](IProgressView*) -> std::int32_t {
            error_->Reset();
            auto db = GetGlobalDBMechanism();
            TransactionGuard tx(db.get());
            ComPtr<IDBCommand> command;
            db->NewCommand(0, command);
            std::string reason;
            const std::int64_t agent = RequiredAgentId();
            for (const auto& wyid : wyids) {
                // The agent is part of the condition, so a WYID belonging to another agent's
                // record deletes nothing.
                if (!ExecCommand(command.get(), std::string("delete from ") + kXSGTable + " where KJYWRID = ? and WYID=?",
                                 {agent, wyid}, reason)) {
                    error_->SetError(1000002, reason);
                    return -1;
                }
            }
            GetXSGDeclareManager()->ResetDeclareInfo();
            // Must come after the deletes and before the commit, so that the summary reflects the
            // remaining records and is committed together with them.
            if (!summarizeMonth()) return -1;
            if (Init() != 0) return -1;
            GetXSGDeclareManager()->ResetDeclareInfo();
            if (!tx.commit()) {
                error_->SetError(1000002, tx.failure());
                return -1;
            }
            // Init has set the totals to zero, so they are computed again from the committed rows.
            // The result is not passed on: the deletion stands even if the totals cannot be read.
            QueryTotalInfo();
            return 0;
        });
}

// Collects the distinct payees of a month's transfers that are in the register and pass filterNsr.
// Only option 5 is handled; any other returns -1 without setting an error. An empty sdyf means the
// current income month.
std::int32_t TQWT_FLSD_XSGMgr::LoadNsrByOption(ComPtr<INsrItems>& payees, bool clear, IProgressView* progress,
                                               std::int32_t option, const std::string& sdyf) {
    TraceScope trace(std::string(kMgrTag) + "LoadNsrByOption");
    if (option != 5) return -1;
    return RunItemOperation(
        initialized_, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "LoadNsrByOption", [&](IProgressView* view) -> std::int32_t {
            auto register_ = TryGetTaxNsrManager();
            if (!register_) throw std::runtime_error("创建纳税人管理接口失败！");
            if (!payees) register_->NewNsrItems(payees);
            if (clear) payees->Clear();
            ProgressRun run(view);
            run.start(std::string("查询[") + kXSGCaption + "]纳税人非正常数据", 100, "进度");
            const std::string month = sdyf.empty() ? XSGCurrentSDYF() : sdyf;
            ComPtr<IDBQuery> query;
            GetGlobalDBMechanism()->NewQuery(0, query);
            std::string reason;
            if (!query || !OpenQuery(query.get(),
                                     std::string("SELECT NSRID FROM ") + kXSGTable +
                                         " WHERE KJYWRID=? AND SDYF=? AND SDXM = ?",
                                     {std::int64_t{RequiredAgentId()}, month, sdxm_}, reason)) {
                LogError(std::string("[") + kMgrTag + "GetNsrListFromDB]" + reason);
                error_->SetError(kItemMgrMonthListFailed, Format("查询[%s]表[%s]所得月份的明细数据出错。", kXSGTable, month));
                return -1;
            }
            std::set<std::string> ids;
            std::vector<std::string> order;
            for (; !query->Eof(); query->Next()) {
                std::string id;
                query->GetFirstText(id);
                // The set removes repeated payees while the vector keeps the order of first
                // appearance: ids A, B, A give A, B.
                if (ids.insert(id).second) order.push_back(id);
            }
            query->Close();
            ComPtr<INsrItems> all;
            register_->GetNsrItems(all);
            for (const auto& id : order) {
                ComPtr<INsrItem> payee;
                if (all) all->GetNsrItemByNSRID(id, payee);
                std::string field;
                // Ids not found in the register are passed over silently. filterNsr writes a
                // reason for each payee it turns down, which is why the error is cleared after the
                // loop.
                if (payee && !filterNsr(payee.get(), field)) payees->AddNsr(payee.get());
            }
            error_->Reset();
            return 0;
        });
}

void TQWT_FLSD_XSGMgr::GetExportMgr(ComPtr<IQWT_ExportMgr>& out) {
    // Created on first use and then kept, so later calls return the same export manager.
    if (!exportMgr_) exportMgr_ = NewXSGExportMgr();
    out = exportMgr_;
}

}  // namespace qwt::sharexfer
