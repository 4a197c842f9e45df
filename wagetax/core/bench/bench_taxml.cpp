// The taxML return of a month of 100,000 wage rows (each result row with its detail row), written
// by the generator with its archive, against the least any writer of it does: reading the columns
// it writes (the result rows with their detail rows, as text, one plain statement), deflating the
// same bytes once and writing them with one fwrite. Aim: the whole return within 2 s, or within 20x that floor.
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
#include <zlib.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchmonth.h"
#include "wagetax/core/bench/benchtime.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/units.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::testsupport;
using namespace qwt::bench;

// The floor's archive: the document deflated once at the default level, as an archive holds it.
std::string deflated(const std::string& document) {
    uLongf size = compressBound(static_cast<uLong>(document.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(document.data()),
                  static_cast<uLong>(document.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        fail("the floor could not deflate the return");
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 5;
    int rows = 100000;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const std::string plain =
        (std::filesystem::temp_directory_path() / ("qwt_bench_taxml_" + std::to_string(::getpid()) + ".xml")).string();
    std::string archive;
    try {
        env.resetDefaults();
        addBenchPayees(rows);
        startDeclareUnits();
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

            // The same columns read, the same bytes deflated and written with one fwrite.
            const Timing writing = timed([&] {
                if (readMonthRows(db.get()) == 0) fail("the floor read no rows");
                const std::string packed = deflated(document);
                FILE* f = std::fopen(plain.c_str(), "wb");
                if (!f) fail("cannot write " + plain);
                const bool ok = std::fwrite(packed.data(), 1, packed.size(), f) == packed.size();
                if (std::fclose(f) != 0 || !ok) fail("cannot write " + plain);
            });
            write.push_back(writing.wall);
            writeCpu.push_back(writing.cpu);
            std::filesystem::remove(plain);
            std::printf("sample %d: generation %.1f ms, rows read and written plainly %.1f ms (%zu bytes)\n", s + 1, generation.back(),
                        write.back(), bytes);
        }
        clearMonth(db.get());
        const double ratio = median(generation) / median(write);
        std::printf("RESULT taxml_generation_ms %.1f ms\n", median(generation));
        std::printf("RESULT taxml_write_ms %.1f ms\n", median(write));
        std::printf("RESULT taxml_cpu_ratio %.2f x\n", median(generationCpu) / std::max(median(writeCpu), 0.001));
        std::printf("RESULT taxml_rows_per_s %.0f rows/s\n", rows / (median(generation) / 1000.0));
        std::printf("%d rows: the whole return %s (aim: under 2 s or within 20 x reading the rows and writing the "
                    "bytes plainly)\n", rows,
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
