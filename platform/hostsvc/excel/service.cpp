// The COM face of the workbook engine: service, sheets, sheet, cells, cell.
#include <memory>
#include <new>

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/workbook.h"

namespace qwt {

namespace {

using excel::ExcelError;
using excel::Sheet;
using excel::Workbook;

// What every object handed out shares: the service's last error.
using ErrorText = std::shared_ptr<std::string>;

// Runs an engine call; a failure becomes the last error and the fallback result.
template <class F, class R>
R guarded(const ErrorText& err, R fallback, F&& f) {
    // The result type follows the fallback: setters pass 0 and return 0 from their lambda merely
    // to have a value, while calls that report success pass false. A success leaves the error text
    // untouched, so a caller may do many writes and ask for the last error once. The two specific
    // handlers must come before std::exception, their base, or it would take their failures and
    // add its general prefix.
    try {
        return f();
    } catch (const ExcelError& e) {
        *err = e.what();
    } catch (const std::bad_alloc&) {
        *err = "内存不足，无法处理工作簿";
    } catch (const std::exception& e) {
        *err = std::string("处理工作簿出错：") + e.what();
    }
    // Reached after a caught failure only, since the success path has already returned.
    LogError("[ExcelService] " + *err);
    return fallback;
}

// One cell, addressed by a fixed zero-based position: column 1, row 0 is B1. Inserting rows does
// not move that position, so afterwards the object addresses whatever cell now lies there. It
// shares ownership of the workbook and sheet, so it still works, on the old workbook, after the
// service closes or opens another.
class CellObj final : public ComObject<IExcelCell> {
public:
    CellObj(std::shared_ptr<Workbook> wb, std::shared_ptr<Sheet> s, ErrorText err, int col, int row)
        : wb_(std::move(wb)), s_(std::move(s)), err_(std::move(err)), col_(col), row_(row) {}
    void GetText(std::string& out) override { wb_->textTo(*s_, col_, row_, out); }
    void SetText(const std::string& text) override {
        guarded(err_, 0, [&] { wb_->setText(*s_, col_, row_, text); return 0; });
    }
    void SetValue(const std::string& text) override {
        guarded(err_, 0, [&] { wb_->setValue(*s_, col_, row_, text); return 0; });
    }
    void SetNumber(double value) override {
        guarded(err_, 0, [&] { wb_->setNumber(*s_, col_, row_, value); return 0; });
    }
    void SetInteger(std::int64_t value) override {
        // Numbers are held as double, which is exact for integers up to 2^53 in magnitude;
        // 9007199254740993 would become 9007199254740992. Longer digit strings such as identity
        // numbers have to go in through SetText.
        guarded(err_, 0, [&] { wb_->setNumber(*s_, col_, row_, static_cast<double>(value)); return 0; });
    }
    void SetDateTime(TDateTime value) override {
        guarded(err_, 0, [&] { wb_->setDateTime(*s_, col_, row_, value.value); return 0; });
    }

private:
    std::shared_ptr<Workbook> wb_;
    std::shared_ptr<Sheet> s_;
    ErrorText err_;
    int col_, row_;
};

// The cells of a sheet, also handed out as the sheet's cell grid.
class CellsObj final : public ComObject<IExcelCells, IFileCells> {
public:
    CellsObj(std::shared_ptr<Workbook> wb, std::shared_ptr<Sheet> s, ErrorText err)
        : wb_(std::move(wb)), s_(std::move(s)), err_(std::move(err)) {}

