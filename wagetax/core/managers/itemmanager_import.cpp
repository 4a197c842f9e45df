// Spreadsheet import of the item managers' records: the sheet's rows become records of the item,
// matched to their payees and checked, in an accepted and a rejected list; nothing is saved here.
// Also the item's import template and its download.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

// Columns one import reads of a sheet at most (rows and cell text: mgrsupport.h); a file past
// it is refused before a row is read.
constexpr int kImportMaxColumns = 1000;

constexpr std::int32_t kItemMgrMustImport = 2002021;
constexpr const char* kNotTemplate = "您选择的文件非系统模板，请下载系统导入模板进行信息填写。";
constexpr const char* kMustImport = "[%s]为必导入列，请重新选择。";
constexpr const char* kDuplicatePayee = "模板中该人员存在多条数据，请检查后重新导入。";
constexpr const char* kBadNumber = "数据格式不正确";

// Share prices of equity incentives keep four decimals; every other amount two.
constexpr const char* kSharePrices[] = {"GPQQXQGPMGJG", "GPQQZFMGSQJG", "GPZZXQRGPJG",
                                        "GPZZSQRGPJG",  "XZXGPDJRJG",   "XZXGPJJZJG"};

std::string withoutStars(const std::string& caption) { return trim(replaceAll(caption, "*", "")); }

// The "RowId" of the first entry of a record's JSON list (ExcelContent or ErrorMsg), as a number
// or as the text of one; `fallback` when the list has none.
int firstRowId(const std::string& list, int fallback) {
    const auto parsed = ParseBoundedJson<nlohmann::json>(list);
    if (!parsed.is_array() || parsed.empty() || !parsed[0].is_object()) return fallback;
    const auto it = parsed[0].find("RowId");
    if (it == parsed[0].end()) return fallback;
    if (it->is_number_integer()) return it->get<int>();
    long long value = 0;
    if (it->is_string() && tryParseInt(trim(it->get<std::string>()), value)) return static_cast<int>(value);
    return fallback;
}

int contentRow(IQWT_YKYJ_TaxItem* item) {
    std::string content;
    item->GetExcelContent(content);
    return firstRowId(content, 0);
}

