/*
 * Answers questions about tax relief from two independent dictionaries. The first reads a relief
 * file and a treaty file in its constructor and on each Update, and adds a fixed three-row treaty
 * table that is searched by content code. The second reads one enciphered file and also filters by
 * flag, income category and validity period. Both keep full lists for turning stored codes into
 * names and shorter valid lists for offering choices. Paired code and name lists are filled in
 * step, because a lookup finds an index in one and reads the other. The text getters return one
 * entry per line, and methods for codes and names use the same filter so that their lines
 * correspond.
 */
#include "codedict/region_relief.h"

#include <filesystem>
#include <stdexcept>

#include "codedict/factories_region.h"
#include "codedict/region_text.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kTreatyNature = "我国对外签订的避免双重征税协定及内地对香港和澳门签订的避免双重征税安排";

// Each entry ends with a line break, the last one included; an empty list gives empty text.
std::string lines(const std::vector<std::string>& entries) {
    std::string out;
    for (const auto& e : entries) out += e + "\r\n";
    return out;
}

// Index of the first entry equal to the text without regard to case; -1 when none.
int indexOfText(const std::vector<std::string>& entries, const std::string& text) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (sameText(entries[i], text)) return static_cast<int>(i);
    return -1;
}

// Takes the -1 of indexOfText as it comes and answers with an empty text, so callers can chain the
// two without a check. The static string gives the returned reference something to refer to in
// that case.
const std::string& entryAt(const std::vector<std::string>& entries, int index) {
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(index)] : empty;
}

// The error_code form reports a path that cannot be examined as no file, instead of raising.
bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Null stands for a root that is no object, a missing member or a member of another type. The
// pointer leads into root, so the parsed document has to outlive it.
const nlohmann::json* arrayMember(const nlohmann::json& root, const char* name) {
    if (!root.is_object()) return nullptr;
    auto it = root.find(name);
    return it != root.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

// The treaty relief table the declarations of non-residents use.
struct TJMXXCodeDict::FixedRow {
    const char* itemCode;
    const char* itemName;
    const char* natureCode;
    const char* natureName;
};

// ---- TJMXXCodeDict ----------------------------------------------------------------------------

TJMXXNeighbours TJMXXNeighbours::fromServices() {
    // The month source is a replaceable function; this is the version that asks the running
    // program.
    TJMXXNeighbours n;
    n.incomeMonth = [] { return TCodeDict::CurrentIncomeMonth(); };
    return n;
}

// Loads at once, after the month source is in place. Update catches a std::exception from the
// load, so a failed one still gives a usable object, with loaded_ false.
TJMXXCodeDict::TJMXXCodeDict(TJMXXNeighbours neighbours) : neighbours_(std::move(neighbours)) { Update(""); }

// Loads the relief items first and the treaties second. If the treaty step fails, the new relief
// items stay in place while loaded_ turns false.
void TJMXXCodeDict::Update(const std::string& month) {
    TraceScope trace("TJMXXCodeDict.Update");
    try {
        LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "减免信息", "jmxxGz");
        // Months are compared as text, which equals date order for six digits: "202001" is above
        // "201912" and selects ssxdGz_2020.dat, while "201912" itself selects ssxdGz.dat. Without
        // a month source the text is empty and also selects ssxdGz.dat.
        const std::string incomeMonth = neighbours_.incomeMonth ? neighbours_.incomeMonth() : std::string();
        const std::string forMonth = month.empty() ? incomeMonth : month;
        const std::string configs = TCodeDict::ConfigsPath();
        if (!loadItems(configs + "jmxxGz.dat", forMonth)) return;
        // The treaty file follows the income month in force, whatever month was asked for.
        const std::string treatyFile = configs + (incomeMonth > "201912" ? "ssxdGz_2020.dat" : "ssxdGz.dat");
        if (!loadTreaties(treatyFile)) return;
        // These codes connect the fixed table with a content: fixedContentOf returns them by row
        // number. They are set once both files have loaded.
        dividendContent_ = "10";
        interestContent_ = "11";
        royaltyContent_ = "12";
        loadedItemCode_ = "SXA031900042";
    } catch (const std::exception& e) {
        loaded_ = false;
        LogError(std::string("[TJMXXCodeDict.Update]") + e.what());
    }
}

