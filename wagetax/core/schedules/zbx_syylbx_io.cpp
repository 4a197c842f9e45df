// The platform pension records' exchanges and files: download and upload with the pension
// credential, the export workbook and the printout.
#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kZbxioTemplate = "保险信息平台税延养老保险导出模板.xlsx";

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

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::PrintObjects(IQWT_YKYJ_ZBXSYYLBXItems*) { return -1; }

bool TQWT_YKYJ_ZBXSYYLBXManager::DoCreatePrintDataSet(IQWT_YKYJ_ZBXSYYLBXItems*, ComPtr<IInterface>&) {
    return false;
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXManager::GenerateData(IQWT_DeclareInfo*, IProgressView*, std::string&) { return -1; }

}  // namespace qwt::wagetax
