// The payment tables: storing batches, their arrears lines and the agreements, loading them back,
// and the payment status a batch's return code gives, written into the declaration records.
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/access.h"
#include "pay/core/k7/k7manager.h"
#include "pay/core/k7/k7status.h"
#include "pay/core/records/payrecords.h"

namespace qwt::pay {

namespace {

// A null row, a field the row does not have and an SQL NULL all give the empty string, so callers
// cannot tell them apart and need no null checks of their own.
std::string rowText(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> v;
    std::string out;
    if (row && row->GetValueByName(field, v) && v && !v->IsNull()) v->AsText(out);
    return out;
}

// Text that does not parse, including the empty string rowText gives for NULL, becomes a default
// Currency instead of an error, so one bad amount does not stop a load.
Currency rowMoney(IDBRecord* row, const char* field) { return Currency::parse(rowText(row, field)).value_or(Currency()); }

// Falls back to 0 in the same cases where rowText gives an empty string, so a stored 0 and a NULL
// look alike.
std::int64_t rowInt(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> v;
    if (row && row->GetValueByName(field, v) && v && !v->IsNull()) return v->AsInt64();
    return 0;
}

// Dates are bound as text, and PayDate reads the same columns back in fillBatch and GetZSPMs. The
// two must agree on the format, or stored dates will not load.
std::string dayText(TDateTime d) { return dateToStr(d); }

// Throws instead of returning null, so callers use the result unchecked. LoadObjects and
// LoadXYObjectsEx turn the exception into a return code; GetZSPMs and LoadPCItemsByWYSBH let it
// pass to their caller.
ComPtr<IDBQuery> payQuery(IDBMechanism* db) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q) throw ServiceError("创建数据库查询失败！");
    return q;
}

// The same contract as payQuery. The Update methods that use it have no try block, so the
// exception leaves them.
ComPtr<IDBCommand> payCommand(IDBMechanism* db) {
    ComPtr<IDBCommand> c;
    db->NewCommand(0, c);
    if (!c) throw ServiceError("创建数据库命令失败！");
    return c;
}

// Fills a batch from a JKZB row; withStatus false leaves SJSE and JKZT alone.
void fillBatch(ITaxPayK7PCItem* b, IDBRecord* row, bool withStatus) {
    b->SetYZPZXH(rowText(row, "YZPZXH"));
    b->SetWYSBH(rowText(row, "WYSBH"));
    b->SetDZSPHM(rowText(row, "DZSPHM"));
    b->SetKKFHDM(rowText(row, "KKFHDM"));
    b->SetKKFHMC(rowText(row, "KKFHMC"));
    b->SetSDYF(rowText(row, "SDYF"));
    b->SetBBLB(rowText(row, "BBLB"));
    b->SetJKQX(PayDate(rowText(row, "JKQX")));
    b->SetJKRQ(PayDate(rowText(row, "JKRQ")));
    b->SetJKXX(rowText(row, "JKXX"));
    b->SetSFXYH(rowText(row, "SFXYH"));
    b->SetYBLSH(rowText(row, "YBLSH"));
    if (withStatus) {
        b->SetSJSE(rowMoney(row, "SJSE"));
        // UpdateJKZB stores no status column; the status is worked out again from the stored
        // return code on each load. A changed mapping in StatusOfReturnCode therefore also changes
        // how old rows are shown.
        b->SetJKZT(StatusOfReturnCode(rowText(row, "KKFHDM")));
    }
    b->SetSBXH(rowText(row, "SBXH"));
    b->SetQDSY(static_cast<std::int32_t>(rowInt(row, "QDSY")));
}

}  // namespace

// The match is on the exact text, and a code not listed here counts as a failure: "002" gives
// PayFailed, and so would "0" or "000" with a space. A new code that is not a failure must be
// added here and in ResultLineOfReturnCode, which keeps its own list.
std::int32_t StatusOfReturnCode(const std::string& code) {
    if (code.empty() || code == "001") return PayNone;  // nothing yet, or only part deducted
    if (code == "000") return PayDone;
    if (code == "003") return PayPending;
    if (code == "004") return PayUnclear;
    if (code == "005") return PayNothing;
    return PayFailed;
}

