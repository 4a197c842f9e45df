/*
 * Stacks a main grid tree above a one-row footer tree and scrolls both with two scroll bars of its
 * own. The trees' hidden bars hold the real ranges: SyncBars copies them to the visible bars, and
 * a move of one kind of bar is passed to the other, with inBarChange_ and inWheel_ stopping the
 * echo. Relayout measures rows and columns, decides which bars are needed, places the widgets and
 * then mirrors the ranges. Select-all clicks arrive from the main tree and go back to its model
 * and selection.
 */
#include "viewfw/grid/vstframe.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::grid {

namespace {
constexpr int kBarThickness = 10;
constexpr int kVBarPanelWidth = 12;
constexpr int kGap = 5;  // the white strip above the footer
constexpr kit::TColor kLineColor = 0xE0E0E0;

// With no sides given the panel gets no outer border at all, as for the two filler pieces inside
// the bar strip.
kit::TVornPanel* NewBarPanel(QWidget* parent, kit::TSides sides) {
    auto* p = new kit::TVornPanel(parent);
    p->SetColor(kit::clWhite);
    p->SetFlatColor(kLineColor);
    p->SetFlatColorAdjustment(0);
    p->SetBorderSides(sides);
    p->SetBorderOuter(sides ? kit::fsFlat : kit::fsNone);
    return p;
}
}  // namespace

TVSTFrame::TVSTFrame(QWidget* parent)
    : QWidget(parent),
      main_(new TVSTTree(this, true)),
      footer_(new TVSTTree(this, false)),
      gap_(new QWidget(this)),
      vbarPanel_(NewBarPanel(this, kit::sdTop | kit::sdRight | kit::sdBottom)),
      vbarTop_(NewBarPanel(vbarPanel_, 0)),
      vbarBottom_(NewBarPanel(vbarPanel_, 0)),
      vbar_(new QScrollBar(Qt::Vertical, vbarPanel_)),
      hbar_(new QScrollBar(Qt::Horizontal, this)) {
    resize(980, 680);
    setFont(QFont(QStringLiteral("宋体"), 9));
    gap_->setAutoFillBackground(true);
    gap_->setPalette(QPalette(Qt::white));
    footer_->SetRootNodeCount(1);
    footer_->SetDefaultNodeHeight(36);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->SetGridLines(false, false, 0xE0E0E0);
    ShowVBar(false);
    vbarBottom_->hide();
    hbar_->hide();
    vbar_->setPageStep(100);
    hbar_->setPageStep(100);

    // The trees' own (hidden) bars carry the ranges; the frame's bars mirror them.
    QScrollBar* mv = main_->verticalScrollBar();
    QScrollBar* mh = main_->horizontalScrollBar();
    connect(mv, &QScrollBar::rangeChanged, this, [this] { SyncBars(); });
    connect(mh, &QScrollBar::rangeChanged, this, [this] { SyncBars(); });
    // A move that starts in the tree (wheel, keys, scrolling to a row) is mirrored to the frame's
    // bar. inWheel_ makes RangeBar1Change ignore the resulting signal, and inBarChange_ means the
    // frame's bar started the move and already has the value.
    connect(mv, &QScrollBar::valueChanged, this, [this](int v) {
        if (inBarChange_) return;
        inWheel_ = true;
        vbar_->setValue(v);
        inWheel_ = false;
    });
    connect(mh, &QScrollBar::valueChanged, this, [this](int v) {
        if (inBarChange_) return;
        inWheel_ = true;
        hbar_->setValue(v);
        footer_->horizontalScrollBar()->setValue(v);
        inWheel_ = false;
    });
    // The footer can also be the one that scrolls. inWheel_ is tested here as well, because the
    // main tree's handler above sets the footer's bar while that flag is up and the value must not
    // travel back.
    connect(footer_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (inBarChange_ || inWheel_) return;
        inWheel_ = true;
        hbar_->setValue(v);
        main_->horizontalScrollBar()->setValue(v);
        inWheel_ = false;
    });
    connect(vbar_, &QScrollBar::valueChanged, this, &TVSTFrame::RangeBar1Change);
    connect(hbar_, &QScrollBar::valueChanged, this, &TVSTFrame::RangeBar2Change);
    // A column resized in the main tree resizes the footer's column of the same index.
    connect(main_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // The footer may have fewer columns than the main tree, so a section it lacks is passed
        // over.
        if (section < footer_->header()->count()) footer_->header()->resizeSection(section, size);
        Measure();
        SyncBars();
    });
    connect(main_, &TVSTTree::selectAllClicked, this, &TVSTFrame::SelectAllClick);
    // The tree connected its own expanded handler in its constructor, and slots run in the order
    // of connection. Its list of expanded nodes is therefore already up to date when Relayout
    // counts the visible rows.
    connect(main_, &QTreeView::expanded, this, [this] { Relayout(); });
    connect(main_, &QTreeView::collapsed, this, [this] { Relayout(); });
}

