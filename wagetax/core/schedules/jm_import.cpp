// The exemption schedule's import template and import: the code sheet filled with the month's
// valid items and natures, and a filled workbook read row by row, grouped into payee summaries
// and checked. The import saves nothing; the caller stores the summaries it hands back.
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/jm_import.h"
#include "wagetax/core/schedules/jm_io_steps.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEmpty = "【%s】项为空，无法导入，请检查。";
constexpr const char* kInvalid = "【%s】项数据不合法，无法导入，请检查。[%s]";
constexpr const char* kNotTemplate = "您选择的文件非系统模板，请下载系统导入模板进行减免事项填写。";
bool fileExists(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(name), ec);
}

// The lines of a dictionary's list text ("a\r\nb\r\n"); an empty line inside stays, so that the
// code and the name lists keep their pairing.
std::vector<std::string> listLines(const std::string& text) {
    std::vector<std::string> out = split(text, "\r\n");
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace

// What the rows of one import look up once.
struct JMIoSteps::ImportContext {
    ComPtr<IZZLXCodeDict> types;
    ComPtr<ISDXMCodeDict> items;
    ComPtr<IJMXXYHCodeDict> reliefs;
    ComPtr<INsrItems> payees;
    std::string sdyf, kjyf, declareMonth;
    std::int32_t agentId = 0;
    bool msEnabled = false;
};

JMIoSteps::JMIoSteps(TQWT_YKYJ_JMXXManager& manager) : manager_(manager), error_(manager.error_.get()) {}

std::int32_t JMIoSteps::Caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetErrorCode(1000001);
    error_->SetErrorMsg(text);
    return -1;
}

// ---- the template ------------------------------------------------------------------------------

