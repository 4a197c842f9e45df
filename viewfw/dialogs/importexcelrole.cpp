/*
 * Decides which sheet column feeds which system column, and asks the user only when the sheet is
 * not the template itself. GetExcelRoleText makes the dialog, InitConfigForm loads the sheet and
 * fills the caller's list, and the dialog is then shown over that same list, with no copy in
 * between. An edit runs from TImportRoleGrid through its link to TImportRoleModel::setData, then
 * to SetValue and the sheet. Nodes are addresses of records in the list, so a running edit must be
 * cancelled before the list is replaced; replaceList does both in that order.
 */
#include "viewfw/dialogs/importexcelrole.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/controls/widestrings.h"
#include "viewfw/dialogs/exceldataencode.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {

constexpr const char* kRememberedCaption = "系统已为您自动匹配，请确认";
constexpr const char* kAutoCaption =
    "系统检测到您导入的文件非系统导入模板，请先设置excel数据列与标准模板数据列之间的导入匹配关系";
constexpr const char* kMissingCaption = "如下系统必导项尚未关联Excel数据列，请先进行匹配";
constexpr const char* kMatchFailed = "所选文件中缺少 [证件号码]列或无数据行，请确认导入文件是否采用了系统内置模板！";

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- services ---------------------------------------------------------------------------------

namespace {

// A spreadsheet service of the caller's own: the workbook it opens is nobody else's to close.
ComPtr<IExcelService> newExcelService() {
    ComPtr<IInterface> instance;
    auto factory = GetServiceFactory();
    if (!factory || !factory->CreateNamedService(IExcelService::IID.toString(), IExcelService::IID, "Default", instance) ||
        !instance)
        throw std::runtime_error("创建Excel访问接口失败！");
    return instance.as<IExcelService>();
}

}  // namespace

TImportRoleServices TImportRoleServices::FromHost() {
    // The template is read through an instance of its own too: closing it must not close a
    // workbook that the shared service holds for someone else.
    TImportRoleServices s{.excel = newExcelService(), .templateExcel = newExcelService(),
                          .store = TImportRuleStore::ForCurrentUser(),
                          .newEncoder = [] { return NewExcelDataEncode(); }, .dictFile = {}};
    if (auto subApp = GetGlobalSubAppInfo()) {
        std::string folder;
        subApp->GetConfigsPath(folder);
        // A folder without a closing slash gets one: "cfg" gives "cfg/DOZAInfoDict.xml". An empty
        // folder is left empty, since a slash would point at the file system's root.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        s.dictFile = folder + "DOZAInfoDict.xml";
    }
    return s;
}

// ---- model ------------------------------------------------------------------------------------

TImportRoleModel::TImportRoleModel(TExcelColumnMapping& list, ValueSetter setter, QObject* parent)
    : QAbstractTableModel(parent), list_(list), setter_(std::move(setter)) {}

int TImportRoleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int TImportRoleModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TImportRoleModel::data(const QModelIndex& index, int role) const {
    // Rejects an index from another model or one beyond the present rows, which may still be held
    // after the list has shrunk; list_ is indexed below without a further check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const auto& rec = list_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case colIndex: return index.row() + 1;
        case colCaption: return q((rec.IsMust == 1 ? "*" : "") + rec.Caption);
        case colExcel: return q(rec.ExcelCaption.empty() ? std::string(kNoColumnText) : rec.ExcelCaption);
        case colSample: return q(rec.FirstValue);
        default: return {};
        }
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (index.column() == colCaption && rec.IsMust == 1) return QColor(0xFF, 0, 0);
        return {};
    default: return {};
    }
}

QVariant TImportRoleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= colCount) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    // The order must follow Column, with one title for each value below colCount, because the
    // bounds test above is the only guard on this index.
    static const char* const kTitles[] = {"序号", "标准模板数据列", "Excel数据列", "内容举例"};
    return QString::fromUtf8(kTitles[section]);
}

Qt::ItemFlags TImportRoleModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == colExcel) f |= Qt::ItemIsEditable;
    return f;
}

bool TImportRoleModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || !setter_) return false;
    try {
        // A refusal by the setter ends without a signal, so the view keeps what it shows. An
        // exception is reported and becomes false too, because it must not unwind through Qt's
        // event handling.
        if (!setter_(index.row(), index.column(), value.toString().toStdString())) return false;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("编辑", "TImportRoleModel.setData", e);
        return false;
    }
    // The whole row is announced, not just the edited cell, because the sample text is read from
    // the same record as the chosen column.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), colCount - 1));
    return true;
}

