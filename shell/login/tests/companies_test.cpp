// The multi-company manager against the real company manager and the stand-in: choosing among
// the registered companies, entering one, the company already logged in, deleting, the filters
// and the order, the company-count limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "platform/win/winmsg.h"
#include "shell/login/companymgr.h"
#include "shell/login/loginparts.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::shell::login::test {

namespace {

// The tests lean on these values: "MORE" occurs in the second alone, which makes it the one hit of
// the filter test.
constexpr const char* kFirst = "91110000TEST00001X";
constexpr const char* kSecond = "91110000MORE00004X";
constexpr const char* kThird = "91110000TEMP00003X";

// A null company gives an empty string, so a comparison with a real code fails cleanly instead of
// crashing.
std::string BM(IKjywrInfo* c) {
    std::string out;
    if (c) c->GetKJYWRBM(out);
    return out;
}

// Records the window messages a main view receives.
class MessageSink : public QWidget {
public:
    std::vector<std::pair<unsigned, std::string>> received;

protected:
    bool event(QEvent* e) override {
        if (e->type() == win::WinMessageEvent::kType) {
            auto* m = static_cast<win::WinMessageEvent*>(e);
            // The wparam is read as a pointer to a C string and copied, so the text stays valid
            // after the sender's buffer is gone. The sink therefore suits messages that carry such
            // a pointer or zero.
            received.emplace_back(m->message, m->wparam ? reinterpret_cast<const char*>(m->wparam) : "");
            m->handled = true;
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace

// Resets the registered companies before each test, while the selector and its window are shared
// by all tests here. A typical test queues an action with WhileShown, calls Select, which blocks
// until the window closes, and then checks what the action recorded.
class L5Companies : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        auto cm = companies();
        ASSERT_TRUE(cm);
        // Every test starts from the same three companies, the environment's agent current. No
        // agent is current while the others go: the environment's agent shares its id with
        // whichever company was registered first.
        ASSERT_TRUE(removeAllCompanies()) << CompanyManagerErrorText(cm.get());
        app().resetDefaults();
        // The registration order fixes the indexes: registered_[0] is kFirst, registered_[1] is
        // kSecond and registered_[2] is kThird.
        for (const char* nsrsbh : {kFirst, kSecond, kThird}) {
            auto c = registeCompany(nsrsbh);
            ASSERT_TRUE(c) << nsrsbh << " " << CompanyManagerErrorText(cm.get());
            registered_.push_back(c);
        }
        // Offline is the starting mode; the tests of online behaviour switch to imAccount
        // themselves.
        ASSERT_TRUE(app().setIdentifyMethod(TIdentifyMethod::imOffline));
        // The environment's agent has id 1, which a company registered here may get too (ids of
        // removed companies come back): it must not pass for a logged-in company.
        if (auto agent = GetGlobalKjywrInfo()) agent->SetKJYWRID(0);
        // Messages left from the preparation are dropped, since several tests expect an empty list
        // or an exact count.
        ui().clear();
    }

    // The selector of these tests and the window behind it; made once. The window is told apart
    // from selector windows other tests made by being the one that appeared with it.
    struct OwnSelector {
        ComPtr<IDKDJMutilSelector> selector;
        // A QPointer, so it turns null by itself if the window is destroyed.
        QPointer<TFrmCompanyMgrView> view;
    };
    static OwnSelector& Own() {
        // The function-local static runs this once, on first use, and later calls return the same
        // pair.
        static OwnSelector own = [] {
            // Taken before the selector is created: a manager window that is present afterwards
            // but not in this set is the new one. This works because creating the selector already
            // creates its window, before any Select.
            std::set<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TFrmCompanyMgrView*>(w)) before.insert(w);
            OwnSelector made;
            made.selector = CreateMutilSelector();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<TFrmCompanyMgrView*>(w); v && !before.count(w)) made.view = v;
            return made;
        }();
        return own;
    }
    static ComPtr<IDKDJMutilSelector> Selector() { return Own().selector; }
    static TFrmCompanyMgrView* SelectorView() { return Own().view; }

    // Runs the action once the window shows modally; a window still open afterwards is closed.
    static void WhileShown(TFrmCompanyMgrView* view, std::function<void(TFrmCompanyMgrView*)> action) {
        // The zero timer fires once an event loop runs, which is the modal loop inside Select.
        // WhileShown therefore has to come before Select, and locals that the action refers to
        // must live until Select returns. Closing a window left open keeps Select from blocking
        // for good.
        QTimer::singleShot(0, [view, action] {
            WaitFor([view] { return view->isVisible(); });
            action(view);
            if (view->isVisible()) view->sbtn_CloseClick();
        });
    }

