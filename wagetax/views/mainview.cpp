/*
 * Runs the main desk of the withholding declaration: four steps for income, tax calculation,
 * schedules and submission, each opening a child view in pnlMain. InitYKYJData repairs and loads
 * the month's data and derives the states that UpdateStepHints turns into hints on the step
 * buttons. A step's click handler first does its checks or clean-ups, then presses the step and
 * opens the view through OpenStep. Other windows steer the desk with two messages handled in
 * event: one reloads the data, the other moves to the tax calculation. The month in SDYF is read
 * before the first load and is used by all later calls.
 */
#include "wagetax/views/mainview.h"

#include <QApplication>
#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/zxfjkc.h"
#include "kernel/log.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/failurereport.h"
#include "viewfw/familydesk.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/selectviews.h"
#include "wagetax/views/viewopeners.h"
#include "wagetax/views/viewsupport.h"
#include "wagetax/views/zxfjkchint.h"

namespace qwt::wagetax::views {

namespace mainview_detail {

constexpr const char* kClass = "Tfrm_YKYJView_Main";
constexpr const char* kDbFailure = "执行数据库操作失败，请联系主管税务机关。";

// The steps, and the codes the module tracker knows them by.
const viewfw::TStepBarLayout kSteps{{{"btnTXBB", "1 收入及减除填写"},
                                     {"btnTaxCalc", "2 税款计算"},
                                     {"btnTXFB", "3 附表填写"},
                                     {"btnSBBBS", "4 申报表报送"}},
                                    "pnlMenu",
                                    52,
                                    34,
                                    false};
// Indexed by step number minus one, so the order has to stay that of kSteps.
constexpr const char* kTrackerCodes[4] = {"TXBB", "SKJS", "TXFB", "SBBBS"};

}  // namespace mainview_detail

namespace mvd = mainview_detail;
namespace sup = support;

Tfrm_YKYJView_Main::Tfrm_YKYJView_Main(QWidget* parent) : viewfw::TStepDesk(mvd::kSteps, parent) {
    setWindowTitle(QStringLiteral("预扣预缴主界面"));
    resize(951, 463);
    // The step bar, buttons and arrows belong to the base desk, built from kSteps; these members
    // are shortcuts to them. Steps count from 1.
    pnlMenu = StepBar;
    btnTXBB = StepButton(1);
    btnTaxCalc = StepButton(2);
    btnTXFB = StepButton(3);
    btnSBBBS = StepButton(4);
    btnSplit1 = StepArrow(1);
    btnSplit2 = StepArrow(2);
    btnSplit3 = StepArrow(3);

    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setAutoFillBackground(true);
    pnlMain->setPalette(pnlMenu->palette());
    pnlMain->setContentsMargins(20, 0, 20, 0);
    HoldStepViews(pnlMain);
    DeskLayout()->addWidget(pnlMain, 1);

    tmr1 = new QTimer(this);
    tmr1->setInterval(1000);
    // Fires once, a second after FormShow starts it, so the notices in tmr1Timer do not hold up
    // the opening of the view.
    tmr1->setSingleShot(true);
    connect(tmr1, &QTimer::timeout, this, &Tfrm_YKYJView_Main::tmr1Timer);

    // Stands last because FormCreate ends by writing the hints, which needs the button pointers
    // set above.
    FormCreate();
}

Tfrm_YKYJView_Main::~Tfrm_YKYJView_Main() = default;

// The handlers, not this switch, press the step, since a handler may send the user elsewhere
// first. Other numbers are ignored.
void Tfrm_YKYJView_Main::StepClicked(int step) {
    switch (step) {
        case 1: btnTXBBClick(); break;
        case 2: btnTaxCalcClick(); break;
        case 3: btnTXFBClick(); break;
        case 4: btnSBBBSClick(); break;
        default: break;
    }
}

void Tfrm_YKYJView_Main::FormCreate() {
    try {
        // Read before InitYKYJData, which passes the month to the managers it loads.
        sup::DeclareManager()->GetSDYF(SDYF);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开综合所得申报", std::string("[") + mvd::kClass + ".FormCreate]", e);
    }
    // True while the user works the steps; GotoTaxStep clears it for the length of its call.
    UserClick = true;
    InitYKYJData();
    RefreshSteps();
}

void Tfrm_YKYJView_Main::FormShow() {
    viewfw::TStepDesk::FormShow();
    // The desk opens on the first step. This is also the first use of HostArgument, which is set
    // after the constructor has finished.
    btnTXBBClick();
    bool hideDeclare = false;
    try {
        if (auto platform = GetGlobalPlatformManager()) hideDeclare = platform->QuerySwitch("22");
    } catch (const std::exception& e) {
        // Background: the portal's switch only hides the declaration step; the view opens anyway.
        LogError(std::string("[") + mvd::kClass + ".FormShow]" + e.what());
    }
    // The third arrow leads to the submission step, so the two are shown or hidden together. If
    // the switch cannot be read, both stay visible.
    btnSBBBS->setVisible(!hideDeclare);
    btnSplit3->setVisible(!hideDeclare);
    tmr1->start();
}

void Tfrm_YKYJView_Main::RefreshSteps() { UpdateStepHints(); }

// Turns the states left by InitYKYJData into texts; an empty text means no hint. It loads nothing
// itself, so a change in the data shows up after InitYKYJData has run again.
void Tfrm_YKYJView_Main::UpdateStepHints() {
    SetStepHint(btnTaxCalc, NeedRecalc == 1 ? "请重新计税" : "");
    SetStepHint(btnTXFB, ScheduleWaits(ScheduleState) ? "有附表待完善" : "");
    SetStepHint(btnSBBBS, NeedFeedback == 1 ? "请及时获取反馈" : "");
}

bool Tfrm_YKYJView_Main::Declared() {
    // Asked anew at every call instead of being kept, so a declaration made while the desk is open
    // is taken into account.
    auto info = sup::DeclareInfo();
    return IsDeclared(info);
}

// Works in a fixed order: repair, load, then derive ScheduleState, NeedRecalc and NeedFeedback. An
// error code from one manager is shown and the rest still load. An exception ends the method, and
// states not yet reached keep their earlier values.
void Tfrm_YKYJView_Main::InitYKYJData() {
    TraceScope trace(std::string(mvd::kClass) + ".InitYKYJData");
    try {
        // Comes before the loading, as the repairs change stored deductions and the lists and
        // states below have to reflect them.
        ClearDirtyData();

        auto category = GetYKYJCategoryManager();
        if (!category) throw std::runtime_error("所得项目管理接口不可用");
        ComPtr<IQWT_YKYJ_JMXXManager> jm;
        category->GetJMXXManager(jm);
        ComPtr<IQWT_YKYJ_SYJKBXManager> syjkbx;
        category->GetSYJKBXManager(syjkbx);
        ComPtr<IQWT_YKYJ_SYYLBXManager> syylbx;
        category->GetSYYLBXManager(syylbx);
        if (jm && jm->Init(SDYF) != 0) sup::ShowInfo(sup::ErrorOf(jm.get()));
        if (syjkbx && syjkbx->Init(SDYF, false) != 0) sup::ShowInfo(sup::ErrorOf(syjkbx.get()));
        if (syylbx && syylbx->Init(SDYF, false) != 0) sup::ShowInfo(sup::ErrorOf(syylbx.get()));
        // The earlier lists are dropped first, so without a schedule service both stay null
        // instead of holding donations from an earlier load.
        DonationSummary = nullptr;
        DonationInvalid = nullptr;
        auto schedules = viewfw::GuardedService<IQWT_ScheduleManager>(viewfw::svctext::ScheduleManager);
        if (schedules && schedules->LoadSchedules(DonationSummary, DonationInvalid, nullptr, 1, SDYF, 1) != 0)
            sup::ShowInfo(sup::ErrorOf(schedules.get()));

        // The first schedule neither complete nor empty makes the step warn; the rest are not asked.
        std::vector<std::function<std::int32_t()>> states;
        if (jm) {
            // The checks capture local variables by reference, which is sound because they are run
            // further down in this same call. They must not be kept beyond it. A null list counts
            // as an empty schedule.
            states.push_back([&] {
                ComPtr<IQWT_JMSummarys> list;
                jm->GetJMSummarys(list);
                return list ? list->GetVerifyState() : kJMStateEmpty;
            });
            states.push_back([&] {
                ComPtr<IQWT_JMSummarys> list;
                jm->GetMSSDSummarys(list);
                return list ? list->GetVerifyState() : kJMStateEmpty;
            });
        }
        if (syjkbx)
            states.push_back([&] {
                ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
                syjkbx->GetSYJKBXSummarys(list);
                return list ? list->GetVerifyState() : kJMStateEmpty;
            });
        if (syylbx)
            states.push_back([&] {
                ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
                syylbx->GetSYYLBXSummarys(list);
                return list ? list->GetVerifyState() : kJMStateEmpty;
            });
        // Needs no manager of its own: it reads the summary that LoadSchedules filled above.
        states.push_back([&] { return DonationSummary ? DonationSummary->GetFillState() : kJMStateEmpty; });
        ScheduleState = kJMStateEmpty;
        for (auto& state : states) {
            const std::int32_t s = state();
            // The hint needs a yes or no, so whatever code an unfilled schedule gives is stored as
            // kJMStateInconsistent. If the first is complete and the second is not, the remaining
            // checks are not run.
            if (!IsScheduleFilled(s)) {
                ScheduleState = kJMStateInconsistent;
                break;
            }
        }

        auto info = sup::DeclareInfo();
        NeedRecalc = 0;
        // Pending payees are counted while the report is not declared; after that the flag stays 0
        // and no recalculation is asked for. Two pending payees and twenty both give 1.
        if (!IsDeclared(info)) {
            auto calc = GetYKYJTaxCalcManager();
            ComPtr<INsrItems> pending;
            if (calc) calc->UnCalcClerkList(pending);
            NeedRecalc = pending && pending->GetCount() > 0 ? 1 : 0;
        }
        NeedFeedback = AwaitsFeedback(info.get()) ? 1 : 0;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载申报数据", std::string("[") + mvd::kClass + ".InitYKYJData]", e);
    }
}

// The repairs are the owning managers'; the view shows their notices and failures.
void Tfrm_YKYJView_Main::ClearDirtyData() {
    TraceScope trace(std::string(mvd::kClass) + ".ClearDirtyData");
    try {
        auto category = GetYKYJCategoryManager();
        if (!category) throw std::runtime_error("所得项目管理接口不可用");
        ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> bonus;
        category->GetQNJManager(bonus);
        std::int32_t cleared = 0;
        // A nonzero result is a failure: it is shown and the labour repair below is left out as
        // well. The user is told of a clean-up when the count is above zero.
        if (bonus && bonus->ClearPreBonusDeductions(cleared) != 0) {
            sup::ShowInfo(sup::ErrorOf(bonus.get()));
            return;
        }
        if (cleared > 0)
            sup::ShowInfo(
                "根据相关政策规定，全年一次性奖金收入选择单独计算的应纳税额＝全年一次性奖金收入×适用税率－速算扣除数。"
                "根据上述规定，“企业（职业）年金”、“商业健康保险”和“税延养老保险”均不允许在计算全年一次性奖金前扣除，"
                "对您已填写的上述扣除项目，系统做了自动清理，并重新计税，您可以重新进入税款计算界面进行确认");

        // The second repair takes donation deductions out of the labour items of this month.
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> labour;
        category->GetLWBCManager(labour);
        if (!labour) return;
        if (labour->ClearDonationDeductions(SDYF, cleared) != 0) {
            sup::ShowInfo(sup::ErrorOf(labour.get()));
            return;
        }
        if (cleared > 0)
            if (auto ui = GetUIService())
                ui->ShowLongNotice("提示",
                                   "根据相关政策规定，劳务报酬、稿酬、特许权使用费均不允许在预缴时扣除捐赠金额，"
                                   "对您已填写的上述扣除项目，系统做了自动清理，并重新计税，"
                                   "您可以重新进入税款计算界面进行确认。",
                                   "知道了");
    } catch (const std::exception& e) {
        LogError(std::string("[") + mvd::kClass + ".ClearDirtyData]" + e.what());
        // The exception stops here, so InitYKYJData goes on to load the data even when a repair
        // broke off.
        sup::ShowInfo(DbFailureMessage(mvd::kDbFailure, e.what()));
    }
}

// Expects the step to be pressed already: UpdateCurrentModule at the end finds the child view by
// asking which button is down. The lambda creates the view and turns the returned handle into a
// widget for OpenStepView.
void Tfrm_YKYJView_Main::OpenStep(const std::string& params) {
    OpenStepView(pnlMain, [&]() -> QWidget* {
        std::string text = params;
        return win::WidgetOfHandle(ExecuteYKYJFunction(HostArgument, pnlMain, text));
    });
    UpdateCurrentModule();
}

void Tfrm_YKYJView_Main::btnTXBBClick() {
    // A click on the step that is already open does nothing, so its child view is not opened a
    // second time. The other three handlers begin with the same check.
    if (btnTXBB->Down()) return;
    try {
        // Pressed before the view is opened, because OpenStep reads the button's state.
        SelectStep(1);
        OpenStep(sup::SetParam({}, "Code", "06-02-00-00"));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开收入及减除填写", std::string("[") + mvd::kClass + ".btnTXBBClick]", e);
    }
}

// Opens the wage form directly, without SelectStep or OpenStep, so the pressed step stays as it
// was. SetParam returns the extended text, which is why each result is assigned before the next
// name is added.
void Tfrm_YKYJView_Main::OpenWageFill() {
    std::string params = sup::SetParam({}, "SDXM", "0101");
    params = sup::SetParam(params, "Code", "06-02-01-00");
    params = sup::SetParam(params, "NbFuncCode", "06-02-01-00");
    params = sup::SetParam(params, "FYKYJMainForm", std::to_string(win::HandleOf(this)));
    params = sup::SetParam(params, "PrevFuncCode", sup::kPrevFuncCode);
    ExecuteYKYJFunction(HostArgument, pnlMain, params);
}

// While the report is undeclared, two checks come before the step is pressed, and either can send
// the user to the wage form and leave the tax step unopened. A declared report skips both.
void Tfrm_YKYJView_Main::btnTaxCalcClick() {
    if (btnTaxCalc->Down()) return;
    try {
        if (!Declared()) {
            bool asked = false;
            auto category = GetYKYJCategoryManager();
            ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
            if (category) category->GetGZXJManager(wages);
            // The question is put when the wage report has people in it, their special additional
            // deductions total zero or less, and deduction data exists for the year.
            if (wages && wages->GetSBCBSBRS() > 0 && wages->GetTotalZXFJKCHJLJ() <= Currency()) {
                auto zxfjkc = QWT_ZXFJKC_CategoryManager();
                // The year is the front of the month: "202101" gives "2021".
                if (zxfjkc && zxfjkc->HasDeductionData(SDYF.substr(0, 4))) {
                    // Records that the question was put, whatever the answer, so that the second
                    // prompt below is not shown on top of it.
                    asked = true;
                    if (GetUIService()->Confirm("本次申报表未填写专项附加扣除，点击【确定】按钮进行手工填写或自动预填，"
                                                "点击【取消】则继续算税。",
                                                0)) {
                        try {
                            // Has a try of its own: if the wage form cannot be opened, the failure
                            // is reported and the tax calculation opens after all.
                            OpenWageFill();
                            return;
                        } catch (const std::exception& e) {
                            viewfw::ReportActionFailure("打开税款计算", std::string("[") + mvd::kClass + ".btnTaxCalcClick]", e);
                        }
                    }
                }
            }
            // Reached when the first question was not put; a result of 2 sends the user to the
            // wage form.
            if (!asked && ShowYkyjZxfjkcTS() == 2) {
                OpenWageFill();
                return;
            }
        }
        SelectStep(2);
        std::string params = sup::SetParam({}, "Code", "06-04-00-00");
        // Added when GotoTaxStep makes the call, not for a click of the user.
        if (!UserClick) params = sup::SetParam(params, "Manual", "1");
        OpenStep(params);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开税款计算", std::string("[") + mvd::kClass + ".btnTaxCalcClick]", e);
    }
}

// Offers to generate the missing schedule items and returns quietly when there are none or the
// user does not agree. It runs before the schedule step opens, so that view starts with the new
// items.
void Tfrm_YKYJView_Main::AutoCreateJMItemsForGCSD() {
    TraceScope trace("AutoCreateJMItemsForGCSD");
    try {
        auto category = GetYKYJCategoryManager();
        ComPtr<IQWT_YKYJ_JMXXManager> jm;
        if (category) category->GetJMXXManager(jm);
        if (!jm) return;
        ComPtr<IQWT_JMItems> items;
        jm->GetNeedAutoCreateJMItemsForGCSD(SDYF, items);
        if (!items || items->GetCount() == 0) return;
        auto ui = GetUIService();
        // Answers other than 1 count as a refusal.
        if (ui->AskYesNo("当前存在未填写的稿酬所得免税附表信息，是否需要对法定减免的免税收入自动生成附表信息？") != 1)
            return;
        ComPtr<IProgressView> progress;
        ui->GetProgressView(progress);
        // Here -1 marks the failure, unlike the managers' calls elsewhere in this class, which are
        // tested for a nonzero result.
        if (jm->SaveAutoCreateJMItemsForGCSD(items.get(), progress.get()) == -1) {
            ui->ShowInfo("自动生成失败，" + sup::ErrorOf(jm.get()) + "。", 0);
            return;
        }
        // The new items can change the state of the schedules, so the data is loaded again before
        // the hints are written.
        InitYKYJData();
        UpdateStepHints();
        ui->ShowInfo("自动生成成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("自动生成附表", std::string("[") + mvd::kClass + ".AutoCreateJMItemsForGCSD]", e);
    }
}

void Tfrm_YKYJView_Main::btnTXFBClick() {
    if (btnTXFB->Down()) return;
    try {
        AutoCreateJMItemsForGCSD();
        SelectStep(3);
        std::string status;
        // Tells the schedule view whether the tax button carries an extra text. It is read after
        // the generation above, which may have refreshed the hints.
        GetBaseFuncs()->BoolToText(!btnTaxCalc->TextEx().isEmpty(), status);
        OpenStep(sup::SetParam(sup::SetParam({}, "Code", "06-03-00-00"), "MainTableStatus", status));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开附表填写", std::string("[") + mvd::kClass + ".btnTXFBClick]", e);
    }
}

// Removes invalid entries from each kind of schedule in turn before the submission view opens. A
// clean-up that returns an error code does not hold the step back, but an exception does: it is
// reported and the step is not pressed.
void Tfrm_YKYJView_Main::btnSBBBSClick() {
    if (btnSBBBS->Down()) return;
    try {
        auto category = GetYKYJCategoryManager();
        if (!category) throw std::runtime_error("所得项目管理接口不可用");
        ComPtr<IQWT_YKYJ_JMXXManager> jm;
        category->GetJMXXManager(jm);
        if (jm) {
            ComPtr<IQWT_JMSummarys> invalid;
            jm->GetOtherSummarys(invalid);
            if (invalid && invalid->GetCount() > 0) {
                // The outcome is shown either way, as an error text or as a notice that the
                // entries are gone.
                if (jm->ClearZeroList() != 0) sup::ShowInfo(sup::ErrorOf(jm.get()));
                else sup::ShowInfo("减免附表附表本月存在无效数据，已经自动清除");
            }
        }
        ComPtr<IQWT_YKYJ_SYJKBXManager> syjkbx;
        category->GetSYJKBXManager(syjkbx);
        if (syjkbx) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> invalid;
            syjkbx->GetOtherSummarys(invalid);
            // The clearing is the last part of the condition, so it runs when there are invalid
            // entries, and the notice follows when it succeeded.
            if (invalid && invalid->GetCount() > 0 && syjkbx->ClearZeroList() == 0)
                sup::ShowInfo("商业健康保险附表本月存在无效数据，已经自动清除。");
        }
        ComPtr<IQWT_YKYJ_SYYLBXManager> syylbx;
        category->GetSYYLBXManager(syylbx);
        if (syylbx) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> invalid;
            syylbx->GetOtherSummarys(invalid);
            if (invalid && invalid->GetCount() > 0 && syylbx->ClearZeroList() == 0)
                sup::ShowInfo("税延养老保险附表本月存在无效数据，已经自动清除。");
        }
        if (DonationInvalid && DonationInvalid->GetCount() > 0) {
            // The donations of payees the staff register no longer has are removed payee by payee.
            auto schedules = viewfw::GuardedService<IQWT_ScheduleManager>(viewfw::svctext::ScheduleManager);
            // Starts false without a schedule service, which skips both the loop and the notice.
            // Later it turns false at the first payee whose removal fails, and the rest are left
            // as they are.
            bool cleared = schedules != nullptr;
            for (std::int32_t i = 0; cleared && i < DonationInvalid->GetCount(); ++i) {
                ComPtr<IQWT_JZKCSummary> entry;
                DonationInvalid->GetSummary(i, entry);
                if (!entry) continue;
                std::string nsrid;
                entry->GetNSRID(nsrid);
                // Saving a null list with a count of 0 is what removes the payee's donations for
                // the month.
                cleared = schedules->SaveDonations(nsrid, SDYF, 1, nullptr, 0) == 0;
            }
            if (cleared) sup::ShowInfo("捐赠扣除附表本月存在无效数据，已经自动清除。");
        }
        SelectStep(4);
        OpenStep(sup::SetParam({}, "Code", "06-05-00-00"));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开申报表报送", std::string("[") + mvd::kClass + ".btnSBBBSClick]", e);
    }
}

