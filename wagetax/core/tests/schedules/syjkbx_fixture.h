#pragma once
// The commercial health insurance schedule's fixture: the item managers' fixture (database,
// declaration month 201901 through the doubles, payees enrolled in the staff register) with the
// schedule's table and the premium tables emptied, and a manager of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/intf/schedsyjkbx.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

class SyjkbxTest : public RegisterPayeeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An itemised (SBFS 1) payee enrolled in the register; the document number is made from the id.
    ComPtr<INsrItem> payee(const std::string& nsrid, const std::string& xm, std::int32_t sbfs = 1);
    static std::string documentNumber(const std::string& nsrid);
    // A premium of the payee in an income table (QWT_YKYJ_GZXJB unless named).
    void premium(const std::string& nsrid, const char* amount, const std::string& sdyf = "201901",
                 const std::string& table = "QWT_YKYJ_GZXJB");
    // A stored policy line.
    void stored(const std::string& nsrid, const std::string& sdyf, const std::string& code, const char* bqkcje);
    // A valid line for the payee (effective 2019-01-01, NDBF 2400, YDBF 200).
    ComPtr<IQWT_YKYJ_SYJKBXItem> line(INsrItem* payee, const std::string& code, const char* bqkcje);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary(INsrItem* payee, const char* bxhj,
                                                std::initializer_list<IQWT_YKYJ_SYJKBXItem*> lines);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> premiumOf(const std::string& nsrid);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> otherOf(const std::string& nsrid);
    int lineCount(IQWT_YKYJ_SYJKBXSummaryItem* s);
    std::pair<std::int32_t, std::string> managerError();
    // The stored lines as "NSRID SDYF SYSBM BQKCJE", ordered.
    std::vector<std::string> storedLines();

    ComPtr<TQWT_YKYJ_SYJKBXManager> schedule_;
};

// A valid tax-advantage code ending in the given digits (18 characters, last "1").
std::string SyjkbxCode(int n);

}  // namespace qwt::wagetax::test
