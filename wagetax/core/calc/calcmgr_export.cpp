// The export of the month's calculation details into a copy of the spreadsheet template.
#include <exception>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// DoExportAllEx opens this template and saves the filled sheet under the caller's file name.
constexpr const char* kTemplateName = "综合所得预扣预缴.xls";
// writeEntry takes a page with fewer rows than this as the last one, so the LIMIT it binds and the
// test that ends its loop must both use this value.
constexpr int kPageSize = 1000;
// Statement columns: 0 NSRID, 1 SDXM, 2..31 amounts (25 the rate in percent), 32 BZ; statement
// column i goes to sheet column i + 5.
constexpr int kFirstValueColumn = 2;
// The statements deliver the rate in percent, and writeRow divides this one column by 100: 20
// becomes 0.2 in the sheet. A column inserted before SL in a statement would move the division
// onto another amount.
constexpr int kRateColumn = 25;
constexpr int kRemarkColumn = 32;
// Sheet columns 0 to 6 hold the payee, the period and the item name, so the first amount,
// statement column 2, lands at 7 and the remark, 32, at 37.
constexpr int kSheetOffset = 5;
constexpr int kFittedColumns = 37;

constexpr const char* kNoFileName = "未指定保存的文件名。";
constexpr const char* kFileOpen = "文件【%s】已打开，请关闭后重试。";
constexpr const char* kNoTemplate = "模板文件【%s】不存在，请联系主管税务机关。";
// Given when the counts of all items add up to zero; kNoItemData below is for a month that has
// rows, but none for the item asked for.
constexpr const char* kNoMonthData = "本月无可导出数据。";
constexpr const char* kNoItemData = "当前所得无可导出数据。";
constexpr const char* kBadTemplate = "读取模板文件[%s]出错！";
// Names no payee on purpose: the id goes to the log only, and masked.
constexpr const char* kNoPayee = "导出文件失败，明细数据中查询不到对应的人员信息。";
constexpr const char* kWriteFailed = "写文件失败，失败原因：%s";

// ---- the statements ------------------------------------------------------------------------------

std::string wageSelect(const std::string& a, const std::string& b) {
    // The LEFT JOIN keeps a result row of a even when b has no matching detail row; the B columns
    // are then NULL. The WHERE clause tests only A, because a condition on B there would drop
    // those rows again. The table names are built into the text, while agent and month are bound
    // in that order.
    return "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, 0.0 as BQFY, B.MSSD AS BQMSSR,B.JBYLAOBXF, B.JBYLBXF, "
           "B.SYBXF,B.ZFGJJ,B.NJ,B.SYJKBX, B.SYYLBX,B.QTJE,A.SRE AS LJSRE, A.MSSR AS LJMSSR,A.JCFY,A.ZXKC,"
           "B.ZNJYZCLJ, B.JXJYZCLJ, B.ZFDKLXZCLJ, B.ZFZJZCLJ, B.SYLRZCLJ,A.QTKC,A.ZYKCDJZE,A.YNSSDE,A.SL,A.SSKCS,"
           "A.YNSE,A.JMSE AS LJJMSE, A.YINGKJSE, A.YKJSE AS LJYKJSE,A.YBTSE,B.BZ FROM " +
           a + " A LEFT JOIN " + b +
           " B ON A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND  A.SDXM = B.SDXM  "
           "WHERE A.KJYWRID = ? AND A.SDYF = ?";
}

