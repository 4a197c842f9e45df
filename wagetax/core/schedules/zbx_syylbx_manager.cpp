/*
 * Replaces the stored pension records of the current agent and month, and loads them back with a
 * deduction state worked out at that moment. Saving deletes the month's rows and inserts the new
 * ones; loading joins the stored rows with the payees already deducted in the income tables, turns
 * rows into records and then filters by state. Both make sure of the table's schema before running
 * their statements. The list of income tables steers the join, and the shared error object keeps
 * the reason when a statement or a load fails.
 */
#include "wagetax/core/schedules/zbx_syylbx_manager.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/syylbx_support.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxylClass = "TQWT_YKYJ_ZBXSYYLBXManager";
// Codes put into the error information; the methods themselves return only -1 or false. The first
// marks a caught exception, the second a failed statement while saving.
constexpr std::int32_t kZbxylCaught = 1000001;
constexpr std::int32_t kZbxylDbFailure = 1000002;

// Limited to one agent and one month, so other agents' rows and other months stay as they are.
constexpr const char* kZbxylDeleteMonth = "DELETE FROM QWT_YKYJ_SYYLBXMXB_ZBX WHERE KJYWRID=? AND SDYF=?";
// Nineteen columns with nineteen placeholders, bound by position: a new column must take the same
// place here and in the value list of saveObjects. The deduction state and GH are left out because
// loading derives them.
constexpr const char* kZbxylInsert =
    "INSERT INTO QWT_YKYJ_SYYLBXMXB_ZBX(KJYWRID, SDYF, LSID, NSRID, GJ ,XM, ZZLX, ZZHM, SYYLZHBH, BSJYM, NDBF, YDBF, "
    "YDPJBF, JFQQ, JFQZ, SBKCYF, BQKCJE, SJXGSJ, BDZT) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The income tables in which a payee's pension deduction is looked for, by income item.
constexpr const char* kZbxylTables[] = {"0100=QWT_YKYJ_GZXJB", "0401=QWT_YKYJ_FGZXJB", "0110=QWT_YKYJ_NJLQMXB"};

// The platform's deduction month ("yyyy-MM-dd", "yyyyMM", ...) as "yyyyMM"; empty when no date.
std::string zbxylMonthOf(const std::string& text) {
    std::string month;
    // Turns "2024-05-01" into "202405". Without the base functions the month stays empty, which
    // the caller treats like an unreadable date.
    if (auto funcs = GetGlobalBaseFuncs()) funcs->FormatDateText(text, "yyyyMM", month);
    return month;
}

