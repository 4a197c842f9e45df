/*
 * Builds the JSON requests for a declaration, posts them, and does the database work around them:
 * marking a payment row, and copying a month's rows between live and backup tables. The request
 * builders read the agent through flowAgent() and the record through its getters, and return
 * compact text of the kind SendDeclareRequest() posts. A missing service or an invalid month is
 * thrown as ServiceError, while database failures are written to the caller's error object and
 * returned as -1 or false, so a caller has to expect both ways.
 */
#include "kernel/bo/declare/workflow.h"

#include <exception>
#include <random>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kForceCrypt = "Force_Crypt";
constexpr const char* kFlowDbFailed = "执行数据库操作失败，请联系主管税务机关。";

// Throws instead of returning null, so the request builders can use the agent unchecked.
// WriteDeclareOperationLog() asks for the agent itself because it also works without one.
ComPtr<IKjywrInfo> flowAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent;
}

std::string flowAgentText(IKjywrInfo* agent, void (IKjywrInfo::*getter)(std::string&)) {
    std::string text;
    (agent->*getter)(text);
    return text;
}

std::string flowRecordText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string text;
    (info->*getter)(text);
    return text;
}

// An invalid month stops the request before any of it is built, so no request goes out with an
// empty period.
void flowRecordMonth(IQWT_DeclareInfo* info, std::string& first, std::string& last) {
    const std::string sdyf = flowRecordText(info, &IQWT_DeclareInfo::GetSDYF);
    if (!MonthBounds(sdyf, first, last)) throw ServiceError("所得月份【" + sdyf + "】无效。");
}

