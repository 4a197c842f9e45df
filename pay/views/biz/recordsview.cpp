/*
 * Queries payment records by period, report type and payee, lists them in a grid, and starts the
 * workbook export and the certificate request. A query runs from btnQueryClick through a short
 * timer to LoadRecords, which keeps the list, filters the last answer again or asks the servers
 * through AskServers. Records pass from records_ (the answer) to shown_ (those of the chosen
 * payee) and then as bare pointers into the grid's rows, so shown_ has to outlive what the grid
 * displays. InitSearchCondition fills the inputs at the start and on reset without touching the
 * displayed list.
 */
#include "pay/views/biz/recordsview.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "pay/views/biz/bizservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::biz {

namespace records_impl {

// The record must not be null; the getter is called on it unchecked.
std::string text(ISCJYPayRecord* r, void (ISCJYPayRecord::*get)(std::string&)) {
    std::string t;
    (r->*get)(t);
    return t;
}

// Unlike text, this accepts null and answers with an empty string. LoadRecords relies on that:
// with no payee chosen the id is empty, which stands for everybody.
std::string payeeText(INsrItem* p, void (INsrItem::*get)(std::string&)) {
    std::string t;
    if (p) (p->*get)(t);
    return t;
}

// Forwards the grid's mouse moves to the view's document-number hint.
class MoveWatcher : public QObject {
public:
    // The parent owns the watcher, so it needs no release of its own.
    MoveWatcher(QObject* parent, std::function<void(const QPoint&)> moved) : QObject(parent), moved_(std::move(moved)) {}
    // Only observes: the base class's answer is returned, so the grid still receives its mouse
    // moves.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) moved_(static_cast<QMouseEvent*>(e)->position().toPoint());
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void(const QPoint&)> moved_;
};

constexpr const char* kNotCollectedHint = "该投资者信息未在【人员信息采集】功能中采集，无法显示完整的证件号码。";

// "yyyy-mm-dd" of the first ("yyyyMM01") or the last day of a month "yyyyMM".
std::string dayOfMonth(const std::string& month, bool last) {
    // For "202402" this gives year 2024 and month 2, hence "2024-02-01" or "2024-02-29". stoi
    // raises on text without a leading number, so LoadRecords runs its period check before calling
    // this.
    const int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(4));
    return formatDateTime("yyyy-mm-dd", encodeDate(y, m, last ? daysInMonth(y, m) : 1));
}

}  // namespace records_impl

using records_impl::payeeText;
using records_impl::text;

