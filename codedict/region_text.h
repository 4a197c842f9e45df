#pragma once
// Small readers the payee and relief dictionaries share: JSON member texts as the host's base
// functions give them, dictionary-file texts and their lines.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qwt::region {

// The text of a member of a JSON object: strings unquoted, numbers and literals as written,
// objects and arrays as JSON; empty when the element is no object or lacks the member.
std::string memberText(const nlohmann::json& element, const std::string& key);
// The text without a leading UTF-8 byte-order mark.
std::string stripUtf8Bom(std::string text);
// A dictionary text file as UTF-8: the byte-order mark dropped; a file that is not UTF-8 is
// read as GBK.
std::string fileTextAsUtf8(std::string bytes);
// The lines of a text: LF or CR LF end a line; a final line break adds no empty line.
std::vector<std::string> textLines(std::string_view bytes);
// Parses a whole dictionary file as JSON; a discarded value when it is no JSON.
nlohmann::json parseJson(const std::string& text);

}  // namespace qwt::region
