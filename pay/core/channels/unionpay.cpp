/*
 * Takes overdue-tax lines from the cloud service through a UnionPay payment and back to a stored
 * status. The download groups the service's lines into one record per declaration, the payment
 * call turns a record into a page for the caller to show, and the feedback call asks what became
 * of it, derives a status code and writes that code to the local tables and to the declaration.
 * The stored status steers the next round, because a record whose status is not 0 keeps its
 * declaration out of later downloads. Failures end up in the manager's one shared error object, so
 * its text belongs to the latest failing call.
 */
#include "pay/core/channels/unionpay.h"

#include <algorithm>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/cloudcall.h"
#include "pay/core/access.h"
#include "pay/core/channels/families.h"
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {

// Shown to the clerk when a statement or a commit fails; the database's own error text goes only
// to the log.
constexpr const char* kYlDbFailure = "执行数据库操作失败，请联系主管税务机关。";
constexpr std::int32_t kYlDbFailureCode = 1000002;

std::string agentText(void (IKjywrInfo::*getter)(std::string&)) {
    std::string out;
    (PayAgent().get()->*getter)(out);
    return out;
}

// Throws instead of returning null, so callers must sit inside a try block that turns the
// exception into an error result. The tables are ensured on each call, which lets the statements
// that follow rely on them.
ComPtr<IDBMechanism> database() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("获取数据库连接失败！");
    EnsureUnionPayTables(db.get());
    return db;
}

// A missing column, a null value object and an SQL NULL all read as empty text, so callers cannot
// tell them apart.
std::string rowTextOf(IDBRecord* record, const char* field) {
    ComPtr<IDBValue> value;
    std::string out;
    if (record->GetValueByName(field, value) && value && !value->IsNull()) value->AsText(out);
    return out;
}

// The fallback is 0, and for JKZT that is the same status as a record that may still be downloaded
// and paid.
std::int32_t rowIntOf(IDBRecord* record, const char* field) {
    ComPtr<IDBValue> value;
    return record->GetValueByName(field, value) && value && !value->IsNull() ? value->AsInteger() : 0;
}

// Amounts are read as text and parsed, matching SaveJkxx, which writes them as text with two
// decimals. Text that does not parse counts as zero.
Currency rowMoneyOf(IDBRecord* record, const char* field) {
    auto parsed = Currency::parse(trim(rowTextOf(record, field)));
    return parsed ? parsed->round2() : Currency();
}

// A declaration serial as the download request carries it: a serial of digits goes as a number.
cjson serialValue(const std::string& sbxh) {
    long long number = 0;
    // The length limit keeps the number within 18 digits, which a signed 64-bit integer can hold
    // in full. A leading zero would be lost in a number, so "0123" stays text while "10012" goes
    // as 10012.
    const bool digits = !sbxh.empty() && std::all_of(sbxh.begin(), sbxh.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && sbxh.size() < 19 && sbxh[0] != '0' && tryParseInt(sbxh, number)) return number;
    return sbxh;
}

std::string text(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string out;
    (info->*getter)(out);
    return out;
}

}  // namespace

// ---- records -----------------------------------------------------------------------------------

void TTaxPayYLQsxxItems::GetItem(int index, ComPtr<ITaxPayYLQsxxItem>& out) {
    out = queryAs<ITaxPayYLQsxxItem>(item(index));
}

// The line collection is created with the record, so a new record can take lines at once.
TTaxPayYLJkxxItem::TTaxPayYLJkxxItem(std::int32_t kjywrid)
    : kjywrid_(kjywrid), qsxx_(makeCom<TTaxPayYLQsxxItems>()) {}

// Lines without a kind count as principal. With 100.00 on a line of no kind, 50.00 on a principal
// line and 3.00 on a late-fee line, the result is 150.00.
Currency TTaxPayYLJkxxItem::principal() const {
    Currency sum;
    for (int i = 0; qsxx_ && i < qsxx_->GetCount(); ++i) {
        ComPtr<ITaxPayYLQsxxItem> line;
        qsxx_->GetItem(i, line);
        std::string kind;
        if (line) line->GetSKZLDM(kind);
        if (line && (kind.empty() || sameText(kind, kTaxKindPrincipal)))
            sum = PayAdd(sum, line->GetYBTYE(), "欠税信息的应补退税额");
    }
    return sum;
}

