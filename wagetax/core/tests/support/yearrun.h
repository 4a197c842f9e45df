#pragma once
// A year of wage months run as the clerk runs it: each month's wage rows written, the month
// calculated through the calculation step (its earlier months fetched from the configured source),
// every payee's result checked against the cumulative withholding computed here from the law's
// brackets, and the month declared through the declaration manager to the tax-server stand-in.
// Shared by the year's test and the year's benchmark.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

// A payee of the year: the same pay every month.
struct YearPayee {
    std::string nsrid, zrrdah, zzhm;
    std::int64_t income = 0;   // a month, whole yuan
    std::int64_t pension = 0;  // basic pension insurance a month (special deduction)
    std::int64_t elderly = 0;  // support of the elderly a month (special additional deduction)
};

// `count` payees whose pay runs through the year's brackets (3 % to 45 % by December).
std::vector<YearPayee> YearPayees(int count);

// The figures of one payee's result row after `months` months, the taxes in cents, the rest in yuan.
struct YearFigures {
    std::int64_t sre, jcfy, zxkc, zxfjkc, ynssde, ynse, ykjse, ybtse;
};
// Computed from the brackets of the cumulative method alone, as the calculation is not.
YearFigures ExpectedYearFigures(const YearPayee& p, int months);

// A resident identity number, distinct per payee number, with its check character.
std::string PayeeIdentityNumber(int i);

// The months of a year: "<year>01" to "<year>12".
std::string YearMonth(int year, int month);

// One of the return's schedules (JMXX, SYJKBX or SYYLBX) loading empty, none being filled: the
// manager the factory makes for `kind` from now on.
void LoadScheduleEmpty(YkyjManagerKind kind);
// The text of an error information, empty for none.
std::string ErrorMessage(IErrorInfo* e);
// The declaration-status file an accepted return writes for other programs.
std::string DeclarationStatusFile();

// A year's run over a CalcEnv: the payees in the staff register's loaded list (taken out again at
// the end, from the end of the list), the return's schedules loading empty.
class YearRun {
public:
    YearRun(CalcEnv& env, std::vector<YearPayee> payees);
    ~YearRun();
    YearRun(const YearRun&) = delete;
    YearRun& operator=(const YearRun&) = delete;

    const std::vector<YearPayee>& payees() const { return payees_; }
    // Month `number` (1..12) of the wage rows of every payee, in one transaction, as the wage
    // editor saves them; raises on a failure.
    void writeWages(const std::string& month, int number);
    // The month calculated as the calculation view's 重新计算 does; empty, or what failed.
    std::string calculate(const std::string& month, IProgressView* progress = nullptr);
    // Every payee's result of the month against ExpectedYearFigures; the first few differences.
    std::vector<std::string> check(const std::string& month, int months, std::size_t most = 5) const;
    // The month's return sent to the stand-in and taken to its acceptance; empty, or what failed.
    std::string declare(const std::string& month);
    // The month marked declared for the calculation without sending it (the local source's year).
    void markDeclared(const std::string& month);

private:
    CalcEnv& env_;
    std::vector<YearPayee> payees_;
    int firstPayee_ = 0;
};

}  // namespace qwt::wagetax::test