// An error of the import itself: the sheet row counted from 1 as a number, at most one entry per
// property.
void addImportError(IQWT_YKYJ_TaxItem* item, const std::string& prop, const std::string& text, int rowNo) {
    std::string current;
    item->GetErrorMsg(current);
    auto list = ParseBoundedJson<nlohmann::ordered_json>(current);
    if (!list.is_array()) list = nlohmann::ordered_json::array();
    for (const auto& entry : list)
        if (entry.is_object() && entry.value("PropName", std::string()) == prop) return;
    nlohmann::ordered_json entry;
    entry["PropName"] = prop;
    entry["RowId"] = rowNo;
    entry["ErrorMsg"] = text;
    entry["Type"] = "Error";
    list.push_back(std::move(entry));
    item->SetErrorMsg(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The error list without its hints.
std::string withoutHints(const std::string& errors) {
    auto list = ParseBoundedJson<nlohmann::ordered_json>(errors);
    if (!list.is_array()) return errors;
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (auto& entry : list)
        if (!entry.is_object() || entry.value("Type", std::string()) != "Hint") kept.push_back(std::move(entry));
    return kept.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A cell's text as a JSON string. Most cells need no escape and are copied as they are.
void appendJsonText(std::string& out, const std::string& text) {
    auto escaped = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; };
    const bool plain = std::none_of(text.begin(), text.end(), escaped) && isValidUtf8(text);
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

// Row keys: one line per sheet row, as the caller hands them back.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// An amount cell's text as the stored decimal text: rounded half away from zero to `places`,
// shortest form. None when the text is no number.
bool storedAmountText(const std::string& text, int places, std::string& out) {
    // Digits past the fourth place only matter for a rounding to four: for two places the third
    // digit decides alone, so the parse may cut the rest.
    auto value = Currency::parse(text, places >= 4 ? RoundMode::HalfUp : RoundMode::Down);
    if (!value) {
        double number = 0;
        if (!tryParseFloat(text, number)) return false;  // "1E3" and the like
        value = Currency::fromDouble(number, RoundMode::HalfUp);
    }
    out = value->round(places, RoundMode::HalfUp).toPlainString();
    return true;
}

// One entry of the column map as the import uses it.
struct MapEntry {
    const TExcelColumnInfoRec* rec = nullptr;
    std::string contentKey;  // the entry's "ColId" and the "Value" key in its ExcelContent object
    int column = -1;  // the manager's column of the caption; -1 none
    std::string prop;
    std::int32_t type = 0;
    bool sharePrice = false;
};

struct KeyColumn {
    int index = -1;
    std::string caption;
};

}  // namespace

std::int32_t TQWT_YKYJ_TaxItemManager::ImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                                          IQWT_YKYJ_TaxItems* failedItems,
                                                          const TExcelColumnInfoRec* columnMap,
                                                          std::int32_t columnCount, std::string& rowKeys,
                                                          IProgressView* progress) {
    TraceScope trace(TraceName("ImportExcelObjects"));
    try {
        ErrorInfo->Reset();
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoImportExcelObjects(fileName, items, failedItems, columnMap, columnCount, rowKeys, view.get());
    } catch (const std::exception& e) {
        Fail("ImportExcelObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                                            IQWT_YKYJ_TaxItems* failedItems,
                                                            const TExcelColumnInfoRec* columnMap,
                                                            std::int32_t columnCount, std::string& rowKeys,
                                                            IProgressView* progress) {
    TraceScope trace(TraceName("DoImportExcelObjects"));
    ProgressRun run(progress);
    try {
        if (!items || !failedItems) throw std::invalid_argument("导入结果列表不能为空。");
        if (!columnMap || columnCount < 0) columnCount = 0;
        run.start("正在导入数据，请稍候...", 100, "进度");

        ComPtr<IExcelService> excel = GetExcelService();
        excel->CloseWorkBook();
        if (!excel->LoadFromFile(fileName)) {
            std::string reason;
            excel->GetLastErrorText(reason);
            ErrorInfo->SetError(1, reason.empty() ? "读取文件出错。" : reason);
            return -1;
        }
        // The workbook stays with the service only while this import reads it.
        struct Closer {
            IExcelService* excel;
            ~Closer() { excel->CloseWorkBook(); }
        } closer{excel.get()};
        ComPtr<IExcelWorkBook> book;
        excel->GetWorkBook(book);
        ComPtr<IExcelCells> cells;
        if (book) book->GetCells(cells);
        if (!cells) throw std::runtime_error("读取Excel工作表失败！");
        const int sheetRows = cells->GetRowCount();
        const int sheetCols = cells->GetColCount();
        if (sheetRows > kImportMaxRows) {
            ErrorInfo->SetError(1, ImportTooManyRowsText());
            return -1;
        }
        if (sheetCols > kImportMaxColumns) {
            ErrorInfo->SetError(1, Format("导入文件超过%d列，请检查文件内容。", kImportMaxColumns));
            return -1;
        }

        // The template check: every required column that may be imported is mapped.
        for (int i = 0, n = ColumnInfos->GetCount(); i < n; ++i) {
            ComPtr<IColumnInfo> column;
            ColumnInfos->GetColumn(i, column);
            if (!column || !column->GetIsMust() || !column->GetIsImport()) continue;
            std::string prop;
            column->GetPropName(prop);
            const bool mapped = std::any_of(columnMap, columnMap + columnCount,
                                            [&](const TExcelColumnInfoRec& e) { return e.PropName == prop; });
            if (!mapped) {
                ErrorInfo->SetError(1, kNotTemplate);
                return -1;
            }
        }

        KeyColumn typeColumn, numberColumn, itemColumn;
        for (int i = 0; i < columnCount; ++i) {
            const std::string caption = withoutStars(columnMap[i].Caption);
            KeyColumn* key = nullptr;
            if (caption == "证件类型" || caption == "证照类型") key = &typeColumn;
            else if (caption == "证件号码" || caption == "证照号码") key = &numberColumn;
            else if (caption == "所得项目" || caption == "年金类型") key = &itemColumn;
            if (!key) continue;
            key->index = columnMap[i].ExcelIndex;
            key->caption = columnMap[i].ExcelCaption;
        }
        if (typeColumn.index < 0) {
            ErrorInfo->SetError(kItemMgrMustImport, Format(kMustImport, "证件类型"));
            return -1;
        }
        if (numberColumn.index < 0) {
            ErrorInfo->SetError(kItemMgrMustImport, Format(kMustImport, "证件号码"));
            return -1;
        }

        auto cellText = [&](int col, int row) {
            std::string text;
            if (col >= 0 && col < sheetCols) cells->GetCellText(col, row, text);
            return text;
        };

        // The rows to import.
        std::vector<std::string> keys;
        std::vector<int> rows;
        if (!rowKeys.empty()) {
            keys = splitLines(rowKeys);
            if (items->GetCount() == 0) std::fill(keys.begin(), keys.end(), std::string());
            const int failed = failedItems->GetCount();
            progress->SetMax(failed);
            for (int i = 0; i < failed; ++i) {
                progress->SetPosition(i + 1);
                ComPtr<IQWT_YKYJ_TaxItem> item;
                failedItems->GetTaxItem(i, item);
                if (!item) continue;
                std::string errors;
                item->GetErrorMsg(errors);
                const int rowId = firstRowId(errors, 0);
                // A row the sheet no longer has holds nothing to read.
                if (rowId >= 1 && rowId <= sheetRows) rows.push_back(rowId - 1);
            }
            failedItems->Clear();
        } else {
            progress->SetMax(sheetRows);
            std::vector<std::string> captions;
            for (const KeyColumn* key : {&typeColumn, &numberColumn, &itemColumn}) {
                const std::string caption = trim(key->caption);
                if (key->index >= 0 && !caption.empty()) captions.push_back(caption);
            }
            bool headerFound = false;
            keys.reserve(sheetRows);
            std::string text;
            for (int r = 0; r < sheetRows; ++r) {
                keys.emplace_back();
                progress->SetPosition(r + 1);
                if (cells->IsEmptyRow(r)) continue;
                bool blank = true, header = false;
                for (int c = 0; c < sheetCols && (blank || !headerFound); ++c) {
                    cells->GetCellText(c, r, text);
                    const std::string trimmed = trim(text);
                    if (trimmed.empty()) continue;
                    blank = false;
                    if (!headerFound)
                        for (const auto& caption : captions)
                            if (trimmed.find(caption) != std::string::npos) header = true;
                }
                if (blank) continue;
                if (headerFound) rows.push_back(r);
                else if (header) headerFound = true;
            }
        }
        progress->SetMax(static_cast<std::int32_t>(rows.size()));
        progress->SetPosition(0);
        auto keyLine = [&](int r) -> std::string& {
            if (r >= static_cast<int>(keys.size())) keys.resize(r + 1);
            return keys[r];
        };

        // What every row shares: the codes, the map entries with their columns, the freeze.
        const std::string wageGroup = ItemCode(&ISDXMCodeDict::Get0100DM);
        const std::string normalWage = ItemCode(&ISDXMCodeDict::Get0101DM);
        const std::string labour = ItemCode(&ISDXMCodeDict::Get0400DM);
        const std::string generalLabour = ItemCode(&ISDXMCodeDict::Get0401DM);
        const std::string continuousLabour = ItemCode(&ISDXMCodeDict::Get0402DM);
        const std::string compensation = ItemCode(&ISDXMCodeDict::Get0108DM);
        const std::string equity = ItemCode(&ISDXMCodeDict::Get0109DM);
        const bool handlesEquity = IsMySDXM(equity);
        const bool handlesAnnuity = IsMySDXM(ItemCode(&ISDXMCodeDict::Get0110DM));
        const bool frozen = WageDeductionsFrozen(SDXM);
        auto incomeItems = IncomeItemDict();
        auto documentTypes = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);

        std::vector<MapEntry> entries(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            MapEntry& e = entries[i];
            e.rec = &columnMap[i];
            e.contentKey = ",\"ColId\":" + std::to_string(i) + ",\"Value\":";
            if (e.rec->ExcelIndex < 0) continue;
            e.column = ColumnInfos->IndexOfCaption(withoutStars(e.rec->Caption));
            if (e.column < 0) continue;
            ComPtr<IColumnInfo> column;
            ColumnInfos->GetColumn(e.column, column);
            if (!column) {
                e.column = -1;
                continue;
            }
            column->GetPropName(e.prop);
            e.type = column->GetColumnType();
            e.sharePrice = handlesEquity && std::find(std::begin(kSharePrices), std::end(kSharePrices), e.prop) !=
                                                std::end(kSharePrices);
        }

        // Every record starts with the same tag and most rows set the same columns: the tags are
        // worked out once per starting tag and column list rather than once per row.
        std::unordered_map<std::string, std::string> tags;
        auto cachedTag = [&](const std::string& key, auto&& make) {
            const auto it = tags.find(key);
            if (it != tags.end()) return it->second;
            std::string tag = make();
            if (tags.size() < 256) tags.emplace(key, tag);
            return tag;
        };
        auto newRecordTag = [&](const std::string& tag) {
            return cachedTag("\x01" + tag, [&] {
                std::string t = tag;
                SetParam(t, "EDITSTATE", "3");
                SetParam(t, "SAVETYPE", "INSERT");
                return t;
            });
        };
        auto importedTag = [&](const std::string& tag, const std::string& changed) {
            return cachedTag(tag + "\x02" + changed, [&] {
                std::string t = tag;
                if (frozen && !HasParam(t, "FIELDFILTER")) SetParam(t, "FIELDFILTER", "LJZXFJKC");
                SetParam(t, "COL_USERCHANGE", changed);
                return t;
            });
        };

        std::string content;  // the row's ExcelContent, its buffer kept from row to row
        std::vector<std::string> raw(entries.size());  // the row's cell texts, in map order
        std::unordered_set<std::string> payeeKeys;
        payeeKeys.reserve(rows.size());
        NewItemDefaults defaults(*this);
        bool stopped = false;

        auto processRow = [&](int r) {
            const std::string rowText = std::to_string(r + 1);
            // The row's income item, and the refusal of a row whose item the manager cannot take.
            std::string code, itemError;
            auto codeOfCell = [&]() {
                std::string found;
                const std::string name = trim(cellText(itemColumn.index, r));
                if (itemColumn.index >= 0 && !name.empty()) incomeItems->GetCodeByNameEx(name, found);
                return found;
            };
            std::string fallback = SDXM;
            if (SDXM == wageGroup) {
                fallback = normalWage;
                code = codeOfCell();
                if (code.empty()) code = normalWage;
            } else if (SDXM == normalWage) {
                code = normalWage;
            } else if (SDXM == labour || SDXM == continuousLabour) {
                fallback = SDXM == labour ? generalLabour : continuousLabour;
                code = codeOfCell();
                if (code.empty()) itemError = "所得项目不能为空。";
                else if (!IsMySDXM(code)) itemError = "所得项目选择错误，请检查。";
                if (!itemError.empty()) code = fallback;
            } else {
                code = SDXM;
            }
            ComPtr<IQWT_YKYJ_TaxItem> item;
            if (NewTaxItem(item, code) != 0 || !item) {
                // A row naming an item this manager does not keep is refused on its own; the
                // rows after it are still read.
                std::string reason;
                ErrorInfo->GetErrorMsg(reason);
                if (code == fallback || NewTaxItem(item, fallback) != 0 || !item) {
                    stopped = true;
                    return;
                }
                itemError = reason.empty() ? Format("不支持的所得项目类型[%s]！", code) : reason;
            }
            std::string tag;
            item->GetTag(tag);
            item->SetTag(newRecordTag(tag));

            std::string documentType;
            documentTypes->GetCodeByNameEx(trim(cellText(typeColumn.index, r)), documentType);
            const std::string number = trim(cellText(numberColumn.index, r));
            if (number.empty()) return;  // no payee to match: the row is left out
            const std::string payeeKey = documentType + "_" + number;

            for (auto& text : raw) text.clear();
            content.assign(1, '[');
            const std::string rowId = "{\"RowId\":" + std::to_string(r);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const int col = entries[i].rec->ExcelIndex;
                if (col >= 0 && col < sheetCols) cells->GetCellText(col, r, raw[i]);
                if (i > 0) content += ',';
                content += rowId;
                content += entries[i].contentKey;
                appendJsonText(content, raw[i]);
                content += '}';
            }
            content += ']';
            item->SetExcelContent(content);

            bool failed = false;
            if (!itemError.empty()) {
                addImportError(item.get(), "SDXM", itemError, r + 1);
                failed = true;
            }
            bool emptyLJSRE = false, emptyYKJSE = false, walkBroken = false;
            std::string changed = "|";
            for (std::size_t i = 0; i < entries.size() && !walkBroken; ++i) {
                const MapEntry& e = entries[i];
                if (e.column < 0) continue;
                std::string text = trim(raw[i]);
                if (u8Length(text) > kImportMaxCellChars) {
                    addImportError(item.get(), e.rec->PropName, ImportCellTooLongText(), r + 1);
                    failed = true;
                    continue;
                }
                if (text.empty() && !(code == compensation && e.prop == "MSSD")) {
                    if (code == equity && e.prop == "LJSRE") emptyLJSRE = true;
                    if (code == equity && e.prop == "YKJSE") emptyYKJSE = true;
                    continue;
                }
                if (e.type == kColumnAmount || e.type == kColumnNumber) {
                    std::string stored;
                    if (!storedAmountText(text.empty() ? "0" : text, e.sharePrice ? 4 : 2, stored)) {
                        addImportError(item.get(), e.rec->PropName, kBadNumber, r + 1);
                        failed = true;
                        continue;
                    }
                    text = std::move(stored);
                } else if (handlesAnnuity && (e.prop == "LQFS" || e.prop == "LQYY")) {
                    item->SetTagValue(e.prop, text);
                }
                try {
                    SetTextByColumn(item.get(), e.column, text);
                } catch (const std::exception& ex) {
                    addImportError(item.get(), "XM", ex.what(), r + 1);
                    failed = true;
                    walkBroken = true;
                    break;
                }
                changed += e.prop + "|";
            }
            if (!walkBroken) {
                item->GetTag(tag);
                item->SetTag(importedTag(tag, changed));
            }
            if (failed) {
                failedItems->AddTaxItem(item.get());
                return;
            }

            item->SetErrorMsg("[]");
            if (UpdateNsrInfo(payeeKey, item.get(), r + 1, 0, 0) != 0) {
                failedItems->AddTaxItem(item.get());
                return;
            }
            if (SDXM == equity && emptyLJSRE && emptyYKJSE) {
                if (auto shares = item.as<IQWT_YKYJ_TaxItemGQJL>()) {
                    shares->LoadPreMonthLJSRE();
                    shares->LoadPreMonthYKJSE();
                }
            }
            DoAfterImportRow(item.get());
            item->Calc("SAVETYPE=IMPORT_EXCEL;");
            const bool checkFailed = item->Verify(rowText) == -1;

            bool duplicate = false;
            std::string nsrid;
            item->GetNSRID(nsrid);
            if (NoWYID) {
                std::string zzlx, zzhm;
                item->GetZZLX(zzlx);
                item->GetZZHM(zzhm);
                const std::string recordKey = zzlx + "_" + zzhm;
                if (payeeKeys.count(recordKey) > 0) {
                    const int inFailed = failedItems->IndexOfNSRID(nsrid);
                    if (inFailed >= 0) {
                        ComPtr<IQWT_YKYJ_TaxItem> earlier;
                        failedItems->GetTaxItem(inFailed, earlier);
                        earlier->AddError("", kDuplicatePayee, std::to_string(contentRow(earlier.get()) + 1), false,
                                          false);
                        item->AddError("", kDuplicatePayee, rowText, false, false);
                        duplicate = true;
                    }
                    const int inItems = items->IndexOfNSRID(nsrid);
                    if (inItems >= 0) {
                        ComPtr<IQWT_YKYJ_TaxItem> earlier;
                        items->GetTaxItem(inItems, earlier);
                        const int earlierRow = contentRow(earlier.get());
                        earlier->AddError("", kDuplicatePayee, std::to_string(earlierRow + 1), false, false);
                        items->Remove(earlier.get());
                        failedItems->AddTaxItem(earlier.get());
                        if (earlierRow >= 0) keyLine(earlierRow).clear();
                        keyLine(r).clear();
                        item->AddError("", kDuplicatePayee, rowText, false, false);
                        duplicate = true;
                    }
                }
                payeeKeys.insert(recordKey);
            }
            if (checkFailed || duplicate) {
                std::string errors;
                item->GetErrorMsg(errors);
                LogError("[" + TraceName("DoImportExcelObjects") + "]" + errors);
                errors = withoutHints(errors);
                item->SetErrorMsg(errors);
                if (errors != "[]") {
                    failedItems->AddTaxItem(item.get());
                    return;
                }
            }
            keyLine(r) = nsrid;
            items->AddTaxItem(item.get());
        };

        for (std::size_t i = 0; i < rows.size() && !stopped; ++i) {
            progress->SetPosition(static_cast<std::int32_t>(i + 1));
            progress->ProcessMessages();
            processRow(rows[i]);
        }

        // Sheet order.
        if (NoWYID) {
            std::vector<ComPtr<IQWT_YKYJ_TaxItem>> ordered;
            std::unordered_set<IQWT_YKYJ_TaxItem*> placed;
            bool moved = false;
            for (std::size_t r = 0; r < keys.size(); ++r) {
                if (r % 100 == 0) progress->ProcessMessages();
                if (keys[r].empty()) continue;
                const int at = items->IndexOfNSRID(keys[r]);
                if (at < 0) continue;
                ComPtr<IQWT_YKYJ_TaxItem> item;
                items->GetTaxItem(at, item);
                if (!item || !placed.insert(item.get()).second) continue;
                if (at != static_cast<int>(ordered.size())) moved = true;
                ordered.push_back(item);
            }
            if (moved) {
                std::vector<ComPtr<IQWT_YKYJ_TaxItem>> rest;
                for (int i = 0, n = items->GetCount(); i < n; ++i) {
                    ComPtr<IQWT_YKYJ_TaxItem> item;
                    items->GetTaxItem(i, item);
                    if (item && placed.count(item.get()) == 0) rest.push_back(item);
                }
                items->Clear();
                for (auto& item : ordered) items->AddTaxItem(item.get());
                for (auto& item : rest) items->AddTaxItem(item.get());
            }
        } else {
            for (IQWT_YKYJ_TaxItems* list : {items, failedItems}) {
                std::vector<std::pair<int, ComPtr<IQWT_YKYJ_TaxItem>>> sorted;
                for (int i = 0, n = list->GetCount(); i < n; ++i) {
                    ComPtr<IQWT_YKYJ_TaxItem> item;
                    list->GetTaxItem(i, item);
                    if (item) sorted.emplace_back(contentRow(item.get()), item);
                }
                if (std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }))
                    continue;
                std::stable_sort(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                list->Clear();
                for (auto& entry : sorted) list->AddTaxItem(entry.second.get());
            }
        }

        rowKeys = joinLines(keys);
        progress->SetPosition(progress->GetMax());
        return 0;
    } catch (const std::exception& e) {
        Fail("DoImportExcelObjects", e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManager::GetTempletFileName(std::string& out) {
    out.clear();
    try {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) return;
        std::string help;
        subApp->GetHelpPath(help);
        // The template is an .xlsx workbook under the item's name.
        out = help + "zy/" + TempletName + ".xlsx";
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetTempletFileName") + "]" + e.what());
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DownLoadTemplet() {
    TraceScope trace(TraceName("DownLoadTemplet"));
    try {
        ErrorInfo->Reset();
        ComPtr<IUIService> ui = GetUIService();
        auto refuse = [&](const std::string& text) {
            ErrorInfo->SetError(1, text);
            ui->ShowInfo(text, 0);
            return -1;
        };
        std::string templateFile;
        GetTempletFileName(templateFile);
        std::error_code ec;
        if (templateFile.empty() || !fs::is_regular_file(templateFile, ec)) return refuse("模板文件不存在！");
        std::string target = TempletName + ".xlsx";
        if (!ui->SaveFileDialog(target, "保存", "xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return 0;
        if (lowerCase(fs::path(target).extension().string()) != ".xlsx") target += ".xlsx";
        auto funcs = RequireBaseFuncs();
        if (!funcs->RenameExistingFile(target)) return refuse("重命名已存在文件出错。");
        if (funcs->IsFileInUse(target))
            return refuse("\"" + target + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
        fs::copy_file(templateFile, target, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
        if (ec) return refuse("模板下载失败：文件保存到目标路径失败。");
        ui->ShowInfo("模板下载成功", 0);
        return 0;
    } catch (const std::exception& e) {
        Fail("DownLoadTemplet", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
