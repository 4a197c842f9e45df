#include "classinc/core/records/declareinfo.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/declarestore.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"

namespace qwt::classinc {

std::int32_t FLSDDeclareStatusCode(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz) {
    return DeclareStatusCode(sbbz, sbfkbz, kkfkbz);
}

namespace {

constexpr const char* kSchemaName = "classinccore";
constexpr int kSchemaVersion = 3;  // 1: the declaration table and the detail rows; 2: the payee columns, the twin;
                                   // 3: the detail rows' index by payee

// The detail rows as far as the declaration reads them, with the records' amounts; the item
// managers' columns join them.
constexpr const char* kDetailColumns =
    "KJYWRID INTEGER NOT NULL, KJYWRBM TEXT, WYID TEXT, NSRID TEXT, GH TEXT, XM TEXT, ZZLX TEXT, ZZHM TEXT, GJ TEXT, SDXM TEXT, SDYF TEXT, KJYF TEXT, QSRQ TEXT, ZZRQ TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, SREHS NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, "
    "SJJZE NUMERIC DEFAULT 0, JZLX INTEGER DEFAULT 0, ZYKCJZE NUMERIC DEFAULT 0, ZYKCJZE_SX NUMERIC DEFAULT 0, "
    "KCJJCXMHJ NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SQKCXMHJ NUMERIC DEFAULT 0, MSXMHJ NUMERIC DEFAULT 0, "
    "SL NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, "
    "YKJSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, BZ TEXT, QT NUMERIC DEFAULT 0, QTHJ NUMERIC DEFAULT 0, "
    "YXKCSF NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, CCYZ NUMERIC DEFAULT 0, SFTGCCYZPZ INTEGER DEFAULT 0, "
    "TZDK NUMERIC DEFAULT 0, CGYFS INTEGER DEFAULT 0, NCXYS INTEGER DEFAULT 0, JJBL NUMERIC DEFAULT 100";

// The columns version 2 added to the detail rows of version 1.
constexpr const char* kPayeeColumns[] = {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "GJ"};
constexpr const char* kFLSDDetailBackup = "QWT_FLSD_MXBBG";

std::mutex g_schemaMutex;
IDBMechanism* g_schemaReady = nullptr;  // the connection whose tables were made last

constexpr const char* kSummaryTotals =
    "SELECT COUNT(DISTINCT NSRID) AS SBRS, COUNT(1) AS SBRC, SUM(SRE) + 0.0 AS SRE, SUM(YNSE) + 0.0 AS YNSE, "
    "SUM(YINGKJSE) + 0.0 AS YINGKJSE, SUM(YBTSE) + 0.0 AS YBTSE FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?";

// A month total the database summed: its text when it reads as money, else (a float past the plain
// form) the float, which past the range of money refuses naming the total.
Currency monthTotal(IDBRecord* row, const char* name, const char* what) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(name, value) || !value || value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    if (auto amount = Currency::parse(text)) return *amount;
    return SumOfDouble(value->AsFloat(), what);
}

}  // namespace

void EnsureClassincSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_schemaMutex);
    if (g_schemaReady == db && db->TableExists(kFLSDDeclareTable) && db->TableExists(kFLSDDetailTable)) return;
    SchemaPlan plan;
    plan.component = kSchemaName;
    plan.version = kSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int from) {
        if (from == 1)
            for (const char* column : kPayeeColumns)
                writer.exec(std::string("ALTER TABLE ") + kFLSDDetailTable + " ADD COLUMN " + column + " TEXT");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDeclareTable + " (" +
                    DeclareTableColumns(TQWT_FLSD_DeclareInfo::classPropTable()) +
                    "PRIMARY KEY (KJYWRID, SDYF, SBCS))");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDetailTable + " (" + kDetailColumns + ")");
        // Every load, total and save of a month selects by agent and month.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_MONTH ON " +
                    kFLSDDetailTable + " (KJYWRID, SDYF, SDXM)");
        // A record is updated and deleted by its agent and WYID.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_WYID ON " +
                    kFLSDDetailTable + " (KJYWRID, WYID)");
        // One payee's rows over months would walk every payee's rows of the span by the month index.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_PAYEE ON " +
                    kFLSDDetailTable + " (KJYWRID, NSRID, SDYF)");
        // The amendment's backup of the detail rows.
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDetailBackup + " (" + kDetailColumns + ")");
    };
    plan.companyTables = {kFLSDDeclareTable, kFLSDDetailTable, kFLSDDetailBackup};
    EnsureComponentSchema(db, plan);
    g_schemaReady = db;
}

std::int32_t CountColumn(IDBRecord* row, const char* name) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(name, value) || !value || value->IsNull()) return 0;
    return static_cast<std::int32_t>(value->AsInt64());
}

bool Summarize(IQWT_DeclareManager* manager, IQWT_DeclareInfo* info, IErrorInfo* error) {
    try {
        if (!info || !manager) {
            if (error) error->SetError(1, "未指定申报信息。");
            LogError("f_QWT_FLSD_DeclareManagerImpl.Summarize ADeclare = nil");
            return false;
        }
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        if (!db) throw std::runtime_error("数据库连接不可用。");
        EnsureClassincSchema(db.get());
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string month;
        info->GetSDYF(month);
        std::string reason;
        if (!OpenQuery(query.get(), kSummaryTotals,
                       {std::int64_t{info->GetKJYWRID()}, month}, reason)) {
            // The month's totals were not taken: the save of its items is not complete.
            if (error) error->SetError(1, DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
            LogError(Format("f_QWT_FLSD_DeclareManagerImpl.Summarize 执行SQL：%s异常，原因：%s。", kSummaryTotals, reason));
            return false;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        int rows = 0;
        ComPtr<IQWT_DeclareInfo> copy;
        manager->NewDeclareInfo(copy);
        if (!copy) throw std::runtime_error("创建申报信息失败。");
        for (; !query->Eof(); query->Next()) {
            if (++rows > 1) break;
            copy->CopyFrom(info);
            copy->SetSBRS(CountColumn(row.get(), "SBRS"));
            copy->SetSBRC(CountColumn(row.get(), "SBRC"));
            copy->SetSRE(monthTotal(row.get(), "SRE", "申报表的收入额"));
            copy->SetYNSE(monthTotal(row.get(), "YNSE", "申报表的应纳税额"));
            copy->SetYINGKJSE(monthTotal(row.get(), "YINGKJSE", "申报表的应扣缴税额"));
            copy->SetYBTSE(monthTotal(row.get(), "YBTSE", "申报表的应补（退）税额"));
        }
        query->Close();
        if (rows != 1) return true;
        if (manager->SaveDeclareInfo(copy.get()) != 0) {
            ComPtr<IErrorInfo> reasonInfo;
            manager->GetErrorInfo(reasonInfo);
            if (error && reasonInfo) error->Assign(reasonInfo.get());
            return false;
        }
        info->CopyFrom(copy.get());
        return true;
    } catch (const SumOverflow& e) {
        LogError(std::string("[Summarize]") + e.what());
        if (error) error->SetError(1, e.what());
        return false;
    } catch (const std::exception& e) {
        const std::string text = std::string("[Summarize]") + e.what();
        LogError(text);
        if (error) error->SetError(1000001, text);
        return false;
    }
}

}  // namespace qwt::classinc