// Writes each batch as an insert or an update, keyed by agent and WYSBH, then replaces its arrears
// lines through storeLines. No transaction is opened here, and the first failure returns at once,
// with the statements before it already run. A null list counts as nothing to do and gives 0.
std::int32_t TTaxPayK7Manager::UpdateJKZB(ITaxPayK7PCItems* list, ITaxPayK7XYItem* agreement) {
    TraceScope trace("TTaxPayK7Manager.UpdateJKZB");
    if (!list) return 0;
    ComPtr<IDBMechanism> db = PayDatabase();
    ComPtr<IDBQuery> query = payQuery(db.get());
    ComPtr<IDBCommand> command = payCommand(db.get());
    const std::int64_t agent = PayAgent()->GetKJYWRID();
    // Stays empty without an agreement. Only the insert binds it, so the agreement passed in has
    // no effect on a batch that is already stored.
    std::string sfxyh;
    if (agreement) agreement->GetSFXYH(sfxyh);
    static const std::string find = "SELECT 1 FROM JKZB WHERE KJYWRID=? AND WYSBH=?";
    static const std::string insert =
        "INSERT INTO JKZB(KJYWRID, WYSBH, YZPZXH, SDYF, BBLB, DZSPHM, KKFHDM, KKFHMC, JKRQ, JKQX, JKXX, SFXYH, "
        "YBLSH, SJSE, SBXH, QDSY) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // YZPZXH and SFXYH are left out on purpose of the SET list's effect: a row keeps the values it
    // was first inserted with. The two key values come last here but first in the insert, so the
    // value lists below differ in order.
    static const std::string update =
        "UPDATE JKZB SET SDYF=?, BBLB=?, DZSPHM=?, KKFHDM=?, KKFHMC=?, JKRQ=?, JKQX=?, JKXX=?, YBLSH=?, SJSE=?, "
        "SBXH=?, QDSY=? WHERE KJYWRID=? AND WYSBH=?";
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (!b) continue;
        std::string wysbh, yzpzxh, sdyf, bblb, dzsphm, kkfhdm, kkfhmc, jkxx, yblsh, sbxh;
        b->GetWYSBH(wysbh);
        b->GetYZPZXH(yzpzxh);
        b->GetSDYF(sdyf);
        b->GetBBLB(bblb);
        b->GetDZSPHM(dzsphm);
        b->GetKKFHDM(kkfhdm);
        b->GetKKFHMC(kkfhmc);
        b->GetJKXX(jkxx);
        b->GetYBLSH(yblsh);
        b->GetSBXH(sbxh);
        std::string reason;
        if (!OpenQuery(query.get(), find, {agent, wysbh}, reason)) return dbFailed(find, reason);
        // Must be read before Close, since the answer is whether the cursor stands on a row. The
        // query object is then reused for the next batch.
        const bool exists = !query->Eof();
        query->Close();
        // Amounts are bound as text with two decimals, which rowMoney parses again on load.
        const std::string sjse = b->GetSJSE().toString(2);
        const std::int64_t qdsy = b->GetQDSY();
        bool ok;
        if (!exists)
            ok = ExecCommand(command.get(), insert,
                             {agent, wysbh, yzpzxh, sdyf, bblb, dzsphm, kkfhdm, kkfhmc, dayText(b->GetJKRQ()),
                              dayText(b->GetJKQX()), jkxx, sfxyh, yblsh, sjse, sbxh, qdsy},
                             reason);
        else
            ok = ExecCommand(command.get(), update,
                             {sdyf, bblb, dzsphm, kkfhdm, kkfhmc, dayText(b->GetJKRQ()), dayText(b->GetJKQX()), jkxx, yblsh,
                              sjse, sbxh, qdsy, agent, wysbh},
                             reason);
        // The same flag that chose the statement picks the SQL to report, so the error shows the
        // statement that really failed.
        if (!ok) return dbFailed(exists ? update : insert, reason);
        ComPtr<ITaxPayK7ZSPMItems> lines;
        b->GetZSPMItems(lines);
        // storeLines has already reported its error through dbFailed, so only the code is passed
        // on. A null line list is allowed here and clears the stored lines.
        if (storeLines(command.get(), agent, b.get(), lines.get()) != 0) return -1;
    }
    return 0;
}

