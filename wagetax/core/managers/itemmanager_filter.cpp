// Payees as an item manager sees them: the checks a payee must pass to have records of the item,
// the match of a record to its payee, the payee query of the views, and the payee lists of a
// month (without records, with zero income, with income, failing the checks).
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// Picks payees out of the staff register, for one record, for a view's query or for a month's
// lists, and makes and stores zero-income records. DoFilterNsr is the common gate: matching, the
// ordinary query, the no-record list and the abnormal list run payees through it, while the
// zero-income and with-income lists do not. The month lists first gather payee ids in a
// PayeeIdList, from records handed in or through ReadMonthPayeeIds, and then turn ids into payees
// or take the payees that have no id there. Refusals travel in the manager's shared ErrorInfo,
// which DoFilterNsr also writes, so the methods that filter whole lists reset it before they
// report success.
ComPtr<ITaxNsrManager> requireRegister() {
    ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
    if (!register_) throw ServiceError("创建纳税人管理接口失败！");
    return register_;
}

// The staff register, with the caller's payee list made when there is none and emptied when asked.
ComPtr<ITaxNsrManager> registerWithList(ComPtr<INsrItems>& list, bool clear) {
    ComPtr<ITaxNsrManager> register_ = requireRegister();
    if (!list) register_->NewNsrItems(list);
    if (!list) throw ServiceError("创建纳税人列表失败！");
    // Without the clear, payees found later are appended to what the list already holds; nothing
    // here compares them with the earlier entries.
    if (clear) list->Clear();
    return register_;
}

// A sub-range of a progress view's bar, left again at the end or on the way out.
class PhaseRun {
public:
    // The view must not be null, since it is used at once. Phases follow one another on the same
    // bar, so one has to be ended before the next begins.
    PhaseRun(IProgressView* view, std::int32_t from, std::int32_t to) : view_(view) { view_->BeginPhase(from, to); }
    ~PhaseRun() { end(); }
    PhaseRun(const PhaseRun&) = delete;
    PhaseRun& operator=(const PhaseRun&) = delete;
    void end() {
        // Clearing the pointer makes a second call harmless: after an explicit end() the
        // destructor finds no view and does not close the phase twice.
        if (view_) view_->EndPhase();
        view_ = nullptr;
    }

private:
    IProgressView* view_;  // not owned
};

bool agentIsSpecial() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    return agent && agent->GetSFSS();
}

std::string specialDocumentCode() {
    ComPtr<IZZLXCodeDict> dict;
    // With no service or no dictionary the result is an empty code, so a caller must rule out
    // empty text before it compares a document type with it.
    if (auto service = GetCodeDictService()) service->GetZZLXCodeDict(dict);
    std::string code;
    if (dict) dict->GetTSZJDM(code);
    return code;
}

// An option's integer; fallback when the option is absent or no number.
std::int32_t optionInt(const std::string& options, const char* key, std::int32_t fallback) {
    if (!HasParam(options, key)) return fallback;
    long long value = 0;
    // Blanks around the number are accepted, so " 2 " gives 2, while a key that is present with
    // text such as "x" gives the fallback just as an absent key does.
    return tryParseInt(trim(ParamOf(options, key)), value) ? static_cast<std::int32_t>(value) : fallback;
}

}  // namespace

