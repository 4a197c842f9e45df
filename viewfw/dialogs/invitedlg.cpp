/*
 * Shows a list of entries in a selectable grid and sends the chosen ones to the message centre as
 * confirmation invitations. The constructor lays out the window only; the first FormShow builds
 * the grid, and every showing fills it from the person list. The grid holds plain pointers to its
 * rows, so a parallel vector of references has to be kept in step with it. A send copies the
 * chosen entries into a new list, passes that on, then fills the grid again. Codes turn into
 * display texts through a set of callables handed in at construction, so the dialog itself never
 * reaches for a dictionary.
 */
#include "viewfw/dialogs/invitedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/datetime.h"
#include "kernel/intf/dictbase.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {
constexpr GuardedServiceText kNoticeManagerText{"创建消息中心管理接口失败！", "[NoticeManager]"};
// The %d takes the int count that FormShow passes: with 3 entries the sentence begins 以下3位纳税人.
const char* const kHint =
    "以下%d位纳税人需要同意您发起的确认邀请后才能申报，您可以发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB确认"
    "同意后再申报；无需申报的，请删除纳税人的申报信息后再申报。";

// The outcome of the property call is not looked at: a null entry, or a property that writes
// nothing, reads as an empty string.
std::string fieldOf(IBusinessObject* entry, const char* name) {
    std::string out;
    if (entry) entry->GetPropValueByName(name, out);
    return out;
}

void logCaught(const char* where, const std::exception& e) {
    LogError(std::string("[TfrmInvitationConfirmation.") + where + "]" + e.what());
}

}  // namespace

ComPtr<INoticeManager> GetNoticeManager() { return GuardedService<INoticeManager>(kNoticeManagerText); }

TInvitationCodeNames DictionaryCodeNames() {
    // Each lookup reaches its dictionary when a cell asks: a missing dictionary costs that
    // cell's text (logged by the grid's text handler), not the dialog.
    TInvitationCodeNames names;
    names.DocumentType = ConfirmationDocumentName;
    names.Country = [](const std::string& code) {
        std::string out;
        GetCodeDict(&ICodeDictService::GetGJDQCodeDict)->GetAliasByCode(code, out);
        return out;
    };
    names.Status = ConfirmationStateName;
    // The three callables run later, cell by cell, but this lookup runs while the struct is being
    // built. An exception escaping here would end ShowInvitationConfirmation before the dialog
    // opened. Once caught, PendingCode keeps its default "2" unless the call had already written
    // to it.
    try {
        GetCodeDict(&ICodeDictService::GetYQQRZTCodeDict)->GetPendingCode(names.PendingCode);
    } catch (const std::exception& e) {
        // Names for display only: without the dictionary the codes stand.
        LogError(std::string("[TfrmInvitationConfirmation.PendingCode]") + e.what());
    }
    return names;
}

TfrmInvitationConfirmation::TfrmInvitationConfirmation(std::string code, ComPtr<INoticeInfos> persons,
                                                       TDateTime time, ComPtr<INoticeManager> notices,
                                                       TInvitationCodeNames names, QWidget* parent)
    : Tfrm_CustomedDlg(parent),
      code_(std::move(code)),
      persons_(std::move(persons)),
      time_(time),
      notices_(std::move(notices)),
      names_(std::move(names)) {
    setObjectName("frmInvitationConfirmation");
    setWindowTitle(QStringLiteral("提示"));
    lblSysTitle->setText(QStringLiteral("提示"));
    resize(687, 483);

    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* strip = new kit::TVornPanel(ClientArea());
    strip->SetColor(kit::clWhite);
    strip->setFixedHeight(49);
    lblWXTS = new QLabel(strip);
    lblWXTS->setObjectName("lblWXTS");
    lblWXTS->setWordWrap(true);
    lblWXTS->setTextFormat(Qt::PlainText);
    QFont hintFont = lblWXTS->font();
    kit::SetDefaultFont(hintFont);
    hintFont.setPixelSize(12);
    lblWXTS->setFont(hintFont);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 4, 16, 4);
    stripRow->addWidget(lblWXTS);
    area->addWidget(strip);
    pnlVST = new kit::TVornPanel(ClientArea());
    pnlVST->setObjectName("pnlVST");
    // Stretch 1 gives the grid panel the height left over by the strip, which is fixed at 49
    // pixels.
    area->addWidget(pnlVST, 1);

    btnSend = NewDialogButton(pnl_Bottom, "发起确认邀请", {102, 32});
    btnSend->setObjectName("btnSend");
    btnSend->SetHotTrackColor(16316920);
    btnCancel = NewDialogButton(pnl_Bottom, "取消", {86, 32}, kit::TModalButtonKind::mbkClose);
    btnCancel->setObjectName("btnCancel");
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(0, 0, 20, 0);
    bottom->addStretch(1);
    bottom->addWidget(btnSend);
    bottom->addWidget(btnCancel);
    connect(btnSend, &kit::TQWTSpeedButton::clicked, this, &TfrmInvitationConfirmation::btnSendClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TfrmInvitationConfirmation::btnCancelClick);
}

