// Spreadsheet export of the item managers' records and error lists. A stand-in until the export
// is written: every form refuses with a message.
#include <string>

#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax {

namespace {
constexpr const char* kNoExport = "暂不支持导出。";
}  // namespace

std::int32_t TQWT_YKYJ_TaxItemManager::ExportObjects(IExportInfo*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::ExportObjects(IExportInfo*, IColumnInfos*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::ExportErrorObjects(IExportInfo*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportObjects(IExportInfo*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportObjects(IExportInfo*, IColumnInfos*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportErrorObjects(IExportInfo*, IProgressView*) {
    ErrorInfo->SetError(1, kNoExport);
    return -1;
}

}  // namespace qwt::wagetax
