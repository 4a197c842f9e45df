#pragma once
// The grid viewer: binds a list of record objects to a grid frame. The main tree shows one
// top-level row per object of the data list and one column per TVSTColumn; the footer tree
// shows one row of column summaries. The viewer builds the header columns, supplies cell texts
// through the value accessor, sorts on header clicks, keeps check boxes in step with the
// selection, paints in one of four visual styles and forwards row events to the view through
// its event hub. The grid never owns the row objects.
//
// Typical use:
//   TVSTGridViewer grid(panel);
//   TVstUtils::InitVst(&grid, /*check support*/ true, /*footer*/ true);
//   auto* c = grid.Columns().Add(); c->Caption = "姓名"; c->PropName = "XM"; ...
//   grid.BuildGrid();
//   grid.DataList() = rows; grid.RefreshData();
//   (or grid.SetDataList(rows, totals) with TVSTListTotals filled while the rows were built)
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/businessobject.h"
#include "viewfw/grid/vstcolumns.h"
#include "viewfw/grid/vstframe.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::grid {

class TVSTGridViewer;

// The event hub of a grid. Handlers receive row objects (the data of the tree's nodes).
class TVSTEvents {
public:
    using ClickHandler = std::function<void(RowObject row, int level)>;
    using CreateEditorHandler =
        std::function<void(RowObject row, TVSTColumn* column, std::shared_ptr<kit::IVTEditLink>& link)>;
    using EditingHandler = std::function<void(RowObject row, TVSTColumn* column, bool& allowed)>;
    using GetTextHandler =
        std::function<void(RowObject parent, RowObject row, int level, TVSTColumn* column, std::string& text)>;
    using ChangeHandler = std::function<void(RowObject row)>;
    using CompareHandler = std::function<void(const GridValue& v1, const GridValue& v2, int& result,
                                              const std::string& propName)>;
    using SortChangedHandler = std::function<void(TVSTColumn* column, bool ascending)>;
    // Which tree paints (the main or the footer), the node, the column and the text's font and colour.
    using PaintTextHandler = std::function<void(TVSTTree* tree, TVSTNode* node, int column, TVSTPaintText& text)>;
    using InitChildrenHandler = std::function<void(RowObject parent, RowObject row, std::int32_t& childCount)>;
    using InitNodeObjectHandler =
        std::function<void(RowObject parent, RowObject& row, bool& hasChildren, int index, int level)>;
    using InitNodeHandler = std::function<void(TVSTTree* tree, TVSTNode* parent, TVSTNode* node)>;

    explicit TVSTEvents(TVSTGridViewer* grid) : grid_(grid) {}

    void SetOnClick(ClickHandler h);
    void SetOnDblClick(ClickHandler h);
    void SetOnCreateEditor(CreateEditorHandler h);
    void SetOnEditing(EditingHandler h);
    void SetOnGetText(GetTextHandler h);
    void SetOnPaintText(PaintTextHandler h) { OnPaintText = std::move(h); }
    void SetOnFooterPaintText(PaintTextHandler h) { OnFooterPaintText = std::move(h); }
    // A tree grid: the children a row has, and the object and has-children flag of each node.
    void SetOnInitChildren(InitChildrenHandler h);
    void SetOnInitNodeObject(InitNodeObjectHandler h);
    void SetOnInitNode(InitNodeHandler h);

    ClickHandler OnClick;
    ClickHandler OnDblClick;
    CreateEditorHandler OnCreateEditor;
    EditingHandler OnEditing;
    GetTextHandler OnGetText;
    ChangeHandler OnChange;
    CompareHandler OnCompare;
    SummaryValueHandler OnSummaryValue;
    SortChangedHandler OnSortChanged;
    PaintTextHandler OnPaintText;
    PaintTextHandler OnFooterPaintText;
    InitChildrenHandler OnInitChildren;
    InitNodeObjectHandler OnInitNodeObject;
    InitNodeHandler OnInitNodeRaw;

private:
    TVSTGridViewer* grid_;
};

class TVSTFuncOptions {
public:
    explicit TVSTFuncOptions(TVSTGridViewer* grid);
    bool CheckSupport() const { return checkSupport_; }
    bool ShowFooter() const { return showFooter_; }
    bool ShowGridLines() const { return showGridLines_; }
    bool Sortable() const { return sortable_; }
    bool ShowSelectAll() const { return showSelectAll_; }
    int FooterHeight() const { return footerHeight_; }
    void SetCheckSupport(bool on);
    void SetShowFooter(bool on);
    void SetShowGridLines(bool on);
    void SetSortable(bool on);
    void SetShowSelectAll(bool on);  // only with check support
    void SetFooterHeight(int h) { footerHeight_ = h; }

private:
    TVSTGridViewer* grid_;
    bool checkSupport_ = false, showFooter_ = true, showGridLines_ = true, sortable_ = true, showSelectAll_ = false;
    int footerHeight_ = 36;
};

