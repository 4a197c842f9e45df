#pragma once
// Income items (所得项目), built into the program: 50 rows with their tax-item codes
// (征收品目代码), the non-wage set, the category names that stand in for codes outside the table
// and one fixed (code, name) field per item the business libraries handle themselves.
#include <array>
#include <string>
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

class TSDXMCodeDict : public BusinessObjectOn<TBaseCodeDict, ISDXMCodeDict> {
    QWT_CLASS_NAME(TSDXMCodeDict)

public:
    enum FixedItem {
#define QWT_SDXM_ENUM(k) Item##k,
        QWT_SDXM_FIXED_ITEMS(QWT_SDXM_ENUM)
#undef QWT_SDXM_ENUM
        ItemCount
    };

    TSDXMCodeDict();

    // The base look-up, else the category names (so "0301" has a name); else nothing.
    void GetNameByCode(const std::string& code, std::string& out) override;
    void Clear() override;

    void GetZSPMDMByName(const std::string& name, std::string& out) override;
    void GetZSPMDMByCode(const std::string& code, std::string& out) override;
    void GetZSPMDMByAny(const std::string& text, std::string& out) override;
    void GetSDXMDMNew(const std::string& code, std::string& out) override;
    bool IsFGZSDXM(const std::string& code) override;
    void GetFGZSDXMDMText(const std::string& separator, const std::string& quote, std::string& out) override;
    void GetFGZSDXMMCText(const std::string& separator, const std::string& quote, std::string& out) override;
    void GetMCByDMList(const std::string& codes, std::string& out) override;
    void GetZMMCText(const std::string& code, std::string& out) override;
    void GetZMDMText(const std::string& code, std::string& out) override;
    std::int32_t IndexOfZMDM(const std::string& code, const std::string& subCode) override;
    std::int32_t IndexOfZMMC(const std::string& code, const std::string& subName) override;
    std::int32_t GetZMCount(const std::string& code) override;
    void GetZMMCByDM(const std::string& code, const std::string& subCode, std::string& out) override;
    void GetZMDMByMC(const std::string& code, const std::string& subName, std::string& out) override;

#define QWT_SDXM_GETTERS(k)                                                           \
    void Get##k##DM(std::string& out) override { out = fixed_[Item##k].first; }        \
    void Get##k##MC(std::string& out) override { out = fixed_[Item##k].second; }
    QWT_SDXM_FIXED_ITEMS(QWT_SDXM_GETTERS)
#undef QWT_SDXM_GETTERS

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    struct SubItem {
        std::string code;
        std::string name;
    };
    std::int32_t loadBuiltIn();
    // Sub-items of the row of Code; none when the code is absent.
    const std::vector<SubItem>* subItemsOf(const std::string& code) const;
    void joinNonWage(const std::string& separator, const std::string& quote, bool names, std::string& out);

    THashedStrings taxItemCodes_;               // 征收品目代码 per row
    THashedStrings currentCodes_;               // current code per row
    std::vector<std::vector<SubItem>> subItems_;  // per row
    std::vector<std::pair<std::string, std::string>> categories_;  // (name, code)
    std::vector<std::string> nonWage_;          // codes, in row order
    std::array<std::pair<std::string, std::string>, ItemCount> fixed_;  // (code, name)
};

}  // namespace qwt
