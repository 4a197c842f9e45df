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
#include "testing/views/familytests.h"
#include "testing/views/viewsfixture.h"

namespace qwt::nonres::views::test {

using testsupport::TestEnv;
using testsupport::TestNet;

// The family's part of the shared fixture.
struct NrFamily {
    using MainView = TFrmFJMMgr;
    static constexpr const char* kCore = "nonrescore.so";
    static constexpr const char* kTables[] = {"QWT_FJM_SBZB",     "QWT_FJM_SBCB",     "QWT_FJM_SBCBBG",
                                              "QWT_FJM_LDSDB",    "QWT_FJM_FLDSDB",   "QWT_FJM_LDSDBBG",
                                              "QWT_FJM_FLDSDBBG", "QWT_FJM_SSXDSXB", "QWT_FJM_JMMXB",
                                              "QWT_FJM_GQZRFB",   "QWT_FJM_GQZR_MXB", "JKZB"};
    static ComPtr<IQWT_FJM_CategoryManager> Category() { return GetFJMCategoryManager(); }
    static ComPtr<IFJMDeclareManager> Declare() { return GetFJMDeclareManager(); }
};

class NrViewsTest : public testsupport::FamilyViewsTest<NrFamily> {
protected:
    // The family's tables made (a case that only reads one still finds it) and the schedules'
    // managers, which keep the month they loaded (reliefs, equity transfers), loaded again from the
    // emptied tables as each test begins, so that no test meets the rows of another.
    void SetUp() override;
    // Opens the main view as the host does (by its code, then embedded in the container).
    TFrmFJMMgr* OpenMain();
    // The visible kit button of a caption under root; none when there is none.
    static QWidget* ButtonOf(QWidget* root, const QString& caption);
};

}  // namespace qwt::nonres::views::test