// ---- the checks of a payee ----------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem*) {
    try {
        field.clear();
        // A null payee is refused without a message, so ErrorInfo keeps whatever it held before.
        if (!payee) return -1;
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // Months are year-month texts of equal length, so comparing them as text orders them by
        // time. The two branches exclude each other: while sdyf is before kjyf the payee's state
        // is not looked at, and otherwise the intern rule is not. With sdyf 202007 and kjyf 202008
        // an intern is refused and a payee of nonzero state passes; with both at 202007 it is the
        // other way round.
        if (sdyf < kjyf) {
            // The intern rule starts with month 202007 itself. For sdyf 202006 and kjyf 202007
            // neither refusal applies and any payee passes.
            if (sdyf >= "202007" && payee->GetRZSGLX() == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode)) {
                std::string caption;
                GetSDXMMC(caption);
                field = "SFGY";
                ErrorInfo->SetError(1, "任职受雇从业类型【实习学生】不允许填写" + caption);
                return -1;
            }
        } else if (payee->GetNSRZT() != 0) {
            field = "NSRZT";
            ErrorInfo->SetError(kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

// ---- the match of a record to its payee -----------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::UpdateNsrInfo(const std::string& key, IQWT_YKYJ_TaxItem* item,
                                                     std::int32_t rowNo, std::int32_t reserved, std::int32_t byNsrId) {
    TraceScope trace(ClassName(), "UpdateNsrInfo");
    // DoUpdateNsrInfo does not reset ErrorInfo itself, so clearing it here keeps a message of an
    // earlier call from being taken for this one's.
    ErrorInfo->Reset();
    return DoUpdateNsrInfo(key, item, rowNo, reserved, byNsrId != 0) == 0 ? 0 : -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoUpdateNsrInfo(const std::string& key, IQWT_YKYJ_TaxItem* item,
                                                       std::int32_t rowNo, std::int32_t, bool byNsrId) {
    try {
        if (!item) return -1;
        const std::string row = std::to_string(rowNo);
        // Puts one refusal in both places a caller may look, ErrorInfo and the record. The
        // record's error list is set to the empty array first, so it ends up with this error
        // alone. It returns -1 so that a check can refuse and leave in one statement.
        auto refuse = [&](std::int32_t code, const std::string& text, const char* prop) {
            ErrorInfo->SetError(code, text);
            item->SetErrorMsg("[]");
            item->AddError(prop, text, row, false, false);
            return -1;
        };
        auto register_ = requireRegister();
        ComPtr<INsrItem> payee;
        // Kept from call to call: an import matches every row here, and a document number is
        // longer than a string holds in place.
        thread_local std::string number;
        // The buffer still holds the number of the previous call on this thread. Left uncleared, a
        // key without an underscore would borrow that number and pass the emptiness check below.
        number.clear();
        if (byNsrId) {
            register_->GetNsrItemByNsrid(key, payee);
        } else {
            // The key is document type and number joined by an underscore, as the import builds
            // it. Only the first underscore separates, so "T_A_1" gives type "T" and number "A_1".
            // A key with no underscore is all type, leaves the number empty and is refused.
            const auto at = key.find('_');
            const std::string type = at == std::string::npos ? key : key.substr(0, at);
            if (at != std::string::npos) number.assign(key, at + 1);
            if (type.empty() || number.empty())
                return refuse(kItemMgrBadDocument, "证件类型[或证件号码]不符合校验规则，请检查。", "ZZLX");
            register_->GetNsrItemByDocument(type, number, payee);
        }
        if (!payee)
            return refuse(kItemMgrPayeeUnknown, Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number), "ZZHM");
        // The id first: a different id drops the payee the record held.
        std::string nsrid;
        payee->GetNSRID(nsrid);
        item->SetNSRID(nsrid);
        item->SetNsrItem(payee.get());
        std::string field;
        // The record already carries the payee and its id at this point, so a record refused by
        // the checks stays tied to its payee although the result is -1. The text shown on the
        // record is read back from ErrorInfo, where DoFilterNsr has just put it.
        if (DoFilterNsr(payee.get(), field, item) != 0) {
            std::string text;
            ErrorInfo->GetErrorMsg(text);
            item->SetErrorMsg("[]");
            item->AddError("XM", text, row, false, false);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoUpdateNsrInfo", e.what());
        return -1;
    }
}

// ---- the payee query of the views ------------------------------------------------------------------

void TQWT_YKYJ_TaxItemManager::GetNsrInfos(ComPtr<INsrItems>& out) {
    // The shared list is filled on first use and handed out again afterwards. Only its being empty
    // triggers the query, so a query that found nobody is repeated at the next call. A failed
    // query is logged and the list is still handed out.
    if (NsrInfos && NsrInfos->GetCount() == 0 && QueryNsrInfos("", NsrInfos) != 0) {
        std::string text;
        ErrorInfo->GetErrorMsg(text);
        LogError("[QueryNsrInfos]" + text);
    }
    out = NsrInfos;
}

std::int32_t TQWT_YKYJ_TaxItemManager::QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) {
    TraceScope trace(TraceName("QueryNsrInfos"));
    try {
        ErrorInfo->Reset();
        auto register_ = requireRegister();
        if (!list) register_->NewNsrItems(list);
        if (!list) throw ServiceError("创建纳税人列表失败！");
        list->Clear();
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // Follows the month comparison in DoFilterNsr. When that check looks at the state, the
        // condition asks for 0, the one state it accepts; when it ignores the state, the default
        // is -1.
        const std::int32_t defaultState = sdyf < kjyf ? -1 : 0;
        ComPtr<INsrQueryCondition> condition;
        register_->NewQueryCondition(condition);
        if (!condition) throw ServiceError("创建纳税人查询条件失败！");
        // The register keeps its own error object. Its content is copied to the manager's, where
        // callers of this method look, and the -1 lets a failing load return directly.
        auto copyRegisterError = [&]() {
            ComPtr<IErrorInfo> error;
            register_->GetErrorInfo(error);
            if (error) ErrorInfo->Assign(error.get());
            return -1;
        };

        const std::string zzlx = ParamOf(options, "ZZLX");
        // For this document type the condition takes nothing from the options but the type, and
        // the payees found are not put through DoFilterNsr. The emptiness test matters because the
        // special code is itself empty when its dictionary is not available, and two empty texts
        // must not count as a match.
        if (agentIsSpecial() && !zzlx.empty() && zzlx == specialDocumentCode()) {
            condition->SetZZLX(zzlx);
            condition->SetNSRZT(defaultState);
            return register_->LoadObjects(list.get(), true, nullptr, condition.get()) == 0 ? 0 : copyRegisterError();
        }
        condition->SetPreciseQuery(ParamOf(options, "QUERYMATCH") == "PRECISE");
        if (HasParam(options, "ADVANCE")) condition->SetHasAdvOption(ParamOf(options, "ADVANCE") == "TRUE");
        LogInfo(Format("纳税人过滤条件:%s", options));
        // An empty value is not passed on, so a search field left blank does not touch the
        // condition.
        for (const char* key : {"GH", "XM", "ZZLX", "ZZHM", "GJ"}) {
            const std::string value = ParamOf(options, key);
            if (!value.empty()) condition->SetPropValueByName(key, value);
        }
        condition->SetNSRZT(optionInt(options, "NSRZT", defaultState));
        // The fallback here and in the next three calls is the condition's own present value, so
        // an absent or unreadable option writes back what was there.
        condition->SetSFGY(optionInt(options, "SFGY", condition->GetSFGY()));
        condition->SetSFGDTZZ(static_cast<std::uint8_t>(optionInt(options, "SFGDTZZ", condition->GetSFGDTZZ())));
        condition->SetSFCJLSGL(static_cast<std::uint8_t>(optionInt(options, "SFCJLSGL", condition->GetSFCJLSGL())));
        condition->SetSFWJR(static_cast<std::uint8_t>(optionInt(options, "SFWJR", condition->GetSFWJR())));
        if (register_->LoadObjects(list.get(), true, nullptr, condition.get()) != 0) return copyRegisterError();
        std::string field;
        // Walks from the end because a deletion moves the later entries down. If entry 1 of 3 is
        // deleted, the former entry 2 takes its place and has already been checked; counting
        // upwards would skip it.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            ComPtr<INsrItem> payee;
            list->GetNsrItem(i, payee);
            if (payee && DoFilterNsr(payee.get(), field, nullptr) != 0) list->Delete(i);
        }
        // The checks' refusals are not the query's failure.
        ErrorInfo->Reset();
        return 0;
    } catch (const std::exception& e) {
        Fail("QueryNsrInfos", e.what());
        return -1;
    }
}

