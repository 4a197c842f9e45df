#pragma once
// The non-resident views' tests: the withholding views' fixture (offscreen application, stand-in,
// scripted UI, host-function recorder) with nonrescore loaded, every test starting with the
// family's records, summaries and declarations removed and the month one the servers take.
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
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::nonres::views::test {

using wagetax::test::WtEnv;
using wagetax::test::WtNet;

class NrViewsTest : public wagetax::views::test::ViewsTest {
protected:
    static constexpr const char* kMonth = "202001";
    void SetUp() override;
    void TearDown() override;
    // Opens the main view as the host does (by its code, then embedded in the container).
    TFrmFJMMgr* OpenMain();
    static void Click(QWidget* w);
    // The visible kit button of a caption under root; none when there is none.
    static QWidget* ButtonOf(QWidget* root, const QString& caption);

    QPointer<TFrmFJMMgr> main_;
};

}  // namespace qwt::nonres::views::test
