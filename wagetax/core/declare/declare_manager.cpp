/*
 * Holds the current income month and one cached return for it, and carries returns between callers
 * and the stored table. The month is read from the system's business information on first use. A
 * request for the month's return then tries the cache, next the stored rows, and last makes a new
 * record, which is stored before it is handed out. Saving runs through one private method that
 * also decides whether the status record for other programs is due. The methods share one error
 * object, which callers read through GetErrorInfo after a failed call.
 */
#include "wagetax/core/declare/declare_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/export/genreport.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

// Gives the table a way to make blank records while it knows them by their base interface alone.
ComPtr<IQWT_DeclareInfo> newYkyjDeclareInfo() {
    auto made = makeCom<TYKYJDeclareInfo>();
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
}

}  // namespace

// The function-local static is built on the first call, so it does not depend on the order in
// which globals of other source files are initialised, and concurrent first calls are serialised
// by the language.
const DeclareTable& YkyjDeclareTable() {
    static const DeclareTable table(kDeclareTable, &newYkyjDeclareInfo);
    return table;
}

// Throwing here lets the other methods use error_ without a null check. The object is made once
// and reused, so a caller that keeps it sees the text of later operations too.
TYKYJDeclareManager::TYKYJDeclareManager() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

// Logs and records an exception under the operation's name, and returns -1 so that a handler can
// return the call's value directly. The bracketed prefix is the class tag followed by the
// operation.
std::int32_t TYKYJDeclareManager::caught(const char* operation, const char* what) {
    const std::string text = std::string("[") + kDeclareTag + operation + "]" + what;
    LogError(text);
    error_->SetError(kDeclareCaught, text);
    return -1;
}

// Takes the month from the system's business information, replacing the one held. It leaves
// current_ alone; ResetDeclareInfo is what drops both the cache and the initialised state.
std::int32_t TYKYJDeclareManager::Init() {
    TraceScope trace(std::string(kDeclareTag) + "Init");
    try {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) throw ServiceError("创建全局访问接口失败！");
        periods->GetSDYF(sdyf_);
        // A status write killed midway leaves its temporary copy; the next write would take it
        // over, but until then it lies beside the file other programs read.
        DiscardStaleDeclareStatusTemporary("[TYKYJDeclareManager.Init]");
        // Set last, so that a failure above leaves the manager uninitialised and the next GetSDYF
        // or GetDeclareInfo tries again.
        initialized_ = true;
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e.what());
    }
}

// A failed Init does not stop the answer: the caller gets the month held so far, which is empty if
// none was ever read, and the reason is in the error information.
void TYKYJDeclareManager::GetSDYF(std::string& out) {
    if (!initialized_) Init();
    out = sdyf_;
}

// A null out means failure. The result is the cached object itself, not a copy, so changes a
// caller makes to it are seen by whoever asks next.
void TYKYJDeclareManager::GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "GetDeclareInfo");
    out = nullptr;
    try {
        if (!initialized_ && Init() != 0) return;
        if (current_) {
            out = current_;
            return;
        }
        LoadData(sdyf_, current_);
        if (current_) {
            out = current_;
            return;
        }
        // The month has no return yet: its first one is made and stored at once. The load's
        // message stays in the error information.
        auto made = makeCom<TYKYJDeclareInfo>();
        made->InitialiseNew(sdyf_);
        current_ = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
        // The record is dropped from the cache when the store fails, since later calls would
        // otherwise be served a return that has no row.
        if (doSaveDeclareInfo(current_.get(), true) != 0) {
            current_ = nullptr;
            return;
        }
        out = current_;
    } catch (const std::exception& e) {
        current_ = nullptr;
        out = nullptr;
        caught("GetDeclareInfo", e.what());
    }
}

// Asking for the month already held keeps the cached record. Another month is loaded at once, but
// nothing is created for it: if no return is found, current_ stays null and GetDeclareInfo makes
// the first one when asked.
void TYKYJDeclareManager::SetSDYF(const std::string& sdyf) {
    TraceScope trace(std::string(kDeclareTag) + "SetSDYF");
    if (sameText(sdyf, sdyf_)) return;
    sdyf_ = sdyf;
    current_ = nullptr;
    LoadData(sdyf_, current_);
}

// The blank record is neither stored nor cached; it gets a row only when the caller passes it to
// SaveDeclareInfo.
void TYKYJDeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    auto made = makeCom<TYKYJDeclareInfo>();
    out = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
}

