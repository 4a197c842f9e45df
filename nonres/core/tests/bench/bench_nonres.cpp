// A workbook of 100,000 non-resident wage rows imported through the shipped wage manager and
// the accepted records saved, against a floor of the same run: inflating every part of the
// workbook the reader needs with one pass over the inflated bytes, plus a plain prepared insert of
// the same rows into the same columns the save writes, in one transaction, straight into the
// engine. Target: import and save within 3x that floor in every sample. The workbook's part of the
// floor is the faster of libzip's and libdeflate's inflating in each sample (workbookfloor.h); floor
// and import change places from sample to sample.
//
// Usage: bench_nonres [--samples N] [rows]   (default 3 samples of 100000)
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/intf/nonresmgr.h"
#include "nonres/core/access.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/fjmmapping.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/bench/workbookfloor.h"
#include "platform/dbhub/bench/rawfloor.h"

namespace {

using namespace qwt;
using namespace qwt::nonres;
using namespace qwt::nonres::test;
using namespace qwt::bench;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

constexpr const char* kColumns = "KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SJLY, SRE, MSSD, YBTSE, BZ, WYID";

BoundValue money2(Currency v) { return v.round2(RoundMode::HalfUp).toDouble(); }

std::string number(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "P%09d", i);
    return text;
}

void clearMonth(IDBMechanism* db) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), "DELETE FROM QWT_FJM_LDSDB WHERE KJYWRID=? AND SDYF=?",
                     {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)}, error))
        fail(error);
}

void writeWorkbook(const std::string& file, const std::string& passport, int rows) {
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    book->GetCells(cells);
    const char* header[] = {"*姓名", "*证件类型", "*证件号码", "*收入额", "免税所得", "备注"};
    for (int c = 0; c < 6; ++c) cells->SetCellText(c, 0, header[c]);
    for (int i = 1; i <= rows; ++i) {
        cells->SetCellText(0, i, "外籍" + std::to_string(i));
        cells->SetCellText(1, i, passport);
        cells->SetCellText(2, i, number(i));
        cells->SetCellFloat(3, i, 20000 + (i % 977) * 13.57);
        cells->SetCellFloat(4, i, i % 7 == 0 ? 100 : 0);
        if (i % 10 == 0) cells->SetCellText(5, i, "补发");
    }
    if (!excel->SaveToFile(file)) fail("workbook not written");
    excel->CloseWorkBook();
}

// The floor's insert: the same rows into the same columns, one prepared statement, one transaction,
// straight into the engine (a copy of the table in a database of the floor's own).
void plainInsert(RawFloorDb& floor, int rows) {
    const std::string sql = std::string("INSERT INTO QWT_FJM_LDSDB (") + kColumns + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)";
    const std::string month = TestEnv::Month;
    char wyid[40];
    floor.insert(sql, rows, [&](int at, BoundValues& values) {
        const int i = at + 1;
        std::snprintf(wyid, sizeof wyid, "%032X", i);
        values = {std::int64_t{TestEnv::AgentId}, "BENCHFJM" + std::to_string(i), std::string("2019-01-01"),
                  std::string("2019-01-31"), month, std::string("0102"), month, std::int64_t{0},
                  money2(Currency::fromDouble(20000 + (i % 977) * 13.57, RoundMode::HalfUp)),
                  money2(Currency::fromDouble(i % 7 == 0 ? 100 : 0, RoundMode::HalfUp)), 0.0,
                  std::string(i % 10 == 0 ? "补发" : ""), std::string(wyid)};
    });
}

double g_importMs = 0, g_saveMs = 0;

