#pragma once
// The visual container of every grid: the main tree and a one-row footer tree stacked in a
// bordered panel. The trees' own scroll bars are off; two thin bars of the frame keep both in
// step, so that the footer scrolls sideways together with the main grid. The select-all box is
// drawn over the first header cell of the main tree.
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "viewfw/controls/kittypes.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::grid {

class TVSTFrame : public QWidget {
    Q_OBJECT
public:
    explicit TVSTFrame(QWidget* parent = nullptr);
    ~TVSTFrame() override;

    TVSTTree* vstMain() const { return main_; }
    TVSTTree* vstFooter() const { return footer_; }
    QScrollBar* RangeBar1() const { return vbar_; }  // vertical
    QScrollBar* RangeBar2() const { return hbar_; }  // horizontal, shared by both trees
    // The right-hand strip that holds the vertical bar: 12 wide over the frame's whole height,
    // framed on the top, right and bottom; beside the header its top part, beside the
    // horizontal bar its bottom part (the corner square, shown only with that bar).
    kit::TVornPanel* VBarPanel() const { return vbarPanel_; }
    kit::TVornPanel* VBarTopPanel() const { return vbarTop_; }
    kit::TVornPanel* VBarBottomPanel() const { return vbarBottom_; }

    // Measures the rows and columns and shows or hides the bars to fit.
    void Relayout();
    void Measure();
    void LayoutHorizontal();
    void LayoutVertical();
    // The names the grid managers know: measuring the rows, then fitting the bars to them.
    void CalcContentSize() { Measure(); }
    void UpdateRangeBars() { Relayout(); }
    // All rows of the main tree removed, the select-all box unchecked.
    void ClearAll();
    void ShowSelectAll(bool visible, kit::TColor color);
    bool SelectAllVisible() const;
    bool SelectAllChecked() const;
    // Sets the box without raising its click.
    void SetSelectAllChecked(bool checked) { SetSelectAllState(checked ? Qt::Checked : Qt::Unchecked); }
    void SetSelectAllState(Qt::CheckState state);
    Qt::CheckState SelectAllState() const;
    // What a click on the select-all box does (also what a test calls to press it).
    void SelectAllClick(bool checked);
    double GetHorzPosition() const;
    void SetHorzPosition(double position);
    // The footer shown at a height, or hidden (height 0).
    void SetFooterVisible(bool visible, int height);
    bool FooterVisible() const;

    // The one-pixel frame lines the frame draws round each tree (the trees sit inside them).
    kit::TSides MainEdges() const { return mainEdges_; }
    kit::TSides FooterEdges() const { return footerEdges_; }

    int TotalWidth() const { return totalWidth_; }
    int ContentHeight() const { return contentHeight_; }

    std::function<void()> OnBeforeSelectAll;
    std::function<void()> OnAfterSelectAll;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void RangeBar1Change(int value);
    void RangeBar2Change(int value);
    void SyncBars();
    void ShowVBar(bool shown);
    // The trees' frame lines by the bars beside them: the vertical bar's strip draws the line on
    // the right, the horizontal bar ends the footer at the bottom.
    void ApplyTreeEdges();

    TVSTTree* main_;     // owned (child)
    TVSTTree* footer_;   // owned (child)
    QWidget* gap_;       // owned (child): the white strip above the footer
    kit::TVornPanel* vbarPanel_;   // owned (child)
    kit::TVornPanel* vbarTop_;     // owned (child of vbarPanel_)
    kit::TVornPanel* vbarBottom_;  // owned (child of vbarPanel_)
    QScrollBar* vbar_;   // owned (child of vbarPanel_)
    QScrollBar* hbar_;   // owned (child)
    bool inBarChange_ = false;
    bool inWheel_ = false;
    int totalWidth_ = 0;
    int contentHeight_ = 0;
    kit::TSides mainEdges_ = kit::AllSides;
    kit::TSides footerEdges_ = kit::AllSides;
    QRect mainBox_, footerBox_;  // the trees' places with their lines
    int footerHeight_ = 36;
    bool footerVisible_ = true;
};

}  // namespace qwt::grid
