/*
 * Copies a month's rows between the live tables and their backups, in either direction. The
 * constructor prepares the backup schema and builds the table list once, and the two public calls
 * then share copyMonth, which differs by direction only in the flag, the agent and the name in the
 * error text. Failures do not leave these calls as standard exceptions: they are logged, stored in
 * the shared error information and reported as false.
 */
#include "wagetax/core/declare/amenddeclare.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/precheck.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// The code stored for whatever is caught here, both while the list is built and while a month is
// copied; the text tells the two apart.
constexpr std::int32_t kAmendCaught = 1000001;

// The pairs whose names an item manager of the category manager gives; the others are fixed.
using ManagerOf = ComPtr<IQWT_YKYJ_TaxItemManager> (*)();
// Brings getters of differing manager interfaces to one return type, so that they fit the single
// function pointer in the table below.
template <class I>
ComPtr<IQWT_YKYJ_TaxItemManager> itemManager(void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<I>&)) {
    return CategoryItemManager(getter);
}
struct NamedBy {
    const char* live;
    ManagerOf manager;
};
using CM = IQWT_YKYJ_CategoryManager;
// Pairs listed here are checked against the names their manager reports; a pair without an entry
// is taken as it stands. The managers are fetched when the list is built, not when this table is
// initialised.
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

}  // namespace

TYKYJAmendDeclare::TYKYJAmendDeclare() : error_(CreateErrorInfo()) {
    // Without the error object no later failure could be reported, so this one case throws. A
    // failure of the list itself leaves a usable object whose copies return false.
    if (!error_) throw ServiceError("创建错误信息对象失败！");
    InitTablelist();
}

void TYKYJAmendDeclare::InitTablelist() {
    TraceScope trace("TYKYJAmendDeclare.InitTablelist");
    try {
        // Runs before the list is built, so the backups exist with all live columns before a copy
        // can be asked for.
        EnsureAmendBackupSchema(declareDatabase().get());
        for (const AmendTablePair& known : AmendBackupPairs()) {
            for (const NamedBy& named : kNamedByManagers) {
                if (std::string_view(named.live) != known.live) continue;
                // The manager names its tables; they must be the known pair of this place.
                ComPtr<IQWT_YKYJ_TaxItemManager> manager = named.manager();
                std::string live, backup;
                manager->GetTableName(live);
                manager->GetBGTableName(backup);
                // Both names must agree. If a manager used another table, the copy would move rows
                // of a table the manager does not work on, so one mismatch gives up the whole
                // list.
                if (live != known.live || backup != known.backup)
                    throw std::runtime_error("所得项目管理器的数据表【" + live + "=" + backup + "】不在备份范围内。");
            }
            tables_.push_back(known);
        }
        // Set only after the last pair has passed; copyMonth refuses to work without it.
        listed_ = true;
    } catch (const std::exception& e) {
        // Drops the pairs gathered before the failure, so that no partial list remains.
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
    // Stands before the try so that the stored reason from the constructor is not overwritten.
    if (!listed_) return false;  // the list's failure is in the error information
    try {
        if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
        std::string sdyf;
        info->GetSDYF(sdyf);
        // A backup is of the agent logged in; a restore of the agent the return belongs to.
        const std::int64_t agent = backup ? declareAgent() : std::int64_t{info->GetKJYWRID()};
        std::vector<AmendTableNames> pairs;
        for (const AmendTablePair& pair : tables_) pairs.push_back({pair.live, pair.backup});
        // Gets the pairs in list order and the same error object, so a false result can carry its
        // reason there.
        return CopyAmendMonth(YkyjDeclareFamily(), declareDatabase().get(), pairs, backup, agent, sdyf, progress,
                              error_.get());
    } catch (const std::exception& e) {
        // Names the public method the caller used, since copyMonth serves both.
        const std::string text = std::string("[TYKYJAmendDeclare.") + (backup ? "DoStartAmendDeclare" : "DoRevokeAmend") +
                                 "]" + e.what();
        LogError(text);
        error_->SetError(kAmendCaught, text);
        return false;
    }
}

}  // namespace qwt::wagetax
