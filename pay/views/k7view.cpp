/*
 * Lists the tax batches that are due, has one of them paid, updates payment states and exports the
 * list. A timer starts InitView after construction; it asks for feedback, loads the valid
 * agreements and, if something is payable, loads the batches. The month boxes become condition_,
 * the manager fills batches_ from it, and the grid and totals_ are built from batches_. Checked
 * rows are copied to selection_ only when an action needs them. The button handlers catch
 * exceptions and report them, so the helpers below them may throw.
 */
#include "pay/views/k7view.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/paysums.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/sharedata.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"
#include "pay/views/choosedlg.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paydialogs.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace k7_impl {

// Copies the list into a vector of owning pointers, so a caller can remove items from the list
// while looping over the copy. A null list gives an empty vector, and null items are left out.
std::vector<ComPtr<ITaxPayK7PCItem>> batchesOf(ITaxPayK7PCItems* list) {
    std::vector<ComPtr<ITaxPayK7PCItem>> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (b) out.push_back(b);
    }
    return out;
}

}  // namespace k7_impl

using namespace k7_impl;

// Builds the page and the empty work lists but loads nothing from the servers. The columns are
// also left to InitView.
Tfrm_PayTaxK7SKJNMain::Tfrm_PayTaxK7SKJNMain(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("Tfrm_PayTaxK7SKJNMain"));
    setWindowTitle(QStringLiteral("税款缴纳"));
    ModuleCode = "frmSKJN";
    manager_ = Require(GetTaxPayK7Manager(), svctext::TaxPayK7Manager);

    lblSDYF = new QLabel(this);
    lblSDYF->setObjectName(QStringLiteral("lblSDYF"));
    lblBBInfo = viewfw::ViewTitleLabel(this, "税款缴纳");
    lblYBTSE = new QLabel(this);
    lblYBTSE->setObjectName(QStringLiteral("lblYBTSE"));
    // Hidden here, yet its text matters: SumChecked keeps the checked amount in it and
    // UpdateCurrentModule copies it into the module record.
    lblYBTSE->hide();
    btnTaxPay = viewfw::NamedButton(this, "btnTaxPay", "立即缴款");
    btnFeedBack = viewfw::NamedButton(this, "btnFeedBack", "更新状态");
    btnExport = viewfw::NamedButton(this, "btnExport", "导出 ▼");
    btnExport->hide();
    btnHistory = viewfw::NamedButton(this, "btnHistory", "缴款历史");
    // Stays hidden until the manager's CanFeedBack says otherwise, which InitView asks at the
    // start and btnTaxPayClick after a payment.
    btnHistory->hide();
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setFixedHeight(0);  // laid out collapsed
    cbxSdyfQ = new QComboBox(pnlSearch);
    cbxSdyfQ->setObjectName(QStringLiteral("cbxSdyfQ"));
    cbxSdyfZ = new QComboBox(pnlSearch);
    cbxSdyfZ->setObjectName(QStringLiteral("cbxSdyfZ"));
    btnSearch = viewfw::NamedButton(pnlSearch, "btnSearch", "查 询");
    auto* search = new QHBoxLayout(pnlSearch);
    search->addWidget(new QLabel(QStringLiteral("所得月份："), pnlSearch));
    search->addWidget(cbxSdyfQ);
    search->addWidget(new QLabel(QStringLiteral("至"), pnlSearch));
    search->addWidget(cbxSdyfZ);
    search->addWidget(btnSearch);
    search->addStretch();
    pnlVST = new QWidget(this);
    pnlVST->setObjectName(QStringLiteral("pnlVST"));

    auto* head = new QHBoxLayout();
    head->addWidget(lblSDYF);
    head->addWidget(lblBBInfo);
    head->addStretch();
    head->addWidget(lblYBTSE);
    auto* tools = new QHBoxLayout();
    tools->addWidget(btnTaxPay);
    tools->addWidget(btnFeedBack);
    tools->addWidget(btnExport);
    tools->addStretch();
    tools->addWidget(btnHistory);
    auto* page = new QVBoxLayout(this);
    page->addLayout(head);
    page->addLayout(tools);
    page->addWidget(pnlSearch);
    page->addWidget(pnlVST, 1);

    pmExport = new QMenu(this);
    connect(pmExport->addAction(QStringLiteral("导出所选")), &QAction::triggered, this, [this] { ExportBatches(false); });
    connect(pmExport->addAction(QStringLiteral("导出全部")), &QAction::triggered, this, [this] { ExportBatches(true); });

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    grid_->Options().SetShowSelectAll(false);
    grid_->Options().SetSortable(false);
    // Cell texts are worked out on request. The amounts come from BatchArrears and BatchLateFee,
    // and the declaration type is looked up in declareInfos_, so that list has to be loaded before
    // the rows can show it.
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& text) {
        auto batch = row ? queryAs<ITaxPayK7PCItem>(row) : ComPtr<ITaxPayK7PCItem>();
        if (!batch || !column) return;
        const std::string& prop = column->PropName;
        if (prop == "BBLB") {
            std::string bblb;
            batch->GetBBLB(bblb);
            text = ReportCategoryName(bblb);
        } else if (prop == "SBLX") {
            text = DeclareTypeOf(batch.get());
        } else if (prop == "YBTSE") {
            text = widgets::AmountText(BatchArrears(batch.get()));
        } else if (prop == "ZNJ") {
            text = widgets::AmountText(BatchLateFee(batch.get()));
        } else if (prop == "JKQX") {
            text = formatDateTime("yyyy-MM-dd", batch->GetJKQX());
        } else if (prop == "JKZT") {
            text = PayStatusName(batch->GetJKZT());
        }
    });
    // The footers total what the rows show: the arrears and late fees of the lines.
    grid_->Events().OnSummaryValue = [this](grid::TVSTFooterColumn& footer, grid::GridValue& value, bool& handled) {
        const std::string& prop = footer.Column()->PropName;
        // For other columns handled is left as it came, so these two are the only totals supplied
        // here.
        if (prop != "YBTSE" && prop != "ZNJ") return;
        // Checked when the batches were loaded (ReloadBatches): a list past the range never gets here.
        value = prop == "YBTSE" ? totals_.arrears : totals_.lateFee;
        handled = true;
    };
    // Each selection change recomputes the checked amount, which is why SumChecked deals with its
    // own overflow instead of throwing into the grid.
    grid_->Events().OnChange = [this](grid::RowObject) { SumChecked(); };

    // These four objects are created once and then cleared and refilled. The methods below use
    // them without a null check, so they must exist before the timer or a button can run one.
    manager_->CreatePCQueryCondition(condition_);
    manager_->CreatePCItems(batches_);
    manager_->CreatePCItems(selection_);
    manager_->CreateXYItems(agreements_);

    connect(btnTaxPay, &QPushButton::clicked, this, &Tfrm_PayTaxK7SKJNMain::btnTaxPayClick);
    connect(btnFeedBack, &QPushButton::clicked, this, &Tfrm_PayTaxK7SKJNMain::btnFeedBackClick);
    connect(btnSearch, &QPushButton::clicked, this, &Tfrm_PayTaxK7SKJNMain::btnSearchClick);
    // The menu opens at the button's lower left corner: x 0 and y equal to its height, converted
    // to screen coordinates.
    connect(btnExport, &QPushButton::clicked, this,
            [this] { pmExport->popup(btnExport->mapToGlobal(QPoint(0, btnExport->height()))); });

    // InitView shows messages, pumps events and may close the view, so it runs from the event loop
    // and not inside the constructor. It fires once, 300 ms after the start.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(300);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_PayTaxK7SKJNMain::InitView);
    tmrInit->start();
}

