// The restricted-share transfers on the classified desk: the desk's row, the list opened by its
// code, a transfer entered through the editor with the figures the record works out, and the
// month declared through the desk's declaration step against the stand-in.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTest>

#include <QLabel>
#include <QPlainTextEdit>

#include <filesystem>
#include <map>
#include <unistd.h>

#include "classinc/views/tests/flsdfixture.h"
#include "kernel/bo/declare/states.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/workbook.h"
#include "classinc/views/xsgdecl.h"
#include "testing/support/checks.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "classinc/views/xsgaccess.h"
#include "classinc/views/xsgedit.h"
#include "classinc/views/xsglist.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/footercheck.h"
#include "kernel/rtl/format.h"

namespace qwt::classinc::views::test {
namespace xsg_cases {

class XSGViews : public FLSDViewsTest {
protected:
    // The restricted-share declaration read afresh: a month an earlier case declared (its rows gone
    // with the family's tables) would keep the list closed to new transfers.
    void SetUp() override {
        FLSDViewsTest::SetUp();
        if (HasFatalFailure()) return;
        if (auto declare = GetXSGDeclareManager()) {
            declare->ResetDeclareInfo();
            declare->Init();
        }
    }
    TfrmXSGList* OpenXSGList() {
        auto* view = openEmbedded<TfrmXSGList>(&ViewCenter, "05-02-04-00", "Handle=0");
        if (!view) return nullptr;
        const bool loaded = WaitFor([view] { return view->Loaded() && view->Grid(); }, 2500);
        EXPECT_TRUE(loaded) << "first load: " << testing::PrintToString(ui().messages());
        return loaded ? view : nullptr;
    }
    // The editor of a new transfer for a new register payee, opened through the list's "添加" and
    // handed to check while it is open.
    template <class Check>
    void InNewTransferEditor(const std::string& payee, Check check) {
        AddResident(payee);
        auto* view = OpenXSGList();
        ASSERT_TRUE(view);
        bool shown = false;
        WhenModal<TfrmXSGEdit>([&](TfrmXSGEdit& d) {
            CloseWhenDone closer{d};
            shown = true;
            check(d);
        });
        view->btn_AddClick();
        EXPECT_TRUE(shown);
        delete view;
    }
    // A transfer entered through the list's editor as the agent does: the payee chosen, the
    // share's fields typed; the editor's figures checked before the save.
    void EnterTransfer(TfrmXSGList* view, const std::string& name, const char* shares, const char* price,
                       const char* cost, const char* income, const char* subtotal, const char* tax) {
        bool shown = false;
        WhenModal<TfrmXSGEdit>([&](TfrmXSGEdit& d) {
            CloseWhenDone closer{d};
            shown = true;
            EXPECT_EQ(d.lblSysTitle->text().toStdString(), "限售股转让所得 新增");
            int at = -1;
            for (int i = 0; i < d.cbxNsr->count(); ++i)
                if (d.cbxNsr->itemText(i).startsWith(QString::fromStdString(name))) at = i;
            ASSERT_GT(at, 0) << "the payee is offered";
            d.ChoosePayee(at - 1);
            Type(d.edtZQZH, "A123456789");
            Type(d.edtGPDM, "600001");
            d.edtGPMC->setText(QStringLiteral("测试股份"));  // the key simulator types ASCII only
            Type(d.edtMGJSJG, price);
            Type(d.edtZRGS, shares);
            Type(d.edtXSGYZ, cost);
            EXPECT_EQ(d.edtSRE->text().toStdString(), income);
            EXPECT_EQ(d.edtYZSFHJ->text().toStdString(), subtotal);
            EXPECT_EQ(d.edtSJYNSE->text().toStdString(), tax);
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            // Told, and kept open for the next transfer, as every editor does.
            EXPECT_TRUE(SaidExactly("新增成功！")) << testing::PrintToString(ui().messages());
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.cbxNsr->currentIndex(), 0);
            EXPECT_TRUE(d.edtZZHM->text().isEmpty());
            EXPECT_NE(d.edtZRGS->text().toStdString(), shares);
        });
        view->btn_AddClick();
        ASSERT_TRUE(shown);
    }
};

// The desk lists the transfers as one of its report rows, opened through the host by the row's code.
TEST_F(XSGViews, TheDeskListsTheTransfersRowAndItsCodeOpensTheList) {
    ASSERT_TRUE(GetFLSDXSGMgr()) << "the configuration's row resolves sharexfer's manager";
    ASSERT_TRUE(ServesCode("05-02-04-00"));
    auto* view = OpenXSGList();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Grid()->DataList().empty());
    EXPECT_EQ(Text(view->lblRS), "0");
    delete view;
}