TfrmJKJLCXView::TfrmJKJLCXView(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TfrmJKJLCXView"));
    setWindowTitle(QStringLiteral("缴款记录查询"));
    ModuleCode = "TfrmJKJLCXView";
    manager_ = RequireScjyTaxPayManager();
    // Created once and reused: later queries refill this same collection.
    manager_->CreateRecordItems(records_);

    dtSKSSQQ = kit::NewMonthEdit(this, "dtSKSSQQ");
    dtSKSSQZ = kit::NewMonthEdit(this, "dtSKSSQZ");
    cbbBBLB = new QComboBox(this);
    cbbBBLB->setObjectName(QStringLiteral("cbbBBLB"));
    // Both search boxes report to OnCompleteSelect, so a pick in either one sets the payee for
    // both.
    auto search = [this](const char* name) {
        auto* box = new kit::TIntelligentSearch(this);
        box->setObjectName(QString::fromLatin1(name));
        box->SetShowMaxCount(1000);
        box->setMinimumWidth(150);
        connect(box, &kit::TIntelligentSearch::completeSelect, this,
                [this](kit::TIntelligentSearch*, const QVariant& data) { OnCompleteSelect(data); });
        return box;
    };
    igsName = search("igsName");
    igsZJHM = search("igsZJHM");
    btnClear = viewfw::NamedButton(this, "btnClear", "重置");
    btnQuery = viewfw::NamedButton(this, "btnQuery", "查询");
    btnExport = viewfw::NamedButton(this, "btnExport", "导出");
    btnWSZMKJ = viewfw::NamedButton(this, "btnWSZMKJ", "完税证明开具");
    // Nothing is listed yet; LoadRecords enables both buttons when the grid has rows.
    btnExport->setEnabled(false);
    btnWSZMKJ->setEnabled(false);
    auto* fields = new QHBoxLayout();
    fields->addWidget(new QLabel(QStringLiteral("税款所属期"), this));
    fields->addWidget(dtSKSSQQ);
    fields->addWidget(new QLabel(QStringLiteral("至"), this));
    fields->addWidget(dtSKSSQZ);
    fields->addWidget(new QLabel(QStringLiteral("报表类型"), this));
    fields->addWidget(cbbBBLB);
    fields->addWidget(new QLabel(QStringLiteral("姓名"), this));
    fields->addWidget(igsName);
    fields->addWidget(new QLabel(QStringLiteral("证件号码"), this));
    fields->addWidget(igsZJHM);
    fields->addWidget(btnClear);
    fields->addWidget(btnQuery);
    fields->addStretch();
    auto* bar = new QHBoxLayout();
    bar->addWidget(btnExport);
    bar->addWidget(btnWSZMKJ);
    bar->addStretch();
    auto* pnlVST = new QWidget(this);
    auto* page = new QVBoxLayout(this);
    page->addLayout(bar);
    page->addLayout(fields);
    page->addWidget(pnlVST, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    // The order matters beyond the layout: ShowNumberHint recognises the document-number column by
    // its index 3, counting the untitled first column as 0. Moving or inserting columns before it
    // means changing that test too.
    widgets::AddColumns(grid_.get(), {{"", "", 30},
                                      {"姓名", "XM", 90},
                                      {"证件类型", "ZZLX", 100},
                                      {"证件号码", "ZZHM", 180},
                                      {"税款所属期起", "SKSSQQ", 85},
                                      {"税款所属期止", "SKSSQZ", 85},
                                      {"报表类型", "BBLB", 100},
                                      {"应补/退税额", "ZSJE", 135, 1},
                                      {"缴税金额", "ZFJE", 135, 1},
                                      {"滞纳金", "ZNJ", 120, 1},
                                      {"缴款日期", "JKRQ", 90}});
    // Cells are filled by the column's property name. Document type and number come from the
    // payee, not the record, so for a record whose payee is not found those two cells are left as
    // they were passed in.
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column, std::string& cell) {
        auto r = row ? queryAs<ISCJYPayRecord>(row) : ComPtr<ISCJYPayRecord>();
        if (!r || !column) return;
        const std::string& p = column->PropName;
        auto payee = PayeeOf(text(r.get(), &ISCJYPayRecord::GetNSRID));
        std::string t;
        if (p == "XM") cell = text(r.get(), &ISCJYPayRecord::GetXM);
        else if (p == "ZZLX" && payee) {
            payee->GetZZLX(t);
            cell = DocumentTypeName(t);
        } else if (p == "ZZHM" && payee) payee->GetZZHM(cell);
        else if (p == "SKSSQQ") cell = text(r.get(), &ISCJYPayRecord::GetSKSSQQ);
        else if (p == "SKSSQZ") cell = text(r.get(), &ISCJYPayRecord::GetSKSSQZ);
        else if (p == "BBLB") cell = ReportTypeText(r->GetBBLB());
        else if (p == "ZSJE") cell = r->GetZSJE().toPlainString();
        else if (p == "ZFJE") cell = r->GetZFJE().toPlainString();
        else if (p == "ZNJ") cell = r->GetZNJ().toPlainString();
        else if (p == "JKRQ") cell = text(r.get(), &ISCJYPayRecord::GetJKRQ);
    });
    // Amounts order by value, not as texts.
    grid_->Events().OnCompare = grid::TVstUtils::CompareByKinds(GetBaseFuncs(), {{"ZSJE", grid::TVstCompareKind::Amount},
                                                                               {"ZFJE", grid::TVstCompareKind::Amount},
                                                                               {"ZNJ", grid::TVstCompareKind::Amount}});
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridRecords"));
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would
    // never bring up the hint.
    grid_->MainTree()->viewport()->setMouseTracking(true);
    // The filter sits on the viewport because the positions it passes on must be in the viewport's
    // co-ordinates, as ShowNumberHint expects.
    grid_->MainTree()->viewport()->installEventFilter(
        new records_impl::MoveWatcher(this, [this](const QPoint& at) { ShowNumberHint(at); }));
    connect(btnClear, &QPushButton::clicked, this, &TfrmJKJLCXView::InitSearchCondition);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmJKJLCXView::btnQueryClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmJKJLCXView::btnExportClick);
    connect(btnWSZMKJ, &QPushButton::clicked, this, &TfrmJKJLCXView::btnWSZMKJClick);
    // Comes last because it writes to the date edits, the combo box and both search boxes, which
    // must exist by then.
    InitSearchCondition();
}

