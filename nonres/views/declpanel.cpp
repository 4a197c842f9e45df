// Step 3 of the main view: the declaration panel. The entries that would be declared and the
// checks before a send, the state of the month's declaration record, the commands it allows, the
// exports of the return and the message area.
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/getters.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "kernel/win/sync.h"
#include "nonres/views/mainview.h"
#include "nonres/views/nraccess.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/declarehead.h"
#include "viewfw/desklines.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace declpanel_detail {  // named: the library's files compile in batches

namespace fs = std::filesystem;

// RefreshDeclareState signals this named event when the status text changes. A waiter finds the
// event by this exact string, so changing it here alone would cut the two apart.
constexpr const char* kStatusEvent = "DS_SB_STATUS_CHANGED_FJM_2021";
constexpr const char* kCheckHeader = "【非居民代扣代缴申报表】校验结果：";
// Heads the server answers in BuildDeskEntries and the text of a single command in
// ShowDeclareResult, so both ways of showing feedback look alike in the memo.
constexpr const char* kFeedbackHeader = "【非居民代扣代缴申报表】反馈结果：";
constexpr const char* kCheckFailed = "申报校验不通过，请核对。";

QString q(const std::string& s) { return QString::fromStdString(s); }

using viewfw::family::ErrorOf;
using viewfw::family::Info;
using viewfw::family::Progress;
using viewfw::family::RecordText;

// Yields an empty text when the base functions are unavailable, which leaves the month label blank
// instead of failing the refresh.
std::string MonthText(const std::string& month) {
    std::string out;
    if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(month, "yyyy年MM月", out);
    return out;
}

// The progress window of a refresh, closed however the refresh ends.
struct ProgressScope {
    // May be null. Each use checks it, so a refresh still runs where no progress view can be had.
    ComPtr<IProgressView> view;
    explicit ProgressScope(const char* text) : view(Progress()) {
        if (view) view->ShowProgress(text, 100, "进度");
    }
    void position(int p) {
        if (view) view->SetPosition(p);
    }
    ~ProgressScope() {
        if (view) view->Finish();
    }
    // A copy would call Finish a second time on the same view.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

}  // namespace declpanel_detail

namespace dpd = declpanel_detail;

// Creates the widgets of step 3 and keeps pointers to those that the refresh methods fill later.
// No data is loaded here; texts, rows and command buttons come with RefreshSentPanel.
void TFrmFJMMgr::BuildSentPanel() {
    auto* pnl3 = new QVBoxLayout(pnlSent);
    pnl3->setContentsMargins(20, 12, 20, 10);
    pnl3->setSpacing(0);

    const auto head = viewfw::BuildDeclareHead(pnlSent, 95, 569, this);
    pnlHead = head.panel;
    lbl_NY = head.lbl_NY;
    lblSBLX = head.lblSBLX;
    lblStatus = head.lblStatus;
    lblUpdate = head.lblUpdate;
    pnlStatus2 = head.pnlStatus2;
    pnlOperaterRight = head.pnlOperaterRight;
    pnl3->addWidget(pnlHead);

    const auto body = viewfw::BuildDeclareBody(
        pnlSent, "EntryGrid",
        {{"报表名称", 240}, {"申报人数", 98}, {"收入合计", 98}, {"应纳税额", 98}, {"应补（退）税额", 98}, {"是否可申报", 98}},
        this);
    EntryGrid = body.grid;
    viewfw::BindDeskLines(EntryGrid, Entries);
    // Cell texts are worked out from Entries whenever the grid asks for them. A change to Entries
    // therefore has to go together with a reset of the grid's nodes, as ShowDeclareEntries does.
    EntryGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        const DeskRow* e = viewfw::DeskLineOf(Entries, node);
        if (!e) return;
        // A row below the root that has children of its own. Its count and amounts show "--" and
        // the figures stand on its children, while the root, though a parent too, keeps its
        // totals.
        const bool innerParent = node->Level() > 0 && !e->children.empty();
        switch (column) {
            case 0: out = node->Level() == 0 ? QStringLiteral("非居民所得") : dpd::q(e->caption); break;
            case 1: out = innerParent ? QStringLiteral("--") : QString::number(e->persons); break;
            case 2:
            case 3:
            case 4: {
                // Amounts need a main row as well: a leaf that is not main shows its number of
                // persons in column 1 but "--" in columns 2 to 4.
                if (!e->main || innerParent) {
                    out = QStringLiteral("--");
                    break;
                }
                // Columns 2, 3 and 4 take sre, ynse and ybtse in that order, matching the headings
                // given to BuildDeclareBody. An amount of 1234.5 is shown as 1234.50.
                const Currency v = column == 2 ? e->sre : column == 3 ? e->ynse : e->ybtse;
                out = dpd::q(FormatCurrency("0.00", v));
                break;
            }
            case 5:
                // Here "--" needs both conditions: a parent row below the root that is not main
                // still answers yes or no from declarable.
                out = e->main && innerParent ? QStringLiteral("--")
                      : e->declarable        ? QStringLiteral("是")
                                               : QStringLiteral("否");
                break;
            default: break;
        }
    };
    EntryGrid->OnClick = [this] { EntryGridClick(); };
    pnlBottom = body.memo.panel;
    mmoInfo = body.memo.mmoInfo;
    pnlStreamInfo = body.memo.pnlStreamInfo;
    pnl3->addWidget(body.split, 1);
}

