/*
 * Loads three settings dictionaries into the base class's code, name and alias rows. Each
 * DoUpdateDict is one load: it returns 0 or -1 and turns a std::exception into a log entry and -1.
 * The income-item load passes the agent's rules text from the database through a JSON array to
 * rows, taking names and sub-items from the shared income-item dictionary. The address load turns
 * one enciphered JSON object into one row, and the system parameters come from constants. The last
 * one also keeps two lists parallel to the rows, so each row needs an entry in both.
 */
#include "kernel/rtl/json.h"
#include "codedict/match_settings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "codedict/factories_match.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

using ItemGetter = void (ISDXMCodeDict::*)(std::string&);

// Pointers to members rather than values: the tables below stay constant data, and the texts are
// fetched at load time from whichever dictionary object the service hands out.
struct SubItem {
    ItemGetter code;
    ItemGetter name;
};

// Token pasting keeps the leading zero, so 0101 becomes Get0101DM and Get0101MC. The pair comes
// from one argument, so code and name cannot belong to different items.
#define QWT_SUB_ITEM(k) SubItem{&ISDXMCodeDict::Get##k##DM, &ISDXMCodeDict::Get##k##MC}

// The items a category code opens too, in the order they are listed.
const SubItem kWageItems[] = {
    QWT_SUB_ITEM(0101), QWT_SUB_ITEM(0102), QWT_SUB_ITEM(0103), QWT_SUB_ITEM(0104), QWT_SUB_ITEM(0105),
    QWT_SUB_ITEM(0106), QWT_SUB_ITEM(0107), QWT_SUB_ITEM(0108), QWT_SUB_ITEM(0109), QWT_SUB_ITEM(0110),
    QWT_SUB_ITEM(0112), QWT_SUB_ITEM(0113), QWT_SUB_ITEM(0111), QWT_SUB_ITEM(0114),
};
const SubItem kRoyaltyItems[] = {QWT_SUB_ITEM(0401), QWT_SUB_ITEM(0402), QWT_SUB_ITEM(0403), QWT_SUB_ITEM(0499)};
// One-entry arrays let the same loop serve these categories as the longer tables.
const SubItem kItem0500[] = {QWT_SUB_ITEM(0500)};
const SubItem kItem0600[] = {QWT_SUB_ITEM(0600)};

#undef QWT_SUB_ITEM

