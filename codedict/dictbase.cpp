#include "kernel/rtl/json.h"
#include "codedict/dictbase.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/sqltext.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// at() returns a reference, so its answer for a bad index needs static storage; a local string
// would dangle.
const std::string kEmpty;

// Closes a query on every path.
class QueryCloser {
public:
    // Declare the closer after the ComPtr that owns the query: locals are destroyed in reverse
    // order, so Close runs before that reference is released.
    explicit QueryCloser(IDBQuery* query) : query_(query) {}
    ~QueryCloser() {
        if (query_) query_->Close();
    }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

private:
    IDBQuery* query_;  // not owned
};

// Throws instead of returning null, so callers can use the result unchecked but need a catch
// around it.
ComPtr<IDBQuery> newQuery() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用");
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("无法创建数据库查询");
    return query;
}

std::string firstText(IDBQuery* query) {
    std::string text;
    query->GetFirstText(text);
    return text;
}

}  // namespace

// ---- THashedStrings ---------------------------------------------------------------------------

int THashedStrings::add(std::string text) {
    const int index = count();
    // try_emplace leaves an existing key alone. Adding "A1" and then "a1" stores both texts, but
    // the index keeps "A1" -> 0. The duplicate still takes position 1, which keeps the parallel
    // lists aligned.
    index_.try_emplace(upperCase(text), index);
    items_.push_back(std::move(text));
    return index;
}

int THashedStrings::indexOf(std::string_view text) const {
    auto it = index_.find(upperCase(text));
    return it == index_.end() ? -1 : it->second;
}

const std::string& THashedStrings::at(int index) const {
    // Also catches the -1 of a failed indexOf, so look-ups can chain the two calls without a test
    // between them.
    if (index < 0 || index >= count()) return kEmpty;
    return items_[static_cast<std::size_t>(index)];
}

void THashedStrings::clear() {
    items_.clear();
    index_.clear();
}

std::string THashedStrings::text() const {
    std::string out;
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
    return out;
}

std::string JsonMemberText(const nlohmann::json& row, const std::string& member) {
    if (!row.is_object() || member.empty()) return {};
    auto it = row.find(member);
    if (it == row.end() || it->is_null()) return {};
    // dump() on a string would keep its JSON quotes, hence the split: "05" gives 05, while the
    // number 5 gives 5 and true gives true.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::vector<std::string> SplitCommaText(std::string_view text) { return SplitDelimitedText(text, ','); }

// ---- TCodeDict --------------------------------------------------------------------------------

TCodeDict::TCodeDict(std::string caption, std::string typeId)
    : caption_(std::move(caption)), typeId_(std::move(typeId)) {
    CreateErrorInfo(errorInfo_);
    // Without a reachable factory (a dictionary used on its own) the kernel's class serves.
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
}

std::int32_t TCodeDict::UpdateDict(std::int32_t force) {
    TraceScope trace("TCodeDict.UpdateDict");
    try {
        // Any non-zero result of the load is reduced to -1, so callers see just two outcomes.
        return DoUpdateDict(force) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TCodeDict.UpdateDict]") + e.what());
        errorInfo_->SetError(kDictExceptionCode, std::string("[TCodeDict.UpdateDict]") + e.what());
        return -1;
    }
}

void TCodeDict::Clear() { errorInfo_->Reset(); }

std::string TCodeDict::tag(std::string_view operation) const {
    return std::string("[") + ClassName() + "." + std::string(operation) + "]";
}

void TCodeDict::recordException(std::string_view tagText, std::string_view message, bool routine) {
    std::string text = std::string(tagText) + std::string(message);
    // The flag changes the log level alone; the error is recorded either way.
    if (routine)
        LogWarning(text);
    else
        LogError(text);
    errorInfo_->SetError(kDictExceptionCode, text);
}

void TCodeDict::logUpdate() const { LogInfoFmt("更新编码字典[%s] 类型ID[%s]", caption_, typeId_); }

const nlohmann::json* TCodeDict::rulesArray(const nlohmann::json& root, const std::string& arrayName) {
    if (!root.is_object()) {
        LogWarning("字典未下发！");
        return nullptr;
    }
    auto it = root.find(arrayName);
    // The pointer refers into root, so root must outlive its use.
    return it != root.end() && it->is_array() ? &*it : nullptr;
}

std::int32_t TCodeDict::CurrentAgentId() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // Without agent information the id is 0, and PraseGzxx passes that on to the rules query as it
    // is.
    return agent ? agent->GetKJYWRID() : 0;
}

std::string TCodeDict::CurrentAgentCode() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    std::string code;
    if (agent) agent->GetKJYWRBM(code);
    return code;
}

