#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "shell/login/loginedits.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {

// The placeholder rule on a password edit: entering clears the placeholder, typed text is masked,
// leaving an empty edit puts the placeholder back in plain text.
TEST(LoginEdits, PlaceholderRuleMasksTypedTextOnlyAndRestoresThePlaceholder) {
    LoginEnv::get();  // the application object
    QLineEdit edit;
    const QString ph = QStringLiteral("密码");
    PlaceholderOnExit(&edit, ph, true, true);
    EXPECT_EQ(edit.text(), ph);
    EXPECT_FALSE(IsMasked(&edit));
    PlaceholderOnEnter(&edit, ph, true, true);
    EXPECT_TRUE(edit.text().isEmpty());
    edit.setText("Secret1");
    PlaceholderOnExit(&edit, ph, true, true);
    EXPECT_EQ(edit.text(), "Secret1");
    EXPECT_TRUE(IsMasked(&edit));
    edit.clear();
    PlaceholderOnExit(&edit, ph, true, true);
    EXPECT_EQ(edit.text(), ph);
    EXPECT_FALSE(IsMasked(&edit));
    EXPECT_TRUE(TypedText(&edit, ph).isEmpty());
}

}  // namespace qwt::shell::login::test
