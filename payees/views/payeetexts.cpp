/*
 * Holds fixed lists of codes with their names and finds the name for a code. Each list is a
 * function-local static, built on the first call and alive until the program ends, so the returned
 * references stay valid. The order of the entries is the order a caller sees when it walks a list.
 */
#include "payees/views/payeetexts.h"

namespace qwt::payees::views {

const CodeList& DocumentTypes() {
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

// Codes are text because leading zeros count: "036" as a number would become 36.
const CodeList& Countries() {
    static const CodeList list{{"156", "中国"},     {"344", "中国香港"}, {"446", "中国澳门"}, {"158", "中国台湾"},
                               {"840", "美国"},     {"392", "日本"},     {"410", "韩国"},     {"826", "英国"},
                               {"276", "德国"},     {"250", "法国"},     {"036", "澳大利亚"}, {"124", "加拿大"},
                               {"702", "新加坡"}};
    return list;
}

const CodeList& EmploymentTypes() {
    static const CodeList list{{"10", "雇员"},
                               {"21", "保险营销员"},
                               {"22", "证券经纪人"},
                               {"23", "实习学生（全日制学历教育）"},
                               {"29", "其他"}};
    return list;
}

const CodeList& Sexes() {
    static const CodeList list{{"1", "男"}, {"2", "女"}};
    return list;
}

const CodeList& PayeeStates() {
    static const CodeList list{{"0", "正常"}, {"1", "非正常"}};
    return list;
}

// Keyed by decimal text, so a numeric state goes through std::to_string first: 3 becomes "3" and
// gives 报送失败.
const CodeList& ReportStates() {
    static const CodeList list{{"0", "待报送"}, {"1", "报送中"}, {"2", "报送成功"}, {"3", "报送失败"}};
    return list;
}

// Compares whole strings and takes the first match: "036" in Countries() gives 澳大利亚, while "36"
// matches nothing and comes back as "36".
std::string NameOf(const CodeList& list, const std::string& code) {
    for (const auto& [c, name] : list)
        if (c == code) return name;
    return code;
}

}  // namespace qwt::payees::views
