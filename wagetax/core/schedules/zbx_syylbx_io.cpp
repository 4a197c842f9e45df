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
#include "kernel/db/sqlbind.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "kernel/db/transaction.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/syylbx_support.h"
#include "wagetax/core/schedules/zbx_common.h"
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

// The first or last day of a stored deduction month as "yyyy-MM-dd"; empty for a text that is no month.
std::string zbxioMonthDay(const std::string& month, bool last) {
    // Accepts the month with or without a dash: "2023-02" becomes "202302" and gives "2023-02-01"
    // or, with last set, "2023-02-28". ZbxMonthDays throws on a bad month; catching that here lets
    // one unusable stored month end as an empty date instead of stopping the whole upload.
    std::string first, final;
    try {
        ZbxMonthDays(replaceAll(month, "-", ""), first, final);
    } catch (const std::exception&) {
        return {};
    }
    return last ? final : first;
}

// Lets the out-parameter getters be used directly in initialisers and calls; the item must not be
// null.
std::string zbxioText(IQWT_YKYJ_ZBXSYYLBXItem* item, void (IQWT_YKYJ_ZBXSYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

}  // namespace

// Fills a copy of the template in memory, one row per item, and saves it under fileName. A null
// list is treated like an empty one, so the template is then saved without data rows. Codes for
// country, document type and deduction state are replaced by their names, and money is written as
// text with two decimals.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::ExportObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& fileName,
                                                       IProgressView*) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.ExportObjects"));
    try {
        SchedWorkbookExport workbook(error_.get());
        if (!workbook.openTemplate(kZbxioTemplate)) return -1;
        IExcelCells* cells = workbook.cells();
        const int n = items ? items->GetCount() : 0;
        for (int k = 0; k < n; ++k) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(k, item);
            if (!item) continue;
            using I = IQWT_YKYJ_ZBXSYYLBXItem;
            const std::string country = ZbxCountryShortName(zbxioText(item.get(), &I::GetGJ));
            const std::string type = ZbxDocumentTypeName(zbxioText(item.get(), &I::GetZZLX));
            // The position in this array is the column in the template, so the order must follow
            // the template's headings.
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
            // Item k goes to row k + 1, which leaves row 0 of the template untouched. The row
            // follows the list index, so a skipped null item leaves its row unfilled. The bound 15
            // must stay equal to the number of values above.
            for (int col = 0; col < 15; ++col) cells->SetText(col, k + 1, values[col]);
        }
        return workbook.save(fileName) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("ExportObjects", e.what(), true);
    }
}

// Fetches the month's records, matches them to known payees and stores them in place of the rows
// held for that month. Nothing is written to the database before the answer has been parsed
// completely, so a failed request or an unusable answer leaves the stored rows as they were.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::DownLoadSYYLBXXX(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items,
                                                          IProgressView* progress) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.DownLoadSYYLBXXX"));
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    ProgressRun run(view.get());
    try {
        error_->Reset();
        view->Prepare();
        run.start("正在下载保单信息，请稍等", 100, "进度");
        view->SetMax(100);
        const std::string sdyf = DeclarationMonth();
        std::string answer;
        if (!ZbxPostMonthDownload("NO010", kZbxPensionCredential, sdyf, view.get(), answer, error_.get())) return -1;
        // An answer that is empty, no JSON or without its list fails with a message of its own.
        nlohmann::json rows;
        if (!ZbxAnswerRows(answer, rows, error_.get(), "TQWT_YKYJ_ZBXSYYLBXManager.DownLoadSYYLBXXX")) return -1;

        // A list given by the caller is emptied and reused. It is refilled before the save, so
        // after a failed save it already holds the downloaded records although the table does not.
        if (!items) NewItems(items);
        items->Clear();
        // The payees are fetched once and searched for every downloaded row by document type and
        // number. A record is added to the list whether or not a payee was found.
        ComPtr<INsrItems> payees = SyylbxPayees();
        for (const auto& row : rows) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item = ZbxSyylbxFromDownload(row, sdyf);
            using I = IQWT_YKYJ_ZBXSYYLBXItem;
            ZbxTakePayee(payees.get(), item.get(), zbxioText(item.get(), &I::GetZZLX), zbxioText(item.get(), &I::GetZZHM));
            items->Add(item.get());
        }
        view->SetPosition(60);
        auto db = WagetaxDatabase();
        // The month's rows are replaced whole or not at all.
        TransactionGuard transaction(db.get());
        // Leaving here, or through an exception, skips commit; only the commit below makes the
        // replacement final.
        if (!saveObjects(items.get())) return -1;
        transaction.commit();
        view->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        return caught("DownLoadSYYLBXXX", e.what());
    }
}

