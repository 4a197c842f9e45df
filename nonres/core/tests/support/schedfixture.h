#pragma once
// The fixture of the schedule managers' tests: the environment with the income and schedule
// tables in place and emptied, and payees put into the staff register's loaded list for one test
// and taken out again afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/tests/support/nrenv.h"
#include "testing/support/checks.h"

namespace qwt::nonres::test {

class ScheduleTest : public ::testing::Test {
protected:
    // Empties the tables named (made first when missing).
    void SetUpTables(std::initializer_list<const char*> tables) {
        auto db = TestEnv::get().db();
        EnsureNonresSchema(db.get());
        EnsureSchedSchema(db.get());
        for (const char* table : tables) testsupport::exec(std::string("DELETE FROM ") + table);
        auto staff = TestEnv::get().payees();
        if (!staff->IsInitialized()) staff->Init("", 0);
        staff->GetNsrItems(loaded_);
    }
    void TearDown() override {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const int at = loaded_ ? loaded_->IndexOfNSRID(*it) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
    }
    // A payee of the register (document type "201") in the given state, in place of one of the same id.
    ComPtr<INsrItem> enrol(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                           std::int32_t state = 0) {
        auto p = NewPayee(nsrid, xm, "", "201", zzhm);
        p->SetNSRZT(state);
        const int at = loaded_->IndexOfNSRID(nsrid);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(nsrid);
        return p;
    }

    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
};

}  // namespace qwt::nonres::test
