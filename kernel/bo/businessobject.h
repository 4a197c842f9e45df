#pragma once
// TBusinessObject: the base of every record, information object and service class. Each class
// declares its published properties once, in a static table of descriptors, and gets by-index,
// by-name, dotted-path, text-format, copy and clear behaviour from here.
//
//   class TFoo : public BusinessObject<IFoo> {
//       QWT_PROPERTIES(TFoo, TBusinessObject,
//           qwt::prop("XM", &TFoo::xm_),
//           qwt::prop("SRE", &TFoo::sre_),
//           qwt::prop("RQ", &TFoo::rq_, PropKind::Date),
//           qwt::prop("NL", &TFoo::getNl, &TFoo::setNl),
//           qwt::readonlyProp("ID", &TFoo::getId))
//   };
//
// Field types map to kinds: bool -> Enum (Boolean), other integral types -> Integer (64-bit ones
// -> Int64) range-checked against the field's own range, std::string -> Text, double -> Float,
// Currency -> Currency, TDateTime -> DateTime (give PropKind::Date or PropKind::Time for the
// other two), an enumeration with an ADL `const EnumNames& enumNames(E)` -> Enum with names,
// an integer bit mask with PropKind::Set and its element names -> Set, ComPtr<T> -> Class when
// T is a business-object class, else Interface.
//
// A subclass's table lists the parent's properties first; names are matched without regard to
// case and the first match wins.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Names of an enumeration's values (or a set's elements, by bit), in ordinal order.
// Boolean is {"False", "True"}.
struct EnumNames {
    const char* const* names;
    int count;
    bool isBoolean = false;
};
const EnumNames& booleanNames();

// Value of a property on its way between a getter and a setter. Integers, enumerations, sets
// and Booleans travel as int64 (sets as the bit mask); class and interface kinds as an
// interface reference; monostate means "no value" (no read accessor, unknown name).
using PropValue =
    std::variant<std::monostate, std::int64_t, std::string, double, Currency, TDateTime, ComPtr<IInterface>>;

struct PropInfo {
    std::string name;
    PropKind kind = PropKind::Unknown;
    const EnumNames* enumNames = nullptr;     // Enum and Set kinds
    std::int64_t minValue = 0, maxValue = 0;  // Integer and Int64 kinds: the field's range
    std::function<PropValue(const TBusinessObject&)> get;         // empty: no read accessor
    std::function<void(TBusinessObject&, const PropValue&)> set;  // empty: no write accessor
    // Class kind read from a field: the object the field holds (null for none), without a counted
    // reference, for dotted paths; empty for other properties.
    std::function<TBusinessObject*(const TBusinessObject&)> object;
    // A published method (kind Method): called by name with its parameter text.
    std::function<void(TBusinessObject&, const std::string&)> call;
    // An amount property (kind Currency) read as its amount, without a value made for it: a pass
    // adding the amounts of a million rows spent most of its time making and dropping values.
    // Empty for other kinds and for an amount read only as a value.
    std::function<Currency(const TBusinessObject&)> amount;
    bool isBoolean() const { return kind == PropKind::Enum && enumNames && enumNames->isBoolean; }
    bool readable() const { return static_cast<bool>(get); }
    bool writable() const { return static_cast<bool>(set); }
};

