// The taxML return of a month of 100,000 wage rows (each result row with its detail row), written
// by the generator with its archive, against writing the same bytes with one fwrite. Aim: the
// whole return within 2 s, or within 20x the plain write.
//
// Each sample runs the generation and the plain write interleaved, and the medians are compared.
//
// Usage: bench_taxml [--samples N] [rows]   (default 5 samples of 100000)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/support/wtenv.h"
#include "wagetax/core/units.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::wagetax::test;
using namespace qwt::bench;

constexpr const char* kBenchMonth = "201902";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void run(IDBMechanism* db, const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), sql, values, error)) fail(error);
}

void clearMonth(IDBMechanism* db) {
    TransactionGuard transaction(db);
    for (const char* table : {"QWT_YKYJ_GZXJFCB", "QWT_YKYJ_GZXJB", "QWT_YKYJ_GZXJJSB", "QWT_YKYJ_HZSJMXB"})
        run(db, std::string("DELETE FROM ") + table);
    transaction.commit();
}

// Every wage result with its detail row: the full join of the detail list's first block.
void fillMonth(IDBMechanism* db, int rows) {
    TransactionGuard transaction(db);
    const BoundValues values{std::int64_t{rows}, std::int64_t{WtEnv::AgentId}, std::string(kBenchMonth)};
    run(db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO QWT_YKYJ_GZXJFCB (KJYWRID, SDYF, NSRID, SDXM, SRE, MSSR, JCFY, ZXKC, QTKC, ZXFJKC, YNSSDE, SL, "
        "SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, SBSJBZ, ZYKCDJZE) "
        "SELECT ?, ?, 'BENCHTAX' || i, '0101', 24000 + i, 0, 10000, 2400, 300, 4000, 7300 + i, 3, 0, 219.5, 0, "
        "219.5, 100.25, 119.25, 1, 0 FROM n",
        values);
    run(db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, SDYF, NSRID, SDXM, SRE, MSSD, JCFY, JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, "
        "BQZXKCHJ, ZNJYZC, SYLRZC, BQZXFJKCHJ, ZNJYZCLJ, SYLRZCLJ, ZXFJKCHJLJ, JMSE, YKJSE, ZYKCDJZE, BZ) "
        "SELECT ?, ?, 'BENCHTAX' || i, '0101', 12000 + i, 0, 5000, 800, 200, 20, 180, 1200, 1000, 1000, 2000, "
        "2000, 2000, 4000, 0, 100.25, 0, '' FROM n",
        values);
    transaction.commit();
}

ComPtr<TYKYJDeclareInfo> declaration() {
    auto info = makeCom<TYKYJDeclareInfo>();
    info->SetKJYWRID(WtEnv::AgentId);
    info->SetSDYF(kBenchMonth);
    info->SetSBCS(1);
    info->SetSYBZ(0);
    info->SetWYSBH("SB0701_BENCH_20190310101010000_0_01");
    info->SetSBLSH("BENCH201902");
    return info;
}

}  // namespace

// The declaration and schedule managers, registered as the plug-in registers them: the return
// is followed by the month's schedules (none here).
std::vector<ServiceUnit> g_units;
void collectUnit(const ServiceUnit& unit) { g_units.push_back(unit); }

int main(int argc, char** argv) {
    int samples = 5;
    int rows = 100000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = WtEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string plain =
        (std::filesystem::temp_directory_path() / ("qwt_bench_taxml_" + std::to_string(::getpid()) + ".xml")).string();
    std::string archive;
    try {
        env.resetDefaults();
        auto payees = env.payees();
        if (!payees || payees->Init("", 0) != 0) fail("staff register not loaded");
        ComPtr<INsrItems> loaded;
        payees->GetNsrItems(loaded);
        for (int i = 1; i <= rows; ++i) {
            auto p = NewPayee("BENCHTAX" + std::to_string(i), "职工" + std::to_string(i), "", "201",
                              "110101199001" + std::to_string(100000 + i));
            p->SetSFKCJCFY(1);
            loaded->AddNsr(p.get());
        }
        for (void (*add)(AddUnit) : {&AddDeclareUnits, &AddJMXXUnits, &AddSYJKBXUnits, &AddSYYLBXUnits}) add(&collectUnit);
        for (const ServiceUnit& unit : g_units) unit.init();
        auto db = env.db();
        EnsureWagetaxSchema(db.get());
        clearMonth(db.get());
        fillMonth(db.get(), rows);
        auto info = declaration();

        std::vector<double> generation, write, generationCpu, writeCpu;
        std::size_t bytes = 0;
        for (int s = 0; s < samples; ++s) {
            TReportFileGenerator generator;
            ComPtr<IStringList> files;
            GetListFactory()->NewStringList(files);
            const Timing generating = timed([&] {
                if (!generator.GenerateReportFile(info.get(), files.get(), nullptr)) {
                    std::string message;
                    generator.GetErrorInfo()->GetErrorMsg(message);
                    fail("generation failed: " + message);
                }
            });
            generation.push_back(generating.wall);
            generationCpu.push_back(generating.cpu);
            files->GetString(0, archive);
            // Above 50,000 detail rows the return gets no log copy.
            std::string programPath;
            GetGlobalSubAppInfo()->GetPath(programPath);
            if (!programPath.empty() && programPath.back() != '/') programPath += '/';
            if (rows > kReportBackupMaxRows &&
                std::filesystem::exists(programPath + "Logs/Reports/SB0701_BENCH_20190310101010000_0_01.zip"))
                fail("a log copy was kept for more than 50,000 rows");
            std::string folder;
            GetGlobalSubAppInfo()->GetTempPath(folder);
            if (!folder.empty() && folder.back() != '/') folder += '/';
            const std::string document = LoadFileToString(folder + kReturnFileName);
            bytes = document.size();
            std::filesystem::remove(archive);

            // The same bytes written with one fwrite.
            const Timing writing = timed([&] {
                FILE* f = std::fopen(plain.c_str(), "wb");
                if (!f) fail("cannot write " + plain);
                const bool ok = std::fwrite(document.data(), 1, document.size(), f) == document.size();
                if (std::fclose(f) != 0 || !ok) fail("cannot write " + plain);
            });
            write.push_back(writing.wall);
            writeCpu.push_back(writing.cpu);
            std::filesystem::remove(plain);
            std::printf("sample %d: generation %.1f ms, plain write %.1f ms (%zu bytes)\n", s + 1, generation.back(),
                        write.back(), bytes);
        }
        clearMonth(db.get());
        const double ratio = median(generation) / median(write);
        std::printf("RESULT taxml_generation_ms %.1f ms\n", median(generation));
        std::printf("RESULT taxml_write_ms %.1f ms\n", median(write));
        std::printf("RESULT taxml_cpu_ratio %.2f x\n", median(generationCpu) / std::max(median(writeCpu), 0.001));
        std::printf("RESULT taxml_rows_per_s %.0f rows/s\n", rows / (median(generation) / 1000.0));
        std::printf("%d rows: the whole return %s (aim: under 2 s or within 20 x the plain write)\n", rows,
                    median(generation) < 2000.0 || ratio <= 20.0 ? "within the aim" : "ABOVE the aim");
        std::printf("RESULT taxml_ratio %.2f x\n", ratio);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(plain, ec);
        std::fprintf(stderr, "bench_taxml FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
