/*
 * Declares the document-type dictionary as an extension of the base dictionary, which supplies the
 * rows and the general searches. The members added here are filled by a load in step with those
 * rows: DoUpdateDict starts it and loadBuiltIn does the work. Many getters are fixed answers
 * written inline; they read no state and so work before a load, but their literals repeat codes
 * and names of the table in zzlx.cpp and have to change together with it.
 */
#pragma once
// Identity-document types (证件类型), built into the program: the rows with their current codes
// and natural-person registration types, the type "50" (特殊证件类型) with the pseudo-identities of
// collective payees, and the lists that other libraries show or test against.
#include <string>
#include <unordered_map>
#include <vector>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts.h"

namespace qwt {

class TZZLXCodeDict : public BusinessObjectOn<TBaseCodeDict, IZZLXCodeDict> {
    QWT_CLASS_NAME(TZZLXCodeDict)

public:
    TZZLXCodeDict();

    // IBaseCodeDict, with the spellings of type "50" and of "身份证"
    void GetCodeByName(const std::string& name, std::string& out) override;
    void GetNameByCode(const std::string& code, std::string& out) override;
    void GetCodeByNameEx(const std::string& text, std::string& out) override;
    void GetCodeByAny(const std::string& text, std::string& out) override;
    // The names with CR LF between them, without type "50".
    void GetNamesText(std::string& out) override;
    // Gives the row, or a negative number when neither a name nor an alias fits.
    std::int32_t IndexOfName(const std::string& name) override;
    std::int32_t IndexOfAlias(const std::string& alias) override;
    void Clear() override;

