// The company manager's pickers against the real services and the stand-in: the authority names
// asked in batches before picking, the company picker's grid, search and choice, the department
// picker, the operator-data dialog and the welcome window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/datetime.h"
#include "shell/login/loginparts.h"
#include "shell/login/loginviewer.h"
#include "shell/login/companymgr.h"
#include "shell/login/pickers.h"
#include "shell/login/tests/loginfixture.h"
#include "shell/login/welcome.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::shell::login::test {

namespace {

ComPtr<IKjywrInfo> NewCompany(const std::string& djxh, const std::string& mc, const std::string& swjg,
                              const std::string& swjgmc) {
    ComPtr<IKjywrInfo> c;
    GetGlobalVars()->NewKjywrInfo(c);
    c->SetDJXH(djxh);
    c->SetKJYWRMC(mc);
    c->SetZGSWJG(swjg);
    c->SetZGSWJGMC(swjgmc);
    return c;
}

ComPtr<IKjywrInfos> NewList() {
    ComPtr<IKjywrInfos> list;
    GetGlobalVars()->NewKjywrInfos(list);
    return list;
}

// Turns a getter with an out parameter into a plain value, so that it fits in one expectation:
// Text(c, &IKjywrInfo::GetDJXH) gives that field as a string.
std::string Text(IKjywrInfo* c, void (IKjywrInfo::*get)(std::string&)) {
    std::string out;
    (c->*get)(out);
    return out;
}

// Returns the first visible window of the class, else the last hidden one found, else null.
// Callers that need an open window must check isVisible themselves; the welcome test relies on
// getting the hidden one.
template <class W>
W* TopLevelOf() {
    // Other tests may have made windows of the same class: the one showing counts.
    W* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* typed = qobject_cast<W*>(w);
        if (!typed) continue;
        if (typed->isVisible()) return typed;
        found = typed;
    }
    return found;
}

// Keeps the event loop turning while it waits, since a window can't appear without it, and gives
// up after five seconds. The condition is asked once more at the end, so the result is its state
// on return.
bool L5WaitShown(const std::function<bool()>& pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

// Runs the action once the window shows modally; a window still open afterwards is rejected.
template <class W>
void WhenShown(std::function<void(W*)> action) {
    // A zero timer fires only when an event loop runs, so WhenShown has to come before the
    // blocking call. The action is copied into the timer's lambda, but locals it captures by
    // reference must still be alive when it runs.
    QTimer::singleShot(0, [action] {
        W* w = nullptr;
        L5WaitShown([&] {
            w = TopLevelOf<W>();
            return w && w->isVisible();
        });
        // If no window of the class turned up, the action is skipped; starting values such as -1
        // then make the later expectations fail.
        if (!w) return;
        action(w);
        // Without this a window left open by the action would keep the modal call waiting and the
        // test would hang.
        if (w->isVisible()) w->reject();
    });
}

}  // namespace

class L5Pickers : public LoginTest {
protected:
    // The pickers are made at the first use and then shared by the tests of this process, so what
    // a picker remembers from an earlier call is still there in the next one.
    static ComPtr<IDKDJCompanyPicker> Picker() {
        static ComPtr<IDKDJCompanyPicker> picker = CreateCompanyPicker();
        return picker;
    }
    static ComPtr<IDKDJBranchSelector> BranchSelector() {
        static ComPtr<IDKDJBranchSelector> selector = CreateBranchSelector();
        return selector;
    }
    static ComPtr<IDKDJOperatorCollector> Collector() {
        static ComPtr<IDKDJOperatorCollector> collector = CreateOperatorCollector();
        return collector;
    }

    // Three candidates of one taxpayer number; the second's authority name carries the prefix.
    ComPtr<IKjywrInfos> Candidates() {
        // The order matters: tests address these by index. Two authority names contain 东城区 and the
        // third 西城区, which the office filter test counts on.
        auto list = NewList();
        list->Add(NewCompany("10011234567890", "甲单位", "11101000000", "国家税务总局北京市东城区税务局").get());
        list->Add(NewCompany("10029990000001", "乙单位", "11101000000", "澜岳署东城区税务局").get());
        list->Add(NewCompany("10029990000002", "丙单位", "11101000000", "国家税务总局西城区税务局").get());
        return list;
    }
};

