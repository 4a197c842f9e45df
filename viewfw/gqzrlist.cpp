// The equity-transfer schedule list of every family with that schedule.
#include "viewfw/gqzrlist.h"

#include <stdexcept>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::sched {

namespace gqzrlist_detail {

// One grid column. Field is the property name a header click hands to SortBy, Caption the header
// text. The position in kColumns is the column number everywhere else, so CellText's switch and
// kOperate must follow the same order.
struct Column {
    const char* Field;
    const char* Caption;
};
constexpr Column kColumns[] = {{"GH", "工号"},         {"XM", "姓名"},         {"ZZLX", "证件类型"},
                               {"ZZHM", "证件号码"},   {"BTZQYMC", "被投资企业名称"}, {"TXZT", "填写状态"},
                               {"CZ", "操作"}};
// Position of "CZ" in kColumns, counted from 0. A column inserted before it shifts this number and
// the cases of CellText.
constexpr int kOperate = 6;

// The fill state is not stored on the row: it is derived from the detail rows on each call, and a
// row without a detail list counts as not filled in. Passes and CellText both ask here, so the
// filter and the shown state agree.
bool hasDetail(IGQZR_Item* item) {
    ComPtr<IGQZR_MXItems> lines;
    item->GetMXItems(lines);
    return lines && lines->GetCount() > 0;
}

ComPtr<IGQZR_Item> itemOf(grid::TVSTNode* node) {
    return node && node->Data() ? ComPtr<IInterface>(node->Data()).as<IGQZR_Item>() : ComPtr<IGQZR_Item>();
}

}  // namespace gqzrlist_detail

namespace gm = gqzrlist_detail;