// The name column shows a Latin name of twenty letters whole, in the font its cells use; with
// short names only it keeps its set width, and the columns after it stay where they were.
TEST_F(XSGViews, TheNameColumnTakesTheLongestNameListed) {
    QFont painted(QStringLiteral("微软雅黑"));
    painted.setPixelSize(14);
    const QString latin = QStringLiteral("CHRISTOPHER ANDERSON");
    for (const bool withLatin : {false, true}) {
        SCOPED_TRACE(withLatin);
        AddShareTransfer(withLatin ? latin.toStdString() : std::string("限售丁"), "1000", "10");
        auto* view = OpenXSGList();
        ASSERT_TRUE(view);
        const int name = view->Grid()->Columns().IndexOfCaption("姓名");
        ASSERT_GE(name, 0);
        const int width = view->Grid()->MainTree()->columnWidth(name);
        if (withLatin) EXPECT_LE(QFontMetrics(painted).horizontalAdvance(latin) + 8, width);
        else EXPECT_EQ(width, view->Grid()->Columns().GetItem(name)->Width);
        delete view;
    }
}

// Shares times price is the income; without cost and fees the subtotal is 15 % of it, the tax
// 20 % of the rest. With a cost given the subtotal is the cost.
TEST_F(XSGViews, ATransferEnteredThroughTheEditorIsTaxedShownAndStored) {
    struct Case {
        const char* shares;
        const char* price;
        const char* cost;
        const char* income;
        const char* subtotal;
        const char* tax;
    };
    for (const Case& c : {Case{"10000", "10.5", "0", "105000.00", "15750.00", "17850.00"},
                          Case{"2000", "3.123456", "1000", "6246.91", "1000.00", "1049.38"}}) {
        SCOPED_TRACE(c.shares);
        const std::string name = std::string("限售甲") + c.shares;
        AddResident(name);
        auto* view = OpenXSGList();
        ASSERT_TRUE(view);
        EnterTransfer(view, name, c.shares, c.price, c.cost, c.income, c.subtotal, c.tax);
        ASSERT_EQ(view->Grid()->DataList().size(), 1u) << testing::PrintToString(ui().messages());
        EXPECT_EQ(Text(view->lblRS), "1");
        EXPECT_EQ(Text(view->lblSRZE), c.income);
        EXPECT_EQ(Text(view->lblYINGKJSE), c.tax);
        // The payee's document type and nationality by their names, not their codes.
        auto* tree = view->Grid()->MainTree();
        // The price with its six places; it has no total in the footer.
        const int price = view->Grid()->Columns().IndexOfCaption("每股计税价格");
        ASSERT_GE(price, 0);
        EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), price).toStdString(),
                  FormatFloat("0.000000", std::stod(c.price)));
        ASSERT_LT(price, static_cast<int>(view->Grid()->SummaryValues().size()));
        EXPECT_EQ(view->Grid()->SummaryValues()[static_cast<std::size_t>(price)], "--");
        for (const auto& [caption, shown] : {std::pair{"证件类型", "居民身份证"}, std::pair{"国籍(地区)", "中国"}}) {
            const int col = view->Grid()->Columns().IndexOfCaption(caption);
            ASSERT_GE(col, 0) << caption;
            EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), col).toStdString(), shown) << caption;
        }
        const auto stored = rows("SELECT SRE, SJYNSE, ZRGS FROM QWT_FLSD_XSGZRSDB");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(Currency::parse(stored[0].at("SJYNSE")), Currency::parse(c.tax));
        delete view;
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        if (cmd) cmd->ExecSQL("DELETE FROM QWT_FLSD_XSGZRSDB");
    }
}

