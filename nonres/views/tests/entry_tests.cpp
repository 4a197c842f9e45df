// The entry's function-code table and the caller handle it reads; the shared routines of the
// views: the host-function call, the state texts and colours, the grids' value accessors.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/nonresdeclare.h"
#include "nonres/views/tests/nrmonth.h"
#include "platform/win/winmsg.h"
#include "viewfw/tests/grid/support/footercheck.h"

namespace qwt::nonres::views::test {
namespace entry_cases {

// Plain TEST without the month fixture, so these codes have to be refused without the data the
// fixture prepares. The list mixes well-formed codes that have no view, one cut short by a digit,
// ones with a space before or after, and the empty text.
TEST(NonresEntry, CodesNotServedAnswerMinusOne) {
    for (const char* code : {"09-02-11-00", "09-02-12-00", "09-01-00-0", "09-01-00-00 ", " 09-02-05-00", "",
                             "06-01-00-00", "09-99-00-00"}) {
        EXPECT_EQ(ViewCenter(0, code, "Handle=12"), -1) << code;
    }
    // A null code and null parameters must also come back as -1, so the entry has to test the
    // pointers before it builds strings from them.
    EXPECT_EQ(ViewCenter(0, nullptr, nullptr), -1);
}

class EntryTest : public NrMonthTest {};

// The refused codes differ from a served one by a trailing tab, a letter O in place of the first
// zero, or underscores for dashes. Opening the exact code afterwards shows that those characters
// alone caused the refusals.
TEST_F(EntryTest, CodesAreComparedAsWholeCaseSensitiveTexts) {
    // The codes are digits and dashes: case matters for a code with a letter in it only; a
    // lower-case letter or a space around the code names no view.
    for (const char* code : {"09-01-00-00\t", "O9-01-00-00", "09_01_00_00"}) EXPECT_EQ(ViewCenter(1, code, ""), -1);
    const std::intptr_t h = ViewCenter(1, "09-01-00-00", "Handle=99;");
    // Asserted before the handle is turned into a widget, because -1 is the failure answer and no
    // window.
    ASSERT_NE(h, -1);
    // The view comes without a parent, so the test has to own and delete it.
    std::unique_ptr<QWidget> view(win::WidgetOfHandle(h));
    EXPECT_TRUE(qobject_cast<TFrmFJMMgr*>(view.get()));
    EXPECT_FALSE(view->parentWidget()) << "the host embeds the view; nobody owns it before";
    EXPECT_FALSE(view->isVisible()) << "the host shows it";
}

// Zero stands both for a missing handle and for a value that is not wholly a number: "Handle=12x;"
// gives 0, not 12. The key is found at any position, as the 77 between A and B shows.
TEST_F(EntryTest, TheCallerHandleIsTheNumberOfHandleOrZero) {
    const std::pair<const char*, std::intptr_t> cases[] = {
        {"Handle=12345;", 12345}, {"A=1;Handle=77;B=2;", 77}, {"Handle=abc;", 0}, {"Handle=;", 0},
        {"", 0},                  {"Other=5;", 0},            {"Handle=12x;", 0}};
    for (const auto& [params, expected] : cases) EXPECT_EQ(CallerHandleOf(params), expected) << params;
}

TEST_F(EntryTest, EveryListOpensAndTheEquityEditorChecksItsParametersFirst) {
    for (const char* code : {"09-02-01-00", "09-02-05-00", "09-02-13-00", "09-02-14-00", "09-02-15-00"}) {
        const std::intptr_t h = ViewCenter(1, code, "Handle=0;");
        if (h == -1) {
            // A list that does not open is reported with the messages the user would have seen,
            // and the loop goes on, so one failure does not hide the others.
            ADD_FAILURE() << code << ": " << testing::PrintToString(ui().messages());
            continue;
        }
        delete win::WidgetOfHandle(h);
    }
    EXPECT_EQ(ViewCenter(1, "09-02-16-00", "Handle=5;PreHandle=0;GQZRWYID=X;"), -1);
    // PreHandle is non-zero here, which leaves the empty id as the reason for the refusal.
    EXPECT_EQ(ViewCenter(1, "09-02-16-00", "Handle=5;PreHandle=5;GQZRWYID=;"), -1);
}

// The main view opens each row of the shipped category configuration through the host by the
// row's function code ("300-" and the view's code): every row but the host's own donation schedule
// must name a view of this library, or "填写" on it can never open anything.
TEST_F(EntryTest, EveryShippedRowNamesAViewOfThisLibrary) {
    auto category = GetFJMCategoryManager();
    ASSERT_TRUE(category);
    int rows = 0;
    // The first pass takes the income items, the second the schedules; both go through the same
    // checks and share one count.
    for (bool schedules : {false, true}) {
        ComPtr<IQWT_FJM_CategoryItems> list;
        if (schedules)
            category->GetFBCategoryItems(list);
        else
            category->GetCategoryItems(list);
        ASSERT_TRUE(list);
        for (int c = 0; c < list->GetCount(); ++c) {
            ComPtr<IQWT_FJM_CategoryItem> item;
            list->GetItem(c, item);
            ComPtr<IQWT_FJM_ReportItems> reports;
            item->GetReportItems(reports);
            // A category item may come without a report list, so the pointer is tested before its
            // count is read.
            for (int r = 0; reports && r < reports->GetCount(); ++r) {
                ComPtr<IQWT_FJM_ReportItem> row;
                reports->GetItem(r, row);
                std::string code, name;
                row->GetNbFuncCode(code);
                row->GetName(name);
                // Skipped before the counter is raised, so this row is not among the 15 expected
                // below.
                if (code == "300-19-01-00-00") continue;  // the host's donation schedule
                ++rows;
                // The rfind from position 0 is a prefix test. It must hold before substr(4) cuts
                // the prefix off, turning "300-09-02-05-00" into "09-02-05-00".
                ASSERT_EQ(code.rfind("300-", 0), 0u) << name << ": " << code;
                const std::intptr_t h = ViewCenter(1, code.substr(4).c_str(), "Handle=0;");
                EXPECT_NE(h, -1) << name << ": " << code;
                if (h != -1) delete win::WidgetOfHandle(h);
            }
        }
    }
    // Guards against an empty configuration passing with nothing checked; adding or removing a
    // shipped row means changing this number.
    EXPECT_EQ(rows, 15) << "the thirteen income items and two schedules of the shipped configuration";
}

TEST_F(EntryTest, AHostThatRefusesAFunctionHasItsMessageShown) {
    hostFunctions().answer = false;
    hostFunctions().executeMsg = "本功能暂不可用";
    // The parameters passed in hold no Handle; the request must carry it all the same, so CallFunc
    // itself adds the caller's handle, 4242, to the text.
    CallFunc("300-09-02-05-00", "PrevFuncCode=M9300-09-01-00-00;", 4242);
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    std::string handle;
    GetBaseFuncs()->GetParamByKey(hostFunctions().requests[0].params, "Handle", handle);
    EXPECT_EQ(handle, "4242");
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"本功能暂不可用"});
    // Refused without a reason: the box shows the empty text the host left.
    ui().clear();
    hostFunctions().executeMsg.clear();
    CallFunc("300-09-02-05-00", "", 1);
    // One empty message is expected, which differs from no message: the box still appears.
    EXPECT_EQ(ui().messages(), std::vector<std::string>{""});
}

