/*
 * Provides small business objects whose members are published by name through QWT_PROPERTIES, so
 * tests can read and write them as text or directly, the members being public. TRecord carries the
 * wide range of kinds and can hold a TSub as a nested object; TOther repeats several of its names
 * with other member types. valueOf reads a property by name, and a counter shared by the whole
 * test program rises as each TRecord is destroyed.
 */
#pragma once
// Record classes of the business-object tests: one property of every kind the base handles.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"

namespace qwt::test {

enum class Colour { Red, Green, Blue };
// The argument's value is unused; its type picks the overload, and argument-dependent lookup can
// find it beside Colour. The names must follow the enumerators' order and the count must match:
// Blue is 2, so it needs names[2].
inline const EnumNames& enumNames(Colour) {
    static const char* const names[] = {"Red", "Green", "Blue"};
    static const EnumNames e{names, 3};
    return e;
}

// Passed by hand to FLAGS in TRecord, whose plain integer member has no enum type to lead to its
// names.
inline const EnumNames& weekdayNames() {
    static const char* const names[] = {"Mon", "Tue", "Wed"};
    static const EnumNames e{names, 3};
    return e;
}

// Counts destructions so tests can tell when the last reference went.
inline int& destroyedRecords() {
    // One counter for all files that include this header, as the function is inline. Nothing here
    // resets it, so a test must zero it or compare with an earlier reading.
    static int n = 0;
    return n;
}

class TSub : public TBusinessObject {
    QWT_PROPERTIES(TSub, TBusinessObject,
        qwt::prop("MC", &TSub::mc_),
        qwt::prop("SL", &TSub::sl_))

public:
    std::string mc_;
    std::int32_t sl_ = 0;
};

class TRecord : public TBusinessObject {
    // A kind is given where the member's type cannot tell it: RQ and SJ are TDateTime just like
    // GXSJ. MM goes through its accessors, and ID has a getter only, so by name it reads 7 until
    // id_ is changed directly.
    QWT_PROPERTIES(TRecord, TBusinessObject,
        qwt::prop("NL", &TRecord::nl_),
        qwt::prop("ID64", &TRecord::id64_),
        qwt::prop("XM", &TRecord::xm_),
        qwt::prop("SFGY", &TRecord::sfgy_),
        qwt::prop("YS", &TRecord::ys_),
        qwt::prop("FLAGS", &TRecord::flags_, PropKind::Set, &weekdayNames()),
        qwt::prop("SRE", &TRecord::sre_),
        qwt::prop("BL", &TRecord::bl_),
        qwt::prop("GXSJ", &TRecord::gxsj_),
        qwt::prop("RQ", &TRecord::rq_, PropKind::Date),
        qwt::prop("SJ", &TRecord::sj_, PropKind::Time),
        qwt::prop("SUB", &TRecord::sub_),
        qwt::prop("SMALL", &TRecord::small_),
        qwt::prop("MM", &TRecord::getMm, &TRecord::setMm),
        qwt::readonlyProp("ID", &TRecord::getId))

public:
    ~TRecord() override { ++destroyedRecords(); }

    std::int32_t nl_ = 0;
    std::int64_t id64_ = 0;
    std::string xm_;
    bool sfgy_ = false;
    Colour ys_ = Colour::Red;
    std::uint32_t flags_ = 0;
    Currency sre_;
    double bl_ = 0;
    TDateTime gxsj_, rq_, sj_;
    ComPtr<TSub> sub_;
    std::uint8_t small_ = 0;
    std::string mm_;
    std::int32_t id_ = 7;

    std::string getMm() const { return mm_; }
    void setMm(const std::string& v) { mm_ = v; }
    std::int32_t getId() const { return id_; }
};

// Shares XM, NL (as text), SRE and SFGY with TRecord and has a property of its own.
class TOther : public TBusinessObject {
    // Here NL, YS and SFGY are text, against a number, an enum and a bool in TRecord, and "xm"
    // differs from "XM" in case.
    QWT_PROPERTIES(TOther, TBusinessObject,
        qwt::prop("xm", &TOther::xm_),
        qwt::prop("NL", &TOther::nl_),
        qwt::prop("SRE", &TOther::sre_),
        qwt::prop("SFGY", &TOther::sfgy_),
        qwt::prop("YS", &TOther::ys_),
        qwt::prop("RQ", &TOther::rq_),
        qwt::prop("SUB", &TOther::sub_),
        qwt::prop("ZZ", &TOther::zz_))

public:
    std::string xm_, nl_, ys_;
    Currency sre_;
    std::string sfgy_;
    TDateTime rq_;
    ComPtr<TSub> sub_;
    std::string zz_;
};

// The object must not be null. The text starts out empty, so that is the result if the call writes
// nothing.
inline std::string valueOf(IBusinessObject* o, const std::string& name) {
    std::string s;
    o->GetPropValueByName(name, s);
    return s;
}

}  // namespace qwt::test
