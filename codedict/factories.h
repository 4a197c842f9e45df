#pragma once
// One factory per dictionary class the code-dictionary service creates: a new, unloaded
// instance whose constructor has set caption, type id and keys. The service loads it.
#include "kernel/com/com.h"
#include "kernel/intf/codedict.h"

namespace qwt {

ComPtr<IZZLXCodeDict> NewZZLXCodeDict();
ComPtr<ISDXMCodeDict> NewSDXMCodeDict();

// The small built-in lists.
ComPtr<IRZSGCYLXCodeDict> NewRZSGCYLXCodeDict();
ComPtr<ISSSYCodeDict> NewSSSYCodeDict();
ComPtr<ILJJZTSCodeDict> NewLJJZTSCodeDict();
ComPtr<ISBFSCodeDict> NewSBFSCodeDict();
ComPtr<IKCBLCodeDict> NewKCBLCodeDict();
ComPtr<IRZNDJYQKCodeDict> NewRZNDJYQKCodeDict();
ComPtr<IYQQRZTCodeDict> NewYQQRZTCodeDict();
ComPtr<ISKZLCodeDict> NewSKZLCodeDict();
ComPtr<IXSXZFXXCLXCodeDict> NewXSXZFXXCLXCodeDict();
ComPtr<INJLQFSCodeDict> NewNJLQFSCodeDict();
ComPtr<INJLQYYCodeDict> NewNJLQYYCodeDict();

// The tax-formula and comprehensive-parameter dictionaries.
ComPtr<IJSGSCodeDict> NewJSGSCodeDict();
ComPtr<IZHCSCodeDict> NewZHCSCodeDict();

}  // namespace qwt
