// The fast row parser against the general JSON library on the same text. An input that starts as
// a JSON text may (a BOM, white space, a bracket, a brace, a quote, a digit, a sign or a literal)
// is that text; any other input is made into a JSON text first, so that most runs reach the
// comparison: records of known and unknown names in other capitals, texts with escapes, wide
// characters and runs longer than sixteen bytes, numbers, literals, nested lists and objects.
//
// The row parser is a lenient scanner by design: it reads what the general library would refuse
// too, so only the texts the general library accepts are compared. For those it must give the
// same rows and values (read as its table rules say: the first record's names are the columns,
// names compare without regard to ASCII case, a later value of a name wins, "null" reads empty,
// an empty nested list leaves its cell empty), and refuse exactly those nested deeper than its
// bound or with more than 32 names in a record that sets columns. A valid text cut short inside a
// record of the top level, which the general library refuses, it must refuse too. Texts with a
// "\u" escape are left out of the comparison (the row parser keeps such an escape as written), and
// so are texts with a zero byte, which the general library takes for the end of the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/text.h"
#include "wagetax/core/calc/fastjson.h"

namespace {

using qwt::ComPtr;
using qwt::wagetax::IFastJson;
using qwt::wagetax::IFastJsonRow;

constexpr int kMaxDepth = 200;  // the row parser's bound on nesting
constexpr std::size_t kMaxNames = 32;

[[noreturn]] void Mismatch(const std::string& what) {
    std::fprintf(stderr, "fast parser differs from the JSON library: %s\n", what.c_str());
    std::abort();
}

void Expect(bool ok, const std::string& what) {
    if (!ok) Mismatch(what);
}

// ---- what the general library reads, in the row parser's shape ----

struct Value;
struct Record {
    std::vector<std::pair<std::string, Value>> fields;  // in the order of the text
};
struct Value {
    enum Kind { Text, Int, Unsigned, List, Object } kind = Text;
    std::string text;          // a text, a literal or a real number as written
    std::int64_t i = 0;
    std::uint64_t u = 0;
    std::vector<Record> rows;  // a list's object elements; an object's one record
};

class Reader : public nlohmann::json_sax<nlohmann::json> {
public:
    Value root;
    bool refused = false;  // the row parser must refuse: too deep, or too many names

    bool null() override { return scalar(Value{}); }
    bool boolean(bool b) override { return scalar(text(b ? "true" : "false")); }
    bool number_integer(number_integer_t v) override {
        Value value;
        value.kind = Value::Int;
        value.i = v;
        return scalar(std::move(value));
    }
    bool number_unsigned(number_unsigned_t v) override {
        Value value;
        value.kind = Value::Unsigned;
        value.u = v;
        return scalar(std::move(value));
    }
    bool number_float(number_float_t, const string_t& s) override { return scalar(text(s)); }
    bool string(string_t& s) override { return scalar(text(s == "null" ? std::string() : s)); }
    bool binary(binary_t&) override { return false; }
    bool key(string_t& k) override {
        Frame& f = stack_.back();
        f.key = k;
        if (++f.names > kMaxNames && f.setsColumns) refused = true;
        return true;
    }
    bool start_object(std::size_t) override { return open(Value::Object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::List); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        Value value;
        std::string key;         // of an object: the name whose value comes next
        int depth = 0;           // as the row parser counts its child parsers
        std::size_t names = 0;   // of an object
        std::size_t objects = 0; // of a list: object elements begun
        bool setsColumns = false;
    };

