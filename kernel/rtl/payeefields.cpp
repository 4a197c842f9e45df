#include "kernel/rtl/payeefields.h"

namespace qwt {

namespace {

constexpr std::string_view kResidentIdCard = "201";
constexpr std::string_view kOtherDocument = "299";
constexpr std::string_view kSpecialDocument = "50";
constexpr std::string_view kNeverInANumber = "<>&'\"%#\\";

bool letterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string DocumentNumberRefusal(std::string_view zzlx, std::string_view zzhm) {
    if (zzhm.empty() || zzlx.empty() || zzlx == kResidentIdCard) return {};
    if (zzlx == kOtherDocument || zzlx == kSpecialDocument) {
        for (char c : zzhm)
            if (static_cast<unsigned char>(c) < 0x20 || kNeverInANumber.find(c) != std::string_view::npos)
                return "证件号码不能包含字符 < > & ' \" % # \\ 或控制字符。";
        return {};
    }
    for (char c : zzhm)
        if (!letterOrDigit(c)) return "证件号码只能由英文字母和数字组成。";
    return {};
}

std::string BirthDateRefusal(std::string_view birth, std::string_view hired, std::string_view today) {
    if (birth.empty()) return {};
    if (!today.empty() && birth > today) return "出生日期不能晚于当前日期。";
    if (!hired.empty() && birth > hired) return "出生日期不能晚于任职受雇从业日期。";
    return {};
}

}  // namespace qwt