void Tfrm_YKYJView_Main::tmr1Timer() {
    tmr1->stop();
    // Handles its own exceptions, so the amendment check below runs whatever happens there.
    ShowNJLQFilledTips();
    try {
        auto declare = sup::DeclareManager();
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        // All three have to hold: the report is an amendment, it is not declared yet, and the
        // following month has been declared.
        if (IsAmendment(info) && !IsDeclared(info) && declare->IsDeclaredNextSDYF(info.get()) == 1)
            sup::ShowInfo("由于后期已申报，本期申报表更正时，不允许新增人员和修改累计专项附加扣除额，"
                     "如确有需要的，请前往办税服务厅进行更正。");
    } catch (const std::exception& e) {
        // Background: a notice shown once after opening, nobody asked for it.
        LogError(std::string("[") + mvd::kClass + ".tmr1Timer]" + e.what());
    }
}

// Shown once per agent: the mark is kept in the user settings under the agent's DJXH. An agent
// without annuity records gets neither notice nor mark, so the check is repeated at later openings
// until there are records.
void Tfrm_YKYJView_Main::ShowNJLQFilledTips() {
    TraceScope trace("ShowNJLQFilledTips");
    try {
        auto agent = GetGlobalKjywrInfo();
        auto config = GetGlobalUserConfig();
        if (!agent || !config) return;
        std::string djxh, shown;
        agent->GetDJXH(djxh);
        config->ReadString("ShowNJLQFilledTips", djxh, "0", shown);
        if (shown == "1") return;
        auto category = GetYKYJCategoryManager();
        ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> annuity;
        if (category) category->GetNJLQManager(annuity);
        // A count that fails stops silently: the notice is a courtesy nobody asked for.
        if (!annuity || annuity->CountAgentRecords() <= 0) return;
        sup::ShowInfo("根据相关政策，年金领取申报信息已发生调整，如您需要申报或更正，请先通过编辑界面补全信息后再申报。");
        // Written after the notice, so an exception while showing it leaves the mark unset and the
        // notice comes again.
        config->WriteString("ShowNJLQFilledTips", djxh, "1");
    } catch (const std::exception& e) {
        // Background: a courtesy notice nobody asked for.
        LogError(std::string("[") + mvd::kClass + ".ShowNJLQFilledTips]" + e.what());
    }
}

