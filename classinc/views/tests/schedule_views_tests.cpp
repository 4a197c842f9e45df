// The classified-income schedule views driven through their widgets, on classinccore: the relief
// schedule (sorting, the first load, the import as a change, the caller's messages), the donation
// list, editor and orphan dialog, and the equity-transfer list and editor's opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classinc/views/sched_gqzr.h"
#include "classinc/views/sched_jmsx.h"
#include "classinc/views/sched_jzqk.h"
#include "classinc/views/tests/cifixture.h"
#include "kernel/getters.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/win/winmsg.h"
#include "testing/support/checks.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/jmsxedit.h"

namespace qwt::classinc::views::test {
namespace schedule_views_cases {

using testsupport::exec;
namespace fs = std::filesystem;

// A window standing for the caller: the messages the views send and post to it.
using viewfw::support::CallerProbe;

class CiSchedules : public CiViewsTest {
protected:
    void SetUp() override {
        CiViewsTest::SetUp();
        if (HasFatalFailure()) return;
        // The family's tables exist once the month's declaration record was asked for (the
        // schedules were loaded by the family's fixture).
        ComPtr<IQWT_DeclareInfo> info;
        if (auto declare = GetFLSDDeclareManager()) declare->GetDeclareInfo(info);
        polls_ = std::make_unique<QObject>();
    }
    void TearDown() override {
        polls_.reset();  // a wait of this test ends with it
        std::vector<QPointer<QWidget>> views;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmJMSXMgr*>(w) || qobject_cast<Tfrm_QtfbJZQKFB*>(w) ||
                qobject_cast<Tfrm_GQZRFBMain*>(w) || qobject_cast<Tfrm_GQZRFBEditor*>(w))
                views.emplace_back(w);
        for (const QPointer<QWidget>& view : views) delete view.data();
        if (auto gq = GetFLSDGQZRFBManager()) gq->Clear();
        CiViewsTest::TearDown();
    }

    // The month's donation list, shown with its one payee, and the editor of that payee.
    Tfra_JZQKEdit* openDonationEditor(Tfrm_QtfbJZQKFB*& list) {
        list = open<Tfrm_QtfbJZQKFB>("05-03-03-00");
        if (!list || !WaitFor([list] { return list->Grid->RootNodeCount() == 1; })) return nullptr;
        list->OpenEditor(0);
        return list->Editor;
    }

    // Runs act on the shown dialog of type D once it shows, however late its modal loop starts;
    // fails the test when none shows.
    template <class D>
    void WhenShown(std::function<void(D&)> act) {
        auto* poll = new QTimer(polls_.get());
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, polls_.get(), [poll, tries, act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    act(*d);
                    return;
                }
            if (++*tries > 300) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "no dialog showed";
            }
        });
        poll->start(10);
    }

    // A payee of the register declared in detail (the relief schedule lists only those).
    std::string payee(const std::string& name) {
        const std::string nsrid = NewNsrid();
        ComPtr<INsrItem> p = AddPayee(nsrid, name, NewIdNumber());
        EXPECT_TRUE(p);
        if (p) {
            p->SetSBFS(1);
            EXPECT_EQ(TestEnv::get().payees()->SaveNsrItem(p.get()), 0);
        }
        return nsrid;
    }
    static std::string agent() { return std::to_string(TestEnv::AgentId); }
    // An income record of the month with relief amounts.
    void relief(const std::string& nsrid, const std::string& sdxm, const char* jmse, const char* mssd) {
        exec("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF, JMSE, MSSD) VALUES (" + agent() + ", '" + nsrid +
             sdxm + "', '" + nsrid + "', '" + sdxm + "', '" + kMonth + "', " + jmse + ", " + mssd + ")");
    }
    // An income record of the month with a donation deduction (type 0 limited, 1 full).
    void donation(const std::string& nsrid, const char* zykcjze, const char* sjjze, int jzlx) {
        exec("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF, ZYKCJZE, SJJZE, JZLX) VALUES (" + agent() +
             ", 'D" + nsrid + "', '" + nsrid + "', '0701', '" + kMonth + "', " + zykcjze + ", " + sjjze + ", " +
             std::to_string(jzlx) + ")");
    }
    void storedDonation(const std::string& nsrid, const char* voucher, const char* amount) {
        exec("INSERT INTO QWT_FLSD_JZMXB (KJYWRID, NSRID, SDYF, JZLX, XMMC, SJZDWMC, SJZDWKJYWRBM, JZPZH, JZJE) VALUES (" +
             agent() + ", '" + nsrid + "', '" + kMonth + "', 0, '助学', '基金会', '91110000X', '" + voucher + "', " +
             amount + ")");
    }
    template <class View>
    View* open(const char* code, const std::string& params = "") {
        auto* view = qobject_cast<View*>(win::WidgetOfHandle(ViewCenter(1, code, params.c_str())));
        if (view) view->show();
        return view;
    }
    TfrmJMSXMgr* openRelief(const std::string& params = "") {
        auto* view = open<TfrmJMSXMgr>("05-03-01-00", params);
        if (view) WaitFor([view] { return !view->tmrInit->isActive(); });
        QApplication::processEvents();
        return view;
    }
    static QStringList column(grid::TVSTTree* tree, int col) {
        QStringList texts;
        for (int i = 0; i < tree->RootNodeCount(); ++i) texts << tree->NodeText(tree->Model()->TopNode(i), col);
        return texts;
    }

    qwt::test::TempFolder tmp_{"ci_sched_"};
    fs::path dir_ = tmp_.path();
    std::unique_ptr<QObject> polls_;  // the waits for dialogs of the running test
};

