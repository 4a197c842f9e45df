/*
 * Builds the restricted-share return's panel and ties its buttons to the shared declaration page.
 * A click goes through Run to the page, which works through the family object: that one supplies
 * the managers, the record and the export checks, and passes outcomes back to the panel, mostly by
 * redrawing it. State and totals are asked of the declaration manager at every redraw, so the
 * panel holds no copy that could go stale. DockXSGSent makes the panel on demand and reloads it on
 * each call that finds the item manager; until that reload the state labels are empty.
 */
#include "classinc/views/xsgdecl.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "classinc/views/ciaccess.h"
#include "classinc/views/xsgaccess.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/reporttext.h"
#include "kernel/bo/declare/states.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/declarehead.h"
#include "viewfw/dialogs/declarepage.h"
#include "viewfw/familyroutines.h"

namespace qwt::classinc::views {

namespace xsgdecl_detail {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace xsgdecl_detail

namespace xdd = xsgdecl_detail;

// What the shared declaration commands ask of the restricted-share return.
class XSGDeclarePage final : public viewfw::TButtonDeclarePageFamily<Tfrm_XSGSent> {
public:
    explicit XSGDeclarePage(Tfrm_XSGSent& view) : TButtonDeclarePageFamily(view, "Tfrm_XSGSent") {}