// The viewer's callbacks use this object and its totals, so it is released first, while the other
// members and the host panel are still alive.
Tfrm_PayTaxK7SKJNMain::~Tfrm_PayTaxK7SKJNMain() { grid_.reset(); }

// Does its own recording only when the base class returns false. The result tells just that: it is
// true when the base handled the call and false otherwise, even after the record was filled here.
bool Tfrm_PayTaxK7SKJNMain::UpdateCurrentModule() {
    if (viewfw::Tfrm_CustomedViewer::UpdateCurrentModule()) return true;
    auto t = tracker();
    if (!t) return false;
    t->WriteTrace("Tfrm_PayTaxK7SKJNMain.UpdateCurrentModule in");
    ComPtr<IModuleRecord> record;
    t->GetCurrentViewModule(record);
    if (record) {
        record->SetCaption("税款缴纳");
        ComPtr<IFunctionButton> button;
        // Caption, position and size are read from the live buttons, so the record holds the
        // layout as it is at the moment of the call.
        for (auto [code, control] : {std::pair<const char*, QPushButton*>{"LJJK", btnTaxPay},
                                     {"JKFK", btnFeedBack},
                                     {"SJDC", btnExport}})
            record->AddFunctionButton(code, control, 0, control->text().toStdString(), control->x(), control->y(),
                                      control->width(), control->height(), button);
        record->SetItemValue("lblYBTSE", lblYBTSE->text().toStdString());
    }
    if (!t->RefreshCurrentModule(false)) t->WriteTrace("Tfrm_PayTaxK7SKJNMain.UpdateCurrentModule 失败");
    t->WriteTrace("Tfrm_PayTaxK7SKJNMain.UpdateCurrentModule out");
    return false;
}

