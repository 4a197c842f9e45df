/*
 * Runs the handling-fee refund: a two-step view to tick tax vouchers and confirm the statement
 * built from them, a dialog for the receiving bank account, and a dialog to choose what to export.
 * The refund manager holds the business state; the view downloads into it, reads JSON lists back
 * as grid rows and sends the ticked rows to it before asking for the statement. The step, the
 * applied flag and the refund window together decide which buttons show. After an application or a
 * successful withdrawal the start timer runs again to reload everything.
 */
#include "kernel/rtl/json.h"
#include "pay/views/refundview.h"

#include <QComboBox>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/paysums.h"
#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace refund_impl {

// Lets a grid row, which the grid knows just as a general object, be queried back to its JSON
// record. The protected destructor stops a row from being deleted through this interface;
// reference counting ends its life.
struct IRefundRow : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{5C0D8E31-7A42-4B9E-9F13-2E6B8D4A7C51}");
    virtual const nlohmann::json& Row() const = 0;

protected:
    ~IRefundRow() = default;
};

// Serves as display text and as the placeholder entry of the statement number box, so the box's
// handler compares against it before treating the text as a number.
constexpr const char* kNone = "— —";

// A missing field, a JSON null and the text "null" all come back as empty. Numbers keep their JSON
// spelling, so 12.5 gives "12.5", and a boolean gives "true" or "false", which the paid-out column
// relies on.
std::string fieldText(const nlohmann::json& row, const std::string& name) {
    if (!row.is_object() || !row.contains(name)) return {};
    const auto& v = row[name];
    if (v.is_null()) return {};
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        return s == "null" ? std::string() : s;
    }
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    return v.dump();
}

// Text that does not parse as an amount, including a missing field, counts as zero and raises
// nothing.
Currency amountOf(const nlohmann::json& row, const std::string& name) {
    return Currency::parse(fieldText(row, name)).value_or(Currency());
}

// Splits the manager's line lists, trimming and skipping blank lines: "A", "", " B " gives A and
// B.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& l : splitLines(text))
        if (!trim(l).empty()) out.push_back(trim(l));
    return out;
}

// With the prompt, index 0 is no real choice and the first entry sits at index 1; the bank
// dialog's handlers depend on this. Signals are blocked so that refilling does not look like a
// change of choice.
void fillCombo(QComboBox* box, const std::string& lines, bool withPrompt) {
    QSignalBlocker block(box);
    box->clear();
    if (withPrompt) box->addItem(QString::fromUtf8(kSelectPrompt));
    for (const auto& l : linesOf(lines)) box->addItem(QString::fromStdString(l));
    box->setCurrentIndex(0);
}


}  // namespace refund_impl

using namespace refund_impl;

class TRefundRow : public ComObject<IRefundRow> {
public:
    explicit TRefundRow(nlohmann::json row) : row(std::move(row)) {}
    const nlohmann::json& Row() const override { return row; }
    nlohmann::json row;
};

namespace refund_impl {

// Empty text is read as an empty list, and JSON that is not an array gives no rows. Each row keeps
// its own copy of its record, so the parsed document can go.
std::vector<ComPtr<TRefundRow>> rowsOf(const std::string& json) {
    std::vector<ComPtr<TRefundRow>> out;
    const auto parsed = ParseBoundedJson<nlohmann::json>(json.empty() ? "[]" : json);
    if (!parsed.is_array()) return out;
    for (const auto& r : parsed) out.push_back(makeCom<TRefundRow>(r));
    return out;
}

// The row object of a grid row (the view's list keeps it alive).
const IRefundRow* rowOf(grid::RowObject o) { return o ? queryAs<IRefundRow>(o).get() : nullptr; }

// The grid stores plain pointers, so the vector passed in must stay alive, with the same rows, for
// as long as the grid shows them. That is why the callers pass a member and not a local.
void fillGrid(grid::TVSTGridViewer* grid, const std::vector<ComPtr<TRefundRow>>& rows) {
    grid->BeginUpdate();
    auto& list = grid->DataList();
    list.clear();
    for (const auto& r : rows) list.push_back(static_cast<IRefundRow*>(r.get()));
    grid->RefreshData();
    grid->EndUpdate();
}

// The position of a row in its grid, from 1.
std::string positionOf(grid::TVSTGridViewer* grid, grid::RowObject row) {
    const auto& list = grid->DataList();
    // The first row gives "1". A row that is not in the list would give one more than the list's
    // size.
    return std::to_string(std::find(list.begin(), list.end(), row) - list.begin() + 1);
}

}  // namespace refund_impl

// Maps the tax office's status code to a label and a longer tip. An empty code or the text "null"
// is a known state with a dash and no tip; a code outside the list gives a default status, which
// carries none of these texts.
RefundStatus RefundStatusOf(const std::string& code) {
    if (code.empty() || code == "null") return {true, kNone, ""};
    if (code == "01") return {true, "已退付", "已发起退付，请关注退税到账情况，若款项一直未到账，请联系主管税务机关。"};
    if (code == "02")
        return {true, "退付失败", "账户信息有误，请维护正确的银行账户信息，如有问题，请前往办税服务厅办理或联系主管税务机关处理。"};
    if (code == "03") return {true, "审核未通过", "审核未通过，请联系主管税务机关或前往办税服务厅处理。"};
    if (code == "04" || code == "05") return {true, "审核中", "审核中，请耐心等待。"};
    if (code == "06") return {true, "未申请", "未查询到您的退付申请。"};
    if (code == "07" || code == "08") return {true, "审核通过，待退付", "审核通过，手续费退付等待中。"};
    if (code == "00") return {true, "状态不明", "未查询到对应的申请状态。"};
    return {};
}

