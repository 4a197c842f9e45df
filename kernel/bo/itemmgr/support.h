#pragma once
// What the item managers of every income family share around their loops: the progress view
// that is finished on every way out, tag rewrites remembered per distinct tag, the caps and
// readers of an imported cell, the configured page and deletion block sizes, the current agent,
// the operation log, and the whole-month deletion in key ranges.
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kernel/com/com.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Error codes every family's item managers write beside 1 (a message), 2 (a report's path) and
// 1000001 (a caught exception).
inline constexpr std::int32_t kItemMgrReportFile = 2;
inline constexpr std::int32_t kItemMgrCaught = 1000001;
inline constexpr std::int32_t kItemMgrNoColumns = 1000003;
inline constexpr std::int32_t kItemMgrMonthDeclared = 2002004;  // a change of a month whose return is declared
inline constexpr std::int32_t kItemMgrQueryFailed = 2002007;
inline constexpr std::int32_t kItemMgrNoRecord = 2002008;
inline constexpr std::int32_t kItemMgrBadSaveType = 2002009;
inline constexpr std::int32_t kItemMgrNothingToSave = 2002011;
inline constexpr std::int32_t kItemMgrPayeeUnknown = 2002022;
inline constexpr std::int32_t kItemMgrPayeeAbnormal = 2002023;
inline constexpr std::int32_t kItemMgrMonthListFailed = 2002025;
inline constexpr std::int32_t kItemMgrPayeeRefused = 2002027;  // by the item's payee rule
inline constexpr std::int32_t kItemMgrExistFailed = 2002035;
// The result "nothing to save" of the save operations.
inline constexpr std::int32_t kItemMgrNothingDone = 6;

// A statement with its values bound to the "?" placeholders in order. Empty when the record has
// nothing to write.
struct SaveStatement {
    std::string sql;
    BoundValues values;
    bool empty() const { return sql.empty(); }
};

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
// than once per record, and a key that is the one asked before answers by a compare, not a
// look-up. At most 256 are kept; past them each is worked out anew. An answer holds until the
// next get.
template <class Result = std::string>
class TagRewrites {
public:
    template <class Make>
    const Result& get(const std::string& key, Make&& make) {
        if (lastAnswer_ && key == lastKey_) return *lastAnswer_;
        const auto it = done_.find(key);
        if (it != done_.end()) {
            lastAnswer_ = &it->second;  // an unordered map's elements stay where they are
        } else {
            made_ = make();
            lastAnswer_ = done_.size() < 256 ? &done_.emplace(key, made_).first->second : &made_;
        }
        lastKey_ = key;
        return *lastAnswer_;
    }

private:
    std::unordered_map<std::string, Result> done_;
    Result made_;
    std::string lastKey_;
    const Result* lastAnswer_ = nullptr;
};

// One key's value in records' tags, read once per distinct tag: a list save asks every record for
// its save type in several passes, and the records of a list mostly share their tag, so a record
// whose tag is the one before's gives the value read then (a compare, not a parse of the tag).
class TagValueReader {
public:
    explicit TagValueReader(std::string key) : key_(std::move(key)) {}
    const std::string& of(const std::string& tag);

private:
    std::string key_, tag_, value_;
    bool read_ = false;
};

// A record's tag marked for a save of type: its SAVETYPE set to type and its SAVERESULT emptied,
// worked out once per distinct tag and type.
const std::string& SaveTypeTag(TagRewrites<>& rewrites, const std::string& type, const std::string& tag);

// What one workbook import reads at most, for every item import: a file of more data
// rows is refused before a row is read, a cell of more characters refuses its row.
inline constexpr int kImportMaxRows = 300000;
inline constexpr std::size_t kImportMaxCellChars = 4000;
// The messages past the two caps.
std::string ImportTooManyRowsText();
std::string ImportCellTooLongText();

// Why an imported cell cannot be taken, for every item import: the reader's reason,
// naming the cell, when it is a formula the file holds without its result (it would read as
// nothing); for a text no document can hold (isXmlText), the sheet row (from 1) and the column's
// caption (its stars dropped). Empty when the cell may be taken.
std::string ImportCellRefusal(IExcelCells* cells, int col, int row, std::string_view text, const std::string& caption);

// An imported amount's text as a value, rounded half away from zero to places (2 or 4), for every
// item import. NotNumber when the text is no number ("1E3" is one); OutOfRange when
// the value lies past the records' bound either way, however many digits it has: the row is
// refused with the family's too-large text, never the import overflowed.
enum class ImportAmount { Read, NotNumber, OutOfRange };
ImportAmount ReadImportAmount(std::string_view text, int places, Currency& value);

// A whole text (blanks around allowed) as an integer; raises std::invalid_argument otherwise.
std::int32_t StrictInt(const std::string& text);