// The list's footer adds the amounts its cells show through the cells' typed answer: the same
// totals as the cells' texts parsed back, the price per share (six places) read as its text.
TEST_F(XSGViews, TheFooterAddsTheAmountsAsTheCellsShowThem) {
    auto* view = OpenXSGList();
    ASSERT_TRUE(view);
    auto manager = GetFLSDXSGMgr();
    ASSERT_TRUE(manager);
    const auto records = gridtest::MakeEdgeRecords([&] {
        ComPtr<IQWT_FLSD_XSGItem> item;
        manager->NewTaxItem(item);
        return item;
    });
    grid::TVSTColumns& columns = view->Grid()->Columns();
    const int price = columns.IndexOfCaption("每股计税价格");
    ASSERT_GE(price, 0);
    columns.GetItem(price)->Footer().SummaryType = grid::stSum;
    gridtest::ExpectTypedFooterAsText(records.rows, columns, view->Grid()->ValueAccessor());
    delete view;
}

// A stored transfer opened again keeps its payee and updates its own row (no second row); deleted,
// it leaves the month and its totals.
TEST_F(XSGViews, ATransferIsModifiedInPlaceAndDeleted) {
    AddShareTransfer("限售戊", "1000", "10");
    auto* view = OpenXSGList();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->DataList().size(), 1u);
    auto* tree = view->Grid()->MainTree();
    tree->ClearSelection();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    bool shown = false;
    WhenModal<TfrmXSGEdit>([&](TfrmXSGEdit& d) {
        CloseWhenDone closer{d};
        shown = true;
        EXPECT_EQ(d.lblSysTitle->text().toStdString(), "限售股转让所得 修改");
        EXPECT_FALSE(d.cbxNsr->isEnabled()) << "a stored transfer keeps its payee";
        EXPECT_TRUE(d.cbxNsr->currentText().startsWith(QStringLiteral("限售戊")));
        EXPECT_EQ(d.edtSRE->text().toStdString(), "10000.00");
        Type(d.edtZRGS, "2000");
        EXPECT_EQ(d.edtSRE->text().toStdString(), "20000.00");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("修改成功！")) << testing::PrintToString(ui().messages());
        EXPECT_TRUE(d.isVisible());
    });
    view->DoModify();
    ASSERT_TRUE(shown);
    const auto stored = rows("SELECT ZRGS, SRE FROM QWT_FLSD_XSGZRSDB");
    ASSERT_EQ(stored.size(), 1u) << "the row is updated, not added";
    EXPECT_EQ(Currency::parse(stored[0].at("SRE")), Currency::parse("20000"));
    EXPECT_EQ(Text(view->lblSRZE), "20000.00");

    tree->ClearSelection();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().answer(true);
    view->DoDelete();
    EXPECT_TRUE(view->Grid()->DataList().empty());
    EXPECT_EQ(Text(view->lblRS), "0");
    EXPECT_TRUE(rows("SELECT WYID FROM QWT_FLSD_XSGZRSDB").empty());
    delete view;
}

// A price or a number of shares emptied while typing counts as zero: the figures follow, and the
// log holds no error line for each keystroke.
TEST_F(XSGViews, AnEmptiedPriceOrShareCountIsZeroWithoutAnErrorLine) {
    InNewTransferEditor("限售己", [](TfrmXSGEdit& d) {
        Type(d.edtMGJSJG, "12.5");
        Type(d.edtZRGS, "1000");
        EXPECT_EQ(d.edtSRE->text().toStdString(), "12500.00");
        const std::size_t before = testsupport::logText().size();
        for (kit::TQWTEdit* edit : {d.edtZRGS, d.edtMGJSJG}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            EXPECT_EQ(d.edtSRE->text().toStdString(), "0.00");
        }
        const std::string log = testsupport::logText().substr(before);
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    });
}

