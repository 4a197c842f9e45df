// The hall filing package of a month of 50,000 wage rows declared in detail (ten detail
// workbooks of 5,000 rows in one archive), against the taxML return of the same month. Aim: the
// package within 20 s, or within 10x the return.
//
// Each sample runs the package and the return interleaved, and the medians are compared.
//
// Usage: bench_hall [--samples N] [rows]   (default 3 samples of 50000)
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
#include "wagetax/core/export/hallexport.h"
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

// Every wage result with its detail row.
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
    int samples = 3;
    int rows = 50000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = WtEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string out =
        (std::filesystem::temp_directory_path() / ("qwt_bench_hall_" + std::to_string(::getpid()))).string() + "/";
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
            p->SetSBFS(1);
            loaded->AddNsr(p.get());
        }
        for (void (*add)(AddUnit) : {&AddDeclareUnits, &AddJMXXUnits, &AddSYJKBXUnits, &AddSYYLBXUnits}) add(&collectUnit);
        for (const ServiceUnit& unit : g_units) unit.init();
        auto db = env.db();
        EnsureWagetaxSchema(db.get());
        clearMonth(db.get());
        fillMonth(db.get(), rows);
        auto info = declaration();
        std::filesystem::create_directories(out);

        std::vector<double> package, ret, packageCpu, retCpu;
        for (int s = 0; s < samples; ++s) {
            const Timing packing = timed([&] {
                TQWT_YKYJ_ExportHallExcel exporter;
                if (exporter.ExportExcel(info.get(), out, nullptr, "bench") != 0) {
                    std::string message;
                    exporter.GetErrorInfo()->GetErrorMsg(message);
                    fail("package failed: " + message);
                }
            });
            package.push_back(packing.wall);
            packageCpu.push_back(packing.cpu);
            std::string archive;
            const Timing returning = timed([&] {
                TReportFileGenerator generator;
                ComPtr<IStringList> files;
                GetListFactory()->NewStringList(files);
                if (!generator.GenerateReportFile(info.get(), files.get(), nullptr)) {
                    std::string message;
                    generator.GetErrorInfo()->GetErrorMsg(message);
                    fail("return failed: " + message);
                }
                files->GetString(0, archive);
            });
            ret.push_back(returning.wall);
            retCpu.push_back(returning.cpu);
            std::filesystem::remove(archive);
            std::printf("sample %d: package %.1f ms, return %.1f ms\n", s + 1, package.back(), ret.back());
        }
        clearMonth(db.get());
        std::filesystem::remove_all(out);
        const double ratio = median(package) / median(ret);
        std::printf("RESULT hall_package_ms %.1f ms\n", median(package));
        std::printf("RESULT hall_return_ms %.1f ms\n", median(ret));
        std::printf("RESULT hall_cpu_ratio %.2f x\n", median(packageCpu) / std::max(median(retCpu), 0.001));
        std::printf("RESULT hall_rows_per_s %.0f rows/s\n", rows / (median(package) / 1000.0));
        std::printf("%d rows: the package %s (aim: under 20 s or within 10 x the return)\n", rows,
                    median(package) < 20000.0 || ratio <= 10.0 ? "within the aim" : "ABOVE the aim");
        std::printf("RESULT hall_ratio %.2f x\n", ratio);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
        std::fprintf(stderr, "bench_hall FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