class TVSTColors {
public:
    explicit TVSTColors(TVSTGridViewer* grid) : grid_(grid) {}
    kit::TColor SelectAllColor() const { return selectAllColor_; }
    void SetSelectAllColor(kit::TColor c);
    void SetFooterColor(kit::TColor c);
    kit::TColor FooterColor() const { return footerColor_; }
    void SetGridLineColor(kit::TColor c);

private:
    TVSTGridViewer* grid_;
    kit::TColor selectAllColor_ = kit::clBtnFace;
    kit::TColor footerColor_ = 0xFFFBF0;
};

// Row navigation over the main tree.
class TVSTIteator {
public:
    explicit TVSTIteator(TVSTGridViewer* grid) : grid_(grid) {}
    void First();
    RowObject GetCurrent() const;
    bool Next();
    bool Prior();

private:
    bool Step(int delta);
    TVSTGridViewer* grid_;
};

// Binds the main tree: header columns, texts, sorting, checks, styles.
class TVSTMainViewer {
public:
    explicit TVSTMainViewer(TVSTGridViewer* grid);
    void BuildColumns();
    void RefreshRows();
    void ClearView();
    void Bind();
    void SetSortable(bool on);
    int FixedCount() const { return fixedCount_; }
    const std::string& SortPropName() const { return sortPropName_; }
    bool SortAscending() const { return sortAscending_; }
    int SortColumn() const { return sortColumn_; }
    // Sorts by a column as a header click does (a column that cannot sort does nothing).
    void SortByColumn(int column, bool ascending);
    // The built-in cell text of a node (what the tree shows unless the view supplies its own).
    std::string GetCellText(TVSTNode* node, int column) const;
    // Compares two top-level rows for a column by its sort type.
    int CompareNodes(TVSTNode* a, TVSTNode* b, int column) const;
    bool HeaderLines() const { return headerLines_; }
    void SetHeaderLines(bool v) { headerLines_ = v; }
    TVSTNode* Bookmark() const { return bookmark_; }
    void SetBookmark(TVSTNode* n) { bookmark_ = n; }

private:
    friend class TVSTGridViewer;
    void HeaderClick(int column, Qt::MouseButton button);
    void InstallTextHandlers();
    // Widens the name, document-number and account columns to the longest text listed (at most
    // what their longest usual text needs).
    void FitTextColumns();

    TVSTGridViewer* grid_;
    int fixedCount_ = 0;
    TVSTNode* bookmark_ = nullptr;
    std::string sortPropName_;
    bool sortAscending_ = true;
    int sortColumn_ = -1;
    bool headerLines_ = false;
    bool sortable_ = false;
    bool textHandlersInstalled_ = false;
};

// Binds the footer tree: one cell per column with its summary text.
class TVSTFooterViewer {
public:
    explicit TVSTFooterViewer(TVSTGridViewer* grid) : grid_(grid) {}
    void BuildColumns();
    int FixedCount() const { return fixedCount_; }

private:
    TVSTGridViewer* grid_;
    int fixedCount_ = 0;
};

class TVSTGridViewer : public QObject {
    Q_OBJECT
public:
    // Raises std::invalid_argument "AParent can not nil!" without a panel.
    explicit TVSTGridViewer(QWidget* parentPanel);
    ~TVSTGridViewer() override;

    void BuildGrid();
    void RefreshData();
    void RefreshView(bool relayout);
    void BeginUpdate();
    void EndUpdate();

    RowObject GetFocusedData() const;
    const std::vector<RowObject>& GetSelectedList();
    const std::vector<RowObject>& GetCheckedList();
    TVSTColumn* GetFocusedColumn() const;
    int GetNodeHeight() const;
    void SetNodeHeight(int h);
    void SetHeaderHeight(int h);
    void SetFooterHeight(int h);
    void SetValueAccessor(ComPtr<IPropValue> accessor);
    IPropValue* ValueAccessor() const { return accessor_.get(); }
    std::string SaveBookmark();
    void RestoreBookmark();
    void SetStyle(int style);  // 2, 3 or 4; others change nothing
    int Style() const { return style_; }
    bool EndCellEdit();
    void SetEditable(bool on);
    bool Editable() const { return editable_; }
    // One column takes the width the other columns leave over.
    void SetAutoSizeColumn(int index);
    void SetAutoSizeColumnByProp(const std::string& propName);