TFrm_HdTfSxf::TFrm_HdTfSxf(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TFrm_HdTfSxf"));
    setWindowTitle(QStringLiteral("核对退付手续费"));
    ModuleCode = "frmHdTfSxf";
    // Raises if the service cannot be had, so no view exists without a manager and the handlers
    // can call it unchecked.
    manager_ = Require(GetHdTfSxfManager(), svctext::HdTfSxfManager);

    cbbJBDBH = new QComboBox(this);
    cbbJBDBH->setObjectName(QStringLiteral("cbbJBDBH"));
    btnDownLoad = viewfw::NamedButton(this, "btnDownLoad", "获取结报单");
    btnExport = viewfw::NamedButton(this, "btnExport", "导出");
    lbl_SQZTMC = new QLabel(QString::fromUtf8(kNone), this);
    lbl_SQZTMC->setObjectName(QStringLiteral("lbl_SQZTMC"));
    lblSQZTTS = new QLabel(this);
    lblSQZTTS->setObjectName(QStringLiteral("edtSKRMC_SQZTTS"));
    lblSQZTTS->hide();
    auto* steps = new QHBoxLayout();
    auto* tab1 = viewfw::NamedButton(this, "btnHDQC", "1 勾选单户核对清册");
    auto* tab2 = viewfw::NamedButton(this, "btnJBD", "2 确认结报单");
    steps->addWidget(tab1);
    steps->addWidget(tab2);
    steps->addStretch();
    steps->addWidget(PlainLabel(this, "申请状态："));
    steps->addWidget(lbl_SQZTMC);
    steps->addWidget(lblSQZTTS);
    auto* tools = new QHBoxLayout();
    tools->addWidget(PlainLabel(this, "结报单编号："));
    tools->addWidget(cbbJBDBH);
    tools->addWidget(btnDownLoad);
    tools->addStretch();
    tools->addWidget(btnExport);
    lb1 = new QLabel(this);
    lb2 = new QLabel(this);
    lb3 = new QLabel(this);
    lb4 = new QLabel(this);
    lbQCHJ = new QLabel(this);
    lbQCHJ->setObjectName(QStringLiteral("lbQCHJ"));
    auto* facts = new QHBoxLayout();
    for (QLabel* l : {lb1, lb3, lb2, lb4}) facts->addWidget(l);
    facts->addStretch();
    pnlQC = new QWidget(this);
    pnlJBD = new QWidget(this);
    pnlJBD->hide();
    btnNext = viewfw::NamedButton(this, "btnNext", "下一步");
    btnPrev = viewfw::NamedButton(this, "btnPrev", "上一步");
    btnConfirm = viewfw::NamedButton(this, "btnConfirm", "申请退库");
    btnCancel = viewfw::NamedButton(this, "btnCancel", "撤销申请");
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(lbQCHJ);
    bottom->addStretch();
    for (QPushButton* b : {btnPrev, btnConfirm, btnNext, btnCancel}) bottom->addWidget(b);
    bottom->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addLayout(steps);
    page->addLayout(tools);
    page->addLayout(facts);
    page->addWidget(pnlQC, 1);
    page->addWidget(pnlJBD, 1);
    page->addLayout(bottom);

    gridQC_ = std::make_unique<grid::TVSTGridViewer>(pnlQC);
    grid::TVstUtils::InitVst(gridQC_.get(), true, true);
    widgets::AddColumns(gridQC_.get(), {{"", "", 25, 0},
                               {"序号", "XH", 60, 2},
                               {"征收项目", "zsxmmc", 100, 0},
                               {"征收品目", "zspmmc", 180, 0},
                               {"电子税票号码", "dzsphm", 200, 0},
                               {"实缴（退）金额", "sjtje", 120, 1},
                               {"入（退）库日期", "rtkrq", 100, 0},
                               {"税款所属税务机关", "skssswjgmc", 200, 0},
                               {"主管税务所（科）分局", "zgswskfjmc", 200, 0},
                               {"已退付", "tf", 100, 0}});
    // Computes each cell when the grid asks for it. The row number comes from the list position,
    // not from the record; a date such as "2024-03-15 00:00:00" is cut to its first ten
    // characters; the last column shows yes for "true" and no for anything else, a missing value
    // included. The first column has no property name, so its text is left alone.
    gridQC_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject o, int, grid::TVSTColumn* c, std::string& t) {
        const IRefundRow* r = rowOf(o);
        if (!r || !c || !r->Row().is_object()) return;
        const std::string& p = c->PropName;
        if (p == "XH") t = positionOf(gridQC_.get(), o);
        else if (p == "sjtje") t = widgets::AmountText(amountOf(r->Row(), p));
        else if (p == "rtkrq") t = fieldText(r->Row(), p).substr(0, 10);
        else if (p == "tf") t = fieldText(r->Row(), p) == "true" ? "是" : "否";
        else if (!p.empty()) t = fieldText(r->Row(), p);
    });
    // Carries a user's tick to TickRow, with the row's new state read from the tree. TickRow
    // selects rows itself, and refilling touches the list too; syncing_ keeps those changes from
    // coming back in here.
    gridQC_->Events().OnChange = [this](grid::RowObject o) {
        if (syncing_ || !o) return;
        const auto& list = gridQC_->DataList();
        const int row = static_cast<int>(std::find(list.begin(), list.end(), o) - list.begin());
        const auto* tree = gridQC_->MainTree();
        if (row < static_cast<int>(list.size())) TickRow(row, tree->IsSelected(tree->Model()->TopNode(row)));
    };
    gridQC_->BuildGrid();
    gridQC_->MainTree()->setObjectName(QStringLiteral("gridQC"));
    // Selection stands for the ticks, so several rows must be selectable at once, and a click must
    // switch one row without clearing the others.
    gridQC_->MainTree()->setSelectionMode(QAbstractItemView::MultiSelection);

    gridJBD_ = std::make_unique<grid::TVSTGridViewer>(pnlJBD);
    grid::TVstUtils::InitVst(gridJBD_.get(), false, true);
    widgets::AddColumns(gridJBD_.get(), {{"序号", "XH", 60, 2},          {"票证名称", "pzzlmc", 150, 0}, {"字别", "pzzgmc", 100, 0},
                                {"起止号码", "pzhm", 100, 0},     {"期初结存数", "qcjcsl", 100, 1}, {"本期领取数", "bqlqsl", 100, 1},
                                {"本期填用数", "bqtysl", 100, 1}, {"税种", "zsxmmc", 100, 0},      {"品目名称", "zspmmc", 100, 0},
                                {"金额", "se", 120, 1},           {"本期作废数", "bqzfsl", 100, 1}, {"本期损失数", "bqsssl", 100, 1},
                                {"本期停用上缴数", "bqtysjsl", 100, 1}, {"期末结存数", "qmjcssl", 100, 1}});
    // The statement's cells follow the same scheme, except that right-hand count columns, those
    // with alignment 1, are shown without decimals. "12.0" gives "12", and an empty count gives
    // "0" because atof reads empty text as zero. The amount column has alignment 1 as well, so it
    // is tested first.
    gridJBD_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject o, int, grid::TVSTColumn* c, std::string& t) {
        const IRefundRow* r = rowOf(o);
        if (!r || !c || !r->Row().is_object()) return;
        const std::string& p = c->PropName;
        if (p == "XH") t = positionOf(gridJBD_.get(), o);
        else if (p == "se") t = widgets::AmountText(amountOf(r->Row(), p));
        else if (c->Alignment == 1) t = Format("%.0f", std::atof(fieldText(r->Row(), p).c_str()));
        else t = fieldText(r->Row(), p);
    });
    gridJBD_->BuildGrid();
    gridJBD_->MainTree()->setObjectName(QStringLiteral("gridJBD"));

    connect(btnDownLoad, &QPushButton::clicked, this, [this] { btnDownLoadClick(true); });
    connect(tab1, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnHDQCClick);
    connect(btnPrev, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnHDQCClick);
    connect(tab2, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnJBDClick);
    connect(btnNext, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnJBDClick);
    connect(btnConfirm, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnCancelClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrm_HdTfSxf::btnExportClick);
    // Reacts to a choice made by the user, as activated is not raised by changes from code. The
    // manager must get the number first, since the reload below reads the list from it. A real
    // number leads back to step 1, and the voucher list is read again when the refund has already
    // been applied for.
    connect(cbbJBDBH, &QComboBox::activated, this, [this](int) {
        manager_->SetJBDBH(cbbJBDBH->currentText().toStdString());
        std::string current;
        manager_->GetJBDBH(current);
        if (!current.empty() && current != kNone) btnHDQCClick();
        if (Applied()) ShowGridData_QC();
    });
    // Delays the first load by one second after the form is shown, so the window can appear before
    // messages and downloads start. Confirming and cancelling start the same timer to reload.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(1000);
    connect(tmrInit, &QTimer::timeout, this, &TFrm_HdTfSxf::tmrInitTimer);
}

