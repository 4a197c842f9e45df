// The manager of the previous-period amounts over QWT_YKYJ_WYLJB.
#include "wagetax/core/calc/pretax.h"

#include <algorithm>
#include <exception>
#include <future>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/accutax.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kPreTaxClass = "TYKYJPreviousTaxManager";
constexpr std::int32_t kCaught = 1000001;
constexpr const char* kLoadFailed = "查询往月累计数据失败。";
constexpr const char* kTooEarly = "当前系统已不支持下载2019年8月及之前属期的累计数据。";
constexpr const char* kSaveFailed = "往期申报数据获取失败：%s";
constexpr const char* kNotARecord = "第%d条不是往期累计数据，无法保存。";
constexpr const char* kDownloading = "正在下载累计数据，请稍候...";
constexpr const char* kNoPreviousData =
    "%s%s月份的申报信息，如果是新登记注册单位，可忽略本提示；如果不是，请先%s%s月申报表%s，然后再点击【重新计算】"
    "按钮重新算税，或者您也可以改为【%s】算税";
constexpr const char* kSourceKey = "TaxBaseSource";
constexpr const char* kOnline = "tbsOnline";
constexpr const char* kLocal = "tbsLocal";

// Statements keep a constant text (values bound) so the connection reuses them across payees.
const std::string kSelectRows = std::string("SELECT * FROM ") + kWyljb + " WHERE KJYWRID = ? AND SDYF = ?";
const std::string kCountRows = std::string("SELECT COUNT(*) FROM ") + kWyljb + " WHERE KJYWRID = ? AND SDYF = ?";
const std::string kDeleteRows = std::string("DELETE FROM ") + kWyljb + " WHERE KJYWRID = ? AND SDYF = ?";
// A record of a key stored already replaces the stored row. The replacing insert costs the
// engine ten times a plain one a row even where nothing is replaced, so a row goes in plainly and
// only one the plain insert refuses goes again through the replacing one. The five expense columns
// the servers no longer send are stored as 0 by the text itself, so that a row binds 15 values.
const std::string kRowColumns =
    "(KJYWRID, SDYF, NSRID, SDXM, SRE, MSSR, ZXKC, ZXFJKC, QTKC, JMSE, YKJSE, GXBZ, ZNJYZC, SYLRZC, ZFDKLXZC,ZFZJZC,"
    "JXJYZC,ZYKCDJZE, FY, JCFY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0, 0.0, 0.0, 0.0, 0.0, ?, ?, ?)";
const std::string kInsertRow = std::string("INSERT INTO ") + kWyljb + kRowColumns;
const std::string kReplaceRow = std::string("INSERT OR REPLACE INTO ") + kWyljb + kRowColumns;
const std::string kAnyRow = std::string("SELECT 1 FROM ") + kWyljb + " WHERE KJYWRID = ? AND SDYF = ? LIMIT 1";
const std::string kSummaryRows = std::string("SELECT SDXM, SUM(SRE) AS SRE, SUM(MSSR) AS MSSR FROM ") + kWyljb +
                                 " WHERE KJYWRID = ? AND  SDYF = ? GROUP BY SDXM";

std::string preTaxTag(const char* operation) { return std::string(kPreTaxClass) + "." + operation; }


// The list the caller passed, emptied, or a new one.
void makeOrClear(ComPtr<IYKYJPreviousTaxItems>& items) {
    if (items) items->Clear();
    else items = makeCom<TYKYJPreviousTaxItems>();
}

// The random part of the download's share of the progress bar: 1 to 3.
int downloadJitter() {
    static std::minstd_rand engine{std::random_device{}()};
    return std::max(1, std::uniform_int_distribution<int>(0, 3)(engine));
}

SqlValues agentAndMonth() { return {std::int64_t{CurrentAgentId()}, CalcMonth()}; }

// The per-agent owner key of the source setting.
std::string agentCode() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("获取扣缴义务人信息失败。");
    std::string code;
    agent->GetKJYWRBM(code);
    return code;
}

