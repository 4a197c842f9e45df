#pragma once
// The copies of a hall template that a hall filing package is made of, as every family writes
// them: copy n of the template in the work folder, one open at a time in the spreadsheet service,
// the main sheet's totals written into a copy before the export leaves it, the header into every
// new copy, and a further copy once a sheet has its rows per copy.
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"

namespace qwt {

// The agent's header of a hall return sheet: cols are the columns of the agent's code, name, first
// and last day of the month "yyyyMM" in row 2, and of the department flag, number and name in row 3.
void WriteHallAgentHeader(IExcelCells* cells, const std::string& month, const int (&cols)[4]);
// The work folder of the hall exports, "<sub-application>/temp/ExportExcel/"; raises without a
// sub-application folder.
std::string HallWorkFolder();
// The work folder emptied for a new export (made 0700 when missing); false when it cannot be
// made again.
bool ResetHallWorkFolder(const std::string& folder);
// The logged-in operator's name; empty without an operator service.
std::string HallOperatorName();

class HallCopies {
public:
    struct Layout {
        std::string templatePath;  // the hall template
        std::function<std::string(int)> pathOf;  // copy n's path
        std::string mainSheet;     // the sheet that carries the header and the totals
        std::string switchTag;     // "[Class.switchToFileEx]" of the family's log and error text
    };
    // leaving(cells) writes the totals of the main sheet into the copy being left and resets
    // them; fresh(cells) writes the header into the main sheet of a new copy.
    HallCopies(Layout layout, ComPtr<IExcelService> excel, IErrorInfo* error,
               std::function<void(IExcelCells*)> leaving, std::function<void(IExcelCells*)> fresh);
    ~HallCopies();
    HallCopies(const HallCopies&) = delete;
    HallCopies& operator=(const HallCopies&) = delete;

    std::string PathOf(int number) const;
    // Opens copy number for sheetName's rows, making it from the template the first time.
    bool Open(int number, const std::string& sheetName);
    // Called with the row about to be written: at first + rowsPerCopy moves on to the next copy,
    // the row back to first and cells to that copy's sheet. rowsPerCopy <= 0 never moves.
    bool Advance(int& row, ComPtr<IExcelCells>& cells, const std::string& sheetName, int first, int rowsPerCopy);
    // The cells of a sheet of the open copy; none when it has no such sheet.
    ComPtr<IExcelCells> SheetCells(const std::string& sheetName);
    bool SaveOpen();
    void Close();
    int OpenNumber() const { return open_; }
    IExcelService* Excel() const { return excel_.get(); }
    // The copies made, in the order made.
    const std::vector<std::string>& Files() const { return files_; }
    // Zips the copies into archive (made private); false with "压缩文件失败：<archive>" set.
    bool Zip(const std::string& archive);

private:
    Layout layout_;
    ComPtr<IExcelService> excel_;
    IErrorInfo* error_;
    std::function<void(IExcelCells*)> leaving_, fresh_;
    int open_ = -1;
    std::vector<std::string> files_;
};

}  // namespace qwt
