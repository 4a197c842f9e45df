#pragma once
// The taxML return of classified income (A061005018, "TaxMLBd_A061005018.xml") with its relief,
// donation and equity-transfer schedules, packed into "<time>_SB0702.zip" for sending, and the
// encrypted query file of the return. Written with the shared taxML writer
// (kernel/bo/declare/taxml.h, taxmlsched.h); the declaration manager makes one generator per call.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmlgen.h"
#include "kernel/bo/declare/taxmlsched.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDReturnFile = "TaxMLBd_A061005018.xml";
inline constexpr int kFLSDTotalCount = 15;
// The return's list of rows, as a refusal of a text it cannot hold names it.
inline constexpr const char* kFLSDDetailListCaption = "分类所得代扣代缴申报表明细";

// The relief schedule of this family names its schema without the blank after the namespace.
extern const TaxmlScheduleKind kFLSDReliefSchedule;

class TFLSDReportFileGenerator : public TaxmlReportGenerator {
public:
    TFLSDReportFileGenerator();

    // Writes the return and its schedules and packs them; package is the archive's path, totals
    // the JSON text {"sre","ynse","yingkjse","ybtse"} of the return's totals.
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, std::string& totals,
                            IProgressView* progress);

private:
    bool writeReturn(std::string& path) override;
    // The register's payee, or a collective payee, of an id.
    ComPtr<INsrItem> registeredPayee(const std::string& nsrid) override;
    bool writeDetails(TaxmlFile& file);
    bool DoGenerateJMSX();
    bool DoGenerateJZKCFB();
    bool DoGenerateGQZRFB();
};

}  // namespace qwt::classinc