// Clearing first keeps a repeated call from adding the columns twice. The property names must
// match the strings compared in the text and footer callbacks of the constructor; a renamed column
// would show no text and lose its total.
void Tfrm_PayTaxK7SKJNMain::BuildColumns() {
    grid_->Columns().Clear();
    widgets::AddColumns(grid_.get(), {{"", "", 25},
                                      {"申报种类", "BBLB", 200},
                                      {"申报类型", "SBLX", 150},
                                      {"欠税金额", "YBTSE", 150, 1, true},
                                      {"滞纳金", "ZNJ", 150, 1, true},
                                      {"缴款期限", "JKQX", 120},
                                      {"缴款状态", "JKZT", 150}});
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridBatches"));
}

// Loads the view in a fixed order: columns, month boxes, feedback, agreements, batches. A refused
// step closes the view, while an exception is reported and leaves it open.
void Tfrm_PayTaxK7SKJNMain::InitView() {
    TraceScope trace("Tfrm_PayTaxK7SKJNMain.InitView");
    tmrInit->stop();
    try {
        const std::string sdyf = CurrentSDYF();
        lblSDYF->setText(QString::fromStdString(MonthCaption(sdyf)));
        BuildColumns();
        btnHistory->setVisible(manager_->CanFeedBack());
        // Has to come before RunAutoFeedBack, which builds its query from the month boxes.
        FillMonthLists();
        QApplication::processEvents();
        bool payable = false;
        // The agreements are not downloaded when the feedback has failed. Either failure closes
        // the view, since nothing can be paid without both; the step that failed has already shown
        // its message.
        if (!RunAutoFeedBack(payable) || !LoadAgreements()) {
            // Set here as well because this early return bypasses the assignment at the end.
            initialised_ = true;
            close();
            return;
        }
        // When the feedback reports nothing payable, no batches are requested and the grid stays
        // empty.
        if (payable) RefreshArrears();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取缴款信息", "Tfrm_PayTaxK7SKJNMain.InitView", e);
    }
    initialised_ = true;
}

// Sends the current month range and reports through payable whether there is something to pay. The
// manager's message is shown after success too; only the code 0 returns true.
bool Tfrm_PayTaxK7SKJNMain::RunAutoFeedBack(bool& payable) {
    ApplyQueryCondition();
    const std::int32_t result = manager_->AutoFeedBack(condition_.get(), payable, NewProgress().get());
    ShowInfoText(LastMessage(manager_.get()));
    return result == 0;
}