TEST(NonresRoutines, StateTextsAndColours) {
    EXPECT_EQ(GetFillStateText(1), "未填写");
    EXPECT_EQ(GetFillStateText(2), "已填写");
    EXPECT_EQ(GetFillStateText(3), "填写不完整");
    // Values on either side of the range 1 to 3 give an empty text instead of an error.
    EXPECT_EQ(GetFillStateText(0), "");
    EXPECT_EQ(GetFillStateText(4), "");
    const QColor green(49, 195, 124), blue(0, 187, 242), grey(153, 157, 166), red(252, 85, 65), dark(51, 51, 51);
    // The last two texts contain a known state but are not equal to it, and get the dark default:
    // colours are chosen by the whole text, not by a part of it.
    const std::pair<const char*, QColor> states[] = {
        {"待申报", grey},         {"申报成功,待缴款", green}, {"申报成功", green}, {"申报失败", red},
        {"申报处理中", blue},     {"作废处理中", blue},        {"更正处理中", blue}, {"已申报申报成功", dark},
        {"申报失败,请重新申报", dark}};
    for (const auto& [text, colour] : states) EXPECT_EQ(GetDeclareStateColor(text), colour) << text;
    EXPECT_EQ(GetDeclareKindColor("更正申报"), blue);
    EXPECT_EQ(GetDeclareKindColor("正常申报"), green);
    EXPECT_EQ(GetDeclareKindColor("其他"), dark);
    EXPECT_TRUE(IsDeclareSuccessText("申报成功,待缴款"));
    // This text ends in the words for success yet means the opposite, so searching for those words
    // anywhere in the text would be wrong.
    EXPECT_FALSE(IsDeclareSuccessText("未申报成功"));
    EXPECT_EQ(FormatMoney(*Currency::parse("1234567.5")), "1,234,567.50");
    // The integer part of -0.5 is zero and has no sign of its own, so the minus must be kept
    // separately.
    EXPECT_EQ(FormatMoney(*Currency::parse("-0.5")), "-0.50");
}