// Replaces the lines of one batch without touching its JKZB row. The batch must not be null,
// because storeLines reads its WYSBH unchecked.
std::int32_t TTaxPayK7Manager::UpdateZSPM(ITaxPayK7PCItem* batch, ITaxPayK7ZSPMItems* lines) {
    TraceScope trace("TTaxPayK7Manager.UpdateZSPM");
    ComPtr<IDBMechanism> db = PayDatabase();
    ComPtr<IDBCommand> command = payCommand(db.get());
    return storeLines(command.get(), PayAgent()->GetKJYWRID(), batch, lines);
}

// Deletes the stored lines of the batch and inserts the given ones, so a line dropped from the
// list also goes from the table. A null or empty list leaves the batch with no lines. Taking the
// command from the caller lets UpdateJKZB use one for the whole run.
std::int32_t TTaxPayK7Manager::storeLines(IDBCommand* command, std::int64_t agent, ITaxPayK7PCItem* batch,
                                          ITaxPayK7ZSPMItems* lines) {
    std::string wysbh;
    batch->GetWYSBH(wysbh);
    static const std::string remove = "DELETE FROM JKMX WHERE KJYWRID=? AND WYSBH=?";
    static const std::string insert =
        "INSERT INTO JKMX(KJYWRID, YZPZXH, WYSBH, YZPZMXXH, YBTSE, SKGKDM, ZSSWJGDM, ZSPMDM, ZSPMMC, SL, SKSSQ_Q, "
        "SKSSQ_Z, JKQX, SJSE, ZNJ, ZNTS, VERSION, SKSSSWJGDM) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    std::string reason;
    // The delete has to come first; after the inserts it would remove the new lines as well.
    if (!ExecCommand(command, remove, {agent, wysbh}, reason)) return dbFailed(remove, reason);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<ITaxPayK7ZSPMItem> l;
        lines->GetItem(i, l);
        if (!l) continue;
        std::string yzpzxh, lineWysbh, skgkdm, zsswjgdm, zspmdm, zspmmc, version, skssswjgdm;
        l->GetYZPZXH(yzpzxh);
        l->GetWYSBH(lineWysbh);
        l->GetSKGKDM(skgkdm);
        l->GetZSSWJGDM(zsswjgdm);
        l->GetZSPMDM(zspmdm);
        l->GetZSPMMC(zspmmc);
        l->GetVERSION(version);
        l->GetSKSSSWJGDM(skssswjgdm);
        // The line belongs to its batch whatever WYSBH it carried in.
        if (!ExecCommand(command, insert,
                         {agent, yzpzxh, wysbh, static_cast<std::int64_t>(l->GetYZPZMXXH()), l->GetYBTSE().toString(2),
                          skgkdm, zsswjgdm, zspmdm, zspmmc, l->GetSL().toString(2), dayText(l->GetSKSSQ_Q()),
                          dayText(l->GetSKSSQ_Z()), dayText(l->GetJKQX()), l->GetSJSE().toString(2), l->GetZNJ().toString(2),
                          l->GetZNTS().toString(2), version, skssswjgdm},
                         reason))
            return dbFailed(insert, reason);
    }
    return 0;
}