// The indent of -1 gives a single line, and non-ASCII characters stay as they are. The replace
// handler puts U+FFFD where a text is not valid UTF-8; the default handler would throw. An
// ordered_json keeps its keys in the order they were assigned.
std::string flowCompact(const nlohmann::ordered_json& request) {
    return request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A table or column name that may go into statement text: letters, digits and "_".
bool flowPlainName(const std::string& name) {
    return !name.empty() &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

// The columns of a table as a query of no rows names them, joined by ", "; false with the
// query's reason. The names go into statement text, so anything but a plain name is refused.
bool flowColumnList(IDBQuery* query, const std::string& sql, std::string& out, std::string& reason) {
    out.clear();
    if (!OpenQuery(query, sql, {}, reason)) return false;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    // A missing record counts as no columns and ends in the refusal below, so the caller never
    // builds an INSERT with an empty column list.
    const int count = row ? row->GetFieldCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::string name;
        row->GetFieldName(i, name);
        if (!flowPlainName(name)) {
            // Closed on every path once it has opened, since the caller uses the same query object
            // again for the next table.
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

// Gives the first and last day of a month as dateToStr() writes them. Both texts are emptied first
// and stay empty on false, which is returned for a start of 0.0 or without the base functions. A
// start of 1 February 2024 gives the 29th as last day.
bool MonthBounds(const std::string& month, std::string& first, std::string& last) {
    first.clear();
    last.clear();
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    const double start = funcs ? funcs->MonthTextToDate(month) : 0.0;
    if (start == 0.0) return false;
    const DateParts parts = decodeDateTime(TDateTime(start));
    first = dateToStr(TDateTime(start));
    last = dateToStr(encodeDate(parts.year, parts.month, daysInMonth(parts.year, parts.month)));
    return true;
}

// Takes only six-character months: "202402" parses to 202402, which splits into year 2024 and
// month 2, with the 1st and the 29th as bounds. "202413" fails on month 13. Unlike MonthBounds(),
// it leaves first and last untouched when it returns false.
bool MonthDays(const std::string& sdyf, std::string& first, std::string& last) {
    long long n = 0;
    if (sdyf.size() != 6 || !tryParseInt(sdyf, n)) return false;
    const int year = static_cast<int>(n / 100), month = static_cast<int>(n % 100);
    if (year < 1900 || month < 1 || month > 12) return false;
    first = formatDateTime("yyyy/m/d", encodeDate(year, month, 1));
    last = formatDateTime("yyyy/m/d", encodeDate(year, month, daysInMonth(year, month)));
    return true;
}

// A number from 0 to 9. The engine is seeded once, on the first call, and keeps its state between
// calls.
int DeclareRandomStep() {
    static std::minstd_rand engine{std::random_device{}()};
    return static_cast<int>(engine() % 10);
}

// Sets the global value for the lifetime of the object. A standard exception is logged and not
// passed on, so the caller carries on even when the value could not be set; without a values
// object the scope does nothing.
ForceCryptScope::ForceCryptScope(const char* tag) {
    try {
        if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values_);
        if (!values_) return;
        const std::string one = "1";
        // Removed first so that a value left from before is replaced by the new one.
        values_->Delete(kForceCrypt);
        values_->Add(kForceCrypt, &one, 1);
    } catch (const std::exception& e) {
        LogError(std::string("[") + tag + "]" + e.what());
    }
}

ForceCryptScope::~ForceCryptScope() {
    // The key is removed and not put back to an earlier value, so only one scope should be open at
    // a time.
    if (values_) values_->Delete(kForceCrypt);
}

DeclareAnswerAgent CurrentAnswerAgent() {
    ComPtr<IKjywrInfo> agent = flowAgent();
    return {flowAgentText(agent.get(), &IKjywrInfo::GetDJXH), flowAgentText(agent.get(), &IKjywrInfo::GetKJYWRBM)};
}

// Throws without an agent or with an invalid month in the record, so a returned text always
// carries a period.
std::string DeclareSendRequest(const DeclareFamily& family, IQWT_DeclareInfo* info, const std::string& package) {
    ComPtr<IKjywrInfo> agent = flowAgent();
    std::string first, last;
    flowRecordMonth(info, first, last);
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["yblsh"] = flowRecordText(info, &IQWT_DeclareInfo::GetYBLSH);
    request["djxh"] = flowAgentText(agent.get(), &IKjywrInfo::GetDJXH);
    request["nsrsbh"] = flowAgentText(agent.get(), &IKjywrInfo::GetKJYWRBM);
    request["sblx"] = std::to_string(info->GetSBLX());
    request["ysblsh"] = flowRecordText(info, &IQWT_DeclareInfo::GetYSBLSH);
    request["bmbh"] = flowAgentText(agent.get(), &IKjywrInfo::GetBMBH);
    // Base64 leaves only ASCII characters, so the replacement of invalid UTF-8 in flowCompact()
    // cannot alter the package. Every three bytes become four characters.
    request["ywbw"] = Base64EncodeStr(package);
    request["skssqq"] = first;
    request["skssqz"] = last;
    request["swjgDm"] = flowAgentText(agent.get(), &IKjywrInfo::GetZGSWJG);
    request["ywlxDm"] = family.businessType;
    return flowCompact(request);
}

// The two stages identify the return differently: the first by the record's YBLSH, the second by
// its SBLSH together with the agent's BMBH. No period is sent, so the month is not checked here.
std::string DeclareFeedbackRequest(IQWT_DeclareInfo* info, bool secondStage) {
    ComPtr<IKjywrInfo> agent = flowAgent();
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["djxh"] = flowAgentText(agent.get(), &IKjywrInfo::GetDJXH);
    if (secondStage) {
        request["bmbh"] = flowAgentText(agent.get(), &IKjywrInfo::GetBMBH);
        request["sblsh"] = flowRecordText(info, &IQWT_DeclareInfo::GetSBLSH);
    } else {
        request["yblsh"] = flowRecordText(info, &IQWT_DeclareInfo::GetYBLSH);
    }
    return flowCompact(request);
}

std::string DeclareInvalidRequest(const DeclareFamily& family, IQWT_DeclareInfo* info) {
    ComPtr<IKjywrInfo> agent = flowAgent();
    std::string first, last;
    flowRecordMonth(info, first, last);
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["ywlxDm"] = family.businessType;
    request["bmbh"] = flowAgentText(agent.get(), &IKjywrInfo::GetBMBH);
    request["sblsh"] = flowRecordText(info, &IQWT_DeclareInfo::GetSBLSH);
    request["skssqq"] = first;
    request["skssqz"] = last;
    request["swjgDm"] = flowAgentText(agent.get(), &IKjywrInfo::GetZGSWJG);
    return flowCompact(request);
}

std::string DeclarePaymentRequest(IQWT_DeclareInfo* info) {
    ComPtr<IKjywrInfo> agent = flowAgent();
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["nsrlxDm"] = "1";
    request["btzdwdjxh"] = "";
    request["nsrdah"] = flowAgentText(agent.get(), &IKjywrInfo::GetDJXH);
    request["sbxh"] = flowRecordText(info, &IQWT_DeclareInfo::GetSBXH);
    return flowCompact(request);
}

// Posts requestText and empties it, so a caller that wants to send again has to build it again.
// businessError is set only when the post fails; on success it keeps the value the caller gave it.
// The response can be filled on false too. A missing network interface or request object throws
// ServiceError.
bool SendDeclareRequest(const std::string& code, bool& businessError, std::string& response, std::string& requestText,
                        IErrorInfo* error) {
    response.clear();
    ComPtr<INetManager> net = GetGlobalNetManagerCloud();
    if (!net) throw ServiceError("创建网络通信接口失败！");
    ComPtr<INetInfo> request;
    net->NewNetInfo(code, request);
    if (!request) throw ServiceError("创建网络请求失败！");
    request->SetRequestData(requestText);
    requestText.clear();
    if (net->HttpPost(request.get()) != 0) {
        ComPtr<IErrorInfo> netError;
        net->GetErrorInfo(netError);
        if (netError && error) error->Assign(netError.get());
        // Refused, or never sent: the flags say the request was not prepared; a refused return
        // carries the servers' "ERROR" type in its answer.
        std::string flags, neterror;
        request->GetOptions(flags);
        if (auto bf = GetGlobalBaseFuncs()) bf->GetParamByKey(flags, "NETERROR", neterror);
        businessError = sameText(neterror, "BUSINESS");
        if (!businessError && code == "ND002") {
            std::string answerText;
            request->GetResponseData(answerText);
            nlohmann::json answer;
            // An answer that cannot be parsed leaves businessError false, so the failure does not
            // count as a business refusal.
            if (ParseDeclareAnswer(answerText, answer)) businessError = sameText(DeclareAnswerText(answer, "type"), "ERROR");
        }
        // The servers' answer, when there is one, for the caller that reads a refusal.
        request->GetResponseData(response);
        return false;
    }
    request->GetResponseData(response);
    return true;
}

// Counts one kind of refusal as success: an answer IsUnknownReturnAnswer() recognises returns
// true, with that answer left in response for the caller to read.
bool SendFeedbackRequest(const std::string& code, std::string& response, std::string& requestText, IErrorInfo* error) {
    bool businessError = true;
    if (SendDeclareRequest(code, businessError, response, requestText, error)) return true;
    if (!IsUnknownReturnAnswer(response)) return false;
    // The failed post may already have copied its error in, and a call that returns true should
    // not leave it there.
    if (error) error->Reset();
    return true;
}

bool WriteDeclareOperationLog(const DeclareFamily& family, IQWT_DeclareInfo* info, const char* action) {
    // Without an agent the line is still written, with both of its numbers empty.
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    std::string kjywrbm, djxh;
    if (agent) {
        agent->GetKJYWRBM(kjywrbm);
        agent->GetDJXH(djxh);
    }
    return WriteOperationLog(Format("ID[%d]税号[%s]登记序号[%s]所得月份[%s]报表类别[%s]：", info->GetKJYWRID(), kjywrbm,
                                    djxh, flowRecordText(info, &IQWT_DeclareInfo::GetSDYF), family.reportCategory) +
                             action + "。");
}

// Adds a note to an error object without losing what it holds. With code 7 and a text, the code
// stays 7 and the note follows on a new line; with code 0 and no text, the result is code 1 and
// the note alone.
void NoteUnloggedAction(IErrorInfo* error, const char* action) {
    const std::string note = Format("【%s】已完成，但操作日志未能写入，请检查磁盘空间或数据库后查看日志。", action);
    LogError(note);
    if (!error) return;
    std::string text;
    error->GetErrorMsg(text);
    const std::int32_t code = error->GetErrorCode();
    error->SetError(code == 0 ? 1 : code, text.empty() ? note : text + "\r\n" + note);
}

// Returns 0 when the row was updated or there is none to update, and -1 when a statement failed,
// with the reason in error. The error object is used without a check and must not be null.
std::int32_t UpdatePaymentTableCode(const DeclareFamily& family, IDBMechanism* db, std::int64_t agent,
                                    IQWT_DeclareInfo* info, IErrorInfo* error) {
    static constexpr const char* kFind = "SELECT 1 FROM JKZB WHERE KJYWRID=? AND WYSBH=?";
    static constexpr const char* kUpdate = "UPDATE JKZB SET KKFHDM=?, KKFHMC=? WHERE KJYWRID=? AND WYSBH=?";
    const std::int32_t flag = info->GetKKFKBZ();
    std::string code;
    // Flag 0 leaves the code empty, and values not named here, such as 2 or 4, get "002".
    if (flag == 1 || flag == 3) code = "000";
    else if (flag == 5) code = "003";
    else if (flag == 6) code = "004";
    else if (flag != 0) code = "002";
    const std::string wysbh = flowRecordText(info, &IQWT_DeclareInfo::GetWYSBH);
    auto failed = [&](const char* sql, const std::string& reason) {
        LogError(Format("[%s.UpdateJKZB]执行SQL失败：%s，原因：%s", family.managerName, sql, reason));
        error->SetError(1000002, DbFailureMessage(kFlowDbFailed, reason));
        return -1;
    };
    // The payment family owns the table; where it has never made it there is no row to mark.
    if (!db->TableExists("JKZB")) return 0;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kFind, {agent, wysbh}, reason)) return failed(kFind, reason);
    const bool found = !query->Eof();
    query->Close();
    if (!found) return 0;
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // The second value is an empty text, so KKFHMC is blanked whichever code is set. Values are
    // bound in the order of the question marks.
    if (!ExecCommand(command.get(), kUpdate, {code, std::string(), agent, wysbh}, reason)) return failed(kUpdate, reason);
    return 0;
}

// Copies one agent's month for each table pair, from live to backup when backup is true and the
// other way otherwise. A restore also deletes the backup rows it has copied. False means error
// holds the reason, so error must not be null; progress may be.
bool CopyAmendMonth(const DeclareFamily& family, IDBMechanism* db, const std::vector<AmendTableNames>& pairs,
                    bool backup, std::int64_t agent, const std::string& sdyf, IProgressView* progress,
                    IErrorInfo* error) {
    const std::string amendClass = family.amendName;
    const char* operation = backup ? "DoStartAmendDeclare" : "DoRevokeAmend";
    // Set only once Start() has returned, so Finish() is never called on a view that was not
    // started.
    bool started = false;
    try {
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!command || !query) throw std::runtime_error("创建数据库访问对象失败！");

        const int count = static_cast<int>(pairs.size());
        if (progress) {
            progress->Start(backup ? "正在备份原有数据" : "正在恢复原有数据", count, kDeclareFlowCaption);
            started = true;
        }
        // One savepoint for all pairs: a failure at any pair takes back the pairs before it.
        TransactionGuard transaction(db, false);
        std::string sql, reason;
        // Reports whatever sql and reason hold at the time, which is why each step sets sql before
        // it runs, and why opening and committing put "BEGIN" and "COMMIT" there.
        auto fail = [&] {
            error->SetError(1, DbFailureMessage(kFlowDbFailed, reason));
            LogError(Format("%s.%s 执行SQL【%s】异常，原因：%s。", amendClass, operation, sql, reason));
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
            const AmendTableNames& pair = pairs[static_cast<std::size_t>(i)];
            // Table names cannot be bound as parameters and are joined into the statements, so
            // they are checked first. A bad name leaves through the catch below with code 1000001,
            // not through fail() with code 1.
            if (!flowPlainName(pair.live) || !flowPlainName(pair.backup))
                throw std::invalid_argument("数据表名【" + pair.live + "=" + pair.backup + "】无效。");
            const std::string& from = backup ? pair.live : pair.backup;
            const std::string& to = backup ? pair.backup : pair.live;
            if (progress) {
                progress->SetPosition(i);
                progress->SetText(Format(backup ? "[%d/%d]正在备份%s表" : "[%d/%d]正在恢复%s表", i + 1, count, pair.live));
                progress->ProcessMessages();
            }
            // The target's rows for the month go first, so that a second backup or restore
            // replaces them instead of adding duplicates.
            sql = "DELETE FROM " + to + " WHERE KJYWRID = ? AND SDYF = ?";
            if (!ExecCommand(command.get(), sql, month, reason)) return fail();
            // The columns of the side copied from: a backup that has a column its live table
            // lacks cannot be restored, and says so.
            std::string columns;
            // The condition 1=0 returns no rows, only the columns. Naming them on both sides of
            // the INSERT keeps the copy right even when the two tables order their columns
            // differently.
            sql = "SELECT * FROM " + from + " WHERE 1=0";
            if (!flowColumnList(query.get(), sql, columns, reason)) return fail();
            sql = "INSERT INTO " + to + "(" + columns + ") SELECT " + columns + " FROM " + from +
                  " WHERE KJYWRID = ? AND SDYF = ?";
            if (!ExecCommand(command.get(), sql, month, reason)) return fail();
            if (!backup) {
                // Runs only after the copy has succeeded, and under the same savepoint, so a later
                // failure brings the backup rows back.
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
        // Written after the commit, so a copy that was rolled back is not logged as done. The
        // result is ignored: a failed log entry does not turn a finished copy into a failure.
        WriteOperationLog(Format(backup ? "所得月份[%s]报表类别[%s]：启动更正。" : "所得月份[%s]报表类别[%s]：撤销更正。",
                                 sdyf, family.reportCategory));
        if (started) progress->Finish();
        return true;
    } catch (const std::exception& e) {
        const std::string text = "[" + amendClass + "." + operation + "]" + e.what();
        LogError(text);
        error->SetError(1000001, text);
        if (started) progress->Finish();
        return false;
    }
}

}  // namespace qwt