// Turns a getter with an output parameter into an expression, so it can stand inside the value
// list. The item must not be null.
std::string zbxylText(IQWT_YKYJ_ZBXSYYLBXItem* item, void (IQWT_YKYJ_ZBXSYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

// An amount read from a stored row: its floating value taken to the ten-thousandth.
Currency zbxylStoredAmount(IDBValue* value) {
    // A missing value counts as zero.
    if (!value) return Currency();
    // Rounding is needed because a decimal such as 612.35 may arrive as a slightly smaller
    // floating value; cutting off the fraction could lose a ten-thousandth.
    return Currency::fromRaw(static_cast<std::int64_t>(std::llround(value->AsFloat() * Currency::Scale)));
}

}  // namespace

std::string ZbxSyylbxTag(const char* operation) { return std::string("[") + kZbxylClass + "." + operation + "]"; }

// Rounds half up before formatting: 612.345 is stored as "612.35". An amount with more than two
// decimals therefore comes back from the table changed.
BoundValue ZbxSyylbxStored(Currency amount) { return amount.round2(RoundMode::HalfUp).toString(2); }

// Leaves NsrID, GH and the deduction state empty, as the element supplies none of them.
ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> ZbxSyylbxFromDownload(const nlohmann::json& element, const std::string& sdyf) {
    auto item = makeCom<TQWT_YKYJ_ZBXSYYLBXItem>();
    item->SetPushtotaxID(ZbxRowText(element, "sxclsjid"));
    item->SetGJ(ZbxRowText(element, "gj"));
    item->SetXM(ZbxRowText(element, "xm"));
    // Translated to the program's own document type, since payees and income records are later
    // matched by type and number.
    item->SetZZLX(ZbxDocumentTypeOfRule(ZbxRowText(element, "zjlx")));
    item->SetZZHM(ZbxRowText(element, "zjhm"));
    item->SetSYYLZHBH(ZbxRowText(element, "syylzhbh"));
    item->SetBSJYM(ZbxRowText(element, "bsjym"));
    item->SetNDBF(ZbxRowAmount(element, "ndbf"));
    item->SetYDBF(ZbxRowAmount(element, "ydbf"));
    item->SetYDPJBF(ZbxRowAmount(element, "ydpjbf"));
    item->SetJFQQ(ZbxRowText(element, "jfqq"));
    item->SetJFQZ(ZbxRowText(element, "jfzq"));
    const std::string declared = ZbxRowText(element, "sbkcyf");
    const std::string month = declared.empty() ? std::string() : zbxylMonthOf(declared);
    // A missing date and one that can't be formatted both fall back to the given month, so the
    // field is empty only if that month is.
    item->SetSBKCYF(month.empty() ? sdyf : month);
    // The two premiums are added before the ceiling applies: 600.00 and 500.00 make 1,100.00,
    // which becomes 1,000.00. The payee's income isn't known here, so the six percent limit has to
    // wait for Verify.
    const Currency premiums = item->GetYDBF() + item->GetYDPJBF();
    const Currency ceiling = Currency::fromInt(1000);
    item->SetBQKCJE(premiums < ceiling ? premiums : ceiling);
    item->SetSJXGSJ(ZbxRowText(element, "sjxgsj"));
    item->SetBDZT("01");
    return item;
}

// The error object exists before the body runs. An exception while the default tables are built is
// only logged; the manager is still created, and a later load reports the missing list through
// that object.
TQWT_YKYJ_ZBXSYYLBXManager::TQWT_YKYJ_ZBXSYYLBXManager() : error_(CreateErrorInfo()) {
    try {
        tables_ = ZbxDefaultTables(kZbxylTables, static_cast<int>(std::size(kZbxylTables)));
    } catch (const std::exception& e) {
        LogError(ZbxSyylbxTag("Create") + e.what());
    }
}

// The log gets the tagged text in either case, while the error information gets the bare message
// if messageOnly is set. The fixed -1 lets a catch block return the call directly.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::caught(const char* operation, const std::string& what, bool messageOnly) {
    const std::string text = ZbxSyylbxTag(operation) + what;
    LogError(text);
    error_->SetError(kZbxylCaught, messageOnly ? what : text);
    return -1;
}

void TQWT_YKYJ_ZBXSYYLBXManager::GetDKZTCaption(const std::string& code, std::string& out) {
    out = ZbxDKZTCaption(code);
}

void TQWT_YKYJ_ZBXSYYLBXManager::GetDKZTCode(const std::string& caption, std::string& out) {
    out = ZbxDKZTCode(caption);
}

void TQWT_YKYJ_ZBXSYYLBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition>& out) {
    out = makeCom<TQWT_YKYJ_ZBXSYYLBXQueryCondition>();
}

void TQWT_YKYJ_ZBXSYYLBXManager::NewItems(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& out) {
    out = makeCom<TQWT_YKYJ_ZBXSYYLBXItems>();
}

void TQWT_YKYJ_ZBXSYYLBXManager::NewItem(ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) {
    out = makeCom<TQWT_YKYJ_ZBXSYYLBXItem>();
}

// ---- storing a download ---------------------------------------------------------------------------

bool TQWT_YKYJ_ZBXSYYLBXManager::saveObjects(IQWT_YKYJ_ZBXSYYLBXItems* items) {
    // A null list stops before the delete, so the stored month is kept. An empty list is
    // different: it clears the month and succeeds.
    if (!items) return false;
    auto db = WagetaxDatabase();
    EnsureZbxSyylbxSchema(db.get());
    // Agent and month are read once, so the delete and all inserts address the same set of rows.
    const std::int32_t agent = RequiredAgentId();
    const std::string sdyf = DeclarationMonth();
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // Shared exit for a failed statement: logs, fills the error information and yields false for
    // the caller to return.
    auto failed = [&](const std::string& reason) {
        // The statement's values are personal data: the log names the failure, not the row.
        LogError(ZbxSyylbxTag("SaveObjects") + " SQL ERROR:" + reason);
        error_->SetError(kZbxylDbFailure, DbFailureMessage(kZbxDatabaseFailure, reason));
        return false;
    };
    std::string reason;
    // Deleting first keeps a repeated download from storing the month twice.
    if (!ExecCommand(command.get(), kZbxylDeleteMonth, {std::int64_t{agent}, sdyf}, reason)) return failed(reason);
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
        items->GetItem(i, item);
        if (!item) continue;
        using I = IQWT_YKYJ_ZBXSYYLBXItem;
        // The order must follow the column list of the insert statement, because the values are
        // bound by position.
        const BoundValues values = {std::int64_t{agent},
                                    sdyf,
                                    zbxylText(item.get(), &I::GetPushtotaxID),
                                    zbxylText(item.get(), &I::GetNsrID),
                                    zbxylText(item.get(), &I::GetGJ),
                                    zbxylText(item.get(), &I::GetXM),
                                    zbxylText(item.get(), &I::GetZZLX),
                                    zbxylText(item.get(), &I::GetZZHM),
                                    zbxylText(item.get(), &I::GetSYYLZHBH),
                                    zbxylText(item.get(), &I::GetBSJYM),
                                    ZbxSyylbxStored(item->GetNDBF()),
                                    ZbxSyylbxStored(item->GetYDBF()),
                                    ZbxSyylbxStored(item->GetYDPJBF()),
                                    zbxylText(item.get(), &I::GetJFQQ),
                                    zbxylText(item.get(), &I::GetJFQZ),
                                    zbxylText(item.get(), &I::GetSBKCYF),
                                    ZbxSyylbxStored(item->GetBQKCJE()),
                                    zbxylText(item.get(), &I::GetSJXGSJ),
                                    zbxylText(item.get(), &I::GetBDZT)};
        // The first failing row ends the save; later records are not tried.
        if (!ExecCommand(command.get(), kZbxylInsert, values, reason)) return failed(reason);
    }
    return true;
}

