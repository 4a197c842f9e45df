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

ComPtr<INsrItems> ReportPayees() {
    ComPtr<INsrItems> items;
    if (ComPtr<ITaxNsrManager> manager = GetTaxNsrManager()) manager->GetNsrItems(items);
    if (!items) throw ServiceError("创建纳税人管理接口失败！");
    return items;
}

}  // namespace qwt::wagetax
