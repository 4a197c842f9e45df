/*
 * Lets a business object's properties be read, written, copied and cleared by name or index, with
 * text as the common form. A name is looked up in the class's PropTable, the entry's getter yields
 * a PropValue, and the conversion functions turn that to or from text according to the property's
 * kind. Writes by text pass through writeChecked, which turns a failed conversion or setter into
 * one worded exception. Dotted names are followed one object at a time, by recursion or along a
 * PropRoute resolved beforehand. HasProperty leaves the position it found in a per-thread note
 * that the next write by name may reuse.
 */
#include "kernel/bo/businessobject.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The first place takes "Class.Property" and the second the offending text. kFormatMessage has a
// third place for the label from propTypeLabel, so the arguments at each Format call must match
// the template it uses.
constexpr const char* kRangeMessage = "给[%s]属性赋值异常，[%s]数据过大或者过小。";
constexpr const char* kFormatMessage = "给[%s]属性赋值异常，[%s]不是正确的%s数据格式。";
constexpr const char* kUnknownMessage = "给[%s]属性赋值异常，没有此属性。";
constexpr const char* kYuanSign = "￥";

// Folds a to z only. Bytes of multi-byte UTF-8 characters are 0x80 or above and pass unchanged, so
// Chinese names are compared byte for byte.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// ---- numbers --------------------------------------------------------------------------------

// Reads a plain decimal ("-12.5", "+3", ".5", "7.") and rounds it to a whole number, halves to the
// even neighbour, exactly on the digits (no binary floating step). Returns false when the text
// has another shape; `overflow` tells a number too large for 64 bits.
bool roundPlainDecimal(std::string_view s, std::int64_t& out, bool& overflow) {
    // Works on the digits as an unsigned magnitude plus a sign. "2.5" gives whole 2 with first
    // decimal 5 and nothing after it, so the even 2 stays; "3.5" goes to 4, and "2.51" goes to 3
    // because restNonZero is set.
    overflow = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint64_t whole = 0;
    bool anyDigit = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        anyDigit = true;
        auto digit = static_cast<std::uint64_t>(s[i] - '0');
        // The division tests for room before multiplying, since unsigned arithmetic would wrap
        // silently. The scan goes on after an overflow so that the shape check below can still
        // reject a text such as "99999999999999999999x" as no number.
        if (whole > (UINT64_MAX - digit) / 10) overflow = true;  // keep reading the digits
        else whole = whole * 10 + digit;
    }
    int firstDecimal = -1;
    bool restNonZero = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            anyDigit = true;
            if (firstDecimal < 0) firstDecimal = s[i] - '0';
            else if (s[i] != '0') restNonZero = true;
        }
    }
    // At least one digit is required and the whole text must be used up, so "", "-", "." and "1e3"
    // are refused here and left to the caller's other parser.
    if (!anyDigit || i != s.size()) return false;
    if (overflow) return true;
    // Above half rounds away from zero; exactly half does so only when the whole part is odd. The
    // sign plays no role yet, so "-3.5" becomes -4 and "-2.5" becomes -2.
    if (firstDecimal > 5 || (firstDecimal == 5 && (restNonZero || (whole & 1) != 0))) {
        if (whole == UINT64_MAX) return overflow = true;
        whole += 1;
    }
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
    // is an overflow without it.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    if (whole > limit) return overflow = true;
    // The negation is done in unsigned arithmetic because the magnitude 2^63 has no positive
    // signed counterpart to negate.
    out = negative ? static_cast<std::int64_t>(0 - whole) : static_cast<std::int64_t>(whole);
    return true;
}

// A number rounded to a whole one; throws std::invalid_argument when the text is no number and
// std::range_error when it leaves [minValue, maxValue].
std::int64_t readRoundedInteger(const std::string& text, std::int64_t minValue, std::int64_t maxValue) {
    // The exact digit reader goes first, so large whole numbers keep all their digits. The way
    // through double serves only texts of another shape that tryParseFloat accepts.
    std::string t = trim(text);
    std::int64_t v = 0;
    bool overflow = false;
    if (!roundPlainDecimal(t, v, overflow)) {
        double d = 0;
        if (!tryParseFloat(t, d) || !std::isfinite(d)) throw std::invalid_argument("not a number: " + text);
        d = std::nearbyint(d);  // default rounding mode: halves to even
        // 2^63 is exact as a double while the largest 64-bit integer is not, hence ">=" at the
        // top. The test has to precede the cast, which is undefined for a value outside the range.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) overflow = true;
        else v = static_cast<std::int64_t>(d);
    }
    if (overflow || v < minValue || v > maxValue) throw std::range_error("out of range: " + text);
    return v;
}

// ---- conversions between value alternatives ----------------------------------------------------