void importAndSave(IQWT_FJM_TaxItemManager* manager, const std::string& file, IExcelColumnInfoItems* mapping, int expected) {
    const auto start = Clock::now();
    ComPtr<IQWT_FJM_TaxItems> items, failed;
    manager->NewTaxItems(items);
    manager->NewTaxItems(failed);
    std::string rows;
    if (manager->ImportExcelObjects(file, items.get(), nullptr, rows, mapping, failed.get()) != 0) fail("import failed");
    if (items->GetCount() != expected || failed->GetCount() != 0)
        fail("imported " + std::to_string(items->GetCount()) + ", refused " + std::to_string(failed->GetCount()));
    g_importMs = msSince(start);
    const auto saving = Clock::now();
    std::string command = "SAVETYPE=INSERT;";
    if (manager->SaveObjects(items.get(), command, nullptr) != 0) {
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        fail("save failed: " + text);
    }
    g_saveMs = msSince(saving);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 3;
    int rows = 100000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string file =
        (std::filesystem::temp_directory_path() / ("qwt_bench_nonres_" + std::to_string(::getpid()) + ".xlsx")).string();
    try {
        env.resetDefaults();
        auto payees = env.payees();
        if (!payees || payees->Init("", 0) != 0) fail("staff register not loaded");
        ComPtr<INsrItems> loaded;
        payees->GetNsrItems(loaded);
        std::string passport;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("208", passport);
        for (int i = 1; i <= rows; ++i) {
            auto p = NewPayee("BENCHFJM" + std::to_string(i), "外籍" + std::to_string(i), "", "208", number(i));
            p->SetRZSGLX(10);
            p->SetNSRZT(0);
            p->SetGJ("840");
            loaded->AddNsr(p.get());
        }
        auto db = env.db();
        EnsureNonresSchema(db.get());
        clearMonth(db.get());
        // The shipped module's wage manager, from the factory as the program has it: the managers it
        // reaches (the annual bonus) and the summary its save brings up to date are the module's.
        auto factory = GetServiceFactory();
        if (!factory || !factory->LoadModule(env.programFolder() + "nonrescore.so")) fail("nonrescore.so not loaded");
        auto manager = GetFJMTaxItemManager(ManagerKind::WJRZCGZXJ).as<IQWT_FJM_TaxItemManager>();
        if (!manager) fail("the wage manager is not in the factory");
        const auto mapping = NewMapping({{"XM", "姓名", "*姓名"},
                                         {"ZZLX", "证件类型", "*证件类型"},
                                         {"ZZHM", "证件号码", "*证件号码"},
                                         {"SRE", "收入额", "*收入额"},
                                         {"MSSD", "免税所得", "免税所得"},
                                         {"BZ", "备注", "备注"}});
        writeWorkbook(file, passport, rows);
        RawFloorDb rawDb(db.get(), {"QWT_FJM_LDSDB"});

        WorkbookFloor workbookFloor(file);
        ImportSamples samplesOf;
        for (int s = 0; s < samples; ++s) {
            auto runFloor = [&] {
                const Timing inflating = workbookFloor.sample(s);
                rawDb.exec("DELETE FROM QWT_FJM_LDSDB");
                samplesOf.addFloor(inflating, timed([&] { plainInsert(rawDb, rows); }));
            };
            auto runImport = [&] {
                clearMonth(db.get());
                samplesOf.addImport(timed([&] { importAndSave(manager.get(), file, mapping.get(), rows); }));
            };
            Alternate(s, runFloor, runImport);
            samplesOf.printLast(s, workbookFloor, g_importMs, g_saveMs);
        }
        clearMonth(db.get());
        std::filesystem::remove(file);
        const auto& [floor, floorCpu, floorFaults, inflate, insert, import, importCpu, importFaults] = samplesOf;
        const double ratio = samplesOf.ratio();
        const int above = samplesOf.samplesAbove(3.0);
        std::printf("RESULT nonres_floor_ms %.1f ms\n", median(floor));
        std::printf("RESULT nonres_inflate_ms %.1f ms\n", median(inflate));
        workbookFloor.print("nonres");
        std::printf("RESULT nonres_import_save_ms %.1f ms\n", median(import));
        std::printf("RESULT nonres_import_cpu_ratio %.2f x\n", median(importCpu) / median(floorCpu));
        std::printf("RESULT nonres_floor_page_faults %.0f\n", median(floorFaults));
        std::printf("RESULT nonres_page_faults %.0f\n", median(importFaults));
        std::printf("%d rows: import and save %s (limit 3 x the floor; %d of %d samples above it)\n", rows,
                    ratio <= 3.0 && above == 0 ? "within target" : "ABOVE target", above, samples);
        std::printf("RESULT nonres_import_ratio %.2f x\n", ratio);
        std::printf("RESULT nonres_import_ratio_highest_sample %.2f x\n", samplesOf.highestRatio());
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::fprintf(stderr, "bench_nonres FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
