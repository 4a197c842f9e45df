#pragma once
// The month the declaration benchmarks share: a month of wage results, each with its detail row,
// for payees put into the loaded staff list, its declaration record, and the declaration and
// schedule managers registered as the plug-in registers them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "testing/support/env.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/units.h"

namespace qwt::bench {

inline constexpr const char* kBenchMonth = "201902";

[[noreturn]] inline void fail(const std::string& what) { throw std::runtime_error(what); }

inline void run(IDBMechanism* db, const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), sql, values, error)) fail(error);
}

inline void clearMonth(IDBMechanism* db) {
    TransactionGuard transaction(db);
    for (const char* table : {"QWT_YKYJ_GZXJFCB", "QWT_YKYJ_GZXJB", "QWT_YKYJ_GZXJJSB", "QWT_YKYJ_HZSJMXB"})
        run(db, std::string("DELETE FROM ") + table);
    transaction.commit();
}

// Every wage result with its detail row: the full join of the detail list's first block.
inline void fillMonth(IDBMechanism* db, int rows) {
    TransactionGuard transaction(db);
    const BoundValues values{std::int64_t{rows}, std::int64_t{testsupport::TestEnv::AgentId}, std::string(kBenchMonth)};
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

inline ComPtr<wagetax::TYKYJDeclareInfo> declaration() {
    auto info = makeCom<wagetax::TYKYJDeclareInfo>();
    info->SetKJYWRID(testsupport::TestEnv::AgentId);
    info->SetSDYF(kBenchMonth);
    info->SetSBCS(1);
    info->SetSYBZ(0);
    info->SetWYSBH("SB0701_BENCH_20190310101010000_0_01");
    info->SetSBLSH("BENCH201902");
    return info;
}

// Payees "BENCHTAX1".. of the month put into the loaded staff list; declared by sbfs when given.
inline void addBenchPayees(int rows, std::int32_t sbfs = -1) {
    auto payees = testsupport::TestEnv::get().payees();
    if (!payees || payees->Init("", 0) != 0) fail("staff register not loaded");
    ComPtr<INsrItems> loaded;
    payees->GetNsrItems(loaded);
    for (int i = 1; i <= rows; ++i) {
        auto p = testsupport::NewPayee("BENCHTAX" + std::to_string(i), "职工" + std::to_string(i), "", "201",
                                         "110101199001" + std::to_string(100000 + i));
        p->SetSFKCJCFY(1);
        if (sbfs >= 0) p->SetSBFS(sbfs);
        loaded->AddNsr(p.get());
    }
}

// The declaration and schedule managers, registered as the plug-in registers them.
inline void startDeclareUnits() {
    static std::vector<ServiceUnit> units;
    for (void (*add)(wagetax::AddUnit) : {&wagetax::AddDeclareUnits, &wagetax::AddJMXXUnits, &wagetax::AddSYJKBXUnits,
                                 &wagetax::AddSYYLBXUnits})
        add([](const ServiceUnit& unit) { units.push_back(unit); });
    for (const ServiceUnit& unit : units) unit.init();
}

// The floor's reading: the columns the return writes, of the month's result rows with their detail
// rows beside them, as text, in one plain statement.
inline std::size_t readMonthRows(IDBMechanism* db) {
    static const std::string sql =
        "SELECT A.NSRID, A.SDXM, B.SRE, A.SRE, B.MSSD, A.MSSR, A.JCFY, B.JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ, "
        "ZXKC, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ, QTKC, B.ZNJYZC, B.DBYLZC, B.SYLRZC, B.ZFDKLXZC, B.ZFZJZC, "
        "BQZXFJKCHJ, ZXFJKC, YNSSDE, SL, SSKCS, YNSE, B.JMSE, A.JMSE, YINGKJSE, B.YKJSE, A.YKJSE, YBTSE, BZ, SBSJBZ, "
        "B.JCFY, B.JXJYZC, B.ZYKCDJZE, B.DBYLZCLJ, B.SYLRZCLJ, B.ZFDKLXZCLJ, B.ZFZJZCLJ, B.JXJYZCLJ, B.ZNJYZCLJ, "
        "B.ZXFJKCHJLJ, A.ZYKCDJZE FROM QWT_YKYJ_GZXJFCB A LEFT JOIN QWT_YKYJ_GZXJB B ON A.KJYWRID = B.KJYWRID AND "
        "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM WHERE A.KJYWRID = ? AND A.SDYF = ?";
    std::size_t cells = 0;
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    std::string error;
    if (!OpenQuery(q.get(), sql, {std::int64_t{testsupport::TestEnv::AgentId}, std::string(kBenchMonth)}, error))
        throw std::runtime_error("reading the month: " + error);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::vector<ComPtr<IDBValue>> values(static_cast<std::size_t>(rec->GetFieldCount()));
    for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
    std::string text;
    while (!q->Eof()) {
        for (auto& v : values) v->AsText(text);
        cells += values.size();
        q->Next();
    }
    q->Close();
    return cells;
}

}  // namespace qwt::bench