    // IZZLXCodeDict
    void GetNewDMByDM(const std::string& code, std::string& out) override;
    void GetDMByNewDM(const std::string& newCode, std::string& out) override;
    void GetHXSCBZText(std::string& out) override;
    // Names of the same codes, in the same order, as GetFSFZZZLXDMText gives them, so the entries
    // of the two texts can be paired by position. "299" and "50" are in neither.
    void GetFSFZZZLXMCText(std::string& out) override;
    // Has to be the name of row "201" exactly, like GetJMSFZMC, or a look-up by name would miss
    // the row.
    void GetDefaultZZLXMC(std::string& out) override { out = "居民身份证"; }
    void GetJMSFZDM(std::string& out) override { out = "201"; }
    void GetJMSFZMC(std::string& out) override { out = "居民身份证"; }
    // The short spelling that GetCodeByName and IndexOfName lead to "201".
    void GetSFZWord(std::string& out) override { out = "身份证"; }
    void Get208DM(std::string& out) override { out = "208"; }
    void Get208MC(std::string& out) override { out = "外国护照"; }
    void Get227DM(std::string& out) override { out = "227"; }
    void Get227MC(std::string& out) override { out = "中国护照"; }
    // Code "30" has no row in the built-in table, so its name is empty; "40", "203", "219", "220"
    // and "221" are treated alike.
    void Get30DM(std::string& out) override { out = "30"; }
    void Get30MC(std::string& out) override { out.clear(); }
    void Get210DM(std::string& out) override { out = "210"; }
    void Get210MC(std::string& out) override { out = "港澳居民来往内地通行证"; }
    void Get213DM(std::string& out) override { out = "213"; }
    void Get213MC(std::string& out) override { out = "台湾居民来往大陆通行证"; }
    void Get40DM(std::string& out) override { out = "40"; }
    void Get40MC(std::string& out) override { out.clear(); }
    // Has no row either, but a name of its own, and GetZRRDJZCLXByCode answers "433" for it.
    void Get99DM(std::string& out) override { out = "99"; }
    void Get99MC(std::string& out) override { out = "外籍人编码"; }
    // Has to stay equal to kTszjCode in zzlx.cpp, which the look-ups compare with, and to the
    // "50_" at the start of the fixed keys.
    void GetTSZJDM(std::string& out) override { out = "50"; }
    void GetTSZJMC(std::string& out) override { out = "特殊证件类型"; }
    // GetNCXYSKey repeats this number after "50_", so the two have to change together.
    void GetNCXYSZJHM(std::string& out) override { out = "NCXYS0000000000"; }
    // "XX" followed by the current withholding agent's code.
    void GetSSGSGDZZJHM(std::string& out) override;
    void GetSSGSGDZMC(std::string& out) override { out = "上市公司股东组"; }
    void GetNCXYSMC(std::string& out) override { out = "农村信用社"; }
    // Depends on the current agent, unlike the fixed keys GetNCXYSKey and GetHZSBKey, so a kept
    // copy no longer fits once the agent changes.
    void GetSSGSGDZKey(std::string& out) override;
    void GetNCXYSKey(std::string& out) override { out = "50_NCXYS0000000000"; }
    std::int32_t IndexOfNewDM(const std::string& newCode) override { return newCodes_.indexOf(newCode); }
    // An empty code and "-1" give false just like "201", and "227" gives true. The code is not
    // checked against the rows, so an unknown one such as "abc" gives true as well.
    bool IsFJMSFZ(const std::string& code) override { return !code.empty() && code != "-1" && code != "201"; }
    void GetFSFZZZLXDMText(const std::string& separator, const std::string& quote, std::string& out) override;
    // There is only one code, so the separator is not used: the quote "'" gives '201'.
    void GetJMSFZDMText(const std::string&, const std::string& quote, std::string& out) override {
        out = quote + "201" + quote;
    }
    void Get203DM(std::string& out) override { out = "203"; }
    void Get203MC(std::string& out) override { out.clear(); }
    void Get219DM(std::string& out) override { out = "219"; }
    void Get219MC(std::string& out) override { out.clear(); }
    void Get221DM(std::string& out) override { out = "221"; }
    void Get221MC(std::string& out) override { out.clear(); }
    void Get220DM(std::string& out) override { out = "220"; }
    void Get220MC(std::string& out) override { out.clear(); }
    void Get233DM(std::string& out) override { out = "233"; }
    void Get233MC(std::string& out) override { out = "外国人永久居留身份证（外国人永久居留证）"; }
    // The part after "50_" repeats GetHZSBZJHM.
    void GetHZSBKey(std::string& out) override { out = "50_HZSB0000000000"; }
    void GetHZSBZJHM(std::string& out) override { out = "HZSB0000000000"; }
    void GetHZSBMC(std::string& out) override { out.clear(); }
    // The same text as Get233MC, which is the name of row "233".
    void GetYJJLZMC(std::string& out) override { out = "外国人永久居留身份证（外国人永久居留证）"; }
    // Leaves out empty when the code has no registration type; the caller gets no other sign of
    // that.
    void GetZRRDJZCLXByCode(const std::string& code, std::string& out) override;
    // Owned by the dictionary: refilled in place by every load, never freed by the caller.
    void GetSFDSFJYList(ComPtr<IStringList>& out) override;
    void Get237DM(std::string& out) override { out = "237"; }
    void Get237MC(std::string& out) override { out = "中华人民共和国港澳居民居住证"; }
    void Get238DM(std::string& out) override { out = "238"; }
    void Get238MC(std::string& out) override { out = "中华人民共和国台湾居民居住证"; }
    void GetRelatedZZLXMC(const std::string& name, std::string& out) override;
    void Get239DM(std::string& out) override { out = "239"; }
    void Get239MC(std::string& out) override { out = "中华人民共和国外国人工作许可证（A类）"; }
    void Get240DM(std::string& out) override { out = "240"; }
    void Get240MC(std::string& out) override { out = "中华人民共和国外国人工作许可证（B类）"; }
    void Get241DM(std::string& out) override { out = "241"; }
    void Get241MC(std::string& out) override { out = "中华人民共和国外国人工作许可证（C类）"; }
    void Get299DM(std::string& out) override { out = "299"; }
    void Get299MC(std::string& out) override { out = "其他个人证件"; }

protected:
    // The entry point of a load. Its argument makes no difference, as nothing is fetched from
    // outside the program.
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::int32_t loadBuiltIn();
    void fillSfdsfjyList();

    // Its positions have to match codes_ of the base, because GetNewDMByDM and GetDMByNewDM carry
    // an index from one to the other. Add to it only along with addRow and clear it only along
    // with the base.
    THashedStrings newCodes_;                                   // current code per row
    // Holds only codes with a registration type, so a missing key means none. Look-ups have to
    // upper-case the code first.
    std::unordered_map<std::string, std::string> registration_;  // upper-cased code -> 431/432/433/299
    // In table order, which is also the order of the text that GetHXSCBZText builds.
    std::vector<std::string> hxscbz_;
    // Kept apart from sfdsfjyList_, so that a first request after the load can fill the list
    // without loading again.
    std::vector<std::string> sfdsfjy_;
    ComPtr<IStringList> sfdsfjyList_;  // owned; created on first request
};

}  // namespace qwt
