/*
 * Fills and queries the income-item dictionary from a constant table. DoUpdateDict runs
 * loadBuiltIn, which checks that a rule set exists, sorts the table by code and adds one entry per
 * row to each parallel list, so that a row index found by code or name also picks the tax-item
 * code, current code and sub-items. The category names follow, then the fixed fields and the
 * non-wage set, which are derived from what was loaded before them. A failed load empties the
 * lists and returns -1, while the fixed fields survive Clear.
 */
#include "codedict/sdxm.h"

#include <algorithm>
#include <stdexcept>

#include "codedict/factories.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The pointers refer to string literals in a constant table, so the load can stage rows by address
// without copying them.
struct IncomeItem {
    const char* code;
    const char* name;
    const char* taxItemCode;  // 征收品目代码; empty for business income
};

// In the order the table is staged; the load sorts it by code.
constexpr IncomeItem kItems[] = {
    {"0100", "工资薪金所得", "101060100"},
    {"0101", "正常工资薪金", "101060100"},
    {"0102", "无住所个人正常工资薪金", "101060100"},
    {"0103", "全年一次性奖金收入", "101060100"},
    {"0104", "无住所个人数月奖金", "101060100"},
    {"0107", "内退一次性补偿金", "101060100"},
    {"0108", "解除劳动合同一次性补偿金", "101060100"},
    {"0109", "个人股权激励收入", "101060100"},
    {"0110", "年金领取", "101060100"},
    {"0111", "提前退休一次性补贴", "101060100"},
    {"0112", "央企负责人绩效薪金延期兑现收入和任期奖励", "101060100"},
    {"0113", "单位低价向职工售房", "101060100"},
    {"0114", "税收递延型商业养老金", "101060100"},
    {"0200", "经营所得", ""},
    {"0400", "劳务报酬", "101060400"},
    {"0500", "稿酬所得", "101060500"},
    {"0600", "特许权使用费所得", "101060600"},
    {"0701", "上市公司股息红利所得(沪市、深市、创业板)", "101060799"},
    {"0702", "三板市场股息红利所得", "101060799"},
    {"0703", "证券资金利息所得", "101060799"},
    {"0704", "国债利息", "101060799"},
    {"0705", "国家发行的金融债券利息", "101060799"},
    {"0706", "地方政府债券利息", "101060799"},
    {"0707", "储蓄存款利息所得", "101060701"},
    {"0708", "税收递延型商业养老金（已失效）", "101060799"},
    {"0799", "其他利息、股息、红利所得", "101060799"},
    {"0709", "持有创新企业境内发行存托凭证", "101060799"},
    {"0800", "财产租赁所得", "101060899"},
    {"0801", "个人房屋出租所得", "101060801"},
    {"0899", "其他财产租赁所得", "101060899"},
    {"0900", "财产转让所得", "101060900"},
    {"0901", "股票转让所得", "101060904"},
    {"0902", "个人房屋转让所得", "101060902"},
    {"0903", "限售股转让所得", "101060901"},
    {"0904", "财产拍卖所得及回流文物拍卖所得", "101060903"},
    {"0905", "股权转让所得", "101060905"},
    {"0999", "其他财产转让所得", "101060999"},
    {"1001", "省级、部级、军级奖金", "101061000"},
    {"1002", "外国组织和国际组织奖金", "101061000"},
    {"1003", "见义勇为奖金", "101061000"},
    {"1004", "举报、协查违法犯罪奖金", "101061000"},
    {"1005", "社会福利募捐奖金、体彩奖金", "101061000"},
    {"1006", "有奖发票奖金", "101061000"},
    {"1008", "随机赠送礼品", "101061000"},
    {"1099", "其他偶然所得", "101061000"},
    {"0401", "一般劳务报酬所得", "101060400"},
    {"0402", "保险营销员佣金收入", "101060400"},
    {"0403", "证券经纪人佣金收入", "101060400"},
    {"0489", "其他连续劳务报酬", "101060400"},
    {"0499", "其他非连续劳务报酬", "101060400"},
};