// What the clerk types into the share fields is taken as typed or refused naming the field, the
// text kept for correction, nothing stored and no error line logged.
TEST_F(XSGViews, TypedSharesAndPricesAreTakenAsTypedOrRefusedByName) {
    struct Case {
        const char* field;  // "ZRGS" or "MGJSJG"
        const char* typed;
        const char* refusal;
    };
    const Case cases[] = {
        {"ZRGS", "-100", "【转让股数】：[-100]不是正确的数值数据格式：不能为负数。"},
        {"ZRGS", "1e20", "【转让股数】：[1e20]不是正确的数值数据格式。"},
        {"ZRGS", "123456789012345678901", "【转让股数】：[123456789012345678901]数据过大或者过小：最多9位。"},
        {"ZRGS", "10.5", "【转让股数】：[10.5]不是正确的数值数据格式：只能填写整数。"},
        {"MGJSJG", "-", "【每股计税价格】：[-]不是正确的金额数据格式。"},
        {"MGJSJG", "-100", "【每股计税价格】：[-100]不是正确的金额数据格式：不能为负数。"},
        {"MGJSJG", "abc", "【每股计税价格】：[abc]不是正确的金额数据格式。"},
        {"MGJSJG", "1.1234567", "【每股计税价格】：[1.1234567]不是正确的金额数据格式：最多6位小数。"},
    };
    InNewTransferEditor("限售庚", [&](TfrmXSGEdit& d) {
        d.ChoosePayee(0);
        Type(d.edtZQZH, "A123456789");
        Type(d.edtGPDM, "600001");
        d.edtGPMC->setText(QStringLiteral("测试股份"));
        Type(d.edtMGJSJG, "12.5");
        Type(d.edtZRGS, "1000");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            kit::TQWTEdit* edit = std::string(c.field) == "ZRGS" ? d.edtZRGS : d.edtMGJSJG;
            const std::size_t before = testsupport::logText().size();
            Type(edit, c.typed);
            ui().clear();
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            EXPECT_TRUE(SaidExactly(c.refusal)) << testing::PrintToString(ui().messages());
            EXPECT_EQ(edit->text().toStdString(), c.typed) << "kept for correction";
            EXPECT_EQ(d.focusWidget(), edit) << "the refused field takes the focus";
            EXPECT_FALSE(d.Saved());
            const std::string log = testsupport::logText().substr(before);
            EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
            Type(edit, std::string(c.field) == "ZRGS" ? "1000" : "12.5");
        }
        // Corrected, the figures are the typed ones.
        EXPECT_EQ(d.edtSRE->text().toStdString(), "12500.00");
    });
    EXPECT_TRUE(rows("SELECT WYID FROM QWT_FLSD_XSGZRSDB").empty());
}

// A save without a payee, or with a field the record refuses, says why and stores nothing.
TEST_F(XSGViews, TheEditorRefusesATransferWithoutPayeeOrShares) {
    InNewTransferEditor("限售乙", [&](TfrmXSGEdit& d) {
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("请选择纳税人！")) << testing::PrintToString(ui().messages());
        d.ChoosePayee(0);
        Type(d.edtZQZH, "A1");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("【")) << testing::PrintToString(ui().messages());
        EXPECT_FALSE(d.Saved());
    });
    EXPECT_TRUE(rows("SELECT WYID FROM QWT_FLSD_XSGZRSDB").empty());
}