Currency TTaxPayYLJkxxItem::lateFee() const {
    Currency sum;
    for (int i = 0; qsxx_ && i < qsxx_->GetCount(); ++i) {
        ComPtr<ITaxPayYLQsxxItem> line;
        qsxx_->GetItem(i, line);
        if (!line) continue;
        std::string kind;
        line->GetSKZLDM(kind);
        // Late fees arrive in two shapes: a late-fee line holds its amount in YBTYE, any other
        // line holds it in ZNJ beside the tax. A tax line with ZNJ 1.50 and a late-fee line with
        // YBTYE 2.00 give 3.50.
        sum = PayAdd(sum, sameText(kind, kTaxKindLateFee) ? line->GetYBTYE() : line->GetZNJ(), "欠税信息的滞纳金");
    }
    return sum;
}

// Compares exactly, case included, and returns the first match or -1. The download relies on the
// -1 to know that a declaration has no record yet.
int TTaxPayYLJkxxItems::IndexOfWYSBH(const std::string& wysbh) {
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<ITaxPayYLJkxxItem>(item(i));
        std::string id;
        if (record) record->GetWYSBH(id);
        if (record && id == wysbh) return i;
    }
    return -1;
}

void TTaxPayYLJkxxItems::GetItem(int index, ComPtr<ITaxPayYLJkxxItem>& out) {
    out = queryAs<ITaxPayYLJkxxItem>(item(index));
}

// Maps the rounded balance and the ticket codes to the status stored as JKZT. A balance below zero
// gives 3 whatever the tickets say. In the other cases A1 outranks A3: a zero balance with A1 and
// A3 gives 0, with A3 and another code 6, and with other codes only 1. CanPayTax refuses 1 and 6
// but lets 0 and 3 through.
std::int32_t UnionPayStatus(Currency balance, bool listed, const std::vector<std::string>& codes) {
    auto has = [&](const char* code) {
        return std::any_of(codes.begin(), codes.end(), [&](const std::string& c) { return sameText(c, code); });
    };
    if (balance < Currency()) return 3;
    if (balance == Currency()) {
        // Zero owed without a single ticket gives 3 and not 1, so the success status needs at
        // least one ticket behind it.
        if (!listed || codes.empty()) return 3;
        return has("A1") ? 0 : has("A3") ? 6 : 1;
    }
    // Still owed: a ticket in an unclear state makes the whole unclear; otherwise it is unpaid.
    return has("A1") ? 0 : has("A3") ? 6 : 0;
}

// The plan is static, so it is built once and reused by each later call.
void EnsureUnionPayTables(IDBMechanism* db) {
    static const SchemaPlan plan{
        "paycore.unionpay", 1,
        [](SchemaWriter& w, int from) {
            // The step only has work when starting below version 1, and IF NOT EXISTS lets it run
            // over tables that are already there.
            if (from >= 1) return;
            w.exec("CREATE TABLE IF NOT EXISTS QWT_YLJK_JKZB (KJYWRID INTEGER, WYSBH TEXT, SDYF TEXT, BBLB TEXT, "
                   "SBLX INTEGER, SBXH TEXT, JKZT INTEGER, JKSJ TEXT, JKFKXX TEXT)");
            // The indexes follow the queries here: SBXH for the delete in SaveJkxx, agent and
            // month for the record query in LoadJkxx, and WYSBH for its line query.
            w.exec("CREATE INDEX IF NOT EXISTS IX_YLJK_JKZB_SBXH ON QWT_YLJK_JKZB (SBXH)");
            w.exec("CREATE INDEX IF NOT EXISTS IX_YLJK_JKZB_MONTH ON QWT_YLJK_JKZB (KJYWRID, SDYF)");
            w.exec("CREATE TABLE IF NOT EXISTS QWT_YLJK_QSXX (KJYWRID INTEGER, WYSBH TEXT, SDYF TEXT, SBXH TEXT, "
                   "YBTSKXH TEXT, YBTYE NUMERIC, ZNJ NUMERIC, JKQX TEXT, SKSSSWJGDM TEXT, VERSION TEXT, SKZLDM TEXT, "
                   "ZSSBXH TEXT)");
            w.exec("CREATE INDEX IF NOT EXISTS IX_YLJK_QSXX_WYSBH ON QWT_YLJK_QSXX (WYSBH)");
        },
        {"QWT_YLJK_JKZB", "QWT_YLJK_QSXX"}};
    EnsureComponentSchema(db, plan);
}