std::int64_t asInt64(const PropValue& v) {
    // Fractions go to the nearest whole number, halves to even, for doubles and currencies alike.
    // Text, dates, interfaces and the empty value all give 0 instead of an error.
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::nearbyint(*p));
    if (auto p = std::get_if<Currency>(&v)) return p->toInt(RoundMode::HalfEven);
    return 0;
}

// A date gives its underlying number. Text, interfaces and the empty value give 0.
double asDouble(const PropValue& v) {
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<Currency>(&v)) return p->toDouble();
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<TDateTime>(&v)) return p->value;
    return 0;
}

// Currency and whole numbers are taken directly so that no digit is lost in a double; only the
// remaining alternatives go through asDouble.
Currency asCurrency(const PropValue& v) {
    if (auto p = std::get_if<Currency>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return Currency::fromInt(*p);
    return Currency::fromDouble(asDouble(v));
}

// A value that is not a date is read as the date's underlying number, so a text here ends as 0.
TDateTime asDateTime(const PropValue& v) {
    if (auto p = std::get_if<TDateTime>(&v)) return *p;
    return TDateTime(asDouble(v));
}

// Bit i stands for name i. With the names A, B, C the mask 5 (bits 0 and 2) gives "A,C". Bits
// beyond the named elements or beyond the 64th are dropped, and a property without names gives an
// empty text.
std::string setToText(const PropInfo& prop, std::uint64_t mask) {
    std::string out;
    if (!prop.enumNames) return out;
    for (int i = 0; i < prop.enumNames->count && i < 64; ++i) {
        if (mask & (std::uint64_t(1) << i)) {
            if (!out.empty()) out += ',';
            out += prop.enumNames->names[i];
        }
    }
    return out;
}

// Element names separated by commas, brackets optional; an unknown name is a conversion error.
std::int64_t setFromText(const PropInfo& prop, const std::string& text) {
    // The inverse of setToText: with the names A, B, C, "[A, c]" gives 1 | 4 = 5. Case is ignored,
    // blank parts are skipped and a repeated name changes nothing, so an empty text or "[]" is the
    // empty set.
    std::string t = trim(text);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
    std::uint64_t mask = 0;
    for (const std::string& part : split(t, ",", true)) {
        std::string name = trim(part);
        if (name.empty()) continue;
        int found = -1;
        if (prop.enumNames)
            for (int i = 0; i < prop.enumNames->count && i < 64; ++i)
                if (sameText(name, prop.enumNames->names[i])) {
                    found = i;
                    break;
                }
        // Without enumNames nothing can be found, so any non-blank element ends here. In CopyFrom,
        // writeChecked turns this into the format message.
        if (found < 0) throw std::invalid_argument("unknown set element: " + name);
        mask |= std::uint64_t(1) << found;
    }
    return static_cast<std::int64_t>(mask);
}

// Gives the object's address as a decimal number, "0" for none. A business object is reduced to
// its GetObject pointer first, because different interface pointers to one object may have
// different addresses.
std::string classRefText(const PropValue& v) {
    auto p = std::get_if<ComPtr<IInterface>>(&v);
    if (!p || !*p) return "0";
    auto bo = queryAs<IBusinessObject>(p->get());
    const void* address = bo ? static_cast<const void*>(bo->GetObject()) : static_cast<const void*>(p->get());
    return std::to_string(reinterpret_cast<std::uintptr_t>(address));
}

std::string genericText(const PropValue& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t i) const { return intToStr(i); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const {
            // to_chars without a precision writes the shortest text that reads back to the same
            // double, so 0.1 stays "0.1". That form fits well within 64 bytes, which is why the
            // result's error code is not looked at.
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        std::string operator()(Currency c) const { return c.toPlainString(); }
        std::string operator()(TDateTime t) const { return dateTimeToStr(t); }
        std::string operator()(const ComPtr<IInterface>&) const { return {}; }
    };
    return std::visit(Visitor{}, v);
}

// The amount text as four-decimal fixed point, as the setters of floating properties read it.
Currency readAmount(const std::string& text) {
    // Most amounts carry neither separators nor the sign: they are read where they stand.
    std::string cleaned;
    // t is a view into either text or cleaned, so cleaned is declared outside the branch to
    // outlive it. "￥1,234.5" is read as 1234.5, and an empty or blank text counts as 0.
    std::string_view t = text;
    if (text.find(',') != std::string::npos || text.find(kYuanSign) != std::string::npos) {
        cleaned = replaceAll(replaceAll(text, ",", ""), kYuanSign, "");
        t = cleaned;
    }
    t = trimmedView(t);
    if (t.empty()) t = "0.0";
    auto c = Currency::parse(t, RoundMode::HalfEven);
    if (!c) throw std::invalid_argument("not an amount: " + text);
    return *c;
}

// Splits "A.B" at the first "." and gives the business object held by property A when that is a
// class or interface property; none otherwise.
ComPtr<IBusinessObject> subObjectOf(const TBusinessObject& self, std::string_view name, std::string& rest) {
    // Callers come here only with a dotted name. For "A.B.C" the look-up uses "A" and rest becomes
    // "B.C", which the object found resolves in the same way.
    std::size_t dot = name.find('.');
    const PropInfo* p = self.props().find(name.substr(0, dot));
    rest.assign(name.substr(dot + 1));
    if (!p || !p->readable() || (p->kind != PropKind::Class && p->kind != PropKind::Interface)) return {};
    // A field holding a business object gives it directly: what the interface query would answer.
    if (p->object) {
        TBusinessObject* held = p->object(self);
        return held ? ComPtr<IBusinessObject>(static_cast<IBusinessObject*>(held)) : ComPtr<IBusinessObject>();
    }
    // Without direct access to a field the getter is called, and what it gives is asked for
    // IBusinessObject. An object that does not offer that interface counts as none.
    PropValue v = p->get(self);
    auto held = std::get_if<ComPtr<IInterface>>(&v);
    return held ? queryAs<IBusinessObject>(held->get()) : ComPtr<IBusinessObject>();
}

// Where the last HasProperty on this thread found its name, so that the write which usually
// follows it (a column's import asks whether the record has the property, then writes it) finds it
// without a second look-up. Only the position is kept, and it is read in the asking object's own
// table: in a table whose names all differ, an entry of the name asked for is the one a look-up
// finds, whichever object asked before.
struct LastFound {
    const PropTable* table = nullptr;
    int index = -1;
};
// One note per thread needs no lock, and a thread's HasProperty cannot disturb a write on another.
thread_local LastFound t_lastFound;

bool sameNameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// The property a write by name goes to: where the last HasProperty found it, else looked up.
const PropInfo* findWritten(const PropTable& table, const std::string& name) {
    const LastFound& last = t_lastFound;
    // The note may stem from another class or another name, so the table, bounds and name are all
    // checked before it is used. Unique names are required because with duplicates the noted
    // position need not be the one find would return.
    if (last.table == &table && last.index >= 0 && last.index < table.count() && table.uniqueNames() &&
        sameNameAscii(table.at(last.index).name, name))
        return &table.at(last.index);
    return table.find(name);
}

// These three families decide in CopyFrom which values may pass between different kinds without a
// detour through text.
bool isIntegerKind(PropKind k) { return k == PropKind::Integer || k == PropKind::Int64; }
bool isDateKind(PropKind k) { return k == PropKind::Date || k == PropKind::Time || k == PropKind::DateTime; }
bool isFloatKind(PropKind k) { return k == PropKind::Float || k == PropKind::Currency; }

}  // namespace

