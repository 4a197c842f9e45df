/*
 * Carries a request to the insurance platform from credential to checked rows, and supplies the
 * steps of the automatic deduction that follow. A download loads the month's credential, posts the
 * period with it and leaves an answer text, which ZbxAnswerRows turns into a JSON list for the row
 * readers. The deduction picks an item manager by income code, loads the month's records with
 * duplicates set aside, and builds its result texts. Failures take two routes: a service that
 * cannot be had raises ServiceError, while a refused or failed operation returns false, with the
 * reason in the caller's error object where there is one.
 */
#include "wagetax/core/schedules/zbx_common.h"

#include <cctype>
#include <exception>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/net.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxCommonTag = "ZbxCommon.";
constexpr const char* kZbxEmptyAnswer = "网络异常，未收到局端反馈信息，请稍后重试。";
constexpr const char* kZbxBadAnswer = "保险信息平台反馈报文不合法，请稍后重试。";
constexpr const char* kZbxNoRows = "保险信息平台反馈报文缺少数据列表，请稍后重试。";

std::string errorMessage(IErrorInfo* error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

// Does nothing when either side is null, so callers may pass on an optional error object and a
// reason that was not supplied.
void copyError(IErrorInfo* target, IErrorInfo* source) {
    if (target && source) target->Assign(source);
}

// Every category manager of the library hands out the same managers: a local one reaches them
// without a trip through the factory.
ComPtr<IQWT_YKYJ_CategoryManager> categoryManager() {
    auto root = makeCom<TQWT_YKYJ_CategoryManager>();
    return ComPtr<IQWT_YKYJ_CategoryManager>(static_cast<IQWT_YKYJ_CategoryManager*>(root.get()));
}

// Lifts a specific item manager to the interface they have in common. A null manager stays null
// instead of being cast.
template <class Manager>
ComPtr<IQWT_YKYJ_TaxItemManager> asItemManager(const ComPtr<Manager>& manager) {
    if (!manager) return {};
    return ComPtr<IQWT_YKYJ_TaxItemManager>(static_cast<IQWT_YKYJ_TaxItemManager*>(manager.get()));
}

}  // namespace

// ---- credential ----------------------------------------------------------------------------------

ComPtr<IQWT_YKYJ_ZBXZDDKManager> ZbxCredentialManager() {
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> manager;
    categoryManager()->GetZBXZDDKManager(manager);
    if (!manager) throw ServiceError("创建身份凭证管理接口失败！");
    return manager;
}

bool ZbxLoadCredential(std::int32_t pzlx, ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& info, IErrorInfo* error) {
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> manager = ZbxCredentialManager();
    // A return of 0 without a credential object counts as a failure too, so a true result means
    // info can be used.
    if (manager->LoadCurSFPZInfo(pzlx, info) == 0 && info) return true;
    ComPtr<IErrorInfo> reason;
    manager->GetLastError(reason);
    copyError(error, reason.get());
    return false;
}

bool ZbxMarkCredentialUsed(IQWT_YKYJ_ZBXSFPZInfo* info, IErrorInfo* error) {
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> manager = ZbxCredentialManager();
    // Both marks go onto the caller's object before the save, because the save is handed that
    // object. The time is cut to whole seconds before it becomes text.
    info->SetSFSC(1);
    info->SetSCSJ(dateTimeToStr(roundToSecond(now())));
    if (manager->SaveSFPZInfo(info) == 0) return true;
    ComPtr<IErrorInfo> reason;
    manager->GetLastError(reason);
    copyError(error, reason.get());
    return false;
}

// ---- the exchange ----------------------------------------------------------------------------------

bool ZbxPost(const std::string& code, const std::string& body, const std::string& credential, std::string& answer,
             IErrorInfo* error) {
    // Cleared first, so a failed post cannot leave the text of an earlier answer with the caller.
    answer.clear();
    ComPtr<INetManager> net = GetGlobalNetManagerSxfw();
    if (!net) throw ServiceError("创建税险服务平台网络通信接口失败！");
    ComPtr<INetInfo> info;
    net->NewNetInfo(code, info);
    if (!info) throw ServiceError("创建网络请求失败！");
    info->SetRequestData(body);
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    if (!head) throw ServiceError("请求头不存在！");
    // The credential travels in the head and not in the body. Body and head both have to be set
    // before HttpPost, which receives them through the one info object.
    head->SetSFPZ(credential);
    if (net->HttpPost(info.get()) != 0) {
        ComPtr<IErrorInfo> reason;
        net->GetErrorInfo(reason);
        copyError(error, reason.get());
        // A manager that failed without saying why still must not pass for a success.
        if (error && errorMessage(error).empty()) error->SetError(1, kZbxEmptyAnswer);
        return false;
    }
    // True means only that the exchange worked. The text may still be empty or malformed, which
    // ZbxAnswerRows finds out.
    info->GetResponseData(answer);
    return true;
}

