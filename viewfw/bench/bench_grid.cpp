// The grid with 100,000 rows of 40 columns, offscreen: the time from handing the rows over as the
// item lists do (the list emptied, each row pushed, the grid refreshed) to the first paint,
// against two floors of the same run: copying the rows' list, as the grid takes it, and one pass
// over it; and reading each summed amount of each row once through its property's typed read.
// The cells are the properties' texts, as the item lists' cell accessors give them, and answer
// that the summed columns show plain amount texts, as theirs do; the rows' amount columns read as
// the records' amount fields do (a typed read beside the value). Printed beside for reference: the
// same opening with the cells' texts alone (every summed cell parsed back), with the grid's own
// typed cells, and with those read as values (all the footer could read before amounts had a
// typed read). Then the memory the first opening adds against the memory of the rows themselves,
// and the time of a page scroll with its paint. Medians of interleaved samples.
//
// Usage: bench_grid [--full | --rows N]   (--full: 1,000,000 rows)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace {

constexpr int kColumns = 40;

// The process's resident memory in megabytes.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// This thread's processor time in milliseconds: on a shared machine the wall time of a step also
// counts the time other processes held the processor.
double CpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int kRows = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full") kRows = 1000000;
        else if (arg == "--rows" && i + 1 < argc) kRows = std::atoi(argv[++i]);
        if (kRows < 1) {
            std::fprintf(stderr, "usage: %s [--full | --rows N]\n", argv[0]);
            return 2;
        }
    }

    std::vector<std::pair<std::string, PropKind>> props;
    for (int c = 0; c < kColumns; ++c)
        props.emplace_back("C" + std::to_string(c), c % 4 == 2 ? PropKind::Currency : PropKind::Text);
    // The records' amount fields read as amounts; the value table is the same columns read as
    // values only (the footer's reads before), for the reference opening.
    const PropTable table = MakeRowTable(props, true);
    const PropTable valueTable = MakeRowTable(props, false);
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
    // The cells as an item list's: the properties' texts, the summed amounts answered as plain
    // amount texts; and the same texts without that answer, and the grid's own typed cells.
    std::vector<std::string> summedNames;
    for (int c = 0; c < kColumns; ++c)
        if (grid.Columns()[c]->Footer().SummaryType == stSum) summedNames.push_back(grid.Columns()[c]->PropName);
    const ComPtr<IPropValue> ownCells(grid.ValueAccessor());
    const ComPtr<IPropValue> listCells = makeCom<TTextAmountCells>(summedNames);
    const ComPtr<IPropValue> textCells = makeCom<TBusinessValueObject>();
    grid.SetValueAccessor(listCells);
    grid.BuildGrid();
    panel.show();
    QApplication::processEvents();
    const double beforeRows = residentMb();
    auto totals = std::make_shared<TVSTListTotals>(grid.Columns(), grid.ValueAccessor());
    QElapsedTimer built;
    built.start();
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
        // The footer's totals kept as each row is made, while its values are at hand.
        totals->Add(static_cast<IBusinessObject*>(set.rows.back().get()));
    }
    const std::vector<RowObject> rows = set.Objects();
    const double buildMs = static_cast<double>(built.nsecsElapsed()) / 1e6;
    const double rowsMb = residentMb() - beforeRows;

    TVSTFrame* frame = grid.Frame();
    // Opens the list as the item lists do: emptied, each row pushed in turn, the grid refreshed
    // (the footer walks the rows for its sums) and painted; the time in milliseconds.
    auto openAsTheLists = [&] {
        QElapsedTimer o;
        o.start();
        std::vector<RowObject>& list = grid.DataList();
        list.clear();
        for (RowObject row : rows) list.push_back(row);
        grid.RefreshData();
        frame->repaint();
        return static_cast<double>(o.nsecsElapsed()) / 1e6;
    };
    auto emptied = [&] {
        grid.DataList().clear();
        grid.RefreshData();
        QApplication::processEvents();
    };

    std::vector<const PropInfo*> summed;
    for (int c = 0; c < kColumns; ++c)
        if (grid.Columns()[c]->Footer().SummaryType == stSum) summed.push_back(table.find(grid.Columns()[c]->PropName));
    std::vector<double> textSumsMs, textOpenMs, ownOpenMs, valueOpenMs, valueSumsFloorMs, openMs, totalsOpenMs, floorMs, sumsFloorMs, pageMs, refreshMs, paintMs, summaryMs, openCpuMs, summaryCpuMs;
    double openMb = 0;
    for (int sample = 0; sample < 7; ++sample) {
        {
            QElapsedTimer t;
            t.start();
            std::vector<RowObject> copy = rows;
            std::size_t seen = 0;
            for (RowObject row : copy) seen += row != nullptr;
            floorMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            if (seen != copy.size()) std::fprintf(stderr, "floor: rows without data\n");
        }
        grid.DataList().clear();
        grid.RefreshData();
        QApplication::processEvents();

        // The opening as the shipped views make it: the list emptied, each row pushed in turn, the
        // grid refreshed (the footer walks the rows for its sums) and painted.
        const double beforeOpen = residentMb();
        QElapsedTimer t;
        const double cpuStart = CpuMs();
        t.start();
        {
            std::vector<RowObject>& list = grid.DataList();
            list.clear();
            for (RowObject row : rows) list.push_back(row);
        }
        grid.RefreshData();
        const double refreshed = static_cast<double>(t.nsecsElapsed()) / 1e6;
        frame->repaint();
        openMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        openCpuMs.push_back(CpuMs() - cpuStart);
        refreshMs.push_back(refreshed);
        paintMs.push_back(openMs.back() - refreshed);
        if (sample == 0) openMb = residentMb() - beforeOpen;
        // The same opening with the cells' texts alone: the footer parses every summed cell back.
        grid.SetValueAccessor(textCells);
        emptied();
        textOpenMs.push_back(openAsTheLists());
        // With the grid's own typed cells, and with those read as values (the rows given the value
        // table), all the footer could read before amounts had a typed read.
        grid.SetValueAccessor(ownCells);
        emptied();
        ownOpenMs.push_back(openAsTheLists());
        emptied();
        for (const auto& row : set.rows) row->SetTable(&valueTable);
        QApplication::processEvents();
        valueOpenMs.push_back(openAsTheLists());
        for (const auto& row : set.rows) row->SetTable(&table);
        grid.SetValueAccessor(listCells);
        // The same opening of a list handed whole with the totals kept while its rows were made
        // (SetDataList): the footer need not walk the rows. No view opens its list this way yet.
        grid.DataList().clear();
        grid.RefreshData();
        QApplication::processEvents();
        t.restart();
        grid.SetDataList(rows, totals);
        grid.RefreshData();
        frame->repaint();
        totalsOpenMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // The least the footer's sums can cost: each summed amount of each row read once through its
        // property's typed read and added, with the rows and the properties at hand (no grid); and
        // the same read as values through the property's accessor (the footer's reads before).
        {
            QElapsedTimer f;
            f.start();
            std::int64_t total = 0;
            for (const auto& row : set.rows)
                for (const PropInfo* prop : summed) total += prop->amount(*row).raw();
            sumsFloorMs.push_back(static_cast<double>(f.nsecsElapsed()) / 1e6);
            if (total == 0) std::fprintf(stderr, "floor: no amounts\n");
            f.restart();
            std::int64_t valueTotal = 0;
            for (const auto& row : set.rows)
                for (const PropInfo* prop : summed)
                    if (const PropValue v = prop->get(*row); const auto* c = std::get_if<Currency>(&v))
                        valueTotal += c->raw();
            valueSumsFloorMs.push_back(static_cast<double>(f.nsecsElapsed()) / 1e6);
            if (valueTotal != total) std::fprintf(stderr, "floor: the typed and the value reads differ\n");
        }
        // Where the opening's time goes: the footer's sums alone, as the refresh computes them.
        t.restart();
        const double sumCpuStart = CpuMs();
        (void)TVSTDataSummary::ComputeSummaries(rows, grid.Columns(), grid.ValueAccessor(), nullptr);
        summaryMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        summaryCpuMs.push_back(CpuMs() - sumCpuStart);
        // The same sums with the cells' texts alone, without their answer: every cell parsed back.
        t.restart();
        (void)TVSTDataSummary::ComputeSummaries(rows, grid.Columns(), textCells.get(), nullptr);
        textSumsMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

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
    std::printf("%d rows of %d columns; the opening as the item lists make it: rows pushed in turn, refresh, paint,\n"
                "  the cells the properties' texts, the summed ones answered as plain amount texts\n",
                kRows, kColumns);
    std::printf("RESULT grid_open_ms %.2f ms\n", Median(openMs));
    std::printf("RESULT grid_open_floor_ms %.2f ms\n", Median(floorMs));
    std::printf("  of the opening: refresh %.2f ms (the footer's sums alone %.2f ms), first paint %.2f ms\n",
                Median(refreshMs), Median(summaryMs), Median(paintMs));
    std::printf("RESULT grid_sums_floor_ms %.2f ms (the summed amounts read once through their typed reads, no grid)\n",
                Median(sumsFloorMs));
    std::printf("RESULT grid_open_text_ms %.2f ms (the same opening, the cells' texts alone: each summed cell parsed back)\n",
                Median(textOpenMs));
    std::printf("RESULT grid_open_own_cells_ms %.2f ms (the same opening with the grid's own typed cells)\n",
                Median(ownOpenMs));
    std::printf("RESULT grid_open_values_ms %.2f ms (the grid's own cells, the amounts read as values through their accessors)\n",
                Median(valueOpenMs));
    std::printf("RESULT grid_sums_value_floor_ms %.2f ms (the summed amounts read once as values through their accessors)\n",
                Median(valueSumsFloorMs));
    std::printf("RESULT grid_sums_text_ms %.2f ms (the footer's sums alone with the cells' texts alone, each parsed back)\n",
                Median(textSumsMs));
    std::printf("  processor time of this thread: the opening %.2f ms, the footer's sums alone %.2f ms\n",
                Median(openCpuMs), Median(summaryCpuMs));
    std::printf("  the rows built in %.0f ms, the footer's totals kept on the way\n", buildMs);
    std::printf("RESULT grid_open_with_totals_ms %.2f ms (the list handed whole with its totals; no view opens so yet)\n",
                Median(totalsOpenMs));
    std::printf("RESULT grid_rows_mb %.1f MB\n", rowsMb);
    std::printf("RESULT grid_open_mb %.1f MB\n", openMb);
    std::printf("RESULT grid_process_mb %.1f MB (the whole process's resident memory at the end)\n", residentMb());
    // The targets: 100 ms up to 100,000 rows, 200 ms at a million; a page scroll within a frame.
    const double openGoal = kRows <= 100000 ? 100 : 200;
    std::printf("%d rows: open within %.0f ms %s, added memory within 300 MB %s, page scroll within 16 ms %s\n", kRows,
                openGoal, Median(openMs) <= openGoal ? "yes" : "NO", openMb <= 300 ? "yes" : "NO",
                Median(pageMs) <= 16 ? "yes" : "NO");
    std::printf("RESULT grid_open_ratio %.2f x\n", Median(openMs) / std::max(Median(floorMs), 1e-3));
    return 0;
}