TEST_F(L5Pickers, AuthorityNamesAreAskedInBatchesOfOneHundredCodes) {
    QWT_REQUIRE_LOGINENV();
    auto list = NewList();
    std::vector<std::string> codes;
    for (int i = 0; i < 250; ++i) {
        char code[16];
        // Eleven characters in all, such as 00000000001 for i = 0. Sent as a JSON number the code
        // would lose its zeros, hence the is_string check below.
        std::snprintf(code, sizeof code, "0%010d", i + 1);  // leading zeros must survive
        codes.push_back(code);
        list->Add(NewCompany("", "单位" + std::to_string(i), code, "").get());
    }
    const int before = app().postCount("NC002");
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    FillTaxOfficeNames(list.get(), progress.get());
    // 250 codes make batches of 100, 100 and 50, so three requests; the last one holds 50 codes
    // and starts with the code at index 200.
    EXPECT_EQ(app().postCount("NC002") - before, 3);
    // Parsing with exceptions off turns a malformed body into a discarded value, which fails the
    // is_object check and prints the request instead of throwing.
    const auto last = nlohmann::json::parse(app().lastRequest().value("body", std::string()), nullptr, false);
    ASSERT_TRUE(last.is_object()) << app().lastRequest().dump();
    ASSERT_EQ(last["codes"].size(), 50u);
    EXPECT_TRUE(last["codes"][0].is_string());
    EXPECT_EQ(last["codes"][0], codes[200]);
    // Both ends of the list and both sides of the first batch border, where an index slip would
    // give a company its neighbour's name.
    for (int i : {0, 99, 100, 249}) {
        ComPtr<IKjywrInfo> c;
        list->GetItem(i, c);
        EXPECT_EQ(Text(c.get(), &IKjywrInfo::GetZGSWJGMC), "模拟税务机关" + codes[static_cast<std::size_t>(i)]);
    }
}

TEST_F(L5Pickers, NoMissingNameMeansNoRequestAndUnknownCodesStayEmpty) {
    QWT_REQUIRE_LOGINENV();
    const int before = app().postCount("NC002");
    auto named = Candidates();
    FillTaxOfficeNames(named.get(), nullptr);
    FillTaxOfficeNames(NewList().get(), nullptr);
    FillTaxOfficeNames(nullptr, nullptr);
    // A list with all names present, an empty list and a null list each cost no request; a null
    // progress view is accepted as well.
    EXPECT_EQ(app().postCount("NC002"), before);

    auto list = NewList();
    auto unknown = NewCompany("1", "某单位", "99000000001", "");
    // This company carries two codes of which only the second is known. One request covers both,
    // and the unknown one must not keep the other from getting its name.
    unknown->SetZGSWSKFJ_DM("11101010000");
    list->Add(unknown.get());
    FillTaxOfficeNames(list.get(), nullptr);
    EXPECT_EQ(app().postCount("NC002"), before + 1);
    EXPECT_EQ(Text(unknown.get(), &IKjywrInfo::GetZGSWJGMC), "");
    EXPECT_EQ(Text(unknown.get(), &IKjywrInfo::GetZGSWSKFJ_MC), "国家税务总局北京市东城区税务局第一税务所");

    // An answer without any name leaves both names empty.
    auto nothing = NewCompany("2", "另一单位", "99000000002", "");
    auto alone = NewList();
    alone->Add(nothing.get());
    FillTaxOfficeNames(alone.get(), nullptr);
    EXPECT_EQ(app().postCount("NC002"), before + 2);
    EXPECT_EQ(Text(nothing.get(), &IKjywrInfo::GetZGSWJGMC), "");
    EXPECT_EQ(Text(nothing.get(), &IKjywrInfo::GetZGSWSKFJ_MC), "");
}

