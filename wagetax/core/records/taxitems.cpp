#include "wagetax/core/records/taxitems.h"

namespace qwt::wagetax {

ComPtr<IQWT_YKYJ_TaxItems> NewTaxItems() { return makeCom<TQWT_YKYJ_TaxItems>(); }

}  // namespace qwt::wagetax
