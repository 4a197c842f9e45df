// The grid value accessors of the withholding records and calculation items, and the colours of
// a declaration's status and kind texts.
#include <QColor>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyjcalc.h"
#include "testing/support/checks.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "viewfw/tests/grid/support/footercheck.h"
#include "wagetax/views/viewaccess.h"

namespace qwt::wagetax::views::test {
namespace access_cases {

// Both lookups match the whole text. "申报失败 " with its trailing space misses the red entry and
// falls to the dark default, as the empty text does, and "已申报成功" is dark although it contains the
// green "申报成功". A lookup by prefix or substring would fail here.
TEST(DeclareColours, EveryStatusAndKindText) {
    const QColor grey(153, 157, 166), green(49, 195, 124), red(252, 85, 65), blue(0, 187, 242), dark(51, 51, 51);
    const std::pair<const char*, QColor> states[] = {
        {"待申报", grey},          {"申报成功", green},      {"申报成功，无需缴款", green},
        {"申报成功，未缴款", green}, {"已申报成功", dark},      {"申报失败", red},
        {"申报失败 ", dark},       {"申报处理中", blue},      {"作废处理中", blue},
        {"更正处理中", blue},      {"作废成功", dark},        {"", dark},
    };
    for (const auto& [text, colour] : states) EXPECT_EQ(GetYKYJStatusColor(text), colour) << text;
    const std::pair<const char*, QColor> kinds[] = {
        {"更正申报", blue}, {"正常申报", green}, {"正常申报 ", dark}, {"作废申报", dark}, {"", dark}};
    for (const auto& [text, colour] : kinds) EXPECT_EQ(GetYKYJTypeColor(text), colour) << text;
}

// Each test starts with the wage manager in wages_ and a record of item 0101 that the manager
// made. The accessors under test are built over that same manager, so their texts can be compared
// with what it answers itself.
class AccessTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        categoryManager()->GetGZXJManager(wages_);
        ASSERT_TRUE(wages_);
        // The manager's column set gives its texts.
        if (!wages_->IsInitialized()) {
            // Zero is success. Init runs only for a manager that does not yet report itself
            // initialized.
            ASSERT_EQ(wages_->Init(), 0);
        }
        wages_->NewTaxItem(record_, "0101");
        ASSERT_TRUE(record_);
        record_->SetNSRID("A0001");
        record_->SetXM("王五");
        record_->SetZZLX("201");
        record_->SetSRE(qwt::testsupport::money("12345.67"));
    }
    // A value holding another alternative gives a marker instead of the exception std::get would
    // throw, so the comparison fails with a readable text, even where an empty string is expected.
    static std::string text(const grid::GridValue& v) {
        return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<not text>";
    }
    // The member pointer picks the dictionary. The name starts out empty, so a lookup that sets
    // nothing would equal an empty cell; a test relying on this should also check that the text is
    // not empty.
    std::string dictName(void (ICodeDictService::*getter)(ComPtr<ISDXMCodeDict>&), const std::string& code) {
        std::string name;
        GetCodeDict(getter)->GetNameByCode(code, name);
        return name;
    }

    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages_;
    ComPtr<IQWT_YKYJ_TaxItem> record_;
};

