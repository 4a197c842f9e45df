// The plug-in of the query views. It offers no services of its own to the factory: the host
// reaches it through InternalViewCenter (viewentry.h), which the library brings in whole.
#include "query/views/viewentry.h"
