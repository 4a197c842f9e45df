/*
 * Rewrites one entry of a parameter text of the form key=value;key=value, leaving the other
 * entries in their place and order.
 */
#include "shell/home/homeparams.h"

#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::home {

std::string PutParamValue(const std::string& text, const std::string& key, const std::string& value) {
    const std::string trimmed = trim(text);
    const std::string k = EncodeParamValue(key);
    const std::string v = EncodeParamValue(value);
    // An empty key changes nothing beyond the trimming.
    if (k.empty()) return trimmed;
    if (trimmed.empty()) return k + "=" + v;

    // The leading ";" lets the first entry match the same pattern as later ones, and keeps key "b"
    // from matching inside "ab=1".
    const std::string wrapped = ";" + trimmed;
    std::size_t at = findText(wrapped, ";" + k + "=");
    if (at == std::string::npos) {
        // A key without "=": followed by ";" or ending the text.
        const std::string bare = ";" + k;
        for (std::size_t from = 0; (at = findText(wrapped, bare, from)) != std::string::npos; from = at + 1) {
            const std::size_t end = at + bare.size();
            if (end == wrapped.size() || wrapped[end] == ';') break;
        }
    }
    if (at == std::string::npos) return trimmed + ";" + k + "=" + v;

    // With "a=1;b=2;c=3" and b set to 9, at is 4, before is "a=1" and after is "c=3", giving
    // "a=1;b=9;c=3".
    const std::string before = wrapped.substr(1, at == 0 ? 0 : at - 1);
    const std::size_t next = wrapped.find(';', at + 1);
    const std::string after = next == std::string::npos ? std::string() : wrapped.substr(next + 1);
    std::string out = before.empty() ? std::string() : before + ";";
    out += k + "=" + v;
    if (!after.empty()) out += ";" + after;
    return out;
}

}  // namespace qwt::shell::home