// The list replaces everything stored for the agent, so callers must pass the full set: with three
// agreements stored and one in the list, one remains. A null or empty list leaves none.
std::int32_t TTaxPayK7Manager::UpdateSFXY(ITaxPayK7XYItems* list) {
    TraceScope trace("TTaxPayK7Manager.UpdateSFXY");
    ComPtr<IDBMechanism> db = PayDatabase();
    ComPtr<IDBCommand> command = payCommand(db.get());
    const std::int64_t agent = PayAgent()->GetKJYWRID();
    static const std::string remove = "DELETE FROM SFXY WHERE KJYWRID=?";
    static const std::string insert =
        "INSERT INTO SFXY(KJYWRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, YHYYWDDM, XZQHSZDM, QSYHHH, "
        "KHYHHH, JKZH, JKZHMC, SFXYZTDM, SFXYYZXX, SFXYYZTGRQ, PKBZ, SJTBSJ, GXSJ) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    std::string reason;
    if (!ExecCommand(command.get(), remove, {agent}, reason)) return dbFailed(remove, reason);
    // The order must follow the insert's columns, because values are bound by position. The agent
    // goes before these 17 and GXSJ after them, which makes the 19 placeholders; a new column
    // needs a change in both places.
    static const char* const fields[] = {"SFXYDJUUID", "DJXH",   "SKSSSWJGDM", "SFXYH",    "YHHBDM",     "YHHBMC",
                                         "YHYYWDDM",   "XZQHSZDM", "QSYHHH",   "KHYHHH",   "JKZH",       "JKZHMC",
                                         "SFXYZTDM",   "SFXYYZXX", "SFXYYZTGRQ", "PKBZ",   "SJTBSJ"};
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7XYItem> a;
        list->GetItem(i, a);
        if (!a) continue;
        BoundValues values{agent};
        for (const char* f : fields) {
            std::string v;
            a->GetPropValueByName(f, v);
            values.emplace_back(v);
        }
        // Set apart from the loop because it comes from a typed getter and needs its own
        // conversion to text.
        values.emplace_back(dateTimeToStr(a->GetGXSJ()));
        if (!ExecCommand(command.get(), insert, values, reason)) return dbFailed(insert, reason);
    }
    return 0;
}

// Works out each batch's status from its return code, sets it on the batch and saves it with the
// result text in the declaration of the same WYSBH. A failed load or save returns -1 at once, and
// batches handled before it keep their new status.
std::int32_t TTaxPayK7Manager::UpadteJKZT(ITaxPayK7PCItems* list) {
    TraceScope trace("TTaxPayK7Manager.UpadteJKZT");
    if (!list) return 0;
    std::string summary;
    // Follows the last batch only. Codes "000" then "003" leave it false and no message is set;
    // "003" then "000" leave it true with the text of the second batch.
    bool lastHadLine = false;
    // The declarations read once and found by WYSBH (the first of a WYSBH, as a scan would):
    // reading them again for every batch made a long list quadratic.
    DeclareList infos;
    std::unordered_map<std::string, ComPtr<IQWT_DeclareInfo>> byWysbh;
    // An empty list needs no declarations, so the load is skipped.
    if (list->GetCount() > 0) {
        if (LoadDeclareInfos(nullptr, infos) != 0) return -1;
        byWysbh.reserve(infos.size());
        for (const auto& info : infos) {
            std::string id;
            info->GetWYSBH(id);
            byWysbh.emplace(std::move(id), info);
        }
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (!b) continue;
        std::string code, name, sdyf, bblb, wysbh;
        b->GetKKFHDM(code);
        b->GetKKFHMC(name);
        b->GetSDYF(sdyf);
        b->GetBBLB(bblb);
        b->GetWYSBH(wysbh);
        // Each batch from its own code: a code the table does not list never takes the status
        // of the batch before it.
        const std::int32_t status = StatusOfReturnCode(code);
        const std::string line = ResultLineOfReturnCode(code, name, b->GetSJSE());
        lastHadLine = !line.empty();
        if (lastHadLine) summary = "[" + PayMonthText(sdyf) + "][" + GetBBLBMC(bblb) + "]" + line;

        // A batch without a declaration is no error: it still gets its JKZT below and can still
        // supply the summary.
        if (const auto found = byWysbh.find(wysbh); found != byWysbh.end()) {
            found->second->SetKKFKBZ(status);
            // Written even when the line is empty, so a batch now at "003" clears the result text
            // left by an earlier attempt.
            found->second->SetKKFKXX(line);
            if (SaveDeclareInfo(found->second.get()) != 0) return -1;
        }
        b->SetJKZT(status);
    }
    // The summary goes through the error object even when the payment succeeded and the method
    // returns 0, so a message there does not by itself mean failure.
    if (lastHadLine) error_->SetErrorMsg(summary);
    return 0;
}