// Fills both boxes alike: index 0 is the prompt and index 1 the current month, which starts
// selected. CheckMonthRange and ApplyQueryCondition rely on this order and read index 0 or less as
// "no month chosen".
void Tfrm_PayTaxK7SKJNMain::FillMonthLists() {
    const QString month = QString::fromStdString(MonthCaption(CurrentSDYF()));
    for (QComboBox* box : {cbxSdyfQ, cbxSdyfZ}) {
        box->clear();
        box->addItem(QString::fromUtf8(kSelectPrompt));
        box->addItem(month);
        box->setCurrentIndex(1);
    }
}

// Accepts both months or neither. One month with the other box still on the prompt is refused with
// a message, as is a start after the end.
bool Tfrm_PayTaxK7SKJNMain::CheckMonthRange() {
    const bool fromPrompt = cbxSdyfQ->currentIndex() <= 0;
    const bool toPrompt = cbxSdyfZ->currentIndex() <= 0;
    if (fromPrompt != toPrompt) {
        GetUIService()->ShowInfo("所得月份选择不正确，请重新选择。", 0);
        return false;
    }
    // Comparing the texts gives date order because year and month have fixed widths: "2019年09月"
    // sorts before "2019年10月". A month without its leading zero would break this.
    if (!fromPrompt && cbxSdyfQ->currentText() > cbxSdyfZ->currentText()) {
        GetUIService()->ShowInfo("起始所得月份不能大于截止所得月份，请重新输入。", 0);
        return false;
    }
    return true;
}

// Clears the condition first, so a box left on the prompt sets no limit and none survives from an
// earlier query.
void Tfrm_PayTaxK7SKJNMain::ApplyQueryCondition() {
    condition_->ClearCondition();
    auto monthOf = [](QComboBox* box) {
        const std::string text = box->currentText().toStdString();  // "yyyy年MM月"
        // The offsets count UTF-8 bytes, and 年 takes three of them. In "2019年09月" the year is
        // bytes 0 to 3, 年 bytes 4 to 6 and the month bytes 7 and 8, which gives "201909".
        return text.substr(0, 4) + text.substr(7, 2);
    };
    if (cbxSdyfQ->currentIndex() > 0) condition_->SetSDYF_Q(monthOf(cbxSdyfQ));
    if (cbxSdyfZ->currentIndex() > 0) condition_->SetSDYF_Z(monthOf(cbxSdyfZ));
}

// Keeps only the downloaded agreements whose GetSFYX is true. A failed download returns false
// before agreements_ is touched; a successful one without a valid agreement leaves it empty,
// explains why and also returns false.
bool Tfrm_PayTaxK7SKJNMain::LoadAgreements() {
    ComPtr<ITaxPayK7XYItems> downloaded;
    if (manager_->DownLoadXY(downloaded, NewProgress().get()) != 0) {
        ShowInfoText(LastMessage(manager_.get()));
        return false;
    }
    agreements_->Clear();
    for (int i = 0; downloaded && i < downloaded->GetCount(); ++i) {
        ComPtr<ITaxPayK7XYItem> a;
        downloaded->GetItem(i, a);
        if (a && a->GetSFYX()) agreements_->AddItem(a.get());
    }
    if (agreements_->GetCount() == 0) {
        GetUIService()->ShowInfo("在税务机关核心征管系统中未查询到贵单位有效的三方扣款协议，无法使用税款缴纳功能。", 0);
        return false;
    }
    return true;
}

// Stops before changing anything if the month range is refused. The declarations are loaded ahead
// of the batches because the rows take their declaration type from them as soon as they are drawn.
void Tfrm_PayTaxK7SKJNMain::RefreshArrears() {
    if (!CheckMonthRange()) return;
    ApplyQueryCondition();
    LoadDeclareInfos();
    ReloadBatches();
    viewfw::ShowResultMessage("获取结果", LastError(manager_.get()).get(), "关闭");
}

