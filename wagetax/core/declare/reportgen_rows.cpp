#include "wagetax/core/declare/reportgen_rows.h"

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
    std::string xm, zzlx, zzhm, gj, djxh, dah;
    (namePayee ? namePayee : payee)->GetXM(xm);
    payee->GetZZLX(zzlx);
    payee->GetZZHM(zzhm);
    payee->GetGJ(gj);
    payee->GetZRRDJXH(djxh);
    payee->GetZRRDZDAH(dah);
    AppendElement(row, tags[0], GetNamePlaceholder(xm), tags[1]);
    AppendElement(row, tags[2], dicts.documentNewCode(zzlx), tags[3]);
    AppendElement(row, tags[4], dicts.documentName(zzlx), tags[5]);
    AppendElement(row, tags[6], ElementText(zzhm), tags[7]);
    AppendElement(row, tags[8], ElementText(gj), tags[9]);
    AppendElement(row, tags[10], dicts.countryName(gj), tags[11]);
    AppendElement(row, tags[12], ElementText(djxh), tags[13]);
    AppendElement(row, tags[14], ElementText(dah), tags[15]);
}

void TReportFileGenerator::addPageRow(ReportFile& file, std::vector<std::string>& page, const std::string& row) const {
    page.push_back(EncodeLine(row));
    if (page.size() < static_cast<std::size_t>(kReportPageRows)) return;
    file.write(JoinLines(page));
    page.clear();
}

}  // namespace qwt::wagetax