// The body runs before the members are destroyed, so the grid is gone before rows_ releases the
// objects it points to. If the dialog was never shown, vst_ is null and the delete does nothing.
TfrmInvitationConfirmation::~TfrmInvitationConfirmation() { delete vst_; }

void TfrmInvitationConfirmation::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    const int count = persons_ ? persons_->GetCount() : 0;
    lblWXTS->setText(QString::fromStdString(Format(kHint, count)));
    // The grid is made once; a later showing keeps it and only reloads the rows. A missing person
    // list counts as 0 entries and leaves the grid empty.
    if (!vst_) AutoCreateVST();
    ShowGridData();
}

void TfrmInvitationConfirmation::AutoCreateVST() {
    try {
        vst_ = new grid::TVSTGridViewer(pnlVST);
        vst_->SetStyle(4);
        // The grid calls this for the text of a cell. The row is asked for its IBusinessObject
        // interface; a row without it, or a call without a column, gives empty text. The lambda
        // captures this, so the grid must not outlive the dialog.
        vst_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                           std::string& text) {
            try {
                ComPtr<IBusinessObject> entry = ComPtr<IInterface>(row).as<IBusinessObject>();
                text = entry && column ? CellText(entry.get(), column->PropName) : std::string();
            } catch (const std::exception& e) {
                // Asked for while painting: a box per cell would flood the user; the cell stays empty.
                logCaught("VSTGetTextEvent", e);
            }
        });
        vst_->Options().SetShowFooter(false);
        vst_->SetFooterHeight(0);
        vst_->Options().SetCheckSupport(true);
        vst_->Options().SetShowSelectAll(true);
        vst_->Options().SetSortable(false);  // rows keep the list's order
        grid::TVstUtils::InitVstStyle(vst_->MainTree());
        // Catches and reports its own failures, so a column error is not reported a second time by
        // the handler below.
        InitVSTColumns();
    } catch (const std::exception& e) {
        ReportActionFailure(kOpenAction, "TfrmInvitationConfirmation.AutoCreateVST", e);
    }
}

void TfrmInvitationConfirmation::InitVSTColumns() {
    try {
        struct ColumnDef {
            const char* caption;
            int width;
            std::uint8_t alignment;
            const char* prop;
        };
        // The last field is both the property read from the entry and the key CellText compares,
        // so a renamed property must change in both places. The first row has an empty property:
        // its column becomes Fixed and its cells get no text.
        static const ColumnDef defs[] = {{"", 30, 0, ""},           {"姓名", 100, 0, "XM"},
                                     {"证件类型", 160, 0, "ZZLX"}, {"证件号码", 200, 0, "ZZHM"},
                                     {"国籍(地区)", 100, 0, "GJDQ"}, {"状态", 85, 1, "YQQRZT"}};
        auto& columns = vst_->Columns();
        // Without this, a second call would append the six columns again.
        columns.Clear();
        for (const auto& s : defs) {
            auto* c = columns.Add();
            c->Caption = s.caption;
            c->Width = s.width;
            c->Alignment = s.alignment;
            c->PropName = s.prop;
            c->Fixed = s.prop[0] == '\0';
        }
        vst_->BuildGrid();
    } catch (const std::exception& e) {
        ReportActionFailure(kOpenAction, "TfrmInvitationConfirmation.InitVSTColumns", e);
    }
}