// Names for codes outside the table (only GetNameByCode falls back to them).
constexpr std::pair<const char*, const char*> kCategories[] = {
    {"工资薪金", "0100"},       {"生产、经营", "0200"},     {"承包经营、承租经营", "0301"},
    {"房屋转让所得", "0902"}, {"财产租赁所得", "0800"}, {"财产转让所得", "0900"},
};

constexpr const char* kRestrictedShares = "0903";  // 限售股转让所得: wage-like for the non-wage set

// Searches the constant table, not the loaded rows, so the constructor can use it before a load.
// An unknown code gives an empty literal, never null, which keeps the assignment to std::string
// valid.
const char* builtInName(std::string_view code) {
    for (const auto& item : kItems)
        if (code == item.code) return item.name;
    return "";
}

// The key of a fixed field: the item code, except the two annuity fields.
const char* fixedCode(int item) {
    // The macro list that builds this array also builds the FixedItem enum, so an enum value is
    // the index of its own code. The index is not range-checked and must lie below ItemCount.
    static const char* const codes[] = {
#define QWT_SDXM_CODE(k) #k,
        QWT_SDXM_FIXED_ITEMS(QWT_SDXM_CODE)
#undef QWT_SDXM_CODE
    };
    // The macro yields the texts QYNJ and ZYNJ for these two, which are no codes of the table, so
    // they are mapped by hand to the rows 0112 and 0113.
    if (item == TSDXMCodeDict::ItemQYNJ) return "0112";
    if (item == TSDXMCodeDict::ItemZYNJ) return "0113";
    return codes[item];
}

}  // namespace

// Fills only the fixed fields; the rows, category names and non-wage set come with DoUpdateDict.
TSDXMCodeDict::TSDXMCodeDict() : BusinessObjectOn<TBaseCodeDict, ISDXMCodeDict>("所得项目", "sdxxGz") {
    // What the fields hold before the first successful load, which changes several of them.
    for (int i = 0; i < ItemCount; ++i) fixed_[i].first = fixedCode(i);
    const std::pair<FixedItem, const char*> before[] = {
        {Item0400, "0401"}, {Item0500, "0501"}, {Item0600, "0601"}, {Item0800, "0801"},
        {Item0900, "0901"}, {Item0903, "0904"}, {Item0904, "0905"}, {Item0200, "0201"},
        {Item0899, "0803"}, {Item0905, "0906"}, {Item0901, "0907"}, {Item0801, ""},
        {Item0401, ""},     {Item0402, ""},     {Item0403, ""},     {Item0499, ""},
        {Item0489, ""},     {Item0708, ""},     {Item1008, ""},     {ItemQYNJ, ""},
        {ItemZYNJ, ""},
    };
    // Must follow the loop above, whose codes it replaces: Item0400 goes from 0400 to 0401 here,
    // and a load sets it back to 0400.
    for (const auto& [item, code] : before) fixed_[item].first = code;
    // These fourteen fields have their names from the start; the names of the others stay empty
    // until a load.
    for (FixedItem item : {Item0702, Item0703, Item0704, Item0705, Item0706, Item0707, Item0799, Item0709, Item1002,
                           Item1003, Item1004, Item1005, Item1006, Item1099})
        fixed_[item].second = builtInName(fixedCode(item));
}

void TSDXMCodeDict::GetNameByCode(const std::string& code, std::string& out) {
    TBaseCodeDict::GetNameByCode(code, out);
    if (!out.empty()) return;
    // With the built-in table loaded only 0301 is decided here. The other five category codes are
    // rows, so 0902 keeps its row name 个人房屋转让所得 rather than the category's 房屋转让所得.
    for (const auto& [name, categoryCode] : categories_)
        if (sameText(categoryCode, code)) {
            out = name;
            return;
        }
}

// The lists that run parallel to the rows must go together with them, or old entries would shift
// the indexes of the next load. fixed_ is not touched.
void TSDXMCodeDict::Clear() {
    TBaseCodeDict::Clear();
    taxItemCodes_.clear();
    currentCodes_.clear();
    subItems_.clear();
    categories_.clear();
    nonWage_.clear();
    nonWageFolded_.clear();
}

// The row index from names_ is used directly in taxItemCodes_, which holds only while both lists
// are filled in step.
void TSDXMCodeDict::GetZSPMDMByName(const std::string& name, std::string& out) {
    out = taxItemCodes_.at(names_.indexOf(name));
}

