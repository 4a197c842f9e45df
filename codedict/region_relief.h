/*
 * Answers questions about tax exemptions and treaty relief, both as whole lists of text and as
 * single translations between a code and its name. TJMXXCodeDict loads two files through loadItems
 * and loadTreaties into item records, content records and four string lists, and its getters write
 * into the string that the caller passes in. TJMXXYHCodeDict gets its data through the
 * DoUpdateDict hook of its base instead, and narrows its items by flag and income item, for some
 * calls also by a period. In both classes the search helpers hand out pointers into the stored
 * vectors, so a reload must not run while such a pointer is in use.
 */
#pragma once
// The exemption-information dictionaries: the exemption items with their natures and the
// tax-treaty contents and treaties (plain JSON files "jmxxGz.dat" and "ssxdGz.dat" or, from income
// month 202001 on, "ssxdGz_2020.dat"), and the exemption items by preference type with the
// validity of each nature (the enciphered file "JMXXYH.dat").
#include <functional>
#include <string>
#include <vector>

#include "codedict/dictbase.h"
#include "kernel/bo/businessobject.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {

// What the exemption information asks of other services; tests put their own answers in.
struct TJMXXNeighbours {
    std::function<std::string()> incomeMonth;  // SDYF in force, "yyyyMM"
    static TJMXXNeighbours fromServices();
};

// Keeps two sets of data side by side, items with their natures and contents with their treaties,
// under a single loaded_ flag. The getters with a body here copy a member or a constant straight
// out, so they show whatever the latest load left.
class TJMXXCodeDict : public BusinessObject<IJMXXCodeDict> {
    QWT_CLASS_NAME(TJMXXCodeDict)

public:
    // Loads both files for the income month in force.
    explicit TJMXXCodeDict(TJMXXNeighbours neighbours = TJMXXNeighbours::fromServices());