void TFrmFJMMgr::FormResize() {
    viewfw::TFamilyDesk::FormResize();
    // The memo's height is a share of the panel's height, so it is worked out again on a resize.
    // An empty memo is left as it is.
    if (mmoInfo && !mmoInfo->toPlainText().isEmpty()) ApplyBottomHeight();
    // This panel is placed by hand and has to follow the right edge with a margin of 20: in a
    // bottom panel 800 wide, a hint of 150 puts it at x = 630.
    if (pnlStreamInfo && pnlBottom)
        pnlStreamInfo->move(pnlBottom->width() - pnlStreamInfo->sizeHint().width() - 20, 4);
}

// Divides the splitter between grid and memo. It reads the memo's text to decide, so it must be
// called after the text is set. It relies on pnlBottom sitting directly in the splitter and does
// nothing otherwise.
void TFrmFJMMgr::ApplyBottomHeight() {
    auto* split = qobject_cast<QSplitter*>(pnlBottom->parentWidget());
    if (!split) return;
    // An empty memo shrinks to one pixel. Otherwise it gets four tenths of the space below the
    // head, less 12: with 700 inside the panel and a head of 100, that is 600 * 4 / 10 - 12 = 228.
    // The lower bound of 1 matters in a very small panel, where the result would turn negative.
    const int height = mmoInfo->toPlainText().isEmpty()
                           ? 1
                           : std::max(1, (pnlSent->contentsRect().height() - pnlHead->height()) * 4 / 10 - 12);
    split->setSizes({std::max(0, split->height() - height), height});
}

