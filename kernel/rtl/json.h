#pragma once
// JSON from outside (server answers, request bodies, callers' texts) read with a bound on its
// nesting. nlohmann's parser itself does not recurse, but copying, dumping and comparing a value
// do: a text nested some ten thousand levels deep would overflow the stack there.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qwt {

// Arrays and objects nested deeper than this are refused; the wire formats use a handful.
inline constexpr int kMaxJsonDepth = 64;
inline constexpr const char* kJsonTooDeepText = "JSON数据嵌套超过64层，已拒绝处理。";

// The parsed value, or a discarded value (is_discarded()) when the text is no JSON or nests
// deeper than kMaxJsonDepth; tooDeep, when given, tells the second case. Parsing stops at the
// first level too deep, before anything deeper is built. Json: nlohmann::json or ordered_json.
template <class Json>
Json ParseBoundedJson(std::string_view text, bool* tooDeep = nullptr);

// The message of a refused text: the caller's own, followed by why when it nested too deep.
std::string JsonRefusedText(std::string_view message, bool tooDeep);

extern template nlohmann::json ParseBoundedJson<nlohmann::json>(std::string_view, bool*);
extern template nlohmann::ordered_json ParseBoundedJson<nlohmann::ordered_json>(std::string_view, bool*);

}  // namespace qwt