// ---- loading ----------------------------------------------------------------------------------------

bool TQWT_YKYJ_ZBXSYYLBXManager::MakeUpQuerySQL(IQWT_YKYJ_ZBXSYYLBXQueryCondition* condition, std::string& sql,
                                               BoundValues& values) {
    // Both outputs start empty, as values left from an earlier call would shift every placeholder.
    sql.clear();
    values.clear();
    const int pairs = tables_ ? tables_->GetCount() : 0;
    if (pairs == 0) {
        LogError(std::string(kZbxylClass) + ".MakeUpQuerySQL 所得项目列表为空或未指定所得项目。");
        error_->SetError(1, "查询数据异常，请联系软件开发商。");
        return false;
    }
    const std::int32_t agent = RequiredAgentId();
    const std::string sdyf = DeclarationMonth();
    // The subquery's placeholders come first in the finished text, so its values have to be
    // collected before the outer agent and month. The filter values follow last.
    const std::string deducted = ZbxDeductedPayeesSql(tables_.get(), "SYYLBX", agent, sdyf, values);
    values.push_back(std::int64_t{agent});
    values.push_back(sdyf);
    std::vector<std::string> filters;
    // Adds a condition and its value together, which keeps placeholders and values in step. Empty
    // text adds neither. The SQL names a single backslash as escape character, so wildcards typed
    // by the user can be matched literally.
    auto like = [&](const char* column, const std::string& text) {
        if (text.empty()) return;
        filters.push_back(std::string(" A.") + column + " LIKE ? ESCAPE '\\'");
        values.emplace_back(std::in_place_type<std::string>, LikeContainsPattern(text));
    };
    // Without a condition the whole month is selected. The deduction state isn't handled here
    // because it is derived only when a row is read; LoadObjects applies it.
    if (condition) {
        std::string xm, account, code;
        condition->GetXM(xm);
        condition->GetSYYLZHBH(account);
        condition->GetBSJYM(code);
        like("XM", xm);
        like("SYYLZHBH", account);
        like("BSJYM", code);
    }
    const std::string filter = filters.empty() ? std::string() : " AND " + join(filters, " AND ");
    // The left join keeps records whose payee has no deduction yet. An inner join would drop them,
    // and they could never be shown as not deducted.
    sql = "SELECT A.*, B.SYYLBX FROM QWT_YKYJ_SYYLBXMXB_ZBX A LEFT JOIN  (" + deducted +
          ") B ON A.NSRID = B.NSRID WHERE A.KJYWRID = ? AND SDYF=? " + filter;
    return true;
}

