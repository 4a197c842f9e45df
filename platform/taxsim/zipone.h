#pragma once
// The stand-in's own one-entry zip archive, deflated by libdeflate: a hundred thousand parts of an
// answer packed in a fraction of what the general archive writer takes at its fastest level.
#include <string>
#include <string_view>

namespace qwt::taxsim {

// A zip archive holding content as the one file name (UTF-8, deflated at the fastest level, its
// CRC-32 and sizes in both headers); empty when content or name is too large for a plain zip.
std::string ZipOneFile(std::string_view name, std::string_view content);

}  // namespace qwt::taxsim
