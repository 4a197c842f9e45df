#pragma once
// The classified-income views' tests: the withholding views' fixture (offscreen application,
// stand-in, scripted UI, host-function recorder) with classinccore loaded, every test starting
// with the family's records, schedules and declarations removed and a month the servers take.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <string>

#include "classinc/views/ciaccess.h"
#include "classinc/views/declview.h"
#include "classinc/views/mainview.h"
#include "classinc/views/viewentry.h"
#include "kernel/com/com.h"
#include "testing/views/familytests.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/controls/popmenu.h"

namespace qwt::classinc::views::test {

using testsupport::TestEnv;
using testsupport::TestNet;

// The family's part of the shared fixture.
struct CiFamily {
    using MainView = TFrmFLSDMgr;
    static constexpr const char* kCore = "classinccore.so";
    // The restricted-share library, whose item manager the category configuration lists: loaded
    // before the configuration is read, so that the desk lists its row as the program does.
    static constexpr const char* kLoadFirst[] = {"sharexfer.so"};
    static constexpr const char* kTables[] = {"QWT_FLSD_MXB",    "QWT_FLSD_MXBBG",   "QWT_FLSD_SBZB",
                                              "QWT_FLSD_JMMXB",  "QWT_FLSD_JMMXBBG", "QWT_FLSD_JZMXB",
                                              "QWT_FLSD_GQZRFB", "QWT_FLSD_GQZR_MXB", "JKZB",
                                              "QWT_FLSD_XSGZRSDB", "QWT_FLSD_XSGZRSDBBG", "QWT_FLSD_XSGZR_SBZB"};
    static ComPtr<IQWT_FLSD_CategoryManagerEx> Category() { return GetFLSDCategoryManager(); }
    static ComPtr<IQWT_DeclareManager> Declare() { return GetFLSDDeclareManager(); }
};

class CiViewsTest : public testsupport::FamilyViewsTest<CiFamily> {
protected:
    // The schedules' managers keep the month they loaded (donations, reliefs, equity transfers):
    // loaded again from the emptied tables as each test begins, so that no test meets the rows of
    // another.
    void SetUp() override;
    // Opens the main view as the host does (by its code, then embedded in the container).
    TFrmFLSDMgr* OpenMain();
    // A payee in the staff register (reported) and an incidental-income record of the month
    // (item 1001) for it, made, calculated and saved through the core; the payee's id. Fails the
    // test when not stored.
    std::string AddIncidental(const std::string& name, const char* sre);
    // A payee in the staff register and a restricted-share transfer of the month for it (shares at
    // the price), made, calculated and saved through sharexfer's manager.
    void AddShareTransfer(const std::string& name, const char* shares, const char* price);
    // A record of the month for the payee, item code and income, saved through the manager (saved
    // tells whether it was stored; the test fails when not).
    static ComPtr<IQWT_FLSD_TaxItem> AddRecord(FLSDItemKind kind, const std::string& nsrid, const std::string& sdxm,
                                               const char* sre, bool* saved = nullptr);
    // Step 3 of the main view entered and its deferred initialisation done; the declaration view.
    Tfrm_FLSDSent* EnterDeclareStep(TFrmFLSDMgr* view);
    // Waits until the view's initialisation (started by a command) has run.
    static bool WaitIdle(Tfrm_FLSDSent* sent);
    // Presses "立即获取" of the feedback wait as soon as it shows, for as long as the test runs.
    void FetchFeedbackAtOnce();
    bool Said(const std::string& part) const;
};

}  // namespace qwt::classinc::views::test