// The grids go first: they hold plain pointers into the row lists and sit on panels that the base
// class destroys later.
TFrm_HdTfSxf::~TFrm_HdTfSxf() {
    gridQC_.reset();
    gridJBD_.reset();
}

// Asks the manager on each call and keeps no copy, so the answer can change after a download, an
// application or a withdrawal.
bool TFrm_HdTfSxf::Applied() { return manager_->GetQRBZ(); }

void TFrm_HdTfSxf::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    // Step 0 shows a disabled next button, so nothing can be started before the first load.
    SetButtons(0);
    tmrInit->start();
}

// Checks the yearly refund window, shows the notice on voucher dates, then downloads. Outside the
// window the download still runs, so that the data can be viewed and exported, while applying and
// withdrawing are switched off.
void TFrm_HdTfSxf::tmrInitTimer() {
    outOfWindow_ = false;
    tmrInit->stop();
    try {
        std::string serverTime;
        // The window is judged by the server's time, so a wrong local clock does not decide it.
        if (auto company = GetDOZACompanyManager()) company->GetServerTime(serverTime);
        if (!widgets::IsRefundWindowOpen(serverTime)) {
            // Must be set before the download below, because refreshing the labels ends in
            // SetButtons, which reads it.
            outOfWindow_ = true;
            GetUIService()->ShowInfo(
                "根据相关政策规定，于3月31日起不再受理上年度手续费退税申请，如有疑问，请联系主管税务机关。", 0);
        } else {
            const std::string key = std::to_string(CurrentAgentId());
            std::string quiet;
            auto config = GetGlobalUserConfig();
            if (config) config->ReadString("NOTSHOWTFSXFHDQRMSG", key, "", quiet);
            // The notice is skipped once "1" is stored for this agent, and "1" is written when
            // ShowNoticeOnce answers true. Without a user configuration the notice still appears
            // but nothing is remembered. The key holds the agent's id, so another agent on the
            // same machine sees its own notice.
            if (quiet != "1" &&
                GetUIService()->ShowNoticeOnce(
                    "      请注意，当前获取到的代扣代缴税款数据为入（退）库日期在上年的数据。若扣缴税款所属月份在上年，"
                    "但实际入库日期在本年的，将在下一年度的结报数据中体现。\n\r      如果数据有误的，您可到办税服务厅核对并确认结报单。",
                    "我已知晓，无需再次提醒") &&
                config)
                config->WriteString("NOTSHOWTFSXFHDQRMSG", key, "1");
        }
        // Passing false loads the data without moving the view to step 1, which the download
        // button does.
        btnDownLoadClick(false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取结报单", "TFrm_HdTfSxf.tmrInitTimer", e);
    }
    // Counts finished runs, including those that ended in an exception.
    ++loads_;
}

void TFrm_HdTfSxf::btnDownLoadClick(bool byButton) {
    // The ticks belong to the old list, so their total starts again from zero.
    ticked_ = Currency();
    // The temporary progress view lives until the whole statement ends, so the raw pointer stays
    // valid during the call.
    const std::int32_t result = manager_->DownLoad("", NewProgress().get());
    viewfw::ShowResultMessage("查询退付手续费信息", LastError(manager_.get()).get(), "保存;取消");
    // On failure the old statement numbers, status and vouchers are taken off the screen, so that
    // they are not mistaken for the result of this query. The message has already been shown by
    // then.
    if (result != 0) {
        QSignalBlocker block(cbbJBDBH);
        cbbJBDBH->clear();
        cbbJBDBH->addItem(QString::fromUtf8(kNone));
        lbl_SQZTMC->setText(QString::fromUtf8(kNone));
        rowsQC_.clear();
        fillGrid(gridQC_.get(), rowsQC_);
        return;
    }
    std::string numbers;
    manager_->GetJBDBHList(numbers);
    {
        // The blocker lives in its own block, so the box's signals work again before the grid is
        // filled.
        QSignalBlocker block(cbbJBDBH);
        cbbJBDBH->clear();
        const auto list = linesOf(numbers);
        if (list.empty()) cbbJBDBH->addItem(QString::fromUtf8(kNone));
        for (const auto& n : list) cbbJBDBH->addItem(QString::fromStdString(n));
        cbbJBDBH->setCurrentIndex(0);
    }
    ShowGridData_QC();
    if (byButton) btnHDQCClick();
}

// Reads the vouchers from the manager without downloading. Once the refund is applied for, the
// check boxes and the select-all box disappear, because the choice can no longer be changed.
void TFrm_HdTfSxf::ShowGridData_QC() {
    std::string json;
    manager_->GetFHHDList(json);
    rowsQC_ = rowsOf(json);
    syncing_ = true;
    fillGrid(gridQC_.get(), rowsQC_);
    syncing_ = false;
    const bool applied = Applied();
    gridQC_->Options().SetCheckSupport(!applied);
    gridQC_->Options().SetShowSelectAll(!applied);
    UpdateLabels();
}

// Expects the manager to have built the statement already; btnJBDClick gets the result before it
// calls this.
void TFrm_HdTfSxf::ShowGridData_JBD() {
    std::string json;
    manager_->GetJBDData(json);
    rowsJBD_ = rowsOf(json);
    fillGrid(gridJBD_.get(), rowsJBD_);
    UpdateLabels();
}

void TFrm_HdTfSxf::ShowSqztInfo() {
    // The old tip is cleared before the code is looked up, so an unknown code leaves no stale
    // advice behind. The status label, though, keeps its last text in that case.
    lblSQZTTS->hide();
    lblSQZTTS->clear();
    std::string code;
    manager_->GetSQZTDM(code);
    const RefundStatus status = RefundStatusOf(code);
    if (!status.known) return;
    lbl_SQZTMC->setText(QString::fromStdString(status.label));
    lblSQZTTS->setText(QString::fromStdString(status.tip));
    lblSQZTTS->setVisible(!status.tip.empty());
}

// Brings the texts and buttons in line with the current lists; both grid refreshes and each tick
// end here. The period and number need at least one voucher row, otherwise the period is left
// blank and a dash stands for the number.
void TFrm_HdTfSxf::UpdateLabels() {
    ShowSqztInfo();
    if (!rowsQC_.empty()) {
        std::string number;
        manager_->GetCurJBDBH(number);
        lb1->setText(QString::fromStdString("结报期限  " + dateToStr(manager_->GetJBRQQ()) + "  至  " +
                                            dateToStr(manager_->GetJBRQZ())));
        lb3->setText(QString::fromStdString(Format("编号    %s", number.empty() ? std::string(kNone) : number)));
    } else {
        lb1->setText(QStringLiteral("结报期限  "));
        lb3->setText(QString::fromStdString(std::string("编号    ") + kNone));
    }
    lb2->setText(QString::fromStdString("税款金额  " + manager_->GetSJTJE().toString(2) + "元"));
    lb4->setText(QString::fromStdString(Format("票证数量单位  %.0f 份（枚）", manager_->GetPZSL())));
    // After an application the manager's total counts, since rows can no longer be ticked; before
    // it, the sum of the current ticks is shown.
    lbQCHJ->setText(QString::fromStdString("实缴（退）金额合计    " +
                                           (Applied() ? manager_->GetSJTJEHJ() : ticked_).toString(2) + "元"));
    SetButtons(step_);
}

// Derives the buttons from the step and the applied flag. Not applied, step 1 shows next, and step
// 2 shows previous and confirm. Applied, steps 1 and 2 show cancel alone of the four. Confirm
// needs statement rows and cancel needs voucher rows to be enabled.
void TFrm_HdTfSxf::SetButtons(int step) {
    const bool applied = manager_ && Applied();
    if (step == 0) {
        btnNext->setVisible(true);
        btnNext->setEnabled(false);
        btnCancel->setVisible(false);
    } else {
        btnNext->setVisible(step == 1 && !applied);
        btnNext->setEnabled(!applied);
        btnCancel->setVisible(applied);
        btnCancel->setEnabled(!rowsQC_.empty());
    }
    btnPrev->setVisible(step == 2 && !applied);
    // isVisibleTo asks whether the button would show if the form did. isVisible would answer false
    // while the form itself is still hidden, and confirm would wrongly stay hidden with it.
    btnConfirm->setVisible(btnPrev->isVisibleTo(this));
    btnConfirm->setEnabled(!rowsJBD_.empty());
    // Comes last so that it overrides whatever the rules above enabled.
    if (outOfWindow_) {
        btnConfirm->setEnabled(false);
        btnCancel->setEnabled(false);
    }
}

// One voucher may be spread over several rows, and it can be refunded only as a whole, so ticking
// one row ticks or clears the rest with the same hideDzsphm. Example: rows 0 and 2 share a voucher
// with 100.00 and -30.00, row 1 is another and unticked. Ticking row 0 also selects row 2, and the
// total becomes 70.00.
void TFrm_HdTfSxf::TickRow(int row, bool ticked) {
    try {
        if (row < 0 || row >= static_cast<int>(rowsQC_.size())) return;
        const std::string voucher = fieldText(rowsQC_[static_cast<std::size_t>(row)]->row, "hideDzsphm");
        auto* tree = gridQC_->MainTree();
        // SetSelected below can raise the grid's change event; without this flag each selected row
        // would start another TickRow.
        syncing_ = true;
        // The total is built anew from the selected rows instead of adding or subtracting one
        // amount, so it cannot drift from what is ticked.
        ticked_ = Currency();
        std::vector<Currency> amounts;
        for (std::size_t i = 0; i < rowsQC_.size(); ++i) {
            auto* node = tree->Model()->TopNode(static_cast<int>(i));
            if (fieldText(rowsQC_[i]->row, "hideDzsphm") == voucher && tree->IsSelected(node) != ticked)
                tree->SetSelected(node, ticked);
            // Read after the selection was brought in line, so rows ticked in this very pass are
            // counted.
            if (tree->IsSelected(node)) amounts.push_back(amountOf(rowsQC_[i]->row, "sjtje"));
        }
        syncing_ = false;
        ticked_ = TotalOf(amounts, "实缴退金额");
        UpdateLabels();
    } catch (const std::exception& e) {
        // Without this reset an exception would leave the flag set, and later ticks would be
        // ignored.
        syncing_ = false;
        viewfw::ReportActionFailure("勾选退付数据", "TFrm_HdTfSxf.VSTCheckedEvent_QC", e);
    }
}

// Returns copies of the records, so the result stays valid even if the grid is refilled.
std::vector<nlohmann::json> TFrm_HdTfSxf::TickedRows() const {
    std::vector<nlohmann::json> out;
    for (grid::RowObject o : gridQC_->GetCheckedList())
        if (const IRefundRow* r = rowOf(o)) out.push_back(r->Row());
    return out;
}

// Switches panels and buttons only; the voucher list and its ticks stay as they are.
void TFrm_HdTfSxf::btnHDQCClick() {
    step_ = 1;
    pnlQC->show();
    pnlJBD->hide();
    SetButtons(1);
}

// Moves to step 2: chooses the rows, hands them to the manager, has the statement built and shows
// it. Already applied, it sends the whole voucher list, because there are no ticks to read.
void TFrm_HdTfSxf::btnJBDClick() {
    try {
        const bool applied = Applied();
        nlohmann::json chosen = nlohmann::json::array();
        if (applied) {
            for (const auto& r : rowsQC_) chosen.push_back(r->row);
        } else {
            const auto ticked = TickedRows();
            // The tick is demanded just when there is something to tick. With an empty list both
            // checks are passed, and an empty array goes to the manager.
            if (!rowsQC_.empty() && ticked.empty()) {
                GetUIService()->ShowInfo("您必须先勾选需要退付的数据，已经退付过的数据请不要勾选。", 0);
                return;
            }
            std::vector<Currency> amounts;
            for (const auto& r : ticked) {
                amounts.push_back(amountOf(r, "sjtje"));
                chosen.push_back(r);
            }
            const Currency sum = TotalOf(amounts, "实缴退金额");
            // Refunded vouchers carry negative amounts, so ticked rows can cancel out: 100.00 and
            // -100.00 give 0 and are refused.
            if (sum <= Currency() && !rowsQC_.empty()) {
                GetUIService()->ShowInfo("您勾选的数据，实缴退金额合计小于等于0，无需申请手续费退税。", 0);
                return;
            }
        }
        // The rows must be set before the result is asked for, since GetJBDResult takes no rows
        // itself.
        manager_->SetSelectedRows(chosen.dump());
        const std::int32_t result = manager_->GetJBDResult(NewProgress().get());
        viewfw::ShowResultMessage("信息", LastError(manager_.get()).get(), "关闭");
        if (result != 0) return;
        // Set before the grid is filled, because that ends in SetButtons(step_) and would
        // otherwise draw the buttons of the former step.
        step_ = 2;
        ShowGridData_JBD();
        pnlQC->hide();
        pnlJBD->show();
        SetButtons(2);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("生成结报单", "TFrm_HdTfSxf.btnJBDClick", e);
    }
}

// Applies for the refund: there must be a bank account on record, the user fills in the bank
// dialog, then the manager submits. The bank check comes first, so the dialog does not open with
// nothing to choose from.
void TFrm_HdTfSxf::btnConfirmClick() {
    try {
        std::string codes;
        manager_->GetYHDMList(codes);
        if (trim(codes).empty() || trim(codes) == "null") {
            GetUIService()->ShowInfo("无满足条件的退库银行账号，请先到税务机关报送银行账号。", 0);
            return;
        }
        if (!ShowTFSXFConfirmInfo()) return;
        const std::int32_t result = manager_->Confirm("", NewProgress().get());
        btnConfirm->setEnabled(result != 0);
        viewfw::ShowResultMessage("确认退付手续费信息", LastError(manager_.get()).get(), "保存;取消");
        // The reload is started whatever the result, so the status shown comes from a fresh
        // download and not from an assumption about this call.
        tmrInit->start();
        btnHDQCClick();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("申请退库", "TFrm_HdTfSxf.btnConfirmClick", e);
    }
}

void TFrm_HdTfSxf::btnCancelClick() {
    try {
        // Two or more statement numbers mean a supplementary settlement, which must be withdrawn
        // at the tax office. A single number, or just the dash, counts as one entry and passes.
        if (cbbJBDBH->count() >= 2) {
            GetUIService()->ShowInfo("您已在办税服务厅办理过补结报业务，需前往办税服务厅进行撤销。", 0);
            return;
        }
        if (!GetUIService()->Confirm("是否确认要撤销申请？", 0)) return;
        const std::int32_t result = manager_->Cancel("", NewProgress().get());
        viewfw::ShowResultMessage("撤销退付手续费信息", LastError(manager_.get()).get(), "保存;取消");
        // Unlike after confirming, the view reloads only on success; a failed withdrawal leaves
        // the screen as it was.
        if (result == 0) {
            tmrInit->start();
            btnHDQCClick();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("撤销申请", "TFrm_HdTfSxf.btnCancelClick", e);
    }
}

// Exports from the statement, so a user who has not applied must be past step 1. The view then
// asks for the kind of export and a file name, and leaves quietly if either is cancelled.
void TFrm_HdTfSxf::btnExportClick() {
    try {
        if (rowsQC_.empty()) {
            GetUIService()->ShowInfo("没有结报单信息，请先获取并确认结报单。", 0);
            return;
        }
        const bool applied = Applied();
        if (!applied && step_ == 1) {
            GetUIService()->ShowInfo("请先进入结报单确认环节。", 0);
            return;
        }
        // An applied refund may never have had its statement opened in this session, so it is
        // fetched here, which also switches to the statement panel.
        if (applied) {
            btnJBDClick();
            btnNext->hide();
            btnCancel->show();
        }
        // btnJBDClick reports its own failures and returns nothing, so the rows are what tells
        // whether there is a statement to export.
        if (rowsJBD_.empty()) {
            GetUIService()->ShowInfo("没有结报单信息，请先获取并确认结报单。", 0);
            return;
        }
        std::int32_t kind = 0;
        if (!ShowExportOptionFrm(applied, kind)) return;
        std::string file = kind == 1 ? "代扣代缴手续费申请表.xls" : "结报单和单户核对清册.xls";
        if (!GetUIService()->SaveFileDialog(file, kind == 1 ? "导出代扣代缴手续费申请表" : "导出结报单和单户核对清册", "xls",
                                            "导出EXCEL文件（*.xls）|*.xls"))
            return;
        file = widgets::WithXlsSuffix(trim(file));
        if (!GetBaseFuncs()->CheckOutputFile(file)) return;
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        info->SetExportMode(kind);
        info->SetFileName(file);
        // The return value is not used; the outcome reaches the user through the manager's last
        // error on the next line.
        manager_->ExportExcel(info.get(), NewProgress().get());
        viewfw::ShowResultMessage("导出结果", LastError(manager_.get()).get(), "关闭");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TFrm_HdTfSxf.btnExportClick", e);
    }
}

Tfrm_SXFTFSQ::Tfrm_SXFTFSQ(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("Tfrm_SXFTFSQ"));
    setWindowTitle(QStringLiteral("代扣代缴手续费退费申请"));
    ModuleCode = "frmSXFTFSQ";
    lblSysTitle->setText(QStringLiteral("代扣代缴手续费退费申请"));
    if (btn_Close) btn_Close->hide();
    resize(820, 600);
    manager_ = Require(GetHdTfSxfManager(), svctext::HdTfSxfManager);
    lbKJYWRMC = new QLabel(ClientArea());
    lbKJYWRMC->setObjectName(QStringLiteral("lbKJYWRMC"));
    // The name is data, so it is shown literally even if it contains characters that Qt would take
    // for markup.
    lbKJYWRMC->setTextFormat(Qt::PlainText);
    lbNSRSBH = new QLabel(ClientArea());
    lbNSRSBH->setObjectName(QStringLiteral("lbNSRSBH"));
    lbSXFJE = new QLabel(ClientArea());
    lbSXFJE->setObjectName(QStringLiteral("lbSXFJE"));
    lbSXFJE->setToolTip(QStringLiteral("手续费金额=实缴金额合计*2%"));
    cbxKHYH = new QComboBox(ClientArea());
    cbxKHYH->setObjectName(QStringLiteral("cbxKHYH"));
    cbxYHZH = new QComboBox(ClientArea());
    cbxYHZH->setObjectName(QStringLiteral("cbxYHZH"));
    cbxKHYHWD = new QComboBox(ClientArea());
    cbxKHYHWD->setObjectName(QStringLiteral("cbxKHYHWD"));
    cbxPayee = new QComboBox(ClientArea());
    cbxPayee->setObjectName(QStringLiteral("cbxPayee"));
    auto* pnlVST = new QWidget(ClientArea());
    auto* body = new QVBoxLayout(ClientArea());
    body->addWidget(PlainLabel(ClientArea(), "基础信息"));
    auto* who = new QHBoxLayout();
    who->addWidget(PlainLabel(ClientArea(), "扣缴义务人"));
    who->addWidget(lbKJYWRMC);
    who->addWidget(PlainLabel(ClientArea(), "统一社会信用代码（纳税人识别号）"));
    who->addWidget(lbNSRSBH);
    body->addLayout(who);
    body->addWidget(PlainLabel(ClientArea(), "原完税情况"));
    body->addWidget(pnlVST, 1);
    auto* fee = new QHBoxLayout();
    fee->addWidget(PlainLabel(ClientArea(), "申请手续费金额"));
    fee->addWidget(lbSXFJE);
    fee->addStretch();
    body->addLayout(fee);
    body->addWidget(PlainLabel(ClientArea(), "接收手续费的银行账户"));
    // Builds the four rows in the order in which they must be chosen: bank, account, branch,
    // payee.
    for (auto [label, box] : {std::pair<const char*, QComboBox*>{"开户银行", cbxKHYH},
                              {"银行账号", cbxYHZH},
                              {"开户银行网点", cbxKHYHWD},
                              {"收款人名称", cbxPayee}}) {
        auto* row = new QHBoxLayout();
        row->addWidget(PlainLabel(ClientArea(), label));
        row->addWidget(box, 1);
        body->addLayout(row);
    }
    btnCommit = new QPushButton(QStringLiteral("提交"), pnl_Bottom);
    btnCommit->setObjectName(QStringLiteral("btnCommit"));
    btnCancel = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnCommit);
    bottom->addWidget(btnCancel);
    connect(btnCommit, &QPushButton::clicked, this, &Tfrm_SXFTFSQ::btnCommitClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(cbxKHYH, &QComboBox::activated, this, [this](int) { cbxKHYHChange(); });
    connect(cbxYHZH, &QComboBox::activated, this, [this](int) { cbxYHZHChange(); });
    connect(cbxKHYHWD, &QComboBox::activated, this, [this](int) { cbxKHYHWDChange(); });
    connect(cbxPayee, &QComboBox::activated, this, [this](int) { cbxPayeeChange(); });

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), false, true);
    widgets::AddColumns(grid_.get(), {{"品目名称", "zspmmc", 240, 2}, {"税款所属时期", "zsNd", 120, 0}, {"税票号码", "dzsphm", 100, 0},
                             {"实缴金额", "sjtje", 240, 1}});
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject o, int, grid::TVSTColumn* c, std::string& t) {
        const IRefundRow* r = rowOf(o);
        if (!r || !c) return;
        t = c->PropName == "sjtje" ? widgets::AmountText(amountOf(r->Row(), "sjtje")) : fieldText(r->Row(), c->PropName);
    });
    // Index 3 is the amount column, the fourth one added above; the index must follow if the
    // columns are reordered.
    grid_->Columns()[3]->Footer().SummaryType = grid::stSum;
    grid_->Columns()[3]->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    // Replaces the grid's own sum of the shown rows with the manager's total, so the footer agrees
    // with the figure the view shows. Setting handled tells the grid to take this value.
    grid_->Events().OnSummaryValue = [this](grid::TVSTFooterColumn& f, grid::GridValue& v, bool& handled) {
        if (f.Column()->PropName != "sjtje") return;
        v = manager_->GetSJTJEHJ();
        handled = true;
    };
    grid_->BuildGrid();
}

