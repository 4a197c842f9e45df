#pragma once
// The cell texts of one spreadsheet import, for the whole sheet in a few large blocks: a record
// made from a row keeps the batch and its row's place, and writes its ExcelContent text only when
// it is asked for. Rows are appended one after another; a row once ended never changes or moves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qwt {

class ImportedCells {
public:
    // Every row has one cell per column of the import's map, in map order; room is kept for
    // expectedRows rows from the start.
    explicit ImportedCells(std::size_t columns, std::size_t expectedRows = 0);

    // Starts the next row, read from the sheet row sheetRow (counted from 0); its cells follow
    // through addCell, exactly one per column. Answers the row's place in the batch.
    std::size_t beginRow(int sheetRow);
    void addCell(std::string_view text);

    int sheetRow(std::size_t row) const { return sheetRows_[row]; }
    // The row's cells as a JSON list: [{"RowId":r,"ColId":i,"Value":"text"},...].
    void contentOf(std::size_t row, std::string& out) const;

private:
    // A block with room for the current row's texts so far and `more` bytes: the row moves there.
    void moveRow(std::size_t more);

    std::size_t columns_;
    std::vector<std::unique_ptr<char[]>> blocks_;  // the texts, each row whole in one block
    char* block_ = nullptr;                        // the block being filled
    std::size_t used_ = 0, room_ = 0;              // its bytes used and its size
    std::vector<const char*> rowStarts_;           // per row, where its texts start
    std::vector<std::uint32_t> ends_;              // per cell, its end from its row's start
    std::vector<int> sheetRows_;                   // per row, its sheet row
};

// A record's ExcelContent: its own text, or the row of an import's batch it was made from,
// written out only when asked for.
class ImportedContent {
public:
    std::string text() const {
        if (!batch_) return own_;
        std::string out;
        batch_->contentOf(row_, out);
        return out;
    }
    void set(const std::string& text) {
        batch_.reset();
        own_ = text;
    }
    void setImported(std::shared_ptr<const ImportedCells> batch, std::size_t row) {
        own_.clear();
        batch_ = std::move(batch);
        row_ = row;
    }
    // The sheet row (from 0) of the import row; -1 for none.
    int sheetRow() const { return batch_ ? batch_->sheetRow(row_) : -1; }

private:
    std::string own_;  // when no import batch holds the row's cells
    std::shared_ptr<const ImportedCells> batch_;
    std::size_t row_ = 0;
};

// A text as a JSON string; most texts need no escape and are copied as they are.
void AppendJsonText(std::string& out, std::string_view text);

}  // namespace qwt