void Tfrm_PayTaxK7SKJNMain::ReloadBatches() {
    // The rows are removed before the manager refills batches_, so the grid does not show entries
    // of a list that is being replaced. The totals are reset with them and stay so if the download
    // throws.
    ClearRows(grid_.get());
    totals_ = {};
    manager_->DownLoadMX(batches_, condition_.get(), NewProgress().get());
    try {
        // Added up before FillGrid, so the overflow is found while the grid is still empty.
        totals_ = TotalsOfBatches(batches_.get());
    } catch (const SumOverflow&) {
        // No row of a list whose figures cannot be added up is shown; the action tells why.
        batches_->Clear();
        // Passed on to the handler of the action that asked for the reload. FillGrid is not
        // reached, so the grid stays empty.
        throw;
    }
    FillGrid();
}

void Tfrm_PayTaxK7SKJNMain::LoadDeclareInfos() { declareInfos_ = LoadMonthDeclarations(CurrentSDYF()); }

// Puts the loaded batches into the grid. selection_ is emptied because it may still hold batches
// of the previous list.
void Tfrm_PayTaxK7SKJNMain::FillGrid() {
    selection_->Clear();
    FillRows<ITaxPayK7PCItem>(grid_.get(), batches_.get());
    // The first row starts checked.
    auto* tree = grid_->MainTree();
    if (tree->RootNodeCount() > 0) tree->SetSelected(tree->Model()->TopNode(0), true);
    // Called directly so the amount is also recomputed for an empty list, where no row gets
    // checked.
    SumChecked();
}

// Takes a snapshot of the checked rows. Ticking a row does not update selection_, so an action
// that works on the checked batches calls this first; otherwise it would use the choice of an
// earlier action.
void Tfrm_PayTaxK7SKJNMain::CollectChecked() {
    selection_->Clear();
    for (grid::RowObject row : grid_->GetCheckedList())
        if (auto b = queryAs<ITaxPayK7PCItem>(row)) selection_->AddItem(b.get());
}

// Adds up the checked rows in a local vector and leaves selection_ alone, so a change in the grid
// cannot alter a list that a running action has passed on.
void Tfrm_PayTaxK7SKJNMain::SumChecked() {
    std::vector<ComPtr<ITaxPayK7PCItem>> ticked;
    for (grid::RowObject row : grid_->GetCheckedList())
        if (auto b = queryAs<ITaxPayK7PCItem>(row)) ticked.push_back(b);
    try {
        lblYBTSE->setText(QString::fromStdString(widgets::AmountText(TickedArrears(ticked))));
    } catch (const SumOverflow& e) {
        // No figure rather than a wrong one; the clerk ticked the rows and is told why.
        lblYBTSE->clear();
        viewfw::ReportActionFailure("合计缴款金额", "Tfrm_PayTaxK7SKJNMain.SumChecked", e);
    }
}

// Finds the declaration with the same WYSBH as the batch and returns its type text; the first
// match wins. Without a match the result is empty and the cell stays blank.
std::string Tfrm_PayTaxK7SKJNMain::DeclareTypeOf(ITaxPayK7PCItem* batch) const {
    std::string wysbh;
    batch->GetWYSBH(wysbh);
    for (const auto& info : declareInfos_) {
        std::string key;
        info->GetWYSBH(key);
        if (sameText(key, wysbh)) return widgets::DeclareTypeText(info->GetSBLX());
    }
    return {};
}

// Pays the one checked batch, asks for its result and reloads the list. None or several checked
// rows end with a hint before the dialog opens.
void Tfrm_PayTaxK7SKJNMain::btnTaxPayClick() {
    TraceScope trace("Tfrm_PayTaxK7SKJNMain.btnTaxPayClick");
    try {
        CollectChecked();
        if (selection_->GetCount() >= 2) {
            GetUIService()->ShowInfo("一次缴款只能勾选一条缴款信息。", 0);
            return;
        }
        if (selection_->GetCount() == 0) {
            GetUIService()->ShowInfo("请选择需要缴款的记录。", 0);
            return;
        }
        // False means the dialog was cancelled or the request returned -1. Nothing further is
        // asked or reloaded then, and the grid keeps its rows and ticks.
        if (!ChoosePayAgreement(agreements_.get(), selection_.get())) return;
        // Batches whose GetQDSY is 1 are taken out and get no feedback request. The loop runs over
        // a copy, because removing items from the list being walked would shift its indexes.
        for (const auto& b : batchesOf(selection_.get()))
            if (b->GetQDSY() == 1) selection_->Remove(b.get());
        // If that leaves nothing, the feedback round is skipped and the list is just reloaded.
        if (selection_->GetCount() > 0) {
            widgets::ShowAutoFeedback();
            manager_->FeedBack_YB(condition_.get(), selection_.get(), NewProgress().get());
            viewfw::ShowResultMessage("反馈结果", LastError(manager_.get()).get(), "关闭");
        }
        // Fetches the batches again whether or not feedback was requested, using condition_ as the
        // last query set it. This also empties selection_, through FillGrid, so the feedback call
        // has to come before it.
        ReloadBatches();
        btnHistory->setVisible(manager_->CanFeedBack());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款", "Tfrm_PayTaxK7SKJNMain.btnTaxPayClick", e);
    }
}