Tfrm_SXFTFSQ::~Tfrm_SXFTFSQ() { grid_.reset(); }

// Fills the dialog from what the manager already holds; nothing is downloaded here. The three
// lower boxes start with just the prompt, as their contents depend on the bank.
void Tfrm_SXFTFSQ::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    std::string name, code;
    if (auto agent = GetGlobalKjywrInfo()) {
        agent->GetKJYWRMC(name);
        agent->GetKJYWRBM(code);
    }
    lbKJYWRMC->setText(QString::fromStdString(name));
    lbNSRSBH->setText(QString::fromStdString(code));
    lbSXFJE->setText(QString::fromStdString("￥" + manager_->GetSXFJE().toString(2)));
    std::string banks, codes;
    manager_->GetYHMCList(banks);
    manager_->GetYHDMList(codes);
    fillCombo(cbxKHYH, banks, true);
    // The codes travel with the box and are looked up by its index, so the list needs a line for
    // the prompt too. With banks A and B, choosing B gives index 2, and entry 2 must be B's code.
    cbxKHYH->setProperty("codes", QString::fromStdString(viewfw::MakeSelectPromptText(codes)));
    for (QComboBox* box : {cbxYHZH, cbxKHYHWD, cbxPayee}) fillCombo(box, "", true);
    std::string json;
    manager_->GetHZQCData(json);
    rows_ = rowsOf(json);
    fillGrid(grid_.get(), rows_);
}

