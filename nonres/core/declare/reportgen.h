#pragma once
// The taxML return of non-resident income (A061005020, "TaxMLBd_A061005020.xml") and its
// schedules (exemption A061001054, treaty benefits A061001055, equity transfers A061001056,
// donations A061001059), packed into "<time>_FJM.zip" for sending, and the encrypted query file
// of the return. Written with the shared taxML writer (kernel/bo/declare/taxml.h); the declaration
// manager makes one generator per call.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/payees.h"

namespace qwt::nonres {

inline constexpr const char* kFJMReturnFile = "TaxMLBd_A061005020.xml";
inline constexpr const char* kFJMPackagePrefix = "FJM";
inline constexpr int kFJMTotalCount = 14;
// The non-resident module of the host's schedule manager.
inline constexpr std::int32_t kFJMDonationModule = 3;

class TFJMReportFileGenerator {
public:
    TFJMReportFileGenerator();
    TFJMReportFileGenerator(const TFJMReportFileGenerator&) = delete;
    TFJMReportFileGenerator& operator=(const TFJMReportFileGenerator&) = delete;

    // Writes the five documents and packs those with content; package is the archive's path.
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress);
    // The return alone, zipped and encrypted into the query file whose path goes to queryFile.
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& queryFile);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // The documents of the last generation that went into the package, in order.
    const std::vector<std::string>& PackageFiles() const { return files_; }

    // The treaty article's code of the return ("第四条" -> "3"), empty for an unknown text.
    static std::string TreatyArticleCode(const std::string& zcbh);

private:
    struct Run;
    bool DoGenerateFJM();
    bool writeReturn(std::string& path);
    std::string headText();
    bool detailPass(TaxmlFile& file, Run& run, bool labour);
    bool DoGenerateJMSX();
    bool DoGenerateSSXD();
    bool DoGenerateGQZRFB();
    bool DoGenerateJZKCFB();
    // A schedule's refusal with its text for the agent (code 1).
    struct ScheduleRefused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    ComPtr<INsrItem> schedulePayee(ComPtr<INsrItem> own, const std::string& nsrid, const char* operation);
    // Runs a schedule document's operation traced: a refused line stops it with its message, any
    // other exception is caught.
    bool scheduleDocument(const char* operation, const std::function<bool()>& body);
    bool caught(const char* operation, const std::exception& e);
    bool fail(std::int32_t code, const std::string& text);
    std::string tempPath() const;

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    ComPtr<IQWT_FJM_JMXXManager> jmxx_;  // loaded for the exemption schedule, read again for the treaties
    std::vector<std::string> files_;
    std::vector<Currency> totals_;
    TaxmlNames names_;
    std::int32_t rowNumber_ = 0;
};

}  // namespace qwt::nonres
