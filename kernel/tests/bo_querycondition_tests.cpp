// The query condition: defaults, its published properties and its subclasses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/querycondition.h"
#include "kernel/tests/bo_records.h"

namespace qwt::test {
namespace {

// Takes the getter as a member pointer so that one helper serves the text properties, which answer
// through an out parameter. The call is still virtual, so a subclass's override would run.
std::string textOf(void (IQueryCondition::*getter)(std::string&), IQueryCondition* c) {
    std::string s;
    (c->*getter)(s);
    return s;
}

TEST(QueryCondition, NewConditionHasItsDefaults) {
    IQueryCondition* raw = nullptr;
    NewQueryConditionImpl(&raw);
    // The raw pointer already carries one reference. adoptRef takes that one over without adding
    // another, which the count of 1 below confirms; a second reference here would leave the object
    // alive after c is gone.
    ComPtr<IQueryCondition> c(adoptRef, raw);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetRefCount(), 1);
    // Values read by name come back as text whatever the member's type: the number 300 as "300", a
    // false PreciseQuery as "0".
    EXPECT_EQ(valueOf(c.get(), "AGE_Z"), "300");
    EXPECT_EQ(valueOf(c.get(), "RZZT"), "-1");
    EXPECT_EQ(valueOf(c.get(), "PreciseQuery"), "0");
    EXPECT_EQ(valueOf(c.get(), "SBZT"), "-1");
    EXPECT_EQ(valueOf(c.get(), "AGE_Q"), "0");
    for (const char* n : {"NSRZT", "SFGY", "XB", "SBFS"}) EXPECT_EQ(valueOf(c.get(), n), "-1") << n;
    for (const char* n : {"GH", "GH_Q", "GH_Z", "XM", "ZZLX", "ZZHM", "GJ", "Tag", "LBBH", "GXSJ_Q", "GXSJ_Z", "NSRSBH"})
        EXPECT_EQ(valueOf(c.get(), n), "") << n;
    // The filters are read through their getters because they are not published and cannot be
    // reached by name.
    EXPECT_EQ(c->GetTriFilter1(), 255);
    EXPECT_EQ(c->GetTriFilter2(), 255);
    EXPECT_EQ(c->GetTriFilter3(), 255);
    EXPECT_EQ(c->GetTriFilter4(), 255);
}

// The names are gathered by index and compared as a whole, so a property that is missing, added or
// moved fails the test.
TEST(QueryCondition, PublishedPropertiesInOrderAndTheFiltersUnpublished) {
    auto c = makeCom<TQueryCondition>();
    const std::vector<std::string> expected = {"GH",    "GH_Q",  "GH_Z",   "XM",     "ZZLX",   "ZZHM", "GJ",
                                               "PreciseQuery", "NSRZT", "SFGY", "XB",   "AGE_Q",  "AGE_Z", "Tag",
                                               "LBBH",  "GXSJ_Q", "GXSJ_Z", "NSRSBH", "RZZT",  "SBZT", "SBFS"};
    std::vector<std::string> names;
    for (int i = 0; i < c->GetPropCount(); ++i) {
        std::string n;
        c->GetPropName(i, n);
        names.push_back(n);
    }
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(c->HasProperty("TriFilter1"));
    EXPECT_EQ(c->GetPropDataTypeByName("PreciseQuery"), 8);
}

// Writes on one side and reads on the other, in both directions, so the name table and the
// accessors must reach the same member. GH is checked after GH_Q is written to show that the two
// similar names are not bound to one field.
TEST(QueryCondition, ByNameAndByOperationAgree) {
    auto c = makeCom<TQueryCondition>();
    c->SetPropValueByName("GH_Q", "0001");
    EXPECT_EQ(textOf(&IQueryCondition::GetGH_Q, c.get()), "0001");
    EXPECT_EQ(textOf(&IQueryCondition::GetGH, c.get()), "");
    c->SetPropValueByName("GH_Z", "0009");
    EXPECT_EQ(textOf(&IQueryCondition::GetGH_Z, c.get()), "0009");
    c->SetPropValueByName("AGE_Q", "18");
    EXPECT_EQ(c->GetAGE_Q(), 18);
    c->SetPropValueByName("PreciseQuery", "true");
    EXPECT_TRUE(c->GetPreciseQuery());
    c->SetGXSJ_Q("2019-01-01");
    EXPECT_EQ(valueOf(c.get(), "GXSJ_Q"), "2019-01-01");
    c->SetSBFS(2);
    EXPECT_EQ(valueOf(c.get(), "SBFS"), "2");
    c->SetNSRSBH("91110000");
    EXPECT_EQ(valueOf(c.get(), "NSRSBH"), "91110000");
}

// Every field is first moved off its default, since one left untouched would pass even if
// InitDefaults skipped it. LBBH alone must keep its value.
TEST(QueryCondition, InitDefaultsKeepsTheCategory) {
    auto c = makeCom<TQueryCondition>();
    c->SetLBBH("0101");
    c->SetGH("1");
    c->SetXB(1);
    c->SetAGE_Z(60);
    c->SetRZZT("1");
    c->SetTriFilter2(1);
    c->SetPreciseQuery(true);
    c->InitDefaults();
    EXPECT_EQ(textOf(&IQueryCondition::GetLBBH, c.get()), "0101");
    EXPECT_EQ(textOf(&IQueryCondition::GetGH, c.get()), "");
    EXPECT_EQ(c->GetXB(), -1);
    EXPECT_EQ(c->GetAGE_Z(), 300);
    EXPECT_EQ(textOf(&IQueryCondition::GetRZZT, c.get()), "-1");
    EXPECT_EQ(c->GetTriFilter2(), 255);
    EXPECT_FALSE(c->GetPreciseQuery());
}

// The IID must differ from that of IQueryCondition, as queryAs tells interfaces apart by it. The
// protected destructor stops deletion through the interface, leaving the object's lifetime to its
// references.
struct IStaffCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{3B1E0C11-6D2A-4C55-9A0F-7E21C4D80A02}");
    using Parent = IQueryCondition;
    virtual void GetSDYF(std::string& out) = 0;

protected:
    ~IStaffCondition() = default;
};