// ---- the manager -------------------------------------------------------------------------------

TTaxPayYLManager::TTaxPayYLManager() : error_(makeCom<TErrorInfo>()) {}

// Meant for catch handlers. The log gets the tagged message in both cases, while the error object
// gets code 1 with the bare text for a PayRefusal and code 1000001 with the tagged text for the
// rest. The cast works on a pointer, so another exception type yields null and does not throw.
void TTaxPayYLManager::fail(const char* operation, const std::exception& e) {
    const std::string message = std::string("[TTaxPayYLManager.") + operation + "]" + e.what();
    LogError(message);
    // A refused answer's text is the clerk's; anything else keeps the operation's tag.
    if (dynamic_cast<const PayRefusal*>(&e))
        error_->SetError(1, e.what());
    else
        error_->SetError(1000001, message);
}

void TTaxPayYLManager::CreateQsxxItem(ComPtr<ITaxPayYLQsxxItem>& out) { out = makeCom<TTaxPayYLQsxxItem>(); }

void TTaxPayYLManager::CreateQsxxItems(ComPtr<ITaxPayYLQsxxItems>& out) { out = makeCom<TTaxPayYLQsxxItems>(); }

void TTaxPayYLManager::CreateJkxxItem(ComPtr<ITaxPayYLJkxxItem>& out) {
    ComPtr<IKjywrInfo> info = GetGlobalKjywrInfo();
    // Without a global agent the record gets id 0, and SaveJkxx would store it under that id,
    // where LoadJkxx for a real agent does not find it.
    out = makeCom<TTaxPayYLJkxxItem>(info ? info->GetKJYWRID() : 0);
}

void TTaxPayYLManager::CreateJkxxItems(ComPtr<ITaxPayYLJkxxItems>& out) { out = makeCom<TTaxPayYLJkxxItems>(); }

// Callers in this class test for -1 only; other results are passed on as the list loader gave
// them.
std::int32_t TTaxPayYLManager::LoadDeclareInfos(ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace("TTaxPayYLManager.LoadDeclareInfos");
    try {
        return LoadPayDeclarationList(list, error_.get());
    } catch (const std::exception& e) {
        fail("LoadDeclareInfos", e);
        return -1;
    }
}

// Returns 0 after a usable answer, 1 when no declaration needs asking about and -1 on failure. The
// list is cleared first, so old records do not survive a failed download.
std::int32_t TTaxPayYLManager::DownLoadQsxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* progress) {
    TraceScope trace("TTaxPayYLManager.DownLoadQsxx");
    if (!list) CreateJkxxItems(list);
    list->Clear();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    // Declared outside the try block, so it is still alive while the catch handler runs and is
    // destroyed on each way out.
    ProgressCloser close(view.get());
    try {
        view->Start("正在获取欠税信息", 100, "进度");
        view->SetPosition(20);
        view->ProcessMessages();
        return doDownLoad(list, view.get());
    } catch (const std::exception& e) {
        fail("DownLoadQsxx", e);
        return -1;
    }
}