TVSTFrame::~TVSTFrame() = default;

// Runs for a move made on the frame's own bar. An open cell editor is asked to finish before the
// rows move away from under it.
void TVSTFrame::RangeBar1Change(int value) {
    if (inWheel_ || inBarChange_) return;
    inBarChange_ = true;
    if (main_->IsEditing()) main_->EndEdit();
    main_->verticalScrollBar()->setValue(value);
    inBarChange_ = false;
}

void TVSTFrame::RangeBar2Change(int value) {
    if (inWheel_ || inBarChange_) return;
    inBarChange_ = true;
    if (main_->IsEditing()) main_->EndEdit();
    main_->horizontalScrollBar()->setValue(value);
    // A hidden footer is not scrolled along with the main tree.
    if (footerVisible_) footer_->horizontalScrollBar()->setValue(value);
    inBarChange_ = false;
}

void TVSTFrame::ShowVBar(bool shown) {
    // The bar with its strip: either shown or hidden, both.
    vbarPanel_->setVisible(shown);
    vbar_->setVisible(shown);
}

void TVSTFrame::SyncBars() {
    QScrollBar* mv = main_->verticalScrollBar();
    QScrollBar* mh = main_->horizontalScrollBar();
    // isHidden tells whether the bar was hidden on purpose. isVisible would also be false as long
    // as the frame itself is not on screen, and each sync before that would look like a change.
    const bool wasV = !vbarPanel_->isHidden();
    const bool wasH = !hbar_->isHidden();
    inWheel_ = true;
    vbar_->setRange(mv->minimum(), mv->maximum());
    vbar_->setPageStep(mv->pageStep());
    vbar_->setSingleStep(mv->singleStep());
    vbar_->setValue(mv->value());
    hbar_->setRange(mh->minimum(), mh->maximum());
    hbar_->setPageStep(mh->pageStep());
    // The horizontal range is in pixels, so an arrow click moves by at least 20 of them.
    hbar_->setSingleStep(std::max(mh->singleStep(), 20));
    hbar_->setValue(mh->value());
    inWheel_ = false;
    const bool needV = mv->maximum() > mv->minimum();
    const bool needH = mh->maximum() > mh->minimum();
    // A new layout is made only when a bar appears or goes. Without this test each range signal
    // would lay the trees out again, which can itself change the ranges.
    if (needV != wasV || needH != wasH) {
        ShowVBar(needV);
        hbar_->setVisible(needH);
        // Placing the bars changes the trees' room: lay them out again.
        LayoutVertical();
    }
}

// Relies on every row having the same height: 200 visible rows of 24 pixels give 4800. Hidden
// columns add nothing to the width.
void TVSTFrame::Measure() {
    contentHeight_ = main_->VisibleCount() * main_->DefaultNodeHeight();
    int w = 0;
    QHeaderView* h = main_->header();
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i)) w += h->sectionSize(i);
    totalWidth_ = w;
}

void TVSTFrame::LayoutHorizontal() {
    const int room = width() - (vbarPanel_->isHidden() ? 0 : kVBarPanelWidth);
    hbar_->setVisible(room < totalWidth_);
    ApplyTreeEdges();
}