// Throws the family's ManagerFailure text before any widget is created when no manager can be had;
// the code after that uses manager_ unchecked.
TGQZRListBase::TGQZRListBase(TGQZRFamily family, QWidget* parent)
    : Tfrm_CustomedViewer(parent), family_(std::move(family)) {
    setObjectName(QStringLiteral("Tfrm_GQZRFBMain"));
    setWindowTitle(QStringLiteral("个人股东股权转让信息表"));
    resize(1200, 700);
    manager_ = family_.Manager ? family_.Manager() : ComPtr<IGQZRFB_Manager>();
    if (!manager_) throw std::runtime_error(family_.ManagerFailure);
    // A list of the view's own, apart from the manager's: FillGrid empties and refills it, so
    // filtering and sorting leave the schedule's own order alone.
    manager_->NewItems(shown_);
    // The answer, whether the month is declared, is not used here; without a Month function sdyf_
    // stays empty.
    if (family_.Month) family_.Month(sdyf_);
    ComPtr<IGQZR_Items> all;
    manager_->GetItems(all);
    if (family_.LoadWhenEmpty && (!all || all->GetCount() == 0)) {
        // A schedule not loaded yet is loaded for the month now.
        ComPtr<IProgressView> progress;
        if (auto ui = GetUIService()) ui->GetProgressView(progress);
        manager_->Init(0, progress.get());
        // Fetched again because the export button's state further down depends on the list after
        // loading.
        manager_->GetItems(all);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lblSDYF = NewViewLabel(this, "lblSDYF", {});
    heading->addWidget(lblSDYF);
    heading->addStretch(1);
    btnExport = NewViewButton(this, "btnExport", "导出");
    btn_Find = NewViewButton(this, "btn_Find", "展开查询条件", 120);
    QWTSpeedButton1 = NewViewButton(this, "QWTSpeedButton1", "返回");
    for (QWidget* w : std::initializer_list<QWidget*>{btnExport, btn_Find, QWTSpeedButton1}) heading->addWidget(w);
    layout->addLayout(heading);

    // The order of these three texts is the code fillFilter_ takes from the combo index and Passes
    // tests: 0 all, 1 not filled in, 2 filled in.
    const TSearchPanel search = NewSearchPanel(this, {"全部", "未填写", "已填写"}, "btn1", "btn6");
    pnlSearch = search.Panel;
    edtEdtGH = search.GH;
    edtEdtXM = search.XM;
    edtEdtZZHM = search.ZZHM;
    cbxEdtTXZT = search.TXZT;
    btn1 = search.Search;
    btn6 = search.Clear;
    layout->addWidget(pnlSearch);

    VST = new grid::TVSTTree(this);
    VST->setObjectName(QStringLiteral("VST"));
    std::vector<grid::TVSTHeaderColumn> columns;
    for (const auto& c : gm::kColumns) columns.push_back(GridColumn(QString::fromUtf8(c.Caption), 160));
    InitScheduleGrid(VST, std::move(columns));
    VST->setSelectionMode(QAbstractItemView::SingleSelection);
    // A node's index is a position in shown_, so shown_ must hold its final order before the tree
    // is given its node count.
    VST->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IGQZR_Item> item;
        shown_->GetItem(node->Index(), item);
        node->SetData(item.get());
    };
    VST->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { CellText(node, column, text); };
    VST->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        text.Font = QFont(QStringLiteral("微软雅黑"));
        text.Font.setPixelSize(14);
        if (column == gm::kOperate) text.TextColor = kit::ToQColor(16024898);
    };
    VST->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VST->HitTest(e->position().toPoint(), &column);
        VST->viewport()->setCursor(node && column == gm::kOperate ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    // A single click opens the editor only from the operation column, while a double click does so
    // from any column.
    VST->OnClick = [this] {
        grid::TVSTNode* node = VST->FocusedNode();
        if (node && VST->FocusedColumn() == gm::kOperate) OpenEditor(node->Index());
    };
    VST->OnDblClick = [this] {
        if (grid::TVSTNode* node = VST->FocusedNode()) OpenEditor(node->Index());
    };
    VST->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        if (button != Qt::LeftButton || column < 0 || column >= static_cast<int>(std::size(gm::kColumns))) return;
        TraceScope trace("Tfrm_GQZRFBMain.VSTSortEvent");
        const std::string field = gm::kColumns[column].Field;
        // A second click on the same header turns the order round and a new header starts
        // ascending: XM, XM, GH gives ascending, descending, ascending. SortBy stores the result
        // in ascending_, which the indicator on the next line reads, so it has to run first.
        SortBy(field, field == sortField_ ? !ascending_ : true);
        VST->SetSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder, true);
    };
    layout->addWidget(VST, 1);

    // Judged by the manager's whole list, not by the filtered rows, since the export writes the
    // whole list too.
    btnExport->setEnabled(all && all->GetCount() > 0);
    connect(QWTSpeedButton1, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });
    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &TGQZRListBase::btn_FindClick);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &TGQZRListBase::btnExportClick);
    connect(btn1, &kit::TQWTSpeedButton::clicked, this, &TGQZRListBase::btn1Click);
    connect(btn6, &kit::TQWTSpeedButton::clicked, this, &TGQZRListBase::btn6Click);
}

// Members are destroyed before the QWidget base deletes its children, so the tree would otherwise
// outlive shown_ and the handlers' data.
TGQZRListBase::~TGQZRListBase() {
    delete VST;  // it reads the shown list while it goes
}

void TGQZRListBase::showEvent(QShowEvent* e) {
    Tfrm_CustomedViewer::showEvent(e);
    // Showing the window again after hiding it neither refills the grid nor repeats the clean-up
    // of lost rows.
    if (shownOnce_) return;
    shownOnce_ = true;
    lblSDYF->setText(q(MonthCaption(sdyf_)));
    FillGrid(false);
    // Posted instead of called, so that the clean-up and its message box run after this show event
    // has returned.
    win::PostWinMessage(win::HandleOf(this), kClearLostRows, 0, 0);
}

bool TGQZRListBase::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType && static_cast<win::WinMessageEvent*>(e)->message == kClearLostRows) {
        ClearLostRows();
        return true;
    }
    return Tfrm_CustomedViewer::event(e);
}

void TGQZRListBase::ClearLostRows() {
    ComPtr<IGQZR_Items> lost;
    manager_->GetLostItems(lost);
    if (!lost || lost->GetCount() == 0) return;
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    // A result of 0 means success, as it does for ExportObjects. Otherwise the reason is fetched
    // from the manager and the lost rows stay in their list.
    if (manager_->SaveObjects(lost.get(), true, progress.get()) == 0) {
        GetUIService()->ShowInfo("个人股东股权转让附表本月存在无效数据，已经自动清除。", 0);
        lost->Clear();
    } else {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        GetUIService()->ShowInfo(text, 0);
    }
}

