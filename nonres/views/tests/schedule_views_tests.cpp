// The non-resident schedule views driven through their widgets, on the non-resident core: the
// relief and treaty schedule with its import and export, the treaty editor's checks, the relief
// editor's save question, and the equity-transfer list and editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/tempfolder.h"
#include "nonres/views/fjmlist_base.h"
#include "nonres/views/gqzr_editor.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/gqzr_main.h"
#include "nonres/views/sched_jmsxedit.h"
#include "nonres/views/sched_jmsxmgr.h"
#include "nonres/views/sched_ssxdedit.h"
#include "nonres/views/schedviews.h"
#include "nonres/views/viewentry.h"
#include "platform/win/winmsg.h"
#include "testing/support/checks.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/exportfbinfo.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "nonres/views/tests/nrfixture.h"

namespace qwt::nonres::views::test {
namespace schedule_views_cases {

using testsupport::exec;
using testsupport::WhenModal;
using testsupport::TestEnv;
namespace fs = std::filesystem;

// Base of all the schedule tests. Income records are written by SQL, past the managers, so a test
// inserts them before it opens a view or has a manager load the month; rows added later would need
// another load.
class NonresSchedules : public NrViewsTest {
protected:
    void SetUp() override {
        NrViewsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure()) return;
        jm_ = GetFJMJMXXManager();
        gq_ = GetFJMGQZRFBManager();
        ASSERT_TRUE(jm_ && gq_);
    }
    void TearDown() override {
        // The views are collected first and deleted afterwards, through guarded pointers: deleting
        // one may take another with it, whose pointer is then null, and deleting null does
        // nothing. They go before the manager is cleared and the base fixture is torn down.
        std::vector<QPointer<QWidget>> views;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmFJMJMSXMgr*>(w) || qobject_cast<Tfrm_GQZRFBMain*>(w) ||
                qobject_cast<Tfrm_GQZRFBEditor*>(w))
                views.emplace_back(w);
        for (const QPointer<QWidget>& view : views) delete view.data();
        // The manager is missing when SetUp stopped early, and TearDown runs even then.
        if (gq_) gq_->Clear();
        NrViewsTest::TearDown();
    }

    // A payee of the register and an income record of the month (labour table, or with a WYID the
    // non-labour table) with its relief amounts.
    std::string payeeWithIncome(const std::string& name, const std::string& sdxm, const char* jmse, const char* mssd,
                                const char* xdjm = "0", const std::string& wyid = "") {
        // Each call makes a new payee with its own id number. The id is returned so that a test
        // can give the same payee further records through income().
        const std::string nsrid = NewNsrid();
        EXPECT_TRUE(AddPayee(nsrid, name, NewIdNumber()));
        income(nsrid, sdxm, jmse, mssd, xdjm, wyid);
        return nsrid;
    }
    void income(const std::string& nsrid, const std::string& sdxm, const char* jmse, const char* mssd,
                const char* xdjm = "0", const std::string& wyid = "") {
        // The amounts are text that goes into the statement as number literals, so "100.5" is
        // stored exactly as written. SRE is 1000 in both tables, which is the 1000.00 the treaty
        // editor's test expects to read.
        const std::string agent = std::to_string(TestEnv::AgentId);
        const std::string month = kMonth;
        if (wyid.empty())
            exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES (" + agent + ", '" +
                 nsrid + "', '" + month + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " + xdjm + ", 1000)");
        else
            exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES ('" + wyid +
                 "', " + agent + ", '" + nsrid + "', '" + month + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " +
                 xdjm + ", 1000)");
    }
    TfrmFJMJMSXMgr* openSchedule() {
        const std::intptr_t h = ViewCenter(1, "09-02-14-00", "Handle=0");
        auto* view = qobject_cast<TfrmFJMJMSXMgr*>(win::WidgetOfHandle(h));
        if (!view) return nullptr;
        view->show();
        // The view loads from a timer after it is shown, so its rows and totals can be read only
        // once tmrInit has stopped.
        WaitFor([view] { return !view->tmrInit->isActive(); });
        QApplication::processEvents();
        return view;
    }
    // The first relief item and nature the dictionary offers for the income item in the month.
    bool reliefCodes(const std::string& sdxm, std::string& item, std::string& nature) {
        auto dict = viewfw::GetJMXXYHCodeDict();
        if (!dict) return false;
        std::string codes, natures;
        dict->GetQJJMSXDMText(0, sdxm, "2020-01-01", "2020-01-31", codes);
        // The dictionary answers with one code a line, ended by either kind of line break:
        // "A\r\nB" gives "A". value(0) yields an empty string when there is no line, so an empty
        // answer ends in false and not in an access out of range.
        item = QString::fromStdString(codes).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts).value(0).toStdString();
        if (item.empty()) return false;
        dict->GetQJJMXZDMText(0, sdxm, item, "2020-01-01", "2020-01-31", natures);
        nature = QString::fromStdString(natures).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts).value(0).toStdString();
        return !nature.empty();
    }

    ComPtr<IQWT_FJM_JMXXManager> jm_;
    ComPtr<IFJM_GQZRFB_Manager> gq_;
    qwt::test::TempFolder tmp_{"nr_sched_"};
    // Initialised from tmp_ and therefore declared after it, as members are initialised in the
    // order of their declaration.
    fs::path dir_ = tmp_.path();
};

// ---- the relief and treaty schedule ---------------------------------------------------------------

TEST_F(NonresSchedules, ScheduleOpensOnAFilledTabAndCountsFilledRowsOnly) {
    const std::string a = payeeWithIncome("甲", "0102", "100", "0");
    income(a, "0401", "50", "0");  // the same payee with a second income item
    payeeWithIncome("乙", "0102", "0", "0", "20", "W1");
    TfrmFJMJMSXMgr* view = openSchedule();
    ASSERT_NE(view, nullptr);
    // Exempt income is empty: the view opens on the reductions.
    EXPECT_EQ(view->Mode(), kModeJS);
    // A row stands for a payee and an income item, so 甲 makes two rows with 0102 and 0401. 乙 has a
    // zero JMSE and only the XDJM of 20, so it is missing here and shows under the treaty tab
    // below.
    ASSERT_EQ(view->VSTJMSX->RootNodeCount(), 2);
    EXPECT_EQ(view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(0), 6), QStringLiteral("未填写"));
    EXPECT_EQ(view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(0), 7), QStringLiteral("填写"));
    // Nothing is filled yet: unfilled rows count neither payees nor amounts.
    EXPECT_EQ(view->PayeeCount(kModeJS), 0);
    EXPECT_EQ(view->lblAmount[kModeJS]->text(), QStringLiteral("0.00"));

    QTest::mouseClick(view->btnSSXD, Qt::LeftButton);
    EXPECT_EQ(view->Mode(), kModeSSXD);
    EXPECT_TRUE(view->VSTSSXD->isVisible());
    EXPECT_FALSE(view->pc_Import->isVisible());
    ASSERT_EQ(view->VSTSSXD->RootNodeCount(), 1);
    EXPECT_EQ(view->VSTSSXD->NodeText(view->VSTSSXD->Model()->TopNode(0), 8), QStringLiteral("20.00"));
}