void TImportRoleModel::Refresh() {
    // Nothing happens between the two calls because the model keeps no copy: the reset makes views
    // ask again for the row count and the cells. It also clears the view's selection.
    beginResetModel();
    endResetModel();
}

kit::EditNode TImportRoleModel::NodeOf(int row) const {
    if (row < 0 || row >= static_cast<int>(list_.size())) return nullptr;
    // The node is the record's own address, so it must not be kept once the list is replaced or
    // grows.
    return &list_[static_cast<std::size_t>(row)];
}

int TImportRoleModel::RowOf(kit::EditNode node) const {
    // Compares addresses, not contents, so two records with equal captions stay distinct. The node
    // is not dereferenced, so an address that is not in the list just gives -1.
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (&list_[i] == node) return static_cast<int>(i);
    return -1;
}

// ---- grid -------------------------------------------------------------------------------------

void TExcelRoleCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    opt.font = QFont(QStringLiteral("微软雅黑"), 10);
    QStyledItemDelegate::paint(painter, opt, index);
    if (index.column() != TImportRoleModel::colExcel) return;
    constexpr int kArrowWidth = 8, kArrowHeight = 4;
    const QRect& r = option.rect;
    // Keeps 10 pixels to the right of the arrow. For a cell with right edge 284, top 0 and height
    // 30, x is 284 - 8 - 10 = 266 and y is 13 + 3 = 16.
    const int x = r.right() - kArrowWidth - 10;
    const int y = r.top() + (r.height() - kArrowHeight) / 2 + 3;
    const QPointF arrow[] = {QPointF(x, y), QPointF(x + kArrowWidth, y), QPointF(x + kArrowWidth / 2.0, y + kArrowHeight)};
    // The view uses one painter for its cells, so pen, brush and render hint must be put back or
    // they would show in the next cell.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x99, 0x99, 0x99));
    painter->drawPolygon(arrow, 3);
    painter->restore();
}

TImportRoleGrid::TImportRoleGrid(QWidget* parent) : QTableView(parent) {}

// The editor is a child of the viewport and goes with it; the link must not outlive the grid.
TImportRoleGrid::~TImportRoleGrid() { link_.reset(); }

void TImportRoleGrid::SetRoleModel(TImportRoleModel* model) {
    model_ = model;
    setModel(model);
}

bool TImportRoleGrid::EditCell(int row, int column) {
    if (!EndEdit() || !model_ || !createEditor_) return false;
    kit::EditNode node = model_->NodeOf(row);
    if (!node) return false;
    auto link = createEditor_(row, column);
    if (!link || !link->PrepareEdit(this, node, column)) return false;
    // Stored before BeginEdit so that the link is already the grid's if it calls back; a failed
    // start is undone by CancelEditNode, which drops it again.
    link_ = std::move(link);
    link_->SetBounds(visualRect(model_->index(row, column)));
    if (!link_->BeginEdit()) {
        CancelEditNode();
        return false;
    }
    return true;
}

// A link that ends its edit is destroyed when this returns, and a nested call made meanwhile finds
// link_ empty and returns true.
bool TImportRoleGrid::EndEdit() {
    if (!link_) return true;
    // The link may call back into the grid while it ends: the grid no longer edits by then.
    auto link = std::move(link_);
    if (link->EndEdit()) return true;
    link_ = std::move(link);  // refused: the edit goes on
    return false;
}

void TImportRoleGrid::CancelEditNode() {
    if (!link_) return;
    auto link = std::move(link_);
    link->CancelEdit();
}

// Gives the text as displayed, so a record without a sheet column yields kNoColumnText and not an
// empty string. A node that is not in the list yields an empty string.
QString TImportRoleGrid::CellText(kit::EditNode node, int column) {
    if (!model_) return {};
    const int row = model_->RowOf(node);
    return row < 0 ? QString() : model_->index(row, column).data().toString();
}

// Goes through the model's setData, so the value setter, the error report and the change signal
// apply here as well; a node that is not in the list is ignored.
void TImportRoleGrid::SetCellText(kit::EditNode node, int column, const QString& text) {
    if (!model_) return;
    const int row = model_->RowOf(node);
    if (row >= 0) model_->setData(model_->index(row, column), text);
}

void TImportRoleGrid::ColumnEdges(int column, int& left, int& right) {
    left = horizontalHeader()->sectionViewportPosition(column);
    right = left + horizontalHeader()->sectionSize(column);
}