std::vector<std::string> TFrmFJMMgr::MemoLines() const {
    std::vector<std::string> lines;
    // An empty text document still holds one block, so without this return the caller would get
    // one empty line instead of none.
    if (mmoInfo->toPlainText().isEmpty()) return lines;
    // Goes by text blocks, so a long line wrapped on screen still counts as one line.
    for (QTextBlock b = mmoInfo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
    return lines;
}

// ---- step 3 -----------------------------------------------------------------------------------

void TFrmFJMMgr::btnSBBBSClick() {
    // With step 3 already showing, another click changes nothing: the desk is not prepared again
    // and the memo keeps its text. isVisibleTo asks about the panel within this view, even while
    // the view itself is hidden.
    if (pnlSent->isVisibleTo(this)) return;
    SwitchStep(3);
    // BuildDeskEntries only appends to Messages, so lines from an earlier visit would otherwise
    // reappear in the memo.
    Messages.clear();
    mmoInfo->clear();
    // Must come before the full refresh, which hands Prepared to the desk when it builds the
    // entries.
    PrepareDesk();
    RefreshSentPanel(true);
    ShowInvitationsIfPending();
    page_->ScheduleAutoFeedback();
}

void TFrmFJMMgr::ShowInvitationsIfPending() {
    if (Prepared.pending && Prepared.pending->GetCount() > 0)
        viewfw::ShowInvitationConfirmation("A061005020", Prepared.pending.get(), Prepared.invitationTime);
}

// Brings labels and commands up to date; with full set, also the entries and the memo. A partial
// refresh leaves Entries, Messages and the memo alone, so a result just written there stays
// readable. Exceptions are reported here and do not reach the caller.
void TFrmFJMMgr::RefreshSentPanel(bool full) {
    dpd::ProgressScope progress("正在初始化申报界面，请稍候...");
    try {
        const int steps = full ? 3 : 2;
        // Three steps give a share of 33 and positions 0, 33, 66, 100; two steps give 50 and
        // positions 0, 50, 100, 100.
        const int share = 100 / steps;
        progress.position(0);
        RefreshDeclareState();
        progress.position(share);
        // Before the entries: BuildDeskEntries enables or disables the send button, and that has
        // to act on the button created here, not on one about to be deleted.
        BuildActionButtons();
        progress.position(2 * share);
        if (full) {
            ShowDeclareEntries();
            FillResultMessages();
        }
        progress.position(100);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("刷新申报表", "[TFrmFJMMgr.RefreshSentPanel]", e);
    }
}

// Fills the head of the panel from the declaration record. Without a declaration manager the
// labels keep their previous texts.
void TFrmFJMMgr::RefreshDeclareState() {
    auto declare = GetFJMDeclareManager();
    if (!declare) return;
    std::string month;
    declare->GetSDYF(month);
    lbl_NY->setText(dpd::q(dpd::MonthText(month)));
    auto info = DeclareInfo();
    const std::string kind = IsAmendment(info) ? "更正申报" : "正常申报";
    lblSBLX->setText(dpd::q(kind));
    // The colour is looked up by the caption itself, so rewording the caption also changes the key
    // of that lookup.
    viewfw::SetLabelColor(lblSBLX, GetDeclareKindColor(kind));
    const std::string state = dpd::RecordText(info.get(), &IQWT_DeclareInfo::GetStatusText);
    lblStatus->setText(dpd::q(state));
    viewfw::SetLabelColor(lblStatus, GetDeclareStateColor(state));
    lblUpdate->setVisible(DeskOffersPaymentRefresh(info.get()));
    // Signals a change of state, not every refresh: two refreshes in the same state set the event
    // once. The new text is remembered first.
    if (state != LastStateText) {
        LastStateText = state;
        win::NamedEvent event(dpd::kStatusEvent);
        if (event.valid()) event.set();
        // Counts changes of state, including one where the named event could not be opened.
        ++StatusEventCount;
    }
}

// Replaces the whole command row according to what the record allows now. Buttons are new after
// each call, so an enabled state set earlier is lost with the old ones.
void TFrmFJMMgr::BuildActionButtons() {
    for (QWidget* w : ActionControls) {
        // Deletion waits for the event loop, since this can run inside a handler of one of these
        // very widgets. Until then the old ones are hidden, so they do not show among the new
        // ones.
        w->hide();
        w->deleteLater();
    }
    ActionControls.clear();
    // The export menu is also held in ActionControls and was just marked for deletion, so this
    // pointer must not outlive it.
    exportPop_ = nullptr;
    auto info = DeclareInfo();
    // Without a record no command is allowed, and only the export menu appears.
    const TDeclareActions allowed = info ? info->GetAllowedActions() : 0;
    const std::pair<TDeclareAction, const char*> defs[] = {{TDeclareAction::daDeclare, "发送申报"},
                                                           {TDeclareAction::daFeedback, "获取反馈"},
                                                           {TDeclareAction::daCancel, "作废申报"},
                                                           {TDeclareAction::daStartAmend, "更正申报"},
                                                           {TDeclareAction::daRevokeAmend, "撤销更正"}};
    for (const auto& [action, caption] : defs) {
        if (!(allowed & declareActionBit(action))) continue;
        // The command's number is the link back: ActionButtonClick turns it into the command
        // again, and ActionButton finds the button by it.
        const int tag = static_cast<int>(action);
        auto* button = new kit::TQWTSpeedButton(pnlOperaterRight);
        button->setObjectName(QString("btnAction%1").arg(tag));
        button->resize(88, 32);
        button->setCursor(Qt::PointingHandCursor);
        button->SetCaption(QString::fromUtf8(caption));
        button->SetExtraTag(QString::number(tag));
        // Queued: a command's messages run nested event loops in which the panel is rebuilt and
        // this button deleted; the button's own click must have returned by then.
        connect(button, &kit::TQWTSpeedButton::clicked, this, [this, tag] { ActionButtonClick(tag); },
                Qt::QueuedConnection);
        // Feedback goes in front of the other commands, and the export menu is later put in front
        // of that. With send, feedback and cancel allowed, the row reads export, feedback, send,
        // cancel.
        if (action == TDeclareAction::daFeedback) ActionControls.insert(ActionControls.begin(), button);
        else ActionControls.push_back(button);
    }
    exportPop_ = new kit::TPopControl(pnlOperaterRight);
    exportPop_->setObjectName("popExport");
    exportPop_->SetButtonKind(kit::TButtonKind::bkUnUsually);
    exportPop_->SetText(QStringLiteral("导出申报表"));
    exportPop_->resize(120, 32);
    exportPop_->AddItem({QStringLiteral("标准表样"), QStringLiteral("export_standard_form"), true, true});
    exportPop_->AddItem({QStringLiteral("大厅申报表样"), QStringLiteral("export_hall_form"), true, true});
    connect(exportPop_, &kit::TPopControl::popSelect, this,
            [this](const kit::TPopRec& entry) { page_->ExportMenuSelect(entry.Name.toStdString()); });
    ActionControls.insert(ActionControls.begin(), exportPop_);
    // Lays the row out from the right edge, each control followed by a gap of 12. In a panel 600
    // wide, two commands of 88 land at x = 500 and 400 and the export menu of 120 at 268. A height
    // of 32 in the row of 46 gives y = 7.
    int x = pnlOperaterRight->width();
    for (auto it = ActionControls.rbegin(); it != ActionControls.rend(); ++it) {
        x -= (*it)->width() + 12;
        (*it)->move(x, (46 - (*it)->height()) / 2);
        (*it)->show();
    }
}

// Null means that the command was not allowed when the row was last built; OffersFeedback relies
// on this.
kit::TQWTSpeedButton* TFrmFJMMgr::ActionButton(int tag) const {
    for (QWidget* w : ActionControls)
        if (auto* b = qobject_cast<kit::TQWTSpeedButton*>(w); b && b->ExtraTag() == QString::number(tag)) return b;
    return nullptr;
}

// Does nothing if the command is not in the row. The setting lasts until BuildActionButtons
// creates the next row.
void TFrmFJMMgr::SetActionEnabled(int tag, bool enabled) {
    for (QWidget* w : ActionControls)
        if (auto* b = qobject_cast<kit::TQWTSpeedButton*>(w); b && b->ExtraTag() == QString::number(tag)) {
            b->setEnabled(enabled);
            b->update();
        }
}

// ---- declaration entries and checks ------------------------------------------------------------

void TFrmFJMMgr::ShowDeclareEntries() {
    // Comes first because the nodes created below read the new Entries. It can throw, and at this
    // point no grid update has been opened that would be left unfinished.
    BuildDeskEntries();
    EntryGrid->BeginUpdate();
    // Clearing first yields new nodes for the new rows even when the number of roots stays the
    // same.
    EntryGrid->Clear();
    EntryGrid->SetRootNodeCount(static_cast<int>(Entries.size()));
    EntryGrid->EndUpdate();
    if (EntryGrid->RootNodeCount() > 0) {
        grid::TVSTNode* root = EntryGrid->Model()->TopNode(0);
        EntryGrid->Model()->InitNode(root);
        EntryGrid->Expand(root);
    }
}

// Asks the desk for the month's picture and spreads it over Entries, Messages and the send button.
// It relies on PrepareDesk having run and on the caller having emptied Messages.
void TFrmFJMMgr::BuildDeskEntries() {
    Entries.clear();
    auto desk = queryAs<IQWT_DeclareDesk>(DeclareManager().get());
    if (!desk) throw std::runtime_error("获取申报台接口失败！");
    Desk state = desk->GetDesk(Prepared);
    for (const auto& failure : state.failures) {
        viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
        // A failure is both reported and kept as a memo line, so it can still be read after the
        // report is closed.
        Messages.push_back(failure.action + "失败：" + failure.reason);
    }
    for (auto& finding : state.findings) Messages.push_back(std::move(finding.text));
    // The check lines under their heading, or the servers' answer the desk shows after them.
    if (!state.feedback.empty()) {
        for (auto& answer : state.feedback) {
            // Each answer gets its own heading, so two answers add four lines, placed after any
            // failures and findings.
            Messages.push_back(dpd::kFeedbackHeader);
            Messages.push_back(std::move(answer));
        }
    } else if (!Messages.empty() && !DeclareManager()->IsDeclared()) {
        // Inserted at the front, so failures stand under the heading along with the findings. No
        // heading appears when there is nothing to list or the month is already declared.
        Messages.insert(Messages.begin(), dpd::kCheckHeader);
    }
    // The send goes only as the desk lets it.
    SetActionEnabled(static_cast<int>(TDeclareAction::daDeclare), state.MaySend());
    // Moves the tree out of state, so it stays after the last question put to state.
    Entries = viewfw::DeskLines(std::move(state.root), false);
}

void TFrmFJMMgr::EntryGridClick() {
    grid::TVSTNode* node = EntryGrid->FocusedNode();
    const DeskRow* e = viewfw::DeskLineOf(Entries, node);
    // Only a click on the name column of a row that carries a code opens a function; clicks on
    // figures or on an empty area are ignored.
    if (!e || e->code.empty() || EntryGrid->FocusedColumn() != 0) return;
    try {
        auto platform = GetPlatformManager();
        if (!platform) throw std::runtime_error("获取平台服务失败，无法打开功能。");
        std::string app;
        platform->GetCurSubApp(app);
        std::string params;
        // Empty going in; after a refusal it is what the report is made from.
        if (!platform->OpenFunction(0, app + e->code, params)) viewfw::ReportRefusedOpen(params, "[TFrmFJMMgr.EntryGridClick]");
    } catch (const std::exception& ex) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[TFrmFJMMgr.EntryGridClick]", ex);
    }
}

