#include "wagetax/core/calc/fastjson.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/crc16.h"

namespace qwt::wagetax {
namespace {

constexpr int kMaxFields = 32;
constexpr int kSlotCount = 1000;
constexpr int kMaxSeed = 255;
constexpr int kTruncateChars = 7;
// Server answers nest two or three levels; a bound keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 200;

enum class Mode { TopLevel, Array, Object };

enum ByteClass : unsigned char { kOrdinary, kQuote, kComma, kColon, kOpenBrace, kCloseBrace, kOpenBracket, kCloseBracket, kBackslash };

constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> t{};
    t['"'] = kQuote;
    t[','] = kComma;
    t[':'] = kColon;
    t['{'] = kOpenBrace;
    t['}'] = kCloseBrace;
    t['['] = kOpenBracket;
    t[']'] = kCloseBracket;
    t['\\'] = kBackslash;
    return t;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool HasHighBytes(const char* text) {
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80) return true;
    return false;
}

bool SameAsciiFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// The first quote or backslash at or after from (end when none); high tells whether a byte above
// 127 comes before it. Sixteen bytes a step where the processor allows.
std::size_t FindQuoteOrBackslash(const char* buf, std::size_t from, std::size_t end, bool& high) {
    std::size_t i = from;
    high = false;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= end; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i));
        const auto stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash))));
        auto highs = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if (stops) {
            const int at = __builtin_ctz(stops);
            highs &= (1u << at) - 1u;
            if (highs) high = true;
            return i + static_cast<std::size_t>(at);
        }
        if (highs) high = true;
    }
#endif
    for (; i < end; ++i) {
        const auto c = static_cast<unsigned char>(buf[i]);
        if (c == '"' || c == '\\') break;
        if (c >= 0x80) high = true;
    }
    return i;
}

class TFastParseJsonEx;

// The one row cursor of a parser. It lives inside the parser and counts on the parser's
// behalf, so that holding the cursor keeps the parser (and the texts it points into) alive.
class TJsonRowData final : public IFastJsonRow {
public:
    explicit TJsonRowData(TFastParseJsonEx* owner) : owner_(owner) {}
    HResult QueryInterface(const Guid& iid, void** out) override;
    std::int32_t AddRef() override;
    std::int32_t Release() override;

    void Reserved() override {}
    int FieldCount() override;
    const char* RawText(int column) override;
    void GetText(int column, std::string& out) override;
    void GetChild(int column, ComPtr<IFastJson>& out) override;
    bool IsNested(int column) override;

    int row = 0;

private:
    TFastParseJsonEx* owner_;
};

class TFastParseJsonEx final : public ComObject<IFastJson> {
public:
    TFastParseJsonEx() = default;
    TFastParseJsonEx(bool utf8, Mode mode, std::shared_ptr<std::string> holder) : utf8_(utf8), mode_(mode) {
        if (holder) buffers_.push_back(std::move(holder));
    }

    int RowCount() override { return rowCount_; }
    int FieldCount() override { return fieldCount_; }
    void FieldNames(std::string& out) override {
        out.clear();
        for (int i = 0; i < fieldCount_; ++i) out += NameText(i) + "\r\n";
    }
    void GetRow(int index, ComPtr<IFastJsonRow>& out) override {
        if (index < 0 || index >= rowCount_)
            throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
        cursor_.row = index;
        out = &cursor_;
    }
    int FieldIndex(const std::string& name) override {
        const int column = Lookup(name);
        if (column < 0) throw FastJsonError("GetFieldIdx找不到目标字段！i=-1");
        return column;
    }
    void FieldName(int index, std::string& out) override {
        CheckColumn(index);
        out = NameText(index);
    }
    void SaveToCsv(const std::string& fileName, IProgressView* gauge) override;
    bool TruncateColumns(const std::vector<int>& columns) override;
    std::size_t Parse(std::string& text, bool utf8, bool copy) override {
        utf8_ = utf8;
        char* buf;
        std::shared_ptr<std::string> holder;
        if (copy) {
            holder = std::make_shared<std::string>(text);
            buffers_.push_back(holder);
            buf = holder->data();
        } else {
            buf = text.data();
        }
        return Run(buf, text.size(), 0, holder, 0);
    }
    void SubJson(const std::string& fieldName, ComPtr<IFastJson>& out) override {
        out = nullptr;
        if (rowCount_ == 0) return;
        const int column = Lookup(fieldName);
        if (column >= 0 && (rowBits_[0].nested & (1u << column))) out = cells_[column].child;
    }