void TImportRoleGrid::PostKeyDown(int key) {
    // Posted, not sent: the key is handled after the current handler has returned to the event
    // loop. Qt's queue owns the event and deletes it.
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

void TImportRoleGrid::InvalidateNode(kit::EditNode node) {
    if (!model_) return;
    const int row = model_->RowOf(node);
    if (row < 0) return;
    const QRect first = visualRect(model_->index(row, 0));
    viewport()->update(first.united(visualRect(model_->index(row, TImportRoleModel::colCount - 1))));
}

// One setter serves every node, since it is given the node again when called and finds the row
// from that.
TExcelRoleValueSetter TImportRoleGrid::NodeValueSetter(kit::EditNode) { return setter_; }

// ---- dialog -----------------------------------------------------------------------------------

TfrmImportExcelRole::TfrmImportExcelRole(TImportRoleServices services, QWidget* parent)
    : Tfrm_CustomedDlg(parent), services_(std::move(services)) {
    // Checked before the widgets are made; GetExcelRoleText catches the exception and reports it.
    // A missing encoder factory is tolerated until an automatic match is tried.
    if (!services_.excel) throw std::runtime_error("创建Excel访问接口失败！");
    ModuleCode = "frmImpConfig";
    setWindowTitle(QStringLiteral("导入规则设置"));
    if (lblSysTitle) lblSysTitle->setText(QStringLiteral("导入规则设置"));
    resize(728, 550);

    auto* client = ClientArea();
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* band = new QWidget(client);
    band->setFixedHeight(38);
    band->setAutoFillBackground(true);
    band->setStyleSheet("background:white");
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(31, 0, 31, 0);
    bandRow->setSpacing(0);
    lblCaption = new QLabel(band);
    lblCaption->setTextFormat(Qt::PlainText);
    lblMissing = new QLabel(band);
    lblMissing->setTextFormat(Qt::PlainText);
    lblMissing->setStyleSheet("color:#FF0000");
    lblMissing->hide();
    bandRow->addWidget(lblCaption);
    bandRow->addWidget(lblMissing);
    bandRow->addStretch(1);
    outer->addWidget(band);

    auto* gridRow = new QHBoxLayout();
    gridRow->setContentsMargins(31, 0, 31, 0);
    VSTDataView = new TImportRoleGrid(client);
    VSTDataView->setObjectName("VSTDataView");
    VSTDataView->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTDataView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keeps Qt's own cell editors from starting on user input, so a click leads to the edit link
    // through EditCell.
    VSTDataView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VSTDataView->verticalHeader()->hide();
    VSTDataView->verticalHeader()->setDefaultSectionSize(30);
    VSTDataView->horizontalHeader()->setFixedHeight(28);
    VSTDataView->horizontalHeader()->setStyleSheet("QHeaderView::section{background:#F2F2F2}");
    VSTDataView->setStyleSheet("QTableView{gridline-color:#E0E0E0}");
    VSTDataView->setMinimumSize(664, 410);
    gridRow->addWidget(VSTDataView);
    outer->addLayout(gridRow, 1);

    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(31, 12, 31, 12);
    bottom->addStretch(1);
    btnReSet = new kit::TQWTSpeedButton(pnl_Bottom);
    btnReSet->SetCaption(QStringLiteral("重新设置"));
    btnReSet->setFixedSize(66, 32);
    btnNext = new kit::TQWTSpeedButton(pnl_Bottom);
    btnNext->SetCaption(QStringLiteral("下一步"));
    btnNext->SetButtonKind(kit::TModalButtonKind::mbkOK);
    btnNext->setFixedSize(66, 32);
    bottom->addWidget(btnReSet);
    bottom->addWidget(btnNext);
    connect(btnReSet, &kit::TQWTSpeedButton::clicked, this, &TfrmImportExcelRole::btnReSetClick);
    connect(btnNext, &kit::TQWTSpeedButton::clicked, this, &TfrmImportExcelRole::btnNextClick);

    // A click on a cell of "Excel数据列" starts its edit: the search box in list mode over the
    // sheet's header captions.
    connect(VSTDataView, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == TImportRoleModel::colExcel) VSTDataView->EditCell(index.row(), index.column());
    });
    // The list is built anew for each edit, so it holds the captions of the sheet loaded at that
    // time.
    VSTDataView->SetOnCreateEditor([this](int, int) {
        return std::make_unique<TExcelRoleVstEditLink>(erkSearch, erimList, kit::JoinListText(ChoiceList()), 0, 0);
    });
    // Every node's value-setting method: the dialog's, for the node's row.
    VSTDataView->SetValueSetter([this](kit::EditNode node, int column, const std::string& text, int) {
        // model_ is looked up at call time because InitConfigForm makes it only later. Going
        // through setData rather than SetValue directly also tells the view to repaint the row.
        const int row = model_ ? model_->RowOf(node) : -1;
        return row >= 0 && model_->setData(model_->index(row, column), QString::fromStdString(text));
    });
    // setItemDelegate takes no ownership; the grid is given as parent so that it deletes the
    // delegate.
    VSTDataView->setItemDelegate(new TExcelRoleCellDelegate(VSTDataView));
}