TEST_F(NonresSchedules, AmountColumnSortsAsDecimals) {
    // The three amounts sort differently as text and as numbers: text order would be 100.50,
    // 20.00, 9.75, while the numbers run 9.75, 20.00, 100.50.
    payeeWithIncome("甲", "0102", "100.5", "0");
    payeeWithIncome("乙", "0102", "9.75", "0");
    payeeWithIncome("丙", "0102", "20", "0");
    TfrmFJMJMSXMgr* view = openSchedule();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->VSTJMSX->RootNodeCount(), 3);
    view->VSTJMSX->OnHeaderClick(5, Qt::LeftButton);
    QStringList order;
    for (int i = 0; i < 3; ++i) order << view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(i), 5);
    EXPECT_EQ(order, (QStringList{"9.75", "20.00", "100.50"}));
    // A second click on the same column turns the order round, so the largest amount comes first.
    view->VSTJMSX->OnHeaderClick(5, Qt::LeftButton);
    EXPECT_EQ(view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(0), 5), QStringLiteral("100.50"));
}

TEST_F(NonresSchedules, ScheduleExportsAndImportsItsOwnListBack) {
    std::string item, nature;
    // The codes come from the dictionary and are not written out here, so the line stays one that
    // the import's check can accept.
    ASSERT_TRUE(reliefCodes("0102", item, nature)) << "the shipped relief dictionary offers no wage item";
    const std::string a = payeeWithIncome("甲", "0102", "100", "0");
    TfrmFJMJMSXMgr* view = openSchedule();
    ASSERT_NE(view, nullptr);
    // One line filled through the editor's manager, so that the export has a detail line.
    ComPtr<IQWT_JMSummary> summary;
    view->Summaries()->GetItem(0, summary);
    ASSERT_TRUE(summary);
    ComPtr<IQWT_FJM_JMItem> line;
    jm_->NewJMItem(line);
    line->SetKJYWRID(TestEnv::AgentId);
    line->SetNSRID(a);
    line->SetSDYF(kMonth);
    line->SetSDXM("0102");
    line->SetJMFS(0);
    line->SetJMSX(item);
    line->SetJMXZ(nature);
    // The amount equals the payee's JMSE of 100, so this one line accounts for the whole
    // reduction.
    line->SetJMJE(*Currency::parse("100"));
    ComPtr<IQWT_JMItems> lines;
    summary->GetJMItems(lines);
    // The line is added to the summary's own list because the summary, not the single line, is
    // what gets saved.
    lines->Add(line.get());
    ASSERT_EQ(jm_->SaveObject(summary.as<IQWT_FJM_JMSummary>().get(), 0), 0);

    // Export in the import template's layout, through the options dialog.
    const fs::path exported = dir_ / "减免附表.xls";
    // The handler has to be set up before the export starts: the options dialog is modal, and
    // DoExportSchedule does not return until it is closed.
    WhenModal<viewfw::Tfrm_ExportFBInfo>([&](viewfw::Tfrm_ExportFBInfo& d) {
        ui().answerFile(exported.string());
        d.RBtnListExport->setChecked(true);
        d.btnOkClick();
    });
    view->DoExportSchedule();
    EXPECT_EQ(LastMessage(), "导出成功。");
    // The file may be written as .xls or as .xlsx; adding "x" to the name asked for gives the
    // second form.
    fs::path written = fs::exists(exported) ? exported : fs::path(exported.string() + "x");
    ASSERT_TRUE(fs::exists(written));

    // The stored line goes; importing the exported list brings it back after the check step.
    exec("DELETE FROM QWT_FJM_JMMXB");
    // The row was deleted by SQL, so the manager is made to read the month again and does not go
    // on with the line it still holds.
    jm_->Init(kMonth, "FORCEUPDATE");
    // The answers are used up in the order they are queued: the file to import, then the check
    // step, then the result.
    ui().answerFile(written.string());
    ui().answer(1);  // 继续导入
    ui().answer(2);  // the result's 关闭
    view->DoImport();
    EXPECT_TRUE(Shown("导入成功") || ui().pendingAnswers() == 0) << LastMessage();
    // The call needs this-> because the local variable of the same name already hides the
    // fixture's method inside its own initialiser.
    const auto rows = this->rows("SELECT JMSX, JMXZ, JMJE FROM QWT_FJM_JMMXB");
    ASSERT_EQ(rows.size(), 1u) << LastMessage();
    EXPECT_EQ(rows[0].at("JMSX"), item);
    EXPECT_EQ(view->PayeeCount(kModeJS), 1);
    EXPECT_EQ(view->lblAmount[kModeJS]->text(), QStringLiteral("100.00"));
}

TEST_F(NonresSchedules, TemplateDownloadAddsTheExtensionAndImportCancelledSavesNothing) {
    // The name is given without an extension, so a file found below under .xls or .xlsx shows that
    // the download added one.
    ui().answerFile((dir_ / "模板").string());
    payeeWithIncome("甲", "0102", "100", "0");
    TfrmFJMJMSXMgr* view = openSchedule();
    ASSERT_NE(view, nullptr);
    view->DoDownloadTemplate();
    EXPECT_EQ(LastMessage(), "模板下载成功。");
    EXPECT_TRUE(fs::exists(dir_ / "模板.xls") || fs::exists(dir_ / "模板.xlsx"));

    // Stands for a file dialog closed without a choice: the import has to end there and store no
    // line.
    ui().answerCancel();
    view->DoImport();
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_JMMXB").empty());
}

// ---- the treaty editor ------------------------------------------------------------------------------