// The published properties of one class: the parent's first, then its own, in declaration order.
// Published methods listed among them are kept apart: they are called by name, never counted,
// read, copied or cleared as properties.
class PropTable {
public:
    PropTable() = default;
    PropTable(const PropTable* parent, std::vector<PropInfo> own);
    int count() const { return static_cast<int>(props_.size()); }
    const PropInfo& at(int index) const { return props_.at(static_cast<std::size_t>(index)); }
    // First property of that name, letters compared without regard to case; -1 when none.
    int indexOf(std::string_view name) const;
    const PropInfo* find(std::string_view name) const;
    // The published method of that name (case ignored, the parent's first); null when none.
    const PropInfo* findMethod(std::string_view name) const;
    // No two properties share a name (letters compared without regard to case).
    bool uniqueNames() const { return index_.size() == props_.size(); }
    auto begin() const { return props_.begin(); }
    auto end() const { return props_.end(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct NameEq {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    std::vector<PropInfo> props_;
    std::vector<PropInfo> methods_;
    std::unordered_map<std::string, int, NameHash, NameEq> index_;  // first index per name
};

// Converts a property text into a value exactly as SetPropText does (integers rounded half to
// even and range-checked, Boolean words, enumeration names, amounts without "," and "￥", dates
// through StrToDateTimeEx). Kinds that are not set from text give monostate. Throws
// std::range_error or std::invalid_argument without the "给[...]属性赋值异常" wrapping.
PropValue propValueFromText(const PropInfo& prop, const std::string& text);
// The fixed text form of a value of that property: what GetPropValue gives.
std::string propValueToText(const PropInfo& prop, const PropValue& value);
// The text a value carries when it travels as a variant (a copy between different kinds, the
// configuration objects' change protocol): the fixed form, except that amounts and floating
// values keep every digit the property holds, so that reading it back loses nothing.
std::string propValueToVariantText(const PropInfo& prop, const PropValue& value);
// The type label the conversion messages name ("整型", "文本", ...); empty for other kinds.
const char* propTypeLabel(const PropInfo& prop);

// The tolerant date parser every date property and configuration value goes through; logs and
// throws std::invalid_argument when the text is no date.
TDateTime StrToDateTimeEx(const std::string& text);

class TBusinessObject : public virtual IBusinessObject {
public:
    TBusinessObject();
    // Uses an external property table without owning it (it must outlive the object); none
    // means the class's own table.
    explicit TBusinessObject(const PropTable* props);
    TBusinessObject(const TBusinessObject&) = delete;
    TBusinessObject& operator=(const TBusinessObject&) = delete;
    virtual ~TBusinessObject();

    // IInterface
    HResult QueryInterface(const Guid& iid, void** out) override;
    std::int32_t AddRef() override;
    std::int32_t Release() override;

    // IBusinessObject. Index-based operations ignore an index outside 0..GetPropCount()-1
    // (empty text, type -1, no change).
    void GetTagText(std::string& out) override;
    std::int32_t GetRefCount() override;
    int GetPropDataType(int index) override;
    int GetPropDataTypeByName(const std::string& name) override;
    int GetPropCount() override;
    void GetPropName(int index, std::string& out) override;
    void GetPropValue(int index, std::string& out) override;
    void GetPropValueByName(const std::string& name, std::string& out) override;
    void SetTagText(const std::string& text) override;
    void SetPropValue(int index, const std::string& value) override;
    void SetPropValueByName(const std::string& name, const std::string& value) override;
    TBusinessObject* GetObject() override { return this; }
    void CopyFrom(IBusinessObject* source) override;
    void Clear() override;
    bool HasProperty(const std::string& name) override;
    int IndexOfProp(const std::string& name) override;

    // Converts and writes one property; raises std::range_error ("给[%s]属性赋值异常，[%s]数据过大
    // 或者过小。"), std::invalid_argument ("给[%s]属性赋值异常，[%s]不是正确的%s数据格式。") or, for
    // any other failure of the setter, std::runtime_error with the latter text. The property keeps
    // its old value on failure; a property without a write accessor is left as it is.
    virtual void SetPropText(const PropInfo& prop, const std::string& text);
    // What SetPropValueByName(name, text) does for an amount property, with the amount `value`
    // the caller already read from `text` (which stays for the messages of a refusal): the text
    // is not read again. False, with nothing changed, when the name is no amount property.
    bool SetPropAmount(const std::string& name, const std::string& text, const Currency& value);
    // The same write to a property of this object's table already found (an amount property).
    void SetPropAmountOf(const PropInfo& prop, const std::string& text, const Currency& value);
    // SetPropValueByName names no property (or no sub-object property before a "."): nothing
    // changes and the message says so. Logged here; objects with error information keep it there.
    virtual void ReportUnknownProperty(const std::string& message);
    virtual const char* ClassName() const { return "TBusinessObject"; }
    virtual const PropTable& propTable() const { return classPropTable(); }
    static const PropTable& classPropTable();

    // Properties of the instance (the external table when one was given).
    const PropTable& props() const { return props_ ? *props_ : propTable(); }
    // Typed read without text, for code of the same library; follows dotted paths. Monostate for
    // an unknown name or a property without a read accessor.
    PropValue getValue(std::string_view name) const;
    // Calls the published method of that name (case ignored) with the parameter text; false,
    // with nothing called, when the class publishes none of that name.
    bool CallMethodByName(const std::string& name, const std::string& params);
    void setTraceRefCount(bool on) { traceRefCount_ = on; }

protected:
    std::atomic<std::int32_t> refCount_{1};  // 1 during construction; makeCom adopts it

private:
    const PropTable* props_ = nullptr;  // not owned; null means propTable()
    bool traceRefCount_ = false;
    std::string tagText_;
};

// A property named by a plain or dotted name, found once in one class's table and in the tables
// of the sub-objects its fields hold, so that a run setting that property on many records (an
// import's column) reaches it without looking the name up again or taking a counted reference on
// each record and sub-object it passes. It writes where the by-name write of this class writes:
// a record of another table, or one whose sub-object is missing or of another table, gets no
// target, and the caller goes by name as before.
class PropRoute {
public:
    PropRoute() = default;
    // Resolves `name` in `object`'s table; a name no table along the way holds, or a sub-object
    // read through a getter rather than a field, leaves a route without a property, still
    // resolvedFor(object).
    static PropRoute resolve(const TBusinessObject& object, std::string_view name);
    // The route was resolved in the table `object` has (whether or not it found the property).
    bool resolvedFor(const TBusinessObject& object) const { return table_ && table_ == &object.props(); }
    const PropInfo* prop() const { return prop_; }
    // The object of `from` (itself or a sub-object) whose table holds prop(); null when there is no
    // property or `from` does not match the tables the route was resolved in.
    TBusinessObject* target(TBusinessObject& from) const;

private:
    struct Step {
        const PropTable* table;  // the table of the object the step leaves from
        const PropInfo* via;     // the class property whose field holds the next object
    };
    const PropTable* table_ = nullptr;
    std::vector<Step> steps_;
    const PropTable* last_ = nullptr;  // the table that holds prop_
    const PropInfo* prop_ = nullptr;
};

// A business class on Base adding interfaces; they are virtual bases, so a subclass can
// implement an interface extending one of them (IStaffCondition extending IQueryCondition) and
// the parent interface's operations keep their implementation:
//
//   class TStaffCondition : public BusinessObjectOn<TQueryCondition, IStaffCondition> { ... };
template <class Base, class... Ifaces>
using BusinessObjectOn = ComImplements<Base, Ifaces...>;

// A business object implementing further interfaces.
template <class... Ifaces>
using BusinessObject = BusinessObjectOn<TBusinessObject, Ifaces...>;

// A business object kept inside its owner's own block (a record's fixed sub-objects), so that the
// owner and its parts take one allocation. Its references count on the owner: a part handed out
// keeps its owner alive, and it goes when the owner goes. Declare it after the owner's bases:
//
//   OwnedPart<TDeductions> deductions_{*this};
template <class T>
class OwnedPart final : public T {
public:
    explicit OwnedPart(IBusinessObject& owner) : owner_(owner) {}
    std::int32_t AddRef() override { return owner_.AddRef(); }
    std::int32_t Release() override { return owner_.Release(); }
    // A counted reference to the part (and so to its owner), for the owner's getters.
    ComPtr<T> ref() const { return ComPtr<T>(const_cast<OwnedPart*>(this)); }

private:
    IBusinessObject& owner_;
};

// Declares the class's property table and its class name. Parent is the nearest class that has
// one (TBusinessObject at the root).
#define QWT_PROPERTIES(Class, Parent, ...)                                                   \
public:                                                                                      \
    static const ::qwt::PropTable& classPropTable() {                                        \
        static const ::qwt::PropTable table(&Parent::classPropTable(), {__VA_ARGS__});       \
        return table;                                                                        \
    }                                                                                        \
    const ::qwt::PropTable& propTable() const override { return classPropTable(); }          \
    const char* ClassName() const override { return #Class; }

// Declares only the class name (a class without published properties of its own).
#define QWT_CLASS_NAME(Class) \
public:                        \
    const char* ClassName() const override { return #Class; }

// ---- property descriptors -------------------------------------------------------------------

namespace prop_detail {

template <class T> struct IsComPtr : std::false_type {};
template <class T> struct IsComPtr<ComPtr<T>> : std::true_type { using Pointee = T; };
template <class T> struct IsOwnedPart : std::false_type {};
template <class T> struct IsOwnedPart<OwnedPart<T>> : std::true_type {};

// Enumerations publish their value names through an ADL function `enumNames(E{})`.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { { enumNames(e) } -> std::same_as<const EnumNames&>; };

template <class T>
constexpr PropKind kindOf() {
    if constexpr (std::is_same_v<T, bool>) return PropKind::Enum;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8 && std::is_signed_v<T>) return PropKind::Int64;
    else if constexpr (std::is_integral_v<T>) return PropKind::Integer;
    else if constexpr (std::is_same_v<T, std::string>) return PropKind::Text;
    else if constexpr (std::is_floating_point_v<T>) return PropKind::Float;
    else if constexpr (std::is_same_v<T, Currency>) return PropKind::Currency;
    else if constexpr (std::is_same_v<T, TDateTime>) return PropKind::DateTime;
    else if constexpr (std::is_enum_v<T>) return PropKind::Enum;
    else if constexpr (IsOwnedPart<T>::value) return PropKind::Class;
    else if constexpr (IsComPtr<T>::value) {
        if constexpr (std::is_base_of_v<TBusinessObject, typename IsComPtr<T>::Pointee>) return PropKind::Class;
        else return PropKind::Interface;
    } else return PropKind::Unknown;
}

template <class T>
PropValue toValue(const T& v) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return static_cast<std::int64_t>(v);
    else if constexpr (std::is_floating_point_v<T>) return static_cast<double>(v);
    else if constexpr (IsOwnedPart<T>::value) return ComPtr<IInterface>(static_cast<IBusinessObject*>(&const_cast<T&>(v)));
    else if constexpr (IsComPtr<T>::value) {
        if (!v) return ComPtr<IInterface>();
        if constexpr (std::is_base_of_v<TBusinessObject, typename IsComPtr<T>::Pointee>)
            return ComPtr<IInterface>(static_cast<IBusinessObject*>(v.get()));
        else return ComPtr<IInterface>(static_cast<IInterface*>(v.get()));
    } else return v;  // string, Currency, TDateTime
}

// Reads the value as T; a value of another alternative is converted where that is lossless in
// meaning (an integer as double or Currency, ...). Anything else raises std::invalid_argument.
[[noreturn]] void badValue();

template <class T>
T fromValue(const PropValue& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto p = std::get_if<std::int64_t>(&v)) return *p != 0;
        badValue();
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<T>(*p);
        badValue();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto p = std::get_if<double>(&v)) return static_cast<T>(*p);
        if (auto p = std::get_if<Currency>(&v)) return static_cast<T>(p->toDouble());
        if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<T>(*p);
        if (auto p = std::get_if<TDateTime>(&v)) return static_cast<T>(p->value);
        badValue();
    } else if constexpr (std::is_same_v<T, Currency>) {
        if (auto p = std::get_if<Currency>(&v)) return *p;
        if (auto p = std::get_if<double>(&v)) return Currency::fromDouble(*p);
        if (auto p = std::get_if<std::int64_t>(&v)) return Currency::fromInt(*p);
        badValue();
    } else if constexpr (std::is_same_v<T, TDateTime>) {
        if (auto p = std::get_if<TDateTime>(&v)) return *p;
        if (auto p = std::get_if<double>(&v)) return TDateTime(*p);
        badValue();
    } else if constexpr (IsComPtr<T>::value) {
        using P = typename IsComPtr<T>::Pointee;
        auto p = std::get_if<ComPtr<IInterface>>(&v);
        if (!p) badValue();
        if constexpr (std::is_base_of_v<TBusinessObject, P>) {
            auto bo = queryAs<IBusinessObject>(p->get());
            return T(bo ? dynamic_cast<P*>(bo->GetObject()) : nullptr);
        } else return queryAs<P>(p->get());
    } else {
        if (auto p = std::get_if<T>(&v)) return *p;
        badValue();
    }
}

template <class T>
void fillType(PropInfo& p, PropKind kind, const EnumNames* names) {
    p.kind = kindOf<T>();
    if constexpr (std::is_same_v<T, bool>) p.enumNames = &booleanNames();
    else if constexpr (NamedEnum<T>) p.enumNames = &enumNames(T{});
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        p.minValue = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        p.maxValue = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) > static_cast<std::uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<std::int64_t>(std::numeric_limits<T>::max());
    }
    if (kind != PropKind::Unknown) p.kind = kind;
    if (names) p.enumNames = names;
}

