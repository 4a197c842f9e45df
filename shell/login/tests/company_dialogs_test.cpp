// The new-company dialog and the two department dialogs against the real company manager.
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/win/ini.h"
#include "shell/login/branchdlgs.h"
#include "shell/login/loginparts.h"
#include "shell/login/newcompany.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {
namespace {

constexpr const char* kBranchCompany = "91110000TEST00001X";
constexpr const char* kNewCompany = "91110000MORE00004X";
// TearDown deletes by this id alone, so it must not match the KJYWRID of a real record.
constexpr std::int32_t kOtherDepartmentId = 90001;

class L4Dialogs : public LoginTest {
protected:
    // Gives an empty string when nothing was shown, so a missing message fails the comparison
    // instead of calling back() on an empty list.
    std::string lastMessage() const {
        const auto m = ui().messages();
        return m.empty() ? std::string() : m.back();
    }
    // Asks the manager for its list again on each call, so checks read what the manager now holds
    // and not a pointer kept by the test. The result is null when the id is not among the valid
    // companies.
    static ComPtr<IKjywrInfo> reloaded(std::int32_t id) {
        ComPtr<IKjywrInfos> all;
        companies()->GetValidCompanies(all);
        ComPtr<IKjywrInfo> c;
        if (all) all->FindByID(id, c);
        return c;
    }
    // Runs a modal call while `drive` works the dialog from the event loop.
    static void whileShown(const char* className, std::function<void(QWidget*)> drive) {
        // Call this before the modal call: the zero timer only queues the work, and the dialog's
        // own event loop then runs it. The name and the function are captured by value because
        // whileShown has returned by then. Anything `drive` captures by reference must outlive the
        // modal call.
        QTimer::singleShot(0, qApp, [className, drive] {
            if (QWidget* w = VisibleTopLevel(className)) drive(w);
        });
    }
};

TEST_F(L4Dialogs, NewCompanyChecksTheNumberAndRegistersIt) {
    Tfrm_NewCompany_STD dlg;
    // open() returns at once, unlike exec(), so the test can click through the dialog in a
    // straight line.
    dlg.open();
    Pump(10);
    EXPECT_EQ(dlg.lblSysTitle->text(), "添加单位");
    // This is 21 characters, one past the limit. The confirmation edit has not been filled yet, so
    // the length must be reported before the mismatch.
    dlg.edtNSRSBH->setText("911100001234567890ABC");
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "您输入的纳税人识别号长度不能大于20位。");
    dlg.edtNSRSBH->setText(kNewCompany);
    // Differs from the first entry only in its last character, Y against X.
    dlg.edtQRNSRSBH->setText("91110000MORE00004Y");
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "您两次输入的纳税人识别号不一致，请重新输入。");
    EXPECT_TRUE(dlg.isVisible());

    // Blanks around the confirmation must not count as a difference.
    dlg.edtQRNSRSBH->setText(QString(" %1 ").arg(kNewCompany));
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "保存成功。");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.btnSave->isEnabled());
    ComPtr<IKjywrInfos> all;
    companies()->GetValidCompanies(all);
    ComPtr<IKjywrInfo> added;
    all->FindByBM(kNewCompany, added);
    // Stops here on a null result, since the next line dereferences it.
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetSBMS(), 1);
}

