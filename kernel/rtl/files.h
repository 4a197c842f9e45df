#pragma once
// Files the program writes whole.
#include <string>
#include <string_view>

namespace qwt {

// Writes the bytes as the whole file, readable and writable by its owner only (0600): written
// beside it under a new name, then renamed over it, so a failure leaves the old file or none,
// never a half one. False when it cannot be written.
bool SavePrivateFile(const std::string& fileName, std::string_view bytes);

}  // namespace qwt
