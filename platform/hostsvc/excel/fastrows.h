#pragma once
// The rows of a worksheet in the forms nearly every writer uses, read straight from the part's
// text: a row's start tag with plain attributes, cells with a reference, style and type, a value,
// a formula without attributes and an inline string of one plain text. Anything else (an entity
// or character reference, a comment, CDATA, rich text, a prefix other than the sheet's, an element
// it does not know, a broken tag) makes it give the row back untouched to the general reader,
// which reads it or refuses it: this reader never judges a text malformed, and what it hands out
// is what the general reader would have read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qwt::excel {

// One cell as written; every view points into the part's text.
struct CellView {
    bool hasRef = false;
    std::string_view ref, t;
    bool hasStyle = false;
    std::string_view style;
    bool hasV = false;
    std::string_view v;
    bool hasF = false;
    std::string_view fText;
    bool hasIs = false;
    std::string_view isText;
};

struct RowView {
    bool hasR = false;
    std::string_view r;
    std::vector<std::pair<std::string_view, std::string_view>> attrs;  // all but r and spans, in order
    std::vector<CellView> cells;  // the first `count` are this row's; the rest is room kept
    std::size_t count = 0;
};

class FastRows {
public:
    // `xml` is the content of sheetData; `prefix` the prefix its elements carry ("" or "x:").
    FastRows(std::string_view xml, std::string_view prefix);

    // Reads the row whose '<' stands at `at` into `row`: the offset just past the row, or npos
    // when it is not in the forms this reader takes (`row` then holds nothing of use).
    std::size_t readRow(std::size_t at, RowView& row) const;

private:
    const char* readCell(const char* p, CellView& cell) const;

    std::string_view xml_;
    const char* end_;
    std::string row_, c_, v_, f_, is_, t_;  // the element names with the prefix
};

// A shared string of one plain text, "<si><t>...</t></si>" (the text may keep its spaces with
// xml:space="preserve"), whose '<' stands at `at` of `xml`, the element names carrying `prefix`:
// the offset just past it with its text, or npos for any other form, left to the tree parser.
std::size_t readPlainString(std::string_view xml, std::size_t at, std::string_view prefix, std::string_view& text);

}  // namespace qwt::excel
