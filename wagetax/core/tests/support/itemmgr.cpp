/*
 * Provides a wage item manager that builds real SQL for the wage table, and an in-memory manager
 * of summary rows. TestWageManager supplies the hooks that turn fields into records and records
 * into statements, reporting bad input through ErrorInfo. FakeSBCBManager keeps its rows in a map
 * by month and item code and copies them both on the way in and on the way out. SBCBDouble shares
 * one such manager through the service factory and empties it on each call.
 */
#include "wagetax/core/tests/support/itemmgr.h"

#include <stdexcept>
#include <unordered_map>

#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/env.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

ComPtr<IQWT_YKYJ_TaxItem> newWageRecord() { return makeCom<TTestTaxItem>(); }

// Amounts are rounded to two decimals before they become a double, so no finer fraction is bound.
BoundValue money(Currency c) { return c.round2().toDouble(); }

}  // namespace

TestWageManager::TestWageManager() {
    SDXM = "0101";
    TempletName = "正常工资薪金";
    ItemClass = &newWageRecord;
}

// Without a shared table the condition is empty and no value is added. Otherwise text and value go
// together, one placeholder and one value, and the leading AND means the text must follow an
// existing condition.
void TestWageManager::GetSDXMCondition(std::string& sql, BoundValues& values) {
    sql.clear();
    if (!sharedTable) return;
    sql = " AND SDXM=?";
    values.emplace_back(SDXM);
}

void TestWageManager::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    // These local names hide the manager's members, so SDXM in the switch is the enumerator and
    // not the item code set in the constructor.
    enum Field { KJYWRID, SDYF, SDXM, KJYF, BZ, SRE, MSSD, JMSE, YKJSE, SJLY, GXBZ };
    static const std::unordered_map<std::string, Field> fields = {
        {"KJYWRID", KJYWRID}, {"SDYF", SDYF}, {"SDXM", SDXM}, {"KJYF", KJYF}, {"BZ", BZ},     {"SRE", SRE},
        {"MSSD", MSSD},       {"JMSE", JMSE}, {"YKJSE", YKJSE}, {"SJLY", SJLY}, {"GXBZ", GXBZ}};
    const auto it = fields.find(field);
    // An unknown field or a null value leaves the record's property as it was.
    if (it == fields.end() || value->IsNull()) return;
    std::string text;
    switch (it->second) {
        case KJYWRID: item->SetKJYWRID(value->AsInteger()); break;
        case SDYF: value->AsText(text), item->SetSDYF(text); break;
        case SDXM: value->AsText(text), item->SetSDXM(text); break;
        case KJYF: value->AsText(text), item->SetKJYF(text); break;
        case BZ: value->AsText(text), item->SetBZ(text); break;
        case SRE: item->SetSRE(Currency::fromDouble(value->AsFloat())); break;
        case MSSD: item->SetMSSD(Currency::fromDouble(value->AsFloat())); break;
        case JMSE: item->SetJMSE(Currency::fromDouble(value->AsFloat())); break;
        case YKJSE: item->SetYKJSE(Currency::fromDouble(value->AsFloat())); break;
        case SJLY: item->SetSJLY(value->AsInteger()); break;
        case GXBZ: item->SetGXBZ(value->AsInteger()); break;
    }
}

