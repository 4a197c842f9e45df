// The plug-in of the business-income payment views. It offers no services of its own to the
// factory: the host reaches it through ShowScjyPayTaxReceiptsView (bizentry.h), which the library
// brings in whole.
#include "pay/views/biz/bizentry.h"
