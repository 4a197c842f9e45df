#pragma once
// The edit dialogs' tests, and the ground of the non-resident views' month tests (nrfixture.h):
// the withholding views' fixture with the non-resident core loaded, the item managers of the
// types, the family's detail rows emptied before every test, passport payees, and the agent's
// gestures on the dialogs (choosing a payee in a search box, typing, choosing a combo item).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/intf/nonresmgr.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::nonres::views::test {

using wagetax::views::test::ViewsEnv;
using wagetax::views::test::ViewsTest;
using wagetax::views::test::WhenModal;
using wagetax::test::WtEnv;

class NrEditTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        if (HasFatalFailure()) return;
        static bool loaded = false;
        if (!loaded) {
            loaded = GetServiceFactory()->LoadModule(WtEnv::get().programFolder() + "nonrescore.so");
            ASSERT_TRUE(loaded) << "nonrescore.so";
        }
        ComPtr<IDBCommand> cmd;
        WtEnv::get().db()->NewCommand(0, cmd);
        ASSERT_TRUE(cmd);
        for (const char* table : {"QWT_FJM_LDSDB", "QWT_FJM_FLDSDB"})
            if (WtEnv::get().db()->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
    }

    // A payee with a passport (a non-resident may only be one of those) saved in the staff
    // register, employment type as given (29 other), detail declaration unless sbfs says 2.
    ComPtr<INsrItem> AddForeigner(const std::string& name, std::int32_t employment = 29, const std::string& gh = "",
                                  std::int32_t sbfs = 1) {
        auto payees = WtEnv::get().payees();
        if (!payees) {
            ADD_FAILURE() << "no staff register";
            return {};
        }
        if (!payees->IsInitialized()) payees->Init("", 0);
        static int serial = 0;
        const std::string nsrid = NewNsrid();
        auto payee = wagetax::test::NewPayee(nsrid, name, gh, "208", "PX" + std::to_string(880000 + ++serial));
        payee->SetKJYWRID(WtEnv::AgentId);
        payee->SetRZSGLX(employment);
        payee->SetNSRZT(0);
        payee->SetSBFS(sbfs);
        payee->SetGJ("840");
        payee->SetSBZT(2);
        payee->SetRZZT(1);
        if (payees->SaveNsrItem(payee.get()) != 0) {
            ComPtr<IErrorInfo> e;
            payees->GetErrorInfo(e);
            std::string text;
            if (e) e->GetErrorMsg(text);
            ADD_FAILURE() << "payee not saved: " << text;
            return {};
        }
        return payee;
    }

    // The item manager of a per-type interface, its loaded data dropped.
    template <class I>
    static ComPtr<IQWT_FJM_TaxItemManager> Manager() {
        IInterface* slot = nullptr;
        auto inst = GetSingletonInstance(I::IID, I::IID.toString(), "no manager", slot);
        auto m = inst.template as<IQWT_FJM_TaxItemManager>();
        if (m) {
            m->Reset();
            if (!m->IsInitialized()) m->Init();
            // The payees a type may have are asked once per manager: a new test has new payees.
            ComPtr<INsrItems> payees;
            m->GetNsrItems(payees);
            if (payees) payees->Clear();
        }
        return m;
    }

    // Closes the dialog without a question when the test's steps left it open, so that a failed
    // step fails the test instead of holding the modal loop.
    struct CloseWhenDone {
        QDialog& d;
        ~CloseWhenDone() {
            if (d.isVisible()) d.done(0);
        }
    };

    // Closes the dialog as its owner would, without the closing question.
    static void Dismiss(QDialog& d) { d.done(0); }

    // Chooses the candidate of a search box whose text begins with text, as the agent does.
    static void Pick(kit::TIntelligentSearch* box, const QString& text) {
        box->DropDown();
        box->Popup()->Edit()->setText(text);
        box->Popup()->SetSelectedIndex(0);
        QTest::keyClick(box->Popup()->Edit(), Qt::Key_Return);
    }
    static void Type(kit::TQWTEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    // Chooses the combo's item of the text as a user's choice does (its change raised).
    static bool Choose(QComboBox* combo, const QString& text) {
        const int at = combo->findText(text);
        if (at < 0) return false;
        combo->setCurrentIndex(at);
        return true;
    }
    static QStringList Items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }
    int Count(const std::string& op) const {
        int n = 0;
        for (const auto& c : ui().calls()) n += c.op == op;
        return n;
    }
    bool Said(const std::string& text) const {
        for (const auto& m : ui().messages())
            if (m == text) return true;
        return false;
    }
};

}  // namespace qwt::nonres::views::test