// The object accessor of a field that holds a business object.
template <class C, class T>
void fillObject(PropInfo& p, T C::*field) {
    if constexpr (IsOwnedPart<T>::value)
        p.object = [field](const TBusinessObject& o) -> TBusinessObject* {
            return &const_cast<T&>(static_cast<const C&>(o).*field);
        };
    else if constexpr (IsComPtr<T>::value) {
        if constexpr (std::is_base_of_v<TBusinessObject, typename IsComPtr<T>::Pointee>)
            p.object = [field](const TBusinessObject& o) -> TBusinessObject* { return (static_cast<const C&>(o).*field).get(); };
    }
}

// The typed read of an amount property (what get gives, as its amount) from its field or its
// getter; none for other kinds.
template <class C, class T>
void fillAmount(PropInfo& p, T C::*field) {
    if constexpr (std::is_same_v<T, Currency>)
        if (p.kind == PropKind::Currency)
            p.amount = [field](const TBusinessObject& o) { return static_cast<const C&>(o).*field; };
}
template <class C, class G>
void fillAmount(PropInfo& p, G (C::*getter)() const) {
    if constexpr (std::is_same_v<std::remove_cvref_t<G>, Currency>)
        if (p.kind == PropKind::Currency)
            p.amount = [getter](const TBusinessObject& o) -> Currency { return (static_cast<const C&>(o).*getter)(); };
}

}  // namespace prop_detail

