// The declaration view: its form, the state it shows and the checks it runs when it refreshes.
#include "wagetax/views/declareview.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/sharedata.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/declarehead.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/desklines.h"
#include "viewfw/dialogs/declarepage.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

namespace declareview_detail {

// The return's caption when the desk could not be had.
constexpr const char* kRootCaption = "综合所得预扣预缴表";
constexpr const char* kCheckHeader = "【综合所得预扣预缴表】校验结果：";
constexpr const char* kFeedbackHeader = "【综合所得预扣预缴表】反馈结果：";

// Converts the std::string texts of the kernel interfaces to QString, reading them as UTF-8, as
// the labels, grid and memo need.
QString q(const std::string& s) { return QString::fromStdString(s); }



// Shows an amount with two decimals, so a whole 1500 appears as 1500.00 and zero as 0.00, not as a
// blank cell.
QString amountText(Currency value) { return q(FormatCurrency("0.00", value)); }

using viewfw::SetLabelColor;

using declare_support::ErrorText;
using declare_support::HostProgress;
using declare_support::PropText;
using declare_support::RecordText;

QColor declareStatusColor(const std::string& status) { return viewfw::DeclareStateColor(status); }
QColor declareTypeColor(const std::string& type) { return viewfw::DeclareKindColor(type); }

// A QPointer turns null by itself when its widget is destroyed, so a view deleted by its parent
// container leaves no dangling pointer for ShowReportDeclare or LivingReportDeclareView.
QPointer<Tfrm_YKYJReportDeclare> g_livingDeclare;  // the view that is open, none when none

}  // namespace declareview_detail

using namespace declareview_detail;

namespace declare_support {
// A null object gives "". The call's own result is not looked at, so a caller can't tell a
// property that could not be read from an empty one.
std::string PropText(IBusinessObject* object, const std::string& name) {
    std::string out;
    if (object) object->GetPropValueByName(name, out);
    return out;
}

std::string ErrorText(IErrorInfo* info) {
    std::string msg;
    if (info) info->GetErrorMsg(msg);
    return msg;
}

// Gives a null pointer when the host has no UI service, so callers test the result before they use
// it.
ComPtr<IProgressView> HostProgress() {
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    return progress;
}

// Takes the getter as a member pointer, so one helper serves the record's different text getters,
// GetStatusText and GetSBFKXX among them. A null record gives "", which lets callers pass
// DeclareInfo.get() unchecked.
std::string RecordText(IQWT_DeclareInfo* record, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string out;
    if (record) (record->*getter)(out);
    return out;
}
}  // namespace declare_support

// Works without touching the view. With no record, the type text passed in is handed back and the
// status text stays empty; with a record, the type comes from IsAmendment alone and the earlier
// text is dropped.
TDeclareStateTexts DeclareStateTextsOf(IQWT_DeclareInfo* info, const std::string& previousType) {
    TDeclareStateTexts out;
    out.TypeText = previousType;
    if (!info) return out;
    out.TypeText = IsAmendment(info) ? "更正申报" : "正常申报";
    info->GetStatusText(out.StatusText);
    out.ShowUpdateLink = DeskOffersPaymentRefresh(info);
    return out;
}