// Works in two passes: the first picks the serials to ask about, the second attaches each returned
// line to the declaration it belongs to. LoadJkxx supplies the earlier statuses, so a failure to
// read them stops the download before anything is sent.
std::int32_t TTaxPayYLManager::doDownLoad(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView*) {
    cjson request{{"nsrlxDm", "1"}, {"nsrdah", agentText(&IKjywrInfo::GetDJXH)}, {"sbxhs", cjson::array()}};
    ComPtr<IQWT_DeclareInfos> working;
    if (LoadDeclareInfos(working) == -1) return -1;
    ComPtr<ITaxPayYLJkxxItems> stored;
    if (LoadJkxx(stored, nullptr) == -1) return -1;
    const std::string month = CurrentIncomeMonth();
    // Runs from the end because Delete(i) moves the later entries down; counting upwards would
    // step over the entry after each deleted one.
    for (int i = working->GetCount() - 1; i >= 0; --i) {
        ComPtr<IQWT_DeclareInfo> d;
        working->GetItem(i, d);
        if (!d) continue;
        const std::int32_t paid = d->GetKKFKBZ();
        if (d->GetSBFKBZ() != 3 || (paid != 0 && paid != 2) || text(d.get(), &IQWT_DeclareInfo::GetSDYF) != month)
            continue;
        const std::string sbxh = text(d.get(), &IQWT_DeclareInfo::GetSBXH);
        // A declaration of this month that fails these tests leaves the working list, so no
        // returned line can be attached to it.
        bool drop = d->GetSYBZ() != 1 || d->GetQDSY() != 1 || sbxh.empty();
        if (!drop) {
            const int at = stored->IndexOfWYSBH(text(d.get(), &IQWT_DeclareInfo::GetWYSBH));
            ComPtr<ITaxPayYLJkxxItem> record;
            if (at >= 0) stored->GetItem(at, record);
            // Only a stored record with a status other than 0 blocks the declaration; having no
            // record, or one with status 0, lets it through. A record left at 6, for example,
            // stays out until feedback brings it back to 0.
            drop = record && record->GetJKZT() != 0;
        }
        if (drop) {
            working->Delete(i);
            continue;
        }
        request["sbxhs"].push_back(serialValue(sbxh));
    }
    // Nothing qualifies, so the service is not called and the caller sees 1 with an empty list.
    if (request["sbxhs"].empty()) return 1;
    const CloudAnswer answer = PostCloud("NM001", request.dump());
    if (answer.result != 0) {
        answer.copyErrorTo(error_.get());
        return -1;
    }
    const cjson body = ParseAnswer(answer.body);
    // An empty "data" array passes this test and ends as success with an empty list; only a
    // missing or wrongly typed one is an error.
    if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
        error_->SetError(1, "未下载到欠税信息。");
        return -1;
    }
    const std::int32_t kjywrid = PayAgent()->GetKJYWRID();
    for (const auto& entry : body["data"]) {
        const std::string kind = JsonText(entry, "skzlDm");
        if (kind.empty()) continue;
        // A principal line is matched by its own serial, any other kind by the serial in "zsSbxh".
        // A late-fee line with sbxh 900 and zsSbxh 501 therefore joins the record of declaration
        // 501.
        const std::string key = sameText(kind, kTaxKindPrincipal) ? trim(JsonText(entry, "sbxh")) : JsonText(entry, "zsSbxh");
        if (key.empty()) continue;
        ComPtr<IQWT_DeclareInfo> owner;
        for (int i = 0; i < working->GetCount() && !owner; ++i) {
            ComPtr<IQWT_DeclareInfo> d;
            working->GetItem(i, d);
            if (d && sameText(text(d.get(), &IQWT_DeclareInfo::GetSBXH), key)) owner = d;
        }
        if (!owner) continue;
        const std::string wysbh = text(owner.get(), &IQWT_DeclareInfo::GetWYSBH);
        ComPtr<ITaxPayYLJkxxItem> record;
        // The first line of a declaration creates its record and later lines find it by WYSBH, so
        // several lines share one record.
        const int at = list->IndexOfWYSBH(wysbh);
        if (at >= 0) {
            list->GetItem(at, record);
        } else {
            record = makeCom<TTaxPayYLJkxxItem>(kjywrid);
            record->SetWYSBH(wysbh);
            record->SetSDYF(text(owner.get(), &IQWT_DeclareInfo::GetSDYF));
            record->SetBBLB(text(owner.get(), &IQWT_DeclareInfo::GetBBLB));
            record->SetSBLX(owner->GetSBLX());
            record->SetSBXH(text(owner.get(), &IQWT_DeclareInfo::GetSBXH));
            record->SetJKZT(owner->GetKKFKBZ());
            list->Add(record.get());
        }
        auto line = makeCom<TTaxPayYLQsxxItem>();
        // The line must carry the record's WYSBH, because LoadJkxx finds stored lines by that
        // column alone.
        line->SetWYSBH(wysbh);
        line->SetSBXH(JsonText(entry, "sbxh"));
        line->SetYBTSKXH(JsonText(entry, "ybtskxh"));
        line->SetYBTYE(JsonArrears(entry, "ybtye"));
        line->SetZNJ(JsonArrears(entry, "znj"));
        line->SetJKQX(JsonText(entry, "jkqx"));
        line->SetSKSSSWJGDM(JsonText(entry, "skssswjgDm"));
        line->SetVERSION(JsonText(entry, "version"));
        line->SetSKZLDM(kind);
        line->SetZSSBXH(JsonText(entry, "zsSbxh"));
        ComPtr<ITaxPayYLQsxxItems> lines;
        record->GetQsxxItems(lines);
        // The record may already be in the list, so this works only if GetQsxxItems hands out the
        // record's own collection and not a copy.
        lines->Add(line.get());
    }
    return 0;
}