void TYKYJDeclareManager::NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) { out = makeCom<TQWT_DeclareInfos>(); }

std::int32_t TYKYJDeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "SaveDeclareInfo");
    try {
        // The statement built later writes to this family's table, so a record of another kind is
        // refused before any SQL is made.
        if (!queryAs<IYKYJDeclareInfo>(info)) {
            error_->SetError(1, "参数异常，非预扣预缴报表不可保存。");
            LogError(std::string(kDeclareTag) + "SaveDeclareInfo AItem非预扣预缴类型。");
            return -1;
        }
        return doSaveDeclareInfo(info, false);
    } catch (const std::exception& e) {
        return caught("SaveDeclareInfo", e.what());
    }
}

// The status comparison must come before the write, because INSERT OR REPLACE removes the old row
// and no difference would show afterwards. DoGetTaxPaymentResult passes statusDue because its save
// sits inside a transaction: if UpdateJKZB then fails, the row rolls back, and a status record
// already written would announce a state that was lost. When the write fails, statusDue is left as
// the caller set it.
std::int32_t TYKYJDeclareManager::doSaveDeclareInfo(IQWT_DeclareInfo* info, bool mark, bool* statusDue) {
    BoundValues values;
    const std::string sql = DeclareStoreStatement(info, kDeclareTable, mark, values);
    // Compared with the row still stored; the status record follows only a store that succeeded,
    // so that other programs never read a state that was not kept.
    const bool due = statusChangeDue(info);
    ComPtr<IDBCommand> command;
    declareDatabase()->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), sql, values, reason)) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, reason));
        LogError(Format("TYKYJDeclareManager.SaveDeclareInfo 执行SQL【%s】失败，原因：%s。", sql, reason));
        return -1;
    }
    if (statusDue) *statusDue = due;
    else if (due) DoSaveDeclareInfoToFile(info);
    return 0;
}

// GetDeclareInfo and SetSDYF pass current_ as out, so clearing it first also empties the cache.
// IsDeclaredNextSDYF passes a local instead and leaves the cached month untouched. Exceptions end
// here, so callers have only the null record to test.
void TYKYJDeclareManager::LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "LoadData");
    out = nullptr;
    try {
        YkyjDeclareTable().LoadMonth(declareDatabase().get(), declareAgent(), sdyf, out, error_.get(),
                                     "TYKYJDeclareManager");
    } catch (const std::exception& e) {
        out = nullptr;
        caught("LoadData", e.what());
    }
}

// A list the caller brings is used as it is, and one is made only when none was given. The table's
// true or false becomes 0 or -1.
std::int32_t TYKYJDeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace(std::string(kDeclareTag) + "LoadDataList");
    try {
        if (!list) NewDeclareInfos(list);
        return YkyjDeclareTable().LoadNewestList(declareDatabase().get(), declareAgent(), list.get(), error_.get(),
                                                 "TYKYJDeclareManager")
                   ? 0
                   : -1;
    } catch (const std::exception& e) {
        return caught("LoadDataList", e.what());
    }
}

// This goes through GetDeclareInfo, so merely asking can create and store the month's first
// return. Without a record the answer is false.
bool TYKYJDeclareManager::IsDeclared() {
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    return info && info->GetSBBZ() == 2;
}

// The next GetSDYF or GetDeclareInfo runs Init again and takes the month from the system, so a
// month chosen with SetSDYF does not outlive a reset.
void TYKYJDeclareManager::ResetDeclareInfo() {
    TraceScope trace(std::string(kDeclareTag) + "ResetDeclareInfo");
    current_ = nullptr;
    initialized_ = false;
}