// ---- the payee lists of a month ---------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                                       IProgressView* progress, std::int32_t kind,
                                                       const std::string& sdyf) {
    TraceScope trace(TraceName("LoadNsrByOption"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        const auto k = static_cast<TNsrLoadKind>(kind);
        // Payees without records cannot be reached through record ids, so this kind goes to a
        // method that walks the register instead.
        if (k == TNsrLoadKind::NoRecord) return DoLoadNsrZeroData(list, clear, records, view.get(), sdyf) == 0 ? 0 : -1;
        // An unknown kind is turned away before registerWithList runs, so the caller's list is
        // neither made nor cleared.
        if (k != TNsrLoadKind::ZeroIncome && k != TNsrLoadKind::WithIncome && k != TNsrLoadKind::Abnormal) return -1;

        auto register_ = registerWithList(list, clear);
        std::string caption;
        GetSDXMMC(caption);
        const char* what = k == TNsrLoadKind::ZeroIncome   ? "纳税人无收入数据"
                           : k == TNsrLoadKind::WithIncome ? "纳税人有收入数据"
                                                           : "纳税人非正常数据";
        ProgressRun run(view.get());
        run.start("查询[" + caption + "]" + what, 100, "进度");
        PayeeIdList ids;
        PhaseRun ofIds(view.get(), 0, 50);
        // Records handed in are taken as already chosen for the kind: each id counts whatever the
        // record's income, and sdyf and the database are not consulted.
        if (records) {
            std::string id;
            for (int i = 0; i < records->GetCount(); ++i) {
                ComPtr<IQWT_YKYJ_TaxItem> r;
                records->GetTaxItem(i, r);
                // The comma joins both calls under the one condition. As two statements the second
                // would also run for a missing record and add the previous id again.
                if (r) r->GetNSRID(id), ids.add(id);
            }
        } else {
            // Income is judged on the payee's sum for the month, not row by row: rows of 300 and
            // -300 make a zero-income payee. Grouping also yields each id once.
            const char* having = k == TNsrLoadKind::ZeroIncome   ? "GROUP BY NSRID HAVING SUM(SRE)=0"
                                 : k == TNsrLoadKind::WithIncome ? "GROUP BY NSRID HAVING SUM(SRE)<>0"
                                                                 : "GROUP BY NSRID";
            // The abnormal list of the labour items covers every labour code of the manager.
            const bool byCodes = k == TNsrLoadKind::Abnormal &&
                                 IsItemCode(SDXM, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0402DM});
            std::string month = trim(sdyf).empty() ? CurrentMonth() : sdyf;
            std::string table, itemFilter;
            GetTableName(table);
            // Values bind to the question marks by position: agent, month, then whatever the item
            // filter appends. The filter text therefore has to stay behind the month in the
            // statement, and its values have to be added after these two.
            BoundValues values{std::int64_t{RequiredAgentId()}, month};
            if (byCodes) {
                std::string codes;
                GetSDXMList(codes, false);
                std::string marks;
                for (const auto& piece : split(codes, ",", true)) {
                    const std::string code = trim(piece);
                    if (code.empty()) continue;
                    // One mark is written for each code kept, so marks and values stay equal in
                    // number: "A, ,B" gives "?,?" and two values, the blank piece being skipped
                    // before either is added.
                    marks += marks.empty() ? "?" : ",?";
                    values.emplace_back(code);
                }
                // With no codes the list becomes IN (NULL), which is valid SQL and matches no row.
                itemFilter = " AND SDXM IN (" + (marks.empty() ? std::string("NULL") : marks) + ")";
            } else {
                GetSDXMCondition(itemFilter, values);
            }
            const std::string sql =
                "SELECT NSRID FROM " + table + " WHERE KJYWRID=? AND SDYF=? " + itemFilter + " " + having;
            if (!ReadMonthPayeeIds("GetNsrListFromDB", table, CurrentMonth(), sql, values, ids, view.get()))
                return -1;
        }
        // Closed by hand because the destructor would run only on return, after the second phase
        // had already begun inside the first.
        ofIds.end();
        // The payees in the order of their ids: the rows' order, or the records' order.
        PhaseRun ofPayees(view.get(), 50, 100);
        view->SetMax(static_cast<std::int32_t>(ids.size()));
        std::string field;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            view->SetPosition(static_cast<std::int32_t>(i + 1));
            view->ProcessMessages();
            ComPtr<INsrItem> payee;
            register_->GetNsrItemByNsrid(ids.ids()[i], payee);
            if (!payee) continue;  // ids the register does not know are left out
            // Here a refusal is what is looked for, so the payees that pass are skipped.
            if (k == TNsrLoadKind::Abnormal && DoFilterNsr(payee.get(), field, nullptr) == 0) continue;
            list->Add(payee.get());
        }
        if (k == TNsrLoadKind::Abnormal) ErrorInfo->Reset();
        return 0;
    } catch (const std::exception& e) {
        Fail("LoadNsrByOption", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear,
                                                         IQWT_YKYJ_TaxItems* records, IProgressView* progress,
                                                         const std::string& sdyf) {
    // The empty code selects the manager's own item condition rather than one given item.
    return LoadNsrZeroData(list, clear, records, progress, sdyf, std::string());
}

std::int32_t TQWT_YKYJ_TaxItemManager::LoadNsrZeroData(ComPtr<INsrItems>& list, bool clear,
                                                       IQWT_YKYJ_TaxItems* records, IProgressView* progress,
                                                       const std::string& sdyf, const std::string& code) {
    TraceScope trace(TraceName("DoLoadNsrZeroData"));
    try {
        // The progress view must not be null here, unlike in ReadMonthPayeeIds, as the phases and
        // the payee loop use it directly.
        auto register_ = registerWithList(list, clear);
        std::string caption;
        GetSDXMMC(caption);
        ProgressRun run(progress);
        run.start("查询[" + caption + "]纳税人无记录数据", 100, "进度");
        PayeeIdList ids;
        PhaseRun ofIds(progress, 0, 50);
        std::string id;
        if (records) {
            for (int i = 0; i < records->GetCount(); ++i) {
                ComPtr<IQWT_YKYJ_TaxItem> r;
                records->GetTaxItem(i, r);
                if (!r) continue;
                // With a code given, records of other items do not count. A payee whose only
                // record is of item B is still listed as having none of item A.
                if (!code.empty()) {
                    std::string sdxm;
                    r->GetSDXM(sdxm);
                    if (sdxm != code) continue;
                }
                r->GetNSRID(id);
                ids.add(id);
            }
        } else {
            std::string table, itemFilter;
            GetTableName(table);
            const std::string month = trim(sdyf).empty() ? CurrentMonth() : sdyf;
            BoundValues values{std::int64_t{RequiredAgentId()}, month};
            if (code.empty()) {
                GetSDXMCondition(itemFilter, values);
            } else {
                itemFilter = " AND SDXM=?";
                values.emplace_back(code);
            }
            // A payee with several rows comes back several times; PayeeIdList drops the repeats,
            // so no grouping is needed.
            const std::string sql = "SELECT NSRID FROM " + table + " WHERE KJYWRID=? AND SDYF=? " + itemFilter;
            if (!ReadMonthPayeeIds("GetNsrListFromDB", table, CurrentMonth(), sql, values, ids, progress))
                return -1;
        }
        ofIds.end();
        // The register's payees, in its order, that have no id in the list.
        ComPtr<INsrItems> loaded;
        register_->GetNsrItems(loaded);
        std::string field;
        const int count = loaded ? loaded->GetCount() : 0;
        PhaseRun ofPayees(progress, 50, 100);
        progress->SetMax(count);
        for (int i = 0; i < count; ++i) {
            if (i % 100 == 0) {  // the whole register: a step per hundred payees
                progress->SetPosition(i + 1);
                progress->ProcessMessages();
            }
            ComPtr<INsrItem> payee;
            loaded->GetNsrItem(i, payee);
            if (!payee) continue;
            payee->GetNSRID(id);
            // The look-up comes before the checks so that they run only for payees without
            // records. Swapping the two would give the same list with more work.
            if (ids.contains(id)) continue;
            if (DoFilterNsr(payee.get(), field, nullptr) != 0) continue;
            list->Add(payee.get());
        }
        ErrorInfo->Reset();
        return 0;
    } catch (const std::exception& e) {
        Fail("DoLoadNsrZeroData", e.what());
        return -1;
    }
}

// ---- zero-income records ------------------------------------------------------------------------

ComPtr<IQWT_YKYJ_TaxItem> TQWT_YKYJ_TaxItemManager::NewZeroIncomeRecord(INsrItem* payee, const std::string& code) {
    ComPtr<IQWT_YKYJ_TaxItem> record;
    // A failure gives an empty pointer, which the caller has to test; the reason stays with
    // NewTaxItem.
    if (NewTaxItem(record, code) != 0 || !record) return {};
    std::string nsrid;
    payee->GetNSRID(nsrid);
    record->SetNSRID(nsrid);
    record->SetNsrItem(payee);
    record->SetGXBZ(1);
    record->SetTagValue("SAVETYPE", "INSERT");
    // Calculated last, when the payee and the tags are in place.
    record->Calc("");
    return record;
}

std::int32_t TQWT_YKYJ_TaxItemManager::StoreZeroIncomeRecords(IQWT_YKYJ_TaxItems* made, IQWT_YKYJ_TaxItems* target,
                                                              const std::string& failures, IProgressView* progress) {
    // Saving comes before the records join any list, so a failed save leaves the target as it was.
    // With nothing made the save is skipped, but the report of failures below is still written.
    if (made->GetCount() > 0 && SaveObjects(made, "SAVETYPE=INSERT;", progress) != 0) return -1;
    ComPtr<IQWT_YKYJ_TaxItems> into(target);
    // Without a target the records go to the manager's own list.
    if (!into) GetAllTaxItems(into);
    for (int i = 0; into && i < made->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        made->GetTaxItem(i, record);
        into->AddTaxItem(record.get());
    }
    // The result is 0 even when some payees failed: ErrorInfo then carries the report file code,
    // so a caller has to look there after success too.
    if (!failures.empty()) ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(failures));
    return 0;
}