std::int32_t JMIoSteps::ExportTemplate(const std::string& fileName, IProgressView* progress) {
    const std::string tag = JMOperation("ExportTemplate");
    TraceScope trace(tag);
    try {
        error_->Reset();
        if (fileName.empty()) return -1;
        auto view = ViewOr(progress);
        ProgressRun run(view.get());
        run.start("正在下载减免事项附表模板...", 100, "进度");
        const std::string target = SavedWorkbookName(fileName);
        std::error_code ec;
        fs::copy_file(fs::u8path(manager_.ImportTemplatePath()), fs::u8path(target),
                      fs::copy_options::overwrite_existing, ec);
        // The copy takes the template's mode: the user's file is the user's alone.
        if (!ec && !MakeFilePrivate(target)) ec = std::make_error_code(std::errc::permission_denied);
        if (ec) {
            LogError(tag + " " + ec.message());
            fs::remove(fs::u8path(target), ec);
            error_->SetError(1, "减免事项附表模板下载失败，请重试！");
            return -1;
        }
        view->SetPosition(30);
        return WriteTemplateToFile(target, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

std::int32_t JMIoSteps::WriteTemplateToFile(const std::string& fileName, IProgressView*) {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
    OpenWorkbook workbook(excel.get());
    ComPtr<IExcelSheet> sheet;
    if (excel->Open(fileName) && excel->SetActiveSheet(1)) excel->GetActiveSheet(sheet);
    // A copy that cannot be opened or lacks its code sheet is a failed download, said as such.
    if (!sheet) {
        error_->SetError(1, "写文件失败！");
        LogError("[TQWT_YKYJ_JMXXManager.WriteTemplateToFile]代码页无法打开 AFilePath = " + fileName);
        return -1;
    }
    auto items = IncomeItemDict();
    const auto codes = jm::CodeSheetIncomeItems(items.get());
    int row = 2;
    for (std::int32_t mode : {0, 1})
        for (const auto& code : codes) WriteJMXXToExcel(mode, code, row, sheet.get());
    // An item without reductions is no failure of the download.
    error_->Reset();
    if (!excel->SaveAs(fileName)) {
        error_->SetError(1, "写文件失败！");
        LogError("[TQWT_YKYJ_JMXXManager.WriteTemplateToFile]写文件失败 AFilePath = " + fileName);
        return -1;
    }
    return 0;
}

std::int32_t JMIoSteps::WriteJMXXToExcel(std::int32_t mode, const std::string& sdxm, int& row, IExcelSheet* sheet) {
    std::string first, last;
    MonthBounds(SystemIncomeMonth(), first, last);
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto incomeItems = IncomeItemDict();
    std::string text;
    reliefs->GetQJJMSXDMText(mode, sdxm, first, last, text);
    const auto itemCodes = listLines(text);
    reliefs->GetQJJMSXMCText(mode, sdxm, first, last, text);
    const auto itemNames = listLines(text);
    if (itemCodes.empty()) {
        error_->SetError(1, "未查询到减免事项信息。");
        LogError("[TQWT_YKYJ_JMXXManager.WriteTemplateToFile]未查询到减免事项信息。");
        return -1;
    }
    std::string itemName;
    incomeItems->GetNameByCode(sdxm, itemName);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    for (std::size_t i = 0; i < itemCodes.size(); ++i) {
        reliefs->GetQJJMXZDMText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureCodes = listLines(text);
        reliefs->GetQJJMXZMCText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureNames = listLines(text);
        for (std::size_t n = 0; n < natureCodes.size(); ++n) {
            cells->SetText(0, row, jm::ModeText(mode));
            cells->SetText(1, row, itemName);
            cells->SetText(2, row, itemCodes[i]);
            cells->SetText(3, row, i < itemNames.size() ? itemNames[i] : std::string());
            cells->SetText(4, row, natureCodes[n]);
            cells->SetText(5, row, n < natureNames.size() ? natureNames[n] : std::string());
            ++row;
            // Whatever the template holds below the codes moves down with them.
            sheet->InsertRows(row, 1);
        }
    }
    return 0;
}

// ---- the import ---------------------------------------------------------------------------------

std::int32_t JMIoSteps::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_YKYJ_JMSummarys>& list,
                                         IProgressView* progress) {
    const std::string tag = JMOperation("ImportJMFromFile");
    TraceScope trace(tag);
    try {
        error_->Reset();
        auto view = ViewOr(progress);
        if (!list) manager_.NewJMSummarys(list);
        if (fileName.empty() || !fileExists(fileName)) {
            error_->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(fileName)) {
            std::string text;
            excel->GetLastError(text);
            error_->SetError(1, text.empty() ? Format("读取文件[%s]出错！", fileName) : text);
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        if (excel->SetActiveSheet(0)) excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        bool isTemplate = static_cast<bool>(cells);
        for (int col = 0; isTemplate && col < jm::kImportColumns; ++col) {
            std::string caption;
            cells->GetText(col, 0, caption);
            isTemplate = trim(caption) == jm::kImportHeaders[col];
        }
        if (!isTemplate) {
            error_->SetError(1, kNotTemplate);
            return -1;
        }
        const int rows = cells->RowCount();
        if (rows - 1 > kImportMaxRows) {
            error_->SetError(1, ImportTooManyRowsText());
            return -1;
        }

        ProgressRun run(view.get());
        run.start("正在加载数据，请稍候...", 100, "进度");
        view->SetMax(rows > 1 ? rows - 1 : 1);
        view->SetPosition(0);
        std::string errorPart;
        ComPtr<IQWT_YKYJ_JMItems> details;
        manager_.NewJMItems(details);
        std::string errors;
        int read = 0;
        GetJMItemsFromExcel(cells.get(), details.get(), view.get(), errors, read);
        if (!errors.empty()) errorPart += kCrLf + errors + kCrLf;

        view->SetText("正在校验数据，请稍候...");
        view->ProcessMessages();
        errors.clear();
        int accepted = 0;
        DoJMSummaryVerifyFromExcel(list.get(), details.get(), view.get(), accepted, errors);
        if (!errors.empty()) errorPart += kCrLf + errors + kCrLf;

        const std::string report = jm::ImportReport(read, accepted, errorPart);
        error_->Reset();
        error_->SetError(2, WriteTempReport(report, ReportEncoding::Gbk));
        view->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

ComPtr<INsrItem> JMIoSteps::ImportRowPayee(const ImportContext& ctx, const std::string* cell, std::string& refusal) {
    const std::string& name = cell[0];
    const std::string& typeName = cell[1];
    const std::string& number = cell[2];
    if (typeName.empty()) {
        refusal = Format(kEmpty, "证件类型");
        return {};
    }
    std::string typeCode;
    ctx.types->GetCodeByName(typeName, typeCode);
    if (typeCode.empty()) {
        refusal = Format(kInvalid, "证件类型", typeName);
        return {};
    }
    if (number.empty()) {
        refusal = Format(kEmpty, "证件号码");
        return {};
    }
    ComPtr<INsrItem> payee;
    const int at = ctx.payees->IndexOfDocument(typeCode, number);
    if (at >= 0) ctx.payees->GetItem(at, payee);
    if (!payee) {
        refusal = Format("【%s：%s】在系统中不存在，无法导入", name, number);
        return {};
    }
    if (!(ctx.sdyf < ctx.kjyf) && payee->GetNSRZT() != 0) {
        refusal = Format("【%s：%s】为【非正常】状态，无法导入", name, number);
        return {};
    }
    return payee;
}

void JMIoSteps::GetJMItemsFromExcel(IExcelCells* cells, IQWT_YKYJ_JMItems* details, IProgressView* view,
                                    std::string& errors, int& count) {
    ImportContext ctx;
    ctx.types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    ctx.items = IncomeItemDict();
    ctx.reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    ctx.payees = LoadedPayees();
    if (!ctx.payees) throw ServiceError("请先调用TTaxNsrManager.Init函数");
    SystemMonths(ctx.sdyf, ctx.kjyf);
    ctx.declareMonth = DeclarationMonth();
    ctx.agentId = RequiredAgentId();
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    ctx.msEnabled = config && config->GetMSEnabled();

    const int rows = cells->RowCount();
    for (int r = 1; r < rows; ++r) {
        view->SetPosition(r);
        view->ProcessMessages();
        if (cells->IsEmptyRow(r)) continue;
        ++count;
        const std::string prefix = Format("行:%d ", r + 1);
        auto refuse = [&](const std::string& message) { jm::AppendErrorLine(errors, prefix + message); };
        try {
            std::string cell[jm::kImportColumns];
            int tooLong = -1;
            for (int col = 0; col < jm::kImportColumns; ++col) {
                cells->GetText(col, r, cell[col]);
                cell[col] = trim(cell[col]);
                if (tooLong < 0 && u8Length(cell[col]) > kImportMaxCellChars) tooLong = col;
            }
            if (tooLong >= 0) {
                refuse("【" + replaceAll(jm::kImportHeaders[tooLong], "*", "") + "】" + ImportCellTooLongText());
                continue;
            }
            std::string cellRefusal;
            for (int col = 0; col < jm::kImportColumns && cellRefusal.empty(); ++col)
                cellRefusal = ImportCellRefusal(cells, col, r, cell[col], jm::kImportHeaders[col]);
            if (!cellRefusal.empty()) {
                refuse(cellRefusal);
                continue;
            }
            std::string refusal;
            ComPtr<INsrItem> payee = ImportRowPayee(ctx, cell, refusal);
            if (!payee) {
                refuse(refusal);
                continue;
            }
            const std::string& itemText = cell[3];
            if (itemText.empty()) {
                refuse(Format(kEmpty, "所得项目"));
                continue;
            }
            std::string sdxm;
            ctx.items->GetCodeByNameEx(itemText, sdxm);
            if (sdxm.empty()) {
                refuse(Format(kInvalid, "所得项目", itemText));
                continue;
            }
            const std::string& modeText = cell[4];
            if (modeText.empty()) {
                refuse(Format(kEmpty, "减免方式"));
                continue;
            }
            const std::int32_t mode = jm::ModeOfText(modeText);
            if (mode < 0) {
                refuse(Format(kInvalid, "减免方式", modeText));
                continue;
            }
            if (mode == 1 && !ctx.msEnabled) {
                refuse("无法导入，当前税款所属期无需填写免税附表。");
                continue;
            }
            const std::string& jmsxText = cell[5];
            if (jmsxText.empty()) {
                refuse(Format(kEmpty, "减免事项"));
                continue;
            }
            std::string jmsx, known;
            ctx.reliefs->GetYHJMSXDMByMC(jmsxText, jmsx);
            if (jmsx.empty()) {
                ctx.reliefs->GetYHJMSXMCByDM(jmsxText, known);
                if (!known.empty()) jmsx = upperCase(jmsxText);
            }
            if (jmsx.empty() || ctx.reliefs->VerifyJMSXDM(mode, sdxm, jmsx) != 0) {
                refuse(Format(kInvalid, "减免事项", jmsxText));
                continue;
            }
            const std::string& jmxzText = cell[6];
            if (jmxzText.empty()) {
                refuse(Format(kEmpty, "减免性质"));
                continue;
            }
            std::string jmxz;
            ctx.reliefs->GetYHYXJMXZDMByMC(mode, sdxm, jmsx, jmxzText, jmxz);
            if (jmxz.empty()) {
                ctx.reliefs->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxzText, known);
                if (!known.empty()) jmxz = upperCase(jmxzText);
            }
            if (jmxz.empty()) {
                refuse(Format(kInvalid, "减免性质", jmxzText));
                continue;
            }
            const std::string& amountText = cell[7];
            if (amountText.empty()) {
                refuse(Format(kEmpty, "减免税额"));
                continue;
            }
            Currency bounded;
            if (ReadImportAmount(amountText, 2, bounded) == ImportAmount::OutOfRange) {
                refuse(Format(kTooLargeMsg, "减免税额"));
                continue;
            }
            const auto amount = jm::ParseAmountText(amountText);
            if (!amount) {
                refuse("【减免税额】必须是数字。");
                continue;
            }
            const Currency jmje = RoundMoney(*amount, 2);
            if (jmje < Currency()) {
                refuse("【减免税额】不能小于零。");
                continue;
            }

            ComPtr<IQWT_YKYJ_JMItem> detail;
            manager_.NewJMItem(detail);
            std::string nsrid, tagText;
            payee->GetNSRID(nsrid);
            detail->SetKJYWRID(ctx.agentId);
            detail->SetSDXM(sdxm);
            detail->SetJMFS(mode);
            detail->SetSDYF(ctx.declareMonth);
            detail->SetJMSX(jmsx);
            detail->SetJMXZ(jmxz);
            detail->SetJMJE(jmje);
            detail->SetNsrItem(payee.get());
            detail->SetNSRID(nsrid);
            SetParam(tagText, "RowId", std::to_string(r + 1));
            detail->SetTag(tagText);
            detail->SetSJLY(0);
            details->Add(detail.get());
        } catch (const std::exception& e) {
            refuse(e.what());
        }
    }
}

void JMIoSteps::DoJMSummaryVerifyFromExcel(IQWT_YKYJ_JMSummarys* list, IQWT_YKYJ_JMItems* details,
                                           IProgressView* view, int& accepted, std::string& errors) {
    auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    const std::string cjlsgl = JMCJLSGLItemCode();

    // The held summaries by payee, item and mode, as FindHeldSummary finds them (the first of a
    // key wins), looked up once per detail without walking the lists.
    std::unordered_map<std::string, IQWT_YKYJ_JMSummary*> heldReductions, heldTaxFree;
    for (auto [list, index] : {std::pair{manager_.jmList_.get(), &heldReductions},
                               std::pair{manager_.mssdList_.get(), &heldTaxFree}}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_JMSummary> summary;
            list->GetItem(i, summary);
            if (summary) index->emplace(JMSummaryKey(summary.get()), summary.get());
        }
    }
    std::unordered_map<std::string, std::string> rowOfKey;  // detail key -> RowId of its first row
    std::unordered_map<std::string, std::size_t> workingOf;  // payee, item and mode -> index in working
    std::vector<ComPtr<IQWT_YKYJ_JMSummary>> working;
    std::vector<std::vector<std::string>> rowIds;  // per working summary

    const int count = details->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_YKYJ_JMItem> detail;
        details->GetItem(i, detail);
        if (!detail) continue;
        std::string nsrid, sdxm, jmsx, jmxz, tagText;
        detail->GetNSRID(nsrid);
        detail->GetSDXM(sdxm);
        detail->GetJMSX(jmsx);
        detail->GetJMXZ(jmxz);
        detail->GetTag(tagText);
        const std::int32_t mode = detail->GetJMFS();
        const std::string rowId = ParamOf(tagText, "RowId");
        const std::string prefix = Format("行:%s ", rowId);
        const std::string group = JMSummaryKey(nsrid, sdxm, mode);
        const std::string key = nsrid + "," + sdxm + "," + std::to_string(mode) + "," + jmsx + "," + jmxz;
        if (auto seen = rowOfKey.find(key); seen != rowOfKey.end()) {
            jm::AppendErrorLine(errors, prefix + Format("在行%s和行%s中填写了相同的减免事项，请合并后导入。",
                                                         seen->second, rowId));
            continue;
        }
        rowOfKey.emplace(key, rowId);
        if (auto at = workingOf.find(group); at != workingOf.end()) {
            ComPtr<IQWT_YKYJ_JMItems> items;
            working[at->second]->GetJMItems(items);
            items->Add(detail.get());
            rowIds[at->second].push_back(rowId);
            continue;
        }
        const auto& heldIndex = mode == 1 ? heldTaxFree : heldReductions;
        const auto found = heldIndex.find(group);
        IQWT_YKYJ_JMSummary* held = found == heldIndex.end() ? nullptr : found->second;
        if (!held) {
            ComPtr<INsrItem> payee;
            detail->GetNsrItem(payee);
            std::string typeName;
            types->GetNameByCode(JMText(payee.get(), &INsrItem::GetZZLX), typeName);
            jm::AppendErrorLine(
                errors, prefix + Format("姓名【%s】证件类型【%s】证件号码【%s】对应的纳税人未填写减免税额或免税收入，"
                                        "无需填写减免税事项报告表。",
                                        JMText(payee.get(), &INsrItem::GetXM), typeName,
                                        JMText(payee.get(), &INsrItem::GetZZHM)));
            continue;
        }
        ComPtr<IQWT_YKYJ_JMSummary> summary;
        manager_.NewJMSummary(summary);
        summary->Assign(held);
        ComPtr<IQWT_YKYJ_JMItems> items;
        summary->GetJMItems(items);
        items->Clear();
        items->Add(detail.get());
        workingOf.emplace(group, working.size());
        working.push_back(summary);
        rowIds.push_back({rowId});
    }

    list->Clear();
    for (std::size_t n = working.size(); n-- > 0;) {
        view->ProcessMessages();
        IQWT_YKYJ_JMSummary* summary = working[n].get();
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        const std::string prefix = Format("【%s:%s】", JMText(payee.get(), &INsrItem::GetXM),
                                          JMText(payee.get(), &INsrItem::GetZZHM));
        const std::string rows = join(rowIds[n], ",");
        auto refuse = [&](const std::string& message) { jm::AppendErrorLine(errors, prefix + message); };
        ComPtr<IQWT_YKYJ_JMItems> items;
        summary->GetJMItems(items);
        const int itemCount = items->GetCount();
        if (JMHasUnrecordedCJLSGL(summary, cjlsgl)) {
            refuse(Format("[行:%s]该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。"
                          "如确认符合政策要求，请先修改并报送人员信息。",
                          rows));
            continue;
        }
        if (itemCount > jm::kMaxDetailsPerSummary) {
            refuse(Format("共填写了【%d】条减免事项[行:%s]，系统最多支持添加5条，请修改", itemCount, rows));
            continue;
        }
        if (manager_.CheckCJLSGLJMSE(summary) != 0) {
            const std::string message = MessageOf(error_);
            const auto from = message.find("上限[");
            // A refusal without the ceiling in its text still says why.
            if (from == std::string::npos || u8Length(message) < 1) {
                refuse(message);
            } else {
                std::string ceiling = message.substr(from);
                ceiling = u8Substr(ceiling, 0, u8Length(ceiling) - 1);
                refuse(Format("的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度%s元，请修改。[行:%s]",
                              ceiling, rows));
            }
            error_->Reset();
            continue;
        }
        if (summary->GetMXJMJE() != summary->GetJMJE()) {
            refuse(Format("明细减免事项的汇总减免税额与总减免税额不一致，请检查。[行:%s]", rows));
            continue;
        }
        list->Add(summary);
        accepted += itemCount;
    }
}

}  // namespace qwt::wagetax