// Sends the month's schedule in four steps: load the credential, build the body, post it, mark the
// credential used. The credential comes first because GenerateData can remove schedule rows, and
// that should not happen when the upload cannot go ahead anyway.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::UpLoadSYYLBXXX(IQWT_DeclareInfo* source, IProgressView* progress) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.UpLoadSYYLBXXX"));
    try {
        error_->Reset();
        ComPtr<IQWT_YKYJ_ZBXSFPZInfo> credential;
        if (!ZbxLoadCredential(kZbxPensionCredential, credential, error_.get())) return -1;
        std::string body;
        const std::int32_t made = GenerateData(source, progress, body);
        if (made < 0) return -1;
        // An empty month is reported as success; nothing is posted and the credential stays
        // unmarked.
        if (made == 1) return 0;  // nothing to upload
        std::string sfpz, answer;
        credential->GetSFPZ(sfpz);
        if (!ZbxPost("J061", body, sfpz, answer, error_.get())) {
            LogError(ZbxSyylbxTag("UpLoadSYYLBXXX") + "上传抵扣信息失败。");
            return -1;
        }
        // No acknowledgement without a JSON answer: the credential is not marked used then.
        if (trim(answer).empty() || !nlohmann::json::accept(answer)) {
            error_->SetError(1, "网络异常，未收到局端反馈信息，请稍后重试。");
            LogError(ZbxSyylbxTag("UpLoadSYYLBXXX") + "上传抵扣信息失败。");
            return -1;
        }
        // Reached only after an answer in valid JSON syntax; accept, unlike parse, reports bad
        // text without throwing. The data has already been posted here, so this -1 concerns the
        // credential's state alone.
        if (!ZbxMarkCredentialUsed(credential.get(), error_.get())) {
            LogError(ZbxSyylbxTag("UpLoadSYYLBXXX") + "更新身份凭证信息失败。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("UpLoadSYYLBXXX", e.what());
    }
}

// Builds the data set in a local pointer and hands it over only when complete, so on a failure the
// caller's pointer keeps its earlier value. Failures inside are thrown as exceptions, turned into
// error information by the handler and reported as false. A null list gives a data set without
// rows.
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
        // The names here must agree with those used in the SetField calls below. The size is the
        // width of a text field and is 0 for the float fields.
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
        // The fields have to be defined before the data set is opened. An invalid one is reported
        // by name, which points straight to the faulty entry.
        for (const auto& f : kFields)
            if (!made->AddField(f.name, f.type, f.size)) throw std::runtime_error(std::string("打印数据集字段无效：") + f.name);
        if (!made->Open()) throw std::runtime_error("打印数据集无法打开。");
        const int n = items ? items->GetCount() : 0;
        for (int k = 0; k < n; ++k) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(k, item);
            if (!item) continue;
            using I = IQWT_YKYJ_ZBXSYYLBXItem;
            const std::string country = ZbxCountryShortName(zbxioText(item.get(), &I::GetGJ));
            const std::string type = ZbxDocumentTypeName(zbxioText(item.get(), &I::GetZZLX));
            // Append starts the row that the following calls fill, so it must come before them and
            // once per item.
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
        // Only the side effect of caught is wanted here, as this method answers with a bool
        // instead of an error number.
        caught("DoCreatePrintDataSet", e.what());
        return false;
    }
}

