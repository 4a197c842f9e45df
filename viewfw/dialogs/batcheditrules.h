#pragma once
// The rules of the batch edit dialog without its window: which grid columns it offers, what kind
// of value each column takes, and the check of the choice before the dialog accepts it.
#include <cstdint>
#include <string>

namespace qwt::viewfw {

// The choice the dialog hands to its caller.
struct TEditColResult {
    std::string Caption;  // the chosen column's caption, at most 50 characters
    int ColumnIndex = 0;  // its index in the grid's column list
    std::string Value;    // at most 20 characters
    std::uint8_t Operator = 1;
    std::uint8_t Scope = 1;
};

enum TEditOperator : std::uint8_t { eoAssign = 1, eoAdd = 2, eoSubtract = 3, eoMultiply = 4, eoDivide = 5 };
enum TEditScope : std::uint8_t { esSelected = 0, esCurrentPage = 1, esAll = 2 };

// "=", "＋", "－", "×", "÷" for 1..5; empty for any other number.
std::string GetEditOperatorText(int op);

inline constexpr const char* kEditColPrompt = "－请选择－";

// What the dialog knows of a grid column when it decides whether to offer it.
struct TEditColCandidate {
    std::string Caption;
    std::string PropName;
    bool Visible = true;
    bool Fixed = false;
    bool Configured = false;
    std::uint8_t DisplayType = 0;
};

// The switches the offer depends on besides the column itself.
struct TEditColContext {
    bool JcfyAllowed = false;           // the caller allows the basic-deduction column
    bool SyylbxAllowed = false;         // the configuration allows the tax-deferred pension insurance
    bool PastPeriodCorrection = false;  // a correction of a month whose next month is declared
};

bool IsEditColOffered(const TEditColCandidate& column, const TEditColContext& context);

// How the value of a chosen column is entered.
enum class TEditValueKind : std::uint8_t {
    Choice,       // from the value list only ("BQQTKC.JCFY", "XDSL")
    Date,         // a date text, at most 10 characters
    WholeNumber,  // copies, days, months: no decimals, at most 9 characters
    Amount,       // two decimals, at most 16 characters
};
struct TEditValueInput {
    TEditValueKind Kind = TEditValueKind::Amount;
    bool OperatorLocked = true;  // only "＝ " may be used
    bool Percent = false;        // the "%" label shows
    int MaxLength = 16;
    int Decimals = 2;
};
TEditValueInput EditValueInputFor(const std::string& caption, const std::string& propName);

// The check of "确定": empty when the choice may be taken, else the message to show. A number
// is read as an exact decimal: "0.00" is as much a zero divisor as "0".
std::string CheckEditColChoice(const std::string& caption, const std::string& value, int op);

}  // namespace qwt::viewfw
