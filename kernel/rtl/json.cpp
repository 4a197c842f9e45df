#include "kernel/rtl/json.h"

namespace qwt {

namespace {
// Whether the text nests arrays and objects deeper than kMaxJsonDepth, counting only brackets
// outside strings. For a text the parser accepts this is its nesting exactly; one it refuses is
// refused either way. Checked before parsing because nlohmann's parse callback, the other way to
// see the depth, makes the parse quadratic in the length of an array of objects (each object's
// end searches its parent for discarded values).
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
}  // namespace

template <class Json>
Json ParseBoundedJson(std::string_view text, bool* tooDeep) {
    const bool deep = nestsTooDeep(text);
    if (tooDeep) *tooDeep = deep;
    if (deep) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

std::string JsonRefusedText(std::string_view message, bool tooDeep) {
    std::string text(message);
    if (tooDeep) text += kJsonTooDeepText;
    return text;
}

template nlohmann::json ParseBoundedJson<nlohmann::json>(std::string_view, bool*);
template nlohmann::ordered_json ParseBoundedJson<nlohmann::ordered_json>(std::string_view, bool*);

}  // namespace qwt
