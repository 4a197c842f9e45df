#include "wagetax/core/calc/calcrun.h"

#include <algorithm>

#include "kernel/intf/codedict.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/itemfacts.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

CalcRun::CalcRun() : db_(CalcDB()), agent_(CurrentAgentId()), month_(CalcMonth()) {}

CalcRun::~CalcRun() = default;

void CalcRun::setStoredPrevious(ComPtr<IYKYJPreviousTaxItems> list) {
    storedPrevious_ = std::move(list);
    flaggedPreviousCodes_.clear();
    if (!storedPrevious_) return;
    const int count = storedPrevious_->GetCount();
    std::string code;
    ComPtr<IYKYJPreviousTaxItem> record;
    for (int i = 0; i < count; ++i) {
        storedPrevious_->GetPreTaxItem(i, record);
        if (!record || record->GetGXBZ() != 1) continue;
        record->GetSDXM(code);
        if (std::find(flaggedPreviousCodes_.begin(), flaggedPreviousCodes_.end(), code) == flaggedPreviousCodes_.end())
            flaggedPreviousCodes_.push_back(code);
    }
}

bool CalcRun::previousUnflagged(const std::string* code) const {
    if (!storedPrevious_) return false;
    if (!code) return flaggedPreviousCodes_.empty();
    // The statement it spares compares the code as stored, case and all.
    return std::find(flaggedPreviousCodes_.begin(), flaggedPreviousCodes_.end(), *code) == flaggedPreviousCodes_.end();
}

INsrItems* CalcRun::payees() {
    if (!havePayees_) {
        payees_ = LoadedPayees();
        // A register not ready yet is asked again: it may be by the next payee.
        havePayees_ = payees_ != nullptr;
    }
    return payees_.get();
}

ComPtr<INsrItem> CalcRun::findPayee(const std::string& nsrid) {
    INsrItems* list = payees();
    if (!list) return {};
    if (!finder_) finder_.emplace(list);
    return finder_->find(nsrid);
}

const std::string& CalcRun::code(CalcItemKind kind) {
    auto& slot = codes_[static_cast<int>(kind)];
    if (!slot) slot = ItemCodeOf(kind);
    return *slot;
}

const std::string& CalcRun::table(CalcItemKind kind) {
    auto& slot = tables_[static_cast<int>(kind)];
    if (!slot) slot = DetailTableOf(kind);
    return *slot;
}

const std::string& CalcRun::normalWageCode() {
    if (!normalWage_) normalWage_ = ItemCode(&ISDXMCodeDict::Get0101DM);
    return *normalWage_;
}

const std::string& CalcRun::systemMonth() {
    if (!systemMonth_) systemMonth_ = SystemIncomeMonth();
    return *systemMonth_;
}

const CalcRun::CodeFacts& CalcRun::factsOf(const std::string& code) {
    const auto found = codeFacts_.find(code);
    if (found != codeFacts_.end()) return found->second;
    CodeFacts facts;
    for (int i = 0; i < kCalcItemKindCount; ++i)
        if (sameText(code, this->code(static_cast<CalcItemKind>(i)))) facts.kinds |= 1u << i;
    facts.hasKind =
        KindOfCodeWith(code, facts.kind, [this](CalcItemKind k) -> const std::string& { return this->code(k); });
    if (!code.empty()) {
        loadLabourCodes();
        for (const auto& continuous : continuous_)
            if (sameText(code, *continuous)) facts.continuous = true;
    }
    // The dictionary has some fifty codes; a run fed codes of no item keeps no more than this.
    constexpr std::size_t kMaxKeptCodes = 256;
    if (codeFacts_.size() >= kMaxKeptCodes) {
        scratchFacts_ = facts;
        return scratchFacts_;
    }
    return codeFacts_.emplace(code, facts).first->second;
}

void CalcRun::loadLabourCodes() {
    if (continuous_[0]) return;
    auto dict = IncomeItemDict();
    std::string codes[3];
    dict->Get0402DM(codes[0]);
    dict->Get0403DM(codes[1]);
    dict->Get0489DM(codes[2]);
    for (int i = 0; i < 3; ++i) continuous_[i] = std::move(codes[i]);
}

ComPtr<IErrorInfo> CalcRun::newErrorInfo() {
    if (!askedErrorMaker_) {
        askedErrorMaker_ = true;
        if (auto factory = GetServiceFactory())
            newErrorInfo_ = reinterpret_cast<NewErrorInfoProc>(factory->GetExportedProc("NewErrorInfo"));
    }
    if (!newErrorInfo_) return CreateErrorInfo();
    IErrorInfo* raw = nullptr;
    newErrorInfo_(&raw);
    return ComPtr<IErrorInfo>(adoptRef, raw);
}