namespace prop_detail {
// std::invalid_argument is chosen so that a mismatch raised inside a setter reaches writeChecked's
// format message.
void badValue() { throw std::invalid_argument("value of another type"); }
}  // namespace prop_detail

// The statics last for the whole program, so properties can point to them. CopyFrom compares
// enumNames by address, which makes a single shared instance matter.
const EnumNames& booleanNames() {
    static const char* const names[] = {"False", "True"};
    static const EnumNames e{names, 2, true};
    return e;
}

// ---- PropTable ------------------------------------------------------------------------------

std::size_t PropTable::NameHash::operator()(std::string_view s) const noexcept {
    // Each byte is folded with upperAscii before it enters the hash, as in NameEq; names that
    // compare equal must hash equal or the index would miss them. The unsigned cast keeps bytes of
    // 0x80 and above from being sign-extended.
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

bool PropTable::NameEq::operator()(std::string_view a, std::string_view b) const noexcept {
    return sameNameAscii(a, b);
}

// Inherited entries come first and keep their positions: with three parent properties, a class's
// own start at index 3. Code that works by index on the parent therefore reads the same properties
// in a derived class.
PropTable::PropTable(const PropTable* parent, std::vector<PropInfo> own) {
    if (parent) {
        props_ = parent->props_;
        methods_ = parent->methods_;
    }
    props_.reserve(props_.size() + own.size());
    // Methods go to a list of their own, so they take no property index and are not seen by count,
    // find or the loops over properties.
    for (auto& p : own) (p.kind == PropKind::Method ? methods_ : props_).push_back(std::move(p));
    index_.reserve(props_.size());
    // emplace does nothing for a name already present, so an inherited property wins over an own
    // one of the same name; the later one stays reachable by index.
    for (int i = 0; i < count(); ++i) index_.emplace(props_[static_cast<std::size_t>(i)].name, i);  // keeps the first
}

int PropTable::indexOf(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

const PropInfo* PropTable::find(std::string_view name) const {
    int i = indexOf(name);
    return i < 0 ? nullptr : &props_[static_cast<std::size_t>(i)];
}

// Methods are not in index_, so they are searched one by one, with case ignored as for properties.
const PropInfo* PropTable::findMethod(std::string_view name) const {
    for (const auto& m : methods_)
        if (NameEq{}(m.name, name)) return &m;
    return nullptr;
}

// ---- text forms -----------------------------------------------------------------------------

const char* propTypeLabel(const PropInfo& prop) {
    // Fills the third place of kFormatMessage. Kinds that are not set from text have no label and
    // give an empty one.
    switch (prop.kind) {
        case PropKind::Integer:
        case PropKind::Int64: return "整型";
        case PropKind::Text: return "文本";
        case PropKind::Enum: return prop.isBoolean() ? "布尔" : "枚举";
        case PropKind::DateTime: return "日期/时间";
        case PropKind::Date: return "日期";
        case PropKind::Time: return "时间";
        case PropKind::Float:
        case PropKind::Currency: return "金额";
        default: return "";
    }
}

std::string propValueToText(const PropInfo& prop, const PropValue& value) {
    // An empty value gives an empty text for each kind, ahead of the conversions that would
    // otherwise show it as 0.
    if (std::holds_alternative<std::monostate>(value)) return {};
    switch (prop.kind) {
        case PropKind::Integer:
        case PropKind::Int64: return intToStr(asInt64(value));
        case PropKind::Text: return genericText(value);
        case PropKind::Enum: {
            std::int64_t ord = asInt64(value);
            // Booleans are written as "1" and "0" rather than by their names, and
            // propValueFromText reads both forms. Other enumerations give the name, or the bare
            // number when the ordinal has none.
            if (prop.isBoolean()) return ord != 0 ? "1" : "0";
            if (prop.enumNames && ord >= 0 && ord < prop.enumNames->count) return prop.enumNames->names[ord];
            return intToStr(ord);
        }
        case PropKind::DateTime: return dateTimeToStr(asDateTime(value));
        case PropKind::Date: return dateToStr(asDateTime(value));
        case PropKind::Time: return timeToStr(asDateTime(value));
        // Amounts are shown with two decimals, so further digits are lost in this form;
        // propValueToVariantText is the one that keeps them.
        case PropKind::Float: return FormatFloat("#0.00", asDouble(value));
        case PropKind::Currency: return FormatCurrency("#0.00", asCurrency(value));
        case PropKind::Set: return setToText(prop, static_cast<std::uint64_t>(asInt64(value)));
        case PropKind::Class: return classRefText(value);
        case PropKind::Variant: return genericText(value);
        default: return {};  // method, arrays, records, interfaces and unknown kinds
    }
}

std::string propValueToVariantText(const PropInfo& prop, const PropValue& value) {
    if (isFloatKind(prop.kind) && !std::holds_alternative<std::monostate>(value)) {
        Currency c = asCurrency(value);
        // Only an amount that two decimals cannot hold takes the longer form. 1.5 equals its
        // rounding and stays "1.50"; 1.2345 differs from 1.23 and is written in full.
        if (c.round(2, RoundMode::HalfEven) != c) return c.toPlainString();
    }
    return propValueToText(prop, value);
}

PropValue propValueFromText(const PropInfo& prop, const std::string& text) {
    switch (prop.kind) {
        case PropKind::Integer:
        // The property's own limits are applied after rounding, so with a maximum of 100 the text
        // "100.4" is accepted as 100 and "100.6" is out of range.
        case PropKind::Int64: return readRoundedInteger(text, prop.minValue, prop.maxValue);
        case PropKind::Text: return text;
        case PropKind::Enum: {
            if (prop.isBoolean()) {
                std::string t = trim(text);
                if (t == "1" || sameText(t, "TRUE")) return std::int64_t{1};
                if (t == "0" || sameText(t, "FALSE")) return std::int64_t{0};
                // Other numbers are rounded first: "0.6" becomes 1, "0.5" goes to the even 0, and
                // "2" is a range error. A word other than true or false is a format error.
                return readRoundedInteger(t, 0, 1);
            }
            // Without a name list there is no known last ordinal, so any number from 0 to the
            // 32-bit maximum is accepted.
            std::int64_t maxOrd = prop.enumNames ? prop.enumNames->count - 1 : INT32_MAX;
            try {
                // A number wins over a name. A number outside the ordinals raises
                // std::range_error, which is not caught here, so it is never tried as a name.
                return readRoundedInteger(text, 0, maxOrd);
            } catch (const std::invalid_argument&) {
                // not a number: the value's name
            }
            std::string name = trim(text);
            if (prop.enumNames)
                for (int i = 0; i < prop.enumNames->count; ++i)
                    if (sameText(name, prop.enumNames->names[i])) return std::int64_t{i};
            throw std::range_error("unknown name: " + text);
        }
        case PropKind::DateTime:
        case PropKind::Date:
        case PropKind::Time: return StrToDateTimeEx(text);
        case PropKind::Float: return readAmount(text).toDouble();
        case PropKind::Currency: return readAmount(text);
        // The empty value tells writeChecked to leave the property untouched, so writing text to a
        // set, class, interface or variant property does nothing and raises nothing.
        default: return std::monostate{};  // not set from text
    }
}

// ---- StrToDateTimeEx --------------------------------------------------------------------------

TDateTime StrToDateTimeEx(const std::string& text) {
    TDateTime result;
    // The text is tried unchanged first, so whatever the process's date format already accepts is
    // not altered by the clean-up below.
    if (tryStrToDateTime(text, processDateSettings(), result)) return result;

    std::string cleaned;
    // Eight characters without a separator are taken as year, month and day: "20240315" becomes
    // "2024-03-15". Length and parts are counted in characters, not bytes.
    if (u8Length(text) == 8 && text.find_first_of("-/.") == std::string::npos) {
        cleaned = u8Substr(text, 0, 4) + "-" + u8Substr(text, 4, 2) + "-" + u8Substr(text, 6, 2);
    } else {
        cleaned = trim(text);
        // Dots, slashes and the year and month signs become hyphens and the day sign is dropped,
        // so "2024年3月5日" becomes "2024-3-5".
        for (const char* sep : {".", "/", "年", "月"}) cleaned = replaceAll(cleaned, sep, "-");
        cleaned = replaceAll(cleaned, "日", "");
    }
    // Only digits, ":", blanks and the first two "-" survive: a third "-" (a time zone, a range)
    // would make the text unreadable.
    std::string kept;
    int hyphens = 0;
    for (char c : cleaned) {
        if ((c >= '0' && c <= '9') || c == ':' || c == ' ') kept += c;
        else if (c == '-' && hyphens < 2) {
            kept += c;
            ++hyphens;
        }
    }
    // The cleaned text has hyphens whatever the process format is, so the module's settings are
    // tried first and the process's settings are the second chance.
    if (tryStrToDateTime(kept, moduleDateSettings(), result)) return result;
    if (tryStrToDateTime(kept, processDateSettings(), result)) return result;
    std::string message = Format("%s转为日期失败，当前日期格式：%s", kept, processDateSettings().shortDateFormat);
    // writeChecked replaces this exception's message with its own, so for a property write the
    // cleaned text and the expected format are found in the log.
    LogError(message);
    throw std::invalid_argument(message);
}

// ---- TBusinessObject ----------------------------------------------------------------------------

TBusinessObject::TBusinessObject() = default;

// The table is referred to, not copied, so it has to outlive the object. Its address also serves
// as the class's identity in findWritten and PropRoute.
TBusinessObject::TBusinessObject(const PropTable* props) : props_(props) {}

// A count other than 0 here means someone still holds a reference; a destructor cannot raise, so
// the object goes as asked.
TBusinessObject::~TBusinessObject() = default;

// The root of the inheritance chain has no properties. The table is built on first use and stays
// at one address from then on.
const PropTable& TBusinessObject::classPropTable() {
    static const PropTable table;
    return table;
}

HResult TBusinessObject::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IBusinessObject::IID) {
        *out = static_cast<IBusinessObject*>(this);
    } else if (iid == IInterface::IID) {
        *out = static_cast<IInterface*>(this);
    } else {
        *out = nullptr;
        // The out pointer is already null at this point, so a caller that ignores the result does
        // not go on with a stale pointer.
        return E_NOINTERFACE;
    }
    // The pointer handed out carries a reference of its own, which the caller has to give back
    // with Release.
    AddRef();
    return S_OK;
}

