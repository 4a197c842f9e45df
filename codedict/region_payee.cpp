/*
 * Loads the country and division lists from files and builds the payee state and sex lists from
 * constant tables. The country load has two stages: PraseGzxx reads the JSON rows, then
 * DoUpdateDict fixes the short name of code 158 and copies four short names into fields that the
 * getters return without a lookup. The filter by document type compares short names, so it depends
 * on that correction. The division load cuts each text line into a four-character code and a name.
 */
#include "kernel/rtl/json.h"
#include "codedict/region_payee.h"

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "codedict/factories_region.h"
#include "codedict/region_text.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kTaiwanCode = "158";
constexpr const char* kTaiwanAlias = "中国台湾";
constexpr const char* kHongKongAlias = "中国香港";
constexpr const char* kMacaoAlias = "中国澳门";
constexpr const char* kChinaAlias = "中国";
constexpr const char* kCountryFileLost = "国籍或地区文件丢失，请联系主管税务机关。";
constexpr const char* kCountryFileBad = "解析国籍或地区文件异常，请联系主管税务机关。";

constexpr BuiltInRow kNSRZT[] = {{"0", "正常"}, {"1", "非正常"}};
// The first row is the prompt of a selection box.
constexpr BuiltInRow kNSRXB[] = {{"-1", "－请选择－"}, {"1", "男"}, {"2", "女"}};

// Raises when the service is missing, which the loading method turns into a recorded error and -1.
std::string reportsPath() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw std::runtime_error("子系统信息不可用");
    std::string path;
    subApp->GetReportsPath(path);
    return path;
}

}  // namespace

// ---- TGJDQCodeDict ----------------------------------------------------------------------------

TGJDQCodeDict::TGJDQCodeDict()
    : BusinessObjectOn<TBaseCodeDict, IGJDQCodeDict>("国家或地区", "gjhdqGz", "gjdm", "gjmc", "gjjc") {}

// The fixed codes of China, Hong Kong, Macao and Taiwan, in that order. No row is read, so this
// works before a load.
bool TGJDQCodeDict::IsZGDM(const std::string& code) {
    return code == "156" || code == "344" || code == "446" || code == kTaiwanCode;
}

// Goes through the code, so the result depends on the loaded rows, unlike the test by code.
bool TGJDQCodeDict::IsZGMC(const std::string& name) { return IsZGDM(codeByName(name)); }

// Gives the short names offered for a document type, one per line and in row order. With 中国, 中国香港
// and 美国 loaded, "210" gives 中国香港, "208" gives 美国, and a type not named here gives all three. The
// names are compared exactly, so the Taiwan entry is filtered out because DoUpdateDict has set its
// short name to kTaiwanAlias.
void TGJDQCodeDict::GetGJJCTextByZZLX(const std::string& documentType, std::string& out) {
    const auto& aliases = aliases_.items();
    std::string text;
    if (documentType == "210" || documentType == "237") {
        // Hong Kong and Macao documents: only those two regions.
        for (const auto& alias : aliases)
            if (alias == kMacaoAlias || alias == kHongKongAlias) text += alias + "\r\n";
    } else if (documentType == "208" || documentType == "233") {
        // Foreign passport or permanent residence: every country but China and its regions.
        for (const auto& alias : aliases)
            if (alias != kMacaoAlias && alias != kHongKongAlias && alias != kTaiwanAlias && alias != kChinaAlias)
                text += alias + "\r\n";
    } else {
        text = aliases_.text();
    }
    out = std::move(text);
}