    ComPtr<IQWT_DeclareManager> Manager(const char* action) override {
        return NeedService(GetXSGDeclareManager(), action, svctext::XSGDeclare);
    }
    ComPtr<IQWT_DeclareInfo> Record() override { return view_.Record(); }
    // Sending and fetching feedback both bring a new answer, so the old text goes first and cannot
    // be taken for the new one. The other commands leave it standing.
    void Starting(TDeclareAction command) override {
        if (command == TDeclareAction::daDeclare || command == TDeclareAction::daFeedback) view_.mmoJyjg->clear();
    }
    // The restricted-share desk prepares nothing: its gate is the payees and totals up to date
    // with the records; the declaration manager checks the rest when it is asked to send.
    const DeskPreparation& Prepared() override { return prepared_; }
    void RefreshState() override { view_.RefreshDeclareState(); }
    // A refused send redraws the state before the reason is shown, so the buttons behind the
    // message already match the record. For other commands only the reason is shown.
    void Refused(TDeclareAction command, IErrorInfo* reason) override {
        if (command == TDeclareAction::daDeclare) view_.RefreshDeclareState();
        ShowErrorInfo(reason);
    }
    void ShowResult(IErrorInfo* result) override { view_.ShowResult(result); }
    void Sent() override { view_.RefreshDeclareState(); }
    void AmendStarted() override {
        viewfw::family::Info("已启动更正申报，你可在报表填写中修改申报数据后重新申报。");
        view_.Reload();
    }
    void AmendRevoked(IErrorInfo*) override { view_.Reload(); }
    void PaymentStateFetched(IQWT_DeclareInfo*) override { view_.RefreshDeclareState(); }
    bool ExportChecksPass() override {
        // Without a desk the check counts as failed: the clerk gets the same message as for a desk
        // that says no, and nothing is exported.
        auto desk = GetXSGDeclareManager().as<IQWT_DeclareDesk>();
        if (desk && desk->MayExport(nullptr)) return true;
        viewfw::family::Info("申报校验不通过，请核对。");
        return false;
    }
    viewfw::TDeclareFormExport ExportForm(bool hall, const std::string& params) override {
        std::string month;
        // The month stays empty when the declaration manager cannot be had; the form is still
        // described.
        if (auto declare = GetXSGDeclareManager()) declare->GetSDYF(month);
        return {hall, "%s_限售股申报表_%s", "%s_限售股所得申报_%s", month, params};
    }
    ComPtr<IQWT_ExportMgr> Exporter() override {
        ComPtr<IQWT_ExportMgr> exporter;
        if (auto xsg = GetFLSDXSGMgr()) xsg->GetExportMgr(exporter);
        return exporter;
    }

private:
    // Prepared hands out a reference to this, so it has to live as long as the page; it is const
    // and keeps its default content.
    const DeskPreparation prepared_;
};

Tfrm_XSGSent::Tfrm_XSGSent(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName("Tfrm_XSGSent");
    setWindowTitle(QStringLiteral("限售股转让所得扣缴表"));
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 8);
    auto* head = new QHBoxLayout;
    lblTitle = new QLabel(QStringLiteral("限售股转让所得扣缴表"), this);
    lblTitle->setObjectName("lblTitle");
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblSblx = new QLabel(this);
    lblSblx->setObjectName("lblSblx");
    lblSbzt = new QLabel(this);
    lblSbzt->setObjectName("lblSbzt");
    lblTotals = new QLabel(this);
    lblTotals->setObjectName("lblTotals");
    head->addWidget(lblTitle);
    head->addWidget(lblSblx);
    head->addWidget(lblSbzt);
    // The stretch of 1 gives the totals the spare width and so pushes the export menu and the
    // buttons to the right edge.
    head->addWidget(lblTotals, 1);
    auto button = [this, head](const char* name, const char* caption, TDeclareAction command) {
        auto* b = new kit::TQWTSpeedButton(this);
        b->setObjectName(name);
        b->setFixedSize(88, 32);
        b->setCursor(Qt::PointingHandCursor);
        b->SetCaption(QString::fromUtf8(caption));
        // Queued: a command's boxes run nested event loops; the click must have returned first.
        connect(b, &kit::TQWTSpeedButton::clicked, this, [this, command] { Run(command); }, Qt::QueuedConnection);
        head->addWidget(b);
        return b;
    };
    // The order of the classified return's panel above: the export first, the send last.
    ppGenerateReport = new kit::TPopControl(this);
    ppGenerateReport->setObjectName("ppGenerateReport");
    ppGenerateReport->SetButtonKind(kit::TButtonKind::bkUnUsually);
    ppGenerateReport->SetText(QStringLiteral("导出申报表"));
    ppGenerateReport->setFixedSize(120, 32);
    ppGenerateReport->AddItem({QStringLiteral("标准表样"), QStringLiteral("export_standard_form"), true, true});
    ppGenerateReport->AddItem({QStringLiteral("大厅申报表样"), QStringLiteral("export_hall_form"), true, true});
    // page_ is still null at this point. The handler reaches it through this only when an entry is
    // picked, by which time the constructor has set it.
    connect(ppGenerateReport, &kit::TPopControl::popSelect, this,
            [this](const kit::TPopRec& entry) { page_->ExportMenuSelect(entry.Name.toStdString()); });
    head->addWidget(ppGenerateReport);
    btnFeedback = button("btnFeedback", "获取反馈", TDeclareAction::daFeedback);
    btnDelete = button("btnDelete", "作废申报", TDeclareAction::daCancel);
    btnUpdate = button("btnUpdate", "更正申报", TDeclareAction::daStartAmend);
    btnCancel = button("btnCancel", "撤销更正", TDeclareAction::daRevokeAmend);
    btnSent = button("btnSent", "发送申报", TDeclareAction::daDeclare);
    outer->addLayout(head);
    mmoJyjg = new QPlainTextEdit(this);
    mmoJyjg->setObjectName("mmoJyjg");
    mmoJyjg->setReadOnly(true);
    mmoJyjg->setMaximumHeight(90);
    outer->addWidget(mmoJyjg);
    // Made after the widgets, which the family object reaches through its reference to the view.
    // The page in turn refers to the family object, so the family comes first here and in the
    // member order, which makes the page go first on destruction.
    family_ = std::make_unique<XSGDeclarePage>(*this);
    page_ = std::make_unique<viewfw::TDeclarePage>(*family_, this);
}

// Defined here because the header only declares the two classes held by unique_ptr, and deleting
// them needs their full definitions.
Tfrm_XSGSent::~Tfrm_XSGSent() = default;

ComPtr<IQWT_DeclareInfo> Tfrm_XSGSent::Record() const {
    ComPtr<IQWT_DeclareInfo> record;
    if (auto declare = GetXSGDeclareManager()) declare->GetDeclareInfo(record);
    return record;
}

void Tfrm_XSGSent::Reload() {
    TraceScope trace("Tfrm_XSGSent.Reload");
    if (auto declare = GetXSGDeclareManager()) declare->Init();
    RefreshDeclareState();
    // A month sent before and waiting for its answer asks for it at once, as the page decides.
    page_->ScheduleAutoFeedback();
}

void Tfrm_XSGSent::showEvent(QShowEvent* e) {
    viewfw::Tfrm_CustomedViewer::showEvent(e);
    // The exchange returns the old flag and sets it: the first show reads false and leaves, each
    // later one reads true and goes on to the reset.
    if (!std::exchange(shownOnce_, true)) return;  // the first show follows the docking's reload
    // A payment stores the month's record through its own copy: the kept one is read again.
    if (auto declare = GetXSGDeclareManager()) declare->ResetDeclareInfo();
    RefreshDeclareState();
}

void Tfrm_XSGSent::RefreshDeclareState() {
    auto record = Record();
    const std::string kind = IsAmendment(record) ? "更正申报" : "正常申报";
    lblSblx->setText(xdd::q(kind));
    viewfw::SetLabelColor(lblSblx, GetDeclareKindColor(kind));
    const std::string state = viewfw::family::RecordText(record.get(), &IQWT_DeclareInfo::GetStatusText);
    lblSbzt->setText(xdd::q(state));
    viewfw::SetLabelColor(lblSbzt, GetDeclareStateColor(state));
    // The return's row as its desk answers it; none without the declaration manager.
    auto desk = GetXSGDeclareManager().as<IQWT_DeclareDesk>();
    // An empty Desk stands in when there is none, so the reads of found below stay valid; the
    // totals are left blank and the send button disabled in that case.
    const Desk found = desk ? desk->GetDesk({}) : Desk{};
    lblTotals->setText(record && desk ? QStringLiteral("申报人数：%1　收入合计：%2　应扣缴税额：%3")
                                            .arg(found.root.persons)
                                            .arg(xdd::q(FormatMoney(found.root.sre)))
                                            .arg(xdd::q(FormatMoney(found.root.yingkjse)))
                                      : QString());
    // Without a record the mask is 0 and all five buttons are hidden. With only the bits of
    // daDeclare and daCancel set, btnSent and btnDelete show and the other three do not.
    const TDeclareActions allowed = record ? record->GetAllowedActions() : 0;
    auto allows = [allowed](TDeclareAction a) { return (allowed & declareActionBit(a)) != 0; };
    btnDelete->setVisible(allows(TDeclareAction::daCancel));
    btnUpdate->setVisible(allows(TDeclareAction::daStartAmend));
    btnFeedback->setVisible(allows(TDeclareAction::daFeedback));
    btnCancel->setVisible(allows(TDeclareAction::daRevokeAmend));
    btnSent->setVisible(allows(TDeclareAction::daDeclare));
    // Two separate gates: the record's mask decides whether the send button is seen, the desk's
    // MaySend whether it can be pressed. A visible but grey button therefore means the desk is
    // holding the send back.
    btnSent->setEnabled(record && desk && found.MaySend());
}

void Tfrm_XSGSent::Run(TDeclareAction command) { page_->Run(command); }

void Tfrm_XSGSent::ShowResult(IErrorInfo* info) {
    // Cleared before the text is looked at, so a result without text empties the box instead of
    // leaving the previous answer.
    mmoJyjg->clear();
    const std::string text = DeskResultText(info);
    if (!text.empty()) mmoJyjg->setPlainText(xdd::q(text));
}

std::string Tfrm_XSGSent::LogText() const { return mmoJyjg->toPlainText().toStdString(); }

// The caller keeps the pointer. Being a QPointer it turns null when the view is destroyed, for
// instance together with its parent, and the next call then makes a new one. If the item manager
// is not had, the call returns early and a view docked before stays as it is.
void DockXSGSent(QWidget* parent, QPointer<Tfrm_XSGSent>& view) {
    if (!parent || !GetFLSDXSGMgr()) return;
    if (!view) {
        view = new Tfrm_XSGSent(parent);
        if (parent->layout()) parent->layout()->addWidget(view);
        view->show();
    }
    // Needed on the first call too: showEvent skips the first show and relies on this reload to
    // fill the labels and set the buttons.
    view->Reload();
}

}  // namespace qwt::classinc::views