// Refreshes the two selection views in place. dynamic_cast gives null for a null pointer and for a
// view of another type, so both are passed over. The items are rebuilt before the display is
// refreshed from them.
void Tfrm_YKYJView_Main::RefreshChoiceViews() {
    auto refresh = [](viewfw::Tfrm_ViewBase* view) {
        if (auto* choice = dynamic_cast<TChoiceView*>(view)) {
            choice->InitNodeItems();
            choice->RefreshUI();
        }
    };
    refresh(LivingSelectSDXMView());
    refresh(LivingSelectFuBView());
}

// Opens the tax step on behalf of another window. UserClick is false during the call, which makes
// btnTaxCalcClick add the Manual parameter; its checks and questions still apply, and nothing
// happens when the step is already open.
void Tfrm_YKYJView_Main::GotoTaxStep() {
    UserClick = false;
    try {
        btnTaxCalcClick();
    } catch (...) {
        UserClick = true;
        throw;  // only restores the flag: the click handler reports its own failures
    }
    UserClick = true;
}

// Both messages are marked as handled and kept from the base class; other events go on to it.
bool Tfrm_YKYJView_Main::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::Msg35225) {
            LogInfo(std::string("[") + mvd::kClass + ".WndProc]: CONST_UI_MSG_RefreshMain");
            // The order matters: the hints are written from the states this call derives.
            InitYKYJData();
            RefreshSteps();
            RefreshChoiceViews();
            m->handled = true;
            return true;
        }
        if (m->message == win::msg::Msg35208) {
            // Other values of wparam are consumed without effect.
            if (m->wparam == 2) GotoTaxStep();
            m->handled = true;
            return true;
        }
    }
    return viewfw::TStepDesk::event(e);
}