class TreatyEditor : public NonresSchedules {
protected:
    void SetUp() override {
        NonresSchedules::SetUp();
        if (HasFatalFailure()) return;
        payeeWithIncome("甲", "0102", "0", "0", "20", "W1");
        ComPtr<IQWT_FJM_JMQueryCondition> query;
        jm_->NewJMQueryCondition(query);
        query->SetJMFS(2);
        // The payee was inserted by SQL after the manager had loaded the month, so it is loaded
        // again here. The XDJM of 20 then gives exactly one treaty item, which every dialog of
        // these tests edits.
        ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0);
        ASSERT_EQ(jm_->LoadSSXDObjects(query.get(), items_, nullptr), 0);
        ASSERT_EQ(items_->Count(), 1);
        items_->GetItem(0, item_);
    }
    // A dialog whose every check passes: the caller then breaks one field.
    std::unique_ptr<TfrmFJMSSXDMXEdit> filledDialog() {
        auto d = std::make_unique<TfrmFJMSSXDMXEdit>(item_.get(), [this] { ++refreshes_; });
        // The province and the detailed address are left blank together, which passes; an address
        // without a province is refused, as a case below shows.
        d->cbbSHENG->setCurrentIndex(0);
        d->edtXXDZ->clear();
        d->cbbEdtJMG_DQ->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user. The signal is sent by hand so that the dialog reacts to the country as it would to
        // a click.
        emit d->cbbEdtJMG_DQ->activated(1);
        d->edtJMG_MC->setText(QStringLiteral("Foo Ltd"));
        d->edtJMG_NSRSBH->setText(QStringLiteral("TIN-1"));
        d->edtJMG_DZYX->setText(QStringLiteral("a@b.com"));
        d->cbxXDNR->setCurrentIndex(d->cbxXDNR->count() > 1 ? 1 : 0);
        d->cbxSFQDZM->setCurrentIndex(1);
        return d;
    }
    ComPtr<IQWT_FJM_SSXDItems> items_;
    ComPtr<IQWT_FJM_SSXDItem> item_;
    // Counts the calls of the dialog's refresh callback: a refused OK must leave it at 0, and one
    // successful save makes it 1.
    int refreshes_ = 0;
};

