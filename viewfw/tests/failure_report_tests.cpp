// Failures the user must hear of: the shared report of a failed action (the text shown, the log
// line, the fallback for texts without Chinese) and the base forms that cannot open (told and
// closed, whether shown plainly, embedded or in a modal loop).
#include <gtest/gtest.h>

#ifdef QWT_VIEWFW_SCRIPTED_UI
#include <QPointer>
#include <QTest>
#include <stdexcept>

#include "platform/host/scripteduiservice.h"
#include "viewfw/baseforms.h"
#include "viewfw/failurereport.h"
#include "viewfw/tests/scripted_ui.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace {
host::TScriptedUIService& failUi() { return test::ScriptedUI(); }

// The last error box shown, or "" when none was.
std::string LastError() {
    const auto& calls = failUi().calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->op == "ShowError") return it->args.at(0);
    return {};
}

class TThrowingView : public Tfrm_ViewBase {
public:
    using Tfrm_ViewBase::Tfrm_ViewBase;
    bool Throw = true;

protected:
    void FormShow() override {
        Tfrm_ViewBase::FormShow();
        if (Throw) throw std::runtime_error("读取申报数据失败");
    }
};

class TThrowingDialog : public Tfrm_DlgBase {
public:
    using Tfrm_DlgBase::Tfrm_DlgBase;
    bool InCreate = false;

protected:
    void FormCreate() override {
        Tfrm_DlgBase::FormCreate();
        if (InCreate) throw std::runtime_error("模板文件不存在");
    }
    void FormShow() override {
        Tfrm_DlgBase::FormShow();
        if (!InCreate) throw std::logic_error("vector::_M_range_check");
    }
};
}  // namespace

TEST(ActionFailureReport, ShowsActionAndReasonInChinese) {
    struct Case {
        const char* action;
        const char* reason;
        const char* shown;
    };
    const Case cases[] = {
        {"保存", "纳税人不存在", "保存失败：纳税人不存在"},
        // A reason that already says what failed is not said twice.
        {"导入", "导入失败：文件格式不正确", "导入失败：文件格式不正确"},
        // A library's English text, or none, is for the log only.
        {"导出", "basic_ios::clear: iostream error", "导出失败：程序内部错误，详情请查看日志。"},
        {"删除", "", "删除失败：程序内部错误，详情请查看日志。"},
    };
    for (const auto& c : cases) {
        failUi().clear();
        ReportActionFailure(c.action, "Test.Where", std::runtime_error(c.reason));
        EXPECT_EQ(failUi().ops(), std::vector<std::string>{"ShowError"}) << c.reason;
        EXPECT_EQ(LastError(), c.shown) << c.reason;
    }
}

TEST(ActionFailureReport, ReadsTheCurrentExceptionInsideCatchAll) {
    failUi().clear();
    try {
        throw std::runtime_error("磁盘已满");
    } catch (...) {
        ReportActionFailure("保存", "Test.CatchAll");
    }
    EXPECT_EQ(LastError(), "保存失败：磁盘已满");
    failUi().clear();
    try {
        throw 42;
    } catch (...) {
        ReportActionFailure("保存", "Test.CatchAll");
    }
    EXPECT_EQ(LastError(), "保存失败：程序内部错误，详情请查看日志。");
}

TEST(BaseFormOpening, ViewThatRaisesInFormShowSaysSoAndCloses) {
    test::WidgetTestApp();
    failUi().clear();
    QPointer<TThrowingView> view = new TThrowingView;
    view->show();
    EXPECT_EQ(LastError(), "打开功能失败：读取申报数据失败");
    // Closed (and, closing with Free, deleted) once the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull() || !view->isVisible(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 30000);
}

TEST(BaseFormOpening, ViewThatOpensTellsNothing) {
    test::WidgetTestApp();
    failUi().clear();
    auto* view = new TThrowingView;
    view->Throw = false;
    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(failUi().messages().empty());
    delete view;
}

TEST(BaseFormOpening, DialogThatRaisesWhileOpeningEndsItsModalLoop) {
    test::WidgetTestApp();
    struct Case {
        bool inCreate;
        const char* shown;
    };
    const Case cases[] = {
        {true, "打开功能失败：模板文件不存在"},
        {false, "打开功能失败：程序内部错误，详情请查看日志。"},
    };
    for (const auto& c : cases) {
        failUi().clear();
        TThrowingDialog dialog;
        dialog.InCreate = c.inCreate;
        // exec() returns only because the failed opening rejected the dialog.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << c.shown;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(LastError(), c.shown);
    }
}
#endif
