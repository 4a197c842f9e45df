#pragma once
// The non-resident views' month tests: the edit dialogs' fixture (the withholding views' fixture
// with nonrescore loaded), every test starting with the family's records, summaries and
// declarations removed and the month one the servers take.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "nonres/views/mainview.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/viewentry.h"
#include "nonres/views/tests/editdlg_fixture.h"

namespace qwt::nonres::views::test {

using wagetax::test::WtEnv;
using wagetax::test::WtNet;

class NrViewsTest : public NrEditTest {
protected:
    static constexpr const char* kMonth = "202001";
    void SetUp() override;
    void TearDown() override;
    // A passport payee in the staff register, reported to the tax authority.
    ComPtr<INsrItem> AddReportedForeigner(const std::string& name);
    // A payee in the staff register and a labour record of the month (item 0401) for it, saved
    // through the labour manager; the payee's id. Fails the test when not stored.
    std::string AddLabour(const std::string& name, const char* sre);
    // Opens the main view as the host does (by its code, then embedded in the container).
    TFrmFJMMgr* OpenMain();
    static void Click(QWidget* w);
    // The visible kit button of a caption under root; none when there is none.
    static QWidget* ButtonOf(QWidget* root, const QString& caption);

    QPointer<TFrmFJMMgr> main_;
};

}  // namespace qwt::nonres::views::test
