#pragma once
// What the schedule managers share: the editor layouts that decide which cells of a row must be
// filled.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::classinc {

// The editor layout of that name from the column folder (".dat", else ".xml"): false with code
// 1000003 and "<path>文件不存在。" or "<path>文件加载失败。" in error.
bool LoadEditorLayout(const std::string& name, ComPtr<IColumnInfos>& out, IErrorInfo* error);

// The caption of the first column of the layout (sequence and operation columns aside) whose
// property the row has and leaves unfilled: an empty text, or an amount of 0; empty when none is.
std::string FirstUnfilledColumn(IColumnInfos* layout, IBusinessObject* row);
// The caption of the layout's column of that property; empty when it has none.
std::string LayoutCaption(IColumnInfos* layout, const std::string& prop);

}  // namespace qwt::classinc