// The checks run from cheap to costly: blank, size, parse, list, row count. Unlike in ZbxPost,
// error is used without a null test, so the caller must supply one.
bool ZbxAnswerRows(const std::string& answer, nlohmann::json& rows, IErrorInfo* error, const std::string& tag) {
    // Set before any check, so after a failure the caller holds an empty array it can still loop
    // over.
    rows = nlohmann::json::array();
    if (trim(answer).empty()) {
        error->SetError(1, kZbxEmptyAnswer);
        LogError("[" + tag + "]" + kZbxEmptyAnswer);
        return false;
    }
    // Tested before parsing, so an oversized text costs no parse. The limit is 268435456 bytes,
    // and an answer of exactly that size passes.
    if (answer.size() > kZbxMaxAnswerBytes) {
        error->SetError(1, "保险信息平台反馈数据过大，已拒绝处理。");
        LogError("[" + tag + "]反馈报文过大");
        return false;
    }
    bool tooDeep = false;
    // tooDeep records whether the nesting limit was the cause; JsonRefusedText takes it together
    // with the general message.
    nlohmann::json parsed = ParseBoundedJson<nlohmann::json>(answer, &tooDeep);
    if (parsed.is_discarded() || !parsed.is_object()) {
        error->SetError(1, JsonRefusedText(kZbxBadAnswer, tooDeep));
        LogError("[" + tag + "]反馈报文不合法");
        return false;
    }
    auto data = parsed.find("data");
    nlohmann::json list;
    if (data != parsed.end() && data->is_array()) {
        // Moved out instead of copied, as the list can be large; parsed is not read after this.
        list = std::move(*data);
    } else if (data != parsed.end() && data->is_string()) {
        // Here the list is JSON inside a JSON string, as in {"data":"[{}]"}, and needs a second
        // parse. A text that does not parse to an array fails the test below, as does an answer
        // without "data", where list is still null.
        list = ParseBoundedJson<nlohmann::json>(data->get<std::string>(), &tooDeep);
    }
    if (!list.is_array()) {
        error->SetError(1, JsonRefusedText(kZbxNoRows, tooDeep));
        LogError("[" + tag + "]反馈报文缺少data列表");
        return false;
    }
    // 200000 rows pass and 200001 are refused as a whole, not cut short. An empty list is a
    // success with no rows.
    if (list.size() > kZbxMaxAnswerRows) {
        error->SetError(1, Format("保险信息平台反馈数据超过%d条，已拒绝处理。", static_cast<int>(kZbxMaxAnswerRows)));
        LogError("[" + tag + "]反馈数据条数超过上限");
        return false;
    }
    rows = std::move(list);
    return true;
}