    void SetText(int col, int row, const std::string& text) override {
        guarded(err_, 0, [&] { wb_->setText(*s_, col, row, text); return 0; });
    }
    void SetNumber(int col, int row, double value) override {
        guarded(err_, 0, [&] { wb_->setNumber(*s_, col, row, value); return 0; });
    }
    void SetInteger(int col, int row, std::int64_t value) override {
        guarded(err_, 0, [&] { wb_->setNumber(*s_, col, row, static_cast<double>(value)); return 0; });
    }
    void GetText(int col, int row, std::string& out) override { wb_->textTo(*s_, col, row, out); }
    double GetNumber(int col, int row) override { return wb_->number(*s_, col, row); }
    void GetCell(int col, int row, ComPtr<IExcelCell>& out) override {
        out = makeCom<CellObj>(wb_, s_, err_, col, row);
    }
    // Counts up to the last row in use, empty rows before it included: a sheet whose only cell is
    // C3 gives 3 rows and 3 columns.
    int RowCount() override { return wb_->usedRows(*s_); }
    bool IsEmptyRow(int row) override { return wb_->isEmptyRow(*s_, row); }
    void SetNumberDecimals(int col, int row, double value, int decimals) override {
        guarded(err_, 0, [&] { wb_->setNumberDecimals(*s_, col, row, value, decimals); return 0; });
    }
    void SetDateTime(int col, int row, TDateTime value) override {
        guarded(err_, 0, [&] { wb_->setDateTime(*s_, col, row, value.value); return 0; });
    }
    int GetColCount() override { return wb_->usedCols(*s_); }
    int GetRowCount() override { return wb_->usedRows(*s_); }
    void GetCellText(int col, int row, std::string& out) override { wb_->textTo(*s_, col, row, out); }
    // The grid's setters go through the ones above, so a failed write is reported the same way
    // through either interface.
    void SetCellText(int col, int row, const std::string& text) override { SetText(col, row, text); }
    void SetCellFloat(int col, int row, double value) override { SetNumber(col, row, value); }
    void GetCellTextView(int col, int row, std::string_view& out) override {
        // The view may point into scratch_, which the next call on this object can overwrite, or
        // into the workbook's own text. Copy it before reading another cell, changing the workbook
        // or releasing this object.
        out = wb_->textView(*s_, col, row, scratch_);
    }
    bool HasCellProblem(int col, int row) override { return wb_->lacksResult(*s_, col, row); }
    void GetCellProblem(int col, int row, std::string& out) override {
        // An empty result means the cell has no problem. Otherwise the text names the cell in
        // spreadsheet form, so column 1, row 0 is told as B1.
        out.clear();
        if (wb_->lacksResult(*s_, col, row))
            out = "单元格" + excel::cellRef(col, row) +
                  "是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入";
    }

private:
    std::shared_ptr<Workbook> wb_;
    std::shared_ptr<Sheet> s_;
    ErrorText err_;
    std::string scratch_;  // the text of the last cell read by view that is not a stored text
};

// A sheet bound to its Sheet object and not to an index, so deleting or activating other sheets
// does not redirect it. Each request for cells makes a new CellsObj with its own scratch text, yet
// all of them edit the same sheet and report to the same error text.
class SheetObj final : public ComObject<IExcelSheet> {
public:
    SheetObj(std::shared_ptr<Workbook> wb, std::shared_ptr<Sheet> s, ErrorText err)
        : wb_(std::move(wb)), s_(std::move(s)), err_(std::move(err)) {}

    void GetName(std::string& out) override { out = s_->name; }
    void GetCells(ComPtr<IExcelCells>& out) override { out = makeCom<CellsObj>(wb_, s_, err_); }
    bool InsertRows(int row, int count) override {
        // Returns false with the reason in the last error when the engine refuses, for instance
        // when the last row is in use and would be pushed off the sheet.
        return guarded(err_, false, [&] { wb_->insertRows(*s_, row, count); return true; });
    }
    bool MergeCells(int left, int top, int right, int bottom) override {
        return guarded(err_, false, [&] { wb_->merge(*s_, {left, top, right, bottom}); return true; });
    }
    int GetColCount() override { return wb_->usedCols(*s_); }
    void FitColumn(int col) override {
        guarded(err_, 0, [&] { wb_->fitColumn(*s_, col); return 0; });
    }
    int GetRowCount() override { return wb_->usedRows(*s_); }
    void GetFileCells(ComPtr<IFileCells>& out) override { out = makeCom<CellsObj>(wb_, s_, err_); }

private:
    std::shared_ptr<Workbook> wb_;
    std::shared_ptr<Sheet> s_;
    ErrorText err_;
};

class SheetsObj final : public ComObject<IExcelSheets> {
public:
    SheetsObj(std::shared_ptr<Workbook> wb, ErrorText err) : wb_(std::move(wb)), err_(std::move(err)) {}