bool CalcRun::kindOf(const std::string& sdxm, CalcItemKind& kind) {
    const CodeFacts& facts = factsOf(sdxm);
    if (facts.hasKind) kind = facts.kind;
    return facts.hasKind;
}

ComPtr<TYKYJCalcItem> CalcRun::newItem(CalcItemKind kind) {
    CalcRowSeed seed;
    seed.agent = static_cast<std::int32_t>(agent_);
    seed.error = newErrorInfo();
    seed.code = code(kind);
    auto item = MakeCalcItem(kind, seed);
    if (item) item->SetSDYF(month_);
    return item;
}

ComPtr<TYKYJCalcItem> CalcRun::newItem(const std::string& sdxm) {
    CalcItemKind kind;
    if (!kindOf(sdxm, kind)) return {};
    return newItem(kind);
}

bool CalcRun::exec(const std::string& sql, const SqlValues& values, std::string& error) {
    return execPrepared(sql, [&](IDBParams* target) { BindBound(target, values); }, error);
}

IDBCommand* CalcRun::commandOf(const std::string& sql) {
    auto& cached = commands_[sql];
    if (!cached) {
        db_->NewCommand(0, cached);
        if (cached) cached->AddSQL(sql);
    }
    return cached.get();
}

bool CalcRun::execPrepared(const std::string& sql, const BindParams& bind, std::string& error) {
    return ExecPreparedWith(commandOf(sql), bind, error);
}

const CalcRun::Kept* CalcRun::kept(const std::string& sql) {
    for (const Kept& k : keptCommands_)
        if (k.text == &sql) return &k;
    IDBCommand* command = commandOf(sql);  // the same command as execPrepared's for the text
    if (!command) return nullptr;          // asked again next time
    return &keptCommands_.emplace_back(Kept{&sql, command, queryAs<IDBRowRun>(command)});
}

bool CalcRun::execKeptRow(const std::string& sql, const std::vector<DBRowValue>& row, std::string& error) {
    const Kept* k = kept(sql);
    return ExecPreparedRow(k ? k->command : nullptr, k ? k->rowRun.get() : nullptr, row, error);
}

void CalcRun::queueFlagClear(const std::string& table, const std::string& nsrid, const std::string& sdxm,
                             const std::string& wyid) {
    flagClears_.push_back({table, nsrid, sdxm, wyid});
}

void CalcRun::queueRowClear(const std::string& table, std::int64_t rowid) {
    for (auto& [name, rowids] : rowClears_) {
        if (name == table) {
            rowids.push_back(rowid);
            return;
        }
    }
    rowClears_.emplace_back(table, std::vector<std::int64_t>{rowid});
}

namespace {

// Rows of a table narrowed the same way (by payee alone, by payee and sub-item, or by payee,
// sub-item and row id), cleared together.
enum class ClearShape { Payee, Item, Row };

// Values bound per statement stay well below the engine's limit of 999.
constexpr std::size_t kClearsPerStatement = 300;
constexpr std::size_t kRowidsPerStatement = 500;

// The key a narrowed row is told by: its columns joined by a unit separator, which no record's
// text may hold. The payee list in front lets the statement find the rows through the month's
// index; the key then picks the rows exactly as one statement per row would. A row whose flag is
// clear already is left as it is: rewriting it would change nothing but still dirty and journal
// its page.
std::string clearSql(const std::string& table, ClearShape shape, std::size_t count) {
    std::string sql = "UPDATE " + table +
                      " SET GXBZ = ? WHERE GXBZ IS NOT ? AND KJYWRID = ? AND SDYF = ? AND NSRID IN (";
    for (std::size_t i = 0; i < count; ++i) sql += i ? ", ?" : "?";
    sql += ")";
    if (shape == ClearShape::Payee) return sql;
    sql += shape == ClearShape::Item ? " AND NSRID || char(31) || SDXM IN ("
                                     : " AND NSRID || char(31) || SDXM || char(31) || WYID IN (";
    for (std::size_t i = 0; i < count; ++i) sql += i ? ", ?" : "?";
    return sql + ")";
}

// Rows told by their rowids; a row already clear is left as it is. Always as many marks: a short
// list repeats its last rowid, so that one prepared statement serves every block.
std::string rowClearSql(const std::string& table) {
    std::string sql = "UPDATE " + table + " SET GXBZ = ? WHERE GXBZ IS NOT ? AND rowid IN (";
    for (std::size_t i = 0; i < kRowidsPerStatement; ++i) sql += i ? ", ?" : "?";
    return sql + ")";
}

// The rows of a run of consecutive rowids, every one of them queued: the same rows as the list,
// found by one walk along the table instead of a look-up per rowid (rows imported together lie
// side by side, so a block's rows are mostly one run).
std::string rangeClearSql(const std::string& table) {
    return "UPDATE " + table + " SET GXBZ = ? WHERE GXBZ IS NOT ? AND rowid BETWEEN ? AND ?";
}

// A run this long or longer is cleared as a range; shorter ones go into the lists.
constexpr std::size_t kRangeFrom = 8;

}  // namespace

