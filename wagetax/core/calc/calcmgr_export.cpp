#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// The export of the calculation details comes with the spreadsheet templates; until then it
// says so instead of writing a file.
bool TYKYJTaxCalcManager::ExportItems(IYKYJCalcItems*, const std::string&, IProgressView*, const std::string&) {
    if (errorInfo_) errorInfo_->SetError(1, "导出计算明细功能暂不可用。");
    return false;
}

}  // namespace qwt::wagetax