TEST_F(L4Dialogs, ShowNewCompanyIsFalseWhenClosed) {
    whileShown("Tfrm_NewCompany_STD", [](QWidget* w) {
        QTest::mouseClick(static_cast<Tfrm_NewCompany_STD*>(w)->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowNewCompany(nullptr));
}

class L4Department : public L4Dialogs {
protected:
    // The company is registered first so that the UPDATE has a row to match. The SQL then writes
    // straight to the tables, so company_ is fetched again before the tests use it.
    void SetUp() override {
        L4Dialogs::SetUp();
        company_ = registeCompany(kBranchCompany);
        ASSERT_TRUE(company_);
        db_ = GetGlobalDBMechanism();
        ASSERT_TRUE(db_);
        // The company filed for department declaration; a second department of the same taxpayer
        // number already uses "101".
        ASSERT_TRUE(qwt::test::Exec(db_.get(), std::string("UPDATE KJYWRXXB SET FBMSBBABZ = 1 WHERE KJYWRBM = '") +
                                                   kBranchCompany + "'"));
        ASSERT_TRUE(qwt::test::Exec(
            db_.get(), "INSERT INTO KJYWRXXBMFB (KJYWRID, KJYWRBM, SBMS, YXBZ, FBMSBSFQY, BMBH, BMMC, BZ) VALUES (" +
                           std::to_string(kOtherDepartmentId) + ", '" + kBranchCompany + "', 1, 1, 1, '101', '二部', '')"));
        company_ = reloaded(company_->GetKJYWRID());
        ASSERT_TRUE(company_);
        ASSERT_EQ(company_->GetFBMSBBABZ(), 1);
        ASSERT_TRUE(reloaded(kOtherDepartmentId)) << "the second department loads as a company of its own";
    }
    // Runs even when an ASSERT stopped SetUp halfway, hence the null checks. The base TearDown
    // comes last because the cleanup still needs the database and the company manager.
    void TearDown() override {
        if (db_) {
            qwt::test::Exec(db_.get(), "DELETE FROM KJYWRXXBMFB WHERE KJYWRID = " + std::to_string(kOtherDepartmentId));
            qwt::test::Exec(db_.get(), std::string("UPDATE KJYWRXXB SET FBMSBBABZ = 0 WHERE KJYWRBM = '") +
                                           kBranchCompany + "'");
        }
        // Blanks the department number and name and clears the flag, so a number saved by one
        // test, such as 102, is not left on the record for the next.
        if (company_) companies()->SaveCompany(company_.get(), "BMBH=;BMMC=;FBMSBSFQY=0;");
        L4Dialogs::TearDown();
    }
    ComPtr<IKjywrInfo> company_;
    ComPtr<IDBMechanism> db_;
};

TEST_F(L4Department, BranchSetSavesThroughTheCompanyManager) {
    auto setter = CreateBranchSetter();
    ASSERT_TRUE(setter);
    // Filled in while the dialog is open and checked after BranchSet returns. `checked` and
    // `stayedOpen` start false, so the test fails if the lambda never ran.
    struct Seen {
        QString bmbh, bmmc;
        bool checked = false, saveOffWhenCleared = true, editsOffWhenCleared = true;
        QString bmbhWhenCleared;
        std::string duplicate;
        bool stayedOpen = false;
    } seen;
    whileShown("TFrmAddCompanyBMXX", [&](QWidget* w) {
        auto* dlg = static_cast<TFrmAddCompanyBMXX*>(w);
        seen.bmbh = dlg->edtBMBH->text();
        seen.bmmc = dlg->edtBMMC->text();
        seen.checked = dlg->chkSFQYFBM->isChecked();
        dlg->chkSFQYFBM->setChecked(false);
        seen.saveOffWhenCleared = !dlg->btnSave->isEnabled();
        seen.editsOffWhenCleared = !dlg->edtBMBH->isEnabled() && !dlg->edtBMMC->isEnabled();
        dlg->chkSFQYFBM->setChecked(true);
        dlg->edtBMBH->setFocus();
        // SetUp gave this number to the other department of the same taxpayer number, so the save
        // must be refused and the dialog must stay open.
        dlg->edtBMBH->setText("101");
        dlg->edtBMMC->setText(" 一部 ");
        QTest::mouseClick(dlg->btnSave, Qt::LeftButton);
        // Copied now because the second save adds its own message, which is the one lastMessage()
        // finds later.
        seen.duplicate = ui().messages().empty() ? "" : ui().messages().back();
        seen.stayedOpen = dlg->isVisible();
        dlg->edtBMBH->setText(" 102 ");
        QTest::mouseClick(dlg->btnSave, Qt::LeftButton);
    });
    EXPECT_TRUE(setter->BranchSet(company_.get()));
    EXPECT_EQ(seen.bmbh, TFrmAddCompanyBMXX::kBMBHPlaceholder) << "an empty number shows the placeholder";
    EXPECT_EQ(seen.bmmc, TFrmAddCompanyBMXX::kBMMCPlaceholder);
    EXPECT_TRUE(seen.checked);
    EXPECT_TRUE(seen.saveOffWhenCleared);
    EXPECT_TRUE(seen.editsOffWhenCleared);
    EXPECT_EQ(seen.duplicate, "当前部门编号已被本企业使用，请输入其他部门编号。");
    EXPECT_TRUE(seen.stayedOpen);
    EXPECT_EQ(lastMessage(), "部门设置成功。");

    auto saved = reloaded(company_->GetKJYWRID());
    ASSERT_TRUE(saved);
    std::string bmbh, bmmc;
    saved->GetBMBH(bmbh);
    saved->GetBMMC(bmmc);
    // Typed as " 102 " and " 一部 ": the outer blanks are dropped before saving.
    EXPECT_EQ(bmbh, "102");
    EXPECT_EQ(bmmc, "一部");
    EXPECT_TRUE(saved->GetFBMSBSFQY());

    // Saving the record again with its own number is no clash with itself.
    ui().clear();
    whileShown("TFrmAddCompanyBMXX", [&](QWidget* w) {
        auto* dlg = static_cast<TFrmAddCompanyBMXX*>(w);
        seen.bmbh = dlg->edtBMBH->text();
        QTest::mouseClick(dlg->btnSave, Qt::LeftButton);
    });
    EXPECT_TRUE(setter->BranchSet(saved.get()));
    EXPECT_EQ(seen.bmbh, "102");
    // The messages were cleared before this save, so the text cannot be left over from the first
    // one.
    EXPECT_EQ(lastMessage(), "部门设置成功。");

    // Closing is a cancel.
    whileShown("TFrmAddCompanyBMXX", [](QWidget* w) { static_cast<TFrmAddCompanyBMXX*>(w)->sbtn_CloseClick(); });
    EXPECT_FALSE(setter->BranchSet(saved.get()));
}

TEST_F(L4Department, DepartmentNumberDialogRefusesCloseAndBadNumbers) {
    // TfrmSetBMBH is handed no company. Logging in first makes company_ the one whose record the
    // save changes, as the reload at the end shows.
    ASSERT_TRUE(companies()->Login(company_.get(), nullptr));
    TfrmSetBMBH dlg;
    EXPECT_EQ(dlg.edtBMBH->text(), TfrmSetBMBH::kPlaceholder);
    dlg.open();
    // Qt delivers focus to widgets of the active window, and the placeholder checks below depend
    // on those focus changes.
    dlg.activateWindow();
    Pump(10);
    // isVisibleTo tells whether the button itself is hidden within the dialog, whatever the state
    // of the dialog's own window.
    EXPECT_FALSE(dlg.btn_Close->isVisibleTo(&dlg));
    dlg.edtBMBH->setFocus();
    EXPECT_TRUE(dlg.edtBMBH->text().isEmpty()) << "entering clears the placeholder";
    dlg.btnSave->setFocus();
    EXPECT_EQ(dlg.edtBMBH->text(), TfrmSetBMBH::kPlaceholder) << "leaving an empty edit puts it back";

    // close() returns false when the close event is ignored. Escape is tried separately because
    // QDialog normally turns it into a reject.
    EXPECT_FALSE(dlg.close()) << "the system close is ignored";
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());

    // The edit holds the placeholder at this point, which must count as empty and not as a number.
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "部门编号不能为空。");
    dlg.edtBMBH->setFocus();
    EXPECT_TRUE(dlg.edtBMBH->text().isEmpty()) << "entering clears the placeholder";
    QTest::keyClicks(dlg.edtBMBH, "1a23");
    EXPECT_EQ(dlg.edtBMBH->text(), "123") << "only digits, at most three";
    QTest::keyClicks(dlg.edtBMBH, "4");
    EXPECT_EQ(dlg.edtBMBH->text(), "123");
    // setText gets past the filter that dropped the typed letter above, so this reaches the check
    // made on saving.
    dlg.edtBMBH->setText("12a");
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "部门编号只能为三位以内的数字");
    EXPECT_TRUE(dlg.isVisible());

    dlg.edtBMBH->setText("7");
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "部门设置成功。");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    auto saved = reloaded(company_->GetKJYWRID());
    std::string bmbh, bmmc;
    saved->GetBMBH(bmbh);
    saved->GetBMMC(bmmc);
    EXPECT_EQ(bmbh, "7");
    // The dialog takes only a number, and the department name is saved with that same value.
    EXPECT_EQ(bmmc, "7");
    EXPECT_TRUE(saved->GetFBMSBSFQY());
}