TfrmImportExcelRole::~TfrmImportExcelRole() = default;

QStringList TfrmImportExcelRole::ChoiceList() const {
    QStringList out;
    for (const auto& text : sheet_.ChoiceList()) out << q(text);
    return out;
}

// The last step of an edit. The record handed to the sheet is an element of the caller's own list,
// so a choice takes effect at once and does not wait for "下一步".
bool TfrmImportExcelRole::SetValue(int row, int column, const std::string& text) {
    if (column != TImportRoleModel::colExcel || !mappingList_ || row < 0 ||
        row >= static_cast<int>(mappingList_->size()))
        return false;
    sheet_.SetColumn((*mappingList_)[static_cast<std::size_t>(row)], text);
    return true;
}

// Assigns into the caller's list instead of pointing to another, because the model holds a
// reference to that object. mappingList_ must be set already, which InitConfigForm sees to before
// it builds a mapping.
void TfrmImportExcelRole::replaceList(TExcelColumnMapping list) {
    VSTDataView->CancelEditNode();  // its node is a record about to go
    *mappingList_ = std::move(list);
    if (model_) model_->Refresh();
}

bool TfrmImportExcelRole::InitConfigForm(const std::string& fileName, const std::string& key, IColumnInfos* columnInfos,
                                         TExcelColumnMapping& mappingList, std::string& errorText,
                                         IProgressView* progress, const std::string& templateFile) {
    TraceScope trace("TfrmImportExcelRole.InitConfigForm");
    // The arguments are kept because loadRemembered, matchAutomatically and btnNextClick read
    // them, the last two also long after this call.
    fileName_ = fileName;
    key_ = key;
    columnInfos_ = columnInfos;
    mappingList_ = &mappingList;
    progress_ = progress;
    templateFile_ = templateFile;
    // The model can only be made here, as it binds to the list by reference. The widths follow
    // SetRoleModel because the header has no columns before a model is set.
    if (!model_) {
        model_ = new TImportRoleModel(
            mappingList, [this](int row, int column, const std::string& text) { return SetValue(row, column, text); },
            this);
        VSTDataView->SetRoleModel(model_);
        const int widths[] = {70, 149, 285, 150};
        for (int i = 0; i < TImportRoleModel::colCount; ++i) VSTDataView->setColumnWidth(i, widths[i]);
    }

    if (!sheet_.Load(services_.excel.get(), fileName, errorText)) return false;
    const std::string templateHash = TImportSheet::TemplateHeaderHash(services_.templateExcel.get(), templateFile);
    // An empty template hash does not count as a match, not even with an empty header hash, so a
    // template that gave no hash leads on to the other two ways.
    isTemplate_ = !templateHash.empty() && templateHash == sheet_.HeaderHash();
    if (isTemplate_) {
        replaceList(sheet_.FromTemplate(columnInfos));
        return true;
    }
    return loadRemembered() || matchAutomatically();
}

bool TfrmImportExcelRole::loadRemembered() {
    lblCaption->setText(QString::fromUtf8(kRememberedCaption));
    lblMissing->hide();
    std::string text;
    if (!services_.store.Recall(key_, sheet_.HeaderHash(), text)) return false;
    // Records the caller already had stay in front and the remembered ones are appended: 2 present
    // and 5 remembered give 7. The other two ways replace the list instead.
    TExcelColumnMapping list = mappingList_->empty() ? TExcelColumnMapping() : std::move(*mappingList_);
    for (auto& rec : sheet_.FromRemembered(text)) list.push_back(std::move(rec));
    replaceList(std::move(list));
    return true;
}

