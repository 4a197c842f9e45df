/*
 * Decides whether a month's income records may be declared, by running SQL over the detail tables
 * and the staff register and turning what it finds into a message for the user. An item check runs
 * the payee-state test, then for labour income the employment-type test, then the calculation and
 * reporting test, and the first refusal ends it. Identifier, register and correction checks are
 * separate entry points. A refusal writes its reason into the one shared error object, where a
 * later refusal replaces it and a pass does not clear it, so read it right after a check refuses.
 */
#include "wagetax/core/declare/precheck.h"

#include <algorithm>
#include <exception>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/wagewyid.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kCheckerTag = "TYKYJDeclareDataChecker.";
// Marks a failure that came from an exception; findings and failed queries are stored under code 1
// instead, so a caller can tell the two apart.
constexpr std::int32_t kCheckerCaught = 1000001;
constexpr const char* kCheckerDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kCheckerCrLf = "\r\n";
// The wage rows whose identifiers are verified: enough to catch rows written past the manager.
constexpr int kWyidSample = 50;

// The detail tables of the month, in the order the correction check reads them.
constexpr const char* kAmendTables[] = {
    "QWT_YKYJ_GZXJB",   "QWT_YKYJ_FGZXJB",   "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_NJLQMXB", "QWT_YKYJ_QNJMXB",   "QWT_YKYJ_NTBCMXB",     "QWT_YKYJ_TQTXMXB",
    "QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_SSDYXSYYLJMXB",
};
// The same tables in the order of the unreported-payee query.
constexpr const char* kRegisteredTables[] = {
    "QWT_YKYJ_FGZXJB",      "QWT_YKYJ_GZXJB",        "QWT_YKYJ_QNJMXB",  "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_YQFZRSRMXB",  "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_TQTXMXB", "QWT_YKYJ_NJLQMXB",
    "QWT_YKYJ_NTBCMXB",     "QWT_YKYJ_GRGQJLSRMXB",  "QWT_YKYJ_SSDYXSYYLJMXB",
};

using CodeReader = void (ISDXMCodeDict::*)(std::string&);

// " AND SDXM IN (?,?)" for the codes, which are appended to values.
std::string codeCondition(const std::vector<std::string>& codes, BoundValues& values) {
    // Appending the codes to values here keeps marks and values in step. A caller must already
    // have put the values of all earlier placeholders into values, because binding follows the
    // order of the question marks. The list must not be empty, or the condition would read IN ().
    std::string marks;
    for (const auto& code : codes) {
        marks += marks.empty() ? "?" : ",?";
        values.emplace_back(code);
    }
    return " AND SDXM IN (" + marks + ")";
}

// The order matters: DoCheckLaborFieldMath takes the first entry as the 0402 code and treats
// whatever is neither that nor 0403 as 0489.
std::vector<std::string> continuousLabourCodes() {
    return {ItemCode(&ISDXMCodeDict::Get0402DM), ItemCode(&ISDXMCodeDict::Get0403DM),
            ItemCode(&ISDXMCodeDict::Get0489DM)};
}
// Both codes are checked together as one group, so DoCalcCheck called with 0401 also covers the
// 0499 records.
std::vector<std::string> generalLabourCodes() {
    return {ItemCode(&ISDXMCodeDict::Get0401DM), ItemCode(&ISDXMCodeDict::Get0499DM)};
}

// Answers a null pointer when the id is not in the list, since a negative index means not found.
// Callers have to test for that and then report the bare id instead of the payee's name and
// document.
ComPtr<INsrItem> registeredPayee(INsrItems* payees, const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    const int at = payees->IndexOfNSRID(nsrid);
    if (at >= 0) payees->GetItem(at, payee);
    return payee;
}

}  // namespace

// The name is spliced into SQL text because a table name cannot be a bound parameter. Raising on
// an empty name stops a malformed statement from being built; the checks catch it and store it as
// their error.
std::string ItemTableOf(IQWT_YKYJ_TaxItemManager* manager) {
    std::string table;
    manager->GetTableName(table);
    if (table.empty()) throw std::runtime_error("所得项目管理接口未给出数据表。");
    return table;
}