// The order of the steps matters: BuildHead and BuildReportTree create the controls that
// page_->links takes, family_ must exist before page_ is given a reference to it, and FormCreate
// writes to lbl_NY. The month's data is not read here but when FormShow calls RefreshUI.
Tfrm_YKYJReportDeclare::Tfrm_YKYJReportDeclare(QWidget* parent) : Tfrm_CustomedViewer(parent) {
    ModuleCode = "frmSBBBS";
    setObjectName("Tfrm_YKYJReportDeclare");
    resize(990, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlMain = new QWidget(this);
    pnlMain->setAutoFillBackground(true);
    pnlMain->setPalette(QPalette(Qt::white));
    outer->addWidget(pnlMain);
    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(16, 16, 16, 0);
    main->setSpacing(0);

    BuildHead();
    main->addWidget(pnlHead);

    BuildReportTree();
    main->addWidget(splBottom, 1);

    family_ = NewYKYJDeclarePage(*this);
    page_ = std::make_unique<viewfw::TDeclarePage>(*family_, this);
    page_->links = {lblUpdate, pnlStreamInfo, mmoInfo};
    tmrFK = page_->PendingFeedback();

    // Set once the controls and the page exist, so whoever asks for the living view gets one whose
    // members are filled.
    g_livingDeclare = this;
    FormCreate();
}

// The head: the month and title, the return type and its state with the update link.
void Tfrm_YKYJReportDeclare::BuildHead() {
    // The head's widgets are made by the shared builder; the members set below are plain pointers
    // to them, and the widgets belong to their Qt parents.
    const auto head = viewfw::BuildDeclareHead(pnlMain, 94, 501, this);
    pnlHead = head.panel;
    lbl_NY = head.lbl_NY;
    lblBBInfo = head.lblBBInfo;
    lblSBLX = head.lblSBLX;
    lblStatus = head.lblStatus;
    lblUpdate = head.lblUpdate;
    pnlStatus2 = head.pnlStatus2;
    pnlOperaterRight = head.pnlOperaterRight;
}

// The returns of the month in a tree above the result text and its export link.
void Tfrm_YKYJReportDeclare::BuildReportTree() {
    splBottom = new QSplitter(Qt::Vertical, pnlMain);
    splBottom->setHandleWidth(12);
    splBottom->setChildrenCollapsible(false);
    VSTMain = new grid::TVSTTree(splBottom);
    grid::TVstUtils::InitVstStyle(VSTMain);
    std::vector<grid::TVSTHeaderColumn> columns;
    const std::pair<const char*, int> captions[] = {{"报表名称", 188}, {"申报人数", 120}, {"本期收入", 120},
                                                    {"累计收入", 120}, {"应纳税额", 120}, {"已缴税额", 120},
                                                    {"应补（退）税额", 120}, {"是否可申报", 80}};
    for (const auto& [caption, width] : captions) {
        grid::TVSTHeaderColumn column;
        column.Text = q(caption);
        column.Width = width;
        // The test runs before the push, so columns.size() is the index of the column being built:
        // 0 (报表名称) and 7 (是否可申报) are left-aligned, and the amounts and head count between them go
        // to the right. The same indexes are used by OnGetText and the cell painter, so a changed
        // column order must be changed there too.
        const bool left = columns.empty() || columns.size() == 7;
        column.Alignment = left ? Qt::AlignLeft : Qt::AlignRight;
        columns.push_back(column);
    }
    VSTMain->SetHeaderColumns(std::move(columns), 0);
    VSTMain->SetHeaderHeight(36);
    VSTMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewfw::BindDeskLines(VSTMain, Rows);
    VSTMain->OnGetText = [this](grid::TVSTNode* n, int column, QString& t) { OnGetText(n, column, t); };
    VSTMain->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode* n, int column, const QRect& cell) {
        const DeskRow* row = viewfw::DeskLineOf(Rows, n);
        // Only column 7 is drawn by hand; OnGetText leaves its text empty so that nothing lies
        // under the mark. A node without a desk row gets no mark.
        if (column != 7 || !row) return;
        // A green tick or a red cross stands for the pictures of the mark column.
        const QRect box(cell.left() + 2, cell.top() + (cell.height() - 20) / 2, 20, 20);
        // The painter is shared with the cells drawn later, so its pen and antialiasing are put
        // back by restore() once the mark is done.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(row->declarable ? QColor(49, 195, 124) : QColor(252, 85, 65), 2));
        if (row->declarable) {
            painter.drawPolyline(QPolygon({box.topLeft() + QPoint(4, 10), box.topLeft() + QPoint(8, 14),
                                           box.topLeft() + QPoint(16, 6)}));
        } else {
            painter.drawLine(box.topLeft() + QPoint(5, 5), box.topLeft() + QPoint(15, 15));
            painter.drawLine(box.topLeft() + QPoint(15, 5), box.topLeft() + QPoint(5, 15));
        }
        painter.restore();
    };
    VSTMain->SetHeaderPainter([](QPainter& painter, const QRect& rect, int) {
        // Each header cell draws just its bottom and right edge; the left edge comes from the
        // neighbour's right one, so the lines between cells stay one pixel wide.
        painter.fillRect(rect, QColor(244, 246, 249));
        painter.setPen(QColor(236, 237, 241));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    });
    splBottom->addWidget(VSTMain);

    const auto memo = viewfw::BuildDeclareMemo(splBottom, this);
    pnlBottom = memo.panel;
    mmoInfo = memo.mmoInfo;
    pnlStreamInfo = memo.pnlStreamInfo;
    splBottom->addWidget(pnlBottom);
    // Extra height goes to the tree when the splitter grows; the share of the message area is set
    // by AdjustBottomPanel.
    splBottom->setStretchFactor(0, 1);
}