void TFrmFJMMgr::PrepareDesk() {
    // Reset first, so a failed preparation leaves an empty one instead of the previous data, which
    // the entries, invitations and export check would otherwise go on using.
    Prepared = {};
    try {
        auto desk = queryAs<IQWT_DeclareDesk>(DeclareManager().get());
        if (!desk) throw std::runtime_error("获取申报台接口失败！");
        Prepared = desk->PrepareDesk();
        for (const auto& note : Prepared.notes) dpd::Info(note);
        for (const auto& failure : Prepared.failures)
            viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("准备申报数据", "[TFrmFJMMgr.PrepareDesk]", e);
    }
}

void TFrmFJMMgr::FillResultMessages() {
    mmoInfo->clear();
    for (const auto& line : Messages) mmoInfo->appendPlainText(dpd::q(line));
    // Last, because the height depends on whether the memo now holds text.
    ApplyBottomHeight();
}

// ---- commands ---------------------------------------------------------------------------------

// What this family brings to the shared declaration commands: its manager, its checks before a
// send, its texts, and how the panel shows a result or a refusal. Every command refreshes the
// panel's state and commands before it shows a message, so that no box stands over a state it no
// longer describes.
class FJMDeclarePage final : public viewfw::DeclarePageFamily {
public:
    explicit FJMDeclarePage(TFrmFJMMgr& view) : view_(view) {}

