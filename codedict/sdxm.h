/*
 * Declares a dictionary that answers questions about income items in two ways. Look-ups by code or
 * name go through a row index shared by the base lists and the parallel lists kept here, and they
 * need a loaded table. The fixed getters read an array indexed by an enum made from the macro
 * list; it holds provisional values from construction on, is rewritten by a successful load and is
 * not emptied by Clear. Code that compares fixed codes with row codes therefore needs a load
 * first.
 */
#pragma once
// Income items (所得项目), built into the program: 50 rows with their tax-item codes
// (征收品目代码), the non-wage set, the category names that stand in for codes outside the table
// and one fixed (code, name) field per item the business libraries handle themselves.
#include <array>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts.h"

// The items with fixed getters, in the order of the fields (not the slot order).
#define QWT_SDXM_FIXED_ITEMS(X)                                                                      \
    X(0100) X(0101) X(0102) X(0103) X(0104) X(0105) X(0106) X(0107) X(0108) X(0109) X(0110) X(0111)  \
    X(0112) X(0113) X(0114) X(0200) X(0301) X(0400) X(0401) X(0402) X(0403) X(0489) X(0499) X(0500)  \
    X(0600) X(0701) X(0702) X(0703) X(0704) X(0705) X(0706) X(0707) X(0708) X(0709) X(0799) X(0800)  \
    X(0801) X(0899) X(0900) X(0901) X(0902) X(0903) X(0904) X(0905) X(0999) X(1001) X(1002) X(1003)  \
    X(1004) X(1005) X(1006) X(1008) X(1099) X(9901) X(9999) X(QYNJ) X(ZYNJ)

namespace qwt {

// No method declared here edits a single row: the content changes only as a whole, through Clear
// and DoUpdateDict. Text results are returned through the out parameter.
class TSDXMCodeDict : public BusinessObjectOn<TBaseCodeDict, ISDXMCodeDict> {
    QWT_CLASS_NAME(TSDXMCodeDict)

public:
    // Index into fixed_. A new entry in the macro list extends this enum, the key table in
    // fixedCode and the array together, but its pair of getters has to be written by hand.
    enum FixedItem {
#define QWT_SDXM_ENUM(k) Item##k,
        // Expands to Item0100 = 0, Item0101 = 1 and so on, so ItemCount, standing last, equals the
        // number of fields, 57.
        QWT_SDXM_FIXED_ITEMS(QWT_SDXM_ENUM)
#undef QWT_SDXM_ENUM
        ItemCount
    };

    // Gives the fixed fields provisional codes, some of which differ from the loaded ones or are
    // empty.
    TSDXMCodeDict();

    // The base look-up, else the category names (so "0301" has a name); else nothing.
    void GetNameByCode(const std::string& code, std::string& out) override;
    // Empties the rows and all that is derived from them, but leaves the fixed fields as they are.
    void Clear() override;

    // The tax-item code of the row with this name; empty for 经营所得, whose row carries none.
    void GetZSPMDMByName(const std::string& name, std::string& out) override;
    // Several items can share one tax-item code: 0100 and 0101 both give 101060100, so the result
    // does not lead back to a single item.
    void GetZSPMDMByCode(const std::string& code, std::string& out) override;
    // Takes a name, an alias or a code, for callers that do not know which of them the text is.
    void GetZSPMDMByAny(const std::string& text, std::string& out) override;
    // With the built-in rows the result is the code that was asked for.
    void GetSDXMDMNew(const std::string& code, std::string& out) override;
    // False for codes beginning with 01, for 0903, for codes that are no row, and for every code
    // while nothing is loaded.
    bool IsFGZSDXM(const std::string& code) override;
    // Lists the set that IsFGZSDXM tests, in row order, with the quote put on both sides of each
    // code.
    void GetFGZSDXMDMText(const std::string& separator, const std::string& quote, std::string& out) override;
    // Same order and quoting as the code list, so the two texts match entry by entry.
    void GetFGZSDXMMCText(const std::string& separator, const std::string& quote, std::string& out) override;
    // Takes a comma-separated list of codes and keeps its order in the names.
    void GetMCByDMList(const std::string& codes, std::string& out) override;
    // Joins the sub-item names with commas; an unknown code and a row without sub-items both give
    // an empty text.
    void GetZMMCText(const std::string& code, std::string& out) override;
    void GetZMDMText(const std::string& code, std::string& out) override;
    // Zero-based position within the sub-items of one row; -1 when either the row or the sub-code
    // is missing.
    std::int32_t IndexOfZMDM(const std::string& code, const std::string& subCode) override;
    std::int32_t IndexOfZMMC(const std::string& code, const std::string& subName) override;
    // Zero for an unknown code too, so the count does not tell whether the row exists.
    std::int32_t GetZMCount(const std::string& code) override;
    // Goes through IndexOfZMDM and gives an empty text where that returns -1.
    void GetZMMCByDM(const std::string& code, const std::string& subCode, std::string& out) override;
    void GetZMDMByMC(const std::string& code, const std::string& subName, std::string& out) override;

