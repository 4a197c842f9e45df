#pragma once
// The automatic fill of the special additional deductions: the deductions the payees declared
// (QWT_ZXFJKC_KCJEB) that are valid for the income month are summed per payee and kind and
// written into the accumulated columns of the payees' normal-wage rows of the month.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"
#include "wagetax/core/calc/hashtable.h"

namespace qwt::wagetax {

// The kinds filled; serious-illness medical expenses ("0203") are not.
enum class DeductionKind {
    ChildrenEducation,    // "0201", ZNJYZCLJ
    ElderlySupport,       // "0206", SYLRZCLJ
    HousingRent,          // "0205", ZFZJZCLJ
    HousingLoan,          // "0204", ZFDKLXZCLJ
    ContinuingEducation,  // "0202", JXJYZCLJ
};
inline constexpr int kDeductionKindCount = 5;
// The kind of a code; false for a code that is not filled.
bool DeductionKindOf(const std::string& kclx, DeductionKind& kind);

// One payee's five amounts.
class TYKYJInfo {
public:
    std::string NSRID;
    Currency GetData(DeductionKind kind) const { return amounts_[static_cast<int>(kind)]; }
    void SetData(DeductionKind kind, Currency value) { amounts_[static_cast<int>(kind)] = value; }
    void AddData(DeductionKind kind, Currency value) { amounts_[static_cast<int>(kind)] += value; }

private:
    Currency amounts_[kDeductionKindCount];
};

// The facts of a payee and a declared deduction that decide whether and how often it counts.
struct DeductionPeriod {
    TDateTime hired;                  // not set: not greater than 0
    TDateTime left;                   // not set: not greater than 0
    TDateTime validFrom, validTo;     // first and last day of validity
};
// Whether the deduction counts for the income month ("yyyyMM"; its first four characters are
// the tax year): hired not after the month, valid from not after it, valid to not before the
// hire month nor before the tax year, and a payee who left did not leave before the tax year.
bool DeductionValidFor(const DeductionPeriod& period, const std::string& sdyf);
// How many times the amount counts: 1 for an amount taken as it is (ydbz 0); for a monthly
// amount (ydbz 1) the months from the latest of 1 January, the hire date and the first day of
// validity to the earliest of the last day of validity, the first day of the income month and
// the leave date, at least 0. Any other ydbz: 0, the amount is not taken.
int DeductionMonthFactor(const DeductionPeriod& period, std::int64_t ydbz, const std::string& sdyf);

class TAutoCalcZXFJKC {
public:
    // The list is the payees to work on; none counts as an empty list. Without a view a
    // do-nothing view is used.
    TAutoCalcZXFJKC(const std::string& sdyf, INsrItems* payees, IProgressView* progress);
    ~TAutoCalcZXFJKC();
    TAutoCalcZXFJKC(const TAutoCalcZXFJKC&) = delete;
    TAutoCalcZXFJKC& operator=(const TAutoCalcZXFJKC&) = delete;

    // Recorded for the caller; the fills do not read it.
    void SetOverwrite(bool overwrite) { overwrite_ = overwrite; }
    // True (the default): the overwrite fill first clears every normal-wage row of the month;
    // false: only the rows of the payees of the list.
    void SetRangeOption(bool allPayees) { allPayees_ = allPayees; }

    // Fills overwriting what the rows hold. 0, or -1 with the reason in the error information.
    std::int32_t AutoDeduct();
    // Fills keeping amounts above 0 that the rows already hold. 0 or -1.
    std::int32_t AutoDeductNoCover();
    // After a fill that answered 0: code 1 and the message for the user with the number of rows
    // written; after a failure the reason.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) const { out = error_; }

private:
    std::int32_t QueryKCJEB();
    std::int32_t UpdateZXFJKC();
    std::int32_t UpdateZXFJKCNoCover();
    bool GetCurYKYJData();

    bool inList(const std::string& nsrid) const;
    TYKYJInfo* computedOf(const std::string& nsrid, bool create);
    void setFilledMessage(int count);
    // Writes one payee's five amounts and their total; false when the statement failed.
    bool writeRow(IDBCommand* command, const TYKYJInfo& amounts, int& written);
    void startView(const char* text);
    void closeView();
    std::int32_t caught(const char* operation, const std::string& what);
    // The fill's transaction: a failure to open or commit it is set and logged with the
    // operation's tag; rollback undoes an open one only.
    bool beginTrans(const char* operation);
    bool commitTrans(const char* operation);
    void rollback();

    std::string sdyf_;
    std::string year_;
    ComPtr<INsrItems> payees_;
    ComPtr<IProgressView> view_;
    bool viewOpen_ = false;
    ComPtr<IErrorInfo> error_;
    ComPtr<IDBMechanism> db_;
    std::optional<TransactionGuard> trans_;  // the fill's, while one is open
    std::int32_t agent_ = 0;
    std::string wageCode_;
    std::string wageTable_;     // the normal-wage rows' table, asked for once per fill
    std::int32_t phaseSplit_ = 0;  // where the reading's share of the bar ends (fill without overwriting)
    bool overwrite_ = false;
    bool allPayees_ = true;

    // The amounts by payee id; the tables map into the owned records below.
    THashTable computed_;
    THashTable current_;
    std::vector<std::unique_ptr<TYKYJInfo>> computedOwned_;  // in the order first met
    std::vector<std::unique_ptr<TYKYJInfo>> currentOwned_;
};

// What the wage-income manager does with its fill options: "FG" = "1" overwrites (AutoDeduct),
// anything else keeps entered amounts (AutoDeductNoCover); every payee's row of the month is
// cleared first unless "FW" = "2". The month is the declaration manager's. Answers the fill's
// result (0 or -1) with its error information (the message for the user) in `message`.
std::int32_t AutoFillSpecialDeductions(const std::string& params, INsrItems* payees, IProgressView* view,
                                       ComPtr<IErrorInfo>& message);

}  // namespace qwt::wagetax
