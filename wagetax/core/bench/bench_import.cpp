// A workbook of 50,000 wage rows, written through the spreadsheet service in the layout of the
// wage import template, imported through the wage manager and the accepted records saved, against
// a floor of the same run: inflating every part of the workbook the reader needs with one pass
// over the inflated bytes, plus a plain prepared insert of the same rows into the same columns
// the save writes, in one transaction, straight into the engine. Target: import and save within
// 2.5x that floor in every sample. The workbook's part of the floor is the faster of libzip's and
// libdeflate's inflating in each sample (workbookfloor.h). For reference, the ratio against reading the workbook alone through the spreadsheet service (load
// and the text of every cell) is printed too.
//
// Each sample runs the floor, then the service's reading and the import with its save, on the same
// file, the floor first in even samples and last in odd ones; the medians are compared, and the
// highest sample's ratio is printed beside them.
//
// The workbook read alone is also set against the floor's inflating, sample by sample.
//
// Usage: bench_import [--samples N] [rows]   (default 5 samples of 50000)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/bench/workbookfloor.h"
#include "platform/dbhub/bench/rawfloor.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/importmap.h"
#include "wagetax/core/tests/support/itemmgr.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::wagetax::test;
using namespace qwt::testsupport;
using namespace qwt::bench;

// Import and save within this many times the floor, in every sample.
constexpr double kTarget = 2.5;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string documentNumber(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "1101011990%08d", i);
    return text;
}

void clearMonth(IDBMechanism* db) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), "DELETE FROM QWT_YKYJ_GZXJB WHERE KJYWRID=? AND SDYF=?",
                     {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)}, error))
        fail(error);
}

// The sheet an agent fills from the template: name, document, income, tax-free income, the four
// insurance amounts and a remark; every other column left blank.
void writeWorkbook(const std::string& file, const std::vector<TExcelColumnInfoRec>& map, int rows) {
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    book->GetCells(cells);
    auto col = [&](const char* prop) {
        for (const auto& e : map)
            if (e.PropName == prop) return e.ExcelIndex;
        fail(std::string("no column ") + prop);
    };
    for (const auto& e : map) cells->SetCellText(e.ExcelIndex, 0, e.ExcelCaption);
    const int gh = col("GH"), xm = col("XM"), zzlx = col("ZZLX"), zzhm = col("ZZHM"), sre = col("SRE"),
              mssd = col("MSSD"), ylao = col("BQZXKC.JBYLAOBXF"), yl = col("BQZXKC.JBYLBXF"), sy = col("BQZXKC.SYBXF"),
              gjj = col("BQZXKC.ZFGJJ"), bz = col("BZ");
    for (int i = 1; i <= rows; ++i) {
        cells->SetCellText(gh, i, "G" + std::to_string(i));
        cells->SetCellText(xm, i, "职工" + std::to_string(i));
        cells->SetCellText(zzlx, i, "居民身份证");
        cells->SetCellText(zzhm, i, documentNumber(i));
        cells->SetCellFloat(sre, i, 5000 + (i % 977) * 13.57);
        cells->SetCellFloat(mssd, i, i % 7 == 0 ? 100 : 0);
        cells->SetCellFloat(ylao, i, 400.5);
        cells->SetCellFloat(yl, i, 100.25);
        cells->SetCellFloat(sy, i, 25);
        cells->SetCellFloat(gjj, i, 600);
        if (i % 10 == 0) cells->SetCellText(bz, i, "补发");
    }
    if (!excel->SaveToFile(file)) {
        std::string reason;
        excel->GetLastErrorText(reason);
        fail("workbook not written: " + reason);
    }
    excel->CloseWorkBook();
}

// The workbook loaded and every cell's text read, through the same service the import uses.
void readAlone(const std::string& file, int expectedRows) {
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    if (!excel->LoadFromFile(file)) fail("workbook not read");
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    book->GetCells(cells);
    const int rows = cells->GetRowCount(), cols = cells->GetColCount();
    std::string text;
    std::size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            cells->GetCellText(c, r, text);
            bytes += text.size();
        }
    excel->CloseWorkBook();
    if (rows != expectedRows + 1 || bytes == 0) fail("read " + std::to_string(rows) + " rows");
}

