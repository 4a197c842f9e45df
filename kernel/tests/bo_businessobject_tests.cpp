// The generic property layer: text forms, conversions and their errors, paths, copy and clear.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/tests/bo_records.h"

namespace qwt::test {
namespace {

// Exercises a business object's published properties by name, mostly on the TRecord of
// bo_records.h: text goes in through SetPropValueByName and comes out either as text through
// valueOf or straight from the fields, so that conversion and formatting can be told apart. Later
// tests move on from plain names to dotted paths, resolved routes, typed amounts, copying between
// classes, published methods and reference counts. The tests build their own records; only the
// count behind destroyedRecords runs on from test to test, so it is compared with a value taken
// beforehand.
struct TextCase {
    const char* prop;
    const char* input;
    const char* expected;
};

class BusinessObjectText : public ::testing::TestWithParam<TextCase> {};

// Writes a text to a fresh record and reads the same property back, so a row pins parser and
// formatter together: "￥1,234.5" loses its sign and comma, becomes 1234.5 and reads as "1234.50".
// A row with a wrong result may therefore stem from either half; the next test sets the fields
// directly to separate them.
TEST_P(BusinessObjectText, ReadsBackInTheFixedForm) {
    auto rec = makeCom<TRecord>();
    const TextCase& c = GetParam();
    rec->SetPropValueByName(c.prop, c.input);
    EXPECT_EQ(valueOf(rec.get(), c.prop), c.expected) << c.prop << " <- " << c.input;
}

// Some rows sit on a limit on purpose. 9007199254740993 is 2^53 + 1, which a double cannot hold,
// so ID64 must not be converted through floating point. 255 and -2147483648 are the last values
// SMALL and NL take; one step beyond the range is refused in the error cases further down. Numbers
// and dates lose surrounding blanks, while the text property XM keeps them.
INSTANTIATE_TEST_SUITE_P(
    Conversions, BusinessObjectText,
    ::testing::Values(
        // amounts: "," and "￥" anywhere, blanks, empty text, four decimals kept inside
        TextCase{"SRE", "￥1,234.5", "1234.50"}, TextCase{"SRE", "", "0.00"}, TextCase{"SRE", "  12 ", "12.00"},
        TextCase{"SRE", "1,2,3￥", "123.00"}, TextCase{"SRE", "-0.5", "-0.50"}, TextCase{"BL", "3.14159", "3.14"},
        TextCase{"BL", "", "0.00"},
        // integers: halves to the even neighbour
        TextCase{"NL", "12.5", "12"}, TextCase{"NL", "13.5", "14"}, TextCase{"NL", "-13.5", "-14"},
        TextCase{"NL", "12.51", "13"}, TextCase{"NL", " 42 ", "42"}, TextCase{"NL", "-2147483648", "-2147483648"},
        TextCase{"ID64", "9007199254740993", "9007199254740993"}, TextCase{"SMALL", "255", "255"},
        // Boolean words in any case, or the numbers
        TextCase{"SFGY", "TRUE", "1"}, TextCase{"SFGY", "true", "1"}, TextCase{"SFGY", "1", "1"},
        TextCase{"SFGY", "False", "0"}, TextCase{"SFGY", "0", "0"},
        // other enumerations: ordinal or name
        TextCase{"YS", "Blue", "Blue"}, TextCase{"YS", "green", "Green"}, TextCase{"YS", "1", "Green"},
        // dates: the tolerant parser
        TextCase{"RQ", "20190131", "2019-01-31"}, TextCase{"RQ", "2019.01.31", "2019-01-31"},
        TextCase{"RQ", "2019/01/31", "2019-01-31"}, TextCase{"RQ", "2019年01月31日", "2019-01-31"},
        TextCase{"RQ", "2019年1月31日", "2019-01-31"}, TextCase{"RQ", " 2019-1-31 ", "2019-01-31"},
        TextCase{"GXSJ", "2019-01-31 10:20:30", "2019-01-31 10:20:30"},
        TextCase{"GXSJ", "2019-01-31 - 10:20:30", "2019-01-31 10:20:30"},  // a third "-" is dropped
        TextCase{"SJ", "10:20:30", "10:20:30"},
        // text and accessor properties
        TextCase{"XM", " 张三 ", " 张三 "}, TextCase{"MM", "abc", "abc"}));

// The fields are set directly, without any text conversion, so that only the formatting of the
// kinds is under test.
TEST(BusinessObject, TextFormsOfEveryKind) {
    auto rec = makeCom<TRecord>();
    rec->nl_ = -5;
    rec->id64_ = 1234567890123LL;
    rec->sfgy_ = true;
    rec->ys_ = Colour::Blue;
    // Bits 0 and 2 are set, which read as the first and third names of the set, "Mon,Wed".
    rec->flags_ = 0b101;
    rec->sre_ = *Currency::parse("1234567.8");
    rec->bl_ = 0.5;
    rec->gxsj_ = encodeDateTime(2020, 2, 29, 23, 59, 58);
    // The date and the time property both receive a full date and time; their texts show only the
    // part that belongs to the kind, "2020-02-29" here and "08:05:09" for SJ.
    rec->rq_ = encodeDateTime(2020, 2, 29, 8, 0, 0);
    rec->sj_ = encodeDateTime(2020, 2, 29, 8, 5, 9);
    EXPECT_EQ(valueOf(rec.get(), "NL"), "-5");
    EXPECT_EQ(valueOf(rec.get(), "ID64"), "1234567890123");
    EXPECT_EQ(valueOf(rec.get(), "SFGY"), "1");
    EXPECT_EQ(valueOf(rec.get(), "YS"), "Blue");
    EXPECT_EQ(valueOf(rec.get(), "FLAGS"), "Mon,Wed");
    EXPECT_EQ(valueOf(rec.get(), "SRE"), "1234567.80");
    EXPECT_EQ(valueOf(rec.get(), "BL"), "0.50");
    EXPECT_EQ(valueOf(rec.get(), "GXSJ"), "2020-02-29 23:59:58");
    EXPECT_EQ(valueOf(rec.get(), "RQ"), "2020-02-29");
    EXPECT_EQ(valueOf(rec.get(), "SJ"), "08:05:09");
    EXPECT_EQ(valueOf(rec.get(), "SUB"), "0");  // a class property reads as its reference number
    EXPECT_EQ(valueOf(rec.get(), "ID"), "7");
    EXPECT_EQ(valueOf(rec.get(), "nope"), "");
    std::string s;
    // Reading by position uses the order of the property table, in which NL comes first.
    rec->GetPropValue(0, s);
    EXPECT_EQ(s, "-5");
    // The string still holds "-5" from the read before, so the empty result shows that a position
    // out of range clears the output instead of leaving it untouched.
    rec->GetPropValue(99, s);
    EXPECT_EQ(s, "");
}

// A date property cuts the time off in its text only; the field keeps 10:00:00. Code that compares
// the field itself must therefore reckon with a time of day, even where two texts look equal.
TEST(BusinessObject, DateKeepsTheTimeTheTextGives) {
    auto rec = makeCom<TRecord>();
    rec->SetPropValueByName("RQ", "2019-01-31 10:00:00");
    EXPECT_EQ(valueOf(rec.get(), "RQ"), "2019-01-31");
    EXPECT_EQ(dateTimeToStr(rec->rq_), "2019-01-31 10:00:00");
}

TEST(BusinessObject, StrToDateTimeExRejectsNonDates) {
    EXPECT_THROW(StrToDateTimeEx("abc"), std::invalid_argument);
    EXPECT_THROW(StrToDateTimeEx("2019-13-45"), std::invalid_argument);
    EXPECT_EQ(dateToStr(StrToDateTimeEx("2019/1/31")), "2019-01-31");
}

// A refused text with the kind of exception it must raise. Text that cannot be read as the kind is
// a conversion error, and text that reads but lies outside the range is a range error; an
// enumeration counts an unknown name such as "Purple" as out of range too.
struct ErrorCase {
    const char* prop;
    const char* input;
    bool range;  // range error, else conversion error
    const char* message;
};

TEST(BusinessObject, RejectedTextRaisesWithThePropertyAndLabelAndKeepsTheValue) {
    // The range rows lie just outside the limits: 2147483648 is one above the largest 32-bit
    // integer, 256 and -1 enclose SMALL's 0 to 255, and 3 is one past the last ordinal of YS. The
    // Boolean splits the same way: "2" is a number out of range, "yes" is no Boolean word at all.
    const ErrorCase cases[] = {
        {"NL", "abc", false, "给[TRecord.NL]属性赋值异常，[abc]不是正确的整型数据格式。"},
        {"NL", "", false, "给[TRecord.NL]属性赋值异常，[]不是正确的整型数据格式。"},
        {"NL", "2147483648", true, "给[TRecord.NL]属性赋值异常，[2147483648]数据过大或者过小。"},
        {"ID64", "99999999999999999999", true, "给[TRecord.ID64]属性赋值异常，[99999999999999999999]数据过大或者过小。"},
        {"SMALL", "256", true, "给[TRecord.SMALL]属性赋值异常，[256]数据过大或者过小。"},
        {"SMALL", "-1", true, "给[TRecord.SMALL]属性赋值异常，[-1]数据过大或者过小。"},
        {"SFGY", "2", true, "给[TRecord.SFGY]属性赋值异常，[2]数据过大或者过小。"},
        {"SFGY", "yes", false, "给[TRecord.SFGY]属性赋值异常，[yes]不是正确的布尔数据格式。"},
        {"YS", "Purple", true, "给[TRecord.YS]属性赋值异常，[Purple]数据过大或者过小。"},
        {"YS", "3", true, "给[TRecord.YS]属性赋值异常，[3]数据过大或者过小。"},
        {"SRE", "12元", false, "给[TRecord.SRE]属性赋值异常，[12元]不是正确的金额数据格式。"},
        {"BL", "x", false, "给[TRecord.BL]属性赋值异常，[x]不是正确的金额数据格式。"},
        {"RQ", "tomorrow", false, "给[TRecord.RQ]属性赋值异常，[tomorrow]不是正确的日期数据格式。"},
        {"SJ", "25:00", false, "给[TRecord.SJ]属性赋值异常，[25:00]不是正确的时间数据格式。"},
        {"GXSJ", "2019-02-30", false, "给[TRecord.GXSJ]属性赋值异常，[2019-02-30]不是正确的日期/时间数据格式。"},
    };
    for (const auto& c : cases) {
        auto rec = makeCom<TRecord>();
        // Taken before the write, so that the check after the catch blocks can show that a refused
        // text leaves the old value in place.
        std::string before = valueOf(rec.get(), c.prop);
        try {
            rec->SetPropValueByName(c.prop, c.input);
            // Reached only when the write raised nothing; without this line an accepted bad text
            // would pass unnoticed.
            ADD_FAILURE() << c.prop << " accepted " << c.input;
        } catch (const std::range_error& e) {
            EXPECT_TRUE(c.range) << c.prop << " <- " << c.input;
            EXPECT_STREQ(e.what(), c.message);
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.range) << c.prop << " <- " << c.input;
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(valueOf(rec.get(), c.prop), before) << c.prop;
    }
}

// Tries the four ways a value could reach the property: by name, by position, by Clear and by
// CopyFrom. The write by position passes a text that is no number and still raises nothing, so a
// read-only property is skipped before its text is converted. The record's initial 7 must survive
// all of them.
TEST(BusinessObject, ReadOnlyPropertyIsNeverWritten) {
    auto rec = makeCom<TRecord>();
    rec->SetPropValueByName("ID", "99");
    rec->SetPropValue(rec->IndexOfProp("ID"), "not even a number");
    rec->Clear();
    auto other = makeCom<TRecord>();
    other->id_ = 1;
    rec->CopyFrom(other.get());
    EXPECT_EQ(valueOf(rec.get(), "ID"), "7");
}

TEST(BusinessObject, TypeCodesAndLookupIgnoreCase) {
    auto rec = makeCom<TRecord>();
    // The codes belong to the kind, not to the class of the value: SFGY and YS are both 8 because
    // a Boolean is treated as an enumeration, while the floating-point BL (2) and the amount SRE
    // (3) are kept apart. An unknown or empty name gives -1 instead of an exception.
    const std::pair<const char*, int> codes[] = {
        {"NL", 0},   {"xm", 1},    {"BL", 2},    {"SRE", 3},  {"RQ", 4},    {"SJ", 5},     {"gxsj", 6},
        {"SFGY", 8}, {"YS", 8},    {"FLAGS", 9}, {"SUB", 10}, {"ID64", 16}, {"unknown", -1}, {"", -1},
    };
    for (auto [name, code] : codes) EXPECT_EQ(rec->GetPropDataTypeByName(name), code) << name;
    // The count and the positions below depend on the order in which TRecord lists its properties;
    // adding or moving one there changes these numbers.
    EXPECT_EQ(rec->GetPropCount(), 15);
    EXPECT_EQ(rec->IndexOfProp("xm"), 2);
    EXPECT_EQ(rec->IndexOfProp("nope"), -1);
    EXPECT_TRUE(rec->HasProperty("Sfgy"));
    EXPECT_FALSE(rec->HasProperty(""));
    EXPECT_FALSE(rec->HasProperty("nope"));
    std::string name;
    rec->GetPropName(2, name);
    EXPECT_EQ(name, "XM");
    EXPECT_EQ(rec->GetPropDataType(9), 4);
    EXPECT_EQ(rec->GetPropDataType(-1), -1);
    rec->SetPropValue(-1, "1");  // ignored
    rec->SetPropValueByName("nope", "1");
}

// Two properties of one name but for the case of its letters.
class TNamedTwice : public TBusinessObject {
    // The order in this list decides which of the two names is found; the fields' own order plays
    // no part.
    QWT_PROPERTIES(TNamedTwice, TBusinessObject, qwt::prop("A", &TNamedTwice::a_), qwt::prop("a", &TNamedTwice::b_))

public:
    std::string a_, b_;
};

// Table order goes before an exact match of case: asking for "a" gives position 0, the property
// "A", although a property spelled "a" follows it. The second one can thus not be reached by name.
TEST(BusinessObject, FirstPropertyOfANameWins) {
    auto o = makeCom<TNamedTwice>();
    o->SetPropValueByName("A", "x");
    EXPECT_EQ(o->a_, "x");
    EXPECT_EQ(o->b_, "");
    EXPECT_EQ(o->IndexOfProp("a"), 0);
}

// A write usually follows the look-up of its name; whichever object or class asked last, the
// write finds the property its own table names first.
TEST(BusinessObject, WriteAfterALookUpFindsItsOwnProperty) {
    auto rec = makeCom<TRecord>();
    auto other = makeCom<TOther>();
    auto twice = makeCom<TNamedTwice>();
    // The look-up on one class is followed by a write of the same name on another. A position
    // remembered from the first must not be applied to the second, whose table may hold the name
    // elsewhere.
    ASSERT_TRUE(rec->HasProperty("xm"));
    other->SetPropValueByName("XM", "other");
    rec->SetPropValueByName("Xm", "rec");
    EXPECT_EQ(other->xm_, "other");
    EXPECT_EQ(rec->xm_, "rec");
    ASSERT_TRUE(twice->HasProperty("a"));
    twice->SetPropValueByName("a", "twice");
    EXPECT_EQ(twice->a_, "twice");
    EXPECT_EQ(twice->b_, "");
    ASSERT_TRUE(other->HasProperty("SRE"));
    rec->SetPropValueByName("SRE", "12.5");
    other->SetPropValueByName("sre", "3");
    EXPECT_EQ(valueOf(rec.get(), "SRE"), "12.50");
    EXPECT_EQ(valueOf(other.get(), "SRE"), "3.00");
    // A name not found on one class must not be remembered as missing for another: TOther does
    // have ZZ, and the write has to reach it.
    ASSERT_FALSE(rec->HasProperty("ZZ"));
    other->SetPropValueByName("ZZ", "z");
    EXPECT_EQ(other->zz_, "z");
}

TEST(BusinessObject, DottedPathReachesTheSubObject) {
    auto rec = makeCom<TRecord>();
    EXPECT_FALSE(rec->HasProperty("SUB.MC"));  // no sub-object yet
    EXPECT_EQ(rec->GetPropDataTypeByName("SUB.MC"), -1);
    // A write through an empty sub-object is dropped without an exception, and no sub-object is
    // created for it.
    rec->SetPropValueByName("SUB.MC", "x");

    rec->sub_ = makeCom<TSub>();
    rec->SetPropValueByName("sub.MC", "子对象");
    // SL is an integer, so 2.5 goes to the even neighbour and is stored as 2.
    rec->SetPropValueByName("SUB.SL", "2.5");
    EXPECT_EQ(rec->sub_->mc_, "子对象");
    EXPECT_EQ(valueOf(rec.get(), "SUB.MC"), "子对象");
    EXPECT_EQ(valueOf(rec.get(), "SUB.SL"), "2");
    EXPECT_TRUE(rec->HasProperty("SUB.MC"));
    EXPECT_FALSE(rec->HasProperty("SUB.NOPE"));
    EXPECT_FALSE(rec->HasProperty("XM.MC"));  // not a class or interface property
    EXPECT_FALSE(rec->HasProperty("NOPE.MC"));
    EXPECT_EQ(rec->GetPropDataTypeByName("SUB.MC"), 1);
    EXPECT_EQ(rec->GetPropDataTypeByName("XM.MC"), -1);
    EXPECT_EQ(valueOf(rec.get(), "XM.MC"), "");
    // The typed read hands integers over as std::int64_t; std::get raises std::bad_variant_access
    // if the value holds another alternative, so this checks the kind as well as the number.
    EXPECT_EQ(std::get<std::int64_t>(rec->getValue("SUB.SL")), 2);
    EXPECT_NE(valueOf(rec.get(), "SUB"), "0");
}

namespace {

// A sub-object of a wider table than the one a route was resolved through.
class TWiderSub : public TSub {
    QWT_PROPERTIES(TWiderSub, TSub, qwt::prop("DZ", &TWiderSub::dz_))

public:
    std::string dz_;
};

// Runs a write and returns the text of the exception it raised, or an empty text when it went
// through. Catching std::exception covers range and conversion errors alike, which lets two ways
// of writing be compared by their messages.
std::string refusalOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

// A route found once reaches the object the by-name write reaches, and none where the record,
// or a sub-object on the way, is of another table or missing: the caller then goes by name.
TEST(BusinessObject, RouteReachesWhatTheNameReachesAndNothingElse) {
    auto rec = makeCom<TRecord>();
    auto bare = makeCom<TRecord>();  // no sub-object
    auto wider = makeCom<TRecord>();
    wider->sub_ = makeCom<TWiderSub>();
    auto other = makeCom<TOther>();
    other->sub_ = makeCom<TSub>();
    rec->sub_ = makeCom<TSub>();

    // A name without a dot leads to a property of the record itself, so the target is whichever
    // record is passed in, provided it has the table the route was resolved with.
    const PropRoute plain = PropRoute::resolve(*rec, "xm");
    ASSERT_TRUE(plain.prop());
    EXPECT_EQ(plain.prop()->name, "XM");
    EXPECT_EQ(plain.target(*rec), rec.get());
    EXPECT_EQ(plain.target(*bare), bare.get());
    EXPECT_FALSE(plain.resolvedFor(*other));
    EXPECT_EQ(plain.target(*other), nullptr) << "another table has its own XM";

    // For a dotted name the target is the sub-object, not the record, and the property belongs to
    // the sub-object's table. The target has to be asked for again per record and tested for null
    // before it is written to.
    const PropRoute dotted = PropRoute::resolve(*rec, "sub.SL");
    ASSERT_TRUE(dotted.prop());
    EXPECT_EQ(dotted.target(*rec), rec->sub_.get());
    EXPECT_EQ(dotted.target(*bare), nullptr) << "no sub-object";
    EXPECT_EQ(dotted.target(*wider), nullptr) << "a sub-object of another table";
    EXPECT_EQ(dotted.target(*other), nullptr);
    // Resolved on the wider record itself, the same path works. The null above thus comes from the
    // differing table, not from SL being absent there.
    EXPECT_EQ(PropRoute::resolve(*wider, "SUB.SL").target(*wider), wider->sub_.get());

    // Names the by-name write does not reach leave a route without a property, resolved still.
    for (const char* name : {"NOPE", "SUB.NOPE", "XM.MC", "NOPE.MC", "SUB.MC.X"}) {
        const PropRoute none = PropRoute::resolve(*rec, name);
        // Being resolved and having a property are separate answers: true with a null property
        // means the name is known to lead nowhere for this table, so a caller need not resolve it
        // again for the next record.
        EXPECT_TRUE(none.resolvedFor(*rec)) << name;
        EXPECT_EQ(none.prop(), nullptr) << name;
        EXPECT_EQ(none.target(*rec), nullptr) << name;
        EXPECT_FALSE(rec->HasProperty(name)) << name;
    }
    EXPECT_EQ(PropRoute::resolve(*bare, "SUB.SL").prop(), nullptr) << "resolved where the sub-object is missing";

    // Written through the route, a text converts and is refused as by name, naming the property.
    dotted.target(*rec)->SetPropText(*dotted.prop(), "2.5");
    bare->sub_ = makeCom<TSub>();
    bare->SetPropValueByName("SUB.SL", "2.5");
    EXPECT_EQ(rec->sub_->sl_, bare->sub_->sl_);
    // The first text is no number and the second exceeds a 32-bit integer, so both kinds of
    // refusal are compared. The message names the class that holds the property, TSub.SL, and not
    // the path SUB.SL the caller used.
    for (const char* text : {"x", "99999999999"}) {
        const std::string routed = refusalOf([&] { dotted.target(*rec)->SetPropText(*dotted.prop(), text); });
        EXPECT_FALSE(routed.empty()) << text;
        EXPECT_NE(routed.find("TSub.SL"), std::string::npos) << routed;
        EXPECT_EQ(routed, refusalOf([&] { bare->SetPropValueByName("SUB.SL", text); }));
    }
    EXPECT_EQ(rec->sub_->sl_, 2) << "a refused text keeps the value";
    const PropRoute amount = PropRoute::resolve(*rec, "SRE");
    // The text goes along with the amount already read from it, and the two must stand for the
    // same value.
    amount.target(*rec)->SetPropAmountOf(*amount.prop(), "1.5", *Currency::parse("1.5"));
    EXPECT_EQ(valueOf(rec.get(), "SRE"), "1.50");
}

// An amount already read goes into an amount property as the text would have; any other name is
// left to the text (false, nothing changed).
TEST(BusinessObject, AmountReadBeforeSetsOnlyAmountProperties) {
    auto rec = makeCom<TRecord>();
    const Currency amount = *Currency::parse("12.34", RoundMode::HalfEven);
    EXPECT_TRUE(rec->SetPropAmount("sre", "12.34", amount));
    EXPECT_EQ(rec->sre_, amount);
    // Remembered so that the refused calls can be shown to have changed nothing. A false result
    // tells the caller to write the text in the ordinary way.
    const std::string xm = valueOf(rec.get(), "XM"), bl = valueOf(rec.get(), "BL");
    EXPECT_FALSE(rec->SetPropAmount("XM", "12.34", amount));
    EXPECT_FALSE(rec->SetPropAmount("BL", "12.34", amount));  // a floating-point property
    EXPECT_FALSE(rec->SetPropAmount("NOPE", "12.34", amount));
    EXPECT_FALSE(rec->SetPropAmount("SUB.MC", "12.34", amount));  // no sub-object yet
    EXPECT_EQ(valueOf(rec.get(), "XM"), xm);
    EXPECT_EQ(valueOf(rec.get(), "BL"), bl);
}

namespace {

// Amounts published every way a record publishes one: a field, a getter with a setter, a
// read-only getter (virtual, overridden below) and a read-only field.
class TAmounts : public TBusinessObject {
    // HJ is published through a pointer to the virtual getHj, and a call through such a pointer
    // runs the override of the object's class. Subclasses can thus change the amount without a
    // table of their own.
    QWT_PROPERTIES(TAmounts, TBusinessObject,
        qwt::prop("JE", &TAmounts::getJe, &TAmounts::setJe),
        qwt::readonlyProp("HJ", &TAmounts::getHj),
        qwt::readonlyProp("YE", &TAmounts::ye_),
        qwt::prop("SE", &TAmounts::se_))

public:
    Currency je_, ye_, se_;
    Currency getJe() const { return je_; }
    void setJe(Currency v) { je_ = v; }
    virtual Currency getHj() const { return je_ + se_; }
};

class TMoreAmounts : public TAmounts {
public:
    // Subtracts where the base adds, so that the result tells which of the two ran.
    Currency getHj() const override { return je_ - se_; }
};

}  // namespace

// The typed read of an amount gives what the property's value gives, however the amount is
// published; other kinds have none.
TEST(BusinessObject, AmountPropertiesReadAsTheirAmounts) {
    auto more = makeCom<TMoreAmounts>();
    // Four decimals are used because the typed read must return the whole amount, whereas the text
    // form shows only two.
    more->je_ = *Currency::parse("1234.5678");
    more->se_ = *Currency::parse("-0.0001");
    more->ye_ = *Currency::parse("99999999999.99");
    auto rec = makeCom<TRecord>();
    rec->sre_ = *Currency::parse("-12.34");
    const std::pair<TBusinessObject*, const char*> amounts[] = {
        {more.get(), "JE"}, {more.get(), "HJ"}, {more.get(), "YE"}, {more.get(), "SE"}, {rec.get(), "SRE"}};
    for (const auto& [obj, name] : amounts) {
        // The typed reader is an optional entry of the property; it is empty for kinds other than
        // amounts, so callers have to test it before calling.
        const PropInfo* p = obj->props().find(name);
        ASSERT_TRUE(p && p->amount) << name;
        EXPECT_EQ(p->amount(*obj), std::get<Currency>(p->get(*obj))) << name;
    }
    // 1234.5678 - (-0.0001) = 1234.5679 by the override; the base's sum would give 1234.5677.
    EXPECT_EQ(more->props().find("HJ")->amount(*more), *Currency::parse("1234.5679")) << "the override is read";
    for (const char* name : {"NL", "ID64", "XM", "BL", "GXSJ", "RQ", "SUB", "MM", "ID"})
        EXPECT_FALSE(rec->props().find(name)->amount) << name;
}

// A write to a name the record does not have changes nothing and is reported, never dropped
// unseen; a known name that cannot take the value (read-only, an empty sub-object) is no error.
TEST(BusinessObject, SettingAnUnknownNameIsReported) {
    // Collects the reports instead of passing them on. The class declares no table of its own,
    // which is why the expected messages still name TRecord.
    class TWatched : public TRecord {
    public:
        void ReportUnknownProperty(const std::string& message) override { reports.push_back(message); }
        std::vector<std::string> reports;
    };
    struct Case {
        const char* name;
        const char* report;  // nullptr: none
    } cases[] = {
        {"nope", "给[TRecord.nope]属性赋值异常，没有此属性。"},
        {"", "给[TRecord.]属性赋值异常，没有此属性。"},
        {"NOPE.MC", "给[TRecord.NOPE.MC]属性赋值异常，没有此属性。"},
        {"XM.MC", "给[TRecord.XM.MC]属性赋值异常，没有此属性。"},  // XM holds no object
        {"xm", nullptr},
        {"ID", nullptr},      // read-only
        {"SUB.MC", nullptr},  // no sub-object yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = makeCom<TWatched>();
        rec->SetPropValueByName(c.name, "9");
        if (c.report) {
            // Comparing the whole vector checks the number of reports as well as the text: exactly
            // one per write.
            EXPECT_EQ(rec->reports, std::vector<std::string>{c.report});
            // "XM.MC" in particular must not fall back to writing XM, the part before the dot.
            EXPECT_EQ(rec->xm_, "");
            EXPECT_EQ(rec->id_, 7);
        } else {
            EXPECT_TRUE(rec->reports.empty());
        }
    }
}

TEST(BusinessObject, ClearResetsByKind) {
    auto rec = makeCom<TRecord>();
    rec->SetPropValueByName("NL", "5");
    rec->SetPropValueByName("ID64", "5");
    rec->SetPropValueByName("XM", "x");
    rec->SetPropValueByName("SFGY", "1");
    rec->SetPropValueByName("YS", "Blue");
    // Set through the field, as bits 0 and 1, so that Clear has a non-empty set to reset.
    rec->flags_ = 3;
    rec->SetPropValueByName("SRE", "5");
    rec->SetPropValueByName("BL", "5");
    rec->SetPropValueByName("RQ", "2019-01-31");
    rec->SetPropValueByName("SJ", "10:00:00");
    rec->SetPropValueByName("GXSJ", "2019-01-31 10:00:00");
    rec->sub_ = makeCom<TSub>();
    rec->SetTagText("tag");
    rec->Clear();
    EXPECT_EQ(valueOf(rec.get(), "NL"), "0");
    EXPECT_EQ(valueOf(rec.get(), "ID64"), "0");
    EXPECT_EQ(valueOf(rec.get(), "XM"), "");
    EXPECT_EQ(valueOf(rec.get(), "SFGY"), "0");
    EXPECT_EQ(valueOf(rec.get(), "YS"), "Blue");  // other enumerations keep their value
    EXPECT_EQ(valueOf(rec.get(), "FLAGS"), "");
    EXPECT_EQ(valueOf(rec.get(), "SRE"), "0.00");
    EXPECT_EQ(valueOf(rec.get(), "BL"), "0.00");
    // A cleared date is not an empty text: it reads as the first day of the year 100. Code looking
    // for a missing date has to compare with that value.
    EXPECT_EQ(valueOf(rec.get(), "RQ"), "0100-01-01");
    EXPECT_EQ(valueOf(rec.get(), "GXSJ"), "0100-01-01 00:00:00");
    EXPECT_EQ(valueOf(rec.get(), "SJ"), "00:00:00");
    EXPECT_TRUE(rec->sub_);  // class properties stay
    // The tag is no published property, so Clear leaves it alone.
    std::string tag;
    rec->GetTagText(tag);
    EXPECT_EQ(tag, "tag");
}

TEST(BusinessObject, CopyFromTakesOnlySharedNames) {
    auto src = makeCom<TOther>();
    src->xm_ = "李四";
    // TOther keeps this number as text, so copying converts it as a written text would be: 41.5
    // lies halfway and goes to the even 42.
    src->nl_ = "41.5";            // text into an integer: through text, rounded
    // Amount to amount is copied as a value. Through the text form, which has two decimals, the
    // last digits would be lost.
    src->sre_ = *Currency::parse("12.3456");
    src->sfgy_ = "TRUE";
    src->ys_ = "Green";          // a name into an enumeration
    src->rq_ = encodeDateTime(2019, 1, 31, 10, 0, 0);
    src->sub_ = makeCom<TSub>();  // class properties are never copied
    src->zz_ = "only here";

    auto dst = makeCom<TRecord>();
    // TOther publishes neither MM nor BL, so both must keep what they hold; CopyFrom does not
    // clear the target first.
    dst->mm_ = "keep";
    dst->bl_ = 2.5;
    dst->CopyFrom(src.get());
    EXPECT_EQ(dst->xm_, "李四");
    EXPECT_EQ(dst->nl_, 42);
    EXPECT_EQ(dst->sre_, *Currency::parse("12.3456"));  // same kind: every digit
    EXPECT_TRUE(dst->sfgy_);
    EXPECT_EQ(dst->ys_, Colour::Green);
    EXPECT_EQ(dateTimeToStr(dst->rq_), "2019-01-31 10:00:00");  // date kinds keep the whole value
    EXPECT_FALSE(dst->sub_);
    EXPECT_EQ(dst->mm_, "keep");
    EXPECT_EQ(dst->bl_, 2.5);

    // and back: integers, Booleans and enumerations become their texts
    auto back = makeCom<TOther>();
    back->zz_ = "mine";
    back->CopyFrom(dst.get());
    EXPECT_EQ(back->xm_, "李四");
    EXPECT_EQ(back->nl_, "42");
    EXPECT_EQ(back->sfgy_, "1");
    EXPECT_EQ(back->ys_, "Green");
    EXPECT_EQ(back->zz_, "mine");
}

// The exception of the conversion passes through CopyFrom to the caller, so a copy between classes
// with differing kinds needs the same error handling as a write by text. A null source, by
// contrast, is accepted and does nothing.
TEST(BusinessObject, CopyFromRaisesWhenAValueDoesNotFit) {
    auto src = makeCom<TOther>();
    src->nl_ = "abc";
    auto dst = makeCom<TRecord>();
    EXPECT_THROW(dst->CopyFrom(src.get()), std::invalid_argument);
    dst->CopyFrom(nullptr);  // nothing to copy
}

TEST(BusinessObject, CopyBetweenSetsAndTextGoesByNames) {
    class TSetText : public TBusinessObject {
        QWT_PROPERTIES(TSetText, TBusinessObject, qwt::prop("FLAGS", &TSetText::flags_))

    public:
        std::string flags_;
    };
    auto rec = makeCom<TRecord>();
    // Bits 1 and 2, hence "Tue,Wed". The integer behind the set is not what gets copied into a
    // text property.
    rec->flags_ = 0b110;
    auto text = makeCom<TSetText>();
    text->CopyFrom(rec.get());
    EXPECT_EQ(text->flags_, "Tue,Wed");
    // Reading a set back is more lenient than writing it: brackets, blanks after the comma and
    // lower case are accepted. Mon is bit 0 and Wed bit 2, giving 0b101, and the earlier Tue is
    // gone because the set is replaced, not merged.
    text->flags_ = "[Mon, wed]";
    rec->CopyFrom(text.get());
    EXPECT_EQ(rec->flags_, 0b101u);
}

TEST(BusinessObject, ReferenceCountingAndQueryInterface) {
    int before = destroyedRecords();
    {
        ComPtr<TRecord> rec = makeCom<TRecord>();
        EXPECT_EQ(rec->GetRefCount(), 1);
        ComPtr<IBusinessObject> bo;
        EXPECT_EQ(rec->QueryInterface(IBusinessObject::IID, bo.putVoid()), S_OK);
        // A successful query adds a reference of its own, which the receiving ComPtr later
        // releases.
        EXPECT_EQ(rec->GetRefCount(), 2);
        ComPtr<IInterface> unk;
        EXPECT_EQ(bo->QueryInterface(IInterface::IID, unk.putVoid()), S_OK);
        EXPECT_EQ(unk.get(), static_cast<IInterface*>(bo.get()));
        ComPtr<IItems> none;
        EXPECT_EQ(rec->QueryInterface(IItems::IID, none.putVoid()), E_NOINTERFACE);
        EXPECT_FALSE(none);
        // A null output pointer is answered with an error code before anything is stored through
        // it.
        EXPECT_EQ(rec->QueryInterface(IItems::IID, nullptr), E_POINTER);
        EXPECT_EQ(bo->GetObject(), rec.get());
        rec->setTraceRefCount(true);  // logs when a logger is there, silent otherwise
        // Gives up the first reference while the two interface pointers still hold theirs, so the
        // record must live on; it ends when they leave the scope.
        rec.reset();
        EXPECT_EQ(destroyedRecords(), before);
    }
    EXPECT_EQ(destroyedRecords(), before + 1);
}

// A part kept in its owner's block counts its references on the owner: the last reference to
// either, part or owner, frees both, and dotted paths reach the part as any sub-object.
TEST(BusinessObject, OwnedPartKeepsItsOwnerAlive) {
    class TOwner : public TRecord {
    public:
        // The part is tied to this owner when the member is initialised, since its references are
        // counted there.
        OwnedPart<TSub> part_{*this};
        // Read-only concerns the part as a whole, which cannot be replaced; its own properties can
        // still be written through "PART.MC" and "PART.SL".
        QWT_PROPERTIES(TOwner, TRecord, qwt::readonlyProp("PART", &TOwner::part_))
    };
    const int before = destroyedRecords();
    ComPtr<TSub> part;
    {
        auto owner = makeCom<TOwner>();
        owner->SetPropValueByName("PART.MC", "部分");
        owner->SetPropValueByName("PART.SL", "3");
        EXPECT_TRUE(owner->HasProperty("PART.SL"));
        EXPECT_EQ(valueOf(owner.get(), "PART.MC"), "部分");
        // Taking a reference to the part raises the owner's count from 1 to 2, and the interface
        // query on the part below raises it to 3.
        part = owner->part_.ref();
        EXPECT_EQ(owner->GetPropDataTypeByName("PART"), static_cast<int>(PropKind::Class));
        EXPECT_EQ(owner->GetRefCount(), 2);
        ComPtr<IBusinessObject> asObject;
        EXPECT_EQ(part->QueryInterface(IBusinessObject::IID, asObject.putVoid()), S_OK);
        EXPECT_EQ(asObject->GetObject(), part.get());
        EXPECT_EQ(owner->GetRefCount(), 3);
    }
    EXPECT_EQ(destroyedRecords(), before);  // the part's references hold the owner
    EXPECT_EQ(part->mc_, "部分");
    EXPECT_EQ(part->sl_, 3);
    part.reset();
    EXPECT_EQ(destroyedRecords(), before + 1);
}

TEST(BusinessObject, ExternalTableIsUsedInsteadOfTheClassTable) {
    // Declared before the object that is given its address, so that it is destroyed after it. Only
    // the count is read from that object: the entry is bound to a field of TRecord, which a plain
    // TBusinessObject does not have.
    PropTable only(nullptr, {qwt::prop("XM", &TRecord::xm_)});
    ComPtr<TRecord> rec(adoptRef, new TRecord());
    ComPtr<TBusinessObject> plain(adoptRef, new TBusinessObject(&only));
    EXPECT_EQ(plain->GetPropCount(), 1);
    EXPECT_EQ(rec->GetPropCount(), 15);
    // Without a table passed in, the base class publishes nothing.
    EXPECT_EQ(makeCom<TBusinessObject>()->GetPropCount(), 0);
}

// A counted list that records its own end.
class FakeList : public ComObject<IStringList> {
public:
    // Keeps a reference to the caller's flag, which must outlive the list because the destructor
    // writes to it.
    explicit FakeList(bool& gone) : gone_(gone) {}
    ~FakeList() override { gone_ = true; }
    int GetCount() override { return 0; }
    void GetString(int, std::string& out) override { out.clear(); }
    void SetText(const std::string&) override {}
    int IndexOf(const std::string&) override { return -1; }
    bool LoadFromFile(const std::string&) override { return false; }
    void SetDelimiter(char) override {}
    void SetDelimitedText(const std::string&) override {}
    int Add(const std::string&) override { return 0; }
    void Clear() override {}
    void GetText(std::string& out) override { out.clear(); }
    void Delete(int) override {}

private:
    bool& gone_;
};

// A base publishing an abstract method, and a class implementing it.
class TPublishedCalcBase : public TBusinessObject {
public:
    virtual void Calc(const std::string& params) = 0;
    std::string last;
    // Last is an ordinary property beside the published method, which lets the test below check
    // that names of the two sorts are not mixed up.
    QWT_PROPERTIES(TPublishedCalcBase, TBusinessObject, prop("Last", &TPublishedCalcBase::last),
                   publishedMethod("Calc", &TPublishedCalcBase::Calc))
};

class TPublishedCalcItem final : public TPublishedCalcBase {
public:
    // The prefix shows that the implementation of the derived class ran, although the method was
    // published by the base.
    void Calc(const std::string& params) override { last = "item:" + params; }
};

// A published method is called by name, letters in any case, and runs the implementation of the
// object's class; it is no property: not counted, found, copied or called as one.
TEST(BusinessObject, PublishedMethodIsCalledByNameAndIsNoProperty) {
    auto item = makeCom<TPublishedCalcItem>();
    EXPECT_TRUE(item->CallMethodByName("cALC", "SAVETYPE=IMPORT_EXCEL;"));
    EXPECT_EQ(item->last, "item:SAVETYPE=IMPORT_EXCEL;");
    EXPECT_FALSE(item->CallMethodByName("Calcs", "x"));
    // Last is a property and therefore not callable; the answer is false, without an exception, as
    // for an unknown or empty name.
    EXPECT_FALSE(item->CallMethodByName("Last", "x"));
    EXPECT_FALSE(item->CallMethodByName("", "x"));
    EXPECT_EQ(item->last, "item:SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(item->GetPropCount(), 1);
    EXPECT_FALSE(item->HasProperty("Calc"));
    EXPECT_EQ(item->IndexOfProp("Calc"), -1);
    auto copy = makeCom<TPublishedCalcItem>();
    // Copies the value of Last; Calc is not run on either object.
    copy->CopyFrom(item.get());
    EXPECT_EQ(copy->last, item->last);
}

TEST(BusinessObject, LocalStringListLivesAsLongAsItsGuard) {
    // Stands outside the inner scope and before the pointers, so it is still there when the list's
    // destructor sets it.
    bool gone = false;
    ComPtr<IStringList> strings;
    ComPtr<ILocalVarObject> guard;
    {
        auto list = makeCom<FakeList>(gone);
        NewLocalStringList(list.get(), strings, guard);
    }
    EXPECT_TRUE(strings);
    // The test's own pointer to the list ended with the inner scope and this one goes now, so the
    // guard alone keeps the list alive until it is reset in turn.
    strings.reset();
    EXPECT_FALSE(gone);
    guard.reset();
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace qwt::test
