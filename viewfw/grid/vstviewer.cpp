/*
 * Drives a grid built from two trees in one frame: a main tree showing a list of row objects and a
 * footer tree showing one row of totals. Columns are turned into header columns first, then the
 * node count is set, and from then on the trees call back into lambdas installed here for each
 * node's object, text, colours and editing. Selection, check boxes and the select-all state are
 * kept in step through the main tree's change and check callbacks. Sorting works on the main
 * tree's top-level nodes, with each row's value read through the grid's value accessor. The helper
 * objects and callbacks hold a plain pointer to the grid viewer, so it has to outlive them.
 */
#include "viewfw/grid/vstviewer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"

namespace qwt::grid {

namespace {

// A null node gives a null object, so callers can pass FocusedNode() straight in.
RowObject ObjectOf(const TVSTNode* n) { return n ? n->Data() : nullptr; }
// A top-level node has no parent, so view handlers get a null parent object for it.
RowObject ParentObjectOf(const TVSTNode* n) { return n && n->Parent() ? n->Parent()->Data() : nullptr; }

Qt::Alignment ToQtAlignment(std::uint8_t a) {
    switch (a) {
        case 1: return Qt::AlignRight;
        case 2: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
    }
}

// The platform's cursor codes the columns use.
Qt::CursorShape CursorShapeOf(std::int16_t code) {
    // A code that is not listed shows the arrow. The mouse-move handler deals with 0 itself by
    // unsetting the cursor, so 0 does not get here.
    switch (code) {
        case -3: return Qt::CrossCursor;
        case -4: return Qt::IBeamCursor;
        case -6: return Qt::SizeBDiagCursor;
        case -7: return Qt::SizeVerCursor;
        case -8: return Qt::SizeFDiagCursor;
        case -9: return Qt::SizeHorCursor;
        case -10: return Qt::UpArrowCursor;
        case -11: return Qt::WaitCursor;
        case -12: return Qt::ForbiddenCursor;
        case -21: return Qt::PointingHandCursor;
        default: return Qt::ArrowCursor;
    }
}

// Declared ahead because CellFonts needs it. A positive pointSize wins and pixelHeight is then
// ignored: YaHei(0, 9) is nine points, YaHei(14) is fourteen pixels.
QFont YaHei(int pixelHeight, int pointSize = 0);

// The columns that take the texts they show: a Latin name of ordinary length was cut to
// "JOHN SMI…", an identity number or an account number lost its last digits at the designers'
// widths. Each widens to its longest text listed, up to what its longest usual text needs (a name
// of twenty Latin letters, a document number of twenty characters, a bank account of twenty-five
// digits), measured in whichever of the grid's cell fonts is widest; it keeps its set width for
// the short texts of most lists, so the columns after it stay in sight.
struct FittedColumn {
    // Compared exactly with the column's PropName, letter case included.
    const char* prop;
    // A sample whose measured width is the most the column may grow to. It is read as Latin-1, so
    // keep it to plain ASCII.
    const char* longest;
};
constexpr FittedColumn kFittedColumns[] = {
    {"XM", "CHRISTOPHER ANDERSON"},
    {"ZZHM", "11010519850101001XAB"},
    {"SFZJHM", "11010519850101001XAB"},
    {"JKZH", "6222020200112233445566778"},
};
constexpr int kRowsMeasured = 5000;  // a page; a longer list is measured by its start

// With advances of 96, 100 and 90 pixels in three fonts the result is 100 + 8 + 8 = 116.
int CellTextWidth(const std::vector<QFontMetrics>& fonts, const QString& text) {
    int widest = 0;
    for (const QFontMetrics& fm : fonts) widest = std::max(widest, fm.horizontalAdvance(text));
    return widest + 2 * 4 + 8;  // the cell's text margins and a little air
}

// The fonts the built-in painting can choose: the tree's own, the 14 pixels of style 4 and the
// nine points of styles 2 and 3. A font added to those styles belongs here too, or fitted columns
// may cut its text.
std::vector<QFontMetrics> CellFonts(const QFont& treeFont) {
    return {QFontMetrics(treeFont), QFontMetrics(YaHei(14)), QFontMetrics(YaHei(0, 9))};
}

// The header columns of a tree from the grid's columns: the main tree's or the footer's (which
// take the footer cells' alignment and minimum width); counts the unbroken run of fixed columns
// from the first and whether any column shows.
std::vector<TVSTHeaderColumn> HeaderColumnsOf(TVSTColumns& columns, bool footer, const QFontMetrics& fm,
                                              int& fixedCount, bool& anyVisible) {
    std::vector<TVSTHeaderColumn> header;
    fixedCount = 0;
    anyVisible = false;
    bool fixedRun = true;
    for (int i = 0; i < columns.Count(); ++i) {
        TVSTColumn* c = columns.GetItem(i);
        TVSTHeaderColumn h;
        h.Text = QString::fromStdString(c->Caption);
        h.Width = c->Width;
        h.Visible = c->Visible;
        if (footer) {
            h.Alignment = ToQtAlignment(c->Footer().Alignment);
            h.MinWidth = c->Footer().MinWidth;
        } else {
            h.Alignment = ToQtAlignment(c->Alignment);
            h.Margin = c->HeaderMargin;
            h.Color = c->Color;
            // The tree's margin, twice the text margin and the caption.
            const int min = 2 + 2 * 4 + fm.horizontalAdvance(h.Text);
            // A caption 40 pixels wide gives 2 + 8 + 40 = 50.
            h.MinWidth = min < 1 ? 0 : min;
            // Written back into the column, where the footer pass reads it. The main header
            // therefore has to be built before the footer's, as BuildGrid does, for both trees to
            // share one minimum width.
            c->Footer().MinWidth = h.MinWidth;
            h.Hint = QString::fromStdString(c->PropName);
        }
        anyVisible = anyVisible || c->Visible;
        // With Fixed set on columns 0, 1 and 3 the count is 2: column 2 ends the run and column 3
        // is left out. A hidden column counts as well, since Visible plays no part here.
        if (fixedRun && c->Fixed) ++fixedCount;
        else fixedRun = false;
        header.push_back(std::move(h));
    }
    return header;
}

QFont YaHei(int pixelHeight, int pointSize) {
    QFont f(QStringLiteral("微软雅黑"));
    if (pointSize > 0) f.setPointSize(pointSize);
    else f.setPixelSize(pixelHeight);
    return f;
}

void SetSelectionColors(TVSTTree* tree, kit::TColor background, kit::TColor text) {
    QPalette p = tree->palette();
    p.setColor(QPalette::Highlight, kit::ToQColor(background));
    p.setColor(QPalette::HighlightedText, kit::ToQColor(text));
    tree->setPalette(p);
    // Fixed columns are drawn by a view of their own, which may be absent. Without the same
    // palette a selected row would change colour where the fixed part ends.
    if (tree->FixedView()) tree->FixedView()->setPalette(p);
}

}  // namespace

// ---- events ----------------------------------------------------------------------------------

void TVSTEvents::SetOnClick(ClickHandler h) { OnClick = std::move(h); }
void TVSTEvents::SetOnDblClick(ClickHandler h) { OnDblClick = std::move(h); }
void TVSTEvents::SetOnCreateEditor(CreateEditorHandler h) { OnCreateEditor = std::move(h); }
void TVSTEvents::SetOnEditing(EditingHandler h) { OnEditing = std::move(h); }
void TVSTEvents::SetOnGetText(GetTextHandler h) { OnGetText = std::move(h); }

void TVSTEvents::SetOnInitChildren(InitChildrenHandler h) {
    OnInitChildren = std::move(h);
    // Top-level rows can now have children, so Qt is told to draw their expanders. This stays on
    // even if an empty handler is set later.
    grid_->MainTree()->setRootIsDecorated(true);
}

void TVSTEvents::SetOnInitNodeObject(InitNodeObjectHandler h) {
    OnInitNodeObject = std::move(h);
    grid_->MainTree()->setRootIsDecorated(true);
}

// When set, this handler takes over a node's initialisation entirely: GridNodeInit then skips the
// object handler, the row list and the check type.
void TVSTEvents::SetOnInitNode(InitNodeHandler h) {
    OnInitNodeRaw = std::move(h);
    grid_->MainTree()->setRootIsDecorated(true);
}

// ---- options and colours ---------------------------------------------------------------------

TVSTFuncOptions::TVSTFuncOptions(TVSTGridViewer* grid) : grid_(grid) {}

void TVSTFuncOptions::SetCheckSupport(bool on) {
    checkSupport_ = on;
    grid_->MainTree()->SetCheckSupport(on);
}

void TVSTFuncOptions::SetShowFooter(bool on) {
    showFooter_ = on;
    // The height is the one last stored through SetFooterHeight, so it can be chosen while the
    // footer is still hidden.
    grid_->Frame()->SetFooterVisible(on, footerHeight_);
}

void TVSTFuncOptions::SetShowGridLines(bool on) {
    showGridLines_ = on;
    TVSTTree* t = grid_->MainTree();
    // SetGridLines takes both directions and the colour together, so the present colour is passed
    // back to keep it.
    t->SetGridLines(on, on, t->GridLineColor());
}

void TVSTFuncOptions::SetSortable(bool on) {
    sortable_ = on;
    grid_->MainViewer().SetSortable(on);
}

void TVSTFuncOptions::SetShowSelectAll(bool on) {
    // Without check support the call is ignored, even one that turns the box off, and the stored
    // value stays. Check support therefore has to be switched on first, as InitVst does.
    if (!checkSupport_) return;
    showSelectAll_ = on;
    grid_->Frame()->ShowSelectAll(on, grid_->Colors().SelectAllColor());
}

void TVSTColors::SetSelectAllColor(kit::TColor c) {
    selectAllColor_ = c;
    TVSTFrame* f = grid_->Frame();
    // The colour travels with ShowSelectAll, which also makes the box appear, so it is called only
    // when the box is already showing.
    if (f->SelectAllVisible()) f->ShowSelectAll(true, c);
    // The header painter of styles 2 and 4 reads this colour while painting, so a repaint is
    // enough to show the change.
    grid_->MainTree()->Header()->viewport()->update();
}

void TVSTColors::SetFooterColor(kit::TColor c) {
    footerColor_ = c;
    TVSTTree* t = grid_->FooterTree();
    QPalette p = t->palette();
    // A footer row never looks selected.
    p.setColor(QPalette::Base, kit::ToQColor(c));
    p.setColor(QPalette::Highlight, kit::ToQColor(c));
    p.setColor(QPalette::HighlightedText, kit::ToQColor(0x333333));
    t->setPalette(p);
    t->setAutoFillBackground(true);
}

void TVSTColors::SetGridLineColor(kit::TColor c) {
    TVSTTree* t = grid_->MainTree();
    // Only the colour changes: both line switches are read back from the tree and passed on as
    // they are.
    t->SetGridLines(t->HorzGridLines(), t->VertGridLines(), c);
}

// ---- iterator --------------------------------------------------------------------------------

void TVSTIteator::First() {
    TVSTTree* t = grid_->MainTree();
    TVSTNode* first = t->Model()->TopNode(0);
    // With no rows, selection and focus stay as they are.
    if (!first) return;
    t->ClearSelection();
    t->SetSelected(first, true);
    t->SetFocusedNode(first);
    t->setFocus();
}

RowObject TVSTIteator::GetCurrent() const { return ObjectOf(grid_->MainTree()->FocusedNode()); }

// Moves the focus and selection by delta among siblings. The result tells whether another row lies
// beyond the new one, not whether a move took place: with rows 0 to 2 and the focus on 1, Next
// moves to 2 and returns false. A loop that stops on false must handle the current row first.
bool TVSTIteator::Step(int delta) {
    TVSTTree* t = grid_->MainTree();
    TVSTTreeModel* m = t->Model();
    TVSTNode* focused = t->FocusedNode();
    // With nothing focused, both directions start at the first row, and the result says only
    // whether there are rows.
    if (!focused) {
        First();
        return m->RootNodeCount() > 0;
    }
    // Steps stay under the same parent: they go neither down into children nor up to the next
    // branch. An index past either end is expected to give null.
    auto sibling = [&](TVSTNode* n, int d) -> TVSTNode* {
        return n->Parent() ? m->ChildNode(n->Parent(), n->Index() + d) : m->TopNode(n->Index() + d);
    };
    TVSTNode* next = sibling(focused, delta);
    if (!next) return false;
    t->ClearSelection();
    t->SetSelected(next, true);
    t->SetFocusedNode(next);
    t->setFocus();
    return sibling(next, delta) != nullptr;
}

bool TVSTIteator::Next() { return Step(1); }
bool TVSTIteator::Prior() { return Step(-1); }

// ---- main viewer -----------------------------------------------------------------------------

TVSTMainViewer::TVSTMainViewer(TVSTGridViewer* grid) : grid_(grid) {}

void TVSTMainViewer::Bind() {
    // The data list, columns and accessor are the grid's own; nothing to copy.
}

namespace {

// The grid's own initialisation of a node: a named type, so that a refresh can tell whether a
// view replaced it (and then leaves every node to the view's handler).
struct GridNodeInit {
    TVSTGridViewer* g;
    void operator()(TVSTNode* node) const {
        TVSTEvents& ev = g->Events();
        TVSTTree* t = g->MainTree();
        // Three sources in order of precedence: the raw handler, which must set the data and check
        // type itself, then the object handler, then the grid's own row list.
        if (ev.OnInitNodeRaw) {
            ev.OnInitNodeRaw(t, node->Parent(), node);
            return;
        }
        if (ev.OnInitNodeObject) {
            RowObject row = nullptr;
            bool hasChildren = false;
            // Row and hasChildren are filled in by the handler. If it leaves them alone the node
            // gets null data and no children.
            ev.OnInitNodeObject(ParentObjectOf(node), row, hasChildren, node->Index(), node->Level());
            node->SetData(row);
            if (hasChildren) node->SetHasChildren(true);
            node->SetCheckType(g->Options().CheckSupport() ? TCheckType::ctCheckBox : TCheckType::ctNone);
            return;
        }
        if (node->Level() == 0) {
            const auto& list = g->Rows();
            // Only top-level nodes map to the row list, by index. An index past its end leaves the
            // node without data, and the cell text of such a node is empty.
            if (node->Index() < static_cast<int>(list.size())) node->SetData(list[static_cast<std::size_t>(node->Index())]);
        }
        node->SetCheckType(g->Options().CheckSupport() ? TCheckType::ctCheckBox : TCheckType::ctNone);
    }
};

}  // namespace

void TVSTMainViewer::InstallTextHandlers() {
    TVSTTree* tree = grid_->MainTree();
    TVSTGridViewer* g = grid_;
    tree->OnInitNode = GridNodeInit{g};
    tree->OnInitChildren = [g](TVSTNode* node, int& count) {
        TVSTEvents& ev = g->Events();
        // Without a handler count keeps the value the tree passed in.
        if (!ev.OnInitChildren) return;
        std::int32_t c = count;
        ev.OnInitChildren(ParentObjectOf(node), ObjectOf(node), c);
        count = c;
    };
    tree->OnGetText = [g](TVSTNode* node, int column, QString& text) {
        TVSTEvents& ev = g->Events();
        // A view's text handler replaces the column lookup completely: GetCellText is not asked,
        // even when the handler leaves the string empty.
        if (ev.OnGetText) {
            std::string s;
            ev.OnGetText(ParentObjectOf(node), ObjectOf(node), node->Level(), g->Columns().GetItem(column), s);
            text = QString::fromStdString(s);
            return;
        }
        text = QString::fromStdString(g->MainViewer().GetCellText(node, column));
    };
    // While this is set RefreshRows leaves the callbacks alone, so one that a view has put on the
    // tree itself survives a refresh.
    textHandlersInstalled_ = true;
}

void TVSTMainViewer::BuildColumns() {
    TVSTTree* tree = grid_->MainTree();
    Bind();
    bool anyVisible = false;
    auto header = HeaderColumnsOf(grid_->Columns(), false, QFontMetrics(tree->font()), fixedCount_, anyVisible);
    // fixedCount_ was filled in by HeaderColumnsOf just above, so the header has to be computed
    // first.
    tree->SetHeaderColumns(std::move(header), fixedCount_);
    // With no visible column the tree is emptied and its header hidden. RefreshRows undoes both
    // when columns come back.
    if (!anyVisible) ClearView();
    else RefreshRows();
}

void TVSTMainViewer::ClearView() {
    TVSTTree* tree = grid_->MainTree();
    tree->Clear();
    tree->OnInitNode = nullptr;
    tree->OnGetText = nullptr;
    // Makes the next RefreshRows install the callbacks again, since two of them were just removed.
    textHandlersInstalled_ = false;
    tree->header()->hide();
}

void TVSTMainViewer::RefreshRows() {
    TVSTTree* tree = grid_->MainTree();
    Bind();
    if (tree->header()->isHidden()) tree->header()->show();
    // The callbacks go in before the node count is set, so nodes set up from then on find them.
    if (!textHandlersInstalled_) InstallTextHandlers();
    const int count = static_cast<int>(grid_->Rows().size());
    tree->SetRootNodeCount(count);
    if (count == 0) grid_->Frame()->ClearAll();
    // Rows that only take their object: all at once (what GridNodeInit gives each of them).
    const TVSTEvents& ev = grid_->Events();
    // The target test gives null once a view has put its own callable on the tree. The two event
    // handlers are tested as well because GridNodeInit would call them for each node, which the
    // bulk call does not.
    if (count > 0 && tree->OnInitNode.target<GridNodeInit>() && !ev.OnInitNodeRaw && !ev.OnInitNodeObject)
        tree->Model()->InitTopNodes(grid_->Rows(),
                                    grid_->Options().CheckSupport() ? TCheckType::ctCheckBox : TCheckType::ctNone);
    // Has to come last: it reads the texts of the nodes just set up.
    FitTextColumns();
}

void TVSTMainViewer::FitTextColumns() {
    TVSTTree* tree = grid_->MainTree();
    const int rows = tree->RootNodeCount();
    if (rows == 0) return;
    std::vector<QFontMetrics> fonts;
    // The header may have fewer sections than the grid has columns, so both counts limit the loop.
    for (int i = 0; i < grid_->Columns().Count() && i < tree->header()->count(); ++i) {
        const TVSTColumn* c = grid_->Columns().GetItem(i);
        if (!c || !c->Visible || tree->header()->isSectionHidden(i)) continue;
        const auto fitted = std::find_if(std::begin(kFittedColumns), std::end(kFittedColumns),
                                         [c](const FittedColumn& f) { return c->PropName == f.prop; });
        if (fitted == std::end(kFittedColumns)) continue;
        // The fonts are made at the first column that needs them, so a grid without a fitted
        // column skips that work.
        if (fonts.empty()) fonts = CellFonts(tree->font());
        const int most = CellTextWidth(fonts, QString::fromLatin1(fitted->longest));
        int widest = 0;
        // The text the cell shows, whether the grid reads it from the row or its view gives it.
        for (int r = 0; r < rows && r < kRowsMeasured && widest < most; ++r) {
            const QString text = tree->NodeText(tree->Model()->TopNode(r), i);
            // An empty cell is skipped, as it would otherwise measure 16 for margins and air
            // alone.
            if (!text.isEmpty()) widest = std::max(widest, CellTextWidth(fonts, text));
        }
        const int wanted = std::min(widest, most);
        // The column is only widened. With a limit of 200 and a width of 80, a longest text of 130
        // gives 130 and one of 260 gives 200. A column already 150 wide keeps its width for a text
        // of 130.
        if (tree->header()->sectionSize(i) < wanted) tree->header()->resizeSection(i, wanted);
    }
}

void TVSTMainViewer::SetSortable(bool on) {
    sortable_ = on;
    TVSTTree* tree = grid_->MainTree();
    if (on) {
        // Only clicks on the header depend on this callback: SortByColumn can be called from code
        // while it is off.
        tree->OnHeaderClick = [this](int column, Qt::MouseButton button) { HeaderClick(column, button); };
    } else {
        tree->OnHeaderClick = nullptr;
    }
    // Column -1 stands for no column, so no sort arrow is left from an earlier sort.
    tree->SetSortIndicator(-1, Qt::AscendingOrder, on);
}

std::string TVSTMainViewer::GetCellText(TVSTNode* node, int column) const {
    TVSTColumn* c = grid_->Columns().GetItem(column);
    // A missing column, node, object or property name gives an empty text, not an error. That also
    // holds for yes/no columns, which show neither word in that case.
    if (!c || grid_->Rows().empty() || !node || !node->Data() || c->PropName.empty()) return {};
    GridValue v;
    try {
        if (IPropValue* a = grid_->ValueAccessor()) a->GetValue(node->Data(), c->PropName, v);
    } catch (const std::exception& e) {
        // Cell texts are asked for during painting, and an exception must not escape through Qt's
        // event handling. The message is kept as the grid's last error and the cell stays blank.
        grid_->SetLastError(e.what());
        return {};
    }
    std::string text = GridValueText(v);
    // A yes/no column. An integer counts as yes when it is not zero, so 5 becomes "1" and shows 是.
    // Of the texts, "1", 是 and a match for "true" do the same, and anything else, such as "no",
    // shows 否.
    if (c->DisplayType == 3) {
        if (std::holds_alternative<std::int64_t>(v)) text = std::get<std::int64_t>(v) != 0 ? "1" : "0";
        return text == "1" || sameText(text, "true") || text == "是" ? "是" : "否";
    }
    return text;
}

namespace {

// Numbers (and amounts) by exact value, then dates, then everything else, which ranks equal.
int CompareNumeric(const GridValue& a, const GridValue& b) {
    Currency x, y;
    const bool nx = GridValueToDecimal(a, x), ny = GridValueToDecimal(b, y);
    if (nx && ny) return x < y ? -1 : (y < x ? 1 : 0);
    const auto* da = std::get_if<TDateTime>(&a);
    const auto* db = std::get_if<TDateTime>(&b);
    if (da && db) return da->value < db->value ? -1 : (db->value < da->value ? 1 : 0);
    // Mixed kinds are ranked, not called equal. If 7 and 9 both equalled "abc" while 7 < 9, the
    // order would be inconsistent and a sort could give any result. Ascending, 7 comes before a
    // date and a date before "abc".
    if (nx != ny) return nx ? -1 : 1;
    if ((da != nullptr) != (db != nullptr)) return da ? -1 : 1;
    return 0;
}

}  // namespace

int TVSTMainViewer::CompareNodes(TVSTNode* a, TVSTNode* b, int column) const {
    TVSTColumn* c = grid_->Columns().GetItem(column);
    // Only top-level rows that have an object are compared. Anything else is reported as equal.
    if (!a || !b || a->Level() != 0 || b->Level() != 0 || !a->Data() || !b->Data() || !c || c->PropName.empty())
        return 0;
    GridValue va, vb;
    try {
        grid_->ValueAccessor()->GetValue(a->Data(), c->PropName, va);
        grid_->ValueAccessor()->GetValue(b->Data(), c->PropName, vb);
    } catch (const std::exception&) {
        return 0;
    }
    // SortByColumn does not call this method but has a comparison of its own over values read in
    // advance, so a change to the sort types concerns both places.
    switch (c->SortType) {
        case 0: return CompareNumeric(va, vb);
        case 1: return compareText(GridValueText(va), GridValueText(vb));
        case 2: {
            int r = 0;
            // The handler gets the property name trimmed and in upper case. Without a handler r
            // stays 0 and the rows count as equal.
            if (grid_->Events().OnCompare) grid_->Events().OnCompare(va, vb, r, upperCase(trim(c->PropName)));
            return r;
        }
        default: return 0;
    }
}

void TVSTMainViewer::SortByColumn(int column, bool ascending) {
    TVSTColumn* c = grid_->Columns().GetItem(column);
    // A sort type above 2 marks a column that cannot be sorted; the present order and the sort
    // arrow stay.
    if (!c || c->SortType > 2) return;
    TVSTTree* tree = grid_->MainTree();
    TVSTTreeModel* m = tree->Model();
    const int n = m->RootNodeCount();
    // Each row's value is read once, not once per comparison.
    std::vector<GridValue> keys(static_cast<std::size_t>(n));
    std::vector<std::string> texts;
    // Without a property name or rows there is nothing to read, and the comparison then treats all
    // nodes as equal.
    const bool bound = !c->PropName.empty() && !grid_->Rows().empty();
    IPropValue* accessor = grid_->ValueAccessor();
    for (int row = 0; row < n && bound && accessor; ++row) {
        TVSTNode* node = m->TopNode(row);
        if (!node->Data()) continue;
        try {
            // Values are filed under the node's id, not its row, because rows change during the
            // sort and the comparison must still find each node's value. The ids have to lie
            // between 0 and n - 1, the size of keys.
            accessor->GetValue(node->Data(), c->PropName, keys[static_cast<std::size_t>(m->TopNodeId(node))]);
        } catch (const std::exception&) {
            // an unreadable value compares equal
        }
    }
    if (c->SortType == 1) {
        texts.resize(keys.size());
        // Raised to upper case once here, so the comparison ignores case without converting texts
        // again for each pair.
        for (std::size_t i = 0; i < keys.size(); ++i) texts[i] = upperCase(GridValueText(keys[i]));
    }
    const std::string prop = upperCase(trim(c->PropName));
    auto compare = [&](TVSTNode* a, TVSTNode* b) -> int {
        if (!bound || !a->Data() || !b->Data()) return 0;
        const auto ia = static_cast<std::size_t>(m->TopNodeId(a)), ib = static_cast<std::size_t>(m->TopNodeId(b));
        switch (c->SortType) {
            case 0: return CompareNumeric(keys[ia], keys[ib]);
            case 1: return texts[ia].compare(texts[ib]);
            default: {
                int r = 0;
                if (grid_->Events().OnCompare) grid_->Events().OnCompare(keys[ia], keys[ib], r, prop);
                return r;
            }
        }
    };
    // The comparison answers for ascending order; the direction is passed on separately.
    m->SortTopLevel(compare, ascending);
    // Remembered so that HeaderClick can tell a second click on the same column from a click on a
    // new one.
    sortColumn_ = column;
    sortAscending_ = ascending;
    sortPropName_ = c->PropName;
    tree->SetSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder, sortable_);
}

