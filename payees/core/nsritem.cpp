/*
 * Holds the field table of a payee record and what is built on it: the published properties,
 * change notification for key fields, comparison, copying and the date text helpers. Values live
 * in four arrays, one per kind, and a field's slot is its index in the array of its kind. Property
 * writes of text go through setText, which passes id and document changes to setKey and the name
 * to SetXM; setKey then calls keysChanged on the lists registered in owners_. Code that needs slot
 * access to an INsrItem obtains the record through implOf or ownRecord.
 */
#include "payees/core/nsritem.h"

#include <algorithm>
#include <limits>

#include "payees/core/pinyin.h"

namespace qwt::payees {

namespace {

using FK = FieldKind;
using FT = FieldTable;

}  // namespace

// Built on first use and then shared, so references and pointers to its entries stay valid. Kind
// and slot must belong together: a T_ slot listed as Int would index the integer array at an
// unrelated place. A new field needs both a slot in the header and a row here, otherwise it is
// neither published nor found by name.
const std::vector<NsrField>& NsrFields() {
    static const std::vector<NsrField> fields = {
        {"KJYWRID", FK::Int, FT::Main, I_KJYWRID},
        {"NSRID", FK::Text, FT::Main, T_NSRID},
        {"ZZLX", FK::Text, FT::Main, T_ZZLX},
        {"ZZHM", FK::Text, FT::Main, T_ZZHM},
        {"NSRSBH", FK::Text, FT::Main, T_NSRSBH},
        {"GH", FK::Text, FT::Main, T_GH},
        {"XM", FK::Text, FT::Main, T_XM},
        {"GJ", FK::Text, FT::Main, T_GJ},
        {"XB", FK::Text, FT::Main, T_XB},
        {"CSNY", FK::Date, FT::Main, D_CSNY},
        {"JCJZD_SHENG", FK::Text, FT::Main, T_JCJZD_SHENG},
        {"JCJZD_SHI", FK::Text, FT::Main, T_JCJZD_SHI},
        {"JCJZD_QX", FK::Text, FT::Main, T_JCJZD_QX},
        {"JCJZD_JD", FK::Text, FT::Main, T_JCJZD_JD},
        {"JCJZD_XXDZ", FK::Text, FT::Main, T_JCJZD_XXDZ},
        {"HJSZD_SHENG", FK::Text, FT::Main, T_HJSZD_SHENG},
        {"HJSZD_SHI", FK::Text, FT::Main, T_HJSZD_SHI},
        {"HJSZD_QX", FK::Text, FT::Main, T_HJSZD_QX},
        {"HJSZD_JD", FK::Text, FT::Main, T_HJSZD_JD},
        {"HJSZD_XXDZ", FK::Text, FT::Main, T_HJSZD_XXDZ},
        {"LXDZ_SHENG", FK::Text, FT::Main, T_LXDZ_SHENG},
        {"LXDZ_SHI", FK::Text, FT::Main, T_LXDZ_SHI},
        {"LXDZ_QX", FK::Text, FT::Main, T_LXDZ_QX},
        {"LXDZ_JD", FK::Text, FT::Main, T_LXDZ_JD},
        {"LXDZ_XXDZ", FK::Text, FT::Main, T_LXDZ_XXDZ},
        {"LXDH", FK::Text, FT::Main, T_LXDH},
        {"DZYX", FK::Text, FT::Main, T_DZYX},
        {"ZW", FK::Text, FT::Main, T_ZW},
        {"XL", FK::Text, FT::Main, T_XL},
        {"SJLY", FK::Text, FT::Main, T_SJLY},
        {"GRTZE", FK::Money, FT::Main, M_GRTZE},
        {"GRTZBL", FK::Money, FT::Main, M_GRTZBL},
        {"GXSJ", FK::Text, FT::Main, T_GXSJ},
        {"KHYH", FK::Text, FT::Main, T_KHYH},
        {"YHZH", FK::Text, FT::Main, T_YHZH},
        {"SFBMD", FK::Int, FT::Main, I_SFBMD},
        {"RZSGLX", FK::Int, FT::Main, I_RZSGLX},
        {"RZSGRQ", FK::Date, FT::Main, D_RZSGRQ},
        {"LZRQ", FK::Date, FT::Main, D_LZRQ},
        {"ZRRDJXH", FK::Text, FT::Main, T_ZRRDJXH},
        {"ZRRDZDAH", FK::Text, FT::Main, T_ZRRDZDAH},
        {"SBZT", FK::Int, FT::Main, I_SBZT},
        {"RZZT", FK::Int, FT::Main, I_RZZT},
        {"NSRZT", FK::Int, FT::Main, I_NSRZT},
        {"FKXX", FK::Text, FT::Main, T_FKXX},
        {"BDDAH", FK::Text, FT::Main, T_BDDAH},
        {"SFCJ", FK::Int, FT::Main, I_SFCJ},
        {"SFGL", FK::Int, FT::Main, I_SFGL},
        {"SFLS", FK::Int, FT::Main, I_SFLS},
        {"CJZH", FK::Text, FT::Main, T_CJZH},
        {"LSZH", FK::Text, FT::Main, T_LSZH},
        {"BZ", FK::Text, FT::Main, T_BZ},
        {"SBFS", FK::Int, FT::Main, I_SBFS},
        {"SFKCJCFY", FK::Int, FT::Main, I_SFKCJCFY},
        {"RZNDJYQK", FK::Text, FT::Main, T_RZNDJYQK},
        {"XM_PY", FK::Text, FT::Main, T_XM_PY},
        {"WJR_XM", FK::Text, FT::Supplement, T_WJR_XM},
        {"WJR_QTZZLX", FK::Text, FT::Supplement, T_WJR_QTZZLX},
        {"WJR_QTZZHM", FK::Text, FT::Supplement, T_WJR_QTZZHM},
        {"WJR_CSGJ", FK::Text, FT::Supplement, T_WJR_CSGJ},
        {"WJR_SCRJSJ", FK::Date, FT::Supplement, D_WJR_SCRJSJ},
        {"WJR_YJLJSJ", FK::Date, FT::Supplement, D_WJR_YJLJSJ},
        {"WJR_SSSY", FK::Text, FT::Supplement, T_WJR_SSSY},
        {"Tag", FK::Text, FT::None, T_Tag},
        {"ErrorMsg", FK::Text, FT::None, T_ErrorMsg},
        {"ExcelContent", FK::Text, FT::None, T_ExcelContent},
    };
    return fields;
}

// The table is made once, by a lambda that is called on the spot, and extends the table of the
// base class. One pair of accessors is produced per field, so a row added to NsrFields is
// published without further code here.
const PropTable& TNsrItem::classPropTable() {
    static const PropTable table(&TBusinessObject::classPropTable(), [] {
        std::vector<PropInfo> props;
        for (const NsrField& f : NsrFields()) {
            PropInfo p;
            p.name = f.name;
            // Copied into a local so that each accessor captures its own index by value; the
            // accessors live on after this loop has ended.
            const int slot = f.slot;
            switch (f.kind) {
                case FK::Text:
                    p.kind = PropKind::Text;
                    p.get = [slot](const TBusinessObject& o) -> PropValue {
                        return static_cast<const TNsrItem&>(o).text(slot);
                    };
                    p.set = [slot](TBusinessObject& o, const PropValue& v) {
                        // Goes through setText and not textRef, so that setting NSRID, ZZLX or
                        // ZZHM by property name still notifies the lists.
                        static_cast<TNsrItem&>(o).setText(slot, prop_detail::fromValue<std::string>(v));
                    };
                    break;
                case FK::Int:
                    p.kind = PropKind::Integer;
                    // The value travels as 64 bits but is stored in 32; the limits state the range
                    // that the field can hold.
                    p.minValue = std::numeric_limits<std::int32_t>::min();
                    p.maxValue = std::numeric_limits<std::int32_t>::max();
                    p.get = [slot](const TBusinessObject& o) -> PropValue {
                        return static_cast<std::int64_t>(static_cast<const TNsrItem&>(o).integer(slot));
                    };
                    p.set = [slot](TBusinessObject& o, const PropValue& v) {
                        // A direct write is enough for integers, dates and amounts, because the
                        // key fields are all text.
                        static_cast<TNsrItem&>(o).intRef(slot) = prop_detail::fromValue<std::int32_t>(v);
                    };
                    break;
                case FK::Date:
                    p.kind = PropKind::Date;
                    p.get = [slot](const TBusinessObject& o) -> PropValue {
                        return static_cast<const TNsrItem&>(o).date(slot);
                    };
                    p.set = [slot](TBusinessObject& o, const PropValue& v) {
                        static_cast<TNsrItem&>(o).dateRef(slot) = prop_detail::fromValue<TDateTime>(v);
                    };
                    break;
                case FK::Money:
                    p.kind = PropKind::Currency;
                    p.get = [slot](const TBusinessObject& o) -> PropValue {
                        return static_cast<const TNsrItem&>(o).money(slot);
                    };
                    p.set = [slot](TBusinessObject& o, const PropValue& v) {
                        static_cast<TNsrItem&>(o).moneyRef(slot) = prop_detail::fromValue<Currency>(v);
                    };
                    break;
            }
            props.push_back(std::move(p));
        }
        // Employment-kind filters compare the employment type under this name.
        PropInfo sfgy;
        // An alias for reading only: it has a getter on I_RZSGLX and no setter. It is not in
        // NsrFields, so it is no field of its own and has no slot.
        sfgy.name = "SFGY";
        sfgy.kind = PropKind::Integer;
        sfgy.minValue = std::numeric_limits<std::int32_t>::min();
        sfgy.maxValue = std::numeric_limits<std::int32_t>::max();
        sfgy.get = [](const TBusinessObject& o) -> PropValue {
            return static_cast<std::int64_t>(static_cast<const TNsrItem&>(o).integer(I_RZSGLX));
        };
        props.push_back(std::move(sfgy));
        return props;
    }());
    return table;
}

// "No date" is MinDateTime, so the dates need an explicit fill; integers and amounts already start
// at zero through their initialisers in the class.
TNsrItem::TNsrItem() { d_.fill(MinDateTime); }

TNsrItem::~TNsrItem() = default;

// For ImplIID the pointer handed out is the TNsrItem itself, not an interface pointer. implOf
// casts the void pointer straight back to that type, so the two must stay in step. The added
// reference belongs to the caller.
HResult TNsrItem::QueryInterface(const Guid& iid, void** out) {
    if (out && iid == ImplIID) {
        *out = this;
        AddRef();
        return S_OK;
    }
    return BusinessObject<INsrItem>::QueryInterface(iid, out);
}

void TNsrItem::Clear() {
    // Uses setText so that lists holding the record learn that its keys are gone. Writing the name
    // also writes the initials, but T_XM_PY has a later slot and is emptied in its own turn.
    for (int s = 0; s < TextSlotCount; ++s) setText(s, std::string());
    i_.fill(0);
    d_.fill(MinDateTime);
    m_.fill(Currency());
}

// The one entry for text writes that keeps dependent data right. A direct write to t_ would leave
// the lists' key data or the initials behind the new value.
void TNsrItem::setText(int slot, const std::string& v) {
    if (slot == T_NSRID || slot == T_ZZLX || slot == T_ZZHM) {
        setKey(slot, v);
    } else if (slot == T_XM) {
        SetXM(v);
    } else {
        t_[static_cast<std::size_t>(slot)] = v;
    }
}

void TNsrItem::SetXM(const std::string& v) {
    t_[T_XM] = v;
    // The initials follow each change of name. A later write to T_XM_PY itself replaces them until
    // the name is set again.
    t_[T_XM_PY] = PinyinInitials(v);
}

void TNsrItem::setKey(int slot, const std::string& v) {
    auto& field = t_[static_cast<std::size_t>(slot)];
    // Writing the same value again is silent, so it costs the lists nothing. The new value is
    // stored before the calls, so a list that reads the record in keysChanged sees it. keysChanged
    // must not attach or detach owners, since that would change the vector being walked.
    if (field == v) return;
    field = v;
    for (NsrKeyWatcher* owner : owners_) owner->keysChanged();
}

void TNsrItem::detachOwner(NsrKeyWatcher* owner) {
    auto it = std::find(owners_.begin(), owners_.end(), owner);
    // Removes one entry only, matching attachOwner, which adds one per list entry: a list holding
    // the record twice is still notified after the first detach. An owner that is not registered
    // is ignored.
    if (it != owners_.end()) owners_.erase(it);
}

// Copies every value but not owners_, so the target stays in its own lists. The keys use setKey
// and occupy the first slots, so a list is notified while the remaining fields still hold old
// values. The name is copied without SetXM, which preserves initials that differ from the derived
// ones.
void TNsrItem::copyValuesFrom(const TNsrItem& other) {
    for (int s = 0; s < TextSlotCount; ++s) {
        if (s == T_NSRID || s == T_ZZLX || s == T_ZZHM)
            setKey(s, other.t_[static_cast<std::size_t>(s)]);
        else
            t_[static_cast<std::size_t>(s)] = other.t_[static_cast<std::size_t>(s)];
    }
    i_ = other.i_;
    d_ = other.d_;
    m_ = other.m_;
}

// Type "201" gives false whatever the country. Type "50" depends on GJ: "156" gives false,
// anything else, also an empty text, gives true. All other types, including an empty one, give
// true.
bool TNsrItem::IsJWRY() {
    const std::string& zzlx = t_[T_ZZLX];
    if (zzlx == kResidentIdCard) return false;
    if (zzlx == kSpecialDocType) return t_[T_GJ] != kHomeCountry;
    return true;
}

bool TNsrItem::IsEqual(INsrItem* other) {
    if (!other) return false;
    // Compares all slots, also those held only in memory such as Tag and ErrorMsg, so two records
    // with the same stored data can still differ. Owners play no part.
    if (ComPtr<TNsrItem> o = implOf(other)) return t_ == o->t_ && i_ == o->i_ && d_ == o->d_ && m_ == o->m_;
    // A record made elsewhere: compare the published values as text.
    const PropTable& props = propTable();
    for (int i = 0; i < props.count(); ++i) {
        std::string mine, theirs;
        GetPropValue(i, mine);
        other->GetPropValueByName(props.at(i).name, theirs);
        if (mine != theirs) return false;
    }
    return true;
}

// The copy has the same NSRID and document but no owners, so changing it notifies no list until it
// is added to one.
void TNsrItem::Clone(ComPtr<INsrItem>& out) {
    auto copy = makeCom<TNsrItem>();
    copy->copyValuesFrom(*this);
    out = copy;
}

ComPtr<TNsrItem> implOf(IInterface* item) {
    if (!item) return nullptr;
    void* p = nullptr;
    if (item->QueryInterface(TNsrItem::ImplIID, &p) != S_OK) return nullptr;
    // adoptRef takes over the reference already counted; taking another one here would keep the
    // record alive for good.
    return ComPtr<TNsrItem>(adoptRef, static_cast<TNsrItem*>(p));  // the reference QueryInterface took
}

ComPtr<TNsrItem> ownRecord(INsrItem* item) {
    ComPtr<TNsrItem> own = implOf(item);
    // A null item gives null. For a record made elsewhere the result is a separate copy, so
    // changes to it do not reach the original.
    if (!own && item) {
        own = makeCom<TNsrItem>();
        own->CopyFrom(item);
    }
    return own;
}

namespace {

// Checks the length before reading and sets `out` only on success. From "2024-03-05", position 5
// and length 2 give 3; a sign or blank within the range fails.
bool readDigits(const std::string& s, std::size_t pos, std::size_t n, int& out) {
    if (s.size() < pos + n) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

TDateTime parseStoredDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    // "yyyy-mm-dd" or "yyyymmdd", a time may follow.
    bool ok = false;
    // Ten characters or more need a separator after the year, and what follows the day is not
    // looked at: "2024-03-05 10:30" gives 5 March 2024. The compact form must be exactly eight
    // characters long.
    if (text.size() >= 10 && (text[4] == '-' || text[4] == '/'))
        ok = readDigits(text, 0, 4, y) && readDigits(text, 5, 2, m) && readDigits(text, 8, 2, d);
    else if (text.size() == 8)
        ok = readDigits(text, 0, 4, y) && readDigits(text, 4, 2, m) && readDigits(text, 6, 2, d);
    TDateTime out = MinDateTime;
    // The year is tested as well as the calendar, so "0100-01-01" becomes no date, and so does an
    // impossible day such as "2024-02-30".
    if (!ok || y <= 100 || !tryEncodeDate(y, m, d, out)) return MinDateTime;
    return out;
}

// The half day makes the test independent of exact equality of floating-point values: MinDateTime
// plus 0.25 is still no date, the following day is one.
bool hasDate(TDateTime d) { return d.value > MinDateTime.value + 0.5; }

std::string storedDateText(TDateTime d) { return hasDate(d) ? dateToStr(d) : std::string(); }

}  // namespace qwt::payees