    int Count() override { return wb_->sheetCount(); }
    int GetCount() override { return wb_->sheetCount(); }
    void GetSheet(int index, ComPtr<IExcelSheet>& out) override {
        // Cleared first, so a bad index leaves the caller with null and not with the sheet it held
        // before.
        out = nullptr;
        if (auto s = wb_->sheet(index)) out = makeCom<SheetObj>(wb_, s, err_);
        else *err_ = Format("工作表序号超出范围（%d）", index);
    }
    bool Delete(int index) override {
        return guarded(err_, false, [&] { wb_->deleteSheet(index); return true; });
    }
    bool DeleteByName(const std::string& name) override {
        // The search runs from the end and stops at the first exact match, so one call deletes one
        // sheet at most. IndexOf searches from the front: were the names A, B, A, this would
        // delete index 2 while IndexOf returns 0.
        for (int i = wb_->sheetCount() - 1; i >= 0; --i)
            if (wb_->sheet(i)->name == name) return Delete(i);
        *err_ = "工作表不存在：" + name;
        return false;
    }
    int IndexOf(const std::string& name) override {
        for (int i = 0; i < wb_->sheetCount(); ++i)
            if (wb_->sheet(i)->name == name) return i;
        // A missing name is an ordinary answer here and leaves the last error alone, unlike in
        // DeleteByName.
        return -1;
    }

private:
    std::shared_ptr<Workbook> wb_;
    ErrorText err_;
};

// Bound to the sheet that was active when the object was made; a later SetActiveSheet does not
// change which cells it gives.
class WorkBookObj final : public ComObject<IExcelWorkBook> {
public:
    WorkBookObj(std::shared_ptr<Workbook> wb, std::shared_ptr<Sheet> s, ErrorText err)
        : wb_(std::move(wb)), s_(std::move(s)), err_(std::move(err)) {}
    void GetCells(ComPtr<IExcelCells>& out) override { out = makeCom<CellsObj>(wb_, s_, err_); }
    void FitColumn(int col) override {
        guarded(err_, 0, [&] { wb_->fitColumn(*s_, col); return 0; });
    }

private:
    std::shared_ptr<Workbook> wb_;
    std::shared_ptr<Sheet> s_;
    ErrorText err_;
};

class ExcelService final : public ComObject<IExcelService> {
public:
    explicit ExcelService(const excel::Limits& limits) : limits_(limits) {}