std::int32_t TGJDQCodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("TGJDQCodeDict.PraseGzxx");
    try {
        // The old rows go before the file is checked, so each failure below leaves the list
        // without them.
        Clear();
        logUpdate();
        const std::string file = ConfigsPath() + "gjhdqGz.dat";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            errorInfo()->SetError(1, kCountryFileLost);
            LogErrorFmt("TGJDQCodeDict.PraseGzxx 文件：%s不存在。", file);
            return -1;
        }
        const auto root = ParseBoundedJson<nlohmann::json>(region::stripUtf8Bom(LoadFileToString(file)));
        if (!root.is_object()) {
            errorInfo()->SetError(1, kCountryFileBad);
            LogErrorFmt("TGJDQCodeDict.PraseGzxx 文件：%s不是有效的JSon格式。", file);
            return -1;
        }
        const auto it = root.find(arrayName);
        // One test covers a missing node and a node of another type. The user sees the same
        // message as for a damaged file, while the log names the node.
        if (it == root.end() || !it->is_array()) {
            errorInfo()->SetError(1, kCountryFileBad);
            LogErrorFmt("TGJDQCodeDict.PraseGzxx 节点【%s】缺失或不是数组类型。", arrayName);
            return -1;
        }
        for (const auto& element : *it)
            addRow(JsonMemberText(element, codeKey_), JsonMemberText(element, nameKey_),
                   JsonMemberText(element, aliasKey_));
        return 0;
    } catch (const std::exception& e) {
        recordException("[TGJDQCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// Replaces one short name by copying the list, changing the entry and adding everything again. The
// order stays the same, so each short name keeps the row number of its code and name.
void TGJDQCodeDict::setAlias(int row, const std::string& alias) {
    // Also catches the -1 of a code that was not found: the exception ends DoUpdateDict before any
    // short name is copied to its field.
    if (row < 0 || row >= aliases_.count()) throw std::out_of_range(Format("列表索引越界(%d)", row));
    std::vector<std::string> items = aliases_.items();
    items[static_cast<std::size_t>(row)] = alias;
    aliases_.clear();
    for (auto& item : items) aliases_.add(std::move(item));
}

std::int32_t TGJDQCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TGJDQCodeDict.DoUpdateDict");
    try {
        if (PraseGzxx("gjhdqxxLb") != 0) return -1;
        // Without a row "158" the rows stay loaded but the load fails and the fixed short names
        // keep what the last good load gave them.
        setAlias(IndexOfCode(kTaiwanCode), kTaiwanAlias);
        // Read after the correction above, so jc158_ receives the fixed name and not the one in
        // the file.
        std::string alias;
        GetAliasByCode("156", alias);
        jc156_ = alias;
        GetAliasByCode("344", alias);
        jc344_ = alias;
        GetAliasByCode("446", alias);
        jc446_ = alias;
        GetAliasByCode(kTaiwanCode, alias);
        jc158_ = alias;
        return 0;
    } catch (const std::exception& e) {
        recordException("[TGJDQCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// ---- TXZQHDMCodeDict --------------------------------------------------------------------------

TXZQHDMCodeDict::TXZQHDMCodeDict() : BusinessObjectOn<TBaseCodeDict, IXZQHDMCodeDict>("行政区划代码", "9007") {}

// Joins the province and the division name. For "4403" the province is looked up as "4400", the
// first two characters plus "00". The trim removes the two joining spaces when one of the names is
// empty.
void TXZQHDMCodeDict::GetSSMCByDM(const std::string& code, std::string& out) {
    const std::string province = nameByCode(u8Substr(code, 0, 2) + "00");
    out = trim(province + "  " + nameByCode(code));
}

std::int32_t TXZQHDMCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TXZQHDMCodeDict.DoUpdateDict");
    try {
        Clear();
        logUpdate();
        const std::string file = reportsPath() + "CantonCode4.dat";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return 0;
        auto funcs = GetGlobalBaseFuncs();
        // A line has a fixed layout: four characters of code, then the stored name up to the end,
        // as in "4403" followed by the name.
        for (const auto& line : region::textLines(LoadFileToString(file))) {
            std::string name;
            const std::string stored = u8Substr(line, 4);
            // The stored name goes through the shared conversion when the base functions are
            // available; without them it is used as stored, less the outer blanks.
            if (funcs)
                funcs->ConvertDivisionName(stored, name);
            else
                name = trim(stored);
            // The list has no separate short names, so the name fills both columns.
            addRow(u8Substr(line, 0, 4), name, name);
        }
        return 0;
    } catch (const std::exception& e) {
        recordException("[TXZQHDMCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// ---- payee state and sex ----------------------------------------------------------------------

TNSRZTCodeDict::TNSRZTCodeDict() : TBuiltInCodeDict("纳税人状态", "9003", kNSRZT) {}
TNSRXBCodeDict::TNSRXBCodeDict() : TBuiltInCodeDict("性别", "9004", kNSRXB) {}

ComPtr<IGJDQCodeDict> NewGJDQCodeDict() { return makeCom<TGJDQCodeDict>(); }
ComPtr<IXZQHDMCodeDict> NewXZQHDMCodeDict() { return makeCom<TXZQHDMCodeDict>(); }
ComPtr<INSRZTCodeDict> NewNSRZTCodeDict() { return makeCom<TNSRZTCodeDict>(); }
ComPtr<INSRXBCodeDict> NewNSRXBCodeDict() { return makeCom<TNSRXBCodeDict>(); }

}  // namespace qwt