TEST_F(TreatyEditor, ChecksRefuseInOrderWithTheirMessages) {
    auto d = filledDialog();
    // With only one entry in the list, filledDialog would have no article to choose and the cases
    // below would test something else.
    ASSERT_GT(d->cbxXDNR->count(), 1) << "no treaty articles in the dictionary";
    struct Case {
        const char* name;
        std::function<void(TfrmFJMSSXDMXEdit&)> change;
        const char* message;
    };
    const QString forty = QString(40, QChar(0x4E2D));  // 40 Chinese characters: 80 bytes in GBK
    const Case cases[] = {
        {"41 characters are 82 bytes", [&](auto& e) { e.edtXXDZ->setText(forty + QChar(0x4E2D)); },
         "[在中国的联系地址（详细地址）]超过80个字符的长度。"},
        {"80 bytes pass the length, then want the province",
         [&](auto& e) { e.edtXXDZ->setText(forty); }, "[在中国的联系地址]未填写，请修改。"},
        {"no residence country", [](auto& e) { e.cbbEdtJMG_DQ->setCurrentIndex(0); }, "[居民国（地区）]不能为空。"},
        {"no name there", [](auto& e) { e.edtJMG_MC->clear(); }, "[在居民国（地区）名称]不能为空。"},
        {"no taxpayer number there", [](auto& e) { e.edtJMG_NSRSBH->clear(); },
         "[在居民国（地区）的纳税人识别号]不能为空。"},
        {"bad e-mail", [](auto& e) { e.edtJMG_DZYX->setText(QStringLiteral("not-a-mail")); }, "[电子邮箱]格式不正确。"},
        {"no treaty", [](auto& e) { e.cbxSSXDMC->setCurrentIndex(0); }, "请选择[享受协定名称]"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new dialog, so only the one field it breaks can be the cause of
        // the message.
        auto dialog = filledDialog();
        c.change(*dialog);
        ui().clear();
        // The first case also lacks a province but gets the length message, which shows that the
        // length is checked before the province.
        dialog->btnOKClick();
        EXPECT_EQ(LastMessage(), c.message) << c.name;
    }
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(TreatyEditor, BasisRuleFollowsTheArticleAndOtherNeedsAnExplanation) {
    auto d = filledDialog();
    auto dict = viewfw::GetJMXXCodeDict();
    ASSERT_TRUE(dict);
    std::string dividends;
    // The article's name is looked up by its code, so the text chosen below matches the
    // dictionary's wording.
    dict->GetXDNRMCByDM("10", dividends);
    ASSERT_FALSE(dividends.empty());
    d->cbxXDNR->setCurrentText(QString::fromStdString(dividends));
    EXPECT_TRUE(d->cbxZCBH->isEnabled());
    // The dialog is never shown, so isVisible would be false for all its parts; isVisibleTo asks
    // whether the label would show together with the dialog.
    EXPECT_TRUE(d->lblZCBHMark->isVisibleTo(d.get()));
    // With a treaty chosen, a missing basis and then "其他" without explanation are refused.
    if (d->cbxSSXDMC->count() > 1) {
        // This part depends on the dictionary offering a treaty for the chosen country; the checks
        // after it run either way.
        d->cbxSSXDMC->setCurrentIndex(1);
        ui().clear();
        d->btnOKClick();
        EXPECT_EQ(LastMessage(), "请选择[适用股息、利息、特许权使用费条款时，非居民纳税人为“受益所有人”的政策依据]");
        d->cbxZCBH->setCurrentText(QStringLiteral("其他"));
        // The same dialog is used again: the basis is now given, so the check gets past it and
        // stops at the missing explanation.
        d->btnOKClick();
        EXPECT_EQ(LastMessage(), "请填写说明。");
    }
    // A basis chosen before an article without one is reset and disabled.
    d->cbxZCBH->setCurrentText(QStringLiteral("第二条"));
    // Moving back to the entry without an article has to undo the basis as well, or a value the
    // user can no longer change would stay in the dialog.
    d->cbxXDNR->setCurrentIndex(0);
    EXPECT_FALSE(d->cbxZCBH->isEnabled());
    EXPECT_EQ(d->cbxZCBH->currentIndex(), 0);
    EXPECT_FALSE(d->lblZCBHMark->isVisibleTo(d.get()));
}

TEST_F(TreatyEditor, AFilledReportSavesIntoTheItemAndRefreshesTheTotals) {
    // A treaty list whose codes begin with the country's code, as the authority's list has them.
    std::string configs, name, country;
    GetGlobalSubAppInfo()->GetConfigsPath(configs);
    const fs::path file = fs::path(configs) / "ssxdGz_2020.dat";  // the list of incomes after 2019
    const fs::path kept = dir_ / "ssxdGz.dat";
    // The original list is copied to the test's own folder before the file is overwritten, so that
    // it can be put back.
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    {
        // The inner block closes the stream, which writes the file out completely before the
        // dictionary is updated from it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << R"({"xdnrxxLb":[{"yxbz":"Y","xybz":"Y","xdnrmc":"利息条款","xdnrdm":"11","ssyhsxdm":"S11",)"
               R"("ssyhsxmc":"利息","jmjzdm":"01","jmjzmc":"限制税率"}],)"
               R"("ssxdxxLb":[{"yxbz":"Y","xybz":"Y","ssxddm":"392001","ssxdmc":"对日协定"}]})";
    }
    auto dict = viewfw::GetJMXXCodeDict();
    dict->Update("");
    // The destructor puts the original list back on every way out of the test, a failed ASSERT
    // included, and updates the dictionary again so that later tests do not meet this test's list.
    // It is declared before the dialog and so runs after the dialog is gone.
    struct Restore {
        fs::path from, to;
        ComPtr<IJMXXCodeDict> dict;
        ~Restore() {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            dict->Update("");
        }
    } restore{kept, file, dict};
    // The written treaty has the code 392001, so it belongs to the country with the code 392,
    // whose name is looked up for the choice below.
    viewfw::GetGJDQCodeDict()->GetNameByCode("392", country);
    ASSERT_FALSE(country.empty());
    auto d = filledDialog();
    d->cbbEdtJMG_DQ->setCurrentText(QString::fromStdString(country));
    emit d->cbbEdtJMG_DQ->activated(d->cbbEdtJMG_DQ->currentIndex());
    // Two entries: the one at index 0, which stands for no choice, and the single treaty whose
    // code begins with the country's.
    ASSERT_EQ(d->cbxSSXDMC->count(), 2);
    d->cbxSSXDMC->setCurrentIndex(1);
    dict->GetXDNRMCByDM("11", name);
    d->cbxXDNR->setCurrentText(QString::fromStdString(name));
    d->cbxZCBH->setCurrentText(QStringLiteral("第二条"));
    d->edtLXDH->clear();
    // The text is typed key by key because setText would go past the field's input filter. Of
    // "010-12a34" only the "a" is dropped.
    QTest::keyClicks(d->edtLXDH, QStringLiteral("010-12a34"));  // letters are not taken
    EXPECT_EQ(d->edtLXDH->text(), QStringLiteral("010-1234"));
    ui().clear();
    d->btnOKClick();
    EXPECT_EQ(LastMessage(), "保存成功");
    EXPECT_EQ(refreshes_, 1);
    std::string stored;
    item_->GetXDNR(stored);
    // The dialog shows the article's name, but the item keeps its code.
    EXPECT_EQ(stored, "11");
    EXPECT_EQ(item_->GetTXZT(), 2);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_SSXDSXB").size(), 1u);
}

TEST_F(TreatyEditor, AnItemNeverFilledProposesThePayeesRegisterData) {
    ComPtr<INsrItem> payee;
    item_->GetNsrItem(payee);
    ASSERT_TRUE(payee);
    std::string phone;
    payee->GetLXDH(phone);
    // The refresh callback is left empty, as this dialog is only read and never saved.
    TfrmFJMSSXDMXEdit d(item_.get(), {});
    EXPECT_EQ(d.edtLXDH->text().toStdString(), phone);
    EXPECT_EQ(d.edtSRE->text(), QStringLiteral("1000.00"));
    // This is the XDJM of 20 inserted in SetUp. The amount comes from the income record, so its
    // field is locked.
    EXPECT_EQ(d.edtJMSE->text(), QStringLiteral("20.00"));
    EXPECT_FALSE(d.edtJMSE->isEnabled());
}

// ---- the equity-transfer list and editor --------------------------------------------------------------

class EquitySchedule : public NonresSchedules {
protected:
    void SetUp() override {
        NonresSchedules::SetUp();
        if (HasFatalFailure()) return;
        // The code of the equity income item is taken from the dictionary; every inserted record
        // needs it, so SetUp stops if it is empty.
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0905DM(equityCode_);
        ASSERT_FALSE(equityCode_.empty());
    }
    std::string equityIncome(const std::string& name, const std::string& wyid) {
        const std::string nsrid = NewNsrid();
        EXPECT_TRUE(AddPayee(nsrid, name, NewIdNumber()));
        // Leaves out the amounts, since these tests need only the record itself. The WYID given
        // here is the id by which the editor's opener finds it.
        exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM) VALUES ('" + wyid + "', " +
             std::to_string(TestEnv::AgentId) + ", '" + nsrid + "', '" + kMonth + "', '" + equityCode_ + "')");
        return nsrid;
    }
    Tfrm_GQZRFBMain* openList() {
        // The records were inserted after the manager was last cleared, so it is cleared again and
        // the view loads them anew.
        gq_->Clear();
        const std::intptr_t h = ViewCenter(1, "09-02-15-00", "");
        auto* view = qobject_cast<Tfrm_GQZRFBMain*>(win::WidgetOfHandle(h));
        if (view) {
            view->show();
            QApplication::processEvents();
        }
        return view;
    }
    Tfrm_GQZRFBEditor* openEditor(Tfrm_GQZRFBMain* list, int row) {
        ComPtr<IGQZR_Item> item;
        list->Shown()->GetItem(row, item);
        if (!item) return nullptr;
        // The list builds the opener's parameters, which must hold a caller's handle other than
        // zero and the id of a known record. A row that does not exist has already given null
        // above.
        return qobject_cast<Tfrm_GQZRFBEditor*>(win::WidgetOfHandle(ShowGQZRFBEditor(list->EditorParams(item.get()))));
    }
    static void fillLine(Tfrm_GQZRFBEditor& e, int row, const char* contract) {
        e.StoreCell(row, 3, QString::fromUtf8(contract));
        e.StoreCell(row, 4, QStringLiteral("100"));
        e.StoreCell(row, 5, QStringLiteral("10"));
        e.StoreCell(row, 6, QStringLiteral("5000"));
        e.StoreCell(row, 7, QStringLiteral("3000"));
        e.StoreCell(row, 8, QStringLiteral("10"));
        // The kind of transferee in column 12 is stored before its number and name in columns 14
        // and 15, because changing the kind resets the transferee's fields and would wipe values
        // stored earlier.
        e.StoreCell(row, 12, QStringLiteral("自然人"));
        e.StoreCell(row, 14, QStringLiteral("110101199001010011"));
        e.StoreCell(row, 15, QStringLiteral("受让甲"));
    }
    std::string equityCode_;
};

TEST_F(EquitySchedule, OpenerRefusesMissingHandleOrUnknownIdWithItsLogLine) {
    equityIncome("甲", "GW1");
    Tfrm_GQZRFBMain* list = openList();
    ASSERT_NE(list, nullptr);
    // Four refusals: no handle, a handle of zero, no record id, and an id that no record has.
    for (const char* params : {"GQZRWYID=GW1", "PreHandle=0;GQZRWYID=GW1", "PreHandle=77", "PreHandle=77;GQZRWYID=NONE"})
        EXPECT_EQ(ShowGQZRFBEditor(params), -1) << params;
    // The view's entry point passes the refusal on: the same unknown id gives -1 here too.
    EXPECT_EQ(ViewCenter(1, "09-02-16-00", "PreHandle=77;GQZRWYID=NONE"), -1);
}

TEST_F(EquitySchedule, RecordAddedEditedAndDeletedThroughTheEditorShowsInTheList) {
    equityIncome("甲", "GW1");
    Tfrm_GQZRFBMain* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->VST->RootNodeCount(), 1);
    EXPECT_EQ(list->VST->NodeText(list->VST->Model()->TopNode(0), 5), QStringLiteral("未填写"));
    EXPECT_TRUE(list->btnExport->isEnabled());

    Tfrm_GQZRFBEditor* editor = openEditor(list, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->DetailCount(), 1);  // a row without details opens with one empty detail row
    // The list has a single record, so there is nothing to page to in either direction.
    EXPECT_FALSE(editor->btnPre->isEnabled());
    EXPECT_FALSE(editor->btnNext->isEnabled());

    // Added: the header and two detail rows.
    editor->Edits["BTZQYKJYWRBM"]->setText(QStringLiteral("91110000MA0000000X"));
    editor->Edits["BTZQYZCZB"]->setText(QStringLiteral("100000"));
    editor->Edits["GQZRSJ"]->setText(QStringLiteral("2020-01-05"));
    fillLine(*editor, 0, "HT1");
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    ASSERT_EQ(editor->DetailCount(), 2);
    fillLine(*editor, 1, "HT2");
    // Drops earlier messages, so that the one read after the click can only come from this save.
    ui().clear();
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(LastMessage(), "保存成功。");
    EXPECT_EQ(rows("SELECT CRF_ZRHTBH FROM QWT_FJM_GQZR_MXB ORDER BY CRF_ZRHTBH").size(), 2u);
    // The list is filled again before it is read, so its status and operation columns show the
    // record just saved.
    list->FillGrid(false);
    EXPECT_EQ(list->VST->NodeText(list->VST->Model()->TopNode(0), 5), QStringLiteral("已填写"));
    EXPECT_EQ(list->VST->NodeText(list->VST->Model()->TopNode(0), 6), QStringLiteral("查看"));

    // Edited: a cell through the grid's own editor.
    grid::TVSTNode* node = editor->VSTTransferor->Model()->TopNode(1);
    // The cell is focused and opened through the grid, so the change takes the way of a user's
    // edit and not the direct one of StoreCell.
    editor->VSTTransferor->SetFocusedNode(node, 3);
    ASSERT_TRUE(editor->VSTTransferor->EditNode(node, 3));
    auto* field = editor->VSTTransferor->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("HT3"));
    ASSERT_TRUE(editor->VSTTransferor->EndEdit());
    EXPECT_EQ(editor->CellText(1, 3), QStringLiteral("HT3"));

    // Deleted: the focused detail row, after the question.
    editor->VSTTransferor->SetFocusedNode(editor->VSTTransferor->Model()->TopNode(0), 0);
    ui().answer(true);
    QTest::mouseClick(editor->btnDel, Qt::LeftButton);
    ASSERT_EQ(editor->DetailCount(), 1);
    ui().clear();
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(LastMessage(), "保存成功。");
    // The single row HT3 shows that the save wrote the edit and also removed the deleted line from
    // the table.
    const auto stored = rows("SELECT CRF_ZRHTBH FROM QWT_FJM_GQZR_MXB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("CRF_ZRHTBH"), "HT3");
}

