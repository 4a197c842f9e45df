// Reading and writing a 50,000-row by 30-column workbook. The read (opening the file and taking
// every cell's text) is measured against a floor of the same run, in turns: inflating every part
// the read needs with libzip and one pass over the inflated bytes.
// "bench_xlsx --open FILE" only opens FILE and reads every cell of its sheets, for measuring
// the peak memory of opening a given workbook from outside (/usr/bin/time -v).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "platform/hostsvc/excel/bench/inflatefloor.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/workbook.h"

namespace {

constexpr int kRows = 50000;
constexpr int kCols = 30;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double writeOnce(const std::string& path) {
    auto t0 = std::chrono::steady_clock::now();
    auto wb = qwt::excel::Workbook::createEmpty();
    auto s = wb->sheet(0);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c < 6) wb->setText(*s, c, r, "员工" + std::to_string(r * 7 + c));
            else wb->setNumber(*s, c, r, r * 1.25 + c);
        }
    wb->saveAs(path);
    return seconds(t0);
}

double readOnce(const std::string& path, long& check) {
    auto t0 = std::chrono::steady_clock::now();
    qwt::ComPtr<qwt::IExcelService> svc = qwt::NewExcelService();
    if (!svc->Open(path)) return -1;
    qwt::ComPtr<qwt::IExcelSheet> sheet;
    svc->GetActiveSheet(sheet);
    qwt::ComPtr<qwt::IExcelCells> cells;
    sheet->GetCells(cells);
    int rows = cells->RowCount();
    std::string t;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCols; ++c) {
            cells->GetText(c, r, t);
            check += static_cast<long>(t.size());
        }
    return seconds(t0);
}

// The floor: every part a reader opens inflated and passed over once (inflatefloor.h), through
// libzip's stream or by libdeflate whole.
double floorOnce(const std::string& path, long& check, bool whole) {
    auto t0 = std::chrono::steady_clock::now();
    const std::size_t tags =
        whole ? qwt::bench::InflateWorkbookPartsWhole(path) : qwt::bench::InflateWorkbookParts(path);
    if (tags == 0) return -1;
    check += static_cast<long>(tags);
    return seconds(t0);
}

int openOnly(const char* path) {
    auto t0 = std::chrono::steady_clock::now();
    qwt::ComPtr<qwt::IExcelService> svc = qwt::NewExcelService();
    if (!svc->Open(path)) {
        std::string why;
        svc->GetLastError(why);
        std::printf("opening failed: %s\n", why.c_str());
        return 1;
    }
    qwt::ComPtr<qwt::IExcelSheets> sheets;
    svc->GetSheets(sheets);
    long cellsRead = 0, chars = 0;
    std::string t;
    for (int i = 0; i < sheets->Count(); ++i) {
        qwt::ComPtr<qwt::IExcelSheet> sheet;
        sheets->GetSheet(i, sheet);
        qwt::ComPtr<qwt::IExcelCells> cells;
        sheet->GetCells(cells);
        int rows = cells->RowCount(), cols = cells->GetColCount();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                cells->GetText(c, r, t);
                chars += static_cast<long>(t.size());
                ++cellsRead;
            }
    }
    std::printf("opened %s: %ld cells read, %ld characters, %.3f s\n", path, cellsRead, chars, seconds(t0));
    return 0;
}

}  // namespace

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open") return openOnly(argv[2]);
    std::string path = (std::filesystem::temp_directory_path() / "qwt_bench_xlsx.xlsx").string();
    double write = 1e9;
    std::vector<double> reads, floors, ratios, libzipFloors, libdeflateFloors;
    long check = 0;
    for (int rep = 0; rep < 3; ++rep) write = std::min(write, writeOnce(path));
    // Floor and read in turns, so that a loaded machine weighs on both alike.
    // The floor of a sample is the faster of libzip's and libdeflate's inflating (which runs first
    // changes from sample to sample).
    for (int rep = 0; rep < 7; ++rep) {
        const bool deflateFirst = rep % 2 == 1;
        const double first = floorOnce(path, check, deflateFirst);
        const double second = floorOnce(path, check, !deflateFirst);
        const double byLibzip = deflateFirst ? second : first, byLibdeflate = deflateFirst ? first : second;
        libzipFloors.push_back(byLibzip);
        libdeflateFloors.push_back(byLibdeflate);
        double f = byLibzip < 0 || byLibdeflate < 0 ? -1 : std::min(byLibzip, byLibdeflate);
        double r = readOnce(path, check);
        if (r < 0 || f < 0) {
            std::printf("reading failed\n");
            return 1;
        }
        floors.push_back(f);
        reads.push_back(r);
        ratios.push_back(r / f);
    }
    double read = median(reads), base = median(floors);
    // What the reader counts as held for the same workbook, per cell: the figure its memory cap
    // is checked against.
    double heldPerCell = 0;
    {
        auto wb = qwt::excel::Workbook::open(path, {});
        heldPerCell = static_cast<double>(wb->heldBytes()) / (static_cast<double>(kRows) * kCols);
    }
    std::filesystem::remove(path);
    std::printf("cells read (check) %ld\n", check);
    std::printf("floor (inflate every part read + one pass) %.3f s, read %.3f s (median ratio %.2fx), write %.3f s\n",
                base, read, median(ratios), write);
    std::printf("floor by libzip %.3f s, by libdeflate %.3f s (medians); the faster of the two each sample\n",
                median(libzipFloors), median(libdeflateFloors));
    std::printf("RESULT xlsx_read_vs_floor %.2f x\n", median(ratios));
    std::printf("RESULT xlsx_floor_libzip_s %.3f s\n", median(libzipFloors));
    std::printf("RESULT xlsx_floor_libdeflate_s %.3f s\n", median(libdeflateFloors));
    std::printf("RESULT xlsx_read_rows_per_s %.0f rows/s\n", kRows / read);
    std::printf("RESULT xlsx_write_rows_per_s %.0f rows/s\n", kRows / write);
    std::printf("RESULT xlsx_read_50k_s %.3f s\n", read);
    std::printf("RESULT xlsx_held_bytes_per_cell %.1f B\n", heldPerCell);
    return 0;
}