// The other items' shape: the fee, the four amounts after ZFGJJ and the basic deduction differ.
std::string itemSelect(const std::string& a, const std::string& b, const char* fee, const char* others,
                       const char* jcfy) {
    // Rows are read by position, so fee must give one column, others exactly four (9 to 12) and
    // jcfy one (15); a missing column would shift every later amount in the sheet. Columns 17 to
    // 21 are named in another order than in wageSelect, which has no effect while all five are
    // 0.0. The text ends inside the WHERE clause, so callers can append further AND conditions.
    return std::string("SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, ") + fee +
           ", B.MSSD AS BQMSSR,0.0 AS JBYLAOBXF, 0.0 AS JBYLBXF, 0.0 AS SYBXF,0.0 AS ZFGJJ," + others +
           ",B.SRE AS LJSRE, B.MSSD AS LJMSSR," + jcfy +
           ",0.0 AS ZXKC,0.0 AS ZNJYZCLJ, 0.0 AS SYLRZCLJ,0.0 AS JXJYZCLJ,0.0 AS ZFDKLXZCLJ,0.0 AS ZFZJZCLJ,"
           "B.BQQTKCHJ,A.ZYKCDJZE,A.YNSSDE,A.SL,A.SSKCS,A.YNSE,B.JMSE AS LJJMSE, A.YINGKJSE, B.YKJSE AS LJYKJSE,"
           "A.YBTSE,B.BZ  FROM " +
           a + " A, " + b +
           " B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF =B.SDYF AND A.NSRID = "
           "B.NSRID AND A.SDXM = B.SDXM";
}

constexpr const char* kWithFee = "B.FY as BQFY";
constexpr const char* kNoFee = "0.0 as BQFY";
constexpr const char* kDetailOthers = "B.NJ,B.SYJKBX, B.SYYLBX,B.QTJE";
// Fills the same four positions as kDetailOthers: three zeros, then B.QT in the place of B.QTJE.
constexpr const char* kOthersAsQt = "0.0 AS NJ,0.0 AS SYJKBX,0.0 AS SYYLBX,B.QT";

// The current and the cumulative income, columns 2 and 13, are the same sum: with B.SRE 1000 and
// B.LJSRE 500 both show 1500. The zeros keep the other amounts at the positions that writeRow
// expects.
std::string equitySelect(const std::string& a, const std::string& b) {
    return "SELECT A.NSRID, A.SDXM, (B.SRE + B.LJSRE + 0.0) AS BQSRE, 0.0 as BQFY, B.MSSD AS BQMSSR,  "
           "0.0 AS JBYLAOBXF, 0.0 AS JBYLBXF, 0.0 AS SYBXF,0.0 AS ZFGJJ, 0.0 AS NJ, 0.0 AS SYJKBX, 0.0 AS SYYLBX, "
           "0.0 AS QTJE,  (B.SRE + B.LJSRE + 0.0) AS LJSRE, B.MSSD AS LJMSSR, 0.0 AS JCFY, 0.0 AS ZXKC, "
           "0.0 AS ZNJYZCLJ, 0.0 AS SYLRZCLJ, 0.0 AS JXJYZCLJ, 0.0 AS ZFDKLXZCLJ, 0.0 AS ZFZJZCLJ,  "
           "B.QT AS BQQTKCHJ, B.ZYKCDJZE, A.YNSSDE, A.SL, A.SSKCS, A.YNSE, B.JMSE AS LJJMSE, A.YINGKJSE, "
           "B.YKJSE AS LJYKJSE,  A.YBTSE, B.BZ  FROM " +
           a + " A, " + b +
           " B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF =  B.SDYF AND A.NSRID = "
           "B.NSRID AND A.SDXM = B.SDXM";
}

// Takes the cumulative income from the result table A and the month's own figures from the detail
// table B. MSSR carries no alias, so the statement is valid only while just one of the two tables
// has a column of that name.
std::string continuousSelect(const std::string& a, const std::string& b) {
    return "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, B.FY as BQFY, B.MSSD AS BQMSSR,0.0 AS JBYLAOBXF, "
           "0.0 AS JBYLBXF, 0.0 AS SYBXF,0.0 AS ZFGJJ,B.NJ,B.SYJKBX, B.SYYLBX,B.QTJE,A.SRE AS LJSRE, "
           "MSSR AS LJMSSR, A.JCFY, 0.0 AS ZXKC,0.0 AS ZNJYZCLJ, 0.0 AS SYLRZCLJ,0.0 AS JXJYZCLJ,"
           "0.0 AS ZFDKLXZCLJ,0.0 AS ZFZJZCLJ,A.QTKC, A.ZYKCDJZE, A.YNSSDE, A.SL, A.SSKCS, A.YNSE, "
           "A.JMSE AS LJJMSE, A.YINGKJSE, A.YKJSE AS LJYKJSE,A.YBTSE, B.BZ  FROM " +
           a + " A, " + b +
           " B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF =B.SDYF AND A.NSRID = "
           "B.NSRID AND A.SDXM = B.SDXM";
}

