#pragma once
// The tax-formula dictionary "计算公式" (type id "1002"): three built-in rate tables and the
// per-item formula brackets of the enciphered file "JSGSConfig.dat", computed by the evaluator.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "codedict/dictbase.h"
#include "codedict/evaluator.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dictformula.h"

namespace qwt {

// One bracket of an income item. Texts are cut to their byte limits in GBK as the file
// format fixes them.
struct TTaxFormula {
    std::string qsrq = "00000000";  // first day of validity, yyyyMMdd
    std::string zzrq = "99999999";  // last day of validity
    std::string low;                // lower bound (exclusive) of the selection amount
    std::string max;                // upper bound (inclusive), or the word "max"
    std::string jsgs;               // tax formula
    std::string jsgs_kce;           // deduction formula (kept only)
    std::string jsgs_sl;            // rate, a number or a formula
    std::string jsgs_sskcs;         // quick deduction, a number or a formula
    std::optional<Currency> lowValue, maxValue;  // the bounds as numbers, when they are numbers
    bool kceIsFormula = false;
    bool slIsFormula = false;
    bool sskcsIsFormula = false;
};

// One income item of the formula file.
struct TTaxType {
    std::string id;
    std::string sdxm;
    std::string sdxm_bm;  // income-item code, the key of every look-up
    std::string sf_hs;
    std::string qzd;      // threshold put in place of "qzd"
    std::string caseText; // formula of the bracket-selection amount
    bool caseIsFormula = false;
    int formulaCount = 0;
    std::vector<TTaxFormula> formulas;
};

struct TUserList {
    std::string name;
    std::string value;
};

// What the dictionary asks of other services. fromServices() goes through the global-variables
// and code-dictionary services; tests put their own answers in.
struct TJSGSNeighbours {
    std::function<std::string()> incomeMonth;                        // current SDYF
    std::function<bool(const std::string& code)> isNonWageItem;      // income items: IsFGZSDXM
    std::function<std::string()> restrictedShareItem;                // income items: Get0903DM
    std::function<bool(const std::string& situation)> isFirstHire;   // student or other first hire
    std::function<Currency(const std::string& month)> monthlyBasicDeduction;
    std::function<ComPtr<IBaseFuncs>()> baseFuncs;

    static TJSGSNeighbours fromServices();
};

class TJSGSCodeDict : public BusinessObjectOn<TCodeDict, IJSGSCodeDict> {
    QWT_CLASS_NAME(TJSGSCodeDict)

public:
    explicit TJSGSCodeDict(TJSGSNeighbours neighbours = TJSGSNeighbours::fromServices());

    // IJSGSCodeDict
    void GetMonthTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                         Currency& quickDeduction) override;
    std::int32_t GetSeSlSskcs(const std::string& itemCode, Currency& tax, Currency amount, Currency& rate,
                              Currency& quickDeduction, const std::string& month, const std::string& kind,
                              const std::string& params) override;
    void GetTaxRateList(const std::string& itemCode, const std::string& month, std::string& out) override;
    Currency GetItemTaxRate(const std::string& itemCode, const std::string& month) override;
    bool IsNewRatePeriod(const std::string& month) override;
    bool GetYearTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                        Currency& quickDeduction) override;
    bool CalcWageAnnualAccumulateJCFY(const std::string& month, Currency& amount, const std::string& params) override;

    // Replaces the items by those of a formula document (UTF-8 XML text). 0, or -1 with error
    // 2000005 when the text has no document element.
    std::int32_t LoadFormulaText(const std::string& xml);
    const std::vector<TTaxType>& items() const { return items_; }
    const std::vector<TUserList>& userParams() const { return userParams_; }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    // Parses "name,value/name,value/"; false when malformed. Pairs come out longest name first.
    bool parseUserParams(const std::string& params);
    std::string substituteParams(std::string text) const;
    bool accumulateJCFY(const std::string& month, Currency& amount, const std::string& params);
    const TTaxType* findItem(const std::string& itemCode) const;
    // What CalcFormula gives for the text with "jsje" and "qzd" (and the user's parameters)
    // replaced: through the text's compiled form when it has one and the values are plain
    // numbers without user parameters, otherwise by replacing them in the text in the order
    // given.
    std::string calcWithVariables(const std::string& text, const std::string& amount, const std::string& qzd,
                                  bool qzdFirst);

    // What a call without user parameters needs of an item in a month, whatever the amount:
    // the item and the brackets valid in the month with their numbers and compiled formulas.
    // Kept per item code and month until the formulas load again.
    struct MonthPlan {
        struct Bracket {
            Currency low;
            std::optional<Currency> max;  // none for "max"
            std::optional<Currency> rate, quick;
            std::shared_ptr<const TCompiledFormula> tax;
        };
        std::string itemCode, month;
        const TTaxType* item = nullptr;
        std::shared_ptr<const TCompiledFormula> selection;  // null: the text way decides
        std::vector<Bracket> brackets;
    };
    std::shared_ptr<const MonthPlan> monthPlan(const std::string& itemCode, const std::string& month);
    // GetSeSlSskcs through the month's plan: true with the outputs set when every step is
    // decided by it; false (outputs untouched) where the text way must decide or fail.
    bool planned(const std::string& itemCode, Currency amount, const std::string& month, const std::string& kind,
                 Currency& tax, Currency& rate, Currency& quickDeduction);

    TJSGSNeighbours neighbours_;
    std::vector<TTaxType> items_;
    std::vector<TUserList> userParams_;
    bool cached_ = false;
    std::string cacheMonth_;
    std::string cacheParams_;
    Currency cacheAmount_;
    // The formula texts cut into tokens once, by text; null for a text that has no compiled form.
    std::mutex compiledLock_;
    std::unordered_map<std::string, std::shared_ptr<const TCompiledFormula>> compiled_;
    // Month plans, a handful per run; emptied whenever the items change.
    std::mutex plansLock_;
    std::vector<std::shared_ptr<const MonthPlan>> plans_;
};

}  // namespace qwt
