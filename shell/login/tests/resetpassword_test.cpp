// The offline password reset: the persons named must be stored ones, each row a different one;
// without stored persons the operator's own stored details are asked for.
#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts.h"
#include "shell/login/loginparts.h"
#include "shell/login/resetpassword.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login::test {

// Drives TfrmResetPassword through its steps by filling the row fields and calling the click
// handlers directly, then checks the messages, the current page and the saved password. The
// fixture empties the person table and takes one type name and code from the dictionary, so that
// the stored rows and the combo choice match. Persons or operator details must be stored before a
// dialog is built, and each case waits for PersonCount or OperatorMode before it types. The table,
// the agent's id and the operator record outlast a dialog, so they are put back afterwards.
class L1ResetPasswordTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        L1ReconnectDatabase();
        // Read ahead of the assertions below: TearDown writes keptId_ back even when one of them
        // ends SetUp early.
        if (auto agent = GetGlobalKjywrInfo()) keptId_ = agent->GetKJYWRID();
        ASSERT_TRUE(Exec("CREATE TABLE IF NOT EXISTS QWT_NSRJCXXZB (KJYWRID INTEGER, NSRID TEXT, XM TEXT, "
                         "ZZLX TEXT, ZZHM TEXT)"));
        // CREATE TABLE IF NOT EXISTS keeps an existing table with its rows, and leftovers would
        // change the person counts.
        ASSERT_TRUE(Exec("DELETE FROM QWT_NSRJCXXZB"));
        auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string names;
        dict->GetNamesText(names);
        // Takes the first name up to a CR or LF; with a single name and no line break, npos makes
        // substr return the whole text.
        typeName_ = names.substr(0, names.find_first_of("\r\n"));
        dict->GetCodeByName(typeName_, typeCode_);
        ASSERT_FALSE(typeName_.empty());
        // atoi gives 0 for empty or non-numeric text, so this demands a positive numeric code.
        ASSERT_GT(std::atoi(typeCode_.c_str()), 0) << typeCode_;
    }
    void TearDown() override {
        Exec("DELETE FROM QWT_NSRJCXXZB");
        if (auto agent = GetGlobalKjywrInfo()) agent->SetKJYWRID(keptId_);
        LoginTest::TearDown();
    }
    static bool Exec(const std::string& sql, const BoundValues& values = {}) {
        ComPtr<IDBCommand> cmd;
        if (auto db = GetGlobalDBMechanism()) db->NewCommand(0, cmd);
        std::string error;
        // Without a database cmd stays null and the statement counts as failed, with an empty
        // error text. The expectation is not fatal, so a caller that must stop has to assert on
        // the result.
        const bool ok = cmd && ExecCommand(cmd.get(), sql, values, error);
        EXPECT_TRUE(ok) << sql << ": " << error;
        return ok;
    }
    void AddPerson(const std::string& id, const std::string& name, const std::string& number) {
        Exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (1, ?, ?, ?, ?)",
             {id, name, typeCode_, number});
    }
    static void Row(TfrmResetPassword& d, int i, const char* name, const QString& type, const char* number) {
        d.edtXM[i]->setText(name);
        // findText gives -1 for an unknown type, which leaves the combo without a selection.
        d.cboZZLX[i]->setCurrentIndex(d.cboZZLX[i]->findText(type));
        d.edtZZHM[i]->setText(number);
    }
    std::int32_t keptId_ = 0;
    std::string typeName_, typeCode_;
};

// Three persons stored: the same person twice fails on the second row; three different ones
// pass; the new password is trimmed before it is compared, tested and saved.
TEST_F(L1ResetPasswordTest, PersonsMustBeStoredAndDifferent) {
    AddPerson("P1", "赵一", "110101199001011234");
    AddPerson("P2", "钱二", "110101199002021234");
    AddPerson("P3", "孙三", "110101199003031234");
    // A fourth person for a form of three rows: PersonCount reports 4 while VisibleRows stays at
    // 3.
    AddPerson("P4", "李四", "110101199004041234");
    TfrmResetPassword d;
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.PersonCount() == 4; }));
    Pump(20);
    EXPECT_EQ(d.VisibleRows(), 3);
    EXPECT_FALSE(d.OperatorMode());
    EXPECT_EQ(d.cboZZLX[0]->itemText(0), "－请选择－");
    // Index 0 is the prompt entry, so an untouched row has no type chosen and the first Next click
    // reports missing fields.
    EXPECT_EQ(d.cboZZLX[2]->currentIndex(), 0);
    const QString type = QString::fromStdString(typeName_);

    ui().clear();
    d.btnNextClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"姓名、证件类型、证件号码不能为空！"});

    Row(d, 0, "赵一", type, "110101199001011234");
    // This person is stored, yet row 0 has already used him, so the second use is reported as not
    // found.
    Row(d, 1, "赵一", type, "110101199001011234");
    Row(d, 2, "孙三", type, "110101199003031234");
    ui().clear();
    d.btnNextClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"姓名：赵一 证件类型：" + typeName_ +
                                                        " 证件号码：110101199001011234\n\r在系统中不存在，请重新输入！"});
    EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep1);

    Row(d, 1, "钱二", type, "110101199002021234");
    ui().clear();
    d.btnNextClick();
    EXPECT_TRUE(ui().messages().empty());
    ASSERT_EQ(d.pgcStep->currentWidget(), d.tsStep2);

    // The pairs follow the order of the checks: a blank password, then a mismatch, then the
    // composition rule. Empty against one space asks for a password rather than reporting a
    // mismatch, and "abcdefgh" is long enough but has letters only.
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {"", " ", "请输入登录密码。"},
        {"Abc12345", "Abc12346", "两次输入的密码不一致。"},
        {"Abc12345", "", "两次输入的密码不一致。"},
        {"abcdefgh", "abcdefgh", "密码8-20位，由字母、数字和符号中的至少两种组成。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui().clear();
        d.edtXMM->setText(c.first);
        d.edtQRMM->setText(c.second);
        d.btnNextClick();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep2);
    }
    // The spaces make 12 characters against 10 in the second field; they match only once trimmed,
    // and CheckPassword below returns 0 for the trimmed form.
    d.edtXMM->setText(" Reset@2026 ");
    d.edtQRMM->setText("Reset@2026");
    d.btnNextClick();
    EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep3);
    EXPECT_TRUE(d.btnOk->isVisibleTo(&d));
    EXPECT_FALSE(d.btnNext->isVisibleTo(&d));
    EXPECT_TRUE(d.edtXMM->text().isEmpty());
    EXPECT_EQ(operatorRecord()->CheckPassword("Reset@2026"), 0);
    d.btnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// One stored person: one row; a wrong number is refused.