std::int32_t TBusinessObject::AddRef() {
    // Relaxed order is enough here: a new reference is made from one already held, so the object
    // cannot vanish meanwhile. fetch_add returns the count before the change.
    std::int32_t before = refCount_.fetch_add(1, std::memory_order_relaxed);
    if (traceRefCount_) LogInfoFmt("对象[%s]的引用计数[%d]加1，现在为[%d]", ClassName(), before, before + 1);
    return before + 1;
}

std::int32_t TBusinessObject::Release() {
    // Read before the count drops: once it has, another thread's release may free this object.
    const bool trace = traceRefCount_;
    const char* name = trace ? ClassName() : nullptr;
    // The acquire-release order makes what other threads wrote before their release visible to the
    // one that deletes. After this line members are off limits unless this call took the last
    // reference.
    std::int32_t before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    if (trace) LogInfoFmt("对象[%s]的引用计数[%d]减1，现在为[%d]", name, before, before - 1);
    // Exactly one caller sees the count go from 1 to 0, so the object is deleted once. The return
    // value comes from the local copy because the object may be gone.
    if (before == 1) delete this;
    return before - 1;
}

void TBusinessObject::GetTagText(std::string& out) { out = tagText_; }
void TBusinessObject::SetTagText(const std::string& text) { tagText_ = text; }
// A snapshot only: other threads may change the count before the caller looks at it.
std::int32_t TBusinessObject::GetRefCount() { return refCount_.load(std::memory_order_relaxed); }
int TBusinessObject::GetPropCount() { return props().count(); }

