// The declaration view of classified income, docked in step 3 of the main view.
#include "classinc/views/declview.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "classinc/views/ciaccess.h"
#include "classinc/views/viewentry.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/declarehead.h"
#include "viewfw/desklines.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

namespace declview_detail {  // named: the library's files compile in batches

constexpr const char* kCheckTitle = "【分类所得代扣代缴申报表】校验结果：";
constexpr const char* kFeedbackTitle = "【分类所得代扣代缴申报表】反馈结果：";
const QColor kLink(66, 133, 244);
const QColor kGreen(49, 195, 124);
const QColor kRed(252, 85, 65);
const QColor kText(51, 51, 51);

QString q(const std::string& s) { return QString::fromStdString(s); }

using viewfw::family::ErrorOf;
using viewfw::family::Info;
using viewfw::family::MessageOf;
using viewfw::family::RecordText;

// The initialisation stops at a step that already told why (or, for the host's schedule, stays
// silent).
struct InitStopped {};


// Falls back to a plain message box when no error info object can be created, so the text is still
// told.
void ShowErrorText(const std::string& message) {
    auto info = CreateErrorInfo();
    if (!info) return Info(message);
    info->SetError(1, message);
    ShowErrorInfo(info.get());
}

// Reads the problems of the top lines only, not of their children, and puts no separator between
// them.
std::string CollectProblems(const std::vector<DeskRow>& rows) {
    std::string out;
    for (const auto& row : rows) out += row.problems;
    return out;
}

}  // namespace declview_detail

namespace dvd = declview_detail;

// What this family brings to the shared declaration commands: its manager, its checks of the
// record's state and of the return, its texts, and how this view shows a result or a refusal.
class FLSDDeclarePage final : public viewfw::TButtonDeclarePageFamily<Tfrm_FLSDSent> {
public:
    explicit FLSDDeclarePage(Tfrm_FLSDSent& view) : TButtonDeclarePageFamily(view, "Tfrm_FLSDSent") {}

    ComPtr<IQWT_DeclareManager> Manager(const char* action) override {
        return NeedService(GetFLSDDeclareManager(), action, svctext::Declare);
    }
    ComPtr<IQWT_DeclareInfo> Record() override { return view_.Record(); }
    // Only sending and fetching feedback empty the log beforehand; the other commands leave the
    // earlier result readable while they run.
    void Starting(TDeclareAction command) override {
        if (command == TDeclareAction::daDeclare || command == TDeclareAction::daFeedback) view_.ClearLog();
    }
    bool StateAllows(TDeclareAction command, IQWT_DeclareManager* declare, IQWT_DeclareInfo* record) override {
        // The state refuses it: said as it is (the manager's error would be an older one's).
        std::string month;
        declare->GetSDYF(month);
        // An empty optional means the command may run. The month comes from the same manager that
        // will carry it out, not from the view's Month.
        const auto refusal = DeskCommandRefusal(command, record, month);
        if (refusal) dvd::Info(*refusal);
        return !refusal;
    }
    const DeskPreparation& Prepared() override { return view_.Prepared; }
    void SendRefused(const std::string& text) override { dvd::ShowErrorText(text); }
    void RefreshState() override { view_.RefreshDeclareState(); }
    void Refused(TDeclareAction command, IErrorInfo* reason) override {
        // A send whose answer was lost stays locked for the feedback: the state line and the
        // commands show it before the reason is told.
        if (command == TDeclareAction::daDeclare) view_.RefreshDeclareState();
        ShowErrorInfo(reason);
    }
    // True picks the feedback title, so a command's result is headed as an answer rather than as a
    // check.
    void ShowResult(IErrorInfo* result) override { view_.ShowOperationResult(result, true); }
    void Sent() override { view_.RefreshDeclareState(); }
    void AmendStarted() override {
        dvd::Info("已启动更正申报，你可在报表填写中修改申报数据后重新申报。");
        // Restarting the timer repeats the whole initialisation, so Prepared, the rows and the
        // buttons are rebuilt for the amendment.
        view_.tmrInit->start();
    }
    void AmendRevoked(IErrorInfo*) override {
        view_.ClearLog();
        // The reset comes before the message and the timer, so that the main view's reload and
        // this view's own both read the managers after it.
        if (auto category = GetFLSDCategoryManager()) category->ReSet();
        if (view_.NotifyHandle != 0) win::SendWinMessage(view_.NotifyHandle, win::msg::RefreshSchedules, 1, 0);
        view_.tmrInit->start();
    }
    void PaymentStateFetched(IQWT_DeclareInfo* record) override {
        view_.RefreshDeclareState();
        view_.ClearLog();
        // A record without payment text leaves the log closed, because AppendTitledLog drops an
        // empty text together with its title.
        view_.AppendTitledLog(dvd::kFeedbackTitle, dvd::RecordText(record, &IQWT_DeclareInfo::GetKKFKXX));
    }
    bool ExportChecksPass() override { return view_.CheckBeforeExport(); }
    viewfw::TDeclareFormExport ExportForm(bool hall, const std::string& params) override {
        return {hall, "%s_扣缴个人所得税申报表（适用于分类所得代扣代缴）_%s", "%s_分类所得申报_%s", view_.Month, params};
    }
    ComPtr<IQWT_ExportMgr> Exporter() override {
        ComPtr<IQWT_ExportMgr> exporter;
        if (auto category = GetFLSDCategoryManager()) category->GetExportMgr(exporter);
        return exporter;
    }
};

