#pragma once
// A pull reader of a run of XML elements (the rows of a worksheet), read once from front to back
// without building a tree: start tags with their attributes, text and end tags. Entities and
// character references are decoded, CDATA is text, comments and processing instructions are
// passed over. What it hands out stays valid until the next call; its buffers are reused, so a
// long run of small elements costs no allocation per element.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qwt::excel {

inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Characters that end a name: space, the tag's punctuation and quotes.
inline bool endsXmlName(char c) {
    return isXmlSpace(c) || c == '>' || c == '/' || c == '=' || c == '<' || c == '"' || c == '\'';
}

class XmlPull {
public:
    enum class Event { Start, End, Text, Done };
    struct Attribute {
        std::string_view name;   // as written, with its prefix
        std::string_view value;  // decoded
    };

    // `what` names the part in the message of the ExcelError raised where the text is not
    // well-formed (an unclosed or crossed element, a broken tag or attribute).
    XmlPull(std::string_view xml, std::string what);

    Event next();
    // The element's name as written (after Start and End) and its name without a prefix.
    std::string_view name() const { return name_; }
    std::string_view localName() const;
    const std::vector<Attribute>& attributes() const { return attrs_; }
    // The attribute with this exact name, or nullptr.
    const Attribute* attribute(std::string_view name) const;
    std::string_view text() const { return text_; }
    // Passes over the rest of the element whose Start was just read.
    void skipElement();
    // How far the text has been read, and going on from another offset (a caller that read the
    // text in between by other means); no element may be open then.
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    void seek(std::size_t offset);

private:
    [[noreturn]] void fail() const;
    std::string_view decoded(std::string_view raw, std::string& buffer);
    void readStartTag();

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string what_;
    std::string_view name_, text_;
    std::vector<Attribute> attrs_;
    std::deque<std::string> attrBuffers_;  // a deque: growing it moves no buffer a value points into
    std::string textBuffer_;
    std::vector<std::string_view> open_;  // names of the elements open, innermost last
    bool pendingEnd_ = false;             // the Start read was an empty element "<x/>"
};

}  // namespace qwt::excel
