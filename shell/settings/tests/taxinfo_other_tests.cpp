// The tax information page, the deduction check and download, the amendment backup page and the
// update notes.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>

#include "shell/settings/tests/settings_fixture.h"

namespace qwt::shell::settings::test {
namespace {

using TaxInfoTest = SettingsTest;

// The chosen file must exist; without the ".zip" extension the ".zip" beside it is imported.
TEST_F(TaxInfoTest, ImportFileChecks) {
    // "data" has no ".zip" beside it, "both" has one, and "up.ZIP" tests the extension in
    // capitals. "absent.zip" is deliberately not created.
    std::ofstream(dir + "data") << "x";
    std::ofstream(dir + "both") << "x";
    std::ofstream(dir + "both.zip") << "x";
    std::ofstream(dir + "up.ZIP") << "x";
    const struct {
        std::string path;
        std::string message;  // empty: imported
        std::string params;
    } cases[] = {
        {"", "您没有选择导入文件！", ""},
        {dir + "absent.zip", "您输入的文件名称不存在或者文件类型不匹配！", ""},
        {dir + "data", "选定文件【" + dir + "data.zip】不存在。", ""},
        {dir + "both", "", "MediaFile=" + dir + "both.zip"},
        {dir + "up.ZIP", "", "MediaFile=" + dir + "up.ZIP"},
    };
    Tfrm_TaxInfoMgr page(services(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ui->clear();
        companies->updateParams.clear();
        // Set directly, which takes the place of picking a file. "both" becomes "both.zip" and is
        // imported, "data" becomes "data.zip" and is reported missing, and "up.ZIP" keeps its name
        // because the case of the extension doesn't matter.
        page.importPath = c.path;
        page.DoSave(Tfrm_TaxInfoMgr::SaveMode::Medium);
        if (!c.message.empty()) {
            EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
            // A refused file must not get as far as the company service.
            EXPECT_TRUE(companies->updateParams.empty());
        } else {
            // A successful import is silent apart from its log line, unlike the network download,
            // which shows a box.
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(companies->updateParams, std::vector<std::string>{c.params});
            EXPECT_EQ(logs.back(), "通过介质导入更新办税信息。");
        }
    }
}

TEST_F(TaxInfoTest, DownloadFillsTheGridWithBothTimes) {
    Tfrm_TaxInfoMgr page(services(), nullptr);
    page.DoSave(Tfrm_TaxInfoMgr::SaveMode::Network);
    EXPECT_EQ(boxes(), std::vector<std::string>{"办税信息下载成功！"});
    ASSERT_EQ(page.model->rowCount(), 9);
    EXPECT_EQ(page.model->item(0, 0)->text(), "1");
    EXPECT_EQ(page.model->item(8, 1)->text(), "减免事项");
    // The third column holds the time before the update, as set in SetUp, and the fourth the time
    // the company double wrote. The page therefore has to read the old time before it calls the
    // service.
    EXPECT_EQ(page.model->item(8, 2)->text().toStdString(), Tfrm_TaxInfoMgr::TimeText(TDateTime{44000.25}));
    EXPECT_EQ(page.model->item(8, 3)->text().toStdString(), Tfrm_TaxInfoMgr::TimeText(TDateTime{45000.5}));
    // The whole part counts days from 1899-12-30 and the fraction .5 is noon.
    EXPECT_EQ(Tfrm_TaxInfoMgr::TimeText(TDateTime{45000.5}), "2023-03-15 12:00:00");
    // Zero stands for no time and gives an empty text.
    EXPECT_EQ(Tfrm_TaxInfoMgr::TimeText(TDateTime{0}), "");
    // The exemption menu shows because the fixture reports exemptions as available; the payment
    // menu hides because the payment type is 0 and no agreement is stored.
    EXPECT_EQ(menus->calls, (std::vector<std::string>{"Show:JMXX", "Hide:PAYMODE"}));
    EXPECT_EQ(logs, std::vector<std::string>{"通过网络下载更新办税信息。"});
}

TEST_F(TaxInfoTest, FailedUpdateLeavesTheAgentAsItWas) {
    companies->updateAnswer = -1;
    Tfrm_TaxInfoMgr page(services(), nullptr);
    page.DoSave(Tfrm_TaxInfoMgr::SaveMode::Network);
    // The double returns its failure before touching the record, so a different time here would
    // come from the page itself.
    EXPECT_EQ(agent->GetGXSJ().value, 44000.25);
    EXPECT_EQ(boxes(), std::vector<std::string>{"更新失败"});
    EXPECT_EQ(page.model->rowCount(), 0);
}

// The lapse hint only when branch filing turns off, not when it was off already.
TEST_F(TaxInfoTest, BranchFilingHintOnlyWhenTheFlagTurnsOff) {
    int hints = 0;
    // Counts and closes the hint if it is the active modal window, and otherwise does nothing, so
    // it can also be queued for a save that should show none.
    auto closeHint = [&hints] {
        if (auto* dialog = qobject_cast<Tfrm_CancelDepHint*>(QApplication::activeModalWidget())) {
            ++hints;
            dialog->btnOK->click();
        }
    };
    Tfrm_TaxInfoMgr page(services(), nullptr);
    // The first save takes the flag from 1 to 0 and must show the hint; the second finds 0 and
    // leaves it at 0.
    agent->SetFBMSBBABZ(1);
    companies->newFBMSBBABZ = 0;
    // Queued before the save, which doesn't return while the modal hint is open.
    QTimer::singleShot(0, closeHint);
    page.DoSave(Tfrm_TaxInfoMgr::SaveMode::Network);
    EXPECT_EQ(hints, 1);
    QTimer::singleShot(0, closeHint);
    page.DoSave(Tfrm_TaxInfoMgr::SaveMode::Network);
    // Without a hint the second timer may still be pending. It has to run here, while the counter
    // it refers to exists, and not during TearDown.
    QApplication::processEvents();
    EXPECT_EQ(hints, 1);
}

// Plays the deduction service: answer and raise steer the check, while a download succeeds and
// leaves its outcome to be fetched through GetLastResult.
class DeductionDouble : public ComObject<IZXFJKCUpdates> {
public:
    std::int32_t answer = 0;
    bool raise = false;
    std::vector<std::string> downloads;
    std::int32_t resultCode = 0;
    std::string resultText;

    std::int32_t CheckForUpdates(const std::string&, std::int32_t) override {
        // Takes precedence over answer, so a test can leave both set.
        if (raise) throw std::runtime_error("网络异常");
        return answer;
    }
    std::int32_t Download(const std::string& params, IProgressView*) override {
        downloads.push_back(params);
        return 0;
    }
    void GetLastResult(ComPtr<IErrorInfo>& out) override {
        auto info = makeCom<TErrorInfo>();
        info->SetError(resultCode, resultText);
        out = info;
    }
};

using DeductionTest = SettingsTest;

// Only a check that answers 0 tells of new data; an answer, an error or no service at all is
// logged only.
TEST_F(DeductionTest, HomePageHintOnlyForAnsweredNewData) {
    auto deductions = makeCom<DeductionDouble>();
    auto s = services();
    s.deductions = deductions;
    // The double's answer is 0 by default, which means new data.
    ShowHomePageHintWith(s);
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "系统检测到有新的专项附加扣除信息可以下载更新，请通过【专项附加扣除信息采集】菜单进行下载更新。"});
    // Cleared once for the three calls that follow, which must all stay silent: another answer, an
    // exception and a null service. An exception that escaped would fail the test.
    ui->clear();
    deductions->answer = 1;
    ShowHomePageHintWith(s);
    deductions->raise = true;
    ShowHomePageHintWith(s);
    s.deductions = nullptr;
    ShowHomePageHintWith(s);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DeductionTest, DownloadNeedsTheTickAndShowsTheResult) {
    auto deductions = makeCom<DeductionDouble>();
    auto s = services();
    s.deductions = deductions;
    TFrm_ZXFJKCDownload page(s, nullptr);
    EXPECT_FALSE(page.btnEnter->isEnabled());
    page.chkEnter->setChecked(true);
    EXPECT_TRUE(page.btnEnter->isEnabled());
    // With result code 1 the text itself is the message; with code 2, used further down, it is the
    // path of a file to show.
    deductions->resultCode = 1;
    deductions->resultText = "下载成功";
    page.btnEnterClick();
    EXPECT_EQ(deductions->downloads, std::vector<std::string>{"QL=1;"});
    EXPECT_EQ(boxes(), std::vector<std::string>{"下载成功"});
    // A result file is shown and then deleted.
    const std::string file = dir + "result.txt";
    std::ofstream(file) << "结果";
    deductions->resultCode = 2;
    deductions->resultText = file;
    page.btnEnterClick();
    EXPECT_FALSE(std::filesystem::exists(file));
    // The button must be usable again after a download, as the second run above already relies on.
    EXPECT_TRUE(page.btnEnter->isEnabled());
}

using AmendBackupTest = SettingsTest;

TEST_F(AmendBackupTest, DefaultsSaveAndCloseQuestion) {
    // Nothing is stored yet, so the page falls back to a ticked box and the folder from
    // desktopFolder.
    Tfrm_AmendBackup page(services(), nullptr);
    page.show();
    EXPECT_TRUE(page.chkAmendBackup->isChecked());
    EXPECT_EQ(page.edtPath->text(), "/home/user/Desktop");
    // A folder that does not exist is saved as typed; nothing creates it.
    page.edtPath->setText(QString::fromStdString(dir + "none"));
    page.btnSaveClick();
    EXPECT_EQ(values["SysConfig/AmendBackupPath"], dir + "none");
    EXPECT_FALSE(std::filesystem::exists(dir + "none"));
    ui->clear();
    page.edtPath->setText("/elsewhere");
    page.FormCloseQuery();
    EXPECT_TRUE(ui->calls().empty());  // a changed path alone is not asked about
    // Unticking is what makes closing ask. The "yes" is queued first, and it saves the path along
    // with the tick, including the change that had not been asked about.
    page.chkAmendBackup->setChecked(false);
    ui->answer(true);
    page.FormCloseQuery();
    EXPECT_EQ(values["SysConfig/AmendBackup"], "0");
    EXPECT_EQ(values["SysConfig/AmendBackupPath"], "/elsewhere");
}

TEST_F(SettingsTest, UpdateNotesAskForANewIdEachTime) {
    TfrmUpdateInfo dialog(services(), nullptr);
    std::set<std::string> addresses;
    for (int i = 0; i < 20; ++i) addresses.insert(dialog.NotesAddress());
    // Ids may repeat among the twenty requests, so the test asks for more than one distinct
    // address, not for twenty.
    EXPECT_GT(addresses.size(), 1u);
    // rfind with position 0 matches only at the start, which makes this a prefix check that leaves
    // the id open.
    EXPECT_EQ(addresses.begin()->rfind("http://127.0.0.1/bbxzdownload/kjkhd/updatenotes.html?id=", 0), 0u);
}

}  // namespace
}  // namespace qwt::shell::settings::test
