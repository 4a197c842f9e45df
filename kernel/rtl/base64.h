#pragma once
// Base64 with the standard alphabet and "=" padding.
#include <string>
#include <string_view>

namespace qwt {

std::string Base64EncodeStr(std::string_view data);
// Expects text without line breaks whose length is a multiple of four; any other length or a
// character outside the alphabet gives empty text.
std::string Base64DecodeStr(std::string_view text);

}  // namespace qwt
