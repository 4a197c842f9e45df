// A month of classified income: one savings-interest record per payee made through the shipped
// interest manager, matched to its payee, its income set, the tax calculated, and the month saved
// in one save, against the floor of inserting the very rows that save wrote straight into the
// engine.
//
// Usage: bench_classinc_month [--samples N] [payees]   (default 3 samples of 100000)
#include <cstdio>
#include <string>

#include "bench/month/monthbench.h"
#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/managers/families.h"
#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rendezvous.h"

namespace {

using namespace qwt;
using namespace qwt::classinc;
using namespace qwt::bench;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

std::string idNumber(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "1101011990%08d", i);
    return text;
}

std::string errorOf(IQWT_FLSD_TaxItemManager* manager) {
    return ManagerError(manager, &IQWT_FLSD_TaxItemManager::GetErrorInfo);
}

MonthFamily classincMonth(int rows) {
    auto& env = TestEnv::get();
    // The managers, the factory's instances of their GUIDs as the plug-in registers them.
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) monthFail("no service factory");
    for (const auto& entry : FLSDServiceTable())
        if (entry.cls) factory->RegisterService(*Guid::fromString(entry.guid), entry.cls->create().get());
    auto payees = env.payees();
    if (!payees || payees->Init("", 0) != 0) monthFail("staff register not loaded");
    ComPtr<INsrItems> loaded;
    payees->GetNsrItems(loaded);
    for (int i = 1; i <= rows; ++i) {
        auto p = NewPayee("BENCHFLSD" + std::to_string(i), "储户" + std::to_string(i), "", "201", idNumber(i));
        p->SetNSRZT(0);
        loaded->AddNsr(p.get());
    }
    EnsureClassincSchema(env.db().get());
    ComPtr<IQWT_FLSD_TaxItemManager> manager = GetFLSDManager(FLSDManager::LGH).as<IQWT_FLSD_TaxItemManager>();
    if (!manager || manager->Init() != 0) monthFail("the interest manager did not start");
    const std::string interest = ItemCode(&ISDXMCodeDict::Get0707DM);
    MonthFamily family;
    family.key = "classinc_month";
    family.what = "classified month";
    family.table = "QWT_FLSD_MXB";
    family.clear = [](IDBMechanism* db) {
        monthExec(db, "DELETE FROM QWT_FLSD_MXB WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
    };
    family.month = [manager, interest](int count) {
        ComPtr<IQWT_FLSD_TaxItems> items;
        manager->NewTaxItems(items);
        for (int i = 1; i <= count; ++i) {
            ComPtr<IQWT_FLSD_TaxItem> r;
            if (manager->NewTaxItem(r) != 0 || !r) monthFail("no new record: " + errorOf(manager.get()));
            r->SetSDXM(interest);
            if (manager->UpdateNsrInfo("201_" + idNumber(i), r.get(), false, 0, -1) != 0)
                monthFail("payee " + std::to_string(i) + " not matched: " + errorOf(manager.get()));
            r->SetSRE(Currency::fromDouble(2000 + (i % 977) * 13.57, RoundMode::HalfUp));
            if (r->CalcTax("") != 0) monthFail("the tax of payee " + std::to_string(i) + " was not calculated");
            items->AddTaxItem(r.get());
        }
        std::string command = "SAVETYPE=INSERT;";
        if (manager->SaveObjects(items.get(), command, nullptr) != 0) monthFail("save failed: " + errorOf(manager.get()));
    };
    return family;
}

}  // namespace

int main(int argc, char** argv) { return RunMonthBench(argc, argv, 100000, classincMonth); }