// Returns false when the file or its array is missing, which stops Update. The lists are cleared
// after both checks, so until then they hold the previous load.
bool TJMXXCodeDict::loadItems(const std::string& file, const std::string& month) {
    if (!isFile(file)) {
        loaded_ = false;
        LogErrorFmt("TJMXXCodeDict.Update 文件：%s不存在。", file);
        return false;
    }
    const auto root = region::parseJson(LoadFileToString(file));
    const nlohmann::json* list = arrayMember(root, "jmxxLb");
    if (!list) {
        // A damaged file is reported like a missing one; what was loaded before stays.
        loaded_ = false;
        LogErrorFmt("TJMXXCodeDict.Update 文件：%s不是有效的JSon格式。", file);
        return false;
    }
    // An empty list or a month before kStartMonth sets loaded_ to false but is no failure: the
    // rows are still read, true is returned and Update goes on to the treaties.
    loaded_ = !list->empty() && !(month < kStartMonth);
    items_.clear();
    for (const auto& element : *list) {
        Item item;
        item.code = JsonMemberText(element, "jmsxdm");
        item.name = JsonMemberText(element, "jmsxmc");
        if (const nlohmann::json* natures = arrayMember(element, "jmxzLb")) {
            for (const auto& nature : *natures) {
                std::string code = JsonMemberText(nature, "jmxzdm");
                std::string name = JsonMemberText(nature, "jmxzmc");
                const std::string yxbz = JsonMemberText(nature, "yxbz");
                // A missing flag counts as valid. Any other value, such as "N", keeps the entry
                // out of the valid lists but not out of the full ones.
                if (yxbz == "Y" || yxbz.empty()) {
                    // Copied here because the same strings are moved into the full lists below.
                    item.validCodes.push_back(code);
                    item.validNames.push_back(name);
                }
                item.natureCodes.push_back(std::move(code));
                item.natureNames.push_back(std::move(name));
            }
        }
        // Drops an item without a code or without any nature. One whose natures are all invalid
        // stays: its name can still be looked up, but the getters for valid items pass over it.
        if (!item.code.empty() && !item.natureCodes.empty()) items_.push_back(std::move(item));
    }
    return true;
}

// Both arrays are checked before anything is cleared, so a file lacking one of them does not leave
// half of the treaty data replaced.
bool TJMXXCodeDict::loadTreaties(const std::string& file) {
    if (!isFile(file)) {
        loaded_ = false;
        LogErrorFmt("TJMXXCodeDict.Update 文件：%s不存在。", file);
        return false;
    }
    const auto root = region::parseJson(LoadFileToString(file));
    const nlohmann::json* contents = arrayMember(root, "xdnrxxLb");
    const nlohmann::json* treaties = arrayMember(root, "ssxdxxLb");
    if (!contents || !treaties) {
        loaded_ = false;
        LogErrorFmt("TJMXXCodeDict.Update 文件：%s不是有效的JSon格式。", file);
        return false;
    }
    // Both flags must be "Y", in either case. A blank flag fails here, unlike the blank flag of a
    // nature in loadItems.
    auto inForce = [](const nlohmann::json& e) {
        return sameText(JsonMemberText(e, "yxbz"), "Y") && sameText(JsonMemberText(e, "xybz"), "Y");
    };
    contents_.clear();
    for (const auto& e : *contents) {
        if (!inForce(e)) continue;
        // The values go in by position, so their order is tied to the order of the fields in
        // Content.
        contents_.push_back({JsonMemberText(e, "xdnrmc"), JsonMemberText(e, "xdnrdm"),
                             JsonMemberText(e, "ssyhsxdm"), JsonMemberText(e, "ssyhsxmc"),
                             JsonMemberText(e, "jmjzdm"), JsonMemberText(e, "jmjzmc")});
    }
    treatyCodes_.clear();
    treatyNames_.clear();
    selectableCodes_.clear();
    selectableNames_.clear();
    for (const auto& e : *treaties) {
        const std::string code = JsonMemberText(e, "ssxddm");
        const std::string name = JsonMemberText(e, "ssxdmc");
        // The full lists take every treaty, so the name of one no longer in force can still be
        // found; the selectable lists below take only those in force. Code and name are added
        // together to keep their indexes equal.
        treatyCodes_.add(code);
        treatyNames_.add(name);
        if (inForce(e)) {
            selectableCodes_.add(code);
            selectableNames_.add(name);
        }
    }
    return true;
}