    void GetJMSXDMText(std::string& out) override;
    void GetJMSXMCText(std::string& out) override;
    void GetJMXZDMText(const std::string& itemCode, std::string& out) override;
    void GetJMXZMCText(const std::string& itemCode, std::string& out) override;
    void GetYXJMSXDMText(std::string& out) override;
    void GetYXJMSXMCText(std::string& out) override;
    void GetYXJMXZDMText(const std::string& itemCode, std::string& out) override;
    void GetYXJMXZMCText(const std::string& itemCode, std::string& out) override;
    void GetXDNRDMText(std::string& out) override;
    void GetXDNRMCText(std::string& out) override;
    bool IsLoaded() override { return loaded_; }
    // The content codes of interest, dividends and royalties: set by a load that found the
    // treaty file, empty before one.
    void GetLXXDNRDM(std::string& out) override { out = interestContent_; }
    void GetGXXDNRDM(std::string& out) override { out = dividendContent_; }
    void GetTXQXDNRDM(std::string& out) override { out = royaltyContent_; }
    // Needs no load, since the month is a constant of the class.
    void GetStartMonth(std::string& out) override { out = kStartMonth; }
    void GetJMSXMCByDM(const std::string& itemCode, std::string& out) override;
    void GetYXJMSXDMByMC(const std::string& itemName, std::string& out) override;
    void GetJMXZMCByDM(const std::string& itemCode, const std::string& natureCode, std::string& out) override;
    void GetYXJMXZDMByMC(const std::string& itemCode, const std::string& natureName, std::string& out) override;
    void GetXDNRMCByDM(const std::string& contentCode, std::string& out) override;
    void GetXDNRDMByMC(const std::string& contentName, std::string& out) override;
    // Takes the month from the caller, whereas the constructor uses the month in force. Text
    // fetched earlier is a copy in the caller's string and does not follow the change.
    void Update(const std::string& month) override;
    void NewJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) override;
    // Belongs to the treaty side despite its place among the item getters: the treaty load sets
    // the value, and it is empty until then.
    void GetLoadedJMSXDM(std::string& out) override { out = loadedItemCode_; }
    void GetXDJMSXDMByXDNR(const std::string& contentCode, std::string& out) override;
    // The getters ending in 2 forward to the one without the digit, so a change to the plain
    // getter changes both answers. The call is virtual, so an override in a derived class reaches
    // both as well.
    void GetXDJMSXDMByXDNR2(const std::string& contentCode, std::string& out) override {
        GetXDJMSXDMByXDNR(contentCode, out);
    }
    void GetXDJMSXMCByXDNR(const std::string& contentCode, std::string& out) override;
    void GetXDJMSXMCByXDNR2(const std::string& contentCode, std::string& out) override {
        GetXDJMSXMCByXDNR(contentCode, out);
    }
    void GetXDJMXZDM(const std::string& contentCode, const std::string& itemCode, std::string& out) override;
    void GetXDJMXZDM2(const std::string& contentCode, const std::string& itemCode, std::string& out) override {
        GetXDJMXZDM(contentCode, itemCode, out);
    }
    void GetXDJMXZMC(const std::string& contentCode, const std::string& itemCode, std::string& out) override;
    void GetXDJMXZMC2(const std::string& contentCode, const std::string& itemCode, std::string& out) override {
        GetXDJMXZMC(contentCode, itemCode, out);
    }
    // Treaties have two pairs of lists, the full one and the selectable one, each with codes and
    // names. A code taken from one pair should be matched with names from the same pair, as the
    // two may differ in length.
    void GetSSXDDMText(std::string& out) override { out = treatyCodes_.text(); }
    void GetXYSSXDDMText(std::string& out) override { out = selectableCodes_.text(); }
    void GetSSXDMCText(std::string& out) override { out = treatyNames_.text(); }
    void GetXYSSXDMCText(std::string& out) override { out = selectableNames_.text(); }
    void GetSSXDMCByDM(const std::string& treatyCode, std::string& out) override;
    void GetSSXDDMByMC(const std::string& treatyName, std::string& out) override;
    void GetXDJMSXMCByDM(const std::string& contentCode, const std::string& itemCode, std::string& out) override;
    void GetXDJMSXDMByMC(const std::string& contentCode, const std::string& itemName, std::string& out) override;
    void GetXDJMXZMCByDM(const std::string& contentCode, const std::string& itemCode, const std::string& natureCode,
                         std::string& out) override;
    void GetXDJMXZDMByMC(const std::string& contentCode, const std::string& itemCode, const std::string& natureName,
                         std::string& out) override;
    // This code and the name in the next getter are one fixed pair that does not come from the
    // files. Change them together, or the code and the name will describe different items.
    void GetCJGLJMSXDM(std::string& out) override { out = "SXA031900042"; }
    void GetCJGLJMSXMC(std::string& out) override { out = "残疾、孤老、烈属减征个人所得税"; }
    void GetSSYHSXDMByXDNR(const std::string& contentCode, std::string& out) override;
    void GetSSYHSXMCByXDNR(const std::string& contentCode, std::string& out) override;
    void GetJMJZDMByXDNR(const std::string& contentCode, std::string& out) override;
    void GetJMJZMCByXDNR(const std::string& contentCode, std::string& out) override;

    // Year first and then month, in six digits, so that comparing two months as text also puts
    // them in calendar order: "200006" sorts before "202001".
    static constexpr const char* kStartMonth = "200006";

private:
    // One exemption item with two pairs of lists, all its natures and the valid ones. Only the
    // position links a code to its name, so code that fills a pair must add to both lists
    // together, or later names shift to the wrong code.
    struct Item {
        std::string code, name;
        std::vector<std::string> natureCodes, natureNames, validCodes, validNames;
    };
    // Ties one treaty content to one preference and one mechanism, each as code and name, so a
    // content code is enough to reach both.
    struct Content {
        std::string name, code, preferenceCode, preferenceName, mechanismCode, mechanismName;
    };
    // Only declared here. The pointers and the std::function signature below need no more than
    // that, so the columns can change without touching this header.
    struct FixedRow;
    // The pointer carries no length, so a loop must stop by itself after the rows 0, 1 and 2.
    static const FixedRow* fixedRows();  // three rows

    // Both finders return an address inside items_ or contents_. Use it at once and don't store
    // it, because refilling the vector leaves it dangling.
    const Item* itemByCode(const std::string& code) const;
    const Content* contentByCode(const std::string& code) const;
    // The row of the fixed treaty relief table whose content (as the last treaty load set it)
    // is exactly the given one and that passes the test; none otherwise.
    const FixedRow* fixedRow(const std::string& contentCode, const std::function<bool(const FixedRow&)>& test) const;
    // Returns a reference and not a copy, so the text behind it can change with the next treaty
    // load.
    const std::string& fixedContentOf(int row) const;
    // Needs the month besides the file, while loadTreaties gets the file alone: for treaties the
    // month matters in choosing the name, "ssxdGz.dat" for 201912 and "ssxdGz_2020.dat" for
    // 202001.
    bool loadItems(const std::string& file, const std::string& month);
    bool loadTreaties(const std::string& file);

    // Held by value for the life of the dictionary, so whatever the function captures by reference
    // must live at least as long.
    TJMXXNeighbours neighbours_;
    bool loaded_ = false;
    std::vector<Item> items_;
    std::vector<Content> contents_;
    THashedStrings treatyCodes_, treatyNames_, selectableCodes_, selectableNames_;
    // Set by a load that found the treaty file.
    std::string dividendContent_, interestContent_, royaltyContent_, loadedItemCode_;
};