// Builds the widgets, timers and command page but loads no data; FormShow starts that through
// tmrInit. The head and body are built first because the buttons, handlers and ClearLog use their
// parts.
Tfrm_FLSDSent::Tfrm_FLSDSent(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName("Tfrm_FLSDSent");
    setWindowTitle(QStringLiteral("申报表发送"));
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 12, 20, 16);
    outer->setSpacing(0);

    const auto head = viewfw::BuildDeclareHead(this, 103, 649, this);
    lbl_NY = head.lbl_NY;
    lblSblx = head.lblSBLX;
    lblSbzt = head.lblStatus;
    lblUpdate = head.lblUpdate;
    pnlUpdate = head.pnlOperaterRight;
    pnlUpdate->setObjectName("pnlUpdate");
    outer->addWidget(head.panel);

    // The export menu and the five buttons sit on pnlUpdate without a Qt layout. LayoutButtons
    // places them, so a new control here must also join its list.
    ppGenerateReport = new kit::TPopControl(pnlUpdate);
    ppGenerateReport->setObjectName("ppGenerateReport");
    ppGenerateReport->SetButtonKind(kit::TButtonKind::bkUnUsually);
    ppGenerateReport->SetText(QStringLiteral("导出申报表"));
    ppGenerateReport->resize(120, 32);
    connect(ppGenerateReport, &kit::TPopControl::popSelect, this,
            [this](const kit::TPopRec& entry) { ppGenerateReportPopSelect(entry.Name.toStdString()); });
    // Makes one command button of fixed size. Its visibility is left to RefreshDeclareState, which
    // knows what the record allows.
    auto button = [this](const char* name, const char* caption, void (Tfrm_FLSDSent::*click)()) {
        auto* b = new kit::TQWTSpeedButton(pnlUpdate);
        b->setObjectName(name);
        b->resize(88, 32);
        b->setCursor(Qt::PointingHandCursor);
        b->SetCaption(QString::fromUtf8(caption));
        // Queued: a command's boxes run nested event loops; the click must have returned first.
        connect(b, &kit::TQWTSpeedButton::clicked, this, [this, click] { (this->*click)(); }, Qt::QueuedConnection);
        return b;
    };
    btnFeedback = button("btnFeedback", "获取反馈", &Tfrm_FLSDSent::btnFeedbackClick);
    btnDelete = button("btnDelete", "作废申报", &Tfrm_FLSDSent::btnDeleteClick);
    btnUpdate = button("btnUpdate", "更正申报", &Tfrm_FLSDSent::btnUpdateClick);
    btnCancel = button("btnCancel", "撤销更正", &Tfrm_FLSDSent::btnCancelClick);
    btnSent = button("btnSent", "发送申报", &Tfrm_FLSDSent::btnSentClick);

    // The positions in this list are the column numbers used elsewhere: CellText switches on 0 to
    // 6, column 0 carries the links and column 6 the coloured yes or no. Reordering the columns
    // means changing those places too.
    const auto body = viewfw::BuildDeclareBody(this, "VSTFLSDGrid",
                                               {{"报表名称", 460},
                                                {"申报人数", 80},
                                                {"收入合计", 110},
                                                {"应纳税额", 110},
                                                {"已缴税额", 110},
                                                {"应补（退）税额", 115},
                                                {"是否可申报", 88}},
                                               this);
    VSTFLSDGrid = body.grid;
    // The return's name takes what the amounts leave: at its full width "是否可申报" lay beyond a
    // 1,024-pixel window.
    VSTFLSDGrid->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    viewfw::BindDeskLines(VSTFLSDGrid, Rows);
    VSTFLSDGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) { out = CellText(node, column); };
    VSTFLSDGrid->OnPaintText = [this](grid::TVSTNode* node, int column, grid::TVSTPaintText& t) {
        const DeskRow* row = RowOf(node);
        t.TextColor = dvd::kText;
        if (!row) return;
        // A name is a link on a top line or on a line without children; a nested group is plain
        // text. OnMouseMove and GridMouseUp repeat this condition, and the three must agree or the
        // colour, cursor and click would differ.
        if (column == 0 && (node->Level() == 0 || row->children.empty())) t.TextColor = dvd::kLink;
        if (column == 6) {
            const QString text = CellText(node, 6);
            // Yes is green and no is red; other text, such as the "--" of a nested group, keeps
            // the normal colour.
            t.TextColor = text == QStringLiteral("是") ? dvd::kGreen : text == QStringLiteral("否") ? dvd::kRed : dvd::kText;
        }
    };
    VSTFLSDGrid->OnMouseUp = [this](QMouseEvent* e) { GridMouseUp(e); };
    VSTFLSDGrid->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTFLSDGrid->HitTest(e->position().toPoint(), &column);
        const DeskRow* row = RowOf(node);
        const bool link = row && column == 0 && (node->Level() == 0 || row->children.empty());
        VSTFLSDGrid->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    // Without tracking, Qt reports mouse moves only while a button is held, and the hand cursor
    // would not appear on hovering.
    VSTFLSDGrid->viewport()->setMouseTracking(true);
    pnlLogInfo = body.memo.panel;
    pnlLogInfo->setObjectName("pnlLogInfo");
    mmoJyjg = body.memo.mmoInfo;
    mmoJyjg->setObjectName("mmoJyjg");
    pnlStreamInfo = body.memo.pnlStreamInfo;
    outer->addWidget(body.split, 1);

    // Single shot at 1 ms: the load runs from the event loop, after the caller has returned.
    // Starting it again before it fires only restarts the wait, so several requests made together
    // give one load.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(1);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_FLSDSent::tmrInitTimer);
    // The invitation dialog gets a timer of its own, so that it opens after tmrInitTimer has ended
    // and Busy is off again.
    tmrVerify = new QTimer(this);
    tmrVerify->setSingleShot(true);
    tmrVerify->setInterval(10);
    connect(tmrVerify, &QTimer::timeout, this, &Tfrm_FLSDSent::tmrVerifyTimer);
    // The page is built on the family object, so family_ has to exist first.
    family_ = std::make_unique<FLSDDeclarePage>(*this);
    page_ = std::make_unique<viewfw::TDeclarePage>(*family_, this);
    page_->links = {lblUpdate, pnlStreamInfo, mmoJyjg};
    ClearLog();
}