Tfrm_YKYJReportDeclare::~Tfrm_YKYJReportDeclare() {
    // The comparison keeps a view that goes away late from clearing the pointer of a newer one.
    // Clearing it here also hides this view from LivingReportDeclareView before its members are
    // torn down.
    if (g_livingDeclare == this) g_livingDeclare = nullptr;
}

// Never returns null: a missing category manager or declaration manager ends in an exception.
// Callers therefore use the result directly, but need a try block around the call.
ComPtr<IYKYJDeclareManager> Tfrm_YKYJReportDeclare::DeclareManager() const {
    ComPtr<IYKYJDeclareManager> manager;
    if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(manager);
    if (!manager) throw std::runtime_error("创建申报管理接口失败！");
    return manager;
}

void Tfrm_YKYJReportDeclare::FormCreate() {
    // Runs inside the constructor, so a failure is reported here and not passed on: the view still
    // opens, with its month label unset.
    try {
        DeclareManager()->GetSDYF(SDYF);
        std::string monthText;
        if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(SDYF, "yyyy年MM月", monthText);
        lbl_NY->setText(q(monthText));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开申报表报送", "[Tfrm_YKYJReportDeclare.FormCreate]", e);
    }
}

void Tfrm_YKYJReportDeclare::FormShow() {
    Tfrm_CustomedViewer::FormShow();
    // With the last status forgotten, the RefreshUI below has nothing to compare with and raises
    // no status-change event; showing the view is not a change of state. The automatic feedback is
    // scheduled after that refresh, when DeclareInfo and the buttons are up to date.
    LastStatusText.clear();
    ShowFeedbackText = true;
    RefreshUI();
    page_->ScheduleAutoFeedback();
}

void Tfrm_YKYJReportDeclare::FormResize() {
    Tfrm_CustomedViewer::FormResize();
    // The splitter sizes are computed from the panel heights, so they are worked out again after a
    // resize. An empty message area is left alone, as it is already folded to one pixel.
    if (mmoInfo && mmoInfo->document()->blockCount() > 0 && !mmoInfo->toPlainText().isEmpty()) AdjustBottomPanel();
}

bool Tfrm_YKYJReportDeclare::eventFilter(QObject* watched, QEvent* e) {
    // "(更新)" waits while a command or the automatic fetch runs.
    if (watched == lblUpdate && e->type() == QEvent::MouseButtonRelease && Busy()) return true;
    // page_ is still null while the constructor builds the controls, and events can reach this
    // filter before it is set.
    if (page_ && page_->FilterEvent(watched, e)) return true;
    return Tfrm_CustomedViewer::eventFilter(watched, e);
}

// Covers both a command of this view and the page's automatic feedback fetch; ActionButtonClick
// and the update link ignore clicks while either runs.
bool Tfrm_YKYJReportDeclare::Busy() const { return busy_ || (page_ && page_->InAutoFeedback()); }

// Each step feeds the next: DeclareInfo decides the state labels and the buttons, DoLoadData fills
// Prepared, DoVerifyDeclare turns it into MonthDesk, and from that come the rows and the state of
// the send button. An exception that gets out of a step skips the rest, and LastStatusText then
// keeps its earlier value.
void Tfrm_YKYJReportDeclare::RefreshUI() {
    TraceScope trace("Tfrm_YKYJReportDeclare.RefreshUI");
    try {
        auto manager = DeclareManager();
        manager->ResetDeclareInfo();
        // Dropped before the new read, so that a manager that delivers nothing leaves a null
        // record and not the previous one.
        DeclareInfo = nullptr;
        manager->GetDeclareInfo(DeclareInfo);
        ShowDeclareState();
        BuildActionButtons();
        DoLoadData();
        DoVerifyDeclare();
        InitNodeItems();
        UpdateDeclareButton();
        VSTMain->Clear();
        // The node count must equal Rows.size(), because the text and paint callbacks look up a
        // node's row in Rows.
        VSTMain->SetRootNodeCount(static_cast<int>(Rows.size()));
        if (!Rows.empty()) VSTMain->Expand(VSTMain->Model()->TopNode(0));
        // Posted, not sent, so the refresh does not wait for the host to handle it. MainViewWindow
        // is 0 when the view has no host window, and then nothing goes out.
        if (MainViewWindow) win::PostWinMessage(MainViewWindow, win::msg::Msg35225, 0, 0);
        const std::string status = RecordText(DeclareInfo.get(), &IQWT_DeclareInfo::GetStatusText);
        // An event is raised only between two known, different texts. If the status goes from A to
        // B, A is still in LastStatusText and the event fires; on the first refresh after FormShow
        // the text is empty and it does not.
        if (!LastStatusText.empty() && LastStatusText != status) SignalStatusChange();
        LastStatusText = status;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("刷新申报表", "[Tfrm_YKYJReportDeclare.RefreshUI]", e);
    }
}