// Checks the layout file, builds the data set and passes both to the platform's report printing.
// Where a missing file or a failed print is found, the text goes into the error information and,
// if a UI service exists, is also shown to the user.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::PrintObjects(IQWT_YKYJ_ZBXSYYLBXItems* items) {
    TraceScope trace(std::string("TQWT_YKYJ_ZBXSYYLBXManager.PrintObjects"));
    try {
        std::string reports;
        if (auto subApp = GetGlobalSubAppInfo()) subApp->GetReportsPath(reports);
        // The path and the file name are simply joined, so the reports path must end with a
        // separator. Without application information it stays empty and the name is looked up
        // relative to the current directory.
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
        // PrintReport takes both lists. The first is passed empty, and what comes back in the
        // second is not used.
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

// Builds the JSON text of the upload from the stored schedule, not from the downloaded records.
// Returns 0 with body filled, 1 when the month has no rows, or -1 with the reason in the error
// information. It is not a pure read: rows of payees without a pension amount may be cleared from
// the schedule first.
std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::GenerateData(IQWT_DeclareInfo* source, IProgressView* progress,
                                                      std::string& body) {
    TraceScope trace(std::string("GenerateData"));
    try {
        const std::int32_t agent = RequiredAgentId();
        const std::string sdyf = DeclarationMonth();
        ComPtr<IQWT_YKYJ_SYYLBXManager> schedule;
        if (auto category = ZbxCategoryManager()) category->GetSYYLBXManager(schedule);
        if (!schedule) throw std::runtime_error("无法取得税延养老保险管理接口。");
        // The schedule manager reports into its own error information, so its reason is copied
        // over before -1 is returned.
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
        // Clearing must be finished before the query below is opened, or the cleared rows would
        // still be sent. With no such payees the call is skipped.
        if (others && others->GetCount() > 0 && schedule->ClearZeroList() != 0) return copyError();
        (void)progress;

        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        // The statement joins on payee id and agent, so a schedule row whose payee is not in the
        // payee table for this agent does not appear in the result.
        if (!OpenQuery(query.get(), kZbxioScheduleRows, {std::int64_t{agent}, sdyf}, reason)) {
            LogError(ZbxSyylbxTag("UpLoadSYYLBXXX") + " SQL ERROR:" + reason);
            error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
            return -1;
        }
        // The ordered variant keeps keys in the order they are assigned, whereas plain
        // nlohmann::json sorts them by name. Moving an assignment below therefore changes the text
        // that is sent.
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        bool any = false;
        for (; !query->Eof(); query->Next()) {
            // Set for every row read, before the amounts are looked at, so a return of 1 means
            // that the query found no rows.
            any = true;
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            // A missing field throws and ends the build through the handler below, so no entry is
            // sent with a column silently left out.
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
            // The database value arrives as a double; rounding it into Currency removes the binary
            // remainder before the amount is compared with zero or formatted.
            auto amount = [&](const char* name) { return Currency::fromDouble(value(name)->AsFloat(), RoundMode::HalfUp); };
            nlohmann::ordered_json entry;
            entry["xm"] = text("XM");
            entry["gj"] = text("GJ");
            entry["zjlx"] = ZbxRuleOfDocumentType(text("ZZLX"));
            entry["zjhm"] = text("ZZHM");
            entry["syylzhbh"] = text("SYYLZHBH");
            entry["bsjym"] = text("BSJYM");
            // The stored period of months becomes a period of days: the first day of the start
            // month to the last day of the end month. "2023-02" in both columns gives 2023-02-01
            // to 2023-02-28.
            entry["sbkcyfq"] = zbxioMonthDay(text("SBKCYF_Q"), false);
            entry["sbkcyfz"] = zbxioMonthDay(text("SBKCYF_Z"), true);
            const Currency ndbf = amount("NDBF"), ydbf = amount("YDBF");
            // The yearly premium is left out unless it is above zero. For the monthly one only a
            // negative amount matters, and it drops the whole entry: NDBF 0 with YDBF 0 yields an
            // entry with "ydbf" but no "ndbf", while YDBF -1 yields no entry.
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
        std::string first, last;
        // Called without the guard of zbxioMonthDay: a declaration month that cannot be converted
        // throws and fails the upload, since the request needs its period.
        ZbxMonthDays(sdyf, first, last);
        request["skssqq"] = first;
        request["skssqz"] = last;
        // Without a declaration source the key is still present, with an empty text.
        request["fbscsj"] = source ? dateTimeToStr(source->GetSBSJ()) : std::string();
        request["mxsjx"] = std::move(rows);
        // Assigned as the last step, so body is left alone on every failing path. dump throws on
        // text that is not valid UTF-8, which the handler turns into -1.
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