// Returns 0 with the page filled, 1 when the service reported an error and gave no page, and -1
// for a missing item, an exception, or an answer reported as good but without data. Nothing is
// stored here; the outcome is fetched by FeedBack.
std::int32_t TTaxPayYLManager::PayTax(ITaxPayYLJkxxItem* item, std::string& page, IProgressView* progress) {
    TraceScope trace("TTaxPayYLManager.PayTax");
    error_->Reset();
    page.clear();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    std::int32_t result = -1;
    try {
        if (!item) return -1;
        view->Start("正在发送缴款请求", 100, "进度");
        view->SetPosition(50);
        view->ProcessMessages();
        std::string id;
        if (auto bf = GetGlobalBaseFuncs()) bf->NewUniqueName(id);
        cjson lines = cjson::array();
        ComPtr<ITaxPayYLQsxxItems> qsxx;
        item->GetQsxxItems(qsxx);
        for (int i = 0; qsxx && i < qsxx->GetCount(); ++i) {
            ComPtr<ITaxPayYLQsxxItem> line;
            qsxx->GetItem(i, line);
            if (!line) continue;
            std::string sbxh, ybtskxh, swjg, version;
            line->GetSBXH(sbxh);
            line->GetYBTSKXH(ybtskxh);
            line->GetSKSSSWJGDM(swjg);
            line->GetVERSION(version);
            // Tax and late fee travel as separate numbers, so "sjje" holds YBTYE alone and is not
            // the sum of both.
            lines.push_back({{"sbxh", sbxh},
                             {"ybtskxh", ybtskxh},
                             {"sjje", line->GetYBTYE().toDouble()},
                             {"znj", line->GetZNJ().toDouble()},
                             {"skssswjgDm", swjg},
                             {"version", version}});
        }
        const cjson request{{"requestId", id},
                            {"nsrdah", agentText(&IKjywrInfo::GetDJXH)},
                            {"nsrMc", agentText(&IKjywrInfo::GetKJYWRMC)},
                            {"jyqdDm", "13"},
                            {"yhhbDm", ""},
                            {"yhyywdDm", ""},
                            {"yhzh", ""},
                            {"nsrlxDm", "1"},
                            {"kpSkDTOs", lines}};
        const CloudAnswer answer = PostCloud("NR010", request.dump());
        const cjson body = ParseAnswer(answer.body);
        if (answer.result != 0) {
            // Remembered for the end of the method, where it separates a reported error without a
            // page (1) from a good answer without one (-1).
            result = 1;
            answer.copyErrorTo(error_.get());
            // With no body there is no error code to translate, so the error copied from the
            // answer stands and is only logged.
            if (body.is_null()) {
                std::string current;
                error_->GetErrorMsg(current);
                LogError("[TTaxPayYLManager.PayTax]  " + current);
                return 1;
            }
            // An error result whose body still says SUCCESS is not refused here; it goes on, and
            // the page decides.
            if (JsonText(body, "type") != "SUCCESS") {
                static const std::pair<const char*, const char*> refusals[] = {
                    {"LW_WBJR_KP_UNION_PAY_LOCKED",
                     "因您之前在银联缴款界面未成功缴款，造成银联端锁定，需30分钟后才能解锁，请稍候再缴款。"},
                    {"LW_WBJR_KP_PAYED", "该笔记录已缴款成功，无需再次缴款。"},
                    {"LW_WBJR_KP_EXISTS_SP", "该笔申报记录已打印了银行端缴款凭证，不可使用银联缴款。"},
                };
                std::string message = answer.errorMessage;
                const std::string code = JsonText(body, "errorCode");
                // Known codes get a text the clerk can act on, others keep the service's message.
                // Inside this loop "text" is the table entry and hides the helper function of that
                // name.
                for (const auto& [known, text] : refusals)
                    if (code == known) message = text;
                error_->SetError(1, message);
                LogError("[TTaxPayYLManager.PayTax]" + message);
                return 1;
            }
        }
        const std::string data = JsonText(body, "data");
        if (!IsEmptyOrNull(data)) {
            page = data;
            view->SetPosition(100);
            return 0;
        }
        error_->SetError(1, "没有返回银联信息。");
        LogError("[TTaxPayYLManager.PayTax]没有返回银联信息。");
        return result;
    } catch (const std::exception& e) {
        fail("PayTax", e);
        return -1;
    }
}