    static Value text(std::string s) {
        Value v;
        v.text = std::move(s);
        return v;
    }
    bool scalar(Value v) {
        if (stack_.empty())
            root = Value{};  // a bare value at the top is no table
        else
            add(std::move(v));
        return true;
    }
    // A value into the open container: an object's field, or a list's record (other elements of a
    // list hold nothing the row parser keeps).
    void add(Value v) {
        Frame& f = stack_.back();
        if (f.value.kind == Value::Object)
            f.value.rows[0].fields.emplace_back(f.key, std::move(v));
        else if (v.kind == Value::Object)
            f.value.rows.push_back(std::move(v.rows[0]));
    }
    bool open(Value::Kind kind) {
        Frame f;
        f.value.kind = kind;
        if (kind == Value::Object) f.value.rows.emplace_back();
        if (!stack_.empty()) {
            Frame& parent = stack_.back();
            // An object inside a list is one of its records; anything else nests a parser deeper.
            const bool record = parent.value.kind == Value::List && kind == Value::Object;
            f.depth = parent.depth + (record ? 0 : 1);
            f.setsColumns = kind == Value::Object && (!record || parent.objects++ == 0);
        } else {
            f.setsColumns = kind == Value::Object;
        }
        if (f.depth > kMaxDepth) refused = true;
        stack_.push_back(std::move(f));
        return true;
    }
    bool close() {
        Value v = std::move(stack_.back().value);
        stack_.pop_back();
        if (stack_.empty())
            root = std::move(v);
        else
            add(std::move(v));
        return true;
    }

    std::vector<Frame> stack_;
};

// ---- the comparison ----

std::string Folded(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// A list's or an object's rows as the row parser keeps them; a list without records keeps none.
bool Nests(const Value& v) { return (v.kind == Value::List || v.kind == Value::Object) && !v.rows.empty(); }

bool SameScalar(const Value& v, const std::string& raw) {
    switch (v.kind) {
        case Value::Int: return raw == std::to_string(v.i) || (v.i == 0 && raw == "-0");
        case Value::Unsigned: return raw == std::to_string(v.u);
        case Value::Text: return raw == v.text;
        default: return raw.empty();  // a list without records
    }
}

void CompareTable(IFastJson* json, const std::vector<Record>& rows, const std::string& path);

void CompareCell(IFastJsonRow* cursor, int column, const Value* v, const std::string& where) {
    const bool nested = v && Nests(*v);
    Expect(cursor->IsNested(column) == nested, where + ": nested " + std::to_string(nested));
    const std::string raw = cursor->RawText(column);
    std::string text;
    cursor->GetText(column, text);
    if (nested) {
        Expect(raw.empty(), where + ": a nested cell has no text");
        ComPtr<IFastJson> child;
        cursor->GetChild(column, child);
        Expect(child != nullptr, where + ": no child");
        CompareTable(child.get(), v->rows, where);
        return;
    }
    Expect(v ? SameScalar(*v, raw) : raw.empty(), where + ": raw text \"" + raw + "\"");
    Expect(text == raw, where + ": text \"" + text + "\" beside raw \"" + raw + "\"");
}

void CompareTable(IFastJson* json, const std::vector<Record>& rows, const std::string& path) {
    std::vector<std::string> columns, folded;
    if (!rows.empty()) {
        for (const auto& [name, value] : rows[0].fields) {
            const std::string f = Folded(name);
            bool known = false;
            for (const auto& g : folded) known = known || g == f;
            if (!known) {
                columns.push_back(name);
                folded.push_back(f);
            }
        }
    }
    Expect(json->RowCount() == static_cast<int>(rows.size()),
           path + ": rows " + std::to_string(json->RowCount()) + " for " + std::to_string(rows.size()));
    Expect(json->FieldCount() == static_cast<int>(columns.size()),
           path + ": columns " + std::to_string(json->FieldCount()) + " for " + std::to_string(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string name;
        json->FieldName(static_cast<int>(c), name);
        Expect(name == columns[c], path + ": column " + std::to_string(c) + " named \"" + name + "\"");
        Expect(json->FieldIndex(columns[c]) == static_cast<int>(c), path + ": lookup of \"" + name + "\"");
    }
    ComPtr<IFastJsonRow> cursor;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        json->GetRow(static_cast<int>(r), cursor);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Value* last = nullptr;
            for (const auto& [name, value] : rows[r].fields)
                if (Folded(name) == folded[c]) last = &value;
            CompareCell(cursor.get(), static_cast<int>(c), last,
                        path + "/" + std::to_string(r) + "." + columns[c]);
        }
    }
}

// The rows at the top: a list's records, an object as one.
const std::vector<Record>& TopRows(const Value& root) {
    static const std::vector<Record> none;
    return root.kind == Value::List || root.kind == Value::Object ? root.rows : none;
}

// Runs the row parser on a copy of the text in `buffer`, which a parser that does not copy reads
// from and writes over for its whole life; false when it refuses. Anything but its own error is a
// fault.
bool FastParse(const std::string& text, bool utf8, bool copy, std::string& buffer, ComPtr<IFastJson>& out) {
    buffer = text;
    try {
        qwt::wagetax::CreateFastJson(buffer, utf8, copy, out);
        return true;
    } catch (const qwt::wagetax::FastJsonError&) {
        return false;
    } catch (const std::exception& e) {
        Mismatch(std::string("raised ") + e.what());
    }
}

// Where the records of the top level begin and end in a valid text: [brace, closing brace].
std::vector<std::pair<std::size_t, std::size_t>> TopRecordSpans(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::vector<char> open;
    bool quoted = false, escaped = false, listAtTop = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            if (open.empty()) listAtTop = c == '[';
            const std::size_t level = open.size() + (listAtTop ? 0 : 1);
            if (c == '{' && level == 1) spans.emplace_back(i, 0);
            open.push_back(c);
        } else if (c == '}' || c == ']') {
            open.pop_back();
            const std::size_t level = open.size() + (listAtTop ? 0 : 1);
            if (c == '}' && level == 1) spans.back().second = i;
        }
    }
    return spans;
}

