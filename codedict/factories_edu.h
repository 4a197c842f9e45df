#pragma once
// One factory per dictionary class of the education, housing and deduction-item code lists:
// a new, unloaded instance whose constructor has set caption, type id and keys.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dicts_edu.h"

namespace qwt {

ComPtr<IEduPhaseCodeDict> NewEduPhaseCodeDict();
ComPtr<IJXJYLXCodeDict> NewJXJYLXCodeDict();
ComPtr<IJNRYZYZGCodeDict> NewJNRYZYZGCodeDict();
ComPtr<IZYJSRYZYZGCodeDict> NewZYJSRYZYZGCodeDict();

ComPtr<IFWZSLXCodeDict> NewFWZSLXCodeDict();
ComPtr<IDKFSCodeDict> NewDKFSCodeDict();
ComPtr<ICZFLXCodeDict> NewCZFLXCodeDict();
ComPtr<ISYLRFTFSCodeDict> NewSYLRFTFSCodeDict();
ComPtr<INSRSFCodeDict> NewNSRSFCodeDict();
// The income year comes from the system business information (SDNF).
ComPtr<IZFZJDKJECodeDict> NewZFZJDKJECodeDict();
// The income year comes from the caller ("yyyy"), for tools and tests without the periods.
ComPtr<IZFZJDKJECodeDict> NewZFZJDKJECodeDict(std::function<std::string()> incomeYear);
// Created only: the service never loads it.
ComPtr<IZXFJKCCodeDict> NewZXFJKCCodeDict();

}  // namespace qwt
