// Spreadsheet import and export of payees: one header row of captions, one payee a row.
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/info/progress.h"
#include "kernel/intf/payeecodes.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "payees/core/nsrcollect.h"
#include "payees/core/nsrcolumns.h"
#include "payees/core/nsritem.h"
#include "payees/core/nsritems.h"
#include "payees/core/nsrmanager.h"
#include "payees/core/nsrrules.h"

namespace qwt::payees {

namespace {

// Import and export both walk this one table, so a workbook written by ExportToExcel carries
// exactly the captions that ImportFromExcel looks for. A caption changed here changes both
// directions at once.
constexpr const auto& kColumns = kPayeeWorkbookColumns;

// Compares the characters of the names, since the view's operator is used, and gives null for a
// name outside the field table. The pointer stays valid for the whole run because NsrFields
// returns a static vector that is not changed after it is built.
const NsrField* fieldNamed(std::string_view name) {
    for (const NsrField& f : NsrFields())
        if (name == f.name) return &f;
    return nullptr;
}

// Document-type codes and names: the code-dictionary service's document-type dictionary when
// there is one, else the few built-in names.
class DocTypeNames {
public:
    // A null dictionary is accepted: both lookups test for it and then rely on the built-in names
    // alone.
    explicit DocTypeNames(ComPtr<IZZLXCodeDict> dict) : dict_(std::move(dict)) {}

