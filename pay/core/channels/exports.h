#pragma once
// The payment list workbooks: payment details for printing ("JKMX": each batch followed by its
// detail lines, the agent's name and the covered months in the head) and the payment history by
// batch ("LSCX_PC") or by detail line ("LSCX_MX"). The payment service hands its batches over as
// the plain rows below; every value is written as text, and the workbook is saved only after its
// last row.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"

namespace qwt::pay {

struct ExportLine {
    std::string zspmmc;
    Currency sl;                // the rate in percent (3 for 3 %)
    std::string skssqQ, skssqZ;  // days, "yyyy-mm-dd"
    Currency ybtse, sjse;
    std::string jkqx;  // day
};

struct ExportBatch {
    std::string sdyf;  // "yyyyMM"
    std::string bblb;
    Currency ybtse, sjse;
    std::string kkfhdm;
    std::string jkqx, jkrq;  // days
    std::string jkztText;    // the batch's status text
    std::vector<ExportLine> lines;
};

// What the payment column shows: YBTSE when the deduction answered "000" and nothing was recorded
// as paid, else SJSE.
Currency PaidAmount(const std::string& kkfhdm, Currency sjse, Currency ybtse);

// Each gives 0 when the workbook was saved, -1 for an empty list or a workbook not saved.
std::int32_t ExportPaymentDetails(const std::string& fileName, const std::vector<ExportBatch>& batches,
                                  IProgressView* progress);
std::int32_t ExportBatchHistory(const std::string& fileName, const std::vector<ExportBatch>& batches,
                                IProgressView* progress);
// kkfhdm: the answer code of the stored batch the lines belong to; none when no batch matched
// (every row then shows SJSE).
std::int32_t ExportLineHistory(const std::string& fileName, const std::vector<ExportLine>& lines,
                               const std::optional<std::string>& kkfhdm, IProgressView* progress);
// After a saved export: a new temporary report file (0600) holding "保存成功。文件路径：" + the
// workbook's name in GBK; its path, which the error information carries with code 2.
std::string WriteExportReport(const std::string& fileName);

}  // namespace qwt::pay
