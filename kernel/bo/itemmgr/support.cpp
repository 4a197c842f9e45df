/*
 * Checks imported cells, saves and deletes item records, opens load queries, reads stored values
 * and column files, and writes reports for the item managers. A save enters at RunItemSave, which
 * chooses between a list save and a month's deletion and runs the caller's steps; SaveRecordList
 * and DeleteItemMonth do the database work of that kind, the second through DeleteMonthInBlocks.
 * Expected refusals go into the caller's IErrorInfo with a return value other than 0, while
 * several missing services and malformed settings throw. What changes between calls is kept per
 * thread: the current RecordRun and SaveTypeTag's key buffer.
 */
#include "kernel/bo/itemmgr/support.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/loghold.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {


std::string ImportTooManyRowsText() { return Format("导入文件超过%d行，请分成多个文件导入。", kImportMaxRows); }

std::string ImportCellTooLongText() {
    return Format("单元格内容超过%d个字符，请检查。", static_cast<int>(kImportMaxCellChars));
}

// An empty answer means the cell may be imported. The host's own finding about the cell comes
// first, and only then is the text tested for characters XML cannot hold. Rows are counted from 0
// here but from 1 in the message, so row 4 is reported as row 5.
std::string ImportCellRefusal(IExcelCells* cells, int col, int row, std::string_view text, const std::string& caption) {
    std::string problem;
    cells->GetCellProblem(col, row, problem);
    if (!problem.empty()) return problem;
    if (isXmlText(text)) return {};
    return Format("第%d行[%s]含有控制字符或无效编码的文字，请修改后重新导入。", row + 1, trim(replaceAll(caption, "*", "")));
}

// Tries the fixed-point parse first and falls back to a floating-point reading for the texts it
// refuses, then tests the bound before and after rounding to the wanted places.
ImportAmount ReadImportAmount(std::string_view text, int places, Currency& value) {
    // Zeroed before anything can fail, so NotNumber and OutOfRange leave zero and not the amount
    // of an earlier cell.
    value = Currency();
    // For two places the third digit decides alone, so the parse may cut the rest.
    auto parsed = Currency::parse(text, places >= 4 ? RoundMode::HalfUp : RoundMode::Down);
    if (!parsed) {
        double number = 0;
        if (!tryParseFloat(text, number) || std::isnan(number)) return ImportAmount::NotNumber;  // "1E3" and the like
        // Also a text too long for the fixed point ("1E15", twenty digits): no conversion is
        // tried past the bound.
        if (!(std::fabs(number) <= MaxRecordAmount.toDouble())) return ImportAmount::OutOfRange;
        // The number is known to lie within the bound here, so the conversion gets no infinity and
        // no huge value.
        parsed = Currency::fromDouble(number, RoundMode::HalfUp);
    }
    // Needed for amounts the first parse read, which have not met the bound yet.
    if (*parsed > MaxRecordAmount || *parsed < -MaxRecordAmount) return ImportAmount::OutOfRange;
    // The bound itself is an amount: where rounding up would pass it, the places are cut.
    Currency rounded = parsed->round(places, RoundMode::HalfUp);
    if (rounded > MaxRecordAmount || rounded < -MaxRecordAmount) rounded = parsed->round(places, RoundMode::Down);
    value = rounded;
    return ImportAmount::Read;
}