std::string TCodeDict::CurrentIncomeMonth() {
    std::string month;
    ComPtr<ISystemBusinessInfo> info;
    if (auto vars = GetGlobalVars()) vars->GetGlobalSystemBusinessInfo(info);
    if (info) info->GetSDYF(month);
    return month;
}

std::string TCodeDict::ConfigsPath() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw std::runtime_error("子系统信息不可用");
    std::string path;
    // Callers append the file name directly, so the path has to end with a separator for the file
    // to be found inside the folder.
    subApp->GetConfigsPath(path);
    return path;
}

std::string TCodeDict::GetConfigJOSN(const std::string& typeId, std::int32_t agentId) {
    TraceScope trace("TCodeDict.GetConfigJOSN");
    std::string result;
    try {
        ComPtr<IDBQuery> query = newQuery();
        QueryCloser closeFirst(query.get());
        query->SetSQL(FormatSQL("SELECT GZXX FROM PZB_NEW WHERE LXID=%q AND Kjywrid=%d ", typeId, agentId));
        if (!query->Open()) {
            LogInfoFmt("查询企业[%d]的[%s]类型信息出错，请检查！", agentId, typeId);
            return result;
        }
        // A row of the agent's own ends the search, even when its text is empty.
        if (!query->Eof()) return firstText(query.get());

        // No row of this type came back, which leaves two cases: an agent with other rules gets
        // empty text, an agent with none at all goes on to the newest row. This second query tells
        // them apart.
        ComPtr<IDBQuery> anyRule = newQuery();
        QueryCloser closeSecond(anyRule.get());
        anyRule->SetSQL(FormatSQL("SELECT GZXX FROM PZB_NEW WHERE Kjywrid=%d ", agentId));
        if (!anyRule->Open()) {
            LogInfoFmt("查询企业[%d]的[%s]类型信息出错，请检查！", agentId, typeId);
            return result;
        }
        // The agent has rules, only none of this type: no other agent's rule stands in.
        if (!anyRule->Eof()) return result;

        // Ends the first result before the same query object gets new SQL; closeFirst later closes
        // whatever the reopened query holds.
        query->Close();
        // The type is filtered twice on purpose. The inner filter finds the newest GXSJ of this
        // type; without the outer one, a row of another type with the same GXSJ could be returned.
        // If several rows tie, the first one delivered is used.
        query->SetSQL(FormatSQL("SELECT GZXX FROM PZB_NEW WHERE LXID=%q AND GXSJ IN "
                                "(SELECT MAX(GXSJ) FROM PZB_NEW WHERE LXID=%q)",
                                typeId, typeId));
        if (!query->Open())
            LogInfoFmt("查询[%s]类型信息出错，请检查！", typeId);
        else if (!query->Eof())
            result = firstText(query.get());
        else
            LogInfoFmt("企业[%d]的[%s]类型信息不存在，请检查！", agentId, typeId);
    } catch (const std::exception& e) {
        LogError(std::string("[TCodeDict.GetConfigJOSN]") + e.what());
        result.clear();
    }
    return result;
}

std::string TCodeDict::GetConfigDecrypted(const std::string& name) {
    try {
        const std::string source = ConfigsPath() + name + ".dat";
        auto funcs = GetGlobalBaseFuncs();
        if (!funcs) throw std::runtime_error("基础函数接口不可用");
        // Deciphered in memory: no plain copy ever reaches the disk.
        std::string plain;
        if (!funcs->DecryptToBuffer(source, GetGlobalFileKey(), 0, plain)) return {};
        return plain;
    } catch (const std::exception& e) {
        LogError(std::string("[TCodeDict.GetConfigDecrypted]") + e.what());
        return {};
    }
}

nlohmann::json TCodeDict::GetConfigJSonEx(const std::string& typeId, std::int32_t agentId) {
    TraceScope trace("TCodeDict.GetConfigJSonEx");
    try {
        const std::string file = ConfigsPath() + typeId + ".dat";
        std::error_code ec;
        // With the error_code overload a missing or unreadable path counts as no file instead of
        // throwing, and control moves on to the rules table.
        if (std::filesystem::is_regular_file(file, ec)) {
            auto parsed = ParseBoundedJson<nlohmann::json>(LoadFileToString(file));
            // Valid JSON is not enough: a file holding [1,2] parses but is no object, so the rules
            // text is tried next.
            if (parsed.is_object()) return parsed;
        }
        const std::string text = GetConfigJOSN(typeId, agentId);
        if (!text.empty()) {
            auto parsed = ParseBoundedJson<nlohmann::json>(text);
            if (parsed.is_object()) return parsed;
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TCodeDict.GetConfigJSonEx]") + e.what());
    }
    // Becomes a JSON null value, not a pointer; callers should test it with is_object().
    return nullptr;
}