// The template of the list's download, filled with a transfer of a register payee, is imported
// through the list; a workbook whose header is not the template's is refused with the reason.
TEST_F(XSGViews, TheItemsTemplateIsImportedThroughTheListAndAnotherWorkbookIsRefused) {
    namespace fs = std::filesystem;
    const std::string name = "限售丁";
    const std::string number = NewIdNumber();
    ASSERT_TRUE(AddPayee(NewNsrid(), name, number));
    const qwt::test::TempFolder tmp("xsgviews_");
    const auto& dir = tmp.path();
    auto wb = excel::Workbook::open(XSGTemplateFile(), {});
    ASSERT_TRUE(wb) << XSGTemplateFile();
    auto sheet = wb->sheet(0);
    std::map<std::string, int> col;
    for (int c = 0; c < 30; ++c) col[replaceAll(wb->text(*sheet, c, 0), "*", "")] = c;
    auto put = [&](const char* caption, const std::string& text) { wb->setText(*sheet, col.at(caption), 1, text); };
    put("姓名", name);
    put("证件类型", "居民身份证");
    put("证件号码", number);
    put("证券账户号", "A1234");
    put("股票代码", "600001");
    put("股票名称", "测试");
    put("每股计税价格", "2");
    put("转让股数", "1000");
    const std::string good = (dir / "good.xlsx").string();
    wb->saveAs(good);
    wb->setText(*sheet, col.at("股票名称"), 0, "股票简称");
    const std::string other = (dir / "other.xlsx").string();
    wb->saveAs(other);

    auto* view = OpenXSGList();
    ASSERT_TRUE(view);
    ui().answerFile(other);
    EXPECT_FALSE(view->DoImport());
    EXPECT_TRUE(SaidExactly("您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。"))
        << testing::PrintToString(ui().messages());
    EXPECT_TRUE(view->Grid()->DataList().empty());
    ui().answerFile(good);
    EXPECT_TRUE(view->DoImport()) << testing::PrintToString(ui().messages());
    ASSERT_EQ(view->Grid()->DataList().size(), 1u);
    EXPECT_EQ(Text(view->lblSRZE), "2000.00");
    EXPECT_EQ(Text(view->lblYINGKJSE), "340.00");  // (2,000 - 15 %) x 20 %
    delete view;
}

