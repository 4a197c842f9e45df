// The entry's function-code table; the services the views reach and how an action without its
// service stops; the host-function call; the grids' value accessor of income records.
#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>

#include "classinc/views/tests/cifixture.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "platform/win/winmsg.h"
#include "viewfw/tests/grid/support/footercheck.h"

namespace qwt::classinc::views::test {
namespace entry_cases {

TEST(ClassincEntry, CodesNotServedAnswerMinusOne) {
    // A different last group, the leading zero missing, a blank around the code, an item code of
    // this family no view serves, another family's code.
    for (const char* code : {"05-01-00-01", "5-01-00-00", "05-01-00-00 ", " 05-02-01-00", "05-02-07-00",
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
    std::string full;
    viewfw::GetMenuManager()->GetFullFuncCode("300-05-02-01-00", full);
    EXPECT_EQ(hostFunctions().requests[0].code, full);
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
    if (!manager->IsInitialized()) {
        ASSERT_EQ(manager->Init(), 0);  // its columns
    }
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

// The lists' footers add the amounts the cells show through the cells' typed answer: for every
// income type's summed columns, the same totals as the cells' texts parsed back.
TEST_F(ClassincEntryTest, TheListFootersAddTheAmountsAsTheCellsShowThem) {
    for (FLSDItemKind kind : {FLSDItemKind::LGH, FLSDItemKind::CCZL, FLSDItemKind::CCZRSD, FLSDItemKind::ORSD}) {
        auto manager = GetFLSDTaxItemManager(kind);
        ASSERT_TRUE(manager);
        gridtest::ExpectItemListFooterAsText(
            manager,
            [&](const std::string&) {
                ComPtr<IQWT_FLSD_TaxItem> item;
                manager->NewTaxItem(item);
                return item;
            },
            makeCom<TQWT_FLSD_TaxItemValueObject>(manager).get());
    }
}

// The host opens a "05-" code (the home page's tile and the menu give "300-05-01-00-00") through
// the library its Host.ini names for the prefix.
TEST_F(ClassincEntryTest, TheHostRoutesTheFamilysCodesToThisLibrary) {
    const std::string folder = TestEnv::get().programFolder();
    QSettings ini(QString::fromStdString(folder + "Common/Host.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ViewLibraries"));
    EXPECT_EQ(ini.value(QStringLiteral("05-")).toString(), QStringLiteral("classincpane.so"));
    ini.endGroup();
    EXPECT_TRUE(std::filesystem::exists(folder + "classincpane.so"));
}

}  // namespace entry_cases
}  // namespace qwt::classinc::views::test

namespace qwt::classinc::views::test {
namespace entry_cases {

// The main view opens each row of the shipped category configuration through the host by the row's
// function code ("300-" and the view's code): every row must name a view of this library, or
// "填写" on it can never open anything.
TEST_F(ClassincEntryTest, EveryShippedRowNamesAViewOfThisLibrary) {
    auto category = GetFLSDCategoryManager();
    ASSERT_TRUE(category);
    std::vector<std::string> codes;
    for (bool schedules : {false, true}) {
        ComPtr<IQWT_FLSD_CategoryItems> list;
        if (schedules) category->GetFBCategoryItems(list);
        else category->GetCategoryItems(list);
        ASSERT_TRUE(list);
        for (int c = 0; c < list->GetCount(); ++c) {
            ComPtr<IQWT_FLSD_CategoryItem> item;
            list->GetItem(c, item);
            ComPtr<IQWT_FLSD_ReportItems> reports;
            item->GetReportItems(reports);
            for (int r = 0; reports && r < reports->GetCount(); ++r) {
                ComPtr<IQWT_FLSD_ReportItem> row;
                reports->GetItem(r, row);
                std::string code, name;
                row->GetNbFuncCode(code);
                row->GetName(name);
                ASSERT_EQ(code.rfind("300-", 0), 0u) << name << ": " << code;
                EXPECT_TRUE(ServesCode(code.substr(4))) << name << ": " << code;
                codes.push_back(name + "=" + code.substr(4));
            }
        }
    }
    // Each row opens its own view: the donation and equity-transfer schedules are not swapped.
    EXPECT_EQ(codes, (std::vector<std::string>{"利息股息红利所得=05-02-01-00", "财产租赁所得=05-02-02-00",
                                               "财产转让所得=05-02-03-00", "偶然所得=05-02-06-00",
                                               "限售股转让所得=05-02-04-00",
                                               "减免事项附报表=05-03-01-00",
                                               "个人所得税公益慈善事业捐赠扣除明细表=05-03-03-00",
                                               "个人股东股权转让信息表=05-03-02-00"}));
}

}  // namespace entry_cases
}  // namespace qwt::classinc::views::test