// The lists' footers add the amounts the cells show through the cells' typed answer: for the
// income items' summed columns, the same totals as the cells' texts parsed back.
TEST_F(AccessTest, TheListFootersAddTheAmountsAsTheCellsShowThem) {
    auto category = categoryManager();
    std::vector<ComPtr<IQWT_YKYJ_TaxItemManager>> managers;
    {
        // Each getter fills a pointer of its own interface type, so the three are fetched
        // separately and then converted to the common base. The block drops the typed references,
        // and the vector keeps the managers for the loop.
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> gzxj;
        category->GetGZXJManager(gzxj);
        ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> njlq;
        category->GetNJLQManager(njlq);
        ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> qnj;
        category->GetQNJManager(qnj);
        managers = {ComPtr<IQWT_YKYJ_TaxItemManager>(gzxj), ComPtr<IQWT_YKYJ_TaxItemManager>(njlq),
                    ComPtr<IQWT_YKYJ_TaxItemManager>(qnj)};
    }
    for (auto& manager : managers) {
        ASSERT_TRUE(manager);
        // The rows come from the same manager the accessor reads through. The accessor is a
        // temporary that lives until this call ends, so its raw pointer is good only during the
        // call.
        gridtest::ExpectItemListFooterAsText(
            manager,
            [&](const std::string& sdxm) {
                ComPtr<IQWT_YKYJ_TaxItem> item;
                manager->NewTaxItem(item, sdxm);
                return item;
            },
            makeCom<TTaxItemValueObject>(manager).get());
    }
}

TEST_F(AccessTest, TheRecordAccessorGivesTheManagersTextAndWritesNothing) {
    auto accessor = makeCom<TTaxItemValueObject>(ComPtr<IQWT_YKYJ_TaxItemManager>(wages_));
    grid::GridValue value;
    for (const char* field : {"SRE", "XM", "NSRID"}) {
        // The expected text is asked of the manager, so this loop proves agreement and not a
        // particular format.
        std::string expected;
        wages_->GetTextByPropName(record_.get(), field, expected);
        accessor->GetValue(record_.get(), field, value);
        EXPECT_EQ(text(value), expected) << field;
    }
    accessor->GetValue(record_.get(), "SRE", value);
    // This pins the digits themselves: a grouped "12,345.67" would not contain "12345.67".
    EXPECT_NE(text(value).find("12345.67"), std::string::npos) << text(value);
    // Another kind of object leaves the value as it was.
    auto payee = qwt::testsupport::NewPayee("A0002", "赵六");
    // The seed is neither empty nor the payee's name, so both clearing the value and reading the
    // payee's XM would show.
    value = std::string("before");
    accessor->GetValue(payee.get(), "XM", value);
    EXPECT_EQ(text(value), "before");
    accessor->SetValue(record_.get(), "XM", std::string("改名"));
    // The name is read from the record directly, so a write that the accessor merely hid would
    // still be found.
    std::string xm;
    record_->GetXM(xm);
    EXPECT_EQ(xm, "王五");
}

TEST_F(AccessTest, TheErrorAccessorListsErrorsOnlyAndNamesTheCodes) {
    auto accessor = makeCom<TTaxItemBaseErrorValueObject>(ComPtr<IQWT_YKYJ_TaxItemManager>(wages_));
    struct Case {
        const char* json;
        const char* shown;
    };
    // In the first case the hint stands between two errors: it is dropped, and the errors keep
    // their order, joined by one line break with none at the end. A list holding only hints gives
    // an empty text, as an empty or unreadable one does.
    const Case cases[] = {
        {R"([{"PropName":"SRE","ErrorMsg":"收入额不能为负","Type":"Error"},)"
         R"({"PropName":"XM","ErrorMsg":"姓名含空格","Type":"Hint"},)"
         R"({"PropName":"ZZHM","ErrorMsg":"证件号码有误","Type":"Error"}])",
         "收入额不能为负\r\n证件号码有误"},
        {"", ""},
        {R"([{"ErrorMsg":"只有提示","Type":"Hint"}])", ""},
        // A broken list gives what was gathered before the break.
        {R"([{"ErrorMsg":"第一条","Type":"Error"}, 5])", "第一条"},
        {"not json", ""},
    };
    grid::GridValue value;
    for (const auto& c : cases) {
        record_->SetErrorMsg(c.json);
        accessor->GetValue(record_.get(), "ERRORMSG", value);
        EXPECT_EQ(text(value), c.shown) << c.json;
    }
    // Outside the error column, code fields such as SDXM and ZZLX show the dictionary's name,
    // while XM comes through unchanged.
    accessor->GetValue(record_.get(), "SDXM", value);
    EXPECT_EQ(text(value), dictName(&ICodeDictService::GetSDXMCodeDict, "0101"));
    EXPECT_FALSE(text(value).empty());
    accessor->GetValue(record_.get(), "ZZLX", value);
    std::string documentName;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", documentName);
    EXPECT_EQ(text(value), documentName);
    EXPECT_FALSE(documentName.empty());
    accessor->GetValue(record_.get(), "XM", value);
    EXPECT_EQ(text(value), "王五");
    accessor->SetValue(record_.get(), "ERRORMSG", std::string("[]"));
    std::string kept;
    record_->GetErrorMsg(kept);
    // "not json" is what the last entry of cases left in the record, so adding or reordering cases
    // changes the text expected here.
    EXPECT_EQ(kept, "not json");
}

