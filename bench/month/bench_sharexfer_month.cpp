// A month of restricted-share transfers: one transfer record per payee made through the shipped
// item manager, its shares and price set, the tax calculated, and the month saved in one save
// (which brings the month's declaration record up to date), against the floor of inserting the
// very rows that save wrote straight into the engine.
//
// Usage: bench_sharexfer_month [--samples N] [payees]   (default 3 samples of 100000)
#include <memory>
#include <string>
#include <vector>

#include "bench/month/monthbench.h"
#include "kernel/getters.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/sharexfer.h"
#include "kernel/rendezvous.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/records/schema.h"
#include "sharexfer/core/managers/xsgmgr.h"

namespace {

using namespace qwt;
using namespace qwt::sharexfer;
using namespace qwt::bench;
using qwt::testsupport::TestEnv;

std::string lastError(IQWT_FLSD_XSGMgr* manager) { return ManagerError(manager, &IQWT_FLSD_XSGMgr::GetLastError); }

MonthFamily sharexferMonth(int rows) {
    auto& env = TestEnv::get();
    env.setMonths("202001", "202001");
    auto db = env.db();
    EnsureShareXferSchema(db.get());
    auto payees = env.payees();
    if (!payees) monthFail("no staff register");
    payees->ReSet();
    if (payees->Init("", 0) != 0) monthFail("staff register not loaded");
    // The payees, reported (a file number and the submitted state), as the register keeps them.
    monthExec(db.get(), "DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
    monthExec(db.get(),
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
              "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, GH, XM, ZZLX, ZZHM, GJ, NSRZT, SBZT, ZRRDZDAH, ZRRDJXH, "
              "NSRSBH) SELECT ?, 'BENCHXSG' || i, 'G' || i, '员工' || i, '201', printf('1101011990%08d', i), '156', 0, "
              "2, 'DA' || i, 'DJ' || i, printf('1101011990%08d', i) FROM n",
              {std::int64_t{rows}, std::int64_t{TestEnv::AgentId}});
    if (payees->Refresh(nullptr) != 0) monthFail("staff register not refreshed");
    auto people = std::make_shared<std::vector<ComPtr<INsrItem>>>();
    {
        ComPtr<INsrItems> all;
        payees->GetNsrItems(all);
        for (int i = 1; i <= rows; ++i) {
            ComPtr<INsrItem> p;
            if (all) all->GetNsrItemByNSRID("BENCHXSG" + std::to_string(i), p);
            if (!p) monthFail("payee " + std::to_string(i) + " not in the register");
            people->push_back(p);
        }
    }
    // The family's two services, as the plug-in registers them.
    auto factory = GetServiceFactory();
    auto declare = makeCom<TQWT_XSGZR_DeclareManager>();
    auto made = makeCom<TQWT_FLSD_XSGMgr>();
    factory->RegisterService(IQWT_XSGZR_DeclareManager::IID, static_cast<IQWT_XSGZR_DeclareManager*>(declare.get()));
    factory->RegisterService(IQWT_FLSD_XSGMgr::IID, static_cast<IQWT_FLSD_XSGMgr*>(made.get()));
    ComPtr<IQWT_FLSD_XSGMgr> manager = GetXSGMgr();
    if (!manager) monthFail("the transfer manager is not in the factory");
    MonthFamily family;
    family.key = "sharexfer_month";
    family.what = "restricted-share month";
    family.table = kXSGTable;
    family.clear = [](IDBMechanism* on) {
        monthExec(on, std::string("DELETE FROM ") + kXSGTable + " WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
    };
    family.month = [manager, people](int count) {
        ComPtr<IQWT_FLSD_XSGItems> items;
        manager->NewTaxItems(items);
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_FLSD_XSGItem> r;
            if (manager->NewTaxItem(r) != 0 || !r) monthFail("no new record: " + lastError(manager.get()));
            r->SetNsrItem((*people)[static_cast<std::size_t>(i)].get());
            r->SetPropValueByName("ZQZH", "A123456789");
            r->SetPropValueByName("GPDM", "600001");
            r->SetPropValueByName("GPMC", "测试股份");
            r->SetPropValueByName("MGJSJG", "12.5");
            r->SetPropValueByName("ZRGS", std::to_string(1000 + i % 977));
            if (r->CalcTax_HS() != 0) monthFail("the tax of payee " + std::to_string(i + 1) + " was not calculated");
            items->AddTaxItem(r.get());
        }
        if (manager->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr) != 0)
            monthFail("save failed: " + lastError(manager.get()));
    };
    return family;
}

}  // namespace

int main(int argc, char** argv) { return RunMonthBench(argc, argv, 100000, sharexferMonth); }