void TVSTMainViewer::HeaderClick(int column, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    // With check support the first column's header does not sort.
    if (grid_->Options().CheckSupport() && column == 0) return;
    TVSTColumn* c = grid_->Columns().GetItem(column);
    if (!c || c->SortType > 2) return;
    // A new column starts ascending, and the same column flips: three clicks in a row on a new
    // column give ascending, descending, ascending.
    const bool ascending = column == sortColumn_ ? !sortAscending_ : true;
    SortByColumn(column, ascending);
    if (grid_->Events().OnSortChanged) {
        TVSTFrame* f = grid_->Frame();
        // Read before BeginUpdate, which calls the frame's ClearAll, and put back before
        // EndUpdate. The handler may reload the rows, and the user should still see the same
        // columns afterwards.
        const double pos = f->GetHorzPosition();
        grid_->BeginUpdate();
        grid_->Events().OnSortChanged(c, ascending);
        f->SetHorzPosition(pos);
        grid_->EndUpdate();
    }
}

// ---- footer viewer ---------------------------------------------------------------------------

void TVSTFooterViewer::BuildColumns() {
    TVSTTree* tree = grid_->FooterTree();
    bool anyVisible = false;
    auto header = HeaderColumnsOf(grid_->Columns(), true, QFontMetrics(tree->font()), fixedCount_, anyVisible);
    tree->SetHeaderColumns(std::move(header), fixedCount_);
    TVSTGridViewer* g = grid_;
    // The node is ignored because the footer has a single row. A column without a computed value,
    // as before the first ComputeSummaries, shows an empty cell.
    tree->OnGetText = [g](TVSTNode*, int column, QString& text) {
        const auto& values = g->SummaryValues();
        text = column >= 0 && column < static_cast<int>(values.size())
                   ? QString::fromStdString(values[static_cast<std::size_t>(column)])
                   : QString();
    };
    // One row for the totals, or none when no column is visible.
    tree->SetRootNodeCount(anyVisible ? 1 : 0);
}

