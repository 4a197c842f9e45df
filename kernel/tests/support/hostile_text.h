#pragma once
// Names and remarks that have broken documents before: control characters, NUL, bytes that are
// no UTF-8, the two non-characters XML refuses, and texts that only look dangerous (markup
// characters, characters GBK lacks, a placeholder look-alike). `xml` tells whether an XML 1.0
// document may hold the text as it is.
#include <string>
#include <vector>

namespace qwt::test {

struct HostileText {
    const char* what;
    std::string text;
    bool xml;
};

inline const std::vector<HostileText>& HostileTexts() {
    using namespace std::string_literals;
    static const std::vector<HostileText> table = {
        {"plain", "张三", true},
        {"markup characters", "O'Brien & <Co> \"x\"", true},
        {"CDATA end", "王]]>五", true},
        {"placeholder look-alike", "[xm0]李", true},
        {"tab and line feed", "甲\t乙\n丙", true},
        {"outside GBK", "\xF0\xA0\x80\x80丁", true},  // U+20000
        {"emoji", "小明\xF0\x9F\x98\x80", true},
        {"byte order mark", "\xEF\xBB\xBF赵", true},
        {"DEL and a C1 control", "钱\x7F\xC2\x85", true},  // allowed by XML 1.0
        {"NUL", "孙\0三"s, false},
        {"SOH", "李\x01四", false},
        {"unit separator", "周\x1F", false},
        {"vertical tab", "吴\x0B郑", false},
        {"escape", "\x1B[31m王", false},
        {"surrogate", "冯\xED\xA0\x80", false},
        {"U+FFFE", "陈\xEF\xBF\xBE", false},
        {"U+FFFF", "\xEF\xBF\xBF褚", false},
        {"stray continuation byte", "卫\x80", false},
        {"0xFF 0xFE", "\xFF\xFE蒋", false},
        {"truncated sequence", "沈\xE4\xB8", false},
        {"overlong slash", "韩\xC0\xAF", false},
    };
    return table;
}

// The texts of the table that a document may hold, in its order.
inline std::vector<std::string> WritableHostileTexts() {
    std::vector<std::string> out;
    for (const auto& c : HostileTexts())
        if (c.xml) out.push_back(c.text);
    return out;
}

}  // namespace qwt::test