std::string ZbxRowText(const nlohmann::json& row, const char* member) {
    if (!row.is_object()) return {};
    auto it = row.find(member);
    if (it == row.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Other values become their JSON text: 12.5 gives "12.5", true gives "true", and a nested
    // object gives its whole JSON.
    return it->dump();
}

Currency ZbxRowAmount(const nlohmann::json& row, const char* member) {
    // Going through text lets an amount arrive as a number or as a string. With four decimals,
    // 1.23455 becomes 1.2346. A text that does not parse gives zero, so the caller cannot tell a
    // missing amount from a real 0.
    auto value = Currency::parse(ZbxRowText(row, member), RoundMode::HalfUp);
    return value ? *value : Currency();
}

void ZbxMonthDays(const std::string& sdyf, std::string& first, std::string& last) {
    // For "202402" the days are 2024-02-01 and 2024-02-29. A bad month raises instead of returning
    // false, so it does not reach the callers' error object.
    if (!MonthBounds(sdyf, first, last)) throw ServiceError("所得月份【" + sdyf + "】无效。");
}

bool ZbxPostMonthDownload(const std::string& code, std::int32_t pzlx, const std::string& sdyf, IProgressView* view,
                          std::string& answer, IErrorInfo* error) {
    std::string first, last;
    // Comes first, so an invalid month stops the download before a credential is loaded or
    // anything is sent.
    ZbxMonthDays(sdyf, first, last);
    // The ordered kind of JSON object writes its members in the order they are added, so skssqq
    // stands before skssqz.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["skssqq"] = first;
    body["skssqz"] = last;
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> credential;
    if (!ZbxLoadCredential(pzlx, credential, error)) return false;
    std::string sfpz;
    credential->GetSFPZ(sfpz);
    // The view must not be null. A post that fails leaves the progress at 10.
    view->SetPosition(10);
    if (!ZbxPost(code, body.dump(), sfpz, answer, error)) return false;
    view->SetPosition(50);
    return true;
}

// ---- dictionaries and payees -------------------------------------------------------------------------

std::string ZbxDocumentTypeOfRule(const std::string& ruleCode) {
    if (ruleCode.empty()) return {};
    std::string code;
    try {
        // The dictionary reports an unknown code by throwing std::out_of_range, which becomes an
        // empty text here; other exceptions pass on to the caller.
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetDMByNewDM(ruleCode, code);
    } catch (const std::out_of_range&) {
        code.clear();  // no document type has that rule code
    }
    return code;
}

// The reverse of ZbxDocumentTypeOfRule, with the same treatment of empty and unknown codes.
std::string ZbxRuleOfDocumentType(const std::string& code) {
    if (code.empty()) return {};
    std::string rule;
    try {
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNewDMByDM(code, rule);
    } catch (const std::out_of_range&) {
        rule.clear();
    }
    return rule;
}

std::string ZbxDocumentTypeName(const std::string& code) {
    std::string name;
    // An empty code skips the dictionary. Nothing is caught here, so an exception from the lookup
    // reaches the caller.
    if (!code.empty()) GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(code, name);
    return name;
}

std::string ZbxCountryShortName(const std::string& code) {
    std::string name;
    // The short name is the dictionary's alias for the code, not its name.
    if (!code.empty()) GetCodeDict(&ICodeDictService::GetGJDQCodeDict)->GetAliasByCode(code, name);
    return name;
}

ComPtr<INsrItem> ZbxPayeeByDocument(INsrItems* payees, const std::string& zzlx, const std::string& zzhm) {
    // Both halves of the document are required; otherwise a row without a document could be
    // matched to a payee whose document is blank as well.
    if (!payees || zzlx.empty() || zzhm.empty()) return {};
    const int index = payees->IndexOfZZLXZZHM(zzlx, zzhm);
    if (index < 0) return {};
    ComPtr<INsrItem> payee;
    payees->GetItem(index, payee);
    return payee;
}

std::string ZbxDKZTCaption(const std::string& code) {
    if (code == "0") return "未抵扣";
    if (code == "1") return "已抵扣";
    return {};
}

// The inverse of ZbxDKZTCaption: a state added to one has to be added to the other, or it turns
// into an empty text on the way back.
std::string ZbxDKZTCode(const std::string& caption) {
    if (caption == "未抵扣") return "0";
    if (caption == "已抵扣") return "1";
    return {};
}

// ---- the automatic deduction ---------------------------------------------------------------------------

ComPtr<IQWT_YKYJ_TaxItemManager> ZbxItemManagerOf(const std::string& sdxm) {
    // The codes fall into four groups, each kept by its own manager. A code outside them gives
    // null, which ZbxLoadTaxItems answers with false.
    ComPtr<IQWT_YKYJ_CategoryManager> root = categoryManager();
    if (sdxm == "0100") {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> m;
        root->GetGZXJManager(m);
        return asItemManager(m);
    }
    if (sdxm == "0401" || sdxm == "0499") {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> m;
        root->GetLWBCManager(m);
        return asItemManager(m);
    }
    if (sdxm == "0402" || sdxm == "0403" || sdxm == "0489") {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> m;
        root->GetAccumulateLWBCManager(m);
        return asItemManager(m);
    }
    if (sdxm == "0110") {
        ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> m;
        root->GetNJLQManager(m);
        return asItemManager(m);
    }
    return {};
}

// Wages go by two codes: "0100" picks the manager in ZbxItemManagerOf, while the records carry
// "0101". Use this result, not the picking code, when comparing with a record.
std::string ZbxRecordCode(const std::string& sdxm) { return sdxm == "0100" ? std::string("0101") : sdxm; }

std::string ZbxItemName(const std::string& code) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(code, name);
    return name;
}

