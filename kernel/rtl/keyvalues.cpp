#include "kernel/rtl/keyvalues.h"

#include "kernel/rtl/text.h"

namespace qwt {

std::vector<KeyValuePiece> SplitKeyValues(std::string_view text) {
    std::vector<KeyValuePiece> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) {
            KeyValuePiece p;
            p.text = text.substr(pos, end - pos);
            p.offset = pos;
            const std::size_t eq = p.text.find('=');
            p.hasEquals = eq != std::string_view::npos;
            p.key = trim(p.hasEquals ? p.text.substr(0, eq) : p.text);
            p.valueOffset = p.hasEquals ? pos + eq + 1 : end;
            p.value = p.hasEquals ? p.text.substr(eq + 1) : std::string_view{};
            out.push_back(p);
        }
        pos = end + 1;
    }
    return out;
}

const KeyValuePiece* FindKeyValue(const std::vector<KeyValuePiece>& pieces, std::string_view key,
                                  KeyValueRules rules) {
    if (key.empty()) return nullptr;
    for (const KeyValuePiece& p : pieces) {
        if (!p.hasEquals || !sameText(p.key, key)) continue;
        if (rules.skipEmptyValues && p.value.empty()) continue;
        return &p;
    }
    return nullptr;
}

std::string KeyValueOf(std::string_view text, std::string_view key, bool* found, KeyValueRules rules) {
    const auto pieces = SplitKeyValues(text);
    const KeyValuePiece* p = FindKeyValue(pieces, key, rules);
    if (found) *found = p != nullptr;
    return p ? std::string(p->value) : std::string();
}

std::string WithKeyValue(std::string_view text, std::string_view key, std::string_view value) {
    const auto pieces = SplitKeyValues(text);
    std::string out(text);
    if (const KeyValuePiece* p = FindKeyValue(pieces, key)) {
        out.replace(p->valueOffset, p->value.size(), value);
        return out;
    }
    if (!out.empty() && out.back() != ';') out += ';';
    out.append(key).append("=").append(value).append(";");
    return out;
}

std::string WithoutKeyValue(std::string_view text, std::string_view key) {
    std::string out;
    std::size_t from = 0;
    for (const KeyValuePiece& p : SplitKeyValues(text)) {
        if (key.empty() || !p.hasEquals || !sameText(p.key, key)) continue;
        out.append(text.substr(from, p.offset - from));
        from = p.offset + p.text.size() + 1;  // past its ";"
    }
    if (from < text.size()) out.append(text.substr(from));
    return out;
}

}  // namespace qwt
