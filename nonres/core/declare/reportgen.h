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
#include "kernel/bo/declare/taxmlgen.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/payees.h"

namespace qwt::nonres {

inline constexpr const char* kFJMReturnFile = "TaxMLBd_A061005020.xml";
inline constexpr const char* kFJMPackagePrefix = "FJM";
inline constexpr int kFJMTotalCount = 14;
// The return's list of rows, as a refusal of a text it cannot hold names it.
inline constexpr const char* kFJMDetailListCaption = "非居民代扣代缴申报表明细";
// The non-resident module of the host's schedule manager.
inline constexpr std::int32_t kFJMDonationModule = 3;

class TFJMReportFileGenerator : public TaxmlReportGenerator {
public:
    TFJMReportFileGenerator();

    // Writes the five documents and packs those with content; package is the archive's path.
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress);
    // The treaty article's code of the return ("第四条" -> "3"), empty for an unknown text.
    static std::string TreatyArticleCode(const std::string& zcbh);

private:
    struct Run;
    bool writeReturn(std::string& path) override;
    // The staff register's payee of an id.
    ComPtr<INsrItem> registeredPayee(const std::string& nsrid) override;
    std::string headText();
    bool detailPass(TaxmlFile& file, Run& run, bool labour);
    bool DoGenerateJMSX();
    bool DoGenerateSSXD();
    bool DoGenerateGQZRFB();
    bool DoGenerateJZKCFB();

    ComPtr<IQWT_FJM_JMXXManager> jmxx_;  // loaded for the exemption schedule, read again for the treaties
    std::int32_t rowNumber_ = 0;
};

}  // namespace qwt::nonres
