// The main view: its steps and the grids of steps 1 and 2.
#include "classinc/views/mainview.h"

#include <QApplication>
#include <QVBoxLayout>
#include <stdexcept>

#include "classinc/views/ciaccess.h"
#include "classinc/views/declview.h"
#include "classinc/views/viewentry.h"
#include "classinc/views/xsgaccess.h"
#include "classinc/views/xsgdecl.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

namespace mainview_detail {  // named: the library's files compile in batches

// The function code that marks the donation schedule's row. That schedule is read through the
// schedule manager into SharedSchedule and not through the row's own manager, so reloading,
// showing and opening a row each compare against this code first.
constexpr const char* kSharedScheduleCode = "300-19-01-00-00";

// The first column block belongs to the grid of income items in step 1, the second to the grid of
// schedules in step 2. The titles carry the order in which the desk lays out the cells.
const viewfw::TFamilyDeskLayout kLayout{
    "TFrmFLSDMgr",
    "分类所得代扣代缴申报",
    "一般分类所得代扣代缴申报",
    {{"所得项目名称", 455, Qt::AlignLeft},
     {"填写状态", 80, Qt::AlignLeft},
     {"填写人数", 80, Qt::AlignRight},
     {"收入合计", 100, Qt::AlignRight},
     {"应纳税额", 100, Qt::AlignRight},
     {"应补（退）税额", 120, Qt::AlignRight},
     {"操作", 120, Qt::AlignLeft}},
    {{"附表名称", 425, Qt::AlignLeft},
     {"填写状态", 150, Qt::AlignLeft},
     {"填写人数", 150, Qt::AlignRight},
     {"操作", 150, Qt::AlignLeft}},
    true,
    {"pnlFLSDMain", "VSTFLSDGrid", "pnlFLSDFB", "VSTFLSDFBGrd"},
};

std::string CodeOf(IQWT_FLSD_ReportItem* row) {
    std::string code;
    if (row) row->GetNbFuncCode(code);
    return code;
}

// Null for a node without data and for a category heading, so callers can pass on a node as it
// comes and test the result.
ComPtr<IQWT_FLSD_ReportItem> ReportOf(grid::TVSTNode* node) {
    return node && node->Data() ? queryAs<IQWT_FLSD_ReportItem>(node->Data()) : ComPtr<IQWT_FLSD_ReportItem>();
}

// Returned as a plain business object because the rows have managers of different kinds; the
// caller queries for the interface it can handle.
ComPtr<IBusinessObject> ManagerOf(IQWT_FLSD_ReportItem* row) {
    ComPtr<IBusinessObject> manager;
    if (row) row->GetManager(manager);
    return manager;
}

using viewfw::family::ErrorOf;
using viewfw::family::ErrorText;
using viewfw::family::Info;
using viewfw::family::Progress;

// The relief schedule's line: its reductions, then its exempt income.
ReliefScheduleLine ReliefLineOf(IQWT_FLSD_JMXXManager* jm) {
    ComPtr<IQWT_FLSD_JMSummarys> js, ms;
    jm->GetJMSummarys(js);
    jm->GetMSSummarys(ms);
    return ReadReliefSchedule(js.get(), ms.get());
}

// A month's records may be cleared while its return is not declared; a declared month is told.
bool MayClearMonth(IQWT_DeclareManager* declare) {
    // A missing declaration manager refuses the clearing without a message of its own; only a
    // declared month is explained to the user here.
    if (!declare) return false;
    if (!declare->IsDeclared()) return true;
    std::string month;
    declare->GetSDYF(month);
    Info("您本月[" + month + "]数据已经申报，不能删除数据！");
    return false;
}

}  // namespace mainview_detail

namespace mvd = mainview_detail;