void CompareText(const std::string& text, bool copy) {
    // The general library takes a zero byte for the end of the text, and JSON allows none.
    if (text.find('\0') != std::string::npos || text.find("\\u") != std::string::npos) return;
    Reader reader;
    if (!nlohmann::json::sax_parse(text, &reader)) return;
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // GBK text that is plain ASCII reads as UTF-8 does, through the byte-by-byte path.
    for (bool utf8 : {true, false}) {
        if (!utf8 && !ascii) break;
        std::string buffer;
        ComPtr<IFastJson> json;
        const bool accepted = FastParse(text, utf8, copy, buffer, json);
        Expect(accepted != reader.refused, reader.refused ? "a text beyond the bounds was read" : "a valid text was refused");
        if (accepted) CompareTable(json.get(), TopRows(reader.root), utf8 ? "utf8" : "gbk");
    }
    if (reader.refused) return;
    // Cut inside a record of the top level: after its brace, before its closing brace.
    const auto spans = TopRecordSpans(text);
    std::size_t picked = 0;
    for (std::size_t k = 0; k < spans.size() && picked < 6; k += 1 + spans.size() / 3) {
        const auto [from, to] = spans[k];
        for (std::size_t cut : {from + 1, (from + to) / 2 + 1, to}) {
            if (cut <= from || cut > to) continue;
            std::string buffer;
            ComPtr<IFastJson> json;
            Expect(!FastParse(text.substr(0, cut), true, copy, buffer, json),
                   "a text cut at " + std::to_string(cut) + " was read");
            ++picked;
        }
    }
}

// ---- texts made from other inputs ----