// One item of the export: the code its count carries (the item manager's), the result table
// counted, the extra condition of the count and of the rows with its codes, and the rows'
// statement without its page clause.
struct ExportItem {
    // Bound into the count statement and compared with the SDXM parameter when a single item is
    // exported.
    std::string code;
    std::string table;
    // Added straight after the month's placeholder in the count, so it is either empty or starts
    // with AND.
    std::string condition;
    // Bound after agent and month in both statements, so their number must equal the extra
    // placeholders in condition and also those at the end of select.
    SqlValues codes;
    // Must end where " LIMIT ? OFFSET ? " can follow, since writeEntry appends that clause.
    std::string select;
};


// The item manager's code; the dictionary's when the manager cannot tell.
std::string managerCode(const ComPtr<IQWT_YKYJ_TaxItemManager>& manager, const std::string& fallback) {
    // A missing manager and one that leaves the code empty are treated alike: both yield the
    // fallback.
    std::string code;
    if (manager) manager->GetSDXM(code);
    return code.empty() ? fallback : code;
}

// For an item whose fallback code is read through a given dictionary getter; the overload below
// lets ItemCodeOf find it from the kind.
std::string codeOf(CalcItemKind kind, void (ISDXMCodeDict::*reader)(std::string&)) {
    return managerCode(ItemManagerOf(kind), ItemCode(reader));
}

std::string codeOf(CalcItemKind kind) { return managerCode(ItemManagerOf(kind), ItemCodeOf(kind)); }

// The accumulating manager is reached through the category manager instead of ItemManagerOf.
// Without a category manager the pointer stays null and the dictionary's 0402 code is used.
std::string continuousCode() {
    ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> manager;
    if (auto category = GetYKYJCategoryManager()) category->GetAccumulateLWBCManager(manager);
    return managerCode(AsItemManager(manager), ItemCode(&ISDXMCodeDict::Get0402DM));
}

// The items in the order of the count statement.
std::vector<ExportItem> exportItems() {
    using K = CalcItemKind;
    const std::string labourDetail = DetailTableOf(K::Labor);
    // The other join keys are agent, month, payee and item, which several payments in one month
    // can share. Two result rows and two detail rows with equal keys would join to four rows;
    // matching WYID as well pairs each payment with its own detail.
    const std::string oneOff = " AND A.WYID = B.WYID";
    std::vector<ExportItem> items;
    items.push_back({codeOf(K::Wage, &ISDXMCodeDict::Get0101DM), kGzxjFcb, "", {},
                     wageSelect(kGzxjFcb, DetailTableOf(K::Wage))});
    // One entry covers two codes, so both the count and the rows bind two values. The entry has a
    // single code of its own, which is why writeRow names the item from the row's SDXM.
    items.push_back({codeOf(K::Labor), kFgzxjJsb, "AND SDXM IN (?, ?)",
                     {ItemCode(&ISDXMCodeDict::Get0401DM), ItemCode(&ISDXMCodeDict::Get0499DM)},
                     itemSelect(kFgzxjJsb, labourDetail, kWithFee, kDetailOthers, "A.JCFY") + oneOff +
                         " AND A.SDXM IN (?, ?)"});
    // These kinds share the result table with labour, so each needs its code as a condition;
    // otherwise the rows of the others would be counted and exported with it.
    for (K kind : {K::Royalty, K::Franchise}) {
        const std::string code = codeOf(kind);
        items.push_back({code, kFgzxjJsb, "AND SDXM = ?", {code},
                         itemSelect(kFgzxjJsb, DetailTableOf(kind), kWithFee, kDetailOthers, "A.JCFY") + oneOff +
                             " AND A.SDXM = ?"});
    }
    // For kinds whose result table is taken whole: no condition, no codes and a fee of zero. Only
    // the four amounts and the source of the basic deduction vary.
    auto resultItem = [&](K kind, const char* others, const char* jcfy) {
        const char* table = ResultTableOf(kind);
        items.push_back({codeOf(kind), table, "", {}, itemSelect(table, DetailTableOf(kind), kNoFee, others, jcfy)});
    };
    resultItem(K::QNJ, kDetailOthers, "A.JCFY");
    resultItem(K::NJLQ, kDetailOthers, "A.JCFY");
    resultItem(K::JCLDHTYCXBC, kDetailOthers, "A.JCFY");
    resultItem(K::TQTX, kOthersAsQt, "A.JCFY");
    items.push_back({codeOf(K::GQJL), kGqjlJsb, "", {}, equitySelect(kGqjlJsb, DetailTableOf(K::GQJL))});
    items.push_back({continuousCode(), kFgzxjLjJsb, "", {}, continuousSelect(kFgzxjLjJsb, labourDetail)});
    resultItem(K::YQFZRSR, kDetailOthers, "A.JCFY");
    resultItem(K::DWDJXZGSF, kOthersAsQt, "0.0 AS JCFY");
    resultItem(K::NTBC, kOthersAsQt, "B.JCFY AS JCFY");
    resultItem(K::SSDYXSYYLJ, kOthersAsQt, "0.0 AS JCFY");
    return items;
}