Tfrm_FLSDSent::~Tfrm_FLSDSent() = default;

// Asks the manager afresh each time, so the caller sees the current record. Null when there is no
// manager or it has no record.
ComPtr<IQWT_DeclareInfo> Tfrm_FLSDSent::Record() const {
    ComPtr<IQWT_DeclareInfo> info;
    if (auto declare = GetFLSDDeclareManager()) declare->GetDeclareInfo(info);
    return info;
}

void Tfrm_FLSDSent::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    // Cleared first, so that without a manager the month is empty rather than the one of an
    // earlier showing. The export names use this value.
    Month.clear();
    if (auto declare = GetFLSDDeclareManager()) declare->GetSDYF(Month);
    std::string monthText;
    if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(Month, "yyyy年MM月", monthText);
    lbl_NY->setText(dvd::q(monthText));
    tmrInit->start();
}

// Loads the view in a fixed order: prepare the month, show its state, fetch a waiting answer, fill
// the grid, then write the log. Later steps use Prepared and the lists filled by the earlier ones.
void Tfrm_FLSDSent::tmrInitTimer() {
    tmrInit->stop();
    // Message boxes and processEvents let queued clicks arrive during the load; the feedback,
    // cancel and amend handlers ignore them while this is set.
    Busy = true;
    try {
        ClearLog();
        // The month made ready by the core: its cleaning told, a failure stops the opening.
        auto desk = GetFLSDDeclareManager().as<IQWT_DeclareDesk>();
        if (!desk) throw std::runtime_error(svctext::Declare.failure);
        // Kept as a member because GetDesk, the export check, the command page and the invitation
        // timer all work from this same preparation.
        Prepared = desk->PrepareDesk();
        for (const auto& note : Prepared.notes) dvd::Info(note);
        bool stopped = false;
        // The loop does not break at a stopping failure: every failure is reported first, and only
        // then does the load end.
        for (const auto& failure : Prepared.failures) {
            viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
            stopped = stopped || failure.stops;
        }
        if (stopped) throw dvd::InitStopped{};
        RefreshDeclareState();
        page_->AutoFeedback();  // a month the desk fetches the answer of by itself is, at once
        // Comes after the automatic feedback, so the desk's lines and findings are read once that
        // attempt is over.
        RefreshGrid();
        // Handles waiting events, repaints among them, before the log is written; Busy is still
        // set here.
        QApplication::processEvents();
        if (!EmptyMonth.empty()) {
            AppendTitledLog(dvd::kCheckTitle, EmptyMonth);
        } else {
            std::string text;
            // Breaks go between the lines, not after the last. Pending lines "A" and "B" with
            // problems "P" give "A", "B" and "P" on three lines; without pending lines the text
            // starts at "P", and with neither nothing is logged.
            for (const auto& line : PendingLines) text += (text.empty() ? "" : "\r\n") + line;
            const std::string problems = dvd::CollectProblems(Rows);
            if (!text.empty() && !problems.empty()) text += "\r\n";
            AppendTitledLog(dvd::kCheckTitle, text + problems);
        }
        // Each stored answer gets its own title and follows the check result, since the log is
        // only appended to.
        for (const auto& answer : Feedback) AppendTitledLog(dvd::kFeedbackTitle, answer);
    } catch (const dvd::InitStopped&) {
        // A stop already told (or, for the host's schedule, silent): the view stays as it was.
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("刷新申报表", "[Tfrm_FLSDSent.tmrInitTimer]", e);
    }
    // Also reached after a stop or a reported exception, as both are caught above; otherwise the
    // guarded buttons would stay dead.
    Busy = false;
    tmrVerify->start();
}