bool CalcRun::clearQueuedRows(std::string& error) {
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> clears;
    clears.swap(rowClears_);
    for (auto& [table, queued] : clears) {
        std::sort(queued.begin(), queued.end());
        queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
        std::vector<std::int64_t> rowids;  // those outside the long runs
        const std::string rangeSql = rangeClearSql(table);
        for (std::size_t first = 0; first < queued.size();) {
            std::size_t end = first + 1;
            while (end < queued.size() && queued[end] == queued[end - 1] + 1) ++end;
            if (end - first >= kRangeFrom) {
                if (!exec(rangeSql, {std::int64_t{0}, std::int64_t{0}, queued[first], queued[end - 1]}, error))
                    return false;
            } else {
                rowids.insert(rowids.end(), queued.begin() + static_cast<std::ptrdiff_t>(first),
                              queued.begin() + static_cast<std::ptrdiff_t>(end));
            }
            first = end;
        }
        const std::string sql = rowClearSql(table);
        for (std::size_t at = 0; at < rowids.size(); at += kRowidsPerStatement) {
            SqlValues values{std::int64_t{0}, std::int64_t{0}};
            values.reserve(2 + kRowidsPerStatement);
            for (std::size_t i = 0; i < kRowidsPerStatement; ++i)
                values.emplace_back(rowids[std::min(at + i, rowids.size() - 1)]);
            if (!exec(sql, values, error)) return false;
        }
    }
    return true;
}

bool CalcRun::clearQueuedFlags(std::string& error) {
    if (!clearQueuedRows(error)) {
        flagClears_.clear();
        return false;
    }
    std::vector<FlagClear> clears;
    clears.swap(flagClears_);
    auto shapeOf = [](const FlagClear& c) {
        return c.sdxm.empty() ? ClearShape::Payee : c.wyid.empty() ? ClearShape::Item : ClearShape::Row;
    };
    // Grouped by table and shape, in the order the groups first appear.
    std::vector<bool> done(clears.size(), false);
    for (std::size_t first = 0; first < clears.size(); ++first) {
        if (done[first]) continue;
        const std::string& table = clears[first].table;
        const ClearShape shape = shapeOf(clears[first]);
        std::vector<const FlagClear*> group;
        for (std::size_t k = first; k < clears.size(); ++k) {
            if (done[k] || clears[k].table != table || shapeOf(clears[k]) != shape) continue;
            done[k] = true;
            group.push_back(&clears[k]);
        }
        for (std::size_t at = 0; at < group.size(); at += kClearsPerStatement) {
            const std::size_t count = std::min(kClearsPerStatement, group.size() - at);
            SqlValues values{std::int64_t{0}, std::int64_t{0}, agent_, month_};
            values.reserve(4 + 2 * count);
            for (std::size_t i = 0; i < count; ++i) values.emplace_back(group[at + i]->nsrid);
            if (shape != ClearShape::Payee) {
                const std::string separator(1, '\x1f');
                for (std::size_t i = 0; i < count; ++i) {
                    const FlagClear& c = *group[at + i];
                    values.emplace_back(shape == ClearShape::Item ? c.nsrid + separator + c.sdxm
                                                                  : c.nsrid + separator + c.sdxm + separator + c.wyid);
                }
            }
            if (!exec(clearSql(table, shape, count), values, error)) return false;
        }
    }
    return true;
}

ComPtr<IDBQuery> CalcRun::newQuery() {
    ComPtr<IDBQuery> query;
    db_->NewQuery(0, query);
    return query;
}

}  // namespace qwt::wagetax
