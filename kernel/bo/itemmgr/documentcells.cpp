/*
 * Wraps a sheet's cells so that text is tested before it is written. The wrapper implements the
 * same interface as the object it holds and passes calls straight on, except that the two grid
 * text writers run their argument through one shared check first. A refused text leaves by
 * exception, so a caller must be ready to abandon its workbook halfway.
 */
#include "kernel/bo/itemmgr/documentcells.h"

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

class TDocumentCells : public ComObject<IExcelCells> {
public:
    explicit TDocumentCells(ComPtr<IExcelCells> cells) : cells_(std::move(cells)) {}

    // The check runs while the arguments are evaluated, so a throw comes before the inner call and
    // the cell keeps its content.
    void SetText(int col, int row, const std::string& text) override { cells_->SetText(col, row, checked(col, row, text)); }
    void SetCellText(int col, int row, const std::string& text) override {
        cells_->SetCellText(col, row, checked(col, row, text));
    }
    // Numbers and dates carry no characters to refuse, so these writers forward unchecked.
    void SetNumber(int col, int row, double value) override { cells_->SetNumber(col, row, value); }
    void SetInteger(int col, int row, std::int64_t value) override { cells_->SetInteger(col, row, value); }
    void GetText(int col, int row, std::string& out) override { cells_->GetText(col, row, out); }
    double GetNumber(int col, int row) override { return cells_->GetNumber(col, row); }
    // A single cell's writers are not ours to guard: the exports write through the grid only.
    void GetCell(int col, int row, ComPtr<IExcelCell>& out) override { cells_->GetCell(col, row, out); }
    int RowCount() override { return cells_->RowCount(); }
    bool IsEmptyRow(int row) override { return cells_->IsEmptyRow(row); }
    void SetNumberDecimals(int col, int row, double value, int decimals) override {
        cells_->SetNumberDecimals(col, row, value, decimals);
    }
    void SetDateTime(int col, int row, TDateTime value) override { cells_->SetDateTime(col, row, value); }
    int GetColCount() override { return cells_->GetColCount(); }
    int GetRowCount() override { return cells_->GetRowCount(); }
    void GetCellText(int col, int row, std::string& out) override { cells_->GetCellText(col, row, out); }
    void SetCellFloat(int col, int row, double value) override { cells_->SetCellFloat(col, row, value); }
    void GetCellProblem(int col, int row, std::string& out) override { cells_->GetCellProblem(col, row, out); }
    void GetCellTextView(int col, int row, std::string_view& out) override { cells_->GetCellTextView(col, row, out); }
    bool HasCellProblem(int col, int row) override { return cells_->HasCellProblem(col, row); }

private:
    // Returns the caller's own string by reference, without a copy; the result must not outlive
    // that argument. The message takes row before column, the reverse of the parameters, and
    // counts from 1: col 2, row 4 is reported as row 5, column 3.
    static const std::string& checked(int col, int row, const std::string& text) {
        if (!isXmlText(text)) throw UnwritableText(Format(kUnwritableCellText, row + 1, col + 1));
        return text;
    }

    ComPtr<IExcelCells> cells_;  // the sheet's own, held for the wrapper's life
};

}  // namespace

ComPtr<IExcelCells> DocumentCells(ComPtr<IExcelCells> cells) {
    // Null passes through unwrapped, so a caller can test for a missing sheet once, after
    // wrapping.
    if (!cells) return cells;
    return ComPtr<IExcelCells>(makeCom<TDocumentCells>(std::move(cells)).get());
}

}  // namespace qwt
