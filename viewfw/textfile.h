#pragma once
// Reading a text file the core wrote for the agent to read (a server's feedback, the findings of
// a check) into the UTF-8 text the views show.
#include <cstddef>
#include <string>

namespace qwt::viewfw {

// Larger result files are refused rather than poured into a memo.
inline constexpr std::size_t kMaxResultTextBytes = 16u << 20;

// The file's text as UTF-8: kept as it is when it is well-formed UTF-8 (a leading byte-order mark
// dropped), else read as GBK, in which the core writes its feedback files. Raises
// std::runtime_error with a Chinese message when the file cannot be read or is larger than
// kMaxResultTextBytes.
std::string LoadTextFileAsUtf8(const std::string& path);

}  // namespace qwt::viewfw
