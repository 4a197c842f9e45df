#include "wagetax/core/records/mgrsupport.h"

#include <cmath>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

std::string ImportTooManyRowsText() { return Format("导入文件超过%d行，请分成多个文件导入。", kImportMaxRows); }

std::string ImportCellTooLongText() {
    return Format("单元格内容超过%d个字符，请检查。", static_cast<int>(kImportMaxCellChars));
}

std::string ImportCellRefusal(IExcelCells* cells, int col, int row, std::string_view text, const std::string& caption) {
    std::string problem;
    cells->GetCellProblem(col, row, problem);
    if (!problem.empty()) return problem;
    if (isXmlText(text)) return {};
    return Format("第%d行[%s]含有控制字符或无效编码的文字，请修改后重新导入。", row + 1, trim(replaceAll(caption, "*", "")));
}

ImportAmount ReadImportAmount(std::string_view text, int places, Currency& value) {
    value = Currency();
    // For two places the third digit decides alone, so the parse may cut the rest.
    auto parsed = Currency::parse(text, places >= 4 ? RoundMode::HalfUp : RoundMode::Down);
    if (!parsed) {
        double number = 0;
        if (!tryParseFloat(text, number) || std::isnan(number)) return ImportAmount::NotNumber;  // "1E3" and the like
        // Also a text too long for the fixed point ("1E15", twenty digits): no conversion is
        // tried past the bound.
        if (!(std::fabs(number) <= MaxRecordAmount.toDouble())) return ImportAmount::OutOfRange;
        parsed = Currency::fromDouble(number, RoundMode::HalfUp);
    }
    const Currency rounded = parsed->round(places, RoundMode::HalfUp);
    if (rounded > MaxRecordAmount || rounded < -MaxRecordAmount) return ImportAmount::OutOfRange;
    value = rounded;
    return ImportAmount::Read;
}

std::int32_t StrictInt(const std::string& text) {
    const std::string t = trim(text);
    std::size_t used = 0;
    const long long value = std::stoll(t, &used);
    if (used != t.size() || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

void SystemMonths(std::string& sdyf, std::string& kjyf) {
    ComPtr<ISystemBusinessInfo> info = GetGlobalSystemBusinessInfo();
    if (!info) throw ServiceError("创建全局访问接口失败！");
    info->GetSDYF(sdyf);
    info->GetKJYF(kjyf);
}

std::int32_t EmploymentTypeCode(void (IRZSGCYLXCodeDict::*code)(std::string&)) {
    ComPtr<IRZSGCYLXCodeDict> dict;
    if (auto service = GetCodeDictService()) service->GetRZSGCYLXCodeDict(dict);
    std::string text;
    if (dict) (dict.get()->*code)(text);
    long long value = 0;
    return tryParseInt(trim(text), value) ? static_cast<std::int32_t>(value) : 10;
}

std::int32_t ConfiguredPageSize() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string sys, user;
    subApp->ReadSysIniString("SysConfig", "PageSize", "1000", sys);
    subApp->ReadUserIniString("SysConfig", "PageSize", "0", user);
    const std::int32_t userSize = StrictInt(user);
    return userSize != 0 ? userSize : StrictInt(sys);
}

ComPtr<IDBMechanism> WagetaxDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureWagetaxSchema(db.get());
    return db;
}

std::int32_t RequiredAgentId() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw std::runtime_error("无法取得当前扣缴义务人信息。");
    return agent->GetKJYWRID();
}

void WriteOperationLog(const std::string& text) {
    ComPtr<IGlobalVars> gv = GetGlobalVars();
    if (gv) gv->WriteDOZALog(text);
}

std::string CommandError(IDBCommand* command) {
    std::string text;
    if (command) command->GetLastError(text);
    return text;
}

std::string QueryError(IDBQuery* query) {
    std::string text;
    if (query) query->GetLastError(text);
    return text;
}

std::int64_t ConfiguredBlockSize() {
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    return config ? config->GetBlockSize() : 0;
}

std::int64_t DeleteMonthInBlocks(IDBMechanism* db, const std::string& table, std::int64_t agentId,
                                 const std::string& month, const std::string& filter, const BoundValues& filterValues,
                                 std::int64_t blockSize, IProgressView* progress, IErrorInfo* error) {
    constexpr std::int64_t kFallbackBlock = 2000;
    auto withFilter = [&](BoundValues values) {
        values.insert(values.end(), filterValues.begin(), filterValues.end());
        return values;
    };
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string reason;
    const std::string key = GetRowIdField(table);
    if (key.empty()) {
        const std::string sql = "DELETE FROM " + table + " WHERE KJYWRID=? AND SDYF=? " + filter;
        if (!ExecCommand(cmd.get(), sql, withFilter({agentId, month}), reason)) {
            LogError("[DeleteMonthInBlocks]" + reason, sql);
            error->SetError(1, "删除[" + table + "]表数据时出错！");
            return -1;
        }
        return cmd->GetRowsAffected();
    }

    progress->Start(Format("正在清除[%s]月份数据", month), 100, "进度");
    progress->SetPosition(0);
    progress->ProcessMessages();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    const std::string countSql =
        Format("SELECT max(%s) as max_id, min(%s) as min_id, count(*) as count1 FROM %s WHERE KJYWRID=? and SDYF=? ",
               key, key, table) +
        filter;
    if (!OpenQuery(query.get(), countSql, withFilter({agentId, month}), reason)) {
        LogError("[DeleteMonthInBlocks]" + reason, countSql);
        error->SetError(1, "查询[" + table + "]表数据时出错！");
        progress->Finish();
        return -1;
    }
    std::int64_t maxId = 0, minId = 0, rows = 0;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (row && !query->Eof()) {
        ComPtr<IDBValue> v;
        if (row->GetValueByName("max_id", v) && v) maxId = v->AsInt64();
        if (row->GetValueByName("min_id", v) && v) minId = v->AsInt64();
        if (row->GetValueByName("count1", v) && v) rows = v->AsInt64();
    }
    query->Close();
    progress->SetPosition(10);
    if (rows > 0) {
        // A size that cannot split the key range would loop for ever or divide by zero.
        if (blockSize <= 0) blockSize = kFallbackBlock;
        const std::int64_t blocks = (maxId - minId + 1 + blockSize - 1) / blockSize;
        const std::string deleteSql =
            Format("DELETE FROM %s WHERE KJYWRID=? and %s>? and %s<=? and SDYF=? ", table, key, key) + filter;
        std::int64_t lower = minId - 1;
        for (std::int64_t b = 1; b <= blocks; ++b) {
            progress->SetPosition(static_cast<std::int32_t>(
                10 + std::trunc(90.0 / static_cast<double>(blocks) * static_cast<double>(b - 1))));
            progress->ProcessMessages();
            const std::int64_t upper = minId + b * blockSize;
            if (!ExecCommand(cmd.get(), deleteSql, withFilter({agentId, lower, upper, month}), reason)) {
                LogError("[DeleteMonthInBlocks]" + reason, deleteSql);
                error->SetError(1, Format("分段删除[%s]表ID为[%d-%d]间数据时出错！", table, lower, upper));
                progress->Finish();
                return -1;
            }
            lower = upper;
        }
        progress->SetPosition(100);
    }
    progress->Finish();
    progress->ProcessMessages();
    return rows;
}

}  // namespace qwt::wagetax