// Accepts the forms an array element may take: a string as it stands, a number as its JSON text,
// or an object holding the code as a string under codeKey. Anything else gives empty text. A JSON
// number cannot carry a leading zero, so 100 yields "100" and does not match the category "0100";
// such codes have to arrive as strings.
std::string elementText(const nlohmann::json& element, const std::string& codeKey) {
    if (element.is_string()) return element.get<std::string>();
    if (element.is_number()) return element.dump();
    if (element.is_object()) {
        auto it = element.find(codeKey);
        if (it != element.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

}  // namespace

// ---- THZSBKTXXCodeDict ------------------------------------------------------------------------

THZSBKTXXCodeDict::THZSBKTXXCodeDict()
    : BusinessObjectOn<TBaseCodeDict, IHZSBKTXXCodeDict>("汇总申报开通信息", "hzsbktxx", "sdxm") {}

// The force argument has no effect: each call reads the rules again.
std::int32_t THZSBKTXXCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("THZSBKTXXCodeDict.DoUpdateDict");
    try {
        return PraseGzxx("hzsbktxxLb") == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        recordException("[THZSBKTXXCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// The alias has to be copied before the name is moved away; the row then shows the same text as
// name and alias.
void THZSBKTXXCodeDict::addItem(std::string code, std::string name) {
    std::string alias = name;
    addRow(std::move(code), std::move(name), std::move(alias));
}

// Fills the rows in array order. An element gives a row of its own, and a category code is
// followed directly by the items of its table: "0400" adds one row for itself and four from
// kRoyaltyItems.
std::int32_t THZSBKTXXCodeDict::PraseGzxx(const std::string& arrayName) {
    TraceScope trace("THZSBKTXXCodeDict.PraseGzxx");
    try {
        // Clearing comes first, so a load that fails later does not bring back the rows of the one
        // before.
        Clear();
        logUpdate();
        const auto root = ParseBoundedJson<nlohmann::json>(trim(GetConfigJOSNBySelf(typeId_, CurrentAgentId())));
        const nlohmann::json* array = rulesArray(root, arrayName);
        if (!array) return -1;

        ComPtr<ISDXMCodeDict> items;
        // A missing service leaves items null as well, so the one check below covers both cases.
        // The dictionary is needed before the loop, which takes every name from it.
        if (auto service = GetCodeDictService()) service->GetSDXMCodeDict(items);
        if (!items) throw std::runtime_error("所得项目字典不可用");
        // The generic parameter binds to the array itself, not to a pointer, so the loop knows the
        // length of each table although the lengths differ.
        auto addSubItems = [&](const auto& subItems) {
            for (const auto& sub : subItems) {
                std::string code, name;
                (items.get()->*sub.code)(code);
                (items.get()->*sub.name)(name);
                addItem(std::move(code), std::move(name));
            }
        };
        for (const auto& element : *array) {
            const std::string code = elementText(element, codeKey_);
            std::string name;
            items->GetNameByCode(code, name);
            // The code is passed as a copy because it is still compared below; the name is not
            // needed again and is moved.
            addItem(code, std::move(name));
            if (code == "0100")
                addSubItems(kWageItems);
            else if (code == "0400")
                addSubItems(kRoyaltyItems);
            else if (code == "0500")
                addSubItems(kItem0500);
            else if (code == "0600")
                addSubItems(kItem0600);
        }
        return 0;
    } catch (const std::exception& e) {
        recordException("[THZSBKTXXCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// Both values are bound to the placeholders instead of being written into the SQL text. A failed
// query, a missing row and an exception all end in empty text, with a log line telling them apart.
std::string THZSBKTXXCodeDict::GetConfigJOSNBySelf(const std::string& typeId, std::int32_t agentId) {
    TraceScope trace("THZSBKTXXCodeDict.GetConfigJOSNBySelf");
    try {
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        if (!db) throw std::runtime_error("数据库连接不可用");
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) throw std::runtime_error("无法创建数据库查询");
        // Closes the query on every way out: the early returns, the normal return and an
        // exception. It is declared after the ComPtr and therefore destroyed before it, so the raw
        // pointer still refers to a held object when Close runs.
        struct Closer {
            IDBQuery* q;
            ~Closer() { q->Close(); }
        } closer{query.get()};
        std::string error;
        if (!OpenQuery(query.get(), "SELECT GZXX FROM PZB_NEW WHERE LXID=? AND Kjywrid=? ",
                       {typeId, std::int64_t{agentId}}, error)) {
            LogInfoFmt("查询企业[%d]的[%s]类型信息出错，请检查！", agentId, typeId);
            return {};
        }
        // Being at the end straight after opening means that no row matched. Otherwise the first
        // row alone is read, and the statement sets no order among several.
        if (query->Eof()) {
            LogInfoFmt("企业[%d]的[%s]类型信息不存在，请检查！", agentId, typeId);
            return {};
        }
        std::string text;
        query->GetFirstText(text);
        return text;
    } catch (const std::exception& e) {
        LogError(std::string("[THZSBKTXXCodeDict.GetConfigJOSNBySelf]") + e.what());
        return {};
    }
}

// ---- TQHAPPDownLoadUrlCodeDict ----------------------------------------------------------------

TQHAPPDownLoadUrlCodeDict::TQHAPPDownLoadUrlCodeDict()
    : BusinessObjectOn<TBaseCodeDict, IQHAPPDownLoadUrlCodeDict>("QHAPP下载地址编码字典", "AppDownLoad") {}

std::int32_t TQHAPPDownLoadUrlCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TQHAPPDownLoadUrlCodeDict.DoUpdateDict");
    try {
        const std::string text = GetConfigDecrypted(typeId_);
        // Stops before the parser sees an empty text, so a missing file gets its own log message
        // instead of a JSON error.
        if (text.empty()) {
            LogError("TQHAPPDownLoadUrlCodeDict.DoUpdateDict 文件不存在或内容为空。");
            return -1;
        }
        const auto root = ParseBoundedJson<nlohmann::json>(text);
        if (!root.is_object()) throw std::runtime_error("下载地址文件不是JSON对象");
        std::string web = JsonMemberText(root, "WebUrl");
        // Copied while web still holds the address; the call below moves it.
        std::string alias = web;
        addRow(JsonMemberText(root, "AppUrl"), std::move(web), std::move(alias));
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQHAPPDownLoadUrlCodeDict.DoUpdateDict]") + e.what());
        return -1;
    }
}

// ---- TXTCSCodeDict ----------------------------------------------------------------------------

TXTCSCodeDict::TXTCSCodeDict() : BusinessObjectOn<TBaseCodeDict, IXTCSCodeDict>("系统参数字典", "xtcsGz", "dm", "mc") {}

// The rows and the two lists share one index, so they have to be emptied together. Clearing the
// rows alone would pair new rows with old values.
void TXTCSCodeDict::Clear() {
    TBaseCodeDict::Clear();
    extras_.clear();
    values_.clear();
}

std::int32_t TXTCSCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TXTCSCodeDict.DoUpdateDict");
    try {
        return PraseGzxx("gzLb") == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TXTCSCodeDict.DoUpdateDict]") + e.what());
        return -1;
    }
}

std::int32_t TXTCSCodeDict::PraseGzxx(const std::string&) {
    TraceScope trace("TXTCSCodeDict.PraseGzxx");
    try {
        Clear();
        logUpdate();
        // This row and the two additions after it form one entry. A further parameter needs all
        // three calls, in the same order, or GetNRByCode returns the value of another row.
        addRow("qzsbbs", "强制申报标识", "强制申报标识");
        extras_.add("");
        values_.add("N");
        return 0;
    } catch (const std::exception& e) {
        recordException("[TXTCSCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

// Finds the row of the code and takes the value at the same index: "qzsbbs" is row 0 and gives
// "N". A std::exception from either step is recorded and leaves the output empty.
void TXTCSCodeDict::GetNRByCode(const std::string& code, std::string& out) {
    try {
        out = values_.at(IndexOfCode(code));
    } catch (const std::exception& e) {
        recordException("[TXTCSCodeDict.GetNRByCode]", e.what());
        out.clear();
    }
}

// ---- factories --------------------------------------------------------------------------------

ComPtr<IHZSBKTXXCodeDict> NewHZSBKTXXCodeDict() { return makeCom<THZSBKTXXCodeDict>(); }
ComPtr<IQHAPPDownLoadUrlCodeDict> NewQHAPPDownLoadUrlCodeDict() { return makeCom<TQHAPPDownLoadUrlCodeDict>(); }
ComPtr<IXTCSCodeDict> NewXTCSCodeDict() { return makeCom<TXTCSCodeDict>(); }

}  // namespace qwt