// ---- small helpers -------------------------------------------------------------------------------

// Names of codes, asked of a dictionary once per code.
class NameCache {
public:
    explicit NameCache(ComPtr<IBaseCodeDict> dict) : dict_(std::move(dict)) {}
    const std::string& operator()(const std::string& code) {
        // try_emplace adds an empty name for a new code, and only then is the dictionary asked. An
        // unknown code or a null dictionary leaves the name empty, and that answer is kept too.
        // The returned reference stays valid as the map grows, because unordered_map does not move
        // its elements.
        auto [it, added] = names_.try_emplace(code);
        if (added && dict_) dict_->GetNameByCode(code, it->second);
        return it->second;
    }

private:
    ComPtr<IBaseCodeDict> dict_;
    std::unordered_map<std::string, std::string> names_;
};

ComPtr<IBaseCodeDict> documentTypeDict() {
    ComPtr<IZZLXCodeDict> dict;
    if (auto service = GetCodeDictService()) service->GetZZLXCodeDict(dict);
    return ComPtr<IBaseCodeDict>(dict.get());
}

// The name, among the given one and the one the spreadsheet service actually writes (".xls" is
// saved as ".xlsx"), that another program holds open; empty when neither is.
std::string heldOpen(const std::string& fileName) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    // Without the service nothing can be tested, so the file counts as not held and the export
    // goes on.
    if (!funcs) return {};
    if (funcs->IsFileInUse(fileName)) return fileName;
    // The length test comes first because size() - 4 would wrap round for a shorter name and make
    // substr throw. For "a.xls" the second name tested is "a.xlsx".
    if (fileName.size() >= 4 && sameText(fileName.substr(fileName.size() - 4), ".xls") &&
        funcs->IsFileInUse(fileName + "x"))
        return fileName + "x";
    return {};
}

// Folder and name are joined as they are, so the folder has to arrive with its trailing separator.
std::string templatePath(const std::string& name) {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    std::string folder;
    if (subApp) subApp->GetTemplatesPath(folder);
    return folder + name;
}

// The path is read as UTF-8, which the Chinese template name needs. With the error code overload,
// a failed query of the file yields false instead of an exception.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// ---- the steps of the export ---------------------------------------------------------------------

// One item with rows this month, with how many.
struct ExportEntry {
    // Points into the vector given to countExportRows, which must outlive the entries and must not
    // grow or shrink meanwhile.
    const ExportItem* item;
    std::int64_t count;
};