// The new object gets the same month source and reads the files itself in its constructor; the
// lists loaded here are not handed over.
void TJMXXCodeDict::NewJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) { out = makeCom<TJMXXCodeDict>(neighbours_); }

// Ignores case and takes the first match. The pointer leads into items_ and becomes invalid with
// the next load, so callers use it at once.
const TJMXXCodeDict::Item* TJMXXCodeDict::itemByCode(const std::string& code) const {
    for (const auto& item : items_)
        if (sameText(item.code, code)) return &item;
    return nullptr;
}

// Finds only contents in force, since loadTreaties leaves the others out.
const TJMXXCodeDict::Content* TJMXXCodeDict::contentByCode(const std::string& code) const {
    for (const auto& c : contents_)
        if (sameText(c.code, code)) return &c;
    return nullptr;
}

// Follows the order of items_, so line n here and line n of GetJMSXMCText describe the same item.
void TJMXXCodeDict::GetJMSXDMText(std::string& out) {
    out.clear();
    for (const auto& item : items_) out += item.code + "\r\n";
}

void TJMXXCodeDict::GetJMSXMCText(std::string& out) {
    out.clear();
    for (const auto& item : items_) out += item.name + "\r\n";
}

// Includes natures that are no longer valid; an unknown item gives empty text.
void TJMXXCodeDict::GetJMXZDMText(const std::string& itemCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? lines(item->natureCodes) : std::string();
}

void TJMXXCodeDict::GetJMXZMCText(const std::string& itemCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? lines(item->natureNames) : std::string();
}

// Lists an item only if at least one of its natures is valid. GetYXJMSXMCText has to apply the
// same test, or its lines would no longer match these.
void TJMXXCodeDict::GetYXJMSXDMText(std::string& out) {
    out.clear();
    for (const auto& item : items_)
        if (!item.validCodes.empty()) out += item.code + "\r\n";
}

void TJMXXCodeDict::GetYXJMSXMCText(std::string& out) {
    out.clear();
    for (const auto& item : items_)
        if (!item.validCodes.empty()) out += item.name + "\r\n";
}

void TJMXXCodeDict::GetYXJMXZDMText(const std::string& itemCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? lines(item->validCodes) : std::string();
}

void TJMXXCodeDict::GetYXJMXZMCText(const std::string& itemCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? lines(item->validNames) : std::string();
}

void TJMXXCodeDict::GetXDNRDMText(std::string& out) {
    out.clear();
    for (const auto& c : contents_) out += c.code + "\r\n";
}

void TJMXXCodeDict::GetXDNRMCText(std::string& out) {
    out.clear();
    for (const auto& c : contents_) out += c.name + "\r\n";
}

void TJMXXCodeDict::GetJMSXMCByDM(const std::string& itemCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? item->name : std::string();
}

// Items without a valid nature are passed over, not taken as the answer, so a later item of the
// same name that has one is still found.
void TJMXXCodeDict::GetYXJMSXDMByMC(const std::string& itemName, std::string& out) {
    out.clear();
    for (const auto& item : items_)
        if (sameText(item.name, itemName) && !item.validCodes.empty()) {
            out = item.code;
            return;
        }
}

// Works on the full lists, so a stored nature code gets its name even when it may no longer be
// chosen. An unknown item or nature gives empty text.
void TJMXXCodeDict::GetJMXZMCByDM(const std::string& itemCode, const std::string& natureCode, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? entryAt(item->natureNames, indexOfText(item->natureCodes, natureCode)) : std::string();
}

// Works on the valid lists, so the name of an invalid nature gives empty text although
// GetJMXZMCByDM can still name its code.
void TJMXXCodeDict::GetYXJMXZDMByMC(const std::string& itemCode, const std::string& natureName, std::string& out) {
    const Item* item = itemByCode(itemCode);
    out = item ? entryAt(item->validCodes, indexOfText(item->validNames, natureName)) : std::string();
}

