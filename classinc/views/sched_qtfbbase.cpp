// The base of the classified-income schedule lists.
#include "classinc/views/sched_qtfbbase.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "classinc/views/ciaccess.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/familyroutines.h"
#include "viewfw/schedlist.h"

namespace qwt::classinc::views {

namespace qtfbbase_detail {
// The text of the first entry in the document type box; that entry carries empty data, so leaving
// it chosen gives an empty filter code.
const QString kChooseType = QStringLiteral("－请选择－");
}  // namespace qtfbbase_detail

using viewfw::sched::q;

// Creates all controls before filling in any value, because SetSDYF writes to lblSDYF and
// InitSearchControls works on the search fields. No rows are loaded here, and btnSearch and
// btn_Export get no click handler in this constructor.
Tfrm_QtfbBase::Tfrm_QtfbBase(const char* caption, std::vector<TColumn> columns, QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), columns_(std::move(columns)) {
    setWindowTitle(QString::fromUtf8(caption));
    resize(1100, 700);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pgBase = new QStackedWidget(this);
    pgBase->setObjectName(QStringLiteral("pgBase"));
    outer->addWidget(pgBase);
    tsList = new QWidget(pgBase);
    tsList->setObjectName(QStringLiteral("tsList"));
    tsEdit = new QWidget(pgBase);
    tsEdit->setObjectName(QStringLiteral("tsEdit"));
    pgBase->addWidget(tsList);
    pgBase->addWidget(tsEdit);
    auto* editLayout = new QVBoxLayout(tsEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    pnlFrame = new QWidget(tsEdit);
    pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
    auto* frameLayout = new QVBoxLayout(pnlFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(pnlFrame);

    auto* layout = new QVBoxLayout(tsList);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* top = new QHBoxLayout;
    lblSDYF = viewfw::sched::NewViewLabel(tsList, "lblSDYF", QStringLiteral("2014年07月"));
    QFont bold(QStringLiteral("微软雅黑"));
    bold.setPixelSize(16);
    bold.setBold(true);
    lblSDYF->setFont(bold);
    lblBBInfo = viewfw::sched::NewViewLabel(tsList, "lblBBInfo", QString::fromUtf8(caption));
    top->addWidget(lblSDYF);
    top->addSpacing(20);
    top->addWidget(lblBBInfo);
    top->addStretch(1);
    layout->addLayout(top);

    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    btn_Export = viewfw::sched::NewViewButton(tsList, "btn_Export", "导出 ");
    btn_Find = viewfw::sched::NewViewButton(tsList, "btn_Find", "展开查询条件", 120);
    tools->addWidget(btn_Export);
    tools->addWidget(btn_Find);
    layout->addLayout(tools);

    const viewfw::sched::TSearchPanel search =
        viewfw::sched::NewSearchPanel(tsList, {"全部", "未填写", "已填写", "填写不完整"}, "btnSearch", "btnClear");
    pnlSearch = search.Panel;
    edtEdtGH = search.GH;
    edtEdtXM = search.XM;
    edtEdtZZHM = search.ZZHM;
    cbxEdtTXZT = search.TXZT;
    btnSearch = search.Search;
    btnClear = search.Clear;
    // The document type sits between the name and the document number.
    if (auto* row = qobject_cast<QHBoxLayout*>(pnlSearch->layout())) {
        cbxEdtZZLX = new kit::TQWTComboBox(pnlSearch);
        cbxEdtZZLX->setObjectName(QStringLiteral("cbxEdtZZLX"));
        // Positions are counted in layout items: with the name field at index 3, the label goes in
        // at 4 and the box at 5, pushing the document number back. The panel must have a
        // horizontal layout, since the box is made only in this branch and InitSearchControls uses
        // it.
        const int at = row->indexOf(edtEdtXM) + 1;
        row->insertWidget(at, new QLabel(QStringLiteral("证件类型："), pnlSearch));
        row->insertWidget(at + 1, cbxEdtZZLX);
    }
    layout->addWidget(pnlSearch);

    Grid = new grid::TVSTTree(tsList);
    Grid->setObjectName(QStringLiteral("Grid"));
    std::vector<grid::TVSTHeaderColumn> header;
    // The header keeps the order of columns_, so a grid column number is also an index into
    // columns_. GetColumnPropName depends on this; a column added to only one of them would shift
    // the cell texts.
    for (const TColumn& c : columns_)
        header.push_back(viewfw::sched::GridColumn(QString::fromUtf8(c.Caption), c.Width, c.Amount));
    viewfw::sched::InitScheduleGrid(Grid, std::move(header));
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The call is virtual and happens when the grid asks for a text, so an override in a subclass
    // supplies its own columns without setting another handler.
    Grid->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { GetCellText(node, column, text); };
    Grid->OnPaintText = [this](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (IsOperationColumn(column)) text.TextColor = kit::ToQColor(16024898);
    };
    // Starting at -1 makes a miss harmless, as that number has no property name and so never
    // counts as the operation column. The cursor is set on the viewport, the widget that lies
    // under the mouse.
    Grid->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = Grid->HitTest(e->position().toPoint(), &column);
        Grid->viewport()->setCursor(node && IsOperationColumn(column) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    layout->addWidget(Grid, 1);

    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &Tfrm_QtfbBase::btn_FindClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &Tfrm_QtfbBase::ResetSearch);

    pgBase->setCurrentWidget(tsList);
    // Stays empty when there is no declaration manager; the caption is then made from an empty
    // month.
    std::string sdyf;
    if (auto declare = GetFLSDDeclareManager()) declare->GetSDYF(sdyf);
    SetSDYF(sdyf);
    InitSearchControls();
}

Tfrm_QtfbBase::~Tfrm_QtfbBase() {
    delete Grid;  // it reads the subclass's rows while it goes
}

// Changes only the stored month and its caption. Rows already in the grid stay, so the caller
// reloads them after a change of month.
void Tfrm_QtfbBase::SetSDYF(const std::string& sdyf) {
    sdyf_ = sdyf;
    lblSDYF->setText(q(viewfw::sched::MonthCaption(sdyf)));
}

// Puts the placeholder at index 0, where ResetSearch expects it, even when the dictionary is
// unavailable.
void Tfrm_QtfbBase::InitSearchControls() {
    cbxEdtZZLX->clear();
    cbxEdtZZLX->addItem(qtfbbase_detail::kChooseType, QString());
    if (auto types = viewfw::GetZZLXCodeDict()) {
        std::string names, codes;
        types->GetNamesText(names);
        types->GetCodesText(codes);
        const QStringList n = q(names).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        const QStringList c = q(codes).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        // Names and codes are paired by position and the shorter list sets the end: three names
        // with two codes give two entries. Blank lines are dropped from each list separately, so
        // the pairs hold only if both lists have their blanks in the same places.
        for (int i = 0; i < n.size() && i < c.size(); ++i) cbxEdtZZLX->addItem(n[i], c[i]);
    }
    ResetSearch();
}

// Empties the search fields without running a search, so the grid keeps its rows. The fill state
// is reset by its value 0, not by its index.
void Tfrm_QtfbBase::ResetSearch() {
    edtEdtGH->clear();
    edtEdtXM->clear();
    edtEdtZZHM->clear();
    cbxEdtZZLX->setCurrentIndex(0);
    SetTXZTFilter(0);
}

// A Qt widget counts as visible only while its parents are shown too, so a call before the view
// appears always expands the panel. The button's caption names what the next click will do.
void Tfrm_QtfbBase::btn_FindClick() {
    const bool show = !pnlSearch->isVisible();
    pnlSearch->setVisible(show);
    btn_Find->SetCaption(show ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

// With nothing selected the box has no data, the conversion fails and the result is -1, which
// keeps "no choice" apart from 0 for all states.
int Tfrm_QtfbBase::GetTXZTFilter() const {
    bool ok = false;
    const int state = cbxEdtTXZT->currentData().toInt(&ok);
    return ok && cbxEdtTXZT->currentIndex() >= 0 ? state : -1;
}

void Tfrm_QtfbBase::SetTXZTFilter(int state) { cbxEdtTXZT->setCurrentIndex(cbxEdtTXZT->findData(state)); }

std::string Tfrm_QtfbBase::GetZZLXFilter() const { return cbxEdtZZLX->currentData().toString().toStdString(); }

// The range check matters because hit tests and grid callbacks can pass -1, which would index
// outside the vector.
std::string Tfrm_QtfbBase::GetColumnPropName(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column].PropName : std::string();
}

// Goes by property name, so a subclass may place its operation column anywhere in its list.
bool Tfrm_QtfbBase::IsOperationColumn(int column) const { return sameText(GetColumnPropName(column), "CZ"); }

std::string Tfrm_QtfbBase::GetTXZTText(int state) { return viewfw::family::GetFillStateText(state); }

// Each early return leaves text as the grid passed it in. The row is reached through its
// IBusinessObject interface, so a list of any row type works if its rows offer that interface.
void Tfrm_QtfbBase::GetCellText(grid::TVSTNode* node, int column, QString& text) {
    const std::string prop = GetColumnPropName(column);
    if (!node || !node->Data() || prop.empty()) return;
    auto row = ComPtr<IInterface>(node->Data()).as<IBusinessObject>();
    if (!row) return;
    std::string value;
    row->GetPropValueByName(prop, value);
    text = q(value);
}

// Clearing first discards the old nodes, so a reload with an unchanged count, say 12 rows after
// 12, still starts from new ones. The caller needs its new list in place before this call.
void Tfrm_QtfbBase::ShowRows(int count) {
    Grid->BeginUpdate();
    Grid->Clear();
    Grid->SetRootNodeCount(count);
    Grid->EndUpdate();
}

}  // namespace qwt::classinc::views