void Tfrm_FLSDSent::tmrVerifyTimer() {
    tmrVerify->stop();
    // A month without waiting invitations opens no dialog, whether the list is missing or empty.
    if (!Prepared.pending || Prepared.pending->GetCount() == 0) return;
    viewfw::ShowInvitationConfirmation("A061005018", Prepared.pending.get(), Prepared.invitationTime);
}

void Tfrm_FLSDSent::RefreshGrid() {
    // Rows must be filled first, as its size gives the number of top nodes created below.
    InitNodeItems();
    VSTFLSDGrid->BeginUpdate();
    VSTFLSDGrid->Clear();
    VSTFLSDGrid->SetRootNodeCount(static_cast<int>(Rows.size()));
    VSTFLSDGrid->EndUpdate();
    for (int i = 0; i < VSTFLSDGrid->RootNodeCount(); ++i) {
        grid::TVSTNode* node = VSTFLSDGrid->Model()->TopNode(i);
        // The node is initialised before it is asked for children, so that groups can be opened at
        // once instead of when first painted.
        VSTFLSDGrid->Model()->InitNode(node);
        if (node && node->HasChildren()) VSTFLSDGrid->Expand(node);
    }
    // Repeated after the rows are read because InitNodeItems has just set SendAllowed, which
    // decides whether the send button is enabled.
    RefreshDeclareState();
}

