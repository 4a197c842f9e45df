#pragma once
// What the record-editor tests share: the item managers by getter, a month's stored record of a
// payee as the manager loads it, picking a payee in a search box as the agent does, and typing.
#include <QTest>
#include <memory>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjitems.h"
#include "testing/support/checks.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"
#include "wagetax/views/redit_edit.h"
#include "wagetax/views/redit_hzedit.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {

class ReditTest : public ViewsTest {
protected:
    void TearDown() override {
        if (summariesEnabled_) {
            qwt::testsupport::removeRule("hzsbktxx");
            RefreshSummaryItems();
        }
        ViewsTest::TearDown();
    }
    // The agent's items that may be declared in summary, as the tax office's rules give them.
    void EnableSummaryItems() {
        summariesEnabled_ = true;
        qwt::testsupport::writeRule(
            "hzsbktxx", R"({"hzsbktxxLb":["0101","0103","0401","0402","0403","0489","0499","0500","0600"]})");
        RefreshSummaryItems();
    }
    static void RefreshSummaryItems() {
        ComPtr<IHZSBKTXXCodeDict> dict;
        GetCodeDictService()->GetHZSBKTXXCodeDict(dict);
        if (dict) dict->UpdateDict(1);
    }
    // Closes a dialog a failed check left open, so that its modal loop ends.
    struct CloseWhenDone {
        QDialog& d;
        ~CloseWhenDone() {
            if (d.isVisible()) d.done(QDialog::Rejected);
        }
    };
    template <class M>
    ComPtr<IQWT_YKYJ_TaxItemManager> manager(void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<M>&)) const {
        ComPtr<M> typed;
        (categoryManager().get()->*getter)(typed);
        return ComPtr<IQWT_YKYJ_TaxItemManager>(typed.get());
    }
    ComPtr<IQWT_YKYJ_TaxItemManager> wages() const { return manager(&IQWT_YKYJ_CategoryManager::GetGZXJManager); }

    // The manager's loaded record of a payee (the manager loads the month first).
    static ComPtr<IQWT_YKYJ_TaxItem> Loaded(IQWT_YKYJ_TaxItemManager* m, const std::string& nsrid) {
        ComPtr<IQWT_YKYJ_TaxItems> list;
        if (!m) return nullptr;
        if (!m->IsInitialized()) m->Init();
        m->GetAllTaxItems(list);  // the fill view's grid shows the manager's own list
        if (m->LoadObjects(list, true, nullptr, nullptr, nullptr, false) != 0 || !list) {
            ComPtr<IErrorInfo> e;
            m->GetErrorInfo(e);
            std::string text;
            if (e) e->GetErrorMsg(text);
            ADD_FAILURE() << "records not loaded: " << text;
            return nullptr;
        }
        ComPtr<IQWT_YKYJ_TaxItems> all;
        m->GetAllTaxItems(all);
        if (!all || all->GetCount() == 0) all = list;
        const int at = all->IndexOfNSRID(nsrid);
        if (at < 0 && nsrid != "none") ADD_FAILURE() << "no record of " << nsrid << " among " << all->GetCount();
        ComPtr<IQWT_YKYJ_TaxItem> r;
        if (at >= 0) all->GetTaxItem(at, r);
        return r;
    }

    // Chooses the candidate of a search box whose text begins with `text`, as the agent does.
    static void Pick(kit::TIntelligentSearch* box, const QString& text) {
        box->DropDown();
        box->Popup()->Edit()->setText(text);
        box->Popup()->SetSelectedIndex(0);
        QTest::keyClick(box->Popup()->Edit(), Qt::Key_Return);
    }
    // The shown editor becomes the active window, so that focus moves as the agent moves it.
    static void Activate(QWidget& d) {
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d, 1000);
    }
    static void Type(kit::TQWTEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    template <class T, class D>
    static T* Ctl(D& d, const char* name) {
        return d.template findChild<T*>(QString::fromLatin1(name));
    }

    // An editor made and filled as the opener makes it, not shown.
    std::unique_ptr<TFrm_YJYKReportEdit> Open(const ComPtr<IQWT_YKYJ_TaxItemManager>& m,
                                              const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                              const std::string& funcCode = {}) {
        auto d = std::make_unique<TFrm_YJYKReportEdit>();
        d->Setup(m, record, mode, funcCode, {}, {});
        if (!d->InitObj() || !d->InitForm()) return nullptr;
        return d;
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

private:
    bool summariesEnabled_ = false;
};

}  // namespace qwt::wagetax::views::test
