// Reading and writing a 50,000-row by 30-column workbook, against a baseline measured in the
// same run: unpacking the sheet part with libzip and parsing it with pugixml, no cells taken.
// "bench_xlsx --open FILE" only opens FILE and reads every cell of its sheets, for measuring
// the peak memory of opening a given workbook from outside (/usr/bin/time -v).
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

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

double baselineOnce(const std::string& path, long& check) {
    auto t0 = std::chrono::steady_clock::now();
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) return -1;
    zip_stat_t st;
    zip_stat(za, "xl/worksheets/sheet1.xml", 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen(za, "xl/worksheets/sheet1.xml", 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    zip_discard(za);
    pugi::xml_document doc;
    doc.load_buffer_inplace(data.data(), data.size(), pugi::parse_minimal);
    check += doc.document_element() ? 1 : 0;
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

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open") return openOnly(argv[2]);
    std::string path = (std::filesystem::temp_directory_path() / "qwt_bench_xlsx.xlsx").string();
    double write = 1e9, read = 1e9, base = 1e9;
    long check = 0;
    for (int rep = 0; rep < 3; ++rep) {
        write = std::min(write, writeOnce(path));
        base = std::min(base, baselineOnce(path, check));
        double r = readOnce(path, check);
        if (r < 0) {
            std::printf("reading failed\n");
            return 1;
        }
        read = std::min(read, r);
    }
    // What the reader counts as held for the same workbook, per cell: the figure its memory cap
    // is checked against.
    double heldPerCell = 0;
    {
        auto wb = qwt::excel::Workbook::open(path, {});
        heldPerCell = static_cast<double>(wb->heldBytes()) / (static_cast<double>(kRows) * kCols);
    }
    std::filesystem::remove(path);
    std::printf("cells read (check) %ld\n", check);
    std::printf("baseline unpack+parse %.3f s, read %.3f s (%.2fx baseline), write %.3f s\n", base, read, read / base,
                write);
    std::printf("RESULT xlsx_read_vs_baseline %.2f x\n", read / base);
    std::printf("RESULT xlsx_read_rows_per_s %.0f rows/s\n", kRows / read);
    std::printf("RESULT xlsx_write_rows_per_s %.0f rows/s\n", kRows / write);
    std::printf("RESULT xlsx_read_50k_s %.3f s\n", read);
    std::printf("RESULT xlsx_held_bytes_per_cell %.1f B\n", heldPerCell);
    return 0;
}