// ---- the relief schedule --------------------------------------------------------------------------

TEST_F(CiSchedules, ReliefOpensOnTheFilledKindAndSortsAmountsAsExactDecimals) {
    // 10.40 and 10.60 are one whole number apart from nothing: they must not tie.
    relief(payee("甲"), "0701", "10.60", "0");
    relief(payee("乙"), "0701", "9.50", "0");
    relief(payee("丙"), "0701", "10.40", "0");
    TfrmJMSXMgr* view = openRelief();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Mode(), viewfw::sched::kJMSXModeJS) << "no exempt income: the reductions show";
    ASSERT_EQ(view->VSTJMSX->RootNodeCount(), 3);
    EXPECT_EQ(column(view->VSTJMSX, 6), (QStringList{"未填写", "未填写", "未填写"}));
    EXPECT_EQ(column(view->VSTJMSX, 7), (QStringList{"填写", "填写", "填写"}));
    view->VSTJMSX->OnHeaderClick(5, Qt::LeftButton);
    EXPECT_EQ(column(view->VSTJMSX, 5), (QStringList{"9.50", "10.40", "10.60"}));
    view->VSTJMSX->OnHeaderClick(5, Qt::LeftButton);
    EXPECT_EQ(column(view->VSTJMSX, 5), (QStringList{"10.60", "10.40", "9.50"}));
    EXPECT_EQ(view->PayeeCount(viewfw::sched::kJMSXModeJS), 0) << "unfilled rows count no payee";
}

TEST_F(CiSchedules, ReliefFirstLoadThatFailsIsTold) {
    relief(payee("甲"), "0701", "10", "0");
    // The month's income records cannot be read.
    exec("ALTER TABLE QWT_FLSD_MXB RENAME TO QWT_FLSD_MXB_AWAY");
    TfrmJMSXMgr* view = openRelief();
    exec("ALTER TABLE QWT_FLSD_MXB_AWAY RENAME TO QWT_FLSD_MXB");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->VSTJMSX->RootNodeCount(), 0);
    EXPECT_EQ(LastMessage().rfind("获取减免事项失败：", 0), 0u) << LastMessage();
}