TEST_F(EquitySchedule, SavingRefusesWhatTheRecordsCheckRefuses) {
    equityIncome("甲", "GW1");
    Tfrm_GQZRFBMain* list = openList();
    ASSERT_NE(list, nullptr);
    Tfrm_GQZRFBEditor* editor = openEditor(list, 0);
    ASSERT_NE(editor, nullptr);
    // Closing unchanged asks nothing.
    ui().clear();
    // With nothing changed, Save answers true without a question, which is what lets an untouched
    // editor close silently.
    EXPECT_TRUE(editor->Save(false));
    EXPECT_TRUE(ui().messages().empty());
    // Only the registered capital is filled in and the other fields stay blank, so the record's
    // check has something to refuse.
    editor->Edits["BTZQYZCZB"]->setText(QStringLiteral("5"));
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_FALSE(ui().calls().empty());
    // This refusal is shown as a result text and not as a plain message, so the recorded calls are
    // examined instead of LastMessage.
    EXPECT_EQ(ui().calls().back().op, "ShowResultText");
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_GQZR_MXB").empty());
}

// A typed amount of the header or of a detail cell is read exactly as typed, or refused naming
// its field: no exponent, letter, minus or third decimal turns into a number.
TEST_F(EquitySchedule, TypedAmountsAreReadExactlyOrRefusedByName) {
    equityIncome("甲", "GW1");
    Tfrm_GQZRFBMain* list = openList();
    ASSERT_NE(list, nullptr);
    Tfrm_GQZRFBEditor* editor = openEditor(list, 0);
    ASSERT_NE(editor, nullptr);
    // All the other fields get acceptable values first, so a refusal below can only be about the
    // amount being tried.
    editor->Edits["BTZQYKJYWRBM"]->setText(QStringLiteral("91110000MA0000000X"));
    editor->Edits["GQZRSJ"]->setText(QStringLiteral("2020-01-05"));
    fillLine(*editor, 0, "HT1");
    const std::pair<const char*, const char*> header[] = {
        {"abc", "【被投资企业注册资本（投资额）】：[abc]不是正确的金额数据格式。"},
        {"1e5", "【被投资企业注册资本（投资额）】：[1e5]不是正确的金额数据格式。"},
        {"-1", "【被投资企业注册资本（投资额）】：[-1]不是正确的金额数据格式：不能为负数。"},
        {"12.345", "【被投资企业注册资本（投资额）】：[12.345]不是正确的金额数据格式：最多2位小数。"},
    };
    for (const auto& [typed, refusal] : header) {
        SCOPED_TRACE(typed);
        editor->Edits["BTZQYZCZB"]->setText(QString::fromUtf8(typed));
        ui().clear();
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(LastMessage(), refusal);
        EXPECT_EQ(editor->Edits["BTZQYZCZB"]->text().toStdString(), typed) << "kept for correction";
    }
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_GQZR_MXB").empty());
    const std::pair<const char*, const char*> cells[] = {
        {"1e5", "【股权转让份额】：[1e5]不是正确的金额数据格式。"},
        {"5000.001", "【股权转让份额】：[5000.001]不是正确的金额数据格式：最多2位小数。"},
    };
    for (const auto& [typed, refusal] : cells) {
        SCOPED_TRACE(typed);
        ui().clear();
        // StoreCell refuses at once, without waiting for the save, and the cell keeps the 100 from
        // fillLine, shown as 100.00.
        EXPECT_FALSE(editor->StoreCell(0, 4, QString::fromUtf8(typed)));
        EXPECT_EQ(LastMessage(), refusal);
        EXPECT_EQ(editor->CellText(0, 4), QStringLiteral("100.00"));
    }
    // The share of the company takes its four decimals exactly.
    EXPECT_TRUE(editor->StoreCell(0, 5, QStringLiteral("12.3456")));
    // The last header value tried is still in the field, so a good one has to replace it before
    // the save can succeed. It comes back as typed, decimals included.
    editor->Edits["BTZQYZCZB"]->setText(QStringLiteral("100000.25"));
    ui().clear();
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(LastMessage(), "保存成功。");
    EXPECT_EQ(editor->Edits["BTZQYZCZB"]->text().toStdString(), "100000.25");
}

