#include "kernel/rtl/shellparams.h"

#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"

namespace qwt::shell {

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase) {
    return ignoreCase ? replaceAllText(text, from, to) : replaceAll(text, from, to);
}

std::string EncodeParamValue(std::string_view value) {
    return ReplaceText(ReplaceText(value, "=", "&eq%", false), ";", "&lim%", false);
}

std::string DecodeParamValue(std::string_view text) {
    return ReplaceText(ReplaceText(text, "&eq%", "=", false), "&lim%", ";", false);
}

std::string GetParamValue(std::string_view params, std::string_view key) {
    // "K=" means "not set" here: a later pair of the key with a value answers.
    return DecodeParamValue(KeyValueOf(params, key, nullptr, KeyValueRules{.skipEmptyValues = true}));
}

void SplitParams(std::string_view text, std::string_view separator, std::vector<std::string>& out) {
    if (separator.empty()) {
        if (!text.empty()) out.emplace_back(text);
        return;
    }
    std::string_view rest = text;
    for (;;) {
        auto pos = rest.find(separator);
        if (pos == std::string_view::npos) break;
        if (pos > 0) out.emplace_back(rest.substr(0, pos));
        rest.remove_prefix(pos + separator.size());
    }
    if (!rest.empty()) out.emplace_back(rest);
}

std::string SetParamValue(std::string_view params, std::string_view key, std::string_view value) {
    const std::string escaped = EncodeParamValue(value);
    if (params.empty()) return std::string(key) + "=" + escaped;

    const auto pieces = SplitKeyValues(params);
    const KeyValuePiece* found = FindKeyValue(pieces, key);
    if (!found) {
        std::string r(params);
        if (r.back() != ';') r += ';';
        return r + std::string(key) + "=" + escaped;
    }
    // Written again piece by piece, each closed by ";"; the pair's key keeps its spelling.
    std::string r;
    for (const KeyValuePiece& piece : pieces) {
        if (&piece == found) {
            if (escaped.empty()) continue;  // an empty value removes the pair
            r.append(piece.text.substr(0, piece.valueOffset - piece.offset)).append(escaped) += ';';
        } else {
            // A bare key is kept as it stood.
            r.append(piece.text) += ';';
        }
    }
    return r;
}

}  // namespace qwt::shell