class Maker {
public:
    Maker(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    std::string Document() {
        std::string out;
        if (Byte() % 8 == 0) out += "\xEF\xBB\xBF";
        space_ = Byte() % 4 == 0;
        if (Byte() % 5 == 0) {
            // Nested beyond the row parser's bound or just within it.
            const int depth = kMaxDepth - 2 + Byte() % 5;
            for (int d = 0; d < depth; ++d) out += "{\"a\":";
            out += "\"x\"";
            out.append(static_cast<std::size_t>(depth), '}');
            return out;
        }
        if (Byte() % 4 == 0) return out + RecordText(0);
        out += '[';
        const int records = Byte() % 12;
        for (int r = 0; r < records && p_ < end_; ++r) {
            if (r) Comma(out);
            out += RecordText(0);
        }
        return out + ']';
    }

private:
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    void Space(std::string& out) {
        if (space_ && Byte() % 3 == 0) out += " \n\t"[Byte() % 3];
    }
    void Comma(std::string& out) {
        Space(out);
        out += ',';
        Space(out);
    }
    std::string RecordText(int depth) {
        std::string out = "{";
        const int fields = Byte() % (Byte() % 16 == 0 ? 40 : 8);
        for (int f = 0; f < fields && p_ < end_; ++f) {
            if (f) Comma(out);
            out += Name();
            Space(out);
            out += ':';
            Space(out);
            out += ValueText(depth);
        }
        return out + '}';
    }
    std::string Name() {
        static const char* const names[] = {
            "\"nsrid\"", "\"NSRID\"", "\"xm\"", "\"sre\"", "\"SRE\"", "\"Sre\"", "\"ljsre\"", "\"mx\"",
            "\"hz\"", "\"a/name_longer_than_sixteen_bytes\"", "\"A\\/NAME_longer_than_sixteen_bytes\"",
            "\"姓名\"", "\"\"", "\"k\\\"q\"", "\"k\\\\\"", "\"null\"",
        };
        const std::uint8_t b = Byte();
        if (b % 20 < 16) return names[b % 20];
        return Quoted(1 + Byte() % 6);
    }
    // A text of n pieces: letters, punctuation, escapes, wide characters, runs of one byte.
    std::string Quoted(int n) {
        static const char* const pieces[] = {
            "a", "Z", "0", " ", ",", ":", "{", "}", "[", "]", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\r",
            "\\b", "\\f", "中", "é", "\xF0\x9D\x84\x9E", "null", "'",
        };
        std::string out = "\"";
        for (int k = 0; k < n; ++k) {
            const std::uint8_t b = Byte();
            const char* piece = pieces[b % (sizeof pieces / sizeof *pieces)];
            const int repeat = b >= 0xF0 ? 1 + Byte() % 40 : 1;
            for (int r = 0; r < repeat; ++r) out += piece;
        }
        return out + '"';
    }
    std::string ValueText(int depth) {
        const std::uint8_t b = Byte();
        switch (b % 12) {
            case 0: return "null";
            case 1: return b & 0x80 ? "true" : "false";
            case 2: return "\"null\"";
            case 3: return std::to_string(static_cast<std::int32_t>(Byte() << 24 | Byte() << 8 | Byte()));
            case 4: {
                static const char* const numbers[] = {"-0", "0.5", "-1.50", "1e5", "2E-3", "123456789012345678901",
                                                      "18446744073709551615", "-9223372036854775808"};
                return numbers[Byte() % 8];
            }
            case 5:
            case 6:
                if (depth < 4) {
                    std::string out = "[";
                    const int n = Byte() % 4;
                    for (int k = 0; k < n; ++k) {
                        if (k) Comma(out);
                        out += Byte() % 5 == 0 ? ValueText(depth + 1) : RecordText(depth + 1);
                    }
                    return out + ']';
                }
                return "[]";
            case 7:
                if (depth < 4) return RecordText(depth + 1);
                return "{}";
            default: return Quoted(Byte() % 8);
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool space_ = false;
};

bool StartsAsJson(std::uint8_t b) {
    switch (b) {
        case ' ': case '\t': case '\n': case '\r': case '[': case '{': case '"': case '-': case 't': case 'f':
        case 'n': case 0xEF: return true;
        default: return b >= '0' && b <= '9';
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool copy = size % 2 == 0;
    if (StartsAsJson(data[0])) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        // Any bytes at all: read or refused, never a fault.
        for (bool utf8 : {true, false}) {
            std::string buffer;
            ComPtr<IFastJson> json;
            FastParse(text, utf8, copy, buffer, json);
        }
        CompareText(text, copy);
    } else {
        CompareText(Maker(data + 1, size - 1).Document(), copy);
    }
    return 0;
}
