// The automatic deduction of the platform's pension records: each chosen record's premium, within
// the income record's cap, goes into the payee's income record of one item and into the month's
// pension schedule, both in one transaction.
#include <exception>
#include <set>
#include <string>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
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
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"
#include "wagetax/core/schedules/zbx_syylbx_schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxdkClass = "TQWT_YKYJ_ZBXSYYLBXManager";
constexpr const char* kZbxdkDbFailureText = "执行数据库操作失败，请联系主管税务机关。";

// Payee ids of the agent's own staff register only: another company's payee with the same
// document is not this agent's payee.
constexpr const char* kZbxdkSyncPayees =
    "UPDATE QWT_YKYJ_SYYLBXMXB_ZBX SET NSRID = (SELECT B.NSRID FROM QWT_NSRJCXXZB  B WHERE B.KJYWRID = "
    "QWT_YKYJ_SYYLBXMXB_ZBX.KJYWRID AND B.ZZLX = QWT_YKYJ_SYYLBXMXB_ZBX.ZZLX AND B.ZZHM = QWT_YKYJ_SYYLBXMXB_ZBX.ZZHM "
    "LIMIT 1) WHERE KJYWRID = ? AND (NSRID IS NULL OR NSRID = '')";
constexpr const char* kZbxdkFindRow =
    "SELECT * FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYYLZHBH=? AND BSJYM=? ";
constexpr const char* kZbxdkInsertRow =
    "INSERT INTO QWT_YKYJ_SYYLBXMXB(KJYWRID, SYYLZHBH, SDYF,  NSRID, BSJYM, SBKCYF_Q, SBKCYF_Z, NDBF, YDBF, BQKCJE, "
    "SJLY, LSID)  VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The row found is the one updated: the check code is part of the key, as in the look-up, so
// that a second policy of the same account is not overwritten with this one.
constexpr const char* kZbxdkUpdateRow =
    "UPDATE QWT_YKYJ_SYYLBXMXB SET KJYWRID=?, SYYLZHBH=?, SDYF=?, NSRID=?, BSJYM=?, SBKCYF_Q=?, SBKCYF_Z=?, NDBF=?, "
    "YDBF=?, BQKCJE=?, SJLY=?, LSID=? WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYYLZHBH=? AND BSJYM=?";

std::string zbxdkTrace(const char* step) { return std::string(kZbxdkClass) + "." + step; }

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

std::string zbxdkDocumentName(const std::string& zzlx) {
    std::string name;
    if (!zzlx.empty()) GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, name);
    return name;
}

// The item manager that serves the income item; none for an item the deduction does not serve.
ComPtr<IQWT_YKYJ_TaxItemManager> zbxdkItemManager(const std::string& sdxm) {
    auto category = GetYKYJCategoryManager();
    if (!category || sdxm.empty()) return nullptr;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0100DM})) {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> m;
        category->GetGZXJManager(m);
        return ComPtr<IQWT_YKYJ_TaxItemManager>(m.get());
    }
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM})) {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> m;
        category->GetLWBCManager(m);
        return ComPtr<IQWT_YKYJ_TaxItemManager>(m.get());
    }
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM})) {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> m;
        category->GetAccumulateLWBCManager(m);
        return ComPtr<IQWT_YKYJ_TaxItemManager>(m.get());
    }
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0110DM})) {
        ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> m;
        category->GetNJLQManager(m);
        return ComPtr<IQWT_YKYJ_TaxItemManager>(m.get());
    }
    return nullptr;
}

// The code the income records carry for the item: wages and salaries as regular wages.
std::string zbxdkRecordCode(const std::string& sdxm) {
    if (!IsItemCode(sdxm, {&ISDXMCodeDict::Get0100DM})) return sdxm;
    std::string regular = ItemCode(&ISDXMCodeDict::Get0101DM);
    return regular.empty() ? std::string("0101") : regular;
}

}  // namespace