TEST_F(EquitySchedule, TypeChangesResetTransfereesAndSearchIgnoresCase) {
    equityIncome("Abc", "GW1");
    equityIncome("Xyz", "GW2");
    Tfrm_GQZRFBMain* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->VST->RootNodeCount(), 2);
    // Only "Abc" contains "bc", so the search has to leave one row of the two.
    list->edtEdtXM->setText(QStringLiteral("bc"));
    QTest::mouseClick(list->btn1, Qt::LeftButton);
    ASSERT_EQ(list->VST->RootNodeCount(), 1);
    EXPECT_EQ(list->VST->NodeText(list->VST->Model()->TopNode(0), 1), QStringLiteral("Abc"));
    // btn6 drops the search condition; the same search button then brings both rows back.
    QTest::mouseClick(list->btn6, Qt::LeftButton);
    QTest::mouseClick(list->btn1, Qt::LeftButton);
    EXPECT_EQ(list->VST->RootNodeCount(), 2);

    Tfrm_GQZRFBEditor* editor = openEditor(list, 0);
    ASSERT_NE(editor, nullptr);
    // The region in column 13 is chosen while the transferee is an organisation, and the kind is
    // then changed back. The change has to reset the region to its unchosen text, so that nothing
    // of the former kind is saved.
    editor->StoreCell(0, 12, QStringLiteral("组织"));
    editor->StoreCell(0, 13, QStringLiteral("北京市"));
    editor->StoreCell(0, 12, QStringLiteral("自然人"));
    EXPECT_EQ(editor->CellText(0, 13), QStringLiteral("－请选择－"));
    EXPECT_TRUE(editor->CellText(0, 14).isEmpty());
    // The agent declaring makes every transferee the agent.
    editor->ChooseDeclarationType(0);
    EXPECT_EQ(editor->CellText(0, 12), QStringLiteral("组织"));
    std::string agent;
    GetGlobalKjywrInfo()->GetKJYWRMC(agent);
    EXPECT_EQ(editor->CellText(0, 15).toStdString(), agent);
    // The cells were changed, so closing asks whether to save. The answer has to be queued before
    // close() or the question would find none.
    ui().answer(false);  // leave without saving
    editor->close();
}

}  // namespace schedule_views_cases
}  // namespace qwt::nonres::views::test

namespace qwt::nonres::views::test {
namespace schedule_views_cases {

// ---- the one-off bonus and pension lists ---------------------------------------------------------------

TEST_F(NonresSchedules, OneOffBonusListLoadsTheMonthsRecordsAndThePensionListOpens) {
    auto manager = GetFJMTaxItemManager(FJMItemKind::QNJ);
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->Init(), 0);
    auto payees = TestEnv::get().payees();
    // The payee manager is shared between tests, so it is initialised only if no earlier use has
    // done so.
    if (!payees->IsInitialized()) payees->Init("", 0);
    const std::string nsrid = NewNsrid();
    ComPtr<INsrItem> payee = qwt::testsupport::NewPayee(nsrid, "BONUS", "G" + nsrid, "208", "P" + nsrid);
    payee->SetKJYWRID(TestEnv::AgentId);
    payee->SetRZSGLX(10);
    payee->SetGJ("840");
    payee->SetSBZT(2);
    payee->SetRZZT(1);
    ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
    ComPtr<IQWT_FJM_TaxItem> record;
    ASSERT_EQ(manager->NewTaxItem(record, ""), 0);
    // The order matters: the payee is attached before the basic data is updated, and the income is
    // set before CalcTax, which works from it. Only then is the record saved.
    record->SetNsr(payee.get());
    record->SetNSRID(nsrid);
    manager->UpdateTaxItemBasicData(record.get(), nullptr, false);
    manager->SetTextByPropName(record.get(), "SRE", "12000.00");
    record->CalcTax("");
    std::string options = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager->SaveObject(record.get(), options), 0) << LastMessage();

