#include "platform/hostsvc/excel/fastrows.h"

#include <cstring>

#include "platform/hostsvc/excel/xlsx_util.h"
#include "platform/hostsvc/excel/xmlpull.h"

namespace qwt::excel {

namespace {

// Names are a few characters: compared in place, where a call to the library's memcmp for each
// tag cost more than the comparison.
bool sameName(const char* p, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (p[i] != name[i]) return false;
    return true;
}

const char* nextLt(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
}

// Just past the name of the start tag "<qname" at p when white space, '>' or '/' follows it.
const char* afterStartName(const char* p, const char* end, std::string_view qname) {
    const std::size_t n = qname.size();
    if (static_cast<std::size_t>(end - p) < n + 2 || !sameName(p + 1, qname)) return nullptr;
    const char after = p[1 + n];
    return isXmlSpace(after) || after == '>' || after == '/' ? p + 1 + n : nullptr;
}

// Just past the end tag "</qname>" at p (white space may precede its '>').
const char* afterEndTag(const char* p, const char* end, std::string_view qname) {
    const std::size_t n = qname.size();
    if (static_cast<std::size_t>(end - p) < n + 3 || p[1] != '/' || !sameName(p + 2, qname)) return nullptr;
    p += 2 + n;
    while (p < end && isXmlSpace(*p)) ++p;
    return p < end && *p == '>' ? p + 1 : nullptr;
}

// The attributes of a start tag from just past its name to its '>' (empty false) or "/>" (empty
// true), each handed to take(name, value); just past the tag. A value holding a reference, and
// whatever the general reader would refuse, give nullptr, as does take() answering false.
template <class Take>
const char* readAttributes(const char* p, const char* end, bool& empty, Take&& take) {
    for (;;) {
        const char* before = p;
        while (p < end && isXmlSpace(*p)) ++p;
        if (p >= end) return nullptr;
        if (*p == '>' || *p == '/') {
            empty = *p == '/';
            if (empty && (p + 1 >= end || p[1] != '>')) return nullptr;
            return p + (empty ? 2 : 1);
        }
        if (p == before) return nullptr;
        const char* name = p;
        while (p < end && !endsXmlName(*p)) ++p;
        if (p == name) return nullptr;
        const std::string_view attr(name, static_cast<std::size_t>(p - name));
        while (p < end && isXmlSpace(*p)) ++p;
        if (p >= end || *p != '=') return nullptr;
        ++p;
        while (p < end && isXmlSpace(*p)) ++p;
        if (p >= end || (*p != '"' && *p != '\'')) return nullptr;
        const char quote = *p++;
        const char* value = p;
        for (; p < end && *p != quote; ++p)
            if (*p == '<' || *p == '&') return nullptr;
        if (p >= end || !take(attr, std::string_view(value, static_cast<std::size_t>(p - value)))) return nullptr;
        ++p;
    }
}

// The text from p to the end tag "</qname>" when it holds neither markup nor a reference; just
// past the end tag.
const char* plainText(const char* p, const char* end, std::string_view qname, std::string_view& text) {
    const char* lt = nextLt(p, end);
    if (!lt || std::memchr(p, '&', static_cast<std::size_t>(lt - p))) return nullptr;
    text = std::string_view(p, static_cast<std::size_t>(lt - p));
    return afterEndTag(lt, end, qname);
}

// Just past the start tag "<qname>" at p, one without attributes.
const char* afterBareStart(const char* p, const char* end, std::string_view qname) {
    const char* q = afterStartName(p, end, qname);
    return q && *q == '>' ? q + 1 : nullptr;
}

}  // namespace

FastRows::FastRows(std::string_view xml, std::string_view prefix)
    : xml_(xml), end_(xml.data() + xml.size()) {
    const std::string p(prefix);
    row_ = p + "row";
    c_ = p + "c";
    v_ = p + "v";
    f_ = p + "f";
    is_ = p + "is";
    t_ = p + "t";
}

std::size_t FastRows::readRow(std::size_t at, RowView& row) const {
    const char* p = afterStartName(xml_.data() + at, end_, row_);
    if (!p) return std::string_view::npos;
    row.hasR = false;
    row.r = {};
    row.attrs.clear();
    row.count = 0;
    bool empty = false;
    p = readAttributes(p, end_, empty, [&row](std::string_view name, std::string_view value) {
        if (name == "r") {
            if (row.hasR) return false;  // a repeated attribute is the general reader's to judge
            row.hasR = true;
            row.r = value;
        } else if (name != "spans") {
            row.attrs.emplace_back(name, value);
        }
        return true;
    });
    while (p && !empty) {
        // Text between cells is no part of any cell.
        p = nextLt(p, end_);
        if (!p) break;
        if (p + 1 < end_ && p[1] == '/') {
            p = afterEndTag(p, end_, row_);
            break;
        }
        // Past a row's worth of cells the general reader tells repeated columns from too many.
        if (row.count == static_cast<std::size_t>(kMaxCols)) return std::string_view::npos;
        if (row.count == row.cells.size()) row.cells.emplace_back();
        p = readCell(p, row.cells[row.count]);
        ++row.count;
    }
    return p ? static_cast<std::size_t>(p - xml_.data()) : std::string_view::npos;
}

const char* FastRows::readCell(const char* p, CellView& cell) const {
    p = afterStartName(p, end_, c_);
    if (!p) return nullptr;
    cell = CellView();
    bool empty = false, hasT = false;
    p = readAttributes(p, end_, empty, [&](std::string_view name, std::string_view value) {
        if (name.size() != 1) return true;
        bool* seen = name[0] == 'r' ? &cell.hasRef : name[0] == 't' ? &hasT : name[0] == 's' ? &cell.hasStyle : nullptr;
        if (!seen) return true;
        if (*seen) return false;
        *seen = true;
        (name[0] == 'r' ? cell.ref : name[0] == 't' ? cell.t : cell.style) = value;
        return true;
    });
    while (p && !empty) {
        p = nextLt(p, end_);
        if (!p) return nullptr;
        if (p + 1 < end_ && p[1] == '/') return afterEndTag(p, end_, c_);
        if (const char* v = afterBareStart(p, end_, v_)) {
            p = plainText(v, end_, v_, cell.v);
            cell.hasV = true;
        } else if (const char* f = afterBareStart(p, end_, f_)) {
            p = plainText(f, end_, f_, cell.fText);
            cell.hasF = true;
        } else if (const char* is = cell.hasIs ? nullptr : afterBareStart(p, end_, is_)) {
            // One plain text: <is><t>...</t></is>; the text's own attributes (xml:space) change
            // nothing read.
            const char* t = nextLt(is, end_);
            t = t ? afterStartName(t, end_, t_) : nullptr;
            bool emptyT = true;
            t = t ? readAttributes(t, end_, emptyT, [](std::string_view, std::string_view) { return true; }) : nullptr;
            t = t && !emptyT ? plainText(t, end_, t_, cell.isText) : nullptr;
            t = t ? nextLt(t, end_) : nullptr;
            p = t ? afterEndTag(t, end_, is_) : nullptr;
            cell.hasIs = true;
        } else {
            return nullptr;
        }
    }
    return p;
}

std::size_t readPlainString(std::string_view xml, std::size_t at, std::string_view prefix, std::string_view& text) {
    // The names are short: kept on the stack, no allocation per string.
    char names[2][24];
    if (prefix.size() + 3 > sizeof names[0]) return std::string_view::npos;
    std::memcpy(names[0], prefix.data(), prefix.size());
    std::memcpy(names[0] + prefix.size(), "si", 2);
    std::memcpy(names[1], prefix.data(), prefix.size());
    names[1][prefix.size()] = 't';
    const std::string_view si(names[0], prefix.size() + 2), t(names[1], prefix.size() + 1);
    const char* end = xml.data() + xml.size();
    const char* p = afterBareStart(xml.data() + at, end, si);
    const char* q = p && p < end && *p == '<' ? afterStartName(p, end, t) : nullptr;
    if (!q) return std::string_view::npos;
    constexpr std::string_view kPreserve = " xml:space=\"preserve\">";
    if (*q == '>') ++q;
    else if (static_cast<std::size_t>(end - q) > kPreserve.size() && std::string_view(q, kPreserve.size()) == kPreserve)
        q += kPreserve.size();
    else
        return std::string_view::npos;
    q = plainText(q, end, t, text);
    q = q && q < end && *q == '<' ? afterEndTag(q, end, si) : nullptr;
    return q ? static_cast<std::size_t>(q - xml.data()) : std::string_view::npos;
}

}  // namespace qwt::excel