ComPtr<IUserConfig> userConfig() {
    ComPtr<IUserConfig> config = GetGlobalUserConfig();
    if (!config) throw ServiceError("获取用户配置信息失败。");
    return config;
}

// One column's value into one property: typed for numbers and amounts, so that no text form of
// the engine's reals is parsed; text for the rest (NSRID looks its payee up).
void setFromColumn(TYKYJPreviousTaxItem& item, const PropInfo& prop, IDBRecord* record, int column) {
    switch (prop.kind) {
    case PropKind::Currency:
        prop.set(item, PropValue(AmountAt(record, column)));
        break;
    case PropKind::Integer:
    case PropKind::Int64:
        prop.set(item, PropValue(IntegerAt(record, column)));
        break;
    case PropKind::Text:
        prop.set(item, PropValue(TextAt(record, column)));
        break;
    default:
        item.SetPropText(prop, TextAt(record, column));
        break;
    }
}

Currency summaryAmount(const std::string& text) {
    auto value = Currency::parse(text);
    if (!value) throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return *value;
}

// The row insert of the previous-period table for a whole list (ListRowInsert).
class PreviousRowSave {
public:
    explicit PreviousRowSave(IDBMechanism* db) : db_(db), insert_(db, kInsertRow, kReplaceRow) {}
    bool ready() const { return insert_.ready(); }
    // Whether every row so far went in as its record holds it, in a row of its own, for the agent's
    // month, with its rowid kept on the record: then the list reads as the table would.
    bool asStored() const { return asStored_ && insert_.replaced() == 0; }
    void expect(std::int64_t agent, const std::string& month) {
        agent_ = agent;
        month_ = month;
        asStored_ = true;
    }
    // The payees (ordered ids) whose normal-wage row of the month waits for the calculation that
    // follows the save at once: their normal-wage record goes in with the flag that calculation
    // would leave (see SaveObjects).
    void carry(std::vector<std::string> payees, std::string wageCode) {
        carried_ = std::move(payees);
        wageCode_ = std::move(wageCode);
    }
    bool run(IYKYJPreviousTaxItem* item, std::string& error) {
        // A record of this library is read through its own class; another through the interface.
        auto* own = dynamic_cast<TYKYJPreviousTaxItem*>(item);
        return own ? write(*own, own, error) : write(*item, nullptr, error);
    }

private:
    // Every field read once: the amounts both go into the row and tell whether it reads back as held.
    template <class Record>
    bool write(Record& item, TYKYJPreviousTaxItem* own, std::string& error) {
        item.GetSDYF(sdyf_);
        item.GetNSRID(nsrid_);
        item.GetSDXM(sdxm_);
        if (!carried_.empty() && item.GetGXBZ() == 1 && sameText(sdxm_, wageCode_) && isCarried(nsrid_))
            item.SetGXBZ(0);
        const std::int64_t agent = item.GetKJYWRID();
        const Currency amounts[] = {item.GetSRE(),  item.GetMSSR(),     item.GetZXKC(), item.GetZXFJKC(),
                                    item.GetQTKC(), item.GetJMSE(),     item.GetYKJSE(), item.GetZYKCDJZE(),
                                    item.GetFY(),   item.GetJCFY()};
        RowValues(row_)
            .integer(agent)
            .text(sdyf_)
            .text(nsrid_)
            .text(sdxm_)
            .real(StoredReal(amounts[0]))
            .real(StoredReal(amounts[1]))
            .real(StoredReal(amounts[2]))
            .real(StoredReal(amounts[3]))
            .real(StoredReal(amounts[4]))
            .real(StoredReal(amounts[5]))
            .real(StoredReal(amounts[6]))
            .integer(item.GetGXBZ())
            .real(StoredReal(amounts[7]))
            .real(StoredReal(amounts[8]))
            .real(StoredReal(amounts[9]));
        if (!insert_.run(row_, error)) return false;
        if (asStored_) {
            // Stored rounded, an amount kept at more than two places reads back otherwise.
            asStored_ = own && agent == agent_ && sdyf_ == month_ &&
                        std::all_of(std::begin(amounts), std::end(amounts),
                                    [](Currency amount) { return amount.raw() % 100 == 0; });
            if (asStored_) own->setStoredRowid(db_->GetLastInsertRowId());
        }
        return true;
    }