// -1 stands for an index outside the table, as it does for an unknown name in
// GetPropDataTypeByName.
int TBusinessObject::GetPropDataType(int index) {
    if (index < 0 || index >= props().count()) return -1;
    return static_cast<int>(props().at(index).kind);
}

int TBusinessObject::GetPropDataTypeByName(const std::string& name) {
    if (name.find('.') != std::string::npos) {
        std::string rest;
        auto sub = subObjectOf(*this, name, rest);
        return sub ? sub->GetPropDataTypeByName(rest) : -1;
    }
    const PropInfo* p = props().find(name);
    return p ? static_cast<int>(p->kind) : -1;
}

void TBusinessObject::GetPropName(int index, std::string& out) {
    out.clear();
    if (index >= 0 && index < props().count()) out = props().at(index).name;
}

void TBusinessObject::GetPropValue(int index, std::string& out) {
    // An index out of range and a property that cannot be read both leave the text empty, so a
    // caller cannot tell them from an empty value.
    out.clear();
    if (index < 0 || index >= props().count()) return;
    const PropInfo& p = props().at(index);
    if (p.readable()) out = propValueToText(p, p.get(*this));
}

void TBusinessObject::GetPropValueByName(const std::string& name, std::string& out) {
    out.clear();
    if (name.find('.') != std::string::npos) {
        std::string rest;
        // Each object resolves one part of the name: for "A.B.C" this object follows A, and the
        // object held there follows B. If a part holds no object, the result stays empty.
        if (auto sub = subObjectOf(*this, name, rest)) sub->GetPropValueByName(rest, out);
        return;
    }
    const PropInfo* p = props().find(name);
    if (p && p->readable()) out = propValueToText(*p, p->get(*this));
}