constexpr const char* kSaveColumns =
    "KJYWRID,NSRID,WYID,QSRQ,ZZRQ,SDYF,SDXM,KJYF,SJLY,SRE,MSSD,JBYLAOBXF,JBYLBXF,SYBXF,ZFGJJ,BQZXKCHJ,ZNJYZC,DBYLZC,"
    "JXJYZC,SYLRZC,ZFDKLXZC,ZFZJZC,BQZXFJKCHJ,NJ,SYJKBX,SYYLBX,JCFY,QT,QTJE,BQQTKCHJ,KCJJCHJ,JMSE,YKJSE,GXBZ,BZ,"
    "ZNJYZCLJ,DBYLZCLJ,JXJYZCLJ,SYLRZCLJ,ZFDKLXZCLJ,ZFZJZCLJ,ZXFJKCHJLJ,ZYKCDJZE,SYGS,JNTS,JWTS,JNZF,JWZF";
constexpr int kSaveColumnCount = 48;

// The floor's insert: the rows the import saves, in the save's own columns, through one prepared
// statement in one transaction, into a copy of the wage table in the floor's own database.
void plainInsert(RawFloorDb& rawDb, int rows) {
    std::string sql = std::string("INSERT INTO QWT_YKYJ_GZXJB (") + kSaveColumns + ") VALUES(?";
    for (int i = 1; i < kSaveColumnCount; ++i) sql += ",?";
    sql += ')';
    const std::string month = TestEnv::Month;
    const std::string first = month.substr(0, 4) + "-" + month.substr(4, 2) + "-01";
    const std::string last = month.substr(0, 4) + "-" + month.substr(4, 2) + "-28";
    char wyid[40];
    rawDb.insert(sql, rows, [&](int at, BoundValues& values) {
        const int i = at + 1;
        values.assign(kSaveColumnCount, BoundValue(0.0));
        const Currency sre = Currency::fromDouble(5000 + (i % 977) * 13.57, RoundMode::HalfUp);
        std::snprintf(wyid, sizeof wyid, "%032X%016X", i, i * 7919);
        values[0] = std::int64_t{TestEnv::AgentId};
        values[1] = "BENCHIMP" + std::to_string(i);
        values[2] = std::string(wyid);
        values[3] = first;
        values[4] = last;
        values[5] = month;
        values[6] = std::string("0101");
        values[7] = month;
        values[8] = std::int64_t{0};
        values[9] = StoredMoney(sre);
        values[10] = StoredMoney(Currency::fromDouble(i % 7 == 0 ? 100 : 0, RoundMode::HalfUp));
        values[11] = 400.5;
        values[12] = 100.25;
        values[13] = 25.0;
        values[14] = 600.0;
        values[15] = 1125.75;
        values[30] = 1125.75;
        values[33] = std::int64_t{0};
        values[34] = std::string(i % 10 == 0 ? "补发" : "");
        values[43] = std::string();
    });
}

// The import alone and the save alone of the last run, for the printout.
double g_importMs = 0, g_saveMs = 0;