    // Whether the payee is one of the carried ones. A list in the ids' order finds each at the
    // place after the one before, with no search.
    bool isCarried(const std::string& nsrid) {
        if (next_ < carried_.size() && carried_[next_] == nsrid) {
            ++next_;
            return true;
        }
        auto at = std::lower_bound(carried_.begin(), carried_.end(), nsrid);
        const bool found = at != carried_.end() && *at == nsrid;
        next_ = static_cast<std::size_t>(at - carried_.begin()) + (found ? 1 : 0);
        return found;
    }

    IDBMechanism* db_;
    bool asStored_ = false;
    std::int64_t agent_ = 0;
    std::string month_;
    ListRowInsert insert_;
    std::vector<std::string> carried_;
    std::size_t next_ = 0;  // into carried_: where the next payee of an ordered list stands
    std::string wageCode_;
    std::vector<DBRowValue> row_;  // reused from record to record; its texts point at the three below
    std::string sdyf_, nsrid_, sdxm_;
};

}  // namespace

// The month's wage rows, read on a thread of its own while the online exchange keeps the calling
// thread waiting on the servers. The connection takes one call at a time from any thread, and
// nothing writes on it until the save takes the answer, before its transaction opens.
struct TYKYJPreviousTaxManager::WaitingPayees {
    struct Read {
        bool ok = false;
        std::unique_ptr<MonthRows> rows;
        std::string error;
    };
    std::future<Read> read;

    ~WaitingPayees() {
        if (read.valid()) read.wait();
    }
    void start(ComPtr<IDBMechanism> db, std::int64_t agent, std::string month) {
        read = std::async(std::launch::async, [db = std::move(db), agent, month = std::move(month)] {
            Read out;
            try {
                out.ok = ReadWageMonthRows(db.get(), agent, month, out.rows, out.error);
            } catch (const std::exception& e) {
                out.error = e.what();
            }
            return out;
        });
    }
};

// ---- the manager ------------------------------------------------------------------------------

TYKYJPreviousTaxManager::TYKYJPreviousTaxManager()
    : errorInfo_(CreateErrorInfo()), summary_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

TYKYJPreviousTaxManager::~TYKYJPreviousTaxManager() = default;

std::unique_ptr<HandedWageRows> TYKYJPreviousTaxManager::takeWageRows() { return std::move(wageRows_); }

bool TYKYJPreviousTaxManager::commitOpenSave(std::string& error) {
    std::unique_ptr<TransactionGuard> save = std::move(openSave_);
    if (!save || save->commit()) return true;
    error = save->failureMessage(kDbFailed);
    LogError(Format("TYKYJPreviousTaxManager.SaveObjects 提交事务失败，原因：%s。", save->failure()));
    return false;
}

std::int32_t TYKYJPreviousTaxManager::caught(const char* operation, const char* what) {
    const std::string text = "[" + preTaxTag(operation) + "]" + what;
    LogError(text);
    if (errorInfo_) errorInfo_->SetError(kCaught, text);
    return -1;
}

std::int32_t TYKYJPreviousTaxManager::LoadData(ComPtr<IYKYJPreviousTaxItems>& items, IProgressView* progress) {
    TraceScope trace(preTaxTag("LoadData"));
    try {
        auto view = ViewOr(progress);
        makeOrClear(items);
        return DoLoadData(items.get(), view.get());
    } catch (const std::exception& e) {
        return caught("LoadData", e.what());
    }
}