void Tfrm_PayTaxK7SKJNMain::btnFeedBackClick() {
    TraceScope trace("Tfrm_PayTaxK7SKJNMain.btnFeedBackClick");
    try {
        ApplyQueryCondition();
        // Passes null where btnTaxPayClick passes the selection, so the request names no batches
        // and carries just the month condition.
        manager_->FeedBack_YB(condition_.get(), nullptr, NewProgress().get());
        viewfw::ShowResultMessage("反馈结果", LastError(manager_.get()).get(), "关闭");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新状态", "Tfrm_PayTaxK7SKJNMain.btnFeedBackClick", e);
    }
}

// Repeats the feedback and loading steps of InitView for the chosen months. The result of
// RunAutoFeedBack is not used: a failure shows its message but does not close the view, and
// payable alone decides whether the batches are loaded.
void Tfrm_PayTaxK7SKJNMain::btnSearchClick() {
    TraceScope trace("Tfrm_PayTaxK7SKJNMain.btnSearchClick");
    try {
        bool payable = false;
        RunAutoFeedBack(payable);
        if (payable) RefreshArrears();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "Tfrm_PayTaxK7SKJNMain.btnSearchClick", e);
    }
}

// Exports either the whole loaded list or the checked rows. An empty choice is refused before the
// file dialog opens, so the clerk is not asked for a name in vain.
void Tfrm_PayTaxK7SKJNMain::ExportBatches(bool all) {
    TraceScope trace("Tfrm_PayTaxK7SKJNMain.ExportBatches");
    try {
        if (all && batches_->GetCount() == 0) {
            GetUIService()->ShowInfo("列表无数据，无需导出", 0);
            return;
        }
        if (!all) {
            CollectChecked();
            if (selection_->GetCount() == 0) {
                GetUIService()->ShowInfo("请先勾选待导出的数据", 0);
                return;
            }
        }
        std::string file = "缴款信息";
        // The variable goes in as the suggested name and comes back as the chosen path. Cancelling
        // ends the export without a message.
        if (!GetUIService()->SaveFileDialog(file, "税款缴纳明细", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        // The suffix is settled before the checks below, so they test the same path that is later
        // written to.
        file = widgets::WithXlsSuffix(file);
        auto funcs = GetBaseFuncs();
        if (funcs->IsFileInUse(file)) {
            GetUIService()->ShowInfo(widgets::FileInUseText(file), 0);
            return;
        }
        if (!funcs->CheckOutputFile(file)) return;
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        // Thrown into the handler below, which reports it like any other export failure.
        if (!info) throw std::runtime_error("创建导出信息失败！");
        info->SetExportNumber(1);
        info->SetFileName(file);
        info->SetExportText("JKMX");
        // Hands over the list object itself, either all loaded batches or the snapshot that
        // CollectChecked took above.
        info->SetExportItems(all ? batches_.get() : selection_.get());
        manager_->ExprotObjects(info.get(), NewProgress().get());
        viewfw::ShowResultMessage("导出结果", LastError(manager_.get()).get(), "关闭");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "Tfrm_PayTaxK7SKJNMain.ExportBatches", e);
    }
}

}  // namespace qwt::pay::views
