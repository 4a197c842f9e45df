#pragma once
// Key-value parameter strings between the portal host and the main view library:
// "KEY=value;KEY2=value2;", read as kernel/rtl/keyvalues.h reads every "K=V;" text. Inside a
// value "=" is written "&eq%" and ";" "&lim%"; keys are never escaped.
//
// Both sides carry the kernel, so the format lives here, in qwt::shell (the plug-in protocol's
// GetParamValue of kernel/plugin.h does not unescape).
#include <string>
#include <string_view>
#include <vector>

namespace qwt::shell {

std::string EncodeParamValue(std::string_view value);
std::string DecodeParamValue(std::string_view text);
// Decoded value of the first pair of the key that has a value; the empty text when none has.
std::string GetParamValue(std::string_view params, std::string_view key);
// Appends the non-empty pieces between separators (plain, case-sensitive search).
void SplitParams(std::string_view text, std::string_view separator, std::vector<std::string>& out);
// The text with the key set to the (escaped) value. An empty value removes an existing pair.
std::string SetParamValue(std::string_view params, std::string_view key, std::string_view value);
// Every occurrence of from replaced by to, case-sensitively or ignoring ASCII case.
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase);

}  // namespace qwt::shell
