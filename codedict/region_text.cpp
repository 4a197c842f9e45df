/*
 * Turns the raw bytes of dictionary files into UTF-8 text, lines or JSON. The byte-order mark goes
 * first, then a check of the byte patterns decides whether the rest is kept or converted from GBK;
 * JSON input skips that check and only loses its mark.
 */
#include "kernel/rtl/json.h"
#include "codedict/region_text.h"

#include "kernel/rtl/text.h"

namespace qwt::region {

namespace {

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        // i + more is the index of the character's last byte, so it must stay below n: a two-byte
        // lead at the very end has i + 1 == n and fails.
        if (i + static_cast<std::size_t>(more) >= n) return false;  // cut short
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

}  // namespace

std::string stripUtf8Bom(std::string text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

std::string fileTextAsUtf8(std::string bytes) {
    bytes = stripUtf8Bom(std::move(bytes));
    if (isUtf8(bytes)) return bytes;
    return fromGbk(bytes);
}

std::vector<std::string> textLines(std::string_view bytes) { return splitLines(fileTextAsUtf8(std::string(bytes))); }

nlohmann::json parseJson(const std::string& text) {
    return ParseBoundedJson<nlohmann::json>(stripUtf8Bom(text));
}

}  // namespace qwt::region