    bool Open(const std::string& fileName) override {
        // The old workbook is let go before the new one is read, so the two need not be in memory
        // together unless objects handed out still hold the old one. It also means that a failed
        // open does not bring the previous workbook back.
        Close();
        // Emptied in place and never replaced, because the objects already handed out point to
        // this same string.
        err_->clear();
        std::unique_ptr<Workbook> wb;
        bool ok = guarded(err_, false, [&] {
            if (fileName.empty()) throw ExcelError("文件名为空");
            wb = Workbook::open(fileName, limits_);
            return true;
        });
        if (!ok) return false;
        // Taken over only after a complete read, so a partly read workbook never becomes the
        // current one.
        wb_ = std::move(wb);
        active_ = 0;
        return true;
    }
    void Close() override {
        wb_.reset();
        active_ = 0;
    }
    bool SaveAs(const std::string& fileName) override {
        // This also wipes errors left by earlier cell writes, so a caller who wants those must
        // read them before saving.
        err_->clear();
        return guarded(err_, false, [&] {
            if (fileName.empty()) throw ExcelError("文件名为空");
            std::string target = fileName;
            // Nothing writes the legacy binary format: the workbook is written as .xlsx.
            if (target.size() >= 4) {
                // Compares the last four bytes without regard to case: "pay.xls" is written to
                // "pay.xlsx" and "pay.XLS" to "pay.XLSx", while "pay.xlsx" ends in "xlsx" and
                // stays as it is. The caller is not told of the changed name.
                std::string ext = target.substr(target.size() - 4);
                // The cast to unsigned char is needed because these bytes may belong to a
                // non-ASCII file name, and tolower is undefined for negative values other than
                // EOF.
                for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (ext == ".xls") target += 'x';
            }
            // With nothing open, this saves the fresh empty workbook that current() makes.
            current()->saveAs(target);
            return true;
        });
    }
    void GetLastError(std::string& out) override { out = *err_; }
    void GetSheets(ComPtr<IExcelSheets>& out) override { out = makeCom<SheetsObj>(current(), err_); }
    void GetActiveSheet(ComPtr<IExcelSheet>& out) override {
        auto wb = current();
        out = makeCom<SheetObj>(wb, wb->sheet(activeIndex()), err_);
    }
    bool SetActiveSheet(int index) override {
        // A refused index leaves the active sheet as it was.
        if (index < 0 || index >= current()->sheetCount()) {
            *err_ = Format("工作表序号超出范围（%d）", index);
            return false;
        }
        active_ = index;
        return true;
    }
    bool OpenWorkbook(const std::string& fileName) override { return Open(fileName); }
    void CloseWorkbook() override { Close(); }
    bool SaveWorkbookAs(const std::string& fileName) override { return SaveAs(fileName); }
    bool LoadFromFile(const std::string& fileName) override { return Open(fileName); }
    void CloseWorkBook() override { Close(); }
    bool SaveToFile(const std::string& fileName) override { return SaveAs(fileName); }
    void GetLastErrorText(std::string& out) override { GetLastError(out); }
    void GetWorkBook(ComPtr<IExcelWorkBook>& out) override {
        auto wb = current();
        out = makeCom<WorkBookObj>(wb, wb->sheet(activeIndex()), err_);
    }

private:
    // After Close (or a failed Open) the service holds a fresh empty workbook.
    std::shared_ptr<Workbook> current() {
        // Made on demand and then kept, so edits through separately fetched sheets and cells land
        // in one workbook.
        if (!wb_) {
            wb_ = Workbook::createEmpty(limits_);
            active_ = 0;
        }
        return wb_;
    }
    int activeIndex() {
        auto wb = current();
        // Sheets are deleted through SheetsObj, which does not know active_, so the index is
        // checked on use: with index 2 active out of three sheets, deleting one leaves two and the
        // first becomes active.
        if (active_ >= wb->sheetCount()) active_ = 0;
        return active_;
    }

    excel::Limits limits_;
    std::shared_ptr<Workbook> wb_;
    int active_ = 0;
    // Created with the service and never null, which is why guarded and the other writers use it
    // unchecked.
    ErrorText err_ = std::make_shared<std::string>();
};

}  // namespace

ComPtr<IExcelService> NewExcelService(const excel::Limits& limits) { return makeCom<ExcelService>(limits); }

const ServiceClass* ExcelServiceClass() {
    // A function-local static, built on the first call, so the pointer returned stays valid after
    // the function ends.
    static const ServiceClass cls{
        "{580C2705-B3F5-4ACA-9D8E-9A870658781E}", [] {
            ComPtr<IInterface> out;
            // QueryInterface gives `out` a reference of its own, which keeps the service alive
            // when the temporary pointer is released at the end of this statement.
            NewExcelService()->QueryInterface(IInterface::IID, out.putVoid());
            return out;
        }};
    return &cls;
}

void RegisterExcelService(IServiceFactory* f) {
    if (!f) return;
    // A single instance goes to the factory, with one open workbook, one active sheet and one last
    // error, whereas ExcelServiceClass makes a separate one per creation. A null factory is
    // ignored.
    ComPtr<IExcelService> svc = NewExcelService();
    f->RegisterNamedService(IExcelService::IID, "Default", svc.get());
}

}  // namespace qwt