void TBusinessObject::SetPropValue(int index, const std::string& value) {
    // A wrong index is ignored without a word, whereas a wrong name is reported through
    // ReportUnknownProperty.
    if (index < 0 || index >= props().count()) return;
    SetPropText(props().at(index), value);
}

void TBusinessObject::SetPropValueByName(const std::string& name, const std::string& value) {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        std::string rest;
        if (auto sub = subObjectOf(*this, name, rest)) {
            sub->SetPropValueByName(rest, value);
            return;
        }
        // A sub-object property that holds nothing yet is a known name: nothing to write to.
        const PropInfo* p = props().find(std::string_view(name).substr(0, dot));
        if (p && (p->kind == PropKind::Class || p->kind == PropKind::Interface)) return;
    } else {
        if (const PropInfo* p = findWritten(props(), name)) {
            SetPropText(*p, value);
            return;
        }
    }
    // Reached when the name, or the first part of a dotted one, names nothing usable. The
    // remainder of a dotted name is reported by the sub-object itself, under its own class name.
    ReportUnknownProperty(Format(kUnknownMessage, std::string(ClassName()) + "." + name));
}

// An unknown name is logged and not raised, so a row with an unexpected column still gets its
// other values.
void TBusinessObject::ReportUnknownProperty(const std::string& message) { LogError(message); }

namespace {

// Writes a converted value and turns a failure into the messages of the property setters. The
// qualified name is put together only for a message: imports write every cell through here.
template <class Convert>
void writeChecked(TBusinessObject& self, const PropInfo& prop, const std::string& text, Convert&& convert) {
    auto qualified = [&] { return std::string(self.ClassName()) + "." + prop.name; };
    try {
        // Conversion and setter share one try block, so a setter that rejects a value is reported
        // in the same words as a text that could not be converted.
        auto&& v = convert();
        if (std::holds_alternative<std::monostate>(v)) return;
        prop.set(self, v);
    } catch (const std::range_error&) {
        // The exception type is kept so callers can tell the cases apart: the text "300" for a
        // property limited to 255 arrives here as std::range_error, while "abc" ends in the format
        // message as std::invalid_argument.
        throw std::range_error(Format(kRangeMessage, qualified(), text));
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(Format(kFormatMessage, qualified(), text, propTypeLabel(prop)));
    } catch (const std::out_of_range&) {  // an impossible date or time
        throw std::invalid_argument(Format(kFormatMessage, qualified(), text, propTypeLabel(prop)));
    } catch (const std::exception&) {
        // Any other failure gets the same wording but becomes std::runtime_error, so its original
        // message is not passed on.
        throw std::runtime_error(Format(kFormatMessage, qualified(), text, propTypeLabel(prop)));
    }
}

}  // namespace

