// The grid with 100,000 rows of 40 columns, offscreen: the time from setting the rows to the
// first paint, and the time of a page scroll with its paint. Medians of interleaved samples.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 40;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<std::pair<std::string, PropKind>> props;
    for (int c = 0; c < kColumns; ++c)
        props.emplace_back("C" + std::to_string(c), c % 4 == 2 ? PropKind::Currency : PropKind::Text);
    const PropTable table = MakeRowTable(props);
    RowSet set;
    set.rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        std::vector<PropValue> values;
        values.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            if (c % 4 == 2) values.emplace_back(Currency::fromRaw(static_cast<std::int64_t>(r) * 12345 + c));
            else values.emplace_back("R" + std::to_string(r) + "-" + std::to_string(c));
        }
        set.Add(&table, std::move(values));
    }
    const std::vector<RowObject> rows = set.Objects();

    QWidget panel;
    panel.resize(1280, 800);
    TVSTGridViewer grid(&panel);
    TVstUtils::InitVst(&grid, true, true);
    grid.Options().SetSortable(true);
    for (int c = 0; c < kColumns; ++c) {
        TVSTColumn* col = grid.Columns().Add();
        col->Caption = "列" + std::to_string(c);
        col->PropName = props[static_cast<std::size_t>(c)].first;
        col->Width = 110;
        col->Fixed = c < 2;
        if (c % 4 == 2) {
            col->Alignment = 1;
            if (c < 12) {
                col->Footer().SummaryType = stSum;
                col->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
            }
        }
    }
    grid.Columns()[1]->Footer().SummaryType = stCount;
    grid.Columns()[1]->Footer().DisplayFormat = "记录数：0";
    grid.BuildGrid();
    panel.show();
    QApplication::processEvents();
    TVSTFrame* frame = grid.Frame();

    std::vector<double> openMs, pageMs;
    for (int sample = 0; sample < 7; ++sample) {
        grid.DataList().clear();
        grid.RefreshData();
        QApplication::processEvents();

        QElapsedTimer t;
        t.start();
        grid.DataList() = rows;
        grid.RefreshData();
        frame->repaint();
        openMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

        QScrollBar* bar = frame->RangeBar1();
        const int page = std::max(bar->pageStep(), 1);
        for (int p = 0; p < 20; ++p) {
            t.restart();
            bar->setValue(bar->value() + page);
            grid.MainTree()->viewport()->repaint();
            if (grid.MainTree()->FixedView()) grid.MainTree()->FixedView()->viewport()->repaint();
            pageMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("RESULT grid_page_ms %.2f ms\n", Median(pageMs));
    std::printf("RESULT grid_open_ms %.2f ms\n", Median(openMs));
    return 0;
}
