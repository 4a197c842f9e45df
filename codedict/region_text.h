#pragma once
// Small readers the payee and relief dictionaries share: dictionary-file texts and their lines
// (JSON member texts are JsonMemberText of the dictionary base).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qwt::region {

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
