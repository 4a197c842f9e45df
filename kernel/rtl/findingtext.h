#pragma once
// How a finding about a column reads where the clerk sees it: beside the rows of an import's
// result grid and in the exported workbook of its refused rows alike.
#include <string>

namespace qwt {

// "【caption】：message", the caption without its "*" marks; the message alone when it names the
// column already or there is no caption.
std::string ColumnNamedFinding(std::string caption, const std::string& message);

}  // namespace qwt