    // Row access for the cursor.
    const char* Raw(int row, int column) {
        CheckColumn(column);
        if (rowBits_[row].nested & (1u << column)) return "";
        const char* text = cells_[Index(row, column)].text;
        return text ? text : "";
    }
    void Text(int row, int column, std::string& out) {
        const char* raw = Raw(row, column);
        if (utf8_ && (rowBits_[row].utf8 & (1u << column)))
            out.assign(raw);
        else
            out = fromGbk(raw);
    }
    TFastParseJsonEx* Child(int row, int column) {
        CheckColumn(column);
        return (rowBits_[row].nested & (1u << column)) ? cells_[Index(row, column)].child : nullptr;
    }

private:
    // A cell is a text inside the buffer (null for empty) or, with its nested bit, a child
    // parser owned through children_.
    union Cell {
        char* text;
        TFastParseJsonEx* child;
    };
    struct RowBits {
        std::uint32_t utf8 = 0;
        std::uint32_t nested = 0;
    };
    struct Pending {
        int name;
        Cell cell;
        bool nested;
        bool nonAscii;
    };

    std::size_t Index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(fieldCount_) + static_cast<std::size_t>(column);
    }
    void CheckColumn(int column) const {
        if (column < 0 || column >= fieldCount_)
            throw std::out_of_range("column index out of bounds (" + std::to_string(column) + ")");
    }
    const char* ColumnName(int column) const {
        return names_[static_cast<std::size_t>(columnName_[static_cast<std::size_t>(column)])];
    }
    std::string NameText(int column) const {
        const char* name = ColumnName(column);
        return (utf8_ || !HasHighBytes(name)) ? std::string(name) : fromGbk(name);
    }
    // The column of a name as the callers spell it, -1 when none; names are compared as well
    // as hashed, so that a name that merely shares a slot is not taken for another.
    int Lookup(const std::string& name) const {
        if (!columnsKnown_) return -1;
        const std::string bytes = utf8_ ? name : toGbk(name);
        return ColumnAt(crc_update(seed_, bytes.c_str(), true), bytes.c_str());
    }
    // The column of a name by its hash: its slot, or (when two names share every seed's slot) the
    // slots after it, until the name is found or an empty slot says it is no column.
    int ColumnAt(std::uint32_t hash, const char* name) const {
        for (std::size_t slot = hash % kSlotCount, tried = 0; slots_[slot] != 0 && tried < kSlotCount;
             slot = (slot + 1) % kSlotCount, ++tried) {
            const int column = slots_[slot] - 1;
            if (SameAsciiFolded(ColumnName(column), name)) return column;
        }
        return -1;
    }

    class Scanner;
    std::size_t Run(char* buf, std::size_t len, std::size_t start, const std::shared_ptr<std::string>& holder, int depth);
    [[noreturn]] void RaiseParseError(std::size_t pos) const {
        std::string names;
        for (const char* n : names_) names += std::string(n) + "\r\n";
        throw FastJsonError("解析出现异常[" + std::to_string(pos) + "]：" + "\r\n" + names);
    }
    void DetermineColumns(std::size_t pos);
    // Room for the rows the rest of the text may hold, judged by the first record's size, made at
    // once: grown row by row, the table was copied again and again into fresh memory (a sixth of
    // reading 100,000 records). At most a cell per four bytes of the rest, so that a short first
    // record cannot ask for more than twice the text.
    void ReserveRows(std::size_t firstBytes, std::size_t restBytes) {
        if (fieldCount_ <= 0 || firstBytes == 0) return;
        const auto fields = static_cast<std::size_t>(fieldCount_);
        const std::size_t rows = std::min(restBytes / firstBytes + restBytes / firstBytes / 8 + 2, restBytes / 4 / fields + 2);
        cells_.reserve(cells_.size() + rows * fields);
        rowBits_.reserve(rowBits_.size() + rows);
    }
    void OpenRow() {
        if (rowBits_.size() > static_cast<std::size_t>(rowCount_)) DiscardOpenRow();
        cells_.resize(cells_.size() + static_cast<std::size_t>(fieldCount_), Cell{nullptr});
        rowBits_.emplace_back();
    }
    void DiscardOpenRow() {
        if (rowBits_.size() <= static_cast<std::size_t>(rowCount_)) return;
        rowBits_.pop_back();
        cells_.resize(Index(rowCount_, 0));
    }
    void PutCell(int row, int column, Cell cell, bool nested, bool nonAscii) {
        const std::uint32_t bit = 1u << column;
        RowBits& bits = rowBits_[static_cast<std::size_t>(row)];
        cells_[Index(row, column)] = cell;
        bits.utf8 = nonAscii ? (bits.utf8 | bit) : (bits.utf8 & ~bit);
        bits.nested = nested ? (bits.nested | bit) : (bits.nested & ~bit);
    }

    bool utf8_ = false;
    Mode mode_ = Mode::TopLevel;
    std::vector<std::shared_ptr<std::string>> buffers_;
    std::vector<ComPtr<TFastParseJsonEx>> children_;
    // Names of the first record as read (duplicates included); columnName_ maps a column to
    // its name there, nameColumn_ a name to its column.
    std::vector<const char*> names_;
    std::vector<int> columnName_;
    std::vector<int> nameColumn_;
    std::vector<Pending> pending_;
    bool columnsKnown_ = false;
    std::uint16_t seed_ = 0;
    std::array<std::uint8_t, kSlotCount> slots_{};
    int fieldCount_ = 0;
    int rowCount_ = 0;
    std::vector<Cell> cells_;
    std::vector<RowBits> rowBits_;  // one per row, plus the open row while a record is read
    int truncated_ = 0;
    TJsonRowData cursor_{this};

    friend class TJsonRowData;
};

