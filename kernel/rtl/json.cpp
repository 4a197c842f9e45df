#include "kernel/rtl/json.h"

namespace qwt {

namespace {
// Thrown from the parse callback: the only way to stop nlohmann's parser early.
struct NestedTooDeep {};
}  // namespace

template <class Json>
Json ParseBoundedJson(std::string_view text, bool* tooDeep) {
    if (tooDeep) *tooDeep = false;
    // The callback's depth of a container's start event is the number of containers around it.
    auto bound = [](int depth, nlohmann::json::parse_event_t event, Json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw NestedTooDeep{};
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), bound, false);
    } catch (const NestedTooDeep&) {
        if (tooDeep) *tooDeep = true;
        return Json(Json::value_t::discarded);
    }
}

std::string JsonRefusedText(std::string_view message, bool tooDeep) {
    std::string text(message);
    if (tooDeep) text += kJsonTooDeepText;
    return text;
}

template nlohmann::json ParseBoundedJson<nlohmann::json>(std::string_view, bool*);
template nlohmann::ordered_json ParseBoundedJson<nlohmann::ordered_json>(std::string_view, bool*);

}  // namespace qwt
