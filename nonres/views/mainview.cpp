// The main view: its form, the three steps, and the fill grids of steps 1 and 2.
#include "nonres/views/mainview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/declarehead.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "nonres/views/nraccess.h"

namespace qwt::nonres::views {

namespace mainview_detail {  // named: the library's files compile in batches

// The donation schedule's row has no manager that is asked for its state, so this code is compared
// wherever a schedule row is opened, read or drawn.
constexpr const char* kDonationCode = "300-19-01-00-00";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Turns the getters with an output parameter into a returned value; a null row gives an empty
// string, so the result can be compared directly.
std::string text(IQWT_FJM_ReportItem* row, void (IQWT_FJM_ReportItem::*getter)(std::string&)) {
    std::string out;
    if (row) (row->*getter)(out);
    return out;
}
// Empty in three cases: no row, a row without a manager, and a manager that is not one of income
// items, such as that of a schedule. Callers have to test the result.
ComPtr<IQWT_FJM_TaxItemManager> ItemManagerOf(IQWT_FJM_ReportItem* row) {
    if (!row) return {};
    ComPtr<IBusinessObject> manager;
    row->GetManager(manager);
    return manager ? queryAs<IQWT_FJM_TaxItemManager>(manager.get()) : ComPtr<IQWT_FJM_TaxItemManager>();
}

using viewfw::family::Info;
using viewfw::family::Progress;
using viewfw::family::ErrorText;

}  // namespace mainview_detail

namespace mvd = mainview_detail;

namespace mainview_detail {
// The first column set belongs to the income items of step 1, the second to the schedules of step
// 2. The column widths add up to 1093 and 913, so widening one column needs the room taken from
// another to keep the total.
const viewfw::TFamilyDeskLayout kLayout{
    "TFrmFJMMgr",
    "非居民代扣代缴申报",
    "非居民代扣代缴申报",
    {{"所得项目名称", 493, Qt::AlignLeft},
     {"填写状态", 80, Qt::AlignLeft, false},
     {"填写人数", 80, Qt::AlignRight},
     {"收入合计", 100, Qt::AlignRight},
     {"应纳税额", 100, Qt::AlignRight, false},
     {"应补（退）税额", 120, Qt::AlignRight},
     {"操作", 120, Qt::AlignLeft}},
    {{"附表名称", 463, Qt::AlignLeft},
     {"填写状态", 150, Qt::AlignLeft},
     {"填写人数", 150, Qt::AlignRight},
     {"操作", 150, Qt::AlignHCenter}},
    false,
    {"pnlFLSDMain", "VSTFLSDGrid", "pnlFLSDFB", "VSTFLSDFBGrd"},
};
}  // namespace mainview_detail

// Wires the two fill grids to the category manager, then builds the sent panel and the declaration
// page. The grid callbacks capture nothing and fetch the manager for each node, so they follow
// whatever it holds when a node is initialised.
TFrmFJMMgr::TFrmFJMMgr(QWidget* parent) : viewfw::TFamilyDesk(mvd::kLayout, parent) {
    ReportGrid->OnInitNode = [](grid::TVSTNode* node) {
        try {
            auto category = GetFJMCategoryManager();
            if (!category) return;
            ComPtr<IQWT_FJM_CategoryItems> list;
            category->GetCategoryItems(list);
            viewfw::InitCategoryNode<IQWT_FJM_CategoryItem, IQWT_FJM_ReportItem, IQWT_FJM_ReportItems>(node,
                                                                                                     list.get());
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[TFrmFJMMgr.VSTFLSDGridInitNode]") + e.what());
        }
    };
    // Income items form a tree of categories with reports below them; this gives the number of
    // reports under a category node.
    ReportGrid->OnInitChildren = [](grid::TVSTNode* node, int& count) {
        count = viewfw::CategoryChildCount<IQWT_FJM_CategoryItem, IQWT_FJM_ReportItem, IQWT_FJM_ReportItems>(node);
    };
    // The schedule grid is filled from the manager's second list, GetFBCategoryItems, and has no
    // callback for children here.
    ScheduleGrid->OnInitNode = [](grid::TVSTNode* node) {
        try {
            auto category = GetFJMCategoryManager();
            if (!category) return;
            ComPtr<IQWT_FJM_CategoryItems> list;
            category->GetFBCategoryItems(list);
            viewfw::InitScheduleNode<IQWT_FJM_CategoryItem, IQWT_FJM_ReportItem, IQWT_FJM_ReportItems>(node,
                                                                                                     list.get());
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[TFrmFJMMgr.VSTFLSDFBGrdInitNode]") + e.what());
        }
    };
    BuildSentPanel();
    // The page is constructed on *pageFamily_, so the family has to be created first.
    pageFamily_ = NewFJMDeclarePage(*this);
    page_ = std::make_unique<viewfw::TDeclarePage>(*pageFamily_, this);
    page_->links = {lblUpdate, pnlStreamInfo, mmoInfo};
    tmrFK = page_->PendingFeedback();
}

TFrmFJMMgr::~TFrmFJMMgr() = default;

bool TFrmFJMMgr::eventFilter(QObject* watched, QEvent* e) {
    // The page sees each event before the desk does, and true ends its handling. page_ is tested
    // because it is created only at the end of the constructor, after the grids.
    if (page_ && page_->FilterEvent(watched, e)) return true;
    return viewfw::TFamilyDesk::eventFilter(watched, e);
}

// Messages of the host and of the lists arrive as Qt events of their own type. Those handled here
// still go on to the base class at the end.
bool TFrmFJMMgr::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::RefreshSchedules) {
            try {
                // WParam 1 says that records changed, so the managers are read again before the
                // grids are redrawn. With any other value only the hint on the step 2 button is
                // worked out anew.
                if (m->wparam == 1) {
                    auto declare = GetFJMDeclareManager();
                    std::string month;
                    if (declare) {
                        // The declaration manager is initialised before its month is read, because
                        // the relief manager below is loaded for that month.
                        declare->Init();
                        declare->GetSDYF(month);
                    }
                    if (auto jm = GetFJMJMXXManager()) jm->Init(month, "FORCEUPDATE");
                    if (auto gq = GetFJMGQZRFBManager()) gq->Init(0, mvd::Progress().get());
                    // The donation state is refreshed before the grids are invalidated and the
                    // hint is updated, since both read DonationState and would otherwise show the
                    // old one.
                    LoadDonationScheduleState();
                    ReportGrid->Model()->InvalidateAll();
                    ScheduleGrid->Model()->InvalidateAll();
                }
                UpdateScheduleHint();
            } catch (const std::exception& ex) {
                // A message of the host's, not an action of the user's: the log keeps why.
                LogError(std::string("[TFrmFJMMgr.WndProc]") + ex.what());
            }
        } else if (m->message == win::msg::GotoDeclareStep && m->wparam == 3) {
            // A request for step 3 takes the same path as a click on its button, so whatever the
            // click does also happens here.
            btnSBBBSClick();
        } else if (m->message == kRefreshSentPanel) {
            RefreshSentPanel(false);
        }
    }
    return viewfw::TFamilyDesk::event(e);
}

