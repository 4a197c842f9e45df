/*
 * Lets the clerk check one payment agreement and sends the deduction request with it.
 * ChoosePayAgreement builds the form on the caller's batch and agreement lists and shows it
 * modally. FormShow fills the grid and the amount from those lists, and LoadAgreementRows may
 * first drop agreements of other tax offices from the caller's list. btnOKClick hands the checked
 * agreement and the batches to the manager, and the code it gets back decides whether the caller
 * sees true or false.
 */
#include "pay/views/choosedlg.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace choose_impl {

// Turns a getter that fills an out parameter into one that returns its text, so it can be used
// inside comparisons and assignments. The item is dereferenced at once, so callers check it for
// null first.
std::string textOf(ITaxPayK7XYItem* a, void (ITaxPayK7XYItem::*get)(std::string&)) {
    std::string t;
    (a->*get)(t);
    return t;
}

}  // namespace choose_impl

using choose_impl::textOf;

Tfrm_PayTaxChoose::Tfrm_PayTaxChoose(ITaxPayK7PCItems* batches, ITaxPayK7XYItems* agreements, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), batches_(batches), agreements_(agreements) {
    setObjectName(QStringLiteral("Tfrm_PayTaxChoose"));
    setWindowTitle(QStringLiteral("请选择三方协议"));
    ModuleCode = "frmSFXYXZ";
    lblSysTitle->setText(QStringLiteral("请选择三方协议"));
    resize(827, 379);
    manager_ = Require(GetTaxPayK7Manager(), svctext::TaxPayK7Manager);

    auto* pnlVst = new QWidget(ClientArea());
    pnlVst->setObjectName(QStringLiteral("pnlVst"));
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(12, 8, 12, 8);
    body->addWidget(pnlVst);

    lblJE = new QLabel(pnl_Bottom);
    lblJE->setObjectName(QStringLiteral("lblJE"));
    lblJE->setStyleSheet(QStringLiteral("color:red;"));
    btnOK = new QPushButton(QStringLiteral("确认扣款"), pnl_Bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->addWidget(new QLabel(QStringLiteral("本次扣款金额："), pnl_Bottom));
    bottom->addWidget(lblJE);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &Tfrm_PayTaxChoose::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVst);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    grid_->Options().SetShowSelectAll(false);
    grid_->Options().SetSortable(false);
    // A missing row, a row of another type or a column without a matching name leaves the text as
    // the grid passed it. The column names are the grid's own and differ from the getters in
    // places: KHYH is read through GetYHHBMC and ZHMC through GetJKZHMC.
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                    std::string& text) {
        auto a = row ? queryAs<ITaxPayK7XYItem>(row) : ComPtr<ITaxPayK7XYItem>();
        if (!a || !column) return;
        if (column->PropName == "SFXYH") text = textOf(a.get(), &ITaxPayK7XYItem::GetSFXYH);
        else if (column->PropName == "KHYH") text = textOf(a.get(), &ITaxPayK7XYItem::GetYHHBMC);
        else if (column->PropName == "ZHMC") text = textOf(a.get(), &ITaxPayK7XYItem::GetJKZHMC);
        else if (column->PropName == "JKZH") text = textOf(a.get(), &ITaxPayK7XYItem::GetJKZH);
    });
    widgets::AddColumns(grid_.get(), {{"", "", 25},
                                      {"三方协议号", "SFXYH", 140},
                                      {"开户银行", "KHYH", 260},
                                      {"账户名称", "ZHMC", 200},
                                      {"缴款账户", "JKZH", 145}});
    // Column 0 is the uncaptioned one, so index 1 is the agreement number, and the record count
    // appears under it.
    grid_->Columns()[1]->Footer().SummaryType = grid::stCount;
    grid_->Columns()[1]->Footer().DisplayFormat = "记录数：0";
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridAgreements"));
    // One agreement at a time: checking another replaces the choice.
    grid_->MainTree()->setSelectionMode(QAbstractItemView::SingleSelection);
}

// The viewer goes while its host panel still exists; the panel is a child of the form, and Qt
// deletes children only in the base destructor.
Tfrm_PayTaxChoose::~Tfrm_PayTaxChoose() { grid_.reset(); }

// Follows first batch, its levy lines, first line, tax office code. A gap at any step gives an
// empty string, which LoadAgreementRows takes as "office unknown": it then neither filters nor
// checks a row.
std::string Tfrm_PayTaxChoose::FirstLineTaxOffice() const {
    ComPtr<ITaxPayK7PCItem> batch;
    if (batches_ && batches_->GetCount() > 0) batches_->GetItem(0, batch);
    if (!batch) return {};
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    ComPtr<ITaxPayK7ZSPMItem> line;
    if (lines && lines->GetCount() > 0) lines->GetItem(0, line);
    std::string office;
    if (line) line->GetSKSSSWJGDM(office);
    return office;
}

