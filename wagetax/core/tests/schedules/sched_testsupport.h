#pragma once
// What the schedules' workbook tests share: the written workbooks read back by a second reader.
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace qwt::wagetax::test {

// The first sheet of each workbook as openpyxl reads it, in one python run for all: per file (in
// the order given) its rows of cell values (text, number or null). Discarded when python3 with
// openpyxl is not at hand; null when the output cannot be read (a file that does not open).
nlohmann::json ReadFirstSheets(const std::vector<std::filesystem::path>& files);

}  // namespace qwt::wagetax::test
