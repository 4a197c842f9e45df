/*
 * Checks a payee record and gathers the findings instead of stopping at the first one.
 * CheckNsrItem works on trimmed copies of name, document type and number, and hands the name to
 * the special-character search and a resident card number to the check-digit and birth-date test.
 * It then goes through the workbook columns for text that XML cannot hold. The record itself is
 * not changed.
 */
#include "payees/core/nsrrules.h"

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/payeefields.h"
#include "kernel/rtl/text.h"
#include "payees/core/nsrcolumns.h"
#include "payees/core/nsritem.h"

namespace qwt::payees {

const std::vector<std::string>& SpecialChars() {
    // Entries are strings because the full-width ones take several bytes in UTF-8. The order
    // matters: SpecialCharsText quotes the first eleven, "~" to ")". Hyphen, apostrophe and full
    // stop are not listed, so names may hold them.
    static const std::vector<std::string> chars = {
        "~", "!", "@", "#", "$", "%", "^", "&", "*", "(", ")", "_", "+", "=", "{", "}", "[", "]", "|", "\\",
        ":", ";", "\"", "「", "<", ">", ",", "?", "/", "`",
        "～", "！", "＠", "＃", "￥", "％", "…", "＆", "＊", "（", "）", "—", "＋", "＝", "【", "】", "｛", "｝",
        "｜", "＼", "：", "；", "“", "”", "‘", "’", "《", "》", "？",
    };
    return chars;
}

bool HasSpecialChar(std::string_view text) {
    for (const auto& c : SpecialChars())
        if (text.find(c) != std::string_view::npos) return true;
    return false;
}

std::string SpecialCharsText() {
    std::string out;
    const auto& chars = SpecialChars();
    for (std::size_t i = 0; i < 11 && i < chars.size(); ++i) {
        if (i) out += ',';
        out += '\'' + chars[i] + '\'';
    }
    return out + "等";
}

// Only the first 17 bytes are read, so a longer body is not refused here. The weighted digit sum
// modulo 11 picks the character: a sum of 179 leaves 3, which gives '9'.
char IdCardCheckChar(std::string_view body) {
    if (body.size() < 17) return 0;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        if (body[i] < '0' || body[i] > '9') return 0;
        sum += (body[i] - '0') * weights[i];
    }
    return checks[sum % 11];
}

bool IsValidIdCardNumber(std::string_view s) {
    if (s.size() != 18) return false;
    const char check = IdCardCheckChar(s.substr(0, 17));
    // A lower-case x counts as X. A zero check means a non-digit in the body, so past this line
    // the date digits can be subtracted without testing.
    if (check == 0 || (s[17] == 'x' ? 'X' : s[17]) != check) return false;
    int y = 0, m = 0, d = 0;
    for (int i = 6; i < 10; ++i) y = y * 10 + (s[static_cast<std::size_t>(i)] - '0');
    for (int i = 10; i < 12; ++i) m = m * 10 + (s[static_cast<std::size_t>(i)] - '0');
    for (int i = 12; i < 14; ++i) d = d * 10 + (s[static_cast<std::size_t>(i)] - '0');
    TDateTime birth;
    // A birth date after today still passes here.
    return y >= 1900 && tryEncodeDate(y, m, d, birth);
}

std::vector<Finding> CheckNsrItem(const TNsrItem& item) {
    std::vector<Finding> out;
    const std::string xm = trim(item.text(T_XM));
    const std::string zzlx = trim(item.text(T_ZZLX));
    const std::string zzhm = trim(item.text(T_ZZHM));
    // The else-if chains give at most one finding for the name and one for the number, with the
    // emptiness test first.
    if (xm.empty())
        out.push_back({"XM", "姓名不能为空。"});
    else if (HasSpecialChar(xm))
        out.push_back({"XM", "姓名不能包含特殊字符：" + SpecialCharsText() + "。"});
    if (zzlx.empty()) out.push_back({"ZZLX", "证件类型不能为空。"});
    if (zzhm.empty())
        out.push_back({"ZZHM", "证件号码不能为空。"});
    else if (zzlx == kResidentIdCard && !IsValidIdCardNumber(zzhm))
        out.push_back({"ZZHM", "居民身份证号码不正确，应为18位且校验位正确。"});
    else if (std::string why = DocumentNumberRefusal(zzlx, zzhm); !why.empty())
        out.push_back({"ZZHM", std::move(why)});
    // Every text the register keeps of a payee may reach a return: one that no XML document can
    // hold is refused here, where the user can still mend it.
    for (const auto& column : kPayeeWorkbookColumns) {
        // Columns without a readable property, and values that are not text, are passed over.
        const PropInfo* info = item.propTable().find(column.field);
        if (!info || !info->readable()) continue;
        const PropValue value = info->get(item);
        const auto* text = std::get_if<std::string>(&value);
        if (text && !isXmlText(*text)) out.push_back({column.field, Format(kNotXmlTextMsg, column.caption)});
    }
    return out;
}

}  // namespace qwt::payees
