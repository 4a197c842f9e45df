/*
 * Turns a JSON answer about one person into five lists of typed records and writes those lists
 * into a five-sheet workbook built from a template. Init loads one column set per kind and has to
 * come before LoadData, because DoBuildResult uses those sets to find the answer member behind
 * each property and leaves unmapped properties unset. LoadData also stores the period and the
 * person's details, which ExportObjects later prints in the sheet headers. A kind number from 0 to
 * 4 indexes the lists, column sets, answer arrays, layouts and sheets alike. Init, LoadData and
 * ExportObjects reset the shared error object on entry.
 */
#include "query/core/persondata.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/bo/sortcompare.h"
#include "kernel/getters.h"
#include "kernel/info/columns.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rtl/files.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "query/core/reportdata.h"

namespace qwt::query {

using person_json = nlohmann::ordered_json;

namespace person_data {

// Indexed by kind in the order of PersonKind. kAnswerArrays, the cases of newRecord, kLayouts and
// kWriters follow the same order, so a kind added or moved here must be added or moved in all of
// them.
constexpr const char* kColumnFiles[kPersonKinds] = {"QWT_GRSBQuery_HZ.dat", "QWT_GRSBQuery_YKYJ.dat",
                                                     "QWT_GRSBQuery_FLSD.dat", "QWT_GRSBQuery_XSGZR.dat",
                                                     "QWT_GRSBQuery_FJM.dat"};
constexpr const char* kAnswerArrays[kPersonKinds] = {"hzList", "zhsdList", "flsdList", "xsgzrList", "fjmsdList"};
// The data area starts at row 5 (kFirstDataRow) and covers 16 rows, so rows 5 to 20 take records
// before DoExportSheet has to insert more.
constexpr int kTemplateDataRows = 16;
constexpr int kFirstDataRow = 5;
// Must match the template's title cell character for character, spaces included; replaceAll finds
// nothing otherwise and the title keeps its placeholder.
constexpr const char* kTitlePlaceholder = "YYYY年MM月DD日 至 YYYY年MM月DD日";

// The record type decides which property names exist, so it has to agree with the column names in
// layoutOf for the same kind. Kind 4 is served by the default case.
ComPtr<TGRSBMXInfo> newRecord(int kind) {
    switch (kind) {
        case 0: return makeCom<TGRSBHZInfo>();
        case 1: return makeCom<TGRSBYKYJInfo>();
        case 2: return makeCom<TGRSBFLSDInfo>();
        case 3: return makeCom<TGRSBXSGZRInfo>();
        default: return makeCom<TGRSBFJMInfo>();
    }
}

std::string jsonText(const person_json& obj, const std::string& member) { return AnswerMemberText(obj, member.c_str()); }

// 100 times an amount's text as its shortest decimal ("0.5" -> "50"); a non-number counts as 0.
std::string percentText(const std::string& text) {
    const Currency v = Currency::parse(trim(text)).value_or(Currency());
    return ShortestDecimal(v.toDouble() * 100);
}

// Per kind: sheet writer's insertion row, the agent's name and code columns (row 2), and the
// columns of the person's name, nationality, document type and number (row 3).
struct SheetLayout {
    int insertRow;
    int agentName, agentCode;
    int name, nationality, docType, docNumber;
    // Property names in sheet order. DoExportSheet advances one column per name, so inserting or
    // dropping a name shifts every later value against the template's headings.
    std::vector<const char*> columns;  // from column 2
};

// The kind is used as an index unchecked and must be 0 to 4. The table is built on the first call
// and lives on, so the returned reference stays valid.
const SheetLayout& layoutOf(int kind) {
    static const SheetLayout kLayouts[kPersonKinds] = {
        {10, 2, 8, 1, 7, 12, 17,
         {"SRE", "MSSR", "JCFY", "JBYLBXF", "JBYLBXF1", "SYBXF", "ZFGJJ", "NJ", "SYJKBX", "SYYLBX", "QTKC",
          "SQKCXMCCYZ", "SQKCXMYXKCDSF", "QTKCQT", "ZYKCDJZJE", "BQJMSE", "YKJSE", "YJSE", "YBTSE"}},
        {10, 2, 8, 1, 7, 13, 19,
         {"BQSRE", "BQFY", "BQMSSR", "JBJCFY", "JBYLBXF", "JBYLBXF1", "SYBXF", "ZFGJJ", "NJ", "SYJKBX", "SYYLBX",
          "YXKCDSF", "QTKCQT", "BQZYKCDJZE", "LJSRE", "LJJBJCFY", "LJZXKCHJ", "LJZNJYZC", "LJSYLRZC", "LJZFDKLXZC",
          "LJZFZJZC", "LJJXJYZC", "LJZXFJKCHJ", "LJQTKCHJ", "LJZYKCDJZE", "LJYNSSDE", "SL1", "SSKCS", "LJYNSE",
          "LJJMSE", "LJYKJSE", "LJYYJSE", "YBTSE", "BZ"}},
        {21, 2, 7, 1, 4, 7, 10,
         {"SRE", "MSSR", "SQKCXMCCYZ", "SQKCXMYXKCDSF", "QTKCQT", "JBJCFY", "ZYKCDJZJE", "JJBL", "YNSSDE", "SL1",
          "SSKCS", "YNSE", "JMSE", "YKJSE1", "YJSE", "YBTSE", "BZ"}},
        {10, 2, 8, 1, 4, 7, 10,
         {"ZQZH", "GPDM", "GPMC", "MGJSJG", "ZRGFS", "ZRSRE", "XSGYZHHLSFXJ", "XSGYZ", "HLSF", "YNSSDE", "KJSE"}},
        {10, 2, 9, 1, 5, 8, 11,
         {"SRE", "FY", "MSSR", "SQKCXMCCYZ", "SQKCXMYXKCDSF", "QTKCQT", "SQKCXMHJ", "JBJCFY", "ZYKCDJZJE", "JJBL",
          "YNSSDE", "SL1", "SSKCS", "XDSL", "YNSE", "JMSE", "YJSE", "YBTSE", "BZ"}},
    };
    return kLayouts[kind];
}

// The comprehensive sheet's cumulative columns (16 to 26) hold "-" for other items.
bool isCumulativeColumn(const std::string& prop) {
    // Only these eleven are blanked. The later columns LJYNSSDE, LJYNSE, LJJMSE, LJYKJSE and
    // LJYYJSE are absent from the list and are written for every item.
    static const char* const kCumulative[] = {"LJSRE",      "LJJBJCFY", "LJZXKCHJ",   "LJZNJYZC",
                                              "LJSYLRZC",   "LJZFDKLXZC", "LJZFZJZC", "LJJXJYZC",
                                              "LJZXFJKCHJ", "LJQTKCHJ", "LJZYKCDJZE"};
    return std::any_of(std::begin(kCumulative), std::end(kCumulative), [&](const char* c) { return prop == c; });
}

std::string formatPattern(TDateTime d, const char* pattern) { return formatDateTime(pattern, d); }

}  // namespace person_data

using namespace person_data;

// ---- records -------------------------------------------------------------------------------------

void TGRSBXSGZRInfo::SetPropValueByName(const std::string& name, const std::string& value) {
    // Only the price needs its own handling; other names go to the base class.
    if (!sameText(name, "MGJSJG")) return TGRSBMXInfo::SetPropValueByName(name, value);
    double v = 0;
    // Grouping commas are dropped before parsing, so "1,234.5" is read as 1234.5. An empty text
    // skips the parse and stores 0, while any other unreadable text throws, which makes
    // DoBuildResult fail the whole load.
    const std::string t = trim(replaceAll(value, ",", ""));
    if (!t.empty() && !tryParseFloat(t, v))
        throw std::invalid_argument("给[TGRSBXSGZRInfo.MGJSJG]属性赋值异常，[" + value + "]不是正确的浮点数据格式。");
    MGJSJG = RoundPrice(v);
}

// Sort and DoExportSheet both read the price through this override, so its text has to remain one
// that parses as a number.
void TGRSBXSGZRInfo::GetPropValueByName(const std::string& name, std::string& out) {
    if (!sameText(name, "MGJSJG")) return TGRSBMXInfo::GetPropValueByName(name, out);
    out = ShortestDecimal(MGJSJG);
}

// Returns a borrowed pointer: the list keeps its own reference, and an index outside 0 to Count()
// - 1 gives null.
TGRSBMXInfo* TGRSBInfos::Items(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

// An index out of range on either side leaves the list unchanged.
void TGRSBInfos::Exchange(int a, int b) {
    if (a >= 0 && b >= 0 && a < Count() && b < Count()) std::swap(items_[a], items_[b]);
}

void TGRSBInfos::Sort(bool ascending, const std::string& propName) {
    if (Count() < 2) return;
    TraceScope trace("TGRSBInfos.Sort");
    try {
        // Amounts by value: as texts "100.00" would come before "3.00".
        const int kind = items_.front()->GetPropDataTypeByName(propName);
        // The first record's property kind stands for the whole list, which relies on a list
        // holding records of one type. An unknown or unsortable property ends here with the order
        // untouched.
        if (kind < 0 || !IsSortableKind(kind)) return;
        // Each key is read once up front, so the comparisons work on stored texts instead of going
        // through the property lookup again. The sort permutes indexes, not records.
        std::vector<std::string> keys(items_.size());
        std::vector<std::size_t> order(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            items_[i]->GetPropValueByName(propName, keys[i]);
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const int c = CompareSortValues(keys[x], keys[y], kind, nullptr);
            // Descending order tests c > 0 instead of reversing an ascending result, so records
            // with equal keys keep their present order in both directions.
            return ascending ? c < 0 : c > 0;
        });
        // The new order is assembled aside and moved in at the end, so an exception before that
        // leaves items_ as it was.
        std::vector<ComPtr<TGRSBMXInfo>> sorted;
        for (std::size_t i : order) sorted.push_back(items_[i]);
        items_ = std::move(sorted);
    } catch (const std::exception& e) {
        LogError(std::string("[TGRSBInfos.Sort]") + e.what());
    }
}

// ---- helpers -------------------------------------------------------------------------------------

std::string PeriodMonthText(const std::string& skssqq) {
    // The servers write dates with "-", which the local short date ("/") does not read.
    const std::string text = trim(skssqq);
    TDateTime d;
    // The module's date settings are tried first, then the process's; the first that reads the
    // text as a date above zero wins. "2024-03-01" becomes "2024年03月", the day being dropped.
    for (const DateFormatSettings* fs : {&moduleDateSettings(), &processDateSettings()})
        if (!text.empty() && tryStrToDateTime(text, *fs, d) && d.value > 0) return formatDateTime("yyyy年mm月", d);
    return {};
}

std::string PeriodCellText(const std::string& skssqq) {
    const std::string month = PeriodMonthText(skssqq);
    return month.empty() ? skssqq : month;
}

bool IsCumulativeItem(const std::string& code) {
    return code == "0101" || code == "0402" || code == "0403" || code == "0489";
}

std::string ItemCodeOfName(const std::string& name) {
    std::string code;
    // Without a dictionary the code stays empty, which IsCumulativeItem answers with false, so
    // DoExportSheet then treats the item as not cumulative.
    if (auto dict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict)) dict->GetCodeByName(name, code);
    return code;
}