// How many rows each item has this month, in one statement; the items with rows, in the order of
// the parts, and their total.
bool countExportRows(IDBQuery* query, const std::vector<ExportItem>& items, std::int64_t agent,
                     const std::string& month, IErrorInfo* errors, std::vector<ExportEntry>& entries,
                     std::int64_t& total) {
    std::string countSql;
    SqlValues countValues;
    for (const auto& item : items) {
        if (!countSql.empty()) countSql += " UNION ALL ";
        // Each part binds its code, the agent, the month and then the condition's codes, in the
        // order of the question marks; the labour part thus takes five values. A COUNT without
        // GROUP BY returns a row even when nothing matches, so every item has its row in the
        // result.
        countSql += "SELECT COUNT(KJYWRID) AS COUNT, ? AS SDXM FROM " + item.table +
                    " WHERE KJYWRID = ? AND SDYF = ? " + item.condition;
        countValues.emplace_back(item.code);
        countValues.emplace_back(agent);
        countValues.emplace_back(month);
        countValues.insert(countValues.end(), item.codes.begin(), item.codes.end());
    }
    std::string error;
    if (!OpenBound(query, countSql, countValues, error)) {
        errors->SetError(1, DbFailureMessage(kDbFailed, error));
        LogError(Format("TYKYJTaxCalcManager.DoExportAllEx 执行SQL：%s异常，原因：%s。", countSql, error));
        return false;
    }
    total = 0;
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    // Rows are matched to items by position, not by the SDXM they carry. UNION ALL matters here,
    // since a plain UNION may merge equal rows or reorder them. An item without rows is skipped,
    // but i still advances with the query.
    for (std::size_t i = 0; !query->Eof() && i < items.size(); query->Next(), ++i) {
        const std::int64_t count = IntegerAt(record.get(), 0);
        if (count == 0) continue;
        entries.push_back({&items[i], count});
        total += count;
    }
    // The same query object is opened again later for the detail rows.
    query->Close();
    return true;
}

// Opens the template and reaches its active sheet's cells; false with the error set when it cannot.
bool openExportTemplate(IExcelService* excel, const std::string& path, IErrorInfo* errors,
                        ComPtr<IExcelSheet>& sheet, ComPtr<IExcelCells>& cells) {
    // The service is a global one, so a workbook left from an earlier use is let go first.
    excel->Close();
    if (excel->Open(path)) {
        excel->GetActiveSheet(sheet);
        if (sheet) sheet->GetCells(cells);
        // A text no document can hold stops the export naming its cell.
        cells = DocumentCells(cells);
        // A template that does not open and one that yields no cells both fall through to the same
        // message.
        if (cells) return true;
    }
    const std::string message = Format(kBadTemplate, path);
    errors->SetError(1, message);
    LogError("TYKYJTaxCalcManager.DoExportAllEx " + message);
    return false;
}

// What writing the rows into the sheet needs, and how far it got.
struct ExportSheetWriter {
    // The four pointers are borrowed; the smart pointers in DoExportAllEx keep the objects alive
    // while rows are written. The writer is initialised by position, so the order of the members
    // up to documentName must match that call.
    IExcelCells* cells;
    INsrItems* payees;
    IProgressView* view;
    IErrorInfo* errors;
    std::string periodStart;
    std::string periodEnd;
    NameCache itemName;
    NameCache documentName;
    // The expected number of rows, used only for the progress; paging does not depend on it.
    std::int64_t total = 0;
    std::int64_t written = 0;
    // The last sheet row written. It is raised before use, so row 0 of the template stays
    // untouched and data starts at row 1. It is not reset between items, which therefore follow
    // one another without a gap.
    int row = 0;

    // One statement row as one sheet row: the payee's particulars, the period, the item, the amounts.
    bool writeRow(IDBRecord* record) {
        const std::string nsrid = TextAt(record, 0);
        ComPtr<INsrItem> payee;
        if (payees) payees->GetNsrItemByNSRID(nsrid, payee);
        // One payee that cannot be found stops the whole export, as does a missing payee list; a
        // sheet with rows left out is not saved.
        if (!payee) {
            errors->SetError(1, kNoPayee);
            LogError(Format("TYKYJTaxCalcManager.DoExportAllEx 纳税人ID【%s】无对应的人员信息。",
                            MaskedPayeeId(nsrid)));
            return false;
        }
        ++row;
        std::string text;
        payee->GetGH(text);
        cells->SetText(0, row, text);
        payee->GetXM(text);
        cells->SetText(1, row, text);
        payee->GetZZLX(text);
        cells->SetText(2, row, documentName(text));
        payee->GetZZHM(text);
        cells->SetText(3, row, text);
        cells->SetText(4, row, periodStart);
        cells->SetText(5, row, periodEnd);
        // Uses the row's own code, since the labour entry holds rows of two codes.
        cells->SetText(6, row, itemName(TextAt(record, 1)));
        for (int column = kFirstValueColumn; column < kRemarkColumn; ++column) {
            double value = AmountAt(record, column).toDouble();
            if (column == kRateColumn) value /= 100;  // the rate as a fraction
            cells->SetNumber(column + kSheetOffset, row, value);
        }
        cells->SetText(kRemarkColumn + kSheetOffset, row, TextAt(record, kRemarkColumn));
        return true;
    }

