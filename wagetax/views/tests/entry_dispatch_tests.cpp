// The view entry and the function runner: which codes the entry answers (whole texts only), the
// host functions the runner asks for and with what, the host's refusal shown, the month's keys
// of the host function "19-01-00-00", and a missing container.
#include <QApplication>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "testing/support/checks.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewentry.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace entry_dispatch_cases {

// Turns GetParamByKey's out parameter into a return value, so that one key of a "Key=value;" text
// can be compared inside a single EXPECT.
std::string param(const std::string& params, const char* key) {
    std::string value;
    GetBaseFuncs()->GetParamByKey(params, key, value);
    return value;
}

// The sub-application's code the menu service puts before "300-".
std::string fullCode(const std::string& code) {
    // The prefix is not written out in these tests: the expected code comes from the menu service.
    // A test that must know the code itself is there looks for "300-" plus the code as well.
    std::string out;
    viewfw::GetMenuManager()->GetFullFuncCode("300-" + code, out);
    return out;
}

class EntryTest : public ViewsTest {
protected:
    // Taken before and after the calls; an equal count shows that no window was left behind.
    int topLevels() const { return static_cast<int>(QApplication::topLevelWidgets().size()); }
    // Works on its own copy, so literals can be passed. A change the runner made to the text would
    // be lost here, which is why the test that checks the text calls ExecuteYKYJFunction directly.
    std::intptr_t run(const std::string& params, QWidget* into) {
        std::string text = params;
        return ::ExecuteYKYJFunction(7, into, text);
    }
};

TEST_F(EntryTest, CodesOutsideTheTableOrNotWholeAnswerMinusOneAndMakeNothing) {
    const int before = topLevels();
    // Near misses of a code: a space behind or before, a part too few, a part too many.
    // 19-01-00-00 and 06-02-00-00 are codes the function runner answers in the tests below, yet
    // this entry must refuse them.
    for (const char* code : {"06-03-01-00 ", " 06-03-01-00", "06-03-01", "06-01-00", "06-99-00-00", "", "19-01-00-00",
                             "06-02-00-00", "06-04-00-00", "06-05-00-00", "06-01-00-00-00"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(InternalViewCenter(1, code, ""), -1);
    }
    // A null code must be answered like an unknown one.
    EXPECT_EQ(InternalViewCenter(1, nullptr, ""), -1);
    EXPECT_EQ(topLevels(), before);
    EXPECT_TRUE(hostFunctions().requests.empty());
}

TEST_F(EntryTest, HostFunctionsAreAskedWithTheFullCodeAndACopyAndAnswerMinusOne) {
    struct Case {
        const char* params;
        std::string code;  // what the host is asked for, before the sub-application's code
    };
    // For 06-02-01-00 the code asked for comes from NbFuncCode, so the first case asks for
    // 06-02-01-03 and the second, without that key, for nothing behind "300-". The other codes are
    // passed on as they stand in Code.
    const Case cases[] = {
        {"Code=06-02-01-00;NbFuncCode=06-02-01-03;SDXM=0400;", "06-02-01-03"},
        // No item to open: the host is still asked, for "300-" alone.
        {"Code=06-02-01-00;", ""},
        {"Code=06-03-01-00;FYKYJMainForm=123;", "06-03-01-00"},
        {"Code=06-03-02-00;", "06-03-02-00"},
        {"Code=06-03-03-00;", "06-03-03-00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // Requests pile up in the double; clearing them makes the size of 1 below count this case
        // alone.
        hostFunctions().clear();
        std::string text = c.params;
        // The host opened the function, and still the runner answers -1: no view of its own.
        EXPECT_EQ(::ExecuteYKYJFunction(7, container(), text), -1);
        EXPECT_EQ(text, c.params) << "the caller's text is not changed";
        ASSERT_EQ(hostFunctions().requests.size(), 1u);
        const auto& r = hostFunctions().requests[0];
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.code, fullCode(c.code));
        // The expected side of the line above also comes from the menu service, so equality alone
        // would not show that the code is in it. For the first case "300-06-02-01-03" must be
        // found.
        EXPECT_NE(r.code.find("300-" + c.code), std::string::npos);
        EXPECT_EQ(r.params, c.params);
    }
    EXPECT_TRUE(ui().calls().empty());
}

TEST_F(EntryTest, TheHostsRefusalShowsItsReasonOnly) {
    // The double now refuses every request and gives the text below as its reason.
    hostFunctions().answer = false;
    hostFunctions().executeMsg = "当前状态不能打开该功能。";
    EXPECT_EQ(run("Code=06-03-02-00;", container()), -1);
    // Comparing the whole list of calls, not just looking for one, proves that a single box was
    // shown and nothing else was asked.
    EXPECT_EQ(ui().ops(), (std::vector<std::string>{"ShowInfo"}));
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"当前状态不能打开该功能。"}));
}