void TBusinessObject::SetPropText(const PropInfo& prop, const std::string& text) {
    // Writing to a read-only property is silently ignored.
    if (!prop.writable()) return;
    // A text property takes the text as it is: through a value whose room is kept from call to
    // call (an import writes every cell here), unless a setter writes a text while one is set.
    thread_local PropValue t_text{std::string()};
    thread_local bool t_textInUse = false;
    if (prop.kind == PropKind::Text && !t_textInUse) {
        t_textInUse = true;
        // The flag is cleared by a destructor because writeChecked may throw; left set, it would
        // send each later text write on this thread down the slower way.
        struct Release {
            ~Release() { t_textInUse = false; }
        } release;
        // t_text is handed out only as const, so it still holds a string here and std::get cannot
        // fail. A nested write must not come through here, since it would overwrite the text the
        // outer setter is still reading.
        std::get<std::string>(t_text).assign(text);
        writeChecked(*this, prop, text, [&]() -> const PropValue& { return t_text; });
        return;
    }
    writeChecked(*this, prop, text, [&] { return propValueFromText(prop, text); });
}

// Writes an amount that is already parsed; text serves only for error messages. False means that
// no currency property was reached and nothing was written, which leaves the caller free to write
// by text.
bool TBusinessObject::SetPropAmount(const std::string& name, const std::string& text, const Currency& value) {
    if (name.find('.') != std::string::npos) {
        std::string rest;
        auto sub = subObjectOf(*this, name, rest);
        TBusinessObject* object = sub ? sub->GetObject() : nullptr;
        return object && object->SetPropAmount(rest, text, value);
    }
    const PropInfo* p = findWritten(props(), name);
    if (!p || p->kind != PropKind::Currency) return false;
    SetPropAmountOf(*p, text, value);
    return true;
}

void TBusinessObject::SetPropAmountOf(const PropInfo& prop, const std::string& text, const Currency& value) {
    // A read-only property is skipped, and SetPropAmount still answers true because the property
    // was found.
    if (prop.writable()) writeChecked(*this, prop, text, [&] { return PropValue(value); });
}

PropRoute PropRoute::resolve(const TBusinessObject& object, std::string_view name) {
    PropRoute route;
    // The start table is kept because the route holds for objects with this same table only. A
    // route returned early has no prop_, and target then answers null.
    route.table_ = &object.props();
    const TBusinessObject* at = &object;
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.')) {
        // What subObjectOf follows: a class property held in a field (an interface or a getter
        // makes a value each time, and the by-name write stays the way there).
        const PropInfo* via = at->props().find(name.substr(0, dot));
        if (!via || !via->readable() || via->kind != PropKind::Class || !via->object) return route;
        const TBusinessObject* next = via->object(*at);
        // The route is found by walking a live object, so a sub-object missing at this moment
        // leaves it unresolved even if another record has one.
        if (!next) return route;
        // Each step keeps the table it was found in as well as the property, so target can check
        // it before use. "A.B.C" gives the steps A and B, with C as the final property.
        route.steps_.push_back({&at->props(), via});
        at = next;
        name.remove_prefix(dot + 1);
    }
    route.last_ = &at->props();
    route.prop_ = route.last_->find(name);
    return route;
}

TBusinessObject* PropRoute::target(TBusinessObject& from) const {
    // A null answer means the route does not fit this object; nothing has been written by then.
    if (!prop_ || &from.props() != table_) return nullptr;
    TBusinessObject* at = &from;
    for (const Step& step : steps_) {
        // A field may hold an object of another class than when the route was resolved. via
        // belongs to step.table, so calling it on an object with another table would use the wrong
        // accessor.
        if (&at->props() != step.table) return nullptr;
        at = step.via->object(*at);
        if (!at) return nullptr;
    }
    // The last object is checked as well, because prop_ points into last_ and may be used only on
    // an object with that table.
    return &at->props() == last_ ? at : nullptr;
}