void TJMXXCodeDict::GetXDNRMCByDM(const std::string& contentCode, std::string& out) {
    const Content* c = contentByCode(contentCode);
    out = c ? c->name : std::string();
}

void TJMXXCodeDict::GetXDNRDMByMC(const std::string& contentName, std::string& out) {
    out.clear();
    for (const auto& c : contents_)
        if (sameText(c.name, contentName)) {
            out = c.code;
            return;
        }
}

// This and the next three methods read different fields of the same content entry; all give empty
// text for a content that is unknown or not in force.
void TJMXXCodeDict::GetSSYHSXDMByXDNR(const std::string& contentCode, std::string& out) {
    const Content* c = contentByCode(contentCode);
    out = c ? c->preferenceCode : std::string();
}

void TJMXXCodeDict::GetSSYHSXMCByXDNR(const std::string& contentCode, std::string& out) {
    const Content* c = contentByCode(contentCode);
    out = c ? c->preferenceName : std::string();
}

void TJMXXCodeDict::GetJMJZDMByXDNR(const std::string& contentCode, std::string& out) {
    const Content* c = contentByCode(contentCode);
    out = c ? c->mechanismCode : std::string();
}

void TJMXXCodeDict::GetJMJZMCByXDNR(const std::string& contentCode, std::string& out) {
    const Content* c = contentByCode(contentCode);
    out = c ? c->mechanismName : std::string();
}

// Uses the full treaty lists, so a code that can no longer be selected still leads to its name.
// The index found among the codes is applied to the names.
void TJMXXCodeDict::GetSSXDMCByDM(const std::string& treatyCode, std::string& out) {
    out = treatyNames_.at(treatyCodes_.indexOf(treatyCode));
}

void TJMXXCodeDict::GetSSXDDMByMC(const std::string& treatyName, std::string& out) {
    out = treatyCodes_.at(treatyNames_.indexOf(treatyName));
}

// ---- the fixed treaty relief table ------------------------------------------------------------

// In the order dividends, interest, royalties (the content codes come from the treaty load).
const TJMXXCodeDict::FixedRow* TJMXXCodeDict::fixedRows() {
    // The row number is the link to fixedContentOf, and the loop in fixedRow counts to 3. Adding
    // or moving a row means changing both of them as well.
    static const TJMXXCodeDict::FixedRow rows[] = {
        {"SXA031900436", "税收协定减免股息所得个人所得税", "0005135401", kTreatyNature},
        {"SXA031900438", "税收协定减免利息所得个人所得税", "0005135501", kTreatyNature},
        {"SXA031900440", "税收协定减免特许权使用费所得个人所得税", "0005135601", kTreatyNature},
    };
    return rows;
}

// Row 0 gives the dividend code, row 1 the interest code and any other number the royalty code.
const std::string& TJMXXCodeDict::fixedContentOf(int row) const {
    return row == 0 ? dividendContent_ : row == 1 ? interestContent_ : royaltyContent_;
}

// A row must carry the content code and also pass the caller's test, which runs only after the
// content has matched. Content "11" with item SXA031900438 finds row 1; content "10" with the same
// item finds nothing, because row 0 has another item code.
const TJMXXCodeDict::FixedRow* TJMXXCodeDict::fixedRow(const std::string& contentCode,
                                                         const std::function<bool(const FixedRow&)>& test) const {
    const FixedRow* rows = fixedRows();
    for (int i = 0; i < 3; ++i)
        if (fixedContentOf(i) == contentCode && test(rows[i])) return &rows[i];
    return nullptr;
}

void TJMXXCodeDict::GetXDJMSXDMByXDNR(const std::string& contentCode, std::string& out) {
    // The test accepts anything, so the content code alone picks the row.
    const FixedRow* r = fixedRow(contentCode, [](const FixedRow&) { return true; });
    out = r ? r->itemCode : "";
}

void TJMXXCodeDict::GetXDJMSXMCByXDNR(const std::string& contentCode, std::string& out) {
    const FixedRow* r = fixedRow(contentCode, [](const FixedRow&) { return true; });
    out = r ? r->itemName : "";
}

