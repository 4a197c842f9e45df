#pragma once
// The code lists of the payee register, each a code with the name a person reads: document types,
// countries, employment types, sex, payee state and report state. The staff screen shows and
// offers the names; the payee workbook may hold a name or a code, and the register keeps the code.
#include <string>
#include <utility>
#include <vector>

namespace qwt::payeecodes {

using CodeList = std::vector<std::pair<std::string, std::string>>;  // code, name

inline const CodeList& DocumentTypes() {
    static const CodeList list{{"201", "居民身份证"},
                               {"227", "中国护照"},
                               {"210", "港澳居民来往内地通行证"},
                               {"213", "台湾居民来往大陆通行证"},
                               {"237", "中华人民共和国港澳居民居住证"},
                               {"238", "中华人民共和国台湾居民居住证"},
                               {"208", "外国护照"},
                               {"233", "外国人永久居留身份证（外国人永久居留证）"}};
    return list;
}

inline const CodeList& Countries() {
    static const CodeList list{{"156", "中国"},     {"344", "中国香港"}, {"446", "中国澳门"}, {"158", "中国台湾"},
                               {"840", "美国"},     {"392", "日本"},     {"410", "韩国"},     {"826", "英国"},
                               {"276", "德国"},     {"250", "法国"},     {"036", "澳大利亚"}, {"124", "加拿大"},
                               {"702", "新加坡"}};
    return list;
}

inline const CodeList& EmploymentTypes() {
    static const CodeList list{{"10", "雇员"},
                               {"21", "保险营销员"},
                               {"22", "证券经纪人"},
                               {"23", "实习学生（全日制学历教育）"},
                               {"29", "其他"}};
    return list;
}

inline const CodeList& Sexes() {
    static const CodeList list{{"1", "男"}, {"2", "女"}};
    return list;
}

inline const CodeList& PayeeStates() {
    static const CodeList list{{"0", "正常"}, {"1", "非正常"}};
    return list;
}

inline const CodeList& ReportStates() {
    static const CodeList list{{"0", "待报送"}, {"1", "报送中"}, {"2", "报送成功"}, {"3", "报送失败"}};
    return list;
}

// The name of a code in a list; the code itself when the list lacks it.
inline std::string NameOf(const CodeList& list, const std::string& code) {
    for (const auto& [c, name] : list)
        if (c == code) return name;
    return code;
}

// The code of a text that is a name or a code of the list; the text itself when it is neither.
inline std::string CodeOf(const CodeList& list, const std::string& text) {
    for (const auto& [c, name] : list)
        if (name == text || c == text) return c;
    return text;
}

}  // namespace qwt::payeecodes