void TBusinessObject::CopyFrom(IBusinessObject* source) {
    if (!source) return;
    TBusinessObject* src = source->GetObject();
    if (!src) return;
    const PropTable& theirs = src->props();
    // This object's writable properties drive the copy and are matched to the source by name.
    // Properties the source lacks, cannot read or holds as sub-objects keep their present value
    // here.
    for (const PropInfo& p : props()) {
        if (!p.writable()) continue;
        const PropInfo* sp = theirs.find(p.name);
        if (!sp || !sp->readable() || sp->kind == PropKind::Class || sp->kind == PropKind::Interface) continue;
        PropValue v = sp->get(*src);
        if (std::holds_alternative<std::monostate>(v)) continue;
        // Values of one family keep every digit; everything else travels as text, enumerations
        // and sets by their names.
        bool sameNames = (p.kind != PropKind::Enum && p.kind != PropKind::Set) || p.enumNames == sp->enumNames;
        // The value goes over as a number but is checked against the target's limits: 300 from a
        // wide property does not fit one whose maximum is 255 and raises the range message.
        if (isIntegerKind(p.kind) && isIntegerKind(sp->kind)) {
            std::string text = intToStr(asInt64(v));
            writeChecked(*this, p, text, [&]() -> PropValue {
                std::int64_t i = asInt64(v);
                if (i < p.minValue || i > p.maxValue) throw std::range_error(text);
                return i;
            });
        } else if (isDateKind(p.kind) && isDateKind(sp->kind)) {
            // The text is only for messages. The date value is passed on whole, so a time of day
            // is not cut off here when a date and time goes to a date property.
            writeChecked(*this, p, propValueToText(*sp, v), [&]() -> PropValue { return asDateTime(v); });
        } else if (isFloatKind(p.kind) && isFloatKind(sp->kind)) {
            // Going through text would also cost a copied amount its digits beyond the second
            // decimal whenever the shorter form applied; here currency to currency stays exact.
            writeChecked(*this, p, propValueToVariantText(*sp, v), [&]() -> PropValue {
                if (p.kind == PropKind::Currency) return asCurrency(v);
                return asDouble(v);
            });
        } else if (p.kind == sp->kind && sameNames) {
            writeChecked(*this, p, propValueToVariantText(*sp, v), [&]() -> PropValue { return v; });
        } else if (p.kind == PropKind::Set) {
            // Sets need this branch because propValueFromText gives the empty value for them, and
            // the write would be skipped. The names are matched again in the target's own list,
            // where the bit positions may differ.
            std::string text = propValueToVariantText(*sp, v);
            writeChecked(*this, p, text, [&]() -> PropValue { return setFromText(p, text); });
        } else {
            // The remaining pairs are converted by the target as if typed in, so a source text
            // "12" can fill an integer property and "abc" raises the format message.
            SetPropText(p, propValueToVariantText(*sp, v));
        }
    }
}

void TBusinessObject::Clear() {
    // The setters are called directly, without writeChecked, so an exception from one passes out
    // as it is and the properties after it stay uncleared.
    for (const PropInfo& p : props()) {
        if (!p.writable()) continue;
        switch (p.kind) {
            case PropKind::Integer:
            case PropKind::Int64:
            case PropKind::Set: p.set(*this, std::int64_t{0}); break;
            case PropKind::Text: p.set(*this, std::string()); break;
            case PropKind::Enum:
                // Other enumerations keep their value; only a boolean is set to 0.
                if (p.isBoolean()) p.set(*this, std::int64_t{0});
                break;
            case PropKind::DateTime:
            case PropKind::Date:
            // Dates are reset to MinDateTime, not to 0, so an emptied date has to be compared with
            // that constant.
            case PropKind::Time: p.set(*this, MinDateTime); break;
            case PropKind::Float: p.set(*this, 0.0); break;
            case PropKind::Currency: p.set(*this, Currency()); break;
            default: break;  // other kinds keep their value
        }
    }
}

bool TBusinessObject::HasProperty(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('.') != std::string::npos) {
        std::string rest;
        auto sub = subObjectOf(*this, name, rest);
        return sub && sub->HasProperty(rest);
    }
    const PropTable& table = props();
    const int index = table.indexOf(name);
    // Only a hit is noted; a miss leaves the earlier note, which findWritten checks anyway. For a
    // dotted name the recursion notes the position in the sub-object's table, where the matching
    // write will look too.
    if (index >= 0) t_lastFound = {&table, index};
    return index >= 0;
}

// Dotted names are not followed here: an index has a meaning only in this object's own table, so
// they give -1.
int TBusinessObject::IndexOfProp(const std::string& name) { return props().indexOf(name); }

// False means only that no such method exists. What the method itself raises passes through to the
// caller.
bool TBusinessObject::CallMethodByName(const std::string& name, const std::string& params) {
    const PropInfo* m = props().findMethod(name);
    if (!m) return false;
    m->call(*this, params);
    return true;
}

// Gives the value in its own type, with all its digits, where GetPropValueByName gives text. An
// unknown name, a missing sub-object and an unreadable property all give the empty value.
PropValue TBusinessObject::getValue(std::string_view name) const {
    if (name.find('.') != std::string_view::npos) {
        std::string rest;
        auto sub = subObjectOf(*this, name, rest);
        if (!sub) return {};
        TBusinessObject* obj = sub->GetObject();
        return obj ? obj->getValue(rest) : PropValue();
    }
    const PropInfo* p = props().find(name);
    return p && p->readable() ? p->get(*this) : PropValue();
}

// ---- TLocalVarObject --------------------------------------------------------------------------

namespace {

// Holds the list for as long as the guard lives.
class TLocalVarObject : public ComObject<ILocalVarObject> {
public:
    explicit TLocalVarObject(IStringList* list) : list_(list) {}

private:
    // Nothing reads this member; its destructor gives the reference back when the guard's last
    // reference goes.
    ComPtr<IStringList> list_;
};

}  // namespace

// strings and guard each refer to the same list, so letting go of strings alone does not end the
// list while the guard is still held.
void NewLocalStringList(IStringList* list, ComPtr<IStringList>& strings, ComPtr<ILocalVarObject>& guard) {
    strings = list;
    guard = makeCom<TLocalVarObject>(list);
}

}  // namespace qwt
