// The automatic deduction of the platform's pension records: each chosen record's premium, within
// the income record's cap, goes into the payee's income record of one item and into the month's
// pension schedule, both in one transaction.
#include <exception>
#include <set>
#include <string>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/syylbx_schema.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"
#include "wagetax/core/schedules/zbx_syylbx_schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxdkClass = "TQWT_YKYJ_ZBXSYYLBXManager";

// The WHERE binds agent, payee, month, account and check code in the same order as the WHERE of
// kZbxdkUpdateRow. The columns of the row are not read; only whether a row exists decides between
// update and insert.
constexpr const char* kZbxdkFindRow =
    "SELECT * FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYYLZHBH=? AND BSJYM=? ";
// The column order is the order of the values built in importToSYYLMXB, and the SET list of
// kZbxdkUpdateRow repeats it, so one list of twelve values serves both statements. A column added
// here must go to the same place in the other statement and in that list.
constexpr const char* kZbxdkInsertRow =
    "INSERT INTO QWT_YKYJ_SYYLBXMXB(KJYWRID, SYYLZHBH, SDYF,  NSRID, BSJYM, SBKCYF_Q, SBKCYF_Z, NDBF, YDBF, BQKCJE, "
    "SJLY, LSID)  VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The row found is the one updated: the check code is part of the key, as in the look-up, so
// that a second policy of the same account is not overwritten with this one.
constexpr const char* kZbxdkUpdateRow =
    "UPDATE QWT_YKYJ_SYYLBXMXB SET KJYWRID=?, SYYLZHBH=?, SDYF=?, NSRID=?, BSJYM=?, SBKCYF_Q=?, SBKCYF_Z=?, NDBF=?, "
    "YDBF=?, BQKCJE=?, SJLY=?, LSID=? WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYYLZHBH=? AND BSJYM=?";

std::string zbxdkTrace(const char* step) { return std::string(kZbxdkClass) + "." + step; }

// The getters hand their text back through a reference parameter; taking the getter as a member
// pointer turns that into a value usable inside an argument list. The item must not be null.
std::string zbxdkText(IQWT_YKYJ_ZBXSYYLBXItem* item, void (IQWT_YKYJ_ZBXSYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

std::string zbxdkRecordText(IQWT_YKYJ_TaxItem* record, void (IQWT_YKYJ_TaxItem::*getter)(std::string&)) {
    std::string out;
    (record->*getter)(out);
    return out;
}

}  // namespace

// Sorts out the items that pass their own Verify against the income records. The list passed is
// created when null and emptied otherwise. The return value tells only whether the check ran: it
// is 0 even when no item passed. The per-item outcome is written as text into the error
// information, which is therefore filled after a success too.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::VerifyObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                                                       ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& passed, std::string& params) {
    TraceScope trace(zbxdkTrace("VerifyObjects"));
    try {
        if (!items) return -1;
        if (!passed) NewItems(passed);
        passed->Clear();
        std::string body;
        const int total = items->GetCount();
        for (int i = 0; i < total; ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            // Both texts are declared inside the loop, so a message of one item cannot be reported
            // for the next.
            std::string fieldName, message;
            if (item->Verify(taxItems, fieldName, params, message) == 0) passed->Add(item.get());
            // A pass with the over-cap warning is reported too.
            if (message.empty()) continue;
            body += ZbxResultLine(zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetXM),
                                  zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZLX),
                                  zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZHM), message);
        }
        // The total is the number of items given, so an empty slot skipped above still counts in
        // it.
        error_->SetErrorMsg(ZbxResultText(body, total, passed->GetCount()));
        return 0;
    } catch (const std::exception& e) {
        return caught("VerifyObjects", e.what());
    }
}