std::string ItemNameOfCode(const std::string& code) {
    std::string name;
    if (auto dict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict)) dict->GetNameByCode(code, name);
    return name;
}

// ---- provider ------------------------------------------------------------------------------------

TGRSBDataProvider::TGRSBDataProvider() : error_(makeCom<TErrorInfo>()) {}

// Sets the length of the export's progress bar, which moves one step per record, and tells
// DoBuildResult whether the answer held no records at all.
int TGRSBDataProvider::TotalCount() const {
    int n = 0;
    for (const auto& l : lists_) n += l.Count();
    return n;
}

// Loads the sets in kind order and stops at the first failure, leaving the message InitColumns
// set. Sets loaded before the failure stay in place.
int TGRSBDataProvider::Init() {
    TraceScope trace("TGRSBDataProvider.Init");
    error_->Reset();
    try {
        for (int kind = 0; kind < kPersonKinds; ++kind)
            if (InitColumns(kind, kColumnFiles[kind]) != 0) return -1;
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TGRSBDataProvider.Init]") + e.what());
        error_->SetError(1000001, std::string("[TGRSBDataProvider.Init]") + e.what());
        return -1;
    }
}

int TGRSBDataProvider::InitColumns(int kind, const std::string& file) {
    TraceScope trace("TGRSBDataProvider.InitColumns");
    // An existing set object is reused, so a repeated Init loads into the same object that
    // Columns() may already have handed out.
    if (!columns_[kind]) columns_[kind] = makeCom<TColumnInfos>();
    std::string folder;
    // Without sub-application information the folder stays empty and the path is the bare file
    // name, resolved against the current directory.
    if (auto sub = GetGlobalSubAppInfo()) sub->GetColumnInfoPath(folder);
    const std::string path = folder + file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error_->SetErrorMsg("列信息配置不存在，请检查系统环境是否完整。路径：" + path);
        return -1;
    }
    if (!columns_[kind]->Init(path)) {
        error_->SetErrorMsg("列信息配置初始化出错。路径：" + path);
        return -1;
    }
    return 0;
}