std::int32_t TYKYJPreviousTaxManager::DoLoadData(IYKYJPreviousTaxItems* items, IProgressView* progress) {
    TraceScope trace(preTaxTag("DoLoadData"));
    try {
        auto view = ViewOr(progress);
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) {
            std::string reason;
            db->GetLastError(reason);
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format("TYKYJPreviousTaxManager.DoLoadData 创建查询接口失败，原因：%s。", reason));
            return -1;
        }
        const SqlValues where = agentAndMonth();
        std::string reason;
        std::int64_t total = 0;
        if (OpenBound(query.get(), kCountRows, where, reason)) {
            ComPtr<IDBRecord> record;
            query->GetRecord(record);
            if (!query->Eof()) total = IntegerAt(record.get(), 0);
            query->Close();
        }
        if (!OpenBound(query.get(), kSelectRows, where, reason)) {
            errorInfo_->SetError(1, kLoadFailed);
            LogError(Format("TYKYJPreviousTaxManager.DoLoadData 执行SQL【%s】失败，原因：%s。", kSelectRows, reason));
            return -1;
        }
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        // Which column feeds which property, worked out once for the whole run.
        const PropTable& props = TYKYJPreviousTaxItem::classPropTable();
        std::vector<std::pair<int, int>> columns;  // property index, column index
        if (record) {
            const int fields = record->GetFieldCount();
            std::string name;
            for (int p = 0; p < props.count(); ++p) {
                if (!props.at(p).writable()) continue;
                for (int f = 0; f < fields; ++f) {
                    record->GetFieldName(f, name);
                    if (sameText(name, props.at(p).name)) {
                        columns.emplace_back(p, f);
                        break;
                    }
                }
            }
        }
        std::int64_t read = 0;
        while (!query->Eof()) {
            auto row = makeCom<TYKYJPreviousTaxItem>();
            for (const auto& [p, f] : columns) setFromColumn(*row, props.at(p), record.get(), f);
            items->Add(static_cast<IYKYJPreviousTaxItem*>(row.get()));
            ++read;
            AdvanceProgress(view.get(), read, total);
            query->Next();
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("DoLoadData", e.what());
    }
}

std::int32_t TYKYJPreviousTaxManager::Download(const std::string& source, ComPtr<IYKYJPreviousTaxItems>& items,
                                               IProgressView* progress) {
    TraceScope trace(preTaxTag("Download"));
    try {
        baseChanged_ = false;
        if (CalcMonth() < "201909") {
            errorInfo_->SetError(1, kTooEarly);
            return -1;
        }
        auto view = ViewOr(progress);
        makeOrClear(items);
        TTaxBaseSource chosen;
        if (sameText(source, kOnline)) chosen = TTaxBaseSource::tbsOnline;
        else if (sameText(source, kLocal)) chosen = TTaxBaseSource::tbsLocal;
        else chosen = GetTaxBaseSource();
        view->Start(kDownloading, 100, kProgressCaption);
        struct Finish {
            IProgressView* view;
            ~Finish() { view->Finish(); }
        } finish{view.get()};
        return DoDownloadData(chosen, items.get(), view.get());
    } catch (const std::exception& e) {
        return caught("Download", e.what());
    }
}

std::int32_t TYKYJPreviousTaxManager::DoDownloadData(TTaxBaseSource source, IYKYJPreviousTaxItems* items,
                                                     IProgressView* progress) {
    TraceScope trace(preTaxTag("DoDownloadData"));
    const std::string month = CalcMonth();
    bool ownDeptHasData = false;
    WaitingPayees waiting;
    wageRows_.reset();
    if (calculationFollows_ && source == TTaxBaseSource::tbsOnline) waiting.start(CalcDB(), CurrentAgentId(), month);
    {
        progress->BeginPhase(0, 93 + downloadJitter());
        TQWT_YKYJ_AccuTax_Downloader downloader;
        const bool done = downloader.Download(month, items, ownDeptHasData, progress, source);
        if (!done) {
            errorInfo_->Assign(downloader.errorInfo());
            progress->EndPhase();
            return -1;
        }
        baseChanged_ = downloader.changed();
        progress->EndPhase();
    }
    progress->BeginPhase(progress->GetPosition(), 100);
    const std::int32_t saved = saveList(items, true, progress, &waiting);
    progress->EndPhase();
    if (saved == -1) {
        errorInfo_->SetError(1, Format(kSaveFailed, MessageOf(errorInfo_.get())));
        return -1;
    }
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    const bool perDept = agent && agent->GetFBMSBSFQY();
    if (items->GetCount() > 0 && (!perDept || ownDeptHasData)) return 0;
    // Nothing of the month before (or only other departments' data): the agent is warned. The
    // month named is the one before the income month, so January names the previous December.
    std::string prev;
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (funcs) funcs->GetPreMonth(month, prev);
    const bool online = source == TTaxBaseSource::tbsOnline;
    errorInfo_->SetError(1, Format(kNoPreviousData, online ? "未获取到" : "系统没有", prev, online ? "确认" : "填写",
                                   prev, online ? "已申报成功" : "数据", online ? "离线算税" : "在线算税"));
    return 1;
}