// Writes the premiums into the income records and changes the passed items on the way: each
// matched item takes over the amount its record ended up with, and a payee id if it had none.
// importToSYYLMXB stores those changed items, so this step has to come first. It has no handler of
// its own; exceptions go up to ImportToDOZA.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::importToSDXMMX(IQWT_YKYJ_TaxItems* taxItems,
                                                        IQWT_YKYJ_ZBXSYYLBXItems* passed, const std::string& sdxm) {
    TraceScope trace(zbxdkTrace("ImportToSDXMMX"));
    auto manager = ZbxItemManagerOf(sdxm);
    if (!manager) {
        LogError(ZbxSyylbxTag("ImportToSDXMMX") + Format("所得项目[%s]不存在", sdxm));
        return -1;
    }
    const std::string code = ZbxRecordCode(sdxm);
    ComPtr<IQWT_YKYJ_TaxItems> changed;
    manager->NewTaxItems(changed);
    if (!changed) return -1;
    // Without income records the inner loop never runs, nothing is saved and the step still
    // succeeds.
    const int records = taxItems ? taxItems->GetCount() : 0;
    for (int p = 0; p < passed->GetCount(); ++p) {
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
        passed->GetItem(p, item);
        if (!item) continue;
        const std::string zzlx = zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZLX);
        const std::string zzhm = zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZHM);
        for (int i = 0; i < records; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            taxItems->GetTaxItem(i, record);
            // Document type and number identify the payee, and the code keeps records of other
            // income items out. The loop does not stop at the first match, so an item is applied
            // to each record that fits.
            if (!record || !ZbxRecordMatches(record.get(), zzlx, zzhm, code)) continue;
            // The deduction is worked out from the item's amount and the record's SRE, then set by
            // property name as text.
            record->SetPropValueByName(
                "BQQTKC.SYYLBX", FormatCurrency("0.####", ZbxSyylbxDeduction(item->GetBQKCJE(), record->GetSRE())));
            // The record is recalculated before the property is read back, so the item gets the
            // amount the record really holds after Calc, not the one that was asked for. A text
            // that does not parse as money counts as zero.
            record->Calc("");
            std::string written;
            record->GetPropValueByName("BQQTKC.SYYLBX", written);
            item->SetBQKCJE(Currency::parse(written).value_or(Currency()));
            // A record chosen before its payee was matched carries no payee id; the schedule row
            // needs the one of the income record it was deducted into.
            if (zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetNsrID).empty())
                item->SetNsrID(zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetNSRID));
            // Several items can hit the same record; the index check keeps it in the save list
            // once.
            if (changed->IndexOf(record.get()) < 0) changed->AddTaxItem(record.get());
        }
    }
    // The other manager keeps its own error information. It is copied because callers of this
    // manager look only at error_.
    if (changed->GetCount() > 0 && manager->SaveObjects(changed.get(), "SAVETYPE=UPDATE;", nullptr) != 0) {
        ComPtr<IErrorInfo> theirs;
        manager->GetErrorInfo(theirs);
        if (theirs) error_->Assign(theirs.get());
        return -1;
    }
    return 0;
}