TEST_F(L5Pickers, PickingAsksForARowThenConfirmsWithTheFullAuthorityName) {
    QWT_REQUIRE_LOGINENV();
    auto candidates = Candidates();
    ComPtr<IKjywrInfo> second;
    candidates->GetItem(1, second);
    // A default TDateTime stands for no date here, and its cell has to stay empty rather than show
    // a day.
    second->SetDJRQ(TDateTime{});
    ComPtr<IKjywrInfo> first;
    candidates->GetItem(0, first);
    first->SetDJRQ(encodeDate(2015, 6, 1));

    std::string bureauCell, dateCell, noDateCell;
    bool openAfterNo = false;
    WhenShown<TfrmSelectQYXX>([&](TfrmSelectQYXX* w) {
        EXPECT_EQ(w->ShownCount(), 3);
        EXPECT_TRUE(w->vstQYXX->isColumnHidden(5));
        // The cell is expected without the 澜岳署 prefix, while the confirming question checked below
        // uses the full name. Cells are read here because the window is only open during the
        // action.
        bureauCell = w->vstQYXX->NodeText(w->vstQYXX->Model()->TopNode(1), 3).toStdString();
        dateCell = w->vstQYXX->NodeText(w->vstQYXX->Model()->TopNode(0), 2).toStdString();
        noDateCell = w->vstQYXX->NodeText(w->vstQYXX->Model()->TopNode(1), 2).toStdString();
        w->btnSaveClick();  // no radio button selected
        w->SetRadioRow(1);
        // Answering no must leave the window open with the row still chosen, so the second click
        // can succeed without selecting again.
        ui().answer(false);
        w->btnSaveClick();
        openAfterNo = w->isVisible();
        ui().answer(true);
        w->btnSaveClick();
    });
    ComPtr<IKjywrInfo> picked;
    Picker()->Pick(candidates.get(), picked);
    EXPECT_EQ(bureauCell, "东城区税务局");
    EXPECT_EQ(dateCell, "2015-06-01");
    EXPECT_EQ(noDateCell, "");
    EXPECT_TRUE(openAfterNo);
    ASSERT_TRUE(picked);
    EXPECT_EQ(Text(picked.get(), &IKjywrInfo::GetDJXH), "10029990000001");
    const auto messages = ui().messages();
    // One refusal for the missing row, then the question twice: once answered no, once yes.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "请选择一家企业！");
    EXPECT_EQ(messages[1], "您选择的单位为【乙单位】，主管税务机关为【澜岳署东城区税务局】，是否继续？");

    // The next showing starts without a selected row, even though a company was chosen before.
    ui().clear();
    WhenShown<TfrmSelectQYXX>([](TfrmSelectQYXX* w) {
        w->btnSaveClick();
        w->sbtn_CloseClick();
    });
    // The out pointer still holds the earlier choice at this point, so the null checked next shows
    // that closing the window clears it.
    Picker()->Pick(candidates.get(), picked);
    EXPECT_FALSE(picked);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "请选择一家企业！");
}

TEST_F(L5Pickers, ATaxNumberOfTwoCompaniesIsRegisteredWithThePickedOne) {
    QWT_REQUIRE_LOGINENV();
    auto cm = companies();
    ComPtr<IDKDJCompanyPicker> previous;
    cm->GetCompanyPicker(previous);
    // The company manager calls this picker itself when a number matches more than one company, so
    // the window opens inside registeCompany below.
    cm->SetCompanyPicker(Picker().get());
    const int nameRequests = app().postCount("NC002");
    int shown = -1;
    WhenShown<TfrmSelectQYXX>([&](TfrmSelectQYXX* w) {
        shown = w->ShownCount();
        // The row is looked up by its id, so the test doesn't depend on the order in which the
        // companies arrive.
        for (int row = 0; row < w->ShownCount(); ++row)
            if (Text(w->ShownAt(row).get(), &IKjywrInfo::GetDJXH) == "10029990000002") w->SetRadioRow(row);
        ui().answer(true);
        w->btnSaveClick();
    });
    auto company = registeCompany("91110000TWIN00002X");
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would inherit this picker.
    cm->SetCompanyPicker(previous.get());
    EXPECT_EQ(shown, 2);
    ASSERT_TRUE(company) << CompanyManagerErrorText(cm.get());
    EXPECT_EQ(Text(company.get(), &IKjywrInfo::GetDJXH), "10029990000002");
    EXPECT_EQ(app().postCount("NC002"), nameRequests);  // the servers named their authorities
    ComPtr<IKjywrInfo> none;  // the environment's agent may share the new company's id
    app().globalVars()->NewKjywrInfo(none);
    app().globalVars()->SetKjywrInfo(none.get());
    if (company) {
        EXPECT_EQ(cm->UnRegisteCompany(company.get(), true, nullptr), 0);
    }
    app().resetDefaults();
}