// The page size of the grids: the user's "SysConfig"/"PageSize" unless it is 0 or empty, else the
// sub-application's (1000 when it is empty). Raises when the configuration cannot be read or holds
// a text that is no number.
std::int32_t ConfiguredPageSize();
inline constexpr std::int32_t kDefaultPageSize = 1000;

// The current withholding agent's id; raises when there is no agent.
std::int32_t RequiredAgentId();

// One line of the operation log (table RZB); false when it could not be stored or reached.
bool WriteOperationLog(const std::string& text);

// The system business information's income and withholding months; raises when it cannot be had.
void SystemMonths(std::string& sdyf, std::string& kjyf);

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

// The whole-month deletion of an item manager: the agent's rows of the month whose item codes
// itemFilter selects (" AND SDXM ...", its values in itemValues), limited to the data sources of
// range ("from,to") unless it is blank, in key ranges, and the operation-log line naming the
// month and caption when rows went. 0, or -1 with code 1 and the reason in error.
std::int32_t DeleteItemMonth(IDBMechanism* db, const std::string& table, const std::string& sdxm,
                             const std::string& month, const std::string& range, const std::string& itemFilter,
                             const BoundValues& itemValues, const std::string& caption, IProgressView* progress,
                             IErrorInfo* error);

// How a family's records take part in the list save: the statement of a record by its tag's
// SAVETYPE (false with the reason left in the error information), its tag and payee name.
struct RecordListSave {
    std::function<bool(IInterface* record, SaveStatement& out)> statement;
    std::function<void(IInterface* record, std::string& out)> tag;
    std::function<void(IInterface* record, const std::string& tag)> setTag;
    std::function<void(IInterface* record, std::string& out)> xm;
    std::vector<std::string> dropTagKeys;  // tag keys a saved record loses
    bool updateMustTouchRow = false;       // an UPDATE that touched no row is a failed record
};

// While one lives on a thread, the records made there read what a run of them shares (the
// month's basic deduction) once for all of them: an import makes a record per row, and asking the
// period and the parameter dictionary for each cost more than reading two of its cells. For a
// run that neither changes its months nor downloads the parameters; runs nest, each reading for
// its own records.
class RecordRun {
public:
    RecordRun();
    ~RecordRun();
    RecordRun(const RecordRun&) = delete;
    RecordRun& operator=(const RecordRun&) = delete;

    // The value of the slot (one per kind of record, by the address of an object of its own), read
    // by read() once in the thread's current run and every time outside one. A reading that
    // raises is not kept: the next record asks again.
    template <class Read>
    static Currency once(const void* slot, Read&& read) {
        RecordRun* run = current();
        if (!run) return read();
        for (const auto& [at, value] : run->kept_)
            if (at == slot) return value;
        const Currency value = read();
        run->kept_.emplace_back(slot, value);
        return value;
    }

private:
    static RecordRun* current();
    RecordRun* outer_;
    std::vector<std::pair<const void*, Currency>> kept_;
};

// Widens the connection's page cache while a list save runs: the save reads the month it wrote
// back for its totals, and a month of many rows outgrows the engine's default (2 MB), each page
// then read and decrypted once more. The cache takes back its own size afterwards, freeing the
// pages past it. Only a tuning: a database that cannot tell or change its size is left as it is.
// Not for every connection: past the pages read back, a larger cache makes a bulk insert dearer.
// A month's calculation holds a wider one (kMonthKibibytes) from its download to its last save:
// it reads and rewrites the month's detail and result pages over and over.
class WidePageCache {
public:
    explicit WidePageCache(IDBMechanism* db, int kibibytes = kKibibytes);
    ~WidePageCache();
    WidePageCache(const WidePageCache&) = delete;
    WidePageCache& operator=(const WidePageCache&) = delete;

    static constexpr int kKibibytes = 65536;        // 64 MB
    static constexpr int kMonthKibibytes = 262144;  // 256 MB

private:
    ComPtr<IDBMechanism> db_;
    std::string restore_;  // the statement that gives the cache its size back; empty: nothing changed
};

// The list save of an item manager: each record's statement run, its failure a line of the report
// ("纳税人[<name>]：<reason>") and the others saved and counted by their SAVETYPE; the report
// framed with the caption and the counts, the operation-log line for the month, and code 2 with
// the report file's path in error. 0, 6 for an empty list (code 1), -1 for another save type
// (code 2002009).
std::int32_t SaveRecordList(IDBMechanism* db, IItems* items, const std::string& saveType, const std::string& caption,
                            const std::string& month, IProgressView* progress, IErrorInfo* error,
                            const RecordListSave& how);

