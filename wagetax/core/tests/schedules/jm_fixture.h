#pragma once
// The exemption schedule's manager tests: the staff-register fixture of the item managers, an
// empty detail table and income tables of the agent, an income month (202001) in which tax-free
// income counts, and a fresh manager per test.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intf/schedjm.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

class JMManagerTest : public RegisterPayeeTest {
protected:
    static constexpr const char* kMonth = "202001";

    void SetUp() override;
    void TearDown() override;

    // A payee of the register: declaration mode, and the disabled flag when asked.
    ComPtr<INsrItem> payee(const std::string& nsrid, const std::string& xm, std::int32_t sbfs = 1, bool disabled = false);
    // A row of an income table with its reduction and tax-free amounts.
    void income(const std::string& table, const std::string& nsrid, const std::string& sdxm, const char* jmse,
                const char* mssd, const std::string& sdyf = kMonth);
    // A stored detail line.
    void storedLine(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs, const std::string& jmsx,
                    const std::string& jmxz, const char* jmje, const std::string& sdyf = kMonth);
    // The stored lines of the month, "NSRID|SDXM|JMFS|JMSX|JMXZ|JMJE" in a fixed order.
    std::vector<std::string> storedLines();
    // Makes inserts of lines with that reduction item fail.
    void refuseItem(const std::string& jmsx);

    // A summary of the manager's records, with lines of (item, nature, amount).
    struct Line {
        const char* jmsx;
        const char* jmxz;
        const char* jmje;
    };
    ComPtr<IQWT_JMSummary> summary(INsrItem* who, const std::string& sdxm, std::int32_t jmfs, const char* jmje,
                                        std::initializer_list<Line> lines);
    std::pair<std::int32_t, std::string> jmError();

    ComPtr<TQWT_YKYJ_JMXXManager> jm_;
};

}  // namespace qwt::wagetax::test