// The balloon has no parent widget to delete it, so it is released here. The grid goes while
// shown_ still holds the records its rows point to.
TfrmJKJLCXView::~TfrmJKJLCXView() {
    ReleaseHint();
    grid_.reset();
}

// Gives "yyyymm", for example "202403" for March 2024, or an empty string when no month is
// entered. The text is tested first, so a blank edit counts as empty whatever date it holds.
std::string TfrmJKJLCXView::MonthOf(kit::TqxMosselDateEdit* edit) const {
    if (edit->Text().trimmed().isEmpty()) return {};
    const TDateTime d = edit->Date();
    return d.value > 0 ? formatDateTime("yyyymm", d) : std::string();
}

void TfrmJKJLCXView::InitSearchCondition() {
    TraceScope trace("TfrmJKJLCXView.InitSearchCondition");
    // The agent's default period: its tax year up to the withholding month (the program keeps no
    // verified information that would name another).
    std::string sdyf;
    if (auto info = GetGlobalSystemBusinessInfo()) info->GetSDYF(sdyf);
    // Six digits make the stoi calls below certain to succeed. "202405" gives January to May 2024;
    // "202413" passes this test but is refused by tryEncodeDate, and the edits keep their dates.
    if (sdyf.size() == 6 && sdyf.find_first_not_of("0123456789") == std::string::npos) {
        const int year = std::stoi(sdyf.substr(0, 4)), month = std::stoi(sdyf.substr(4));
        TDateTime first, last;
        // Both dates are worked out before either edit is set, so the period never changes by
        // half.
        if (tryEncodeDate(year, 1, 1, first) && tryEncodeDate(year, month, 1, last)) {
            dtSKSSQQ->SetDate(first);
            dtSKSSQZ->SetDate(last);
        }
    }
    dtSKSSQQ->SetCustomedHintText({});
    dtSKSSQZ->SetCustomedHintText({});
    // This runs again on each reset, so the old entries go first or they would pile up. The
    // numbers attached to the entries are what LoadRecords puts into the query as the report type.
    cbbBBLB->clear();
    cbbBBLB->addItem(QStringLiteral("-请选择-"), 0);
    cbbBBLB->addItem(QStringLiteral("预缴纳税申报"), 1);
    cbbBBLB->addItem(QStringLiteral("年度汇算清缴"), 2);
    cbbBBLB->setCurrentIndex(0);
    igsName->ClearItems();
    igsZJHM->ClearItems();
    // The search entries carry positions in this list, so the list and both boxes have to be
    // emptied and refilled together.
    payees_.clear();
    chosen_ = nullptr;
    try {
        ComPtr<INsrItems> list;
        if (auto register_ = TryGetTaxNsrManager()) register_->GetNsrItems(list);
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            list->GetItem(i, payee);
            // Payees without this value are left out of both boxes.
            if (!payee || payeeText(payee.get(), &INsrItem::GetZRRDZDAH).empty()) continue;
            const std::string xm = payeeText(payee.get(), &INsrItem::GetXM), gh = payeeText(payee.get(), &INsrItem::GetGH);
            const QString key = QString::fromStdString(payeeText(payee.get(), &INsrItem::GetXM_PY));
            // The position is read before the payee is appended, so it is the index the payee is
            // about to get. Skipped payees use up no number.
            const QVariant place(static_cast<int>(payees_.size()));
            payees_.push_back(payee);
            // A payee without a name is still offered by document number. With a GH the entry
            // reads "XM[GH]", which tells apart payees of the same name.
            if (!xm.empty())
                igsName->AddItemWithKey(QString::fromStdString(gh.empty() ? xm : xm + "[" + gh + "]"), key, place);
            igsZJHM->AddItemWithKey(QString::fromStdString(payeeText(payee.get(), &INsrItem::GetZZHM) + "[" + xm + "]"),
                                    key, place);
        }
    } catch (const std::exception& e) {
        // Filling the search boxes as the view opens, not an action of the user's: the boxes offer
        // no names and the log keeps why; the query itself still runs for everybody.
        LogError(std::string("[TfrmJKJLCXView.InitSearchCondition]") + e.what());
    }
    igsName->SetText({});
    igsZJHM->SetText({});
    igsName->SetDefaultText(QStringLiteral("请输入姓名"));
    igsZJHM->SetDefaultText(QStringLiteral("请输入证件号码"));
}