// ---- grid viewer -----------------------------------------------------------------------------

TVSTGridViewer::TVSTGridViewer(QWidget* parentPanel) : frame_(new TVSTFrame(nullptr)), parentPanel_(parentPanel) {
    // The initialiser list has already created the frame, and a destructor does not run for an
    // object whose constructor throws, so the frame is deleted by hand.
    if (!parentPanel) {
        delete frame_.data();
        throw std::invalid_argument("AParent can not nil!");
    }
    accessor_ = makeCom<TPropValueObject>();
    mainViewer_ = std::make_unique<TVSTMainViewer>(this);
    footerViewer_ = std::make_unique<TVSTFooterViewer>(this);
    iterator_ = std::make_unique<TVSTIteator>(this);
    events_ = std::make_unique<TVSTEvents>(this);
    colors_ = std::make_unique<TVSTColors>(this);
    options_ = std::make_unique<TVSTFuncOptions>(this);
    // Goes through MainViewer() to set the header callback, so the main viewer has to exist by
    // now.
    options_->SetSortable(true);
    mainViewer_->InstallTextHandlers();
    InstallCellPainting();

    TVSTTree* tree = MainTree();
    tree->OnChange = [this](TVSTNode* focused) { SyncChecksToSelection(focused); };
    // inCheckSync_ breaks a loop: SyncChecksToSelection sets checks from the selection, and
    // without the flag those checks would change the selection again.
    tree->OnChecked = [this](TVSTNode* node) {
        // A check the user changed selects or deselects its row.
        if (!options_->CheckSupport() || inCheckSync_) return;
        MainTree()->SetSelected(node, node->Checked());
    };
    // The modifiers must match exactly, so Ctrl+Shift+A does not check the rows.
    tree->OnKeyDown = [this](QKeyEvent* e, bool&) {
        if (options_->CheckSupport() && e->key() == Qt::Key_A && e->modifiers() == Qt::ControlModifier)
            MainTree()->Model()->SetAllChecked(true);
    };
    tree->OnMouseUp = [this](QMouseEvent*) {
        if (!options_->CheckSupport()) return;
        auto selected = MainTree()->SelectedNodes();
        // After the mouse is released the first selected row ends up checked, even if the click
        // itself took its check off.
        if (!selected.empty()) MainTree()->Model()->SetChecked(selected.front(), true, false);
    };
    tree->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        // Off the columns the index stays -1, no column is found and the cursor goes back to the
        // default.
        MainTree()->HitTest(e->position().toPoint(), &column);
        TVSTColumn* c = columns_.GetItem(column);
        const std::int16_t code = c ? c->Cursor : 0;
        TVSTTree* t = MainTree();
        // The fixed columns have a viewport of their own. Both get the cursor, or the previous one
        // would linger over the other part.
        for (QWidget* w : {t->viewport(), t->FixedView() ? t->FixedView()->viewport() : nullptr}) {
            if (!w) continue;
            if (code == 0) w->unsetCursor();
            else w->setCursor(CursorShapeOf(code));
        }
    };
    tree->OnClick = [this] {
        TVSTTree* t = MainTree();
        TVSTNode* n = t->FocusedNode();
        if (!n) return;
        if (events_->OnClick) events_->OnClick(n->Data(), n->Level());
        TVSTColumn* c = columns_.GetItem(t->FocusedColumn());
        if (editable_ && c && c->Editable) {
            // Started once the click is over, as the posted message of the frame does.
            const int column = t->FocusedColumn();
            const int generation = t->Model()->Generation();
            // By the time the queued call runs the nodes may have been replaced and n may point to
            // freed memory. The generation number is compared first and the edit is dropped if it
            // has changed. With t as the context object, Qt also drops the call if the tree is
            // gone.
            QMetaObject::invokeMethod(t, [t, n, column, generation] {
                if (t->Model()->Generation() == generation) t->EditNode(n, column);
            }, Qt::QueuedConnection);
        }
    };
    tree->OnDblClick = [this] {
        TVSTNode* n = MainTree()->FocusedNode();
        if (n && events_->OnDblClick) events_->OnDblClick(n->Data(), n->Level());
    };
    tree->OnEditing = [this](TVSTNode* node, int column, bool& allowed) {
        TVSTColumn* c = columns_.GetItem(column);
        // The column's Editable flag comes first: a view's handler is asked only about editable
        // columns, so it can refuse an edit but not open a closed column.
        if (!c || !c->Editable) allowed = false;
        else if (events_->OnEditing) events_->OnEditing(node->Data(), c, allowed);
    };
    tree->OnCreateEditor = [this](TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        if (events_->OnCreateEditor) events_->OnCreateEditor(node->Data(), columns_.GetItem(column), link);
    };
}

