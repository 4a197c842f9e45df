// A workbook of 100,000 interest rows imported through the classified-income item manager (each
// row matched to its payee, calculated and checked) and the accepted records saved, against a
// floor of the same run: inflating every part of the workbook the reader needs with one pass over
// the inflated bytes, plus a plain prepared insert of the very rows the save wrote, in one
// transaction, straight into the engine. Target: import and save within 3x that floor in every
// sample. The workbook's part of the floor is the faster of libzip's and libdeflate's inflating in
// each sample (workbookfloor.h); floor and import change places from sample to sample.
//
// Usage: bench_classinc [--samples N] [rows]   (default 3 samples of 100000)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "classinc/core/records/declareinfo.h"
#include "classinc/core/managers/families.h"
#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/rendezvous.h"
#include "nonres/core/tests/support/fjmmapping.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/bench/workbookfloor.h"
#include "platform/dbhub/bench/rawfloor.h"

namespace {

using namespace qwt;
using namespace qwt::classinc;
using namespace qwt::bench;
using qwt::nonres::test::NewMapping;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string number(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "1101011990%08d", i);
    return text;
}

void clearMonth(IDBMechanism* db) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), "DELETE FROM QWT_FLSD_MXB WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}}, error))
        fail(error);
}

void writeWorkbook(const std::string& file, const std::string& idCard, const std::string& item, int rows) {
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    book->GetCells(cells);
    const char* header[] = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*收入", "免税收入", "备注"};
    for (int c = 0; c < 7; ++c) cells->SetCellText(c, 0, header[c]);
    for (int i = 1; i <= rows; ++i) {
        cells->SetCellText(0, i, "储户" + std::to_string(i));
        cells->SetCellText(1, i, idCard);
        cells->SetCellText(2, i, number(i));
        cells->SetCellText(3, i, item);
        cells->SetCellFloat(4, i, 2000 + (i % 977) * 13.57);
        cells->SetCellFloat(5, i, i % 7 == 0 ? 100 : 0);
        if (i % 10 == 0) cells->SetCellText(6, i, "季度结息");
    }
    if (!excel->SaveToFile(file)) fail("workbook not written");
    excel->CloseWorkBook();
}

// The floor's insert: the very rows the save wrote, every column, one prepared statement, one
// transaction, straight into the engine (a copy of the table in a database of the floor's own).
void plainInsert(RawFloorDb& raw, const TableRows& written) {
    raw.exec("DELETE FROM QWT_FLSD_MXB");
    raw.insert(written.insertSql, static_cast<int>(written.rows.size()),
               [&](int i, BoundValues& values) { values = written.rows[static_cast<std::size_t>(i)]; });
}

double g_importMs = 0, g_saveMs = 0;

void importAndSave(IQWT_FLSD_TaxItemManager* manager, const std::string& file, IExcelColumnInfoItems* mapping,
                   int expected) {
    const auto start = Clock::now();
    ComPtr<IQWT_FLSD_TaxItems> items, failed;
    manager->NewTaxItems(items);
    manager->NewTaxItems(failed);
    std::string rows;
    if (manager->ImportExcelObjects(file, items.get(), failed.get(), mapping, rows, nullptr) != 0) fail("import failed");
    if (items->GetCount() != expected || failed->GetCount() != 0)
        fail("imported " + std::to_string(items->GetCount()) + ", refused " + std::to_string(failed->GetCount()));
    g_importMs = msSince(start);
    const auto saving = Clock::now();
    std::string command = "SAVETYPE=INSERT;";
    if (manager->SaveObjects(items.get(), command, nullptr) != 0) fail("save failed");
    g_saveMs = msSince(saving);
}

// The four managers and the category manager, the factory's instances of their GUIDs.
void registerManagers() {
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) fail("no service factory");
    for (const auto& entry : FLSDServiceTable())
        if (entry.cls) factory->RegisterService(*Guid::fromString(entry.guid), entry.cls->create().get());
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
        (std::filesystem::temp_directory_path() / ("qwt_bench_classinc_" + std::to_string(::getpid()) + ".xlsx")).string();
    try {
        env.resetDefaults();
        registerManagers();
        auto payees = env.payees();
        if (!payees || payees->Init("", 0) != 0) fail("staff register not loaded");
        ComPtr<INsrItems> loaded;
        payees->GetNsrItems(loaded);
        std::string idCard, item;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", idCard);
        IncomeItemDict()->GetNameByCode(ItemCode(&ISDXMCodeDict::Get0707DM), item);
        for (int i = 1; i <= rows; ++i) {
            auto p = NewPayee("BENCHFLSD" + std::to_string(i), "储户" + std::to_string(i), "", "201", number(i));
            p->SetNSRZT(0);
            loaded->AddNsr(p.get());
        }
        auto db = env.db();
        EnsureClassincSchema(db.get());
        clearMonth(db.get());
        auto manager = GetFLSDManager(FLSDManager::LGH).as<IQWT_FLSD_TaxItemManager>();
        if (!manager || manager->Init() != 0) fail("manager init failed");
        const auto mapping = NewMapping({{"XM", "姓名", "*姓名"},
                                         {"ZZLX", "证件类型", "*证件类型"},
                                         {"ZZHM", "证件号码", "*证件号码"},
                                         {"SDXM", "所得项目", "*所得项目"},
                                         {"SRE", "收入", "*收入"},
                                         {"MSSD", "免税收入", "免税收入"},
                                         {"BZ", "备注", "备注"}});
        writeWorkbook(file, idCard, item, rows);

        // A first import, untimed, gives the rows the floor writes.
        clearMonth(db.get());
        importAndSave(manager.get(), file, mapping.get(), rows);
        const TableRows written = snapshotRows(db.get(), "QWT_FLSD_MXB", TestEnv::AgentId);
        if (static_cast<int>(written.rows.size()) != rows) fail("the save wrote " + std::to_string(written.rows.size()));
        RawFloorDb raw(db.get(), {"QWT_FLSD_MXB"});
        WorkbookFloor workbookFloor(file);
        ImportSamples samplesOf;
        for (int s = 0; s < samples; ++s) {
            auto runFloor = [&] {
                const Timing inflating = workbookFloor.sample(s);
                samplesOf.addFloor(inflating, timed([&] { plainInsert(raw, written); }));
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
        std::printf("RESULT classinc_floor_ms %.1f ms\n", median(floor));
        std::printf("RESULT classinc_inflate_ms %.1f ms\n", median(inflate));
        workbookFloor.print("classinc");
        std::printf("RESULT classinc_import_save_ms %.1f ms\n", median(import));
        std::printf("RESULT classinc_import_cpu_ratio %.2f x\n", median(importCpu) / median(floorCpu));
        std::printf("%d rows: import and save %s (limit 3 x the floor; %d of %d samples above it)\n", rows,
                    ratio <= 3.0 && above == 0 ? "within target" : "ABOVE target", above, samples);
        std::printf("RESULT classinc_import_ratio %.2f x\n", ratio);
        std::printf("RESULT classinc_import_ratio_highest_sample %.2f x\n", samplesOf.highestRatio());
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::fprintf(stderr, "bench_classinc FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