// The text for a finished attempt, ending in a line break. The amount appears only for "000" and
// "001", the bank's text in name only for failures: "002" with name "X" gives "缴款失败，失败原因[X]！". A
// partial deduction, "001", has a line here although StatusOfReturnCode gives PayNone for it.
std::string ResultLineOfReturnCode(const std::string& code, const std::string& name, Currency sjse) {
    if (code == "000") return Format("缴款成功，扣款金额[%s]！", sjse.toString(2)) + "\r\n";
    if (code == "001")
        return Format("部分扣款成功，已缴金额[%s],若您的银行账户余额不足，请尽快充值后重新缴纳剩余税款。", sjse.toString(2)) +
               "\r\n";
    // These codes have no result to tell. UpadteJKZT takes the empty string as "no line", so it
    // must stay empty, without even a line break.
    if (code.empty() || code == "003" || code == "004" || code == "005") return {};
    return Format("缴款失败，失败原因[%s]！", name) + "\r\n";
}

// Reads the agent's batches in stored order, then the arrears lines of each through GetZSPMs. A
// null condition gives all the agent's batches. The progress view is not used.
std::int32_t TTaxPayK7Manager::LoadObjects(ITaxPayK7PCQueryCondition* condition, ComPtr<ITaxPayK7PCItems>& list,
                                           IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.LoadObjects");
    try {
        ComPtr<IDBMechanism> db = PayDatabase();
        std::string sql = "SELECT * FROM JKZB WHERE KJYWRID=?";
        BoundValues values{static_cast<std::int64_t>(PayAgent()->GetKJYWRID())};
        if (condition) {
            std::string q, z;
            condition->GetSDYF_Q(q);
            condition->GetSDYF_Z(z);
            // Either bound may be missing, and both are inclusive. Each clause is added together
            // with its value, so with both bounds the values run agent, q, z, in the order of the
            // question marks.
            if (!q.empty()) {
                sql += " AND SDYF>=?";
                values.emplace_back(q);
            }
            if (!z.empty()) {
                sql += " AND SDYF<=?";
                values.emplace_back(z);
            }
            // With no status column to query, the filter goes by the return code that stands for
            // the status. Other statuses add no clause, so asking for PayFailed returns batches of
            // every status.
            if (condition->GetJKZT() == PayDone || condition->GetJKZT() == PayPending) {
                sql += " AND KKFHDM=?";
                values.emplace_back(std::string(condition->GetJKZT() == PayDone ? "000" : "003"));
            }
        }
        sql += " ORDER BY ROWID";
        ComPtr<IDBQuery> query = payQuery(db.get());
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) return queryFailed(sql, reason);
        // Only reached once the query has opened, so a failed query leaves the caller's list as it
        // was. A list passed in is emptied and reused.
        if (!list) CreatePCItems(list);
        list->Clear();
        ComPtr<IDBRecord> row;
        // Fetched once; the loop reads the same record object after each Next.
        query->GetRecord(row);
        for (; !query->Eof(); query->Next()) {
            ComPtr<ITaxPayK7PCItem> b;
            list->NewItem(b);
            // The status must be filled before GetZSPMs runs, because that method checks JKZT and
            // SJSE to decide whether to correct the paid amount.
            fillBatch(b.get(), row.get(), true);
            list->AddItem(b.get());
        }
        query->Close();
        // The lines afterwards: one query is open at a time on the connection.
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            list->GetItem(i, b);
            if (const std::int32_t r = GetZSPMs(b.get()); r != 0) return r;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadObjects", e);
    }
}