TEST(L4PlatformManager, TaxHandlersAreAddedOrUpdatedInAPrivateFile) {
    const qwt::test::TempFolder dir("l4pm_");
    const std::string folder = dir.folder();
    std::filesystem::create_directories(folder + "Common");
    win::WriteIniString(folder + "Common/Platform.ini", "Portal", "UserDataPath", "UserData/");
    {
        auto pm = makeCom<hostsvc::TPlatformManager>(folder);
        std::string user;
        // Platform.ini has no PortalUser key yet, so there is no current user to return.
        EXPECT_FALSE(pm->GetCurrentPortalUser(user));
        EXPECT_TRUE(pm->SaveTaxHandler({}, 12, "王五", "13900000000", "地址", "admin", "SyncType=2"));
        // With neither a user nor a company id there is no section to write to, so the save is
        // refused. With id 12 the entry above went to "Company.12".
        EXPECT_FALSE(pm->SaveTaxHandler({}, 0, "王五", "13900000000", "", "admin", "SyncType=2"));
        const std::string file = pm->TaxHandlersFile();
        EXPECT_EQ(win::ReadIniString(file, "Company.12", "XM", ""), "王五");
        // The file holds names and phone numbers, so only its owner may read or write it. The mask
        // leaves just the read, write and execute bits to compare.
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Written before the second manager is created, so that one starts with the user already in
    // place.
    win::WriteIniString(folder + "Common/Platform.ini", "Portal", "PortalUser", "u-01");
    auto pm = makeCom<hostsvc::TPlatformManager>(folder);
    std::string user;
    ASSERT_TRUE(pm->GetCurrentPortalUser(user));
    EXPECT_EQ(user, "u-01");
    // Id 0 is accepted here because a user is given, and the entry goes to "User.u-01".
    EXPECT_TRUE(pm->SaveTaxHandler(user, 0, "王五", "13900000001", "", "admin", "SyncType=2;VerifyMobile=2"));
    EXPECT_EQ(win::ReadIniString(pm->TaxHandlersFile(), "User.u-01", "SJ", ""), "13900000001");
    EXPECT_EQ(win::ReadIniString(pm->TaxHandlersFile(), "User.u-01", "Params", ""), "SyncType=2;VerifyMobile=2");
    // Saving the user's entry must leave the company's entry from the first manager as it was.
    EXPECT_EQ(win::ReadIniString(pm->TaxHandlersFile(), "Company.12", "SJ", ""), "13900000000") << "kept";
}

}  // namespace
}  // namespace qwt::shell::login::test