// A property stored in a field; kind deduced from the field's type unless given (Date, Time,
// Set with `names` for a bit-mask field).
template <class C, class T>
PropInfo prop(const char* name, T C::*field, PropKind kind = PropKind::Unknown, const EnumNames* names = nullptr) {
    PropInfo p;
    p.name = name;
    prop_detail::fillType<T>(p, kind, names);
    p.get = [field](const TBusinessObject& o) { return prop_detail::toValue(static_cast<const C&>(o).*field); };
    p.set = [field](TBusinessObject& o, const PropValue& v) {
        // A text is copied into the field's own room rather than through a temporary.
        if constexpr (std::is_same_v<T, std::string>)
            if (auto text = std::get_if<std::string>(&v)) {
                static_cast<C&>(o).*field = *text;
                return;
            }
        static_cast<C&>(o).*field = prop_detail::fromValue<T>(v);
    };
    prop_detail::fillObject(p, field);
    prop_detail::fillAmount(p, field);
    return p;
}

// A property with accessors; the setter may take the value or a const reference.
template <class C1, class G, class C2, class S>
PropInfo prop(const char* name, G (C1::*getter)() const, void (C2::*setter)(S), PropKind kind = PropKind::Unknown,
              const EnumNames* names = nullptr) {
    using T = std::remove_cvref_t<G>;
    PropInfo p;
    p.name = name;
    prop_detail::fillType<T>(p, kind, names);
    p.get = [getter](const TBusinessObject& o) { return prop_detail::toValue<T>((static_cast<const C1&>(o).*getter)()); };
    p.set = [setter](TBusinessObject& o, const PropValue& v) {
        // A setter taking a text by reference gets the value's own, without a copy.
        if constexpr (std::is_reference_v<S> && std::is_same_v<std::remove_cvref_t<S>, std::string>)
            if (auto text = std::get_if<std::string>(&v)) {
                (static_cast<C2&>(o).*setter)(*text);
                return;
            }
        (static_cast<C2&>(o).*setter)(prop_detail::fromValue<std::remove_cvref_t<S>>(v));
    };
    prop_detail::fillAmount(p, getter);
    return p;
}