TEST_F(CiSchedules, ReliefEditorSaveIsAChangeTheCallerHearsOfOnClose) {
    relief(payee("甲"), "0701", "100", "0");
    CallerProbe caller;
    const std::string params = "Handle=" + std::to_string(static_cast<long long>(win::HandleOf(&caller)));
    {
        // Opened and closed without a change: the caller hears nothing.
        TfrmJMSXMgr* view = openRelief(params);
        ASSERT_NE(view, nullptr);
        delete view;
        QApplication::processEvents();
        EXPECT_TRUE(caller.received.empty());
    }
    TfrmJMSXMgr* view = openRelief(params);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->ShownSummaries()->GetCount(), 1);
    EXPECT_FALSE(view->Changed());

    // One line filled and saved in the editor the row opens.
    bool saved = false;
    WhenShown<viewfw::sched::TJMSXEditBase>([&](viewfw::sched::TJMSXEditBase& e) {
        ComPtr<IQWT_JMItems> lines;
        e.WorkingCopy()->GetJMItems(lines);
        ComPtr<IQWT_JMItem> line;
        if (lines) lines->GetItem(0, line);
        if (line) {
            line->SetJMSX("SX1");
            line->SetJMXZ("XZ1");
        }
        e.EndCellEdit(0, 3, QStringLiteral("100"));
        saved = e.SaveClick();
        e.close();
    });
    view->EditRow(0);
    EXPECT_TRUE(saved) << LastMessage();
    EXPECT_EQ(rows("SELECT * FROM QWT_FLSD_JMMXB").size(), 1u);
    EXPECT_TRUE(view->Changed());
    EXPECT_EQ(view->PayeeCount(viewfw::sched::kJMSXModeJS), 1);
    EXPECT_EQ(view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(0), 7), QStringLiteral("查看"));

    // "下一步": step 3 asked for at once, the refresh posted as the view goes.
    QPointer<TfrmJMSXMgr> alive(view);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QTest::mouseClick(view->QWTSpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&alive] { return alive.isNull(); }));
    WaitFor([&caller] { return caller.received.size() >= 2; });
    ASSERT_EQ(caller.received.size(), 2u);
    EXPECT_EQ(caller.received[0], std::make_pair(win::msg::GotoDeclareStep, std::intptr_t(3)));
    EXPECT_EQ(caller.received[1], std::make_pair(win::msg::RefreshSchedules, std::intptr_t(0)));
}

TEST_F(CiSchedules, ReliefExportWithNothingToExportSaysSoWithTheMonth) {
    TfrmJMSXMgr* view = openRelief();
    ASSERT_NE(view, nullptr);
    ui().clear();
    view->DoExportSchedule();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"您在[2020年01月]没有可导出的事项。"});
}

// ---- the donation schedule ------------------------------------------------------------------------

TEST_F(CiSchedules, DonationListReloadsTheMonthAtEveryOpeningAndOffersToClearOrphans) {
    const std::string a = payee("甲"), b = payee("乙");
    donation(a, "3000", "3000", 0);
    storedDonation(b, "V9", "50");  // b has no classified record: its rows are orphans
    bool offered = false;
    WhenShown<Tfrm_QtfbJZQKErrorInfo>([&](Tfrm_QtfbJZQKErrorInfo& d) {
        offered = true;
        EXPECT_TRUE(WaitFor([&d] { return d.Grid->RootNodeCount() == 1; }));
        if (d.Grid->RootNodeCount() == 1)
            EXPECT_EQ(d.Grid->NodeText(d.Grid->Model()->TopNode(0), 0),
                      QStringLiteral("未填写准予扣除的捐赠额，无需填写捐赠情况附表"));
        d.btnOKClick();
        d.btnCancelClick();
    });
    auto* list = open<Tfrm_QtfbJZQKFB>("05-03-03-00");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&offered] { return offered; }));
    EXPECT_TRUE(rows("SELECT * FROM QWT_FLSD_JZMXB WHERE NSRID = '" + b + "'").empty());
    ASSERT_EQ(list->Grid->RootNodeCount(), 1);
    EXPECT_EQ(list->Grid->NodeText(list->Grid->Model()->TopNode(0), 7), QStringLiteral("填写"));
    EXPECT_EQ(list->Grid->NodeText(list->Grid->Model()->TopNode(0), 6), QStringLiteral("未填写"));
    delete list;

    // A deduction entered since: the next opening shows it.
    donation(b, "500", "500", 0);
    list = open<Tfrm_QtfbJZQKFB>("05-03-03-00");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(WaitFor([list] { return list->Grid->RootNodeCount() == 2; }));
}