void Tfrm_PayTaxChoose::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    LoadAgreementRows();
    ComPtr<ITaxPayK7PCItem> batch;
    // Only the first batch supplies the amount, which fits the caller: btnTaxPayClick refuses two
    // or more. Without a batch a default Currency is shown.
    if (batches_ && batches_->GetCount() > 0) batches_->GetItem(0, batch);
    lblJE->setText(QString::fromStdString(widgets::AmountText(batch ? batch->GetYBTSEHZ() : Currency()) + "元"));
}

void Tfrm_PayTaxChoose::LoadAgreementRows() {
    const std::string office = FirstLineTaxOffice();
    auto config = GetGlobalSysConfig();
    // Filtering needs the setting switched on and a known office. With no configuration object or
    // no office the full list stays.
    if (config && config->GetSFGLSKSSSWJG() && !office.empty()) {
        // Walks from the end because Remove shifts the later items down. With three agreements,
        // removing index 1 moves index 2 into its place, but that one has already been tested; a
        // forward walk would skip it.
        for (int i = agreements_->GetCount() - 1; i >= 0; --i) {
            ComPtr<ITaxPayK7XYItem> a;
            agreements_->GetItem(i, a);
            if (a && textOf(a.get(), &ITaxPayK7XYItem::GetSKSSSWJGDM) != office) agreements_->Remove(a.get());
        }
    }
    auto& rows = grid_->DataList();
    rows.clear();
    int preChecked = -1;
    for (int i = 0; i < agreements_->GetCount(); ++i) {
        ComPtr<ITaxPayK7XYItem> a;
        agreements_->GetItem(i, a);
        if (!a) continue;
        // Remembers the first matching agreement by its place in rows, not in agreements_, because
        // null items are skipped. If item 0 is null and item 1 matches, the row to check is 0.
        if (preChecked < 0 && !office.empty() && textOf(a.get(), &ITaxPayK7XYItem::GetSKSSSWJGDM) == office)
            preChecked = static_cast<int>(rows.size());
        rows.push_back(a.get());
    }
    // The refresh comes before the selection because TopNode is asked for a position among the
    // rows just filled in.
    grid_->RefreshData();
    if (preChecked >= 0) grid_->MainTree()->SetSelected(grid_->MainTree()->Model()->TopNode(preChecked), true);
    UpdateCurrentModule();
}

// Runs the payment for exactly one checked agreement. With none or several it only shows a hint
// and stays open; after an exception it reports the failure and also stays open, so the clerk can
// try again.
void Tfrm_PayTaxChoose::btnOKClick() {
    TraceScope trace("Tfrm_PayTaxChoose.btnOKClick");
    // Disabled until the request is finished, so a second click cannot start another deduction
    // meanwhile. Each way out enables it again.
    btnOK->setEnabled(false);
    try {
        const auto& checked = grid_->GetCheckedList();
        if (checked.size() >= 2) {
            GetUIService()->ShowInfo("一次缴款只能勾选一条三方协议。", 0);
        } else if (checked.empty()) {
            GetUIService()->ShowInfo("请选择一条三方协议。", 0);
        } else {
            auto agreement = queryAs<ITaxPayK7XYItem>(checked.front());
            const std::int32_t result = manager_->PayTax_YB(agreement.get(), batches_, NewProgress().get());
            viewfw::ShowResultMessage("缴款结果", LastError(manager_.get()).get(), "关闭");
            btnOK->setEnabled(true);
            // Only -1 counts as not sent. Any other code, 0 or 1 for example, closes with Accepted
            // and lets the caller go on to ask for feedback; the result message has been shown by
            // then in either case.
            done(result != -1 ? QDialog::Accepted : QDialog::Rejected);
            return;
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款", "Tfrm_PayTaxChoose.btnOKClick", e);
    }
    btnOK->setEnabled(true);
}

// The parameters come in the opposite order to the constructor's: agreements first here, batches
// first there. Cancelling and a result of -1 both return false, so the caller cannot tell them
// apart.
bool ChoosePayAgreement(ITaxPayK7XYItems* agreements, ITaxPayK7PCItems* batches) {
    auto dialog = std::make_unique<Tfrm_PayTaxChoose>(batches, agreements);
    return dialog->ShowModal() == QDialog::Accepted;
}

}  // namespace qwt::pay::views