int TGRSBDataProvider::LoadData(const std::string& startPeriod, const std::string& endPeriod, const std::string& name,
                                const std::string& docTypeCode, const std::string& docNumber,
                                const std::string& nationalityCode, const std::string& zrrdah, IProgressView* progress) {
    TraceScope trace("TGRSBDataProvider.LoadData");
    error_->Reset();  // each call tells its own outcome, never an earlier one
    try {
        // Only the period, as epoch milliseconds, and zrrdah are sent. The name, document and
        // nationality are not part of the query; they are kept for the header rows DoExportSheet
        // writes.
        const person_json request{{"skssqq", EpochMsOfLocalDate(PeriodStartDate(startPeriod))},
                                  {"skssqz", EpochMsOfLocalDate(PeriodEndDate(endPeriod))},
                                  {"zrrdah", zrrdah}};
        start_ = startPeriod;
        end_ = endPeriod;
        name_ = name;
        docType_ = docTypeCode;
        docNumber_ = docNumber;
        nationality_ = nationalityCode;
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string answer;
        if (manager->QueryPersonDeclare(request.dump(), answer, progress) != 0) {
            ComPtr<IErrorInfo> e;
            manager->GetErrorInfo(e);
            if (e) error_->Assign(e.get());
            // A failed query that reports code 0 is given code 1, so a caller looking at the code
            // does not take it for success.
            if (error_->GetErrorCode() == 0) error_->SetErrorCode(1);
            return -1;
        }
        return DoBuildResult(answer);
    } catch (const std::exception& e) {
        LogError(std::string("[TGRSBDataProvider.LoadData]") + e.what());
        error_->SetError(1, e.what());
        return -1;
    }
}

