/*
 * Builds the dictionary rows from a table of constants and answers look-ups over them, adding
 * special spellings on top of the base dictionary's search. A load clears everything, then walks
 * kTypes once and fills the base rows, newCodes_ and the lists per code together, so that a row
 * index of the base also fits newCodes_. Some look-ups catch a special spelling before they ask
 * the base, others only when the base has no answer. The texts made from the constants alone need
 * no load.
 */
#include "codedict/zzlx.h"

#include "codedict/factories.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// One built-in row. The two flags decide only whether loadBuiltIn puts the code into hxscbz_ or
// sfdsfjy_.
struct DocumentType {
    const char* code;
    const char* name;
    const char* alias;
    // An empty text keeps the code out of registration_, so GetZRRDJZCLXByCode logs an error for
    // it, as it does for "239".
    const char* registration;  // empty: none
    bool hxscbz;
    bool sfdsfjy;
};

// Rows are loaded in this order. Codes and names recur in kNonResidentCardCodes, in
// GetRelatedZZLXMC and as literals in the header, so a change here has to be made there too.
constexpr DocumentType kTypes[] = {
    {"201", "居民身份证", "居民身份证", "431", false, true},
    {"227", "中国护照", "中国护照", "431", true, true},
    {"210", "港澳居民来往内地通行证", "港澳居民来往内地通行证", "432", true, true},
    {"213", "台湾居民来往大陆通行证", "台湾居民来往大陆通行证", "432", true, true},
    {"237", "中华人民共和国港澳居民居住证", "港澳居民居住证", "432", true, true},
    {"238", "中华人民共和国台湾居民居住证", "台湾居民居住证", "432", true, true},
    {"208", "外国护照", "外国护照", "433", true, false},
    {"233", "外国人永久居留身份证（外国人永久居留证）", "外国人永久居留身份证", "433", true, true},
    {"299", "其他个人证件", "其他个人证件", "299", true, false},
    {"239", "中华人民共和国外国人工作许可证（A类）", "外国人工作许可证（A类）", "", false, false},
    {"240", "中华人民共和国外国人工作许可证（B类）", "外国人工作许可证（B类）", "", false, false},
    {"241", "中华人民共和国外国人工作许可证（C类）", "外国人工作许可证（C类）", "", false, false},
    {"50", "特殊证件类型", "特殊证件类型", "431", false, true},
};

// Document types other than the resident identity card, in the order the views list them.
constexpr const char* kNonResidentCardCodes[] = {"227", "210", "213", "237", "238", "208", "233", "239", "240", "241"};

constexpr const char* kTszjName = "特殊证件类型";
constexpr const char* kTszjCode = "50";
// A further spelling of type "50" that is neither name nor alias in kTypes, so the look-ups have
// to test for it themselves.
constexpr const char* kTbzjWord = "特别证件";

// Searches the constants, not the loaded rows, so it also answers before the first load and after
// Clear. An unknown code gives an empty text.
const char* nameOf(std::string_view code) {
    for (const auto& t : kTypes)
        if (code == t.code) return t.name;
    return "";
}

}  // namespace

TZZLXCodeDict::TZZLXCodeDict() : BusinessObjectOn<TBaseCodeDict, IZZLXCodeDict>("证件类型对照表", "zzlxGz") {}

// "身份证" is neither name nor alias of a row, hence the fixed answer "201". The wider
// GetCodeByNameEx is asked only when the base leaves out empty.
void TZZLXCodeDict::GetCodeByName(const std::string& name, std::string& out) {
    if (sameText(name, "身份证")) {
        out = "201";
        return;
    }
    if (sameText(name, kTszjName)) {
        out = kTszjCode;
        return;
    }
    TBaseCodeDict::GetCodeByName(name, out);
    if (out.empty()) GetCodeByNameEx(name, out);
}

// Type "50" is answered from the constants, even while no rows are loaded.
void TZZLXCodeDict::GetNameByCode(const std::string& code, std::string& out) {
    if (code == kTszjCode) {
        out = kTszjName;
        return;
    }
    TBaseCodeDict::GetNameByCode(code, out);
}