    // Gives the position in the list as shown at this moment, or -1 if the company is not listed.
    // Sorting, filtering or moving rows makes an earlier result out of date.
    static int RowOf(TFrmCompanyMgrView* view, const std::string& kjywrbm) {
        for (int row = 0; row < view->ListedCount(); ++row)
            if (BM(view->CompanyAt(row).get()) == kjywrbm) return row;
        return -1;
    }

    static void DoubleClickRow(TFrmCompanyMgrView* view, int row) {
        grid::TVSTNode* node = view->VSTMain->Model()->TopNode(row);
        // The cell rectangle is in viewport coordinates, so the clicks go to the viewport and not
        // to the tree widget itself.
        const QRect cell = view->VSTMain->CellRect(node, 3);
        QTest::mouseClick(view->VSTMain->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->VSTMain->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Makes this company the one logged in, which the window compares with when a company is
    // entered or deleted.
    void MakeCurrent(IKjywrInfo* company) { app().globalVars()->SetKjywrInfo(company); }

    std::vector<ComPtr<IKjywrInfo>> registered_;
};

TEST_F(L5Companies, SelectWithoutCompanyListsThemAndEnteringOneHandsItBack) {
    QWT_REQUIRE_LOGINENV();
    auto selector = Selector();
    TFrmCompanyMgrView* view = SelectorView();
    ASSERT_TRUE(view);
    MessageSink mainView;
    auto sub = GetGlobalSubAppInfo();
    const auto oldHandle = sub->GetMainViewHandle();
    // Messages for the main view now go to the local sink. The old handle is put back right after
    // Select, ahead of the ASSERTs, so that a failing one cannot leave the handle of a destroyed
    // widget behind.
    sub->SetMainViewHandle(static_cast<std::int64_t>(win::HandleOf(&mainView)));

    // A value no list can have, so an action that never ran is not mistaken for an empty list.
    int listed = -1;
    std::string total;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        listed = v->ListedCount();
        total = v->pnl_DWZS->text().toStdString();
        DoubleClickRow(v, RowOf(v, kSecond));
    });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    selector->Select(method, nullptr, chosen, "ShowDelete=1;");
    sub->SetMainViewHandle(oldHandle);

    EXPECT_EQ(listed, 3);
    EXPECT_EQ(total, "3");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(BM(chosen.get()), kSecond);
    EXPECT_FALSE(view->isVisible());
    ASSERT_FALSE(mainView.received.empty());
    // Only the last message is compared; others may come before it.
    EXPECT_EQ(mainView.received.back().first, win::msg::Shell1043);
    EXPECT_EQ(mainView.received.back().second, "Switch taxpayer.");
    EXPECT_TRUE(ui().messages().empty());

    // Closing without entering gives no company.
    WhileShown(view, [](TFrmCompanyMgrView* v) { v->sbtn_CloseClick(); });
    // chosen still holds the second company from the first round, so the null result also proves
    // that Select resets its output.
    selector->Select(method, nullptr, chosen, "ShowDelete=1;");
    EXPECT_FALSE(chosen);
}

TEST_F(L5Companies, SelectWithCompanyChecksOnlyAndOfflineAlwaysPasses) {
    QWT_REQUIRE_LOGINENV();
    auto selector = Selector();
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    // No action is queued because no window may open: with a company given, Select just checks it
    // and hands it back. A window shown by mistake would block here.
    selector->Select(method, registered_[2].get(), chosen, "");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(BM(chosen.get()), kThird);
    EXPECT_FALSE(SelectorView()->isVisible());
    EXPECT_TRUE(CheckCompanyAuth(nullptr, TIdentifyMethod::imOffline, registered_[0].get()));
    // A missing company is refused even offline.
    EXPECT_FALSE(CheckCompanyAuth(nullptr, TIdentifyMethod::imOffline, nullptr));
}