// First link of the chain bank, account, branch, payee. The code is given to the manager before
// the accounts are read, because the list depends on it. The prompt sends an empty code, and the
// boxes further down are reset so that no choice from another bank survives.
void Tfrm_SXFTFSQ::cbxKHYHChange() {
    const auto codes = linesOf(cbxKHYH->property("codes").toString().toStdString());
    const int at = cbxKHYH->currentIndex();
    const std::string code = at > 0 && at < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(at)] : "";
    manager_->SetYHDM(code);
    fillCombo(cbxPayee, "", true);
    fillCombo(cbxKHYHWD, "", true);
    std::string accounts;
    manager_->GetYHZHList(accounts);
    fillCombo(cbxYHZH, accounts, true);
    // A single account is chosen for the user. setCurrentIndex does not raise activated, so the
    // next handler has to be called by hand; with one branch and one payee the chain runs through
    // to the end.
    if (linesOf(accounts).size() == 1) {
        cbxYHZH->setCurrentIndex(1);
        cbxYHZHChange();
    }
}

// Passes on the account number itself, so no code list is needed here; the branches that follow
// have names and codes again, paired by index as for the banks.
void Tfrm_SXFTFSQ::cbxYHZHChange() {
    const std::string account = cbxYHZH->currentIndex() > 0 ? cbxYHZH->currentText().toStdString() : "";
    manager_->SetYHZH(account);
    fillCombo(cbxPayee, "", true);
    std::string names, codes;
    manager_->GetKHYHWDMCList(names);
    manager_->GetKHYHWDList(codes);
    fillCombo(cbxKHYHWD, names, true);
    cbxKHYHWD->setProperty("codes", QString::fromStdString(viewfw::MakeSelectPromptText(codes)));
    if (linesOf(names).size() == 1) {
        cbxKHYHWD->setCurrentIndex(1);
        cbxKHYHWDChange();
    }
}