    auto* bonus = openEmbedded<TfrmFJMListBase>(&ViewCenter, "09-02-17-00", "Handle=0");
    ASSERT_TRUE(bonus);
    // The list loads after it has opened, so its rows are read only once it reports itself loaded;
    // the wait is limited, and running out of time fails the test.
    ASSERT_TRUE(WaitFor([bonus] { return bonus->Loaded(); }, 2500));
    EXPECT_EQ(bonus->TypeName, "QNJ");
    EXPECT_EQ(bonus->Grid()->DataList().size(), 1u);
    EXPECT_EQ(bonus->lblRS->text(), QStringLiteral("1"));

    auto* pension = openEmbedded<TfrmFJMListBase>(&ViewCenter, "09-02-18-00", "Handle=0");
    ASSERT_TRUE(pension);
    ASSERT_TRUE(WaitFor([pension] { return pension->Loaded(); }, 2500));
    EXPECT_EQ(pension->TypeName, "SSDYXSYYLJ");
    // The bonus record saved above must not turn up here: both lists are the same view class and
    // differ by the type they load.
    EXPECT_TRUE(pension->Grid()->DataList().empty());
}

}  // namespace schedule_views_cases
}  // namespace qwt::nonres::views::test

namespace qwt::nonres::views::test {
namespace schedule_views_cases {

// ---- the relief item editor --------------------------------------------------------------------------

class ReliefEditor : public NonresSchedules {
protected:
    void SetUp() override {
        NonresSchedules::SetUp();
        if (HasFatalFailure()) return;
        // Two payees give two summaries, of 100 and 60, so the editor has a next and a previous
        // one to page between.
        payeeWithIncome("甲", "0102", "100", "0");
        payeeWithIncome("乙", "0102", "60", "0");
        view_ = openSchedule();
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(view_->Summaries()->GetCount(), 2);
    }
    static bool editCell(grid::TVSTTree* tree, int row, int column, const QString& text) {
        grid::TVSTNode* node = tree->Model()->TopNode(row);
        tree->SetFocusedNode(node, column);
        if (!node || !tree->EditNode(node, column)) return false;
        // The cell's editor is the one child of the grid not hidden (hidden ones are done with).
        auto shown = [tree](auto* none) -> decltype(none) {
            // The argument is a null pointer used only for its type: decltype(none) becomes
            // QComboBox* or QLineEdit*, so one lambda searches for both.
            for (auto* w : tree->viewport()->findChildren<decltype(none)>())
                if (!w->isHidden()) return w;
            return nullptr;
        };
        // The combo box is looked for first because an editable one contains a line edit, which
        // the recursive search for line edits would find instead. A text that is not in the list
        // gives index -1, which leaves the combo without a choice.
        if (auto* combo = shown(static_cast<QComboBox*>(nullptr)))
            combo->setCurrentIndex(combo->findText(text));
        else if (auto* line = shown(static_cast<QLineEdit*>(nullptr)))
            line->setText(text);
        else
            return false;
        return tree->EndEdit();
    }
    TfrmFJMJMSXMgr* view_ = nullptr;
};

TEST_F(ReliefEditor, AnEmptySummaryOpensWithALineAndLeavingAsksToSave) {
    TfrmFJMJMSXEdit editor(kModeJS, view_->Summaries(), 0, [] {});
    // The editor offers a blank line although the summary has none. That line alone does not count
    // as a modification, yet it is enough to make leaving ask.
    EXPECT_EQ(editor.LineCount(), 1);
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.VSTEdit->NodeText(editor.VSTEdit->Model()->TopNode(0), 4), QStringLiteral("增加  删除"));
    EXPECT_FALSE(editor.btnPrev->isEnabled());
    EXPECT_TRUE(editor.btnNext->isEnabled());
    // The copy has a line the summary lacks: paging asks; 取消 stays on the summary.
    ui().answer(3);
    QTest::mouseClick(editor.btnNext, Qt::LeftButton);
    EXPECT_EQ(editor.Index(), 0);
    ASSERT_FALSE(ui().calls().empty());
    EXPECT_EQ(ui().calls().back().op, "MessageDlg");
    // 不保存 goes on to the last summary, where 下一条 is disabled.
    ui().answer(2);
    QTest::mouseClick(editor.btnNext, Qt::LeftButton);
    EXPECT_EQ(editor.Index(), 1);
    EXPECT_FALSE(editor.btnNext->isEnabled());
    EXPECT_TRUE(editor.btnPrev->isEnabled());
    // Neither answer may store the blank line that the editor added by itself.
    EXPECT_TRUE(rows("SELECT * FROM QWT_FJM_JMMXB").empty());
}

TEST_F(ReliefEditor, SavingAnIncompleteLineIsRefusedAndAFilledOneIsStored) {
    std::string item, nature;
    ASSERT_TRUE(reliefCodes("0102", item, nature)) << "the shipped relief dictionary offers no wage item";
    int refreshes = 0;
    // The callback refreshes the schedule's totals as well as counting, so the payee count checked
    // below comes from a real refresh.
    TfrmFJMJMSXEdit editor(kModeJS, view_->Summaries(), 0, [&refreshes, this] {
        ++refreshes;
        view_->RefreshTotals();
    });
    // The empty line's amounts do not add up to the total: 保存 checks and refuses.
    ui().clear();
    QTest::mouseClick(editor.btnSave, Qt::LeftButton);
    EXPECT_FALSE(editor.Saved());
    EXPECT_EQ(refreshes, 0);

    std::string itemName, natureName;
    auto dict = viewfw::GetJMXXYHCodeDict();
    // The cell editors offer names and not codes, so the codes are turned into the names to be
    // chosen.
    dict->GetYHJMSXMCByDM(item, itemName);
    dict->GetYHJMXZMCByDM(0, "0102", item, nature, natureName);
    // The relief item goes first because the natures offered in column 2 depend on it. The 100 in
    // column 3 then equals the summary's total, so the check on saving passes.
    ASSERT_TRUE(editCell(editor.VSTEdit, 0, 1, QString::fromStdString(itemName)));
    ASSERT_TRUE(editCell(editor.VSTEdit, 0, 2, QString::fromStdString(natureName)));
    ASSERT_TRUE(editCell(editor.VSTEdit, 0, 3, QStringLiteral("100")));
    EXPECT_TRUE(editor.Modified());
    ui().clear();
    QTest::mouseClick(editor.btnSave, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "保存成功。");
    EXPECT_TRUE(editor.Saved());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(rows("SELECT * FROM QWT_FJM_JMMXB").size(), 1u);
    EXPECT_EQ(view_->PayeeCount(kModeJS), 1);

    // Unchanged and adding up: 保存 saves nothing and still says so.
    ui().clear();
    QTest::mouseClick(editor.btnSave, Qt::LeftButton);
    // The two messages differ only in the final "。": with it the lines were stored, without it
    // there was nothing to store. The refresh count staying at 1 confirms the second.
    EXPECT_EQ(LastMessage(), "保存成功");
    EXPECT_EQ(refreshes, 1);
}

}  // namespace schedule_views_cases
}  // namespace qwt::nonres::views::test