// Accepts an object whose "data" member is either an object or a string holding JSON text. It does
// not reset the error object, so a caller using it directly still sees what an earlier call left
// there.
int TGRSBDataProvider::DoBuildResult(const std::string& answer) {
    TraceScope trace("TGRSBDataProvider.DoBuildResult");
    try {
        bool tooDeep = false;
        const auto doc = ParseBoundedJson<person_json>(answer, &tooDeep);
        if (!doc.is_object() || !doc.contains("data")) return -1;
        person_json data = doc["data"];
        if (data.is_string()) {
            // A blank string or the text "null" means there is no data to parse.
            if (trim(data.get<std::string>()).empty() || data.get<std::string>() == "null") return -1;
            data = ParseBoundedJson<person_json>(data.get<std::string>(), &tooDeep);
        }
        if (!data.is_object()) return -1;
        // Clearing waits until the data is known to be an object, so the returns above leave the
        // former lists alone.
        for (auto& l : lists_) l.Clear();
        for (int kind = 0; kind < kPersonKinds; ++kind) {
            auto arr = data.find(kAnswerArrays[kind]);
            // All five arrays are required. An empty array is fine and yields an empty list, but a
            // missing one fails the load.
            if (arr == data.end() || !arr->is_array())
                throw std::runtime_error(std::string("答复缺少") + kAnswerArrays[kind] + "。");
            for (const auto& element : *arr) {
                ComPtr<TGRSBMXInfo> record = newRecord(kind);
                const int count = record->GetPropCount();
                for (int i = 0; i < count; ++i) {
                    std::string prop, key;
                    record->GetPropName(i, prop);
                    // Maps the property to its answer member. With no column set or no mapping the
                    // key stays empty and the property keeps its default, which is why Init has to
                    // run first.
                    if (columns_[kind]) columns_[kind]->GetPropNameByFieldName(prop, key);
                    if (key.empty()) continue;
                    const std::string text = jsonText(element, key);
                    record->SetPropValueByName(prop, text);
                    // The raw code stored just above is replaced by the item's name, so SDXMDM
                    // holds a name from here on. DoExportSheet therefore has to look the code up
                    // again from that name.
                    if (key == "sdxmDm") {
                        record->SetPropValueByName(prop, ItemNameOfCode(text));
                    } else if (key == "sl1" && kind != 3 && kind != 0) {
                        const auto v = Currency::parse(trim(text));
                        // The rate arrives as a fraction and is kept as a percentage: "0.2" is
                        // stored as 20. Unlike percentText, which counts an unreadable number as
                        // 0, an unreadable rate throws and fails the load.
                        if (!v) throw std::invalid_argument("税率【" + text + "】不是有效的数值。");
                        record->SetPropValueByName("SL1", ShortestDecimal(v->toDouble() * 100));
                    } else if (key == "jjbl" && (kind == 2 || kind == 4)) {
                        // An absent ratio means the full 100 percent; a given "0.8" becomes "80".
                        record->SetPropValueByName("JJBL", trim(text).empty() || text == "null" ? std::string("100")
                                                                                                 : percentText(text));
                    } else if (key == "xdsl" && kind == 4) {
                        // An absent value stays empty rather than becoming 0, so that
                        // DoExportSheet can show it as "--".
                        record->SetPropValueByName("XDSL",
                                                   trim(text).empty() || text == "null" ? std::string() : percentText(text));
                    }
                }
                // This kind gets a fixed item name, whatever the answer may have supplied.
                if (kind == 3) record->SDXMDM = "限售股转让所得";
                lists_[kind].Add(record);
            }
        }
        // No records in any of the five lists is still a success: the user is told, if there is a
        // UI service, and the result is 0.
        if (TotalCount() == 0)
            if (auto ui = GetUIService()) ui->ShowInfo("未查询到所选税款所属期内该员工的申报信息。", 0);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TGRSBDataProvider.DoBuildResult]") + e.what());
        error_->SetError(1, e.what());
        return -1;
    }
}

