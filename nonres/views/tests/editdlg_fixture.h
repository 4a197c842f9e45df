#pragma once
// The edit dialogs' tests: the non-resident views' fixture (the core loaded, the family's rows
// emptied before every test), the item managers of the types, passport payees, and the agent's
// gestures on the dialogs (choosing a payee in a search box, typing, choosing a combo item).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/intf/nonresmgr.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"
#include "nonres/views/tests/nrfixture.h"

namespace qwt::nonres::views::test {

using testsupport::ViewsEnv;
using testsupport::ViewsTest;
using testsupport::WhenModal;
using testsupport::TestEnv;

class NrEditTest : public NrViewsTest, protected testsupport::EditorGestures {
protected:
    // A payee with a passport (a non-resident may only be one of those) saved in the staff
    // register, employment type as given (29 other), detail declaration unless sbfs says 2.
    ComPtr<INsrItem> AddForeigner(const std::string& name, std::int32_t employment = 29, const std::string& gh = "",
                                  std::int32_t sbfs = 1) {
        auto payees = TestEnv::get().payees();
        if (!payees) {
            ADD_FAILURE() << "no staff register";
            return {};
        }
        if (!payees->IsInitialized()) payees->Init("", 0);
        static int serial = 0;
        const std::string nsrid = NewNsrid();
        auto payee = testsupport::NewPayee(nsrid, name, gh, "208", "PX" + std::to_string(880000 + ++serial));
        payee->SetKJYWRID(TestEnv::AgentId);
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

    // Closes the dialog as its owner would, without the closing question.
    static void Dismiss(QDialog& d) { d.done(0); }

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
