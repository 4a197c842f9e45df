#pragma once
// The restricted-share tests run on the withholding core's test environment: the test host,
// globalsvc with the code dictionaries and the database, payeecore, and (for the workflow) the
// stand-in of the tax servers. Here: the family's services registered with the factory for the
// test's life, its tables emptied for the agent, payees in the staff register, and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/sharexfer.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/records/schema.h"
#include "kernel/rendezvous.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/managers/xsgmgr.h"
#include "sharexfer/core/units.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::sharexfer::test {

using testsupport::money;
using testsupport::QueryRows;
using testsupport::TestEnv;
using testsupport::TestNet;

inline constexpr const char* kMonth = "202001";

inline void Exec(const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> command;
    TestEnv::get().db()->NewCommand(0, command);
    std::string reason;
    ASSERT_TRUE(ExecCommand(command.get(), sql, values, reason)) << reason;
}

inline std::string TextOf(IBusinessObject* r, const char* prop) {
    std::string text;
    r->GetPropValueByName(prop, text);
    return text;
}

// Starts the environment and the stand-in before the first case, so that no case pays for it.
class XsgWarmUp : public ::testing::Environment {
public:
    void SetUp() override {
        if (TestEnv::get().ok()) (void)TestNet::get().ok();
    }
};

class XsgTest : public ::testing::Test {
protected:
    void SetUp() override { start(false); }
    void TearDown() override { stop(); }

    void start(bool net) {
        if (net) {
            QWT_REQUIRE_TESTENV();
            ASSERT_TRUE(TestNet::get().ok()) << TestNet::get().error();
            TestNet::get().reset();
            ASSERT_TRUE(TestNet::get().cloud());  // the channel as the host starts it
        } else {
            QWT_REQUIRE_TESTENV();
        }
        TestEnv::get().setMonths(kMonth, kMonth);
        EnsureShareXferSchema(TestEnv::get().db().get());
        // The register makes its table when it first loads.
        register_ = TestEnv::get().payees();
        ASSERT_TRUE(register_);
        register_->ReSet();
        ASSERT_EQ(register_->Init("", 0), 0);
        for (const char* t : {kXSGTable, kXSGBackupTable, kXSGDeclareTable, "QWT_NSRJCXXZB"})
            Exec(std::string("DELETE FROM ") + t + " WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
        ASSERT_EQ(register_->Refresh(nullptr), 0);
        // The family's two services, live in the factory for the test's life.
        auto factory = GetServiceFactory();
        auto declare = makeCom<TQWT_XSGZR_DeclareManager>();
        auto mgr = makeCom<TQWT_FLSD_XSGMgr>();
        factory->RegisterService(IQWT_XSGZR_DeclareManager::IID, static_cast<IQWT_XSGZR_DeclareManager*>(declare.get()));
        factory->RegisterService(IQWT_FLSD_XSGMgr::IID, static_cast<IQWT_FLSD_XSGMgr*>(mgr.get()));
        started_ = true;
        mgr_ = GetXSGMgr();
        declare_ = GetXSGDeclareManager();
        declare_->ResetDeclareInfo();
    }
    void stop() {
        mgr_ = nullptr;
        declare_ = nullptr;
        if (started_) {
            auto factory = GetServiceFactory();
            factory->RegisterService(IQWT_XSGZR_DeclareManager::IID, nullptr);
            factory->RegisterService(IQWT_FLSD_XSGMgr::IID, nullptr);
            ReleaseShareXferServices();
        }
        started_ = false;
        if (!TestEnv::get().ok()) return;
        for (const char* t : {kXSGTable, kXSGBackupTable, kXSGDeclareTable, "QWT_NSRJCXXZB"}) {
            ComPtr<IDBCommand> command;
            TestEnv::get().db()->NewCommand(0, command);
            std::string reason;
            ExecCommand(command.get(), std::string("DELETE FROM ") + t + " WHERE KJYWRID=?",
                        {std::int64_t{TestEnv::AgentId}}, reason);
        }
        if (register_) register_->ReSet();
        TestEnv::get().resetDefaults();
    }

    // Payees into the staff register (reported: a file number and the submitted state).
    struct Payee {
        std::string nsrid, xm, zzhm;
        std::int32_t nsrzt = 0;
    };
    void enrol(const std::vector<Payee>& payees) {
        for (const auto& p : payees)
            Exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, GH, XM, ZZLX, ZZHM, GJ, NSRZT, SBZT, ZRRDZDAH, ZRRDJXH, "
                 "NSRSBH) VALUES (?, ?, ?, ?, '201', ?, '156', ?, 2, ?, ?, ?)",
                 {std::int64_t{TestEnv::AgentId}, p.nsrid, "G" + p.nsrid, p.xm, p.zzhm, std::int64_t{p.nsrzt},
                  "DA" + p.nsrid, "DJ" + p.nsrid, p.zzhm});
        ASSERT_EQ(register_->Refresh(nullptr), 0);
    }
    ComPtr<INsrItem> payee(const std::string& nsrid) {
        ComPtr<INsrItems> all;
        register_->GetNsrItems(all);
        ComPtr<INsrItem> p;
        if (all) all->GetNsrItemByNSRID(nsrid, p);
        return p;
    }
    // A new record of the manager for the payee, valid as it stands after CalcTax_HS.
    ComPtr<IQWT_FLSD_XSGItem> record(const std::string& nsrid, int shares = 1000, const char* price = "12.5") {
        ComPtr<IQWT_FLSD_XSGItem> r;
        EXPECT_EQ(mgr_->NewTaxItem(r), 0);
        if (!r) return r;
        if (auto p = payee(nsrid)) r->SetNsrItem(p.get());
        r->SetPropValueByName("ZQZH", "A123456789");
        r->SetPropValueByName("GPDM", "600001");
        r->SetPropValueByName("GPMC", "测试股份");
        r->SetPropValueByName("MGJSJG", price);
        r->SetPropValueByName("ZRGS", std::to_string(shares));
        r->CalcTax_HS();
        return r;
    }
    std::int32_t insert(const std::vector<ComPtr<IQWT_FLSD_XSGItem>>& records) {
        ComPtr<IQWT_FLSD_XSGItems> list;
        mgr_->NewTaxItems(list);
        for (const auto& r : records) list->AddTaxItem(r.get());
        return mgr_->SaveObjects(list.get(), "SAVETYPE=INSERT;", nullptr);
    }
    std::string lastError(std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> e;
        mgr_->GetLastError(e);
        std::string text;
        e->GetErrorMsg(text);
        if (code) *code = e->GetErrorCode();
        return text;
    }

    ComPtr<ITaxNsrManager> register_;
    ComPtr<IQWT_FLSD_XSGMgr> mgr_;
    ComPtr<IQWT_XSGZR_DeclareManager> declare_;

private:
    bool started_ = false;
};

}  // namespace qwt::sharexfer::test
