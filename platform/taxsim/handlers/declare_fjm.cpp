// The non-resident return as the stand-in takes it: business type "A061005020", the return
// "TaxMLBd_A061005020.xml" in the package with its schedules beside it, the rows
// "fjmdkdjbgbMx" of "fjmdkdjbgbMxLb" and the totals "fjmdkdjbgbMxHj" ("hjSre" sums the rows'
// "sre", ..., "hjYbtse" the rows' "ybtse", which is also the tax to pay). Sending, feedback,
// state, invalidation and payment are answered by handlers/declare.cpp from the same state and
// with the same state keys as the comprehensive-income return.
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

const SimReturnKind& NonresReturnKind() {
    static const SimReturnKind kind{"A061005020", "TaxMLBd_A061005020.xml", "fjmdkdjbgbMxLb", "fjmdkdjbgbMx",
                                    "fjmdkdjbgbMxHj"};
    return kind;
}

}  // namespace qwt::taxsim