TFrmFLSDMgr::TFrmFLSDMgr(QWidget* parent) : viewfw::TFamilyDesk(mvd::kLayout, parent) {
    // Reset before the handlers are set, so that the grids are not filled from a category tree
    // left by an earlier view.
    if (auto category = GetFLSDCategoryManager()) category->ReSet();
    // Captures nothing and asks for the category list again at each node, so a handler cannot hold
    // on to an outdated list. An exception must not escape into the grid's drawing, hence the
    // catch inside the handler.
    ReportGrid->OnInitNode = [](grid::TVSTNode* node) {
        try {
            auto category = GetFLSDCategoryManager();
            if (!category) return;
            ComPtr<IQWT_FLSD_CategoryItems> list;
            category->GetCategoryItems(list);
            viewfw::InitCategoryNode<IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItem, IQWT_FLSD_ReportItems>(node,
                                                                                                        list.get());
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[TFrmFLSDMgr.VSTFLSDGridInitNode]") + e.what());
        }
    };
    // The category rows are the top level; the count given here makes the grid ask for their
    // income items below them.
    ReportGrid->OnInitChildren = [](grid::TVSTNode* node, int& count) {
        count = viewfw::CategoryChildCount<IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItem, IQWT_FLSD_ReportItems>(node);
    };
    ScheduleGrid->OnInitNode = [](grid::TVSTNode* node) {
        TraceScope trace("TFrmFLSDMgr.VSTFLSDFBGrdInitNode");
        try {
            auto category = GetFLSDCategoryManager();
            if (!category) return;
            ComPtr<IQWT_FLSD_CategoryItems> list;
            category->GetFBCategoryItems(list);
            viewfw::InitScheduleNode<IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItem, IQWT_FLSD_ReportItems>(node,
                                                                                                        list.get());
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[TFrmFLSDMgr.VSTFLSDFBGrdInitNode]") + e.what());
        }
    };
    // An empty layout without margins, ready for the declaration views that step 3 docks into the
    // panel.
    pnlSent->setLayout(new QVBoxLayout);
    pnlSent->layout()->setContentsMargins(0, 0, 0, 0);
}

// The docked declaration view is a child: it goes with this view.
TFrmFLSDMgr::~TFrmFLSDMgr() = default;