    ComPtr<IQWT_DeclareManager> Manager(const char*) override { return view_.DeclareManager(); }
    ComPtr<IQWT_DeclareInfo> Record() override { return view_.DeclareInfo(); }
    viewfw::TDeclareCommandFailure Failure(TDeclareAction command) override {
        if (command == TDeclareAction::daPay) return {"更新缴款状态", "[TFrmFJMMgr.lblUpdateClick]"};
        return {"申报操作", "[TFrmFJMMgr.ActionButtonClick]"};
    }
    const char* TraceName() override { return "TFrmFJMMgr"; }
    // Answers from the buttons on the panel, so it reflects the last refresh rather than the
    // record at this moment.
    bool OffersFeedback() override {
        return view_.ActionButton(static_cast<int>(TDeclareAction::daFeedback)) != nullptr;
    }
    void Starting(TDeclareAction) override {
        view_.Messages.clear();
        view_.mmoInfo->clear();
    }
    const DeskPreparation& Prepared() override { return view_.Prepared; }
    void RefreshState() override { view_.RefreshSentPanel(false); }
    // Feedback leaves the memo alone and shows its reason in a box after the refresh. Other
    // commands write the reason into the memo first, where a partial refresh does not touch it.
    void Refused(TDeclareAction command, IErrorInfo* reason) override {
        if (command == TDeclareAction::daFeedback) {
            view_.RefreshSentPanel(false);
            viewfw::ShowResultMessage("反馈结果", reason, "关闭");
            return;
        }
        view_.ShowDeclareResult(reason);
        // A send whose answer was lost stays locked for the feedback: the panel offers it.
        if (command == TDeclareAction::daDeclare) view_.RefreshSentPanel(false);
        // The memo alone is easily missed: a failed invalidation is told why.
        if (command == TDeclareAction::daCancel) viewfw::ShowResultMessage("作废失败", reason, "关闭");
    }
    void ShowResult(IErrorInfo* result) override { view_.ShowDeclareResult(result); }
    void WaitClosed() override {
        // The panel shows the sent month's state and commands ("获取反馈" among them while no
        // result has come) before the message is shown over it.
        view_.RefreshSentPanel(false);
        dpd::Info("已成功发送申报，请稍候获取反馈结果。");
    }
    void AmendStarted() override {
        // An amendment changes which entries and commands apply, so the desk is prepared and drawn
        // again in full before the message.
        view_.RefreshViewForAmend();
        dpd::Info("已启动更正申报，您可在报表填写中修改申报数据后重新申报。");
    }
    void AmendRevoked(IErrorInfo* result) override {
        view_.RefreshViewForAmend();
        viewfw::ShowResultMessage("撤销更正", result, "关闭");
    }
    void PaymentStateFetched(IQWT_DeclareInfo* record) override {
        // The payment text replaces all earlier messages. The refresh that follows is partial,
        // since a full one would add check lines and fill the memo anew.
        view_.Messages = {dpd::RecordText(record, &IQWT_DeclareInfo::GetKKFKXX)};
        view_.mmoInfo->setPlainText(dpd::q(view_.Messages.front()));
        view_.RefreshSentPanel(false);
    }
    bool ExportChecksPass() override { return view_.CheckBeforeExport(); }
    viewfw::TDeclareFormExport ExportForm(bool hall, const std::string& params) override {
        viewfw::TDeclareFormExport request{hall, "%s_非居民个人所得税代扣代缴申报表_%s", "%s_非居民所得申报_%s", {},
                                           params};
        // The same call supplies the month label, so the export and the panel speak of the same
        // month.
        view_.DeclareManager()->GetSDYF(request.month);
        return request;
    }
    // Returns an empty pointer when the category manager is unavailable; the caller has to expect
    // that.
    ComPtr<IQWT_ExportMgr> Exporter() override {
        ComPtr<IQWT_ExportMgr> exporter;
        if (auto category = GetFJMCategoryManager()) category->GetExportMgr(exporter);
        return exporter;
    }

private:
    // Only a reference: the view has to outlive the page.
    TFrmFJMMgr& view_;
};

