/*
 * Packs the cell texts of an import into one string and finds them again by their end offsets.
 * Column i of row r has index r * columns_ + i, which holds only while every earlier row is full,
 * so beginRow and addCell throw logic_error on a short or overfull row. contentOf cuts a row out
 * and has AppendJsonText quote each text.
 */
#include "wagetax/core/records/importedcells.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/rtl/text.h"

namespace qwt::wagetax {

std::size_t ImportedCells::beginRow(int sheetRow) {
    if (ends_.size() != sheetRows_.size() * columns_) throw std::logic_error("an imported row lacks cells");
    sheetRows_.push_back(sheetRow);
    return sheetRows_.size() - 1;
}

void ImportedCells::addCell(std::string_view text) {
    if (ends_.size() >= sheetRows_.size() * columns_) throw std::logic_error("an imported row has too many cells");
    texts_.append(text);
    ends_.push_back(texts_.size());
}

void ImportedCells::contentOf(std::size_t row, std::string& out) const {
    out.assign(1, '[');
    if (row >= sheetRows_.size()) {
        out += ']';
        return;
    }
    const std::string rowId = "{\"RowId\":" + std::to_string(sheetRows_[row]);
    const std::size_t first = row * columns_;
    // A cell starts where the one before it ended, even across rows: with 3 columns, row 2 has
    // first = 6 and starts at ends_[5].
    std::size_t from = first == 0 ? 0 : ends_[first - 1];
    for (std::size_t i = 0; i < columns_ && first + i < ends_.size(); ++i) {
        const std::size_t end = ends_[first + i];
        if (i > 0) out += ',';
        out += rowId;
        out += ",\"ColId\":";
        out += std::to_string(i);
        out += ",\"Value\":";
        AppendJsonText(out, std::string_view(texts_).substr(from, end - from));
        out += '}';
        from = end;
    }
    out += ']';
}

void AppendJsonText(std::string& out, std::string_view text) {
    auto escaped = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; };
    // Invalid UTF-8 also takes the slow path, where the replace handler substitutes bad bytes
    // instead of throwing.
    const bool plain = std::none_of(text.begin(), text.end(), escaped) && isValidUtf8(text);
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace qwt::wagetax
