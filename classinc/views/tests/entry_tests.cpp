// The entry's function-code table; the services the views reach and how an action without its
// service stops; the host-function call; the grids' value accessor of income records.
#include <gtest/gtest.h>

#include "classinc/views/tests/cifixture.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "platform/win/winmsg.h"

namespace qwt::classinc::views::test {
namespace entry_cases {

TEST(ClassincEntry, CodesNotServedAnswerMinusOne) {
    // A different last group, the leading zero missing, a blank around the code, an item code of
    // this family no view serves, another family's code.
    for (const char* code : {"05-01-00-01", "5-01-00-00", "05-01-00-00 ", " 05-02-01-00", "05-02-04-00",
                             "05-02-05-00", "05-03-05-00", "", "09-01-00-00"}) {
        EXPECT_EQ(ViewCenter(0, code, "Handle=12;"), -1) << code;
    }
    EXPECT_EQ(ViewCenter(0, nullptr, nullptr), -1);
}

class ClassincEntryTest : public CiViewsTest {};

TEST_F(ClassincEntryTest, TheMainViewOpensWithoutParametersOwnedByNobodyAndHidden) {
    const std::intptr_t h = ViewCenter(1, "05-01-00-00", "");
    ASSERT_NE(h, -1);
    std::unique_ptr<QWidget> view(win::WidgetOfHandle(h));
    EXPECT_TRUE(qobject_cast<TFrmFLSDMgr*>(view.get()));
    EXPECT_FALSE(view->parentWidget()) << "the host embeds the view; nobody owns it before";
    EXPECT_FALSE(view->isVisible()) << "the host shows it";
}

TEST_F(ClassincEntryTest, EveryManagerOfTheCoreIsReached) {
    EXPECT_TRUE(GetFLSDCategoryManager());
    EXPECT_TRUE(GetFLSDDeclareManager());
    for (auto kind : {FLSDItemKind::LGH, FLSDItemKind::CCZL, FLSDItemKind::CCZRSD, FLSDItemKind::ORSD})
        EXPECT_TRUE(GetFLSDTaxItemManager(kind)) << svctext::ItemManagerText(kind).tag;
    EXPECT_TRUE(GetFLSDTaxItemManagerLGH());
    EXPECT_TRUE(GetFLSDTaxItemManagerCCZL());
    EXPECT_TRUE(GetFLSDTaxItemManagerORSD());
    EXPECT_TRUE(GetFLSDTaxItemManagerCCZRSD());
    EXPECT_TRUE(GetFLSDJMXXManager());
    EXPECT_TRUE(GetFLSDJZXXManager());
    EXPECT_TRUE(GetFLSDGQZRFBManager());
    EXPECT_TRUE(ui().messages().empty()) << testing::PrintToString(ui().messages());
}

TEST_F(ClassincEntryTest, AnActionWithoutItsServiceStopsAndTellsWhy) {
    ComPtr<IQWT_FLSD_TaxItemManager> missing;
    EXPECT_FALSE(NeedService(missing, "清除数据", svctext::LGH));
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"清除数据失败：创建利息股息红利管理接口失败！"});
    ui().clear();
    EXPECT_TRUE(NeedService(GetFLSDTaxItemManager(FLSDItemKind::ORSD), "清除数据", svctext::ORSD));
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(ClassincEntryTest, AHostFunctionCarriesTheViewsHandleAndARefusalIsShown) {
    CallFunc("300-05-02-01-00", "PrevFuncCode=M9300-05-01-00-00;", 4242);
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    EXPECT_EQ(hostFunctions().requests[0].code, "M9300-05-02-01-00");
    std::string handle, previous;
    GetBaseFuncs()->GetParamByKey(hostFunctions().requests[0].params, "Handle", handle);
    GetBaseFuncs()->GetParamByKey(hostFunctions().requests[0].params, "PrevFuncCode", previous);
    EXPECT_EQ(handle, "4242");
    EXPECT_EQ(previous, "M9300-05-01-00-00");
    EXPECT_TRUE(ui().messages().empty());

    hostFunctions().answer = false;
    hostFunctions().executeMsg = "本功能暂不可用";
    CallFunc("300-05-02-02-00", "", 1);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"本功能暂不可用"});
}

TEST_F(ClassincEntryTest, TheValueAccessorReadsTheManagersTextAndWritesNothing) {
    auto manager = GetFLSDTaxItemManager(FLSDItemKind::ORSD);
    ASSERT_TRUE(manager);
    ComPtr<IQWT_FLSD_TaxItem> item;
    ASSERT_EQ(manager->NewTaxItem(item), 0);
    ASSERT_TRUE(item);
    item->SetSRE(*Currency::parse("12345.6"));
    auto cells = makeCom<TQWT_FLSD_TaxItemValueObject>(manager);
    grid::GridValue value;
    cells->GetValue(item.get(), "SRE", value);
    std::string expected;
    manager->GetDisplayValueByProp(item.get(), "SRE", expected);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(grid::GridValueText(value), expected);
    cells->SetValue(item.get(), "SRE", grid::GridValue(std::string("1")));
    EXPECT_EQ(item->GetSRE(), *Currency::parse("12345.6")) << "the grids change no record";
    EXPECT_THROW(cells->GetValue(manager.get(), "SRE", value), std::invalid_argument) << "a row that is no record";
}

}  // namespace entry_cases
}  // namespace qwt::classinc::views::test
