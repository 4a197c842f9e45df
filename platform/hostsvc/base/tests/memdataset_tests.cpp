// The base functions' in-memory data set: fields before opening, rows appended and read back by
// a renderer, and the calls that are refused.
#include <gtest/gtest.h>

#include <string>

#include "kernel/intf/basefuncs.h"
#include "platform/hostsvc/base/memdataset.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"

namespace qwt::hostsvc {
namespace memdataset_cases {  // named: batched compilation puts other files beside this one

// The function object lives only until this helper returns, while the set is used long after, so a
// set must not depend on its maker. No file is touched, hence the folder that does not exist.
ComPtr<IMemDataSet> NewSet() {
    TBaseFuncs funcs("/nonexistent/");
    ComPtr<IMemDataSet> set;
    funcs.NewMemDataSet(set);
    return set;
}

std::string Text(IMemDataSet* set, int row, int field) {
    std::string out;
    set->GetText(row, field, out);
    return out;
}

// The calls have a fixed order: fields first, then Open, then Append for each row before its
// values are set. Each refused call below is one made out of that order or with a bad name, type
// or value.
TEST(MemDataSet, FieldsThenRowsReadBackAsTextAndNumber) {
    auto set = NewSet();
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->Open()) << "no fields yet";
    EXPECT_FALSE(set->Append()) << "not open";
    ASSERT_TRUE(set->AddField("XM", IMemDataSet::kText, 4));
    ASSERT_TRUE(set->AddField("NDBF", IMemDataSet::kFloat, 0));
    EXPECT_FALSE(set->AddField("xm", IMemDataSet::kText, 10)) << "names compare without case";
    EXPECT_FALSE(set->AddField("BAD", 3, 10)) << "only text and floating-point fields";
    EXPECT_FALSE(set->SetFieldText("XM", "x")) << "no current row";
    ASSERT_TRUE(set->Open());
    EXPECT_FALSE(set->AddField("LATE", IMemDataSet::kText, 10)) << "fields are fixed once open";

    ASSERT_TRUE(set->Append());
    // The size counts characters, not bytes: the four that stay take 12 bytes in UTF-8.
    EXPECT_TRUE(set->SetFieldText("XM", "张三丰大侠"));  // cut to four characters
    EXPECT_TRUE(set->SetFieldNumber("NDBF", 1234.5));
    ASSERT_TRUE(set->Append());
    // The sum is 0.30000000000000004 as a double, yet the text kept is "0.3", and GetNumber reads
    // the number back from a text field.
    EXPECT_TRUE(set->SetFieldNumber("xm", 0.1 + 0.2));  // a number into a text field: shortest text
    EXPECT_TRUE(set->SetFieldText("NDBF", "88.25"));
    // A refused text leaves the cell as it was; 88.25 is still read back below.
    EXPECT_FALSE(set->SetFieldText("NDBF", "abc"));
    EXPECT_FALSE(set->SetFieldText("NONE", "x"));
    ASSERT_TRUE(set->Append());  // a row left empty

    EXPECT_EQ(set->GetRecordCount(), 3);
    EXPECT_EQ(set->GetFieldCount(), 2);
    EXPECT_EQ(set->FieldIndex("ndbf"), 1);
    EXPECT_EQ(set->FieldIndex("NONE"), -1);
    std::string name;
    set->GetFieldName(1, name);
    EXPECT_EQ(name, "NDBF");
    EXPECT_EQ(set->GetFieldType(0), IMemDataSet::kText);
    EXPECT_EQ(set->GetFieldSize(0), 4);
    // Index 2 is one past the last field.
    EXPECT_EQ(set->GetFieldType(2), -1);

    EXPECT_EQ(Text(set.get(), 0, 0), "张三丰大");
    EXPECT_EQ(Text(set.get(), 0, 1), "1234.5");
    EXPECT_DOUBLE_EQ(set->GetNumber(0, 1), 1234.5);
    EXPECT_EQ(Text(set.get(), 1, 0), "0.3");
    EXPECT_DOUBLE_EQ(set->GetNumber(1, 0), 0.3);
    EXPECT_DOUBLE_EQ(set->GetNumber(1, 1), 88.25);
    EXPECT_EQ(Text(set.get(), 2, 0), "");
    // An unset number reads as "0", an unset text as empty.
    EXPECT_EQ(Text(set.get(), 2, 1), "0");
    EXPECT_EQ(Text(set.get(), 3, 0), "") << "out of range";
    EXPECT_DOUBLE_EQ(set->GetNumber(-1, 1), 0);
}

TEST(MemDataSet, PlatformManagerWithoutAPrinterRefusesInChinese) {
    auto manager = makeCom<TPlatformManager>("/nonexistent/");
    auto set = NewSet();
    std::string error;
    // The manager was given no print component. The refusal comes as false together with a message
    // that can be shown to the user.
    EXPECT_FALSE(manager->PrintReport("a.rav", "rpt.xml", "PrinterSet.xml", 1, 0, 0, set.get(), nullptr, error,
                                      nullptr));
    EXPECT_EQ(error, "未找到报表打印组件，无法打印。");
}

}  // namespace memdataset_cases
}  // namespace qwt::hostsvc