// Rows are appended, so whatever the caller already has in rows stays there. The result tells only
// whether the statement ran: true with no rows added means nothing matched, and callers must not
// mistake that for a failure.
bool ReadDeclareRows(const std::string& sql, const BoundValues& values, int columns,
                     std::vector<std::vector<std::string>>& rows, std::string& reason) {
    ComPtr<IDBQuery> query;
    WagetaxDatabase()->NewQuery(0, query);
    if (!OpenQuery(query.get(), sql, values, reason)) return false;
    ComPtr<IDBRecord> row;
    // The record is fetched once and read again after each Next, so it stands for the query's
    // current row rather than a copy of the first one.
    query->GetRecord(row);
    for (; row && !query->Eof(); query->Next()) {
        std::vector<std::string> texts(columns);
        for (int i = 0; i < columns; ++i) {
            ComPtr<IDBValue> value;
            // A column that is NULL or cannot be fetched keeps the empty string it was created
            // with, so each row has exactly `columns` texts and callers can index them without a
            // size test.
            if (row->GetValueByIndex(i, value) && value && !value->IsNull()) value->AsText(texts[i]);
        }
        rows.push_back(std::move(texts));
    }
    query->Close();
    return true;
}

// ---- what the checks write ------------------------------------------------------------------------

std::string DocumentTypeName(const std::string& zzlx) {
    // Stays empty when the dictionary service hands out no dictionary, so a message line is still
    // written, with an empty bracket in place of the name.
    std::string name;
    if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(zzlx, name);
    return name;
}

std::string EmploymentTypeName(std::int32_t rzsglx) {
    std::string name;
    if (auto dict = GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict))
        dict->GetNameByCode(std::to_string(rzsglx), name);
    return name;
}

std::string IncomeItemName(const std::string& sdxm) {
    std::string name;
    IncomeItemDict()->GetNameByCode(sdxm, name);
    return name;
}

std::string DeclarePayeeLine(INsrItem* payee) {
    std::string xm, zzlx, zzhm;
    payee->GetXM(xm);
    payee->GetZZLX(zzlx);
    payee->GetZZHM(zzhm);
    return Format("姓名【%s】证件类型【%s】证件号码【%s】", xm, DocumentTypeName(zzlx), zzhm);
}

std::string WriteDeclareMessageFile(const std::string& text) { return WriteTempReport(text, ReportEncoding::Gbk); }

// ---- the checker ------------------------------------------------------------------------------------

TYKYJDeclareDataChecker::TYKYJDeclareDataChecker(IYKYJDeclareManager* owner)
    : owner_(owner), FErrorInfo(CreateErrorInfo()) {
    // With this guard in the constructor the checks can write to FErrorInfo without testing it for
    // null.
    if (!FErrorInfo) throw ServiceError("创建错误信息对象失败！");
}

// Raises instead of answering an empty month, because an empty month bound into the queries would
// match no proper records and make a check pass. The checks call it inside their try blocks, so
// the exception ends as a refusal.
std::string TYKYJDeclareDataChecker::month() {
    std::string sdyf;
    if (owner_) owner_->GetSDYF(sdyf);
    if (sdyf.empty()) throw std::runtime_error("取当前所得月份失败。");
    return sdyf;
}

// The result is always false, so that a check can store the error, log it and refuse in a single
// return statement.
bool TYKYJDeclareDataChecker::dbFailed(const char* operation, const std::string& table, const std::string& reason) {
    FErrorInfo->SetError(1, DbFailureMessage(kCheckerDbFailed, reason));
    // The table, not the statement: the log names no payee and holds no whole SQL text.
    LogError(Format("%s%s 查询【%s】异常，原因：%s。", kCheckerTag, operation, table, reason));
    return false;
}

// Writes the same text to the log and to the error object, with the operation's name in front, so
// that what the user sees can be found in the log. The caller still has to return its own failure
// value.
void TYKYJDeclareDataChecker::caught(const char* operation, const char* what) {
    const std::string text = std::string("[") + kCheckerTag + operation + "]" + what;
    LogError(text);
    FErrorInfo->SetError(kCheckerCaught, text);
}

// DoCheckUnNormal answers a number, and both 1 (payees found) and -1 (query failed) refuse here.
// The manager serves the state and labour steps, while the calculation step picks its own manager
// from the code, so manager and code must belong to the same item.
bool TYKYJDeclareDataChecker::checkItem(IQWT_YKYJ_TaxItemManager* manager, CodeReader code, LabourKind labour) {
    if (DoCheckUnNormal(manager) != 0) return false;
    if (labour != LabourKind::None && !DoCheckLaborFieldMath(manager, labour == LabourKind::Continuous)) return false;
    return DoCalcCheck(ItemCode(code));
}

