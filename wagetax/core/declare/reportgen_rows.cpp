/*
 * Fetches two fixed dictionary codes, appends a payee's elements to a row, and gathers encoded
 * rows into blocks for the report file.
 */
#include "wagetax/core/declare/reportgen_rows.h"

#include "kernel/bo/declare/taxmlsched.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/declare/reportgen.h"

namespace qwt::wagetax {

std::string ReportDictionaries::wageCode() {
    std::string out;
    items()->Get0100DM(out);
    return out;
}

std::string ReportDictionaries::earlyRetirementCode() {
    std::string out;
    items()->Get0111DM(out);
    return out;
}

void TReportFileGenerator::appendPayee(std::string& row, ReportDictionaries& dicts, INsrItem* payee,
                                       const std::string* tags, INsrItem* namePayee) {
    // FHeldNames is not reset here; ScheduleDocument::begin does that before each row.
    AppendTaxmlPayee(row, dicts, FHeldNames, payee, nullptr, tags, namePayee);
}

void TReportFileGenerator::addPageRow(ReportFile& file, std::vector<std::string>& page, const std::string& row) const {
    page.push_back(EncodeLine(row));
    // A partial page stays with the caller, who must write it after the last row: at 1,000 per
    // page, 2,500 rows leave 500.
    if (page.size() < static_cast<std::size_t>(kReportPageRows)) return;
    file.write(JoinLines(page));
    page.clear();
}

}  // namespace qwt::wagetax