// The desk's row shows the month's transfers; step 3 sends their own return, whose feedback reaches
// "申报成功" and leaves nothing to send again; the classified return beside it is not touched.
TEST_F(XSGViews, TheDeskShowsTheTransfersAndStepThreeSendsTheirReturn) {
    AddShareTransfer("限售丙", "10000", "10.5");
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    auto* model = view->ReportGrid->Model();
    ASSERT_EQ(model->RootNodeCount(), 1);
    grid::TVSTNode* category = model->TopNode(0);
    model->InitNode(category);
    QStringList line;
    for (int c = 0; c < category->ChildCount(); ++c) {
        grid::TVSTNode* child = model->ChildNode(category, c);
        model->InitNode(child);
        if (view->ReportCellText(child, 0) != QStringLiteral("限售股转让所得")) continue;
        for (int col = 0; col < 6; ++col) line << view->ReportCellText(child, col);
    }
    EXPECT_EQ(line, (QStringList{"限售股转让所得", "已填写", "1", "105000.00", "17850.00", "17850.00"}));

    ASSERT_TRUE(EnterDeclareStep(view));
    Tfrm_XSGSent* sent = view->XSGSentView.data();
    ASSERT_TRUE(sent) << "the restricted-share return is docked in step 3";
    // sharexfer's declaration manager answers the common interface the desk asks it by.
    ComPtr<IInterface> service;
    GetServiceFactory()->GetService(IQWT_XSGZR_DeclareManager::IID, service);
    ASSERT_TRUE(service.as<IQWT_DeclareManager>());
    EXPECT_EQ(sent->lblSbzt->text(), QStringLiteral("待申报"));
    EXPECT_TRUE(sent->lblTotals->text().contains(QStringLiteral("申报人数：1"))) << sent->lblTotals->text().toStdString();
    ASSERT_TRUE(sent->btnSent->isVisible());
    ASSERT_TRUE(sent->btnSent->isEnabled());
    // Its commands stand in the order of the classified return's panel above it: the export
    // first, the send last.
    EXPECT_LT(sent->ppGenerateReport->x() + sent->ppGenerateReport->width(), sent->btnSent->x());

    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    FetchFeedbackAtOnce();
    Click(sent->btnSent);
    const bool ok = WaitFor([&] {
        if (sent->lblSbzt->text().startsWith(QStringLiteral("申报成功"))) return true;
        if (sent->btnFeedback->isVisible()) Click(sent->btnFeedback);
        return false;
    }, 10000);
    ASSERT_TRUE(ok) << sent->lblSbzt->text().toStdString() << " / " << testing::PrintToString(ui().messages())
                    << sent->LogText();
    EXPECT_GE(TestNet::get().postCount("ND002"), 1);
    EXPECT_TRUE(GetXSGDeclareManager()->IsDeclared());
    EXPECT_FALSE(sent->btnSent->isVisible()) << "a declared month is not sent again";
    EXPECT_FALSE(GetFLSDDeclareManager()->IsDeclared()) << "the classified return is its own";
    // The return's standard form, under the name the agent chose.
    {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("xsgform_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ui().clear();
        ui().clearAnswers();
        ui().answerFile((dir / "form").string());
        emit sent->ppGenerateReport->popSelect({QStringLiteral("标准表样"), QStringLiteral("export_standard_form")});
        EXPECT_TRUE(SaidExactly("导出申报表成功！")) << testing::PrintToString(ui().messages());
        EXPECT_TRUE(fs::exists(dir / "form.xlsx")) << "the standard form is the .xlsx workbook it says it is";
        EXPECT_FALSE(fs::exists(dir / "form.xls.xlsx"));
        fs::remove_all(dir);
    }
    // The list of a declared month takes nothing new.
    auto* list = OpenXSGList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->IsDeclared);
    EXPECT_FALSE(list->btn_Add->isEnabled());
    delete list;

    // Paid through the payment, which stores its own copy of the month's record: the panel shown
    // again says so at once, not only after the next feedback.
    {
        ComPtr<IInterface> service;
        GetServiceFactory()->GetService(PayFamilySB0636, service);
        if (!service) GetServiceFactory()->CreateService(PayFamilySB0636.toString(), IPayDeclareFamily::IID, service);
        auto pay = service.as<IPayDeclareFamily>();
        ASSERT_TRUE(pay);
        ComPtr<IQWT_DeclareInfos> records;
        ASSERT_EQ(pay->LoadDataList(0, records), 0);
        ComPtr<IQWT_DeclareInfo> paid;
        for (int i = 0; records && i < records->GetCount() && !paid; ++i) {
            ComPtr<IQWT_DeclareInfo> r;
            records->GetItem(i, r);
            if (r && IsDeclared(r)) paid = r;  // the month declared above
        }
        ASSERT_TRUE(paid);
        paid->SetKKFKBZ(PayDone);
        ASSERT_EQ(pay->SaveDeclareInfo(paid.get()), 0);
        sent->hide();
        sent->show();
        EXPECT_FALSE(sent->lblSbzt->text().contains(QStringLiteral("待缴款"))) << sent->lblSbzt->text().toStdString();
    }

    // 更正申报 asks the clerk once: the desk's question, not the manager's again.
    ASSERT_TRUE(sent->btnUpdate->isVisible());
    ui().clear();
    ui().clearAnswers();
    ui().answer(true);
    Click(sent->btnUpdate);
    ASSERT_TRUE(WaitFor([&] { return Said("已启动更正申报"); })) << testing::PrintToString(ui().messages());
    const auto& said = ui().messages();
    EXPECT_EQ(std::count(said.begin(), said.end(), "是否确认要进行更正（更正后，后续所得月份无需逐月更正）？"), 1)
        << testing::PrintToString(said);
}

}  // namespace xsg_cases
}  // namespace qwt::classinc::views::test
