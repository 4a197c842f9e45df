#pragma once
// The host's spreadsheet service: workbooks, sheets, cells.
// Reached through the factory as the named service "Default".
//
// The service holds one workbook at a time; closing it leaves a fresh empty workbook (closing is
// also the service's reset). Columns and rows count from 0, the column first. The callers use
// two vocabularies for the same operations (Open / OpenWorkbook / LoadFromFile, GetText /
// GetCellText, ...); both are offered.
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/com/com.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// One cell of a sheet, addressed when it was handed out.
struct IExcelCell : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0E473D44-4D00-4F83-9663-095243C2FB65}");
    virtual void GetText(std::string& out) = 0;
    virtual void SetText(const std::string& text) = 0;  // always stored as text
    // A plain decimal text ("12.5", "-3") is stored as a number, anything else as text.
    virtual void SetValue(const std::string& text) = 0;
    virtual void SetNumber(double value) = 0;
    virtual void SetInteger(std::int64_t value) = 0;
    virtual void SetDateTime(TDateTime value) = 0;

protected:
    ~IExcelCell() = default;
};

// The cells of one sheet.
struct IExcelCells : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6BA182EB-EAEC-457A-8159-1336BCB25B56}");
    virtual void SetText(int col, int row, const std::string& text) = 0;
    virtual void SetNumber(int col, int row, double value) = 0;
    virtual void SetInteger(int col, int row, std::int64_t value) = 0;
    virtual void GetText(int col, int row, std::string& out) = 0;
    virtual double GetNumber(int col, int row) = 0;  // 0 when the cell holds no number
    virtual void GetCell(int col, int row, ComPtr<IExcelCell>& out) = 0;
    virtual int RowCount() = 0;  // last used row + 1 (row 0, the header, included)
    virtual bool IsEmptyRow(int row) = 0;
    // The value rounded to that many decimals, shown with them.
    virtual void SetNumberDecimals(int col, int row, double value, int decimals) = 0;
    // A date-time written as a serial number with a date format.
    virtual void SetDateTime(int col, int row, TDateTime value) = 0;
    virtual int GetColCount() = 0;  // last used column + 1
    virtual int GetRowCount() = 0;  // same as RowCount
    virtual void GetCellText(int col, int row, std::string& out) = 0;
    virtual void SetCellText(int col, int row, const std::string& text) = 0;
    virtual void SetCellFloat(int col, int row, double value) = 0;
    // Why the cell's value cannot be read, naming the cell (a formula that the file holds
    // without its calculated result reads as empty); empty when the value reads as shown.
    virtual void GetCellProblem(int col, int row, std::string& out) = 0;
    // GetCellText's text without a copy, for readers of many cells: valid until the next call on
    // these cells or the next change of the workbook.
    virtual void GetCellTextView(int col, int row, std::string_view& out) = 0;
    // Whether GetCellProblem has something to say about the cell, without making its text.
    virtual bool HasCellProblem(int col, int row) = 0;

protected:
    ~IExcelCells() = default;
};

// The cell grid of a sheet as the import mapping reads it. The cells object of a sheet answers
// this interface too.
struct IFileCells : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{1DFE8553-49BF-43C4-96D4-A406397F00CC}");
    virtual int GetColCount() = 0;  // last used column + 1
    virtual int GetRowCount() = 0;  // last used row + 1
    virtual void GetCell(int col, int row, ComPtr<IExcelCell>& out) = 0;
    virtual bool IsEmptyRow(int row) = 0;

protected:
    ~IFileCells() = default;
};

struct IExcelSheet : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A92E78A8-2BE7-43DF-BE62-EAF7939B2701}");
    virtual void GetName(std::string& out) = 0;
    virtual void GetCells(ComPtr<IExcelCells>& out) = 0;
    // Inserts count empty rows before row; the rows from it downwards move down with their
    // formats, merges and formula references. A count of 0 inserts nothing and succeeds.
    virtual bool InsertRows(int row, int count) = 0;
    // The corners in this order: first column, first row, last column, last row (a rectangle
    // given the other way round is taken as the same rectangle).
    virtual bool MergeCells(int left, int top, int right, int bottom) = 0;
    virtual int GetColCount() = 0;  // last used column + 1
    virtual void FitColumn(int col) = 0;
    virtual int GetRowCount() = 0;  // last used row + 1
    virtual void GetFileCells(ComPtr<IFileCells>& out) = 0;

protected:
    ~IExcelSheet() = default;
};

// The sheets of the open workbook, in tab order.
struct IExcelSheets : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{F03DEB83-194F-45EB-AE07-B60F2E5BEDEE}");
    virtual int Count() = 0;
    virtual int GetCount() = 0;
    virtual void GetSheet(int index, ComPtr<IExcelSheet>& out) = 0;  // none when out of range
    virtual bool Delete(int index) = 0;
    // Deletes the last sheet of that exact name; false when there is none.
    virtual bool DeleteByName(const std::string& name) = 0;
    virtual int IndexOf(const std::string& name) = 0;  // first sheet of that exact name, -1 when none

protected:
    ~IExcelSheets() = default;
};

// The open workbook as the older callers see it: the cells of its active (first) sheet.
struct IExcelWorkBook : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{731A1889-3A8E-4476-AEC3-9EF473EC75EE}");
    virtual void GetCells(ComPtr<IExcelCells>& out) = 0;
    virtual void FitColumn(int col) = 0;

protected:
    ~IExcelWorkBook() = default;
};

struct IExcelService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{580C2705-B3F5-4ACA-9D8E-9A870658781E}");
    virtual bool Open(const std::string& fileName) = 0;
    virtual void Close() = 0;
    // Writes an .xlsx workbook; a name ending in ".xls" is written as ".xlsx".
    virtual bool SaveAs(const std::string& fileName) = 0;
    virtual void GetLastError(std::string& out) = 0;
    virtual void GetSheets(ComPtr<IExcelSheets>& out) = 0;
    virtual void GetActiveSheet(ComPtr<IExcelSheet>& out) = 0;
    virtual bool SetActiveSheet(int index) = 0;
    virtual bool OpenWorkbook(const std::string& fileName) = 0;
    virtual void CloseWorkbook() = 0;
    virtual bool SaveWorkbookAs(const std::string& fileName) = 0;
    virtual bool LoadFromFile(const std::string& fileName) = 0;
    virtual void CloseWorkBook() = 0;
    virtual bool SaveToFile(const std::string& fileName) = 0;
    virtual void GetLastErrorText(std::string& out) = 0;
    virtual void GetWorkBook(ComPtr<IExcelWorkBook>& out) = 0;

protected:
    ~IExcelService() = default;
};

}  // namespace qwt