    void advance() {
        ++written;
        // The added 1 avoids a division by zero and keeps the bar short of 100 while saving is
        // still to come: after 200 of 200 rows it is 20000 / 201 = 99. The product is computed in
        // 64 bits and narrowed afterwards.
        const auto percent = static_cast<std::int32_t>(written * 100 / (total + 1));
        // The view is updated, and its messages processed, only when the whole percent changes,
        // not for each row.
        if (percent != view->GetPosition()) {
            view->SetPosition(percent);
            view->ProcessMessages();
        }
    }

    // All rows of one item, a page of statement rows at a time.
    bool writeEntry(IDBQuery* query, const ExportItem& item, std::int64_t agent, const std::string& month) {
        const std::string sql = item.select + " LIMIT ? OFFSET ? ";
        for (std::int64_t offset = 0;;) {
            // The order follows the placeholders: agent, month, the item's codes, then limit and
            // offset.
            SqlValues values{agent, month};
            values.insert(values.end(), item.codes.begin(), item.codes.end());
            values.emplace_back(std::int64_t{kPageSize});
            values.emplace_back(offset);
            std::string error;
            if (!OpenBound(query, sql, values, error)) {
                errors->SetError(1, DbFailureMessage(kDbFailed, error));
                LogError(Format("TYKYJTaxCalcManager.DoExportAllEx 执行SQL【%s】异常，原因：%s。", sql, error));
                return false;
            }
            ComPtr<IDBRecord> record;
            query->GetRecord(record);
            int pageRows = 0;
            for (; !query->Eof(); query->Next()) {
                ++pageRows;
                if (!writeRow(record.get())) return false;
                advance();
            }
            // A short page is the last one: 2300 rows come as 1000, 1000 and 300. With exactly
            // 1000 rows a second, empty page is read and ends the loop.
            if (pageRows < kPageSize) return true;
            offset += pageRows;
        }
    }
};

}  // namespace

// Both the existence check in ExportItems and the opening in DoExportAllEx ask here, so they work
// on the same file.
void TYKYJTaxCalcManager::GetExportTemplateName(std::string& out) const { out = kTemplateName; }

// Makes the cheap checks (file name, target held open, template present) before any query runs or
// progress is shown, then leaves the work to DoExportAllEx. The rows come from the database for
// the current agent and calculation month. On a failed check errorInfo_ holds the message and the
// result is false.
bool TYKYJTaxCalcManager::ExportItems(IYKYJCalcItems*, const std::string& fileName, IProgressView* progress,
                                      const std::string& params) {
    TraceScope trace(CalcTag("ExportItems"));
    try {
        if (fileName.empty()) {
            errorInfo_->SetError(1, kNoFileName);
            LogError("TYKYJTaxCalcManager.ExportItems AFile为空。");
            return false;
        }
        if (const std::string open = heldOpen(fileName); !open.empty()) {
            const std::string message = Format(kFileOpen, open);
            errorInfo_->SetError(1, message);
            LogError("TYKYJTaxCalcManager.ExportItems " + message);
            return false;
        }
        std::string name;
        GetExportTemplateName(name);
        const std::string path = templatePath(name);
        if (!fileExists(path)) {
            const std::string message = Format(kNoTemplate, path);
            errorInfo_->SetError(1, message);
            LogError("TYKYJTaxCalcManager.ExportItems " + message);
            return false;
        }
        // The view returned by ViewOr is a temporary that lives until the end of this full
        // expression, so the raw pointer is valid throughout the call.
        return DoExportAllEx(fileName, ViewOr(progress).get(), params);
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("ExportItems"), e.what());
    }
    return false;
}