// Here an item is found by flag and category as well as by code, so most lookups take the flag and
// income item first.
class TJMXXYHCodeDict : public BusinessObjectOn<TBaseCodeDict, IJMXXYHCodeDict> {
    QWT_CLASS_NAME(TJMXXYHCodeDict)

public:
    TJMXXYHCodeDict();

    void GetYHJMSXDMText(std::int32_t flag, const std::string& incomeItem, std::string& out) override;
    void GetYHJMSXMCText(std::int32_t flag, const std::string& incomeItem, std::string& out) override;
    void GetYHYXJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                           std::string& out) override;
    void GetYHYXJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                           std::string& out) override;
    void GetYHJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                         std::string& out) override;
    void GetYHJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                         std::string& out) override;
    // Neither of these two takes a flag or income item, so they cannot tell apart entries that
    // share a code or name but differ in flag or category.
    void GetYHJMSXMCByDM(const std::string& itemCode, std::string& out) override;
    void GetYHJMSXDMByMC(const std::string& itemName, std::string& out) override;
    void GetYHJMXZMCByDM(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                         const std::string& natureCode, std::string& out) override;
    void GetYHYXJMXZDMByMC(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                           const std::string& natureName, std::string& out) override;
    std::int32_t VerifyJMSXDM(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode) override;
    // The period comes with the call, so these four answers cannot be lists fixed at load time.
    // That is why each Nature keeps its own validity fields and can test them with validIn.
    void GetQJJMSXDMText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                         const std::string& periodEnd, std::string& out) override;
    void GetQJJMSXMCText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                         const std::string& periodEnd, std::string& out) override;
    void GetQJJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                         const std::string& periodStart, const std::string& periodEnd, std::string& out) override;
    void GetQJJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                         const std::string& periodStart, const std::string& periodEnd, std::string& out) override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    struct Nature {
        std::string code, name, yxbz, yxqq, yxqz;
        bool validIn(const std::string& periodStart, const std::string& periodEnd) const;
    };
    // The flag is text here but a std::int32_t in the calls, so comparing them needs a conversion.
    // The natures vector holds the full records beside the plain lists; keep them in step when
    // loading.
    struct Item {
        std::string code, name, flag, category;
        std::vector<std::string> natureCodes, natureNames, validCodes, validNames;
        std::vector<Nature> natures;
    };

    // Items of the flag and income item with valid natures; an empty income item matches every
    // category.
    std::vector<const Item*> listed(std::int32_t flag, const std::string& incomeItem) const;
    // Like listed and matching, gives pointers into items_, which an update can invalidate.
    std::vector<const Item*> listedIn(std::int32_t flag, const std::string& incomeItem,
                                      const std::string& periodStart, const std::string& periodEnd) const;
    // The first item of the flag, the income item's category and the code.
    const Item* matching(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode) const;
    // The names switch picks names or codes, so one selection can serve both texts and keep their
    // entries in the same order.
    void natureTextIn(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                      const std::string& periodStart, const std::string& periodEnd, bool names, std::string& out) const;

    std::vector<Item> items_;
};

}  // namespace qwt
