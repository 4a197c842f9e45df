// The workbook engine on any file, as an import opens it: an .xlsx package (zip, XML parts,
// shared strings, styles) or a legacy .xls told by its first bytes. Every sheet's used cells are
// read as text, and a package read is written back and opened again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "kernel/fuzz/fuzzinput.h"
#include "platform/hostsvc/excel/workbook.h"

namespace {

// Small bounds: the fuzzer's inputs are small, and a blow-up past them must be refused.
qwt::excel::Limits fuzzLimits() {
    qwt::excel::Limits l;
    l.maxFileBytes = 1 << 20;
    l.maxPartBytes = 16 << 20;
    l.maxTotalBytes = 32 << 20;
    l.maxEntries = 200;
    l.maxHeldBytes = 64 << 20;
    return l;
}

void readAll(const qwt::excel::Workbook& wb) {
    for (int i = 0; i < wb.sheetCount(); ++i) {
        auto sheet = wb.sheet(i);
        const int rows = std::min(wb.usedRows(*sheet), 200);
        const int cols = std::min(wb.usedCols(*sheet), 60);
        for (int r = 0; r < rows; ++r) {
            if (wb.isEmptyRow(*sheet, r)) continue;
            for (int c = 0; c < cols; ++c) {
                (void)wb.text(*sheet, c, r);
                (void)wb.number(*sheet, c, r);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto limits = fuzzLimits();
    try {
        const std::string file = qwt::fuzz::InputFile("xlsx", data, size);
        auto wb = qwt::excel::Workbook::open(file, limits);
        readAll(*wb);
        if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
            const std::string copy = qwt::fuzz::ScratchFolder() + "/copy.xlsx";
            wb->saveAs(copy);
            readAll(*qwt::excel::Workbook::open(copy, limits));
        }
    } catch (const std::exception&) {
        // Refused with a message: what a damaged file must get.
    }
    return 0;
}