// ---- TBaseCodeDict ----------------------------------------------------------------------------

TBaseCodeDict::TBaseCodeDict(std::string caption, std::string typeId, std::string codeKey, std::string nameKey,
                             std::string aliasKey)
    : BusinessObjectOn<TCodeDict, IBaseCodeDict>(std::move(caption), std::move(typeId)),
      codeKey_(std::move(codeKey)),
      nameKey_(std::move(nameKey)),
      aliasKey_(std::move(aliasKey)) {}

void TBaseCodeDict::GetCodeByName(const std::string& name, std::string& out) {
    out = codes_.at(names_.indexOf(name));
}

void TBaseCodeDict::GetNameByCode(const std::string& code, std::string& out) {
    out = names_.at(codes_.indexOf(code));
}

void TBaseCodeDict::GetCodeByNameEx(const std::string& text, std::string& out) {
    // Set first so that it remains the answer when neither names nor aliases match. A name match
    // wins over an alias match.
    GetDefaultCode(out);
    int row = names_.indexOf(text);
    if (row < 0) row = aliases_.indexOf(text);
    if (row >= 0) out = codes_.at(row);
}

void TBaseCodeDict::GetAliasByCode(const std::string& code, std::string& out) {
    out = aliases_.at(codes_.indexOf(code));
}

void TBaseCodeDict::GetCodeByAny(const std::string& text, std::string& out) {
    // Names are tried first, then aliases, then codes. With the row 01 / Alpha / A, "alpha" and
    // "a" both give 01, while "01" gives Alpha. A text that is both a name and a code is therefore
    // treated as a name; one that matches nothing gives empty text.
    int row = names_.indexOf(text);
    if (row < 0) row = aliases_.indexOf(text);
    if (row >= 0) {
        out = codes_.at(row);
        return;
    }
    // Given a code, the answer is the row's name.
    out = names_.at(codes_.indexOf(text));
}

void TBaseCodeDict::Clear() {
    // Resets the error information as well, so a load must clear before it records a failure, not
    // after.
    TCodeDict::Clear();
    codes_.clear();
    names_.clear();
    aliases_.clear();
}

void TBaseCodeDict::addRow(std::string code, std::string name, std::string alias) {
    codes_.add(std::move(code));
    names_.add(std::move(name));
    aliases_.add(std::move(alias));
}

void TBaseCodeDict::addRows(const nlohmann::json& rows) {
    for (const auto& row : rows) {
        std::string name = JsonMemberText(row, nameKey_);
        // The alias copies the name here, before the name is moved into addRow. An element that is
        // no object still adds a row of empty texts, so row numbers follow the array positions.
        std::string alias = aliasKey_.empty() ? name : JsonMemberText(row, aliasKey_);
        addRow(JsonMemberText(row, codeKey_), std::move(name), std::move(alias));
    }
}

void TBaseCodeDict::addCodeName(std::string code, std::string name) {
    // The alias list does not grow here; until the dictionary fills it, GetAliasByCode finds no
    // entry at the new row and gives empty text.
    codes_.add(std::move(code));
    names_.add(std::move(name));
}

void TBaseCodeDict::copyNamesToAliases() {
    // Old aliases must go first, or the copies would land behind them and no longer match their
    // rows.
    aliases_.clear();
    for (const auto& name : names_.items()) aliases_.add(name);
}

std::int32_t TBaseCodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TBaseCodeDict.PraseGzxx");
    try {
        // Emptied before the rules are fetched, so a failed load leaves no rows of the previous
        // one.
        Clear();
        logUpdate();
        const auto root = ParseBoundedJson<nlohmann::json>(trim(GetConfigJOSN(typeId_, CurrentAgentId())));
        const nlohmann::json* rows = rulesArray(root, arrayName);
        if (!rows) return -1;
        addRows(*rows);
        return 0;
    } catch (const std::exception& e) {
        // Caught here, so the record carries this operation's tag and UpdateDict sees a plain -1
        // instead of the exception.
        recordException("[TBaseCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

std::int32_t TBaseCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TBaseCodeDict.DoUpdateDict");
    Clear();
    logUpdate();
    // Comes after Clear, which would otherwise wipe this error.
    errorInfo()->SetErrorFmt(kDictNoSourceCode, "编码字典[%s]配置文件不存在！", {FmtArg(caption_)});
    return -1;
}

}  // namespace qwt