// The base class tries first, and true means nothing is left to do. Otherwise the caption and step
// buttons are entered in the tracker's current record, and the result is still false.
bool Tfrm_YKYJView_Main::SetCurrentModule(const std::string& code) {
    if (viewfw::TStepDesk::SetCurrentModule(code)) return true;
    auto tracker = this->tracker();
    if (!tracker || tracker->IsTrackingOff()) return false;
    Trace(std::string(mvd::kClass) + ".SetCurrentModule in");
    ComPtr<IModuleRecord> record;
    tracker->GetCurrentViewModule(record);
    if (record) {
        record->SetCaption("综合所得申报");
        for (int step = 1; step <= StepCount(); ++step) {
            auto* b = StepButton(step);
            ComPtr<IFunctionButton> registered;
            // Steps count from 1 and the codes from 0, so step 4 takes kTrackerCodes[3]. The
            // button's position and size are recorded as they are at this moment.
            record->AddFunctionButton(mvd::kTrackerCodes[step - 1], b, 0, b->Text().toStdString(), b->x(), b->y(),
                                      b->width(), b->height(), registered);
        }
    }
    Trace(std::string(mvd::kClass) + ".SetCurrentModule out");
    return false;
}

bool Tfrm_YKYJView_Main::UpdateCurrentModule() {
    // The view itself is not the module: the child of the pressed step is.
    viewfw::Tfrm_ViewBase* child = nullptr;
    // The schedule step has no branch here, so with it pressed the result is true without a child
    // being asked. The same holds when the pressed step's view does not exist.
    if (btnTXBB->Down()) child = LivingSelectSDXMView();
    else if (btnTaxCalc->Down()) child = LivingCalcTaxView();
    else if (btnSBBBS->Down()) child = LivingReportDeclareView();
    return child ? child->UpdateCurrentModule() : true;
}

// The view is made without a parent and handed out as a window handle, so nothing here deletes it.
// A failure is reported and gives -1.
win::WinHandle ShowFillYKYJReport(std::int32_t hostArgument) {
    TraceScope trace("ShowFillYKYJReport");
    try {
        auto* view = new Tfrm_YKYJView_Main(nullptr);
        // Set after the constructor, which already ran FormCreate and the first load, so neither
        // of those can rely on it.
        view->HostArgument = hostArgument;
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开综合所得申报", "[ShowFillYKYJReport]]", e);
        return -1;
    }
}

}  // namespace qwt::wagetax::views