class TStaffCondition : public BusinessObjectOn<TQueryCondition, IStaffCondition> {
    QWT_PROPERTIES(TStaffCondition, TQueryCondition, qwt::prop("SDYF", &TStaffCondition::sdyf_))

public:
    // During the base constructor a virtual call cannot reach this class, so sdyf_ has to be set
    // here. The qualified name keeps the call at this level even when a further subclass is being
    // built.
    TStaffCondition() { TStaffCondition::InitDefaults(); }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    // The base part is reset first, then the own field. Without the base call, a later reset would
    // leave the inherited fields as they were.
    void InitDefaults() override {
        TQueryCondition::InitDefaults();
        sdyf_ = "201901";
    }

private:
    std::string sdyf_;
};

TEST(QueryCondition, SubclassAddsPropertiesAfterTheBase) {
    ComPtr<IStaffCondition> c = makeCom<TStaffCondition>();
    // The base publishes 21 properties at indexes 0 to 20, so the added one makes 22 and sits at
    // index 21.
    EXPECT_EQ(c->GetPropCount(), 22);
    std::string last;
    c->GetPropName(21, last);
    EXPECT_EQ(last, "SDYF");
    EXPECT_EQ(valueOf(c.get(), "SDYF"), "201901");
    EXPECT_EQ(valueOf(c.get(), "AGE_Z"), "300");
    auto asBase = queryAs<IQueryCondition>(c.get());
    ASSERT_TRUE(asBase);
    // Both calls go through the base interface: the name must be found in the subclass's table,
    // and the reset must reach the override, taking SDYF from "202002" back to "201901".
    asBase->SetPropValueByName("SDYF", "202002");
    asBase->InitDefaults();
    EXPECT_EQ(valueOf(c.get(), "SDYF"), "201901");
    EXPECT_TRUE(queryAs<IBusinessObject>(c.get()));
    EXPECT_FALSE(queryAs<IItems>(c.get()));
}

}  // namespace
}  // namespace qwt::test
