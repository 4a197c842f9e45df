#include "wagetax/core/records/schema.h"

#include <initializer_list>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/db/dbschema.h"

namespace qwt::wagetax {

namespace {

// Columns every detail row of an income item carries.
constexpr const char* kDetailHead =
    "KJYWRID INTEGER NOT NULL, WYID TEXT, NSRID TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, QSRQ TEXT, ZZRQ TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, NJ NUMERIC DEFAULT 0, "
    "SYJKBX NUMERIC DEFAULT 0, SYYLBX NUMERIC DEFAULT 0, QT NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "YXKCDSF NUMERIC DEFAULT 0, ZYCB NUMERIC DEFAULT 0, QTJE NUMERIC DEFAULT 0, BQQTKCHJ NUMERIC DEFAULT 0, "
    "KCJJCHJ NUMERIC DEFAULT 0, ZYKCDJZE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, "
    "GXBZ INTEGER DEFAULT 1, BZ TEXT";

// The summary rows and their amendment backup: no unique key, since a single save inserts a new
// row whatever is saved already.
constexpr const char* kSummaryColumns =
    "KJYWRID INTEGER NOT NULL, WYID TEXT, QSRQ TEXT, ZZRQ TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, JBYLAOBXF NUMERIC DEFAULT 0, "
    "JBYLBXF NUMERIC DEFAULT 0, SYBXF NUMERIC DEFAULT 0, ZFGJJ NUMERIC DEFAULT 0, BQZXKCHJ NUMERIC DEFAULT 0, "
    "NJ NUMERIC DEFAULT 0, SYJKBX NUMERIC DEFAULT 0, SYYLBX NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "QT NUMERIC DEFAULT 0, QTJE NUMERIC DEFAULT 0, BQQTKCHJ NUMERIC DEFAULT 0, KCJJCHJ NUMERIC DEFAULT 0, "
    "JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, GXBZ INTEGER DEFAULT 1, BZ TEXT, "
    "ZNJYZC NUMERIC DEFAULT 0, DBYLZC NUMERIC DEFAULT 0, JXJYZC NUMERIC DEFAULT 0, SYLRZC NUMERIC DEFAULT 0, "
    "ZFDKLXZC NUMERIC DEFAULT 0, ZFZJZC NUMERIC DEFAULT 0, BQZXFJKCHJ NUMERIC DEFAULT 0, "
    "ZNJYZCLJ NUMERIC DEFAULT 0, DBYLZCLJ NUMERIC DEFAULT 0, JXJYZCLJ NUMERIC DEFAULT 0, "
    "SYLRZCLJ NUMERIC DEFAULT 0, ZFDKLXZCLJ NUMERIC DEFAULT 0, ZFZJZCLJ NUMERIC DEFAULT 0, "
    "ZXFJKCHJLJ NUMERIC DEFAULT 0, ZYKCDJZE NUMERIC DEFAULT 0, FY NUMERIC DEFAULT 0, LJSRE NUMERIC DEFAULT 0, "
    "LJFY NUMERIC DEFAULT 0, LJJCFY NUMERIC DEFAULT 0, LJZXKC NUMERIC DEFAULT 0, LJQTKC NUMERIC DEFAULT 0, "
    "LJZYKCDJZE NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, SSKCS NUMERIC DEFAULT 0, "
    "YNSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, YJCFY NUMERIC DEFAULT 0, YXKCDSF NUMERIC DEFAULT 0";

std::vector<std::string> version1() {
    const std::string head = kDetailHead;
    return {
        std::string("CREATE TABLE IF NOT EXISTS QWT_YKYJ_HZSJMXB (") + kSummaryColumns + ")",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_HZSJMXB_SDYF ON QWT_YKYJ_HZSJMXB (KJYWRID, SDYF, SDXM)",
        std::string("CREATE TABLE IF NOT EXISTS QWT_YKYJ_HZSJMXBBG (") + kSummaryColumns + ")",
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_QNJMXB (" + head +
            ", DYGZ NUMERIC DEFAULT 0, DYGZJCFY NUMERIC DEFAULT 0, YGZXJSDYJCFYECE NUMERIC DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_QNJMXB_NSR ON QWT_YKYJ_QNJMXB (KJYWRID, NSRID, SDYF)",
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_GRGQJLSRMXB (" + head +
            ", LJSRE NUMERIC DEFAULT 0, SYGS TEXT, JNTS NUMERIC DEFAULT 0, JWTS NUMERIC DEFAULT 0, "
            "JNZF NUMERIC DEFAULT 0, JWZF NUMERIC DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_GRGQJLSRMXB_NSR ON QWT_YKYJ_GRGQJLSRMXB (KJYWRID, NSRID, SDYF)",
        // The equity-incentive results of the calculation: one row per payee and month.
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_GRGQJLSRJSB (KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, "
        "SDYF TEXT NOT NULL, SDXM TEXT, SRE NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, "
        "SSKCS NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, "
        "YBTSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, PRIMARY KEY (KJYWRID, NSRID, SDYF))",
    };
}

// The calculation: the detail tables of the other items (the columns the calculation reads and
// writes; their managers add their own), the result tables (exactly the columns the results
// write, since the loading statements join them with the detail tables by unqualified names),
// the previous-period amounts and the yearly basic-deduction list.
std::vector<std::string> version2() {
    const std::string head = kDetailHead;
    const std::string money = " NUMERIC DEFAULT 0";
    auto amounts = [&](std::initializer_list<const char*> names) {
        std::string out;
        for (const char* n : names) out += std::string(", ") + n + money;
        return out;
    };
    auto detail = [&](const char* table, const std::string& extra) {
        return std::vector<std::string>{
            std::string("CREATE TABLE IF NOT EXISTS ") + table + " (" + head + extra + ")",
            std::string("CREATE INDEX IF NOT EXISTS IDX_") + table + "_NSR ON " + table + " (KJYWRID, SDYF, NSRID)",
        };
    };
    // Results keyed by agent, month, payee and whatever else tells one result from another.
    auto result = [&](const char* table, const std::string& columns, const char* key) {
        return std::string("CREATE TABLE IF NOT EXISTS ") + table + " (" + columns + ", PRIMARY KEY (" + key + "))";
    };
    std::vector<std::string> all;
    auto add = [&](std::vector<std::string> more) { all.insert(all.end(), more.begin(), more.end()); };
    add(detail("QWT_YKYJ_GZXJB",
               amounts({"BQZXKCHJ", "BQZXFJKCHJ", "ZNJYZC", "ZFDKLXZC", "ZFZJZC", "SYLRZC", "JXJYZC", "ZXFJKCHJLJ",
                        "ZNJYZCLJ", "ZFDKLXZCLJ", "ZFZJZCLJ", "SYLRZCLJ", "JXJYZCLJ"})));
    add(detail("QWT_YKYJ_FGZXJB", amounts({"FY"})));
    add(detail("QWT_YKYJ_NJLQMXB", amounts({"YWSJFE", "QBJFE"}) +
                                       ", FTYFS INTEGER DEFAULT 0, SFYCXLQ INTEGER DEFAULT 0, LQFS TEXT, LQYY TEXT"));
    add(detail("QWT_YKYJ_JCLDHTYCXBCB", ""));
    add(detail("QWT_YKYJ_TQTXMXB", ", YearNum INTEGER DEFAULT 0"));
    add(detail("QWT_YKYJ_YQFZRSRMXB", ""));
    add(detail("QWT_YKYJ_DWDJXZGSFMXB", ""));
    add(detail("QWT_YKYJ_NTBCMXB", ", FTYFS INTEGER DEFAULT 0"));
    add(detail("QWT_YKYJ_SSDYXSYYLJMXB", ""));
    all.push_back("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_QNJMXB_MONTH ON QWT_YKYJ_QNJMXB (KJYWRID, SDYF, NSRID)");
    all.push_back(
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_GRGQJLSRMXB_MONTH ON QWT_YKYJ_GRGQJLSRMXB (KJYWRID, SDYF, NSRID)");

    const std::string ids = "KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, NSRID TEXT NOT NULL";
    all.push_back(result("QWT_YKYJ_GZXJJSB",
                         ids + amounts({"SRE", "MSSR", "ZXKC", "QTKC", "ZXFJKC", "KCXMHJ", "JCFY", "YNSSDE", "SL",
                                        "SSKCS", "YNSE", "JMSE", "YINGKJSE", "YKJSE", "YBTSE", "ZYKCDJZE"}),
                         "KJYWRID, SDYF, NSRID"));
    // One row per sub-item; not unique, so that a payee's sub-items are never refused as doubles.
    all.push_back("CREATE TABLE IF NOT EXISTS QWT_YKYJ_GZXJFCB (" + ids + ", SDXM TEXT" +
                  amounts({"SRE", "MSSR", "ZXKC", "ZXFJKC", "QTKC", "JCFY", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE",
                           "YINGKJSE", "YKJSE", "YBTSE"}) +
                  ", SBSJBZ INTEGER DEFAULT 0" + amounts({"ZYKCDJZE"}) + ")");
    all.push_back("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_GZXJFCB_NSR ON QWT_YKYJ_GZXJFCB (KJYWRID, SDYF, NSRID)");
    const std::string coded = ids + ", SDXM TEXT NOT NULL";
    const std::string common =
        amounts({"KCXMHJ", "JCFY", "YNSSDE", "SL", "SSKCS", "YNSE", "YINGKJSE", "YBTSE", "ZYKCDJZE"});
    all.push_back(result("QWT_YKYJ_FGZXJJSB", coded + common + ", WYID TEXT NOT NULL DEFAULT ''",
                         "KJYWRID, SDYF, NSRID, SDXM, WYID"));
    all.push_back(result("QWT_YKYJ_FGZXJLJJSB",
                         coded + amounts({"SRE", "MSSR", "QTKC", "KCXMHJ", "JCFY", "YNSSDE", "SL", "SSKCS", "YNSE",
                                          "JMSE", "YINGKJSE", "YKJSE", "YBTSE", "ZYKCDJZE", "FY"}),
                         "KJYWRID, SDYF, NSRID, SDXM"));
    all.push_back(result("QWT_YKYJ_QNJMXJSB", coded + common + amounts({"DYGZ", "DYGZJCFY", "YGZXJSDYJCFYECE"}),
                         "KJYWRID, SDYF, NSRID, SDXM"));
    for (const char* table : {"QWT_YKYJ_NJLQJSB", "QWT_YKYJ_JCLDHTYCXBCJSB", "QWT_YKYJ_YQFZRSRJSB", "QWT_YKYJ_TQTXJSB"})
        all.push_back(result(table, coded + common, "KJYWRID, SDYF, NSRID, SDXM"));
    const std::string noJcfy = amounts({"KCXMHJ", "ZYKCDJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "YINGKJSE", "YBTSE"});
    for (const char* table : {"QWT_YKYJ_DWDJXZGSFJSB", "QWT_YKYJ_SSDYXSYYLJJSB"})
        all.push_back(result(table, coded + noJcfy, "KJYWRID, SDYF, NSRID, SDXM"));
    all.push_back(result("QWT_YKYJ_NTBCJSB", coded + amounts({"DYGZ"}) + noJcfy, "KJYWRID, SDYF, NSRID, SDXM"));

    all.push_back(result("QWT_YKYJ_WYLJB",
                         coded + amounts({"SRE", "MSSR", "ZXKC", "ZXFJKC", "QTKC", "JMSE", "YKJSE"}) +
                             ", GXBZ INTEGER DEFAULT 1" +
                             amounts({"ZNJYZC", "SYLRZC", "ZFDKLXZC", "ZFZJZC", "JXJYZC", "ZYKCDJZE", "FY", "JCFY"}),
                         "KJYWRID, SDYF, NSRID, SDXM"));
    all.push_back(result("QWT_YKYJ_KC6W",
                         "KJYWRID INTEGER NOT NULL, KCND TEXT NOT NULL, NSRID TEXT NOT NULL, SFKC INTEGER DEFAULT 0",
                         "KJYWRID, KCND, NSRID"));
    return all;
}

// The deduction amounts the payees declared (kept by the special-deduction collection; the
// automatic fill of the wage rows reads them) and the wage rows' social-insurance columns that
// the detail export reads.
std::vector<std::string> version3() {
    return {
        "CREATE TABLE IF NOT EXISTS QWT_ZXFJKC_KCJEB (kjywrid INTEGER NOT NULL, nsrid TEXT NOT NULL, bsnd TEXT, "
        "kclx TEXT, kcyxqq TEXT, kcyxqz TEXT, kcje NUMERIC DEFAULT 0, ydbz INTEGER DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_ZXFJKC_KCJEB_NSR ON QWT_ZXFJKC_KCJEB (kjywrid, nsrid, bsnd)",
    };
}

// The detail tables whose rows are read one payee at a time over a span of months (the payee's
// year in the wage manager, the accumulation of one payee): the month indexes put the month first,
// so such a select walks every payee's rows of the span.
constexpr const char* kPayeeIndexed[] = {
    "QWT_YKYJ_GZXJB",   "QWT_YKYJ_FGZXJB",     "QWT_YKYJ_NJLQMXB",       "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_TQTXMXB", "QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_NTBCMXB",
    "QWT_YKYJ_SSDYXSYYLJMXB",
};

std::vector<std::string> version5() {
    std::vector<std::string> all;
    for (const char* table : kPayeeIndexed)
        all.push_back(std::string("CREATE INDEX IF NOT EXISTS IDX_") + table + "_PAYEE ON " + table +
                      " (KJYWRID, NSRID, SDYF)");
    return all;
}

// The equity-incentive results are keyed by agent, payee and month, so that a statement of one
// month (every one the calculation, its clean-up and the return run) walked every month's rows of
// the agent: an index that puts the month second reads only its own.
std::vector<std::string> version6() {
    return {"CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_GRGQJLSRJSB_MONTH ON QWT_YKYJ_GRGQJLSRJSB (KJYWRID, SDYF, NSRID)"};
}

// Columns added to tables that earlier versions made: (table, column, type).
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};
constexpr AddedColumn kAddedColumns[] = {
    // The equity-incentive results of the first version lacked the tax to withhold.
    {"QWT_YKYJ_GRGQJLSRJSB", "YINGKJSE", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "JBYLAOBXF", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "JBYLBXF", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "SYBXF", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "ZFGJJ", "NUMERIC DEFAULT 0"},
    // What the wage manager writes beside the columns the calculation uses.
    {"QWT_YKYJ_GZXJB", "DBYLZC", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "DBYLZCLJ", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "SYGS", "TEXT"},
    {"QWT_YKYJ_GZXJB", "JNTS", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "JWTS", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "JNZF", "NUMERIC DEFAULT 0"},
    {"QWT_YKYJ_GZXJB", "JWZF", "NUMERIC DEFAULT 0"},
};

// Every table made above: each is keyed by the agent.
constexpr const char* kCompanyTables[] = {
    "QWT_YKYJ_HZSJMXB",      "QWT_YKYJ_HZSJMXBBG",       "QWT_YKYJ_QNJMXB",          "QWT_YKYJ_GRGQJLSRMXB",
    "QWT_YKYJ_GRGQJLSRJSB",  "QWT_YKYJ_GZXJB",           "QWT_YKYJ_FGZXJB",          "QWT_YKYJ_NJLQMXB",
    "QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_TQTXMXB",         "QWT_YKYJ_YQFZRSRMXB",      "QWT_YKYJ_DWDJXZGSFMXB",
    "QWT_YKYJ_NTBCMXB",      "QWT_YKYJ_SSDYXSYYLJMXB",   "QWT_YKYJ_GZXJJSB",         "QWT_YKYJ_GZXJFCB",
    "QWT_YKYJ_FGZXJJSB",     "QWT_YKYJ_FGZXJLJJSB",      "QWT_YKYJ_QNJMXJSB",        "QWT_YKYJ_NJLQJSB",
    "QWT_YKYJ_JCLDHTYCXBCJSB", "QWT_YKYJ_YQFZRSRJSB",    "QWT_YKYJ_TQTXJSB",         "QWT_YKYJ_DWDJXZGSFJSB",
    "QWT_YKYJ_SSDYXSYYLJJSB", "QWT_YKYJ_NTBCJSB",        "QWT_YKYJ_WYLJB",           "QWT_YKYJ_KC6W",
    "QWT_ZXFJKC_KCJEB",
};

std::mutex g_mutex;
IDBMechanism* g_ready = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureWagetaxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ready == db && db->TableExists("QWT_ZXFJKC_KCJEB")) return;
    SchemaPlan plan;
    plan.component = kWagetaxSchemaName;
    plan.version = kWagetaxSchemaVersion;
    // Every statement is safe to run again, so whatever version is recorded all of them run.
    plan.upgrade = [](SchemaWriter& writer, int) {
        for (auto statements : {version1(), version2(), version3()})
            for (const auto& sql : statements) writer.exec(sql);
        for (const auto& added : kAddedColumns) writer.addColumn(added.table, added.column, added.type);
        for (const auto& sql : version5()) writer.exec(sql);
        for (const auto& sql : version6()) writer.exec(sql);
    };
    plan.companyTables.assign(std::begin(kCompanyTables), std::end(kCompanyTables));
    EnsureComponentSchema(db, plan);
    g_ready = db;
}

}  // namespace qwt::wagetax