void TJMXXCodeDict::GetXDJMXZDM(const std::string& contentCode, const std::string& itemCode, std::string& out) {
    // The item has to belong to the content. The comparison is exact here, while the lookups in
    // the loaded lists ignore case.
    const FixedRow* r = fixedRow(contentCode, [&](const FixedRow& f) { return itemCode == f.itemCode; });
    out = r ? r->natureCode : "";
}

void TJMXXCodeDict::GetXDJMXZMC(const std::string& contentCode, const std::string& itemCode, std::string& out) {
    const FixedRow* r = fixedRow(contentCode, [&](const FixedRow& f) { return itemCode == f.itemCode; });
    out = r ? r->natureName : "";
}

void TJMXXCodeDict::GetXDJMSXMCByDM(const std::string& contentCode, const std::string& itemCode, std::string& out) {
    const FixedRow* r = fixedRow(contentCode, [&](const FixedRow& f) { return itemCode == f.itemCode; });
    out = r ? r->itemName : "";
}

void TJMXXCodeDict::GetXDJMSXDMByMC(const std::string& contentCode, const std::string& itemName, std::string& out) {
    const FixedRow* r = fixedRow(contentCode, [&](const FixedRow& f) { return itemName == f.itemName; });
    out = r ? r->itemCode : "";
}

void TJMXXCodeDict::GetXDJMXZMCByDM(const std::string& contentCode, const std::string& itemCode,
                                    const std::string& natureCode, std::string& out) {
    // Content, item and nature code must all agree, so the method gives a name only for a complete
    // and consistent triple.
    const FixedRow* r = fixedRow(
        contentCode, [&](const FixedRow& f) { return itemCode == f.itemCode && natureCode == f.natureCode; });
    out = r ? r->natureName : "";
}

void TJMXXCodeDict::GetXDJMXZDMByMC(const std::string& contentCode, const std::string& itemCode,
                                    const std::string& natureName, std::string& out) {
    // All three rows share one nature name, so the name cannot tell them apart; content and item
    // decide. Content "12" with item SXA031900440 gives 0005135601.
    const FixedRow* r = fixedRow(
        contentCode, [&](const FixedRow& f) { return itemCode == f.itemCode && natureName == f.natureName; });
    out = r ? r->natureCode : "";
}

// ---- TJMXXYHCodeDict --------------------------------------------------------------------------

TJMXXYHCodeDict::TJMXXYHCodeDict()
    : BusinessObjectOn<TBaseCodeDict, IJMXXYHCodeDict>("减免信息优惠类型", "jmxxyhGz") {}

// Tests whether the validity span and the period overlap by at least a day. Ten characters drop a
// time part, and text order equals date order when both sides are written like 2021-12-31. A span
// ending 2021-12-31 covers December 2021 but not a period starting 2022-01-01. A blank yxqq sets
// no lower limit, while a blank yxqz fails against any non-empty periodStart.
bool TJMXXYHCodeDict::Nature::validIn(const std::string& periodStart, const std::string& periodEnd) const {
    return yxbz != "N" && !(u8Substr(yxqq, 0, 10) > periodEnd) && !(u8Substr(yxqz, 0, 10) < periodStart);
}

