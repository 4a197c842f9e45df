/*
 * Reads all parts of a workbook into memory, replaces one cell's element in the first sheet with a
 * bare formula, and writes the parts back over the same file. Each false answer comes before the
 * write, so the file is then unchanged.
 */
#include "testing/support/workbooks.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/tests/support/files.h"
#include "platform/hostsvc/excel/zipio.h"

namespace qwt::testsupport {

bool StoreFormulaWithoutResult(const std::filesystem::path& file, const std::string& cellRef,
                               const std::string& formula) {
    std::vector<std::pair<std::string, std::string>> parts;
    {
        excel::ZipSource zip(qwt::test::readFile(file));
        for (std::int64_t i = 0; i < zip.count(); ++i) parts.emplace_back(zip.name(i), zip.read(i, 1u << 24));
    }
    bool patched = false;
    for (auto& [name, data] : parts) {
        if (name != "xl/worksheets/sheet1.xml") continue;
        // The closing quote keeps H3 from matching H30.
        const std::string open = "<c r=\"" + cellRef + "\"";
        const auto from = data.find(open);
        if (from == std::string::npos) return false;
        const auto close = data.find('>', from);
        if (close == std::string::npos) return false;
        std::size_t to = close + 1;  // an empty cell "<c .../>"
        if (data[close - 1] != '/') {
            to = data.find("</c>", close);
            if (to == std::string::npos) return false;
            to += 4;
        }
        // The whole element goes: a styled H3 holding 5 keeps only its reference and the formula.
        // The formula is inserted as given, so characters special to XML must come escaped.
        data.replace(from, to - from, open + "><f>" + formula + "</f></c>");
        patched = true;
    }
    if (!patched) return false;
    std::vector<std::pair<std::string, const std::string*>> entries;
    // Entries point into parts, which must stay untouched until the write is done.
    for (auto& [name, data] : parts) entries.emplace_back(name, &data);
    excel::writeZip(file.string(), entries, 6);
    return true;
}

}  // namespace qwt::testsupport