// The frame of an item manager's public operation: the manager set up by init() when it is not
// yet (a failure gives -1), body run with the progress view given or, without one, the default
// view; an exception body raises is reported by fail(operation, what) and gives -1.
template <class Init, class Fail, class Body>
std::int32_t RunItemOperation(bool initialized, Init&& init, IProgressView* progress, Fail&& fail,
                              const char* operation, Body&& body) {
    try {
        if (!initialized && init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return body(view.get());
    } catch (const std::exception& e) {
        fail(operation, e.what());
        return -1;
    }
}

// The steps of an item manager's save that differ by family.
struct ItemSaveSteps {
    std::function<std::string()> month;  // the month a deletion without DELSDYF takes
    // Deletes the month's records, only those of one data source when it is given.
    std::function<std::int32_t(const std::string& month, const std::string& source)> deleteMonth;
    // Writes the records given (marking, the record loop, what follows it) by the save type.
    std::function<std::int32_t(const std::string& saveType)> saveList;
    std::function<std::int32_t()> summarize;  // refreshes the item's summary row
};

// A save by the SAVETYPE of options: INSERT, UPDATE and DELETE write the count records given
// (none is code 2002011 "没有可处理的数据！" and the result 6), DELFFYF deletes the month of
// DELSDYF, DELETEBySJLY only its rows of the data source DELSJLY; any other type is code 2002009
// naming it. Then the summary is refreshed, the save's report (a path, say) kept through it.
std::int32_t RunItemSave(IErrorInfo* error, int count, const std::string& options, const ItemSaveSteps& steps);

// The configured block size of month deletions.
std::int64_t ConfiguredBlockSize();

// The count of the rows a load statement ("SELECT t.* FROM ... order by t.rowid asc") gives,
// without the order and the columns, so that the month's index answers it.
std::string LoadCountStatement(const std::string& sql);

// A load statement opened on a new query of db, its row count (a progress view's maximum, 0 when
// it cannot be had) read first in total by LoadCountStatement; none, with the database's reason,
// when the statement cannot be opened.
ComPtr<IDBQuery> OpenLoadQuery(IDBMechanism* db, const std::string& sql, const BoundValues& values,
                               std::int64_t& total, std::string& reason);

// The field names of a loaded row in order, with the index of each wanted name (case ignored;
// -1 for a name the row lacks) in at.
std::vector<std::string> LoadFieldNames(IDBRecord* row, std::initializer_list<std::pair<const char*, int*>> at);

// A stored column as the records keep it; NULL reads as 0 or the empty text.
std::int32_t StoredInteger(IDBValue* value);
std::string StoredText(IDBValue* value);
// A stored "yyyy-MM-dd"; false, leaving out unchanged, for NULL, the empty text or no date.
bool StoredDate(IDBValue* value, TDateTime& out);
// An amount as the item tables store it: two decimals, halves away from zero.
BoundValue StoredMoney(Currency value);
// A column of a result row by name, read as the readers above (and StoredAmount) read it.
std::string RecordText(IDBRecord* row, const char* field);
std::int32_t RecordInteger(IDBRecord* row, const char* field);
Currency RecordAmount(IDBRecord* row, const char* field);

// The index of the column whose caption (byCaption) or property name is key; -1 for none, an
// empty key or no list.
int ColumnIndexOf(IColumnInfos* columns, const std::string& key, bool byCaption);
// The column at index and its property name; none outside the list.
ComPtr<IColumnInfo> ColumnAt(IColumnInfos* columns, int index, std::string& prop);

// The first and last day of a "yyyyMM" month; raises std::invalid_argument for a text that is no
// month.
void MonthPeriod(const std::string& month, TDateTime& first, TDateTime& last);

// The sub-application's folder of column files; raises when it cannot be had.
std::string ColumnFileFolder();
// Reads a column file into the list; false with error 1000003 naming the item (itemName) when the
// file is missing or cannot be read.
bool LoadColumnFile(IColumnInfos* columns, const std::string& file, const std::string& itemName, IErrorInfo* error);

// Copies an item's import template to a file the user chooses (save dialog with defaultName,
// the extension added when missing), telling the outcome through the UI service; 0 (also when the
// user cancels) or -1 with code 1 and the message in error.
std::int32_t DownloadItemTemplate(const std::string& templateFile, const std::string& defaultName,
                                  const std::string& extension, IErrorInfo* error);

// Fresh kernel objects from the factory; none when it cannot make one.
void NewColumnInfos(ComPtr<IColumnInfos>& out);
void NewPageInfo(ComPtr<IPageInfo>& out);
void NewExportInfo(ComPtr<IExportInfo>& out);

// Writes the text to a new temporary file of the host and answers its full name: reports
// and failure lists go there, so that the caller shows the name, never names or document numbers.
// UTF-8 unless asked for GBK (the declaration view's message files). Raises std::runtime_error
// when no file can be made or written.
enum class ReportEncoding { Utf8, Gbk };
std::string WriteTempReport(const std::string& text, ReportEncoding encoding = ReportEncoding::Utf8);

}  // namespace qwt
