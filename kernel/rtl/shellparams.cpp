#include "kernel/rtl/shellparams.h"

#include "kernel/rtl/text.h"

namespace qwt::shell {

namespace {
// Key of a piece: the text before its first "="; a piece without "=" has the empty key.
std::string_view keyOf(std::string_view piece) {
    auto eq = piece.find('=');
    return eq == std::string_view::npos ? std::string_view{} : piece.substr(0, eq);
}
bool hasValueSeparator(std::string_view piece) { return piece.find('=') != std::string_view::npos; }
std::string_view valueOf(std::string_view piece) {
    auto eq = piece.find('=');
    return eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
}
}  // namespace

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
    std::string_view rest = params;
    for (;;) {
        auto sc = rest.find(';');
        if (sc == std::string_view::npos) break;
        std::string_view piece = rest.substr(0, sc);
        rest.remove_prefix(sc + 1);
        if (hasValueSeparator(piece) && sameText(keyOf(piece), key) && !valueOf(piece).empty())
            return DecodeParamValue(valueOf(piece));
    }
    // The last piece answers even with an empty value.
    if (hasValueSeparator(rest) && sameText(keyOf(rest), key)) return DecodeParamValue(valueOf(rest));
    return {};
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

    std::vector<std::string> pieces;
    SplitParams(params, ";", pieces);
    std::size_t found = pieces.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (hasValueSeparator(pieces[i]) && sameText(keyOf(pieces[i]), key)) {
            found = i;
            break;
        }
    }
    if (found == pieces.size()) {
        std::string r(params);
        if (r.back() != ';') r += ';';
        return r + std::string(key) + "=" + escaped;
    }
    std::string r;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i == found) {
            if (escaped.empty()) continue;  // an empty value removes the pair
            r += std::string(keyOf(pieces[i])) + "=" + escaped + ";";
        } else {
            // A piece without "=" is kept as it stood.
            r += pieces[i] + ";";
        }
    }
    return r;
}

}  // namespace qwt::shell