void Tfrm_YKYJReportDeclare::SignalStatusChange() {
    // Tells listeners outside this view through a named event of the system; when the event can't
    // be had, the change goes unannounced and the refresh carries on.
    win::NamedEvent event(kDeclareStatusEvent);
    if (event.valid()) event.set();
}

void Tfrm_YKYJReportDeclare::ShowDeclareState() {
    // typeText_ goes in as the fallback and is then overwritten with the result, so a refresh
    // without a record goes on showing the last known type, while the status text becomes empty.
    const auto texts = DeclareStateTextsOf(DeclareInfo.get(), typeText_);
    typeText_ = texts.TypeText;
    lblSBLX->setText(q(texts.TypeText));
    SetLabelColor(lblSBLX, declareTypeColor(texts.TypeText));
    lblStatus->setText(q(texts.StatusText));
    SetLabelColor(lblStatus, declareStatusColor(texts.StatusText));
    lblUpdate->setVisible(texts.ShowUpdateLink);
    UpdateCurrentModule();
}

void Tfrm_YKYJReportDeclare::BuildActionButtons() {
    // A refresh can be started by the click of one of these very buttons, so they are not deleted
    // at once: deleteLater waits for the event loop. Until then they would still be visible under
    // the new ones, hence the hide().
    for (QWidget* w : ActionControls) w->deleteLater();
    for (QWidget* w : ActionControls) w->hide();
    ActionControls.clear();
    exportPop_ = nullptr;
    // Without a record no command is allowed, so only the export menu is built.
    const TDeclareActions allowed = DeclareInfo ? DeclareInfo->GetAllowedActions() : 0;
    struct ActionDef {
        TDeclareAction action;
        const char* caption;
        const char* tag;
    };
    static const ActionDef defs[] = {
        {TDeclareAction::daDeclare, "发送申报", "Declare"},
        {TDeclareAction::daFeedback, "获取反馈", "FeedBack"},
        {TDeclareAction::daCancel, "作废申报", "InvalidDeclare"},
        {TDeclareAction::daStartAmend, "更正申报", "StartAmend"},
        {TDeclareAction::daRevokeAmend, "撤销更正", "RevokeAmend"},
    };
    for (const auto& def : defs) {
        if (!(allowed & declareActionBit(def.action))) continue;
        auto* button = new kit::TQWTSpeedButton(pnlOperaterRight);
        button->resize(88, 32);
        button->setCursor(Qt::PointingHandCursor);
        button->SetCaption(q(def.caption));
        button->SetExtraTag(q(def.tag));
        connect(button, &kit::TQWTSpeedButton::clicked, this, [this, button] { ActionButtonClick(button); });
        // The feedback button goes to the front of the list whatever its place in defs; the export
        // menu is put before it further down. With sending and feedback both allowed the order
        // from the left is export, feedback, send.
        if (def.action == TDeclareAction::daFeedback) ActionControls.insert(ActionControls.begin(), button);
        else ActionControls.push_back(button);
    }
    exportPop_ = new kit::TPopControl(pnlOperaterRight);
    exportPop_->setObjectName("SJDC");
    exportPop_->SetButtonKind(kit::TButtonKind::bkUnUsually);
    exportPop_->SetText("导出申报表");
    exportPop_->resize(120, 32);
    exportPop_->AddItem({"标准表样", "export_standard_form", true, true});
    exportPop_->AddItem({"大厅申报表样", "export_hall_form", true, true});
    connect(exportPop_, &kit::TPopControl::popSelect, this,
            [this](const kit::TPopRec& entry) { ExportPopSelect(entry.Name.toStdString()); });
    ActionControls.insert(ActionControls.begin(), exportPop_);
    // Places the controls from the right edge, last one first, with 12 pixels after each. In a
    // panel 600 wide, a single 88 wide button lands at x = 500 and the 120 wide export menu at 500
    // - 120 - 12 = 368. A control 32 high sits at y = (46 - 32) / 2 = 7.
    int right = pnlOperaterRight->width();
    for (auto it = ActionControls.rbegin(); it != ActionControls.rend(); ++it) {
        QWidget* w = *it;
        right = right - w->width() - 12;
        w->move(right, (46 - w->height()) / 2);
        w->show();
    }
    UpdateCurrentModule();
}