bool TYKYJTaxCalcManager::DoExportAllEx(const std::string& fileName, IProgressView* progress,
                                        const std::string& params) {
    TraceScope trace(CalcTag("DoExportAllEx"));
    ComPtr<IProgressView> view = ViewOr(progress);
    // Declared outside run so that the closing step below can reach the workbook after an early
    // return or an exception.
    ComPtr<IExcelService> excel;
    bool result = false;

    // Being a lambda, it can return at any failed step while the clean-up after it still runs.
    auto run = [&]() -> bool {
        // An empty SDXM parameter means that all items with rows are exported.
        const std::string filter = ParamOf(params, "SDXM");
        view->Start("正在导出数据，请稍候...", 100, "进度");
        view->BeginPhase(RandomBelow(5), 20 + RandomBelow(10));

        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        const std::int64_t agent = CurrentAgentId();
        const std::string month = CalcMonth();
        const std::vector<ExportItem> items = exportItems();

        std::vector<ExportEntry> entries;
        std::int64_t total = 0;
        if (!countExportRows(query.get(), items, agent, month, errorInfo_.get(), entries, total)) return false;
        if (total == 0) {
            errorInfo_->SetError(1, kNoMonthData);
            return false;
        }
        if (!filter.empty()) {
            const ExportEntry* chosen = nullptr;
            // entries holds only items with rows, so a known item without data this month ends in
            // the same message as an unknown code.
            for (const auto& entry : entries)
                if (sameText(entry.item->code, filter)) chosen = chosen ? chosen : &entry;
            if (!chosen) {
                errorInfo_->SetError(1, kNoItemData);
                return false;
            }
            // Narrowed to the chosen item, so that the percentage is measured against the rows
            // really written.
            total = chosen->count;
        }

        std::string name;
        GetExportTemplateName(name);
        const std::string path = templatePath(name);
        excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel服务接口失败！");
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells;
        if (!openExportTemplate(excel.get(), path, errorInfo_.get(), sheet, cells)) return false;

        ComPtr<INsrItems> payees = LoadedPayees();
        ExportSheetWriter writer{cells.get(), payees.get(), view.get(), errorInfo_.get(), {}, {},
                                 NameCache(ComPtr<IBaseCodeDict>(IncomeItemDict().get())),
                                 NameCache(documentTypeDict())};
        writer.total = total;
        // Must come before the first writeEntry, because each row copies both dates from the
        // writer.
        MonthBounds(month, writer.periodStart, writer.periodEnd);
        for (const auto& entry : entries) {
            if (!filter.empty() && !sameText(entry.item->code, filter)) continue;
            if (!writer.writeEntry(query.get(), *entry.item, agent, month)) return false;
        }
        query->Close();

        // Fitting waits until all rows are in, so that the widths can follow the contents. The
        // loop covers columns 0 to 36 and leaves out the remark in column 37.
        for (int column = 0; column < kFittedColumns; ++column) sheet->FitColumn(column);
        if (!excel->SaveAs(fileName)) {
            std::string reason;
            excel->GetLastError(reason);
            errorInfo_->SetError(1, Format(kWriteFailed, reason));
            return false;
        }
        return true;
    };

    try {
        result = run();
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoExportAllEx"), e.what());
        result = false;
    }
    // The workbook is let go whatever happened: nothing of a stopped export reaches a file.
    try {
        // Closing has its own try block so that an exception here cannot skip the end of the
        // progress display. It is only logged and leaves the result alone: an export already saved
        // still counts as done.
        if (excel) excel->Close();
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJTaxCalcManager.DoExportAllEx]") + e.what());
    }
    // Reached after success, failure and caught exceptions alike, so the progress started in run
    // is ended in each of these cases.
    view->EndPhase();
    view->Finish();
    return result;
}

}  // namespace qwt::wagetax