bool ZbxSyncPayeeIds(const std::string& table, IErrorInfo* error) {
    // Only the agent's own register answers: a document of another company's payee is not ours.
    const std::string sql = "UPDATE " + table +
                            " SET NSRID = (SELECT B.NSRID FROM QWT_NSRJCXXZB B WHERE B.KJYWRID = ? AND B.ZZLX = " +
                            table + ".ZZLX AND B.ZZHM = " + table + ".ZZHM LIMIT 1) WHERE KJYWRID = ? AND (NSRID IS "
                            "NULL OR NSRID = '')";
    // Bound twice, once for the register searched and once for the rows updated. Only rows with a
    // null or empty payee id are touched, so ids already given stay. A row whose document the
    // register does not have ends up with a null id.
    const auto agent = static_cast<std::int64_t>(RequiredAgentId());
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    // A command that could not be made takes the same failure path as a failed statement, with an
    // empty reason.
    if (!command || !ExecCommand(command.get(), sql, {agent, agent}, reason)) {
        error->SetError(1, DbFailureMessage(kZbxDatabaseFailure, reason));
        SchedLogFailure(kZbxCommonTag, "SyncInfoFormNSRJCXXB", kZbxDatabaseFailure, reason);
        return false;
    }
    return true;
}

bool ZbxLoadTaxItems(const std::string& sdxm, const std::function<bool(const std::string&, const std::string&)>& chosen,
                     ComPtr<IQWT_YKYJ_TaxItems>& taxItems, std::string& duplicates, int& dropped, IErrorInfo* error) {
    duplicates.clear();
    dropped = 0;
    ComPtr<IQWT_YKYJ_TaxItemManager> manager = ZbxItemManagerOf(sdxm);
    // An unserved code returns false with error untouched, so a caller must not count on a message
    // being there.
    if (!manager) return false;
    if (!taxItems) manager->NewTaxItems(taxItems);
    if (!taxItems) return false;
    // A list the caller passed in is emptied and filled again; one is created only when there was
    // none.
    taxItems->Clear();

    const std::string month = DeclarationMonth();
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager->GetQueryCondition(condition);
    if (condition) {
        // The same month at both ends narrows the load to the declaration month.
        condition->SetSDYF_Q(month);
        condition->SetSDYF_Z(month);
    }
    ComPtr<IQWT_YKYJ_TaxItems> loaded;
    if (manager->LoadObjects(loaded, true, nullptr, nullptr, condition.get(), false) != 0 || !loaded) {
        ComPtr<IErrorInfo> reason;
        manager->GetErrorInfo(reason);
        copyError(error, reason.get());
        return false;
    }
    std::unordered_set<std::string> seen, reported;
    for (int i = 0; i < loaded->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        loaded->GetTaxItem(i, record);
        if (!record) continue;
        std::string zzlx, zzhm, code, xm;
        record->GetZZLX(zzlx);
        record->GetZZHM(zzhm);
        record->GetSDXM(code);
        // Type, number and item together identify a record, so one person with two different items
        // is not a duplicate.
        const std::string key = zzlx + "=" + zzhm + "=" + code;
        // insert reports false for a key it already holds. With three records of one key the first
        // is kept, the second and third make dropped 2, and the person is listed at most once.
        if (seen.insert(key).second) {
            taxItems->AddTaxItem(record.get());
            continue;
        }
        ++dropped;
        // Without a chosen function the duplicates are still dropped and counted, but nobody is
        // named. The key goes into reported only once chosen has accepted it.
        if (reported.count(key) > 0 || !chosen || !chosen(zzlx, zzhm)) continue;
        reported.insert(key);
        record->GetXM(xm);
        duplicates += Format("证件类型[%s] 证件号码[%s] 姓名[%s]", ZbxDocumentTypeName(zzlx), zzhm, xm) + "\r\n";
    }
    return true;
}

void ZbxShowDuplicates(const std::string& duplicates) {
    ComPtr<IUIService> ui;
    try {
        ui = GetUIService();
    } catch (const std::exception& e) {
        // The window is only a notice: when the interface service cannot be had, the failure is
        // logged and the run goes on without it.
        LogError(std::string("[ZbxShowDuplicates]") + e.what());
    }
    if (!ui) return;
    ui->ShowResultText(
        "以下人员抵扣的所得项目存在多条数据，系统将随机对其中一条数据进行抵扣，请自行核对数据的准确性。\r\n" + duplicates,
        "关闭", "结果");
}

