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
#include "kernel/bo/declare/taxmlsched.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDReturnFile = "TaxMLBd_A061005018.xml";
inline constexpr int kFLSDTotalCount = 15;

// The relief schedule of this family names its schema without the blank after the namespace.
extern const TaxmlScheduleKind kFLSDReliefSchedule;

class TFLSDReportFileGenerator {
public:
    TFLSDReportFileGenerator();
    TFLSDReportFileGenerator(const TFLSDReportFileGenerator&) = delete;
    TFLSDReportFileGenerator& operator=(const TFLSDReportFileGenerator&) = delete;

    // Writes the return and its schedules and packs them; package is the archive's path, totals
    // the JSON text {"sre","ynse","yingkjse","ybtse"} of the return's totals.
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, std::string& totals,
                            IProgressView* progress);
    // The return alone, zipped and encrypted into the query file whose path goes to queryFile.
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& queryFile);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // The documents of the last generation that went into the package, in order.
    const std::vector<std::string>& PackageFiles() const { return files_; }

private:
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    bool DoGenerateFLSD();
    bool writeReturn(std::string& path);
    bool writeDetails(TaxmlFile& file);
    bool DoGenerateJMSX();
    bool DoGenerateJZKCFB();
    bool DoGenerateGQZRFB();
    ComPtr<INsrItem> schedulePayee(ComPtr<INsrItem> own, const std::string& nsrid, const char* operation);
    bool caught(const char* operation, const std::exception& e);
    bool fail(std::int32_t code, const std::string& text);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    std::vector<std::string> files_;
    std::vector<Currency> totals_;
    TaxmlNames names_;
};

}  // namespace qwt::classinc
