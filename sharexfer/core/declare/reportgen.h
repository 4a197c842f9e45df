#pragma once
// The documents of a restricted-share declaration: the taxML business document
// "TaxMLBd_BDA0610137.xml" of the month's transfer records, the certificate request
// "TaxML_I_GS_SB_010_Request.xml", the zip archive that carries them and the encrypted query file.
// One generator per operation of the declaration manager.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/rtl/currency.h"

namespace qwt::sharexfer {

// One certificate entry: the month's records of one income item, rate and registration type.
struct THZInfo {
    std::string zspmDm;  // the tax item code of the income item
    std::string sdxm;
    Currency sl;
    std::int32_t taxedCount = 0;
    std::int32_t count = 0;
    Currency ynse, sjynse, msxmhj, jmse, sre, ynssde, yjse;
    std::string registrationType;
};

class TXSGReportFileGenerator {
public:
    TXSGReportFileGenerator();
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

    // The sending form: business document, query copy, certificate request (SYBZ 0), all zipped;
    // files holds the one zip path.
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::vector<std::string>& files, IProgressView* progress);
    // The business document turned into the encrypted query file of the record.
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& filePath);
    bool GenerateBusinessReportFile();
    std::int32_t GenerateCertificateFile();
    std::int32_t StatCertificate(std::vector<THZInfo>& entries);
    // The business document's text (UTF-8) of the held record; false with the reason.
    bool BusinessDocument(std::string& out);
    void Hold(IQWT_DeclareInfo* info) { info_ = info; }

private:
    std::string workFolder() const;
    bool fail(std::int32_t code, const std::string& text);
    bool caught(const char* operation, const std::exception& e);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    std::vector<std::string> files_;
};

}  // namespace qwt::sharexfer