void TFrmFJMMgr::FormShow() {
    viewfw::TFamilyDesk::FormShow();
    // The flag is flipped before it is tested: a show that finds it false loads the view, the next
    // one finds it true and returns at once.
    showToggle_ = !showToggle_;
    if (!showToggle_) return;  // every other show loads
    try {
        SwitchStep(1);
        std::string month, monthText;
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(month);
        // Without the base functions the month text stays empty; the rest of the view loads all
        // the same.
        if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(month, "yyyy年MM月", monthText);
        SetMonthText(mvd::q(monthText));
        // Has to come before LoadScheduleGrid, whose rows and hint read the donation state.
        LoadDonationScheduleState();
        LoadReportGrid();
        LoadScheduleGrid();
        // With switch "22" on, the button of step 3 and the splitter beside it are hidden. Without
        // a platform manager the test is false and both stay visible.
        const bool hideDeclare = GetPlatformManager() && GetPlatformManager()->QuerySwitch("22");
        btnSBBBS->setVisible(!hideDeclare);
        btnSplt2->setVisible(!hideDeclare);
        auto info = DeclareInfo();
        // Cleared first, so that a month without declaration info leaves an empty text and not the
        // one of the previous load.
        LastStateText.clear();
        if (info) info->GetStatusText(LastStateText);
        // The notice asks the user to delete filled records, which DoClearAction refuses once the
        // month is declared, so it is given only for an undeclared month.
        if (IsUndeclared(info.get())) {
            auto lgh = queryAs<IQWT_FJM_TaxItemManagerLGH>(GetFJMTaxItemManager(FJMItemKind::LGH).get());
            if (lgh && lgh->CheckExistSSDYXSYYLJ() == 5)
                mvd::Info("根据相关政策规定，领取的税收递延型商业养老金收入，税款计入“工资、薪金所得”项目，因此“利息股息红利所得”"
                          "不再包含该项目，请删除已填待报的数据，在工资薪金所得下对应的项目中填写和申报。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开非居民代扣代缴申报", "[TFrmFJMMgr.FormShow]", e);
    }
}

// The step is switched first, so the question about automatic schedules appears over the schedule
// grid that it concerns.
void TFrmFJMMgr::btnTXFBClick() {
    SwitchStep(2);
    AutoCreateJMItemsForGCSD();
}

// Only the number of enabled categories is passed on; the nodes get their objects later through
// OnInitNode, which reads the same list from the manager.
void TFrmFJMMgr::LoadReportGrid() {
    auto category = GetFJMCategoryManager();
    ComPtr<IQWT_FJM_CategoryItems> list;
    if (category) category->GetCategoryItems(list);
    ShowReportLines(static_cast<int>(viewfw::family::EnabledEntries<IQWT_FJM_CategoryItem>(list.get()).size()));
}

// Works out what one line of the step 1 grid shows. A category gives just its name, a report also
// its totals; a node without data keeps the default row.
viewfw::TDeskReportRow TFrmFJMMgr::ReportRowOf(grid::TVSTNode* node) const {
    viewfw::TDeskReportRow out;
    if (!node || !node->Data()) return out;
    if (auto c = queryAs<IQWT_FJM_CategoryItem>(node->Data())) {
        out.kind = viewfw::TDeskReportRow::Category;
        c->GetName(out.name);
        return out;
    }
    auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
    if (!row) return out;
    out.kind = viewfw::TDeskReportRow::Report;
    row->GetName(out.name);
    if (auto manager = mvd::ItemManagerOf(row.get())) {
        // The sums are asked for only when somebody is filled in; with 0 persons the three amounts
        // keep their defaults.
        out.persons = manager->GetTotalRS();
        if (out.persons > 0) {
            out.sre = manager->GetTotalSRE();
            out.ynse = manager->GetTotalYNSE();
            out.ybtse = manager->GetTotalYBTSE();
        }
    }
    return out;
}

// A category node does not answer to the report interface, so the call does nothing there.
void TFrmFJMMgr::FillReportRow(grid::TVSTNode* node) {
    if (auto row = node && node->Data() ? queryAs<IQWT_FJM_ReportItem>(node->Data()) : ComPtr<IQWT_FJM_ReportItem>())
        DoFillAction(row.get());
}

void TFrmFJMMgr::ClearReportRow(grid::TVSTNode* node) {
    if (auto row = node && node->Data() ? queryAs<IQWT_FJM_ReportItem>(node->Data()) : ComPtr<IQWT_FJM_ReportItem>())
        DoClearAction(row.get());
}

// Schedules open through the same action as income items; DoFillAction tells the donation schedule
// apart by its code.
void TFrmFJMMgr::FillScheduleRow(grid::TVSTNode* node) {
    if (auto row = node && node->Data() ? queryAs<IQWT_FJM_ReportItem>(node->Data()) : ComPtr<IQWT_FJM_ReportItem>())
        DoFillAction(row.get());
}

// Opens the view behind a row by its function code. The parameter text is built key by key; most
// rows need only the calling view's code, the donation schedule needs more.
void TFrmFJMMgr::DoFillAction(IQWT_FJM_ReportItem* row) {
    TraceScope trace("TFrmFJMMgr.DoFillAction");
    try {
        auto funcs = GetBaseFuncs();
        if (!funcs) throw std::runtime_error("获取基础函数服务失败。");
        std::string params;
        funcs->SetParamByKey(params, "PrevFuncCode", "M9300-09-01-00-00");
        const std::string code = mvd::text(row, &IQWT_FJM_ReportItem::GetNbFuncCode);
        if (code == mvd::kDonationCode) {
            std::string month;
            // DeclareManager() raises when there is no manager, so the pointer needs no test here
            // and the handler below reports the failure.
            auto declare = DeclareManager();
            declare->GetSDYF(month);
            funcs->SetParamByKey(params, "Handle", std::to_string(win::HandleOf(this)));
            funcs->SetParamByKey(params, "SDYF", month);
            funcs->SetParamByKey(params, "MKLX", "3");
            // A declared month is opened for viewing: CanModify is "0" for it and "1" otherwise.
            auto info = DeclareInfo();
            funcs->SetParamByKey(params, "CanModify", IsDeclared(info) ? "0" : "1");
        }
        CallFunc(code, params, win::HandleOf(this));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[TFrmFJMMgr.DoFillAction]", e);
    }
}

// Deletes the month's records of one income item. A declared month is refused first, then a
// missing manager raises, and the user is asked only when the deletion can really be tried.
void TFrmFJMMgr::DoClearAction(IQWT_FJM_ReportItem* row) {
    TraceScope trace("TFrmFJMMgr.DoClearAction");
    try {
        auto declare = DeclareManager();
        if (declare->IsDeclared()) {
            std::string month;
            declare->GetSDYF(month);
            mvd::Info("您本月[" + month + "]数据已经申报，不能删除数据！");
            return;
        }
        auto manager = mvd::ItemManagerOf(row);
        if (!manager) throw std::runtime_error("未找到该所得项目的管理接口。");
        auto ui = GetUIService();
        // Only the answer 1 goes on; closing the question in another way or having no service to
        // ask with leaves the data alone.
        if (!ui || ui->AskYesNo("确定删除该所得项目数据吗？") != 1) return;
        // The deletion is run as a save: an empty list together with the DELFFYF save type. The
        // command text is what makes it a deletion, so the two belong together.
        ComPtr<IQWT_FJM_TaxItems> empty;
        manager->NewTaxItems(empty);
        std::string command = "SAVETYPE=DELFFYF;";
        if (manager->SaveObjects(empty.get(), command, nullptr) == 0) {
            // The message is posted, so event() handles it after this method has returned; its
            // WParam of 1 makes the managers read their data again. The report grid is reloaded
            // right away.
            win::PostWinMessage(win::HandleOf(this), win::msg::RefreshSchedules, 1, 0);
            LoadReportGrid();
        } else {
            mvd::Info(mvd::ErrorText(manager.get()));
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除数据", "[TFrmFJMMgr.DoClearAction]", e);
    }
}

// Both members are emptied first, so a missing manager or a failed load leaves no state of an
// earlier month behind.
void TFrmFJMMgr::LoadDonationScheduleState() {
    DonationState = nullptr;
    DonationCompanion = nullptr;
    auto declare = GetFJMDeclareManager();
    if (!declare) return;
    std::string month;
    declare->GetSDYF(month);
    // Through the desk's own load: a schedule that cannot be read shows no state, and says why.
    DeskPreparation loaded;
    LoadDeskDonations(viewfw::GetScheduleManager().get(), month, 3, "[TFrmFJMMgr.LoadDonationScheduleState]", false,
                      loaded, &DonationCompanion);
    DonationState = loaded.donations;
    // Failures are gathered during the load and reported only after DonationState is set, so the
    // member is already consistent when the user sees a message.
    for (const auto& failure : loaded.failures) viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
}

// Reloads the managers behind the schedules before the lines are shown, because ScheduleState
// reads the rows' persons and state from them. A failed load is told to the user, and the grid is
// shown with what there is.
void TFrmFJMMgr::LoadScheduleGrid() {
    std::string month;
    if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(month);
    // The two Init calls answer in opposite ways: the relief manager returns 0 for success, the
    // equity-transfer manager below returns true. Hence the different tests.
    if (auto jm = GetFJMJMXXManager(); jm && jm->Init(month, "FORCEUPDATE") != 0) mvd::Info(mvd::ErrorText(jm.get()));
    if (auto gq = GetFJMGQZRFBManager(); gq && !gq->Init(0, mvd::Progress().get()))
        mvd::Info(mvd::ErrorText(gq.get()));
    auto category = GetFJMCategoryManager();
    ComPtr<IQWT_FJM_CategoryItems> list;
    if (category) category->GetFBCategoryItems(list);
    // Schedules are counted across all categories, unlike step 1, where the categories themselves
    // are the lines.
    ShowScheduleLines(static_cast<int>(
        viewfw::EnabledScheduleReports<IQWT_FJM_CategoryItem, IQWT_FJM_ReportItem, IQWT_FJM_ReportItems>(list.get()).size()));
    UpdateScheduleHint();
}

// Returns the fill state and gives the person count through the parameter, which is zeroed first
// so that each return leaves it defined. The row must not be null, because its manager is asked
// for below.
int TFrmFJMMgr::ScheduleState(IQWT_FJM_ReportItem* row, int& persons) const {
    persons = 0;
    int state = 0;
    // The donation row is answered from the state that LoadDonationScheduleState keeps; before a
    // successful load both numbers are 0.
    if (mvd::text(row, &IQWT_FJM_ReportItem::GetNbFuncCode) == mvd::kDonationCode) {
        persons = DonationState ? DonationState->GetPersonCount() : 0;
        state = DonationState ? DonationState->GetFillState() : 0;
        return state;
    }
    ComPtr<IBusinessObject> manager;
    row->GetManager(manager);
    if (!manager) return 0;
    // The kind of schedule is found by asking the manager for its interfaces. The relief schedule
    // combines three lists of the manager into one line, the equity-transfer schedule has its
    // persons and state on the item list itself.
    if (auto jm = queryAs<IQWT_FJM_JMXXManager>(manager.get())) {
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        ComPtr<IQWT_FJM_SSXDItems> xd;
        jm->GetJSSummarys(js);
        jm->GetMSSummarys(ms);
        jm->GetSSXDItems(xd);
        const ReliefScheduleLine line = ReadReliefSchedule(js.get(), ms.get(), xd.get());
        persons = line.persons;
        state = line.state;
    } else if (auto gq = queryAs<IGQZRFB_Manager>(manager.get())) {
        ComPtr<IGQZR_Items> items;
        gq->GetItems(items);
        persons = items ? items->GetPersonCount() : 0;
        // A missing list is treated like an empty one: 0 persons, and kFillNone as the state
        // passed on.
        state = ListFillState(!items || items->GetCount() == 0, items ? items->GetFillState() : kFillNone);
    }
    return state;
}

// The row counts as valid only when every step has succeeded. An empty node, a foreign object or
// an exception returns it with valid not set to true, so a half-read line can be told from a
// complete one.
viewfw::TDeskScheduleRow TFrmFJMMgr::ScheduleRowOf(grid::TVSTNode* node) const {
    viewfw::TDeskScheduleRow out;
    if (!node || !node->Data()) return out;
    try {
        auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
        if (!row) return out;
        row->GetName(out.name);
        int persons = 0;
        out.state = ScheduleState(row.get(), persons);
        out.persons = persons;
        ComPtr<IBusinessObject> manager;
        // The donation row is not asked for a manager, so the pointer stays empty and equity comes
        // out false.
        if (mvd::text(row.get(), &IQWT_FJM_ReportItem::GetNbFuncCode) != mvd::kDonationCode) row->GetManager(manager);
        out.equity = manager && queryAs<IGQZRFB_Manager>(manager.get());
        // An equity-transfer row gets no waiting marker even when its state would call for one.
        out.marker = !out.equity && ScheduleWaits(out.state);
        out.valid = true;
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("VSTFLSDFBGrdGetText异常：") + e.what());
        out.valid = false;
    }
    return out;
}

// Puts the hint on the step 2 button when the relief or the donation schedule is unfinished; the
// equity-transfer schedule is not part of the test. A schedule whose manager or state is missing
// counts as complete. With relief filled and donations not, complete becomes true && false, and
// the hint is shown.
void TFrmFJMMgr::UpdateScheduleHint() {
    bool complete = true;
    if (auto jm = GetFJMJMXXManager()) {
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        jm->GetJSSummarys(js);
        jm->GetMSSummarys(ms);
        complete = ReadReliefSchedule(js.get(), ms.get()).filled;
    }
    complete = complete && (!DonationState || IsScheduleFilled(DonationState->GetFillState()));
    SetStepHint(btnTXFB, complete ? "" : "有附表待完善");
}

// Offers to generate the missing relief schedule rows for exempt income of the GCSD item. It runs
// on each click on step 2, so it returns without a word when the manager finds nothing to create.
void TFrmFJMMgr::AutoCreateJMItemsForGCSD() {
    TraceScope trace("TFrmFJMMgr.AutoCreateJMItemsForGCSD");
    try {
        auto jm = GetFJMJMXXManager();
        auto declare = GetFJMDeclareManager();
        if (!jm || !declare) return;
        std::string month;
        declare->GetSDYF(month);
        ComPtr<IQWT_FJM_JMItems> items;
        jm->GetNeedAutoCreateJMItemsForGCSD(month, items);
        if (!items || items->GetCount() == 0) return;
        auto ui = GetUIService();
        if (!ui || ui->AskYesNo("当前存在未填写的稿酬所得免税附表信息，是否需要对法定减免的免税收入自动生成附表信息？") != 1)
            return;
        // Only -1 is failure, and the manager then holds the reason. On success the schedule grid
        // is loaded again before the message, so the new rows and the updated hint are already
        // there when the user reads it.
        if (jm->SaveAutoCreateJMItemsForGCSD(items.get(), mvd::Progress().get()) == -1) {
            mvd::Info("自动生成失败，" + mvd::ErrorText(jm.get()) + "。");
        } else {
            LoadScheduleGrid();
            mvd::Info("自动生成成功。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("自动生成附表", "[TFrmFJMMgr.AutoCreateJMItemsForGCSD]", e);
    }
}

// For actions that cannot go on without the manager: it raises, and the caller's handler turns
// that into a message. Code that only fills the view calls GetFJMDeclareManager itself and tests
// the result.
ComPtr<IFJMDeclareManager> TFrmFJMMgr::DeclareManager() const {
    auto manager = GetFJMDeclareManager();
    if (!manager) throw std::runtime_error("创建申报管理接口失败！");
    return manager;
}

// Does not raise: without a manager the info is empty, so callers have to allow for that.
ComPtr<IQWT_DeclareInfo> TFrmFJMMgr::DeclareInfo() const {
    ComPtr<IQWT_DeclareInfo> info;
    if (auto manager = GetFJMDeclareManager()) manager->GetDeclareInfo(info);
    return info;
}

// The main view of non-resident income, owned by nobody until the host embeds it.
QWidget* CreateFJMMgr(std::intptr_t) { return new TFrmFJMMgr(nullptr); }

}  // namespace qwt::nonres::views
