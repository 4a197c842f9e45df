#pragma once
// The classified-income views' tests: the withholding views' fixture (offscreen application,
// stand-in, scripted UI, host-function recorder) with classinccore loaded, every test starting
// with the family's records, schedules and declarations removed and a month the servers take.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <string>

#include "classinc/views/ciaccess.h"
#include "classinc/views/mainview.h"
#include "classinc/views/viewentry.h"
#include "kernel/com/com.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::classinc::views::test {

using wagetax::test::WtEnv;
using wagetax::test::WtNet;

class CiViewsTest : public wagetax::views::test::ViewsTest {
protected:
    static constexpr const char* kMonth = "202001";
    void SetUp() override;
    void TearDown() override;
    // Opens the main view as the host does (by its code, then embedded in the container).
    TFrmFLSDMgr* OpenMain();
    static void Click(QWidget* w);

    QPointer<TFrmFLSDMgr> main_;
};

}  // namespace qwt::classinc::views::test