void Tfrm_SXFTFSQ::cbxKHYHWDChange() {
    const auto codes = linesOf(cbxKHYHWD->property("codes").toString().toStdString());
    const int at = cbxKHYHWD->currentIndex();
    // The range check covers both the prompt at index 0 and a code list shorter than the names;
    // either sends an empty code.
    manager_->SetKHYHWD(at > 0 && at < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(at)] : "");
    std::string payees;
    manager_->GetYHZHMCList(payees);
    fillCombo(cbxPayee, payees, true);
    if (linesOf(payees).size() == 1) {
        cbxPayee->setCurrentIndex(1);
        cbxPayeeChange();
    }
}

// The refund may go only to an account in the agent's own name, so the commit button follows this
// comparison. The payee is not passed to the manager here.
void Tfrm_SXFTFSQ::cbxPayeeChange() {
    const bool same = widgets::SamePayeeName(lbKJYWRMC->text().toStdString(), cbxPayee->currentText().toStdString());
    btnCommit->setEnabled(same);
    if (!same) GetUIService()->ShowInfo("当前账号的收款人名称与贵单位名称不同，请更换账号或前往办税服务厅办理。", 0);
}

// Checks in the order of the boxes and stops at the first gap with its message, leaving the dialog
// open. Accepting merely closes the dialog; the submission is made by btnConfirmClick.
void Tfrm_SXFTFSQ::btnCommitClick() {
    auto unset = [](QComboBox* box) { return box->currentText().isEmpty() || box->currentText() == QString::fromUtf8(kSelectPrompt); };
    if (unset(cbxKHYH)) return GetUIService()->ShowInfo("请选择开户银行！", 0);
    if (unset(cbxYHZH)) return GetUIService()->ShowInfo("请选择银行账户！", 0);
    if (unset(cbxKHYHWD)) return GetUIService()->ShowInfo("请选择开户银行网点！", 0);
    std::string bank;
    // The code is read back from the manager, where the bank handler put it, since the box itself
    // shows names.
    manager_->GetYHDM(bank);
    if (widgets::IsRefusedRefundBank(bank)) return GetUIService()->ShowInfo("当前开户银行的银行卡不支持办理该业务，请确认。", 0);
    if (GetUIService()->Confirm("税局将以您确认的结报单和退费申请作为退付手续费的依据，是否确认提交？", 0))
        done(QDialog::Accepted);
}