// Builds the new list aside and moves it into items_ at the end, so an exception midway leaves the
// previous list whole. The base class rows are not filled here; the methods below read items_.
std::int32_t TJMXXYHCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TJMXXYHCodeDict.DoUpdateDict");
    try {
        logUpdate();
        const std::string text = trim(GetConfigDecrypted("JMXXYH"));
        if (text.empty()) {
            // No file, or it cannot be deciphered: what was loaded before stays.
            errorInfo()->SetErrorFmt(kDictNoSourceCode, "编码字典[%s]配置文件不存在！", {FmtArg(caption_)});
            LogErrorFmt("编码字典[%s]配置文件不存在！", caption_);
            return -1;
        }
        const auto root = region::parseJson(text);
        if (!root.is_object()) throw std::runtime_error("减免信息优惠类型文件不是有效的JSon格式。");
        std::vector<Item> items;
        // An object without this array is no error: the list becomes empty and the load succeeds.
        if (auto it = root.find("jmxxLb"); it != root.end() && it->is_array()) {
            for (const auto& element : *it) {
                Item item;
                item.code = JsonMemberText(element, "jmsxdm");
                item.name = JsonMemberText(element, "jmsxmc");
                // The file's marking is turned round: "1" becomes flag "0", and every other value,
                // a missing one included, becomes "1". A caller passing flag 0 therefore gets the
                // entries marked "1" in the file.
                item.flag = JsonMemberText(element, "jmlx") == "1" ? "0" : "1";
                item.category = JsonMemberText(element, "sdxmdm");
                // An element that is no object gets the end position, so the test below skips its
                // natures and the item is dropped further down.
                auto natures = element.is_object() ? element.find("jmxzLb") : element.end();
                if (natures != element.end() && natures->is_array()) {
                    for (const auto& n : *natures) {
                        Nature nature{JsonMemberText(n, "jmxzdm"), JsonMemberText(n, "jmxzmc"),
                                      JsonMemberText(n, "yxbz"), JsonMemberText(n, "yxqq"),
                                      JsonMemberText(n, "yxqz")};
                        if (nature.yxbz == "Y" || nature.yxbz.empty()) {
                            item.validCodes.push_back(nature.code);
                            item.validNames.push_back(nature.name);
                        }
                        item.natureCodes.push_back(nature.code);
                        item.natureNames.push_back(nature.name);
                        // Moved last, because the lists above still copy its code and name. The
                        // whole record is kept for its dates, which the period methods need.
                        item.natures.push_back(std::move(nature));
                    }
                }
                if (!item.code.empty() && !item.natureCodes.empty()) items.push_back(std::move(item));
            }
        }
        items_ = std::move(items);
        return 0;
    } catch (const std::exception& e) {
        recordException("[TJMXXYHCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// Selects the items to offer for a flag and an income item. The item is reduced to its category,
// so "0101" becomes "0100"; an empty income item lifts the category condition. Items without a
// valid nature are left out.
std::vector<const TJMXXYHCodeDict::Item*> TJMXXYHCodeDict::listed(std::int32_t flag,
                                                                  const std::string& incomeItem) const {
    const std::string flagText = std::to_string(flag);
    const std::string category = u8Substr(incomeItem, 0, 2) + "00";
    std::vector<const Item*> out;
    for (const auto& item : items_)
        if (item.flag == flagText && (incomeItem.empty() || item.category == category) && !item.validCodes.empty())
            out.push_back(&item);
    return out;
}

// Narrows the listed items to those with at least one nature valid in the period.
std::vector<const TJMXXYHCodeDict::Item*> TJMXXYHCodeDict::listedIn(std::int32_t flag, const std::string& incomeItem,
                                                                    const std::string& periodStart,
                                                                    const std::string& periodEnd) const {
    std::vector<const Item*> out;
    for (const Item* item : listed(flag, incomeItem))
        for (const auto& n : item->natures)
            if (n.validIn(periodStart, periodEnd)) {
                out.push_back(item);
                // One fitting nature is enough; going on would list the item once for each.
                break;
            }
    return out;
}

// Finds one item by flag, category and code. Unlike in listed, an empty income item is no
// wildcard, because it is compared as category "00", and an item without valid natures can still
// be found.
const TJMXXYHCodeDict::Item* TJMXXYHCodeDict::matching(std::int32_t flag, const std::string& incomeItem,
                                                       const std::string& itemCode) const {
    const std::string flagText = std::to_string(flag);
    const std::string category = u8Substr(incomeItem, 0, 2) + "00";
    for (const auto& item : items_)
        if (item.flag == flagText && item.category == category && sameText(item.code, itemCode)) return &item;
    return nullptr;
}

// Shares its selection with GetYHJMSXMCText, so the lines of both texts correspond.
void TJMXXYHCodeDict::GetYHJMSXDMText(std::int32_t flag, const std::string& incomeItem, std::string& out) {
    out.clear();
    for (const Item* item : listed(flag, incomeItem)) out += item->code + "\r\n";
}

void TJMXXYHCodeDict::GetYHJMSXMCText(std::int32_t flag, const std::string& incomeItem, std::string& out) {
    out.clear();
    for (const Item* item : listed(flag, incomeItem)) out += item->name + "\r\n";
}

void TJMXXYHCodeDict::GetYHYXJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                        std::string& out) {
    // The item is looked up through all three keys, so an item code that exists under another flag
    // or category gives empty text.
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? lines(item->validCodes) : std::string();
}

void TJMXXYHCodeDict::GetYHYXJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                        std::string& out) {
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? lines(item->validNames) : std::string();
}