TEST_F(L5Pickers, TheInspectionNumberKeepsTheCompaniesItCoversAndResetShowsAllAgain) {
    QWT_REQUIRE_LOGINENV();
    auto candidates = Candidates();
    const int queries = app().postCount("NL009");
    int covered = -1, afterUnknown = -1, afterReset = -1;
    std::string coveredDjxh;
    bool filtersEmpty = false;
    WhenShown<TfrmSelectQYXX>([&](TfrmSelectQYXX* w) {
        w->edtKqsssxbyglbh->setText(QStringLiteral("BYHD0001"));
        w->btnSearchClick();
        covered = w->ShownCount();
        if (auto c = w->ShownAt(0)) coveredDjxh = Text(c.get(), &IKjywrInfo::GetDJXH);
        w->edtKqsssxbyglbh->setText(QStringLiteral("BYHD9999"));
        w->btnSearchClick();  // refused: the grid stays
        // The refused number must leave the result of the search before it: one row, not three and
        // not none.
        afterUnknown = w->ShownCount();
        w->btnReSetClick();
        afterReset = w->ShownCount();
        filtersEmpty = w->edtKqsssxbyglbh->text().isEmpty() && w->edtZgksfj->text().isEmpty();
        w->sbtn_CloseClick();
    });
    ComPtr<IKjywrInfo> picked;
    Picker()->Pick(candidates.get(), picked);
    // One query for each of the two searches; the reset brings back the three rows without asking
    // the server.
    EXPECT_EQ(app().postCount("NL009") - queries, 2);
    EXPECT_EQ(covered, 1);
    EXPECT_EQ(coveredDjxh, "10011234567890");
    EXPECT_EQ(afterUnknown, 1);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_NE(ui().messages()[0].find("BYHD9999"), std::string::npos) << ui().messages()[0];
    EXPECT_EQ(afterReset, 3);
    EXPECT_TRUE(filtersEmpty);
    EXPECT_FALSE(picked);
}

TEST_F(L5Pickers, TheOfficeFilterAndTheNumberEditAdmitOnlyWhatTheyShould) {
    QWT_REQUIRE_LOGINENV();
    auto candidates = Candidates();
    int byOffice = -1;
    std::string typed;
    WhenShown<TfrmSelectQYXX>([&](TfrmSelectQYXX* w) {
        // The filter matches part of the authority name: 东城区 is found in the first two candidates
        // but not in 西城区, so two rows remain.
        w->edtZgksfj->setText(QStringLiteral("东城区"));
        w->btnSearchClick();
        byOffice = w->ShownCount();
        w->edtKqsssxbyglbh->clear();
        // Real key events are sent because text set from code can bypass an edit's input checks.
        // The characters !, @, space and # are dropped, which leaves Ab-1.(2).
        QTest::keyClicks(w->edtKqsssxbyglbh, QStringLiteral("Ab-1.(2)!@ #"));
        typed = w->edtKqsssxbyglbh->text().toStdString();
        w->btnReSetClick();
        w->sbtn_CloseClick();
    });
    ComPtr<IKjywrInfo> picked;
    Picker()->Pick(candidates.get(), picked);
    EXPECT_EQ(byOffice, 2);
    EXPECT_EQ(typed, "Ab-1.(2)");
}

TEST_F(L5Pickers, ADepartmentIsChosenByAClickOnAnyCellOfItsRow) {
    QWT_REQUIRE_LOGINENV();
    auto departments = NewList();
    for (const char* bm : {"001", "002", "003"}) {
        auto d = NewCompany("", "", "", "");
        d->SetBMBH(bm);
        d->SetBMMC(std::string("部门") + bm);
        departments->Add(d.get());
    }
    std::string action;
    WhenShown<Tfrm_SelectBM>([&](Tfrm_SelectBM* w) {
        grid::TVSTNode* node = w->VSTMain->Model()->TopNode(1);
        action = w->VSTMain->NodeText(node, 3).toStdString();
        // The action text stands in column 3 but the click goes to column 1, to show that the
        // whole row reacts. An item view takes its mouse events on the viewport, so the click is
        // sent there.
        QTest::mouseClick(w->VSTMain->viewport(), Qt::LeftButton, {}, w->VSTMain->CellRect(node, 1).center());
    });
    ComPtr<IKjywrInfo> chosen;
    BranchSelector()->Select(departments.get(), chosen);
    EXPECT_EQ(action, "进入");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Text(chosen.get(), &IKjywrInfo::GetBMBH), "002");

    WhenShown<Tfrm_SelectBM>([](Tfrm_SelectBM* w) { w->sbtn_CloseClick(); });
    // Again the out pointer starts with the earlier department, and closing the window must empty
    // it.
    BranchSelector()->Select(departments.get(), chosen);
    EXPECT_FALSE(chosen);
}