// The order counts: Month is read first because the schedule loads take it as their argument, and
// the shared schedule comes before LoadFBGrid because the hint at the end of that call reads its
// fill state.
void TFrmFLSDMgr::FormShow() {
    viewfw::TFamilyDesk::FormShow();
    try {
        SwitchStep(1);
        Month.clear();
        if (auto declare = GetFLSDDeclareManager()) declare->GetSDYF(Month);
        std::string monthText;
        if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(Month, "yyyy年MM月", monthText);
        SetMonthText(QString::fromStdString(monthText));
        LoadSharedSchedule();
        LoadMainGrid();
        LoadFBGrid();
        // The switch hides the declaration button together with its splitter. Without a platform
        // manager both stay visible.
        const bool hideDeclare = GetPlatformManager() && GetPlatformManager()->QuerySwitch("22");
        btnSBBBS->setVisible(!hideDeclare);
        btnSplt2->setVisible(!hideDeclare);
        ComPtr<IQWT_DeclareInfo> info;
        if (auto declare = GetFLSDDeclareManager()) declare->GetDeclareInfo(info);
        // The pension notice is considered only for a return that is to be declared again, and
        // shown when the manager's check answers 5.
        if (IsToDeclareAgain(info.get())) {
            auto lgh = GetFLSDTaxItemManagerLGH();
            if (lgh && lgh->CheckExistSSDYXSYYLJ() == 5)
                mvd::Info("根据相关政策规定，领取的税收递延型商业养老金收入，税款计入“工资、薪金所得”项目，因此分类所得申报不再"
                          "支持该所得项目，请删除已填待报的数据，在综合所得申报对应所得项目中填写和申报。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开分类所得代扣代缴申报", "[TFrmFLSDMgr.FormShow]", e);
    }
}

void TFrmFLSDMgr::btnTXBBClick() {
    if (CurrentStep() != 1) SwitchStep(1);
}

// The cleaning of orphaned relief entries runs on entering step 2; a click while already there
// does nothing, so it is not repeated.
void TFrmFLSDMgr::btnTXFBClick() {
    if (CurrentStep() == 2) return;
    SwitchStep(2);
    CleanReliefOrphans();
}

void TFrmFLSDMgr::btnSBBBSClick() {
    // Leaving early keeps the declaration views from being docked a second time. The same path
    // serves the host's GotoDeclareStep message.
    if (CurrentStep() == 3) return;
    SwitchStep(3);
    std::string params;
    if (auto funcs = GetBaseFuncs()) funcs->SetParamByKey(params, "Handle", std::to_string(win::HandleOf(this)));
    DockFLSDSent(pnlSent, params, SentView);
    // The restricted-share transfers are a return of their own, sent from the same step.
    DockXSGSent(pnlSent, XSGSentView);
}

// Reports its own failure instead of raising, so the change to step 2 stands even when the
// cleaning fails.
void TFrmFLSDMgr::CleanReliefOrphans() {
    try {
        ClearReliefOrphans(GetFLSDJMXXManager().get(), "[TFrmFLSDMgr.CleanReliefOrphans]");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除无效减免附表", "[TFrmFLSDMgr.CleanReliefOrphans]", e);
    }
}

// Both results are dropped first, so a load that fails leaves an empty state and not that of an
// earlier load. The failures are collected by the load and reported one by one at the end.
void TFrmFLSDMgr::LoadSharedSchedule() {
    SharedSchedule = nullptr;
    SharedInvalid = nullptr;
    // Through the desk's own load: a schedule that cannot be read shows no state, and says why.
    DeskPreparation loaded;
    LoadDeskDonations(GetScheduleManager().get(), Month, 2, "[TFrmFLSDMgr.LoadSharedSchedule]", false, loaded,
                      &SharedInvalid);
    SharedSchedule = loaded.donations;
    for (const auto& failure : loaded.failures) viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
}

// Caches the month's totals of the restricted-share transfers for ReportRowOf. They are zeroed
// first, so after a failed query, which answers other than 0 and is only logged, the row shows as
// unfilled instead of with old amounts.
void TFrmFLSDMgr::ReadXSGTotals() {
    XSGTotals = {};
    auto xsg = GetFLSDXSGMgr();
    if (!xsg) return;
    if (xsg->QueryTotalInfo() != 0) {
        LogError("[TFrmFLSDMgr.ReadXSGTotals]" + XSGErrorText(xsg.get()));
        return;
    }
    XSGTotals.persons = xsg->GetSBZRS();
    XSGTotals.sre = xsg->GetSRZEHZ();
    XSGTotals.ynse = xsg->GetYNSEHZ();
    XSGTotals.ybtse = xsg->GetYKJSEHZ();
}

void TFrmFLSDMgr::LoadMainGrid() {
    // The totals have to be there before the lines are shown, because ReportRowOf reads the cache
    // while the rows are filled.
    ReadXSGTotals();
    auto category = GetFLSDCategoryManager();
    ComPtr<IQWT_FLSD_CategoryItems> list;
    if (category) category->GetCategoryItems(list);
    // Only enabled categories are counted, as these are the grid's top rows; the income items
    // below them come from OnInitChildren.
    ShowReportLines(static_cast<int>(viewfw::family::EnabledEntries<IQWT_FLSD_CategoryItem>(list.get()).size()));
}

// Each manager is loaded on its own: a failure is told to the user and the next one is still
// tried, so one bad schedule does not keep the others from showing.
void TFrmFLSDMgr::LoadFBGrid() {
    if (auto jm = GetFLSDJMXXManager(); jm && jm->Init(Month, "") != 0) mvd::Info(mvd::ErrorText(jm.get()));
    // The donation schedule's row reads the month's summaries: they are loaded with the others.
    if (auto jz = GetFLSDJZXXManager(); jz && jz->Init(Month, "") != 0) mvd::Info(mvd::ErrorText(jz.get()));
    // This Init answers true on success, whereas the two above answer 0, hence the opposite test.
    if (auto gq = GetFLSDGQZRFBManager(); gq && !gq->Init(0, mvd::Progress().get()))
        mvd::Info(mvd::ErrorText(gq.get()));
    auto category = GetFLSDCategoryManager();
    ComPtr<IQWT_FLSD_CategoryItems> list;
    if (category) category->GetFBCategoryItems(list);
    ShowScheduleLines(static_cast<int>(
        viewfw::EnabledScheduleReports<IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItem, IQWT_FLSD_ReportItems>(list.get()).size()));
    // Last, because the hint depends on the relief manager loaded above.
    RefreshFBHint();
}

void TFrmFLSDMgr::RefreshFBHint() {
    // A shared schedule that could not be had counts as complete, so the hint then rests on the
    // relief line alone. With no shared schedule and an unfilled relief line the button still says
    // that a schedule is waiting.
    bool complete = !SharedSchedule || IsScheduleFilled(SharedSchedule->GetFillState());
    if (auto jm = GetFLSDJMXXManager()) {
        complete = complete && mvd::ReliefLineOf(jm.get()).filled;
    }
    SetStepHint(btnTXFB, complete ? "" : "有附表待完善");
}

// Reloads the data behind each schedule row and redraws the grid once at the end. The shared
// schedule goes through its own load; the other rows are told apart by the interface their manager
// answers to.
void TFrmFLSDMgr::ReInitFB() {
    TraceScope trace("TFrmFLSDMgr.ReInitFB");
    for (int i = 0; i < ScheduleGrid->RootNodeCount(); ++i) {
        grid::TVSTNode* node = ScheduleGrid->Model()->TopNode(i);
        // The node has to be initialised before ReportOf, which reads the data this call attaches
        // to it.
        ScheduleGrid->Model()->InitNode(node);
        auto row = mvd::ReportOf(node);
        if (!row) continue;
        if (mvd::CodeOf(row.get()) == mvd::kSharedScheduleCode) {
            LoadSharedSchedule();
            continue;
        }
        auto manager = mvd::ManagerOf(row.get());
        if (!manager) continue;
        if (auto jm = queryAs<IQWT_FLSD_JMXXManager>(manager.get())) jm->Init(Month, "FORCEUPDATE");
        else if (auto jz = queryAs<IQWT_FLSD_JZXXManager>(manager.get())) jz->Init(Month, "FORCEUPDATE");
        else if (auto gq = queryAs<IFLSD_GQZRFB_Manager>(manager.get())) gq->Init(0, mvd::Progress().get());
    }
    ScheduleGrid->Model()->InvalidateAll();
}

// Turns a node into the plain values the desk draws. A category heading gets a kind and a name, an
// income item also its head count and amounts. If a manager raises, what was read up to then is
// returned, so the row keeps its name.
viewfw::TDeskReportRow TFrmFLSDMgr::ReportRowOf(grid::TVSTNode* node) const {
    viewfw::TDeskReportRow out;
    if (!node || !node->Data()) return out;
    if (auto c = queryAs<IQWT_FLSD_CategoryItem>(node->Data())) {
        out.kind = viewfw::TDeskReportRow::Category;
        c->GetName(out.name);
        return out;
    }
    auto row = queryAs<IQWT_FLSD_ReportItem>(node->Data());
    if (!row) return out;
    out.kind = viewfw::TDeskReportRow::Report;
    row->GetName(out.name);
    try {
        // Tested before the general case because these transfers have a manager of another type,
        // which the query for a tax item manager further down would not find.
        if (XSGMgrOfRow(row.get())) {
            // The restricted-share transfers: their manager's month totals, read with the grid.
            out.persons = XSGTotals.persons;
            if (out.persons > 0) {
                out.sre = XSGTotals.sre;
                out.ynse = XSGTotals.ynse;
                out.ybtse = XSGTotals.ybtse;
            }
            return out;
        }
        auto manager = queryAs<IQWT_FLSD_TaxItemManager>(mvd::ManagerOf(row.get()).get());
        if (!manager) return out;
        out.persons = manager->GetRS();
        // With nobody filled in, the amounts stay at their defaults and are not asked for.
        if (out.persons > 0) {
            out.sre = manager->GetSRE();
            out.ynse = manager->GetYNSE();
            out.ybtse = manager->GetYBTSE();
        }
    } catch (const std::exception& e) {
        // A row whose manager cannot be had shows as unfilled.
        LogError(std::string("[TFrmFLSDMgr.VSTFLSDGridGetText]") + e.what());
    }
    return out;
}

viewfw::TDeskScheduleRow TFrmFLSDMgr::ScheduleRowOf(grid::TVSTNode* node) const {
    viewfw::TDeskScheduleRow out;
    auto row = mvd::ReportOf(node);
    if (!row) return out;
    try {
        row->GetName(out.name);
        // Set only after the name has been read: a failure there leaves the row invalid, while a
        // later one still shows the name with an unfilled state.
        out.valid = true;
        if (mvd::CodeOf(row.get()) == mvd::kSharedScheduleCode) {
            // A schedule that could not be loaded shows 0 persons and state 0.
            out.persons = SharedSchedule ? SharedSchedule->GetPersonCount() : 0;
            out.state = SharedSchedule ? SharedSchedule->GetFillState() : 0;
            out.marker = ScheduleWaits(out.state);
            return out;
        }
        auto manager = mvd::ManagerOf(row.get());
        if (!manager) return out;
        if (auto jm = queryAs<IQWT_FLSD_JMXXManager>(manager.get())) {
            const ReliefScheduleLine relief = mvd::ReliefLineOf(jm.get());
            out.persons = relief.persons;
            out.state = relief.state;
            out.marker = relief.waits;
        } else if (auto jz = queryAs<IQWT_FLSD_JZXXManager>(manager.get())) {
            ComPtr<IQWT_FLSD_JZXXSummerys> list;
            jz->GetJZXXSummerys(list);
            out.persons = list ? list->GetFilledCount() : 0;
            // An empty list has nothing to fill (its own state says "no rows").
            out.state = ListFillState(!list || list->GetCount() == 0, list ? list->GetTXZT() : kFillNone);
        } else if (auto gq = queryAs<IFLSD_GQZRFB_Manager>(manager.get())) {
            ComPtr<IGQZR_Items> items;
            gq->GetItems(items);
            // Marks the row as the equity schedule for the desk, which gets no other sign of its
            // kind in this structure.
            out.equity = true;
            out.persons = items ? items->GetPersonCount() : 0;
            out.state = ListFillState(!items || items->GetCount() == 0, items ? items->GetFillState() : kFillNone);
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("VSTFLSDFBGrdGetText异常：") + e.what());
    }
    return out;
}

void TFrmFLSDMgr::FillReportRow(grid::TVSTNode* node) {
    if (auto row = mvd::ReportOf(node)) DoFillAction(row.get());
}

void TFrmFLSDMgr::ClearReportRow(grid::TVSTNode* node) {
    if (auto row = mvd::ReportOf(node)) DoDeleteAction(row.get());
}

void TFrmFLSDMgr::FillScheduleRow(grid::TVSTNode* node) {
    if (auto row = mvd::ReportOf(node)) DoFillAction(row.get());
}

// Opens the row's function by its code, with parameters collected by key in one string. For most
// rows the code and the calling function are enough. The shared schedule also needs this window's
// handle, the month and whether it may be changed: a declared month passes CanModify "0", an open
// one "1".
void TFrmFLSDMgr::DoFillAction(IQWT_FLSD_ReportItem* row) {
    TraceScope trace("TFrmFLSDMgr.DoFillAction");
    try {
        auto funcs = GetBaseFuncs();
        if (!funcs) throw std::runtime_error("获取基础函数服务失败。");
        std::string params;
        funcs->SetParamByKey(params, "PrevFuncCode", "M9300-05-01-00-00");
        const std::string code = mvd::CodeOf(row);
        if (code == mvd::kSharedScheduleCode) {
            auto declare = NeedService(GetFLSDDeclareManager(), viewfw::kOpenAction, svctext::Declare);
            // Without the declaration manager the month is unknown, so the schedule is not opened
            // at all.
            if (!declare) return;
            std::string month;
            declare->GetSDYF(month);
            ComPtr<IQWT_DeclareInfo> info;
            declare->GetDeclareInfo(info);
            funcs->SetParamByKey(params, "Handle", std::to_string(win::HandleOf(this)));
            funcs->SetParamByKey(params, "SDYF", month);
            funcs->SetParamByKey(params, "MKLX", "2");
            funcs->SetParamByKey(params, "CanModify", IsDeclared(info) ? "0" : "1");
        }
        CallFunc(code, params, win::HandleOf(this));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[TFrmFLSDMgr.DoFillAction]", e);
    }
}

void TFrmFLSDMgr::DoDeleteAction(IQWT_FLSD_ReportItem* row) {
    TraceScope trace("TFrmFLSDMgr.DoDeleteAction");
    try {
        // The restricted-share transfers branch off first, since both their records and their
        // declaration state belong to other managers.
        if (auto xsg = XSGMgrOfRow(row)) {
            DeleteXSGMonth(xsg.get());
            return;
        }
        if (!mvd::MayClearMonth(NeedService(GetFLSDDeclareManager(), "清除数据", svctext::Declare).get())) return;
        auto manager = queryAs<IQWT_FLSD_TaxItemManager>(mvd::ManagerOf(row).get());
        if (!manager) throw std::runtime_error("未找到该所得项目的管理接口。");
        auto ui = GetUIService();
        // Only the answer 1 deletes; without a UI service to ask, nothing is deleted.
        if (!ui || ui->AskYesNo("确定删除该所得项目数据吗？") != 1) return;
        ComPtr<IQWT_FLSD_TaxItems> empty;
        // The clearing is a save: an empty collection is stored under the command that deletes the
        // month's records.
        manager->NewTaxItems(empty);
        std::string command = "SAVETYPE=DELFFYF;";
        if (manager->SaveObjects(empty.get(), command, nullptr) == 0) {
            // Posted to this window, where event() takes wparam 1 as the order to reload the
            // relief and equity data and the shared schedule. The hint and the main grid are
            // brought up to date at once below.
            win::PostWinMessage(win::HandleOf(this), win::msg::RefreshSchedules, 1, 0);
            RefreshFBHint();
            LoadMainGrid();
        } else {
            mvd::Info(mvd::ErrorText(manager.get()));
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除数据", "[TFrmFLSDMgr.DoDeleteAction]", e);
    }
}

// The restricted-share transfers of the month, removed after the question (a declared month keeps them).
void TFrmFLSDMgr::DeleteXSGMonth(IQWT_FLSD_XSGMgr* xsg) {
    // Asks the declaration manager of the restricted-share return and not that of the general one:
    // the two are declared separately, so one may be closed while the other is still open.
    if (!mvd::MayClearMonth(NeedService(GetXSGDeclareManager(), "清除数据", svctext::XSGDeclare).get())) return;
    auto ui = GetUIService();
    if (!ui || ui->AskYesNo("确定删除该所得项目数据吗？") != 1) return;
    ComPtr<IQWT_FLSD_XSGItems> items;
    std::vector<std::string> wyids;
    // The records are loaded only to collect their WYIDs, by which DeleteObjects removes them.
    if (xsg->LoadObjects(nullptr, items, nullptr, nullptr, "option=all;", false, true) == 0) {
        for (int i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_XSGItem> record;
            items->GetTaxItem(i, record);
            std::string wyid;
            if (record) record->GetWYID(wyid);
            wyids.push_back(wyid);
        }
        // A month without records counts as success: the delete call is skipped and the grid
        // reloaded all the same.
        if (wyids.empty() || xsg->DeleteObjects(wyids, nullptr) == 0) {
            LoadMainGrid();
            return;
        }
    }
    // Reached when either the load or the deletion failed; the manager's error text covers both.
    mvd::Info(XSGErrorText(xsg));
}

// Window messages arrive here as Qt events. RefreshSchedules with wparam 1 reloads the data and
// redraws both grids, with another value it only renews the hint. Every event is handed on to the
// base desk afterwards, including those handled here.
bool TFrmFLSDMgr::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::RefreshSchedules) {
            try {
                if (m->wparam == 1) {
                    // Declaration state and schedules are renewed before the grids are
                    // invalidated, so the rows are redrawn from the new data. Month stays as
                    // FormShow read it.
                    if (auto declare = GetFLSDDeclareManager()) declare->Init();
                    if (auto jm = GetFLSDJMXXManager()) jm->Init(Month, "FORCEUPDATE");
                    if (auto gq = GetFLSDGQZRFBManager()) gq->Init(0, mvd::Progress().get());
                    LoadSharedSchedule();
                    ReadXSGTotals();
                    ReportGrid->Model()->InvalidateAll();
                    ScheduleGrid->Model()->InvalidateAll();
                }
                RefreshFBHint();
            } catch (const std::exception& ex) {
                // A message of the host's, not an action of the user's: the log keeps why.
                LogError(std::string("[TFrmFLSDMgr.WndProc]") + ex.what());
            }
        } else if (m->message == win::msg::GotoDeclareStep && m->wparam == 3) {
            btnSBBBSClick();
        }
    }
    return viewfw::TFamilyDesk::event(e);
}

// The main view of classified income, owned by nobody until the host embeds it.
QWidget* CreateFLSDMgr(std::intptr_t) { return new TFrmFLSDMgr(nullptr); }

}  // namespace qwt::classinc::views