// ---- the cursor ----

HResult TJsonRowData::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IFastJsonRow::IID || iid == IInterface::IID) {
        *out = static_cast<IFastJsonRow*>(this);
        owner_->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
std::int32_t TJsonRowData::AddRef() { return owner_->AddRef(); }
std::int32_t TJsonRowData::Release() { return owner_->Release(); }
int TJsonRowData::FieldCount() { return owner_->FieldCount(); }
const char* TJsonRowData::RawText(int column) { return owner_->Raw(row, column); }
void TJsonRowData::GetText(int column, std::string& out) { owner_->Text(row, column, out); }
void TJsonRowData::GetChild(int column, ComPtr<IFastJson>& out) { out = owner_->Child(row, column); }
bool TJsonRowData::IsNested(int column) { return owner_->Child(row, column) != nullptr; }

// ---- the scanner ----

// Walks the text once from start; values and names are written back over the bytes they were
// read from and terminated there. A later record's name is hashed to find its column and then
// compared with the column's own name, so a name the first record lacks is skipped, never stored
// in a column whose slot it merely shares. One step per kind of byte; the steps are small and
// inline, so the loop runs as fast as one body would.
class TFastParseJsonEx::Scanner {
public:
    Scanner(TFastParseJsonEx& owner, char* buf, std::size_t len, const std::shared_ptr<std::string>& holder, int depth)
        : o_(owner), buf_(buf), len_(len), holder_(holder), depth_(depth), utf8_(owner.utf8_), mode_(owner.mode_),
          hash_(owner.seed_) {}

    // Answers where it stopped: the closing bracket of a child, else the end of the text.
    std::size_t Run(std::size_t start) {
        start_ = start;
        std::size_t i = start;
        // A byte-order mark before the list would otherwise hide the list's bracket.
        if (mode_ == Mode::TopLevel && len_ - start >= 3 && std::memcmp(buf_ + start, "\xEF\xBB\xBF", 3) == 0)
            i += 3;
        for (; i < len_; ++i) {
            // Inside quotes only a quote or a backslash means anything: the bytes before it go in one step.
            if (tok_ == Tok::Quoted && (i = copyQuoted(i)) >= len_) break;
            const auto c = static_cast<unsigned char>(buf_[i]);
            switch (kClasses[c]) {
            case kOrdinary:
                if (c > ' ') atFirst_ = false;
                ordinary(c);
                break;
            case kQuote:
                if (const std::size_t end = quickField(i)) {
                    i = end;
                    break;
                }
                onQuote(i, c);
                break;
            case kColon: onColon(i, c); break;
            case kComma: onComma(c); break;
            case kBackslash: i = onBackslash(i, c); break;
            case kOpenBrace: i = onOpenBrace(i, c); break;
            case kCloseBrace:
                if (onCloseBrace(i, c)) return i;
                break;
            case kOpenBracket: i = onOpenBracket(i, c); break;
            case kCloseBracket:
                if (onCloseBracket(c)) return i;
                break;
            }
        }
        // A record left open means the text was cut short: say so rather than lose it quietly.
        if (inRecord_ && mode_ == Mode::TopLevel) {
            o_.DiscardOpenRow();
            o_.RaiseParseError(len_);
        }
        return i < len_ ? i : len_;
    }

private:
    enum class Tok { Between, Quoted, Unquoted };

    void beginToken(std::size_t pos) {
        tokStart_ = w_ = pos;
        nonAscii_ = afterLead_ = cut_ = false;
    }
    // One byte of the current token, after escapes.
    void put(unsigned char c) {
        if (cut_) return;
        if (c >= 0x80) nonAscii_ = true;
        if (!utf8_) {
            if (afterLead_)
                afterLead_ = false;
            else if (c > 0x80)
                afterLead_ = true;
        }
        if (isName_ && o_.columnsKnown_) CrcUpdateByte(hash_, c, true);
        buf_[w_++] = static_cast<char>(c);
    }
    // A field "name":"value" of a record whose columns are known, with no escape, no space and
    // UTF-8 text, taken in one step at the name's opening quote at i, leaving every byte and state
    // as the walk byte by byte would; answers the value's closing quote, or 0 for the walk to
    // read the field.
    std::size_t quickField(std::size_t i) {
        if (tok_ != Tok::Between || !isName_ || !inRecord_ || !o_.columnsKnown_ || !utf8_) return 0;
        bool high = false;
        const std::size_t nameEnd = FindQuoteOrBackslash(buf_, i + 1, len_, high);
        if (nameEnd + 2 >= len_ || buf_[nameEnd] != '"' || buf_[nameEnd + 1] != ':' || buf_[nameEnd + 2] != '"')
            return 0;
        const std::size_t valueEnd = FindQuoteOrBackslash(buf_, nameEnd + 3, len_, high);
        if (valueEnd >= len_ || buf_[valueEnd] != '"') return 0;
        atFirst_ = false;
        buf_[nameEnd] = '\0';
        lastName_ = i + 1;
        valueName_ = buf_ + lastName_;
        // The records of a list name their fields in one order, the first record's, which made
        // the columns: the field's place is tried first, the hash only when its name differs.
        // The same spelling is the common case; the folded comparison only when it differs.
        if (field_ < o_.fieldCount_ && (std::strcmp(o_.ColumnName(field_), valueName_) == 0 ||
                                        SameAsciiFolded(o_.ColumnName(field_), valueName_)))
            placed_ = field_;
        else
            hash_ = crc_update_bytes(o_.seed_, valueName_, nameEnd - lastName_, true);
        nameReady_ = isName_ = false;
        tok_ = Tok::Quoted;
        beginToken(nameEnd + 3);
        w_ = valueEnd;
        nonAscii_ = high;
        finishText();
        return valueEnd;
    }
    // The bytes of a quoted token from i up to the quote or backslash that ends or escapes it, as
    // put() would take them one by one; answers that byte's position (len_ when none).
    std::size_t copyQuoted(std::size_t i) {
        if (!utf8_) {  // a GBK pair's second byte may be a backslash that is not an escape
            for (; i < len_; ++i) {
                const auto c = static_cast<unsigned char>(buf_[i]);
                if (!afterLead_ && (c == '"' || c == '\\')) break;
                put(c);
            }
            return i;
        }
        bool high = false;
        const std::size_t stop = FindQuoteOrBackslash(buf_, i, len_, high);
        const std::size_t count = stop - i;
        if (cut_ || count == 0) return stop;
        if (w_ != i) std::memmove(buf_ + w_, buf_ + i, count);
        if (high) nonAscii_ = true;
        if (isName_ && o_.columnsKnown_) hash_ = crc_update_bytes(hash_, buf_ + w_, count, true);
        w_ += count;
        return stop;
    }
    void ordinary(unsigned char c) {
        if (tok_ == Tok::Between) return;
        if (tok_ == Tok::Unquoted && c <= ' ') return;
        put(c);
    }
    // Stores a finished value (text or child) in the open record.
    void store(Cell cell, bool nested, bool valueNonAscii) {
        if (inRecord_) {
            if (o_.columnsKnown_) {
                const int column = placed_ >= 0 ? placed_ : o_.ColumnAt(hash_, valueName_ ? valueName_ : "");
                if (column >= 0) o_.PutCell(o_.rowCount_, column, cell, nested, valueNonAscii);
                ++field_;
            } else if (curName_ >= 0) {
                o_.pending_.push_back(Pending{curName_, cell, nested, valueNonAscii});
            }
        }
        curName_ = -1;
        valueName_ = nullptr;
        placed_ = -1;
        hash_ = o_.seed_;
        tok_ = Tok::Between;
        isName_ = true;
    }
    void finishText() {
        buf_[w_] = '\0';
        char* text = buf_ + tokStart_;
        if (w_ - tokStart_ == 4 && std::memcmp(text, "null", 4) == 0) text = nullptr;
        store(Cell{text}, false, nonAscii_ && text);
    }
    std::size_t runChild(std::size_t from, Mode mode) {
        auto child = makeCom<TFastParseJsonEx>(utf8_, mode, holder_);
        const std::size_t stop = child->Run(buf_, len_, from, holder_, depth_ + 1);
        if (tok_ == Tok::Unquoted) {
            if (child->rowCount_ > 0) {
                Cell cell;
                cell.child = child.get();
                o_.children_.push_back(child);
                store(cell, true, false);
            } else {
                store(Cell{nullptr}, false, false);
            }
        }
        return stop;
    }
    void endRecord(std::size_t pos) {
        if (!inRecord_) return;
        inRecord_ = false;
        isName_ = true;
        if (o_.columnsKnown_) {
            ++o_.rowCount_;
        } else {
            o_.DetermineColumns(pos);
            o_.ReserveRows(pos - start_, len_ - pos);
        }
        hash_ = o_.seed_;
    }

    void onQuote(std::size_t i, unsigned char c) {
        atFirst_ = false;
        if (tok_ == Tok::Between || (tok_ == Tok::Unquoted && w_ == tokStart_ && !cut_)) {
            if (tok_ == Tok::Between && isName_) hash_ = o_.seed_;
            tok_ = Tok::Quoted;
            beginToken(i + 1);
        } else if (tok_ == Tok::Quoted && !(!utf8_ && afterLead_)) {
            if (isName_) {
                tok_ = Tok::Between;
                buf_[w_] = '\0';
                lastName_ = tokStart_;
                nameReady_ = true;
            } else {
                finishText();
            }
        } else {
            ordinary(c);
        }
    }
    void onColon(std::size_t i, unsigned char c) {
        atFirst_ = false;
        if (tok_ != Tok::Between) {
            ordinary(c);
            return;
        }
        if (isName_ && nameReady_ && !o_.columnsKnown_ && inRecord_) {
            if (o_.names_.size() >= kMaxFields) o_.RaiseParseError(i);
            curName_ = static_cast<int>(o_.names_.size());
            o_.names_.push_back(buf_ + lastName_);
        }
        if (isName_ && nameReady_ && o_.columnsKnown_) valueName_ = buf_ + lastName_;
        nameReady_ = false;
        isName_ = false;
        tok_ = Tok::Unquoted;
        beginToken(i + 1);
    }
    void onComma(unsigned char c) {
        atFirst_ = false;
        if (tok_ == Tok::Unquoted)
            finishText();
        else
            ordinary(c);
    }
    // Answers the position of the escape's last byte.
    std::size_t onBackslash(std::size_t i, unsigned char c) {
        atFirst_ = false;
        if (tok_ == Tok::Between) return i;
        if ((!utf8_ && afterLead_) || i + 1 >= len_) {
            ordinary(c);
            return i;
        }
        const auto e = static_cast<unsigned char>(buf_[++i]);
        switch (e) {
        case 'b': put('\b'); break;
        case 'f': put('\f'); break;
        case 'n': put('\n'); break;
        case 'r': put('\r'); break;
        case 't': put('\t'); break;
        case 'u':
            if (i + 4 < len_ && std::memcmp(buf_ + i + 1, "0000", 4) == 0) {
                i += 4;
                cut_ = true;  // a zero character ends the text
            } else {
                put('\\');  // kept as written; the 'u' and digits follow as they are
                put('u');
            }
            break;
        default: put(e); break;  // \" \/ \\ and any other character give themselves
        }
        return i;
    }
    std::size_t onOpenBrace(std::size_t i, unsigned char c) {
        if (tok_ == Tok::Quoted) {
            ordinary(c);
        } else if (tok_ == Tok::Unquoted) {
            i = runChild(i, Mode::Object);
        } else {
            beginRecord();
        }
        atFirst_ = false;
        return i;
    }
    void beginRecord() {
        if (inRecord_ && o_.columnsKnown_) o_.DiscardOpenRow();
        if (!o_.columnsKnown_) {
            o_.names_.clear();
            o_.pending_.clear();
        } else {
            o_.OpenRow();
        }
        inRecord_ = true;
        isName_ = true;
        nameReady_ = false;
        curName_ = -1;
        valueName_ = nullptr;
        field_ = 0;
        placed_ = -1;
        hash_ = o_.seed_;
    }
    // True when the brace closes the object this scanner reads.
    bool onCloseBrace(std::size_t i, unsigned char c) {
        atFirst_ = false;
        if (tok_ == Tok::Quoted) {
            ordinary(c);
            return false;
        }
        if (tok_ == Tok::Unquoted) finishText();
        endRecord(i);
        return mode_ == Mode::Object;
    }
    std::size_t onOpenBracket(std::size_t i, unsigned char c) {
        if (tok_ == Tok::Quoted) {
            ordinary(c);
        } else if (!(atFirst_ && mode_ == Mode::TopLevel)) {  // else the list around the records
            i = runChild(i + 1, Mode::Array);
        }
        atFirst_ = false;
        return i;
    }
    // True when the bracket closes the list this scanner reads.
    bool onCloseBracket(unsigned char c) {
        atFirst_ = false;
        if (tok_ == Tok::Quoted) {
            ordinary(c);
            return false;
        }
        if (tok_ == Tok::Unquoted) finishText();
        return mode_ == Mode::Array;
    }

    TFastParseJsonEx& o_;
    char* const buf_;
    const std::size_t len_;
    std::size_t start_ = 0;  // where this run began
    const std::shared_ptr<std::string>& holder_;
    const int depth_;
    const bool utf8_;   // the owner's, fixed for the whole walk
    const Mode mode_;
    Tok tok_ = Tok::Between;
    bool isName_ = true;     // the next token (or the current one) is a field name
    bool atFirst_ = true;    // nothing but white space seen yet
    bool inRecord_ = false;
    bool nameReady_ = false;  // a name was closed and waits for its colon
    std::size_t tokStart_ = 0, w_ = 0;
    bool nonAscii_ = false, afterLead_ = false, cut_ = false;
    std::uint16_t hash_;
    int curName_ = -1;
    int field_ = 0;    // the place of the next field in the open record
    int placed_ = -1;  // the column of the field being read when its place named it, else -1
    std::size_t lastName_ = 0;
    const char* valueName_ = nullptr;  // the name of the value being read, in a later record
};

std::size_t TFastParseJsonEx::Run(char* buf, std::size_t len, std::size_t start,
                                  const std::shared_ptr<std::string>& holder, int depth) {
    if (depth > kMaxDepth) RaiseParseError(start);
    return Scanner(*this, buf, len, holder, depth).Run(start);
}

void TFastParseJsonEx::DetermineColumns(std::size_t pos) {
    // Names that differ only in ASCII case are one field; the later value wins.
    columnName_.clear();
    nameColumn_.assign(names_.size(), -1);
    for (std::size_t n = 0; n < names_.size(); ++n) {
        for (int c = 0; c < static_cast<int>(columnName_.size()); ++c) {
            if (SameAsciiFolded(names_[static_cast<std::size_t>(columnName_[static_cast<std::size_t>(c)])], names_[n])) {
                nameColumn_[n] = c;
                break;
            }
        }
        if (nameColumn_[n] < 0) {
            nameColumn_[n] = static_cast<int>(columnName_.size());
            columnName_.push_back(static_cast<int>(n));
        }
    }
    const int count = static_cast<int>(columnName_.size());
    int found = -1;
    for (int seed = 0; seed <= kMaxSeed && found < 0; ++seed) {
        std::array<bool, kSlotCount> used{};
        bool distinct = true;
        for (int c = 0; c < count && distinct; ++c) {
            const int slot = crc_update(static_cast<std::uint16_t>(seed), names_[static_cast<std::size_t>(columnName_[static_cast<std::size_t>(c)])], true) % kSlotCount;
            if (used[static_cast<std::size_t>(slot)]) distinct = false;
            used[static_cast<std::size_t>(slot)] = true;
        }
        if (distinct) found = seed;
    }
    // No seed separates the names (two names of one length whose bytes differ where the hash
    // cannot tell, which no seed changes): they are placed in the slots after their own, where
    // the look-ups that compare names find them.
    (void)pos;
    seed_ = static_cast<std::uint16_t>(found < 0 ? 0 : found);
    slots_.fill(0);
    for (int c = 0; c < count; ++c) {
        std::size_t slot = crc_update(seed_, names_[static_cast<std::size_t>(columnName_[static_cast<std::size_t>(c)])], true) % kSlotCount;
        while (slots_[slot] != 0) slot = (slot + 1) % kSlotCount;
        slots_[slot] = static_cast<std::uint8_t>(c + 1);
    }
    fieldCount_ = count;
    columnsKnown_ = true;
    OpenRow();
    for (const Pending& p : pending_)
        PutCell(rowCount_, nameColumn_[static_cast<std::size_t>(p.name)], p.cell, p.nested, p.nonAscii);
    pending_.clear();
    ++rowCount_;
}

// ---- output ----

void TFastParseJsonEx::SaveToCsv(const std::string& fileName, IProgressView* gauge) {
    auto gbk = [this](const char* text, bool high) { return (utf8_ && high) ? toGbk(text) : std::string(text); };
    std::string out;
    for (int c = 0; c < fieldCount_; ++c) {
        if (c) out += ',';
        const char* name = names_[static_cast<std::size_t>(columnName_[static_cast<std::size_t>(c)])];
        out += gbk(name, HasHighBytes(name));
    }
    if (fieldCount_) out += "\r\n";
    for (int r = 0; r < rowCount_; ++r) {
        const RowBits bits = rowBits_[static_cast<std::size_t>(r)];
        for (int c = 0; c < fieldCount_; ++c) {
            const std::uint32_t bit = 1u << c;
            // A nested cell has no text of its own.
            if (!(bits.nested & bit)) {
                const char* text = cells_[Index(r, c)].text;
                if (text) out += gbk(text, (bits.utf8 & bit) != 0);
            }
            out += (c + 1 < fieldCount_) ? "," : "\r\n";
        }
        if (gauge) gauge->SetPosition(gauge->GetPosition() + 1);
    }
    if (!SavePrivateFile(fileName, out)) throw FastJsonError("写入文件失败：" + fileName);
}

bool TFastParseJsonEx::TruncateColumns(const std::vector<int>& columns) {
    for (int r = truncated_; r < rowCount_; ++r) {
        const RowBits bits = rowBits_[static_cast<std::size_t>(r)];
        for (int c : columns) {
            if (c < 0 || c >= fieldCount_ || (bits.nested & (1u << c))) continue;
            char* text = cells_[Index(r, c)].text;
            if (!text) continue;
            // Characters, not bytes: a UTF-8 sequence or a GBK pair counts once.
            const bool asUtf8 = utf8_ && (bits.utf8 & (1u << c));
            auto p = reinterpret_cast<unsigned char*>(text);
            for (int n = 0; n < kTruncateChars && *p; ++n) {
                if (asUtf8) {
                    ++p;
                    while ((*p & 0xC0) == 0x80) ++p;
                } else if (!utf8_ && *p > 0x80 && p[1]) {
                    p += 2;
                } else {
                    ++p;
                }
            }
            *p = '\0';
        }
    }
    truncated_ = rowCount_;
    return false;
}

}  // namespace

void CreateFastJson(std::string& text, bool utf8, bool copy, ComPtr<IFastJson>& out) {
    out = nullptr;
    auto parser = makeCom<TFastParseJsonEx>();
    parser->Parse(text, utf8, copy);
    out = parser;
}

}  // namespace qwt::wagetax
