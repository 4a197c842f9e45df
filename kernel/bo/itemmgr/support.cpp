#include "kernel/bo/itemmgr/support.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/itemrules.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
#include "kernel/info/hostfuncs.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {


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


std::int32_t ConfiguredPageSize() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string sys, user;
    subApp->ReadSysIniString("SysConfig", "PageSize", "1000", sys);
    subApp->ReadUserIniString("SysConfig", "PageSize", "0", user);
    // A key present but left empty is "not set", not a size of nothing.
    const std::int32_t userSize = trim(user).empty() ? 0 : StrictInt(user);
    if (userSize != 0) return userSize;
    return trim(sys).empty() ? kDefaultPageSize : StrictInt(sys);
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

namespace {

// A fresh kernel object of the class registered under className, asked for as iid.
ComPtr<IInterface> createFresh(const std::string& className, const Guid& iid) {
    auto f = GetServiceFactory();
    if (!f) return {};
    ComPtr<IInterface> inst;
    if (!f->CreateService(className, iid, inst)) return {};
    return inst;
}

}  // namespace

std::string LoadCountStatement(const std::string& sql) {
    static const std::string head = "SELECT t.* FROM ";
    static const std::string tail = " order by t.rowid asc";
    if (sql.compare(0, head.size(), head) == 0 && sql.size() >= head.size() + tail.size() &&
        sql.compare(sql.size() - tail.size(), tail.size(), tail) == 0)
        return "SELECT count(*) FROM " + sql.substr(head.size(), sql.size() - head.size() - tail.size());
    return "SELECT count(*) FROM (" + sql + ")";
}

void MonthPeriod(const std::string& month, TDateTime& first, TDateTime& last) {
    long long year = 0, mon = 0;
    if (month.size() != 6 || !tryParseInt(month.substr(0, 4), year) || !tryParseInt(month.substr(4, 2), mon) ||
        !tryEncodeDate(static_cast<int>(year), static_cast<int>(mon), 1, first))
        throw std::invalid_argument("所得月份[" + month + "]不正确。");
    last = encodeDate(static_cast<int>(year), static_cast<int>(mon),
                      daysInMonth(static_cast<int>(year), static_cast<int>(mon)));
}

std::string ColumnFileFolder() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string folder;
    subApp->GetColumnInfoPath(folder);
    return folder;
}

bool LoadColumnFile(IColumnInfos* columns, const std::string& file, const std::string& itemName, IErrorInfo* error) {
    constexpr std::int32_t kNoColumns = 1000003;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error->SetError(kNoColumns, Format("[%s]的列信息配置不存在，请检查系统环境是否完整。", itemName));
        return false;
    }
    if (!columns->Init(file)) {
        error->SetError(kNoColumns, Format("[%s]的列信息配置初始化出错。", itemName));
        return false;
    }
    return true;
}

std::int32_t DownloadItemTemplate(const std::string& templateFile, const std::string& defaultName,
                                  const std::string& extension, IErrorInfo* error) {
    namespace fs = std::filesystem;
    ComPtr<IUIService> ui = GetUIService();
    auto refuse = [&](const std::string& text) {
        error->SetError(1, text);
        ui->ShowInfo(text, 0);
        return -1;
    };
    std::error_code ec;
    if (templateFile.empty() || !fs::is_regular_file(templateFile, ec)) return refuse("模板文件不存在！");
    std::string target = defaultName + "." + extension;
    if (!ui->SaveFileDialog(target, "保存", extension,
                            "导出EXCEL文件（*." + extension + "）|*." + extension))
        return 0;
    if (lowerCase(fs::path(target).extension().string()) != "." + extension) target += "." + extension;
    auto funcs = RequireBaseFuncs();
    if (!funcs->RenameExistingFile(target)) return refuse("重命名已存在文件出错。");
    if (funcs->IsFileInUse(target)) return refuse("\"" + target + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
    if (!CopyToPrivateFile(templateFile, target)) return refuse("模板下载失败：文件保存到目标路径失败。");
    ui->ShowInfo("模板下载成功", 0);
    return 0;
}

void NewColumnInfos(ComPtr<IColumnInfos>& out) {
    // The column list is registered under the text of the item-list GUID it shares.
    out = createFresh(serviceIidOf<IColumnInfos>().toString(), IColumnInfos::IID).as<IColumnInfos>();
}

void NewPageInfo(ComPtr<IPageInfo>& out) {
    out = createFresh(IPageInfo::IID.toString(), IPageInfo::IID).as<IPageInfo>();
}

void NewExportInfo(ComPtr<IExportInfo>& out) {
    out = createFresh(IExportInfo::IID.toString(), IExportInfo::IID).as<IExportInfo>();
}

std::string WriteTempReport(const std::string& text, ReportEncoding encoding) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string file;
    if (funcs) funcs->GetTempFileName(".~tmp", file);
    if (file.empty()) throw std::runtime_error("无法创建临时文件。");
    if (!SavePrivateFile(file, encoding == ReportEncoding::Gbk ? toGbk(text) : text)) throw std::runtime_error("写入文件失败：" + file);
    return std::filesystem::absolute(file).string();
}

}  // namespace qwt
