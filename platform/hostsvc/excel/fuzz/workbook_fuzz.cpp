// The workbook engine on any file, as an import opens it: an .xlsx package (zip, XML parts,
// shared strings, styles) or a legacy .xls told by its first bytes. Every sheet's used cells are
// read as text, and a package read is written back and opened again. Any other input is taken as
// the XML of a sheet and packed into a workbook first: mutations of a packed file seldom get past
// the archive's checksums to the XML reader of the rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "kernel/fuzz/fuzzinput.h"
#include "platform/hostsvc/excel/workbook.h"
#include "platform/hostsvc/excel/zipio.h"

namespace {

// Small bounds: the fuzzer's inputs are small, and a blow-up past them must be refused.
qwt::excel::Limits fuzzLimits() {
    qwt::excel::Limits l;
    l.maxFileBytes = 1 << 20;
    l.maxPartBytes = 16 << 20;
    l.maxTotalBytes = 32 << 20;
    l.maxEntries = 200;
    l.maxHeldBytes = 64 << 20;
    l.rowPieceBytes = ~std::uint64_t{0};
    return l;
}

// Every sheet's used cells read as text, and what the workbook holds: what two readings of one
// file must agree on.
std::string readAll(const qwt::excel::Workbook& wb) {
    std::string seen = std::to_string(wb.heldBytes());
    for (int i = 0; i < wb.sheetCount(); ++i) {
        auto sheet = wb.sheet(i);
        const int rows = std::min(wb.usedRows(*sheet), 200);
        const int cols = std::min(wb.usedCols(*sheet), 60);
        seen += "|" + std::to_string(sheet->rows.size());
        for (int r = 0; r < rows; ++r) {
            if (wb.isEmptyRow(*sheet, r)) continue;
            for (int c = 0; c < cols; ++c) {
                seen += "," + wb.text(*sheet, c, r);
                (void)wb.number(*sheet, c, r);
            }
        }
    }
    return seen;
}

// The file read with its rows in pieces on threads of their own, or the reason it was refused.
std::string readingOf(const std::string& file, const qwt::excel::Limits& limits) {
    try {
        return readAll(*qwt::excel::Workbook::open(file, limits));
    } catch (const std::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

// The input as the one sheet of a workbook of the fewest parts.
std::string packedAsSheet(const std::uint8_t* data, std::size_t size) {
    static const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    static const std::string rootRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    static const std::string workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const std::string workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    const std::string file = qwt::fuzz::ScratchFolder() + "/sheet.xlsx";
    qwt::excel::writeZip(file,
                         {{"[Content_Types].xml", &types},
                          {"_rels/.rels", &rootRels},
                          {"xl/workbook.xml", &workbook},
                          {"xl/_rels/workbook.xml.rels", &workbookRels},
                          {"xl/worksheets/sheet1.xml", &sheet}},
                         1);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto limits = fuzzLimits();
    try {
        const bool packed = size >= 2 && ((data[0] == 'P' && data[1] == 'K') || (data[0] == 0xD0 && data[1] == 0xCF));
        const std::string file = packed ? qwt::fuzz::InputFile("xlsx", data, size) : packedAsSheet(data, size);
        // Read row after row, then in the smallest pieces: the two readings must agree.
        qwt::excel::Limits inPieces = limits;
        inPieces.rowPieceBytes = 16;
        if (readingOf(file, limits) != readingOf(file, inPieces)) std::abort();
        auto wb = qwt::excel::Workbook::open(file, limits);
        readAll(*wb);
        if (!packed || data[0] == 'P') {
            const std::string copy = qwt::fuzz::ScratchFolder() + "/copy.xlsx";
            wb->saveAs(copy);
            readAll(*qwt::excel::Workbook::open(copy, limits));
        }
    } catch (const std::exception&) {
        // Refused with a message: what a damaged file must get.
    }
    return 0;
}
