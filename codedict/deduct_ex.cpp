/*
 * Fills code dictionaries with rows of code, name and alias and, beside them, the codes and names
 * in use. An update enters at DoUpdateDict, which calls the virtual PraseGzxx with the array name
 * "gzLb"; the overrides change where the rows come from and which of them are taken. The
 * relationship list replaces DoUpdateDict itself and loads from a table. A load empties the lists
 * before it reads, so a failed one returns -1 and does not bring the old rows back. The special
 * deductions look up two names once the load is over, whatever its result.
 */
#include "kernel/rtl/json.h"
#include "codedict/deduct_ex.h"

#include <filesystem>

#include "codedict/factories_deduct.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

// ---- TBaseCodeDictEx ---------------------------------------------------------------------------

TBaseCodeDictEx::TBaseCodeDictEx(std::string caption, std::string typeId)
    : BusinessObjectOn<TBaseCodeDict, IBaseCodeDictEx>(std::move(caption), std::move(typeId), "dm", "mc") {}

void TBaseCodeDictEx::Clear() {
    TBaseCodeDict::Clear();
    inUseCodes_.clear();
    inUseNames_.clear();
}

void TBaseCodeDictEx::addInUse(std::string code, std::string name) {
    inUseCodes_.add(std::move(code));
    inUseNames_.add(std::move(name));
}

// Rows without the flag go into neither the base's lists nor the in-use ones. A flag of " y " is
// trimmed and upper-cased to "Y" and passes; "N" is skipped.
void TBaseCodeDictEx::addRowsInUse(const nlohmann::json& array) {
    for (const auto& row : array) {
        if (upperCase(trim(JsonMemberText(row, kFlagKey))) != kFlagInUse) continue;
        std::string code = trim(JsonMemberText(row, codeKey_));
        std::string name = trim(JsonMemberText(row, nameKey_));
        std::string alias = aliasKey_.empty() ? name : trim(JsonMemberText(row, aliasKey_));
        // Must come before addInUse, which takes code and name by move and leaves these two
        // strings without a dependable value.
        addRow(code, name, std::move(alias));
        addInUse(std::move(code), std::move(name));
    }
}