TEST_F(CiSchedules, DonationEditorAddsDeletesRefusesAndSavesThePayeesRows) {
    const std::string a = payee("甲");
    donation(a, "3000", "3000", 0);
    Tfrm_QtfbJZQKFB* list = nullptr;
    Tfra_JZQKEdit* e = openDonationEditor(list);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsEdit);
    // An empty payee shows one row at once; its operation cell offers both operations.
    ASSERT_EQ(e->RowCount(), 1);
    EXPECT_EQ(e->OperationText(0), QStringLiteral("增加  删除"));
    EXPECT_FALSE(e->CanEditCell(0, 2)) << "a payee of one type keeps it";
    // The halves of the cell pick the operation; the middle picks none.
    const int left = e->Grid->header()->sectionViewportPosition(1), width = e->Grid->header()->sectionSize(1);
    EXPECT_EQ(e->PickOperation(left + width / 4, e->OperationText(0)), QStringLiteral("增加"));
    EXPECT_EQ(e->PickOperation(left + width * 3 / 4, e->OperationText(0)), QStringLiteral("删除"));
    EXPECT_TRUE(e->PickOperation(left + width / 2, e->OperationText(0)).isEmpty());
    e->CellClick(0, 1, left + width / 4);
    ASSERT_EQ(e->RowCount(), 2);
    EXPECT_EQ(e->OperationText(0), QStringLiteral("删除"));
    ui().answer(true);
    e->CellClick(1, 1, left + width * 3 / 4);
    ASSERT_EQ(e->RowCount(), 1);

    // The empty row is refused by the manager's check; the editor stays with its changes.
    ui().clear();
    e->btnSaveClick();
    EXPECT_FALSE(ui().messages().empty());
    EXPECT_TRUE(rows("SELECT * FROM QWT_FLSD_JZMXB").empty());
    for (auto [column, text] : std::vector<std::pair<int, const char*>>{
             {3, "助学"}, {4, "基金会"}, {5, "91110000X"}, {6, "PZ1"}, {7, "3,000.00"}})
        e->StoreCell(0, column, QString::fromUtf8(text));
    EXPECT_EQ(e->CellText(0, 7), QStringLiteral("3,000.00"));
    ui().clear();
    e->btnSaveClick();
    EXPECT_EQ(LastMessage(), "保存成功。");
    const auto stored = rows("SELECT JZPZH, JZJE FROM QWT_FLSD_JZMXB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("JZPZH"), "PZ1");
    // Back to the list, which loads again and shows the payee filled.
    e->btnBackClick();
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsList);
    EXPECT_EQ(list->Grid->NodeText(list->Grid->Model()->TopNode(0), 6), QStringLiteral("已填写"));
}

// A text cell too narrow for its text shows the whole text on hover; one wide enough, an amount
// or an operation cell shows none.
TEST_F(CiSchedules, DonationAndReliefEditorsShowCutTextWholeOnHover) {
    const std::string a = payee("甲");
    donation(a, "3000", "3000", 0);
    relief(a, "0701", "100", "0");
    auto hintOf = [](grid::TVSTTree* tree, int column) {
        return tree->Model()->data(tree->Model()->IndexOf(tree->Model()->TopNode(0), column), Qt::ToolTipRole).toString();
    };
    Tfrm_QtfbJZQKFB* list = nullptr;
    Tfra_JZQKEdit* e = openDonationEditor(list);
    ASSERT_NE(e, nullptr);
    const QString unit = QStringLiteral("北京市海淀区某某教育发展基金会附属希望工程助学专项管理委员会");
    e->StoreCell(0, 4, unit);
    e->StoreCell(0, 7, QStringLiteral("3000"));
    e->Grid->setColumnWidth(4, 2000);
    EXPECT_TRUE(hintOf(e->Grid, 4).isEmpty());
    e->Grid->setColumnWidth(4, 60);
    EXPECT_EQ(hintOf(e->Grid, 4), unit);
    e->Grid->setColumnWidth(7, 10);
    EXPECT_TRUE(hintOf(e->Grid, 7).isEmpty()) << "an amount is no text";
    e->Grid->setColumnWidth(1, 10);
    EXPECT_TRUE(hintOf(e->Grid, 1).isEmpty()) << "the operations are no text of the row";
    ui().answer(2);  // 不保存
    e->btnBackClick();

    TfrmJMSXMgr* view = openRelief();
    ASSERT_NE(view, nullptr);
    viewfw::sched::TJMSXEditBase editor(NewFLSDReliefFamily(), 0, view->ShownSummaries(), 0, [] {});
    ComPtr<IQWT_JMItems> lines;
    editor.WorkingCopy()->GetJMItems(lines);
    ComPtr<IQWT_JMItem> line;
    if (lines) lines->GetItem(0, line);
    ASSERT_TRUE(line);
    line->SetJMSX("SXA031900783");
    line->SetJMXZ("0005013001");
    const QString item = editor.VSTEdit->NodeText(editor.VSTEdit->Model()->TopNode(0), 1);
    ASSERT_FALSE(item.isEmpty());
    editor.VSTEdit->setColumnWidth(1, 2000);
    EXPECT_TRUE(hintOf(editor.VSTEdit, 1).isEmpty());
    editor.VSTEdit->setColumnWidth(1, 10);
    EXPECT_EQ(hintOf(editor.VSTEdit, 1), item);
    editor.VSTEdit->setColumnWidth(3, 5);
    EXPECT_TRUE(hintOf(editor.VSTEdit, 3).isEmpty()) << "an amount is no text";
}

