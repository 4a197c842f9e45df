// The platform pension records' exchanges and files: download and upload with the pension
// credential, the export workbook and the printout.
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <string>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxioTemplate = "保险信息平台税延养老保险导出模板.xlsx";
// The printout's layout in the reports folder, and the page frame it is printed on.
constexpr const char* kZbxioPrintConfig = "rpt_zbxsyylbx.xml";
constexpr const char* kZbxioPrintFrame = "nsrjcxxNJXX.rav";

// The schedule's rows of the month with their payees, for the upload.
constexpr const char* kZbxioScheduleRows =
    "SELECT t1.NDBF, t1.YDBF, t1.SYYLZHBH, t1.BSJYM, t1.SBKCYF_Q, t1.SBKCYF_Z, t1.BQKCJE, t2.XM, t2.ZZLX, t2.ZZHM, "
    "t2.GJ FROM QWT_YKYJ_SYYLBXMXB t1 JOIN QWT_NSRJCXXZB t2 ON t1.NsrID=t2.NSRID AND t2.KJYWRID=t1.KJYWRID "
    "WHERE t1.KJYWRID=? AND t1.SDYF=?";

// The first or last day of a month "yyyyMM" (or "yyyy-MM") as "yyyy-MM-dd"; empty for no month.
std::string zbxioMonthDay(const std::string& month, bool last) {
    const std::string digits = replaceAll(month, "-", "");
    long long value = 0;
    if (digits.size() != 6 || !tryParseInt(digits, value)) return {};
    const int year = static_cast<int>(value / 100), mon = static_cast<int>(value % 100);
    TDateTime day;
    if (!tryEncodeDate(year, mon, last ? daysInMonth(year, mon) : 1, day)) return {};
    return dateToStr(day);
}