void TVSTFrame::ApplyTreeEdges() {
    using namespace kit;
    const bool vbar = !vbarPanel_->isHidden(), hbar = !hbar_->isHidden();
    const TSides mainEdges = vbar ? TSides(sdLeft | sdTop | sdBottom) : AllSides;
    TSides footerEdges = sdLeft;
    if (!vbar) footerEdges |= sdRight;
    if (!hbar) footerEdges |= sdBottom;
    // Unchanged edges return early, so that a layout which alters no line asks for no repaint from
    // here.
    if (mainEdges == mainEdges_ && footerEdges == footerEdges_) return;
    mainEdges_ = mainEdges;
    footerEdges_ = footerEdges;
    update();
}

void TVSTFrame::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(kit::ToQColor(kLineColor));
    auto lines = [&p](const QRect& r, kit::TSides sides) {
        if (r.isEmpty()) return;
        if (sides & kit::sdLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (sides & kit::sdTop) p.drawLine(r.topLeft(), r.topRight());
        if (sides & kit::sdRight) p.drawLine(r.topRight(), r.bottomRight());
        if (sides & kit::sdBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    };
    lines(mainBox_, mainEdges_);
    if (footerVisible_) lines(footerBox_, footerEdges_);
}

void TVSTFrame::LayoutVertical() {
    // With a height of 680, a footer of 36 and no horizontal bar, the main box is 680 - 36 - 5 =
    // 639 high and the footer box starts at 644. A horizontal bar takes another 10 from the main
    // box. The max calls keep a very small frame from giving negative sizes.
    const int w = width(), h = height();
    const int vbarW = vbarPanel_->isHidden() ? 0 : kVBarPanelWidth;
    const int hbarH = hbar_->isHidden() ? 0 : kBarThickness;
    const int footH = footerVisible_ ? footerHeight_ : 0;
    const int gapH = footerVisible_ ? kGap : 0;
    const int treeW = std::max(w - vbarW, 0);
    const int mainH = std::max(h - hbarH - footH - gapH, 0);
    // The edges must be settled before the boxes are shrunk by them below, since each drawn line
    // costs its tree one pixel on that side.
    ApplyTreeEdges();
    auto inside = [](const QRect& r, kit::TSides sides) {
        auto px = [sides](kit::TSide side) { return (sides & side) ? 1 : 0; };
        return r.adjusted(px(kit::sdLeft), px(kit::sdTop), -px(kit::sdRight), -px(kit::sdBottom));
    };
    mainBox_ = QRect(0, 0, treeW, mainH);
    footerBox_ = QRect(0, mainH + gapH, treeW, footH);
    main_->setGeometry(inside(mainBox_, mainEdges_));
    gap_->setGeometry(0, mainH, treeW, gapH);
    gap_->setVisible(footerVisible_);
    footer_->setGeometry(inside(footerBox_, footerEdges_));
    footer_->setVisible(footerVisible_);
    hbar_->setGeometry(0, h - hbarH, treeW, hbarH);
    // The bar strip: its frame takes a pixel at the top, right and bottom; the part beside the
    // header ends one pixel above the header's bottom and the corner square is one pixel
    // shorter than the horizontal bar, so the bar lines up with the rows and ends where they do.
    vbarPanel_->setGeometry(w - kVBarPanelWidth, 0, kVBarPanelWidth, h);
    const QRect in = vbarPanel_->contentsRect();
    const int headerH = main_->header()->isHidden() ? 0 : main_->HeaderHeight();
    const int topH = std::max(headerH - 1, 0);
    const int bottomH = hbar_->isHidden() ? 0 : kBarThickness - 1;
    vbarTop_->setGeometry(in.left(), in.top(), in.width(), topH);
    vbarTop_->SetColor(main_->Header()->HeaderColor());
    // QRect's bottom is the last row inside the rectangle, hence the 1 added before the height is
    // taken off.
    vbarBottom_->setGeometry(in.left(), in.bottom() + 1 - bottomH, in.width(), bottomH);
    vbarBottom_->setVisible(bottomH > 0);
    vbar_->setGeometry(in.left(), in.top() + topH, kBarThickness, std::max(in.height() - topH - bottomH, 0));
    update();
}

// Decides the bars from measured sizes first; SyncBars then corrects the choice from the trees'
// real ranges if they disagree.
void TVSTFrame::Relayout() {
    Measure();
    const int headerH = main_->header()->isHidden() ? 0 : main_->HeaderHeight();
    const int footH = footerVisible_ ? footerHeight_ + kGap : 0;
    // The two bars take room from each other: decide the vertical one with and without the other.
    bool needH = width() < totalWidth_;
    bool needV = height() - headerH - footH - (needH ? kBarThickness : 0) < contentHeight_;
    // Width 500 with columns of 495 needs no horizontal bar at first. If the rows need the
    // vertical one, only 488 is left, so the horizontal bar is needed too, and its 10 pixels are
    // then counted in the second vertical test.
    needH = width() - (needV ? kVBarPanelWidth : 0) < totalWidth_;
    needV = height() - headerH - footH - (needH ? kBarThickness : 0) < contentHeight_;
    ShowVBar(needV);
    hbar_->setVisible(needH);
    LayoutVertical();
    SyncBars();
}

void TVSTFrame::ClearAll() {
    main_->Clear();
    SetSelectAllChecked(false);
}

void TVSTFrame::ShowSelectAll(bool visible, kit::TColor color) {
    main_->Header()->SetSelectAllVisible(visible, color);
    if (visible) main_->Model()->SetColumnAlignment(0, Qt::AlignHCenter);
    main_->UpdateLayout();
}

bool TVSTFrame::SelectAllVisible() const { return main_->Header()->SelectAllVisible(); }
bool TVSTFrame::SelectAllChecked() const { return main_->Header()->SelectAllChecked(); }

Qt::CheckState TVSTFrame::SelectAllState() const { return main_->Header()->SelectAllState(); }

void TVSTFrame::SetSelectAllState(Qt::CheckState state) {
    main_->Header()->SetSelectAllState(state);
    // The frozen columns have a header of their own with a second box, which must show the same
    // state.
    if (auto* fv = main_->FixedView()) static_cast<TVSTHeaderView*>(fv->header())->SetSelectAllState(state);
}

// On an empty grid the box still changes, but neither callback runs. BeginUpdate also holds back
// the tree's OnChange during the mass selection, so OnAfterSelectAll is the place to react. The
// model's OnChecked is not raised for the rows either.
void TVSTFrame::SelectAllClick(bool checked) {
    SetSelectAllChecked(checked);
    if (main_->RootNodeCount() == 0) return;
    if (OnBeforeSelectAll) OnBeforeSelectAll();
    // Checking every row selects every row (the grid keeps the two in step).
    main_->BeginUpdate();
    TVSTTreeModel* m = main_->Model();
    m->SetAllChecked(checked);
    if (checked) main_->SelectAllRows();
    else main_->ClearSelection();
    main_->EndUpdate();
    if (OnAfterSelectAll) OnAfterSelectAll();
}

double TVSTFrame::GetHorzPosition() const { return hbar_->value(); }

void TVSTFrame::SetHorzPosition(double position) {
    // Without a horizontal bar there is nothing to scroll and the position is dropped, not
    // remembered. Fractions are cut off: 12.9 becomes 12.
    if (hbar_->isHidden()) return;
    hbar_->setValue(static_cast<int>(std::trunc(position)));
}

// Hiding sets the stored height to 0, while the footer's row height stays at 1 or more. The bars
// keep their present visibility here; range changes caused by the new layout reach them through
// SyncBars.
void TVSTFrame::SetFooterVisible(bool visible, int height) {
    footerVisible_ = visible;
    footerHeight_ = visible ? height : 0;
    footer_->SetDefaultNodeHeight(std::max(height, 1));
    LayoutVertical();
}

bool TVSTFrame::FooterVisible() const { return footerVisible_; }

void TVSTFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Relayout();
}

}  // namespace qwt::grid
