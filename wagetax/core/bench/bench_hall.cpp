// The hall filing package of a month of 50,000 wage rows declared in detail (ten detail
// workbooks of 5,000 rows in one archive), against its floor: reading the month's rows (the columns
// the return writes) and writing the same bytes once, one fwrite per file of the package. The taxML return of the same month is timed beside it. Aim: the
// package within 20 s, or within 10x the return.
//
// Each sample runs the package, its floor and the return interleaved, and the medians are compared.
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
#include <utility>
#include <vector>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchmonth.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/export/hallexport.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/units.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::testsupport;
using namespace qwt::bench;

// The files of the package folder with their bytes.
std::vector<std::pair<std::string, std::string>> packageFiles(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), LoadFileToString(entry.path().string()));
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 3;
    int rows = 50000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string out =
        (std::filesystem::temp_directory_path() / ("qwt_bench_hall_" + std::to_string(::getpid()))).string() + "/";
    try {
        env.resetDefaults();
        addBenchPayees(rows, 1);
        startDeclareUnits();
        auto db = env.db();
        EnsureWagetaxSchema(db.get());
        clearMonth(db.get());
        fillMonth(db.get(), rows);
        auto info = declaration();
        std::filesystem::create_directories(out);

        const std::string copies = out + "floor/";
        std::vector<double> package, ret, packageCpu, retCpu, floor;
        std::size_t bytes = 0;
        for (int s = 0; s < samples; ++s) {
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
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
            // The floor: the columns of the month's rows read and the same bytes written once.
            const auto files = packageFiles(out);
            if (files.empty()) fail("the package wrote no file");
            std::filesystem::create_directories(copies);
            bytes = 0;
            const Timing writing = timed([&] {
                if (readMonthRows(db.get()) == 0) fail("the floor read no rows");
                for (const auto& [name, content] : files) {
                    const std::string path = copies + name;
                    FILE* f = std::fopen(path.c_str(), "wb");
                    if (!f) fail("cannot write " + path);
                    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
                    if (std::fclose(f) != 0 || !ok) fail("cannot write " + path);
                    bytes += content.size();
                }
            });
            floor.push_back(writing.wall);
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
            std::printf("sample %d: package %.1f ms, the same %zu bytes written once %.1f ms, return %.1f ms\n", s + 1,
                        package.back(), bytes, floor.back(), ret.back());
        }
        clearMonth(db.get());
        std::filesystem::remove_all(out);
        const double ratio = median(package) / median(ret);
        std::printf("RESULT hall_package_ms %.1f ms\n", median(package));
        std::printf("RESULT hall_write_ms %.1f ms\n", median(floor));
        std::printf("RESULT hall_return_ms %.1f ms\n", median(ret));
        std::printf("RESULT hall_cpu_ratio %.2f x\n", median(packageCpu) / std::max(median(retCpu), 0.001));
        std::printf("RESULT hall_rows_per_s %.0f rows/s\n", rows / (median(package) / 1000.0));
        std::printf("%d rows: the package %s (aim: under 20 s or within 10 x the return)\n", rows,
                    median(package) < 20000.0 || ratio <= 10.0 ? "within the aim" : "ABOVE the aim");
        std::printf("RESULT hall_return_ratio %.2f x\n", ratio);
        std::printf("RESULT hall_ratio %.2f x\n", median(package) / median(floor));
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
        std::fprintf(stderr, "bench_hall FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