// Rebuilds the rows from persons_ on each call, on showing and after a send. The handler sits
// inside the BeginUpdate and EndUpdate pair, so a failure while filling still reaches EndUpdate.
void TfrmInvitationConfirmation::ShowGridData() {
    if (!vst_) return;
    vst_->BeginUpdate();
    try {
        rows_.clear();
        vst_->DataList().clear();
        if (persons_) {
            // Sorts the list the caller handed over, not a copy, so the caller sees the new order
            // too.
            persons_->Sort("QRZT", "XM", true, true);
            for (std::int32_t i = 0; i < persons_->GetCount(); ++i) {
                ComPtr<IBusinessObject> entry;
                persons_->GetItem(i, entry);
                // DataList receives only the raw pointer from the next line; this reference keeps
                // the object alive as long as the grid may ask for its text.
                rows_.push_back(entry);
                vst_->DataList().push_back(entry.get());
            }
        }
        vst_->RefreshData();
    } catch (const std::exception& e) {
        ReportActionFailure("显示数据", "TfrmInvitationConfirmation.ShowGridData", e);
    }
    vst_->EndUpdate();
}

// Three properties hold codes and go through their callable; an unset callable leaves the code
// itself. A YQQRZT of "2" thus shows as Status("2"), or as "2" without one. The names are compared
// exactly, in upper case.
std::string TfrmInvitationConfirmation::CellText(IBusinessObject* entry, const std::string& propName) const {
    if (!entry || propName.empty()) return {};
    const std::string value = fieldOf(entry, propName.c_str());
    if (propName == "ZZLX") return names_.DocumentType ? names_.DocumentType(value) : value;
    if (propName == "GJDQ") return names_.Country ? names_.Country(value) : value;
    if (propName == "YQQRZT") return names_.Status ? names_.Status(value) : value;
    return value;
}

void TfrmInvitationConfirmation::btnSendClick() {
    const TraceScope trace("TfrmInvitationConfirmation.btnSendClick");
    try {
        // A grid that could not be created counts as an empty selection, so the user gets the
        // prompt and nothing is sent.
        const auto selected = vst_ ? vst_->GetSelectedList() : std::vector<grid::RowObject>{};
        if (selected.empty()) {
            GetUIService()->ShowInfo("请选择需要发起确认邀请的纳税人。", 0);
            return;
        }
        // The dialog opens even without a message centre; its absence first matters here.
        if (!notices_) throw std::runtime_error("创建消息中心管理接口失败！");
        ComPtr<INoticeInfos> toSend;
        notices_->NewNoticeList(toSend);
        if (!toSend) throw std::runtime_error("创建消息中心管理接口失败！");
        // With PendingCode "2" and selected rows whose YQQRZT is "2", "1" and empty, the last two
        // are added. A row without a business object throws before the send below, so no part of
        // the selection goes out.
        for (grid::RowObject row : selected) {
            auto entry = ComPtr<IInterface>(row).as<IBusinessObject>();
            if (!entry) throw std::runtime_error("表格数据的关联对象为nil！");
            // Entries already awaiting confirmation are not invited again.
            if (fieldOf(entry.get(), "YQQRZT") != names_.PendingCode) toSend->Add(entry.get());
        }
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        std::string sdyf;
        // Without the global business info sdyf stays empty and is passed on that way.
        if (periods) periods->GetSDYF(sdyf);
        notices_->SendConfirmInvitation(code_, sdyf, toSend.get(), time_, progress.get());
        ComPtr<IErrorInfo> outcome;
        // The result of the send is fetched separately, so this must follow it; with no error
        // object, no message appears.
        notices_->GetErrorInfo(outcome);
        if (outcome) ShowResultMessage("提示", outcome.get(), "关闭");
        ShowGridData();
    } catch (const std::exception& e) {
        ReportActionFailure("发送", "TfrmInvitationConfirmation.btnSendClick", e);
    }
}

void TfrmInvitationConfirmation::btnCancelClick() { close(); }

void ShowInvitationConfirmation(const std::string& code, INoticeInfos* persons, TDateTime time) {
    const TraceScope trace("ShowInvitationConfirmation");
    try {
        // The dialog lives on the stack and ShowModal blocks until it closes, so its references to
        // the list and the message centre end with this call.
        TfrmInvitationConfirmation dlg(code, ComPtr<INoticeInfos>(persons), time, GetNoticeManager(),
                                       DictionaryCodeNames());
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowInvitationConfirmation", e);
    }
}

}  // namespace qwt::viewfw