void importAndSave(TQWT_YKYJ_TaxItemManagerGZXJ* manager, const std::string& file, const std::vector<TExcelColumnInfoRec>& map,
                   int expected) {
    const auto start = Clock::now();
    auto items = makeCom<TQWT_YKYJ_TaxItems>();
    items->SetTableName("QWT_YKYJ_GZXJB");
    auto failed = makeCom<TQWT_YKYJ_TaxItems>();
    std::string keys;
    if (manager->ImportExcelObjects(file, items.get(), failed.get(), map.data(), static_cast<std::int32_t>(map.size()),
                                    keys, nullptr) != 0)
        fail("import failed");
    if (items->GetCount() != expected || failed->GetCount() != 0)
        fail("imported " + std::to_string(items->GetCount()) + ", rejected " + std::to_string(failed->GetCount()));
    g_importMs = msSince(start);
    const auto saving = Clock::now();
    if (manager->SaveObjects(items.get(), "SAVETYPE=INSERT;", nullptr) != 0) fail("save failed");
    g_saveMs = msSince(saving);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 5;
    int rows = 50000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("qwt_bench_import_" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    try {
        env.resetDefaults();
        ManagerDoubles doubles;
        SBCBDouble();
        auto payees = env.payees();
        if (!payees || payees->Init("", 0) != 0) fail("staff register not loaded");
        ComPtr<INsrItems> loaded;
        payees->GetNsrItems(loaded);
        for (int i = 1; i <= rows; ++i) {
            auto p = NewPayee("BENCHIMP" + std::to_string(i), "职工" + std::to_string(i), "", "201", documentNumber(i));
            p->SetRZSGLX(10);
            p->SetNSRZT(0);
            p->SetRZSGRQ(encodeDate(2018, 1, 1));
            loaded->AddNsr(p.get());
        }
        auto db = env.db();
        EnsureWagetaxSchema(db.get());
        clearMonth(db.get());
        auto manager = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
        if (manager->Init() != 0) fail("manager init failed");
        // The template's header, in order, and the map of its columns.
        const auto map = ImportColumnMap(manager.get(), TemplateHeader(manager.get()));
        writeWorkbook(file, map, rows);
        RawFloorDb rawDb(db.get(), {"QWT_YKYJ_GZXJB"});

        WorkbookFloor workbookFloor(file);
        ImportSamples samplesOf;
        std::vector<double> read, readVsInflate;
        for (int s = 0; s < samples; ++s) {
            // Floor and import change places from sample to sample, so that a slow spell of the
            // machine weighs on both.
            auto runFloor = [&] {
                const Timing inflating = workbookFloor.sample(s);
                rawDb.exec("DELETE FROM QWT_YKYJ_GZXJB");
                samplesOf.addFloor(inflating, timed([&] { plainInsert(rawDb, rows); }));
            };
            auto runImport = [&] {
                clearMonth(db.get());
                read.push_back(timed([&] { readAlone(file, rows); }).wall);
                samplesOf.addImport(timed([&] { importAndSave(manager.get(), file, map, rows); }));
            };
            Alternate(s, runFloor, runImport);
            readVsInflate.push_back(read.back() / samplesOf.inflate.back());
            samplesOf.printLast(s, workbookFloor, g_importMs, g_saveMs,
                                ", service reading " + std::to_string(std::lround(read.back())) + " ms");
        }
        clearMonth(db.get());
        std::filesystem::remove(file);
        const auto& [floor, floorCpu, floorFaults, inflate, insert, import, importCpu, importFaults] = samplesOf;
        const double ratio = samplesOf.ratio();
        const double highest = samplesOf.highestRatio();
        const int above = samplesOf.samplesAbove(kTarget);
        std::printf("RESULT import_floor_ms %.1f ms\n", median(floor));
        std::printf("RESULT import_inflate_ms %.1f ms\n", median(inflate));
        workbookFloor.print("import");
        std::printf("RESULT import_plain_insert_ms %.1f ms\n", median(insert));
        std::printf("RESULT import_read_ms %.1f ms\n", median(read));
        std::printf("RESULT import_save_ms %.1f ms\n", median(import));
        std::printf("RESULT import_cpu_ratio %.2f x\n", median(importCpu) / median(floorCpu));
        std::printf("RESULT import_floor_page_faults %.0f\n", median(floorFaults));
        std::printf("RESULT import_page_faults %.0f\n", median(importFaults));
        std::printf("RESULT import_read_ratio %.2f x\n", median(import) / median(read));
        // The workbook read alone in the import's layout against inflating its parts, sample by sample.
        std::printf("RESULT import_read_vs_inflate %.2f x\n", median(readVsInflate));
        std::printf("RESULT import_rows_per_s %.0f rows/s\n", rows / (median(import) / 1000.0));
        std::printf("%d rows: import and save %s (limit %.1f x the floor; %d of %d samples above it)\n", rows,
                    ratio <= kTarget && above == 0 ? "within target" : "ABOVE target", kTarget, above, samples);
        std::printf("RESULT import_ratio %.2f x\n", ratio);
        std::printf("RESULT import_ratio_highest_sample %.2f x\n", highest);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::fprintf(stderr, "bench_import FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