Currency ZbxRecordAmount(IQWT_YKYJ_TaxItem* record, const char* path) {
    std::string text;
    record->GetPropValueByName(path, text);
    auto value = Currency::parse(text, RoundMode::HalfUp);
    return value ? *value : Currency();
}

std::string ZbxRecordErrors(IQWT_YKYJ_TaxItem* record) {
    std::string stored, out;
    record->GetErrorMsg(stored);
    // The record keeps its messages as a JSON array of objects. Entries "a" and "b" come out as CR
    // LF a CR LF CR LF b CR LF; a text that is no array gives an empty result.
    nlohmann::json list = ParseBoundedJson<nlohmann::json>(stored);
    if (!list.is_array()) return out;
    for (const auto& entry : list) out += "\r\n" + ZbxRowText(entry, "ErrorMsg") + "\r\n";
    return out;
}

bool ZbxRecordMatches(IQWT_YKYJ_TaxItem* record, const std::string& zzlx, const std::string& zzhm,
                      const std::string& code) {
    std::string rzzlx, rzzhm, rcode;
    record->GetSDXM(rcode);
    // The item is compared first, which spares reading the document of records of another item.
    // All three comparisons are exact, without trimming.
    if (rcode != code) return false;
    record->GetZZLX(rzzlx);
    record->GetZZHM(rzzhm);
    return rzzlx == zzlx && rzzhm == zzhm;
}

std::string ZbxResultText(const std::string& body, int total, int passed) {
    // The body is joined on outside Format, so a percent sign in a message is not taken for a
    // placeholder. Failures are derived: 10 in total with 8 passed reports 2, so passed must not
    // exceed total.
    return "自动扣除结果信息\r\n" + std::string(51, '=') + "\r\n\r\n" + body +
           Format("本次需自动扣除%d人，其中成功%d人，失败%d人。", total, passed, total - passed);
}

std::string ZbxResultLine(const std::string& xm, const std::string& zzlx, const std::string& zzhm,
                          const std::string& message) {
    return Format("姓名[%s] 证件类型[%s] 证件号码[%s] ", xm, ZbxDocumentTypeName(zzlx), zzhm) + message + "\r\n\r\n";
}

std::string ZbxDeductedPayeesSql(IStringList* tables, const char* column, std::int64_t agent, const std::string& sdyf,
                                 BoundValues& values) {
    std::vector<std::string> parts;
    for (int i = 0; tables && i < tables->GetCount(); ++i) {
        std::string pair;
        tables->GetString(i, pair);
        const auto eq = pair.find('=');
        // "0401=SOME_TABLE" gives "SOME_TABLE"; an entry without "=" is taken whole as the table
        // name.
        const std::string table = trim(eq == std::string::npos ? pair : pair.substr(eq + 1));
        // Only a table name goes into the text; a pair that holds anything else is left out.
        bool plain = !table.empty();
        // A table name cannot be bound as a value, so only ASCII-style names of letters, digits
        // and underscores are accepted.
        for (char c : table) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!plain) continue;
        // Selecting the constant 1.00 instead of the amount makes a payee's rows identical across
        // tables, so UNION folds them into one. Selecting the real amounts could return a payee
        // several times and multiply the rows of the join.
        parts.push_back(std::string("SELECT 1.00 AS ") + column + ", NSRID FROM " + table +
                        " WHERE KJYWRID = ? AND SDYF = ? AND " + column + " > 0 ");
        // Agent then month, matching the order of the question marks; two tables append agent,
        // month, agent, month. They are added behind what values already holds, so the sub-query
        // must stand in the statement after the placeholders bound so far.
        values.push_back(agent);
        values.push_back(sdyf);
    }
    return join(parts, " UNION ");
}

ComPtr<IQWT_YKYJ_CategoryManager> ZbxCategoryManager() { return categoryManager(); }

ComPtr<IStringList> ZbxDefaultTables(const char* const* pairs, int count) {
    ComPtr<IStringList> list;
    GetListFactory()->NewStringList(list);
    if (!list) throw ServiceError("创建字符串列表失败！");
    // count must not exceed the length of the array, which carries no end mark of its own. The
    // order of the pairs is kept.
    for (int i = 0; i < count; ++i) list->Add(pairs[i]);
    return list;
}

}  // namespace qwt::wagetax
