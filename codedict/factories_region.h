#pragma once
// One factory per dictionary class of the payee-description and relief family: a new, unloaded
// instance whose constructor has set caption, type id and keys; the service loads it. The
// exemption information has no separate load: it reads its files when created.
#include "kernel/com/com.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {

ComPtr<IGJDQCodeDict> NewGJDQCodeDict();
ComPtr<IXZQHDMCodeDict> NewXZQHDMCodeDict();
ComPtr<INSRZTCodeDict> NewNSRZTCodeDict();
ComPtr<INSRXBCodeDict> NewNSRXBCodeDict();
ComPtr<IJMXXCodeDict> NewJMXXCodeDict();
ComPtr<IJMXXYHCodeDict> NewJMXXYHCodeDict();
ComPtr<ISYGSCodeDict> NewSYGSCodeDict();
ComPtr<IZIWUCodeDict> NewZIWUCodeDict();
ComPtr<IXDSLCodeDict> NewXDSLCodeDict();
ComPtr<ISIFUCodeDict> NewSIFUCodeDict();

}  // namespace qwt