bool TQWT_YKYJ_TaxItemManager::ReadMonthPayeeIds(const char* operation, const std::string& table,
                                                 const std::string& month, const std::string& sql,
                                                 const BoundValues& values, PayeeIdList& ids,
                                                 IProgressView* progress) {
    auto db = WagetaxDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    // The month passed in serves only messages and progress texts; the month actually read is the
    // one bound in the values.
    auto refuse = [&]() {
        LogError("[" + TraceName(operation) + "]" + reason, sql);
        ErrorInfo->SetError(kItemMgrMonthListFailed, Format("查询[%s]表[%s]所得月份的明细数据出错。", table, month));
        return false;
    };
    // The row count first, for the progress view's maximum and its "[i/n]".
    std::int64_t total = 0;
    if (progress) {
        // Wrapping the same statement lets the same values bind unchanged and counts what the loop
        // will really read: a payee with three rows counts three in a plain select and one in a
        // grouped one.
        if (!query || !OpenQuery(query.get(), "SELECT count(*) FROM (" + sql + ")", values, reason)) return refuse();
        ComPtr<IDBRecord> countRow;
        query->GetRecord(countRow);
        ComPtr<IDBValue> v;
        if (countRow && !query->Eof() && countRow->GetValueByIndex(0, v) && v) total = v->AsInt64();
        // The same query object is opened again below for the rows themselves, so the count is
        // closed first.
        query->Close();
        progress->SetMax(static_cast<std::int32_t>(total));
    }
    if (!query || !OpenQuery(query.get(), sql, values, reason)) return refuse();
    ComPtr<IDBRecord> row;
    // Fetched once before the loop; it gives the current row's value each time the query moves on.
    query->GetRecord(row);
    ComPtr<IDBValue> v;
    std::string id;
    for (std::int64_t i = 0; !query->Eof(); query->Next(), ++i) {
        if (progress) {
            progress->SetPosition(static_cast<std::int32_t>(i + 1));
            progress->SetText(Format("正在校验[%s]所得月份的明细数据[%d/%d]，请稍等", month, i + 1, total));
            progress->ProcessMessages();
        }
        // A row without a value adds no id, yet the counter still advances, so the shown position
        // stays in step with the total.
        if (row->GetValueByIndex(0, v) && v) {
            v->AsText(id);
            ids.add(id);
        }
    }
    query->Close();
    return true;
}

bool PayeeIdList::add(const std::string& id) {
    // Ids are compared without regard to case, but the first spelling met is the one kept. Adding
    // "ab1" and then "AB1" returns false the second time and leaves only "ab1" in the order.
    if (!index_.insert(upperCase(id)).second) return false;
    order_.push_back(id);
    return true;
}

// Folds the case exactly as add does; if the two differed, a payee with records could turn up in
// the list of those without.
bool PayeeIdList::contains(const std::string& id) const { return index_.count(upperCase(id)) > 0; }

}  // namespace qwt::wagetax