// Reads a whole number and refuses anything left over: for "12a" stoll uses 2 of 3 characters, so
// the text is refused rather than read as 12. A text without digits makes stoll throw
// std::invalid_argument, and one past 64 bits std::out_of_range, so a caller that catches must
// expect both.
std::int32_t StrictInt(const std::string& text) {
    const std::string t = trim(text);
    std::size_t used = 0;
    const long long value = std::stoll(t, &used);
    if (used != t.size() || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

void SystemMonths(std::string& sdyf, std::string& kjyf) {
    ComPtr<ISystemBusinessInfo> info = GetGlobalSystemBusinessInfo();
    if (!info) throw ServiceError("创建全局访问接口失败！");
    info->GetSDYF(sdyf);
    info->GetKJYF(kjyf);
}


// The user's size wins over the system's, and 0 stands for "not set" in the user's file. With user
// "0" and system "500" the answer is 500; with user "200" it is 200. A text that is no whole
// number throws from StrictInt.
std::int32_t ConfiguredPageSize() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string sys, user;
    subApp->ReadSysIniString("SysConfig", "PageSize", "1000", sys);
    subApp->ReadUserIniString("SysConfig", "PageSize", "0", user);
    // A key present but left empty is "not set", not a size of nothing.
    const std::int32_t userSize = trim(user).empty() ? 0 : StrictInt(user);
    if (userSize != 0) return userSize;
    return trim(sys).empty() ? kDefaultPageSize : StrictInt(sys);
}


// Throws instead of answering some default id, because the id goes into the WHERE clause of
// deletions such as DeleteItemMonth's.
std::int32_t RequiredAgentId() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw std::runtime_error("无法取得当前扣缴义务人信息。");
    return agent->GetKJYWRID();
}

// False when there is no global object or the log refuses the text. The saves and deletions here
// ignore the answer, so a log that cannot be written does not turn finished work into a failure.
bool WriteOperationLog(const std::string& text) {
    ComPtr<IGlobalVars> gv = GetGlobalVars();
    return gv && gv->WriteDOZALog(text);
}

std::string CommandError(IDBCommand* command) {
    std::string text;
    if (command) command->GetLastError(text);
    return text;
}

std::string QueryError(IDBQuery* query) {
    std::string text;
    if (query) query->GetLastError(text);
    return text;
}

namespace {

// Runs a statement of the page cache; false when the database refuses it.
bool runPragma(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string reason;
    return cmd && ExecCommand(cmd.get(), sql, {}, reason);
}

}  // namespace

namespace {
// The innermost run of this thread; each thread has its own pointer, so runs on different threads
// do not see each other.
thread_local RecordRun* t_recordRun = nullptr;
}  // namespace

// Runs nest like a stack: each remembers the one it covers and its destructor puts that one back.
// They must therefore end in reverse order of their start and on the thread that started them, or
// current() would point to a run already gone.
RecordRun::RecordRun() : outer_(t_recordRun) { t_recordRun = this; }

RecordRun::~RecordRun() { t_recordRun = outer_; }

RecordRun* RecordRun::current() { return t_recordRun; }

// Widens the engine's page cache for as long as this object lives. Every early return leaves
// restore_ empty, which tells the destructor that nothing was changed.
WidePageCache::WidePageCache(IDBMechanism* db, int kibibytes) : db_(db) {
    if (!db_) return;
    ComPtr<IDBQuery> query;
    db_->NewQuery(0, query);
    std::string reason, size;
    if (!query || !OpenQuery(query.get(), "PRAGMA cache_size", {}, reason)) return;
    query->GetFirstText(size);
    query->Close();
    // The engine's default is a size in KiB (negative); a cache as large already, or one set in
    // pages on purpose, stays.
    long long before = 0;
    // Sizes in KiB are negative, so the sign is turned for the comparison. With kibibytes 65536
    // and a current "-2000", 2000 is less than 65536: the cache is set to -65536 and -2000 is kept
    // for restoring.
    if (!tryParseInt(size, before) || before >= 0 || -before >= kibibytes) return;
    if (runPragma(db_.get(), "PRAGMA cache_size=" + std::to_string(-kibibytes)))
        restore_ = "PRAGMA cache_size=" + std::to_string(before);
}

WidePageCache::~WidePageCache() {
    // A restore statement exists only after a successful change, so db_ is not null here.
    if (!restore_.empty()) runPragma(db_.get(), restore_);
}