std::int32_t TYKYJPreviousTaxManager::HasTaxBaseChanged(const std::string& source, bool& changed,
                                                        IProgressView* progress) {
    TraceScope trace(preTaxTag("HasTaxBaseChanged"));
    changed = false;
    try {
        const std::string month = CalcMonth();
        if (month.size() >= 6 && month.compare(4, 2, "01") == 0) return 0;  // nothing to compare in January
        ComPtr<IYKYJPreviousTaxItems> own;
        if (Download(source, own, progress) == -1) return -1;
        changed = baseChanged_;
        if (changed) SetTaxBaseSource(TTaxBaseSource::tbsOnline);
        return 0;
    } catch (const std::exception& e) {
        return caught("HasTaxBaseChanged", e.what());
    }
}

std::int32_t TYKYJPreviousTaxManager::SaveObjects(IYKYJPreviousTaxItems* items, bool deleteFirst,
                                                  IProgressView* progress) {
    return saveList(items, deleteFirst, progress, nullptr);
}

std::int32_t TYKYJPreviousTaxManager::saveList(IYKYJPreviousTaxItems* items, bool deleteFirst, IProgressView* progress,
                                               WaitingPayees* waiting) {
    TraceScope trace(preTaxTag("SaveObjects"));
    // Whatever this run leaves in the table, the totals are read anew.
    summaryDirty_ = true;
    try {
        // The read begun beside the download ends before anything is written on the connection.
        std::optional<WaitingPayees::Read> waited;
        if (waiting && waiting->read.valid()) waited = waiting->read.get();
        auto view = ViewOr(progress);
        // The connection asked once for the whole list, and one statement prepared for every row.
        auto db = CalcDB();
        auto guard = std::make_unique<TransactionGuard>(db.get(), false);
        TransactionGuard& trans = *guard;
        if (!trans.opened()) {
            errorInfo_->SetError(1, trans.failureMessage(kDbFailed));
            LogError(Format("TYKYJPreviousTaxManager.SaveObjects 开始事务失败，原因：%s。", trans.failure()));
            return -1;
        }
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        if (!command) {
            errorInfo_->SetError(1, kDbFailed);
            LogError("TYKYJPreviousTaxManager.SaveObjects LCommand = nil。");
            return -1;
        }
        std::string reason;
        if (deleteFirst && !ExecBound(command.get(), kDeleteRows, agentAndMonth(), reason)) {
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format("TYKYJPreviousTaxManager.SaveObjects 执行SQL【%s】失败，原因：%s。", kDeleteRows, reason));
            return -1;
        }
        PreviousRowSave save(db.get());
        if (!save.ready()) {
            errorInfo_->SetError(1, kDbFailed);
            LogError("TYKYJPreviousTaxManager.SaveObjects LCommand = nil。");
            return -1;
        }
        // Only a list that replaces the whole month can stand for the table afterwards.
        auto* list = deleteFirst ? dynamic_cast<TYKYJPreviousTaxItems*>(items) : nullptr;
        const std::int64_t agent = CurrentAgentId();
        const std::string month = CalcMonth();
        if (list) save.expect(agent, month);
        // The step's calculation follows at once: a payee whose normal-wage row of the month is
        // flagged is recalculated whatever his earlier months' row says, and that run clears both
        // flags in one commit. His earlier months' row goes in clear instead of being written
        // twice; a run that fails or is killed leaves the wage row flagged, so the next run
        // recalculates him from the row as saved here.
        // The month's wage rows are read here as that run reads them and handed to it (it reads
        // them anew if anything was written since the commit below).
        std::unique_ptr<HandedWageRows> handed;
        if (calculationFollows_ && deleteFirst) {
            handed = std::make_unique<HandedWageRows>();
            const bool read = waited ? waited->ok : ReadWageMonthRows(db.get(), agent, month, handed->rows, reason);
            if (waited) {
                handed->rows = std::move(waited->rows);
                reason = std::move(waited->error);
            }
            if (!read || !handed->rows) {
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
                LogError(Format("TYKYJPreviousTaxManager.SaveObjects 读取本月工资薪金明细失败，原因：%s。", reason));
                return -1;
            }
            const std::string wageCode = ItemCode(&ISDXMCodeDict::Get0101DM);
            save.carry(FlaggedNormalWagePayees(*handed->rows, wageCode), wageCode);
        }
        const int count = items ? items->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IYKYJPreviousTaxItem> record;
            items->GetPreTaxItem(i, record);
            if (!record) {
                errorInfo_->SetError(1, Format(kNotARecord, i + 1));
                LogError(Format("TYKYJPreviousTaxManager.SaveObjects 第%d条不是往期累计数据。", i + 1));
                return -1;  // the guard takes the whole list back, the deletion included
            }
            if (!save.run(record.get(), reason)) {
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
                LogError(Format("TYKYJPreviousTaxManager.SaveObjects 执行SQL【%s】异常，原因：%s。", kReplaceRow, reason));
                return -1;
            }
            AdvanceProgress(view.get(), i + 1, count);
        }
        // Before the step's calculation the rows stay in the open transaction, which that step
        // commits once with the month's (commitOpenSave): a kill before then leaves the month
        // without its earlier months, and the next run downloads them again.
        if (calculationFollows_ && deleteFirst) {
            openSave_ = std::move(guard);
        } else if (!trans.commit()) {
            errorInfo_->SetError(1, trans.failureMessage(kDbFailed));
            LogError(Format("TYKYJPreviousTaxManager.SaveObjects 提交事务失败，原因：%s。", trans.failure()));
            return -1;
        }
        if (list && save.asStored()) list->markStored(agent, month);
        if (handed) {
            handed->agent = agent;
            handed->month = month;
            handed->table = DetailTableOf(CalcItemKind::Wage);
            // Unstamped, the rows are not handed: the run reads its own.
            if (handed->stamp(db.get())) wageRows_ = std::move(handed);
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveObjects", e.what());
    }
}