TEST_F(L5Companies, OnlineTheCheckPassesByTheAuthorisedListOrTheAuthorityCheck) {
    QWT_REQUIRE_LOGINENV();
    ASSERT_TRUE(app().setIdentifyMethod(TIdentifyMethod::imAccount));
    auto id = identity();
    ComPtr<IIdentityParam> account;
    id->NewStaticIdentity(account);
    account->SetAccount("test001");
    account->SetPassword("Test@1234");
    // The text after << is built only when the assertion fails, so the error is fetched from the
    // identity service just in that case.
    ASSERT_EQ(id->StaticIdentify(account.get(), nullptr), 0) << [&] {
        ComPtr<IErrorInfo> e;
        id->GetErrorInfo(e);
        std::string t;
        if (e) e->GetErrorText(t);
        return t;
    }();
    // A baseline count, since signing in may have sent such requests already; the expectations
    // below look at the difference.
    const int checks = app().postCount("NL011");
    // The account may act for the first company: no question to the servers.
    EXPECT_TRUE(CheckCompanyAuth(nullptr, TIdentifyMethod::imAccount, registered_[0].get()));
    EXPECT_EQ(app().postCount("NL011"), checks);
    // Another company the servers confirm.
    app().simCall("SIMLOGIN", {{"action", "grant"}, {"zh", "test001"}, {"djxh", "10049990000004"}});
    EXPECT_TRUE(CheckCompanyAuth(nullptr, TIdentifyMethod::imQRCode, registered_[1].get()));
    // Exactly one request more: the first company added none and the second added one.
    EXPECT_EQ(app().postCount("NL011"), checks + 1);
    // Ends the session so that later tests do not start signed in. The checks since the sign-in
    // are EXPECTs, which do not return early, so this line is reached.
    id->SignOutToken();
}

TEST_F(L5Companies, TheEnterKeyHandsBackTheFocusedCompanyWithoutACheck) {
    QWT_REQUIRE_LOGINENV();
    ASSERT_TRUE(app().setIdentifyMethod(TIdentifyMethod::imAccount));
    // The mode is online, where entering a company could cost a request, so an unchanged count
    // shows that the key skips the check.
    const int authChecks = app().postCount("NL011");
    TFrmCompanyMgrView* view = SelectorView();
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        // The key acts on the focused node, so the third company is focused first; the widget then
        // needs the keyboard focus as well.
        v->VSTMain->SetFocusedNode(v->VSTMain->Model()->TopNode(RowOf(v, kThird)));
        v->VSTMain->setFocus();
        QTest::keyClick(v->VSTMain, Qt::Key_Return);
    });
    TIdentifyMethod method = TIdentifyMethod::imAccount;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(BM(chosen.get()), kThird);
    EXPECT_EQ(app().postCount("NL011"), authChecks);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(L5Companies, EnteringTheCompanyAlreadyLoggedInClosesWithoutAnyCheck) {
    QWT_REQUIRE_LOGINENV();
    // The current company has to be set before the window opens and the row is entered.
    MakeCurrent(registered_[0].get());
    ASSERT_TRUE(app().setIdentifyMethod(TIdentifyMethod::imAccount));
    const int authChecks = app().postCount("NL011");
    TFrmCompanyMgrView* view = SelectorView();
    WhileShown(view, [&](TFrmCompanyMgrView* v) { DoubleClickRow(v, RowOf(v, kFirst)); });
    TIdentifyMethod method = TIdentifyMethod::imAccount;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    // Entering the current company gives the caller the same null result as closing the window
    // without a choice.
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(app().postCount("NL011"), authChecks);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(L5Companies, DeletingASelectionWithTheCurrentCompanyRemovesTheOthersAndSaysSoOnce) {
    QWT_REQUIRE_LOGINENV();
    MakeCurrent(registered_[0].get());
    TFrmCompanyMgrView* view = SelectorView();
    TIdentifyMethod method = TIdentifyMethod::imAccount;
    ComPtr<IKjywrInfo> chosen;
    bool deleteVisible = false;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        deleteVisible = v->btnDelete->isVisible();
        // Nothing marked.
        v->VSTMain->Model()->SetAllChecked(false);
        // With no row marked the click yields just the request to select companies, which is why
        // that text is the first message below.
        v->btnDeleteClick();
        v->chbAll->setChecked(true);
        v->chbAllClick();
        // The answer to the confirmation is prepared before the click, because the question is
        // asked while the click is being handled.
        ui().answerChecked(true, false);
        v->btnDeleteClick();
    });
    Selector()->Select(method, nullptr, chosen, "ShowDelete=1;");
    EXPECT_TRUE(deleteVisible);
    const auto messages = ui().messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "请选择需要删除的企业。");
    // Three companies are marked and one of them is current, so the refusal must appear once and
    // not once per row.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("不能删除当前登录的企业。")), 1);
    ComPtr<IKjywrInfos> valid;
    companies()->GetValidCompanies(valid);
    ASSERT_TRUE(valid);
    // Of three companies two are deleted, and the one left has to be the current one.
    ASSERT_EQ(valid->GetCount(), 1);
    ComPtr<IKjywrInfo> left;
    valid->GetItem(0, left);
    EXPECT_EQ(BM(left.get()), kFirst);
}