// A row has to pass the fill state first, then contain the search text in at least one of the
// three fields. The search text must already be in lower case, because only the row's values are
// converted here.
bool TGQZRListBase::Passes(IGQZR_Item* item) const {
    if (fillFilter_ == 1 && gm::hasDetail(item)) return false;
    if (fillFilter_ == 2 && !gm::hasDetail(item)) return false;
    if (search_.empty()) return true;
    std::string gh, xm, zzhm;
    item->GetGH(gh);
    item->GetXM(xm);
    item->GetZZHM(zzhm);
    for (const std::string* v : {&gh, &xm, &zzhm})
        if (lowerCase(*v).find(search_) != std::string::npos) return true;
    return false;
}

// Rebuilds the grid from the manager's list. With sort false the rows keep the manager's order,
// even if a sort field is stored.
void TGQZRListBase::FillGrid(bool sort) {
    shown_->Clear();
    ComPtr<IGQZR_Items> all;
    manager_->GetItems(all);
    std::vector<ComPtr<IGQZR_Item>> rows;
    for (int i = 0; all && i < all->GetCount(); ++i) {
        ComPtr<IGQZR_Item> item;
        all->GetItem(i, item);
        if (item && Passes(item.get())) rows.push_back(item);
    }
    if (sort && !sortField_.empty()) {
        // Staff numbers compare as texts, the tax rate as a number, the document type by the name
        // the column shows; other fields by their text.
        const std::string field = sortField_;
        const bool ascending = ascending_;
        // The dictionary is fetched once and only for this field. If it cannot be had, the codes
        // themselves are compared.
        auto types = field == "ZZLX" ? GetZZLXCodeDict() : ComPtr<IZZLXCodeDict>();
        auto key = [&](IGQZR_Item* item, std::string& out) {
            item->GetPropValueByName(field, out);
            if (types && !out.empty()) {
                std::string name;
                types->GetNameByCode(out, name);
                out = name;
            }
        };
        // Rows with equal keys keep the manager's order in both directions: descending swaps the
        // test instead of reversing the list, and equal rows answer false either way, as the sort
        // requires.
        std::stable_sort(rows.begin(), rows.end(), [&](const ComPtr<IGQZR_Item>& a, const ComPtr<IGQZR_Item>& b) {
            std::string x, y;
            key(a.get(), x);
            key(b.get(), y);
            int c = 0;
            if (field == "SL") {
                const auto cx = Currency::parse(x), cy = Currency::parse(y);
                c = (cx && cy) ? (*cx < *cy ? -1 : (*cy < *cx ? 1 : 0)) : compareText(x, y);
            } else {
                c = compareText(x, y);
            }
            return ascending ? c < 0 : c > 0;
        });
    }
    for (const auto& item : rows) shown_->Add(item.get());
    VST->BeginUpdate();
    // Drops the nodes of the previous filling, so that each new one goes through OnInitNode and
    // picks up its item from the refilled shown_.
    VST->Clear();
    VST->SetRootNodeCount(shown_->GetCount());
    VST->EndUpdate();
}

// Field and direction are kept, so a later search through btn1Click sorts its result the same way.
void TGQZRListBase::SortBy(const std::string& field, bool ascending) {
    sortField_ = field;
    ascending_ = ascending;
    FillGrid(true);
}

void TGQZRListBase::btn1Click() {
    // A combo with nothing selected reports -1, which becomes 0, no fill filter.
    fillFilter_ = std::max(0, cbxEdtTXZT->currentIndex());
    std::string text;
    for (kit::TQWTEdit* edit : {edtEdtGH, edtEdtXM, edtEdtZZHM})
        if (!edit->text().isEmpty()) text = edit->text().toStdString();
    search_ = lowerCase(text);
    FillGrid(!sortField_.empty());
}

// Only the inputs are reset. fillFilter_, search_ and the rows shown stay as they are until
// btn1Click reads the inputs again.
void TGQZRListBase::btn6Click() {
    edtEdtGH->clear();
    edtEdtXM->clear();
    edtEdtZZHM->clear();
    cbxEdtTXZT->setCurrentIndex(0);
}

