#include "codedict/unit.h"

namespace qwt {

void RegisterCodeDictClass() {}
void UnregisterCodeDictClass() {}

}  // namespace qwt
