#pragma once
// The log of the test process: what the logger wrote since the environment started, read apart
// from the entries of the other test processes that write the same files.
#include <cstddef>
#include <string>

namespace qwt::testsupport {

// Every line the logger wrote for this process since it started its environment (other test
// processes share the log files: their entries, told by the process id each begins with, are left
// out, and so is what earlier runs left there).
std::string logText();
// Notes how far the log files reach now; the environment calls it once at its start.
void MarkLogStart();
// How often `what` stands in `text` (without overlaps).
std::size_t occurrences(const std::string& text, const std::string& what);

}  // namespace qwt::testsupport
