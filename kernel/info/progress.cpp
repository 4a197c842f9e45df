/*
 * Makes a separate view for each call, handed over as its interface.
 */
#include "kernel/info/progress.h"

namespace qwt {

ComPtr<IProgressView> DefaultProgressView() { return makeCom<TDefaultProgressView>(); }

}  // namespace qwt