TEST_F(AccessTest, TheCalculationAccessorPrefersThePayeeAndNamesTheItem) {
    auto calc = GetYKYJTaxCalcManager();
    ASSERT_TRUE(calc);
    auto accessor = makeCom<TTaxCalcItemValueObject>();
    grid::GridValue value;
    // One value serves all the reads, so an accessor that left it untouched would return the
    // previous read's text.
    auto read = [&](IYKYJCalcItem* item, const char* field) {
        accessor->GetValue(item, field, value);
        return text(value);
    };

    std::string wageCode;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0100DM(wageCode);
    ComPtr<IYKYJCalcItem> wage;
    calc->NewCalcItem(wageCode, wage);
    ASSERT_TRUE(wage);
    // Wages as a whole without a sub-item: the wage manager's own caption.
    std::string caption;
    wages_->GetSDXMMC(caption);
    EXPECT_EQ(read(wage.get(), "SDXM"), caption);
    EXPECT_NE(caption.find("所得"), std::string::npos);
    // Once a sub-item is set, its dictionary name replaces the manager's caption.
    wage->SetSDZM("0103");
    EXPECT_EQ(read(wage.get(), "SDXM"), dictName(&ICodeDictService::GetSDXMCodeDict, "0103"));

    // The payee's texts win over the item's own.
    auto payee = qwt::testsupport::NewPayee("C0001", "钱七", "G007", "201", "110101199003070011");
    wage->SetNsrItem(payee.get());
    EXPECT_EQ(read(wage.get(), "GH"), "G007");
    EXPECT_EQ(read(wage.get(), "XM"), "钱七");
    EXPECT_EQ(read(wage.get(), "ZZHM"), "110101199003070011");
    std::string documentName;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", documentName);
    EXPECT_EQ(read(wage.get(), "ZZLX"), documentName);
    // The amount belongs to the item and not to the payee, so the expected text is the item's own
    // property text.
    wage->SetSRE(qwt::testsupport::money("8800"));
    std::string sre;
    wage->GetPropValueByName("SRE", sre);
    EXPECT_EQ(read(wage.get(), "SRE"), sre);

    // Without a payee (and none in the register under its id): no staff number, empty names.
    ComPtr<IYKYJCalcItem> orphan;
    calc->NewCalcItem(wageCode, orphan);
    orphan->SetNSRID("NOBODY");
    // The shared value still holds the amount text from the read before, so an empty answer shows
    // that the accessor wrote it.
    EXPECT_EQ(read(orphan.get(), "GH"), "");
    EXPECT_EQ(read(orphan.get(), "XM"), "");
    EXPECT_EQ(read(orphan.get(), "ZZLX"), "");

    // A row that is no calculation item reads as empty text.
    accessor->GetValue(payee.get(), "XM", value);
    EXPECT_EQ(text(value), "");
    accessor->SetValue(wage.get(), "XM", std::string("改名"));
    EXPECT_EQ(read(wage.get(), "XM"), "钱七");
}

}  // namespace access_cases
}  // namespace qwt::wagetax::views::test