// Reads the desk into the view's lists. Everything is emptied and sending switched off first, so
// the early return leaves no line or permission of an earlier reading behind.
void Tfrm_FLSDSent::InitNodeItems() {
    Rows.clear();
    Findings.clear();
    PendingLines.clear();
    EmptyMonth.clear();
    Feedback.clear();
    SendAllowed = false;
    auto desk = GetFLSDDeclareManager().as<IQWT_DeclareDesk>();
    if (!desk) {
        // Filling the view, not an action of the user's: the send stays off and says why.
        Findings.push_back(std::string(svctext::Declare.failure));
        return;
    }
    Desk found = desk->GetDesk(Prepared);
    // A failure is reported at once and also kept as a finding, so CheckCanDeclare names it later.
    for (const auto& failure : found.failures) {
        viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
        Findings.push_back(failure.action + "失败：" + failure.reason);
    }
    for (const auto& finding : found.findings) {
        // The invitations head the check log, an empty month's finding alone takes its place; the
        // rest is what a refused send tells.
        if (finding.code == kDeskFindingPending) PendingLines.push_back(finding.text);
        else if (finding.code == kDeskFindingEmpty) EmptyMonth = finding.text;
        else Findings.push_back(finding.text);
    }
    // Asked while the desk result is still whole; the next statements move its feedback and its
    // lines out.
    SendAllowed = found.MaySend();
    Feedback = std::move(found.feedback);
    // The return's items below it; its schedules are lines of their own after it.
    Rows = viewfw::DeskLines(std::move(found.root), true);
}

// Null for a node without a line, which callers must test. Do not keep the pointer across
// InitNodeItems, which refills Rows.
const DeskRow* Tfrm_FLSDSent::RowOf(const grid::TVSTNode* node) const { return viewfw::DeskLineOf(Rows, node); }

// Gives one cell's text by kind of line. A nested group shows only its caption; a top line that is
// not the main return shows its persons but "--" for amounts; the main return and nested leaves
// show both. A schedule line with 3 persons thus reads "3", then "--" in columns 2 to 5.
QString Tfrm_FLSDSent::CellText(grid::TVSTNode* node, int column) const {
    const DeskRow* row = RowOf(node);
    if (!row) return {};
    const bool top = node->Level() == 0;
    // Amounts carry two decimals, so 800 reads "800.00".
    auto amount = [](Currency v) { return dvd::q(FormatCurrency("0.00", v)); };
    if (!top && !row->children.empty()) return column == 0 ? dvd::q(row->caption) : QStringLiteral("--");
    const bool amounts = !top || row->main;
    switch (column) {
        case 0: return dvd::q(row->caption);
        case 1: return QString::number(row->persons);
        case 2: return amounts ? amount(row->sre) : QStringLiteral("--");
        case 3: return amounts ? amount(row->ynse) : QStringLiteral("--");
        case 4: return amounts ? amount(row->ykjse) : QStringLiteral("--");
        case 5: return amounts ? amount(row->ybtse) : QStringLiteral("--");
        case 6: return dvd::q(DeskDeclarableText(*row, top));
        default: return {};
    }
}

void Tfrm_FLSDSent::GridMouseUp(QMouseEvent* e) {
    int column = -1;
    grid::TVSTNode* node = VSTFLSDGrid->HitTest(e->position().toPoint(), &column);
    const DeskRow* row = RowOf(node);
    if (!row) return;
    // The link wins over the problems: a click on a linked name opens its function, and a click
    // elsewhere on the line writes its problems to the log. Repeated clicks append the text again,
    // as the log is not cleared.
    if (column == 0 && (node->Level() == 0 || row->children.empty())) {
        // Passes this view's own handle as the caller's, and event() below takes the
        // RefreshSchedules message that may come back.
        CallFunc(row->code, "", win::HandleOf(this));
    } else if (!row->problems.empty()) {
        AppendTitledLog(row->caption + "存在的问题：", row->problems);
    }
}

// Joins the findings of the last desk reading and checks nothing anew; empty means there were
// none. Pending invitations and an empty month are not in it, as InitNodeItems keeps them apart.
std::string Tfrm_FLSDSent::CheckCanDeclare() const {
    std::string text;
    for (const auto& finding : Findings) text += finding + "\r\n";
    return text;
}

