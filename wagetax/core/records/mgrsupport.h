#pragma once
// What the record managers of this library share around their loops: the progress view that is
// finished on every way out, the configured page size, the database with the library's tables,
// the current agent and the operation log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// Finishes a started progress view on every way out of a loop.
class ProgressRun {
public:
    explicit ProgressRun(IProgressView* view) : view_(view) {}
    ~ProgressRun() { finish(); }
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    void start(const std::string& text, std::int32_t max, const std::string& caption) {
        view_->Start(text, max, caption);
        started_ = true;
    }
    void finish() {
        if (started_) view_->Finish();
        started_ = false;
    }
    // For a view the caller set up itself (Prepare, SetMax, Show): finish it on the way out too.
    void finishOnExit() { started_ = true; }
    IProgressView* operator->() const { return view_; }

private:
    IProgressView* view_;  // not owned
    bool started_ = false;
};

// Rewrites of records' tag texts remembered by the text (and choice) they start from: the records
// of one list mostly share their tag, so a rewrite is worked out once per distinct tag rather
// than once per record. At most 256 are kept; past them each is worked out anew.
template <class Result = std::string>
class TagRewrites {
public:
    template <class Make>
    const Result& get(const std::string& key, Make&& make) {
        const auto it = done_.find(key);
        if (it != done_.end()) return it->second;
        last_ = make();
        if (done_.size() < 256) return done_.emplace(key, last_).first->second;
        return last_;
    }

private:
    std::unordered_map<std::string, Result> done_;
    Result last_;
};

// What one workbook import reads at most, for every import of this library: a file of more data
// rows is refused before a row is read, a cell of more characters refuses its row.
inline constexpr int kImportMaxRows = 300000;
inline constexpr std::size_t kImportMaxCellChars = 4000;
// The messages past the two caps.
std::string ImportTooManyRowsText();
std::string ImportCellTooLongText();

// Why an imported cell cannot be taken, for every import of this library: the reader's reason,
// naming the cell, when it is a formula the file holds without its result (it would read as
// nothing); for a text no document can hold (isXmlText), the sheet row (from 1) and the column's
// caption (its stars dropped). Empty when the cell may be taken.
std::string ImportCellRefusal(IExcelCells* cells, int col, int row, std::string_view text, const std::string& caption);

// An imported amount's text as a value, rounded half away from zero to places (2 or 4), for every
// import of this library. NotNumber when the text is no number ("1E3" is one); OutOfRange when
// the value lies past the records' bound either way, however many digits it has: the row is
// refused with kTooLargeMsg (itemchecks.h), never the import overflowed.
enum class ImportAmount { Read, NotNumber, OutOfRange };
ImportAmount ReadImportAmount(std::string_view text, int places, Currency& value);

// A whole text (blanks around allowed) as an integer; raises std::invalid_argument otherwise.
std::int32_t StrictInt(const std::string& text);

// The page size of the grids: the user's "SysConfig"/"PageSize" unless it is 0, else the
// sub-application's (default 1000). Raises when the configuration cannot be read.
std::int32_t ConfiguredPageSize();

// The open database with this library's tables in place; raises when there is none.
ComPtr<IDBMechanism> WagetaxDatabase();

// The current withholding agent's id; raises when there is no agent.
std::int32_t RequiredAgentId();

// One line of the operation log (table RZB); nothing when the log cannot be reached.
void WriteOperationLog(const std::string& text);

// The system business information's income and withholding months; raises when it cannot be had.
void SystemMonths(std::string& sdyf, std::string& kjyf);

// An employment-type code of the dictionary as a number, e.g.
// EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode); 10 when the dictionary gives none that
// is a number.
std::int32_t EmploymentTypeCode(void (IRZSGCYLXCodeDict::*code)(std::string&));

// The last error text of a command or query (empty for none).
std::string CommandError(IDBCommand* command);
std::string QueryError(IDBQuery* query);

// Deletes the agent's rows of a month from a table, in ranges of the row key of blockSize keys
// (2,000 when the size given cannot split a range), with filter (" AND ...", its values in
// filterValues) appended to every statement. Reports on progress from 0 to 100. Answers the
// number of rows the month held, or -1 with code 1 and the reason in error.
std::int64_t DeleteMonthInBlocks(IDBMechanism* db, const std::string& table, std::int64_t agentId,
                                 const std::string& month, const std::string& filter, const BoundValues& filterValues,
                                 std::int64_t blockSize, IProgressView* progress, IErrorInfo* error);

// The configured block size of month deletions.
std::int64_t ConfiguredBlockSize();

}  // namespace qwt::wagetax