bool TQWT_YKYJ_ZBXSYYLBXManager::fillItemByQuery(IQWT_YKYJ_ZBXSYYLBXItem* item, IDBQuery* query, INsrItems* payees) {
    if (!item) return false;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (!row) return false;
    // A missing column raises an exception naming the field, which LoadObjects reports, instead of
    // leaving a blank in the record.
    auto value = [&](const char* name) {
        ComPtr<IDBValue> v;
        if (!row->GetValueByName(name, v) || !v) throw std::runtime_error(std::string("税延养老保险数据缺少字段") + name);
        return v;
    };
    auto text = [&](const char* name) {
        std::string s;
        value(name)->AsText(s);
        return s;
    };
    // The platform's record identifier is stored in the LSID column; the insert writes it in the
    // same pairing.
    item->SetPushtotaxID(text("LSID"));
    item->SetNsrID(text("NSRID"));
    item->SetGJ(text("GJ"));
    item->SetXM(text("XM"));
    item->SetZZLX(text("ZZLX"));
    item->SetZZHM(text("ZZHM"));
    item->SetSYYLZHBH(text("SYYLZHBH"));
    item->SetBSJYM(text("BSJYM"));
    item->SetJFQQ(text("JFQQ"));
    item->SetJFQZ(text("JFQZ"));
    item->SetSBKCYF(text("SBKCYF"));
    item->SetSJXGSJ(text("SJXGSJ"));
    item->SetBDZT(text("BDZT"));
    item->SetNDBF(zbxylStoredAmount(value("NDBF").get()));
    item->SetYDBF(zbxylStoredAmount(value("YDBF").get()));
    item->SetYDPJBF(zbxylStoredAmount(value("YDPJBF").get()));
    item->SetBQKCJE(zbxylStoredAmount(value("BQKCJE").get()));
    // The state comes from the joined amount: above zero gives "1", anything else "0". It is
    // worked out anew for each load, so it follows changes in the income tables.
    item->SetDKZT(value("SYYLBX")->AsFloat() > 0 ? "1" : "0");
    {
        // Must come after type and number have been set, since the payee is looked up by them. An
        // unknown payee is no error: the record just keeps an empty GH.
        ComPtr<INsrItem> payee = ZbxPayeeByDocument(payees, zbxylText(item, &IQWT_YKYJ_ZBXSYYLBXItem::GetZZLX),
                                                    zbxylText(item, &IQWT_YKYJ_ZBXSYYLBXItem::GetZZHM));
        if (payee) {
            std::string gh;
            payee->GetGH(gh);
            item->SetGH(gh);
        }
    }
    return true;
}

// Returns 0 when all rows were read and -1 otherwise, with items possibly holding part of the
// result.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items,
                                                     IQWT_YKYJ_ZBXSYYLBXQueryCondition* condition,
                                                     IProgressView* progress) {
    TraceScope trace(std::string(kZbxylClass) + ".LoadObjects");
    try {
        // Declared outside the condition because progress keeps only a plain pointer; the default
        // view has to live until the method ends.
        ComPtr<IProgressView> fallback;
        if (!progress) {
            fallback = DefaultProgressView();
            progress = fallback.get();
        }
        if (!items) NewItems(items);
        // A list passed in by the caller is reused, so its earlier content is gone even if the
        // load then fails.
        items->Clear();
        std::string sql;
        BoundValues values;
        // MakeUpQuerySQL has already recorded the reason, so nothing is added here.
        if (!MakeUpQuerySQL(condition, sql, values) || sql.empty()) return -1;
        auto db = WagetaxDatabase();
        EnsureZbxSyylbxSchema(db.get());
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            LogError(std::string(kZbxylClass) + ".LoadObjects Execute SQL ERROR：" + reason);
            error_->SetError(1, DbFailureMessage(kZbxDatabaseFailure, reason));
            return -1;
        }
        std::string wanted;
        if (condition) condition->GetDKZT(wanted);
        // Fetched once and used for the look-up of each row.
        ComPtr<INsrItems> payees = SyylbxPayees();
        // The rows are read first: the progress counts them as it files them.
        std::vector<ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>> read;
        bool filled = true;
        for (; !query->Eof(); query->Next()) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            NewItem(item);
            // A row that can't be filled ends the reading. Records read before it are still filed
            // below, and the method then returns -1.
            if (!fillItemByQuery(item.get(), query.get(), payees.get())) {
                filled = false;
                break;
            }
            read.push_back(item);
        }
        query->Close();
        const auto total = static_cast<std::int32_t>(read.size());
        // Positions count from zero while the text counts from one: three records give a maximum
        // of 2 and texts from 1/3 to 3/3. With no records the maximum is -1 and the loop doesn't
        // run.
        progress->SetMax(total - 1);
        for (std::int32_t n = 1; n <= total; ++n) {
            progress->SetPosition(n - 1);
            progress->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等...", "税延养老保险", n, total));
            auto& item = read[static_cast<std::size_t>(n - 1)];
            // Tested after the progress update, so the count covers the records read, including
            // those left out of the list. An empty wanted state lets all of them through.
            if (!wanted.empty() && zbxylText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetDKZT) != wanted) continue;
            items->Add(item.get());
        }
        if (!filled) return -1;
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadObjects", e.what());
    }
}

}  // namespace qwt::wagetax