void TZZLXCodeDict::GetCodeByNameEx(const std::string& text, std::string& out) {
    TBaseCodeDict::GetCodeByNameEx(text, out);
    if (out.empty() && text == kTszjName) out = kTszjCode;
}

// The answer of the base wins. The three collective spellings turn into "50" only when it found
// nothing.
void TZZLXCodeDict::GetCodeByAny(const std::string& text, std::string& out) {
    TBaseCodeDict::GetCodeByAny(text, out);
    if (out.empty() && (text == "上市公司股东组" || text == kTbzjWord || text == kTszjName)) out = kTszjCode;
}

void TZZLXCodeDict::GetNamesText(std::string& out) {
    std::vector<std::string> shown;
    for (const auto& name : names_.items())
        if (name != kTszjName) shown.push_back(name);
    out = join(shown, "\r\n");
}

// The special spellings come first, then the names, then the aliases: "港澳居民居住证" is the alias of
// "237", not its name, and is left to the last step.
std::int32_t TZZLXCodeDict::IndexOfName(const std::string& name) {
    if (sameText(name, "身份证")) return IndexOfCode("201");
    if (sameText(name, kTbzjWord)) return IndexOfCode(kTszjCode);
    int row = TBaseCodeDict::IndexOfName(name);
    return row >= 0 ? row : IndexOfAlias(name);
}

std::int32_t TZZLXCodeDict::IndexOfAlias(const std::string& alias) {
    int row = TBaseCodeDict::IndexOfAlias(alias);
    if (row < 0 && alias == kTbzjWord) row = IndexOfCode(kTszjCode);
    return row;
}

// newCodes_ has to go together with the base rows, or its positions would no longer fit codes_
// after the next load. The object in sfdsfjyList_ is left alone, since fillSfdsfjyList empties and
// refills it at the end of a load.
void TZZLXCodeDict::Clear() {
    TBaseCodeDict::Clear();
    newCodes_.clear();
    registration_.clear();
    hxscbz_.clear();
    sfdsfjy_.clear();
}

// Translates by row position: the index found in codes_ is read from newCodes_. This holds only
// while both lists grow in step, as in loadBuiltIn.
void TZZLXCodeDict::GetNewDMByDM(const std::string& code, std::string& out) {
    out = newCodes_.at(codes_.indexOf(code));
}

void TZZLXCodeDict::GetDMByNewDM(const std::string& newCode, std::string& out) {
    out = codes_.at(newCodes_.indexOf(newCode));
}

// Puts CR LF after each code, the last one included, unlike the joined texts of this class.
void TZZLXCodeDict::GetHXSCBZText(std::string& out) {
    out.clear();
    for (const auto& code : hxscbz_) out += code + "\r\n";
}

void TZZLXCodeDict::GetFSFZZZLXMCText(std::string& out) {
    std::vector<std::string> names;
    for (const char* code : kNonResidentCardCodes) names.emplace_back(nameOf(code));
    out = join(names, "\r\n");
}

// The prefix is set before the call that can throw, so after a failure "XX" alone is left as the
// number.
void TZZLXCodeDict::GetSSGSGDZZJHM(std::string& out) {
    out = "XX";
    try {
        out += CurrentAgentCode();
    } catch (const std::exception& e) {
        LogError(std::string("[TZZLXCodeDict.GetSSGSGDZZJHM]") + e.what());
    }
}

// The agent code "123" gives "50_XX123"; without an agent code the key is "50_XX".
void TZZLXCodeDict::GetSSGSGDZKey(std::string& out) {
    GetSSGSGDZZJHM(out);
    out = std::string(kTszjCode) + "_" + out;
}

// With separator "," and quote "'" the text begins '227','210','213'.
void TZZLXCodeDict::GetFSFZZZLXDMText(const std::string& separator, const std::string& quote, std::string& out) {
    std::vector<std::string> quoted;
    for (const char* code : kNonResidentCardCodes) quoted.push_back(quote + code + quote);
    out = join(quoted, separator);
}