TEST_F(L5Companies, AFilterDisablesSavingTheOrderUntilASearchWithoutFilters) {
    QWT_REQUIRE_LOGINENV();
    TFrmCompanyMgrView* view = SelectorView();
    bool enabledBefore = false, disabledTyped = false, disabledSearched = false, enabledAgain = false;
    int filtered = -1, all = -1;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        enabledBefore = v->btnSaveIndex->isEnabled();
        // Typing alone must disable saving, before any search has run. A filtered list holds just
        // some of the companies, so its order would not settle the places of the others.
        v->edtNSRSBH->setText(QStringLiteral("MORE"));
        disabledTyped = !v->btnSaveIndex->isEnabled();
        v->btnSearchClick();
        // After the search the button must stay disabled and the window must know that the list is
        // filtered.
        disabledSearched = !v->btnSaveIndex->isEnabled() && !v->Unfiltered();
        filtered = v->ListedCount();
        v->edtNSRSBH->clear();
        v->btnSearchClick();
        // Emptying the field is not what the test relies on for enabling the button again; it runs
        // the search, which lists all three companies.
        enabledAgain = v->btnSaveIndex->isEnabled() && v->Unfiltered();
        all = v->ListedCount();
    });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    EXPECT_TRUE(enabledBefore);
    EXPECT_TRUE(disabledTyped);
    EXPECT_TRUE(disabledSearched);
    EXPECT_EQ(filtered, 1);
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(all, 3);
}

TEST_F(L5Companies, MovedRowsBecomeTheDefaultOrderOnceSaved) {
    QWT_REQUIRE_LOGINENV();
    TFrmCompanyMgrView* view = SelectorView();
    std::vector<std::string> shown;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        grid::TVSTNode* first = v->VSTMain->Model()->TopNode(0);
        v->VSTMain->SetFocusedNode(first);
        v->btnDownClick();
        // Each click moves the focused row one place down and the focus goes with it: A B C
        // becomes B A C, then B C A.
        v->btnDownClick();  // the first company is now last
        for (int row = 0; row < v->ListedCount(); ++row) shown.push_back(BM(v->CompanyAt(row).get()));
        EXPECT_TRUE(v->OrderChanged());
        // Saving asks for confirmation, so the answer has to be ready before the click.
        ui().answer(true);
        v->btnSaveIndexClick();
        // Once saved, the order shown counts as the unchanged one.
        EXPECT_FALSE(v->OrderChanged());
    });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    // Guards the final comparison, which two empty lists would pass as well.
    ASSERT_EQ(shown.size(), 3u);

    // The next showing lists them in the saved order.
    std::vector<std::string> again;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        for (int row = 0; row < v->ListedCount(); ++row) again.push_back(BM(v->CompanyAt(row).get()));
    });
    Selector()->Select(method, nullptr, chosen, "");
    EXPECT_EQ(again, shown);
}

TEST_F(L5Companies, AddingOfflineOrPastTheLimitOnlyTellsWhy) {
    QWT_REQUIRE_LOGINENV();
    // The arguments are whether a limit applies, the limit and the present count. At 3 of 3 no
    // further company fits and the text appears; at 2 of 3 one more does. Without a limit even 30
    // against 3 gives no text.
    EXPECT_EQ(CompanyLimitText(true, 3, 3), "为保证系统正常运行，最多可添加3户企业");
    EXPECT_EQ(CompanyLimitText(true, 3, 2), "");
    EXPECT_EQ(CompanyLimitText(false, 3, 30), "");

    TFrmCompanyMgrView* view = SelectorView();
    // SetUp left the mode offline, so the click must end in the one message that asks for the
    // online mode.
    WhileShown(view, [](TFrmCompanyMgrView* v) { v->btnAddClick(); });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0],
              "当前为离线登录模式，请先在系统右上角点击【登录状态】切换到在线登录模式后再来执行此操作。");
}

