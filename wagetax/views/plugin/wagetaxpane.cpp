// The plug-in of the withholding views. It offers no services of its own to the factory (the
// kernel's default unit list stays empty): the host reaches it through the exports of
// viewentry.h, which the library brings in whole.
#include "wagetax/views/viewentry.h"