// The argument is ignored: each call reloads. The virtual call picks the derived class's loader,
// and a result other than -1 is reported as 0.
std::int32_t TBaseCodeDictEx::DoUpdateDict(std::int32_t) {
    TraceScope trace("TBaseCodeDictEx.DoUpdateDict");
    try {
        return PraseGzxx(kArrayKey) == -1 ? -1 : 0;
    } catch (const std::exception& e) {
        recordException("[TBaseCodeDictEx.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TBaseCodeDictEx::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TBaseCodeDictEx.PraseGzxx");
    try {
        // Emptied before the rules are fetched: if fetching or parsing throws, the dictionary is
        // empty and does not keep the previous rows.
        Clear();
        logUpdate();
        const auto root = ParseBoundedJson<nlohmann::json>(trim(GetConfigJOSN(typeId_, CurrentAgentId())));
        const nlohmann::json* rows = rulesArray(root, arrayName);
        if (!rows) return -1;
        addRowsInUse(*rows);
        return 0;
    } catch (const std::exception& e) {
        recordException("[TBaseCodeDictEx.PraseGzxx]", e.what());
        return -1;
    }
}

// ---- education degrees -------------------------------------------------------------------------

TXELICodeDict::TXELICodeDict() : BusinessObjectOn<TBaseCodeDictEx, IXELICodeDict>("学历", "xlGz") {}

// Replaces the base's loader: the source is a file named after the type id, with no fallback to
// the rules. The checks tell a missing file, a root that is not an object and a missing array
// apart; each sets error 1 and logs the detail. Nothing here calls addInUse, so the in-use lists
// stay empty.
std::int32_t TXELICodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TXELICodeDict.PraseGzxx");
    try {
        Clear();
        logUpdate();
        const std::string path = ConfigsPath() + typeId_ + ".dat";
        std::error_code ec;
        // With ec given, a file system error makes this false instead of throwing, so it ends as a
        // missing file; so does a directory of that name.
        if (!std::filesystem::is_regular_file(path, ec)) {
            errorInfo()->SetError(1, "学历字典文件丢失，请联系主管税务机关。");
            LogErrorFmt("TXELICodeDict.PraseGzxx 文件：%s不存在。", path);
            return -1;
        }
        auto root = ParseBoundedJson<nlohmann::json>(LoadFileToString(path));
        if (!root.is_object()) {
            errorInfo()->SetError(1, "解析学历字典文件异常，请联系主管税务机关。");
            LogErrorFmt("TXELICodeDict.PraseGzxx 文件：%s不是有效的JSon格式。", path);
            return -1;
        }
        auto it = root.find(arrayName);
        if (it == root.end() || !it->is_array()) {
            errorInfo()->SetError(1, "解析学历字典文件异常，请联系主管税务机关。");
            LogErrorFmt("TXELICodeDict.PraseGzxx 节点【%s】缺失或不是数组类型。", arrayName);
            return -1;
        }
        // Every row, as the file gives it: the degrees carry no in-use flag.
        addRows(*it);
        return 0;
    } catch (const std::exception& e) {
        recordException("[TXELICodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// ---- banks -------------------------------------------------------------------------------------

TBanksCodeDict::TBanksCodeDict() : BusinessObjectOn<TBaseCodeDictEx, IBanksCodeDict>("开户银行字典", "khyhGz") {}

// Same row filter as the base, but the source is GetConfigJSonEx and the array is looked up here
// to give a message about banks. A root that is not an object ends with -1 and no message set at
// this point.
std::int32_t TBanksCodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TBanksCodeDict.PraseGzxx");
    try {
        Clear();
        logUpdate();
        const nlohmann::json root = GetConfigJSonEx(typeId_, CurrentAgentId());
        if (!root.is_object()) return -1;
        auto it = root.find(arrayName);
        if (it == root.end() || !it->is_array()) {
            errorInfo()->SetError(1, "解析开户银行信息文件异常，请联系主管税务机关。");
            LogErrorFmt("TBanksCodeDict.PraseGzxx 节点【%s】缺失或不是数组类型。", arrayName);
            return -1;
        }
        addRowsInUse(*it);
        return 0;
    } catch (const std::exception& e) {
        recordException("[TBanksCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// ---- relationships -----------------------------------------------------------------------------

namespace {

struct RelationRow {
    const char* code;
    const char* name;
    bool child;
    bool elder;  // whose support is deductible
};

// The codes must agree with the constants that the class's getters return, such as "0" for self
// and "5" for parents: the getters do not consult this table.
constexpr RelationRow kRelations[] = {
    {"0", "本人或户主", false, false},
    {"1", "配偶", false, false},
    {"2", "子", true, false},
    {"3", "女", true, false},
    {"4", "孙子、孙女，或外孙子、外孙女", false, false},
    {"5", "父母", false, true},
    {"6", "祖父母或外祖父母", false, false},
    {"7", "兄、弟、姐、妹", false, false},
    {"8", "其他", false, true},
};

}  // namespace

TRelationShipCodeDict::TRelationShipCodeDict()
    : BusinessObjectOn<TBaseCodeDictEx, IRelationShipCodeDict>("与纳税人关系字典", "nsrgxGz") {}

// loadBuiltIn starts with this call, so a list it appends to must be emptied here; otherwise a
// second load would add to the old entries.
void TRelationShipCodeDict::Clear() {
    TBaseCodeDictEx::Clear();
    elderCodes_.clear();
    elderNames_.clear();
    childCodes_.clear();
    otherCodes_.clear();
}

std::int32_t TRelationShipCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TRelationShipCodeDict.DoUpdateDict");
    try {
        return loadBuiltIn();
    } catch (const std::exception& e) {
        recordException("[TRelationShipCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TRelationShipCodeDict::loadBuiltIn() {
    TraceScope trace("TRelationShipCodeDict.PraseGzxx");
    try {
        Clear();
        logUpdate();
        // Row "2" goes to the rows, the in-use lists and childCodes_; row "5" to the rows, the
        // in-use lists and both elder lists; row "0" to no extra list.
        for (const auto& r : kRelations) {
            addCodeName(r.code, r.name);
            addInUse(r.code, r.name);
            if (r.child) childCodes_.add(r.code);
            if (r.elder) {
                elderCodes_.add(r.code);
                elderNames_.add(r.name);
            }
        }
        copyNamesToAliases();
        return 0;
    } catch (const std::exception& e) {
        recordException("[TRelationShipCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// ---- special deductions ------------------------------------------------------------------------

TTaxDeductCodeDict::TTaxDeductCodeDict()
    : BusinessObjectOn<TBaseCodeDictEx, ITaxDeductCodeDict>("专项扣除字典", "zxkcdmGz") {}

// Extends the base update, which reaches the PraseGzxx below; the two fixed codes can be given
// names only once the rows are in.
std::int32_t TTaxDeductCodeDict::DoUpdateDict(std::int32_t force) {
    const std::int32_t result = TBaseCodeDictEx::DoUpdateDict(force);
    // Named from whatever the load left, also after a failure (empty then).
    znjyzcmc_ = nameByCode(znjyzcdm_);
    dbylczmc_ = nameByCode(dbylczdm_);
    return result;
}

// Differs from the base's loader in taking the texts untrimmed and in keeping rows that are not in
// use. A flag of "y" counts, " y" does not.
std::int32_t TTaxDeductCodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TTaxDeductCodeDict.PraseGzxx");
    try {
        Clear();
        logUpdate();
        const auto root = ParseBoundedJson<nlohmann::json>(trim(GetConfigJOSN(typeId_, CurrentAgentId())));
        const nlohmann::json* rows = rulesArray(root, arrayName);
        if (!rows) return -1;
        for (const auto& row : *rows) {
            // Sub-items (a parent code) are not deductions of their own.
            if (!JsonMemberText(row, "sjdm").empty()) continue;
            std::string code = JsonMemberText(row, codeKey_);
            std::string name = JsonMemberText(row, nameKey_);
            std::string alias = aliasKey_.empty() ? name : JsonMemberText(row, aliasKey_);
            addRow(code, name, std::move(alias));
            // Every top-level row is listed; in use only with the flag exactly "Y" in any case.
            if (upperCase(JsonMemberText(row, kFlagKey)) == kFlagInUse) addInUse(std::move(code), std::move(name));
        }
        return 0;
    } catch (const std::exception& e) {
        recordException("[TTaxDeductCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// The four constructors start no load in their own bodies; the lists are filled by an update.
ComPtr<IXELICodeDict> NewXELICodeDict() { return makeCom<TXELICodeDict>(); }
ComPtr<IBanksCodeDict> NewBanksCodeDict() { return makeCom<TBanksCodeDict>(); }
ComPtr<IRelationShipCodeDict> NewRelationShipCodeDict() { return makeCom<TRelationShipCodeDict>(); }
ComPtr<ITaxDeductCodeDict> NewTaxDeductCodeDict() { return makeCom<TTaxDeductCodeDict>(); }

}  // namespace qwt