std::int32_t TYKYJPreviousTaxManager::SaveObject(IYKYJPreviousTaxItem* item) {
    TraceScope trace(preTaxTag("SaveObject"));
    try {
        if (!item) return -1;
        auto db = CalcDB();
        PreviousRowSave save(db.get());
        if (!save.ready()) {
            errorInfo_->SetError(1, kDbFailed);
            LogError("TYKYJPreviousTaxManager.SaveObject LCommand = nil。");
            return -1;
        }
        std::string reason;
        if (!save.run(item, reason)) {
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format("TYKYJPreviousTaxManager.SaveObject 执行SQL【%s】异常，原因：%s。", kReplaceRow, reason));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveObject", e.what());
    }
}

bool TYKYJPreviousTaxManager::HasCurrentDataDownloaded() {
    TraceScope trace(preTaxTag("HasCurrentDataDownloaded"));
    try {
        errorInfo_->Reset();
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenBound(query.get(), kAnyRow, agentAndMonth(), reason)) {
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format("TYKYJPreviousTaxManager.HasCurrentDataDownloaded 执行SQL【%s】异常，原因：%s。", kAnyRow,
                            reason));
            return false;
        }
        const bool found = !query->Eof();
        query->Close();
        return found;
    } catch (const std::exception& e) {
        caught("HasCurrentDataDownloaded", e.what());
        return false;
    }
}