void TSDXMCodeDict::GetZSPMDMByCode(const std::string& code, std::string& out) {
    out = taxItemCodes_.at(codes_.indexOf(code));
}

// Name, alias and code are tried in that order and the first hit wins: 劳务报酬 is found as a name and
// 0400 as a code, and both give 101060400.
void TSDXMCodeDict::GetZSPMDMByAny(const std::string& text, std::string& out) {
    int row = names_.indexOf(text);
    if (row < 0) row = aliases_.indexOf(text);
    if (row < 0) row = codes_.indexOf(text);
    out = taxItemCodes_.at(row);
}

// loadBuiltIn stores each row's own code as its current code, so a known code such as 0400 maps to
// itself.
void TSDXMCodeDict::GetSDXMDMNew(const std::string& code, std::string& out) {
    out = currentCodes_.at(codes_.indexOf(code));
}

// The argument must be folded by the same upperCase that loadBuiltIn applies to the stored codes.
// A code that is no row, such as 0301, gives false just as a wage code does.
bool TSDXMCodeDict::IsFGZSDXM(const std::string& code) {
    return nonWageFolded_.find(upperCase(code)) != nonWageFolded_.end();
}

// With the separator "," and a single quote as quote, the codes come out as '0200','0400','0401'
// and so on; an empty set gives an empty text.
void TSDXMCodeDict::joinNonWage(const std::string& separator, const std::string& quote, bool names,
                                std::string& out) {
    std::vector<std::string> quoted;
    quoted.reserve(nonWage_.size());
    for (const auto& code : nonWage_) quoted.push_back(quote + (names ? nameByCode(code) : code) + quote);
    out = join(quoted, separator);
}

void TSDXMCodeDict::GetFGZSDXMDMText(const std::string& separator, const std::string& quote, std::string& out) {
    joinNonWage(separator, quote, false, out);
}

void TSDXMCodeDict::GetFGZSDXMMCText(const std::string& separator, const std::string& quote, std::string& out) {
    joinNonWage(separator, quote, true, out);
}

// A code without a name is skipped together with its comma; "0400,0500" gives 劳务报酬,稿酬所得.
void TSDXMCodeDict::GetMCByDMList(const std::string& codes, std::string& out) {
    out.clear();
    const auto list = SplitCommaText(codes);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = nameByCode(list[i]);
        if (name.empty()) continue;
        out += name;
        if (i + 1 < list.size()) out += ",";
    }
}

// The pointer leads into subItems_ and is valid only until the next Clear or load. Null means an
// unknown code; a known row without sub-items gives an empty list instead.
const std::vector<TSDXMCodeDict::SubItem>* TSDXMCodeDict::subItemsOf(const std::string& code) const {
    const int row = codes_.indexOf(code);
    if (row < 0 || row >= static_cast<int>(subItems_.size())) return nullptr;
    return &subItems_[static_cast<std::size_t>(row)];
}

void TSDXMCodeDict::GetZMMCText(const std::string& code, std::string& out) {
    out.clear();
    if (auto items = subItemsOf(code)) {
        std::vector<std::string> names;
        for (const auto& s : *items) names.push_back(s.name);
        out = join(names, ",");
    }
}

void TSDXMCodeDict::GetZMDMText(const std::string& code, std::string& out) {
    out.clear();
    if (auto items = subItemsOf(code)) {
        std::vector<std::string> subCodes;
        for (const auto& s : *items) subCodes.push_back(s.code);
        out = join(subCodes, ",");
    }
}

