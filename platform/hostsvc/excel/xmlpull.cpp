/*
 * Turns XML text into a stream of events by moving one pointer forward through text that must
 * outlive the reader. next() looks at what stands under the pointer and passes over a comment or
 * instruction, hands out text, or reads a tag. A start tag's name goes on a stack of open
 * elements, and an end tag must match the top of it. Names, and values without references, are
 * views into the input; values with a reference in them are views into reused buffers. Text that
 * is not well-formed ends in fail(), which throws ExcelError.
 */
#include "platform/hostsvc/excel/xmlpull.h"

#include <charconv>
#include <cstring>
#include <string>

#include "kernel/rtl/text.h"
#include "platform/hostsvc/excel/xlsx_util.h"

namespace qwt::excel {

namespace {

// The character an entity or character reference at the start of `s` ("&...;") stands for,
// appended to out; the length read, or 0 when it is none (the '&' is then kept as written).
size_t decodeReference(std::string_view s, std::string& out) {
    // A ';' beyond index 12 does not count as the end of a reference, so a lone '&' in running
    // text stays a character.
    size_t semi = s.find(';', 1);
    if (semi == std::string_view::npos || semi > 12) return 0;
    std::string_view body = s.substr(1, semi - 1);
    if (body == "lt") out += '<';
    else if (body == "gt") out += '>';
    else if (body == "amp") out += '&';
    else if (body == "quot") out += '"';
    else if (body == "apos") out += '\'';
    else if (body.size() >= 2 && body[0] == '#') {
        std::uint32_t cp = 0;
        const bool hex = body[1] == 'x';
        const char* from = body.data() + (hex ? 2 : 1);
        const char* to = body.data() + body.size();
        auto r = std::from_chars(from, to, cp, hex ? 16 : 10);
        // Refuses "&#x;" (no digits), "&#12a;" (digits followed by something else), zero and
        // values above the Unicode range. Nothing has been appended to out by then, so the caller
        // can still copy the '&' itself.
        if (from == to || r.ec != std::errc() || r.ptr != to || cp == 0 || cp > 0x10FFFF) return 0;
        const char32_t c = cp;
        out += fromU32(std::u32string_view(&c, 1));
    } else {
        return 0;
    }
    // The length takes in both '&' and ';': "&lt;" has its ';' at index 3 and returns 4.
    return semi + 1;
}

}  // namespace

XmlPull::XmlPull(std::string_view xml, std::string what)
    : begin_(xml.data()), p_(xml.data()), end_(xml.data() + xml.size()), what_(std::move(what)) {}

void XmlPull::seek(std::size_t offset) {
    // An open element or an End still owed would not fit the text at the new place. An offset
    // equal to the length is allowed, and next() then returns Done.
    if (!open_.empty() || pendingEnd_ || offset > static_cast<std::size_t>(end_ - begin_)) fail();
    p_ = begin_ + offset;
}

void XmlPull::fail() const { throw ExcelError(std::string(kBadFormat) + "（无法解析" + what_ + "）"); }

std::string_view XmlPull::localName() const {
    size_t colon = name_.find(':');
    return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

const XmlPull::Attribute* XmlPull::attribute(std::string_view name) const {
    // The pointer leads into attrs_, so it goes stale at the next start tag. Prefixes count: "id"
    // does not find "r:id".
    for (const Attribute& a : attrs_)
        if (a.name == name) return &a;
    return nullptr;
}

std::string_view XmlPull::decoded(std::string_view raw, std::string& buffer) {
    size_t amp = raw.find('&');
    // Text without '&' needs no copy, and the buffer stays untouched.
    if (amp == std::string_view::npos) return raw;
    buffer.assign(raw.data(), amp);
    for (size_t i = amp; i < raw.size();) {
        if (raw[i] == '&') {
            if (size_t n = decodeReference(raw.substr(i), buffer)) {
                i += n;
                continue;
            }
        }
        // An '&' that begins no known reference is copied like any other character, so "a&b;"
        // comes out unchanged.
        buffer += raw[i++];
    }
    return buffer;
}

XmlPull::Event XmlPull::next() {
    if (pendingEnd_) {
        // name_ still holds the name from the Start, and nothing is popped because an empty
        // element was never pushed on open_.
        pendingEnd_ = false;
        return Event::End;
    }
    for (;;) {
        if (p_ >= end_) {
            if (!open_.empty()) fail();
            return Event::Done;
        }
        if (*p_ != '<') {
            const void* lt = std::memchr(p_, '<', static_cast<size_t>(end_ - p_));
            const char* stop = lt ? static_cast<const char*>(lt) : end_;
            text_ = decoded(std::string_view(p_, static_cast<size_t>(stop - p_)), textBuffer_);
            p_ = stop;
            return Event::Text;
        }
        std::string_view rest(p_, static_cast<size_t>(end_ - p_));
        if (rest.size() < 2) fail();
        if (rest[1] == '!') {
            if (rest.compare(0, 4, "<!--") == 0) {
                size_t close = rest.find("-->", 4);
                if (close == std::string_view::npos) fail();
                p_ += close + 3;
                continue;
            }
            if (rest.compare(0, 9, "<![CDATA[") == 0) {
                size_t close = rest.find("]]>", 9);
                if (close == std::string_view::npos) fail();
                // The content is taken as it stands: "&lt;" inside CDATA stays four characters.
                text_ = rest.substr(9, close - 9);
                p_ += close + 3;
                return Event::Text;
            }
            fail();  // a document type has no place among rows
        }
        if (rest[1] == '?') {
            size_t close = rest.find("?>", 2);
            if (close == std::string_view::npos) fail();
            p_ += close + 2;
            continue;
        }
        if (rest[1] == '/') {
            const char* q = p_ + 2;
            while (q < end_ && !endsXmlName(*q)) ++q;
            name_ = std::string_view(p_ + 2, static_cast<size_t>(q - p_ - 2));
            while (q < end_ && isXmlSpace(*q)) ++q;
            // Names are compared with their prefixes and against the innermost open element, so
            // "<a><b></a>" fails at "</a>".
            if (q >= end_ || *q != '>' || open_.empty() || open_.back() != name_) fail();
            open_.pop_back();
            p_ = q + 1;
            return Event::End;
        }
        readStartTag();
        return Event::Start;
    }
}

void XmlPull::readStartTag() {
    const char* q = p_ + 1;
    while (q < end_ && !endsXmlName(*q)) ++q;
    name_ = std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1));
    if (name_.empty()) fail();
    attrs_.clear();
    for (;;) {
        // Remembers where the last name or value ended; if no white space follows it, q has not
        // moved when the next attribute begins.
        const char* before = q;
        while (q < end_ && isXmlSpace(*q)) ++q;
        if (q >= end_) fail();
        if (*q == '>') {
            ++q;
            open_.push_back(name_);
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end_ || q[1] != '>') fail();
            q += 2;
            pendingEnd_ = true;  // the End follows at the next call
            break;
        }
        if (q == before) fail();  // attributes are set apart by white space
        const char* n = q;
        while (q < end_ && !endsXmlName(*q)) ++q;
        std::string_view attrName(n, static_cast<size_t>(q - n));
        while (q < end_ && isXmlSpace(*q)) ++q;
        if (attrName.empty() || q >= end_ || *q != '=') fail();
        ++q;
        while (q < end_ && isXmlSpace(*q)) ++q;
        if (q >= end_ || (*q != '"' && *q != '\'')) fail();
        const char quote = *q++;
        const void* close = std::memchr(q, quote, static_cast<size_t>(end_ - q));
        if (!close) fail();
        std::string_view raw(q, static_cast<size_t>(static_cast<const char*>(close) - q));
        // The check is made before decoding, so a value may hold "&lt;" but not a bare '<'.
        if (raw.find('<') != std::string_view::npos) fail();
        q = static_cast<const char*>(close) + 1;
        // Attribute number i decodes into buffer number i. A buffer is added when a tag has more
        // attributes than there are buffers so far.
        if (attrBuffers_.size() <= attrs_.size()) attrBuffers_.emplace_back();
        attrs_.push_back({attrName, decoded(raw, attrBuffers_[attrs_.size()])});
    }
    p_ = q;
}

void XmlPull::skipElement() {
    // Depth starts at 1 for the Start already read. An empty element works too, as its End comes
    // from the next call and brings the depth to 0.
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case Event::Start:
            ++depth;
            break;
        case Event::End:
            --depth;
            break;
        case Event::Text:
            break;
        case Event::Done:
            fail();
        }
    }
}

}  // namespace qwt::excel