// A property without a write accessor, read through a getter.
template <class C, class G>
PropInfo readonlyProp(const char* name, G (C::*getter)() const, PropKind kind = PropKind::Unknown,
                      const EnumNames* names = nullptr) {
    using T = std::remove_cvref_t<G>;
    PropInfo p;
    p.name = name;
    prop_detail::fillType<T>(p, kind, names);
    p.get = [getter](const TBusinessObject& o) { return prop_detail::toValue<T>((static_cast<const C&>(o).*getter)()); };
    prop_detail::fillAmount(p, getter);
    return p;
}

// A property without a write accessor, read from a field.
template <class C, class T>
    requires(!std::is_function_v<T>)
PropInfo readonlyProp(const char* name, T C::*field, PropKind kind = PropKind::Unknown,
                      const EnumNames* names = nullptr) {
    PropInfo p;
    p.name = name;
    prop_detail::fillType<T>(p, kind, names);
    p.get = [field](const TBusinessObject& o) { return prop_detail::toValue(static_cast<const C&>(o).*field); };
    prop_detail::fillObject(p, field);
    prop_detail::fillAmount(p, field);
    return p;
}

// A published method taking a parameter text, called by name (a pure virtual one reaches the
// subclass's implementation).
template <class C>
PropInfo publishedMethod(const char* name, void (C::*fn)(const std::string&)) {
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Method;
    p.call = [fn](TBusinessObject& o, const std::string& params) { (static_cast<C&>(o).*fn)(params); };
    return p;
}

// The scope guard of a temporary string list: Strings is the list, Guard the reference whose
// last release (with that of Strings) frees it.
void NewLocalStringList(IStringList* list, ComPtr<IStringList>& strings, ComPtr<ILocalVarObject>& guard);

}  // namespace qwt
