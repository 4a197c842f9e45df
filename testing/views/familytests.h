#pragma once
// What the view tests of the families with a month in three steps (non-resident and classified
// income) share: the views' fixture with the family's core loaded and its tables emptied before
// and after each test in a month the servers take, a window standing for a view's caller, the
// spreadsheet class the imports' column match asks the factory for, and the agent's gestures on
// the editors (choosing a payee in a search box, typing, choosing a combo item).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/tollhouse/tollhouse.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/tests/support/callerprobe.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"

namespace qwt::testsupport {

// The family's part of the fixture: its core library, its tables, its main view and the getters
// of its category and declaration managers.
//   struct Family {
//       using MainView = ...;
//       static constexpr const char* kCore = "....so";
//       static constexpr const char* kLoadFirst[] = {...};  // optional: loaded before the core
//       static constexpr const char* kTables[] = {...};
//       static ComPtr<...> Category();
//       static ComPtr<...> Declare();
//   };
template <class Family>
class FamilyViewsTest : public ViewsTest {
protected:
    static constexpr const char* kMonth = "202001";

    void SetUp() override {
        ViewsTest::SetUp();
        if (HasFatalFailure()) return;
        static bool loaded = false;
        if (!loaded) {
            auto factory = GetServiceFactory();
            ASSERT_TRUE(factory);
            // Libraries whose services the family's configuration names, loaded before its core
            // reads that configuration.
            if constexpr (requires { Family::kLoadFirst; }) {
                for (const char* module : Family::kLoadFirst)
                    ASSERT_TRUE(factory->LoadModule(TestEnv::get().programFolder() + module)) << module;
            }
            ASSERT_TRUE(factory->LoadModule(TestEnv::get().programFolder() + Family::kCore));
            loaded = true;
        }
        TestEnv::get().setMonths(kMonth, kMonth);
        ClearFamily();
        auto category = Family::Category();
        ASSERT_TRUE(category);
        category->ReSet();
        if (auto declare = Family::Declare()) {
            declare->ResetDeclareInfo();
            declare->Init();
        }
    }
    void TearDown() override {
        if (main_) delete main_.data();
        ClearFamily();
        if (auto category = Family::Category()) category->ReSet();
        ViewsTest::TearDown();
    }

    static void ClearFamily() {
        auto db = TestEnv::get().db();
        if (!db) return;
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        for (const char* table : Family::kTables)
            if (cmd && db->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
    }
    static void Click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    // Whether the scripted UI showed exactly this text; the last text it showed.
    bool Shown(const std::string& text) const {
        for (const auto& m : ui().messages())
            if (m == text) return true;
        return false;
    }
    std::string LastMessage() const {
        const auto all = ui().messages();
        return all.empty() ? std::string() : all.back();
    }

    QPointer<typename Family::MainView> main_;
};

// The import's column match asks the factory for a spreadsheet service of its own, as the host's
// class list hands out: the class offered once. True when it is.
inline bool OfferExcelClass() {
    static const bool offered = [] {
        void* lib = dlopen((qwt::test::appDir() + "/Common/tollhouse.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto offer = lib ? reinterpret_cast<RegisterHostServiceClassProc>(
                               dlsym(lib, tollhouse::RegisterHostServiceClassName))
                         : nullptr;
        return offer && offer(IExcelService::IID.toString().c_str(), ExcelServiceClass());
    }();
    return offered;
}

// The column match of an import goes on with what it matched, once its dialog's modal loop runs; a
// sheet taken for the template shows no dialog, and nothing is done.
inline void GoOnWithTheColumnMatch() {
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<viewfw::TfrmImportExcelRole*>(w); d && d->isVisible()) d->btnNextClick();
    });
}

// Cancels an import's result panel as a person does and lets the event loop free it, as the panel
// asks; true when it is gone.
inline bool CancelImportResult(viewfw::TfrmShowExcelContent* panel) {
    QPointer<viewfw::TfrmShowExcelContent> shown(panel);
    if (!shown) return false;
    QTest::mouseClick(shown->btnCancel, Qt::LeftButton, {}, shown->btnCancel->rect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown.isNull();
}

// The agent's gestures on an editor.
struct EditorGestures {
    // Closes the dialog without a question when the test's steps left it open, so that a failed
    // step fails the test instead of holding the modal loop.
    struct CloseWhenDone {
        QDialog& d;
        ~CloseWhenDone() {
            if (d.isVisible()) d.done(0);
        }
    };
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
};

}  // namespace qwt::testsupport