// Puts one row per passed item into the month's pension schedule, updating the row with the same
// key or inserting a new one. It opens no transaction itself and stops at the first failing
// statement, so it relies on ImportToDOZA to discard the rows already written.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::importToSYYLMXB(IQWT_YKYJ_ZBXSYYLBXItems* passed) {
    TraceScope trace(zbxdkTrace("ImportToSYYLMXB"));
    auto db = WagetaxDatabase();
    EnsureSyylbxSchema(db.get());
    const std::int64_t agent = RequiredAgentId();
    const std::string sdyf = DeclarationMonth();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // Shared failure exit for the three statements: logs the reason, stores the user's message and
    // yields the -1 that is returned at once.
    auto failed = [&](const std::string& reason) {
        LogError(ZbxSyylbxTag("ImportToSYYLMXB") + " SQL ERROR:" + reason);
        error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
        return -1;
    };
    for (int p = 0; p < passed->GetCount(); ++p) {
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
        passed->GetItem(p, item);
        if (!item) continue;
        using I = IQWT_YKYJ_ZBXSYYLBXItem;
        const std::string nsrid = zbxdkText(item.get(), &I::GetNsrID);
        const std::string account = zbxdkText(item.get(), &I::GetSYYLZHBH);
        const std::string code = zbxdkText(item.get(), &I::GetBSJYM);
        const std::string month = zbxdkText(item.get(), &I::GetSBKCYF);
        std::string reason;
        if (!OpenQuery(query.get(), kZbxdkFindRow, {agent, nsrid, sdyf, account, code}, reason)) return failed(reason);
        const bool exists = !query->Eof();
        // The query object is used again for the next item, so it is closed as soon as the
        // existence of the row is known.
        query->Close();
        // The single deduction month fills both SBKCYF_Q and SBKCYF_Z, making a period of one
        // month. The schedule has one monthly amount, so YDBF and YDPJBF are added: 300 and 200
        // are stored as 500.
        BoundValues values = {agent,
                              account,
                              sdyf,
                              nsrid,
                              code,
                              month,
                              month,
                              ZbxSyylbxStored(item->GetNDBF()),
                              ZbxSyylbxStored(item->GetYDBF() + item->GetYDPJBF()),
                              ZbxSyylbxStored(item->GetBQKCJE()),
                              std::int64_t{0},
                              zbxdkText(item.get(), &I::GetPushtotaxID)};
        if (exists) {
            // The UPDATE needs its key after the twelve column values, which makes seventeen bound
            // values; the INSERT uses the twelve alone.
            values.insert(values.end(), {agent, nsrid, sdyf, account, code});
            if (!ExecCommand(command.get(), kZbxdkUpdateRow, values, reason)) return failed(reason);
        } else if (!ExecCommand(command.get(), kZbxdkInsertRow, values, reason)) {
            return failed(reason);
        }
    }
    return 0;
}

// Runs the deduction for one income item: match payee ids, load that item's records, verify, then
// write both sides in one transaction. Everything up to the verification lies outside the
// transaction. After a success the error information still holds the summary written by
// VerifyObjects.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::ImportToDOZA(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& sdxm,
                                                      IProgressView* progress) {
    TraceScope trace(zbxdkTrace("ImportToDOZA"));
    try {
        if (!items) return -1;
        ComPtr<IProgressView> fallback;
        if (!progress) {
            // The fallback pointer keeps the default view alive while the raw progress pointer
            // refers to it.
            fallback = DefaultProgressView();
            progress = fallback.get();
        }
        ProgressRun run(progress);
        progress->Prepare();
        run.start("正在进行自动抵扣，请稍等", 100, "进度");
        progress->SetMax(100);
        auto db = WagetaxDatabase();
        EnsureZbxSyylbxSchema(db.get());
        // Runs before the verification and the writes because the schedule row is keyed by the
        // payee id.
        if (!ZbxSyncPayeeIds(kZbxSyylbxTable, error_.get())) return -1;
        std::string params;
        if (auto funcs = GetGlobalBaseFuncs()) funcs->SetParamByKey(params, "SDXM", sdxm);
        ComPtr<IQWT_YKYJ_TaxItems> taxItems;
        std::string duplicates;
        int dropped = 0;
        // Limits the loaded income records to payees who occur among the chosen items, compared by
        // document type and number.
        auto chosen = [items](const std::string& zzlx, const std::string& zzhm) {
            return items->IndexOfZZLXZZHM(zzlx, zzhm) >= 0;
        };
        if (!ZbxLoadTaxItems(sdxm, chosen, taxItems, duplicates, dropped, error_.get())) return -1;
        if (!duplicates.empty()) ZbxShowDuplicates(duplicates);
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> passed;
        if (VerifyObjects(items, taxItems.get(), passed, params) != 0) return -1;
        // The income records and the schedule rows change together or not at all.
        TransactionGuard transaction(db.get());
        // The order matters: this call sets the final amount and payee id on the passed items, and
        // the next one stores them. Either return of -1 leaves before commit.
        if (importToSDXMMX(taxItems.get(), passed.get(), sdxm) != 0) return -1;
        if (importToSYYLMXB(passed.get()) != 0) return -1;
        transaction.commit();
        return 0;
    } catch (const std::exception& e) {
        return caught("ImportToDOZA", e.what());
    }
}

}  // namespace qwt::wagetax
