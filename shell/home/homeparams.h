#pragma once
// The parameter texts the home page hands to the host.
#include <string>

namespace qwt::shell::home {

// The text with the key set to the value, both escaped ("=" as "&eq%", ";" as "&lim%"). The key
// is found ignoring case, also when it stands without "="; a new key is appended after a ";".
std::string PutParamValue(const std::string& text, const std::string& key, const std::string& value);

}  // namespace qwt::shell::home