// Answers 1, 0 or -1 for a failure, so callers must compare with 1 rather than test for non-zero.
// For "202012" the two characters at position 4 are "12", the lookup is skipped and the answer is
// 0; for "202003" the following month is loaded and judged.
std::int32_t TYKYJDeclareManager::IsDeclaredNextSDYF(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "IsDeclaredNextSDYF");
    try {
        if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
        std::string sdyf;
        info->GetSDYF(sdyf);
        std::int32_t result = 0;
        // A December return's next month lies in another year, which is not looked at.
        if (sdyf.size() < 6 || sdyf.compare(4, 2, "12") != 0) {
            // Texts shorter than six characters also come here, because the size test keeps
            // compare from throwing on a position past the end. An empty answer is then reported
            // as an invalid month.
            const std::string next = declareMonthAfter(sdyf);
            if (next.empty()) throw std::invalid_argument("所得月份【" + sdyf + "】无效。");
            // Through the manager the category manager hands out, which is this one in the program.
            ComPtr<IYKYJDeclareManager> manager;
            makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(manager);
            if (!manager) manager = ComPtr<IYKYJDeclareManager>(static_cast<IYKYJDeclareManager*>(this));
            ComPtr<IQWT_DeclareInfo> following;
            manager->LoadData(next, following);
            // Either condition is enough: a following return with SBLX 1 counts even while its
            // SBBZ is not 2.
            if (following && (following->GetSBBZ() == 2 || following->GetSBLX() == 1)) result = 1;
        }
        // A month without a return leaves the load's message behind; it is no failure here.
        error_->Reset();
        return result;
    } catch (const std::exception& e) {
        return caught("IsDeclaredNextSDYF", e.what());
    }
}

void TYKYJDeclareManager::GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "GetNormalDeclareByAmend");
    out = nullptr;
    try {
        YkyjDeclareTable().NormalOf(declareDatabase().get(), amend, out, error_.get(), "TYKYJDeclareManager");
    } catch (const std::exception& e) {
        out = nullptr;
        caught("GetNormalDeclareByAmend", e.what());
    }
}

std::int32_t TYKYJDeclareManager::LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                         IProgressView*) {
    TraceScope trace(std::string(kDeclareTag) + "LoadAllNsridListBySDYF");
    // Declared outside the try so that the handler can log the statement; it is still empty when
    // the failure came before one was built.
    std::string sql;
    try {
        if (!list) GetListFactory()->NewStringList(list);
        if (!list) throw ServiceError("创建字符串列表失败！");
        // Every item's storage table once (labour, author's remuneration and royalties share one).
        std::vector<std::string> tables;
        for (CalcItemKind kind : {CalcItemKind::Wage, CalcItemKind::Labor, CalcItemKind::QNJ, CalcItemKind::NJLQ,
                                  CalcItemKind::TQTX, CalcItemKind::JCLDHTYCXBC, CalcItemKind::GQJL,
                                  CalcItemKind::YQFZRSR, CalcItemKind::DWDJXZGSF, CalcItemKind::NTBC,
                                  CalcItemKind::SSDYXSYYLJ}) {
            const std::string table = DetailTableOf(kind);
            // The linear search keeps the tables in the order of the kinds above and is cheap for
            // eleven of them.
            if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
        }
        ComPtr<IDBMechanism> db = declareDatabase();
        // Must precede the read, because a query on a missing table fails.
        EnsureWagetaxSchema(db.get());  // the item tables are the records' own
        std::string reason;
        if (!ReadMonthPayees(db.get(), tables, declareAgent(), sdyf, list.get(), sql, reason)) {
            error_->SetError(1000002, DbFailureMessage(kDeclareDbFailed, reason));
            LogError(Format("[TYKYJDeclareManager.LoadAllNsridListBySDYF]出错:%s，SQL:%s", reason, sql));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kDeclareTag + "LoadAllNsridListBySDYF]" + e.what() + (sql.empty() ? "" : "，SQL:" + sql));
        return -1;
    }
}

bool TYKYJDeclareManager::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t) {
    TraceScope trace(std::string(kDeclareTag) + "GenerateQueryFile");
    if (!queryAs<IYKYJDeclareInfo>(info)) return false;
    try {
        TReportFileGenerator generator;
        if (!generator.GenerateQueryFile(info, fileName)) {
            // The generator reports into an error object of its own, so its text is copied to
            // where this manager's callers look.
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // caught returns -1, so the comparison yields false, the failure value of this method.
        return caught("GenerateQueryFile", e.what()) == 0;
    }
}

std::int32_t TYKYJDeclareManager::GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName,
                                                 IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "GenerateReport");
    try {
        TQWT_YKYJ_GenerateReport exporter;
        const std::int32_t result = exporter.GenerateReport(info, fileName, progress);
        // Only -1 brings the exporter's text over; other results go back unchanged and leave the
        // error information as it was.
        if (result == -1) error_->Assign(exporter.GetErrorInfo().get());
        return result;
    } catch (const std::exception& e) {
        return caught("GenerateReport", e.what());
    }
}

}  // namespace qwt::wagetax