// Reloads a batch's lines from JKMX and recomputes its YBTSE as the sum of YBTSE plus ZNJ over the
// lines. Lines of 100.00 + 5.00 and 50.00 + 0.00 give 155.00; no lines give the default amount.
// Lines already held by the batch are dropped, unsaved changes included.
std::int32_t TTaxPayK7Manager::GetZSPMs(ITaxPayK7PCItem* batch) {
    TraceScope trace("TTaxPayK7Manager.GetZSPMs");
    ComPtr<IDBMechanism> db = PayDatabase();
    std::string wysbh;
    batch->GetWYSBH(wysbh);
    static const std::string sql = "SELECT * FROM JKMX WHERE KJYWRID=? AND WYSBH=? ORDER BY ROWID";
    ComPtr<IDBQuery> query = payQuery(db.get());
    std::string reason;
    if (!OpenQuery(query.get(), sql, {static_cast<std::int64_t>(PayAgent()->GetKJYWRID()), wysbh}, reason))
        return queryFailed(sql, reason);
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    lines->Clear();
    Currency ybtse, sjse;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    for (; !query->Eof(); query->Next()) {
        ComPtr<ITaxPayK7ZSPMItem> l;
        lines->AddNew(l);
        l->SetYZPZXH(rowText(row.get(), "YZPZXH"));
        l->SetWYSBH(rowText(row.get(), "WYSBH"));
        l->SetYZPZMXXH(static_cast<std::int32_t>(rowInt(row.get(), "YZPZMXXH")));
        l->SetYBTSE(rowMoney(row.get(), "YBTSE"));
        l->SetSKGKDM(rowText(row.get(), "SKGKDM"));
        l->SetZSSWJGDM(rowText(row.get(), "ZSSWJGDM"));
        l->SetZSPMDM(rowText(row.get(), "ZSPMDM"));
        l->SetZSPMMC(rowText(row.get(), "ZSPMMC"));
        l->SetSL(rowMoney(row.get(), "SL"));
        l->SetSKSSQ_Q(PayDate(rowText(row.get(), "SKSSQ_Q")));
        l->SetSKSSQ_Z(PayDate(rowText(row.get(), "SKSSQ_Z")));
        l->SetJKQX(PayDate(rowText(row.get(), "JKQX")));
        l->SetSJSE(rowMoney(row.get(), "SJSE"));
        l->SetZNJ(rowMoney(row.get(), "ZNJ"));
        l->SetZNTS(rowMoney(row.get(), "ZNTS"));
        l->SetVERSION(rowText(row.get(), "VERSION"));
        l->SetSKSSSWJGDM(rowText(row.get(), "SKSSSWJGDM"));
        ybtse = PayAdd(ybtse, PayAdd(l->GetYBTSE(), l->GetZNJ(), "缴款明细的应补退税额"), "缴款明细的应补退税额");
        sjse = PayAdd(sjse, l->GetSJSE(), "缴款明细的实缴税额");
    }
    query->Close();
    batch->SetYBTSE(ybtse);
    // Only a paid batch whose amount differs from the amount due is corrected. With 150.00 stored,
    // 155.00 due and lines adding up to 155.00 paid, SJSE becomes 155.00; under any other status
    // the 150.00 stays.
    if (batch->GetSJSE() != ybtse && batch->GetJKZT() == PayDone) batch->SetSJSE(sjse);
    return 0;
}

// Adds stored batches to the list without clearing it, either for the serials given or, when there
// are none, for the declarations PayToPayInPeriod picks. Under the "SFXY" model it returns 0
// without loading, and the list may then still be null.
std::int32_t TTaxPayK7Manager::LoadPCItemsByWYSBH(ITaxPayK7PCQueryCondition* condition, ComPtr<ITaxPayK7PCItems>& list,
                                                  const std::string& serials) {
    TraceScope trace("TTaxPayK7Manager.LoadPCItemsByWYSBH");
    std::string model;
    GetPayTaxModel(model);
    if (model == "SFXY") return 0;
    std::vector<std::string> ids;
    if (!serials.empty()) {
        std::size_t from = 0;
        // Empty parts are dropped, so "A,,B," gives A and B. The bound includes size() because a
        // trailing comma moves from to the very end, where substr still gives an empty string; the
        // missing comma then ends the loop.
        while (from <= serials.size()) {
            const std::size_t comma = serials.find(',', from);
            const std::string id = serials.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!id.empty()) ids.push_back(id);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    } else {
        DeclareList infos;
        if (LoadDeclareInfos(condition, infos) != 0) return -1;
        for (const auto& info : PayToPayInPeriod(infos, condition)) {
            std::string id;
            info->GetWYSBH(id);
            ids.push_back(id);
        }
    }
    // Without this the statement would end in "IN ()", which standard SQL does not accept.
    if (ids.empty()) return 0;
    // Each serial bound, and only the agent's own rows.
    std::string sql = "SELECT * FROM JKZB WHERE KJYWRID=? AND WYSBH IN (";
    BoundValues values{static_cast<std::int64_t>(PayAgent()->GetKJYWRID())};
    // One placeholder per serial: three serials give "?,?,?" and four bound values, the agent
    // first.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sql += i ? ",?" : "?";
        values.emplace_back(ids[i]);
    }
    sql += ") ORDER BY ROWID";
    ComPtr<IDBMechanism> db = PayDatabase();
    ComPtr<IDBQuery> query = payQuery(db.get());
    std::string reason;
    if (!OpenQuery(query.get(), sql, values, reason)) return queryFailed(sql, reason);
    if (!list) CreatePCItems(list);
    // Keeps only the batches added by this call, so that GetZSPMs does not reload the lines and
    // amounts of those the caller already had.
    std::vector<ComPtr<ITaxPayK7PCItem>> added;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    for (; !query->Eof(); query->Next()) {
        // The check runs against the growing list, so it skips both batches the caller already had
        // and a WYSBH repeated among the rows.
        if (list->IndexOfWYSBH(rowText(row.get(), "WYSBH")) >= 0) continue;
        ComPtr<ITaxPayK7PCItem> b;
        list->NewItem(b);
        // Unlike LoadObjects, this leaves SJSE and JKZT as NewItem set them, so the stored result
        // of an earlier attempt does not show on these batches.
        fillBatch(b.get(), row.get(), false);
        list->AddItem(b.get());
        added.push_back(b);
    }
    query->Close();
    // The amount to pay is the lines' sum, taken once.
    for (const auto& b : added)
        if (const std::int32_t r = GetZSPMs(b.get()); r != 0) return r;
    return 0;
}

