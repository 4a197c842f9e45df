#pragma once
// The classified-income lists' and editors' tests: the views' fixture with payees of the staff
// register, records saved through the item managers, and the agent's gestures on the editors
// (choosing a payee in a search box, typing, choosing a combo item).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <string>

#include "classinc/views/flsdlists.h"
#include "classinc/views/tests/cifixture.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"

namespace qwt::classinc::views::test {

using testsupport::WhenModal;

// The window a list is told of its changes in: the messages it received.
using viewfw::support::CallerProbe;

class FLSDViewsTest : public CiViewsTest, protected testsupport::EditorGestures {
protected:
    void SetUp() override {
        CiViewsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::OfferExcelClass()) << "the spreadsheet class";
        SetFLSDEditRunner({});
    }
    void TearDown() override {
        SetFLSDEditRunner({});
        CiViewsTest::TearDown();
    }

    // The item manager of a kind, its loaded data dropped and its payees asked anew.
    static ComPtr<IQWT_FLSD_TaxItemManager> Manager(FLSDItemKind kind) {
        auto m = GetFLSDTaxItemManager(kind);
        if (!m) return m;
        m->Reset();
        if (!m->IsInitialized()) m->Init();
        ComPtr<INsrItems> payees;
        m->GetNsrInfos(payees);
        if (payees) payees->Clear();
        return m;
    }

    // A resident payee of the staff register; its payee id.
    std::string AddResident(const std::string& name) {
        const std::string nsrid = NewNsrid();
        EXPECT_TRUE(AddPayee(nsrid, name, NewIdNumber())) << name;
        return nsrid;
    }

    TfrmFLSDListBase* OpenList(const char* code, const std::string& params = "Handle=0") {
        auto* view = openEmbedded<TfrmFLSDListBase>(&ViewCenter, code, params);
        if (view) EXPECT_TRUE(WaitFor([view] { return view->Loaded(); }, 2500)) << "first load";
        return view;
    }

    bool Said(const std::string& part) const {
        for (const auto& m : ui().messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // The month's income records gone (between the cases of one test).
    void clearRows() {
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        if (cmd) cmd->ExecSQL("DELETE FROM QWT_FLSD_MXB");
    }
    bool SaidExactly(const std::string& text) const {
        for (const auto& m : ui().messages())
            if (m == text) return true;
        return false;
    }
    static std::string Text(QLabel* l) { return l->text().toStdString(); }
    static kit::TPopRec Entry(const char* key) { return {QString(), QString::fromUtf8(key), true, true}; }
};

}  // namespace qwt::classinc::views::test
