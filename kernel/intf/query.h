#pragma once
// The host's query manager: what the query views ask of the tax servers (declarations of a span
// of periods, the detail rows of one return, one person's declarations, payment records and
// tax-paid certificates). Reached through the factory by its GUID. Integer results: 0 done,
// non-zero failed with the reason in the error information. JSON travels as text.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

struct IQWT_QueryManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9F44612C-C0F7-43D3-8D7A-B469FA2F7153}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // The tax-form type code and the business type code of a report category ("SB0701", ...);
    // empty for an unknown category.
    virtual void GetYzpzzlDm(const std::string& bblb, std::string& out) = 0;
    virtual void GetYwlxDm(const std::string& bblb, std::string& out) = 0;
    // request {"skssqq", "skssqz"} (epoch milliseconds); answer {"data": [period, ...]}.
    virtual std::int32_t QueryDeclareRecords(const std::string& request, std::string& answer,
                                             IProgressView* progress) = 0;
    // request {"sblsh", "sdyf", "yzpzzlDm", "ywlxDm", "sdxmdm", "nsrxm", "sfzjlxdm", "sfzjhm", "bblb"};
    // answer {"data": [row, ...]} with the rows' members named as the detail records' properties.
    virtual std::int32_t QueryDeclareDetail(const std::string& request, std::string& answer,
                                            IProgressView* progress) = 0;
    // request {"skssqq", "skssqz", "zrrdah"}; answer {"data": {"hzList", "zhsdList", "flsdList",
    // "xsgzrList", "fjmsdList"}}.
    virtual std::int32_t QueryPersonDeclare(const std::string& request, std::string& answer,
                                            IProgressView* progress) = 0;
    // The certificate of one payment (its electronic tax receipt number), an opaque JSON text.
    virtual std::int32_t ApplyTaxCertificate(const std::string& dzsphm, std::string& certificate) = 0;
    // Writes the certificate into the folder of the export information (its file name), named by
    // the key "ExportName" of its export text.
    virtual std::int32_t SaveTaxCertificate(IExportInfo* info, const std::string& certificate,
                                            IProgressView* progress) = 0;
    // 0 when the detail of that return is held locally and can be shown without a download.
    virtual std::int32_t CheckLocalDetail(const std::string& bblb, const std::string& sblsh) = 0;
    // request {"SBLX", "SBLSH", "WYSBH", "SDYF", "BBLB"}; the six-digit SMS code.
    virtual std::int32_t DownloadDeclareDetail(const std::string& request, const std::string& smsCode,
                                               const std::string& ywlxDm, IProgressView* progress) = 0;
    virtual void GetBblbByYwlxDm(const std::string& ywlxDm, std::string& out) = 0;
    // start and end "yyyyMM"; answer a JSON array of payment records.
    virtual std::int32_t QueryPaymentRecords(const std::string& start, const std::string& end,
                                             IProgressView* progress, std::string& answer) = 0;
    virtual void GetBblxName(const std::string& yzpzzlDm, std::string& out) = 0;

protected:
    ~IQWT_QueryManager() = default;
};

}  // namespace qwt