// Returns null when the command is not allowed at the moment, since its button was then not built.
// The export menu is another class, so the cast skips it.
kit::TQWTSpeedButton* Tfrm_YKYJReportDeclare::ActionButton(const std::string& tag) const {
    for (QWidget* w : ActionControls)
        if (auto* b = qobject_cast<kit::TQWTSpeedButton*>(w); b && b->ExtraTag().toStdString() == tag) return b;
    return nullptr;
}

void Tfrm_YKYJReportDeclare::ActionButtonClick(kit::TQWTSpeedButton* button) {
    if (Busy()) return;
    // After a command, refreshes no longer add the stored feedback answers under the check
    // results; FormShow turns them on again.
    ShowFeedbackText = false;
    DoAction(button->ExtraTag().toStdString());
}

// The month made ready for the desk by the declaration manager (the donations the desk checks and
// the actions use, the invitations still to be confirmed), under the host's progress window; what
// it could not do is told.
void Tfrm_YKYJReportDeclare::DoLoadData() {
    TraceScope trace("Tfrm_YKYJReportDeclare.DoLoadData");
    auto progress = HostProgress();
    // Finishes the progress window on every way out, exceptions included. It holds a raw pointer,
    // which stays valid because closer is declared after progress and so destroyed before it.
    struct Closer {
        IProgressView* p;
        ~Closer() {
            if (p) p->Finish();
        }
    } closer{progress.get()};
    if (progress) {
        progress->ShowProgress("正在查询数据。。。", 100, "进度");
        progress->SetPosition(10);
    }
    // Emptied first, so that after a failure DoVerifyDeclare works with an empty preparation and
    // not with that of an earlier refresh. The failure is reported here and the refresh goes on.
    Prepared = {};
    try {
        auto desk = DeclareManager().as<IQWT_DeclareDesk>();
        if (!desk) throw std::runtime_error("获取申报台接口失败！");
        Prepared = desk->PrepareDesk();
        if (auto ui = GetUIService())
            for (const auto& note : Prepared.notes) ui->ShowInfo(note, 0);
        for (const auto& failure : Prepared.failures)
            viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询捐赠扣除附表", "[QueryJZKCItem]", e);
    }
    if (progress) progress->SetPosition(50);
}

// The month's desk: one call to the declaration manager, which reads the items, the schedules and
// their checks; the view tells what could not be read and shows the findings.
void Tfrm_YKYJReportDeclare::DoVerifyDeclare() {
    TraceScope trace("Tfrm_YKYJReportDeclare.DoVerifyDeclare");
    try {
        auto desk = DeclareManager().as<IQWT_DeclareDesk>();
        if (!desk) throw std::runtime_error("获取申报台接口失败！");
        MonthDesk = desk->GetDesk(Prepared);
    } catch (const std::exception& e) {
        // No desk is no empty month: the failure is told and the send stays off.
        MonthDesk = FailedDesk(kRootCaption, "[Tfrm_YKYJReportDeclare.DoVerifyDeclare]", e.what());
    }
    for (const auto& failure : MonthDesk.failures)
        viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
    ShowFindings();
}