    // The rows to show (then RefreshData). Handing out the list to change forgets totals kept
    // with it.
    std::vector<RowObject>& DataList() {
        listTotals_.reset();
        return dataList_;
    }
    const std::vector<RowObject>& Rows() const { return dataList_; }
    // The rows with the sums of the footer kept while they were built (for exactly these rows, in
    // any order); the next RefreshData takes its footer sums from them instead of walking the rows.
    // Any later refresh walks the rows again (an edited row changes the footer).
    void SetDataList(std::vector<RowObject> rows, std::shared_ptr<const TVSTListTotals> totals);
    TVSTColumns& Columns() { return columns_; }
    TVSTFrame* Frame() const { return frame_; }
    QWidget* ParentPanel() const { return parentPanel_; }
    TVSTMainViewer& MainViewer() { return *mainViewer_; }
    TVSTFooterViewer& FooterViewer() { return *footerViewer_; }
    TVSTIteator& Iterator() { return *iterator_; }
    TVSTEvents& Events() { return *events_; }
    TVSTColors& Colors() { return *colors_; }
    TVSTFuncOptions& Options() { return *options_; }
    std::vector<std::string>& SummaryValues() { return summaryValues_; }
    TVSTTree* MainTree() const { return frame_->vstMain(); }
    TVSTTree* FooterTree() const { return frame_->vstFooter(); }
    // The message of the last failure a handler swallowed (the grid never throws into the view).
    const std::string& LastError() const { return lastError_; }
    void SetLastError(std::string e) { lastError_ = std::move(e); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class TVSTMainViewer;
    friend class TVSTFuncOptions;
    void SyncChecksToSelection(TVSTNode* focused);
    void InstallCellPainting();
    // The first selected row in the tree's order (kept until the selection or the rows change).
    TVSTNode* FirstSelectedNode();
    void ComputeSummaries();

    QPointer<TVSTFrame> frame_;  // owned (deleted with the viewer unless its panel went first)
    QWidget* parentPanel_;       // not owned
    ComPtr<IPropValue> accessor_;
    std::unique_ptr<TVSTMainViewer> mainViewer_;
    std::unique_ptr<TVSTFooterViewer> footerViewer_;
    std::vector<RowObject> dataList_;
    std::shared_ptr<const TVSTListTotals> listTotals_;  // for dataList_, until the next refresh
    TVSTColumns columns_;
    std::unique_ptr<TVSTIteator> iterator_;
    std::unique_ptr<TVSTEvents> events_;
    std::unique_ptr<TVSTColors> colors_;
    std::unique_ptr<TVSTFuncOptions> options_;
    std::vector<std::string> summaryValues_;
    std::vector<RowObject> selectedList_, checkedList_;
    bool editable_ = false;
    int style_ = 1;
    bool inCheckSync_ = false;
    TVSTNode* firstSelected_ = nullptr;
    bool firstSelectedKnown_ = false;
    int bookmarkGeneration_ = -1;
    std::string lastError_;
};

// How the views' compare event orders a column (sort type 2).
enum class TVstCompareKind : std::uint8_t { JobNumber, Rate, Text, Number, Amount, Date };

// Static set-up of grids in the common style, and columns from column files.
class TVstUtils {
public:
    // Two cell values of a kind: job numbers, rates, texts and numbers by the host's base
    // functions (plain text order without them), amounts as exact decimals, dates by value.
    static int CompareValues(TVstCompareKind kind, const GridValue& a, const GridValue& b, IBaseFuncs* funcs);
    // A compare event that orders each property (upper-case name) by its kind; other properties 0.
    static TVSTEvents::CompareHandler CompareByKinds(ComPtr<IBaseFuncs> funcs,
                                                     std::map<std::string, TVstCompareKind> kinds);
    // Raises std::invalid_argument "InitVst参数对象未初始化。" without a grid.
    static void InitVst(TVSTGridViewer* grid, bool checkSupport, bool showFooter);
    static void InitVstStyle(TVSTTree* tree, int height = 0);
    // Header-column callback: the caller's data, the entry, the new column and its index.
    using HeaderCallback = std::function<void(std::intptr_t data, IColumnInfo* info, TVSTColumn* column, int index)>;
    // The columns of the grid from the column file "<ColumnInfoPath><gridName>.dat"; a missing or
    // unreadable file leaves the grid's columns as they are.
    static void InitVstHeader(TVSTGridViewer* grid, const std::string& gridName, const HeaderCallback& callback,
                              std::intptr_t data, bool noCheckColumn);
    static void InitVstHeader(TVSTGridViewer* grid, IColumnInfos* infos, const HeaderCallback& callback,
                              std::intptr_t data, bool noCheckColumn);
    static TVSTColumn* AddColumnFromInfo(TVSTGridViewer* grid, IColumnInfo* info);
};

}  // namespace qwt::grid