TFrm_TFSXFExportOption::TFrm_TFSXFExportOption(bool applied, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), applied_(applied) {
    setObjectName(QStringLiteral("TFrm_TFSXFExportOption"));
    ModuleCode = "frmTFSXFExportOption";
    lblSysTitle->setText(QStringLiteral("导出"));
    resize(420, 240);
    RBtnJBD = new QRadioButton(QStringLiteral("结报单和单户核对清册"), ClientArea());
    RBtnJBD->setObjectName(QStringLiteral("RBtnJBD"));
    RBtnJBD->setChecked(true);
    RBtnSXF = new QRadioButton(QStringLiteral("代扣代缴手续费申请表"), ClientArea());
    RBtnSXF->setObjectName(QStringLiteral("RBtnSXF"));
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(24, 12, 24, 12);
    body->addWidget(PlainLabel(ClientArea(), "请选择导出内容"));
    body->addWidget(RBtnJBD);
    body->addWidget(PlainLabel(ClientArea(), "用于核对与确认手续费信息"));
    body->addWidget(RBtnSXF);
    body->addWidget(PlainLabel(ClientArea(), "用于申请代扣代缴个人所得税手续费的办理"));
    btnCancel = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk = new QPushButton(QStringLiteral("确认"), pnl_Bottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnOk);
    connect(btnOk, &QPushButton::clicked, this, &TFrm_TFSXFExportOption::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// 0 is the statement with the voucher list, 1 the application form. The number goes unchanged to
// SetExportMode and also picks the file name.
std::int32_t TFrm_TFSXFExportOption::Kind() const { return RBtnJBD->isChecked() ? 0 : 1; }

void TFrm_TFSXFExportOption::btnOkClick() {
    // The application form is refused once the refund has been applied for; the dialog stays open
    // so the other choice can be made.
    if (applied_ && RBtnSXF->isChecked()) {
        GetUIService()->ShowInfo("您的退付手续费核对已发起申请退库，不支持导出代扣代缴手续费申请表！", 0);
        return;
    }
    done(QDialog::Accepted);
}

// Answers false both when the user cancels and when the dialog fails. kind is written after a
// cancel too, but not after an exception, so it means something only with true.
bool ShowExportOptionFrm(bool applied, std::int32_t& kind) {
    TraceScope trace("ShowExportOptionFrm");
    try {
        auto dialog = std::make_unique<TFrm_TFSXFExportOption>(applied);
        const bool ok = dialog->ShowModal() == QDialog::Accepted;
        kind = dialog->Kind();
        return ok;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowExportOptionFrm", e);
        return false;
    }
}

// True means that the user confirmed the bank details; a failure to open is reported here and then
// counts as a cancel, so nothing is submitted.
bool ShowTFSXFConfirmInfo() {
    try {
        auto dialog = std::make_unique<Tfrm_SXFTFSQ>();
        return dialog->ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowTFSXFConfirmInfo", e);
        return false;
    }
}

}  // namespace qwt::pay::views
