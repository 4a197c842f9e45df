// Batch edit of a column, zero-income records and the copy of the previous month.
#include <exception>
#include <string>

#include "kernel/log.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

std::int32_t TQWT_FJM_TaxItemManager::ModifyEntireColumn(IQWT_FJM_TaxItems* items, IColumnInfo*, IProgressView*,
                                                         const std::string&, const std::string&) {
    if (!items || items->GetCount() == 0) return kMgrNothingDone;
    return -1;
}

std::int32_t TQWT_FJM_TaxItemManager::GenerateZeroSRObjects(INsrItems*, IQWT_FJM_TaxItems*, IProgressView*,
                                                            const std::string&) {
    return -1;
}

std::int32_t TQWT_FJM_TaxItemManager::ImportFromPreMonth(const std::string& sdyf, std::string& report,
                                                         IProgressView* progress, IQWT_FJM_TaxItems* target) {
    TraceScope trace(TraceName("ImportFromPreMonth"));
    try {
        if (!Initialized && Init() != 0) return -1;
        return DoImportFromPreMonth(sdyf, report, progress, target);
    } catch (const std::exception& e) {
        Fail("ImportFromPreMonth", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::DoImportFromPreMonth(const std::string&, std::string&, IProgressView*,
                                                           IQWT_FJM_TaxItems*) {
    return -1;
}

}  // namespace qwt::nonres