bool TYKYJDeclareDataChecker::CheckWage() {
    TraceScope trace(std::string(kCheckerTag) + "CheckWage");
    try {
        // The temporary pointer lives until the whole return expression has been evaluated, so the
        // raw manager stays valid throughout checkItem. The try block is needed for
        // CategoryItemManager, which raises before any step with its own handler has begun.
        return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetGZXJManager).get(), &ISDXMCodeDict::Get0100DM,
                         LabourKind::None);
    } catch (const std::exception& e) {
        caught("CheckWage", e.what());
        return false;
    }
}

bool TYKYJDeclareDataChecker::CheckLabor() {
    TraceScope trace(std::string(kCheckerTag) + "CheckLabor");
    // The 0401 code stands for the general labour group here: DoCalcCheck widens it to 0401 and
    // 0499, the same two codes the employment-type step reads.
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetLWBCManager).get(), &ISDXMCodeDict::Get0401DM,
                     LabourKind::General);
}

bool TYKYJDeclareDataChecker::CheckGCSD() {
    TraceScope trace(std::string(kCheckerTag) + "CheckGCSD");
    // The code has to be one that DoCalcCheck knows. A code with neither a branch nor an entry in
    // its table there is refused as an invalid item, even when the payees are in order.
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetGCSDManager).get(), &ISDXMCodeDict::Get0500DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckTXQSYFSD() {
    TraceScope trace(std::string(kCheckerTag) + "CheckTXQSYFSD");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetTXQSYFSDManager).get(), &ISDXMCodeDict::Get0600DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckQNJ() {
    TraceScope trace(std::string(kCheckerTag) + "CheckQNJ");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetQNJManager).get(), &ISDXMCodeDict::Get0103DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckNJLQ() {
    TraceScope trace(std::string(kCheckerTag) + "CheckNJLQ");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetNJLQManager).get(), &ISDXMCodeDict::Get0110DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckAccumulateLabor() {
    TraceScope trace(std::string(kCheckerTag) + "CheckAccumulateLabor");
    // The accumulating manager supplies the abnormal payees and the caption, while the
    // employment-type and calculation steps read the table of the general labour manager, filtered
    // by the continuous codes 0402, 0403 and 0489.
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetAccumulateLWBCManager).get(),
                     &ISDXMCodeDict::Get0402DM, LabourKind::Continuous);
}

bool TYKYJDeclareDataChecker::CheckJCHT() {
    TraceScope trace(std::string(kCheckerTag) + "CheckJCHT");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetJCLDHTYCXBCManager).get(),
                     &ISDXMCodeDict::Get0108DM, LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckYQFZRSR() {
    TraceScope trace(std::string(kCheckerTag) + "CheckYQFZRSR");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetYQFZRSRManager).get(), &ISDXMCodeDict::Get0112DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckDWDJXZGSF() {
    TraceScope trace(std::string(kCheckerTag) + "CheckDWDJXZGSF");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetDWDJXZGSFManager).get(), &ISDXMCodeDict::Get0113DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckNTBC() {
    TraceScope trace(std::string(kCheckerTag) + "CheckNTBC");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetNTBCManager).get(), &ISDXMCodeDict::Get0107DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckSSDYXSYYLJ() {
    TraceScope trace(std::string(kCheckerTag) + "CheckSSDYXSYYLJ");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetSSDYXSYYLJManager).get(),
                     &ISDXMCodeDict::Get0114DM, LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckGQJL() {
    TraceScope trace(std::string(kCheckerTag) + "CheckGQJL");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetGQJLManager).get(), &ISDXMCodeDict::Get0109DM,
                     LabourKind::None);
}

bool TYKYJDeclareDataChecker::CheckTQTX() {
    TraceScope trace(std::string(kCheckerTag) + "CheckTQTX");
    return checkItem(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetTQTXManager).get(), &ISDXMCodeDict::Get0111DM,
                     LabourKind::None);
}