TVSTGridViewer::~TVSTGridViewer() {
    // After BuildGrid the frame is a child of the panel, and Qt deletes children with their
    // parent, so it may be gone already. Otherwise an open editor is closed while the objects its
    // callbacks use still exist.
    if (frame_) {
        // Handlers capture this viewer: the trees must not call them while the frame goes.
        MainTree()->EndEdit();
        delete frame_.data();
    }
}

TVSTNode* TVSTGridViewer::FirstSelectedNode() {
    // In style 3 this is asked for each selected cell painted, so the answer is kept until the
    // selection, the rows or their order change.
    if (firstSelectedKnown_) return firstSelected_;
    TVSTTree* t = MainTree();
    // Each range starts at its top row; the earliest of those in the tree's order is the first.
    auto path = [](QModelIndex i) {
        std::vector<int> p;
        for (; i.isValid(); i = i.parent()) p.insert(p.begin(), i.row());
        return p;
    };
    QModelIndex best;
    std::vector<int> bestPath;
    // Qt does not promise the ranges in any order, so all of them are looked at.
    for (const QItemSelectionRange& r : t->selectionModel()->selection()) {
        const QModelIndex top = r.model()->index(r.top(), 0, r.parent());
        std::vector<int> p = path(top);
        if (!best.isValid() || p < bestPath) {
            best = top;
            bestPath = std::move(p);
        }
    }
    firstSelected_ = t->Model()->NodeAt(best);
    // A separate flag is used because finding nothing selected is also an answer worth keeping.
    firstSelectedKnown_ = true;
    return firstSelected_;
}