TEST_F(L5Pickers, OperatorDataAreAskedOnlyWhileNoNameIsStoredAndCheckedBeforeSaving) {
    QWT_REQUIRE_LOGINENV();
    auto czy = operatorRecord();
    ASSERT_TRUE(czy);
    std::string oldName;
    czy->GetXM(oldName);

    czy->SetXM("王五");
    bool shown = false;
    // This probe only reports; it captures shown by reference and may still be pending after
    // Collect returns, so Pump has to run before the flag is read.
    QTimer::singleShot(0, [&] { shown = TopLevelOf<Tfrm_CZYDataCollect>() && TopLevelOf<Tfrm_CZYDataCollect>()->isVisible(); });
    EXPECT_FALSE(Collector()->Collect());
    Pump(20);
    EXPECT_FALSE(shown);

    czy->SetXM("");
    std::vector<std::string> seen;
    WhenShown<Tfrm_CZYDataCollect>([&](Tfrm_CZYDataCollect* w) {
        // The dialog is taken through its refusals in order: no name, a name without a mobile
        // number, then a number that is too short. Each refused save leaves it open for the next
        // step.
        w->edt_XM->clear();
        w->edt_SJ->clear();
        w->btnSave1Click();
        w->edt_XM->setText(QStringLiteral("赵六"));
        w->btnSave1Click();
        // The letter is dropped while typing, so 138a0000 becomes 1380000: seven digits, refused
        // because eleven are needed.
        QTest::keyClicks(w->edt_SJ, QStringLiteral("138a0000"));
        seen.push_back(w->edt_SJ->text().toStdString());
        w->btnSave1Click();
        w->edt_SJ->setText(QStringLiteral("13800000002"));
        w->btnSave1Click();
    });
    EXPECT_TRUE(Collector()->Collect());
    const auto messages = ui().messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "请输入姓名。");
    EXPECT_EQ(messages[1], "请输入手机号码。");
    EXPECT_EQ(messages[2], "请填写办税人员正确的11位手机号码（只能填写数字）。");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "1380000");
    std::string name, mobile;
    czy->GetXM(name);
    czy->GetSJ(mobile);
    EXPECT_EQ(name, "赵六");
    EXPECT_EQ(mobile, "13800000002");

    // The dialog saved its data to the operator record, which outlives this test, so the earlier
    // name is written back.
    czy->SetXM(oldName);
    czy->SaveUserInfo();
}

TEST_F(L5Pickers, TheWelcomeWindowClosesItselfOnTheHundredAndEightiethTick) {
    QWT_REQUIRE_LOGINENV();
    static ComPtr<IDKDJWelcomeView> welcome = CreateWelcomeView();
    // No action is queued here: the call returns only because the window's own timer closes it,
    // and that counts as rejected.
    const std::int32_t result = welcome->ShowModal();
    // The window is hidden by now but not destroyed, so its counter, timer and label can still be
    // read.
    auto* w = TopLevelOf<TfrmDozaWelcome>();
    ASSERT_TRUE(w);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(w->Counter(), 180);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->tmShow->isActive());
    // The label is at 18 % on tick 180, so the window closes by its tick count and not by reaching
    // a full hundred.
    EXPECT_EQ(w->lblPosition->text(), QStringLiteral("已加载 18 %"));
}

// The start builds only the window it shows first: the login's callbacks make their windows when
// a login first needs them, not when they are handed to the company manager.
TEST_F(LoginTest, TheLoginCallbacksMakeTheirWindowsWhenFirstNeeded) {
    QWT_REQUIRE_LOGINENV();
    // Counts hidden top-level windows too, so a window that was built but never shown would also
    // be noticed.
    const auto windows = [] { return QApplication::topLevelWidgets().size(); };
    const auto before = windows();
    auto login = CreateLoginView();
    auto picker = CreateCompanyPicker();
    auto branches = CreateBranchSelector();
    auto collector = CreateOperatorCollector();
    auto welcome = CreateWelcomeView();
    ASSERT_TRUE(login && picker && branches && collector && welcome);
    EXPECT_EQ(windows(), before) << "a window was built before any login needed it";

    // The interface has no access to the window, so the test goes to the concrete class; Window()
    // is what builds it on the first call.
    auto* holder = dynamic_cast<TLoginView*>(login.get());
    ASSERT_TRUE(holder);
    Tfrm_LoginViewer* window = holder->Window();
    ASSERT_TRUE(window);
    EXPECT_GT(windows(), before);  // the window (and the pop-ups it owns)
    const auto made = windows();
    EXPECT_EQ(holder->Window(), window) << "made once";
    EXPECT_EQ(windows(), made);
    // The window is destroyed behind the holder's back. Window() must notice this and return null,
    // neither the dead pointer nor a new window.
    delete window;
    EXPECT_EQ(holder->Window(), nullptr) << "a window closed for good is not made again";
}

}  // namespace qwt::shell::login::test
