/*
 * Turns form fields and files into one multipart/form-data body, splits a received multipart body
 * back into parts, and escapes or checks header text. When encoding, all contents are loaded
 * first, because the boundary can only be picked once they are known; the content type handed back
 * carries that boundary and must travel with the body. When reading, MultipartBoundary takes the
 * boundary from the content type and ParseMultipart cuts the body with it. No state is kept
 * between calls.
 */
#include "platform/hostsvc/http/multipart.h"

#include <openssl/rand.h>

#include <fstream>
#include <iterator>
#include <random>

namespace qwt::http {

namespace {

constexpr std::string_view kCrlf = "\r\n";
// An answer carries a few dozen parts; a flood of tiny ones would cost far more memory than the
// body itself and is refused as damaged.
constexpr std::size_t kMaxParts = 10000;

// Binary mode keeps the bytes exactly as stored. An empty file is a success with empty content,
// while one that cannot be opened returns false and leaves out as it was.
bool readWholeFile(const std::string& fileName, std::string& out) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Accepts both separators, so "C:\docs\a.pdf" and "/docs/a.pdf" both give "a.pdf", and the local
// folder is not sent. A path that ends in a separator gives an empty name.
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Quotes a disposition parameter; quotes, backslashes and line breaks cannot break out of it.
std::string quoteParam(std::string_view v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n') {
            // CR and LF each become one space, so a name holding CRLF keeps its length but cannot
            // start a new header line.
            out += ' ';
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Handles ASCII only, so the result does not depend on the locale and bytes of multibyte text pass
// unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The value of a parameter (name=value or name="value") in a header value such as a content
// type or a disposition; empty when absent. "name" must not match "filename".
bool headerParam(std::string_view header, std::string_view param, std::string& out) {
    // Returns false without touching out when the parameter is missing, so callers keep their
    // earlier value. In `form-data; name="a"; filename="b"`, a search for "filename" skips
    // `name="a"` and yields b.
    std::size_t pos = 0;
    while (pos < header.size()) {
        // Each parameter starts after a ';' (the first token is the type itself).
        std::size_t semi = header.find(';', pos);
        if (semi == std::string_view::npos) return false;
        pos = semi + 1;
        std::string_view rest = trimView(header.substr(pos));
        if (!startsNoCase(rest, param)) continue;
        std::string_view after = trimView(rest.substr(param.size()));
        // A prefix match is not enough: the next character after optional blanks must be '=', so
        // "name*=x" is not taken for "name".
        if (after.empty() || after.front() != '=') continue;
        after = trimView(after.substr(1));
        out.clear();
        if (!after.empty() && after.front() == '"') {
            for (std::size_t i = 1; i < after.size(); ++i) {
                char c = after[i];
                // Undoes the escaping of quoteParam: a backslash makes the next character literal,
                // so an escaped quote does not end the value.
                if (c == '\\' && i + 1 < after.size()) {
                    out += after[++i];
                } else if (c == '"') {
                    return true;
                } else {
                    out += c;
                }
            }
            return true;  // unterminated quote: take what is there
        }
        std::size_t end = after.find(';');
        out = std::string(trimView(after.substr(0, end)));
        return true;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The name is a fixed prefix of 19 characters plus 32 hex digits from 16 random bytes, 51 in all.
// A boundary that occurs in any of the bodies would end that part too early, so a clash draws a
// new one.
std::string NewBoundary(const std::vector<std::string_view>& bodies) {
    static constexpr char digits[] = "0123456789abcdef";
    for (;;) {
        unsigned char raw[16];
        // RAND_bytes reports success only with 1; on any other result the bytes come from the
        // standard random device instead.
        if (RAND_bytes(raw, sizeof raw) != 1) {
            std::random_device rd;
            for (auto& b : raw) b = static_cast<unsigned char>(rd());
        }
        std::string b = "----QWTFormBoundary";
        for (unsigned char c : raw) {
            b += digits[c >> 4];
            b += digits[c & 15];
        }
        bool clash = false;
        for (auto body : bodies)
            if (body.find(b) != std::string_view::npos) clash = true;
        if (!clash) return b;
    }
}

bool EncodeForm(const std::vector<FormPart>& parts, std::string& body, std::string& contentType,
                std::string* failedFile) {
    // Sized up front and never resized, because views points into these strings; moving a short
    // string would leave its view dangling.
    std::vector<std::string> files(parts.size());
    std::vector<std::string_view> views;
    std::size_t total = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].isFile()) {
            // A file that cannot be read fails the whole form before body or contentType is
            // changed.
            if (!readWholeFile(parts[i].fileName, files[i])) {
                if (failedFile) *failedFile = parts[i].fileName;
                return false;
            }
            views.emplace_back(files[i]);
            total += files[i].size();
        } else {
            views.emplace_back(parts[i].value);
            total += parts[i].value.size();
        }
    }
    const std::string boundary = NewBoundary(views);
    body.clear();
    // Only an estimate to avoid repeated growth: 160 bytes per part allow for the header text and
    // names, and longer names merely cause a reallocation.
    body.reserve(total + parts.size() * (boundary.size() + 160) + boundary.size() + 8);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const FormPart& p = parts[i];
        body += "--";
        body += boundary;
        body += kCrlf;
        body += "Content-Disposition: form-data; name=";
        body += quoteParam(p.name);
        if (p.isFile()) {
            body += "; filename=";
            body += quoteParam(baseName(p.fileName));
            body += kCrlf;
            body += "Content-Type: application/octet-stream";
        }
        body += kCrlf;
        body += kCrlf;
        body += p.isFile() ? files[i] : p.value;
        body += kCrlf;
    }
    // The closing delimiter is written even for an empty form, which ParseMultipart then reads as
    // success with no parts.
    body += "--";
    body += boundary;
    body += "--";
    body += kCrlf;
    contentType = "multipart/form-data; boundary=" + boundary;
    return true;
}

// Returns an empty string both for a type that is not multipart and for one without a boundary;
// ParseMultipart refuses an empty boundary, so the result can be passed straight on.
std::string MultipartBoundary(std::string_view contentType) {
    if (!startsNoCase(trimView(contentType), "multipart/")) return {};
    std::string b;
    if (!headerParam(contentType, "boundary", b)) return {};
    return b;
}

// Succeeds only when the closing delimiter is reached. On false, parts may still hold those read
// before the damage, so callers should not use them as a complete answer.
bool ParseMultipart(std::string_view body, std::string_view boundary, std::vector<ReceivedPart>& parts) {
    parts.clear();
    if (boundary.empty()) return false;
    const std::string delim = "--" + std::string(boundary);
    // The first delimiter may open the body or follow a preamble after a line break.
    std::size_t pos;
    if (body.substr(0, delim.size()) == delim) {
        pos = 0;
    } else {
        pos = body.find("\r\n" + delim);
        if (pos == std::string_view::npos) return false;
        // Skips the line break so that pos stands on the leading dashes, as the loop expects on
        // every turn.
        pos += 2;
    }
    const std::string next = "\r\n" + delim;
    for (;;) {
        pos += delim.size();
        if (body.substr(pos, 2) == "--") return true;  // closing delimiter
        if (parts.size() >= kMaxParts) return false;
        // Transport padding, then the line break that ends the delimiter line.
        std::size_t eol = body.find(kCrlf, pos);
        if (eol == std::string_view::npos) return false;
        // Anything but blanks here means the boundary was only the start of a longer word, and the
        // body is refused.
        if (!trimView(body.substr(pos, eol - pos)).empty()) return false;
        std::size_t headStart = eol + 2;
        std::size_t headEnd = body.find("\r\n\r\n", headStart);
        std::size_t contentStart;
        // Must be tested apart from headEnd: with no headers, the search above could find a blank
        // line inside the content and take content for headers.
        if (body.substr(headStart, 2) == kCrlf) {
            headEnd = headStart;  // a part without headers
            contentStart = headStart + 2;
        } else {
            if (headEnd == std::string_view::npos) return false;
            contentStart = headEnd + 4;
        }
        // The line break before a delimiter belongs to the delimiter, not the content. Content
        // "a\r\n" is followed by a second CRLF, and so keeps its own.
        std::size_t end = body.find(next, contentStart);
        if (end == std::string_view::npos) return false;

        ReceivedPart part;
        std::string_view head = body.substr(headStart, headEnd - headStart);
        while (!head.empty()) {
            std::size_t lineEnd = head.find(kCrlf);
            std::string_view line = head.substr(0, lineEnd);
            head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = trimView(line.substr(0, colon));
            std::string_view value = trimView(line.substr(colon + 1));
            // The length test turns the prefix match into a full, case-insensitive comparison;
            // "content-disposition" has 19 characters and "content-type" has 12.
            if (name.size() == 19 && startsNoCase(name, "content-disposition")) {
                headerParam(value, "name", part.name);
                // The flag tells a part with an empty file name from one without the parameter,
                // since fileName is empty in both cases.
                part.hasFileName = headerParam(value, "filename", part.fileName);
            } else if (name.size() == 12 && startsNoCase(name, "content-type")) {
                part.contentType = std::string(value);
            }
        }
        part.body = std::string(body.substr(contentStart, end - contentStart));
        parts.push_back(std::move(part));
        pos = end + 2;
    }
}

// Printable ASCII without '%' passes unchanged; otherwise the whole value is percent-encoded. Thus
// "a b" stays as it is, but "a b%" becomes "a%20b%25". Including '%' in the test lets
// DecodeHeaderValue restore each value exactly.
std::string EncodeHeaderValue(std::string_view value) {
    bool plain = true;
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E || c == '%') plain = false;
    if (plain) return std::string(value);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // The byte must be unsigned: as a negative char, one above 0x7F would index before the digit
    // table. 0xC3 gives "%C3".
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Decodes only '%' followed by two hex digits of either case, so "%C3" becomes the byte 12 * 16 +
// 3 = 195. An incomplete or invalid sequence such as "%4" or "%zz" is copied literally, and '+' is
// not turned into a space.
std::string DecodeHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        int hi, lo;
        if (value[i] == '%' && i + 2 < value.size() && (hi = hexValue(value[i + 1])) >= 0 &&
            (lo = hexValue(value[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Accepts the token characters HTTP allows in a field name. Blanks, colons, line breaks and
// non-ASCII bytes are refused, so a name cannot end early or begin another header.
bool IsValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) {
            static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
            ok = extra.find(static_cast<char>(c)) != std::string_view::npos;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace qwt::http
