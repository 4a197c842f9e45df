// The restricted-share transfers on the classified desk: the desk's row, the list opened by its
// code, a transfer entered through the editor with the figures the record works out, and the
// month declared through the desk's declaration step against the stand-in.
#include <gtest/gtest.h>

#include <QTest>

#include "classinc/views/tests/flsdfixture.h"
#include "classinc/views/xsgaccess.h"
#include "classinc/views/xsgedit.h"
#include "classinc/views/xsglist.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::classinc::views::test {
namespace xsg_cases {

class XSGViews : public FLSDViewsTest {
protected:
    TfrmXSGList* OpenXSGList() {
        auto* view = openEmbedded<TfrmXSGList>(&ViewCenter, "05-02-04-00", "Handle=0");
        if (view) EXPECT_TRUE(WaitFor([view] { return view->Loaded(); }, 2500)) << "first load";
        return view;
    }
    // A transfer entered through the list's editor as the agent does: the payee chosen, the
    // share's fields typed; the editor's figures checked before the save.
    void EnterTransfer(TfrmXSGList* view, const std::string& name, const char* shares, const char* price,
                       const char* cost, const char* income, const char* subtotal, const char* tax) {
        bool shown = false;
        WhenModal<TfrmXSGEdit>([&](TfrmXSGEdit& d) {
            CloseWhenDone closer{d};
            shown = true;
            int at = -1;
            for (int i = 0; i < d.cbxNsr->count(); ++i)
                if (d.cbxNsr->itemText(i).startsWith(QString::fromStdString(name))) at = i;
            ASSERT_GT(at, 0) << "the payee is offered";
            d.ChoosePayee(at - 1);
            Type(d.edtZQZH, "A123456789");
            Type(d.edtGPDM, "600001");
            Type(d.edtGPMC, "测试股份");
            Type(d.edtMGJSJG, price);
            Type(d.edtZRGS, shares);
            Type(d.edtXSGYZ, cost);
            EXPECT_EQ(d.edtSRE->text().toStdString(), income);
            EXPECT_EQ(d.edtYZSFHJ->text().toStdString(), subtotal);
            EXPECT_EQ(d.edtSJYNSE->text().toStdString(), tax);
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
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
        const auto stored = rows("SELECT SRE, SJYNSE, ZRGS FROM QWT_FLSD_XSGZRSDB");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(Currency::parse(stored[0].at("SJYNSE")), Currency::parse(c.tax));
        delete view;
        ComPtr<IDBCommand> cmd;
        WtEnv::get().db()->NewCommand(0, cmd);
        if (cmd) cmd->ExecSQL("DELETE FROM QWT_FLSD_XSGZRSDB");
    }
}

// A save without a payee, or with a field the record refuses, says why and stores nothing.
TEST_F(XSGViews, TheEditorRefusesATransferWithoutPayeeOrShares) {
    const std::string name = "限售乙";
    AddResident(name);
    auto* view = OpenXSGList();
    ASSERT_TRUE(view);
    bool shown = false;
    WhenModal<TfrmXSGEdit>([&](TfrmXSGEdit& d) {
        CloseWhenDone closer{d};
        shown = true;
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(SaidExactly("请选择纳税人！")) << testing::PrintToString(ui().messages());
        d.ChoosePayee(0);
        Type(d.edtZQZH, "A1");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("【")) << testing::PrintToString(ui().messages());
        EXPECT_FALSE(d.Saved());
    });
    view->btn_AddClick();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(rows("SELECT WYID FROM QWT_FLSD_XSGZRSDB").empty());
    delete view;
}

}  // namespace xsg_cases
}  // namespace qwt::classinc::views::test
