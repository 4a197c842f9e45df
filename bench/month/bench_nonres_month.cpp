// A month of non-resident wages: one record per payee made through the shipped non-resident wage
// manager (taken from the module nonrescore.so as the program has it), its income set, the tax
// calculated, and the month saved in one save (which brings the declaration summary up to date),
// against the floor of inserting the very rows that save wrote straight into the engine.
//
// Usage: bench_nonres_month [--samples N] [payees]   (default 3 samples of 100000)
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/month/monthbench.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/rendezvous.h"
#include "nonres/core/access.h"
#include "nonres/core/schema.h"

namespace {

using namespace qwt;
using namespace qwt::bench;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

std::string passportNumber(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "P%09d", i);
    return text;
}

std::string saveError(IQWT_FJM_TaxItemManager* manager) {
    return ManagerError(manager, &IQWT_FJM_TaxItemManager::GetErrorInfo);
}

MonthFamily nonresMonth(int rows) {
    auto& env = TestEnv::get();
    auto payees = env.payees();
    if (!payees || payees->Init("", 0) != 0) monthFail("staff register not loaded");
    ComPtr<INsrItems> loaded;
    payees->GetNsrItems(loaded);
    auto register_ = std::make_shared<std::vector<ComPtr<INsrItem>>>();
    for (int i = 1; i <= rows; ++i) {
        auto p = NewPayee("BENCHFJM" + std::to_string(i), "外籍" + std::to_string(i), "", "208", passportNumber(i));
        p->SetRZSGLX(10);
        p->SetNSRZT(0);
        p->SetGJ("840");
        loaded->AddNsr(p.get());
        register_->push_back(p);
    }
    nonres::EnsureNonresSchema(env.db().get());
    auto factory = GetServiceFactory();
    if (!factory || !factory->LoadModule(env.programFolder() + "nonrescore.so")) monthFail("nonrescore.so not loaded");
    ComPtr<IQWT_FJM_TaxItemManager> manager =
        nonres::GetFJMTaxItemManager(nonres::ManagerKind::WJRZCGZXJ).as<IQWT_FJM_TaxItemManager>();
    if (!manager) monthFail("the wage manager is not in the factory");
    MonthFamily family;
    family.key = "nonres_month";
    family.what = "non-resident month";
    family.table = "QWT_FJM_LDSDB";
    family.clear = [](IDBMechanism* db) {
        monthExec(db, "DELETE FROM QWT_FJM_LDSDB WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
    };
    family.month = [manager, register_](int count) {
        ComPtr<IQWT_FJM_TaxItems> items;
        manager->NewTaxItems(items);
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            if (manager->NewTaxItem(r, "") != 0 || !r) monthFail("no new record: " + saveError(manager.get()));
            INsrItem* p = (*register_)[static_cast<std::size_t>(i)].get();
            std::string id, name;
            p->GetNSRID(id);
            p->GetXM(name);
            r->SetNsr(p);
            r->SetNSRID(id);
            r->SetXM(name);
            r->SetSRE(Currency::fromDouble(20000 + (i % 977) * 13.57, RoundMode::HalfUp));
            if (r->CalcTax("") != 0) monthFail("the tax of " + id + " was not calculated");
            items->AddTaxItem(r.get());
        }
        std::string command = "SAVETYPE=INSERT;";
        if (manager->SaveObjects(items.get(), command, nullptr) != 0) monthFail("save failed: " + saveError(manager.get()));
    };
    return family;
}

}  // namespace

int main(int argc, char** argv) { return RunMonthBench(argc, argv, 100000, nonresMonth); }
