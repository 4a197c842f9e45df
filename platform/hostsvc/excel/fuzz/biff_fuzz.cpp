// Our reader of a legacy workbook's cell records (the compound file's directory and its
// "Workbook" stream, the sheet list, number, formula-result, boolean and error cells) on any bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/hostsvc/excel/workbook.h"
#include "platform/hostsvc/excel/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qwt::excel::Limits limits;
    limits.maxHeldBytes = 64 << 20;
    try {
        auto wb = qwt::excel::Workbook::createEmpty(limits);
        qwt::excel::readBiffCells(*wb, std::string_view(reinterpret_cast<const char*>(data), size));
        for (int i = 0; i < wb->sheetCount(); ++i) (void)wb->usedRows(*wb->sheet(i));
    } catch (const std::exception&) {
        // Refused with a message.
    }
    return 0;
}