// Replaces the stored state of one declaration, keyed by SBXH, in a single transaction. The item
// must hold its full set of lines, since the old ones are deleted and only those in the item are
// written back.
std::int32_t TTaxPayYLManager::SaveJkxx(ITaxPayYLJkxxItem* item, IProgressView*) {
    TraceScope trace("TTaxPayYLManager.SaveJkxx");
    try {
        if (!item) return -1;
        ComPtr<IDBMechanism> db = database();
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        if (!command) throw ServiceError("创建数据库命令失败！");
        TransactionGuard transaction(db.get());
        std::string wysbh, sdyf, bblb, sbxh, jksj, jkfkxx, error;
        item->GetWYSBH(wysbh);
        item->GetSDYF(sdyf);
        item->GetBBLB(bblb);
        item->GetSBXH(sbxh);
        item->GetJKSJ(jksj);
        item->GetJKFKXX(jkfkxx);
        // The record's old row, its old lines, and the late-fee lines of other records that
        // belong to this declaration go before the new ones are written.
        bool ok = ExecCommand(command.get(), "DELETE FROM QWT_YLJK_JKZB WHERE SBXH = ?", {sbxh}, error) &&
                  ExecCommand(command.get(), "DELETE FROM QWT_YLJK_QSXX WHERE SBXH = ? OR ZSSBXH = ?", {sbxh, sbxh},
                              error) &&
                  ExecCommand(command.get(),
                              "INSERT INTO QWT_YLJK_JKZB (KJYWRID, WYSBH, SDYF, BBLB, SBLX, SBXH, JKZT, JKSJ, JKFKXX) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {std::int64_t(item->GetKJYWRID()), wysbh, sdyf, bblb, std::int64_t(item->GetSBLX()),
                               sbxh, std::int64_t(item->GetJKZT()), jksj, jkfkxx},
                              error);
        // The lines are stamped with the current agent and month, while the record row above takes
        // both from the item. Loading is not affected, because lines are looked up by WYSBH.
        const std::int64_t kjywrid = PayAgent()->GetKJYWRID();
        const std::string month = CurrentIncomeMonth();
        ComPtr<ITaxPayYLQsxxItems> lines;
        item->GetQsxxItems(lines);
        for (int i = 0; ok && lines && i < lines->GetCount(); ++i) {
            ComPtr<ITaxPayYLQsxxItem> line;
            lines->GetItem(i, line);
            if (!line) continue;
            std::string lw, ls, lx, jkqx, swjg, version, kind, zs;
            line->GetWYSBH(lw);
            line->GetSBXH(ls);
            line->GetYBTSKXH(lx);
            line->GetJKQX(jkqx);
            line->GetSKSSSWJGDM(swjg);
            line->GetVERSION(version);
            line->GetSKZLDM(kind);
            line->GetZSSBXH(zs);
            ok = ExecCommand(command.get(),
                             "INSERT INTO QWT_YLJK_QSXX (KJYWRID, WYSBH, SDYF, SBXH, YBTSKXH, YBTYE, ZNJ, JKQX, "
                             "SKSSSWJGDM, VERSION, SKZLDM, ZSSBXH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {kjywrid, lw, month, ls, lx, line->GetYBTYE().toString(2), line->GetZNJ().toString(2),
                              jkqx, swjg, version, kind, zs},
                             error);
        }
        // The first failed statement clears ok, which skips the remaining inserts and, through the
        // short circuit, the commit.
        if (!ok || !transaction.commit()) {
            LogError("[TTaxPayYLManager.SaveJkxx]" + error);
            error_->SetError(kYlDbFailureCode, kYlDbFailure);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        fail("SaveJkxx", e);
        return -1;
    }
}