int TGRSBDataProvider::ExportObjects(const std::string& fileName, IProgressView* progressIn) {
    TraceScope trace("TGRSBDataProvider.ExportObjects");
    error_->Reset();  // no "导出成功！" of an earlier export survives a failure
    ComPtr<IProgressView> progress = progressIn ? ComPtr<IProgressView>(progressIn) : DefaultProgressView();
    // Remembers whether Start was reached, so the handler below calls Finish only for a progress
    // display that was begun.
    bool started = false;
    try {
        std::string folder;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetTemplatesPath(folder);
        const std::string tpl = folder + "员工申报情况汇总.xlsx";
        auto base = GetBaseFuncs();
        std::error_code ec;
        if (!std::filesystem::exists(tpl, ec)) {
            error_->SetError(1, "出错：在[" + tpl + "]路径下未找到导出模板。");
            return -1;
        }
        if (base && base->IsFileInUse(tpl)) {
            error_->SetError(1, "模板文件[" + tpl + "]正在被使用，请先关闭该模板文件，再进行本操作。");
            return -1;
        }
        if (std::filesystem::exists(fileName, ec)) {
            if (base && base->IsFileInUse(fileName)) {
                error_->SetError(1, "文件[" + std::filesystem::path(fileName).filename().string() +
                                        "]正在被使用，请先关闭该文件，再进行本操作。");
                return -1;
            }
            std::filesystem::remove(fileName, ec);
        }
        auto excel = GetExcelService();
        if (!excel) throw std::runtime_error("创建Excel服务失败！");
        excel->CloseWorkbook();
        ComPtr<IExcelSheets> sheets;
        if (excel->OpenWorkbook(tpl)) excel->GetSheets(sheets);
        // The sheets are fetched by kind number, 0 to 4, so the template needs at least five. A
        // workbook that failed to open ends here too, since sheets is then null.
        if (!sheets || sheets->GetCount() < kPersonKinds) {
            error_->SetError(1, "读取模板文件[" + tpl + "]出错！");
            return -1;
        }
        progress->Start("正在导出到Excel文件，请稍等", TotalCount(), "进度");
        started = true;
        for (int kind = 0; kind < kPersonKinds; ++kind) DoExportSheet(kind, sheets.get(), progress.get());
        int result = 0;
        if (!excel->SaveAs(fileName)) {
            std::string why;
            excel->GetLastError(why);
            error_->SetError(1, "写文件失败，失败原因：" + why);
            result = -1;
        } else {
            MakeFilePrivate(fileName);
            // The success text is stored with code 1, the same code several failures use, so the
            // error code cannot tell success from failure.
            error_->SetError(1, "导出成功！");
        }
        progress->Finish();
        return result;
    } catch (const std::exception& e) {
        LogError(std::string("[TGRSBDataProvider.ExportObjects]") + e.what());
        error_->SetError(1000001, std::string("[TGRSBDataProvider.ExportObjects]") + e.what());
        if (started) progress->Finish();
        return -1;
    }
}