// Loads the payees of the item that the manager classes as abnormal for the month, then lists each
// with the ground for it. Both nonzero results leave a message in FErrorInfo.
std::int32_t TYKYJDeclareDataChecker::DoCheckUnNormal(IQWT_YKYJ_TaxItemManager* manager) {
    TraceScope trace(std::string(kCheckerTag) + "DoCheckUnNormal");
    try {
        ComPtr<INsrItems> abnormal;
        if (manager->LoadNsrByOption(abnormal, true, nullptr, nullptr, static_cast<std::int32_t>(TNsrLoadKind::Abnormal),
                                     month()) != 0) {
            // The manager's own error is preferred because it says more; the general database text
            // is the fallback when it offers none, so that a refusal never goes without a message.
            ComPtr<IErrorInfo> reason;
            manager->GetErrorInfo(reason);
            if (reason) FErrorInfo->Assign(reason.get());
            else FErrorInfo->SetError(1, kCheckerDbFailed);
            return -1;
        }
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // A month before the current withholding period keeps the states its payees had then.
        if (sdyf < kjyf) return 0;
        std::string lines;
        for (int i = 0; abnormal && i < abnormal->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            abnormal->GetItem(i, payee);
            if (!payee) continue;
            lines += DeclarePayeeLine(payee.get());
            // A payee whose state is 0 is in the abnormal list because of the employment type, so
            // the line names that type; any other state is reported as not normal.
            lines += payee->GetNSRZT() != 0 ? std::string("人员状态为：非正常")
                                            : "任职受雇从业类型为：" + EmploymentTypeName(payee->GetRZSGLX());
            lines += kCheckerCrLf;
        }
        // Also covers a load that succeeded but gave no list, or gave only empty entries.
        if (lines.empty()) return 0;
        std::string caption;
        manager->GetSDXMMC(caption);
        FErrorInfo->SetError(1, Format("所得项目【%s】存在以下状态异常人员记录：", caption) + kCheckerCrLf + lines);
        return 1;
    } catch (const std::exception& e) {
        caught("DoCheckUnNormal", e.what());
        return -1;
    }
}

// Compares the code on each labour record with the employment type the payee has in the register.
// The manager passed in supplies only the caption; the records come from the labour table, limited
// to the general or the continuous codes.
bool TYKYJDeclareDataChecker::DoCheckLaborFieldMath(IQWT_YKYJ_TaxItemManager* manager, bool continuous) {
    TraceScope trace(std::string(kCheckerTag) + "DoCheckLaborFieldMath");
    try {
        const std::vector<std::string> codes = continuous ? continuousLabourCodes() : generalLabourCodes();
        // Both kinds live in the labour manager's table.
        const std::string table = ItemTableOf(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetLWBCManager).get());
        // Agent and month go in first because their placeholders come first; codeCondition then
        // appends the item codes while the statement is being built.
        BoundValues values{std::int64_t{RequiredAgentId()}, month()};
        const std::string sql =
            "SELECT NSRID, SDXM FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?" + codeCondition(codes, values);
        std::vector<std::vector<std::string>> rows;
        std::string reason;
        if (!ReadDeclareRows(sql, values, 2, rows, reason)) return dbFailed("DoCheckLaborFieldMath", table, reason);

        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // The dictionary's type codes are turned into text because the payee's type is compared as
        // text below.
        const std::string employee = std::to_string(EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode));
        const std::string agent = std::to_string(EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInsuranceAgentCode));
        const std::string broker = std::to_string(EmploymentTypeCode(&IRZSGCYLXCodeDict::GetSecuritiesBrokerCode));
        const std::string intern = std::to_string(EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode));
        const std::string code0403 = ItemCode(&ISDXMCodeDict::Get0403DM);
        const std::string code0489 = ItemCode(&ISDXMCodeDict::Get0489DM);
        // Months are compared as text, which gives the right order because year and month have a
        // fixed width: "202006" sorts before "202007", and "202012" before "202101".
        const bool pastPeriod = sdyf < kjyf;

        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        std::string found;
        for (const auto& row : rows) {
            const std::string& nsrid = row[0];
            const std::string& sdxm = row[1];
            ComPtr<INsrItem> payee = registeredPayee(payees.get(), nsrid);
            // A record whose payee has left the register is itself a finding and refuses the
            // declaration, in past months as well, since its type cannot be judged.
            if (!payee) {
                found += kCheckerCrLf + Format("纳税人ID【%s】对应人员数据丢失。", nsrid);
                continue;
            }
            const std::string type = std::to_string(payee->GetRZSGLX());
            bool mismatch = false;
            if (pastPeriod) {
                // Before July 2020 no employment type was asked of labour income; after it only
                // the interns' code and type go together.
                if (!(sdyf < "202007")) mismatch = (type == intern) != sameText(sdxm, code0489);
            } else if (continuous) {
                // In the current period each continuous code demands one type: 0402 the insurance
                // agent, 0403 the securities broker. The last branch can only be 0489, because the
                // query reads no other code, and it demands the intern type.
                if (sameText(sdxm, codes[0])) mismatch = type != agent;
                else if (sameText(sdxm, code0403)) mismatch = type != broker;
                else mismatch = type != intern;
            } else {
                // General labour accepts every type except the employee, whose pay belongs under
                // another item.
                mismatch = type == employee;
            }
            if (!mismatch) continue;
            std::string xm, zzlx, zzhm;
            payee->GetXM(xm);
            payee->GetZZLX(zzlx);
            payee->GetZZHM(zzhm);
            found += kCheckerCrLf + Format("姓名[%s]证件类型[%s]证件号码[%s]任职受雇从业类型为[%s]。", xm,
                                    DocumentTypeName(zzlx), zzhm, EmploymentTypeName(payee->GetRZSGLX()));
        }
        // Each entry in found begins with its own line break, so the heading can be put directly
        // in front of it.
        if (found.empty()) return true;
        std::string caption;
        manager->GetSDXMMC(caption);
        FErrorInfo->SetError(
            1, Format("所得项目【%s】存在以下【人员信息采集】中人员的任职受雇从业类型与所得项目不匹配记录：", caption) +
                   found);
        return false;
    } catch (const std::exception& e) {
        caught("DoCheckLaborFieldMath", e.what());
        return false;
    }
}

