#pragma once
// What the import tests do to a workbook no writer of ours makes.
#include <filesystem>
#include <string>

namespace qwt::testsupport {

// Rewrites one cell of the first sheet of an .xlsx file (e.g. "H3") as a formula stored without
// its result, as programs that do not calculate save it; false when the sheet has no such cell.
bool StoreFormulaWithoutResult(const std::filesystem::path& file, const std::string& cellRef,
                               const std::string& formula = "SUM(1,2)");

}  // namespace qwt::testsupport