namespace qwt::nonres::views::test {
namespace schedule_views_cases {

// A window standing for the caller: the messages the views send and post to it.
using viewfw::support::CallerProbe;

TEST_F(NonresSchedules, NextStepAsksTheCallerForTheDeclarationAndClosingTellsIt) {
    CallerProbe caller;
    // The probe window's handle is passed as the caller's, so whatever the view reports to its
    // caller arrives in the probe's list.
    const std::string params = "Handle=" + std::to_string(static_cast<long long>(win::HandleOf(&caller)));
    auto* view = qobject_cast<TfrmFJMJMSXMgr*>(win::WidgetOfHandle(ViewCenter(1, "09-02-14-00", params.c_str())));
    ASSERT_NE(view, nullptr);
    // The button closes the view and closing deletes it, so the test keeps a guarded pointer that
    // turns null and does not touch the view itself again.
    QPointer<TfrmFJMJMSXMgr> alive(view);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    WaitFor([view] { return !view->tmrInit->isActive(); });
    QTest::mouseClick(view->QWTSpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&alive] { return alive.isNull(); }));
    // A posted message arrives only when events are processed, so the test waits for both before
    // it counts them.
    WaitFor([&caller] { return caller.received.size() >= 2; });
    ASSERT_EQ(caller.received.size(), 2u);
    // The order is part of the check: the request to go to step 3 comes first, and the refresh of
    // the schedules follows from the closing.
    EXPECT_EQ(caller.received[0], std::make_pair(win::msg::GotoDeclareStep, std::intptr_t(3)));
    EXPECT_EQ(caller.received[1], std::make_pair(win::msg::RefreshSchedules, std::intptr_t(0)));
}

}  // namespace schedule_views_cases
}  // namespace qwt::nonres::views::test

namespace qwt::nonres::views::test {
namespace schedule_views_cases {

TEST_F(NonresSchedules, TreatyReportsGoOnePerFilledItemIntoTheZipWithoutOverwriting) {
    const std::string a = payeeWithIncome("甲", "0102", "0", "0", "20", "W1");
    income(a, "0102", "0", "0", "30", "W2");  // a second record: its own treaty item of the same payee
    payeeWithIncome("乙", "0102", "0", "0", "40", "W3");  // never filled: no report
    ComPtr<IQWT_FJM_JMQueryCondition> query;
    jm_->NewJMQueryCondition(query);
    query->SetJMFS(kModeSSXD);
    ComPtr<IQWT_FJM_SSXDItems> items;
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0);
    ASSERT_EQ(jm_->LoadSSXDObjects(query.get(), items, nullptr), 0);
    // Treaty items are made per income record and not per payee: W1 and W2 of 甲 give two, and W3
    // of 乙 gives the third.
    ASSERT_EQ(items->Count(), 3);
    int filled = 0;
    for (int i = 0; i < items->Count(); ++i) {
        ComPtr<IQWT_FJM_SSXDItem> item;
        items->GetItem(i, item);
        std::string nsrid;
        item->GetNSRID(nsrid);
        if (nsrid != a) continue;
        // Only the items of 甲 are filled and saved, so two reports are expected from the three
        // items.
        item->SetXDNR("11");
        item->SetSSXDDM("001");
        item->SetJMG_MC("Foo Ltd");
        ASSERT_EQ(jm_->SaveSSXDObject(item.get()), 0);
        ++filled;
    }
    ASSERT_EQ(filled, 2);
    TfrmFJMJMSXMgr* view = openSchedule();
    ASSERT_NE(view, nullptr);
    const fs::path zip = dir_ / "协定.zip";
    // The name is answered without an extension, and the export has to add .zip to it.
    ui().answerFile((dir_ / "协定").string());
    view->DoExportTreatyReports();
    ASSERT_EQ(LastMessage(), "导出成功。");
    ASSERT_TRUE(fs::exists(zip));
    const fs::path out = dir_ / "unzipped";
    fs::create_directories(out);
    std::string unzipped;
    ASSERT_TRUE(GetBaseFuncs()->UnzipFile(zip.string(), out.string(), unzipped));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are read
    // by position.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // Both reports belong to the same payee and would get the same name, so the second is told
    // apart by "(1)" and does not replace the first.
    EXPECT_EQ(names[1].find("(1).xlsx") != std::string::npos || names[0].find("(1).xlsx") != std::string::npos, true);
    EXPECT_EQ(names[0].rfind("甲_", 0), 0u);
    // The cells of the report as the spreadsheet service counts them.
    auto excel = GetGlobalExcelService();
    ASSERT_TRUE(excel->Open((out / names[0]).string()));
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
    excel->SetActiveSheet(0);
    excel->GetActiveSheet(sheet);
    ASSERT_TRUE(sheet);
    sheet->GetCells(cells);
    std::string mc;
    cells->GetText(1, 4, mc);
    EXPECT_EQ(mc, "Foo Ltd");
    // Which report is opened depends on how the names sort, so the expected amount follows the
    // name: the one with "(1)" holds the 30 of W2, the other the 20 of W1.
    EXPECT_DOUBLE_EQ(cells->GetNumber(4, 10), names[0].find("(1)") != std::string::npos ? 30.0 : 20.0);
    // The spreadsheet service is global, so the workbook is closed here and not left open for
    // whoever uses the service next.
    excel->Close();
}

}  // namespace schedule_views_cases
}  // namespace qwt::nonres::views::test