bool TYKYJPreviousTaxManager::buildSummary() {
    auto db = CalcDB();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenBound(query.get(), kSummaryRows, agentAndMonth(), reason)) {
        errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
        LogError(Format("TYKYJPreviousTaxManager.Summary 执行SQL【%s】异常，原因：%s。", kSummaryRows, reason));
        return false;
    }
    auto dict = IncomeItemDict();
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    const int fields = record ? record->GetFieldCount() : 0;
    std::vector<std::string> names(static_cast<std::size_t>(fields > 1 ? fields - 1 : 0));
    for (int f = 1; f < fields; ++f) record->GetFieldName(f, names[static_cast<std::size_t>(f - 1)]);
    std::vector<Currency> totals(names.size());
    nlohmann::json table = nlohmann::json::object();
    while (!query->Eof()) {
        const std::string sdxm = TextAt(record.get(), 0);
        const bool comprehensive = !dict->IsFGZSDXM(sdxm);
        nlohmann::json& member = table[sdxm];
        if (!member.is_object()) member = nlohmann::json::object();
        for (std::size_t c = 0; c < names.size(); ++c) {
            const Currency value = AmountAt(record.get(), static_cast<int>(c) + 1);
            member[names[c]] = value.toPlainString();
            if (comprehensive) totals[c] += value;
        }
        query->Next();
    }
    query->Close();
    nlohmann::json& group = table[ItemCode(&ISDXMCodeDict::Get0100DM)];
    if (!group.is_object()) group = nlohmann::json::object();
    for (std::size_t c = 0; c < names.size(); ++c) group[names[c]] = totals[c].toPlainString();
    *summary_ = std::move(table);
    summaryDirty_ = false;
    return true;
}

bool TYKYJPreviousTaxManager::Summary(const std::string& sdxm, const std::string& field, Currency& value) {
    TraceScope trace(preTaxTag("Summary"));
    value = Currency();
    try {
        if (summaryDirty_ && !buildSummary()) return false;
        auto member = summary_->find(sdxm);
        if (member != summary_->end()) {
            std::string text;
            if (member->is_object()) {
                auto cell = member->find(field);
                if (cell != member->end() && cell->is_string()) text = cell->get<std::string>();
            }
            value = summaryAmount(text);
        }
        return true;
    } catch (const std::exception& e) {
        caught("Summary", e.what());
        return false;
    }
}

TTaxBaseSource TYKYJPreviousTaxManager::GetTaxBaseSource() {
    TraceScope trace(preTaxTag("GetTaxBaseSource"));
    try {
        std::string text;
        userConfig()->ReadString(kSourceKey, agentCode(), kOnline, text);
        source_ = sameText(text, kOnline) ? TTaxBaseSource::tbsOnline : TTaxBaseSource::tbsLocal;
    } catch (const std::exception& e) {
        // The last source known stands when the setting cannot be read.
        caught("GetTaxBaseSource", e.what());
    }
    return source_;
}

void TYKYJPreviousTaxManager::SetTaxBaseSource(TTaxBaseSource value) {
    TraceScope trace(preTaxTag("SetTaxBaseSource"));
    if (value == source_) return;
    try {
        userConfig()->WriteString(kSourceKey, agentCode(), value == TTaxBaseSource::tbsOnline ? kOnline : kLocal);
        source_ = value;
    } catch (const std::exception& e) {
        caught("SetTaxBaseSource", e.what());
    }
}

// ---- the service unit -------------------------------------------------------------------------

namespace {

const ServiceClass PreviousTaxManagerClass{"TYKYJPreviousTaxManager", &createInstanceOf<TYKYJPreviousTaxManager>};

void RegisterPreviousTaxManagerClass() { RegisterServiceClass<IYKYJPreviousTaxManager>(&PreviousTaxManagerClass); }
void UnregisterPreviousTaxManagerClass() { UnregisterServiceClass<IYKYJPreviousTaxManager>(); }

}  // namespace

void AddPreviousTaxUnits(AddUnit add) { add({&RegisterPreviousTaxManagerClass, &UnregisterPreviousTaxManagerClass}); }

}  // namespace qwt::wagetax