TEST_F(L1ResetPasswordTest, OnePersonAsksForOneRow) {
    AddPerson("P1", "赵一", "110101199001011234");
    TfrmResetPassword d;
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.PersonCount() == 1; }));
    Pump(20);
    EXPECT_EQ(d.VisibleRows(), 1);
    // Name and type match the stored person; only the last four digits differ, 9999 against 1234.
    Row(d, 0, "赵一", QString::fromStdString(typeName_), "110101199001019999");
    d.btnNextClick();
    EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep1);
    Row(d, 0, "赵一", QString::fromStdString(typeName_), "110101199001011234");
    d.btnNextClick();
    EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep2);
}

// No stored person: the operator's stored name and mobile number are asked for; without them
// the reset is refused rather than skipping the check.
TEST_F(L1ResetPasswordTest, WithoutPersonsTheOperatorDetailsAreChecked) {
    auto czy = operatorRecord();
    // Kept so that the real name and mobile number can be saved back at the end.
    std::string keptXM, keptSJ;
    czy->GetXM(keptXM);
    czy->GetSJ(keptSJ);
    czy->SetXM("王五");
    czy->SetSJ("13800000009");
    ASSERT_EQ(czy->SaveUserInfo(), 0);
    {
        TfrmResetPassword d;
        d.show();
        ASSERT_TRUE(WaitFor([&] { return d.OperatorMode(); }));
        EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep1);
        EXPECT_EQ(d.VisibleRows(), 1);
        d.edtXM[0]->setText("王五");
        // In operator mode the number field takes the mobile number; this one differs from the
        // stored one in its last digit only.
        d.edtZZHM[0]->setText("13800000000");
        ui().clear();
        d.btnNextClick();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{"输入的姓名或手机号码与本机操作员信息不一致，请重新输入！"});
        EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep1);
        // Surrounding spaces are dropped before the comparison, so this equals the stored number.
        d.edtZZHM[0]->setText(" 13800000009 ");
        d.btnNextClick();
        EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep2);
    }
    czy->SetXM("");
    czy->SetSJ("");
    ASSERT_EQ(czy->SaveUserInfo(), 0);
    {
        // Cleared before the dialog is built, because its one message comes while it opens,
        // without a click.
        ui().clear();
        TfrmResetPassword d;
        d.show();
        ASSERT_TRUE(WaitFor([&] { return d.OperatorMode(); }));
        EXPECT_FALSE(d.btnNext->isEnabled());
        EXPECT_EQ(ui().messages().size(), 1u);
        // Calling the handler directly bypasses the disabled button; the handler itself must also
        // refuse to leave step 1.
        d.btnNextClick();
        EXPECT_EQ(d.pgcStep->currentWidget(), d.tsStep1);
    }
    czy->SetXM(keptXM);
    czy->SetSJ(keptSJ);
    czy->SaveUserInfo();
}

// Opened from the offline page: owned by the login window, freed after the call, and the current
// agent's id is given back whatever the dialog switched to.
TEST_F(L1ResetPasswordTest, ShowResetPasswordGivesTheAgentIdBack) {
    AddPerson("P1", "赵一", "110101199001011234");
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    // Differs from the 1 that AddPerson stores under, so an id left switched would show in the
    // comparison below.
    agent->SetKJYWRID(987654);
    QWidget owner;
    bool seen = false;
    // Queued before the call because ShowResetPassword returns only after the dialog closes; the
    // timer fires inside its event loop, finds the dialog through its owner and cancels it.
    QTimer::singleShot(20, &owner, [&] {
        auto* d = owner.findChild<TfrmResetPassword*>();
        if (!d) return;
        seen = d->isVisible();
        WaitFor([d] { return d->PersonCount() == 1; });
        d->btnCancleClick();
    });
    ShowResetPassword(&owner);
    EXPECT_TRUE(seen);
    EXPECT_EQ(agent->GetKJYWRID(), 987654);
    // No child left means the dialog was deleted, not merely hidden.
    EXPECT_EQ(owner.findChild<TfrmResetPassword*>(), nullptr);
}

}  // namespace qwt::shell::login::test