// Brings the labels, buttons and export menu in line with the current record. It does not reread
// the desk, so it can follow any command cheaply.
void Tfrm_FLSDSent::RefreshDeclareState() {
    auto record = Record();
    const std::string kind = IsAmendment(record) ? "更正申报" : "正常申报";
    lblSblx->setText(dvd::q(kind));
    viewfw::SetLabelColor(lblSblx, GetDeclareKindColor(kind));
    const std::string state = dvd::RecordText(record.get(), &IQWT_DeclareInfo::GetStatusText);
    lblSbzt->setText(dvd::q(state));
    viewfw::SetLabelColor(lblSbzt, GetDeclareStateColor(state));
    lblUpdate->setVisible(DeskOffersPaymentRefresh(record.get()));
    // The allowed actions are a bit set, one bit per action. Without a record the set is 0 and all
    // five command buttons are hidden.
    const TDeclareActions allowed = record ? record->GetAllowedActions() : 0;
    auto allows = [allowed](TDeclareAction a) { return (allowed & declareActionBit(a)) != 0; };
    btnDelete->setVisible(allows(TDeclareAction::daCancel));
    btnUpdate->setVisible(allows(TDeclareAction::daStartAmend));
    btnFeedback->setVisible(allows(TDeclareAction::daFeedback));
    btnCancel->setVisible(allows(TDeclareAction::daRevokeAmend));
    btnSent->setVisible(allows(TDeclareAction::daDeclare));
    // Two separate rules: the record's state decides whether the button is seen, the last desk
    // reading whether it can be pressed.
    btnSent->setEnabled(SendAllowed);
    // Emptied first because this method runs many times, and each run would add the two entries
    // again. Their second field is the name handed to the export command.
    ppGenerateReport->ClearItems();
    ppGenerateReport->AddItem({QStringLiteral("标准表样"), QStringLiteral("export_standard_form"), true, true});
    ppGenerateReport->AddItem({QStringLiteral("大厅申报表样"), QStringLiteral("export_hall_form"), true, true});
    // Must follow the visibility changes, since hidden buttons take no room in the row.
    LayoutButtons();
}

void Tfrm_FLSDSent::LayoutButtons() {
    // Right to left: the last visible control ends 20 pixels from the edge, 10 between them.
    QWidget* order[] = {ppGenerateReport, btnFeedback, btnDelete, btnUpdate, btnCancel, btnSent};
    // With a panel 600 wide and only the export menu and the send button visible, x starts at 580;
    // the 88-pixel button goes to 492, x becomes 482, and the 120-pixel menu goes to 362.
    int x = pnlUpdate->width() - 20;
    for (auto it = std::rbegin(order); it != std::rend(order); ++it) {
        // isVisibleTo asks whether the control would show once its panel does, so the layout also
        // works before the window is on screen.
        if (!(*it)->isVisibleTo(pnlUpdate)) continue;
        x -= (*it)->width();
        (*it)->move(x, std::max(0, (pnlUpdate->height() - (*it)->height()) / 2));
        x -= 10;
    }
}

// ---- commands ---------------------------------------------------------------------------------

void Tfrm_FLSDSent::btnSentClick() { page_->Run(TDeclareAction::daDeclare); }

void Tfrm_FLSDSent::btnFeedbackClick() {
    // A click that arrives during the load is dropped, not kept for later.
    if (!Busy) page_->Run(TDeclareAction::daFeedback);
}

void Tfrm_FLSDSent::btnDeleteClick() {
    if (!Busy) page_->Run(TDeclareAction::daCancel);
}

void Tfrm_FLSDSent::btnUpdateClick() {
    if (!Busy) page_->Run(TDeclareAction::daStartAmend);
}

void Tfrm_FLSDSent::btnCancelClick() { page_->Run(TDeclareAction::daRevokeAmend); }

void Tfrm_FLSDSent::lblUpdateClick() { page_->UpdatePaymentState(); }

void Tfrm_FLSDSent::ShowOperationResult(IErrorInfo* info, bool feedback) {
    const std::string text = DeskResultText(info);
    // Cleared even when the result has no text, so that an older result does not stay under the
    // new state.
    ClearLog();
    if (text.empty()) return;
    AppendLog(std::string(feedback ? dvd::kFeedbackTitle : dvd::kCheckTitle) + "\r\n" + text);
}

// ---- exports ----------------------------------------------------------------------------------

void Tfrm_FLSDSent::ppGenerateReportPopSelect(const std::string& name) { page_->ExportMenuSelect(name); }

bool Tfrm_FLSDSent::CheckBeforeExport() {
    auto desk = GetFLSDDeclareManager().as<IQWT_DeclareDesk>();
    // A missing desk counts as a refusal, the same as a failed check. The donations are those
    // gathered when the month was prepared.
    if (desk && desk->MayExport(Prepared.donations.get())) return true;
    dvd::Info("申报校验不通过，请核对。");
    return false;
}

bool Tfrm_FLSDSent::DoGenerateReport(const std::string& params) { return page_->ExportReport(params); }

// ---- the result panel -------------------------------------------------------------------------