// The findings in the message area under the check results' header (added when they changed what
// it shows), the servers' answer under the feedback's; an empty month says only that.
void Tfrm_YKYJReportDeclare::ShowFindings() {
    // The line count before the findings are added is compared with the one after, which decides
    // whether the check header goes on top. With 0 lines before and 3 after, it is added; with no
    // findings both counts match and it is not.
    const std::size_t before = MemoLines().size();
    const DeskFinding* empty = nullptr;
    bool answered = false;
    for (const auto& finding : MonthDesk.findings) {
        if (finding.code == kDeskFindingEmpty) {
            // Kept for the end and not added in the loop, because its text replaces whatever the
            // other findings and the feedback have put into the area.
            empty = &finding;
            continue;
        }
        answered = answered || finding.code == kDeskFindingFeedback;
        AddTextToMemo(finding.text, finding.replaces);
    }
    // When the findings already hold the servers' answer, the feedback header goes on top of
    // everything and the stored answers are not added, whatever ShowFeedbackText says. Otherwise
    // each stored answer follows below under a header of its own.
    if (answered) {
        AddResultHeader(1, true);
    } else {
        const std::size_t after = MemoLines().size();
        if (after > 0 && after != before) AddResultHeader(0, true);
        if (ShowFeedbackText)
            for (const auto& answer : MonthDesk.feedback) {
                AddResultHeader(1, false);
                AddTextToMemo(answer, false);
            }
    }
    AdjustBottomPanel();
    if (empty) {
        // Clears the area first, then sets the check header above the single line, and sizes the
        // panel again because the text has changed since the call above.
        AddTextToMemo(empty->text, true);
        AddResultHeader(0, true);
        AdjustBottomPanel();
    }
}

// Must follow each DoVerifyDeclare, since the grid callbacks read Rows and not MonthDesk.
void Tfrm_YKYJReportDeclare::InitNodeItems() { Rows = viewfw::DeskLines(MonthDesk.root, true); }

void Tfrm_YKYJReportDeclare::UpdateDeclareButton() {
    // There is no send button when the record does not allow sending. When there is one, the
    // desk's findings still decide whether it can be pressed; a desk that could not be read keeps
    // it off.
    if (auto* b = ActionButton("Declare")) b->setEnabled(MonthDesk.MaySend());
    UpdateCurrentModule();
}

void Tfrm_YKYJReportDeclare::OnGetText(grid::TVSTNode* node, int column, QString& out) {
    const DeskRow* row = viewfw::DeskLineOf(Rows, node);
    if (!row || column < 0) return;
    // Only the very first top-level node counts as the root; it shows "--" in place of a head
    // count.
    const bool isRoot = node->Level() == 0 && node->Index() == 0;
    switch (column) {
        case 0: out = q(row->caption); return;
        case 1: out = isRoot ? QString("--") : QString::number(row->persons); return;
        case 7: out.clear(); return;
        default: break;
    }
    // Amounts appear only on rows marked main. A main row without accumulated figures shows "--"
    // in column 3 and its amounts in the other columns; a row that is not main shows "--" in
    // columns 2 to 6.
    if (!row->main || (column == 3 && !row->accumulated)) {
        out = "--";
        return;
    }
    switch (column) {
        case 2: out = amountText(row->sre); return;
        case 3: out = amountText(row->ljsre); return;
        case 4: out = amountText(row->ynse); return;
        case 5: out = amountText(row->ykjse); return;
        default: out = amountText(row->ybtse); return;
    }
}

// ---- message area ------------------------------------------------------------------------------

