/*
 * Copies the month's share-transfer rows into a backup table when an amendment starts, and puts
 * them back when it is revoked. Both operations walk the same tables_ pairs, take the column list
 * from columnsOf and send each statement through run, which binds the agent and the income month.
 * Revoking relies on rows stored by an earlier start for the same agent and month, because it
 * clears the source rows before copying the backup back. Failures are kept in error_ and written
 * to the log, and the caller gets false.
 */
#include "sharexfer/declare/amend.h"

#include <exception>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/access.h"
#include "sharexfer/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kAmendTag = "TQWT_XSGZR_AmendDeclare.";

// True only when the global value XSG_AMEND_SKIPTIP reads "1". A missing factory, a missing list
// or an exception gives false, so in doubt the user is still asked.
bool skipQuestion() {
    try {
        ComPtr<INamedStringList> values;
        if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values);
        if (!values) return false;
        std::string value;
        values->GetValueByName("XSG_AMEND_SKIPTIP", 0, value);
        return sameText(value, "1");
    } catch (const std::exception& e) {
        LogError(std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        return false;
    }
}

}  // namespace

TQWT_XSGZR_AmendDeclare::TQWT_XSGZR_AmendDeclare() {
    error_ = CreateErrorInfo();
    // Each pair is the source table first, then its backup; both operations unpack it in that
    // order.
    tables_.emplace_back(kXSGTable, kXSGBackupTable);
}

// Joins the column names of a table. The condition 1=0 returns no rows but still describes the
// columns. Naming the columns on both sides of an INSERT keeps the copy independent of their
// physical order, but the other table must have each of these names. The result is empty when the
// query cannot be opened.
std::string TQWT_XSGZR_AmendDeclare::columnsOf(const std::string& table) {
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), "SELECT * FROM " + table + " WHERE 1=0 ", {}, reason)) return {};
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    std::vector<std::string> names;
    for (int f = 0; row && f < row->GetFieldCount(); ++f) {
        std::string name;
        row->GetFieldName(f, name);
        names.push_back(name);
    }
    query->Close();
    return join(names, ", ");
}

// Each statement passed here must hold two placeholders, KJYWRID first and SDYF second. The user
// gets a general message, while the SQL and the database's reason go to the log.
bool TQWT_XSGZR_AmendDeclare::run(const std::string& sql, const std::string& step, std::int64_t agent,
                                  const std::string& sdyf) {
    ComPtr<IDBCommand> command;
    GetGlobalDBMechanism()->NewCommand(0, command);
    std::string reason;
    if (ExecCommand(command.get(), sql, {agent, sdyf}, reason)) return true;
    error_->SetError(1, "执行数据库操作失败，请联系主管税务机关。");
    LogError(Format("%s%s 执行SQL【%s】异常，原因：%s。", kAmendTag, step, sql, reason));
    return false;
}

bool TQWT_XSGZR_AmendDeclare::DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kAmendTag) + "DoStartAmendDeclare");
    try {
        if (!skipQuestion()) {
            auto ui = GetGlobalUIService();
            if (!ui || !ui->Confirm("是否确认要进行更正（更正后，后续所得月份无需逐月更正）？", 0)) {
                // A refusal, or no UI service to ask through, returns false with the error
                // cleared, so the caller can tell it from a failure.
                error_->Reset();
                return false;
            }
        }
        ProgressRun view(progress);
        view.start("正在备份原有数据", static_cast<std::int32_t>(tables_.size()), "进度");
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        const std::int64_t agentId = agent->GetKJYWRID();
        std::string sdyf;
        info->GetSDYF(sdyf);
        int n = 0;
        for (const auto& [source, backup] : tables_) {
            ++n;
            view->SetText(Format("[%d/%d]正在备份%s表", n, static_cast<int>(tables_.size()), source));
            // Rows left from an earlier start for this agent and month go first; otherwise a
            // second start would store them twice.
            if (!run("DELETE FROM " + backup + " WHERE KJYWRID = ? AND SDYF = ?", "DoStartAmendDeclare", agentId, sdyf))
                return false;
            const std::string columns = columnsOf(source);
            if (!run("INSERT INTO " + backup + "(" + columns + ") SELECT " + columns + " FROM " + source +
                         " WHERE KJYWRID = ? AND SDYF = ? ",
                     "DoStartAmendDeclare", agentId, sdyf))
                return false;
        }
        WriteOperationLog(Format("所得月份[%s]报表类别[%s]：启动更正。", sdyf, kXSGCaption));
        return true;
    } catch (const std::exception& e) {
        error_->SetError(1000001, std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        LogError(std::string("[") + kAmendTag + "DoStartAmendDeclare]" + e.what());
        return false;
    }
}

bool TQWT_XSGZR_AmendDeclare::DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kAmendTag) + "DoRevokeAmend");
    try {
        ProgressRun view(progress);
        view.start("正在恢复原有数据", static_cast<std::int32_t>(tables_.size()), "进度");
        const std::int64_t agentId = info->GetKJYWRID();
        std::string sdyf;
        info->GetSDYF(sdyf);
        int n = 0;
        for (const auto& [source, backup] : tables_) {
            LogInfo(Format("原表：%s，更正表：%s", source, backup));
            view->SetPosition(n);
            ++n;
            view->SetText(Format("[%d/%d]正在恢复%s表", n, static_cast<int>(tables_.size()), source));
            // The month's present rows must go before the copy, or the restored rows would stand
            // beside the amended ones.
            if (!run("DELETE FROM " + source + " WHERE KJYWRID = ? AND SDYF = ? ", "DoRevokeAmend", agentId, sdyf))
                return false;
            const std::string columns = columnsOf(source);
            if (!run("INSERT INTO " + source + "(" + columns + ") SELECT " + columns + " FROM " + backup +
                         " WHERE KJYWRID = ? AND SDYF = ?",
                     "DoRevokeAmend", agentId, sdyf))
                return false;
            // The backup is emptied last, once its rows are back in the source table.
            if (!run("DELETE FROM " + backup + " WHERE KJYWRID = ? AND SDYF = ?", "DoRevokeAmend", agentId, sdyf))
                return false;
        }
        return true;
    } catch (const std::exception& e) {
        error_->SetError(1000001, std::string("[") + kAmendTag + "DoRevokeAmend]" + e.what());
        LogError(std::string("[") + kAmendTag + "DoRevokeAmend]" + e.what());
        return false;
    }
}

}  // namespace qwt::sharexfer