void TVSTGridViewer::InstallCellPainting() {
    TVSTTree* tree = MainTree();
    // Style 3 marks the first selected row: which row that is changes with the selection, the
    // rows and their order, and the mark must move off the row that had it.
    auto forget = [this] {
        firstSelectedKnown_ = false;
        if (style_ == 3) MainTree()->viewport()->update();
    };
    // With this viewer as the context object, Qt drops the connections when it is destroyed.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, forget);
    connect(tree->Model(), &QAbstractItemModel::modelReset, this, forget);
    connect(tree->Model(), &QAbstractItemModel::layoutChanged, this, forget);
    tree->OnBeforeCellPaint = [this](QPainter& p, TVSTNode* node, int column, const QRect& r) {
        TVSTColumn* c = columns_.GetItem(column);
        const bool odd = node->Level() == 0 && (node->Index() % 2) == 1;
        kit::TColor color = kit::clWhite;
        switch (style_) {
            case 1: color = c ? c->Color : kit::clWindow; break;
            case 2:
            case 3:
                // An editable grid marks its read-only columns in grey instead of striping.
                // Stripes appear only when the grid is not editable, on top-level rows 1, 3, 5 and
                // so on.
                if (editable_) color = c && c->Editable ? kit::clWhite : 0xF9F9F9;
                else if (odd) color = style_ == 2 ? 0xF2F2F2 : 0xFAFAFA;
                break;
            // Style 4 has no stripes: grey appears only on the read-only columns of an editable
            // grid.
            case 4: color = !editable_ || (c && c->Editable) ? kit::clWhite : 0xF9F9F9; break;
            default: break;
        }
        p.fillRect(r, kit::ToQColor(color));
    };
    tree->OnPaintText = [this](TVSTNode* node, int column, TVSTPaintText& text) {
        // Set before the view's paint handler runs, so the handler sees the mark and can still
        // change it.
        if (style_ == 3 && text.Selected && node == FirstSelectedNode()) text.Background = kit::ToQColor(0xD5EAD0);
        // A view's handler replaces the fonts and text colours of the style, not just some of
        // them.
        if (events_->OnPaintText) {
            events_->OnPaintText(MainTree(), node, column, text);
            return;
        }
        switch (style_) {
            case 1: {
                TVSTColumn* c = columns_.GetItem(column);
                if (c && c->HasFont()) text.Font = c->Font();
                if (text.Selected) text.TextColor = Qt::white;
                break;
            }
            case 2:
                text.Font = YaHei(0, 9);
                text.TextColor = text.Selected ? QColor(Qt::white) : QColor(Qt::black);
                break;
            case 3:
                text.Font = YaHei(0, 9);
                text.TextColor = kit::ToQColor(text.Selected ? 0x333333 : 0x555555);
                break;
            case 4:
                text.Font = YaHei(14);
                text.TextColor = kit::ToQColor(0x333333);
                break;
            default: break;
        }
    };
    TVSTTree* footer = FooterTree();
    footer->OnPaintText = [this](TVSTNode* node, int column, TVSTPaintText& text) {
        if (events_->OnFooterPaintText) {
            events_->OnFooterPaintText(FooterTree(), node, column, text);
            return;
        }
        // Without a footer handler the general one serves the footer too. It can tell the two
        // apart by the tree it is given.
        if (events_->OnPaintText) {
            events_->OnPaintText(FooterTree(), node, column, text);
            return;
        }
        text.TextColor = kit::ToQColor(0x555555);
        if (style_ == 3) text.Font = YaHei(0, 9);
        else if (style_ == 4) text.Font = YaHei(14);
    };
    footer->OnBeforeCellPaint = [this](QPainter& p, TVSTNode*, int, const QRect& r) {
        p.fillRect(r, kit::ToQColor(colors_->FooterColor()));
        p.setPen(kit::ToQColor(0xF9F6F4));
        // With a one-pixel pen drawRect paints one pixel more than the given width and height. A
        // cell 100 wide is passed as 99, so the frame stays inside it.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
}

void TVSTGridViewer::BuildGrid() {
    BeginUpdate();
    mainViewer_->BuildColumns();
    footerViewer_->BuildColumns();
    // Applies the stored setting again now that the header has been rebuilt.
    options_->SetShowSelectAll(options_->ShowSelectAll());
    EndUpdate();
    // On a second call the frame already sits in the panel. The first time, setParent hides the
    // widget, so it must be shown explicitly.
    if (frame_->parentWidget() != parentPanel_) {
        frame_->setParent(parentPanel_);
        frame_->show();
    }
    frame_->setGeometry(parentPanel_->rect());
    // Client alignment: the frame follows its panel's size.
    parentPanel_->installEventFilter(this);
}

bool TVSTGridViewer::eventFilter(QObject* watched, QEvent* e) {
    // The resize is only observed, then passed on, so the panel still handles it itself.
    if (watched == parentPanel_ && e->type() == QEvent::Resize && frame_) frame_->setGeometry(parentPanel_->rect());
    return QObject::eventFilter(watched, e);
}

void TVSTGridViewer::ComputeSummaries() {
    // Totals kept with the list answer once: after that the rows may have been edited.
    const auto totals = std::move(listTotals_);
    listTotals_.reset();
    summaryValues_ = TVSTDataSummary::ComputeSummaries(dataList_, columns_, accessor_.get(), events_->OnSummaryValue,
                                                       totals.get());
    // The footer takes its texts from summaryValues_, so it has to be told that they have changed.
    FooterTree()->Model()->InvalidateAll();
}

void TVSTGridViewer::SetDataList(std::vector<RowObject> rows, std::shared_ptr<const TVSTListTotals> totals) {
    // Only stores the list: the tree keeps its present nodes until RefreshData or BuildGrid runs.
    // The totals must belong to exactly these rows, because ComputeSummaries uses the two
    // together.
    dataList_ = std::move(rows);
    listTotals_ = std::move(totals);
}

void TVSTGridViewer::RefreshData() {
    mainViewer_->RefreshRows();
    if (options_->ShowFooter()) ComputeSummaries();
    // With the footer hidden nothing has used the totals. They are dropped so that a footer shown
    // later is not filled from figures older than the rows.
    listTotals_.reset();
    frame_->Relayout();
}

void TVSTGridViewer::RefreshView(bool relayout) {
    // This refresh serves rows changed in place, so totals delivered with the list no longer count
    // and the summaries are computed from the rows.
    listTotals_.reset();
    MainTree()->Model()->InvalidateAll();
    MainTree()->viewport()->update();
    if (options_->ShowFooter()) ComputeSummaries();
    FooterTree()->viewport()->update();
    if (relayout) frame_->Relayout();
}

void TVSTGridViewer::BeginUpdate() {
    // Each call needs its EndUpdate, otherwise both trees stay in their updating state.
    MainTree()->BeginUpdate();
    frame_->ClearAll();
    FooterTree()->BeginUpdate();
}

void TVSTGridViewer::EndUpdate() {
    MainTree()->EndUpdate();
    FooterTree()->EndUpdate();
}

RowObject TVSTGridViewer::GetFocusedData() const { return ObjectOf(MainTree()->FocusedNode()); }

const std::vector<RowObject>& TVSTGridViewer::GetSelectedList() {
    // The returned reference is to a member that the next call refills, so a caller that needs the
    // list for longer must copy it.
    selectedList_.clear();
    for (TVSTNode* n : MainTree()->SelectedNodes()) selectedList_.push_back(n->Data());
    return selectedList_;
}

const std::vector<RowObject>& TVSTGridViewer::GetCheckedList() {
    checkedList_.clear();
    // Without check support the list is empty, whatever the nodes hold. As with GetSelectedList,
    // the next call refills the same vector.
    if (!options_->CheckSupport()) return checkedList_;
    TVSTTreeModel* m = MainTree()->Model();
    // Walks the top-level rows in their present order, sorted or not. Checked child rows are not
    // included.
    for (int row = 0; row < m->RootNodeCount(); ++row) {
        TVSTNode* n = m->TopNode(row);
        if (n->Checked()) checkedList_.push_back(n->Data());
    }
    return checkedList_;
}

TVSTColumn* TVSTGridViewer::GetFocusedColumn() const { return columns_.GetItem(MainTree()->FocusedColumn()); }

int TVSTGridViewer::GetNodeHeight() const { return MainTree()->DefaultNodeHeight(); }
void TVSTGridViewer::SetNodeHeight(int h) { MainTree()->SetDefaultNodeHeight(h); }
void TVSTGridViewer::SetHeaderHeight(int h) { MainTree()->SetHeaderHeight(h); }

void TVSTGridViewer::SetFooterHeight(int h) {
    options_->SetFooterHeight(h);
    // The frame is told only when the footer is showing, since this call would otherwise make it
    // appear. The stored height serves a later SetShowFooter.
    if (options_->ShowFooter()) frame_->SetFooterVisible(true, h);
    FooterTree()->SetDefaultNodeHeight(h);
}

void TVSTGridViewer::SetValueAccessor(ComPtr<IPropValue> accessor) { accessor_ = std::move(accessor); }

std::string TVSTGridViewer::SaveBookmark() {
    auto selected = MainTree()->SelectedNodes();
    // There is one bookmark, kept as a node pointer, and each call overwrites it. The returned
    // text is the same each time and identifies nothing.
    mainViewer_->bookmark_ = selected.empty() ? nullptr : selected.front();
    bookmarkGeneration_ = MainTree()->Model()->Generation();
    return "Bookmark";
}

void TVSTGridViewer::RestoreBookmark() {
    TVSTTree* t = MainTree();
    TVSTNode* n = mainViewer_->bookmark_;
    // A changed generation means the saved pointer may refer to a node that no longer exists, so
    // nothing is restored.
    if (!n || bookmarkGeneration_ != t->Model()->Generation()) return;
    // The callback is taken off so that the view is not told of a row change and checks are not
    // synchronised halfway through. That is why the row's check is set by hand below, and the
    // callback must be put back at the end.
    auto onChange = std::move(t->OnChange);
    t->OnChange = nullptr;
    t->ClearSelection();
    t->SetSelected(n, true);
    t->SetFocusedNode(n);
    t->ScrollIntoView(n);
    t->setFocus();
    if (options_->CheckSupport()) t->Model()->SetChecked(n, true, false);
    t->OnChange = std::move(onChange);
}

void TVSTGridViewer::SyncChecksToSelection(TVSTNode* focused) {
    if (options_->CheckSupport()) {
        TVSTTree* t = MainTree();
        TVSTTreeModel* m = t->Model();
        const int n = m->RootNodeCount();
        std::vector<char> selected(static_cast<std::size_t>(n), 0);
        for (const QItemSelectionRange& r : t->selectionModel()->selection()) {
            // Row numbers in a range count from its parent. Child rows would mark unrelated
            // top-level rows, so those ranges are skipped.
            if (r.parent().isValid()) continue;
            for (int row = r.top(); row <= r.bottom(); ++row) selected[static_cast<std::size_t>(row)] = 1;
        }
        inCheckSync_ = true;
        m->SetCheckStates([&](int row) { return selected[static_cast<std::size_t>(row)] != 0; });
        inCheckSync_ = false;
        // Checked when every row is, partly when some are.
        const auto count = std::count(selected.begin(), selected.end(), char{1});
        // With three rows, three selected give checked, one gives partly checked and none gives
        // unchecked. An empty grid is unchecked too, although 0 equals 0, because n must be above
        // zero.
        frame_->SetSelectAllState(n > 0 && count == n ? Qt::Checked : count > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    // The view is told last, so its handler already finds the checks in step with the selection.
    // Without a focused row it is not told.
    if (focused && events_->OnChange) events_->OnChange(focused->Data());
}

void TVSTGridViewer::SetStyle(int style) {
    // Other numbers change nothing, style_ included. The painting code also has a case for style
    // 1, which cannot be chosen here.
    if (style < 2 || style > 4) return;
    style_ = style;
    TVSTTree* main = MainTree();
    TVSTTree* footer = FooterTree();
    struct Look {
        int header, row, footer;
        kit::TColor selectAll, footerColor, gridLine;
    };
    const Look look = style == 2   ? Look{36, 36, 36, 0xF2F2F2, 0xF4FEFF, 0xE0E0E0}
                      : style == 3 ? Look{36, 36, 36, 0xE0E0E0, 0xF7F7F7, 0xD6D4D6}
                                   : Look{44, 40, 44, 0xF9F6F4, 0xF9F6F4, 0xD8D3D1};
    main->SetHeaderHeight(look.header);
    main->SetDefaultNodeHeight(look.row);
    // Goes through the grid's own setter so that the height is stored in the options as well.
    SetFooterHeight(look.footer);
    colors_->SetSelectAllColor(look.selectAll);
    colors_->SetFooterColor(look.footerColor);
    main->SetGridLines(true, true, look.gridLine);
    main->header()->setFont(style == 4 ? YaHei(14) : YaHei(0, 9));
    main->Header()->SetHeaderColor(style == 3 ? 0xF2F2F2 : look.selectAll);
    main->SetHeaderPainter([this, style](QPainter& p, const QRect& r, int) {
        // The style is captured by value but the select-all colour is read at each paint, so a
        // later SetSelectAllColor also recolours the header in styles 2 and 4.
        const QColor fill = kit::ToQColor(style == 3 ? 0xF2F2F2 : colors_->SelectAllColor());
        p.fillRect(r, fill);
        if (style == 4) {
            if (!mainViewer_->HeaderLines()) return;
            p.setPen(kit::ToQColor(0xF1EDEC));
            // Lines go only along the bottom and right, so neighbouring sections do not draw a
            // double line between them.
            p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            return;
        }
        // A raised edge: light on the left and top in style 3, shadow on the right and bottom else.
        if (style == 3) {
            p.setPen(kit::ToQColor(0xE0E0E0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::white);
            p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
            p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        } else {
            // In Qt darker(130) divides the brightness by 1.3, so the edge follows whatever the
            // fill colour is.
            p.setPen(fill.darker(130));
            p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
    });
    if (style == 3) SetSelectionColors(main, 0xDFF7E5, 0x333333);
    if (style == 4) {
        SetSelectionColors(main, 0xDFF7E5, 0x333333);
        mainViewer_->SetHeaderLines(true);
        // Has to follow SetGridLines above, since it keeps the tree's present line colour.
        options_->SetShowGridLines(true);
    }
    (void)footer;
}

bool TVSTGridViewer::EndCellEdit() { return MainTree()->EndEdit(); }

void TVSTGridViewer::SetEditable(bool on) {
    // The flag steers the cell colours and the click that starts an edit; the tree has its own
    // switch, so both are set.
    editable_ = on;
    MainTree()->SetEditable(on);
}

void TVSTGridViewer::SetAutoSizeColumn(int index) {
    TVSTTree* t = MainTree();
    QHeaderView* h = t->header();
    // An index outside the header changes nothing.
    if (index < 0 || index >= h->count()) return;
    for (int i = 0; i < h->count(); ++i)
        h->setSectionResizeMode(i, i == index ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Fixed columns keep their place; the header lays out at once so the widths below are real.
    h->resize(t->viewport()->width(), h->height());
    t->UpdateLayout();
    for (int i = 0; i < columns_.Count(); ++i) {
        TVSTColumn* c = columns_.GetItem(i);
        // Qt reports 0 as the size of a hidden section, so hidden columns keep their set width.
        if (!c->Visible || i >= h->count()) continue;
        // Stored in the column because a later BuildColumns takes the widths from there and would
        // otherwise undo the fitted layout.
        c->Width = h->sectionSize(i);
    }
}

void TVSTGridViewer::SetAutoSizeColumnByProp(const std::string& propName) {
    for (int i = 0; i < columns_.Count(); ++i) {
        // The first match wins, and a name that no column has leaves the grid unchanged.
        if (sameText(columns_.GetItem(i)->PropName, propName)) {
            SetAutoSizeColumn(i);
            return;
        }
    }
}

// ---- utilities -------------------------------------------------------------------------------

int TVstUtils::CompareValues(TVstCompareKind kind, const GridValue& a, const GridValue& b, IBaseFuncs* funcs) {
    // Comparison functions may return any positive or negative number; callers get exactly -1, 0
    // or 1.
    auto sign = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
    switch (kind) {
        // These two are compared by value and do not need funcs.
        case TVstCompareKind::Amount:
        case TVstCompareKind::Date: return CompareNumeric(a, b);
        default: break;
    }
    const std::string ta = GridValueText(a), tb = GridValueText(b);
    // Without funcs the remaining kinds, numbers and rates included, are compared as plain text.
    if (!funcs) return sign(compareText(ta, tb));
    switch (kind) {
        case TVstCompareKind::JobNumber: return sign(funcs->CompareJobNumbers(ta, tb));
        case TVstCompareKind::Rate: return sign(funcs->CompareRates(ta, tb));
        case TVstCompareKind::Number: return sign(funcs->CompareNumbers(ta, tb));
        default: return sign(funcs->CompareTexts(ta, tb));
    }
}

TVSTEvents::CompareHandler TVstUtils::CompareByKinds(ComPtr<IBaseFuncs> funcs,
                                                     std::map<std::string, TVstCompareKind> kinds) {
    // Both captures are moved into the returned handler, so it stays usable after the caller's map
    // and pointer are gone.
    return [funcs = std::move(funcs), kinds = std::move(kinds)](const GridValue& a, const GridValue& b, int& result,
                                                                const std::string& propName) {
        // The lookup is exact and the grid passes the name trimmed and in upper case, so the keys
        // must be written that way. A property that is not listed compares as equal and is left
        // unsorted.
        auto it = kinds.find(propName);
        result = it == kinds.end() ? 0 : CompareValues(it->second, a, b, funcs.get());
    };
}

void TVstUtils::InitVst(TVSTGridViewer* grid, bool checkSupport, bool showFooter) {
    if (!grid) throw std::invalid_argument("InitVst参数对象未初始化。");
    grid->SetValueAccessor(makeCom<TPropValueObject>());
    // Comes first because the calls below replace parts of what the style sets, among them the
    // footer height and the selection colours.
    grid->SetStyle(4);
    grid->Options().SetShowFooter(showFooter);
    // Turns off the header sorting that the constructor switched on, so a view that wants it must
    // enable it after InitVst.
    grid->Options().SetSortable(false);
    grid->Options().SetCheckSupport(checkSupport);
    grid->Options().SetShowSelectAll(checkSupport);
    if (showFooter) {
        InitVstStyle(grid->FooterTree());
        // Replaces the 44 that style 4 has just set, both in the stored options and in the
        // footer's row height.
        grid->SetFooterHeight(40);
        grid->FooterViewer().BuildColumns();
    }
    // After SetStyle on purpose: this puts in its own selection colours and takes off the style's
    // header painter. In the opposite order the style's versions would win.
    InitVstStyle(grid->MainTree());
}

void TVstUtils::InitVstStyle(TVSTTree* tree, int height) {
    if (!tree) return;
    // One positive height serves both header and rows, so 50 gives 50 and 50. Zero or less gives
    // 44 for the header and 40 for the rows.
    tree->SetHeaderHeight(height > 0 ? height : 44);
    tree->SetDefaultNodeHeight(height > 0 ? height : 40);
    const QFont font = YaHei(14);
    tree->setFont(font);
    tree->header()->setFont(font);
    tree->SetGridLines(true, true, 0xD8D3D1);
    SetSelectionColors(tree, 0xFBE7D2, 0x333333);
    tree->Header()->SetHeaderColor(0xF9F6F4);
    // The common header: 0xF9F6F4 with lines of 0xD8D3D1 at the bottom and right.
    tree->SetHeaderPainter(nullptr);
}

}  // namespace qwt::grid
