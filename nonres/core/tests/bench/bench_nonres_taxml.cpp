// The non-resident taxML return of a month of 100,000 wage rows, written by the generator with its
// schedules and its package, against the least any writer of it does: reading the same rows
// (every column as text, one plain statement) and writing the same bytes with one fwrite.
// Aim: within 20x that floor.
//
// Usage: bench_nonres_taxml [--samples N] [rows]   (default 5 samples of 100000)
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "nonres/core/access.h"
#include "kernel/bo/categoryconfig.h"
#include "nonres/core/category/category_manager.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"
#include "nonres/core/declare/reportgen.h"
#include "nonres/core/schedules/gqzr.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/schema.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchmonth.h"
#include "wagetax/core/bench/benchtime.h"

namespace {

using namespace qwt;
using namespace qwt::nonres;
using namespace qwt::bench;
using qwt::testsupport::TestEnv;

// The clearing, the fill, the floor's read and the declaration's SDYF all use this month; if one
// differs, the floor finds no rows or the generator is measured on another month.
constexpr const char* kNrBenchMonth = "201910";

// Runs before the fill as well as at the end: the fill only adds rows, so those left by a broken
// run would otherwise be counted twice.
void clearNonresMonth(IDBMechanism* db) {
    TransactionGuard transaction(db);
    run(db, "DELETE FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ?",
        {std::int64_t{TestEnv::AgentId}, std::string(kNrBenchMonth)});
    transaction.commit();
}

// One recursive statement makes rows 1 to the given count. SRE less JCFY gives YNSSDE: row 1 holds
// 30001 - 5000 = 25001. The seed row comes out before the limit is tested, so a count below 1
// still inserts one row.
void fillNonresMonth(IDBMechanism* db, int rows) {
    TransactionGuard transaction(db);
    // The placeholders bind in the order of the text: the row limit inside the WITH part first,
    // then the agent and the month of the SELECT.
    run(db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO QWT_FJM_LDSDB (KJYWRID, SDYF, NSRID, SDXM, SRE, JCFY, YNSSDE, SL, SSKCS, YNSE, YKJSE, YBTSE, BZ) "
        "SELECT ?, ?, 'BENCHTAX' || i, '0102', 30000 + i, 5000, 25000 + i, 20, 1410, 3590, 0, 3590, '' FROM n",
        {std::int64_t{rows}, std::int64_t{TestEnv::AgentId}, std::string(kNrBenchMonth)});
    transaction.commit();
}

// Returns the cells read, not the rows: 2 rows of 10 columns give 20. Zero means an empty month,
// which the caller treats as a failure.
std::size_t readNonresRows(IDBMechanism* db) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    std::string error;
    if (!OpenQuery(q.get(), "SELECT * FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ?",
                   {std::int64_t{TestEnv::AgentId}, std::string(kNrBenchMonth)}, error))
        fail("reading the rows: " + error);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::vector<ComPtr<IDBValue>> values(static_cast<std::size_t>(rec->GetFieldCount()));
    // The value objects are fetched once, before the loop, and read again after each Next, so the
    // loop relies on them following the query's current row.
    for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
    std::size_t cells = 0;
    std::string text;
    while (!q->Eof()) {
        for (auto& v : values) v->AsText(text);
        cells += values.size();
        q->Next();
    }
    q->Close();
    return cells;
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
    // The process id keeps two runs at the same time off each other's file. The path is declared
    // outside the try so that the handler can remove it too.
    const std::string plain = (std::filesystem::temp_directory_path() /
                               ("qwt_bench_nonres_taxml_" + std::to_string(::getpid()) + ".xml")).string();
    try {
        env.resetDefaults();
        addBenchPayees(rows);
        auto db = env.db();
        NonresDatabase();
        EnsureFJMDeclareSchema(db.get());
        EnsureSchedSchema(db.get());
        // The schedules find the month through the family's root manager.
        static CategoryConfigDocument config = LoadRootText("<Root></Root>");
        // The configuration is static, so the root handed over here outlives this block even if
        // the factory still holds the manager.
        auto category = makeCom<TQWT_FJM_CategoryManager>(config.root);
        GetServiceFactory()->RegisterService(IQWT_FJM_CategoryManager::IID,
                                             static_cast<IQWT_FJM_CategoryManager*>(category.get()));
        auto jmxx = makeCom<TQWT_FJM_JMXXManager>();
        auto gqzr = makeCom<TFJM_GQZRFB_Manager>();
        GetServiceFactory()->RegisterService(FJMJMXXManagerIID, static_cast<IQWT_FJM_JMXXManager*>(jmxx.get()));
        GetServiceFactory()->RegisterService(FJMGQZRFBManagerIID, static_cast<IFJM_GQZRFB_Manager*>(gqzr.get()));
        clearNonresMonth(db.get());
        fillNonresMonth(db.get(), rows);
        ComPtr<IQWT_DeclareInfo> info = NewFJMDeclareInfo();
        // Agent and month must be those the fill wrote.
        info->SetKJYWRID(TestEnv::AgentId);
        info->SetSDYF(kNrBenchMonth);
        info->SetSBCS(1);
        info->SetWYSBH("SB0703_BENCH_20191010101010000_0_01");
        info->SetSBLSH("BENCH201910");

        std::vector<double> generation, write;
        std::size_t bytes = 0;
        for (int s = 0; s < samples; ++s) {
            // A new generator for each sample, so that no file list or error carries over from the
            // one before.
            TFJMReportFileGenerator generator;
            std::string package;
            const Timing generating = timed([&] {
                if (!generator.GenerateReportFile(info.get(), package, nullptr)) {
                    std::string message;
                    generator.GetErrorInfo()->GetErrorMsg(message);
                    fail("generation failed: " + message);
                }
            });
            generation.push_back(generating.wall);
            // The floor writes these very bytes, so generation has to come first in each sample.
            // The loading lies outside both timings.
            const std::string document = LoadFileToString(generator.PackageFiles().front());
            bytes = document.size();
            std::filesystem::remove(package);
            const Timing writing = timed([&] {
                if (readNonresRows(db.get()) == 0) fail("the floor read no rows");
                FILE* f = std::fopen(plain.c_str(), "wb");
                if (!f) fail("cannot write " + plain);
                const bool ok = std::fwrite(document.data(), 1, document.size(), f) == document.size();
                // fclose stands first in the condition so that the file is closed even after a
                // short fwrite. Its result counts as well, since buffered bytes may only reach the
                // disk on closing.
                if (std::fclose(f) != 0 || !ok) fail("cannot write " + plain);
            });
            write.push_back(writing.wall);
            std::filesystem::remove(plain);
            std::printf("sample %d: generation %.1f ms, rows read and written plainly %.1f ms (%zu bytes)\n", s + 1,
                        generation.back(), write.back(), bytes);
        }
        clearNonresMonth(db.get());
        // The medians are divided, not the samples' own ratios: generations of 100, 110 and 900 ms
        // over writes of 10, 10 and 12 ms give 110 / 10 = 11, and the slow sample does not show.
        const double ratio = median(generation) / median(write);
        std::printf("RESULT nonres_taxml_generation_ms %.1f ms\n", median(generation));
        std::printf("RESULT nonres_taxml_write_ms %.1f ms\n", median(write));
        // The verdict is only printed: a ratio above 20 still ends with exit code 0, and 1 is kept
        // for failures.
        std::printf("%d rows: %s (aim: within 20 x reading the rows and writing the bytes plainly)\n", rows,
                    ratio <= 20.0 ? "within the aim" : "ABOVE the aim");
        std::printf("RESULT nonres_taxml_ratio %.2f x\n", ratio);
    } catch (const std::exception& e) {
        // The overload with an error code does not throw on a file system error, which would
        // otherwise leave the handler before the message is printed.
        std::error_code ec;
        std::filesystem::remove(plain, ec);
        std::fprintf(stderr, "bench_nonres_taxml FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