// Takes the position stored with the picked entry, ignores one that does not fit payees_, and
// writes the bare name and number into both boxes in place of the bracketed entry text. Queries
// read chosen_, not the text of the boxes.
void TfrmJKJLCXView::OnCompleteSelect(const QVariant& data) {
    bool ok = false;
    const int place = data.toInt(&ok);
    if (!ok || place < 0 || place >= static_cast<int>(payees_.size())) return;
    chosen_ = payees_[static_cast<std::size_t>(place)];
    igsName->SetText(QString::fromStdString(payeeText(chosen_.get(), &INsrItem::GetXM)));
    igsZJHM->SetText(QString::fromStdString(payeeText(chosen_.get(), &INsrItem::GetZZHM)));
}

void TfrmJKJLCXView::btnQueryClick() {
    const auto refusal = RecordsPeriodRefusal(MonthOf(dtSKSSQQ), MonthOf(dtSKSSQZ));
    // Both hints are written on every click, the one without a refusal as empty, so a message from
    // an earlier attempt disappears once its month is corrected.
    dtSKSSQQ->SetCustomedHintText(refusal && refusal->onStart ? QString::fromStdString(refusal->text) : QString());
    dtSKSSQZ->SetCustomedHintText(refusal && !refusal->onStart ? QString::fromStdString(refusal->text) : QString());
    if (refusal) return;
    // Deferred to the message loop, as the view's load timer does.
    QTimer::singleShot(10, this, [this] { LoadRecords(); });
}

// Replaces the kept answer with a fresh one from the servers. The result code is stored because
// NextRecordsStep weighs it at the next query.
void TfrmJKJLCXView::AskServers(const RecordsQuery& query) {
    ComPtr<ISCJYQueryCondition> condition;
    manager_->CreateQueryCondition(condition);
    condition->SetPeriod(query.from, query.to);
    condition->SetBBLB(query.bblb);
    condition->SetOption(1);
    condition->SetNSRID(query.nsrid);
    ++serverLoads_;
    lastResult_ = manager_->LoadPaymentRecords(records_, condition.get(), widgets::NewProgressView().get());
    // After a failed call nothing of the answer is kept, so the list built from it is empty.
    if (lastResult_ != 0) records_->Clear();
}

