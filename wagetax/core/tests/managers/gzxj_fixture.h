#pragma once
// The fixture of the wage manager's tests: the base manager's fixture (an empty wage month
// 201901 of the environment's agent, the category manager's doubles, the sub-table double) with
// the real wage manager, payees put into the staff register's loaded list and taken out again,
// and the staff table's rows of those payees.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/managers/mgrfixture.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

class WageManagerTest : public ItemManagerTest {
protected:
    void SetUp() override {
        ItemManagerTest::SetUp();
        if (HasFatalFailure()) return;
        wages_ = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
        auto register_ = TestEnv::get().payees();
        ASSERT_TRUE(register_);
        if (!register_->IsInitialized()) register_->Init("", 0);
        register_->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        for (const char* t : {"QWT_YKYJ_GZXJJSB", "QWT_YKYJ_GZXJFCB", "QWT_ZXFJKC_KCJEB"}) exec(std::string("DELETE FROM ") + t);
    }
    void TearDown() override {
        // Last added first: removing the list's last record keeps its look-up indexes valid.
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const std::string& id = *it;
            const int at = loaded_ ? loaded_->IndexOfNSRID(id) : -1;
            if (at >= 0) loaded_->Delete(at);
            exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=? AND NSRID=?", [&](IDBCommand* c) {
                c->BindInt64(1, TestEnv::AgentId);
                c->BindText(2, id);
            });
        }
        if (db_)
            for (const char* t : {"QWT_YKYJ_GZXJJSB", "QWT_YKYJ_GZXJFCB", "QWT_ZXFJKC_KCJEB"})
                exec(std::string("DELETE FROM ") + t);
        ItemManagerTest::TearDown();
    }

    // A payee of the register's loaded list: employment type, state and hire date.
    ComPtr<INsrItem> payee(const std::string& nsrid, std::int32_t rzsglx = 10, std::int32_t nsrzt = 0,
                           TDateTime hired = encodeDate(2018, 1, 1)) {
        auto p = NewPayee(nsrid, "某" + nsrid, "", "201", "11010119900307" + nsrid.substr(nsrid.size() - 4));
        p->SetRZSGLX(rzsglx);
        p->SetNSRZT(nsrzt);
        p->SetRZSGRQ(hired);
        const int at = loaded_->IndexOfNSRID(nsrid);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(nsrid);
        return p;
    }
    // The payee's row of the staff table, as the deduction checks read it.
    void staffRow(const std::string& nsrid, const char* lzrq, std::int32_t sbfs) {
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, LZRQ, SBFS) VALUES (?, ?, ?, '201', ?, ?, ?)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, TestEnv::AgentId);
                 c->BindText(2, nsrid);
                 c->BindText(3, "某" + nsrid);
                 c->BindText(4, nsrid);
                 if (lzrq) c->BindText(5, lzrq);
                 else c->BindNull(5);
                 c->BindInt64(6, sbfs);
             });
    }
    // A stored wage row: payee, month, income, the special deduction, accumulated deductions,
    // basic deduction and the row id.
    void wageRow(const std::string& nsrid, const std::string& sdyf, const char* sre, const char* jbylaobxf = "0",
                 const char* zfgjj = "0", const char* lj = "600", const char* jcfy = "4800") {
        const std::string month = sdyf.substr(0, 4) + "-" + sdyf.substr(4, 2);
        exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, WYID, SDYF, SDXM, KJYF, QSRQ, ZZRQ, SRE, JBYLAOBXF, ZFGJJ, "
             "BQZXKCHJ, ZNJYZCLJ, ZXFJKCHJLJ, JCFY, GXBZ) VALUES (?, ?, 'OLD', ?, '0101', ?, ?, ?, ?, ?, ?, ?, ?, ?, "
             "?, 0)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, TestEnv::AgentId);
                 c->BindText(2, nsrid);
                 c->BindText(3, sdyf);
                 c->BindText(4, sdyf);
                 c->BindText(5, month + "-01");
                 c->BindText(6, month + "-28");
                 c->BindFloat(7, money(sre).toDouble());
                 c->BindFloat(8, money(jbylaobxf).toDouble());
                 c->BindFloat(9, money(zfgjj).toDouble());
                 c->BindFloat(10, (money(jbylaobxf) + money(zfgjj)).toDouble());
                 c->BindFloat(11, money(lj).toDouble());
                 c->BindFloat(12, money(lj).toDouble());
                 c->BindFloat(13, money(jcfy).toDouble());
             });
    }
    std::pair<std::int32_t, std::string> wageError() {
        ComPtr<IErrorInfo> e;
        wages_->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    std::string wageReport() {
        auto [code, path] = wageError();
        EXPECT_EQ(code, kItemMgrReportFile) << path;
        return code == kItemMgrReportFile ? LoadFileToString(path) : std::string();
    }
    ComPtr<IQWT_YKYJ_TaxItems> newList() {
        ComPtr<IQWT_YKYJ_TaxItems> l;
        wages_->NewTaxItems(l);
        return l;
    }
    std::vector<Row> monthRowsOf(const std::string& sdyf) {
        return rows(Format("SELECT * FROM QWT_YKYJ_GZXJB WHERE KJYWRID=%d AND SDYF='%s' ORDER BY NSRID", TestEnv::AgentId,
                           sdyf));
    }

    ComPtr<TQWT_YKYJ_TaxItemManagerGZXJ> wages_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
};

}  // namespace qwt::wagetax::test