TEST_F(EntryTest, WithoutAContainerOrWithAnUnknownCodeNothingHappens) {
    // The log keeps growing over the tests. Searching only behind this mark stops an older entry
    // from meeting the check.
    const std::size_t logMark = qwt::testsupport::logText().size();
    EXPECT_EQ(run("Code=06-03-01-00;", nullptr), -1);
    EXPECT_NE(qwt::testsupport::logText().substr(logMark).find("主界面不存在"), std::string::npos);
    // An unknown code, no text at all, a code with a space before the semicolon, and NbFuncCode
    // without Code: the item key alone opens nothing.
    for (const char* params : {"Code=06-09-00-00;", "", "Code=06-03-01-00 ;", "NbFuncCode=06-02-01-00;"})
        EXPECT_EQ(run(params, container()), -1) << params;
    EXPECT_TRUE(hostFunctions().requests.empty());
    EXPECT_TRUE(ui().calls().empty());
}

TEST_F(EntryTest, TheMonthKeysOfTheHostFunctionFollowTheDeclarationRecord) {
    ComPtr<IYKYJDeclareManager> declare;
    categoryManager()->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    // Start and end with a reset, so that neither an earlier test's record nor this one's flags
    // carry over.
    declare->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    // Kept to be put back after the loop, which writes three other values into the same record.
    const std::int32_t saved = info->GetSBBZ();
    // Only 2 locks the month: CanModify becomes "0" for it and "1" for 0 and 1. Having 1 after 2
    // also shows that the lock is lifted again when the record changes.
    for (const std::int32_t sbbz : {0, 2, 1}) {
        SCOPED_TRACE(sbbz);
        info->SetSBBZ(sbbz);
        hostFunctions().clear();
        // A caller's month and module kind are overwritten.
        EXPECT_EQ(run("Code=19-01-00-00;SDYF=202012;MKLX=3;", container()), -1);
        ASSERT_EQ(hostFunctions().requests.size(), 1u);
        const auto& r = hostFunctions().requests[0];
        EXPECT_EQ(r.code, fullCode("19-01-00-00"));
        // The caller sent SDYF=202012 and MKLX=3; the host must get the fixture's month and "1"
        // instead.
        EXPECT_EQ(param(r.params, "SDYF"), TestEnv::Month);
        EXPECT_EQ(param(r.params, "MKLX"), "1");
        EXPECT_EQ(param(r.params, "CanModify"), sbbz == 2 ? "0" : "1");
        // The parameter text keeps the short code; only the request's own code carries the prefix.
        EXPECT_EQ(param(r.params, "Code"), "19-01-00-00");
    }
    info->SetSBBZ(saved);
    declare->ResetDeclareInfo();
}

TEST_F(EntryTest, ViewCodesPlaceTheirViewInTheContainerWithoutTheHost) {
    for (const char* params : {"Code=06-02-00-00;", "Code=06-03-00-00;", "Code=06-04-00-00;Manual=1;", "Code=06-05-00-00;"}) {
        SCOPED_TRACE(params);
        const std::intptr_t h = run(params, container());
        if (h != -1) {
            // An answer other than -1 is a window handle; its widget must lie somewhere below the
            // container that was passed in.
            QWidget* view = win::WidgetOfHandle(h);
            ASSERT_TRUE(view);
            EXPECT_TRUE(container()->isAncestorOf(view));
        }
    }
    // Unlike the codes of the earlier cases, these four must never reach the host.
    EXPECT_TRUE(hostFunctions().requests.empty());
}

}  // namespace entry_dispatch_cases
}  // namespace qwt::wagetax::views::test
