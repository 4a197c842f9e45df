/*
 * Packs a sheet's cell texts end to end into blocks and keeps only each row's start and each
 * cell's end offset, so a cell is the slice between two neighbouring ends. The code needs beginRow
 * first, then one addCell per column, before the next row starts. contentOf cuts the slices out
 * again and has AppendJsonText quote each one.
 */
#include "kernel/bo/itemmgr/importedcells.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/rtl/text.h"

namespace qwt {

namespace {
constexpr std::size_t kImportedCellsBlockBytes = std::size_t{1} << 20;
}

ImportedCells::ImportedCells(std::size_t columns, std::size_t expectedRows) : columns_(columns) {
    rowStarts_.reserve(expectedRows);
    sheetRows_.reserve(expectedRows);
    ends_.reserve(expectedRows * columns);
}

std::size_t ImportedCells::beginRow(int sheetRow) {
    // With 3 columns, 2 finished rows must have left exactly 6 ends. contentOf relies on this when
    // it takes row * columns_ as a row's first cell.
    if (ends_.size() != sheetRows_.size() * columns_) throw std::logic_error("an imported row lacks cells");
    sheetRows_.push_back(sheetRow);
    rowStarts_.push_back(block_ + used_);
    return sheetRows_.size() - 1;
}

void ImportedCells::moveRow(std::size_t more) {
    // Only the current row is copied; earlier rows stay in their old block, so their rowStarts_
    // pointers remain valid. A row of 700,000 bytes that needs 400,000 more gets a block of
    // 2,200,000.
    const std::size_t rowBytes = static_cast<std::size_t>(block_ + used_ - rowStarts_.back());
    const std::size_t size = std::max(kImportedCellsBlockBytes, 2 * (rowBytes + more));
    auto block = std::make_unique_for_overwrite<char[]>(size);
    if (rowBytes > 0) std::memcpy(block.get(), rowStarts_.back(), rowBytes);
    block_ = block.get();
    blocks_.push_back(std::move(block));
    room_ = size;
    used_ = rowBytes;
    rowStarts_.back() = block_;
}

void ImportedCells::addCell(std::string_view text) {
    if (sheetRows_.empty() || ends_.size() >= sheetRows_.size() * columns_)
        throw std::logic_error("an imported row has too many cells");
    // The block_ test matters when the very first text is empty: 0 < 0 asks for no room, yet the
    // row still needs a real start.
    if (room_ - used_ < text.size() || !block_) moveRow(text.size());
    if (!text.empty()) std::memcpy(block_ + used_, text.data(), text.size());
    used_ += text.size();
    const std::size_t end = static_cast<std::size_t>(block_ + used_ - rowStarts_.back());
    if (end > UINT32_MAX) throw std::length_error("an imported row is too long");
    ends_.push_back(static_cast<std::uint32_t>(end));
}

void ImportedCells::contentOf(std::size_t row, std::string& out) const {
    out.assign(1, '[');
    if (row >= sheetRows_.size()) {
        out += ']';
        return;
    }
    const std::string rowId = "{\"RowId\":" + std::to_string(sheetRows_[row]);
    const char* texts = rowStarts_[row];
    const std::size_t first = row * columns_;
    std::size_t from = 0;
    // The second bound stops at the cells added so far when the last row is still being filled.
    for (std::size_t i = 0; i < columns_ && first + i < ends_.size(); ++i) {
        const std::size_t end = ends_[first + i];
        if (i > 0) out += ',';
        out += rowId;
        out += ",\"ColId\":";
        out += std::to_string(i);
        out += ",\"Value\":";
        AppendJsonText(out, std::string_view(texts + from, end - from));
        out += '}';
        from = end;
    }
    out += ']';
}

void AppendJsonText(std::string& out, std::string_view text) {
    auto escaped = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; };
    const bool plain = std::none_of(text.begin(), text.end(), escaped) && isValidUtf8(text);
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        // The replace handler substitutes invalid UTF-8 bytes, where the default handler would
        // throw.
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace qwt
