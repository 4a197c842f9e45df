// The plug-in of the classified-income views. It offers no services of its own to the factory:
// the host reaches it through InternalViewCenter alone, which hands over to the library's entry.
#include <cstdint>

#include "classinc/views/viewentry.h"

extern "C" __attribute__((visibility("default"))) std::intptr_t InternalViewCenter(std::intptr_t hostApp,
                                                                                const char* funcCode,
                                                                                const char* params) {
    return qwt::classinc::views::ViewCenter(hostApp, funcCode, params);
}