    // One fixed (code, name) field per item of QWT_SDXM_FIXED_ITEMS.
    void Get0100DM(std::string& out) override { out = fixed_[Item0100].first; }
    // Empty until the first successful load, like the names of most wage items below.
    void Get0100MC(std::string& out) override { out = fixed_[Item0100].second; }
    void Get0101DM(std::string& out) override { out = fixed_[Item0101].first; }
    void Get0101MC(std::string& out) override { out = fixed_[Item0101].second; }
    void Get0102DM(std::string& out) override { out = fixed_[Item0102].first; }
    void Get0102MC(std::string& out) override { out = fixed_[Item0102].second; }
    void Get0103DM(std::string& out) override { out = fixed_[Item0103].first; }
    void Get0103MC(std::string& out) override { out = fixed_[Item0103].second; }
    void Get0104DM(std::string& out) override { out = fixed_[Item0104].first; }
    void Get0104MC(std::string& out) override { out = fixed_[Item0104].second; }
    // The table has no row 0105, so this code finds no tax-item code; the same holds for 0106.
    void Get0105DM(std::string& out) override { out = fixed_[Item0105].first; }
    void Get0105MC(std::string& out) override { out = fixed_[Item0105].second; }
    void Get0106DM(std::string& out) override { out = fixed_[Item0106].first; }
    void Get0106MC(std::string& out) override { out = fixed_[Item0106].second; }
    void Get0107DM(std::string& out) override { out = fixed_[Item0107].first; }
    void Get0107MC(std::string& out) override { out = fixed_[Item0107].second; }
    void Get0108DM(std::string& out) override { out = fixed_[Item0108].first; }
    void Get0108MC(std::string& out) override { out = fixed_[Item0108].second; }
    void Get0109DM(std::string& out) override { out = fixed_[Item0109].first; }
    void Get0109MC(std::string& out) override { out = fixed_[Item0109].second; }
    void Get0110DM(std::string& out) override { out = fixed_[Item0110].first; }
    void Get0110MC(std::string& out) override { out = fixed_[Item0110].second; }
    void Get0111DM(std::string& out) override { out = fixed_[Item0111].first; }
    void Get0111MC(std::string& out) override { out = fixed_[Item0111].second; }
    void Get0112DM(std::string& out) override { out = fixed_[Item0112].first; }
    void Get0112MC(std::string& out) override { out = fixed_[Item0112].second; }
    void Get0113DM(std::string& out) override { out = fixed_[Item0113].first; }
    void Get0113MC(std::string& out) override { out = fixed_[Item0113].second; }
    void Get0114DM(std::string& out) override { out = fixed_[Item0114].first; }
    void Get0114MC(std::string& out) override { out = fixed_[Item0114].second; }
    // Reads 0201 before the first load and 0200 after it.
    void Get0200DM(std::string& out) override { out = fixed_[Item0200].first; }
    void Get0200MC(std::string& out) override { out = fixed_[Item0200].second; }
    // 0301 is no row either, but its name comes from the category list once that is loaded.
    void Get0301DM(std::string& out) override { out = fixed_[Item0301].first; }
    void Get0301MC(std::string& out) override { out = fixed_[Item0301].second; }
    // Reads 0401 before the first load, which is the code Item0401 takes after it.
    void Get0400DM(std::string& out) override { out = fixed_[Item0400].first; }
    void Get0400MC(std::string& out) override { out = fixed_[Item0400].second; }
    // The codes of the five items 0401 to 0499 are empty until the first load.
    void Get0401DM(std::string& out) override { out = fixed_[Item0401].first; }
    void Get0401MC(std::string& out) override { out = fixed_[Item0401].second; }
    void Get0402DM(std::string& out) override { out = fixed_[Item0402].first; }
    void Get0402MC(std::string& out) override { out = fixed_[Item0402].second; }
    void Get0403DM(std::string& out) override { out = fixed_[Item0403].first; }
    void Get0403MC(std::string& out) override { out = fixed_[Item0403].second; }
    void Get0489DM(std::string& out) override { out = fixed_[Item0489].first; }
    void Get0489MC(std::string& out) override { out = fixed_[Item0489].second; }
    void Get0499DM(std::string& out) override { out = fixed_[Item0499].first; }
    void Get0499MC(std::string& out) override { out = fixed_[Item0499].second; }
    // Reads 0501 before the first load and 0500 after it; Item0600 changes from 0601 to 0600 in
    // the same way.
    void Get0500DM(std::string& out) override { out = fixed_[Item0500].first; }
    void Get0500MC(std::string& out) override { out = fixed_[Item0500].second; }
    void Get0600DM(std::string& out) override { out = fixed_[Item0600].first; }
    void Get0600MC(std::string& out) override { out = fixed_[Item0600].second; }
    void Get0701DM(std::string& out) override { out = fixed_[Item0701].first; }
    // Empty before the first load, while 0702 to 0707 already have their names then.
    void Get0701MC(std::string& out) override { out = fixed_[Item0701].second; }
    void Get0702DM(std::string& out) override { out = fixed_[Item0702].first; }
    void Get0702MC(std::string& out) override { out = fixed_[Item0702].second; }
    void Get0703DM(std::string& out) override { out = fixed_[Item0703].first; }
    void Get0703MC(std::string& out) override { out = fixed_[Item0703].second; }
    void Get0704DM(std::string& out) override { out = fixed_[Item0704].first; }
    void Get0704MC(std::string& out) override { out = fixed_[Item0704].second; }
    void Get0705DM(std::string& out) override { out = fixed_[Item0705].first; }
    void Get0705MC(std::string& out) override { out = fixed_[Item0705].second; }
    void Get0706DM(std::string& out) override { out = fixed_[Item0706].first; }
    void Get0706MC(std::string& out) override { out = fixed_[Item0706].second; }
    void Get0707DM(std::string& out) override { out = fixed_[Item0707].first; }
    void Get0707MC(std::string& out) override { out = fixed_[Item0707].second; }
    // Empty before the first load, unlike the code of 0709.
    void Get0708DM(std::string& out) override { out = fixed_[Item0708].first; }
    void Get0708MC(std::string& out) override { out = fixed_[Item0708].second; }
    void Get0709DM(std::string& out) override { out = fixed_[Item0709].first; }
    void Get0709MC(std::string& out) override { out = fixed_[Item0709].second; }
    void Get0799DM(std::string& out) override { out = fixed_[Item0799].first; }
    void Get0799MC(std::string& out) override { out = fixed_[Item0799].second; }
    // Reads 0801 before the first load; Item0801 itself is empty until then.
    void Get0800DM(std::string& out) override { out = fixed_[Item0800].first; }
    void Get0800MC(std::string& out) override { out = fixed_[Item0800].second; }
    void Get0801DM(std::string& out) override { out = fixed_[Item0801].first; }
    void Get0801MC(std::string& out) override { out = fixed_[Item0801].second; }
    // Reads 0803 before the first load and 0899 after it.
    void Get0899DM(std::string& out) override { out = fixed_[Item0899].first; }
    void Get0899MC(std::string& out) override { out = fixed_[Item0899].second; }
    // Reads 0901 before the first load, while Item0901 reads 0907.
    void Get0900DM(std::string& out) override { out = fixed_[Item0900].first; }
    void Get0900MC(std::string& out) override { out = fixed_[Item0900].second; }
    void Get0901DM(std::string& out) override { out = fixed_[Item0901].first; }
    void Get0901MC(std::string& out) override { out = fixed_[Item0901].second; }
    void Get0902DM(std::string& out) override { out = fixed_[Item0902].first; }
    void Get0902MC(std::string& out) override { out = fixed_[Item0902].second; }
    // Reads 0904 before the first load and 0903 after it. Items 0904 and 0905 are likewise one
    // higher until then, so a provisional code can equal the loaded code of another item.
    void Get0903DM(std::string& out) override { out = fixed_[Item0903].first; }
    void Get0903MC(std::string& out) override { out = fixed_[Item0903].second; }
    void Get0904DM(std::string& out) override { out = fixed_[Item0904].first; }
    void Get0904MC(std::string& out) override { out = fixed_[Item0904].second; }
    void Get0905DM(std::string& out) override { out = fixed_[Item0905].first; }
    void Get0905MC(std::string& out) override { out = fixed_[Item0905].second; }
    void Get0999DM(std::string& out) override { out = fixed_[Item0999].first; }
    void Get0999MC(std::string& out) override { out = fixed_[Item0999].second; }
    void Get1001DM(std::string& out) override { out = fixed_[Item1001].first; }
    void Get1001MC(std::string& out) override { out = fixed_[Item1001].second; }
    void Get1002DM(std::string& out) override { out = fixed_[Item1002].first; }
    void Get1002MC(std::string& out) override { out = fixed_[Item1002].second; }
    void Get1003DM(std::string& out) override { out = fixed_[Item1003].first; }
    void Get1003MC(std::string& out) override { out = fixed_[Item1003].second; }
    void Get1004DM(std::string& out) override { out = fixed_[Item1004].first; }
    void Get1004MC(std::string& out) override { out = fixed_[Item1004].second; }
    void Get1005DM(std::string& out) override { out = fixed_[Item1005].first; }
    void Get1005MC(std::string& out) override { out = fixed_[Item1005].second; }
    void Get1006DM(std::string& out) override { out = fixed_[Item1006].first; }
    void Get1006MC(std::string& out) override { out = fixed_[Item1006].second; }
    // Empty before the first load, then 1008.
    void Get1008DM(std::string& out) override { out = fixed_[Item1008].first; }
    void Get1008MC(std::string& out) override { out = fixed_[Item1008].second; }
    void Get1099DM(std::string& out) override { out = fixed_[Item1099].first; }
    void Get1099MC(std::string& out) override { out = fixed_[Item1099].second; }
    // Neither 9901 nor 9999 is a row or a category; these fields carry just their codes.
    void Get9901DM(std::string& out) override { out = fixed_[Item9901].first; }
    void Get9901MC(std::string& out) override { out = fixed_[Item9901].second; }
    void Get9999DM(std::string& out) override { out = fixed_[Item9999].first; }
    void Get9999MC(std::string& out) override { out = fixed_[Item9999].second; }
    // Empty before the first load, then 0112, the same code that Item0112 holds.
    void GetQYNJDM(std::string& out) override { out = fixed_[ItemQYNJ].first; }
    void GetQYNJMC(std::string& out) override { out = fixed_[ItemQYNJ].second; }
    // Empty before the first load, then 0113, the same code that Item0113 holds.
    void GetZYNJDM(std::string& out) override { out = fixed_[ItemZYNJ].first; }
    void GetZYNJMC(std::string& out) override { out = fixed_[ItemZYNJ].second; }

protected:
    // Returns 0 after a full load and -1 after a failure, which leaves the dictionary without
    // rows.
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    // Codes and names of sub-items are matched by sameText, and only within the row they belong
    // to.
    struct SubItem {
        std::string code;
        std::string name;
    };
    // Does the work of DoUpdateDict and reports its own failures, so -1 comes back as a value and
    // not as an exception.
    std::int32_t loadBuiltIn();
    // Sub-items of the row of Code; none when the code is absent.
    const std::vector<SubItem>* subItemsOf(const std::string& code) const;
    // Shared by the two list getters; names selects whether each code is replaced by its name
    // before quoting.
    void joinNonWage(const std::string& separator, const std::string& quote, bool names, std::string& out);

    // Has an entry for every row, an empty one included, because it is read by the row index of
    // codes_ or names_.
    THashedStrings taxItemCodes_;               // 征收品目代码 per row
    // Filled with the row's own code by the built-in load.
    THashedStrings currentCodes_;               // current code per row
    // The built-in load gives each row an empty list, so the sub-item queries find nothing for
    // these rows.
    std::vector<std::vector<SubItem>> subItems_;  // per row
    // Searched from the front after the base look-up has failed; the first matching code wins.
    std::vector<std::pair<std::string, std::string>> categories_;  // (name, code)
    // Kept beside the hashed set because that has no order, while the joined texts need the row
    // order.
    std::vector<std::string> nonWage_;          // codes, in row order
    // The same codes with their letters folded: IsFGZSDXM is asked for every record of a
    // calculation, and a look-up here spares it a comparison with every code in turn.
    std::unordered_set<std::string> nonWageFolded_;
    // Indexed by FixedItem. Two fields may hold the same code, so a code does not identify a
    // field.
    std::array<std::pair<std::string, std::string>, ItemCount> fixed_;  // (code, name)
};

}  // namespace qwt