std::int32_t TestWageManager::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) {
    std::string saveType, nsrid, sdyf, sdxm, kjyf, bz;
    item->GetTagValue("SAVETYPE", saveType);
    item->GetNSRID(nsrid);
    // Reports success with no statement written. This stands before the amount check, so it holds
    // for a negative amount too.
    if (nsrid == emptyStatementFor) return 0;
    if (item->GetSRE() < Currency()) {
        ErrorInfo->SetError(1, "收入额不能为负数。");
        return -1;
    }
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    const std::int64_t agent = item->GetKJYWRID();
    if (saveType == "INSERT") {
        out.sql = "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, QSRQ, ZZRQ, SJLY, SRE, MSSD, JMSE, "
                  "YKJSE, GXBZ, BZ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        // The values follow the column list one by one, 14 for 14 placeholders; a new column must
        // be added at the same place in both.
        out.values = {agent, nsrid, sdyf, sdxm, kjyf, dateToStr(item->GetQSRQ()), dateToStr(item->GetZZRQ()),
                      std::int64_t{item->GetSJLY()}, money(item->GetSRE()), money(item->GetMSSD()),
                      money(item->GetJMSE()), money(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz};
    } else if (saveType == "UPDATE") {
        // The four key columns only select the row, so their values come last. The dates QSRQ and
        // ZZRQ are not updated.
        out.sql = "UPDATE QWT_YKYJ_GZXJB SET KJYF=?, SJLY=?, SRE=?, MSSD=?, JMSE=?, YKJSE=?, GXBZ=?, BZ=? "
                  "WHERE KJYWRID=? AND SDYF=? AND NSRID=? AND SDXM=?";
        out.values = {kjyf, std::int64_t{item->GetSJLY()}, money(item->GetSRE()), money(item->GetMSSD()),
                      money(item->GetJMSE()), money(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz, agent, sdyf,
                      nsrid, sdxm};
    } else if (saveType == "DELETE") {
        out.sql = "DELETE FROM QWT_YKYJ_GZXJB WHERE KJYWRID=? AND SDYF=? AND NSRID=? AND SDXM=?";
        out.values = {agent, sdyf, nsrid, sdxm};
    } else {
        ErrorInfo->SetError(1, Format("不支持的保存类型[%s]。", saveType));
        return -1;
    }
    return 0;
}

// Leaves out kcjjchj and mssd, which GetSBCBItem and SaveObject copy themselves.
void FakeSBCBItem::Assign(IQWT_YKYJ_SBCBItem* source) {
    kjywrid = source->GetKJYWRID();
    source->GetSDYF(sdyf);
    source->GetKJYF(kjyf);
    source->GetSDXM(sdxm);
    sbrc = source->GetSBRC();
    sbrs = source->GetSBRS();
    sre = source->GetSRE();
    ybtse = source->GetYBTSE();
    gxbz = source->GetGXBZ();
}

FakeSBCBManager::FakeSBCBManager() : error_(CreateErrorInfo()) {}

std::int32_t FakeSBCBManager::GetSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out, const std::string& sdyf,
                                          const std::string& sdxm) {
    ++fetches;
    // The caller gets a copy, so its changes reach the stored row only through SaveObject. For an
    // unknown key it gets a new item with both months set to sdyf, and the result is 0 as well.
    auto copy = makeCom<FakeSBCBItem>();
    if (auto* stored = row(sdyf, sdxm)) {
        copy->Assign(stored);
        copy->kcjjchj = stored->kcjjchj;
        copy->mssd = stored->mssd;
    } else {
        copy->kjywrid = TestEnv::AgentId;
        copy->sdyf = copy->kjyf = sdyf;
        copy->sdxm = sdxm;
        copy->gxbz = 1;
    }
    out = copy;
    return 0;
}

std::int32_t FakeSBCBManager::SaveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params, IDBCommand*) {
    ++saves;
    // Any saveResult other than 0 makes the save fail, but the caller sees -1 and not that number.
    // Failed attempts count in saves.
    if (saveResult != 0 || ParamOf(params, "SAVETYPE") != "INSERT") {
        error_->SetError(1, "数据保存出错。");
        return -1;
    }
    auto copy = makeCom<FakeSBCBItem>();
    copy->Assign(item);
    copy->kcjjchj = item->GetKCJJCHJ();
    copy->mssd = item->GetMSSD();
    // The key looks like "201901|0101". Saving the same month and item again replaces the row
    // without an error.
    rows[copy->sdyf + "|" + copy->sdxm] = copy;
    return 0;
}

// The map owns the row, so the pointer holds only until that row is replaced or the rows are
// cleared.
FakeSBCBItem* FakeSBCBManager::row(const std::string& sdyf, const std::string& sdxm) {
    auto it = rows.find(sdyf + "|" + sdxm);
    return it == rows.end() ? nullptr : it->second.get();
}

FakeSBCBManager& SBCBDouble() {
    static ComPtr<FakeSBCBManager> instance;
    if (!instance) {
        instance = makeCom<FakeSBCBManager>();
        auto factory = GetServiceFactory();
        if (!factory) throw std::runtime_error("服务工厂未启动");
        // Caches are released before registering, so that a manager looked up earlier is not used
        // in place of the double.
        ReleaseServiceCaches();
        factory->RegisterService(IQWT_YKYJ_SBCBManager::IID, queryAs<IInterface>(instance.get()).get());
    }
    // Runs on every call, so a reference kept from an earlier call sees its rows and counters
    // emptied too.
    instance->rows.clear();
    instance->fetches = instance->saves = 0;
    instance->saveResult = 0;
    return *instance;
}

}  // namespace qwt::wagetax::test