    // The code of a cell text that holds a code, a name or an alias; the text itself otherwise.
    std::string codeOf(const std::string& text) const {
        // The order matters: a text that already is a code is kept before names are tried, and
        // aliases come last. Without a dictionary, or with one that does not know the text, "身份证"
        // still becomes "201", while an unknown name comes back unchanged and is caught later by
        // the digits check in ImportFromExcel.
        if (text.empty()) return text;
        if (dict_) {
            if (dict_->IndexOfCode(text) >= 0) return text;
            std::string code;
            dict_->GetCodeByName(text, code);
            if (code.empty() && dict_->IndexOfAlias(text) >= 0) dict_->GetCodeByAny(text, code);
            if (!code.empty()) return code;
        }
        if (text == "居民身份证" || text == "身份证") return kResidentIdCard;
        return text;
    }
    // The name shown for a code; the code itself when no name is known.
    std::string nameOf(const std::string& code) const {
        if (code.empty()) return code;
        if (dict_) {
            std::string name;
            dict_->GetNameByCode(code, name);
            if (!name.empty()) return name;
        }
        if (code == kResidentIdCard) return "居民身份证";
        return code;
    }

private:
    ComPtr<IZZLXCodeDict> dict_;
};

// The fields a person fills with a name from a list (男, 中国, 雇员, 正常) where the register
// keeps its code; a cell may hold either.
const payeecodes::CodeList* namedCodes(const NsrField& f) {
    // Held as a view so that the comparisons below test characters and not pointer values. XB and
    // GJ are text fields, RZSGLX and NSRZT integers; both callers therefore handle the code as
    // text first.
    const std::string_view name = f.name;
    if (name == "XB") return &payeecodes::Sexes();
    if (name == "GJ") return &payeecodes::Countries();
    if (name == "RZSGLX") return &payeecodes::EmploymentTypes();
    if (name == "NSRZT") return &payeecodes::PayeeStates();
    return nullptr;
}

// Empty text counts as not numeric, so a caller that allows an empty value has to test for that
// itself.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Writes one cell text into the record's field; a finding when it cannot be read.
bool assignCell(TNsrItem& item, const NsrField& f, const std::string& raw, const DocTypeNames& docTypes,
                std::string& problem) {
    const payeecodes::CodeList* codes = namedCodes(f);
    // For a listed field the name is turned into its code before the switch, so an integer field
    // such as RZSGLX is parsed from the code and not from the name the person typed.
    const std::string text = codes ? payeecodes::CodeOf(*codes, trim(raw)) : trim(raw);
    switch (f.kind) {
        case FieldKind::Text:
            // setText is used rather than a raw write because a document type or number is a key
            // field, and because writing the name also derives its initials.
            item.setText(f.slot, f.slot == T_ZZLX ? docTypes.codeOf(text) : text);
            return true;
        case FieldKind::Int: {
            // An empty integer cell leaves the field as it was, unlike the other kinds, which are
            // overwritten. That is how the preset 1 in I_SFKCJCFY survives a blank cell, and how a
            // merged payee keeps its old number.
            if (text.empty()) return true;
            long long n = 0;
            if (text == "是")
                n = 1;
            else if (text == "否")
                n = 0;
            else if (!tryParseInt(text, n) || n < INT32_MIN || n > INT32_MAX) {
                problem = "[" + text + "]不是正确的整数。";
                return false;
            }
            item.intRef(f.slot) = static_cast<std::int32_t>(n);
            return true;
        }
        case FieldKind::Date: {
            if (text.empty()) {
                item.dateRef(f.slot) = MinDateTime;
                return true;
            }
            TDateTime d = parseStoredDate(text);
            double serial = 0;
            // The date text is tried first, so "20240305" is read as 5 March 2024 and not as a day
            // number. Only when that fails is a plain number taken as a day count: "45292" gives
            // 2024-01-01. "2024-3-5" fits neither form and becomes a finding.
            if (!hasDate(d) && tryParseFloat(text, serial) && serial > 0 && serial < 2958466) d = TDateTime(serial);
            if (!hasDate(d)) {
                problem = "[" + text + "]不是正确的日期。";
                return false;
            }
            // Cuts off the time of day, so 45292.75 is stored as 45292 and two cells of the same
            // day compare equal.
            item.dateRef(f.slot) = TDateTime(static_cast<double>(static_cast<long long>(d.value)));
            return true;
        }
        case FieldKind::Money: {
            // A blank amount is parsed as "0", so it overwrites the field with zero instead of
            // leaving the old amount.
            auto v = Currency::parse(text.empty() ? "0" : text);
            if (!v) {
                problem = "[" + text + "]不是正确的金额。";
                return false;
            }
            item.moneyRef(f.slot) = *v;
            return true;
        }
    }
    return true;
}

// The reverse of assignCell: listed codes become names, and the document type goes through the
// dictionary. An integer code is first turned into text because the code lists are searched by
// text. A missing date gives an empty cell, which the import reads back as no date.
std::string cellText(const TNsrItem& item, const NsrField& f, const DocTypeNames& docTypes) {
    if (const payeecodes::CodeList* codes = namedCodes(f))
        return payeecodes::NameOf(*codes, f.kind == FieldKind::Int ? std::to_string(item.integer(f.slot))
                                                                    : item.text(f.slot));
    switch (f.kind) {
        case FieldKind::Text: return f.slot == T_ZZLX ? docTypes.nameOf(item.text(f.slot)) : item.text(f.slot);
        case FieldKind::Int: return std::to_string(item.integer(f.slot));
        case FieldKind::Date: return storedDateText(item.date(f.slot));
        case FieldKind::Money: return item.money(f.slot).toPlainString();
    }
    return {};
}

}  // namespace

// Reads the header, then each row into a new record, and sorts the records into accepted and
// refused. Returns 0 even when rows were refused, and -1 when an exception ended the run or the
// save failed. Refused rows reach `failed` while reading goes on, but `success` is filled only at
// the very end, so after -1 it has received nothing from this call.
std::int32_t TTaxNsrManager::ImportFromExcel(const std::string& fileName, bool save, INsrItems* success,
                                             INsrItems* failed, IProgressView* progress) {
    // Chosen before the try block because the handler below also has to finish the view.
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    try {
        if (!initialized_) throw std::runtime_error(kNotInitialized);
        if (!success || !failed) throw std::runtime_error("导入结果列表为空。");
        ComPtr<IExcelService> excel = excelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        if (!excel->Open(fileName)) {
            std::string err;
            excel->GetLastError(err);
            throw std::runtime_error("打开导入文件失败：" + err);
        }
        ComPtr<IExcelSheet> sheet;
        excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        if (!cells) throw std::runtime_error("导入文件没有可读的工作表。");
        const int cols = cells->GetColCount();
        const int rows = cells->RowCount();
        // Header captions to fields.
        std::map<int, const NsrField*> mapping;
        std::map<int, std::string> captions;  // of the mapped columns, to name a cell that is refused
        std::map<std::string, bool> present;
        for (int c = 0; c < cols; ++c) {
            std::string caption;
            cells->GetText(c, 0, caption);
            caption = trim(caption);
            for (const auto& col : kColumns)
                if (caption == col.caption) {
                    // Keyed by column index, so columns may stand in any order and unknown
                    // captions are left out. The field can be null if the table names one that
                    // does not exist, which is why the loops over the mapping test it. If a
                    // caption occurs twice, both columns are mapped and the one further right is
                    // written last.
                    mapping[c] = fieldNamed(col.field);
                    captions[c] = col.caption;
                    present[col.field] = true;
                }
        }
        // Tested before the first payee row, so a workbook without a required column adds nothing
        // to either list.
        for (const auto& col : kColumns)
            if (col.required && !present.count(col.field))
                throw std::runtime_error(std::string("导入文件缺少[") + col.caption + "]列。");

        const DocTypeNames docTypes(zzlxDict());
        view->Start("正在导入纳税人信息。。", rows > 0 ? rows - 1 : 0, "进度");
        std::map<std::string, int> seenDocs;  // document key -> spreadsheet row
        auto good = NewNsrItemList();
        for (int r = 1; r < rows; ++r) {
            if (cells->IsEmptyRow(r)) continue;
            if (r % 100 == 0) view->SetPosition(r);
            // Row 0 holds the captions, so the first payee at r = 1 is reported as row 2.
            const int rowId = r + 1;  // as the user numbers the rows
            nlohmann::json content = nlohmann::json::array();
            std::vector<std::string> texts(static_cast<std::size_t>(cols));
            for (int c = 0; c < cols; ++c) {
                // Every column is kept, also those without a mapping, so that the stored content
                // shows the complete row as it was read. The record is filled from these same
                // texts afterwards.
                cells->GetText(c, r, texts[static_cast<std::size_t>(c)]);
                content.push_back({{"rowId", rowId}, {"colId", c}, {"value", texts[static_cast<std::size_t>(c)]}});
            }
            auto item = makeCom<TNsrItem>();
            // A new payee takes the basic deduction unless the workbook says otherwise.
            item->intRef(I_SFKCJCFY) = 1;
            nlohmann::json errors = nlohmann::json::array();
            for (const auto& [c, f] : mapping) {
                std::string problem;
                // The finding names the column, as "证件类型[…]不正确。" does: the row alone does not
                // tell the clerk which of its dates or amounts to correct.
                if (f && !assignCell(*item, *f, texts[static_cast<std::size_t>(c)], docTypes, problem))
                    errors.push_back({{"rowId", rowId}, {"errorMsg", captions[c] + problem}, {"propName", f->name}});
            }
            // codeOf returns a name it does not know unchanged, so letters remaining here mean
            // that the type was not recognised. An empty type is left to the other checks.
            if (!item->text(T_ZZLX).empty() && !allDigits(item->text(T_ZZLX)))
                errors.push_back({{"rowId", rowId},
                                  {"errorMsg", "证件类型[" + item->text(T_ZZLX) + "]不正确。"},
                                  {"propName", "ZZLX"}});
            for (const auto& f : CheckNsrItem(*item))
                errors.push_back({{"rowId", rowId}, {"errorMsg", f.message}, {"propName", f.propName}});
            // An identity card carries the sex and birth date the workbook may leave out.
            for (const auto& f : FillFromIdCard(*item))
                errors.push_back({{"rowId", rowId}, {"errorMsg", f.message}, {"propName", f.propName}});
            // The separator keeps type and number apart: without it "20" with "1123" and "201"
            // with "123" would give the same key. Upper case makes a number ending in x match one
            // ending in X.
            const std::string doc = upperCase(item->text(T_ZZLX)) + '\x1F' + upperCase(item->text(T_ZZHM));
            if (errors.empty()) {
                // Only rows without findings are entered, so a refused row does not make a later,
                // correct row for the same document a duplicate. emplace keeps the first row's
                // number, which the message then quotes.
                auto [it, added] = seenDocs.emplace(doc, rowId);
                if (!added)
                    errors.push_back({{"rowId", rowId},
                                      {"errorMsg", Format("与第%d行的证件类型和证件号码重复。", it->second)},
                                      {"propName", "ZZHM"}});
            }
            // Set before the branch, so accepted and refused records both carry their source row.
            item->SetExcelContent(content.dump());
            if (!errors.empty()) {
                item->SetErrorMsg(errors.dump());
                failed->Add(static_cast<INsrItem*>(item.get()));
                continue;
            }
            // A payee the agent already has keeps its id and the fields the workbook leaves out.
            if (INsrItem* known = items_->nsr(items_->IndexOfDocument(item->text(T_ZZLX), item->text(T_ZZHM)))) {
                // The cells go into a clone, which belongs to no list: the record held by the
                // register is not altered, and the two can be compared below.
                ComPtr<INsrItem> copy;
                known->Clone(copy);
                ComPtr<TNsrItem> merged = implOf(copy.get());
                if (merged) {
                    for (const auto& [c, f] : mapping) {
                        std::string problem;
                        // The finding is ignored because the same texts were already read without
                        // one into `item`. Columns missing from the workbook keep the known
                        // values, but a blank cell in a column that is present clears a text or
                        // date and sets an amount to zero.
                        if (f) assignCell(*merged, *f, texts[static_cast<std::size_t>(c)], docTypes, problem);
                    }
                    merged->SetExcelContent(item->text(T_ExcelContent));
                    FillFromIdCard(*merged);
                    // What the servers hold changed: the payee is to be reported again.
                    if (ComPtr<TNsrItem> old = implOf(known); old && ReportedFieldsDiffer(*old, *merged))
                        MarkToReport(*merged);
                    item = merged;
                }
            }
            good->Add(static_cast<INsrItem*>(item.get()));
        }
        excel->Close();
        view->Finish();
        // A failed save returns before `success` is filled, so the caller is not handed records as
        // imported that were not stored. With no accepted rows the save is skipped and the result
        // is still 0.
        if (save && good->count() > 0 && SaveObjects(good.get(), nullptr) != 0) return -1;
        success->AddItems(good.get());
        LogInfoFmt("[TTaxNsrManager.ImportFromExcel]导入成功%d人，失败%d人。", good->count(), failed->GetCount());
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        error_->SetError(1, e.what());
        LogError(std::string("[TTaxNsrManager.ImportFromExcel]") + e.what());
        return -1;
    }
}

// Writes the captions to row 0 and item r to row r + 1, with the same column order in both.
// Returns 0, or -1 with the text left in error_.
std::int32_t TTaxNsrManager::ExportToExcel(INsrItems* items, const std::string& fileName, IProgressView* progress) {
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    try {
        if (!items) throw std::runtime_error("人员列表为空。");
        ComPtr<IExcelService> excel = excelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        excel->Close();
        ComPtr<IExcelSheet> sheet;
        excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        if (!cells) throw std::runtime_error("创建导出工作表失败。");
        int c = 0;
        for (const auto& col : kColumns) cells->SetText(c++, 0, col.caption);
        const int n = items->GetCount();
        const DocTypeNames docTypes(zzlxDict());
        view->Start("正在导出纳税人信息。。", n, "进度");
        for (int r = 0; r < n; ++r) {
            ComPtr<INsrItem> item;
            items->GetItem(r, item);
            // A null entry leaves its row blank instead of moving the later payees up.
            if (!item) continue;
            // The cells are read by slot, which needs a TNsrItem; a record made elsewhere is
            // copied into one first.
            ComPtr<TNsrItem> own = ownRecord(item.get());
            c = 0;
            for (const auto& col : kColumns) {
                // An unknown field still writes an empty cell and advances c, so the following
                // values stay under their own captions.
                const NsrField* f = fieldNamed(col.field);
                // Every cell is text, so that document numbers keep their digits.
                cells->SetText(c++, r + 1, f ? cellText(*own, *f, docTypes) : std::string());
            }
            if (r % 100 == 0) view->SetPosition(r);
        }
        if (!excel->SaveAs(fileName)) {
            std::string err;
            // The error text is fetched before Close, while the service still stands at the failed
            // save; the throw then leads to the common handler.
            excel->GetLastError(err);
            excel->Close();
            throw std::runtime_error("导出文件保存失败：" + err);
        }
        excel->Close();
        view->Finish();
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        error_->SetError(1, e.what());
        LogError(std::string("[TTaxNsrManager.ExportToExcel]") + e.what());
        return -1;
    }
}

}  // namespace qwt::payees