// Works in two stages: it first turns the code into a table, a condition and a caption, then looks
// for records not yet calculated and after that for payees not yet reported. Uncalculated records
// are reported alone, and the second list appears only once the first is empty.
bool TYKYJDeclareDataChecker::DoCalcCheck(const std::string& sdxm) {
    TraceScope trace(std::string(kCheckerTag) + "DoCalcCheck");
    try {
        // The condition text and its values must change together, since each question mark in the
        // text takes one value. The branches below therefore clear or replace both.
        BoundValues conditionValues{sdxm};
        std::string condition = " AND SDXM = ?";
        std::string caption = IncomeItemName(sdxm);
        ComPtr<IQWT_YKYJ_TaxItemManager> manager;
        using C = IQWT_YKYJ_CategoryManager;
        // The items whose records carry their own code, with their managers.
        const std::pair<CodeReader, ComPtr<IQWT_YKYJ_TaxItemManager> (*)()> ownTables[] = {
            {&ISDXMCodeDict::Get0103DM, [] { return CategoryItemManager(&C::GetQNJManager); }},
            {&ISDXMCodeDict::Get0110DM, [] { return CategoryItemManager(&C::GetNJLQManager); }},
            {&ISDXMCodeDict::Get0111DM, [] { return CategoryItemManager(&C::GetTQTXManager); }},
            {&ISDXMCodeDict::Get0108DM, [] { return CategoryItemManager(&C::GetJCLDHTYCXBCManager); }},
            {&ISDXMCodeDict::Get0112DM, [] { return CategoryItemManager(&C::GetYQFZRSRManager); }},
            {&ISDXMCodeDict::Get0113DM, [] { return CategoryItemManager(&C::GetDWDJXZGSFManager); }},
            {&ISDXMCodeDict::Get0109DM, [] { return CategoryItemManager(&C::GetGQJLManager); }},
            {&ISDXMCodeDict::Get0107DM, [] { return CategoryItemManager(&C::GetNTBCManager); }},
            {&ISDXMCodeDict::Get0114DM, [] { return CategoryItemManager(&C::GetSSDYXSYYLJManager); }},
            {&ISDXMCodeDict::Get0500DM, [] { return CategoryItemManager(&C::GetGCSDManager); }},
            {&ISDXMCodeDict::Get0600DM, [] { return CategoryItemManager(&C::GetTXQSYFSDManager); }},
        };
        // The test for an empty code, repeated in each branch, keeps an empty argument from
        // matching a dictionary code that came back empty; such a call ends in the invalid-item
        // refusal below.
        if (!sdxm.empty() && sameText(sdxm, ItemCode(&ISDXMCodeDict::Get0100DM))) {
            // The wage table holds the wage group's records only.
            manager = CategoryItemManager(&C::GetGZXJManager);
            condition.clear();
            conditionValues.clear();
        } else if (!sdxm.empty() && sameText(sdxm, ItemCode(&ISDXMCodeDict::Get0401DM))) {
            manager = CategoryItemManager(&C::GetLWBCManager);
            conditionValues.clear();
            // The values are cleared first because codeCondition appends: without that the single
            // code from the start would stay in front and shift the two real ones.
            condition = codeCondition(generalLabourCodes(), conditionValues);
            caption = "劳务报酬(一般劳务、其他非连续劳务)";
        } else if (!sdxm.empty() && sameText(sdxm, ItemCode(&ISDXMCodeDict::Get0402DM))) {
            manager = CategoryItemManager(&C::GetLWBCManager);
            conditionValues.clear();
            condition = codeCondition(continuousLabourCodes(), conditionValues);
            caption = "劳务报酬(保险营销员、证券经纪人、其他连续劳务)";
        } else {
            for (const auto& [code, make] : ownTables)
                if (!sdxm.empty() && sameText(sdxm, ItemCode(code))) {
                    manager = make();
                    break;
                }
        }
        // No branch matched, so there is no table to read. Refusing here keeps an unknown code
        // from passing as an item without findings.
        if (!manager) {
            const std::string message = Format("参数异常：【%s】不是有效的综合所得填写类型。 ", sdxm);
            FErrorInfo->SetError(1, message);
            LogError(Format("TYKYJDeclareDataChecker.DoCalcCheck 参数：ASDXM = %s，提示：%s。", sdxm, message));
            return false;
        }
        const std::string table = ItemTableOf(manager.get());
        const std::string sdyf = month();
        const std::int64_t agent = RequiredAgentId();
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();

        // Records changed since the last calculation.
        BoundValues values{agent, sdyf, std::int64_t{1}};
        // The item codes go last because the condition is appended to the end of the statement.
        // For 0401 the bound order is agent, month, 1, then the two labour codes.
        values.insert(values.end(), conditionValues.begin(), conditionValues.end());
        std::vector<std::vector<std::string>> rows;
        std::string reason;
        if (!ReadDeclareRows("SELECT DISTINCT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ? " +
                          condition,
                      values, 1, rows, reason))
            return dbFailed("DoCalcCheck", table, reason);
        if (!rows.empty()) {
            std::string message = Format("以下人员%s未计算税款：", caption) + kCheckerCrLf;
            for (const auto& row : rows) {
                ComPtr<INsrItem> payee = registeredPayee(payees.get(), row[0]);
                message += payee ? DeclarePayeeLine(payee.get()) + kCheckerCrLf : Format("【%s】无效的纳税人ID", row[0]);
            }
            FErrorInfo->SetError(1, message);
            return false;
        }

        // Payees without a natural-person file number were never reported; a missing number
        // counts as none.
        values = {agent, sdyf, std::string()};
        // Same order as in the first query: agent, month and the compared file number, then the
        // item codes.
        values.insert(values.end(), conditionValues.begin(), conditionValues.end());
        rows.clear();
        if (!ReadDeclareRows("SELECT A.NSRID FROM " + table +
                          " A, QWT_NSRJCXXZB B ON A.KJYWRID = B.KJYWRID AND A.NSRID = B.NSRID WHERE A.KJYWRID = ? "
                          "AND SDYF = ? AND COALESCE(B.ZRRDZDAH, '') = ? " +
                          condition,
                      values, 1, rows, reason))
            return dbFailed("DoCalcCheck", table, reason);
        if (!rows.empty()) {
            std::string message = Format("以下人员未报送，无法申报【%s】：", caption) + kCheckerCrLf;
            // The join gives one row per record, so a payee with three records comes back three
            // times; the set lets the first through and skips the others.
            std::unordered_set<std::string> listed;
            for (const auto& row : rows) {
                if (!listed.insert(row[0]).second) continue;
                ComPtr<INsrItem> payee = registeredPayee(payees.get(), row[0]);
                message += payee ? DeclarePayeeLine(payee.get()) + kCheckerCrLf : Format("【%s】无效的纳税人ID", row[0]);
            }
            FErrorInfo->SetError(1, message);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        caught("DoCalcCheck", e.what());
        return false;
    }
}

// Tests the identifiers of the first wage records the manager loads, and refuses at the first one
// that fails.
bool TYKYJDeclareDataChecker::DoCheckWYID() {
    TraceScope trace(std::string(kCheckerTag) + "DoCheckWYID");
    try {
        ComPtr<IQWT_YKYJ_TaxItemManager> wages = CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetGZXJManager);
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        wages->NewQueryCondition(condition);
        if (!condition) throw std::runtime_error("创建查询条件失败。");
        condition->SetPreciseQuery(true);
        ComPtr<IQWT_YKYJ_TaxItems> records;
        if (wages->LoadObjects(records, true, nullptr, nullptr, condition.get(), false) != 0) {
            ComPtr<IErrorInfo> reason;
            wages->GetErrorInfo(reason);
            if (reason) FErrorInfo->Assign(reason.get());
            else FErrorInfo->SetError(1, kCheckerDbFailed);
            return false;
        }
        // With 20 records all 20 are tested, with 300 the first 50. A missing list counts as zero
        // records, and the check passes.
        const int count = records ? std::min(records->GetCount(), kWyidSample) : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            records->GetTaxItem(i, record);
            std::string wyid;
            // A record that cannot be fetched leaves the identifier empty, and that empty text
            // goes through the same test.
            if (record) record->GetWYID(wyid);
            if (!IsWageWYID(wyid)) {
                FErrorInfo->SetError(1, "数据非法修改，不能申报！");
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        caught("DoCheckWYID", e.what());
        return false;
    }
}

// Collects the payee ids of the month from all the detail tables and asks the register which of
// them lack a registration number. The message names nobody, so one row is enough to refuse.
bool TYKYJDeclareDataChecker::checkNSRDjxh() {
    TraceScope trace(std::string(kCheckerTag) + "checkNSRDjxh");
    try {
        const std::int64_t agent = RequiredAgentId();
        const std::string sdyf = month();
        std::string selects;
        BoundValues values;
        // Each table adds one select and two values, so the eleven tables bind 22 values before
        // the closing agent id makes 23. A detail table left out of the list is not covered by
        // this check.
        for (const char* table : kRegisteredTables) {
            if (!selects.empty()) selects += " UNION ";
            selects += std::string("select nsrid from ") + table + " where KJYWRID=? and sdyf=?";
            values.emplace_back(agent);
            values.emplace_back(sdyf);
        }
        // Only this agent's register rows: the same payee id may stand in another agent's list.
        values.emplace_back(agent);
        const std::string sql = "select NSRID from QWT_NSRJCXXZB where NSRID in (" + selects +
                                " ) AND KJYWRID=? AND COALESCE(zrrdjxh, '')=''";
        std::vector<std::vector<std::string>> rows;
        std::string reason;
        if (!ReadDeclareRows(sql, values, 1, rows, reason)) return dbFailed("checkNSRDjxh", "QWT_NSRJCXXZB", reason);
        if (rows.empty()) return true;
        FErrorInfo->SetError(1, "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。");
        return false;
    } catch (const std::exception& e) {
        caught("checkNSRDjxh", e.what());
        return false;
    }
}

// Answers 0 when the check does not apply or finds nothing, 1 when new payees were found and -1
// when it could not be completed. Only 0 leaves the error object untouched.
std::int32_t TYKYJDeclareDataChecker::HasAddTaxItemAfterAmend(IProgressView* progress) {
    TraceScope trace(std::string(kCheckerTag) + "HasAddTaxItemAfterAmend");
    try {
        if (!owner_) return 0;
        ComPtr<IQWT_DeclareInfo> info;
        owner_->GetDeclareInfo(info);
        if (!info || info->GetSBLX() != 1 || info->GetSBBZ() == 2 || owner_->IsDeclaredNextSDYF(info.get()) != 1)
            return 0;
        // A caller may pass no view; the default one then takes its place, so the code below and
        // HasSDXMAddTaxItem can use it without a null test.
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        ProgressRun run(view.get());
        run.start("正在校验数据，请稍候...", 100, "进度");
        // Randomness affects only where the progress bar starts, not the result. One generator per
        // thread means no locking is needed.
        static thread_local std::minstd_rand random{std::random_device{}()};
        const int start = std::uniform_int_distribution<int>(1, 5)(random);
        // Rounding down keeps the bar within 100. A start of 1 gives 99 / 11 = 9 and ends at 100;
        // a start of 5 gives 95 / 11 = 8 and ends at 93.
        const int step = (100 - start) / static_cast<int>(std::size(kAmendTables));
        std::vector<std::string> kept;
        int position = start;
        for (const char* table : kAmendTables) {
            std::string text;
            // A table that cannot be read leaves the correction unchecked: refused, not passed.
            if (!HasSDXMAddTaxItem(info.get(), table, text, view.get(), std::string(table) + "BG")) return -1;
            // Empty text means the table was read and held no new payees, so it adds nothing to
            // the message.
            if (!text.empty()) kept.push_back(text);
            position += step;
            view->SetPosition(position);
        }
        if (kept.empty()) return 0;
        std::string message = std::string("本次更正，不允许新增人员，以下为新增人员，请确认：") + kCheckerCrLf;
        for (const auto& text : kept) message += text + kCheckerCrLf;
        FErrorInfo->SetError(1, message);
        return 1;
    } catch (const std::exception& e) {
        caught("HasAddTaxItemAfterAmend", e.what());
        return -1;
    }
}

// The return value tells whether the comparison could be made, not whether it found anyone:
// findings are in text. The comparison goes one way, so payees who are in the backup but no longer
// in the table are not reported.
bool TYKYJDeclareDataChecker::HasSDXMAddTaxItem(IQWT_DeclareInfo* info, const std::string& table, std::string& text,
                                                IProgressView* progress, const std::string& backupTable) {
    TraceScope trace(std::string(kCheckerTag) + "HasSDXMAddTaxItem");
    text.clear();
    try {
        const std::int64_t agent = info->GetKJYWRID();
        std::string sdyf;
        info->GetSDYF(sdyf);
        std::vector<std::vector<std::string>> codes;
        std::string reason;
        // Captures reason by reference, so it reports the text of whichever query has just failed.
        auto failed = [&](const std::string& where) {
            FErrorInfo->SetError(1, DbFailureMessage(kCheckerDbFailed, reason));
            LogError(Format("TYKYJDeclareDataChecker.HasSDXMAddTaxItem 执行【%s】失败，原因：%s。", where, reason));
            return false;
        };
        if (!ReadDeclareRows("SELECT DISTINCT SDXM FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?", {agent, sdyf}, 1, codes,
                      reason))
            return failed(table);
        // Without current records nothing can have been added. Leaving here also guarantees that n
        // is at least 1 for the division below.
        if (codes.empty()) return true;
        ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
        if (!register_) throw ServiceError("创建纳税人管理接口失败！");
        const int n = static_cast<int>(codes.size());
        // Each item code takes two shares, one for reading the backup and one for going through
        // the current rows. With two codes a share is 25, so the bar moves to 25 and 50 for the
        // first and to 75 and 100 for the second.
        const int share = 50 / n;
        progress->SetSubMax(100);
        std::vector<std::string> blocks;
        for (int i = 0; i < n; ++i) {
            const std::string& code = codes[i][0];
            const std::string payeesOf = " WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?";
            std::vector<std::vector<std::string>> before, now;
            if (!ReadDeclareRows("SELECT NSRID FROM " + backupTable + payeesOf, {agent, sdyf, code}, 1, before, reason))
                return failed(backupTable);
            // Built anew for each code, so a payee counts as new per item: someone the backup
            // holds under one code and the table now holds under another is listed under the new
            // one.
            std::unordered_set<std::string> held;
            held.reserve(before.size() + 1);
            for (const auto& row : before) held.insert(row[0]);
            progress->SetSubPosition((2 * i + 1) * share);
            if (!ReadDeclareRows("SELECT NSRID FROM " + table + payeesOf, {agent, sdyf, code}, 1, now, reason))
                return failed(table);
            std::string lines;
            int shown = -1;
            for (std::size_t r = 0; r < now.size(); ++r) {
                const std::string& nsrid = now[r][0];
                // A payee with several new records is listed once.
                if (held.insert(nsrid).second) {
                    ComPtr<INsrItem> payee;
                    register_->GetNsrItemByNsrid(nsrid, payee);
                    if (payee) lines += kCheckerCrLf + DeclarePayeeLine(payee.get());
                }
                // With two codes and 200 rows, row 100 of the first code gives 25 + 100 * 25 / 200
                // = 37 after rounding down.
                const int percent = (2 * i + 1) * share + static_cast<int>((r + 1) * share / now.size());
                // Many rows share one percentage, so the view is updated and messages are
                // processed only when the number changes. Starting from -1 makes the first row
                // update it.
                if (percent != shown) {
                    shown = percent;
                    progress->SetSubPosition(percent);
                    progress->ProcessMessages();
                }
            }
            if (!lines.empty()) blocks.push_back("【" + IncomeItemName(code) + "】" + lines);
        }
        // Filled only after every code has been compared, so a query that fails part way leaves
        // text empty instead of giving an incomplete list.
        for (const auto& block : blocks) text += block + kCheckerCrLf;
        return true;
    } catch (const std::exception& e) {
        caught("HasSDXMAddTaxItem", e.what());
        return false;
    }
}

}  // namespace qwt::wagetax
