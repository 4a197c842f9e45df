/*
 * Small stateless conversions that turn choices, identifiers and dates into query values, setting
 * keys and file names.
 */
#include "pay/bizviews/bizrules.h"

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::pay::biz {

std::vector<std::int32_t> StatesOfChoice(int index, const std::string& related) {
    if (index < 1) return {0, 2, 5, 6};
    const std::string t = trim(related);
    // At most nine digits keeps std::stoi within 32 bits: 999999999 fits, while ten digits could
    // overflow and throw.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return {-1};
    return {std::stoi(t)};
}

std::string DownloadXYKey(std::int32_t kjywrid) { return "DownloadXY" + std::to_string(kjywrid); }

std::string QRFolderName(std::int32_t bblb, const std::string& day) {
    return (bblb == 1 ? "经营所得个人所得税预缴纳税申报扫码缴税凭证_" : "经营所得个人所得税年度汇缴申报扫码缴税凭证_") + day;
}

std::string QRFileName(const std::string& skssqz, const std::string& xm, const std::string& zzhm) {
    // The three parts are joined before cleaning and the ending is added after it, so .png is not
    // altered.
    return SafePathComponent(skssqz + "_" + xm + "_" + zzhm, 200) + "_二维码缴税.png";
}

std::string ExpiryText(const std::string& sxsj) {
    if (trim(sxsj).empty()) return {};
    TDateTime when;
    if (!tryStrToDateTime(trim(sxsj), moduleDateSettings(), when)) return {};
    return formatDateTime("yyyy-MM-dd hh:nn:ss", when);
}

}  // namespace qwt::pay::biz