// Reads the inputs afresh and lets NextRecordsStep compare them with the last query and the payee
// currently shown. Keep leaves the grid alone, Filter rebuilds the list from records_ without a
// server call, and Ask fetches a new answer.
void TfrmJKJLCXView::LoadRecords() {
    TraceScope trace("TfrmJKJLCXView.LoadSCJYJKJLCXItems");
    ++loads_;
    try {
        const std::string from = MonthOf(dtSKSSQQ), to = MonthOf(dtSKSSQZ);
        // The inputs may have changed since the click, so the period is checked again. It returns
        // without a message, as refusals are displayed by btnQueryClick.
        if (RecordsPeriodRefusal(from, to)) return;
        // Months become whole days: "202401" to "202403" asks for "2024-01-01" to "2024-03-31".
        const RecordsQuery query{records_impl::dayOfMonth(from, false), records_impl::dayOfMonth(to, true),
                                 cbbBBLB->currentData().toInt(), payeeText(chosen_.get(), &INsrItem::GetNSRID)};
        const RecordsStep step = NextRecordsStep(last_, lastResult_, shownFor_, query);
        if (step == RecordsStep::Keep) return;
        // Rebuilds shown_ from the kept answer, leaving out records that do not pass for the payee
        // asked for.
        auto keep = [&] {
            shown_.clear();
            for (std::int32_t i = 0; records_ && i < records_->GetCount(); ++i) {
                ComPtr<ISCJYPayRecord> r;
                records_->GetItem(i, r);
                if (r && PassesPayee(text(r.get(), &ISCJYPayRecord::GetNSRID), query.nsrid)) shown_.push_back(r);
            }
        };
        if (step == RecordsStep::Ask) last_ = query;
        // The payee the shown list is for, whichever way it was made: "重置" clears the payee
        // chosen, not what the list shows, so the next query filters the list again.
        shownFor_ = query.nsrid;
        if (step == RecordsStep::Filter) keep();
        // A filter that leaves nothing is not taken as final: the kept answer may lack this payee,
        // so the servers are asked before the list is declared empty.
        if (step == RecordsStep::Ask || shown_.empty()) {
            AskServers(query);
            keep();
        }
        // The rows do not own their records. Whenever shown_ is rebuilt, the rows must be refilled
        // before the grid draws again, or they would point to released records.
        auto& rows = grid_->DataList();
        rows.clear();
        for (const auto& r : shown_) rows.push_back(r.get());
        grid_->RefreshData();
        btnExport->setEnabled(!rows.empty());
        btnWSZMKJ->setEnabled(!rows.empty());
        if (rows.empty()) {
            // The manager's own message takes precedence; the general sentence stands in when it
            // has none.
            const std::string message = ManagerMessage(manager_.get());
            GetUIService()->ShowInfo(message.empty() ? "没有符合查询条件的缴款记录！" : message, 0);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询缴款记录", "TfrmJKJLCXView.LoadSCJYJKJLCXItems", e);
    }
}

// Balloon and rectangle are reset together, because ShowNumberHint takes the rectangle as the cell
// the current balloon belongs to.
void TfrmJKJLCXView::ReleaseHint() {
    kit::ReleaseBalloon(hint_);
    hintRect_ = QRect();
}

// Runs on every mouse move over the grid, so it drops the balloon off the number column and
// otherwise avoids rebuilding one that already fits.
void TfrmJKJLCXView::ShowNumberHint(const QPoint& at) {
    auto* tree = grid_->MainTree();
    int column = -1;
    grid::TVSTNode* node = tree->HitTest(at, &column);
    if (!node || column != 3) {
        ReleaseHint();
        return;
    }
    const QRect cell = tree->CellRect(node, column);
    // Still inside the cell the balloon was made for: leaving it alone prevents flicker.
    if (hint_ && hintRect_.contains(at)) return;
    auto record = node->Data() ? queryAs<ISCJYPayRecord>(node->Data()) : ComPtr<ISCJYPayRecord>();
    ReleaseHint();
    // Only a payer the register never collected lacks the whole document number.
    if (!record || !text(record.get(), &ISCJYPayRecord::GetNSRID).empty() || !cell.contains(at)) return;
    // Created without a parent; ReleaseHint is what disposes of it.
    hint_ = new kit::TControlMsgHint();
    QRect screen(tree->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    // Moves the target area down to 8 pixels above the cell's lower edge: a cell 28 high moves by
    // 20.
    screen.translate(0, cell.height() - 8);
    hint_->ShowAt(screen, QString::fromUtf8(records_impl::kNotCollectedHint), kit::TArrowDirection::adDefault, 0);
    // The viewport rectangle is stored, not the screen one, since later mouse positions are
    // compared with it in viewport co-ordinates.
    hintRect_ = cell;
}

void TfrmJKJLCXView::btnExportClick() {
    try {
        if (grid_->DataList().empty()) {
            GetUIService()->ShowInfo("没有需要导出的数据。", 0);
            return;
        }
        auto day = [](kit::TqxMosselDateEdit* e) { return formatDateTime("yyyy年mm月dd日", e->Date()); };
        // Index 0 is the "please choose" entry, which must not end up in the file name.
        const std::string type = cbbBBLB->currentIndex() > 0 ? cbbBBLB->currentText().toStdString() : std::string();
        // With January to May 2024 and the first report type, the proposal is
        // "2024年01月01日-2024年05月01日预缴纳税申报的缴款记录".
        std::string file = day(dtSKSSQQ) + "-" + day(dtSKSSQZ) + type + "的缴款记录";
        // The variable carries the proposed name in and the chosen path out; cancelling ends the
        // export silently.
        if (!GetUIService()->SaveFileDialog(file, "缴款记录导出", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        file = widgets::WithXlsSuffix(file);
        // Tested after the suffix is settled, so the check is made on the very name that is handed
        // to the export.
        if (GetBaseFuncs()->IsFileInUse(file)) {
            GetUIService()->ShowInfo(widgets::FileInUseText(file), 0);
            return;
        }
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        info->SetFileName(file);
        manager_->ExportPaymentRecords(info.get(), widgets::NewProgressView().get());
        ShowResultWindow(ManagerMessage(manager_.get()));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出缴款记录", "TfrmJKJLCXView.btnExportClick", e);
    }
}

// Works in two stages: the certificates are requested for the ticked rows, and only if that
// succeeds are they saved to a folder. Cancelling the folder choice skips the saving but does not
// take back the request.
void TfrmJKJLCXView::btnWSZMKJClick() {
    TraceScope trace("TfrmJKJLCXView.btnWSZMKJClick");
    try {
        auto ui = GetUIService();
        ComPtr<ISCJYPayRecords> chosen;
        // The ticked records go into a collection of their own, so records_ stays the complete
        // answer for later filtering.
        manager_->CreateRecordItems(chosen);
        for (grid::RowObject row : grid_->GetCheckedList())
            if (auto r = queryAs<ISCJYPayRecord>(row)) chosen->Add(r.get());
        if (chosen->GetCount() == 0) {
            ui->ShowInfo("请先勾选需要开具完税证明的记录。", 0);
            return;
        }
        if (!ui->Confirm("确认需要对选中的记录开具完税证明吗？", 0)) return;
        const std::int32_t requested = manager_->RequestWSZM(chosen.get(), widgets::NewProgressView().get());
        // Shown before the result is tested, so the manager's reasons reach the user when the
        // request fails as well.
        ui->ShowResultText(ManagerMessage(manager_.get()), "保存;确定", "完税证明开具结果");
        if (requested != 0) return;
        std::string folder;
        if (!ui->SelectDirectory(folder, "选择导出完税证明的文件夹")) return;
        if (!std::filesystem::is_directory(folder)) {
            ui->ShowInfo("选择的文件夹目录不存在！", 0);
            return;
        }
        // The day's certificates go into a folder of their own, made when missing.
        const std::string day = formatDateTime("yyyymmdd", today());
        folder = (std::filesystem::path(folder) / ("经营所得个人所得税完税证明_" + day)).string();
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        // Here the file name field carries a folder, unlike in the workbook export, where it holds
        // a single file.
        info->SetFileName(folder);
        if (manager_->SaveWSZM(info.get(), widgets::NewProgressView().get()) != 0)
            ui->ShowInfo(ManagerMessage(manager_.get()), 0);
        else
            ui->ShowInfo("完税证明已保存到指定目录，请自行获取。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("完税证明开具", "TfrmJKJLCXView.btnWSZMKJClick", e);
    }
}

}  // namespace qwt::pay::biz
