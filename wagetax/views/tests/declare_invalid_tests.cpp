// Invalidating the month from the declaration view against the tax-server stand-in: the agent
// asked first, a "no" sending nothing; the servers' refusal told as a failure that names their
// reason, the month still declared and the command still offered; their consent told as done, the
// month back to be declared and the command gone.
#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <string>
#include <vector>

#include "wagetax/views/tests/declare_fixture.h"

namespace qwt::wagetax::views::test {
namespace declare_invalid_cases {  // named: batched compilation puts other files beside this one

bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(DeclareViewTest, TheServersRefusalOfAnInvalidationIsToldAsAFailureAndTheirConsentAsDone) {
    auto* view = openSentMonth();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ActionButton("InvalidDeclare"), nullptr) << view->lblStatus->text().toStdString();

    // The agent is asked first; no sends nothing.
    ui().clear();
    ui().answer(false);
    ASSERT_TRUE(clickAction(view, "InvalidDeclare"));
    EXPECT_TRUE(holds(ui().messages(), "您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。"));
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);

    TestNet::get().putState("nd005.refuse", "该申报已进入征收环节，不能作废。");
    ui().clear();
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "InvalidDeclare"));
    EXPECT_EQ(TestNet::get().postCount("ND005"), 1);
    EXPECT_TRUE(holds(infoTexts(), "作废失败，该申报已进入征收环节，不能作废。")) << ::testing::PrintToString(infoTexts());
    EXPECT_FALSE(holds(infoTexts(), "作废成功。"));
    EXPECT_EQ(view->lblStatus->text().toStdString(), "申报成功,作废失败");
    EXPECT_NE(view->ActionButton("InvalidDeclare"), nullptr) << "the agent may ask again";

    TestNet::get().putState("nd005.refuse", "");
    ui().clear();
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "InvalidDeclare"));
    EXPECT_EQ(TestNet::get().postCount("ND005"), 2);
    EXPECT_TRUE(holds(infoTexts(), "作废成功。")) << ::testing::PrintToString(infoTexts());
    EXPECT_EQ(view->lblStatus->text().toStdString(), "待申报");
    EXPECT_NE(view->ActionButton("Declare"), nullptr) << "the month is to be declared again";
    EXPECT_EQ(view->ActionButton("InvalidDeclare"), nullptr);
}

}  // namespace declare_invalid_cases
}  // namespace qwt::wagetax::views::test