bool TQWT_YKYJ_ZBXSYYLBXManager::syncInfoFormNSRJCXXB() {
    TraceScope trace(zbxdkTrace("SyncInfoFormNSRJCXXB"));
    auto db = WagetaxDatabase();
    EnsureZbxSyylbxSchema(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), kZbxdkSyncPayees, {std::int64_t{RequiredAgentId()}}, reason)) {
        LogError(ZbxSyylbxTag("SyncInfoFormNSRJCXXB") + " SQL ERROR:" + reason);
        error_->SetError(1, kZbxdkDbFailureText);
        return false;
    }
    return true;
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::loadTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& taxItems, const std::string& sdxm,
                                                      IQWT_YKYJ_ZBXSYYLBXItems* records) {
    TraceScope trace(zbxdkTrace("LoadTaxItems"));
    auto manager = zbxdkItemManager(sdxm);
    if (!manager) return -1;
    if (!taxItems) manager->NewTaxItems(taxItems);
    if (!taxItems) return -1;
    taxItems->Clear();
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager->GetQueryCondition(condition);
    const std::string sdyf = DeclarationMonth();
    if (condition) {
        condition->SetSDYF_Q(sdyf);
        condition->SetSDYF_Z(sdyf);
    }
    ComPtr<IQWT_YKYJ_TaxItems> working;
    manager->LoadObjects(working, true, nullptr, nullptr, condition.get(), false);
    if (!working) return -1;
    std::set<std::string> seen, reported;
    std::string report;
    for (int i = 0; i < working->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        working->GetTaxItem(i, record);
        if (!record) continue;
        const std::string zzlx = zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetZZLX);
        const std::string zzhm = zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetZZHM);
        const std::string key = zzlx + "=" + zzhm + "=" + zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetSDXM);
        if (seen.insert(key).second) {
            taxItems->AddTaxItem(record.get());
            continue;
        }
        if (reported.count(key) || !records || records->IndexOfZZLXZZHM(zzlx, zzhm) < 0) continue;
        reported.insert(key);
        report += Format("证件类型[%s] 证件号码[%s] 姓名[%s]", zbxdkDocumentName(zzlx), zzhm,
                         zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetXM)) +
                  "\r\n";
    }
    if (!reported.empty()) {
        if (auto ui = GetUIService())
            ui->ShowResultText(
                "以下人员抵扣的所得项目存在多条数据，系统将随机对其中一条数据进行抵扣，请自行核对数据的准确性。\r\n" + report,
                "关闭", "结果");
    }
    return 0;
}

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
            std::string fieldName, message;
            if (item->Verify(taxItems, fieldName, params, message) == 0) passed->Add(item.get());
            if (message.empty()) continue;
            body += Format("姓名[%s] 证件类型[%s] 证件号码[%s] ", zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetXM),
                           zbxdkDocumentName(zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZLX)),
                           zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetZZHM)) +
                    message + "\r\n\r\n";
        }
        const int ok = passed->GetCount();
        error_->SetErrorMsg("自动扣除结果信息\r\n" + std::string(51, '=') + "\r\n\r\n" + body +
                           Format("本次需自动扣除%d人，其中成功%d人，失败%d人。", total, ok, total - ok));
        return 0;
    } catch (const std::exception& e) {
        return caught("VerifyObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::importToSDXMMX(IQWT_YKYJ_TaxItems* taxItems,
                                                        IQWT_YKYJ_ZBXSYYLBXItems* passed, const std::string& sdxm) {
    TraceScope trace(zbxdkTrace("ImportToSDXMMX"));
    auto manager = zbxdkItemManager(sdxm);
    if (!manager) {
        LogError(ZbxSyylbxTag("ImportToSDXMMX") + Format("所得项目[%s]不存在", sdxm));
        return -1;
    }
    const std::string code = zbxdkRecordCode(sdxm);
    ComPtr<IQWT_YKYJ_TaxItems> changed;
    manager->NewTaxItems(changed);
    if (!changed) return -1;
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
            if (!record || zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetZZLX) != zzlx ||
                zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetZZHM) != zzhm ||
                zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetSDXM) != code)
                continue;
            record->SetPropValueByName(
                "BQQTKC.SYYLBX", FormatCurrency("0.####", ZbxSyylbxDeduction(item->GetBQKCJE(), record->GetSRE())));
            record->Calc("");
            std::string written;
            record->GetPropValueByName("BQQTKC.SYYLBX", written);
            item->SetBQKCJE(Currency::parse(written).value_or(Currency()));
            // A record chosen before its payee was matched carries no payee id; the schedule row
            // needs the one of the income record it was deducted into.
            if (zbxdkText(item.get(), &IQWT_YKYJ_ZBXSYYLBXItem::GetNsrID).empty())
                item->SetNsrID(zbxdkRecordText(record.get(), &IQWT_YKYJ_TaxItem::GetNSRID));
            if (changed->IndexOf(record.get()) < 0) changed->AddTaxItem(record.get());
        }
    }
    if (changed->GetCount() > 0 && manager->SaveObjects(changed.get(), "SAVETYPE=UPDATE;", nullptr) != 0) {
        ComPtr<IErrorInfo> theirs;
        manager->GetErrorInfo(theirs);
        if (theirs) error_->Assign(theirs.get());
        return -1;
    }
    return 0;
}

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
    auto failed = [&](const std::string& reason) {
        LogError(ZbxSyylbxTag("ImportToSYYLMXB") + " SQL ERROR:" + reason);
        error_->SetError(1000002, kZbxdkDbFailureText);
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
        query->Close();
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
            values.insert(values.end(), {agent, nsrid, sdyf, account, code});
            if (!ExecCommand(command.get(), kZbxdkUpdateRow, values, reason)) return failed(reason);
        } else if (!ExecCommand(command.get(), kZbxdkInsertRow, values, reason)) {
            return failed(reason);
        }
    }
    return 0;
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::ImportToDOZA(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& sdxm,
                                                      IProgressView* progress) {
    TraceScope trace(zbxdkTrace("ImportToDOZA"));
    try {
        if (!items) return -1;
        ComPtr<IProgressView> fallback;
        if (!progress) {
            fallback = DefaultProgressView();
            progress = fallback.get();
        }
        ProgressRun run(progress);
        progress->Prepare();
        run.start("正在进行自动抵扣，请稍等", 100, "进度");
        progress->SetMax(100);
        if (!syncInfoFormNSRJCXXB()) return -1;
        std::string params;
        if (auto funcs = GetGlobalBaseFuncs()) funcs->SetParamByKey(params, "SDXM", sdxm);
        ComPtr<IQWT_YKYJ_TaxItems> taxItems;
        if (loadTaxItems(taxItems, sdxm, items) != 0) return -1;
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> passed;
        if (VerifyObjects(items, taxItems.get(), passed, params) != 0) return -1;
        auto db = WagetaxDatabase();
        TransactionGuard transaction(db.get());
        if (importToSDXMMX(taxItems.get(), passed.get(), sdxm) != 0) return -1;
        if (importToSYYLMXB(passed.get()) != 0) return -1;
        transaction.commit();
        return 0;
    } catch (const std::exception& e) {
        return caught("ImportToDOZA", e.what());
    }
}

}  // namespace qwt::wagetax
