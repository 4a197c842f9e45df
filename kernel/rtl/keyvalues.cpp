/*
 * Reads and edits texts of "key=value" pairs separated by semicolons. SplitKeyValues builds a list
 * for FindKeyValue to search, while KeyValueOf, WithKeyValue and WithoutKeyValue share scanPairs
 * and work on the text directly. Keys are trimmed and compared by sameText, values are taken
 * exactly as written, and a ';' ends a piece wherever it stands, as there is no quoting.
 */
#include "kernel/rtl/keyvalues.h"

#include "kernel/rtl/text.h"

namespace qwt {

std::vector<KeyValuePiece> SplitKeyValues(std::string_view text) {
    std::vector<KeyValuePiece> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces, as from ";;", are dropped.
        if (end > pos) {
            KeyValuePiece p;
            p.text = text.substr(pos, end - pos);
            p.offset = pos;
            const std::size_t eq = p.text.find('=');
            p.hasEquals = eq != std::string_view::npos;
            p.key = trim(p.hasEquals ? p.text.substr(0, eq) : p.text);
            // Offsets count from the start of the whole text: " a = 1;b" gives key "a", value " 1"
            // and valueOffset 4. The bare "b" has an empty value placed at its end, 8.
            p.valueOffset = p.hasEquals ? pos + eq + 1 : end;
            p.value = p.hasEquals ? p.text.substr(eq + 1) : std::string_view{};
            out.push_back(p);
        }
        pos = end + 1;
    }
    return out;
}

// The first match wins. The pointer leads into pieces, so it lasts only while that vector is
// unchanged; null means no match or an empty key.
const KeyValuePiece* FindKeyValue(const std::vector<KeyValuePiece>& pieces, std::string_view key,
                                  KeyValueRules rules) {
    if (key.empty()) return nullptr;
    for (const KeyValuePiece& p : pieces) {
        if (!p.hasEquals || !sameText(p.key, key)) continue;
        // Goes on to a later pair with the same key: "a=;a=1" then yields 1.
        if (rules.skipEmptyValues && p.value.empty()) continue;
        return &p;
    }
    return nullptr;
}

namespace {

// The pairs of the text in order, read in place: the look-ups and edits below run on every
// record's tag, so they neither copy keys nor build the list of pieces. visit(piece, offset, key,
// valueOffset, value) answers true to stop. Bare keys are passed over: nothing matches them.
template <class Visit>
void scanPairs(std::string_view text, Visit&& visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) {
            const std::string_view piece = text.substr(pos, end - pos);
            const std::size_t eq = piece.find('=');
            if (eq != std::string_view::npos &&
                visit(piece, pos, trimmedView(piece.substr(0, eq)), pos + eq + 1, piece.substr(eq + 1)))
                return;
        }
        pos = end + 1;
    }
}

}  // namespace

// An absent key and an empty value both return "", and only found tells them apart.
std::string KeyValueOf(std::string_view text, std::string_view key, bool* found, KeyValueRules rules) {
    bool hit = false;
    std::string_view value;
    if (!key.empty())
        scanPairs(text, [&](std::string_view, std::size_t, std::string_view k, std::size_t, std::string_view v) {
            if (!sameText(k, key) || (rules.skipEmptyValues && v.empty())) return false;
            hit = true;
            value = v;
            return true;
        });
    if (found) *found = hit;
    return std::string(value);
}

std::string WithKeyValue(std::string_view text, std::string_view key, std::string_view value) {
    std::string out(text);
    bool replaced = false;
    if (!key.empty())
        scanPairs(text, [&](std::string_view, std::size_t, std::string_view k, std::size_t at, std::string_view v) {
            if (!sameText(k, key)) return false;
            // at was measured in text but fits out, which is still an equal copy; the scan stops
            // here because later offsets would no longer match.
            out.replace(at, v.size(), value);
            replaced = true;
            return true;
        });
    if (replaced) return out;
    // Closes an unfinished last pair first: adding b=2 to "a=1" gives "a=1;b=2;".
    if (!out.empty() && out.back() != ';') out += ';';
    out.append(key).append("=").append(value).append(";");
    return out;
}

// Removes every pair with the key, not just the first, by copying the stretches between them.
std::string WithoutKeyValue(std::string_view text, std::string_view key) {
    if (key.empty()) return std::string(text);
    std::string out;
    // Start of the text not yet copied or skipped.
    std::size_t from = 0;
    scanPairs(text, [&](std::string_view piece, std::size_t offset, std::string_view k, std::size_t, std::string_view) {
        if (!sameText(k, key)) return false;
        out.append(text.substr(from, offset - from));
        from = offset + piece.size() + 1;  // past its ";"
        return false;
    });
    // from can lie one past the end when the last pair removed had no ";": "a=1;b=2;a=3" without a
    // ends with from 12 for 11 characters, and gives "b=2;".
    if (from < text.size()) out.append(text.substr(from));
    return out;
}

}  // namespace qwt