void TJMXXYHCodeDict::GetYHJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                      std::string& out) {
    // Reads the full list, so it can contain natures that GetYHYXJMXZDMText leaves out.
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? lines(item->natureCodes) : std::string();
}

void TJMXXYHCodeDict::GetYHJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                      std::string& out) {
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? lines(item->natureNames) : std::string();
}

// Neither flag nor category is asked for, so the first item with this code in file order supplies
// the name, valid or not.
void TJMXXYHCodeDict::GetYHJMSXMCByDM(const std::string& itemCode, std::string& out) {
    out.clear();
    for (const auto& item : items_)
        if (sameText(item.code, itemCode)) {
            out = item.name;
            return;
        }
}

// Passes over items without a valid nature, as the list offered for selection does.
void TJMXXYHCodeDict::GetYHJMSXDMByMC(const std::string& itemName, std::string& out) {
    out.clear();
    for (const auto& item : items_)
        if (sameText(item.name, itemName) && !item.validCodes.empty()) {
            out = item.code;
            return;
        }
}

void TJMXXYHCodeDict::GetYHJMXZMCByDM(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                      const std::string& natureCode, std::string& out) {
    // The nature is searched within the matched item alone, and in its full lists, so an expired
    // code still gets its name.
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? entryAt(item->natureNames, indexOfText(item->natureCodes, natureCode)) : std::string();
}

void TJMXXYHCodeDict::GetYHYXJMXZDMByMC(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                        const std::string& natureName, std::string& out) {
    const Item* item = matching(flag, incomeItem, itemCode);
    out = item ? entryAt(item->validCodes, indexOfText(item->validNames, natureName)) : std::string();
}

// Confirms that the item belongs to the flag and the category. It does not ask whether any nature
// of it is valid.
std::int32_t TJMXXYHCodeDict::VerifyJMSXDM(std::int32_t flag, const std::string& incomeItem,
                                           const std::string& itemCode) {
    try {
        return matching(flag, incomeItem, itemCode) ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TJMXXYHCodeDict.VerifyJMSXDM]") + e.what());
        return -1;
    }
}

void TJMXXYHCodeDict::GetQJJMSXDMText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                                      const std::string& periodEnd, std::string& out) {
    out.clear();
    for (const Item* item : listedIn(flag, incomeItem, periodStart, periodEnd)) out += item->code + "\r\n";
}

void TJMXXYHCodeDict::GetQJJMSXMCText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                                      const std::string& periodEnd, std::string& out) {
    out.clear();
    for (const Item* item : listedIn(flag, incomeItem, periodStart, periodEnd)) out += item->name + "\r\n";
}

// Serves codes and names with one loop, so both texts contain the same natures in the same order.
// Each nature is judged by its own dates, so an item can show some of its natures in one period
// and others in the next.
void TJMXXYHCodeDict::natureTextIn(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                   const std::string& periodStart, const std::string& periodEnd, bool names,
                                   std::string& out) const {
    out.clear();
    const Item* item = matching(flag, incomeItem, itemCode);
    if (!item) return;
    for (const auto& n : item->natures)
        if (n.validIn(periodStart, periodEnd)) out += (names ? n.name : n.code) + "\r\n";
}

void TJMXXYHCodeDict::GetQJJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                      const std::string& periodStart, const std::string& periodEnd, std::string& out) {
    natureTextIn(flag, incomeItem, itemCode, periodStart, periodEnd, false, out);
}

void TJMXXYHCodeDict::GetQJJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                      const std::string& periodStart, const std::string& periodEnd, std::string& out) {
    natureTextIn(flag, incomeItem, itemCode, periodStart, periodEnd, true, out);
}

ComPtr<IJMXXCodeDict> NewJMXXCodeDict() { return makeCom<TJMXXCodeDict>(); }
ComPtr<IJMXXYHCodeDict> NewJMXXYHCodeDict() { return makeCom<TJMXXYHCodeDict>(); }

}  // namespace qwt
