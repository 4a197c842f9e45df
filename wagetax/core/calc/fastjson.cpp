#include "wagetax/core/calc/fastjson.h"

namespace qwt::wagetax {

void CreateFastJson(std::string&, bool, bool, ComPtr<IFastJson>& out) {
    out = nullptr;
    throw FastJsonError("not built yet");
}

}  // namespace qwt::wagetax
