#include "pay/views/widgets/payhtml.h"

#include <cstdio>
#include <filesystem>

#include "kernel/rtl/files.h"
#include "pay/views/widgets/weblinks.h"

namespace qwt::pay::widgets {

namespace html_impl {

// An allow list: whatever is missing here gets escaped, including quotes, backslash, angle
// brackets and control characters. Adding one of those would let a value end its string or the
// script element.
bool plain(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case ' ': case '.': case '_': case '-': case ':': case '/': case '?': case '=': case '&': case '%':
        case '+': case ',': case ';': case '@': case '~': case '#': case '!': case '*': case '(': case ')':
        case '$': case '[': case ']': case '{': case '}': case '|': case '^':
            return true;
        default:
            return false;
    }
}

// Writes exactly four hex digits, as JavaScript requires; the six characters and the terminator
// fit the buffer of eight.
void appendUnit(std::string& out, unsigned unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", unit & 0xFFFFu);
    out += buf;
}

// The next code point of UTF-8 text; a byte that starts no valid sequence counts as U+FFFD.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    // A stray continuation byte or a sequence cut off by the end of the text consumes one byte, so
    // the loop in the caller always advances.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is skipped here, so the byte that broke the sequence is read again as
        // a possible start of its own.
        if ((b >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace html_impl

std::string JsStringText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80 && html_impl::plain(c)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const char32_t cp = html_impl::nextCodePoint(value, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            html_impl::appendUnit(out, 0xD800 + (v >> 10));
            html_impl::appendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            html_impl::appendUnit(out, cp);
        }
    }
    return out;
}

std::string BuildPayTaxHtml(const PayPageParams& p) {
    std::string t =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title></title></head>"
        "<body style = \"background-image:url(../image/loading.png);background-repeat:no-repeat;background-position: "
        "center;\"><script type=\"text/javascript\">window.onload=function(){const tempForm = "
        "document.createElement('form');tempForm.action = '";
    t += JsStringText(p.url) + "';";
    t += "tempForm.method = 'post';";
    // Only the value is escaped; the variable and field names go into the script as they are and
    // must stay plain literals.
    auto input = [&t](const char* var, const char* name, const std::string& value) {
        const std::string v = var;
        t += "const " + v + " = document.createElement('input');";
        t += v + ".type = 'hidden';";
        t += v + ".name = '" + name + "';";
        t += v + ".value = '" + JsStringText(value) + "';";
        t += "tempForm.appendChild(" + v + ");";
    };
    input("hideInput1", "dataId", p.dataId);
    input("hideInput2", "appId", p.appId);
    input("hideInput3", "sign", p.sign);
    // The form is attached to the document first, because browsers do not submit a detached form.
    t += "document.body.appendChild(tempForm);setTimeout(function(){tempForm.submit();document.body.removeChild(tempForm);},100)}"
         "</script></body></html>";
    return t;
}

std::string WritePayTaxHtml(const std::string& folder, const PayPageParams& p, std::string& reason) {
    reason.clear();
    // A refused address returns before the removal below, so a page written earlier stays in
    // place.
    if (!IsWebAddress(p.url)) {
        reason = "支付页面地址不正确：" + p.url;
        return {};
    }
    std::filesystem::path file = std::filesystem::path(folder) / "payTax.html";
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing; a file that does not exist is
    // no error.
    std::filesystem::remove(file, ec);
    if (!MakePrivateFolder(folder) || !SavePrivateFile(file.string(), BuildPayTaxHtml(p))) {
        reason = "支付页面文件无法写入：" + file.string();
        return {};
    }
    return file.string();
}

}  // namespace qwt::pay::widgets
