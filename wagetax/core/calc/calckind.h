#pragma once
// The comprehensive-income items the engine calculates, as the formulas, the statements and the
// exports name them.

namespace qwt::wagetax {

// The items the engine calculates, in the order of the manager's valid codes.
enum class CalcItemKind {
    Wage,        // wage group "0100"
    Labor,       // labour remuneration (every sub-item)
    Royalty,     // author's remuneration
    Franchise,   // royalties
    QNJ,         // annual one-off bonus "0103"
    NJLQ,        // annuity receipts "0110"
    JCLDHTYCXBC, // contract-termination compensation "0108"
    TQTX,        // early-retirement one-off payment "0111"
    GQJL,        // equity incentive "0109"
    YQFZRSR,     // deferred pay of central-enterprise heads "0112"
    DWDJXZGSF,   // low-price housing sold to staff "0113"
    NTBC,        // internal-retirement compensation "0107"
    SSDYXSYYLJ,  // tax-deferred commercial pension "0114"
};
inline constexpr int kCalcItemKindCount = 13;

}  // namespace qwt::wagetax