// Runs each record's own statement and goes on past failures, which only add a line to the report.
// The result is therefore 0 even when records failed: -1 means an unsupported save type and 6 an
// empty list. saveType chooses the word used in failure lines, while the counts follow the
// SAVETYPE in each record's tag.
std::int32_t SaveRecordList(IDBMechanism* db, IItems* items, const std::string& saveType, const std::string& caption,
                            const std::string& month, IProgressView* progress, IErrorInfo* error,
                            const RecordListSave& how) {
    constexpr const char* kRule = "===================================================\r\n";  // 51 "="
    ProgressRun run(progress);
    std::string verb;
    if (saveType == "INSERT")
        verb = "新增";
    else if (saveType == "UPDATE")
        verb = "更新";
    else if (saveType == "DELETE")
        verb = "删除";
    else {
        error->SetError(2002009, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return -1;
    }
    const int count = items ? items->GetCount() : 0;
    if (count == 0) {
        error->SetError(1, "没有可处理的数据！");
        return 6;
    }
    const LogSettingHold logging;  // each record's statement traces its steps
    std::string report = std::string(kRule) + caption + " 保存信息\r\n" + kRule;
    int inserted = 0, updated = 0, deleted = 0;
    // Positions run from 0 to count - 1, so the last record reaches the end of the bar.
    run.start("", count - 1, "进度");
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令接口失败");

    // The records mostly share one statement text: it goes to the command once.
    CommandRows rows(cmd.get());
    SaveStatement statement;
    std::string reason, xm, tag;
    // A saved record's tag: its save type read and its state marked saved, once per distinct tag.
    struct Saved {
        std::string tag, savedAs;
    };
    // Records with equal tags share one rewritten tag, so the parameters are parsed and changed
    // once per distinct tag and not once per record.
    TagRewrites<Saved> rewrites;
    for (int i = 0; i < count; ++i) {
        run->SetPosition(i);
        // The view is drawn when it processes its messages: its text is made only for then.
        if (i % 100 == 0 || i == count - 1) {
            run->SetText(Format("正在保存[%d/%d]，请稍等", i + 1, count));
            run->ProcessMessages();
        }
        ComPtr<IInterface> record;
        items->GetItem(i, record);
        if (!record) continue;

        // Each record's line tells its own reason: nothing an earlier record left may stand in.
        error->Reset();
        statement.sql.clear();
        statement.values.clear();
        // Read before the builder runs, since the builder may change the tag; the test for an
        // update that touched no row uses this earlier state.
        how.tag(record.get(), tag);
        std::string failure;
        // The order of these tests matters: a builder's refusal or an empty statement must be
        // caught before anything runs, and the affected rows mean something only directly after
        // this record's own statement.
        if (!how.statement(record.get(), statement)) {
            error->GetErrorMsg(failure);
            if (failure.empty()) failure = verb + "出错:无法生成保存语句。";
        } else if (statement.empty()) {
            // A record with nothing to run was not saved, whatever the builder answered.
            failure = verb + "出错:无法生成保存语句。";
        } else if (!rows.run(statement.sql, statement.values, reason)) {
            failure = verb + "出错:" + reason;
        } else if (how.updateMustTouchRow && cmd->GetRowsAffected() == 0 && ParamOf(tag, "SAVETYPE") == "UPDATE") {
            // The record's key is not stored: nothing was updated, so nothing is counted as saved.
            failure = verb + "出错:数据库中没有可更新的记录。";
        }
        // A failed record keeps its tag and enters none of the three counts, so it still looks
        // unsaved to whoever reads its tag later.
        if (!failure.empty()) {
            how.xm(record.get(), xm);
            report += "\r\n" + Format("纳税人[%s]：", xm) + failure;
            continue;
        }
        how.tag(record.get(), tag);  // as the statement's builder left it
        const Saved& saved = rewrites.get(tag, [&] {
            // The save type is taken from the tag as it was, before the state keys are rewritten
            // and dropTagKeys are removed, which could include that very key.
            Saved s{tag, ParamOf(tag, "SAVETYPE")};
            SetParam(s.tag, "STATE", "0");
            SetParam(s.tag, "SAVERESULT", "1");
            SetParam(s.tag, "EDITSTATE", "0");
            for (const auto& key : how.dropTagKeys) DeleteParam(s.tag, key);
            return s;
        });
        how.setTag(record.get(), saved.tag);
        if (saved.savedAs == "INSERT")
            ++inserted;
        else if (saved.savedAs == "UPDATE")
            ++updated;
        else if (saved.savedAs == "DELETE")
            ++deleted;
    }
    // Drops what the last record's builder may have left; the per-record reasons are already in
    // the report.
    error->Reset();
    run.finish();
    cmd->Close(0);

    report += "\r\n" + std::string(kRule) +
              Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。", count, inserted, updated, deleted) +
              "\r\n" + kRule;
    WriteOperationLog(Format("所得月份[%s]所得项目[%s]：共导入[%d]条]信息，其中新增[%d]条，修改[%d]条，删除[%d]条。",
                             month, caption, count, inserted, updated, deleted));
    // Success also goes through error: code 2 with the path of the report file as its text. A
    // caller must not read a filled error object as a failure when the result is 0.
    error->SetError(2, WriteTempReport(report));
    return 0;
}

// Checks month, table and item before any database access, then narrows the deletion by the
// caller's filter and an optional source range. Answers 0 also when nothing matched.
std::int32_t DeleteItemMonth(IDBMechanism* db, const std::string& table, const std::string& sdxm,
                             const std::string& month, const std::string& range, const std::string& itemFilter,
                             const BoundValues& itemValues, const std::string& caption, IProgressView* progress,
                             IErrorInfo* error) {
    error->Reset();
    if (month.empty()) {
        error->SetError(1, "清除整月数据的所得月份不能为空！");
        return -1;
    }
    if (table.empty()) {
        error->SetError(1, "清除整月数据的表名不能为空！");
        return -1;
    }
    if (sdxm.empty()) {
        error->SetError(1, "管理接口所得项目为空，保存失败。");
        return -1;
    }
    // The filter is appended after "SDYF=? ", so itemFilter must be empty or start with its own
    // "and". The range clause follows it, and its two values follow itemValues, because the
    // placeholders are bound by position.
    std::string filter = " " + itemFilter;
    BoundValues values = itemValues;
    if (!trim(range).empty()) {
        // The range is "from,to" with both ends included: "1, 3" gives SJLY>=1 AND SJLY<=3. A
        // single number without a comma is refused.
        const auto comma = range.find(',');
        long long from = 0, to = 0;
        if (comma == std::string::npos || !tryParseInt(trim(range.substr(0, comma)), from) ||
            !tryParseInt(trim(range.substr(comma + 1)), to)) {
            error->SetError(1, "数据来源不是整数！");
            return -1;
        }
        filter += " and SJLY>=? AND SJLY<=?";
        values.emplace_back(std::int64_t{from});
        values.emplace_back(std::int64_t{to});
    }
    const std::int64_t rows = DeleteMonthInBlocks(db, table, RequiredAgentId(), month, filter, values,
                                                  ConfiguredBlockSize(), progress, error);
    if (rows < 0) return -1;
    // Logged only when the count found rows, so clearing an empty month leaves no entry.
    if (rows > 0) WriteOperationLog(Format("所得月份[%s]所得项目[%s]：删除整月数据。", month, caption));
    return 0;
}

// 0 when there is no configuration; DeleteMonthInBlocks replaces any size of 0 or less by its own
// 2000.
std::int64_t ConfiguredBlockSize() {
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    return config ? config->GetBlockSize() : 0;
}

// Deletes a month's rows in slices of the row id so that progress can be shown between statements.
// Answers the number of rows, or -1 with the reason in error. No transaction is opened here: when
// a slice fails, the earlier ones have already run, and undoing them is up to the caller.
std::int64_t DeleteMonthInBlocks(IDBMechanism* db, const std::string& table, std::int64_t agentId,
                                 const std::string& month, const std::string& filter, const BoundValues& filterValues,
                                 std::int64_t blockSize, IProgressView* progress, IErrorInfo* error) {
    constexpr std::int64_t kFallbackBlock = 2000;
    // The filter text stands last in each statement, so its values must come after the statement's
    // own.
    auto withFilter = [&](BoundValues values) {
        values.insert(values.end(), filterValues.begin(), filterValues.end());
        return values;
    };
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string reason;
    const std::string key = GetRowIdField(table);
    // Without a row id field there is nothing to slice by: one statement deletes everything, the
    // progress view is not touched, and the answer is the command's own count.
    if (key.empty()) {
        const std::string sql = "DELETE FROM " + table + " WHERE KJYWRID=? AND SDYF=? " + filter;
        if (!ExecCommand(cmd.get(), sql, withFilter({agentId, month}), reason)) {
            LogError("[DeleteMonthInBlocks]" + reason, sql);
            error->SetError(1, "删除[" + table + "]表数据时出错！");
            return -1;
        }
        return cmd->GetRowsAffected();
    }

    progress->Start(Format("正在清除[%s]月份数据", month), 100, "进度");
    progress->SetPosition(0);
    progress->ProcessMessages();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    const std::string countSql =
        Format("SELECT max(%s) as max_id, min(%s) as min_id, count(*) as count1 FROM %s WHERE KJYWRID=? and SDYF=? ",
               key, key, table) +
        filter;
    if (!OpenQuery(query.get(), countSql, withFilter({agentId, month}), reason)) {
        LogError("[DeleteMonthInBlocks]" + reason, countSql);
        error->SetError(1, "查询[" + table + "]表数据时出错！");
        progress->Finish();
        return -1;
    }
    std::int64_t maxId = 0, minId = 0, rows = 0;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (row && !query->Eof()) {
        ComPtr<IDBValue> v;
        if (row->GetValueByName("max_id", v) && v) maxId = v->AsInt64();
        if (row->GetValueByName("min_id", v) && v) minId = v->AsInt64();
        if (row->GetValueByName("count1", v) && v) rows = v->AsInt64();
    }
    query->Close();
    progress->SetPosition(10);
    // With no matching rows max and min are null and both ids stay 0, so the range may be used
    // only when the count is above 0.
    if (rows > 0) {
        // A size that cannot split the key range would loop for ever or divide by zero.
        if (blockSize <= 0) blockSize = kFallbackBlock;
        // Division rounded up. For ids 5 to 4010 and a block of 2000: (4010 - 5 + 1 + 1999) / 2000
        // = 6005 / 2000 = 3. Blocks are measured in ids, not rows, so gaps make some delete less.
        const std::int64_t blocks = (maxId - minId + 1 + blockSize - 1) / blockSize;
        const std::string deleteSql =
            Format("DELETE FROM %s WHERE KJYWRID=? and %s>? and %s<=? and SDYF=? ", table, key, key) + filter;
        // The lower end is excluded by "key>?", so it starts one below the smallest id; otherwise
        // that row would stay.
        std::int64_t lower = minId - 1;
        for (std::int64_t b = 1; b <= blocks; ++b) {
            // The count took the first 10 percent and the blocks share the other 90: three blocks
            // show 10, 40 and 70.
            progress->SetPosition(static_cast<std::int32_t>(
                10 + std::trunc(90.0 / static_cast<double>(blocks) * static_cast<double>(b - 1))));
            progress->ProcessMessages();
            // With minId 5 and blocks of 2000 the slices are 4 to 2005, 2005 to 4005 and 4005 to
            // 6005, each without its lower end: they touch without overlapping, and the last
            // reaches past maxId.
            const std::int64_t upper = minId + b * blockSize;
            if (!ExecCommand(cmd.get(), deleteSql, withFilter({agentId, lower, upper, month}), reason)) {
                LogError("[DeleteMonthInBlocks]" + reason, deleteSql);
                error->SetError(1, Format("分段删除[%s]表ID为[%d-%d]间数据时出错！", table, lower, upper));
                progress->Finish();
                return -1;
            }
            lower = upper;
        }
        progress->SetPosition(100);
    }
    progress->Finish();
    progress->ProcessMessages();
    // The count taken before the deletion, not a sum of what the slices removed.
    return rows;
}

namespace {

// A fresh kernel object of the class registered under className, asked for as iid.
ComPtr<IInterface> createFresh(const std::string& className, const Guid& iid) {
    // No factory and a refused creation both give a null object.
    auto f = GetServiceFactory();
    if (!f) return {};
    ComPtr<IInterface> inst;
    if (!f->CreateService(className, iid, inst)) return {};
    return inst;
}

}  // namespace

// Answers 0 on success, kItemMgrNothingDone for an empty list, and -1 for an unknown save type or
// a failed step. The two month deletions need no records, so count matters for list saves only.
std::int32_t RunItemSave(IErrorInfo* error, int count, const std::string& options, const ItemSaveSteps& steps) {
    const std::string saveType = ParamOf(options, "SAVETYPE");
    const bool listSave = saveType == "INSERT" || saveType == "UPDATE" || saveType == "DELETE";
    if (!listSave && saveType != "DELFFYF" && saveType != "DELETEBySJLY") {
        error->SetError(kItemMgrBadSaveType, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return -1;
    }
    if (listSave && count == 0) {
        error->SetError(kItemMgrNothingToSave, "没有可处理的数据！");
        return kItemMgrNothingDone;
    }
    if (!listSave) {
        // A month given in the options goes before the manager's own. The source range is passed
        // on for DELETEBySJLY alone; DELFFYF clears the month whatever the source.
        std::string month = ParamOf(options, "DELSDYF");
        if (month.empty()) month = steps.month();
        const std::string source = saveType == "DELETEBySJLY" ? ParamOf(options, "DELSJLY") : std::string();
        if (steps.deleteMonth(month, source) != 0) return -1;
    } else if (steps.saveList(saveType) != 0) {
        return -1;
    }
    // summarize may write to the same error object, so the save's result, such as the report path,
    // is copied first and put back afterwards. When summarize fails, its own error stays.
    ComPtr<IErrorInfo> report = CreateErrorInfo();
    report->Assign(error);
    if (steps.summarize() != 0) return -1;
    error->Assign(report.get());
    return 0;
}

// Remembers the last tag and its value, which pays when neighbouring records carry equal tags.
// read_ is needed because the first tag may be empty and would otherwise equal the initial tag_.
// The reference shows a new value after a call with another tag, so copy it to keep it.
const std::string& TagValueReader::of(const std::string& tag) {
    if (!read_ || tag != tag_) {
        value_ = ParamOf(tag, key_);
        tag_ = tag;
        read_ = true;
    }
    return value_;
}

const std::string& SaveTypeTag(TagRewrites<>& rewrites, const std::string& type, const std::string& tag) {
    // The look-up's key in a buffer of the thread's: a save asks for it once per record.
    thread_local std::string key;
    key.assign(type);
    // Separates type from tag, so that two different pairs cannot run together into one key.
    key += '\x01';
    key += tag;
    return rewrites.get(key, [&] {
        std::string t = tag;
        SetParam(t, "SAVETYPE", type);
        SetParam(t, "SAVERESULT", "");
        return t;
    });
}

// "SELECT t.* FROM T t WHERE A=? order by t.rowid asc" becomes "SELECT count(*) FROM T t WHERE
// A=?", which spares the sorting and the columns. Any other text is wrapped as a subquery. Both
// forms keep the placeholders in their order, so the load's values fit the count as well.
std::string LoadCountStatement(const std::string& sql) {
    static const std::string head = "SELECT t.* FROM ";
    static const std::string tail = " order by t.rowid asc";
    // The length test matters because head ends and tail begins with a space: a text where the two
    // share that space passes both comparisons, and the length given to substr would wrap below
    // zero.
    if (sql.compare(0, head.size(), head) == 0 && sql.size() >= head.size() + tail.size() &&
        sql.compare(sql.size() - tail.size(), tail.size(), tail) == 0)
        return "SELECT count(*) FROM " + sql.substr(head.size(), sql.size() - head.size() - tail.size());
    return "SELECT count(*) FROM (" + sql + ")";
}

// Counts first, then opens the load on the same query object, which is why the count is closed in
// between. A count that fails does not stop the load, so a total of 0 does not prove that there
// are no rows. Null means the load itself could not be opened.
ComPtr<IDBQuery> OpenLoadQuery(IDBMechanism* db, const std::string& sql, const BoundValues& values,
                               std::int64_t& total, std::string& reason) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    total = 0;
    if (query && OpenQuery(query.get(), LoadCountStatement(sql), values, reason)) {
        ComPtr<IDBRecord> countRow;
        query->GetRecord(countRow);
        ComPtr<IDBValue> v;
        if (countRow && !query->Eof() && countRow->GetValueByIndex(0, v) && v) total = v->AsInt64();
        query->Close();
    }
    if (!query || !OpenQuery(query.get(), sql, values, reason)) return nullptr;
    return query;
}

std::vector<std::string> LoadFieldNames(IDBRecord* row, std::initializer_list<std::pair<const char*, int*>> at) {
    // Every wanted index starts at -1, so a field the row lacks, or a null row, is told apart from
    // field 0.
    for (const auto& [name, index] : at) *index = -1;
    const int fields = row ? row->GetFieldCount() : 0;
    std::vector<std::string> names(static_cast<std::size_t>(fields));
    for (int f = 0; f < fields; ++f) {
        std::string& name = names[static_cast<std::size_t>(f)];
        row->GetFieldName(f, name);
        // The search does not stop at a match: if two fields bear the wanted name, the later one's
        // index stays.
        for (const auto& [wanted, index] : at)
            if (sameText(name, wanted)) *index = f;
    }
    return names;
}

std::int32_t StoredInteger(IDBValue* value) { return !value || value->IsNull() ? 0 : value->AsInteger(); }

std::string StoredText(IDBValue* value) {
    std::string text;
    if (value && !value->IsNull()) value->AsText(text);
    return text;
}

namespace {

ComPtr<IDBValue> fieldOf(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> value;
    if (row) row->GetValueByName(field, value);
    return value;
}

}  // namespace

std::string RecordText(IDBRecord* row, const char* field) { return StoredText(fieldOf(row, field).get()); }
std::int32_t RecordInteger(IDBRecord* row, const char* field) { return StoredInteger(fieldOf(row, field).get()); }
Currency RecordAmount(IDBRecord* row, const char* field) { return StoredAmount(fieldOf(row, field).get()); }

// False for a null, blank or unreadable date, and out then keeps its earlier value, since the
// assignment happens only after the text was converted.
bool StoredDate(IDBValue* value, TDateTime& out) {
    const std::string text = trim(StoredText(value));
    if (text.empty()) return false;
    try {
        out = StrToDateTimeEx(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

BoundValue StoredMoney(Currency value) {
    // Most amounts have two places already (zero above all): rounding would give them back unchanged.
    if (value.raw() % 100 == 0) return value.toDouble();
    // Raw amounts carry four places: 12.345 is 123450, which leaves 50 after division by 100, so
    // it is rounded here and stored as 12.35.
    return value.round2(RoundMode::HalfUp).toDouble();
}

int ColumnIndexOf(IColumnInfos* columns, const std::string& key, bool byCaption) {
    if (!columns || key.empty()) return -1;
    return byCaption ? columns->IndexOfCaption(key) : columns->IndexOfPropName(key);
}

// Takes the -1 of ColumnIndexOf as it is and answers null for it. prop is emptied first, so it
// cannot keep the name of an earlier column.
ComPtr<IColumnInfo> ColumnAt(IColumnInfos* columns, int index, std::string& prop) {
    prop.clear();
    ComPtr<IColumnInfo> column;
    if (!columns || index < 0 || index >= columns->GetCount()) return column;
    columns->GetColumn(index, column);
    if (column) column->GetPropName(prop);
    return column;
}

// "202402" gives 2024-02-01 and 2024-02-29. The length is tested before the parts are cut, and a
// month such as 13 fails in tryEncodeDate, so daysInMonth sees only a valid year and month.
void MonthPeriod(const std::string& month, TDateTime& first, TDateTime& last) {
    long long year = 0, mon = 0;
    if (month.size() != 6 || !tryParseInt(month.substr(0, 4), year) || !tryParseInt(month.substr(4, 2), mon) ||
        !tryEncodeDate(static_cast<int>(year), static_cast<int>(mon), 1, first))
        throw std::invalid_argument("所得月份[" + month + "]不正确。");
    last = encodeDate(static_cast<int>(year), static_cast<int>(mon),
                      daysInMonth(static_cast<int>(year), static_cast<int>(mon)));
}

std::string ColumnFileFolder() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string folder;
    subApp->GetColumnInfoPath(folder);
    return folder;
}

bool LoadColumnFile(IColumnInfos* columns, const std::string& file, const std::string& itemName, IErrorInfo* error) {
    constexpr std::int32_t kNoColumns = 1000003;
    std::error_code ec;
    // The form with an error code does not throw: a path that cannot be examined counts as a
    // missing file and gets the same message.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error->SetError(kNoColumns, Format("[%s]的列信息配置不存在，请检查系统环境是否完整。", itemName));
        return false;
    }
    if (!columns->Init(file)) {
        error->SetError(kNoColumns, Format("[%s]的列信息配置初始化出错。", itemName));
        return false;
    }
    return true;
}

// Answers 0 both after a successful copy and when the user closes the dialog without choosing;
// only a refusal gives -1.
std::int32_t DownloadItemTemplate(const std::string& templateFile, const std::string& defaultName,
                                  const std::string& extension, IErrorInfo* error) {
    namespace fs = std::filesystem;
    ComPtr<IUIService> ui = GetUIService();
    // Each refusal is shown to the user and also left in error, so a caller that shows the error
    // again would repeat it.
    auto refuse = [&](const std::string& text) {
        error->SetError(1, text);
        ui->ShowInfo(text, 0);
        return -1;
    };
    std::error_code ec;
    if (templateFile.empty() || !fs::is_regular_file(templateFile, ec)) return refuse("模板文件不存在！");
    std::string target = defaultName + "." + extension;
    if (!ui->SaveFileDialog(target, "保存", extension,
                            "导出EXCEL文件（*." + extension + "）|*." + extension))
        return 0;
    // "a.XLS" is kept for "xls", while "list.v2" becomes "list.v2.xls". Only the chosen name is
    // put in lower case, so extension must be passed in lower case and without its dot. This comes
    // before the next steps so that all of them act on the final name.
    if (lowerCase(fs::path(target).extension().string()) != "." + extension) target += "." + extension;
    auto funcs = RequireBaseFuncs();
    if (!funcs->RenameExistingFile(target)) return refuse("重命名已存在文件出错。");
    if (funcs->IsFileInUse(target)) return refuse("\"" + target + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
    if (!CopyToPrivateFile(templateFile, target)) return refuse("模板下载失败：文件保存到目标路径失败。");
    ui->ShowInfo("模板下载成功", 0);
    return 0;
}

void NewColumnInfos(ComPtr<IColumnInfos>& out) {
    // The column list is registered under the text of the item-list GUID it shares.
    out = createFresh(serviceIidOf<IColumnInfos>().toString(), IColumnInfos::IID).as<IColumnInfos>();
}

void NewPageInfo(ComPtr<IPageInfo>& out) {
    out = createFresh(IPageInfo::IID.toString(), IPageInfo::IID).as<IPageInfo>();
}

void NewExportInfo(ComPtr<IExportInfo>& out) {
    out = createFresh(IExportInfo::IID.toString(), IExportInfo::IID).as<IExportInfo>();
}

// Answers the absolute path, which SaveRecordList hands on as its result text. A missing service,
// an empty file name or a failed write throws, so a returned path always names a file that was
// written.
std::string WriteTempReport(const std::string& text, ReportEncoding encoding) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string file;
    if (funcs) funcs->GetTempFileName(".~tmp", file);
    if (file.empty()) throw std::runtime_error("无法创建临时文件。");
    if (!SavePrivateFile(file, encoding == ReportEncoding::Gbk ? toGbk(text) : text)) throw std::runtime_error("写入文件失败：" + file);
    return std::filesystem::absolute(file).string();
}

}  // namespace qwt