std::unique_ptr<viewfw::DeclarePageFamily> NewFJMDeclarePage(TFrmFJMMgr& view) {
    return std::make_unique<FJMDeclarePage>(view);
}

// The tag comes from BuildActionButtons, where it was cast from the same enumeration. No other
// check is made on the number.
void TFrmFJMMgr::ActionButtonClick(int tag) { page_->Run(static_cast<TDeclareAction>(tag)); }

// Goes further than a full RefreshSentPanel: it also prepares the desk again, because what was
// prepared before the amendment started or was revoked no longer applies.
void TFrmFJMMgr::RefreshViewForAmend() {
    TraceScope trace("TFrmFJMMgr.RefreshViewForAmend");
    dpd::ProgressScope progress("正在初始化申报界面，请稍候...");
    try {
        progress.position(20);
        RefreshDeclareState();
        BuildActionButtons();
        progress.position(40);
        // Emptied before the entries are built, which append to it, and Prepared is renewed before
        // they read it.
        Messages.clear();
        PrepareDesk();
        ShowDeclareEntries();
        FillResultMessages();
        ShowInvitationsIfPending();
        progress.position(100);
    } catch (const std::exception& e) {
        progress.position(100);
        viewfw::ReportActionFailure("刷新申报表", "[TFrmFJMMgr.RefreshViewForAmend]", e);
    }
}

// Writes to the memo only. Messages stays as it was, so a later FillResultMessages replaces this
// text.
void TFrmFJMMgr::ShowDeclareResult(IErrorInfo* info) {
    const std::string text = DeskResultText(info);
    mmoInfo->setPlainText(dpd::q(std::string(dpd::kFeedbackHeader) + "\r\n" + text));
    ApplyBottomHeight();
}

void TFrmFJMMgr::tmrFKTimer() { page_->AutoFeedback(); }

// ---- exports ----------------------------------------------------------------------------------

bool TFrmFJMMgr::CheckBeforeExport() {
    auto desk = queryAs<IQWT_DeclareDesk>(DeclareManager().get());
    // A desk that cannot be reached counts as a failed check. The donations are those of the last
    // PrepareDesk, not fetched again here.
    const bool ok = desk && desk->MayExport(Prepared.donations.get());
    if (!ok) dpd::Info("申报校验不通过，请核对。");
    return ok;
}

bool TFrmFJMMgr::DoGenerateReport(const std::string& params) { return page_->ExportReport(params); }

}  // namespace qwt::nonres::views