// An empty code counts like "50", and "99" has a fixed answer because it has no row. The remaining
// codes depend on registration_, so they give an empty text and a log entry until a load has run.
void TZZLXCodeDict::GetZRRDJZCLXByCode(const std::string& code, std::string& out) {
    out.clear();
    if (code.empty() || code == kTszjCode) {
        out = "431";
        return;
    }
    if (code == "99") {
        out = "433";
        return;
    }
    auto it = registration_.find(upperCase(code));
    if (it != registration_.end()) out = it->second;
    if (out.empty()) LogError("[TZZLXCodeDict.GetZRRDJZCLXByCode]获取不到登记注册类型ACode：" + code);
}

// Creates the list on the first request and hands out the same object from then on. If the factory
// throws, out becomes null and the next request tries again.
void TZZLXCodeDict::GetSFDSFJYList(ComPtr<IStringList>& out) {
    if (!sfdsfjyList_) {
        try {
            GetListFactory()->NewStringList(sfdsfjyList_);
        } catch (const std::exception& e) {
            LogError(std::string("[TZZLXCodeDict.GetSFDSFJYList]") + e.what());
        }
        fillSfdsfjyList();
    }
    out = sfdsfjyList_;
}

// Does nothing until somebody has asked for the list. It is emptied in place rather than replaced,
// so that references already handed out show the new codes.
void TZZLXCodeDict::fillSfdsfjyList() {
    if (!sfdsfjyList_) return;
    sfdsfjyList_->Clear();
    for (const auto& code : sfdsfjy_) sfdsfjyList_->Add(code);
}

// Compares with the full names of kTypes, not with the aliases. "210" and "237" lead to each
// other, as do "213" and "238"; "208" gives five names, its own first, while "233", "239", "240"
// and "241" give only the name of "208". A name not handled here leaves out empty.
void TZZLXCodeDict::GetRelatedZZLXMC(const std::string& name, std::string& out) {
    out.clear();
    auto is = [&](const char* code) { return name == nameOf(code); };
    if (is("210"))
        out = nameOf("237");
    else if (is("237"))
        out = nameOf("210");
    else if (is("213"))
        out = nameOf("238");
    else if (is("238"))
        out = nameOf("213");
    else if (is("208"))
        out = join({nameOf("208"), nameOf("233"), nameOf("239"), nameOf("240"), nameOf("241")}, "\r\n");
    else if (is("239") || is("240") || is("241") || is("233"))
        out = nameOf("208");
    else if (is("227"))
        out = nameOf("227");
}

// The argument is ignored: the rows are compiled in, so each call loads them anew. Gives 0, or -1
// after a recorded failure.
std::int32_t TZZLXCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TZZLXCodeDict.DoUpdateDict");
    try {
        return loadBuiltIn();
    } catch (const std::exception& e) {
        recordException("[TZZLXCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TZZLXCodeDict::loadBuiltIn() {
    TraceScope trace("TZZLXCodeDict.PraseGzxx");
    try {
        // Has to come before the loop, or a second load would add the rows to those of the first.
        Clear();
        logUpdate();
        for (const auto& t : kTypes) {
            addRow(t.code, t.name, t.alias);
            newCodes_.add(t.code);
            // The key is upper-cased because GetZRRDJZCLXByCode upper-cases the code it looks up.
            if (*t.registration) registration_.emplace(upperCase(t.code), t.registration);
            if (t.hxscbz) hxscbz_.emplace_back(t.code);
            if (t.sfdsfjy) sfdsfjy_.emplace_back(t.code);
        }
        // Runs after the loop, since it copies from the sfdsfjy_ that the loop has just filled.
        fillSfdsfjyList();
        return 0;
    } catch (const std::exception& e) {
        recordException("[TZZLXCodeDict.PraseGzxx]", e.what());
        return -1;
    }
}

ComPtr<IZZLXCodeDict> NewZZLXCodeDict() { return makeCom<TZZLXCodeDict>(); }

}  // namespace qwt