TEST_F(EntryTest, TheValueAccessorsReadTheRecordAndWriteNothing) {
    auto manager = GetFJMTaxItemManager(FJMItemKind::LWBC);
    ASSERT_TRUE(manager);
    ComPtr<IQWT_FJM_TaxItem> item;
    ASSERT_EQ(manager->NewTaxItem(item, "0401"), 0);
    item->SetSRE(*Currency::parse("10000"));
    auto cells = makeCom<TQWT_FJM_TaxItemValueObject>(manager);
    grid::GridValue value;
    cells->GetValue(item.get(), "SRE", value);
    // The expected text is taken from the manager, so the test holds the cell to the manager's
    // formatting without fixing that format here.
    std::string expected;
    manager->GetTextByPropName(item.get(), "SRE", expected);
    EXPECT_EQ(grid::GridValueText(value), expected);
    cells->SetValue(item.get(), "SRE", grid::GridValue(std::string("1")));
    EXPECT_EQ(item->GetSRE(), *Currency::parse("10000")) << "the grids change no record";
    // The manager is passed as a COM object that is not a tax record; the accessor must raise
    // rather than read it as one.
    EXPECT_THROW(cells->GetValue(manager.get(), "SRE", value), std::invalid_argument) << "a row that is no record";

    // Of three entries the hint is dropped, and the two errors are joined in their order by CR LF,
    // with none at the end.
    item->SetErrorMsg(R"([{"PropName":"SRE","ErrorMsg":"收入不能为负","Type":"Error"},)"
                      R"({"PropName":"XM","ErrorMsg":"仅提示","Type":"Hint"},)"
                      R"({"PropName":"SL","ErrorMsg":"税率不对","Type":"Error"}])");
    EXPECT_EQ(TTaxItemBaseErrorValueObject::FormatErrorMsg(item.get()), "收入不能为负\r\n税率不对");
    item->SetErrorMsg(R"([{"PropName":"XM","ErrorMsg":"仅提示","Type":"Hint"}])");
    EXPECT_EQ(TTaxItemBaseErrorValueObject::FormatErrorMsg(item.get()), "");
    // The 7 is no object, so reading stops there, but the error already collected is kept and
    // nothing is raised.
    item->SetErrorMsg(R"([{"PropName":"SRE","ErrorMsg":"第一条","Type":"Error"}, 7])");
    EXPECT_EQ(TTaxItemBaseErrorValueObject::FormatErrorMsg(item.get()), "第一条") << "what came before the break";
    auto errors = makeCom<TTaxItemBaseErrorValueObject>(manager);
    item->SetSDXM("0401");
    errors->GetValue(item.get(), "SDXM", value);
    EXPECT_FALSE(grid::GridValueText(value).empty());
    EXPECT_NE(grid::GridValueText(value), "0401") << "the item's name, not its code";
}

// The lists' footers add the amounts the cells show through the cells' typed answer: for every
// income type's summed columns, the same totals as the cells' texts parsed back.
TEST_F(EntryTest, TheListFootersAddTheAmountsAsTheCellsShowThem) {
    for (FJMItemKind kind :
         {FJMItemKind::WJRZCGZXJ, FJMItemKind::WJRYSYJJ, FJMItemKind::JCLDHTYCXBC, FJMItemKind::GPQQXQSR,
          FJMItemKind::LWBC, FJMItemKind::GCSD, FJMItemKind::TXQSYFSD, FJMItemKind::LGH, FJMItemKind::QTCCZL,
          FJMItemKind::CCZRSD, FJMItemKind::ORSD, FJMItemKind::QNJ, FJMItemKind::SSDYXSYYLJ}) {
        auto manager = GetFJMTaxItemManager(kind);
        ASSERT_TRUE(manager);
        // The helper gets a factory that makes a fresh record for whichever sub-item code it asks
        // for. The factory captures the manager by reference, which is valid only within this pass
        // of the loop, and the accessor is a temporary that lives until the call ends.
        gridtest::ExpectItemListFooterAsText(
            manager,
            [&](const std::string& sdxm) {
                ComPtr<IQWT_FJM_TaxItem> item;
                manager->NewTaxItem(item, sdxm);
                return item;
            },
            makeCom<TQWT_FJM_TaxItemValueObject>(manager).get());
    }
}

}  // namespace entry_cases
}  // namespace qwt::nonres::views::test