std::string zbxioText(IQWT_YKYJ_ZBXSYYLBXItem* item, void (IQWT_YKYJ_ZBXSYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

}  // namespace

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::ExportObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& fileName,
                                                       IProgressView*) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.ExportObjects"));
    try {
        const std::string templatePath = SchedTemplatesFolder() + kZbxioTemplate;
        if (!SchedFileExists(templatePath)) {
            error_->SetErrorMsg("导出失败，模板文件不存在。");
            return -1;
        }
        SchedWorkbookExport workbook(error_.get());
        if (!workbook.open(templatePath)) return -1;
        IExcelCells* cells = workbook.cells();
        auto countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        const int n = items ? items->GetCount() : 0;
        for (int k = 0; k < n; ++k) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(k, item);
            if (!item) continue;
            using I = IQWT_YKYJ_ZBXSYYLBXItem;
            std::string country, type;
            countries->GetAliasByCode(zbxioText(item.get(), &I::GetGJ), country);
            types->GetNameByCode(zbxioText(item.get(), &I::GetZZLX), type);
            const std::string values[] = {zbxioText(item.get(), &I::GetGH),
                                          zbxioText(item.get(), &I::GetXM),
                                          country,
                                          type,
                                          zbxioText(item.get(), &I::GetZZHM),
                                          zbxioText(item.get(), &I::GetSYYLZHBH),
                                          zbxioText(item.get(), &I::GetBSJYM),
                                          item->GetYDBF().toString(2),
                                          item->GetNDBF().toString(2),
                                          item->GetYDPJBF().toString(2),
                                          zbxioText(item.get(), &I::GetJFQQ),
                                          zbxioText(item.get(), &I::GetJFQZ),
                                          zbxioText(item.get(), &I::GetSBKCYF),
                                          zbxioText(item.get(), &I::GetDKZTCaption),
                                          zbxioText(item.get(), &I::GetSJXGSJ)};
            for (int col = 0; col < 15; ++col) cells->SetText(col, k + 1, values[col]);
        }
        return workbook.save(fileName) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("ExportObjects", e.what(), true);
    }
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::DownLoadSYYLBXXX(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>&, IProgressView*) {
    return -1;
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::UpLoadSYYLBXXX(IQWT_DeclareInfo*, IProgressView*) { return -1; }

bool TQWT_YKYJ_ZBXSYYLBXManager::DoCreatePrintDataSet(IQWT_YKYJ_ZBXSYYLBXItems* items, ComPtr<IMemDataSet>& dataSet) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.DoCreatePrintDataSet"));
    try {
        auto funcs = GetGlobalBaseFuncs();
        if (!funcs) throw std::runtime_error("创建基础函数接口失败！");
        ComPtr<IMemDataSet> made;
        funcs->NewMemDataSet(made);
        if (!made) throw std::runtime_error("创建打印数据集失败。");
        struct Field {
            const char* name;
            int type, size;
        };
        static constexpr Field kFields[] = {
            {"GH", IMemDataSet::kText, 80},       {"XM", IMemDataSet::kText, 100},
            {"GJ", IMemDataSet::kText, 100},      {"ZZLX", IMemDataSet::kText, 100},
            {"ZZHM", IMemDataSet::kText, 100},    {"SYYLZHBH", IMemDataSet::kText, 140},
            {"BSJYM", IMemDataSet::kText, 100},   {"YDBF", IMemDataSet::kFloat, 0},
            {"NDBF", IMemDataSet::kFloat, 0},     {"YDPJBF", IMemDataSet::kFloat, 0},
            {"JFQQ", IMemDataSet::kText, 100},    {"JFQZ", IMemDataSet::kText, 100},
            {"SBKCYF", IMemDataSet::kText, 100},  {"DKZT", IMemDataSet::kText, 100},
            {"SJXGSJ", IMemDataSet::kText, 140},
        };
        for (const auto& f : kFields)
            if (!made->AddField(f.name, f.type, f.size)) throw std::runtime_error(std::string("打印数据集字段无效：") + f.name);
        if (!made->Open()) throw std::runtime_error("打印数据集无法打开。");
        auto countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        const int n = items ? items->GetCount() : 0;
        for (int k = 0; k < n; ++k) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(k, item);
            if (!item) continue;
            using I = IQWT_YKYJ_ZBXSYYLBXItem;
            std::string country, type;
            countries->GetAliasByCode(zbxioText(item.get(), &I::GetGJ), country);
            types->GetNameByCode(zbxioText(item.get(), &I::GetZZLX), type);
            made->Append();
            made->SetFieldText("GH", zbxioText(item.get(), &I::GetGH));
            made->SetFieldText("XM", zbxioText(item.get(), &I::GetXM));
            made->SetFieldText("GJ", country);
            made->SetFieldText("ZZLX", type);
            made->SetFieldText("ZZHM", zbxioText(item.get(), &I::GetZZHM));
            made->SetFieldText("SYYLZHBH", zbxioText(item.get(), &I::GetSYYLZHBH));
            made->SetFieldText("BSJYM", zbxioText(item.get(), &I::GetBSJYM));
            // The print data set is where money leaves Currency: a float field of the report.
            made->SetFieldNumber("YDBF", item->GetYDBF().toDouble());
            made->SetFieldNumber("NDBF", item->GetNDBF().toDouble());
            made->SetFieldNumber("YDPJBF", item->GetYDPJBF().toDouble());
            made->SetFieldText("JFQQ", zbxioText(item.get(), &I::GetJFQQ));
            made->SetFieldText("JFQZ", zbxioText(item.get(), &I::GetJFQZ));
            made->SetFieldText("SBKCYF", zbxioText(item.get(), &I::GetSBKCYF));
            made->SetFieldText("DKZT", zbxioText(item.get(), &I::GetDKZTCaption));
            made->SetFieldText("SJXGSJ", zbxioText(item.get(), &I::GetSJXGSJ));
        }
        dataSet = made;
        return true;
    } catch (const std::exception& e) {
        caught("DoCreatePrintDataSet", e.what());
        return false;
    }
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::PrintObjects(IQWT_YKYJ_ZBXSYYLBXItems* items) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.PrintObjects"));
    try {
        std::string reports;
        if (auto subApp = GetGlobalSubAppInfo()) subApp->GetReportsPath(reports);
        const std::string config = reports + kZbxioPrintConfig;
        auto ui = GetUIService();
        if (!SchedFileExists(config)) {
            const std::string text = Format("没有找到相应的配置文件[%s]！", kZbxioPrintConfig);
            error_->SetError(1, text);
            if (ui) ui->ShowInfo(text, 0);
            return -1;
        }
        ComPtr<IMemDataSet> dataSet;
        if (!DoCreatePrintDataSet(items, dataSet)) return -1;
        auto platform = GetGlobalPlatformManager();
        if (!platform) throw std::runtime_error("创建平台管理接口失败！");
        ComPtr<IStringList> in, out;
        GetListFactory()->NewStringList(in);
        GetListFactory()->NewStringList(out);
        // The printout goes to a file; no window owns a preview.
        const std::intptr_t window = 0;
        std::string error;
        if (!platform->PrintReport(reports + kZbxioPrintFrame, config, reports + "PrinterSet.xml", 1, 0, window,
                                   dataSet.get(), in.get(), error, out.get())) {
            error_->SetError(1, error);
            if (ui) ui->ShowInfo(error, 0);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("PrintObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::GenerateData(IQWT_DeclareInfo* source, IProgressView* progress,
                                                      std::string& body) {
    TraceScope trace(std::string("GenerateData"));
    try {
        const std::int32_t agent = RequiredAgentId();
        const std::string sdyf = DeclarationMonth();
        ComPtr<IQWT_YKYJ_SYYLBXManager> schedule;
        if (auto category = GetYKYJCategoryManager()) category->GetSYYLBXManager(schedule);
        if (!schedule) throw std::runtime_error("无法取得税延养老保险管理接口。");
        auto copyError = [&] {
            ComPtr<IErrorInfo> theirs;
            schedule->GetErrorInfo(theirs);
            if (theirs) error_->Assign(theirs.get());
            return -1;
        };
        // The schedule's payees without a pension amount this month are not uploaded: their rows
        // go first. The schedule builds that list when it is initialised for the month.
        if (schedule->Init(sdyf, false) != 0) return copyError();
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> others;
        schedule->GetOtherSummarys(others);
        if (others && others->GetCount() > 0 && schedule->ClearZeroList() != 0) return copyError();
        (void)progress;

        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), kZbxioScheduleRows, {std::int64_t{agent}, sdyf}, reason)) {
            LogError(ZbxSyylbxTag("UpLoadSYYLBXXX") + " SQL ERROR:" + reason);
            error_->SetError(1000002, "执行数据库操作失败，请联系主管税务机关。");
            return -1;
        }
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        bool any = false;
        for (; !query->Eof(); query->Next()) {
            any = true;
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            auto value = [&](const char* name) {
                ComPtr<IDBValue> v;
                if (!row || !row->GetValueByName(name, v) || !v) throw std::runtime_error(std::string("缺少字段") + name);
                return v;
            };
            auto text = [&](const char* name) {
                std::string out;
                value(name)->AsText(out);
                return out;
            };
            auto amount = [&](const char* name) { return Currency::fromDouble(value(name)->AsFloat(), RoundMode::HalfUp); };
            std::string alias;
            types->GetAliasByCode(text("ZZLX"), alias);
            nlohmann::ordered_json entry;
            entry["xm"] = text("XM");
            entry["gj"] = text("GJ");
            entry["zjlx"] = alias;
            entry["zjhm"] = text("ZZHM");
            entry["syylzhbh"] = text("SYYLZHBH");
            entry["bsjym"] = text("BSJYM");
            entry["sbkcyfq"] = zbxioMonthDay(text("SBKCYF_Q"), false);
            entry["sbkcyfz"] = zbxioMonthDay(text("SBKCYF_Z"), true);
            const Currency ndbf = amount("NDBF"), ydbf = amount("YDBF");
            if (ndbf > Currency()) entry["ndbf"] = FormatCurrency("0.####", ndbf);
            if (ydbf < Currency()) continue;
            entry["ydbf"] = FormatCurrency("0.####", ydbf);
            entry["bqkcje"] = FormatCurrency("0.####", amount("BQKCJE"));
            rows.push_back(std::move(entry));
        }
        query->Close();
        if (!any) return 1;
        nlohmann::ordered_json request;
        request["pzzldm"] = "BDA0610135";
        request["tbrsf"] = "扣缴义务人";
        request["skssqq"] = zbxioMonthDay(sdyf, false);
        request["skssqz"] = zbxioMonthDay(sdyf, true);
        request["fbscsj"] = source ? dateTimeToStr(source->GetSBSJ()) : std::string();
        request["mxsjx"] = std::move(rows);
        body = request.dump();
        return 0;
    } catch (const std::exception& e) {
        const std::string text = std::string("[GenerateData]") + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return -1;
    }
}

}  // namespace qwt::wagetax
