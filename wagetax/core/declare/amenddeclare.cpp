#include "wagetax/core/declare/amenddeclare.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/precheck.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr std::int32_t kAmendCaught = 1000001;

// The pairs whose names an item manager of the category manager gives; the others are fixed.
using ManagerOf = ComPtr<IQWT_YKYJ_TaxItemManager> (*)();
template <class I>
ComPtr<IQWT_YKYJ_TaxItemManager> itemManager(void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<I>&)) {
    return CategoryItemManager(getter);
}
struct NamedBy {
    const char* live;
    ManagerOf manager;
};
using CM = IQWT_YKYJ_CategoryManager;
const NamedBy kNamedByManagers[] = {
    {"QWT_YKYJ_GZXJB", [] { return itemManager(&CM::GetGZXJManager); }},
    {"QWT_YKYJ_FGZXJB", [] { return itemManager(&CM::GetLWBCManager); }},
    {"QWT_YKYJ_NJLQMXB", [] { return itemManager(&CM::GetNJLQManager); }},
    {"QWT_YKYJ_GRGQJLSRMXB", [] { return itemManager(&CM::GetGQJLManager); }},
    {"QWT_YKYJ_TQTXMXB", [] { return itemManager(&CM::GetTQTXManager); }},
    {"QWT_YKYJ_JCLDHTYCXBCB", [] { return itemManager(&CM::GetJCLDHTYCXBCManager); }},
    {"QWT_YKYJ_YQFZRSRMXB", [] { return itemManager(&CM::GetYQFZRSRManager); }},
    {"QWT_YKYJ_DWDJXZGSFMXB", [] { return itemManager(&CM::GetDWDJXZGSFManager); }},
    {"QWT_YKYJ_NTBCMXB", [] { return itemManager(&CM::GetNTBCManager); }},
    {"QWT_YKYJ_QNJMXB", [] { return itemManager(&CM::GetQNJManager); }},
    {"QWT_YKYJ_SSDYXSYYLJMXB", [] { return itemManager(&CM::GetSSDYXSYYLJManager); }},
};

// The columns of a table as a query of no rows names them, joined by ", "; false with the
// query's reason. The names go into statement text, so anything but a plain name is refused.
bool columnList(IDBQuery* query, const std::string& sql, std::string& out, std::string& reason) {
    out.clear();
    if (!OpenQuery(query, sql, {}, reason)) return false;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    const int count = row ? row->GetFieldCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::string name;
        row->GetFieldName(i, name);
        if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                                std::string::npos) {
            query->Close();
            reason = "列名【" + name + "】无效。";
            return false;
        }
        if (!out.empty()) out += ", ";
        out += name;
    }
    query->Close();
    if (out.empty()) {
        reason = "数据表没有列。";
        return false;
    }
    return true;
}

}  // namespace

TYKYJAmendDeclare::TYKYJAmendDeclare() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
    InitTablelist();
}

void TYKYJAmendDeclare::InitTablelist() {
    TraceScope trace("TYKYJAmendDeclare.InitTablelist");
    try {
        EnsureAmendBackupSchema(declareDatabase().get());
        for (const AmendTablePair& known : AmendBackupPairs()) {
            for (const NamedBy& named : kNamedByManagers) {
                if (std::string_view(named.live) != known.live) continue;
                // The manager names its tables; they must be the known pair of this place.
                ComPtr<IQWT_YKYJ_TaxItemManager> manager = named.manager();
                std::string live, backup;
                manager->GetTableName(live);
                manager->GetBGTableName(backup);
                if (live != known.live || backup != known.backup)
                    throw std::runtime_error("所得项目管理器的数据表【" + live + "=" + backup + "】不在备份范围内。");
            }
            tables_.push_back(known);
        }
        listed_ = true;
    } catch (const std::exception& e) {
        tables_.clear();
        const std::string text = std::string("[TYKYJAmendDeclare.InitTablelist]") + e.what();
        LogError(text);
        error_->SetError(kAmendCaught, text);
    }
}