// Fills one sheet of the open workbook: title, agent and person headers, then one row per record.
// Nothing is saved here; ExportObjects does that once after all five sheets. Exceptions are caught
// and turned into -1.
int TGRSBDataProvider::DoExportSheet(int kind, IExcelSheets* sheets, IProgressView* progress) {
    static const char* const kWriters[kPersonKinds] = {"DoExportHZ", "DoExportYKYJ", "DoExportFLSD", "DoExportXSGZR",
                                                       "DoExportFJM"};
    const std::string where = std::string("TGRSBDataProvider.") + kWriters[kind];
    TraceScope trace(where);
    try {
        const SheetLayout& layout = layoutOf(kind);
        const TGRSBInfos& list = lists_[kind];
        ComPtr<IExcelSheet> sheet;
        sheets->GetSheet(kind, sheet);
        if (!sheet) throw std::runtime_error("模板缺少第" + std::to_string(kind + 1) + "个工作表。");
        // Rows are added only for records beyond the template's own: 20 records insert 4 rows, 16
        // or fewer insert none. This has to precede the writing of data, as an insertion in the
        // middle of the data area would split rows already filled.
        if (list.Count() > kTemplateDataRows && !sheet->InsertRows(layout.insertRow, list.Count() - kTemplateDataRows)) {
            error_->SetError(1000001, "插入列失败！");
            return -1;
        }
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        std::string title;
        // The title is read back and only its placeholder replaced, so the template's other
        // wording is kept.
        cells->GetText(0, 1, title);
        title = replaceAll(title, kTitlePlaceholder,
                           formatPattern(PeriodStartDate(start_), "yyyy年mm月dd日") + "至" +
                               formatPattern(PeriodEndDate(end_), "yyyy年mm月dd日"));
        cells->SetText(0, 1, title);
        std::string agentName, agentCode;
        if (auto agent = GetGlobalKjywrInfo()) {
            agent->GetKJYWRMC(agentName);
            agent->GetKJYWRBM(agentCode);
        }
        cells->SetText(layout.agentName, 2, agentName);
        cells->SetText(layout.agentCode, 2, agentCode);
        std::string nationality, docTypeName;
        // The stored values are codes; the sheet shows the nationality by its alias and the
        // document type by its name. A missing dictionary leaves the cell empty.
        if (auto dict = GetCodeDict(&ICodeDictService::GetGJDQCodeDict)) dict->GetAliasByCode(nationality_, nationality);
        if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(docType_, docTypeName);
        cells->SetText(layout.name, 3, name_);
        cells->SetText(layout.nationality, 3, nationality);
        cells->SetText(layout.docType, 3, docTypeName);
        cells->SetText(layout.docNumber, 3, docNumber_);
        for (int i = 0; i < list.Count(); ++i) {
            TGRSBMXInfo* record = list.Items(i);
            const int row = kFirstDataRow + i;
            // Steps from the current position rather than from i, because the five sheets share
            // one progress display.
            progress->SetPosition(progress->GetPosition() + 1);
            cells->SetText(0, row, PeriodCellText(record->SKSSQQ));
            cells->SetText(1, row, record->SDXMDM);
            // True for kinds other than 1, so only the comprehensive sheet does the lookup. It
            // goes from name to code because DoBuildResult has already replaced the code in
            // SDXMDM.
            const bool cumulative = kind != 1 || IsCumulativeItem(ItemCodeOfName(record->SDXMDM));
            int col = 2;
            for (const char* prop : layout.columns) {
                std::string text;
                record->GetPropValueByName(prop, text);
                const int type = record->GetPropDataTypeByName(prop);
                // This test comes first so that a cumulative column of a non-cumulative item shows
                // "-" instead of a number; the remaining branches choose by property name or type.
                if (kind == 1 && !cumulative && isCumulativeColumn(prop)) {
                    cells->SetText(col, row, "-");
                } else if (std::string(prop) == "MGJSJG") {
                    double v = 0;
                    tryParseFloat(text, v);
                    // The price is a double, not a Currency, so it needs its own branch to be
                    // written as a number with six decimals.
                    cells->SetNumberDecimals(col, row, v, 6);
                } else if (std::string(prop) == "XDSL" && text.empty()) {
                    cells->SetText(col, row, "--");
                } else if (type == static_cast<int>(PropKind::Currency)) {
                    double v = 0;
                    tryParseFloat(text, v);
                    // Amounts go in as numbers rather than text, so that the workbook can
                    // calculate with them. SL1 is among them and appears as a percentage figure,
                    // such as 20, except on the sheets whose rate DoBuildResult does not scale.
                    cells->SetNumber(col, row, v);
                } else {
                    cells->SetText(col, row, text);
                }
                ++col;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        LogError("[" + where + "]" + e.what());
        error_->SetError(1000001, "[" + where + "]" + e.what());
        return -1;
    }
}

}  // namespace qwt::query