void TGQZRListBase::btn_FindClick() {
    const bool show = !pnlSearch->isVisible();
    pnlSearch->setVisible(show);
    btn_Find->SetCaption(show ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TGQZRListBase::CellText(grid::TVSTNode* node, int column, QString& text) const {
    text.clear();
    auto item = gm::itemOf(node);
    if (!item) return;
    std::string value;
    switch (column) {
        case 0: item->GetGH(value); break;
        case 1: item->GetXM(value); break;
        case 2: {
            std::string code;
            item->GetZZLX(code);
            // Without a dictionary or a code the cell stays empty; the bare code is not shown.
            if (auto types = GetZZLXCodeDict(); types && !code.empty()) types->GetNameByCode(code, value);
            break;
        }
        case 3: item->GetZZHM(value); break;
        case 4: item->GetBTZQYMC(value); break;
        case 5: value = gm::hasDetail(item.get()) ? "已填写" : "未填写"; break;
        // The operation column: a row with details offers viewing, one without offers filling in.
        default: value = gm::hasDetail(item.get()) ? "查看" : "填写"; break;
    }
    text = q(value);
}

// The row is named by its id and not by its grid position, which changes with each filter and
// sort. PreHandle carries this window's handle to the editor.
std::string TGQZRListBase::EditorParams(IGQZR_Item* item) const {
    std::string params, wyid;
    item->GetGQZRWYID(wyid);
    auto funcs = GetBaseFuncs();
    funcs->SetParamByKey(params, "PreHandle", std::to_string(static_cast<long long>(win::HandleOf(this))));
    funcs->SetParamByKey(params, "GQZRWYID", wyid);
    return params;
}

// The row is a position in shown_, as in OnInitNode. Failures are reported here, so no exception
// leaves the tree's click handlers.
void TGQZRListBase::OpenEditor(int row) {
    TraceScope trace("Tfrm_GQZRFBMain.OpenEditor");
    try {
        ComPtr<IGQZR_Item> item;
        shown_->GetItem(row, item);
        if (!item) return;
        std::string params = EditorParams(item.get()), code;
        if (auto app = GetGlobalSubAppInfo()) app->GetCode(code);
        auto platform = GetGlobalPlatformManager();
        if (!platform) throw std::runtime_error("获取平台服务失败，无法打开功能。");
        // The function name is the sub-application's code followed directly by the family's
        // EditorFunction; without sub-application info it is EditorFunction alone. A refusal by
        // the host comes back as false and is reported apart from exceptions.
        if (!platform->OpenFunction(0, code + family_.EditorFunction, params))
            ReportRefusedOpen(params, "[Tfrm_GQZRFBMain.OpenEditor]");
    } catch (const std::exception& e) {
        ReportActionFailure("填写", "[Tfrm_GQZRFBMain.OpenEditor]", e);
    }
}

void TGQZRListBase::btnExportClick() {
    TraceScope trace("Tfrm_GQZRFBMain.btnExportClick");
    try {
        auto ui = GetUIService();
        std::string folder;
        if (!ui->SelectDirectory(folder, "个人股东股权转让信息")) return;
        // Gives "D:/out/" for "D:/out" and leaves "D:/out/" unchanged; an empty folder gets no
        // slash, which would otherwise point at the root.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        const std::string path =
            folder + Format("%s_%s_%s", agent, MonthCaption(sdyf_), std::string("个人股东股权转让信息表"));
        ComPtr<IGQZR_Items> all;
        // The whole schedule is exported in the manager's order, whatever filter or sort the grid
        // shows.
        manager_->GetItems(all);
        ComPtr<IProgressView> progress;
        ui->GetProgressView(progress);
        if (manager_->ExportObjects(all.get(), path, 0, progress.get()) == 0) {
            ui->ShowInfo("保存成功。", 0);
            return;
        }
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        ui->ShowInfo(text, 0);
    } catch (const std::exception& e) {
        ReportActionFailure("导出", "[Tfrm_GQZRFBMain.btnExportClick]", e);
    }
}

}  // namespace qwt::viewfw::sched