bool TYKYJAmendDeclare::DoStartAmendDeclare(IYKYJDeclareInfo* info, IProgressView* progress) {
    TraceScope trace("TYKYJAmendDeclare.DoStartAmendDeclare");
    return copyMonth(Direction::Backup, info, progress);
}

bool TYKYJAmendDeclare::DoRevokeAmend(IYKYJDeclareInfo* info, IProgressView* progress) {
    TraceScope trace("TYKYJAmendDeclare.DoRevokeAmend");
    return copyMonth(Direction::Restore, info, progress);
}

bool TYKYJAmendDeclare::copyMonth(Direction direction, IYKYJDeclareInfo* info, IProgressView* progress) {
    const bool backup = direction == Direction::Backup;
    const char* operation = backup ? "DoStartAmendDeclare" : "DoRevokeAmend";
    if (!listed_) return false;  // the list's failure is in the error information
    bool started = false;
    try {
        if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
        std::string sdyf;
        info->GetSDYF(sdyf);
        // A backup is of the agent logged in; a restore of the agent the return belongs to.
        const std::int64_t agent = backup ? declareAgent() : std::int64_t{info->GetKJYWRID()};
        ComPtr<IDBMechanism> db = declareDatabase();
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!command || !query) throw std::runtime_error("创建数据库访问对象失败！");

        const int count = static_cast<int>(tables_.size());
        if (progress) {
            progress->Start(backup ? "正在备份原有数据" : "正在恢复原有数据", count, "进度");
            started = true;
        }
        // One savepoint for all pairs: a failure at any pair takes back the pairs before it.
        TransactionGuard transaction(db.get(), false);
        std::string sql, reason;
        auto fail = [&] {
            error_->SetError(1, DbFailureMessage(kDeclareDbFailed, reason));
            LogError(Format("TYKYJAmendDeclare.%s 执行SQL【%s】异常，原因：%s。", operation, sql, reason));
            transaction.rollback();
            if (started) progress->Finish();
            return false;
        };
        if (!transaction.opened()) {
            sql = "BEGIN";
            reason = transaction.failure();
            return fail();
        }
        const BoundValues month{agent, sdyf};
        for (int i = 0; i < count; ++i) {
            const AmendTablePair& pair = tables_[static_cast<std::size_t>(i)];
            const std::string from = backup ? pair.live : pair.backup;
            const std::string to = backup ? pair.backup : pair.live;
            if (progress) {
                progress->SetPosition(i);
                progress->SetText(Format(backup ? "[%d/%d]正在备份%s表" : "[%d/%d]正在恢复%s表", i + 1, count,
                                         std::string(pair.live)));
                progress->ProcessMessages();
            }
            sql = "DELETE FROM " + to + " WHERE KJYWRID = ? AND SDYF = ?";
            if (!ExecCommand(command.get(), sql, month, reason)) return fail();
            // The columns of the side copied from: a backup that has a column its live table
            // lacks cannot be restored, and says so.
            std::string columns;
            sql = "SELECT * FROM " + from + " WHERE 1=0";
            if (!columnList(query.get(), sql, columns, reason)) return fail();
            sql = "INSERT INTO " + to + "(" + columns + ") SELECT " + columns + " FROM " + from +
                  " WHERE KJYWRID = ? AND SDYF = ?";
            if (!ExecCommand(command.get(), sql, month, reason)) return fail();
            if (!backup) {
                sql = "DELETE FROM " + from + " WHERE KJYWRID = ? AND SDYF = ?";
                if (!ExecCommand(command.get(), sql, month, reason)) return fail();
            }
        }
        if (!transaction.commit()) {
            sql = "COMMIT";
            reason = transaction.failure();
            return fail();
        }
        if (progress) progress->SetPosition(count);
        WriteOperationLog(Format(backup ? "所得月份[%s]报表类别[%s]：启动更正。" : "所得月份[%s]报表类别[%s]：撤销更正。",
                                 sdyf, kDeclareReportCategory));
        if (started) progress->Finish();
        return true;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TYKYJAmendDeclare.") + operation + "]" + e.what();
        LogError(text);
        error_->SetError(kAmendCaught, text);
        if (started) progress->Finish();
        return false;
    }
}

}  // namespace qwt::wagetax