std::vector<std::string> Tfrm_YKYJReportDeclare::MemoLines() const {
    std::vector<std::string> lines;
    // An empty document still has one blank block, which would count as a line; the early return
    // gives 0 lines, as ShowFindings expects.
    if (mmoInfo->toPlainText().isEmpty()) return lines;
    for (QTextBlock b = mmoInfo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

// An empty text with clearFirst set just empties the area, without adding a blank line.
void Tfrm_YKYJReportDeclare::AddTextToMemo(const std::string& text, bool clearFirst) {
    if (clearFirst) mmoInfo->clear();
    if (!text.empty()) mmoInfo->appendPlainText(q(text));
}

void Tfrm_YKYJReportDeclare::AddErrorInfoToMemo(const std::string& title, IErrorInfo* info, bool withFeedback,
                                                bool clearFirst) {
    if (clearFirst) mmoInfo->clear();
    bool replaces = false;
    const std::string text = DeskCheckReport(title, info, replaces);
    // DeskCheckReport decides through its out flag whether the report is appended or takes over
    // the area. The stored feedback is added only in the second case, and only when the caller
    // asked for it.
    if (!replaces) {
        AddTextToMemo(text, false);
        return;
    }
    mmoInfo->setPlainText(q(text));
    const std::string feedback = RecordText(DeclareInfo.get(), &IQWT_DeclareInfo::GetSBFKXX);
    if (withFeedback && !feedback.empty()) AddTextToMemo(feedback, false);
}

// Kind 0 is the check header, any other value the feedback header. At the top the whole text is
// put together again, since the memo can only append at its end; an empty area gets the header
// without a trailing line break.
void Tfrm_YKYJReportDeclare::AddResultHeader(int kind, bool atTop) {
    const QString header = q(kind == 0 ? kCheckHeader : kFeedbackHeader);
    if (!atTop) {
        mmoInfo->appendPlainText(header);
        return;
    }
    const QString body = mmoInfo->toPlainText();
    mmoInfo->setPlainText(body.isEmpty() ? header : header + "\n" + body);
}

void Tfrm_YKYJReportDeclare::AdjustBottomPanel() {
    const bool hasLines = !mmoInfo->toPlainText().isEmpty();
    const int total = splBottom->height();
    int bottom = 1;
    // The message area gets four tenths of the height under the head, less 12. With a main panel
    // of 560 and a head of 100 that is 460 * 4 / 10 - 12 = 172. Without text it shrinks to 1
    // pixel, and max() keeps a very small window from giving zero or less.
    if (hasLines) bottom = std::max(1, (pnlMain->height() - pnlHead->height()) * 4 / 10 - 12);
    splBottom->setSizes({std::max(0, total - bottom), bottom});
}

bool Tfrm_YKYJReportDeclare::UpdateCurrentModule() {
    // The view describes itself only when the base class has not already dealt with the call. The
    // function list is cleared and rebuilt from ActionControls, so this has to run again after the
    // buttons or labels change, as ShowDeclareState, BuildActionButtons and UpdateDeclareButton
    // do.
    if (!Tfrm_CustomedViewer::UpdateCurrentModule()) {
        Trace("Tfrm_YKYJReportDeclare.UpdateCurrentModule in");
        auto t = tracker();
        ComPtr<IModuleRecord> rec;
        if (t) t->GetCurrentViewModule(rec);
        if (rec) {
            rec->SetCaption("申报表报送");
            NotifyParentView("Tfrm_YKYJView_Main");
            rec->SetItemValue("lblSBLX", lblSBLX->text().toStdString());
            rec->SetItemValue("lblStatus", lblStatus->text().toStdString());
            rec->ClearFunctions();
            auto add = [&rec](const std::string& code, QWidget* control, const QString& caption) {
                // Records the control's position and size at this moment, relative to its parent,
                // so BuildActionButtons calls in here only after it has moved the controls into
                // place.
                ComPtr<IFunctionButton> added;
                rec->AddFunctionButton(code, control, 0, caption.toStdString(), control->x(), control->y(),
                                       control->width(), control->height(), added);
            };
            for (QWidget* w : ActionControls) {
                if (auto* b = qobject_cast<kit::TQWTSpeedButton*>(w)) add(b->ExtraTag().toStdString(), b, b->Caption());
                else if (auto* p = qobject_cast<kit::TPopControl*>(w)) add("SJDC", p, p->Text());
            }
            add("ExportResult", pnlStreamInfo, pnlStreamInfo->text());
            if (!t->RefreshCurrentModule(false)) Trace("Tfrm_YKYJReportDeclare.UpdateCurrentModule 失败");
        }
        Trace("Tfrm_YKYJReportDeclare.UpdateCurrentModule out");
    }
    return true;
}

void Tfrm_YKYJReportDeclare::tmrFKTimer() { page_->AutoFeedback(); }

// ---- opener ------------------------------------------------------------------------------------

win::WinHandle ShowReportDeclare(std::int32_t hostArgument, QWidget* container) {
    (void)hostArgument;
    TraceScope trace("ShowReportDeclare");
    try {
        // One declaration view lives at a time: the old one is deleted at once, before the new
        // constructor registers itself in g_livingDeclare.
        if (g_livingDeclare) delete g_livingDeclare.data();
        auto* view = new Tfrm_YKYJReportDeclare(container);
        if (container) {
            if (!container->layout()) {
                auto* layout = new QVBoxLayout(container);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            container->layout()->addWidget(view);
            // Set before show(), so that a refresh on showing already knows where to post its
            // message. A container without a parent leaves it at 0.
            view->MainViewWindow = container->parentWidget() ? win::HandleOf(container->parentWidget()) : 0;
        }
        view->show();
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开申报表报送", "[ShowReportDeclare]", e);
        // Failure is told to the user and returned as -1, so no exception reaches the caller.
        return -1;
    }
}

// Null when no declaration view is open; the view stays owned by its container, so callers must
// not delete it or keep the pointer.
viewfw::Tfrm_ViewBase* LivingReportDeclareView() { return g_livingDeclare.data(); }

}  // namespace qwt::wagetax::views