// Also serves the reset button. The list is replaced only after the encoder has succeeded, so a
// failed load leaves the earlier mapping in place.
bool TfrmImportExcelRole::matchAutomatically() {
    lblMissing->hide();
    lblCaption->setText(QString::fromUtf8(kAutoCaption));
    // Hides the progress at most once on each way out: close clears its pointer, so the destructor
    // does nothing after an early close. When the match throws, the destructor runs before the
    // handler, so the failure is reported after the progress is gone.
    struct ProgressCloser {
        IProgressView* progress;
        void close() {
            if (progress) progress->Hide();
            progress = nullptr;
        }
        ~ProgressCloser() { close(); }
    };
    try {
        if (progress_) progress_->ShowProgress("正在处理文件，请稍等", 100, "进度");
        ProgressCloser closer{progress_};
        if (!encoder_ && services_.newEncoder) encoder_ = services_.newEncoder();
        if (!encoder_) throw std::runtime_error("创建Excel访问接口失败！");
        if (encoder_->LoadExcel(fileName_, services_.dictFile + ";", TImportSheet::ImportPairs(columnInfos_)) != 0) {
            closer.close();  // the warning comes after the progress is gone
            std::string limit;
            encoder_->GetLastError(limit);
            if (auto ui = GetUIService()) ui->ShowWarning(limit.empty() ? kMatchFailed : limit);
            return false;
        }
        replaceList(TImportSheet::FromEncoder(columnInfos_, encoder_.get()));
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "TfrmImportExcelRole.MatchAutomatically", e);
        return false;
    }
}

void TfrmImportExcelRole::RefreshGrid() {
    VSTDataView->CancelEditNode();
    VSTDataView->setUpdatesEnabled(false);
    if (model_) model_->Refresh();
    VSTDataView->setUpdatesEnabled(true);
    VSTDataView->viewport()->update();
}

void TfrmImportExcelRole::btnNextClick() {
    if (!mappingList_) return;
    VSTDataView->EndEdit();  // an open edit counts
    // Judged afresh at each click. While a required column is open the dialog stays up, names the
    // missing columns in red and stores nothing.
    const auto missing = MissingRequired(*mappingList_);
    if (!missing.empty()) {
        lblCaption->setText(QString::fromUtf8(kMissingCaption));
        lblMissing->setText(q(MissingCaptionsText(missing)));
        lblMissing->show();
        return;
    }
    // Stored under the same key and header hash that loadRemembered asks for, so a later sheet
    // with the same header can find it.
    services_.store.Remember(key_, sheet_.HeaderHash(), MappingText(*mappingList_));
    done(QDialog::Accepted);
}

void TfrmImportExcelRole::btnReSetClick() {
    // The result is not needed: a failure is dealt with inside, and the grid is refreshed either
    // way. A successful match replaces the choices the user has made so far.
    matchAutomatically();
    RefreshGrid();
}

void TfrmImportExcelRole::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    RefreshGrid();
    auto t = tracker();
    if (!t || t->IsTrackingOff()) return;
    ComPtr<IModuleRecord> rec;
    t->GetCurrentDialogModule(rec);
    if (rec) {
        rec->Commit();
        rec->SetForm(this);
        rec->SetCaption(lblCaption->text().toStdString());
        ComPtr<IFunctionButton> button;
        rec->AddFunctionButton("next", btnNext, 0, btnNext->Caption().toStdString(), 0, 0, 0, 0, button);
    }
    t->RegisterDialogWindow(win::HandleOf(this), "frmImpConfig", 4, "导入规则设置");
}

// ---- entry ------------------------------------------------------------------------------------

bool GetExcelRoleText(TImportRoleServices services, const std::string& fileName, const std::string& key,
                      IColumnInfos* columnInfos, TExcelColumnMapping& mappingList, std::string& errorText,
                      IProgressView* progress, const std::string& templateFile) {
    TraceScope trace("GetExcelRoleText");
    try {
        auto dialog = std::make_unique<TfrmImportExcelRole>(std::move(services));
        if (!dialog->InitConfigForm(fileName, key, columnInfos, mappingList, errorText, progress, templateFile))
            return false;
        if (dialog->IsTemplate()) return true;
        // Choices are written straight into mappingList and a cancel does not take them back, so
        // the caller must go by the result and not by the list.
        return dialog->ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "GetExcelRoleText", e);
        return false;
    }
}

bool GetExcelRoleText(const std::string& fileName, const std::string& key, IColumnInfos* columnInfos,
                      TExcelColumnMapping& mappingList, std::string& errorText, IProgressView* progress,
                      const std::string& templateFile) {
    // FromHost runs before the other overload is entered, so its exception would miss that
    // overload's handler and needs one here.
    try {
        return GetExcelRoleText(TImportRoleServices::FromHost(), fileName, key, columnInfos, mappingList, errorText,
                                progress, templateFile);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "GetExcelRoleText", e);
        return false;
    }
}

}  // namespace qwt::viewfw