std::int32_t TSDXMCodeDict::IndexOfZMDM(const std::string& code, const std::string& subCode) {
    if (auto items = subItemsOf(code))
        for (std::size_t i = 0; i < items->size(); ++i)
            if (sameText((*items)[i].code, subCode)) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TSDXMCodeDict::IndexOfZMMC(const std::string& code, const std::string& subName) {
    if (auto items = subItemsOf(code))
        for (std::size_t i = 0; i < items->size(); ++i)
            if (sameText((*items)[i].name, subName)) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TSDXMCodeDict::GetZMCount(const std::string& code) {
    auto items = subItemsOf(code);
    return items ? static_cast<std::int32_t>(items->size()) : 0;
}

void TSDXMCodeDict::GetZMMCByDM(const std::string& code, const std::string& subCode, std::string& out) {
    const int i = IndexOfZMDM(code, subCode);
    // An index of zero or more means that subItemsOf has just found this row, so its result cannot
    // be null here.
    out = i >= 0 ? (*subItemsOf(code))[static_cast<std::size_t>(i)].name : std::string();
}

void TSDXMCodeDict::GetZMDMByMC(const std::string& code, const std::string& subName, std::string& out) {
    const int i = IndexOfZMMC(code, subName);
    out = i >= 0 ? (*subItemsOf(code))[static_cast<std::size_t>(i)].code : std::string();
}

// The force argument is ignored: each call rebuilds the whole table.
std::int32_t TSDXMCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TSDXMCodeDict.DoUpdateDict");
    try {
        return loadBuiltIn();
    } catch (const std::exception& e) {
        // loadBuiltIn turns its own standard exceptions into -1, so this handler sees only what
        // escapes from there, such as a throw inside its catch block.
        recordException("[TSDXMCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TSDXMCodeDict::loadBuiltIn() {
    TraceScope trace("TSDXMCodeDict.PraseGzxx_NZ");
    try {
        // Without this a repeated load would append a second set of rows to the first.
        Clear();
        logUpdate();
        // The rows are the program's own, but they need the income-item rules: those the tax
        // servers delivered for the company, else the file the program folder ships
        // (Configs/sdxxGz.dat) until they do. Without either there are none.
        const std::string rules = trim(GetConfigJOSN(typeId_, CurrentAgentId()));
        // The rules are tested only for being there and being JSON; the rows below take nothing
        // from them. An empty text is no JSON, so it leads to the second source, which is asked
        // only when the first fails. The throw ends in the catch below.
        if (!nlohmann::json::accept(rules) && GetConfigJSonEx(typeId_, CurrentAgentId()).is_null())
            throw std::runtime_error("编码字典[" + typeId_ + "]的规则未下发或不是有效的JSON");

        std::vector<const IncomeItem*> staged;
        // Of several rows with the same code the first would win; the fifty codes of the table are
        // distinct, so all are staged.
        for (const auto& item : kItems)
            if (std::none_of(staged.begin(), staged.end(), [&](const IncomeItem* s) { return sameText(s->code, item.code); }))
                staged.push_back(&item);
        // Sorts by the characters of the code: 0709, staged after 0799, moves before it, and 0401
        // moves from the tail to just behind 0400.
        std::stable_sort(staged.begin(), staged.end(),
                         [](const IncomeItem* a, const IncomeItem* b) { return std::string_view(a->code) < b->code; });
        // Each pass must add exactly one entry to every parallel list, even the empty tax-item
        // code of 0200, or later rows would read their neighbour's values.
        for (const IncomeItem* item : staged) {
            addRow(item->code, item->name, item->name);
            taxItemCodes_.add(item->taxItemCode);
            currentCodes_.add(item->code);
            subItems_.emplace_back();
        }
        for (const auto& [name, code] : kCategories) categories_.emplace_back(name, code);
        // Needs the rows and categories above, since the names are looked up in them: 0301 is only
        // a category, while 0105, 0106, 9901 and 9999 are in neither list.
        for (int i = 0; i < ItemCount; ++i) {
            fixed_[i].first = fixedCode(i);
            fixed_[i].second = nameByCode(fixed_[i].first);
        }
        // Leaves out the 13 codes that begin with 01 as well as 0903, so 36 of the 50 rows remain,
        // in ascending order.
        for (const auto& code : codes_.items())
            if (!startsText(code, "01") && code != kRestrictedShares) {
                nonWage_.push_back(code);
                nonWageFolded_.insert(upperCase(code));
            }
        return 0;
    } catch (const std::exception& e) {
        // Drops rows added before the throw, so that no half-filled table remains. The content of
        // an earlier load is already gone, as Clear also ran at the start.
        Clear();
        recordException("[TSDXMCodeDict.PraseGzxx_NZ]", e.what());
        return -1;
    }
}

ComPtr<ISDXMCodeDict> NewSDXMCodeDict() { return makeCom<TSDXMCodeDict>(); }

}  // namespace qwt
