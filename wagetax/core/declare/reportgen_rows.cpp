#include "wagetax/core/declare/reportgen_rows.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/declare/reportgen.h"

namespace qwt::wagetax {

ReportDictionaries::ReportDictionaries()
    : zzlx_(GetCodeDict(&ICodeDictService::GetZZLXCodeDict)),
      gjdq_(GetCodeDict(&ICodeDictService::GetGJDQCodeDict)),
      sdxm_(GetCodeDict(&ICodeDictService::GetSDXMCodeDict)) {}

const std::string& ReportDictionaries::documentNewCode(const std::string& zzlx) {
    return cached(documentNew_, zzlx, [&] {
        std::string out;
        if (zzlx_->IndexOfCode(zzlx) >= 0) zzlx_->GetNewDMByDM(zzlx, out);
        return TReportFileGenerator::ElementText(out);
    });
}

const std::string& ReportDictionaries::documentName(const std::string& zzlx) {
    return cached(documentName_, zzlx, [&] {
        std::string out;
        if (zzlx_->IndexOfCode(zzlx) >= 0) zzlx_->GetNameByCode(zzlx, out);
        return TReportFileGenerator::ElementText(out);
    });
}

const std::string& ReportDictionaries::countryName(const std::string& gj) {
    return cached(countryName_, gj, [&] {
        std::string out;
        if (gjdq_->IndexOfCode(gj) >= 0) gjdq_->GetNameByCode(gj, out);
        return TReportFileGenerator::ElementText(out);
    });
}

const std::string& ReportDictionaries::itemNewCode(const std::string& sdxm) {
    return cached(itemNew_, sdxm, [&] {
        std::string out;
        if (sdxm_->IndexOfCode(sdxm) >= 0) sdxm_->GetSDXMDMNew(sdxm, out);
        return TReportFileGenerator::ElementText(out);
    });
}

const std::string& ReportDictionaries::itemName(const std::string& sdxm) {
    return cached(itemName_, sdxm, [&] {
        std::string out;
        if (sdxm_->IndexOfCode(sdxm) >= 0) sdxm_->GetNameByCode(sdxm, out);
        return TReportFileGenerator::ElementText(out);
    });
}

std::string ReportDictionaries::wageCode() {
    std::string out;
    sdxm_->Get0100DM(out);
    return out;
}

std::string ReportDictionaries::earlyRetirementCode() {
    std::string out;
    sdxm_->Get0111DM(out);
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
