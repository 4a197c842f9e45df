// The classified-income return as the stand-in takes it: business type "A061005018", the return
// "TaxMLBd_A061005018.xml" in the package with its schedules (reliefs, donations, equity
// transfers) beside it, the rows "flsddkdjbgbMx" of "flsddkdjbgbMxLb" and the totals
// "flsddkdjbgbMxHj" ("hjSre" sums the rows' "sre", ..., "hjYbtse" the rows' "ybtse", which is also
// the tax to pay). Sending, feedback, state, invalidation and payment are answered by
// handlers/declare.cpp from the same state and with the same state keys as the other returns.
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

const SimReturnKind& ClassincReturnKind() {
    static const SimReturnKind kind{"A061005018", "TaxMLBd_A061005018.xml", "flsddkdjbgbMxLb", "flsddkdjbgbMx",
                                    "flsddkdjbgbMxHj"};
    return kind;
}

}  // namespace qwt::taxsim