TEST_F(CiSchedules, DonationEditorAsksBeforeLeavingUnsavedRows) {
    donation(payee("甲"), "3000", "3000", 0);
    Tfrm_QtfbJZQKFB* list = nullptr;
    Tfra_JZQKEdit* e = openDonationEditor(list);
    ASSERT_NE(e, nullptr);
    e->StoreCell(0, 3, QStringLiteral("助学"));
    ui().answer(3);  // 取消
    e->btnBackClick();
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsEdit);
    ui().answer(1);  // 保存, refused by the check: still in the editor
    e->btnBackClick();
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsEdit);
    ui().answer(2);  // 不保存
    e->btnBackClick();
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsList);
    EXPECT_TRUE(rows("SELECT * FROM QWT_FLSD_JZMXB").empty());
}

TEST_F(CiSchedules, ADeclaredMonthIsOnlyShownInTheDonationAndReliefViews) {
    const std::string a = payee("甲");
    donation(a, "3000", "3000", 0);
    relief(a, "0701", "100", "0");
    ComPtr<IQWT_DeclareInfo> info;
    GetFLSDDeclareManager()->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    info->SetSBBZ(2);  // declared, in memory

    auto* list = open<Tfrm_QtfbJZQKFB>("05-03-03-00");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return list->Grid->RootNodeCount() == 1; }));
    EXPECT_FALSE(list->IsEditable());
    EXPECT_EQ(list->Grid->NodeText(list->Grid->Model()->TopNode(0), 7), QStringLiteral("查看"));
    list->OpenEditor(0);
    Tfra_JZQKEdit* e = list->Editor;
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->btnSave->isEnabled());
    EXPECT_EQ(e->RowCount(), 0) << "no empty row is offered to a declared month";
    e->btnBackClick();  // leaves without a question
    EXPECT_EQ(list->pgBase->currentWidget(), list->tsList);

    TfrmJMSXMgr* view = openRelief();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->VSTJMSX->RootNodeCount(), 1);
    EXPECT_EQ(view->VSTJMSX->NodeText(view->VSTJMSX->Model()->TopNode(0), 7), QStringLiteral("查看"));
    viewfw::sched::TJMSXEditBase editor(NewFLSDReliefFamily(), 0, view->ShownSummaries(), 0, [] {});
    EXPECT_FALSE(editor.btnSave->isEnabled());
    EXPECT_EQ(editor.LineCount(), 0);
}

// ---- the equity-transfer schedule -----------------------------------------------------------------

TEST_F(CiSchedules, EquityEditorOpensOnlyWithTheCallerAndAKnownEntry) {
    const std::string a = payee("甲");
    exec("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF) VALUES (" + agent() + ", 'GW1', '" + a +
         "', '0905', '" + kMonth + "')");
    auto gq = GetFLSDGQZRFBManager();
    ASSERT_TRUE(gq);
    ASSERT_TRUE(gq->Init(0, nullptr));
    for (const char* params : {"", "GQZRWYID=GW1", "PreHandle=0;GQZRWYID=GW1", "PreHandle=x;GQZRWYID=GW1",
                               "PreHandle=77", "PreHandle=77;GQZRWYID=NONE"})
        EXPECT_EQ(ViewCenter(1, "05-03-04-00", params), -1) << params;

    auto* list = open<Tfrm_GQZRFBMain>("05-03-02-00");
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(list->VST->RootNodeCount(), 1);
    // The list opens the editor through the host, under this family's code.
    hostFunctions().clear();
    list->OpenEditor(0);
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    const auto& request = hostFunctions().requests[0];
    EXPECT_NE(request.code.find("300-05-03-04-00"), std::string::npos) << request.code;
    const std::intptr_t h = ViewCenter(1, "05-03-04-00", request.params.c_str());
    ASSERT_NE(h, -1);
    auto* editor = qobject_cast<Tfrm_GQZRFBEditor*>(win::WidgetOfHandle(h));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->DetailCount(), 1);
    editor->ChooseDeclarationType(1);
    EXPECT_TRUE(editor->Edits["BTZQYMC"]->isReadOnly()) << "the enterprise's name is the agent's when it declares";
    editor->ChooseDeclarationType(0);
    EXPECT_FALSE(editor->Edits["BTZQYMC"]->isReadOnly());
    ui().answer(false);  // drop the changes on closing
    editor->close();
}

}  // namespace schedule_views_cases
}  // namespace qwt::classinc::views::test