// Reads the current agent's records for the current month, each with its lines. The list is
// emptied first, and a failure partway returns -1 with the records read so far still in it.
std::int32_t TTaxPayYLManager::LoadJkxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView*) {
    TraceScope trace("TTaxPayYLManager.LoadJkxx");
    if (!list) CreateJkxxItems(list);
    list->Clear();
    try {
        ComPtr<IDBMechanism> db = database();
        // Two queries are needed because the record query stays open while the line query is
        // opened anew for each record.
        ComPtr<IDBQuery> records, lines;
        db->NewQuery(0, records);
        db->NewQuery(0, lines);
        std::string error;
        if (!records || !lines ||
            !OpenQuery(records.get(), "SELECT * FROM QWT_YLJK_JKZB WHERE KJYWRID = ? AND SDYF = ?",
                       {std::int64_t(PayAgent()->GetKJYWRID()), CurrentIncomeMonth()}, error)) {
            LogError("[TTaxPayYLManager.LoadJkxx]" + error);
            error_->SetError(kYlDbFailureCode, kYlDbFailure);
            return -1;
        }
        for (; !records->Eof(); records->Next()) {
            ComPtr<IDBRecord> row;
            records->GetRecord(row);
            auto record = makeCom<TTaxPayYLJkxxItem>(rowIntOf(row.get(), "KJYWRID"));
            record->SetWYSBH(rowTextOf(row.get(), "WYSBH"));
            record->SetSDYF(rowTextOf(row.get(), "SDYF"));
            record->SetBBLB(rowTextOf(row.get(), "BBLB"));
            record->SetSBLX(rowIntOf(row.get(), "SBLX"));
            record->SetSBXH(rowTextOf(row.get(), "SBXH"));
            record->SetJKZT(rowIntOf(row.get(), "JKZT"));
            record->SetJKSJ(rowTextOf(row.get(), "JKSJ"));
            record->SetJKFKXX(rowTextOf(row.get(), "JKFKXX"));
            std::string wysbh;
            record->GetWYSBH(wysbh);
            if (!OpenQuery(lines.get(), "SELECT * FROM QWT_YLJK_QSXX WHERE WYSBH = ?", {wysbh}, error)) {
                LogError("[TTaxPayYLManager.LoadJkxx]" + error);
                error_->SetError(kYlDbFailureCode, kYlDbFailure);
                return -1;
            }
            ComPtr<ITaxPayYLQsxxItems> owned;
            record->GetQsxxItems(owned);
            for (; !lines->Eof(); lines->Next()) {
                ComPtr<IDBRecord> l;
                lines->GetRecord(l);
                auto line = makeCom<TTaxPayYLQsxxItem>();
                line->SetWYSBH(rowTextOf(l.get(), "WYSBH"));
                line->SetSBXH(rowTextOf(l.get(), "SBXH"));
                line->SetYBTSKXH(rowTextOf(l.get(), "YBTSKXH"));
                line->SetYBTYE(rowMoneyOf(l.get(), "YBTYE"));
                line->SetZNJ(rowMoneyOf(l.get(), "ZNJ"));
                line->SetJKQX(rowTextOf(l.get(), "JKQX"));
                line->SetSKSSSWJGDM(rowTextOf(l.get(), "SKSSSWJGDM"));
                line->SetVERSION(rowTextOf(l.get(), "VERSION"));
                line->SetSKZLDM(rowTextOf(l.get(), "SKZLDM"));
                line->SetZSSBXH(rowTextOf(l.get(), "ZSSBXH"));
                owned->Add(line.get());
            }
            // Closed before the next record opens the same query object again with another WYSBH.
            lines->Close();
            list->Add(record.get());
        }
        records->Close();
        return 0;
    } catch (const std::exception& e) {
        fail("LoadJkxx", e);
        return -1;
    }
}

std::int32_t TTaxPayYLManager::FeedBack(ITaxPayYLJkxxItem* item, IProgressView* progress) {
    TraceScope trace("TTaxPayYLManager.FeedBack");
    error_->Reset();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    try {
        if (!item) return -1;
        view->Start("正在更新缴税状态", 100, "进度");
        view->SetPosition(20);
        view->ProcessMessages();
        return doFeedBack(item);
    } catch (const std::exception& e) {
        fail("FeedBack", e);
        return -1;
    }
}