int Tfrm_FLSDSent::LogPanelHeight() const {
    auto* split = qobject_cast<QSplitter*>(pnlLogInfo->parentWidget());
    // Four tenths of the splitter's height less 12, at least 1: a height of 500 gives 188, while
    // 20 would give -4 and becomes 1.
    return std::max(1, (split ? split->height() : height()) * 4 / 10 - 12);
}

// Empties the log and folds its panel to one pixel instead of hiding it. AppendLog takes a size of
// at most 1 as the sign of a folded panel, so the two must keep the same figure.
void Tfrm_FLSDSent::ClearLog() {
    mmoJyjg->clear();
    mmoJyjg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (auto* split = qobject_cast<QSplitter*>(pnlLogInfo->parentWidget()))
        split->setSizes({std::max(0, split->height() - 1), 1});
}

void Tfrm_FLSDSent::AppendLog(const std::string& text) {
    if (text.empty()) return;
    auto* split = qobject_cast<QSplitter*>(pnlLogInfo->parentWidget());
    // Only a folded panel is opened; one already open keeps the height the user may have dragged
    // it to.
    if (split && split->sizes().value(1) <= 1) {
        mmoJyjg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int h = LogPanelHeight();
        split->setSizes({std::max(0, split->height() - h), h});
    }
    // Text is inserted at the cursor, which a click may have moved or turned into a selection;
    // moving it to the end makes this a true append.
    mmoJyjg->moveCursor(QTextCursor::End);
    mmoJyjg->insertPlainText(dvd::q(text));
    mmoJyjg->verticalScrollBar()->setValue(mmoJyjg->verticalScrollBar()->maximum());
}

// An empty text writes nothing, not even the title. The closing line break lets the next block
// start on a line of its own.
void Tfrm_FLSDSent::AppendTitledLog(const std::string& title, const std::string& text) {
    if (!text.empty()) AppendLog(title + "\r\n" + text + "\r\n");
}

// The editor returns line ends as a single "\n", although the text was appended with "\r\n";
// comparisons must allow for that.
std::string Tfrm_FLSDSent::LogText() const { return mmoJyjg->toPlainText().toStdString(); }

void Tfrm_FLSDSent::FormResize() {
    viewfw::Tfrm_CustomedViewer::FormResize();
    // Only a log with text gets its share of the new height; an empty one stays folded. This
    // replaces a height the user dragged.
    if (!mmoJyjg->toPlainText().isEmpty()) {
        if (auto* split = qobject_cast<QSplitter*>(pnlLogInfo->parentWidget())) {
            const int h = LogPanelHeight();
            split->setSizes({std::max(0, split->height() - h), h});
        }
    }
    // The buttons are placed from the panel's right edge, so a new width moves them.
    LayoutButtons();
}

bool Tfrm_FLSDSent::eventFilter(QObject* watched, QEvent* e) {
    // page_ is empty until the end of the constructor, and an event filtered before then goes
    // straight to the base class.
    if (page_ && page_->FilterEvent(watched, e)) return true;
    return viewfw::Tfrm_CustomedViewer::eventFilter(watched, e);
}

bool Tfrm_FLSDSent::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::RefreshSchedules) {
            // A list opened from this view changed the month: the main view reloads, and so do we.
            if (NotifyHandle != 0) win::SendWinMessage(NotifyHandle, win::msg::RefreshSchedules, m->wparam, m->lparam);
            // Reloads through the timer, so the sender's message returns before the load starts.
            tmrInit->start();
        }
    }
    return viewfw::Tfrm_CustomedViewer::event(e);
}

void DockFLSDSent(QWidget* parent, const std::string& params, QPointer<Tfrm_FLSDSent>& view) {
    TraceScope trace("DockFLSDSent");
    try {
        // The QPointer turns null when the docked widget is destroyed, for instance with its
        // parent, and a later call then builds a new view.
        if (view) {
            // Shown again with its panel, it starts its initialisation anew.
            view->tmrInit->start();
            return;
        }
        view = new Tfrm_FLSDSent(parent);
        if (parent->layout()) parent->layout()->addWidget(view);
        // The caller's handle from the parameters is where this view sends RefreshSchedules; with
        // 0 no message is sent.
        view->NotifyHandle = CallerHandleOf(params);
        view->setGeometry(0, 0, parent->width(), parent->height());
        view->show();
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[DockFLSDSent]:") + e.what());
    }
}

}  // namespace qwt::classinc::views
