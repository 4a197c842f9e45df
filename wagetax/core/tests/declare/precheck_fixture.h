#pragma once
// The fixture of the checks before declaring: an agent of their own (so that the whole-staff
// check sees only the payees put here), the real item managers and declaration manager behind
// the category manager, empty detail tables with their amendment backups, and payees written
// into the staff register's table and reloaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/plugin.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"

namespace qwt::wagetax::test {

// A payee of the register: an employee with a resident identity card, hired in 2018, reported
// and registered, unless changed.
struct CheckPayee {
    CheckPayee(std::string id, std::int32_t type = 10) : nsrid(std::move(id)), rzsglx(type) {}
    CheckPayee& document(std::string type) { return zzlx = std::move(type), *this; }
    CheckPayee& state(std::int32_t value) { return nsrzt = value, *this; }
    CheckPayee& hired(std::string date) { return rzsgrq = std::move(date), *this; }
    CheckPayee& left(std::string date) { return lzrq = std::move(date), *this; }
    CheckPayee& unreported() { return reported = false, *this; }
    CheckPayee& unregistered() { return registered = false, *this; }

    std::string nsrid;
    std::int32_t rzsglx;
    std::string zzlx = "201";
    std::int32_t nsrzt = 0;
    std::string rzsgrq = "2018-01-01";
    std::string lzrq;        // none when empty
    bool reported = true;    // natural-person file number set
    bool registered = true;  // natural-person registration number set
};

class DeclareCheckTest : public ::testing::Test {
protected:
    static constexpr std::int32_t Agent = 77;
    static constexpr const char* AgentCode = "KJ0077";
    // The detail tables of the items, each with a backup of the same columns named + "BG".
    static const std::vector<std::string>& detailTables();

    void SetUp() override;
    void TearDown() override;

    // The system's withholding and income months; the declaration manager follows the latter.
    void months(const std::string& kjyf, const std::string& sdyf);
    // Writes the payees into the register's table and reloads the register.
    void enrol(const std::vector<CheckPayee>& payees);
    // A detail row of the current income month; gxbz 1 = changed since the last calculation.
    void detail(const std::string& table, const std::string& nsrid, const std::string& sdxm, int gxbz = 0,
                const std::string& wyid = "");
    // The declaration record of a month (stored as the month's latest).
    void declaration(const std::string& sdyf, std::int32_t sblx, std::int32_t sbbz);

    std::string name(const std::string& nsrid) const { return "某" + nsrid; }
    std::string number(const std::string& nsrid) const { return "1101011990030700" + nsrid.substr(nsrid.size() - 2); }
    // "姓名【..】证件类型【居民身份证】证件号码【..】" of a payee with a resident identity card.
    std::string line(const std::string& nsrid) const;

    std::int32_t errorCode();
    std::string errorText();
    // The message file the error information names (code 2), read as GBK; fails the test when
    // it is not a private file.
    std::string messageFile();

    ComPtr<IDBMechanism> db_;
    ComPtr<ITaxNsrManager> register_;
    ComPtr<TYKYJDeclareManager> manager_;
    std::string sdyf_;

private:
    std::vector<ServiceUnit> units_;
};

}  // namespace qwt::wagetax::test
