#pragma once
// The cell texts of one spreadsheet import, for the whole sheet in one buffer: a record made
// from a row keeps the batch and its row's place, and writes its ExcelContent text only when it
// is asked for. Rows are appended one after another; a row once ended never changes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qwt::wagetax {

class ImportedCells {
public:
    // Every row has one cell per column of the import's map, in map order.
    explicit ImportedCells(std::size_t columns) : columns_(columns) {}

    // Starts the next row, read from the sheet row sheetRow (counted from 0); its cells follow
    // through addCell, exactly one per column. Answers the row's place in the batch.
    std::size_t beginRow(int sheetRow);
    void addCell(std::string_view text);

    int sheetRow(std::size_t row) const { return sheetRows_[row]; }
    // The row's cells as a JSON list: [{"RowId":r,"ColId":i,"Value":"text"},...].
    void contentOf(std::size_t row, std::string& out) const;

private:
    std::size_t columns_;
    std::string texts_;             // every cell's text, one after another
    std::vector<std::size_t> ends_;  // the end of each cell in texts_
    std::vector<int> sheetRows_;     // per row of the batch, its sheet row
};

// A text as a JSON string; most texts need no escape and are copied as they are.
void AppendJsonText(std::string& out, std::string_view text);

}  // namespace qwt::wagetax