TEST_F(L5Companies, DeclarationColumnsSortByTheStatusOrder) {
    QWT_REQUIRE_LOGINENV();
    // The order of the states is fixed by a list and not by their text; an unknown state gives -1.
    EXPECT_LT(StatusOrderIndex("申报处理中"), StatusOrderIndex("待申报"));
    EXPECT_LT(StatusOrderIndex("待申报"), StatusOrderIndex("申报成功,缴款成功"));
    EXPECT_LT(StatusOrderIndex(""), StatusOrderIndex("---"));
    EXPECT_EQ(StatusOrderIndex("别的状态"), -1);

    TFrmCompanyMgrView* view = SelectorView();
    std::vector<std::string> ascending, descending;
    std::string declareState;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        // Read before the sorting changes which company is in the first row. All three are freshly
        // registered, so any of them would do.
        declareState = v->VSTMain->NodeText(v->VSTMain->Model()->TopNode(0), 6).toStdString();
        // The first click on the header sorts upwards and the second click on the same column
        // turns the order round.
        v->VSTMain->OnHeaderClick(3, Qt::LeftButton);
        for (int row = 0; row < v->ListedCount(); ++row) ascending.push_back(BM(v->CompanyAt(row).get()));
        v->VSTMain->OnHeaderClick(3, Qt::LeftButton);
        for (int row = 0; row < v->ListedCount(); ++row) descending.push_back(BM(v->CompanyAt(row).get()));
    });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    EXPECT_EQ(declareState, "待申报");
    ASSERT_EQ(ascending.size(), 3u);
    // Reversed, the second order must equal the first. That needs different values in the sorted
    // column, since rows with equal values could keep their places in both directions. Three
    // distinct companies also rule out that neither click did anything.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(ascending, descending);
}

TEST_F(L5Companies, RemarksEditedInTheGridAreSavedWithTheCompany) {
    QWT_REQUIRE_LOGINENV();
    TFrmCompanyMgrView* view = SelectorView();
    bool editing = false;
    int maxLength = 0;
    std::string fieldName, shown;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        grid::TVSTNode* node = v->VSTMain->Model()->TopNode(RowOf(v, kSecond));
        editing = v->VSTMain->EditNode(node, 8);
        // The grid puts its editor into the viewport as a child while a cell is being edited, so
        // it can be found there by type.
        auto* editor = v->VSTMain->viewport()->findChild<kit::TQWTEdit*>();
        // Leaving early keeps the initial values, so the expectations below report the missing
        // editor instead of the test crashing.
        if (!editor) return;
        maxLength = editor->MaxLength();
        fieldName = editor->FieldName().toStdString();
        editor->setText(QStringLiteral("月底前申报"));
        // Ending the edit takes the text over into the row; the cell is read afterwards to see it
        // as displayed.
        v->VSTMain->EndEdit();
        shown = v->VSTMain->NodeText(node, 8).toStdString();
    });
    TIdentifyMethod method = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> chosen;
    Selector()->Select(method, nullptr, chosen, "");
    EXPECT_TRUE(editing);
    EXPECT_EQ(maxLength, 100);
    EXPECT_EQ(fieldName, "备注");  // a longer remark is refused naming the column, not cut
    EXPECT_EQ(shown, "月底前申报");
    ComPtr<IKjywrInfos> valid;
    companies()->GetValidCompanies(valid);
    ComPtr<IKjywrInfo> stored;
    // The company is fetched from the manager again, so the remark is checked in the stored data
    // and not just in the grid.
    if (valid) valid->FindByBM(kSecond, stored);
    ASSERT_TRUE(stored);
    std::string bz;
    stored->GetBZ(bz);
    EXPECT_EQ(bz, "月底前申报");

    // Hovering the remarks shows them in a balloon; leaving the cell hides it.
    bool overRemarks = false, elsewhere = true;
    WhileShown(view, [&](TFrmCompanyMgrView* v) {
        grid::TVSTNode* node = v->VSTMain->Model()->TopNode(RowOf(v, kSecond));
        auto moveTo = [v](const QPoint& at) {
            // The move event is built by hand and sent directly, which handles it before sendEvent
            // returns. The balloon's state can therefore be read at once, and the real mouse
            // pointer plays no part.
            QMouseEvent move(QEvent::MouseMove, at, v->VSTMain->viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(v->VSTMain->viewport(), &move);
        };
        moveTo(v->VSTMain->CellRect(node, 8).center());
        overRemarks = v->Balloon->Shown();
        // The pointer goes to another column of the same row, so it is leaving the cell, not the
        // row, that must hide the balloon.
        moveTo(v->VSTMain->CellRect(node, 2).center());
        elsewhere = v->Balloon->Shown();
    });
    Selector()->Select(method, nullptr, chosen, "");
    EXPECT_TRUE(overRemarks);
    EXPECT_FALSE(elsewhere);
}

}  // namespace qwt::shell::login::test