// Asks for the declaration's balance and tickets, then saves the record first and the declaration
// second. If the record cannot be saved the declaration is left alone; if the declaration fails,
// the record keeps its new status and the result is -1.
std::int32_t TTaxPayYLManager::doFeedBack(ITaxPayYLJkxxItem* item) {
    const std::string djxh = agentText(&IKjywrInfo::GetDJXH);
    std::string sbxh;
    item->GetSBXH(sbxh);
    // Built as JSON, so that no value can change the request's shape.
    const cjson request{{"nsrlx", "1"}, {"nsrlxDm", "1"}, {"btzdwdjxh", djxh}, {"nsrdah", djxh}, {"sbxh", sbxh}};
    const CloudAnswer answer = PostCloud("NM002", request.dump());
    if (answer.result != 0) {
        answer.copyErrorTo(error_.get());
        LogError("[TTaxPayYLManager.FeedBack]  " + answer.errorMessage);
        return -1;
    }
    const cjson body = ParseAnswer(answer.body);
    const cjson data = body.is_object() && body.contains("data") ? body["data"] : cjson(nullptr);
    if (!data.is_object() || data.empty()) {
        error_->SetError(1, "没有返回明细状态。");
        LogError("[TTaxPayYLManager.FeedBack]没有返回明细状态。");
        return -1;
    }
    // Rounded to the cent before it is compared with zero, so a remainder of 0.004 counts as
    // settled while 0.005 becomes 0.01 and is still owed.
    const Currency balance = JsonMoney(data, "ybtye").round2(RoundMode::HalfUp);
    // A balance with no ticket list is read as an empty list.
    const bool listed = data.contains("spList") && data["spList"].is_array();
    std::vector<std::string> codes;
    std::string jksj;
    // The stored date takes part in the comparison, so feedback can only move it earlier or fill
    // it in. The comparison is on text and gives the earliest day only while the dates share one
    // fixed format with the year first.
    item->GetJKSJ(jksj);
    if (listed)
        for (const auto& entry : data["spList"]) {
            codes.push_back(JsonText(entry, "jsztDm"));
            const std::string paidOn = JsonText(entry, "jkrq");
            if (IsEmptyOrNull(paidOn)) continue;
            if (jksj.empty() || paidOn < jksj) jksj = paidOn;
        }
    item->SetJKSJ(jksj);
    item->SetJKZT(UnionPayStatus(balance, listed, codes));
    if (SaveJkxx(item, nullptr) == -1) return -1;
    ComPtr<IQWT_DeclareInfos> declarations;
    if (LoadDeclareInfos(declarations) == -1) return -1;
    for (int i = 0; i < declarations->GetCount(); ++i) {
        ComPtr<IQWT_DeclareInfo> d;
        declarations->GetItem(i, d);
        // Only the first declaration with this serial is updated, as the loop returns from there.
        // Finding none still counts as success, since the record itself is saved.
        if (!d || text(d.get(), &IQWT_DeclareInfo::GetSBXH) != sbxh) continue;
        std::string feedback;
        item->GetJKFKXX(feedback);
        d->SetKKFKBZ(item->GetJKZT());
        d->SetKKFKXX(feedback);
        // Caught here so that the failure is logged under its own tag and fail() does not
        // overwrite what the save put into the error object.
        try {
            return SavePayDeclaration(d.get(), error_.get()) == -1 ? -1 : 0;
        } catch (const std::exception& e) {
            LogError(std::string("[TTaxPayYLManager.SaveDeclareInfo]") + e.what());
            return -1;
        }
    }
    return 0;
}

// Judges by the status held in the item and asks neither the service nor the database, so the
// answer is as fresh as the last load or feedback.
bool TTaxPayYLManager::CanPayTax(ITaxPayYLJkxxItem* item) {
    TraceScope trace("TTaxPayYLManager.CanPayTax");
    error_->Reset();
    if (!item) return false;
    std::string bblb;
    item->GetBBLB(bblb);
    const std::string name = GetBBLBMC(bblb);
    switch (item->GetJKZT()) {
        case 1: error_->SetError(1, name + " 已经缴款成功！"); return false;
        // UnionPayStatus does not produce 5, so this status can only have been set on the item by
        // another route, such as the declaration's KKFKBZ.
        case 5: error_->SetError(1, name + " 缴款状态为：处理中,请先获取缴款反馈。"); return false;
        case 6: error_->SetError(1, name + " 缴款状态为：状态不明,请等待缴款状态明确后再操作。"); return false;
        default: return true;
    }
}

}  // namespace qwt::pay