// Loads the agreements of the current agent. The catch here covers what LoadXYObjectsEx cannot,
// such as an exception from PayAgent() while the arguments are built.
std::int32_t TTaxPayK7Manager::LoadXYObjects(ComPtr<ITaxPayK7XYItems>& list, IInterface* condition,
                                             IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.LoadXYObjects");
    try {
        return LoadXYObjectsEx(std::to_string(PayAgent()->GetKJYWRID()), list, progress, condition);
    } catch (const std::exception& e) {
        return caught("LoadXYObjects", e);
    }
}

// Takes the agent as text, so agreements of an agent other than the current one can be loaded. An
// empty or non-numeric id gives -1 before the list is touched.
std::int32_t TTaxPayK7Manager::LoadXYObjectsEx(const std::string& kjywrid, ComPtr<ITaxPayK7XYItems>& list,
                                               IProgressView*, IInterface*) {
    TraceScope trace("TTaxPayK7Manager.LoadXYObjectsEx");
    try {
        if (kjywrid.empty()) return -1;
        long long agent = 0;
        if (!tryParseInt(kjywrid, agent)) return -1;
        if (!list) CreateXYItems(list);
        // Cleared before the query opens, so a failed query leaves an empty list here, whereas
        // LoadObjects keeps the old content.
        list->Clear();
        ComPtr<IDBMechanism> db = PayDatabase();
        static const std::string sql = "SELECT * FROM SFXY WHERE KJYWRID=? ORDER BY ROWID";
        ComPtr<IDBQuery> query = payQuery(db.get());
        std::string reason;
        if (!OpenQuery(query.get(), sql, {static_cast<std::int64_t>(agent)}, reason)) return queryFailed(sql, reason);
        // The same 17 names that UpdateSFXY stores. They serve as column and property names alike,
        // so a field added on one side only is lost between saving and loading.
        static const char* const fields[] = {"SFXYDJUUID", "DJXH",     "SKSSSWJGDM", "SFXYH",      "YHHBDM", "YHHBMC",
                                             "YHYYWDDM",   "XZQHSZDM", "QSYHHH",     "KHYHHH",     "JKZH",   "JKZHMC",
                                             "SFXYZTDM",   "SFXYYZXX", "SFXYYZTGRQ", "PKBZ",       "SJTBSJ"};
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        for (; !query->Eof(); query->Next()) {
            ComPtr<ITaxPayK7XYItem> a;
            list->AddNew(a);
            for (const char* f : fields) a->SetPropValueByName(f, rowText(row.get(), f));
            a->SetGXSJ(PayDate(rowText(row.get(), "GXSJ")));
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadXYObjectsEx", e);
    }
}

}  // namespace qwt::pay
